#pragma once
// Energy lines of the input: initial energies and history counts.
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"

namespace orba {

inline constexpr int MAXELIST = 12345;   // energies one line may produce

// Default history count of an initial energy T (MeV).
int default_histories(double T);

// The default energies from Emin to Emax (MeV), both ends included: the grid
// values that lie between them, with Emin and Emax themselves at the ends.
std::vector<double> E_default(double Emin, double Emax);

// One energy line of any form but the eight-value one: appends its entries.
// Returns true when the line ends the list. `Edmin` is the smallest
// displacement energy of the target (MeV), the lower end of open ranges.
bool Energies_and_number_MC_events(const std::string& line, ENERGIES& en, double Tlim,
                                   double Edmin);

// The start point and direction of the projectile given by an eight-value line.
struct StartValues {
  double X0 = 0.0, Y0 = 0.0, Z0 = 0.0, COSX0 = 0.0, COSY0 = 0.0, COSZ0 = 1.0;
};

// An eight-value line EE1 NHH1 X0 Y0 Z0 COSX0 COSY0 COSZ0: appends one entry
// and returns its start values in `start`. Returns true when EE1 < 0.
bool READ_EE1_LINE(const std::string& line, ENERGIES& en, StartValues& start);

}  // namespace orba
