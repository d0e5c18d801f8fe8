#pragma once
// The histories of one initial energy: the primary ion, then every stored
// recoil, last stored first, until the store is empty; the square sums of the
// error estimates between histories.

namespace orba {

struct Run;

// Runs the NHIST(IE) histories of entry IE of the energy list.
void run_histories(int IE, Run& run);

// The block that opens an energy in the events file.
void write_events_header(int IE, Run& run);

}  // namespace orba
