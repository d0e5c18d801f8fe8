#pragma once
// The histories of one initial energy: the primary ion, then every stored
// recoil, last stored first, until the store is empty; the square sums of the
// error estimates between histories.
#include <array>
#include <string>

#include "common/records.h"

namespace orba {

class OutputTextFile;
struct EnergyRequest;
struct HistoryContext;
struct PrimaryStart;
struct Run;
struct Setup;

// Runs the NHIST(IE) histories of entry IE of the energy list, in the mode
// of the run, into run.res (its bins set by ENERGY_SETUP), the records to
// run.files.events.
void run_histories(int IE, Run& run);

// The block that opens an energy in the events file.
void write_events_header(const EnergyRequest& resolved_request, const Setup& setup, OutputTextFile& events);

// The step points must be those of the set-up's tables (step_points after
// the tables are complete): a logic error otherwise.
void check_step_points(const Setup& setup);

// One history of entry IE: the primary ion, then its cascade.
void run_history(const PrimaryStart& start, HistoryContext& h);

// One history's share of the sums of an energy, kept until it is merged.
struct HistoryShare {
  TALLIES tally;                       // what the history added, in bins tally.lo..tally.hi
  HistoryTally more;                   // and to the new tallies
  double SQL = 0.0;   // (its VLFP summed over the bins)^2, made by close()
  double SQD = 0.0;   // (its NFP summed over the bins)^2
  // The depth bins dlo..dhi outside which its profiles are 0 (close() finds
  // them; after reset() they are unknown, the whole range).
  int dlo = 0, dhi = NDEPTH;

  // Zero for the next history.
  void reset();
  // After the history: its square-sum terms.
  void close();
};

// Adds one history to the sums of the energy, with the square sums of the
// error estimates of the whole energy range, over the bins it touched only.
void add_history(const HistoryShare& h, RESULTS& res);

// The progress line that shows history IH of initial energy T0.
void format_progress(double T0, int IH, std::string& line);

}  // namespace orba
