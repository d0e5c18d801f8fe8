#pragma once
// The tally bins of one initial energy: ion-energy bins, depth bins and the
// near-entry sphere; the bin of each step; and the Lindhard vacancy estimate
// integrated along the ion's slowing down.
#include "common/records.h"

namespace orba {

// Bins and zeroed tallies for initial energy T0 (MeV), and an empty store.
void ENERGY_SETUP(double T0, const MATERIAL& mat, const STOPTAB& stop, RESULTS& res, RECSTORE& store);

// Ion-energy bin of a step: for the ion (KT = 1) the first bin whose upper
// edge reaches E; other species keep the bin they carry, which must be valid.
int INDICATOR(int KT, double E, int IDE, const RESULTS& res);

// Adds to VLINT the vacancies of the ion's slowing down from T0 to EDMIN, in
// steps of 1 % of its energy.
void SLOWDOWN_INTEGRAL(double T0, const MATERIAL& mat, const STOPTAB& stop, const SCATTAB& scat, RESULTS& res);

}  // namespace orba
