/*
 * Evaluates the NRT and arc-dpa numbers of one species under a chosen convention and finds the
 * energies where they jump or bend. tdam_coef supplies the coefficients from which a SpeciesDamage
 * gets its damage energy; nrt, arc and breaks all build on that energy. T and Ed are in MeV but
 * damage energies in keV, so factors of 1000 appear wherever they meet.
 */
#include "pka/nrt_convention.h"

#include <algorithm>
#include <cmath>

#include "common/physics_constants.h"

namespace orba {

std::string_view steps_name(NrtSteps steps) {
  switch (steps) {
    case NrtSteps::tdam: return "tdam";
    case NrtSteps::T: return "T";
    case NrtSteps::linear: return "linear";
  }
  return "tdam";
}

std::string_view k_name(LindhardK k) { return k == LindhardK::classic ? "classic" : "0.1337"; }

// On an unknown name steps keeps its former value.
bool parse_steps(std::string_view name, NrtSteps& steps) {
  if (name == "tdam") steps = NrtSteps::tdam;
  else if (name == "T") steps = NrtSteps::T;
  else if (name == "linear") steps = NrtSteps::linear;
  else return false;
  return true;
}

TdamCoef tdam_coef(LindhardK form, double Z1, double A1, double Z2, double A2) {
  // LINDHARD_COEF takes both charges first and then both masses, unlike this function's own
  // parameter order.
  TdamCoef c = LINDHARD_COEF(Z1, Z2, A1, A2);
  if (form == LindhardK::classic) return c;
  // The same energy unit; only k changes, and the three coefficients are
  // each proportional to it (c_lin = k / EL).
  const double EL = lindhard_energy_unit(Z1, Z2, A1, A2, screening_length(Z1, Z2)) * 1000.0;
  // For iron in iron (Z 26, A 55.85) this gives about 0.157. Dividing by c_lin * EL, the k already
  // in use, yields the common scale factor.
  const double k = 0.1337 * std::pow(Z1, 2.0 / 3.0) / std::sqrt(A1);
  const double r = k / (c.c_lin * EL);
  c.c_lin *= r;
  c.c_34 *= r;
  c.c_16 *= r;
  return c;
}

double SpeciesDamage::nrt_linear(double T) const {
  // With Ed = 40 eV (4e-5 MeV) and Tdam = 1 keV this is 0.8 / 0.08 = 10.
  return 0.8 * tdam_keV(T) / (2.0 * 1000.0 * Ed);
}

double SpeciesDamage::nrt(double T) const {
  switch (steps) {
    case NrtSteps::tdam: return nrt_of_tdam(tdam_keV(T), Ed);
    case NrtSteps::T: {
      // For Ed = 40 eV the number is 0 up to T = 40 eV and 1 up to 100 eV. Beyond that it follows
      // Tdam, not T.
      if (T <= Ed) return 0.0;
      if (T <= 2.0 * Ed / 0.8) return 1.0;
      return nrt_linear(T);
    }
    case NrtSteps::linear: return nrt_linear(T);
  }
  return 0.0;
}

double SpeciesDamage::arc(double T) const {
  if (!has_arc) return 0.0;
  return nrt(T) * arc_efficiency(tdam_keV(T), Ed, Carc, Barc);
}

namespace {
// The energy T (MeV) where Tdam(T) = target (keV); Tdam rises with T.
double energy_of_tdam(const SpeciesDamage& d, double target_keV) {
  // Damage energy does not exceed T, so the root lies at or above the target itself; hi doubles
  // until it brackets the root, then bisection closes in. The cap of 200 ends the loop even if
  // rounding stops the interval from shrinking.
  double lo = 0.0, hi = target_keV / 1000.0;
  while (d.tdam_keV(hi) < target_keV) hi *= 2.0;
  for (int i = 0; i < 200 && hi - lo > 1e-15 * hi; ++i) {
    const double mid = 0.5 * (lo + hi);
    (d.tdam_keV(mid) < target_keV ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}
}  // namespace

std::vector<double> SpeciesDamage::breaks(double lo, double hi) const {
  std::vector<double> b;
  auto add = [&](double x) {
    // The ends are excluded, so splitting [lo, hi] at the breaks gives no empty piece there.
    if (x > lo && x < hi) b.push_back(x);
  };
  const double Ed_keV = 1000.0 * Ed;
  const double knee_keV = 2.0 * Ed_keV / 0.8;   // where 0.8 Tdam/(2Ed) = 1
  if (steps == NrtSteps::T) {
    add(Ed);
    add(knee_keV / 1000.0);
  } else if (steps == NrtSteps::tdam) {
    add(energy_of_tdam(*this, Ed_keV));
  }
  // The knee of the NRT number on Tdam, also the arc efficiency's.
  if (steps != NrtSteps::T || has_arc) add(energy_of_tdam(*this, knee_keV));
  std::sort(b.begin(), b.end());
  return b;
}

}  // namespace orba
