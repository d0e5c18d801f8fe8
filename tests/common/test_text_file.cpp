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
#include "support/temp_run.h"

namespace orba {
namespace {

using testing::stop_of;
using testing::TempDir;

// A file name that stands for a full disk: a link to /dev/full, which takes
// no byte and answers every write with "No space left on device".
bool full_disk_at(const std::string& name) {
  if (!std::filesystem::exists("/dev/full")) return false;
  std::filesystem::create_symlink("/dev/full", name);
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
    TempDir dir;
    if (!full_disk_at("output.001")) GTEST_SKIP() << "no /dev/full";
    OutputTextFile f;
    ASSERT_TRUE(f.open("output.001"));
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
  TempDir dir;
  TempDir::write("table", "older table\n");
  {
    OutputTextFile f;
    ASSERT_TRUE(f.open_staged("table"));
    f.write("new table\n");
    EXPECT_TRUE(TempDir::exists("table.part"));
    EXPECT_EQ(TempDir::read("table"), "older table\n");
    f.close();
    EXPECT_EQ(f.written().size(), 10U);
  }
  EXPECT_EQ(TempDir::read("table"), "new table\n");
  EXPECT_FALSE(TempDir::exists("table.part"));

  // Left unclosed (a stop elsewhere): the part goes, the table stays.
  {
    OutputTextFile f;
    ASSERT_TRUE(f.open_staged("table"));
    f.write("cut");
  }
  EXPECT_EQ(TempDir::read("table"), "new table\n");
  EXPECT_FALSE(TempDir::exists("table.part"));
}

TEST(OutputTextFile, AStagedFileThatCannotBeWrittenLeavesNothingUnderItsName) {
  TempDir dir;
  if (!full_disk_at("table.part")) GTEST_SKIP() << "no /dev/full";
  OutputTextFile f;
  ASSERT_TRUE(f.open_staged("table"));
  const FatalStop stop = stop_of([&] {
    f.write(std::string(5000, 'x'));
    f.close();
  });
  EXPECT_EQ(stop.lines, std::vector<std::string>{" File table cannot be written: " + k_full});
  EXPECT_EQ(stop.prompt, PROMPT_ANY_KEY);
  EXPECT_FALSE(TempDir::exists("table"));
  EXPECT_FALSE(std::filesystem::is_symlink("table.part"));
}

TEST(OutputTextFile, AFileThatCannotBeCreatedGivesTheReason) {
  TempDir dir;
  std::filesystem::create_directory("folder");
  OutputTextFile f;
  EXPECT_FALSE(f.open("folder"));
  EXPECT_EQ(f.open_error(), "Is a directory");
  EXPECT_FALSE(f.open_staged("no-such-folder/table"));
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
  TempDir dir;
  const std::string table = " 0.10000E-05  0.0000      1234.5\n 0.11000E-05  0.0000      1301.7\n";
  OutputTextFile f;
  ASSERT_TRUE(f.open_staged("t.0"));
  f.write(table);
  const Cksum sum = f.written();
  f.close();
  EXPECT_EQ(check_checksum_file("t.0"), ChecksumCheck::absent);
  write_checksum_file("t.0", sum);
  EXPECT_FALSE(TempDir::exists("t.0.sum.part"));
  Cksum on_disk;
  std::string error;
  ASSERT_TRUE(cksum_of_file("t.0", on_disk, error));
  EXPECT_EQ(TempDir::read("t.0.sum"), cksum_line(on_disk, "t.0"));
  EXPECT_EQ(check_checksum_file("t.0"), ChecksumCheck::matches);

  struct Case {
    const char* what;
    std::string table, sum;
  };
  std::string digit = table;
  digit[digit.size() - 3] = '8';
  const Case cases[] = {
      {"a digit changed", digit, TempDir::read("t.0.sum")},
      {"a row lost", table.substr(0, table.find('\n') + 1), TempDir::read("t.0.sum")},
      {"an empty checksum file", table, ""},
      {"another table's checksum file", table, cksum_line(on_disk, "u.0")},
  };
  for (const Case& c : cases) {
    TempDir::write("t.0", c.table);
    TempDir::write("t.0.sum", c.sum);
    EXPECT_EQ(check_checksum_file("t.0"), ChecksumCheck::differs) << c.what;
  }
  std::filesystem::remove("t.0");
  EXPECT_EQ(check_checksum_file("t.0"), ChecksumCheck::differs) << "the table gone";
}

}  // namespace
}  // namespace orba
