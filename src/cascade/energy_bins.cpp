/*
 * Prepares the energy and depth bins of one initial energy, finds the bin of a step and sums the
 * ion's slowing down into those bins. The setup must come first: the bin search reads the edges it
 * writes, and the slowing-down sum adds to an array that it zeroes. All of them share the one
 * results record, so a new initial energy needs a new setup.
 */
#include "cascade/energy_bins.h"

#include <cmath>

#include "cascade/recoil_store.h"
#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/sp.h"
#include "stopping/energy_grid.h"

namespace orba {

void ENERGY_SETUP(double T0, const MATERIAL& mat, const STOPTAB& stop, RESULTS& res, RECSTORE& store) {
  ENERGY_SETUP(T0, mat, stop, res);
  clear_recoils(store);
}

void ENERGY_SETUP(double T0, const MATERIAL& mat, const STOPTAB& stop, RESULTS& res) {
  const int je = checked_JE(T0);
  res.DZ = (1.0 + sp(0.333333F) * mat.Aeff / mat.A1) * stop.RNG(1, je) / 20.0;
  res.ZBIN[1] = 0.0;
  for (int k = 2; k <= NDEPTH; ++k) res.ZBIN[k] = res.ZBIN[k - 1] + res.DZ;
  res.PRLFP.fill(0.0);
  res.PRDC.fill(0.0);

  const double width = T0 / 200.0;
  // Starting half a width below zero centres the bins on multiples of T0/200. For T0 = 0.1 MeV the
  // first edge is 2.5e-4, edge 200 is 0.09975 and edge 201 is 0.10025, so an ion at full energy
  // falls in bin 201.
  double edge = -0.5 * width;
  for (int k = 1; k <= NBIN; ++k) {
    edge += width;
    res.EBIN[k] = edge;
  }
  res.NEBIN = 200;

  res.DTHIN = sp(0.05F) * T0 / stop.STG(1, je);
  res.NDTHIN = 0.0;
  res.SQTHIN = 0.0;
  res.VLFP.fill(0.0);
  res.VTMEAN.fill(0.0);
  res.VTPLAY.fill(0.0);
  res.VLINT.fill(0.0);
  res.NFP.fill(0);
  res.SQLFP.fill(0.0);
  res.SQNFP.fill(0.0);
  res.TMEANSUM = res.TPLAYSUM = res.PATHSUM = 0.0;
  res.NINTERR = res.NTPKA = res.NTCUT = 0;
  // lo above hi marks an empty range of bins.
  res.lo = NBIN + 1;
  res.hi = 0;
  grid_switch_points();  // made once, here rather than in the first history
}

void strange_ion_energy(double E) {
  FATAL_CHECK("IDE ", 0, {without_line_feed(list_directed({"SUBR. INDICATOR   T SEEMS STRANGE =", E}))});
}

int INDICATOR(int KT, double E, int IDE, const RESULTS& res) {
  if (KT == 1) return ion_energy_bin(E, res);
  if (IDE < 1 || IDE > NBIN) {
    FATAL_CHECK("IDE ", 0, {without_line_feed(list_directed({"SUBR. INDICATOR:   E R R O R !   IDE =", IDE}))});
  }
  return IDE;
}

void SLOWDOWN_INTEGRAL(double T0, const MATERIAL& mat, const STOPTAB& stop, const SCATTAB& scat, RESULTS& res) {
  const double step = sp(0.01F);
  double E = T0;
  long long n = 0;
  for (;;) {
    const int je = checked_JE(E);
    const int k = INDICATOR(1, E, 0, res);
    double R = 0.0;
    for (int j = 1; j <= mat.NCOMP; ++j) R += mat.c[j] * scat.XG2(1, j, je);
    // The path on which the ion loses 1 % of E, times the concentration-weighted sum R, both taken
    // at the energy before the loss.
    res.VLINT[k] += (step * E / stop.STG(1, je)) * R;
    E = E - step * E;
    // Tested after the addition, so the step that crosses EDMIN still counts in full. From 0.1 MeV
    // down to 4e-5 MeV the factor 0.99 takes 779 steps.
    if (E < mat.EDMIN) break;
    if (++n > 11111111) FATAL_CHECK("str ", 1000);
  }
}

}  // namespace orba
