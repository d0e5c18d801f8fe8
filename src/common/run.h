#pragma once
// The records and files of one run. The driver owns one Run and hands its
// parts by reference to the routines that read or write them.
#include "common/console.h"
#include "common/rand.h"
#include "common/records.h"
#include "common/text_file.h"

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

struct Run {
  explicit Run(Console& c) : console(c) {}
  Console& console;
  RUNOPT opt;
  MATERIAL mat;
  ENERGIES en;
  STOPTAB stop;
  SCATTAB scat;
  RESULTS res;
  RECSTORE store;
  Rand rand;        // the one random source of the run, never reseeded
  int LASTID = 0;   // last id given to a moving atom in the current history
  RunFiles files;
};

}  // namespace orba
