#pragma once
// The input file reader.
#include <string>

#include "common/records.h"

namespace orba {

class Console;
struct RunFiles;

// Reads the input file `name`, fills RUNOPT, MATERIAL and ENERGIES, writes the
// echo to inform.txt (left open for later notes) and opens the second and
// third table files with their headers. Every input error is a fatal stop.
void READ_INP(const std::string& name, RUNOPT& opt, MATERIAL& mat, ENERGIES& en, RunFiles& files,
              Console& console);

// With the SRIM option, every stopping file the input names must be readable:
// checked before any table is built, so that a typing error in a name does
// not wait for the table build.
void check_stopping_files(const RUNOPT& opt, const MATERIAL& mat);

// Parameters of the LNS form of f(t^1/2) chosen by IDSDT (with the derived
// values); IDSDT becomes 0, or stays 1 for the Burenkov et al function.
void FT_PARAMS(RUNOPT& opt);

// The report of the smoothed transition between BCA and MD at T = Tcrit.
std::string Smoothtransition(const RUNOPT& opt);

}  // namespace orba
