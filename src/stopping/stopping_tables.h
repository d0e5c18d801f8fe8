#pragma once
// The stopping tables of the run: read from the SRIM files (SRIM mode) and
// put on the logarithmic energy grid, with the interpolation onto the grid
// that the cross-section tables share.
#include <algorithm>

#include "common/capacities.h"
#include "common/fatal.h"
#include "common/records.h"
#include "stopping/energy_grid.h"
#include "stopping/interpolation.h"

namespace orba {

class Console;
struct RunFiles;
class Workspace;

// Reads the SRIM table of every moving species (SRIM mode only), the files
// found in the run folder of `ws`.
void read_srim_tables(const RUNOPT& opt, const MATERIAL& mat, STOPTAB& stop, const Workspace& ws, RunFiles& files,
                      Console& console);

// Sizes STG, SNG and RNG to NCOMP+1 rows and the grid points in use, and sets
// stop.NMAX = grid_points_in_use(opt.Tlim), unless the tables are sized for
// stop.NMAX points already (a second call, or DEDXSPAR ran first); the values
// already in the tables are then kept.
void size_stopping_tables(const RUNOPT& opt, const MATERIAL& mat, STOPTAB& stop);

// Sizes the gridded stopping tables (size_stopping_tables; in SRIM mode always
// afresh) and, in SRIM mode, interpolates the SRIM tables onto EGRID(k) up to
// the end of each SRIM table.
void grid_stopping_tables(const RUNOPT& opt, const MATERIAL& mat, STOPTAB& stop, Console& console);

// The values of Y at EGRID(1..) up to min(X(N), GRID_TOP); returns the number
// of grid points filled, grid_points_in_use(X(N)).
template <class Store>
int to_grid(const double* X, const double* Y, int N, Console& console, Store store) {
  const int last = grid_points_in_use(X[N]);
  int from = 1;
  for (int k = 1; k <= last; ++k) store(k, ARRAYINT(0, X, Y, N, EGRID(k), 2, console, &from));
  return last;
}

}  // namespace orba
