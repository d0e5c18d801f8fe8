#pragma once
// The command line: options of the run mode and the input file.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "common/run.h"

namespace orba {

class HistoryRunner;

// The program's version.
extern const char* const ORBA_VERSION;

// What the command line asks for.
struct CommandLine {
  enum class Action { run, help, version, refuse, print_input, to_toml, merge };
  Action action = Action::run;
  RunMode mode;
  std::string input;   // the input file as given ("" when none)
  std::string folder;  // -C DIR: the run folder ("" for the current directory)
  std::string tables;  // --tables DIR: the table cache ("" for none given)
  bool wait = false;   // --wait: wait for another run in the run folder to end
  // --progress every|second: the progress line of every history, or one a
  // second; not given: every history on a terminal, one a second elsewhere.
  enum class Progress { automatic, every, each_second };
  Progress progress = Progress::automatic;
  TallyOptions tallies;   // --bins, --bin-nm, --depth-nm: the fine profiles of results.json
  std::string reason;  // why a command line is refused
  // --entries I:J and --histories A:B: a slice of the run (0: not given).
  int entries_first = 0, entries_last = 0;
  int histories_first = 0, histories_last = 0;
  bool slice() const { return entries_first > 0 || histories_first > 0; }
  // --checkpoint S, --no-checkpoint, --resume: checkpoints of a run of the
  // parallel mode (on, every 60 s, unless --no-checkpoint).
  bool checkpoint_given = false, no_checkpoint = false, resume = false;
  double checkpoint_s = 60.0;
  // orba merge [-C DIR] [--tables DIR] [--wait] INPUT PARTS...: the part files.
  std::vector<std::string> parts;
};

// Reads the arguments after the program name. -j N or --threads N selects
// the parallel mode on N threads (0: every core the process may use);
// --seed S its streams; -C DIR the run folder; --tables DIR a cache of
// tables shared by runs; --progress every|second how often the progress line
// is written; -h/--help and --version; one positional argument, the input
// file; "--" ends the options. --print-input and --to-toml print the input
// file in another form instead of running it. --entries I:J and
// --histories A:B run a slice of the parallel mode into a part file; a first
// argument "merge" merges part files (orba merge [-C DIR] INPUT PARTS...).
CommandLine parse_command_line(const std::vector<std::string>& args);

// The usage text, line feeds included.
std::string usage_text();

// The program: reads the command line, then runs the input, and returns the
// exit status (0 after a normal end or a help or version text, 1 after a
// fatal stop or an unexpected error, 2 after a refused command line, before
// anything is read or written). When `out` cannot take the console text
// (its flush at the end fails, or it failed before), a line on `err` says so
// and the status is 1 (a refused command line keeps 2). SIGINT and SIGTERM
// cancel the run: status 130 and 143. With `runner`, the histories of the
// parallel mode run over the ranks of an MPI job. The table cache is
// --tables DIR, or else the environment variable ORBA_TABLES when it is set
// and not empty; a relative folder is taken in the run folder, as the input
// file is.
int orba_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in,
              HistoryRunner* runner = nullptr);

}  // namespace orba
