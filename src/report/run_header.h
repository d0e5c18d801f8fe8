#pragma once
// The run header: opens the main report and the events file and writes
// their headers (the model summary) and the material table of inform.txt,
// from the material as complete_material (damage/material_setup.h) leaves it.
#include "common/records.h"

namespace orba {

class Console;
struct RunFiles;
class Workspace;

// The files in the run folder of `ws`. Writes only.
void write_run_header(const Workspace& ws, const RUNOPT& opt, const MATERIAL& mat, RunFiles& files);

// complete_material, then write_run_header: the material and its header as
// the console program makes them after the input is read.
void RUN_HEADER(const Workspace& ws, const RUNOPT& opt, MATERIAL& mat, ENERGIES& en, RunFiles& files,
                Console& console);

}  // namespace orba
