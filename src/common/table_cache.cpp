#include "common/table_cache.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fatal.h"
#include "common/input_text_file.h"

namespace orba {

namespace fs = std::filesystem;

namespace {

std::string reason(int error) { return error != 0 ? std::strerror(error) : "the system gives no reason"; }

[[noreturn]] void cache_stop(const fs::path& cache, const char* cannot, const std::string& why) {
  fatal_stop({" The table cache folder " + cache.string() + " cannot be " + cannot + ": " + why});
}

void add_line(std::string& key, std::string_view name, std::string_view value) {
  key.append(name);
  key.append(" = ");
  key.append(value);
  key.push_back('\n');
}

// Writes `key` as FOLDER/key: into a file of its own, made with O_EXCL
// under a name no other run takes, then renamed, so that a run that reads
// the key reads all of it or none.
void write_key(const fs::path& cache, const fs::path& folder, const std::string& key) {
  std::string part = (folder / "key.part-XXXXXX").string();
  int fd = ::mkostemp(part.data(), O_CLOEXEC);
  if (fd < 0) cache_stop(cache, "written", reason(errno));
  const auto fail = [&](int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(part.c_str());
    cache_stop(cache, "written", reason(error));
  };
  // Other users' runs share the cache and read the key (mkostemp gives 0600).
  if (::fchmod(fd, 0644) != 0) fail(errno);
  for (std::size_t done = 0; done < key.size();) {
    const ssize_t n = ::write(fd, key.data() + done, key.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  // On the disk before it takes its name (a file system that cannot
  // synchronise answers EINVAL).
  if (::fsync(fd) != 0 && errno != EINVAL) fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) fail(errno);
  if (::rename(part.c_str(), (folder / "key").c_str()) != 0) fail(errno);
}

// The key kept in `folder`; false when it has none yet.
bool kept_key(const fs::path& folder, std::string& kept) {
  const std::string name = (folder / "key").string();
  std::string error;
  bool absent = false;
  if (read_file_bytes(name, kept, error, absent)) return true;
  if (absent) return false;
  fatal_stop({" File " + name + " cannot be read: " + error});
}

}  // namespace

void add_key(std::string& key, std::string_view name, double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  (void)error;   // 32 characters hold every double
  add_line(key, name, std::string_view(text, static_cast<std::size_t>(end - text)));
}

void add_key(std::string& key, std::string_view name, int value) { add_line(key, name, std::to_string(value)); }

void add_key(std::string& key, std::string_view name, std::string_view value) {
  std::string text;
  for (const char c : value) {
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\\') {
      text += "\\\\";
    } else {
      text.push_back(c);
    }
  }
  add_line(key, name, text);
}

std::uint64_t key_hash(std::string_view key) {
  std::uint64_t h = 14695981039346656037ULL;
  for (const char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

fs::path table_cache_folder(const fs::path& cache, const std::string& table_name, const std::string& key) {
  std::error_code ec;
  fs::create_directories(cache, ec);
  if (ec) cache_stop(cache, "created", ec.message());
  if (!fs::is_directory(cache, ec)) cache_stop(cache, "created", reason(ENOTDIR));

  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(key_hash(key)));
  const std::string name = table_name + "-" + digits;
  for (int suffix = 1;; ++suffix) {
    const fs::path folder = cache / (suffix == 1 ? name : name + "-" + std::to_string(suffix));
    fs::create_directory(folder, ec);
    if (ec && ec != std::errc::file_exists) cache_stop(cache, "written", ec.message());
    // A file of the name that is not a folder is passed over, as is the
    // folder of another key.
    if (!fs::is_directory(folder, ec)) continue;
    std::string kept;
    if (!kept_key(folder, kept)) {
      // A run that races this one writes the same key, and either rename
      // leaves it whole. (Two keys of one hash whose runs rename at the same
      // moment would both take the folder: that needs a collision of 64-bit
      // hashes and a race together.)
      write_key(cache, folder, key);
      if (!kept_key(folder, kept)) {
        fatal_stop({" File " + (folder / "key").string() + " cannot be read: " + reason(ENOENT)});
      }
    }
    if (kept == key) return folder;
  }
}

}  // namespace orba
