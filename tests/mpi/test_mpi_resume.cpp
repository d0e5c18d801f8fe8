// A run taken up with --resume on MPI ranks from a checkpoint: at the end of
// an energy whose last block is shorter than eight histories, at the end of
// one whose last block is whole, and inside one. The job writes the files
// of a run never stopped.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "driver/checkpoint.h"
#include "support/stopped_run.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::TempFolder;

// The program under mpirun in `dir`, its console in dir/console: the exit status.
int mpi_orba(const TempFolder& dir, int ranks, const std::string& args) {
  const std::string command = std::string("'") + ORBA_MPIEXEC +
                              "' --oversubscribe --allow-run-as-root --bind-to none -np " + std::to_string(ranks) +
                              " '" + ORBA_PROGRAM + "' -C '" + dir.path().string() + "' " + args + " > '" +
                              (dir / "console").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MpiResume, FromTheEndOfAnEnergyOrInsideOneWritesTheFilesOfOneRun) {
  TempFolder whole;
  testing::put_run(whole);
  {
    const testing::Outcome o = testing::orba(whole, {"-j", "2", "--seed", "5", "--no-checkpoint", "input"});
    ASSERT_EQ(o.status, 0) << o.out << o.err;
  }
  struct Point {
    int IE, IH, ranks;
  };
  // Entry 1 ends with a block of four histories, entry 2 with a whole one.
  for (const Point& p : {Point{1, 12, 2}, Point{1, 12, 3}, Point{2, 40, 2}, Point{2, 16, 3}}) {
    const std::string shown = "stopped at entry " + std::to_string(p.IE) + ", history " + std::to_string(p.IH) +
                              ", resumed on " + std::to_string(p.ranks) + " ranks";
    TempFolder dir;
    testing::put_run(dir);
    testing::run_stopped_at(dir, p.IE, p.IH);
    const CheckpointFile c = testing::checkpoint_of(dir);
    ASSERT_EQ(c.IE, p.IE) << shown;
    if (p.IH == 12) {
      ASSERT_EQ(c.merged, 12) << shown;
    }
    ASSERT_EQ(mpi_orba(dir, p.ranks, "-j 2 --seed 5 --resume input"), 0) << shown << "\n" << dir.read("console");
    EXPECT_NE(dir.read("console").find(" The run goes on from the checkpoint orba.checkpoint: entry " +
                                       std::to_string(p.IE) + " after its history " + std::to_string(c.merged) + "\n"),
              std::string::npos)
        << shown << "\n" << dir.read("console");
    std::filesystem::remove(dir / "console");
    testing::expect_files_of(dir, whole, shown);
  }
}

}  // namespace
}  // namespace orba
