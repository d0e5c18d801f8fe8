#include "common/text_file.h"

namespace orba {

bool OutputTextFile::open(const std::string& name) {
  close();
  file_ = std::fopen(name.c_str(), "w");
  return file_ != nullptr;
}

bool OutputTextFile::open_scratch() {
  close();
  file_ = std::tmpfile();
  return file_ != nullptr;
}

void OutputTextFile::write(std::string_view text) {
  if (file_ != nullptr) std::fwrite(text.data(), 1, text.size(), file_);
}

void OutputTextFile::close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

}  // namespace orba
