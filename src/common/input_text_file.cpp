#include "common/input_text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace orba {

bool InputTextFile::open(const std::string& name) {
  close();
  error_.clear();
  absent_ = false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name.c_str(), "rb"), &std::fclose);
  if (!file) {
    absent_ = errno == ENOENT;
    error_ = std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    text.append(buffer, n);
    if (text.size() > MAX_BYTES) {
      error_ = "it is larger than " + std::to_string(MAX_BYTES >> 20) + " MiB";
      return false;
    }
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) {
    error_ = std::strerror(errno);
    return false;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string record = text.substr(start, end - start);
    if (!record.empty() && record.back() == '\r') record.pop_back();
    records_.push_back(std::move(record));
    start = end + 1;
  }
  return true;
}

bool InputTextFile::read(std::string& record) {
  if (at_end()) return false;
  record = records_[next_++];
  return true;
}

}  // namespace orba
