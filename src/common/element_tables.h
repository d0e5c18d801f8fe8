#pragma once
// Properties of the elements by element number Z = 1..92. A value that the
// tables do not hold is returned as 0.

#include <string_view>

namespace orba {

inline constexpr int ELEMENT_COUNT = 92;

// Atomic mass (amu).
double element_mass(int Z);

// Density of the element (g/cm3).
double element_density(int Z);

// Mean ionisation energy of the element (eV), as the SPAR stopping uses it.
double element_mean_ionisation(int Z);

// Chemical symbol of the element ("Fe" for 26); empty outside 1..92.
std::string_view element_symbol(int Z);

// Element number of a chemical symbol, written as the tables write it ("Fe",
// not "FE" nor "fe"); 0 for a text that is no symbol.
int element_number(std::string_view symbol);

}  // namespace orba
