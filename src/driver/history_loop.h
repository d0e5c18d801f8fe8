#pragma once
// The histories of one initial energy: the primary ion, then every stored
// recoil, last stored first, until the store is empty; the square sums of the
// error estimates between histories.
#include <string>

namespace orba {

struct ENERGIES;
struct HistoryContext;
struct RESULTS;
struct Run;
struct TALLIES;

// Runs the NHIST(IE) histories of entry IE of the energy list, in the mode
// of the run.
void run_histories(int IE, Run& run);

// The block that opens an energy in the events file.
void write_events_header(int IE, Run& run);

// One history of entry IE: the primary ion, then its cascade.
void run_history(int IE, const ENERGIES& en, HistoryContext& h);

// Adds the tallies of one history to those of the energy, with the square
// sums of the error estimates.
void add_history(const TALLIES& t, RESULTS& res);

// The progress line that shows history IH of initial energy T0.
void format_progress(double T0, int IH, std::string& line);

}  // namespace orba
