#pragma once
// The logarithmic energy grid of the stopping and cross-section tables:
// EGRID(k) = 10^((k-1)/1000 - 6) MeV, 1000 points per decade from 1 eV. The
// simulation reads every table at the grid point JE(E) at or below E.
#include <cmath>

#include "common/sp.h"

namespace orba {

inline double EGRID(int k) { return std::pow(10.0, (k - 1) / 1000.0 - 6.0); }

// Grid index of an energy (MeV): EGRID(JE) <= E < EGRID(JE + 1). An energy
// of 0 gives an index far below 1, which the callers refuse.
inline int JE(double E) { return fint(1000.0 * (std::log10(E) + 6.0)) + 1; }

// The grid index of an energy, which must lie in 1..10002.
int checked_JE(double E);

// Highest energy put on the grid (MeV).
inline constexpr double GRID_TOP = 5000.0;

// The number of grid points in use for tables that end at Elast (MeV): the
// points EGRID(k) <= min(Elast, GRID_TOP). For the run it is
// grid_points_in_use(opt.Tlim) (9699 points for the Tlim of 5200 MeV, the
// last at 4988 MeV); the stopping tables (SPAR or SRIM) and the cross-section
// tables are filled up to it. Stops if the count exceeds the capacity NMAX.
int grid_points_in_use(double Elast);

}  // namespace orba
