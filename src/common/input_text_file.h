#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace orba {

// A sequential text file opened for reading. Its records are read whole and
// can be stepped back one at a time; the end of the file is detected.
class InputTextFile {
 public:
  // Opens an existing file; false when it is absent or unreadable.
  bool open(const std::string& name);
  bool at_end() const { return next_ >= records_.size(); }
  // The next record without its line feed (and without a carriage return
  // that ends it); false at the end of the file.
  bool read(std::string& record);
  // Steps back one record, so that the next read returns it again.
  void backspace() {
    if (next_ > 0) --next_;
  }
  void close() {
    records_.clear();
    next_ = 0;
  }

 private:
  std::vector<std::string> records_;
  std::size_t next_ = 0;
};

}  // namespace orba
