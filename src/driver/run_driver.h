#pragma once
// The run driver of the console program: the input file of a run folder,
// the engine's set-up and energies with the console's sinks, the end.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/history_tally.h"
#include "common/workspace.h"

#include "common/fatal.h"
#include "driver/checkpoint.h"

namespace orba {

class CancelToken;
class Console;
class HistoryRunner;
class RunSinks;
struct Run;
struct RunMode;
struct Setup;

// The input file named by command-line argument 1: trailing blanks dropped,
// "input" when absent or blank; a name of more than 500 characters is a
// fatal stop (cut, it could name another file).
std::string input_file_name(std::string_view argument);

// The input file `name` of the run folder of `ws` as the console program
// reads it (a TOML input compiled first), into the options, material and
// energies of `setup`, without opening any file but the input; `raw` gets
// the file's bytes. A refusal is a fatal stop at once.
void read_input_records(const Workspace& ws, const std::string& name, Setup& setup, std::string& raw);

// A fatal stop met while the input file is read (its name, its text, and the
// opening of inform.txt and of the table files it names): the same stop, of
// a type of its own, so that a front end can tell a refused input from a run
// that stopped later.
struct InputStop : FatalStop {};

// The start-up of a run in the folder run.ws: the input file (READ_INP), the
// engine's set-up (prepare) with `sinks`: the run header, and every table
// built once (cross-section files, stopping and pair tables on the grid, SPAR).
void START_UP(const std::string& input_name, Run& run, RunSinks& sinks, const CancelToken* cancel = nullptr);
// With the console program's sinks, which write the header and results.json.
void START_UP(const std::string& input_name, Run& run);

// One whole run in the folder run.ws. Fatal stops leave it as FatalStop, a
// cancel as Cancelled, with results.json saying so. The histories run on
// `runner` (the ranks of an MPI job), or else in the run's mode on this
// process.
// `observer` is told of every merged history (FileSinks::observe_histories).
// With `checkpoints` on, a run of the parallel mode on this process's threads
// keeps a checkpoint (driver/checkpoint.h), removed at its normal end; with
// checkpoints.resume it goes on from the one in the run folder.
void RUN(const std::string& input_name, Run& run, HistoryRunner* runner = nullptr,
         const CancelToken* cancel = nullptr, const std::function<void(int IE, int done, int total)>& observer = {},
         const CheckpointOptions& checkpoints = {});

// Runs `work` and returns the exit status: 0 when it returns; 1 after a fatal
// stop, whose message, prompt and wait for Enter go to the console; 1 after
// any other exception (memory exhausted, a system error), with the line
// " The run stops on an unexpected error: " and its reason, at once; after a
// cancel, 128 + the signal that asked (130 for SIGINT, 143 for SIGTERM; 130
// when no signal asked), with a line that says so.
// `release` runs first on either failure: it closes the files of the run.
int run_guarded(Console& console, const std::function<void()>& work, const std::function<void()>& release);

// Where a run of the console program goes and what it runs on.
struct RunContext {
  Workspace ws;                          // the run folder, and the table cache
  HistoryRunner* runner = nullptr;       // the ranks of an MPI job; null: this process
  const CancelToken* cancel = nullptr;   // asked by SIGINT and SIGTERM
  // The run folder is one run's at a time: another run there is refused at
  // once, or waited for with `wait`.
  bool wait = false;
  // The tallies beside the classic ones and the bins of their profiles.
  TallyOptions tallies = {};
  // Told of every merged history, on the thread that merges: the entry of
  // the energy list, the histories of the energy merged so far, its count.
  std::function<void(int IE, int done, int total)> on_history = {};
  // Checkpoints of a run of the parallel mode (off unless asked for).
  CheckpointOptions checkpoints = {};
};

// The body of the program, which throws: locks the run folder as run_program
// does, makes the Run in `run` and runs it (RUN). A stop leaves as it came
// (FatalStop, InputStop while the input is read, Cancelled, any other
// exception), with the folder unlocked and the Run left in `run`, so that
// the caller closes its files (run.reset()) before it reports the stop.
void run_in_folder(std::string_view argument, const RunMode& mode, Console& console, const RunContext& context,
                   std::unique_ptr<Run>& run);

// The program: locks the run folder (a run that holds it already is refused
// at once, or waited for), runs the input named by `argument` in the given
// mode and returns the exit status as run_guarded does (a normal end closes every
// output file with its check, so a file that cannot be written whole is a
// fatal stop too).
int run_program(std::string_view argument, const RunMode& mode, Console& console, const RunContext& context);

}  // namespace orba
