#pragma once
// The engine of a run, under every front end (the console program, the MPI
// ranks, the benchmarks and the tests): prepare makes a run's set-up once,
// simulate_energy runs one energy, or a range of its histories, on a
// HistoryRunner. What comes out goes to the sinks the front end hands in;
// the engine knows no front end and no current directory: every file is
// found through the set-up's workspace.
#include <string>
#include <vector>

#include "common/records.h"
#include "common/run.h"
#include "engine/history_runner.h"
#include "input/read_inp.h"
#include "report/energy_result.h"

namespace orba {

class CancelToken;
class Console;

// How a run stopped before its end: the exit status the console gives it,
// the lines of its message, and the signal that cancelled it, if one did.
struct RunStop {
  int status = 1;
  std::vector<std::string> message;
  std::string signal;   // "SIGINT", "SIGTERM", or empty
};

// What a run gives out, in the order of the run. The text reports, the table
// files and results.json of the console program are one such set
// (engine/file_sinks.h); a front end that wants values only takes the
// EnergyResult that simulate_energy returns and gives sinks that write
// nothing. The sinks receive values and compute nothing.
class RunSinks {
 public:
  virtual ~RunSinks() = default;
  // The named streams of the run: the log (inform.txt) that the set-up
  // writes its notes to, the events file of the histories' records, the
  // rescaled SRIM tables. A stream that is not open takes nothing.
  virtual RunFiles& files() = 0;
  // The run has started: its mode and folder are set, its input not yet
  // read. The first thing a run does.
  virtual void started(const Setup&) {}
  // The material is complete (its model summary can be written), before the
  // tables are built.
  virtual void header(const Setup&) {}
  // Before the first history of an energy (the request with its defaults
  // filled in).
  virtual void energy_start(const Setup&, const EnergyRequest&) {}
  // History IH of the request is merged into the sums (request.total is the
  // energy's count): called on the thread that merges, after every history,
  // so it must cost little.
  virtual void history(const Setup&, const EnergyRequest&, int /*IH*/) {}
  // An energy whose histories are all in.
  virtual void energy(const Setup&, const EnergyResult&) {}
  // The run has ended: after the last energy.
  virtual void end(const Setup&) {}
  // The run stopped before its end (a fatal stop, a cancel, an unexpected
  // error); what was finished stays.
  virtual void stopped(const Setup&, const RunStop&) {}
};

// The run's set-up from its input: the stopping files checked, the material
// completed (damage/material_setup.h), sinks.header, then every table built
// or reused once (the cross-section files, the stopping and pair tables on
// the grid, the SPAR stopping) and the step points made. Writes nothing but
// the log, the table files and what sinks.header writes. A cancel leaves by
// Cancelled, between two rows of a table.
void prepare(Setup& setup, const RunInput& input, const Workspace& ws, const RunMode& mode, RunSinks& sinks,
             Console& console, const CancelToken* cancel = nullptr);
// The same for a set-up that holds its input already: its mode, folder,
// options, material and energies as read.
void prepare(Setup& setup, RunSinks& sinks, Console& console, const CancelToken* cancel = nullptr);
Setup prepare(const RunInput& input, const Workspace& ws, const RunMode& mode, RunSinks& sinks, Console& console,
              const CancelToken* cancel = nullptr);

// The histories request.first..request.last of entry request.IE, at
// request.E0 (0: the entry's energy), added to `res`: with first = 1 the energy starts (sinks.energy_start, the bins and
// zeroed sums of ENERGY_SETUP); later ranges add to the sums of the ranges
// before. Returns the energy's result over the histories 1..last; when last
// reaches the request's total, the energy is complete and sinks.energy gets
// the result. In the parallel mode, the histories n+1..m added to the sums
// of 1..n give exactly the sums of one run of 1..m when n ends a group of
// histories (engine/block_sums.h), and the same to rounding otherwise.
EnergyResult simulate_energy(const Setup& setup, const EnergyRequest& request, RESULTS& res, HistoryRunner& runner,
                             RunSinks& sinks, Console& console, const CancelToken* cancel = nullptr);

// The bins and zeroed sums of an energy before its first history
// (ENERGY_SETUP, and the bins of the new tallies from the energy's depth
// scale), for the request with its defaults filled in (resolved): what
// simulate_energy does when request.first is 1, for a front end that runs a
// range of histories itself (a slice of a run).
void start_energy_sums(const Setup& setup, const EnergyRequest& resolved_request, RESULTS& res);

// The whole energy list, one energy after another (from `from`), then
// sinks.end. A cancel leaves by Cancelled, a stop by FatalStop; the caller
// tells the sinks (sinks.stopped).
void simulate_run(const Setup& setup, RESULTS& res, HistoryRunner& runner, RunSinks& sinks, Console& console,
                  const CancelToken* cancel = nullptr, RunPoint from = {});

// Sinks that write nothing, for a front end that takes the values only: its
// streams are not open, so the set-up's notes and the histories' records go
// nowhere (the tables are still written, and renorm.sto when a SRIM table is
// rescaled).
class QuietSinks final : public RunSinks {
 public:
  RunFiles& files() override { return files_; }

 private:
  RunFiles files_;
};

}  // namespace orba
