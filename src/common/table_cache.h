#pragma once
// A cache of tables shared by runs: a folder that holds one sub-folder per
// table and per set of the parameters that decide the table's content, so
// that a run finds a table made by an earlier run, in any folder, with the
// same parameters.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orba {

// The key of a table: the text of every parameter that decides its content,
// one line "name = value" each, which the caller builds with add_key. A real
// value is written at full precision (the shortest text that reads back as
// the same double), so that two values print alike only when they are the
// same value. A line feed or a backslash in a text value is written as "\n"
// or "\\", so that a value cannot pass for lines of the key.
void add_key(std::string& key, std::string_view name, double value);
void add_key(std::string& key, std::string_view name, int value);
void add_key(std::string& key, std::string_view name, std::string_view value);

// The FNV-1a hash (64 bits) of a key: it names the sub-folder of the key, so
// it must stay the same from build to build and release to release.
std::uint64_t key_hash(std::string_view key);

// The folder of the table `table_name` with the parameters `key` in the
// cache folder `cache`:
//   CACHE/<table_name>-<the hash of the key in 16 hex digits>
// The folders are made as needed. The sub-folder keeps the key in its file
// `key` (written under a unique temporary name and renamed into place, so
// that no run reads half a key); a sub-folder whose `key` holds another text
// (another key with the same hash) is not used, and the next suffix "-2",
// "-3", ... is tried. Two runs that ask at the same time get the same folder.
// A cache folder that cannot be made, or a sub-folder or key that cannot be
// written in it, is the fatal stop
//   " The table cache folder CACHE cannot be created: REASON"
//   " The table cache folder CACHE cannot be written: REASON"
// and a key that cannot be read " File FOLDER/key cannot be read: REASON".
std::filesystem::path table_cache_folder(const std::filesystem::path& cache, const std::string& table_name,
                                         const std::string& key);

}  // namespace orba
