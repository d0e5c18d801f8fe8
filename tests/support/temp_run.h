#pragma once
// Runs in a fresh temporary folder: the program writes its files into the
// current directory, so each test gets a folder of its own.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>

#include "common/console.h"
#include "driver/run_driver.h"

namespace orba::testing {

class TempDir {
 public:
  TempDir() : old_(std::filesystem::current_path()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orba-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  static void write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  static std::string read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool exists(const std::string& name) { return std::filesystem::exists(name); }

 private:
  std::filesystem::path old_;
  std::filesystem::path path_;
};

struct ProgramResult {
  int status;
  std::string console;
};

// The whole program on an input text (written to "input" unless null), with
// the given keyboard input.
inline ProgramResult run_on(const char* input_text, const std::string& keyboard = "\n") {
  if (input_text != nullptr) TempDir::write("input", input_text);
  std::ostringstream out;
  std::istringstream in(keyboard);
  Console console(out, in);
  const int status = run_program("", console);
  return {status, out.str()};
}

}  // namespace orba::testing
