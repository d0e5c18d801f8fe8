/*
 * Writes text files through C streams and turns a failed write, flush, sync or close into a fatal
 * stop, while a file that cannot be opened makes the open call return false with a reason. New
 * files go through open_as; open_continued instead checks an existing file against its mark before
 * writing after it. A non-empty temporary_ is what makes a file staged: close() renames it into
 * place, and discard() deletes it.
 */
#include "common/text_file.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/fatal.h"

namespace orba {

namespace {

// Callers set errno to 0 beforehand, so a 0 here means a failure that left no error number, not an
// old error.
std::string reason(int error) { return error != 0 ? std::strerror(error) : "the system gives no reason"; }

// The temporaries of a process are told apart by a count.
std::atomic<unsigned long> g_temporaries{0};

// A new file of its own beside `path`, created exclusively (never through a
// name that exists, a link included) under a name that no other process and
// no other file of this one takes: path + ".part." + the process id + "." +
// a count. Null, with errno set, when it cannot be created.
std::FILE* create_temporary(const std::string& path, std::string& temporary) {
  for (int tries = 0; tries < 100; ++tries) {
    temporary = path + ".part." + std::to_string(::getpid()) + "." + std::to_string(g_temporaries.fetch_add(1));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::FILE* f = ::fdopen(fd, "w");
      if (f == nullptr) {
        // close and remove may change errno, and the caller reports the error of fdopen.
        const int e = errno;
        ::close(fd);
        std::remove(temporary.c_str());
        errno = e;
      }
      return f;
    }
    // Only a taken name is worth another try; after 100 of them errno is still EEXIST for the
    // caller's message.
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

}  // namespace

void unwritable_file(const std::string& name, const std::string& reason) {
  fatal_stop({" File " + name + " cannot be written: " + reason});
}

bool OutputTextFile::open_as(const std::string& path, std::string name, std::string label, bool staged) {
  // The earlier file is finished before any field changes, since its close() needs the old label_,
  // name_ and path_; callers set path_ only afterwards.
  close();
  open_error_.clear();
  written_ = Cksum{};
  errno = 0;
  if (staged) {
    file_ = create_temporary(path, temporary_);
    // The last name tried may belong to another file, and discard() would remove whatever
    // temporary_ names.
    if (file_ == nullptr) temporary_.clear();
  } else {
    file_ = path.empty() ? std::tmpfile() : std::fopen(path.c_str(), "w");
  }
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
  if (!open_as(path, name, "File " + name, false)) return false;
  path_ = path;
  return true;
}

bool OutputTextFile::open_staged(const std::string& path, const std::string& name) {
  if (!open_as(path, name, "File " + name, true)) return false;
  path_ = path;
  return true;
}

bool OutputTextFile::open_scratch(std::string what) {
  if (!what.empty()) what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
  return open_as("", "", std::move(what), false);
}

void OutputTextFile::write(std::string_view text) {
  if (file_ == nullptr) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail(errno);
  written_.add(text);
}

void OutputTextFile::flush() {
  if (file_ == nullptr) return;
  errno = 0;
  if (std::fflush(file_) != 0) fail(errno);
}

void OutputTextFile::sync() {
  if (file_ == nullptr) return;
  flush();
  errno = 0;
  if (::fsync(::fileno(file_)) != 0 && errno != EINVAL) fail(errno);
}

bool OutputTextFile::open_continued(const std::string& path, const FileMark& mark) {
  close();
  open_error_.clear();
  written_ = Cksum{};
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (f == nullptr) {
    open_error_ = errno == ENOENT ? "it does not exist" : reason(errno);
    return false;
  }
  // The kept bytes, read in pieces: an events file can be large.
  Cksum kept;
  std::string piece(std::size_t{1} << 20, '\0');
  // With a length of 2500000 the reads ask for 1048576, 1048576 and 402848 bytes; an early end or
  // a read error stops the loop and is told apart below.
  while (kept.size() < mark.length) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), mark.length - kept.size()));
    const std::size_t got = std::fread(piece.data(), 1, want, f);
    if (got == 0) break;
    kept.add(std::string_view(piece.data(), got));
  }
  // The order matters: a read error also gives a short count, and the cut comes only after the
  // checksum agrees. The seek is also needed because C requires a positioning call between reading
  // and writing on one stream.
  if (std::ferror(f) != 0) {
    open_error_ = reason(errno);
  } else if (kept.size() < mark.length) {
    open_error_ = "it is shorter (" + std::to_string(kept.size()) + " bytes) than when it was left (" +
                  std::to_string(mark.length) + " bytes)";
  } else if (kept.value() != mark.sum) {
    open_error_ = "its first " + std::to_string(mark.length) + " bytes are not those it was left with";
  } else if (::ftruncate(::fileno(f), static_cast<off_t>(mark.length)) != 0 || std::fseek(f, 0, SEEK_END) != 0) {
    open_error_ = reason(errno);
  }
  if (!open_error_.empty()) {
    std::fclose(f);
    return false;
  }
  file_ = f;
  written_ = kept;
  name_ = mark.name;
  label_ = "File " + mark.name;
  path_ = path;
  return true;
}

void OutputTextFile::close() {
  if (file_ == nullptr) return;
  errno = 0;
  if (std::fflush(file_) != 0) fail(errno);
  // A table another run will take is on the disk before it takes its name
  // (a file that cannot be synchronised, a device, answers EINVAL).
  if (!temporary_.empty() && ::fsync(::fileno(file_)) != 0 && errno != EINVAL) fail(errno);
  std::FILE* f = file_;
  // fclose ends the stream even when it fails, so the pointer is dropped first and discard()
  // cannot close it twice.
  file_ = nullptr;
  errno = 0;
  if (std::fclose(f) != 0) {
    const int e = errno;
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
    fatal_stop({" " + label_ + " cannot be written: " + reason(e)});
  }
  if (!temporary_.empty()) {
    // temporary_ is emptied before the rename, so that discard() has no name left to delete; a
    // failed rename removes the file here.
    const std::string from = std::move(temporary_);
    temporary_.clear();
    errno = 0;
    if (std::rename(from.c_str(), path_.c_str()) != 0) {
      const int e = errno;
      std::remove(from.c_str());
      fatal_stop({" File " + name_ + " cannot be renamed into place from its temporary " + from + ": " + reason(e)});
    }
  }
}

void OutputTextFile::fail(int error) {
  // The clean-up goes first because fatal_stop does not return; error was read before it, so
  // fclose cannot alter the reason.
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
