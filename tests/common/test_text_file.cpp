// The output files: checked writes and closes, tables that take their name
// only when complete, and the checksum files beside them.
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/checksum.h"
#include "common/fatal.h"
#include "support/fatal_stop.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::stop_of;
using testing::TempFolder;

// A file that stands for a full disk: a link to /dev/full, which takes no
// byte and answers every write with "No space left on device".
bool full_disk_at(const std::filesystem::path& path) {
  if (!std::filesystem::exists("/dev/full")) return false;
  std::filesystem::create_symlink("/dev/full", path);
  return true;
}

const std::string k_full = "No space left on device";

TEST(OutputTextFile, AFullDiskStopsTheRunNamingTheFileAndTheReason) {
  // A short text waits in the buffer and fails when the file is closed; a
  // long one fails in the write itself. Either way the stop names the file.
  struct Case {
    const char* what;
    std::size_t bytes;
  };
  for (const Case& c : {Case{"short, at the close", 100}, Case{"long, in the write", 1 << 20}}) {
    TempFolder dir;
    if (!full_disk_at(dir / "output.001")) GTEST_SKIP() << "no /dev/full";
    OutputTextFile f;
    ASSERT_TRUE(f.open((dir / "output.001").string(), "output.001"));
    const FatalStop stop = stop_of(
        [&] {
          f.write(std::string(c.bytes, 'x'));
          f.close();
        },
        c.what);
    EXPECT_EQ(stop.lines, std::vector<std::string>{" File output.001 cannot be written: " + k_full}) << c.what;
    EXPECT_EQ(stop.prompt, PROMPT_ANY_KEY) << c.what;
    // The failed file is closed: closing it again is quiet.
    EXPECT_FALSE(f.is_open()) << c.what;
    f.close();
  }
}

TEST(OutputTextFile, AScratchFileIsNamedByWhatItHolds) {
  OutputTextFile f;
  ASSERT_TRUE(f.open_scratch("the scratch file of the event records"));
  f.write("record\n");
  f.close();
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(f.name(), "");
}

TEST(OutputTextFile, AStagedFileTakesItsNameOnlyWhenClosed) {
  TempFolder dir;
  const std::string table = (dir / "table").string();
  dir.write("table", "older table\n");
  {
    OutputTextFile f;
    ASSERT_TRUE(f.open_staged(table, "table"));
    f.write("new table\n");
    EXPECT_TRUE(dir.exists("table.part"));
    EXPECT_EQ(dir.read("table"), "older table\n");
    f.close();
    EXPECT_EQ(f.written().size(), 10U);
  }
  EXPECT_EQ(dir.read("table"), "new table\n");
  EXPECT_FALSE(dir.exists("table.part"));

  // Left unclosed (a stop elsewhere): the part goes, the table stays.
  {
    OutputTextFile f;
    ASSERT_TRUE(f.open_staged(table, "table"));
    f.write("cut");
  }
  EXPECT_EQ(dir.read("table"), "new table\n");
  EXPECT_FALSE(dir.exists("table.part"));
}

TEST(OutputTextFile, AStagedFileThatCannotBeWrittenLeavesNothingUnderItsName) {
  TempFolder dir;
  if (!full_disk_at(dir / "table.part")) GTEST_SKIP() << "no /dev/full";
  OutputTextFile f;
  ASSERT_TRUE(f.open_staged((dir / "table").string(), "table"));
  const FatalStop stop = stop_of([&] {
    f.write(std::string(5000, 'x'));
    f.close();
  });
  EXPECT_EQ(stop.lines, std::vector<std::string>{" File table cannot be written: " + k_full});
  EXPECT_EQ(stop.prompt, PROMPT_ANY_KEY);
  EXPECT_FALSE(dir.exists("table"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "table.part"));
}

TEST(OutputTextFile, AFileThatCannotBeCreatedGivesTheReason) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "folder");
  OutputTextFile f;
  EXPECT_FALSE(f.open((dir / "folder").string()));
  EXPECT_EQ(f.open_error(), "Is a directory");
  EXPECT_FALSE(f.open_staged((dir / "no-such-folder/table").string()));
  EXPECT_EQ(f.open_error(), "No such file or directory");
}

// ---------------------------------------------------------------------------
// The checksum: the values of the POSIX cksum utility (GNU coreutils 9.1
// printed them), the length taking one, two or three bytes.

TEST(Cksum, TheValuesOfThePosixUtility) {
  struct Case {
    std::string bytes;
    std::uint32_t crc;
  };
  std::string pattern;
  for (int i = 0; i < 70000; ++i) pattern.push_back(static_cast<char>(32 + (i * 7) % 95));
  const Case cases[] = {
      {"", 4294967295U},
      {"a", 1220704766U},
      {"123456789", 930766865U},
      {std::string(1000, 'x'), 3999126958U},
      {pattern, 2649822771U},
  };
  for (const Case& c : cases) {
    Cksum whole;
    whole.add(c.bytes);
    EXPECT_EQ(whole.value(), c.crc) << c.bytes.size();
    EXPECT_EQ(whole.size(), c.bytes.size());
    // In pieces, as the records of a file are written.
    Cksum pieces;
    for (std::size_t p = 0; p < c.bytes.size(); p += 333) pieces.add(std::string_view(c.bytes).substr(p, 333));
    EXPECT_EQ(pieces.value(), c.crc) << c.bytes.size();
  }
  Cksum nine;
  nine.add("123456789");
  EXPECT_EQ(cksum_line(nine, "t.0"), "930766865 9 t.0\n");
}

TEST(ChecksumFile, SaysWhetherATableIsAsItWasWritten) {
  TempFolder dir;
  const std::string t0 = (dir / "t.0").string();
  const std::string table = " 0.10000E-05  0.0000      1234.5\n 0.11000E-05  0.0000      1301.7\n";
  OutputTextFile f;
  ASSERT_TRUE(f.open_staged(t0, "t.0"));
  f.write(table);
  const Cksum sum = f.written();
  f.close();
  EXPECT_EQ(check_checksum_file(t0, "t.0"), ChecksumCheck::absent);
  write_checksum_file(t0, "t.0", sum);
  EXPECT_FALSE(dir.exists("t.0.sum.part"));
  Cksum on_disk;
  std::string error;
  ASSERT_TRUE(cksum_of_file(t0, on_disk, error));
  EXPECT_EQ(dir.read("t.0.sum"), cksum_line(on_disk, "t.0"));
  EXPECT_EQ(check_checksum_file(t0, "t.0"), ChecksumCheck::matches);

  struct Case {
    const char* what;
    std::string table, sum;
  };
  std::string digit = table;
  digit[digit.size() - 3] = '8';
  const Case cases[] = {
      {"a digit changed", digit, dir.read("t.0.sum")},
      {"a row lost", table.substr(0, table.find('\n') + 1), dir.read("t.0.sum")},
      {"an empty checksum file", table, ""},
      {"another table's checksum file", table, cksum_line(on_disk, "u.0")},
  };
  for (const Case& c : cases) {
    dir.write("t.0", c.table);
    dir.write("t.0.sum", c.sum);
    EXPECT_EQ(check_checksum_file(t0, "t.0"), ChecksumCheck::differs) << c.what;
  }
  std::filesystem::remove(t0);
  EXPECT_EQ(check_checksum_file(t0, "t.0"), ChecksumCheck::differs) << "the table gone";
}

}  // namespace
}  // namespace orba
