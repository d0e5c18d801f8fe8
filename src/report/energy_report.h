#pragma once
// The report of one initial energy: its block of the main report (the means
// per primary ion with their errors beside the NRT, arc-dpa and Lindhard
// predictions; cross-sections, paths, depth profiles and the vacancies at
// lower energies) and one row of each table file, written from its
// EnergyResult.
#include "common/records.h"
#include "report/energy_result.h"

namespace orba {

struct RunFiles;

void write_energy_report(const EnergyResult& q, const RUNOPT& opt, RunFiles& files);

// The result of the energy from the records (energy_result), written; E0 in
// MeV, NHH the histories run. The joint modes note at their first energy that
// they give no depth profiles, and turn opt.PROFILES_ON off after it.
EnergyResult ENERGY_REPORT(double E0, int NHH, RUNOPT& opt, const MATERIAL& mat, const STOPTAB& stop,
                           const SCATTAB& scat, const RESULTS& res, RunFiles& files);

}  // namespace orba
