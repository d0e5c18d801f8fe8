// Checkpoints of a parallel run: a run stopped after a checkpoint and taken
// up again with --resume writes the files of a run never stopped; a
// checkpoint of another run, or damaged, is refused with --resume and
// removed, with a note, without it; the options are checked.
#include "driver/checkpoint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/run.h"
#include "driver/command_line.h"
#include "driver/run_driver.h"
#include "support/command_line_cases.h"
#include "support/marked_file.h"
#include "support/stopped_run.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::checkpoint_of;
using testing::expect_files_of;
using testing::orba;
using testing::Outcome;
using testing::put_run;
using testing::run_stopped_at;
using testing::TempFolder;

// The whole run uses two threads and each resumed run three or one, so equal files also show that
// the output does not hang on the number of threads.
TEST(Checkpoint, ARunStoppedAndResumedWritesTheFilesOfOneRun) {
  TempFolder whole;
  put_run(whole);
  // The reference writes no checkpoint, so nothing of the checkpoint code can have shaped the
  // files that the resumed runs are compared with.
  ASSERT_EQ(orba(whole, {"-j", "2", "--seed", "5", "--no-checkpoint", "input"}).status, 0);
  // In the middle of an entry, after the last history of an entry before its
  // report (of a block of eight and of a shorter one), and in the last entry.
  const int points[][2] = {{2, 8}, {2, 40}, {1, 12}, {3, 16}};
  for (const auto& p : points) {
    const std::string shown = "stopped at entry " + std::to_string(p[0]) + ", history " + std::to_string(p[1]);
    TempFolder dir;
    put_run(dir);
    run_stopped_at(dir, p[0], p[1]);
    const CheckpointFile c = checkpoint_of(dir);
    // Blocks already under way are still merged after the stop, so the checkpoint may lie past the
    // history asked for; merged is therefore bounded from below and never compared for equality.
    EXPECT_EQ(c.IE, p[0]) << shown;
    EXPECT_GE(c.merged, p[1]) << shown;
    // A checkpoint falls on the end of a block of eight or on the end of the entry. Entry 1
    // stopped at 12 is the odd case: 12 = 8 + 4, so its last block is short and passes only by the
    // second condition, while 40 is a multiple of 8 anyway.
    EXPECT_TRUE(c.merged % 8 == 0 || c.merged == (p[0] == 1 ? 12 : 40)) << shown << ": " << c.merged;
    const Outcome o = orba(dir, {"-j", "3", "--seed", "5", "--resume", "input"});
    ASSERT_EQ(o.status, 0) << shown << "\n" << o.out << o.err;
    // The message is built from c.merged and not from p[1], because the run takes up after the
    // last history merged, which can be later than the stop.
    EXPECT_NE(o.out.find(" The run goes on from the checkpoint orba.checkpoint: entry " + std::to_string(p[0]) +
                         " after its history " + std::to_string(c.merged) + "\n"),
              std::string::npos)
        << shown << "\n" << o.out;
    expect_files_of(dir, whole, shown);
  }
  // A cancel (SIGTERM) long before a checkpoint is due writes one after the
  // last block merged: the cancel in history 4 comes before the block's sums
  // are complete, and the block is finished first.
  TempFolder dir;
  put_run(dir);
  // With 1e6 here no checkpoint falls due while the run lasts, so the one read below can come only
  // from the cancel.
  run_stopped_at(dir, 2, 4, {}, 1e6);
  const CheckpointFile c = checkpoint_of(dir);
  EXPECT_EQ(c.IE, 2);
  // A cancel in history 4 falls in the block 1..8, and that block is finished first, so 8 is the
  // least that can be merged. Entry 2 ends at 40, so every place it can stop is a multiple of 8.
  EXPECT_GE(c.merged, 8);
  EXPECT_EQ(c.merged % 8, 0);
  ASSERT_EQ(orba(dir, {"-j", "1", "--seed", "5", "--resume", "input"}).status, 0);
  expect_files_of(dir, whole, "cancelled, a checkpoint at the cancel");
}

// Histories are merged in blocks of eight but summed in groups of 256, so a checkpoint must also
// carry the group not yet complete. If that were lost or added in another order, the resumed files
// would differ from those of the whole run.
TEST(Checkpoint, ARunStoppedInsideAGroupOfHistoriesGoesOnFromTheGroupSoFar) {
  // 600 histories: groups 1..256, 257..512 and 513..600. Stopped inside the
  // second, the sums hold the first group and the checkpoint the second up
  // to the stop; at the end of the second, the sums hold both.
  const char* const input = "0 0.1 0.05 1\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.005 600\n";
  TempFolder whole;
  put_run(whole, input);
  ASSERT_EQ(orba(whole, {"-j", "2", "--seed", "5", "--no-checkpoint", "input"}).status, 0);
  // The three stops are 44 histories into the second group (300 - 256), on its very last history,
  // and 78 into the last group, which is shorter than the others (600 - 512 = 88).
  for (int IH : {300, 512, 590}) {
    const std::string shown = "stopped at history " + std::to_string(IH);
    TempFolder dir;
    put_run(dir, input);
    run_stopped_at(dir, 1, IH);
    const CheckpointFile c = checkpoint_of(dir);
    EXPECT_GE(c.merged, IH) << shown;
    // The group is empty exactly when the last merged history closes one. Merged 304 leaves 48
    // histories in the group, 512 leaves none, and 600 leaves none although 600 % 256 is 88,
    // because the entry ends there.
    EXPECT_EQ(c.group.empty(), c.merged % 256 == 0 || c.merged == 600) << shown << ": " << c.merged;
    const Outcome o = orba(dir, {"-j", "3", "--seed", "5", "--resume", "input"});
    ASSERT_EQ(o.status, 0) << shown << "\n" << o.out << o.err;
    expect_files_of(dir, whole, shown);
  }
}

// The stopped run gets its binning as a FineBinning and the resumed run gets it as options. The
// two must describe the same bins, since a checkpoint of other fine bins is refused.
TEST(Checkpoint, TheFineProfilesOfEveryBinningGoOnAsTheyWere) {
  // One bin over the points' span, bins of a width, bins over a depth: each
  // keeps other sums of the fine profiles.
  struct Case {
    std::vector<std::string> args;
    // The binning that args should parse to. With --bin-nm alone the number of bins stays at 100,
    // hence {100, 0.5, 0.0}.
    FineBinning fine;
  };
  const Case cases[] = {
      {{"--bins", "1"}, {1, 0.0, 0.0}},
      {{"--bin-nm", "0.5"}, {100, 0.5, 0.0}},
      {{"--bins", "7", "--depth-nm", "40"}, {7, 0.0, 40.0}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    TempFolder whole;
    put_run(whole);
    // The place of --no-checkpoint matters: it is element 4, which is overwritten with --resume
    // further down. An option put in before it would break that step.
    std::vector<std::string> args{"-j", "2", "--seed", "5", "--no-checkpoint"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("input");
    ASSERT_EQ(orba(whole, args).status, 0) << shown;
    TempFolder dir;
    put_run(dir);
    TallyOptions tallies;
    tallies.fine = c.fine;
    run_stopped_at(dir, 2, 5, tallies);
    // Element 4 was --no-checkpoint; the resumed run thus keeps the same threads, seed and binning
    // as the reference.
    args[4] = "--resume";
    const Outcome o = orba(dir, args);
    ASSERT_EQ(o.status, 0) << shown << "\n" << o.out;
    expect_files_of(dir, whole, shown);
  }
}

// One run is stopped once and its folder copied for every case, so each case starts from the same
// files and differs only by its own change or arguments.
TEST(Checkpoint, ACheckpointThatIsNotOfThisRunIsRefusedWithResume) {
  TempFolder stopped;
  put_run(stopped);
  run_stopped_at(stopped, 2, 4);
  const std::string tail = "; the run cannot go on from it (run without --resume to start from the beginning).\n";
  struct Case {
    const char* name;
    std::function<void(const TempFolder&)> change;
    std::vector<std::string> args;   // before "--resume input"
    // Empty for the cases where a file of the run was altered; those are matched by two fixed
    // pieces of the message, around the name of the file.
    std::string message;
    bool files_kept;   // refused before any file is taken: all stay as they were
  };
  const std::vector<std::string> run = {"-j", "2", "--seed", "5"};
  const auto none = [](const TempFolder&) {};
  const Case cases[] = {
      {"another seed", none, {"-j", "2", "--seed", "6"},
       " Checkpoint orba.checkpoint: it was written by a run with the seed 5, not 6 (give --seed 5)" + tail, true},
      {"other fine bins", none, {"-j", "2", "--seed", "5", "--bins", "10"},
       " Checkpoint orba.checkpoint: it was written by a run with --bins 100, not --bins 10" + tail, true},
      {"the input changed", [](const TempFolder& d) { d.write("input", std::string(testing::k_stopped_run_input) + "\n"); }, run,
       " Checkpoint orba.checkpoint: it was written by a run of another input than \"input\" (or the input was "
       "changed since)" + tail,
       true},
      {"damaged",
       [](const TempFolder& d) {
         std::string b = d.read(k_checkpoint_file);
         // Flipping the lowest bit of the middle byte keeps the length, so the damage has to be
         // found from the content.
         b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 1);
         d.write(k_checkpoint_file, b);
       },
       run, " Checkpoint orba.checkpoint: its bytes do not match its checksum: it is damaged" + tail, true},
      {"not a checkpoint", [](const TempFolder& d) { d.write(k_checkpoint_file, "0.005 12\n"); }, run,
       " Checkpoint orba.checkpoint: it is not a checkpoint of this program" + tail, true},
      {"of an earlier layout",
       [](const TempFolder& d) {
         d.write(k_checkpoint_file, testing::with_layout(d.read(k_checkpoint_file), "ORBA-CHECKPOINT\n", 1));
       },
       run,
       " Checkpoint orba.checkpoint: it was written by an earlier version of this program, which added up the "
       "histories in another order" + tail,
       true},
      {"other tables",
       [](const TempFolder& d) {
         // One number in the middle of the table (the rows a run compares
         // are its first and last ones) and its checksum file gone.
         std::string t = d.read("2655_2655.0");
         std::size_t at = 0;
         // Each pass moves to the next line end, so after 100 passes at stands on the newline that
         // closes row 100. The three dots that follow are then counted from row 101.
         for (int row = 0; row < 100; ++row) at = t.find('\n', at + 1);
         for (int dot = 0; dot < 3; ++dot) at = t.find('.', at + 1);
         // The digit after the dot goes up by one, and a 9 goes down to 8. It always changes,
         // stays a single digit and leaves the length of the table as it was.
         t[at + 1] = t[at + 1] == '9' ? '8' : static_cast<char>(t[at + 1] + 1);
         d.write("2655_2655.0", t);
         // The altered table would no longer match its checksum file. With that file gone there is
         // nothing beside the table to contradict it, and the difference has to be found from the
         // checkpoint.
         std::filesystem::remove(d / "2655_2655.0.sum");
       },
       run, " Checkpoint orba.checkpoint: it was written by a run with other tables than those of this folder" + tail,
       true},
      {"the events cut short",
       [](const TempFolder& d) {
         const std::string e = d.read("events");
         d.write("events", e.substr(0, e.size() / 2));
       },
       run, "", false},
      {"a report changed",
       [](const TempFolder& d) {
         std::string r = d.read("output.001");
         // One character is swapped for another that surely differs, so the report keeps its
         // length and only its content tells. The case before covers the other way, a file that
         // became shorter.
         r[10] = r[10] == 'x' ? 'y' : 'x';
         d.write("output.001", r);
       },
       run, "", false},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    for (const auto& e : std::filesystem::directory_iterator(stopped.path())) {
      std::filesystem::copy(e.path(), dir / e.path().filename().string());
    }
    c.change(dir);
    // Read after the change and before the run, so the comparison below is with the altered folder
    // and not with the one first copied.
    std::vector<std::string> before;
    for (const char* f : testing::k_stopped_run_files) before.push_back(dir.read(f));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--resume", "input"});
    const Outcome o = orba(dir, args);
    EXPECT_EQ(o.status, 1) << c.name << "\n" << o.out;
    if (!c.message.empty()) {
      EXPECT_NE(o.out.find(c.message), std::string::npos) << c.name << "\n" << o.out;
    } else {
      EXPECT_NE(o.out.find(" Checkpoint orba.checkpoint: the file "), std::string::npos) << c.name << "\n" << o.out;
      EXPECT_NE(o.out.find(" is not as it was left: "), std::string::npos) << c.name << "\n" << o.out;
    }
    if (c.files_kept) {
      for (std::size_t k = 0; k < before.size(); ++k) {
        // Compared inside EXPECT_TRUE so that a failure names the file and does not print two
        // whole files.
        EXPECT_TRUE(dir.read(testing::k_stopped_run_files[k]) == before[k]) << c.name << ": " << testing::k_stopped_run_files[k] << " was written";
      }
    }
    // A refusal must leave the checkpoint where it is: the user may still give the right seed or
    // options and go on from it.
    EXPECT_TRUE(dir.exists(k_checkpoint_file)) << c.name;
  }
  // Cut short and changed files, named.
  {
    TempFolder dir;
    for (const auto& e : std::filesystem::directory_iterator(stopped.path())) {
      std::filesystem::copy(e.path(), dir / e.path().filename().string());
    }
    const std::string e = dir.read("events");
    dir.write("events", e.substr(0, 100));
    const Outcome o = orba(dir, {"-j", "2", "--seed", "5", "--resume", "input"});
    // The length at the time of the checkpoint depends on where the run stopped, so the text is
    // matched only up to the bracket before that number.
    EXPECT_NE(o.out.find(" Checkpoint orba.checkpoint: the file events is not as it was left: it is shorter (100 "
                         "bytes) than when it was left ("),
              std::string::npos)
        << o.out;
  }
  // No checkpoint at all.
  TempFolder empty;
  put_run(empty);
  const Outcome o = orba(empty, {"-j", "2", "--resume", "input"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out,
            " --resume: there is no checkpoint orba.checkpoint in the run folder to go on from (run without --resume "
            "to start from the beginning).\n");
  // The missing checkpoint has to be noticed before any output file is opened.
  for (const char* f : testing::k_stopped_run_files) EXPECT_FALSE(empty.exists(f)) << f << " was written";
}

TEST(Checkpoint, WithoutResumeACheckpointLeftIsSaidAndRemovedAndTheRunStartsOver) {
  TempFolder whole;
  put_run(whole);
  // Here the reference runs with checkpoints on, the default, so the comparison also covers files
  // written while checkpoints were being made.
  ASSERT_EQ(orba(whole, {"-j", "2", "--seed", "5", "input"}).status, 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // A marker and not the final text: the note states how many histories were merged, which is
    // known only after the stop. "of this run" is replaced by the full note below, and an empty
    // one selects the checkpoint of another seed.
    std::string note;
  };
  const Case cases[] = {
      {"of this run", {"-j", "2", "--seed", "5", "input"}, "of this run"},
      {"of another seed", {"-j", "2", "--seed", "5", "input"}, ""},
      {"of this run, none kept", {"-j", "2", "--seed", "5", "--no-checkpoint", "input"}, "of this run"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    put_run(dir);
    run_stopped_at(dir, 2, 8);
    std::string note = c.note;
    if (note == "of this run") {
      note = " The checkpoint orba.checkpoint of a run of this input stopped at entry 2, history " +
             std::to_string(checkpoint_of(dir).merged) +
             ", is removed: this run starts from the beginning (--resume goes on from a checkpoint)\n";
    } else if (note.empty()) {
      // The checkpoint of a run of seed 6 in its place.
      CheckpointFile k = checkpoint_of(dir);
      // The checkpoint is unpacked, given another seed and packed again, so the seed is the one
      // thing that differs and the note must give that as its reason.
      k.seed = 6;
      dir.write(k_checkpoint_file, pack_checkpoint(k));
      note = " The checkpoint orba.checkpoint is removed (it was written by a run with the seed 6, not 5 (give "
             "--seed 6)): this run starts from the beginning\n";
    }
    const Outcome o = orba(dir, c.args);
    ASSERT_EQ(o.status, 0) << c.name << "\n" << o.out;
    // The note must open the output, ahead of anything the new run prints.
    EXPECT_EQ(o.out.rfind(note, 0), 0U) << c.name << "\n" << o.out;
    expect_files_of(dir, whole, c.name);
  }
}

TEST(Checkpoint, TheCommandLineOfCheckpoints) {
  // Begins with the quote that closes the value, so each row below supplies the option, the
  // opening quote and the refused text.
  const std::string seconds = "': the time between two checkpoints must be a number of seconds above 0 and finite "
                              "(60 when not given)";
  // Each row pairs a command line with the reason for its refusal; an empty reason means that it
  // is accepted. The words inf and nan are refused like 0 and -5, and --no-checkpoint is accepted
  // without -j although --checkpoint is not.
  testing::expect_command_lines({
      {{"-j", "2", "--checkpoint", "0", "in"}, "--checkpoint '0" + seconds},
      {{"-j", "2", "--checkpoint", "-5", "in"}, "--checkpoint '-5" + seconds},
      {{"-j", "2", "--checkpoint=inf", "in"}, "--checkpoint 'inf" + seconds},
      {{"-j", "2", "--checkpoint", "nan", "in"}, "--checkpoint 'nan" + seconds},
      {{"-j", "2", "--checkpoint", "1m", "in"}, "--checkpoint '1m" + seconds},
      {{"-j", "2", "--checkpoint"}, "option --checkpoint needs a value"},
      {{"--checkpoint", "10", "in"},
       "--checkpoint is for a run of the parallel mode: the classic mode's one stream cannot be taken up again from "
       "a checkpoint, so it writes none; give -j N too (with the seed and options of the run)"},
      {{"--resume", "in"},
       "--resume is for a run of the parallel mode: the classic mode's one stream cannot be taken up again from a "
       "checkpoint, so it writes none; give -j N too (with the seed and options of the run)"},
      {{"-j", "2", "--checkpoint", "10", "--no-checkpoint", "in"}, "--checkpoint S and --no-checkpoint: give one of them"},
      {{"-j", "2", "--resume", "--entries", "1:1", "in"},
       "--checkpoint and --resume cannot be given to a slice: a slice writes its part at its end; a slice that was "
       "stopped is run again"},
      {{"-j", "2", "--resume", "--print-input", "in"}, "--resume goes on with a run: it prints no input"},
      {{"-j", "2", "--checkpoint", "0.05", "--resume", "in"}, ""},
      {{"-j", "2", "--no-checkpoint", "in"}, ""},
      {{"--no-checkpoint", "in"}, ""},
  });
  const CommandLine c = parse_command_line({"-j", "2", "--checkpoint", "0.05", "--resume", "in"});
  EXPECT_EQ(c.checkpoint_s, 0.05);
  EXPECT_TRUE(c.resume);
  // Refused with status 2, the value and the range named.
  std::ostringstream out, err;
  std::istringstream in;
  // The same refusal through the whole program: status 2 tells a bad command line from the status
  // 1 of a checkpoint that was refused.
  EXPECT_EQ(orba_main({"-j", "2", "--checkpoint", "0", "in"}, out, err, in), 2);
  EXPECT_EQ(err.str().rfind("orba: --checkpoint '0" + seconds + "\n", 0), 0U) << err.str();
}

}  // namespace
}  // namespace orba
