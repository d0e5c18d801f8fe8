#pragma once
// Damage energy by Lindhard's partition (in the Norgett-Robinson-Torrens fit)
// and the numbers of displaced atoms by the NRT and arc-dpa formulas.
// Kinetic energies come in MeV; Tdam and the displacement energies inside are
// in keV.
#include "common/records.h"
#include "damage/damage_energy.h"

namespace orba {

using TdamCoef = MATERIAL::TdamCoef;

// The screening length (cm) of the universal potential for the charges Z1
// and Z2: 0.8853 a0 / (Z1^(2/3) + Z2^(2/3))^(1/2), with the exponent
// 0.6666666 of the charges that the LNS forms were fitted with.
double screening_length(double Z1, double Z2);

// The Lindhard energy unit (MeV) of atom (Z1, A1) on atom (Z2, A2) with
// screening length a (cm): Z1 Z2 e^2 (A1 + A2) / (a A2), e^2 in erg cm, over
// the erg of one MeV.
double lindhard_energy_unit(double Z1, double Z2, double A1, double A2, double a);

// Coefficients of the damage energy of atom (Z1, A1) moving in medium (Z2, A2).
TdamCoef LINDHARD_COEF(double Z1, double Z2, double A1, double A2);

// Tdam (keV) of kinetic energy T (MeV):
//   T'/(1 + c_34 T'^(3/4) + c_lin T' + c_16 T'^(1/6)),  T' = 1000 T,
// summed in this order (damage_energy_34_lin_16; see damage/damage_energy.h).
double damage_energy(const TdamCoef& coef, double T);

// NRT number of a damage energy (keV) for a displacement energy Ed (MeV):
// 0 up to E'd, 1 up to 2.5 E'd, then 0.8 Tdam/(2 E'd), with E'd = 1000 Ed.
double nrt_of_tdam(double Tdam, double Ed);

// The arc-dpa efficiency of a damage energy (keV) for a displacement
// energy Ed (MeV): (1 - Carc)(h Tdam)^Barc + Carc above 2.5 E'd, with
// h = 0.8/(2 E'd); 1 up to it.
double arc_efficiency(double Tdam, double Ed, double Carc, double Barc);

// The arc-dpa number of a damage energy (keV): the NRT number times
// (1 - Carc)(h Tdam)^Barc + Carc above 2.5 E'd, with h = 0.8/(2 E'd).
double arc_dpa_of_tdam(double Tdam, double Ed, double Carc, double Barc);

// NRT number of species `row` at T (MeV) with Ed of component i; Tdam (keV)
// is left in TDAM_LAST.
double NRT_COMPONENT(const MATERIAL& mat, int row, int i, double T, double& TDAM_LAST);

// The same with the run displacement energy of the joint modes.
double NRT_ED(const MATERIAL& mat, const RUNOPT& opt, int row, double T, double& TDAM_LAST);

// NRT number times the arc-dpa efficiency (1 - Carc)(h Tdam)^Barc + Carc,
// h = 0.8/(2 E'd), above 2.5 E'd; the run Ed, Carc and Barc.
double ARC_DPA_NUMBER(const MATERIAL& mat, const RUNOPT& opt, int row, double T);

// NRT number from given coefficients and Ed (MeV).
double NRT_PURE(double Ed, double c_lin, double c_34, double c_16, double T);

// sqrt(x); 0 for a variance made slightly negative by cancellation
// (-0.9999999 <= x < 0); -100 below.
double SQRT_GUARDED(double x);

// a/b when b > 0, else 0.
double RATIO_GUARDED(double a, double b);

}  // namespace orba
