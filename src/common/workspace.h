#pragma once
// The folder of a run: every file the run reads or writes (the input, the
// reports, inform.txt, events, results.json, the stopping files, the tables
// and their checksum files, temporaries) is named as the input and the
// program name it, and found here, never through the process's current
// directory. The tables may live in a cache of tables shared by runs instead
// (table_path).
#include <filesystem>
#include <string>
#include <vector>

#include "common/folder_lock.h"

namespace orba {

class CancelToken;
class Console;

// The locks of the folders of a run's tables in a table cache.
using TableLocks = std::vector<FolderLock>;

class Workspace {
 public:
  // The process's current directory, as the console program runs.
  Workspace() = default;
  explicit Workspace(std::filesystem::path folder, std::filesystem::path table_cache = {})
      : folder_(std::move(folder)), cache_(std::move(table_cache)) {}

  // The run folder ("" for the current directory).
  const std::filesystem::path& folder() const { return folder_; }
  // The cache of tables shared by runs ("" for none: the tables stay in the
  // run folder).
  const std::filesystem::path& table_cache() const { return cache_; }
  bool has_table_cache() const { return !cache_.empty(); }

  // The path of the file `name` of the run: a relative name in the run
  // folder, an absolute one as it stands. In the current directory the name
  // itself, so that the console program's paths are what they always were.
  std::string path(const std::string& name) const {
    if (folder_.empty()) return name;
    return (folder_ / name).string();
  }

  // The path of the table `name` whose content is decided by `key` (one
  // line "name = value" per parameter): in the run folder without a cache,
  // else in the cache's folder of that key.
  std::string table_path(const std::string& name, const std::string& key) const;

  // With a table cache: the locks of the folders (of table_path) of the
  // tables a run is about to check or write, taken in the order of their
  // names so that two runs that need some of the same folders cannot wait
  // for each other. Another run that holds one is waited for, with a note
  // on the console; a lock left by a run that was killed is taken over.
  // Without a cache: none.
  TableLocks lock_tables(std::vector<std::filesystem::path> folders, Console& console,
                         const CancelToken* cancel) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path cache_;
};

}  // namespace orba
