#include "stopping/energy_grid.h"

#include <algorithm>

#include "common/fatal.h"

namespace orba {

int checked_JE(double E) {
  const int k = JE(E);
  if (!(k >= 1 && k <= NMAX)) FATAL_CHECK(" JE ", 11111);
  return k;
}

namespace {

// Positive doubles in the order of their bits, which is their order.
double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }
std::uint64_t bits(double E) { return std::bit_cast<std::uint64_t>(E); }

// The smallest positive double E with JE(E) >= k. The switch lies within a
// few units in the last place of EGRID(k): a bracket of a few doubles
// around it, widened until JE is below k at its lower end and has reached k
// at its upper end, is halved down to two neighbouring doubles.
double lowest_energy_of(int k) {
  const std::uint64_t centre = bits(EGRID(k));
  std::uint64_t lo = centre, hi = centre;
  for (std::uint64_t w = 16; JE(from_bits(lo)) >= k; w *= 2) lo = lo > w ? lo - w : 1;
  for (std::uint64_t w = 16; JE(from_bits(hi)) < k; w *= 2) hi += w;
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (JE(from_bits(mid)) >= k) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return from_bits(hi);
}

}  // namespace

GridSwitchPoints::GridSwitchPoints() {
  for (int k = 1; k <= NMAX + 1; ++k) lowest_[static_cast<std::size_t>(k)] = lowest_energy_of(k);
  // The slices from that of lowest[1] to that of the last double below
  // lowest[NMAX+1], each with the cell of its first double (the part of the
  // first slice below lowest[1] is off the grid and never looked up).
  first_slice_ = slice(lowest_[1]);
  const std::uint64_t last_slice = slice(from_bits(bits(lowest_[NMAX + 1]) - 1));
  first_cell_.resize(last_slice - first_slice_ + 1);
  int k = 1;
  for (std::uint64_t s = first_slice_; s <= last_slice; ++s) {
    const double start = from_bits(s << 43);
    while (k < NMAX && start >= lowest_[static_cast<std::size_t>(k + 1)]) ++k;
    first_cell_[s - first_slice_] = static_cast<std::uint16_t>(k);
  }
}

const double* egrid_values() {
  static const std::array<double, NMAX + 2> values = [] {
    std::array<double, NMAX + 2> v{};
    for (int k = 1; k <= NMAX + 1; ++k) v[static_cast<std::size_t>(k)] = egrid_power(k);
    return v;
  }();
  return values.data();
}

const GridSwitchPoints& grid_switch_points() {
  static const GridSwitchPoints points;
  return points;
}

int grid_points_in_use(double Elast) {
  const double Emax = std::min(Elast, GRID_TOP);
  int last = 0;
  for (int k = 1;; ++k) {
    if (EGRID(k) > Emax) break;
    if (k > NMAX) FATAL_CHECK("NMAX", NMAX);
    last = k;
  }
  return last;
}

}  // namespace orba
