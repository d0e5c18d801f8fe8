#pragma once
// One moving atom followed from its start to its stop in the binary-collision
// approximation: straight steps with continuous energy loss, a nuclear
// collision at the start of a step with probability L/lambda, every displaced
// atom put into the recoil store.
#include "common/history_log.h"
#include "common/history_tally.h"
#include "common/rand.h"
#include "common/records.h"
#include "common/step_points.h"

namespace orba {

// What a history reads and writes besides the moving atom.
struct HistoryContext {
  const RUNOPT& opt;
  const MATERIAL& mat;
  const STOPTAB& stop;
  const SCATTAB& scat;
  const StepPoints& steps;  // step_points of these tables
  const RESULTS& bins;      // the bins of the energy (EBIN, ZBIN, DTHIN)
  TALLIES& tally;           // what the history adds to
  RECSTORE& store;
  Rand& rand;
  int& LASTID;              // last id given in this history
  HistoryLog& log;          // displacement and stop records, console notes
  HistoryTally* more = nullptr;   // the tallies beside the classic ones; none when null
};

void MODEL(MOVER& m, HistoryContext& h);

// The per-grid-point values of the step for every species of the run, from
// its tables as they stand: made once the tables are complete, and made
// again if a table changes.
StepPoints step_points(const RUNOPT& opt, const MATERIAL& mat, const STOPTAB& stop, const SCATTAB& scat);

// Joint modes: true when an atom of energy E, moving or just struck by species
// KT, is handed over to the MD (or arc-dpa) treatment; it may draw a number.
bool BCA_OR_MD(double E, int KT, const RUNOPT& opt, const MATERIAL& mat, Rand& rand);

// Displacements that the MD or arc-dpa efficiency gives an atom of species s
// with energy E (MeV): int(nu * xi + 0.5), 0 when E <= 0.
long long MD_HANDOVER(int s, double E, const RUNOPT& opt, const MATERIAL& mat);

// Depth bin of z: the first j with ZBIN(j) >= z; 0 beyond the last bin.
int depth_bin(double z, const RESULTS& res);

}  // namespace orba
