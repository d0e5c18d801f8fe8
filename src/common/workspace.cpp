/*
 * Decides where a run's tables live, in the run folder or in a shared cache, and locks the cache
 * folders a run will use.
 */
#include "common/workspace.h"

#include <algorithm>

#include "common/console.h"
#include "common/table_cache.h"

namespace orba {

std::string Workspace::table_path(const std::string& name, const std::string& key) const {
  if (!has_table_cache()) return path(name);
  return (table_cache_folder(cache_, name, key) / name).string();
}

TableLocks Workspace::lock_tables(std::vector<std::filesystem::path> folders, Console& console,
                                  const CancelToken* cancel) const {
  TableLocks locks;
  if (!has_table_cache()) return locks;
  std::sort(folders.begin(), folders.end());
  // unique drops only equal neighbours, hence the sort first: b, a, b becomes a, b, and each
  // folder is locked once.
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  const FolderLock::Note note = [&console](const std::string& line) { console.note(line); };
  locks.reserve(folders.size());
  for (const std::filesystem::path& f : folders) locks.emplace_back(f, "the table cache folder", note, cancel);
  return locks;
}

}  // namespace orba
