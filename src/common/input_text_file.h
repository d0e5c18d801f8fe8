#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orba {

// The bytes of a file, read whole, at most InputTextFile::MAX_BYTES of them;
// false when it is absent, unreadable or larger, with the reason in `error`
// and `absent` set when the file does not exist.
bool read_file_bytes(const std::string& name, std::string& bytes, std::string& error, bool& absent);

// A sequential text file opened for reading. Its records are read whole and
// can be stepped back one at a time; the end of the file is detected.
class InputTextFile {
 public:
  // Files larger than this are not read: no input, stopping or table file
  // comes near it, and a file that never ends (a device) stops here.
  static constexpr std::size_t MAX_BYTES = std::size_t{64} << 20;

  // Opens an existing file and reads it whole; false when it is absent,
  // unreadable or larger than MAX_BYTES, with the reason in error().
  bool open(const std::string& name);
  // The records of a text held in memory, as open() would read them from a
  // file of these bytes.
  void assign(std::string_view text);
  // Why the last open failed: the system's reason, or the size.
  const std::string& error() const { return error_; }
  // True when the last open failed because the file does not exist.
  bool absent() const { return absent_; }

  bool at_end() const { return next_ >= records_.size(); }
  // The next record without its line feed (and without a carriage return
  // that ends it); false at the end of the file.
  bool read(std::string& record);
  // The number (from 1) of the record read last.
  std::size_t line_number() const { return next_; }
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
  std::string error_;
  bool absent_ = false;
};

}  // namespace orba
