// The command-line options that bin the fine profiles of results.json.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "driver/command_line.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::TempFolder;

// Calls the parser alone, so no run starts. Each case checks all three fields, so an option that
// also changed a neighbouring field would fail here.
TEST(FineBinsOptions, ValuesReachTheRunMode) {
  struct Case {
    std::vector<std::string> args;
    int bins;
    double bin_nm, depth_nm;
  };
  // Options not given keep 100 bins and 0.0 for both lengths. A given bin width leaves bins at 100
  // rather than replacing it with a derived count.
  const Case cases[] = {
      {{}, 100, 0.0, 0.0},
      {{"--bins", "1"}, 1, 0.0, 0.0},
      {{"--bins=1000000"}, 1000000, 0.0, 0.0},
      {{"--bin-nm", "0.5"}, 100, 0.5, 0.0},
      {{"--depth-nm=2e3", "--bins", "40"}, 40, 0.0, 2000.0},
      {{"--depth-nm", "100", "--bin-nm", "1e-4"}, 100, 1e-4, 100.0},   // exactly a million bins
  };
  for (const Case& c : cases) {
    const CommandLine l = parse_command_line(c.args);
    // ASSERT ends the test at the first refused case, since the fields below mean nothing without
    // a run action.
    ASSERT_EQ(l.action, CommandLine::Action::run) << l.reason;
    EXPECT_EQ(l.tallies.fine.bins, c.bins);
    EXPECT_EQ(l.tallies.fine.bin_nm, c.bin_nm);
    EXPECT_EQ(l.tallies.fine.depth_nm, c.depth_nm);
  }
}

// Status 2 with the value and what is allowed, before anything is written.
TEST(FineBinsOptions, RefusalsNameTheValueAndTheAllowedRange) {
  TempFolder dir;
  // With an input in place, an option wrongly accepted could start a run, and its files would show
  // in the count at the end.
  dir.write("input", "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.1 1\n");
  const std::string folder = dir.path().string();
  // Each text is only the beginning of the expected message. In the last case 1000 / 0.0001 makes
  // 10^7 bins, ten times the limit.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bins", "0"}, "--bins '0': the number of bins of the fine profiles must be an integer from 1 to 1000000"},
      {{"--bins", "1000001"}, "--bins '1000001': the number of bins of the fine profiles must be an integer from 1"},
      {{"--bins", "2.5"}, "--bins '2.5': the number of bins"},
      {{"--bin-nm", "0"}, "--bin-nm '0': the bin width of the fine profiles must be a positive finite number of nm"},
      {{"--bin-nm", "-3"}, "--bin-nm '-3': the bin width of the fine profiles must be a positive finite number"},
      {{"--bin-nm", "inf"}, "--bin-nm 'inf': the bin width"},
      {{"--bin-nm", "nan"}, "--bin-nm 'nan': the bin width"},
      {{"--bin-nm", "1e400"}, "--bin-nm '1e400': the bin width"},
      {{"--bin-nm", "5nm"}, "--bin-nm '5nm': the bin width"},
      {{"--depth-nm", "-1"}, "--depth-nm '-1': the depth of the fine profiles must be a positive finite number of nm"},
      {{"--depth-nm="}, "--depth-nm '': the depth"},
      {{"--bins"}, "option --bins needs a value"},
      {{"--bins", "10", "--bin-nm", "2"}, "--bins and --bin-nm both choose the bins of the fine profiles: give one"},
      {{"--depth-nm", "1000", "--bin-nm", "0.0001"},
       "--depth-nm 1000 over --bin-nm 0.0001 makes more than 1000000 bins: the depth may hold at most"},
  };
  for (const auto& [given, reason] : cases) {
    // The folder goes first so that a lone "--bins" stays the last argument and has no value to
    // take.
    std::vector<std::string> args = {"-C", folder};
    args.insert(args.end(), given.begin(), given.end());
    std::ostringstream out, err;
    std::istringstream in;
    EXPECT_EQ(orba_main(args, out, err, in), 2) << reason;
    // Searching backwards from position 0 can match only at the start, so the result is 0 or npos.
    EXPECT_EQ(err.str().rfind("orba: " + reason, 0), 0U) << err.str();
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1U);  // the input alone
}

}  // namespace
}  // namespace orba
