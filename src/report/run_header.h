#pragma once
// The run header: completes the material (masses, density, shares, effective
// medium, n0, the smallest Ed), cuts the energy list below it, fills the
// damage and pair coefficients and the critical energies of the joint modes,
// opens the main report and the events file and writes their headers.
#include "common/records.h"

namespace orba {

class Console;
struct RunFiles;

void RUN_HEADER(RUNOPT& opt, MATERIAL& mat, ENERGIES& en, RunFiles& files, Console& console);

// The two halves of RUN_HEADER. complete_material computes: it completes the
// material, cuts the energy list and fills the coefficients and the critical
// energies. write_run_header writes: it opens the main report and the events
// file and writes their headers and the material table of inform.txt.
void complete_material(const RUNOPT& opt, MATERIAL& mat, ENERGIES& en, Console& console);
void write_run_header(const RUNOPT& opt, const MATERIAL& mat, RunFiles& files);

// TDAM_COEF of every species in the effective medium, and the pair constants
// ALPHA2 and ELIND of every species on every component.
void fill_pair_constants(MATERIAL& mat);

// The kinetic energy (keV) whose damage energy with coefficients `coef` is
// Ecrit (keV), by a secant search from Ecrit upwards. A search that passes
// 1e5 keV stops there with a warning on the console.
double TCRIT_SEARCH(const MATERIAL::TdamCoef& coef, double Ecrit, Console& console);

}  // namespace orba
