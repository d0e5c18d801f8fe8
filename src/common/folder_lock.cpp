#include "common/folder_lock.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "common/fatal.h"

namespace orba {

namespace {

// How often a waiting run tries the lock again and looks at its cancel token.
constexpr auto k_poll = std::chrono::milliseconds(50);
// A holder writes its line just after it takes the lock; a waiting run that
// finds no line after this many tries says that it waits without naming it.
constexpr int k_polls_for_a_line = 20;

std::string reason(int error) { return error != 0 ? std::strerror(error) : "the system gives no reason"; }

std::string capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "(unknown)";
  return name;
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  char text[64] = {};
  if (::gmtime_r(&now, &utc) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc) == 0) {
    return "(unknown time)";
  }
  return text;
}

// "process 1234 on host node07": how the lock file names this process.
std::string this_process() { return "process " + std::to_string(::getpid()) + " on host " + host_name(); }

// What the lock file holds (its first 4 KiB: a holder writes one short line).
std::string contents(int fd) {
  std::string text;
  char block[512];
  off_t at = 0;
  while (text.size() < 4096) {
    const ssize_t n = ::pread(fd, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(block, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

// The holder that a holder's line names, and since when; a line of another
// form is named as it stands. A waiting run may wait for a run of its own
// process (`waiting`); a holder that ended with the pid of this process was
// an earlier process (the pids of a container start again from 1).
struct Holder {
  std::string who;     // "process 1234 on host node07"
  std::string since;   // "2025-03-01 14:02:09 UTC", or empty
};

Holder holder_of(std::string line, bool waiting) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  const std::size_t since = line.find(" since ");
  if (line.rfind("process ", 0) != 0 || since == std::string::npos) {
    return {"a holder that left the line \"" + line + "\"", ""};
  }
  Holder h{line.substr(0, since), line.substr(since + 7)};
  if (waiting && h.who == this_process()) h.who = "another run of this " + h.who;
  return h;
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, std::string what, const Note& note,
                       const CancelToken* cancel, const std::string& refusal)
    : file_(folder / FILE_NAME) {
  const auto stop = [&](const char* cannot, int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    fatal_stop({" " + capitalised(what) + " " + folder.string() + " cannot be " + cannot + ": " + reason(error)});
  };
  // Opened for writing, so that a folder this run cannot write stops here;
  // closed on exec, so that a program the holder starts does not keep the
  // lock after the holder has ended.
  fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) stop("written", errno);

  try {
    bool noted = false;
    for (int tries = 1;; ++tries) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
      const int e = errno;
      if (e == EINTR) continue;
      if (e != EWOULDBLOCK) stop("locked", e);
      if (!refusal.empty()) {
        // Not waited for: the holder is named as far as its line says.
        std::string line;
        for (int i = 0; i < k_polls_for_a_line && line.find('\n') == std::string::npos; ++i) {
          line = contents(fd_);
          if (line.find('\n') == std::string::npos) std::this_thread::sleep_for(k_poll);
        }
        std::string holder = "another run";
        if (line.find('\n') != std::string::npos) {
          const Holder h = holder_of(line.substr(0, line.find('\n')), true);
          holder = h.who + (h.since.empty() ? "" : " (since " + h.since + ")");
        }
        ::close(fd_);
        fd_ = -1;
        std::string in_use = capitalised(what);
        in_use.insert(0, 1, ' ');
        in_use.append(" ").append(folder.string()).append(" is in use by ").append(holder).append(".");
        fatal_stop_at_once({in_use, refusal});
      }
      if (!noted) {
        const std::string line = contents(fd_);
        if (line.find('\n') != std::string::npos) {
          const Holder h = holder_of(line.substr(0, line.find('\n')), true);
          if (note) {
            note("orba: waiting for " + h.who + ", which holds " + file_.string() +
                 (h.since.empty() ? "" : " since " + h.since) + ", to use " + what);
          }
          noted = true;
        } else if (tries >= k_polls_for_a_line) {
          if (note) note("orba: waiting for the run that holds " + file_.string() + ", to use " + what);
          noted = true;
        }
      }
      check_cancel(cancel);
      std::this_thread::sleep_for(k_poll);
    }

    // A holder empties the file before it lets go: a line here is that of a
    // holder that ended (was killed) holding the lock.
    const std::string left = contents(fd_);
    if (!left.empty() && note) {
      note("orba: " + holder_of(left.substr(0, left.find('\n')), false).who + " ended without releasing " +
           file_.string() + "; it is taken over");
    }
    const std::string line = this_process() + " since " + utc_now() + "\n";
    if (::ftruncate(fd_, 0) != 0) stop("written", errno);
    errno = 0;
    if (::pwrite(fd_, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) stop("written", errno);
  } catch (...) {
    // A cancelled wait, or a note that threw: the lock file is closed, and
    // with it goes the lock if it was taken.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    throw;
  }
}

FolderLock::~FolderLock() {
  if (fd_ < 0) return;
  // Emptied first: the next holder must not take the line for that of a
  // holder that was killed.
  (void)::ftruncate(fd_, 0);
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : file_(std::move(other.file_)), fd_(std::exchange(other.fd_, -1)) {}

}  // namespace orba
