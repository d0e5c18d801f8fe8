// Slices of a parallel run and their merge: the merged files are those of one
// run of the whole input, whatever the slicing; parts that do not make one
// run are refused before anything is written.
#include "driver/slices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "support/command_line_cases.h"
#include "support/marked_file.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::TempFolder;

// Iron in iron, events on, three energies of 12, 9 and 7 histories; the
// cross-section table of the source tree is put in place, so none is built.
const char* const k_three_energies =
    "0 0.1 0.05 1\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.005 12\n0.01 9\n0.002 7\n";

// The files a run writes (the console text is compared beside them).
const char* const k_run_files[] = {"inform.txt", "output.001", "output.002", "output.003", "events", "results.json"};

struct Outcome {
  int status = 0;
  std::string out, err;
};

Outcome orba(const TempFolder& dir, std::vector<std::string> args) {
  args.insert(args.begin() + (!args.empty() && args[0] == "merge" ? 1 : 0), {"-C", dir.path().string()});
  std::ostringstream out, err;
  std::istringstream in;
  const int status = orba_main(args, out, err, in);
  return {status, out.str(), err.str()};
}

void put_run(const TempFolder& dir, const char* input = k_three_energies,
             const std::vector<std::string>& tables = {"examples/default/golden/2655_2655.0"}) {
  dir.write("input", input);
  for (const std::string& t : tables) {
    const std::filesystem::path from = std::filesystem::path(ORBA_SOURCE_DIR) / t;
    std::filesystem::copy_file(from, dir / from.filename().string());
  }
}

// Runs the slices, each the arguments after "-j N --seed 5", in `dir`.
void run_slices(const TempFolder& dir, const std::vector<std::vector<std::string>>& slices, const char* seed = "5") {
  int threads = 1;
  for (const auto& s : slices) {
    std::vector<std::string> args{"-j", std::to_string(threads++ % 3 + 1), "--seed", seed};
    args.insert(args.end(), s.begin(), s.end());
    args.push_back("input");
    const Outcome o = orba(dir, args);
    ASSERT_EQ(o.status, 0) << o.out << o.err;
  }
}

void expect_nothing_written(const TempFolder& dir, const std::string& shown) {
  for (const char* f : k_run_files) EXPECT_FALSE(dir.exists(f)) << shown << ": " << f << " was written";
}

// The names of the files of a folder that a run wrote: all but the input,
// the tables it was given, the part files and the lock.
std::vector<std::string> written_files(const TempFolder& dir, const std::vector<std::string>& given) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string n = e.path().filename().string();
    if (n == "input" || n == ".orba-lock" || e.path().extension() == ".part") continue;
    if (std::find(given.begin(), given.end(), n) != given.end()) continue;
    names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Slices, MergedSlicesGiveTheFilesOfOneParallelRun) {
  struct Input {
    const char* name;
    const char* text;
    std::vector<std::string> tables;
    int NE;   // the entries of its energy list
  };
  const Input inputs[] = {
      {"iron, three energies", k_three_energies, {"examples/default/golden/2655_2655.0"}, 3},
      {"a compound (SiC), events on",
       "0 0.1 0.05 1\n14 28.086\n3.21 2\n14 28.086 1 35\n6 12.011 1 20\n\n0.01 16\n-0.05 5\n",
       {"examples/compound-sic/golden/1428_1428.0", "examples/compound-sic/golden/1428_612.0",
        "examples/compound-sic/golden/612_1428.0", "examples/compound-sic/golden/612_612.0"},
       2},
      {"the joint mode (MD tables), events on",
       "0 0.1 0.05 1\n26 55.845\n7.874 1 Stoller\n26 55.845 1 40\nmd.out\n0.1 10\n-1 3\n",
       {"examples/md-iron/golden/2655_2655.0"},
       2},
  };
  struct Case {
    std::string name;
    std::vector<std::vector<std::string>> slices;
  };
  for (const Input& input : inputs) {
    const std::string rest = "2:" + std::to_string(input.NE);
    std::vector<std::vector<std::string>> entries;
    for (int IE = 1; IE <= input.NE; ++IE) entries.push_back({"--entries", std::to_string(IE) + ":" + std::to_string(IE)});
    const Case cases[] = {
        {"one slice per entry", entries},
        // Uneven, the last beyond every entry's count.
        {"four history slices",
         {{"--histories", "1:2"}, {"--histories", "3:7"}, {"--histories", "8:8"}, {"--histories", "9:20"}}},
        {"entries and histories crossed",
         {{"--entries", "1:1", "--histories", "6:20"}, {"--entries", rest}, {"--entries", "1:1", "--histories", "1:5"}}},
        // From history 1 across a block of eight, its end, and the rest.
        {"history slices across blocks",
         {{"--histories", "1:11"}, {"--histories", "12:16"}, {"--histories", "17:20"}}},
    };
    std::vector<std::string> given;
    for (const std::string& t : input.tables) given.push_back(std::filesystem::path(t).filename().string());
    TempFolder whole;
    put_run(whole, input.text, input.tables);
    const Outcome run = orba(whole, {"-j", "2", "--seed", "5", "input"});
    ASSERT_EQ(run.status, 0) << input.name << "\n" << run.out << run.err;
    const std::vector<std::string> files = written_files(whole, given);
    EXPECT_GE(files.size(), 6U) << input.name;
    for (const Case& c : cases) {
      const std::string shown = std::string(input.name) + ", " + c.name;
      TempFolder dir;
      put_run(dir, input.text, input.tables);
      run_slices(dir, c.slices);
      // A slice writes its part and no report (the SPAR tables aside).
      for (const std::string& f : written_files(dir, given)) {
        EXPECT_EQ(std::filesystem::path(f).extension(), ".sto") << shown;
      }
      const Outcome merged = orba(dir, {"merge", "input", "."});
      ASSERT_EQ(merged.status, 0) << shown << "\n" << merged.out << merged.err;
      EXPECT_EQ(merged.out, run.out) << shown;
      EXPECT_EQ(written_files(dir, given), files) << shown;
      for (const std::string& f : files) {
        EXPECT_TRUE(dir.read(f) == whole.read(f)) << shown << ": " << f << " differs from the one run's";
      }
    }
  }
}

TEST(Slices, ThePartFileIsNamedForTheSliceAndReadsBack) {
  TempFolder dir;
  put_run(dir);
  run_slices(dir, {{"--entries", "2:3", "--histories", "4:8"}});
  ASSERT_TRUE(dir.exists("orba-2-3-4-8.part"));
  PartFile part;
  std::string why;
  ASSERT_TRUE(unpack_part(dir.read("orba-2-3-4-8.part"), part, why)) << why;
  EXPECT_EQ(part.seed, 5U);
  EXPECT_EQ(part.NE, 3);
  ASSERT_EQ(part.entries.size(), 2U);
  EXPECT_EQ(part.entries[0].IE, 2);
  EXPECT_EQ(part.entries[0].NHIST, 9);
  EXPECT_EQ(part.entries[0].first, 4);
  EXPECT_EQ(part.entries[0].last, 8);
  // Histories 4..8 end a block of eight that they start inside: one by one.
  EXPECT_EQ(part.entries[0].pieces.size(), 5U);
  // Entry 3 has 7 histories: 4 to 7 of them.
  EXPECT_EQ(part.entries[1].last, 7);
  EXPECT_EQ(part.entries[1].pieces.size(), 4U);
  for (const PartEntry& e : part.entries) {
    for (const PartEntry::Piece& p : e.pieces) EXPECT_FALSE(p.block);
  }
  // Packed again, the same bytes.
  EXPECT_TRUE(pack_part(part) == dir.read("orba-2-3-4-8.part"));
  EXPECT_FALSE(part.entries[0].summed);
  // An entry from its first history is added up: its sums, records and
  // notes, not its histories one by one.
  run_slices(dir, {{"--entries", "1:1"}});
  ASSERT_TRUE(unpack_part(dir.read("orba-1-1-1-12.part"), part, why)) << why;
  ASSERT_EQ(part.entries.size(), 1U);
  EXPECT_TRUE(part.entries[0].summed);
  EXPECT_TRUE(part.entries[0].pieces.empty());
  EXPECT_EQ(part.entries[0].last, 12);
  EXPECT_NE(part.entries[0].records.find("end of history, remained:      0"), std::string::npos);
  // From inside a block: the histories up to its end one by one, then the
  // energy's last block (9..12) added up.
  run_slices(dir, {{"--entries", "1:1", "--histories", "3:12"}});
  ASSERT_TRUE(unpack_part(dir.read("orba-1-1-3-12.part"), part, why)) << why;
  ASSERT_EQ(part.entries.size(), 1U);
  EXPECT_FALSE(part.entries[0].summed);
  ASSERT_EQ(part.entries[0].pieces.size(), 7U);
  for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(part.entries[0].pieces[k].block, k == 6) << k;
}

TEST(Slices, ASliceKeepsTheGroupsOfHistoriesItHoldsWholeAsOnePieceEach) {
  // One entry of 800 histories: groups 1..256, 257..512, 513..768, 769..800.
  const char* const input = "0 0.1 0.05 1\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.005 800\n";
  TempFolder whole, dir;
  put_run(whole, input);
  put_run(dir, input);
  const Outcome run = orba(whole, {"-j", "2", "--seed", "5", "input"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  run_slices(dir, {{"--histories", "1:100"}, {"--histories", "101:530"}, {"--histories", "531:800"}});
  struct Expected {
    const char* part;
    std::size_t histories, pieces;   // pieces of single histories first, then of blocks
  };
  // 1..100: 1..96 as the blocks of the first group from its start, 97..100
  // a block it ends inside. 101..530: 101..104 one by one, the 19 blocks
  // up to 256 one by one (their group began before the slice), 257..512
  // whole, 513..528 the start of a group, 529..530. 531..800: 531..536 one
  // by one, the 29 blocks up to 768, then the energy's last group.
  const Expected expected[] = {{"orba-1-1-1-100.part", 0, 2},
                               {"orba-1-1-101-530.part", 4, 4 + 19 + 3},
                               {"orba-1-1-531-800.part", 6, 6 + 29 + 1}};
  for (const Expected& x : expected) {
    PartFile part;
    std::string why;
    ASSERT_TRUE(unpack_part(dir.read(x.part), part, why)) << x.part << ": " << why;
    ASSERT_EQ(part.entries.size(), 1U);
    const PartEntry& e = part.entries[0];
    EXPECT_FALSE(e.summed) << x.part;
    ASSERT_EQ(e.pieces.size(), x.pieces) << x.part;
    for (std::size_t k = 0; k < e.pieces.size(); ++k) EXPECT_EQ(e.pieces[k].block, k >= x.histories) << x.part << " " << k;
  }
  const Outcome merged = orba(dir, {"merge", "input", "."});
  ASSERT_EQ(merged.status, 0) << merged.out << merged.err;
  EXPECT_EQ(merged.out, run.out);
  for (const char* f : {"output.001", "output.002", "output.003", "events", "results.json"}) {
    EXPECT_TRUE(dir.read(f) == whole.read(f)) << f << " differs from the one run's";
  }
  // From history 1 the whole groups are added up into the sums: 1..512 of
  // 1..530, then 513..528 as a piece and 529..530.
  TempFolder from_one;
  put_run(from_one, input);
  run_slices(from_one, {{"--histories", "1:530"}});
  PartFile part;
  std::string why;
  ASSERT_TRUE(unpack_part(from_one.read("orba-1-1-1-530.part"), part, why)) << why;
  ASSERT_EQ(part.entries.size(), 1U);
  EXPECT_TRUE(part.entries[0].summed);
  EXPECT_EQ(part.entries[0].summed_last, 512);
  EXPECT_EQ(part.entries[0].pieces.size(), 2U);
}

// Writes `bytes` over the file `name` of `dir`.
void overwrite(const TempFolder& dir, const std::string& name, const std::string& bytes) {
  std::filesystem::remove(dir / name);
  dir.write(name, bytes);
}

TEST(Slices, PartsThatAreNotOneWholeRunAreRefusedAndNothingIsWritten) {
  // The good parts: the three entries of seed 5.
  TempFolder good;
  put_run(good);
  run_slices(good, {{"--entries", "1:1"}, {"--entries", "2:2"}, {"--entries", "3:3"}});
  // Entry 2 with another seed, and from another input (entry 2 has 10 histories).
  TempFolder other_seed, other_input;
  put_run(other_seed);
  run_slices(other_seed, {{"--entries", "2:2"}}, "6");
  put_run(other_input, "0 0.1 0.05 1\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.005 12\n0.01 10\n0.002 7\n");
  run_slices(other_input, {{"--entries", "2:2"}});
  TempFolder overlapping;
  put_run(overlapping);
  run_slices(overlapping, {{"--entries", "2:2", "--histories", "4:5"}});

  const std::string p1 = "orba-1-1-1-12.part", p2 = "orba-2-2-1-9.part";
  struct Case {
    const char* name;
    std::function<void(const TempFolder&)> change;
    std::string message;
  };
  const Case cases[] = {
      {"another seed", [&](const TempFolder& d) { overwrite(d, p2, other_seed.read(p2)); },
       " Part orba-2-2-1-9.part: it was made with the seed 6, orba-1-1-1-12.part with the seed 5; nothing is "
       "written.\n"},
      {"another input", [&](const TempFolder& d) { overwrite(d, p2, other_input.read("orba-2-2-1-10.part")); },
       " Part orba-2-2-1-9.part: it was made from another input than orba-1-1-1-12.part; nothing is written.\n"},
      {"the input changed since",
       [&](const TempFolder& d) { overwrite(d, "input", std::string(k_three_energies) + "\n"); },
       " Part orba-1-1-1-12.part: it was made from another input than \"input\"; nothing is written.\n"},
      // The cross-section table of this folder, one number of a row in its
      // middle changed (the rows a run compares are the first and the
      // last): another table set, which the run would take.
      {"other tables",
       [&](const TempFolder& d) {
         std::string t = d.read("2655_2655.0");
         std::size_t at = 0;
         for (int row = 0; row < 100; ++row) at = t.find('\n', at + 1);
         for (int dot = 0; dot < 3; ++dot) at = t.find('.', at + 1);  // the third column's first decimal
         ASSERT_NE(at, std::string::npos);
         t[at + 1] = t[at + 1] == '9' ? '8' : static_cast<char>(t[at + 1] + 1);
         overwrite(d, "2655_2655.0", t);
       },
       " Part orba-1-1-1-12.part: it was made with other tables than those of this folder; nothing is written.\n"},
      {"cut short",
       [&](const TempFolder& d) {
         const std::string b = good.read(p2);
         overwrite(d, p2, b.substr(0, b.size() - 100));
       },
       " Part orba-2-2-1-9.part: its bytes do not match its checksum: it is cut short or was changed after it was "
       "written; nothing is written.\n"},
      {"edited",
       [&](const TempFolder& d) {
         std::string b = good.read(p2);
         b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 1);
         overwrite(d, p2, b);
       },
       " Part orba-2-2-1-9.part: its bytes do not match its checksum: it is cut short or was changed after it was "
       "written; nothing is written.\n"},
      {"not a part", [&](const TempFolder& d) { overwrite(d, p2, "0.005 12\n"); },
       " Part orba-2-2-1-9.part: it is not a part file of this program; nothing is written.\n"},
      {"an empty file", [&](const TempFolder& d) { overwrite(d, p2, ""); },
       " Part orba-2-2-1-9.part: it is not a part file of this program; nothing is written.\n"},
      {"of an earlier layout",
       [&](const TempFolder& d) { overwrite(d, p2, testing::with_layout(good.read(p2), "ORBA-PART\n", 4)); },
       " Part orba-2-2-1-9.part: it was written by an earlier version of this program, which added up the "
       "histories in another order: run its slice again; nothing is written.\n"},
      {"a gap", [&](const TempFolder& d) { std::filesystem::remove(d / p2); },
       " Entry 2: histories 1 to 9 are in no part (a gap); nothing is written.\n"},
      {"an overlap",
       [&](const TempFolder& d) { d.write("orba-2-2-4-5.part", overlapping.read("orba-2-2-4-5.part")); },
       " Entry 2: histories 4 to 5 are in both orba-2-2-1-9.part and orba-2-2-4-5.part (an overlap); nothing is "
       "written.\n"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    put_run(dir);
    for (const std::string& p : {p1, p2, std::string("orba-3-3-1-7.part")}) dir.write(p, good.read(p));
    c.change(dir);
    const Outcome o = orba(dir, {"merge", "input", "."});
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.out, c.message) << c.name;
    expect_nothing_written(dir, c.name);
  }
}

TEST(Slices, TheCommandLineOfSlicesAndOfTheMerge) {
  testing::expect_command_lines({
      {{"--entries", "1:2", "input"},
       "--entries and --histories cut a run of the parallel mode into slices: the classic mode's one stream cannot "
       "be cut, so give -j N too (-j 1 for one thread)"},
      {{"-j", "2", "--histories", "3", "input"},
       "--histories '3': give the first and last history as I:J, with 1 <= I <= J"},
      {{"-j", "2", "--entries", "3:2", "input"}, "--entries '3:2': give the first and last energy entry as I:J, with 1 <= I <= J"},
      {{"-j", "2", "--entries=0:2"}, "--entries '0:2': give the first and last energy entry as I:J, with 1 <= I <= J"},
      {{"-j", "2", "--histories", "1:5", "--bins", "10"}, ""},
      {{"merge", "input"}, "merge needs the part files (or a folder of them) after the input file"},
      {{"merge"}, "merge needs the input file and the part files (or a folder of them)"},
      {{"merge", "-j", "2", "input", "."}, "merge: unknown option '-j'"},
      {{"-j", "2", "--entries", "2:3", "--histories=4:8", "in"}, ""},
      {{"merge", "-C", "run", "input", "a.part", "parts"}, ""},
  });
  const CommandLine slice = parse_command_line({"-j", "2", "--entries", "2:3", "--histories=4:8", "in"});
  EXPECT_EQ(slice.entries_first, 2);
  EXPECT_EQ(slice.entries_last, 3);
  EXPECT_EQ(slice.histories_first, 4);
  EXPECT_EQ(slice.histories_last, 8);
  const CommandLine merge = parse_command_line({"merge", "-C", "run", "input", "a.part", "parts"});
  EXPECT_EQ(merge.action, CommandLine::Action::merge);
  EXPECT_EQ(merge.folder, "run");
  EXPECT_EQ(merge.input, "input");
  EXPECT_EQ(merge.parts, (std::vector<std::string>{"a.part", "parts"}));
}

// Runs the slices, each the arguments after "-j 2 --seed 5 OPTIONS", in `dir`.
void run_slices_with(const TempFolder& dir, const std::vector<std::string>& options,
                     const std::vector<std::vector<std::string>>& slices) {
  for (const auto& s : slices) {
    std::vector<std::string> args{"-j", "2", "--seed", "5"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), s.begin(), s.end());
    args.push_back("input");
    const Outcome o = orba(dir, args);
    ASSERT_EQ(o.status, 0) << o.out << o.err;
  }
}

TEST(Slices, SlicesTakeTheBinsOfTheFineProfilesAndTheMergeTakesThemFromTheParts) {
  const std::vector<std::string> bins = {"--bin-nm", "2", "--depth-nm", "60"};
  TempFolder whole;
  put_run(whole);
  std::vector<std::string> args{"-j", "2", "--seed", "5"};
  args.insert(args.end(), bins.begin(), bins.end());
  args.push_back("input");
  ASSERT_EQ(orba(whole, args).status, 0);
  TempFolder dir;
  put_run(dir);
  run_slices_with(dir, bins, {{"--entries", "1:2"}, {"--entries", "3:3", "--histories", "1:3"},
                              {"--entries", "3:3", "--histories", "4:7"}});
  const Outcome merged = orba(dir, {"merge", "input", "."});
  ASSERT_EQ(merged.status, 0) << merged.out;
  for (const char* f : k_run_files) EXPECT_TRUE(dir.read(f) == whole.read(f)) << f << " differs from the one run's";
  // The fine profiles are those of the options: 30 bins of 2 nm.
  EXPECT_NE(dir.read("results.json").find("6e-07"), std::string::npos);

  // A part of other bins beside them is refused, named, before anything is written.
  TempFolder mixed;
  put_run(mixed);
  run_slices_with(mixed, bins, {{"--entries", "1:2"}});
  run_slices_with(mixed, {"--bins", "10"}, {{"--entries", "3:3"}});
  const Outcome o = orba(mixed, {"merge", "input", "."});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, " Part orba-3-3-1-7.part: it was made with --bins 10, orba-1-2-1-12.part with --bin-nm 2 "
                   "--depth-nm 60; nothing is written.\n");
  expect_nothing_written(mixed, "mixed bins");
}

TEST(Slices, AMergeChecksItsPartsBeforeItBuildsATable) {
  TempFolder slices;
  put_run(slices);
  run_slices(slices, {{"--entries", "1:1"}, {"--entries", "3:3"}});
  // A folder with the input and the parts but no table: the gap is named at
  // once, and no table is built.
  TempFolder dir;
  dir.write("input", k_three_energies);
  for (const char* p : {"orba-1-1-1-12.part", "orba-3-3-1-7.part"}) dir.write(p, slices.read(p));
  const Outcome o = orba(dir, {"merge", "input", "."});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, " Entry 2: histories 1 to 9 are in no part (a gap); nothing is written.\n");
  EXPECT_FALSE(dir.exists("2655_2655.0"));
  EXPECT_FALSE(dir.exists("26055.sto"));
  expect_nothing_written(dir, "a gap, no tables");
}

TEST(Slices, AnEntryRangeBeyondTheEnergyListIsRefusedAndNothingIsWritten) {
  TempFolder dir;
  put_run(dir);
  const Outcome o = orba(dir, {"-j", "1", "--entries", "2:4", "input"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out,
            " --entries 2:4: the input file \"input\" has 3 energy entries (those below Ed cut); nothing is written.\n");
  EXPECT_FALSE(dir.exists("orba-2-4-1-12.part"));
  expect_nothing_written(dir, "entries beyond the list");
}

}  // namespace
}  // namespace orba
