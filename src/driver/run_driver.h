#pragma once
// The run driver: start-up, the loop over initial energies and histories, the end.
#include <functional>
#include <string>
#include <string_view>

namespace orba {

class Console;
struct Run;
struct RunMode;

// The other ranks of an MPI job, as rank 0 sees them (driver/mpi_job.cpp):
// they take the records of the start-up, run their share of the histories of
// every energy, and end.
class RankGroup {
 public:
  virtual ~RankGroup() = default;
  // After the start-up: the records that the histories read, to every rank.
  virtual void start(const Run& run) = 0;
  // The histories of entry IE over every rank, merged here in history order
  // as run_parallel_histories merges them on one process.
  virtual void run_histories(int IE, Run& run) = 0;
  // After the last energy: the end of every rank, or the stop one met.
  virtual void finish() = 0;
};

// The input file named by command-line argument 1: at most 500 characters,
// trailing blanks dropped, "input" when absent or blank.
std::string input_file_name(std::string_view argument);

// The start-up of a run: the input, the run header, and every table built
// once (cross-section files, stopping and pair tables on the grid, SPAR).
void START_UP(const std::string& input_name, Run& run);

// One whole run in the current directory. Fatal stops leave it as FatalStop.
// With `ranks`, the histories run over the ranks of an MPI job.
void RUN(const std::string& input_name, Run& run, RankGroup* ranks = nullptr);

// Runs `work` and returns the exit status: 0 when it returns; 1 after a fatal
// stop, whose message, prompt and wait for Enter go to the console; 1 after
// any other exception (memory exhausted, a system error), with the line
// " The run stops on an unexpected error: " and its reason, at once.
// `release` runs first on either failure: it closes the files of the run.
int run_guarded(Console& console, const std::function<void()>& work, const std::function<void()>& release);

// The program: runs the input named by `argument` in the given mode and
// returns the exit status as run_guarded does (a normal end closes every
// output file with its check, so a file that cannot be written whole is a
// fatal stop too).
int run_program(std::string_view argument, const RunMode& mode, Console& console, RankGroup* ranks = nullptr);
int run_program(std::string_view argument, Console& console);   // the classic mode

}  // namespace orba
