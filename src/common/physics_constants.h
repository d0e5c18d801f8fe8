#pragma once
// Physical constants of the damage-energy and scattering formulas, as the
// program carries them (single-precision values widened to double).
#include "common/sp.h"

namespace orba {

// Square of the elementary charge, e^2 = (4.8e-10 esu)^2 in erg*cm: the square
// of the single-precision 4.8e-10.
inline constexpr double k_e2 = 2.30399984836058e-19;
inline constexpr double k_bohr_radius = sp(5.2918e-9F);   // cm
inline constexpr double k_erg_per_mev = sp(1.6e-6F);      // erg per MeV
// (9 pi^2/128)^(1/3) = 0.8853 is formed as 0.6939564927436965^(1/3).
inline constexpr double k_screening_base = 0.6939564927436965;

// Exponents as the formulas carry them.
inline constexpr double k_one_third = sp(0.33333334F);       // 0.3333333432674408
inline constexpr double k_one_sixth = sp(0.16666667F);       // 0.1666666716337204
inline constexpr double k_two_thirds_low = sp(0.6666666F);   // 0.6666666269302368
inline constexpr double k_two_thirds = sp(0.66666669F);      // 0.6666666865348816

}  // namespace orba
