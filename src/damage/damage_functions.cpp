/*
 * Turns a kinetic energy into a damage energy and that into a number of displaced atoms.
 * LINDHARD_COEF prepares the coefficients, damage_energy applies them, and nrt_of_tdam and
 * arc_efficiency work on its result. T and Ed arrive in MeV while Tdam is in keV, so both are
 * scaled by 1000 inside.
 */
#include "damage/damage_functions.h"

#include <cmath>

#include "common/physics_constants.h"
#include "common/sp.h"

namespace orba {

double screening_length(double Z1, double Z2) {
  return std::pow(k_screening_base, k_one_third) * k_bohr_radius /
         std::sqrt(std::pow(Z1, k_two_thirds_low) + std::pow(Z2, k_two_thirds_low));
}

double lindhard_energy_unit(double Z1, double Z2, double A1, double A2, double a) {
  return Z1 * Z2 * k_e2 * (A1 + A2) / (a * A2) / k_erg_per_mev;
}

TdamCoef LINDHARD_COEF(double Z1, double Z2, double A1, double A2) {
  // Lindhard's electronic-stopping constant k.
  const double k = sp(0.0793F) * std::pow(Z1, k_two_thirds_low) * std::pow(Z2, 0.5) * std::pow(A1 + A2, 1.5) /
                   (std::pow(std::pow(Z1, k_two_thirds) + std::pow(Z2, k_two_thirds), 0.75) *
                    std::pow(A1, 1.5) * std::pow(A2, 0.5));
  // Lindhard energy unit in keV.
  const double EL = lindhard_energy_unit(Z1, Z2, A1, A2, screening_length(Z1, Z2)) * 1000.0;
  TdamCoef c;
  // The fit is in powers of T / EL; folding k and the powers of EL into the coefficients lets T in
  // keV be used directly.
  c.c_lin = k / EL;
  c.c_34 = sp(0.40244F) * k * std::pow(1.0 / EL, 0.75);
  c.c_16 = sp(3.4008F) * k * std::pow(1.0 / EL, k_one_sixth);
  return c;
}

double damage_energy(const TdamCoef& coef, double T) {
  return damage_energy_34_lin_16(coef, 1000.0 * T);
}

double nrt_of_tdam(double Tdam, double Ed) {
  const double Ed_keV = 1000.0 * Ed;
  const double h = 0.8 / (2.0 * Ed_keV);
  if (Tdam <= Ed_keV) return 0.0;
  if (Tdam <= 1.0 / h) return 1.0;
  return h * Tdam;
}

double NRT_COMPONENT(const MATERIAL& mat, int row, int i, double T, double& TDAM_LAST) {
  TDAM_LAST = damage_energy(mat.TDAM_COEF[static_cast<std::size_t>(row)], T);
  return nrt_of_tdam(TDAM_LAST, mat.Ed[static_cast<std::size_t>(i)]);
}

double NRT_ED(const MATERIAL& mat, const RUNOPT& opt, int row, double T, double& TDAM_LAST) {
  TDAM_LAST = damage_energy(mat.TDAM_COEF[static_cast<std::size_t>(row)], T);
  return nrt_of_tdam(TDAM_LAST, opt.Ed);
}

double arc_efficiency(double Tdam, double Ed, double Carc, double Barc) {
  const double h = 0.8 / (2.0 * (1000.0 * Ed));
  // At h * Tdam = 1 the formula below also gives 1, so the efficiency has no jump here.
  if (Tdam <= 1.0 / h) return 1.0;
  return (1.0 - Carc) * std::pow(h * Tdam, Barc) + Carc;
}

double arc_dpa_of_tdam(double Tdam, double Ed, double Carc, double Barc) {
  return nrt_of_tdam(Tdam, Ed) * arc_efficiency(Tdam, Ed, Carc, Barc);
}

double ARC_DPA_NUMBER(const MATERIAL& mat, const RUNOPT& opt, int row, double T) {
  const double Tdam = damage_energy(mat.TDAM_COEF[static_cast<std::size_t>(row)], T);
  return arc_dpa_of_tdam(Tdam, opt.Ed, opt.Carc, opt.Barc);
}

double NRT_PURE(double Ed, double c_lin, double c_34, double c_16, double T) {
  return nrt_of_tdam(damage_energy(TdamCoef{c_lin, c_34, c_16}, T), Ed);
}

double SQRT_GUARDED(double x) {
  if (x >= 0.0) return std::sqrt(x);
  if (x >= -0.9999999) return 0.0;
  // A NaN fails both comparisons and ends here too.
  return -100.0;
}

double RATIO_GUARDED(double a, double b) { return b > 0.0 ? a / b : 0.0; }

}  // namespace orba
