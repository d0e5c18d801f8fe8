#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/input_text_file.h"

namespace orba {

// A sequential text file for writing: created or replaced, or a scratch file
// that disappears when it is closed.
class OutputTextFile {
 public:
  OutputTextFile() = default;
  OutputTextFile(const OutputTextFile&) = delete;
  OutputTextFile& operator=(const OutputTextFile&) = delete;
  ~OutputTextFile() { close(); }

  bool open(const std::string& name);
  bool open_scratch();
  bool is_open() const { return file_ != nullptr; }
  void write(std::string_view text);
  void close();

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace orba
