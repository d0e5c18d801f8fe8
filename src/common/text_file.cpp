#include "common/text_file.h"

#include <fstream>

namespace orba {

bool InputTextFile::open(const std::string& name) {
  close();
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::string record;
  while (std::getline(in, record)) {
    if (!record.empty() && record.back() == '\r') record.pop_back();
    records_.push_back(std::move(record));
  }
  if (in.bad()) {
    close();
    return false;
  }
  return true;
}

bool InputTextFile::read(std::string& record) {
  if (at_end()) return false;
  record = records_[next_++];
  return true;
}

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
