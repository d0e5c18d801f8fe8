#include "stopping/energy_grid.h"

#include <algorithm>

#include "common/capacities.h"
#include "common/fatal.h"

namespace orba {

int checked_JE(double E) {
  const int k = JE(E);
  if (!(k >= 1 && k <= NMAX)) FATAL_CHECK(" JE ", 11111);
  return k;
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
