#pragma once
// Properties of the elements by element number Z = 1..92. A value that the
// tables do not hold is returned as 0.

namespace orba {

inline constexpr int ELEMENT_COUNT = 92;

// Atomic mass (amu).
double element_mass(int Z);

// Density of the element (g/cm3).
double element_density(int Z);

// Chemical symbol of the element ("Fe"); "" outside 1..92.
const char* element_symbol(int Z);

// Mean ionisation energy of the element (eV), as the SPAR stopping uses it.
double element_mean_ionisation(int Z);

}  // namespace orba
