#include "common/text_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "common/fatal.h"

namespace orba {

namespace {

std::string reason(int error) { return error != 0 ? std::strerror(error) : "the system gives no reason"; }

}  // namespace

void unwritable_file(const std::string& name, const std::string& reason) {
  fatal_stop({" File " + name + " cannot be written: " + reason});
}

bool OutputTextFile::open_as(const std::string& path, std::string name, std::string label) {
  close();
  open_error_.clear();
  written_ = Cksum{};
  errno = 0;
  file_ = path.empty() ? std::tmpfile() : std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    open_error_ = reason(errno);
    return false;
  }
  name_ = std::move(name);
  label_ = std::move(label);
  return true;
}

bool OutputTextFile::open(const std::string& name) { return open(name, name); }

bool OutputTextFile::open_staged(const std::string& name) { return open_staged(name, name); }

bool OutputTextFile::open(const std::string& path, const std::string& name) {
  if (!open_as(path, name, "File " + name)) return false;
  path_ = path;
  return true;
}

bool OutputTextFile::open_staged(const std::string& path, const std::string& name) {
  if (!open_as(path + ".part", name, "File " + name)) return false;
  path_ = path;
  temporary_ = path + ".part";
  return true;
}

bool OutputTextFile::open_scratch(std::string what) {
  if (!what.empty()) what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
  return open_as("", "", std::move(what));
}

void OutputTextFile::write(std::string_view text) {
  if (file_ == nullptr) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail(errno);
  if (!temporary_.empty()) written_.add(text);
}

void OutputTextFile::close() {
  if (file_ == nullptr) return;
  errno = 0;
  if (std::fflush(file_) != 0) fail(errno);
  // A table another run will take is on the disk before it takes its name
  // (a file that cannot be synchronised, a device, answers EINVAL).
  if (!temporary_.empty() && ::fsync(::fileno(file_)) != 0 && errno != EINVAL) fail(errno);
  std::FILE* f = file_;
  file_ = nullptr;
  errno = 0;
  if (std::fclose(f) != 0) {
    const int e = errno;
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
    fatal_stop({" " + label_ + " cannot be written: " + reason(e)});
  }
  if (!temporary_.empty()) {
    const std::string from = std::move(temporary_);
    temporary_.clear();
    errno = 0;
    if (std::rename(from.c_str(), path_.c_str()) != 0) {
      const int e = errno;
      std::remove(from.c_str());
      fatal_stop({" File " + name_ + ".part cannot be renamed to " + name_ + ": " + reason(e)});
    }
  }
}

void OutputTextFile::fail(int error) {
  discard();
  fatal_stop({" " + label_ + " cannot be written: " + reason(error)});
}

void OutputTextFile::discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    std::remove(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace orba
