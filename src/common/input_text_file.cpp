#include "common/input_text_file.h"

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

}  // namespace orba
