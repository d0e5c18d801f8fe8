#include "stopping/energy_grid.h"

#include "common/capacities.h"
#include "common/fatal.h"

namespace orba {

int checked_JE(double E) {
  const int k = JE(E);
  if (!(k >= 1 && k <= NMAX)) FATAL_CHECK(" JE ", 11111);
  return k;
}

}  // namespace orba
