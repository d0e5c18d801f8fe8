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

}  // namespace orba
