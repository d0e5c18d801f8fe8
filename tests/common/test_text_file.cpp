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
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::FileSizeLimit;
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

// The temporaries in a folder: the files whose names hold ".part".
std::vector<std::string> temporaries(const TempFolder& dir) {
  std::vector<std::string> names;
  for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
    if (f.path().filename().string().find(".part") != std::string::npos) names.push_back(f.path().filename());
  }
  return names;
}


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
    EXPECT_EQ(temporaries(dir).size(), 1U);
    EXPECT_EQ(dir.read("table"), "older table\n");
    f.close();
    EXPECT_EQ(f.written().size(), 10U);
  }
  EXPECT_EQ(dir.read("table"), "new table\n");
  EXPECT_TRUE(temporaries(dir).empty());

  // Left unclosed (a stop elsewhere): the part goes, the table stays.
  {
    OutputTextFile f;
    ASSERT_TRUE(f.open_staged(table, "table"));
    f.write("cut");
  }
  EXPECT_EQ(dir.read("table"), "new table\n");
  EXPECT_TRUE(temporaries(dir).empty());
}

TEST(OutputTextFile, AStagedFileThatCannotBeWrittenLeavesNothingUnderItsName) {
  TempFolder dir;
  OutputTextFile f;
  ASSERT_TRUE(f.open_staged((dir / "table").string(), "table"));
  FatalStop stop;
  {
    const FileSizeLimit limit(1000);
    stop = stop_of([&] {
      f.write(std::string(5000, 'x'));
      f.close();
    });
  }
  EXPECT_EQ(stop.lines, std::vector<std::string>{" File table cannot be written: File too large"});
  EXPECT_EQ(stop.prompt, PROMPT_ANY_KEY);
  EXPECT_FALSE(dir.exists("table"));
  EXPECT_TRUE(temporaries(dir).empty());
}

// Two writers of one file (two runs in one folder) never share a temporary,
// and none writes through a name that is there already, a link included.
TEST(OutputTextFile, AStagedFileHasATemporaryOfItsOwnCreatedAfresh) {
  TempFolder dir;
  const std::string table = (dir / "table").string();
  dir.write("victim", "untouched\n");
  std::filesystem::create_symlink(dir / "victim", dir / "table.part");
  OutputTextFile a, b;
  ASSERT_TRUE(a.open_staged(table, "table"));
  ASSERT_TRUE(b.open_staged(table, "table"));
  a.write(std::string(3000, 'a') + "\n");
  b.write(std::string(2000, 'b') + "\n");
  EXPECT_EQ(temporaries(dir).size(), 3U);   // the link and one of each writer
  b.close();
  EXPECT_EQ(dir.read("table"), std::string(2000, 'b') + "\n");
  a.close();
  EXPECT_EQ(dir.read("table"), std::string(3000, 'a') + "\n");
  EXPECT_EQ(dir.read("victim"), "untouched\n");
  EXPECT_EQ(temporaries(dir), std::vector<std::string>{"table.part"});
}

TEST(OutputTextFile, AStagedFileThatCannotTakeItsNameIsRemoved) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "table" / "inside");
  OutputTextFile f;
  ASSERT_TRUE(f.open_staged((dir / "table").string(), "table"));
  f.write("table\n");
  const FatalStop stop = stop_of([&] { f.close(); });
  ASSERT_EQ(stop.lines.size(), 1U);
  EXPECT_EQ(stop.lines[0].rfind(" File table cannot be renamed into place from its temporary ", 0), 0U) << stop.lines[0];
  EXPECT_TRUE(std::filesystem::is_directory(dir / "table"));
  EXPECT_TRUE(temporaries(dir).empty());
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
