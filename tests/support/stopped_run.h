#pragma once
// A parallel run of iron in iron stopped by a cancel once a given history is
// merged, with a checkpoint after every block: the checkpoint it leaves, the
// whole program run in its folder, and the files of a run never stopped to
// hold the resumed run's against.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/cancel.h"
#include "common/console.h"
#include "common/run.h"
#include "driver/checkpoint.h"
#include "driver/command_line.h"
#include "driver/run_driver.h"
#include "support/temp_folder.h"

namespace orba::testing {

// Iron in iron, events on, three energies; the first has a block of eight
// histories and one of four.
inline const char* const k_stopped_run_input =
    "0 0.1 0.05 1\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.005 12\n0.01 40\n0.002 40\n";
inline const char* const k_stopped_run_files[] = {"inform.txt", "output.001", "output.002",
                                                  "output.003", "events",     "results.json"};

struct Outcome {
  int status = 0;
  std::string out, err;
};

// The whole program with `args`, in `dir` as its run folder.
inline Outcome orba(const TempFolder& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"-C", dir.path().string()});
  std::ostringstream out, err;
  std::istringstream in;
  const int status = orba_main(args, out, err, in);
  return {status, out.str(), err.str()};
}

// The cross-section and SPAR tables of the source tree are put in place, so
// none is built.
inline void put_run(const TempFolder& dir, const char* input = k_stopped_run_input) {
  dir.write("input", input);
  for (const char* t : {"2655_2655.0", "26055.sto"}) {
    std::filesystem::copy_file(std::filesystem::path(ORBA_SOURCE_DIR) / "examples/default/golden" / t, dir / t);
  }
}

// A run of seed 5 in `dir` with a checkpoint after every block of histories
// (eight, or the energy's last ones), stopped by a cancel (as by SIGTERM)
// once history IH of entry IE is merged: the checkpoint stands after the
// block of that history, or after a later block that the threads were
// running at the cancel.
inline void run_stopped_at(const TempFolder& dir, int IE, int IH, const TallyOptions& tallies = {},
                           double every_s = 1e-9) {
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  CancelToken token;
  RunContext context;
  context.ws = dir.ws();
  context.tallies = tallies;
  context.cancel = &token;
  context.checkpoints = {true, every_s, false};
  context.on_history = [&](int ie, int done, int) {
    if (ie == IE && done == IH) token.cancel(SIGTERM);
  };
  RunMode mode;
  mode.parallel = true;
  mode.threads = 2;
  mode.seed = 5;
  ASSERT_EQ(run_program("input", mode, console, context), 143) << out.str();
  ASSERT_TRUE(dir.exists(k_checkpoint_file)) << out.str();
}

inline CheckpointFile checkpoint_of(const TempFolder& dir) {
  CheckpointFile c;
  std::string why;
  EXPECT_TRUE(unpack_checkpoint(dir.read(k_checkpoint_file), c, why)) << why;
  return c;
}

// Every file of the run never stopped, and no other file left but the
// input and the table (its checksum file aside).
inline void expect_files_of(const TempFolder& dir, const TempFolder& whole, const std::string& shown) {
  for (const char* f : k_stopped_run_files) {
    EXPECT_TRUE(dir.read(f) == whole.read(f)) << shown << ": " << f << " differs from the run never stopped";
  }
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string n = e.path().filename().string();
    EXPECT_FALSE(n.rfind("orba.checkpoint", 0) == 0 || n == "results.json.journal") << shown << ": " << n << " is left";
  }
}

}  // namespace orba::testing
