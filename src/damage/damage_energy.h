#pragma once
// The damage energy of Lindhard's partition in the Norgett-Robinson-Torrens
// fit,
//   Tdam = T / (1 + c_34 T^(3/4) + c_lin T + c_16 T^(1/6)),  T and Tdam in keV,
// written out once for each order in which the program sums the three terms
// of the denominator.
//
// The order of the terms is part of the printed result and must not be
// "simplified": floating-point addition is not associative, and each caller
// sums the terms in the order its printed digits (and the golden files of the
// regression cases) were produced with. The names state the order: the
// denominator of damage_energy_lin_34_16 is ((1 + c_lin T) + c_34 T^(3/4)) +
// c_16 T^(1/6), and so on. Pick the function of the caller's order; never
// merge two of them, and never rewrite one to another order.
#include <cmath>

#include "common/physics_constants.h"
#include "common/records.h"

namespace orba {

// 1 + c_lin T + c_34 T^(3/4) + c_16 T^(1/6), summed left to right (T in keV).
// The joint-mode hand-over to the molecular-dynamics estimate (MD_HANDOVER).
inline double tdam_denominator_lin_34_16(const MATERIAL::TdamCoef& c, double T) {
  return 1.0 + c.c_lin * T + c.c_34 * std::pow(T, 0.75) + c.c_16 * std::pow(T, k_one_sixth);
}

// 1 + c_34 T^(3/4) + c_lin T + c_16 T^(1/6), summed left to right (T in keV).
// The damage energy of the cascade and the damage tallies (damage_energy).
inline double tdam_denominator_34_lin_16(const MATERIAL::TdamCoef& c, double T) {
  return 1.0 + c.c_34 * std::pow(T, 0.75) + c.c_lin * T + c.c_16 * std::pow(T, k_one_sixth);
}

// 1 + c_34 T^(3/4) + c_16 T^(1/6) + c_lin T, summed left to right (T in keV).
// The critical-energy search of the run header and the displacement number
// of the cross-section files (displacement_number).
inline double tdam_denominator_34_16_lin(const MATERIAL::TdamCoef& c, double T) {
  return 1.0 + c.c_34 * std::pow(T, 0.75) + c.c_16 * std::pow(T, k_one_sixth) + c.c_lin * T;
}

// Tdam (keV) of T (keV), T / tdam_denominator_lin_34_16.
inline double damage_energy_lin_34_16(const MATERIAL::TdamCoef& c, double T) {
  return T / tdam_denominator_lin_34_16(c, T);
}

// Tdam (keV) of T (keV), T / tdam_denominator_34_lin_16.
inline double damage_energy_34_lin_16(const MATERIAL::TdamCoef& c, double T) {
  return T / tdam_denominator_34_lin_16(c, T);
}

// Tdam (keV) of T (keV), T / tdam_denominator_34_16_lin.
inline double damage_energy_34_16_lin(const MATERIAL::TdamCoef& c, double T) {
  return T / tdam_denominator_34_16_lin(c, T);
}

}  // namespace orba
