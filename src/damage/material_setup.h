#pragma once
// The completion of the material once the input is read: masses, density
// and (SPAR) mean ionisation energies from the element tables, the
// normalised shares and the effective medium with n0, the smallest Ed and
// the energy list cut below it, the damage and pair coefficients, and the
// critical energies of the joint modes.
#include "common/records.h"

namespace orba {

class Console;

void complete_material(const RUNOPT& opt, MATERIAL& mat, ENERGIES& en, Console& console);

// TDAM_COEF of every species in the effective medium, and the pair constants
// ALPHA2 and ELIND of every species on every component.
void fill_pair_constants(MATERIAL& mat);

// The kinetic energy (keV) whose damage energy with coefficients `coef` is
// Ecrit (keV), by a secant search from Ecrit upwards. A search that passes
// 1e5 keV stops there with a warning on the console.
double TCRIT_SEARCH(const MATERIAL::TdamCoef& coef, double Ecrit, Console& console);

}  // namespace orba
