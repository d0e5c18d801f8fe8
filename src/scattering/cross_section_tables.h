#pragma once
// The stopping and cross-section tables of the run: read from the SRIM files
// (SRIM mode) and from the cross-section files of every pair, then put on the
// logarithmic energy grid.
#include "common/records.h"

namespace orba {

class Console;
struct RunFiles;
class Workspace;

// Reads the SRIM table of every moving species (SRIM mode only) and the
// cross-section file of every pair (s, i).
// The pair files are the ones named in scat.SLFILE, found where
// scat.SLPATH says (by their names in the run folder of `ws` when it is not
// filled); the SRIM files are found in the run folder.
// The pair files alone; STOPTAB_SETUP is read_srim_tables, then this.
void read_pair_files(const MATERIAL& mat, SCATTAB& scat, const Workspace& ws);
void STOPTAB_SETUP(const RUNOPT& opt, const MATERIAL& mat, STOPTAB& stop, SCATTAB& scat, const Workspace& ws,
                   RunFiles& files, Console& console);

// Interpolates the tables onto EGRID(k), k = 1..NMAX: the stopping tables in
// SRIM mode, the pair tables in both modes, these on `threads` threads (0:
// every core the process may use); the tables and the console are those of
// one thread.
void GRID_TABLES(const RUNOPT& opt, const MATERIAL& mat, STOPTAB& stop, SCATTAB& scat, Console& console,
                 unsigned threads = 1);

}  // namespace orba
