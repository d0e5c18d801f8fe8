#pragma once
// The names of the table files a run writes in its folder: the cross-section
// table of each pair of moving species and target component, and the SPAR
// stopping table of each species.
#include <string>

namespace orba {

// The file name of a pair: the integer parts of Zm, Am, Zt, At (each plus
// 0.0001) and IDSDT_READ by (I2,I3,A1,I2,I3,A1,I5) as Zm Am "_" Zt At "."
// IDSDT_READ, with every blank removed (2655_2655.10).
std::string SLNAME(double Zm, double Am, double Zt, double At, int IDSDT_READ);

// Name of the SPAR table file of a species: the number 1000*int(Z + 0.001) +
// int(A + 0.001) and ".sto" ("26055.sto", "1001.sto").
std::string spar_file_name(double Z, double A);

}  // namespace orba
