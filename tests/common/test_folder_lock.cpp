// The lock of a folder that runs share: runs on two threads and in two
// processes take it in turn, a holder that was killed is taken over at once,
// a wait can be cancelled, and a folder that cannot hold the lock file stops
// the run.
#include "common/folder_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/cancel.h"
#include "common/fatal.h"
#include "support/fatal_stop.h"
#include "support/temp_folder.h"

extern char** environ;

namespace orba {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::stop_of;
using testing::TempFolder;

const std::string k_what = "the table cache folder";

std::string host() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// The line a holder with process id `pid` writes into the lock file; the
// time it was taken in the first group.
std::regex holder_line(pid_t pid) {
  return std::regex("process " + std::to_string(pid) + " on host " + host() +
                    " since (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC)\n");
}

// Since when the holder with process id `pid` holds `file`; "" (and a
// failure) when the file does not hold its line.
std::string holder_since(const std::filesystem::path& file, pid_t pid) {
  const std::string text = read_file(file);
  std::smatch m;
  if (!std::regex_match(text, m, holder_line(pid))) {
    ADD_FAILURE() << file << " holds \"" << text << "\", not the line of process " << pid;
    return "";
  }
  return m[1];
}

// Whether another open file could take the lock now.
bool lock_is_free(const std::filesystem::path& file) {
  const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

// The notes of a lock, from whatever thread it runs on.
class Notes {
 public:
  FolderLock::Note sink() {
    return [this](const std::string& line) {
      std::lock_guard<std::mutex> hold(mutex_);
      lines_.push_back(line);
      arrived_.notify_all();
    };
  }
  // False when no note came within `limit`.
  bool wait_for_one(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> hold(mutex_);
    return arrived_.wait_for(hold, limit, [&] { return !lines_.empty(); });
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> lines_;
};

// Cancels its token when a test has waited too long, so that a lock that is
// never let go fails the test instead of hanging it.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock<std::mutex> hold(mutex_);
          if (!done_cv_.wait_for(hold, limit, [&] { return done_; })) token_.cancel();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }
  const CancelToken* token() const { return &token_; }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  CancelToken token_;
  std::thread thread_;
};

TEST(FolderLock, TwoRunsOfOneProcessTakeTheFolderInTurn) {
  TempFolder dir;
  const std::filesystem::path file = dir / ".orba-lock";
  Watchdog watchdog(20s);
  std::optional<FolderLock> first;
  first.emplace(dir.path(), k_what, nullptr);
  EXPECT_EQ(first->file(), file);
  const std::string since = holder_since(file, getpid());

  Notes notes;
  std::atomic<bool> first_let_go{false};
  bool second_after_first = false;
  std::string line_of_second;
  std::thread second([&] {
    try {
      FolderLock lock(dir.path(), k_what, notes.sink(), watchdog.token());
      second_after_first = first_let_go.load();
      line_of_second = read_file(file);
    } catch (const Cancelled&) {
      ADD_FAILURE() << "the second run never got the lock";
    }
  });
  // The second run says that it waits, and for whom, before it has the lock.
  EXPECT_TRUE(notes.wait_for_one(10s));
  std::this_thread::sleep_for(150ms);
  first_let_go = true;
  first.reset();
  second.join();

  EXPECT_TRUE(second_after_first) << "the second run took the lock while the first held it";
  EXPECT_EQ(notes.lines(), std::vector<std::string>{"orba: waiting for another run of this process " +
                                                    std::to_string(getpid()) + " on host " + host() +
                                                    ", which holds " + file.string() + " since " + since +
                                                    ", to use the table cache folder"});
  EXPECT_TRUE(std::regex_match(line_of_second, holder_line(getpid()))) << line_of_second;
  // Let go: the file stays, empty, and the lock is free.
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(read_file(file), "");
  EXPECT_TRUE(lock_is_free(file));
}

TEST(FolderLock, AMovedLockIsHeldUntilItsLastOwnerEnds) {
  TempFolder dir;
  const std::filesystem::path file = dir / ".orba-lock";
  std::optional<FolderLock> a;
  a.emplace(dir.path(), k_what, nullptr);
  {
    FolderLock b(std::move(*a));
    a.reset();
    EXPECT_FALSE(lock_is_free(file));
    EXPECT_TRUE(std::regex_match(read_file(file), holder_line(getpid())));
  }
  EXPECT_TRUE(lock_is_free(file));
  EXPECT_EQ(read_file(file), "");
}

TEST(FolderLock, ARunOfAnotherProcessWaitsWhileItIsHeldAndTakesItCleanlyAfter) {
  TempFolder dir;
  const std::filesystem::path file = dir / ".orba-lock";
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // The holder: takes the lock, says so, and lets go when told to.
    close(ready[0]);
    close(release[1]);
    int status = 1;
    try {
      FolderLock lock(dir.path(), k_what, nullptr);
      char c = 'x';
      if (write(ready[1], &c, 1) == 1 && read(release[0], &c, 1) == 1) status = 0;
    } catch (...) {
    }
    _exit(status);
  }
  close(ready[1]);
  close(release[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1) << "the holder did not take the lock";
  const std::string since = holder_since(file, holder);

  // This run waits; its note tells the holder to let go.
  std::vector<std::string> notes;
  bool told = false;
  {
    Watchdog watchdog(20s);
    try {
      FolderLock lock(
          dir.path(), k_what,
          [&](const std::string& line) {
            notes.push_back(line);
            if (!told) told = write(release[1], "x", 1) == 1;
          },
          watchdog.token());
      EXPECT_TRUE(std::regex_match(read_file(file), holder_line(getpid())));
    } catch (const Cancelled&) {
      ADD_FAILURE() << "the lock was not let go by the other process";
    }
  }
  close(ready[0]);
  close(release[1]);
  int status = -1;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The holder let go as it should: no take-over note.
  EXPECT_EQ(notes, std::vector<std::string>{"orba: waiting for process " + std::to_string(holder) + " on host " +
                                            host() + ", which holds " + file.string() + " since " + since +
                                            ", to use the table cache folder"});
}

TEST(FolderLock, AKilledHolderIsTakenOverAtOnceThoughAProgramItStartedStillRuns) {
  // The holder starts a program (sleep) and is killed: the kernel drops its
  // lock, and the program, which would keep the lock file open if it were
  // not closed on exec, does not hold it. The sleeper is reaped here.
  struct Subreaper {
    Subreaper() { EXPECT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    ~Subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } subreaper;
  TempFolder dir;
  const std::filesystem::path file = dir / ".orba-lock";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(ready[0]);
    try {
      FolderLock lock(dir.path(), k_what, nullptr);
      pid_t sleeper = -1;
      char sleep_name[] = "sleep";
      char seconds[] = "60";
      char* argv[] = {sleep_name, seconds, nullptr};
      if (posix_spawn(&sleeper, "/bin/sleep", nullptr, nullptr, argv, environ) != 0) sleeper = -1;
      if (write(ready[1], &sleeper, sizeof sleeper) == sizeof sleeper) {
        for (;;) pause();
      }
    } catch (...) {
    }
    _exit(1);
  }
  close(ready[1]);
  pid_t sleeper = -1;
  const bool holds = read(ready[0], &sleeper, sizeof sleeper) == sizeof sleeper;
  close(ready[0]);
  kill(holder, SIGKILL);
  int status = 0;
  waitpid(holder, &status, 0);
  ASSERT_TRUE(holds) << "the holder did not take the lock";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_GT(sleeper, 0) << "/bin/sleep did not start";
  const std::string left = read_file(file);
  EXPECT_TRUE(std::regex_match(left, holder_line(holder))) << left;

  Notes notes;
  {
    Watchdog watchdog(20s);
    try {
      FolderLock lock(dir.path(), k_what, notes.sink(), watchdog.token());
      EXPECT_TRUE(std::regex_match(read_file(file), holder_line(getpid())));
    } catch (const Cancelled&) {
      ADD_FAILURE() << "the lock of the killed holder was kept (by the program it started?)";
    }
  }
  EXPECT_EQ(notes.lines(), std::vector<std::string>{"orba: process " + std::to_string(holder) + " on host " +
                                                    host() + " ended without releasing " + file.string() +
                                                    "; it is taken over"});
  if (sleeper > 0) {
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
  }
}

TEST(FolderLock, ACancelledWaitLeavesByCancelledAndLeavesTheHolderAlone) {
  TempFolder dir;
  const std::filesystem::path file = dir / ".orba-lock";
  FolderLock holder(dir.path(), k_what, nullptr);
  const std::string line = read_file(file);

  CancelToken token;
  Notes notes;
  std::optional<int> left_by;
  std::thread waiter([&] {
    try {
      FolderLock lock(dir.path(), k_what, notes.sink(), &token);
      ADD_FAILURE() << "the waiter took a held lock";
    } catch (const Cancelled& c) {
      left_by = c.signal;
    }
  });
  EXPECT_TRUE(notes.wait_for_one(10s));
  token.cancel(SIGINT);
  waiter.join();
  EXPECT_EQ(left_by, std::optional<int>(SIGINT));
  EXPECT_FALSE(lock_is_free(file));
  EXPECT_EQ(read_file(file), line);
}

TEST(FolderLock, AFolderThatCannotHoldTheLockFileStopsTheRun) {
  TempFolder dir;
  testing::write_file(dir / "file", "not a folder\n");
  std::filesystem::create_directory(dir / "read-only");
  std::filesystem::permissions(dir / "read-only", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  struct Case {
    std::filesystem::path folder;
    std::string reason;
    bool needs_permissions;   // root writes into any folder
  };
  const Case cases[] = {
      {dir / "absent", "No such file or directory", false},
      {dir / "file", "Not a directory", false},
      {dir / "read-only", "Permission denied", true},
  };
  for (const Case& c : cases) {
    if (c.needs_permissions && geteuid() == 0) continue;
    const FatalStop stop = stop_of([&] { FolderLock lock(c.folder, k_what, nullptr); }, c.folder.string());
    EXPECT_EQ(stop.lines, std::vector<std::string>{" The table cache folder " + c.folder.string() +
                                                   " cannot be written: " + c.reason});
    EXPECT_EQ(stop.prompt, PROMPT_ANY_KEY);
  }
  std::filesystem::permissions(dir / "read-only", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace orba
