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

// `first`: the first energy of the run, where the joint modes note that they
// give no depth profiles.
void write_energy_report(const EnergyResult& q, const RUNOPT& opt, bool first, RunFiles& files);

// The energies of a run one after another: the first one is told so.
class EnergyReportWriter {
 public:
  void write(const EnergyResult& q, const RUNOPT& opt, RunFiles& files);
  // A run that goes on from a checkpoint, with `written` energies in its
  // reports already.
  void continued(int written) { first_ = written == 0; }

 private:
  bool first_ = true;
};

// The result of the energy from the records (energy_result), written; E0 in
// MeV, NHH the histories run.
EnergyResult ENERGY_REPORT(double E0, int NHH, const RUNOPT& opt, const MATERIAL& mat, const STOPTAB& stop,
                           const SCATTAB& scat, const RESULTS& res, RunFiles& files, EnergyReportWriter& writer);

}  // namespace orba
