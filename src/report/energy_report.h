#pragma once
// The report of one initial energy: the tallies of its histories as means
// per primary ion with their errors, beside the NRT, arc-dpa and Lindhard
// predictions; cross-sections, paths, depth profiles and the vacancies at
// lower energies; one row of each table file.
#include "common/records.h"

namespace orba {

struct RunFiles;

// E0 in MeV; NHH the histories run. The tallies of RESULTS are normalised in
// place. An energy that ran no history (NHH <= 0) reports zero means with
// 100 % errors.
void ENERGY_REPORT(double E0, int NHH, RUNOPT& opt, const MATERIAL& mat, const STOPTAB& stop,
                   const SCATTAB& scat, RESULTS& res, RunFiles& files);

}  // namespace orba
