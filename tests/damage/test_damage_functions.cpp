#include "damage/damage_functions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/physics_constants.h"
#include "common/sp.h"
#include "damage/damage_energy.h"

namespace orba {
namespace {

// Damage energy by the Lindhard-Robinson partition written from the textbook
// form, in eV: E_L = 30.724 Z1 Z2 (Z1^(2/3) + Z2^(2/3))^(1/2) (A1 + A2)/A2,
// k = 0.0793 Z1^(2/3) Z2^(1/2) (A1 + A2)^(3/2) / ((Z1^(2/3) + Z2^(2/3))^(3/4) A1^(3/2) A2^(1/2)),
// Tdam = T / (1 + k g(eps)), g = 3.4008 eps^(1/6) + 0.40244 eps^(3/4) + eps.
double robinson_tdam_keV(double Z1, double A1, double Z2, double A2, double T_keV) {
  const double s = std::cbrt(Z1 * Z1) + std::cbrt(Z2 * Z2);
  const double EL_eV = 30.724 * Z1 * Z2 * std::sqrt(s) * (A1 + A2) / A2;
  const double k = 0.0793 * std::cbrt(Z1 * Z1) * std::sqrt(Z2) * std::pow(A1 + A2, 1.5) /
                   (std::pow(s, 0.75) * std::pow(A1, 1.5) * std::sqrt(A2));
  const double eps = T_keV * 1000.0 / EL_eV;
  const double g = 3.4008 * std::pow(eps, 1.0 / 6.0) + 0.40244 * std::pow(eps, 0.75) + eps;
  return T_keV / (1.0 + k * g);
}

TEST(DamageFunctions, DamageEnergyAgreesWithTheLindhardRobinsonPartition) {
  struct Case {
    double Z1, A1, T_MeV;
  };
  for (const Case& c : {Case{26, 55.845, 0.1}, Case{1, 1.008, 1.0}, Case{26, 55.845, 0.001}}) {
    const TdamCoef coef = LINDHARD_COEF(c.Z1, 26.0, c.A1, 55.845);
    const double ours = damage_energy(coef, c.T_MeV);
    const double ref = robinson_tdam_keV(c.Z1, c.A1, 26.0, 55.845, 1000.0 * c.T_MeV);
    // The constants differ in the fourth digit (e^2, a0, 0.8853 against 30.724 eV).
    EXPECT_NEAR(ours / ref, 1.0, 1e-3) << c.Z1 << " at " << c.T_MeV << " MeV";
  }
  // A 100 keV iron atom in iron keeps about 60 % of its energy in nuclear motion.
  const double Tdam = damage_energy(LINDHARD_COEF(26, 26, 55.845, 55.845), 0.1);
  EXPECT_GT(Tdam, 55.0);
  EXPECT_LT(Tdam, 70.0);
}

TEST(DamageFunctions, SinglePrecisionConstantsOfTheCoefficients) {
  // c_lin = k/E_L: check against the formula with the widened constants.
  const double Z1 = 26, Z2 = 26, A1 = 55.845, A2 = 55.845;
  const double e23 = 0.6666666269302368, e23n = 0.6666666865348816;
  const double k = 0.07930000126361847 * std::pow(Z1, e23) * std::pow(Z2, 0.5) * std::pow(A1 + A2, 1.5) /
                   (std::pow(std::pow(Z1, e23n) + std::pow(Z2, e23n), 0.75) * std::pow(A1, 1.5) * std::pow(A2, 0.5));
  const double a = std::pow(0.6939564927436965, 0.3333333432674408) * 5.291799887174875e-09 /
                   std::sqrt(std::pow(Z1, e23) + std::pow(Z2, e23));
  const double EL = Z1 * Z2 * 2.30399984836058e-19 * (A1 + A2) / (a * A2) / 1.6000000186977559e-06 * 1000.0;
  const TdamCoef c = LINDHARD_COEF(Z1, Z2, A1, A2);
  EXPECT_EQ(c.c_lin, k / EL);
  EXPECT_EQ(c.c_34, 0.40244001150131226 * k * std::pow(1.0 / EL, 0.75));
  EXPECT_EQ(c.c_16, 3.4007999897003174 * k * std::pow(1.0 / EL, 0.1666666716337204));
}

TEST(DamageFunctions, NrtNumberAtItsBoundaries) {
  const double Ed = 40e-6;  // MeV
  const double Edk = 1000.0 * Ed;
  const double top = 1.0 / (0.8 / (2.0 * Edk));  // 2.5 E'd as the formula forms it
  EXPECT_EQ(nrt_of_tdam(0.0, Ed), 0.0);
  EXPECT_EQ(nrt_of_tdam(Edk, Ed), 0.0);
  EXPECT_EQ(nrt_of_tdam(std::nextafter(Edk, 1.0), Ed), 1.0);
  EXPECT_EQ(nrt_of_tdam(top, Ed), 1.0);
  EXPECT_EQ(arc_dpa_of_tdam(top, Ed, 0.286, -0.568), 1.0);
  const double above = top * (1.0 + 1e-9);
  EXPECT_GT(nrt_of_tdam(above, Ed), 1.0);
  EXPECT_NEAR(nrt_of_tdam(above, Ed), 1.0, 1e-8);
  // The efficiency, number over NRT number, falls just below 1.
  EXPECT_LT(arc_dpa_of_tdam(above, Ed, 0.286, -0.568) / nrt_of_tdam(above, Ed), 1.0);
  EXPECT_NEAR(arc_dpa_of_tdam(above, Ed, 0.286, -0.568), 1.0, 1e-8);
  EXPECT_DOUBLE_EQ(nrt_of_tdam(100.0, Ed), 0.8 * 100.0 / (2.0 * Edk));
}

TEST(DamageFunctions, ArcDpaLimits) {
  const double Ed = 40e-6;
  for (double Tdam : {0.01, 0.05, 0.2, 1.0, 40.0, 1000.0}) {
    EXPECT_EQ(arc_dpa_of_tdam(Tdam, Ed, 1.0, -0.568), nrt_of_tdam(Tdam, Ed)) << Tdam;  // Carc = 1
    EXPECT_EQ(arc_dpa_of_tdam(Tdam, Ed, 0.3, 0.0), nrt_of_tdam(Tdam, Ed)) << Tdam;     // Barc = 0
  }
  // Well above 2.5 E'd the efficiency is (1 - c) x^b + c with x = 0.8 Tdam/(2 E'd).
  const double x = 0.8 * 40.0 / (2.0 * 0.04);
  EXPECT_NEAR(arc_dpa_of_tdam(40.0, Ed, 0.286, -0.568), x * ((1 - 0.286) * std::pow(x, -0.568) + 0.286), 1e-9);
}

TEST(DamageFunctions, EvaluatorsUseTheirOwnDisplacementEnergy) {
  MATERIAL mat;
  RUNOPT opt;
  mat.NCOMP = 1;
  mat.Ed[1] = 40e-6;
  opt.Ed = 90e-6;
  opt.Carc = 1.0;
  opt.Barc = -0.5;
  mat.TDAM_COEF[2] = LINDHARD_COEF(26, 26, 55.845, 55.845);
  double last = -1.0;
  const double T = 0.02;
  const double Tdam = damage_energy(mat.TDAM_COEF[2], T);
  EXPECT_EQ(NRT_COMPONENT(mat, 2, 1, T, last), nrt_of_tdam(Tdam, 40e-6));
  EXPECT_EQ(last, Tdam);
  last = -1.0;
  EXPECT_EQ(NRT_ED(mat, opt, 2, T, last), nrt_of_tdam(Tdam, 90e-6));
  EXPECT_EQ(last, Tdam);
  EXPECT_EQ(ARC_DPA_NUMBER(mat, opt, 2, T), nrt_of_tdam(Tdam, 90e-6));
  const TdamCoef& c = mat.TDAM_COEF[2];
  EXPECT_EQ(NRT_PURE(40e-6, c.c_lin, c.c_34, c.c_16, T), nrt_of_tdam(Tdam, 40e-6));
  EXPECT_EQ(NRT_COMPONENT(mat, 2, 1, 0.0, last), 0.0);
  EXPECT_EQ(last, 0.0);
}

TEST(DamageFunctions, GuardedSquareRootAndRatio) {
  EXPECT_EQ(SQRT_GUARDED(4.0), 2.0);
  EXPECT_EQ(SQRT_GUARDED(0.0), 0.0);
  EXPECT_EQ(SQRT_GUARDED(-1e-12), 0.0);
  EXPECT_EQ(SQRT_GUARDED(-0.9999999), 0.0);
  EXPECT_EQ(SQRT_GUARDED(-1.0), -100.0);
  EXPECT_EQ(RATIO_GUARDED(5.0, 0.0), 0.0);
  EXPECT_EQ(RATIO_GUARDED(5.0, -2.0), 0.0);
  EXPECT_EQ(RATIO_GUARDED(5.0, 2.0), 2.5);
}

// The damage-energy family: each function sums the denominator in the order
// its name states, bit for bit, and the orders are not interchangeable.
TEST(DamageEnergyOrders, EachFunctionSumsInTheOrderOfItsName) {
  const TdamCoef c = LINDHARD_COEF(26.0, 26.0, 55.847, 55.847);
  int lin_vs_34_lin = 0, lin_vs_34_16 = 0, lin16_vs_16lin = 0;
  for (int n = 0; n <= 4000; ++n) {
    const double T = 1e-3 * std::pow(10.0, n / 500.0);   // 1 eV .. 100 MeV, in keV
    const double p34 = c.c_34 * std::pow(T, 0.75), p16 = c.c_16 * std::pow(T, k_one_sixth), pl = c.c_lin * T;
    const double d_lin_34_16 = 1.0 + pl + p34 + p16;
    const double d_34_lin_16 = 1.0 + p34 + pl + p16;
    const double d_34_16_lin = 1.0 + p34 + p16 + pl;
    ASSERT_EQ(tdam_denominator_lin_34_16(c, T), d_lin_34_16) << T;
    ASSERT_EQ(tdam_denominator_34_lin_16(c, T), d_34_lin_16) << T;
    ASSERT_EQ(tdam_denominator_34_16_lin(c, T), d_34_16_lin) << T;
    ASSERT_EQ(damage_energy_lin_34_16(c, T), T / d_lin_34_16) << T;
    ASSERT_EQ(damage_energy_34_lin_16(c, T), T / d_34_lin_16) << T;
    ASSERT_EQ(damage_energy_34_16_lin(c, T), T / d_34_16_lin) << T;
    // damage_energy takes MeV and sums as damage_energy_34_lin_16.
    ASSERT_EQ(damage_energy(c, T / 1000.0), damage_energy_34_lin_16(c, 1000.0 * (T / 1000.0))) << T;
    lin_vs_34_lin += d_lin_34_16 != d_34_lin_16;
    lin_vs_34_16 += d_lin_34_16 != d_34_16_lin;
    lin16_vs_16lin += d_34_lin_16 != d_34_16_lin;
  }
  // The three orders give different last bits at some energies: merging two
  // of them would change printed digits.
  EXPECT_GT(lin_vs_34_lin, 0);
  EXPECT_GT(lin_vs_34_16, 0);
  EXPECT_GT(lin16_vs_16lin, 0);
}

}  // namespace
}  // namespace orba
