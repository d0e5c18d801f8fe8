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

// Highest energy put on the grid (MeV).
inline constexpr double GRID_TOP = 5000.0;

// Reads the SRIM table of every moving species (SRIM mode only).
void read_srim_tables(const RUNOPT& opt, const MATERIAL& mat, STOPTAB& stop, RunFiles& files, Console& console);

// Sizes the gridded stopping tables and, in SRIM mode, interpolates the SRIM
// tables onto EGRID(k), k = 1..NMAX.
void grid_stopping_tables(const RUNOPT& opt, const MATERIAL& mat, STOPTAB& stop, Console& console);

// The values of Y at EGRID(1..) up to min(X(N), GRID_TOP); returns the number
// of grid points filled.
template <class Store>
int to_grid(const double* X, const double* Y, int N, Console& console, Store store) {
  const double Emax = std::min(X[N], GRID_TOP);
  int from = 1;
  int last = 0;
  for (int k = 1;; ++k) {
    const double E = EGRID(k);
    if (E > Emax) break;
    last = k;
    if (k > NMAX) FATAL_CHECK("NMAX", NMAX);
    store(k, ARRAYINT(0, X, Y, N, E, 2, console, &from));
  }
  return last;
}

}  // namespace orba
