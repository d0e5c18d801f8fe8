#pragma once
// The exclusive lock of a folder that several runs share (a cache of
// tables): runs in other processes, on this host or another one that sees
// the folder, and runs on other threads of this process.
//
// It is an flock(2) lock of the lock file FOLDER/.orba-lock, which each
// holder opens anew: the locks of two open files exclude each other even
// within one process, and the kernel drops the lock of a process that dies,
// so a killed holder never blocks the next one. The lock file stays; it is
// never deleted (a lock file that is deleted and made again can be held by
// two runs at once, one on the old file and one on the new). While the lock
// is held the file holds one line that names the holder,
//   "process 1234 on host node07 since 2025-03-01 14:02:09 UTC",
// and a holder empties it before it lets go: a line found by the next holder
// is left by a holder that ended without letting go.
//
// On NFS, Linux carries flock locks to the server as byte-range locks of the
// whole file (flock(2), NOTES): there the lock holds as far as the server's
// locking does.
#include <filesystem>
#include <functional>
#include <string>

#include "common/cancel.h"

namespace orba {

class FolderLock {
 public:
  // A line for the console.
  using Note = std::function<void(const std::string&)>;

  // The name of the lock file in a locked folder.
  static constexpr const char* FILE_NAME = ".orba-lock";

  // Locks `folder`, which must exist, and waits while another run holds it:
  // it tries every 50 ms, and between the tries it looks at `cancel` (may
  // be null), so that a cancelled wait leaves by Cancelled. `what` names the
  // folder in the messages ("the table cache folder"). `note` (may be empty)
  // is told, once, when the run waits and for whom,
  //   "orba: waiting for process 1234 on host node07, which holds
  //    FOLDER/.orba-lock since 2025-03-01 14:02:09 UTC, to use the table
  //    cache folder"
  // ("waiting for another run of this process 1234 on host node07, ..."
  // when the holder runs in this process), and when the lock it takes was
  // left by a holder that ended without letting go,
  //   "orba: process 1234 on host node07 ended without releasing
  //    FOLDER/.orba-lock; it is taken over".
  // A lock file that cannot be opened or written, or locked (a file system
  // without locks), is the fatal stop
  //   " The table cache folder FOLDER cannot be written: REASON"
  //   " The table cache folder FOLDER cannot be locked: REASON".
  //
  // With a `refusal` (a line saying what to do instead), a lock that another
  // run holds is not waited for: the stop, at once,
  //   " WHAT FOLDER is in use by process 1234 on host node07 (since ...)."
  //   REFUSAL
  FolderLock(const std::filesystem::path& folder, std::string what, const Note& note,
             const CancelToken* cancel = nullptr, const std::string& refusal = "");
  // Lets go: empties the lock file, then unlocks it. Never throws.
  ~FolderLock();

  FolderLock(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  FolderLock& operator=(FolderLock&&) = delete;

  // The lock file.
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  int fd_ = -1;   // the open lock file; -1 once moved from
};

}  // namespace orba
