#include "cascade/reach.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "stopping/energy_grid.h"

namespace orba {

double reach_bound(const StepPoints& steps, const RUNOPT& opt, const MATERIAL& mat, double E0, const Vec3& cos) {
  constexpr double none = std::numeric_limits<double>::infinity();
  const double norm2 = cos.x * cos.x + cos.y * cos.y + cos.z * cos.z;
  const double p = opt.par_st2;
  if (!(std::fabs(norm2 - 1.0) <= 1e-9) || !(p > 0.0 && p < 1.0)) return none;
  if (!(E0 > 0.0) || !(mat.EDMIN > 0.0) || steps.points() < 1) return none;
  const GridSwitchPoints& grid = grid_switch_points();
  if (!(E0 >= grid.lowest(1) && E0 < grid.lowest(steps.points() + 1))) return none;
  // Steps begin at energies from EDMIN (a branch stops below it before it
  // moves; nothing steps below the grid) up to E0, in the cells bottom..top.
  const int top = grid.index(E0);
  const int bottom = mat.EDMIN >= grid.lowest(1) ? grid.index(mat.EDMIN) : 1;
  // The smallest loss rate of a cell over the species that step there (at
  // a point with no collision sum a step ends the branch without a move).
  std::vector<double> rate(static_cast<std::size_t>(top + 1), none);
  for (int je = bottom; je <= top; ++je) {
    for (int KT = 1; KT <= steps.species(); ++KT) {
      const StepPoint& s = steps.of_species(KT)[je];
      if (s.sum > 0.0) rate[static_cast<std::size_t>(je)] = std::min(rate[static_cast<std::size_t>(je)], s.S);
    }
    if (!(rate[static_cast<std::size_t>(je)] > 0.0)) return none;   // a step could lose nothing
  }
  // The losses lie between (1 - par_st2) EDMIN and E0; over each grid cell
  // of that range, the smallest rate of the cells whose steps may lose there.
  const double lowest_loss = (1.0 - p) * std::min(mat.EDMIN, grid.lowest(bottom));
  const int first = lowest_loss >= grid.lowest(1) ? grid.index(lowest_loss) : 1;
  double path = 0.0;
  for (int je = first; je <= top; ++je) {
    const double lo = std::max(je == first ? lowest_loss : grid.lowest(je), 0.0);
    const double hi = je == top ? E0 : grid.lowest(je + 1);
    const double window_top = std::min(hi / (1.0 - p), E0);
    const int last = window_top >= grid.lowest(steps.points() + 1) ? top : std::min(top, grid.index(window_top));
    double S = none;
    for (int j = std::max(je, bottom); j <= last; ++j) S = std::min(S, rate[static_cast<std::size_t>(j)]);
    if (S == none) continue;   // no step can lose here
    path += (hi - lo) / S;
  }
  // A margin for the rounding of the steps and of their directions.
  return 1.01 * path;
}

}  // namespace orba
