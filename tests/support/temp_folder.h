#pragma once
// A fresh temporary folder, named by its absolute path and removed with all
// it holds at the end. It leaves the current directory alone: a test names
// the files in it by their paths (folder / "input", or folder.write and
// folder.read by name), and gives the folder to the code it runs as the run
// folder (folder.ws()).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>

#include "common/workspace.h"

namespace orba::testing {

inline void write_file(const std::filesystem::path& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

inline std::string read_file(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class TempFolder {
 public:
  TempFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "orba-test-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "no temporary folder " << name;
    path_ = name;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The file `name` of the folder (an absolute name as it stands).
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // The folder as the folder of a run, without a table cache.
  Workspace ws() const { return Workspace(path_); }

  void write(const std::string& name, const std::string& text) const { write_file(*this / name, text); }
  std::string read(const std::string& name) const { return read_file(*this / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(*this / name); }

 private:
  std::filesystem::path path_;
};

}  // namespace orba::testing
