#pragma once
// The logarithmic energy grid of the stopping and cross-section tables:
// EGRID(k) = 10^((k-1)/1000 - 6) MeV, 1000 points per decade from 1 eV. The
// simulation reads every table at the grid point JE(E) at or below E.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/capacities.h"
#include "common/sp.h"

namespace orba {

inline double egrid_power(int k) { return std::pow(10.0, (k - 1) / 1000.0 - 6.0); }
// egrid_power(k) for k = 1..NMAX + 1, each computed once, at the first call:
// the tables ask for the grid energies again and again.
const double* egrid_values();
inline double EGRID(int k) { return k >= 1 && k <= NMAX + 1 ? egrid_values()[k] : egrid_power(k); }

// Grid index of an energy (MeV): EGRID(JE) <= E < EGRID(JE + 1). An energy
// of 0 gives an index far below 1, which the callers refuse.
inline int JE(double E) { return fint(1000.0 * (std::log10(E) + 6.0)) + 1; }

// The grid index of an energy, which must lie in 1..10002.
int checked_JE(double E);

// checked_JE without a logarithm, for the history loop, which asks for the
// index at every step. JE is a step function of E; the doubles where it steps
// up, the switch points, are found once by bisection on the doubles against
// JE itself, so the index read from them is JE's own, rounding included:
//   lowest[k] = the smallest double E with JE(E) >= k,  k = 1..NMAX+1,
// and on the grid (lowest[1] <= E < lowest[NMAX+1]) JE(E) = k exactly when
// lowest[k] <= E < lowest[k+1]. Energies off the grid, NaN included, go to
// checked_JE and meet its stop (or its index) as before.
//
// To find k without a search, the positive doubles are cut into slices of
// 1/512 of an octave: a slice is the exponent and the leading 9 bits of the
// mantissa, the double's bits shifted right by 43. A slice is narrower than a
// grid cell (1/512 of an octave is at most 0.196 %, a cell 0.230 %), so it
// holds at most one switch point: the index is the first cell of E's slice,
// or the next one.
class GridSwitchPoints {
 public:
  GridSwitchPoints();

  // checked_JE(E), the same index and the same stops.
  int index(double E) const {
    if (!(E >= lowest_[1] && E < lowest_[NMAX + 1])) return checked_JE(E);
    int k = first_cell_[slice(E) - first_slice_];
    while (E >= lowest_[k + 1]) ++k;
    return k;
  }

  // The smallest double with JE(E) >= k, k = 1..NMAX+1.
  double lowest(int k) const { return lowest_[static_cast<std::size_t>(k)]; }

 private:
  static std::uint64_t slice(double E) { return std::bit_cast<std::uint64_t>(E) >> 43; }

  std::array<double, NMAX + 2> lowest_{};   // element 0 unused
  std::uint64_t first_slice_ = 0;           // the slice of lowest_[1]
  std::vector<std::uint16_t> first_cell_;   // by slice - first_slice_: JE at the slice's first double on the grid
};

// The switch points of the grid, made on first use (thread-safe).
const GridSwitchPoints& grid_switch_points();

// Highest energy put on the grid (MeV).
inline constexpr double GRID_TOP = 5000.0;

// The number of grid points in use for tables that end at Elast (MeV): the
// points EGRID(k) <= min(Elast, GRID_TOP). For the run it is
// grid_points_in_use(opt.Tlim) (9699 points for the Tlim of 5200 MeV, the
// last at 4988 MeV); the stopping tables (SPAR or SRIM) and the cross-section
// tables are filled up to it. Stops if the count exceeds the capacity NMAX.
int grid_points_in_use(double Elast);

}  // namespace orba
