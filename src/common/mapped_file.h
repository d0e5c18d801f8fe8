#pragma once
// A file's bytes mapped into memory read-only: a large file is read without
// a copy of it on the heap, its pages taken from and given back to the
// system's file cache as they are read.
#include <cstddef>
#include <string>
#include <string_view>

namespace orba {

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();
  // false, with the system's reason in `error`, when the file cannot be
  // opened or mapped.
  bool open(const std::string& path, std::string& error);
  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace orba
