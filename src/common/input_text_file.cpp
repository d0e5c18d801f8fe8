/*
 * Reads a whole file into memory, then hands it out record by record. open() passes the bytes to
 * assign(), which fills records_, and read() steps through them with next_. A failed open leaves
 * no records.
 */
#include "common/input_text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace orba {

bool read_file_bytes(const std::string& name, std::string& bytes, std::string& error, bool& absent) {
  bytes.clear();
  error.clear();
  absent = false;
  // A named pipe or a socket would be waited on for ever (for a writer, for
  // the end of a stream that may never come): such a file is not read.
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    error = S_ISFIFO(st.st_mode) ? "it is a named pipe (FIFO), not a file" : "it is a socket, not a file";
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name.c_str(), "rb"), &std::fclose);
  if (!file) {
    absent = errno == ENOENT;
    error = std::strerror(errno);
    return false;
  }
  char buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, n);
    // Exactly MAX_BYTES passes; beyond it the loop stops within one buffer, and bytes keeps what
    // was read.
    if (bytes.size() > InputTextFile::MAX_BYTES) {
      error = "it is larger than " + std::to_string(InputTextFile::MAX_BYTES >> 20) + " MiB";
      return false;
    }
    // A short count means the end or an error, which ferror tells apart below.
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool InputTextFile::open(const std::string& name) {
  close();
  std::string text;
  if (!read_file_bytes(name, text, error_, absent_)) return false;
  assign(text);
  return true;
}

void InputTextFile::assign(std::string_view text) {
  close();
  std::size_t start = 0;
  // The text "a\r\n\nb\n" gives "a", "" and "b": a blank line counts, but a final line feed adds
  // no record.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string record(text.substr(start, end - start));
    if (!record.empty() && record.back() == '\r') record.pop_back();
    records_.push_back(std::move(record));
    start = end + 1;
  }
}

bool InputTextFile::read(std::string& record) {
  if (at_end()) return false;
  // Copied, not moved, since backspace() may have it read again.
  record = records_[next_++];
  return true;
}

}  // namespace orba
