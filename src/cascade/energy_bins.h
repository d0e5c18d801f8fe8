#pragma once
// The tally bins of one initial energy: ion-energy bins, depth bins and the
// near-entry sphere; the bin of each step; and the Lindhard vacancy estimate
// integrated along the ion's slowing down.
#include "common/records.h"

namespace orba {

// Bins and zeroed tallies for initial energy T0 (MeV), and an empty store;
// the switch points of the grid index are ready after it.
void ENERGY_SETUP(double T0, const MATERIAL& mat, const STOPTAB& stop, RESULTS& res, RECSTORE& store);
// The bins and zeroed tallies alone.
void ENERGY_SETUP(double T0, const MATERIAL& mat, const STOPTAB& stop, RESULTS& res);

// Ion-energy bin of a step: for the ion (KT = 1) the first bin whose upper
// edge reaches E; other species keep the bin they carry, which must be valid.
int INDICATOR(int KT, double E, int IDE, const RESULTS& res);

// The stop of an ion energy above the last bin.
[[noreturn]] void strange_ion_energy(double E);

// INDICATOR of the ion, inline for the step. The edges are (k - 0.5) T0/200:
// start near the answer, then settle on the first edge that reaches E, as a
// search from bin 1 would.
inline int ion_energy_bin(double E, const RESULTS& res) {
  const double width = res.EBIN[2] - res.EBIN[1];
  const double guess = width > 0.0 ? E / width + 0.5 : 1.0;
  int k = 1;
  if (guess >= 1.0) k = guess >= NBIN ? NBIN : static_cast<int>(guess);
  while (k > 1 && res.EBIN[k - 1] >= E) --k;
  while (k <= NBIN && !(res.EBIN[k] >= E)) ++k;
  if (k > NBIN) strange_ion_energy(E);
  return k;
}

// Adds to VLINT the vacancies of the ion's slowing down from T0 to EDMIN, in
// steps of 1 % of its energy.
void SLOWDOWN_INTEGRAL(double T0, const MATERIAL& mat, const STOPTAB& stop, const SCATTAB& scat, RESULTS& res);

}  // namespace orba
