#pragma once
// Parameters of the arc-dpa defect-production efficiency
//   xi = (1 - Carc) * (0.8 Tdam / (2 Ed))^Barc + Carc
// per target element, and the note on a replaced displacement energy.

#include <string>

#include "common/records.h"

namespace orba {



struct ArcParameters {
  double Carc = 0.0, Barc = 0.0;
  double Ed = 0.0;      // eV
  double Ecrit = 0.0;   // keV
  ArcSource ARC_SOURCE = ArcSource::systematics;
};

ArcParameters ARC_DPA_PARAMETERS(int Zi);

// Adds one line to the log (inform.txt) when the displacement energy of the
// input (Ed_in, eV) differs from the tabulated run value (Ed_run, MeV), or
// when the input left it out.
void ED_NOTE(double Ed_in, double Ed_run, bool ARC_MODE, std::string& log);

}  // namespace orba
