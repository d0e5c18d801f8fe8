#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/checksum.h"
#include "common/input_text_file.h"

namespace orba {

// A sequential text file for writing: created or replaced, or a scratch file
// that disappears when it is closed.
//
// Every write and the close are checked. A failure (a full disk, a quota, an
// I/O error) is a fatal stop that names the file and gives the system's
// reason,
//   " File output.001 cannot be written: No space left on device";
// the file is then closed at once as far as it got. The end of a run closes
// its files with close(), so that the last buffered records are checked too;
// the destructor closes a file that is still open without a check (a stop
// left it so), and never throws.
//
// A file that a later run may reuse (a cross-section table) is opened with
// open_staged: it is written under a temporary name of its own in the same
// folder, its name + ".part." + the process id + "." + a count, created
// exclusively (never through a name that exists, nor a link), so that two
// runs writing the same file never write into one temporary; it takes its
// name only when close() has written and closed it without error.
// A staged file that is not closed so (a failed write, a stop elsewhere) is
// removed; an older file of the name stays as it was until the rename.
// A file the run cannot create: the fatal stop
//   " File NAME cannot be written: REASON".
[[noreturn]] void unwritable_file(const std::string& name, const std::string& reason);

// How far a file was written: its name, the count of its bytes and their
// checksum (common/checksum.h), so that a later run can go on writing it from
// there (OutputTextFile::open_continued).
struct FileMark {
  std::string name;
  std::uint64_t length = 0;
  std::uint32_t sum = 0;
};

class OutputTextFile {
 public:
  OutputTextFile() = default;
  OutputTextFile(const OutputTextFile&) = delete;
  OutputTextFile& operator=(const OutputTextFile&) = delete;
  ~OutputTextFile() { discard(); }

  // false when the file cannot be created; open_error() gives the reason.
  // A file still open is closed first, with the check of close().
  bool open(const std::string& name);
  bool open_staged(const std::string& name);
  // The same for a file found at `path` (in a run folder, a table cache)
  // that messages name by `name`, as the input and the program name it.
  bool open(const std::string& path, const std::string& name);
  bool open_staged(const std::string& path, const std::string& name);
  // `what` names the file in messages ("the scratch file of the event records").
  bool open_scratch(std::string what = "a scratch file");
  // An existing file that an earlier run wrote as far as `mark`: its first
  // mark.length bytes are kept when their checksum is mark.sum, what follows
  // them is cut off, and writes go on after them. false, with the reason in
  // open_error(), when the file is missing, shorter, or its kept bytes are
  // not those of the mark.
  bool open_continued(const std::string& path, const FileMark& mark);
  const std::string& open_error() const { return open_error_; }

  bool is_open() const { return file_ != nullptr; }
  // The file's name ("" for a scratch file), and its path.
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  // The bytes written since it was opened (or kept by open_continued), and
  // their checksum.
  const Cksum& written() const { return written_; }
  // Where the file stands now: name, bytes and checksum of written().
  FileMark mark() const { return {name_, written_.size(), written_.value()}; }

  // Writing to a file that is not open does nothing.
  void write(std::string_view text);
  // Hands what was written to the system (checked, as a write is).
  void flush();
  // Flushes and hands the bytes to the disk (fsync), checked as a write is.
  void sync();
  // Flushes, closes, and gives a staged file its name; a failure of any of
  // these is a fatal stop. Closing a file that is not open does nothing.
  void close();

 private:
  bool open_as(const std::string& path, std::string name, std::string label, bool staged);
  [[noreturn]] void fail(int error);
  void discard();

  std::FILE* file_ = nullptr;
  std::string name_;        // the file's name
  std::string label_;       // how messages name it: "File output.001"
  std::string path_;        // where the file is
  std::string temporary_;   // a staged file: the path it is written under
  std::string open_error_;
  Cksum written_;
};

}  // namespace orba
