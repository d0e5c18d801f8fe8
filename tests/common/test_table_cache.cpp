// The cache of tables: the key of a table's parameters, the folder that the
// key names, found again by a later run and shared by runs that race for it,
// a folder of another key with the same hash passed over, and the cache
// folders that cannot be made or written.
#include "common/table_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/fatal.h"
#include "support/fatal_stop.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::stop_of;
using testing::TempFolder;
using testing::write_file;

// The names in a folder.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

std::string iron_key() {
  std::string key;
  add_key(key, "pair", "2655_2655");
  add_key(key, "scattering function", 0);
  add_key(key, "Ed", 40.0);
  add_key(key, "density", 7.874);
  return key;
}

// ---------------------------------------------------------------------------
// The key

TEST(TableKey, IsOneLinePerParameter) {
  std::string key;
  add_key(key, "target", "Fe");
  add_key(key, "Z", -26);
  add_key(key, "Ed", 40.0);
  add_key(key, "density", 0.1);
  EXPECT_EQ(key, "target = Fe\nZ = -26\nEd = 40\ndensity = 0.1\n");
}

TEST(TableKey, ARealValueReadsBackAsTheSameDoubleAndItsNeighbourPrintsOtherwise) {
  const double values[] = {0.1,
                           1.0 / 3.0,
                           26.981538,
                           -0.0,
                           1e22,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           double(0.05F)};
  for (const double v : values) {
    std::string key;
    add_key(key, "x", v);
    ASSERT_EQ(key.rfind("x = ", 0), 0u) << key;
    ASSERT_EQ(key.back(), '\n') << key;
    const std::string text = key.substr(4, key.size() - 5);
    double back = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(error, std::errc()) << text;
    EXPECT_EQ(end, text.data() + text.size()) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << text;

    std::string neighbour;
    add_key(neighbour, "x", std::nextafter(v, 1.0));
    EXPECT_NE(neighbour, key) << text;
  }
  // The two zeros are two keys.
  std::string plus, minus;
  add_key(plus, "x", 0.0);
  add_key(minus, "x", -0.0);
  EXPECT_NE(plus, minus);
}

TEST(TableKey, ATextValueCannotPassForOtherLines) {
  // Each pair of parameter lists would give one key text if line feeds and
  // backslashes went in as they are.
  struct Case {
    std::vector<std::pair<std::string, std::string>> one, other;
  };
  const Case cases[] = {
      {{{"a", "x\nb = y"}}, {{"a", "x"}, {"b", "y"}}},
      {{{"a", "x\\nb = y"}}, {{"a", "x\nb = y"}}},
      {{{"a", "x\\"}, {"b", "y"}}, {{"a", "x\\\nb = y"}}},
  };
  for (const Case& c : cases) {
    std::string one, other;
    for (const auto& [name, value] : c.one) add_key(one, name, value);
    for (const auto& [name, value] : c.other) add_key(other, name, value);
    EXPECT_NE(one, other) << one;
    // A text value stays on its line.
    for (const auto& [name, value] : c.one) {
      std::string line;
      add_key(line, name, value);
      EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    }
  }
}

TEST(TableKey, TheHashIsFnv1a64) {
  // The published test values of FNV-1a (64 bits): the folder names of a
  // cache stay the same from build to build.
  EXPECT_EQ(key_hash(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(key_hash("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(key_hash("foobar"), 0x85944171f73967e8ULL);
}

// ---------------------------------------------------------------------------
// The folder of a key

TEST(TableCacheFolder, IsMadeOnceWithItsKeyAndFoundAgain) {
  TempFolder dir;
  const fs::path cache = dir / "runs" / "cache";   // made with its parent
  const fs::path folder = table_cache_folder(cache, "2655_2655.0", "a");
  EXPECT_EQ(folder, cache / "2655_2655.0-af63dc4c8601ec8c");
  EXPECT_EQ(names_in(folder), std::set<std::string>{"key"});
  EXPECT_EQ(read_file(folder / "key"), "a");
  // Mode 0644: the runs of other users that share the cache read the key.
  EXPECT_EQ(fs::status(folder / "key").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  // A later run with the same key finds it; a file the first run left in
  // the folder stays.
  write_file(folder / "2655_2655.0", "table\n");
  EXPECT_EQ(table_cache_folder(cache, "2655_2655.0", "a"), folder);
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"2655_2655.0", "key"}));

  // Another key, another folder; another table with the key, another folder.
  const std::string key = iron_key();
  const fs::path iron = table_cache_folder(cache, "2655_2655.0", key);
  EXPECT_NE(iron, folder);
  EXPECT_EQ(read_file(iron / "key"), key);
  const fs::path other_table = table_cache_folder(cache, "2655_2655.10", key);
  EXPECT_NE(other_table, iron);
  EXPECT_EQ(read_file(other_table / "key"), key);
  EXPECT_EQ(names_in(cache).size(), 3u);
}

TEST(TableCacheFolder, AFolderOfAnotherKeyWithTheSameHashIsPassedOver) {
  // Another key's folders (and a file) are made by hand under the names the
  // hash gives.
  TempFolder dir;
  const fs::path cache = dir / "cache";
  const std::string key = iron_key();
  const fs::path named = table_cache_folder(cache, "t", key);
  fs::remove_all(named);
  fs::create_directories(named);
  write_file(named / "key", "another key\n");
  const fs::path second = cache / (named.filename().string() + "-2");
  fs::create_directories(second);
  write_file(second / "key", key + "x = 1\n");   // a key that begins with this one
  const fs::path not_a_folder = cache / (named.filename().string() + "-3");
  write_file(not_a_folder, "a file\n");

  const fs::path fourth = cache / (named.filename().string() + "-4");
  EXPECT_EQ(table_cache_folder(cache, "t", key), fourth);
  EXPECT_EQ(read_file(fourth / "key"), key);
  EXPECT_EQ(read_file(named / "key"), "another key\n");
  EXPECT_EQ(read_file(second / "key"), key + "x = 1\n");
  EXPECT_EQ(read_file(not_a_folder), "a file\n");
  EXPECT_EQ(table_cache_folder(cache, "t", key), fourth);

  // A folder whose run ended before it wrote the key is taken.
  fs::remove_all(fourth);
  fs::create_directories(fourth);
  EXPECT_EQ(table_cache_folder(cache, "t", key), fourth);
  EXPECT_EQ(read_file(fourth / "key"), key);
}

TEST(TableCacheFolder, ProcessesThatRaceForItGetOneFolderWithOneKey) {
  TempFolder dir;
  const fs::path cache = dir / "cache";
  const std::string key = iron_key();
  constexpr int k_runs = 8;
  int start[2], answers[2];
  ASSERT_EQ(pipe(start), 0);
  ASSERT_EQ(pipe(answers), 0);
  std::vector<pid_t> runs;
  for (int i = 0; i < k_runs; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each run waits for the start (the end of the start pipe), then asks.
      close(start[1]);
      close(answers[0]);
      char c;
      int status = 1;
      if (read(start[0], &c, 1) == 0) {
        try {
          const std::string answer = table_cache_folder(cache, "2655_2655.0", key).string() + "\n";
          if (write(answers[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size())) status = 0;
        } catch (const FatalStop& stop) {
          const std::string answer = "stop:" + (stop.lines.empty() ? "" : stop.lines[0]) + "\n";
          (void)!write(answers[1], answer.data(), answer.size());
        } catch (...) {
        }
      }
      _exit(status);
    }
    runs.push_back(pid);
  }
  close(start[0]);
  close(answers[1]);
  close(start[1]);   // all start at once
  std::string text;
  char block[4096];
  for (ssize_t n; (n = read(answers[0], block, sizeof block)) > 0;) text.append(block, static_cast<std::size_t>(n));
  close(answers[0]);
  for (const pid_t pid : runs) {
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << pid << ": " << status;
  }

  // The folder a later run finds, after the race.
  const fs::path folder = table_cache_folder(cache, "2655_2655.0", key);
  std::string expected;
  for (int i = 0; i < k_runs; ++i) expected += folder.string() + "\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(names_in(cache), std::set<std::string>{folder.filename().string()});
  EXPECT_EQ(names_in(folder), std::set<std::string>{"key"});
  EXPECT_EQ(read_file(folder / "key"), key);
}

// ---------------------------------------------------------------------------
// Refusals

TEST(TableCacheFolder, ACacheFolderThatCannotBeMadeStopsTheRun) {
  TempFolder dir;
  write_file(dir / "file", "not a folder\n");
  struct Case {
    fs::path cache;
    std::string cannot;
  };
  const Case cases[] = {
      {dir / "file" / "cache", "created: Not a directory"},   // a path through a regular file
      {dir / "file", "created: Not a directory"},             // a regular file
  };
  for (const Case& c : cases) {
    const FatalStop stop = stop_of([&] { table_cache_folder(c.cache, "t", "k"); }, c.cache.string());
    EXPECT_EQ(stop.lines, std::vector<std::string>{" The table cache folder " + c.cache.string() + " cannot be " +
                                                   c.cannot});
    EXPECT_EQ(stop.prompt, PROMPT_ANY_KEY);
  }
}

TEST(TableCacheFolder, ACacheFolderWithoutPermissionStopsTheRun) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  TempFolder dir;
  fs::create_directory(dir / "read-only");
  fs::permissions(dir / "read-only", fs::perms::owner_write, fs::perm_options::remove);
  struct Case {
    fs::path cache;
    std::string cannot;
  };
  const Case cases[] = {
      {dir / "read-only" / "cache", "created: Permission denied"},   // under a read-only folder
      {dir / "read-only", "written: Permission denied"},             // read-only itself
  };
  for (const Case& c : cases) {
    const FatalStop stop = stop_of([&] { table_cache_folder(c.cache, "t", "k"); }, c.cache.string());
    EXPECT_EQ(stop.lines, std::vector<std::string>{" The table cache folder " + c.cache.string() + " cannot be " +
                                                   c.cannot});
  }
  fs::permissions(dir / "read-only", fs::perms::owner_all);
}

}  // namespace
}  // namespace orba
