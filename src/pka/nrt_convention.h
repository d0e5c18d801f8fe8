#pragma once
// The displacement numbers of one moving species in a target under a named
// convention, for the fold of a spectrum:
//  - the threshold steps of the NRT number applied to Tdam (as the per-energy
//    reports count it: 0 up to Ed, 1 up to 2.5 Ed, then 0.8 Tdam/(2Ed)), to
//    the kinetic energy T, or to neither (0.8 Tdam/(2Ed) at every energy,
//    the "equivalent NRT" some codes print);
//  - the Lindhard k of the damage energy as the cascade uses it
//    (LINDHARD_COEF) or of the standard's form 0.1337 Z1^(2/3)/A1^(1/2),
//    with the same Lindhard energy unit.
// The formulas are those of damage/damage_functions.h; this file chooses
// among them and finds where their steps lie.
#include <string_view>
#include <vector>

#include "damage/damage_functions.h"

namespace orba {

enum class NrtSteps { tdam, T, linear };
enum class LindhardK { classic, standard };

std::string_view steps_name(NrtSteps steps);   // "tdam", "T", "linear"
std::string_view k_name(LindhardK k);          // "classic", "0.1337"
// false for a name other than tdam, T and linear.
bool parse_steps(std::string_view name, NrtSteps& steps);

// The damage-energy coefficients of atom (Z1, A1) in the medium (Z2, A2) with
// the k of `form`.
TdamCoef tdam_coef(LindhardK form, double Z1, double A1, double Z2, double A2);

struct SpeciesDamage {
  TdamCoef coef;              // damage energy of the species in the target
  double Ed = 0.0;            // displacement energy (MeV)
  NrtSteps steps = NrtSteps::tdam;
  bool has_arc = false;       // arc-dpa parameters known for the target
  double Carc = 0.0, Barc = 0.0;

  double tdam_keV(double T) const { return damage_energy(coef, T); }
  // 0.8 Tdam/(2Ed) with no steps: the smooth shape the direct count is
  // interpolated against.
  double nrt_linear(double T) const;
  // The NRT number of the convention.
  double nrt(double T) const;
  // The arc-dpa number: the NRT number of the convention times the arc
  // efficiency of Tdam; 0 when the target has no arc parameters.
  double arc(double T) const;
  // The energies (MeV) in (lo, hi) where nrt or arc has a step or a kink.
  std::vector<double> breaks(double lo, double hi) const;
};

}  // namespace orba
