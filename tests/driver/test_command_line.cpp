// The command line: the run mode's options, the input file, and refusals
// that stop before anything is read or written.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/cores.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::TempFolder;

// Each row gives the arguments and what they must parse to. Without -j or --threads the mode is
// classic, the seed stays 1, and an input not named is the empty string.
TEST(CommandLine, OptionsAndTheInputFile) {
  struct Case {
    std::vector<std::string> args;
    bool parallel;
    unsigned threads;
    std::uint64_t seed;
    std::string input;
  };
  // The rows cover both spellings of a value (apart, or joined as in -j4 and --seed=7), the input
  // before or after the options, and the largest seed that 64 bits hold, 2^64 - 1. After "--" a
  // name may start with a dash, and "-" alone is taken as an input name.
  const Case cases[] = {
      {{}, false, 1, 1, ""},
      {{"my input"}, false, 1, 1, "my input"},
      {{""}, false, 1, 1, ""},
      {{"-j", "4", "in"}, true, 4, 1, "in"},
      {{"in", "-j4"}, true, 4, 1, "in"},
      {{"--threads", "3"}, true, 3, 1, ""},
      {{"--threads=2", "--seed=7"}, true, 2, 7, ""},
      {{"-j", "1", "--seed", "18446744073709551615"}, true, 1, 18446744073709551615ULL, ""},
      {{"-j", "1", "--seed", "0"}, true, 1, 0, ""},
      {{"-j", "2", "--", "-odd-name"}, true, 2, 1, "-odd-name"},
      {{"-"}, false, 1, 1, "-"},
      {{"-j", "2", "-j", "5"}, true, 5, 1, ""},  // the last one counts
      {{"-C", "runs/a", "in"}, false, 1, 1, "in"},
      {{"-Cruns/a", "--tables", "/cache"}, false, 1, 1, ""},
      {{"--tables=../cache", "-j", "2", "in"}, true, 2, 1, "in"},
  };
  for (const Case& c : cases) {
    const CommandLine cl = parse_command_line(c.args);
    std::string shown;
    // The brackets make an empty argument visible in a failure: {""} shows as [] while {} shows as
    // nothing.
    for (const std::string& a : c.args) shown += "[" + a + "]";
    ASSERT_EQ(cl.action, CommandLine::Action::run) << shown << " " << cl.reason;
    EXPECT_EQ(cl.mode.parallel, c.parallel) << shown;
    // The number of threads is compared for the parallel mode alone; the value 1 in the classic
    // rows is a filler.
    if (c.parallel) {
      EXPECT_EQ(cl.mode.threads, c.threads) << shown;
    }
    EXPECT_EQ(cl.mode.seed, c.seed) << shown;
    EXPECT_EQ(cl.input, c.input) << shown;
  }
  // The folder and the tables have no column in the table above, so both spellings of each are
  // checked here.
  EXPECT_EQ(parse_command_line({"-C", "runs/a"}).folder, "runs/a");
  EXPECT_EQ(parse_command_line({"-Cruns/a"}).folder, "runs/a");
  EXPECT_EQ(parse_command_line({"--tables", "/cache"}).tables, "/cache");
  EXPECT_EQ(parse_command_line({"--tables=../cache"}).tables, "../cache");
  EXPECT_EQ(parse_command_line({"in"}).folder, "");
  // -j 0: every core of the affinity mask.
  EXPECT_EQ(parse_command_line({"-j", "0"}).mode.threads, usable_cores());
  EXPECT_EQ(parse_command_line({"--help"}).action, CommandLine::Action::help);
  // Help wins over a run mode given before it.
  EXPECT_EQ(parse_command_line({"-j", "2", "-h"}).action, CommandLine::Action::help);
  EXPECT_EQ(parse_command_line({"--version"}).action, CommandLine::Action::version);
}

// Each refusal gives its reason and the usage on the error stream, exit
// status 2, and leaves the run folder as it was: not even inform.txt is made.
// Each command line but those that refuse the folder itself names the
// folder first (-C), so that a run that was not refused would write there.
TEST(CommandLine, RefusalsNameTheValueAndWhatIsAllowed) {
  TempFolder dir;
  // A complete, small input, so that a command line wrongly accepted would have something to run
  // and would leave files to be counted at the end.
  dir.write("input", "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.1 1\n");
  const std::string folder = dir.path().string();
  const std::string no_such = (dir / "no-such-folder").string(), input = (dir / "input").string();
  struct Case {
    std::vector<std::string> args;
    // The start of the message after "orba: ". Some rows stop early, since the full text of the
    // same refusal stands in a row above them.
    std::string reason;
    bool in_folder = true;   // -C FOLDER before the arguments
  };
  const Case cases[] = {
      {{"-j", "x"}, "-j 'x': the number of threads must be an integer from 0 to 1024"},
      {{"-j", "-1"}, "-j '-1': the number of threads must be an integer from 0 to 1024"},
      {{"-j", "2.5"}, "-j '2.5': the number of threads"},
      {{"-j", "1025"}, "-j '1025': the number of threads"},
      {{"--threads="}, "--threads '': the number of threads"},
      {{"-j"}, "option -j needs a value"},
      {{"--seed"}, "option --seed needs a value"},
      {{"-j", "2", "--seed", "-1"}, "--seed '-1': the seed must be an unsigned integer from 0 to 18446744073709551615"},
      {{"-j", "2", "--seed", "18446744073709551616"}, "--seed '18446744073709551616': the seed must be"},
      {{"-j", "2", "--seed", "0x10"}, "--seed '0x10': the seed must be"},
      {{"--seed", "5"}, "--seed chooses the streams of the parallel mode: give -j N too"},
      {{"--jobs", "2"}, "unknown option '--jobs'"},
      {{"-x"}, "unknown option '-x'"},
      {{"a", "b"}, "only one input file may be named, not both 'a' and 'b'"},
      {{"-C"}, "option -C needs a value"},
      {{"--tables"}, "option --tables needs a value"},
      {{"--tables="}, "option --tables needs a folder, not an empty text"},
      {{"--progress", "often"}, "--progress 'often': say every (the line of every history) or second (one a second)"},
      {{"--progress"}, "option --progress needs a value"},
      {{"-C", no_such}, "-C '" + no_such + "': there is no such folder", false},
      {{"-C", input}, "-C '" + input + "': it is not a folder", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The folder goes in front and not at the end: rows such as {"-j"} or {"--seed"} test a last
    // option without its value, and anything appended would be taken as that value.
    if (c.in_folder) args.insert(args.begin(), {"-C", folder});
    std::string shown;
    for (const std::string& a : args) shown += "[" + a + "]";
    std::ostringstream out, err;
    std::istringstream in;
    EXPECT_EQ(orba_main(args, out, err, in), 2) << shown;
    const std::string e = err.str();
    EXPECT_EQ(e.rfind("orba: " + c.reason, 0), 0U) << shown << "\n" << e;
    // The reason takes one line, and everything after its newline must be the usage text and
    // nothing else.
    EXPECT_EQ(e.substr(e.find('\n') + 1), usage_text()) << shown;
    EXPECT_EQ(out.str(), "") << shown;
  }
  // All the refusals share one folder, so a single count after the loop finds a file left by any
  // of them.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1U);  // the input alone
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  std::ostringstream out, err;
  std::istringstream in;
  EXPECT_EQ(orba_main({"--help"}, out, err, in), 0);
  EXPECT_EQ(out.str(), usage_text());
  EXPECT_NE(out.str().find("-j N, --threads N"), std::string::npos);
  // The stream is emptied between the calls so that the version is compared alone; err is left as
  // it is, and the one check at the end covers both calls.
  out.str("");
  EXPECT_EQ(orba_main({"--version"}, out, err, in), 0);
  EXPECT_EQ(out.str(), std::string("orba ") + ORBA_VERSION + "\n");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace orba
