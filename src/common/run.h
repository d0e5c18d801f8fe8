#pragma once
// The records and files of one run. The set-up (Setup) is what the engine
// makes once and every history reads; a console run (Run) adds its files,
// its console and the state of its histories. The driver owns one Run and
// hands its parts by reference to the routines that read or write them.
#include <cstdint>
#include <vector>

#include "common/console.h"
#include "common/history_tally.h"
#include "common/rand.h"
#include "common/records.h"
#include "common/step_points.h"
#include "common/text_file.h"
#include "common/workspace.h"

namespace orba {

// The named output streams of a run.
struct RunFiles {
  OutputTextFile inform;     // log of the input and of the set-up
  OutputTextFile main_out;   // main report
  OutputTextFile table2;     // second table file
  OutputTextFile table3;     // third table file
  OutputTextFile events;     // record file of displacements (a scratch file when off)
  OutputTextFile renorm;     // "renorm.sto": SRIM tables rescaled to another isotope
};

// How the histories are run, from the command line; read-only during a run.
struct RunMode {
  // false: the classic mode, one stream and one history after another.
  // true: the parallel mode, one stream per history of (seed, energy,
  // history), the histories of an energy on `threads` threads.
  bool parallel = false;
  unsigned threads = 1;
  std::uint64_t seed = 1;
};

// The records of a run once its set-up is made: read-only while the
// histories run.
struct Setup {
  RunMode mode;     // set before the run starts
  TallyOptions tallies;   // the tallies beside the classic ones, and the bins of their profiles
  Workspace ws;     // the run folder and the table cache
  RUNOPT opt;
  MATERIAL mat;
  ENERGIES en;
  STOPTAB stop;
  SCATTAB scat;
  StepPoints steps;   // step_points of opt, mat, stop and scat, made once the tables are complete
};

struct Run : Setup {
  explicit Run(Console& c, RunMode m = {}) : console(c) { mode = m; }
  Console& console;
  RESULTS res;
  RECSTORE store;   // the recoils of the classic mode
  std::vector<RECSTORE> worker_stores;   // the recoils of each worker of the parallel mode
  Rand rand;        // the classic stream, never reseeded
  int LASTID = 0;   // last id given to a moving atom in the current history
  HistoryTally more;   // the new tallies of the current history (classic mode)
  RunFiles files;
};

}  // namespace orba
