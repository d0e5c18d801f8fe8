#pragma once
// The run header: completes the material, opens the main report and the
// events file and writes their headers.
#include "common/records.h"

namespace orba {

struct RunFiles;

void RUN_HEADER(RUNOPT& opt, MATERIAL& mat, ENERGIES& en, RunFiles& files);

}  // namespace orba
