#pragma once
// The physical constants of the program, each with its units and the reason
// for its value. Every value below reaches printed digits: none may be
// rounded, "corrected" to a newer value, or merged with a near-equal one.
// Where two formulas carry different values of one quantity (Avogadro's
// number), each value has its own name saying where it is used.
#include "common/sp.h"

namespace orba {

// Square of the elementary charge, e^2 = (4.8e-10 esu)^2 in erg*cm: the square
// of the single-precision 4.8e-10.
inline constexpr double k_e2 = 2.30399984836058e-19;
inline constexpr double k_bohr_radius = sp(5.2918e-9F);   // cm
inline constexpr double k_erg_per_mev = sp(1.6e-6F);      // erg per MeV
// (9 pi^2/128)^(1/3) = 0.8853 is formed as 0.6939564927436965^(1/3).
inline constexpr double k_screening_base = 0.6939564927436965;

// ---------------------------------------------------------------------------
// Avogadro's number, carried three ways.

// N_A in 1/mol as the run header forms the atom density n0 = N_A rho / A
// (atoms/cm3) that the run reports and the cascade uses: four digits.
inline constexpr double k_avogadro_n0 = 6.022e23;
// N_A / 1e24 (1/mol, in units of 1e24): the value the SPAR stopping formulas
// divide by (atom densities there are in units of 1e24/cm3). The digits are those
// of 6.0221367(36)e23 (CODATA 1986) with the two digits of the quoted
// uncertainty run on, as the SPAR formulas have them.
inline constexpr double k_avogadro_spar = 0.6022136736;
// 2 pi N_A r_e^2 m_e c^2 = K/2 of the Bethe formula, MeV cm2/mol (the
// 0.307075 MeV cm2/mol of K, halved); N_A is inside it. SPAR divides it by
// k_avogadro_spar to get the value per 1e24 atoms.
inline constexpr double k_bethe_half_K_molar = 0.15353745989783601;
// 4 pi r_e^2 m_e c^2 times 1e24, MeV cm2 per (1e24 electrons/cm3): the
// prefactor of SPAR's low-energy electronic stopping. It equals, to the last
// bit, 2 k_bethe_half_K_molar / k_avogadro_spar.
inline constexpr double k_bethe_K_per_1e24 = 0.5099102415924819;

// ---------------------------------------------------------------------------
// Masses and the electromagnetic constants of the stopping formulas (SPAR and
// its shell corrections), CODATA 1986 values with the digits of the quoted
// uncertainty run on, as those formulas carry them.

// m_p c^2 in MeV: 938.27231(28). The proton-equivalent energy of SPAR and the
// proton velocity of the shell corrections.
inline constexpr double k_proton_mass_mev = 938.2723128;
// m_e c^2 in MeV: 0.51099906(15). The electron recoil of the Bethe Tmax.
inline constexpr double k_electron_mass_mev = 0.5109990615;
// 2 m_e c^2 in MeV, written out: 2 k_electron_mass_mev as a decimal literal.
inline constexpr double k_two_electron_mass_mev = 1.021998123;
// m_e c^2 in eV as the shell corrections carry it: the double product
// 0.5109990615 * 1e6.
inline constexpr double k_electron_mass_ev_shell = 510999.06149999995;
// The hydrogenic energy unit (eV) of the shell corrections' eta =
// m_e c^2 beta^2 / (2 R (1 - beta^2) Zs^2): the value the shell fits were
// made with.
inline constexpr double k_shell_rydberg_ev = 13.59811;
// alpha^2 = (1/137.0359895)^2, the beta_0^2 of SPAR's stopping-number fit
// X = ln(beta^2 / (alpha^2 Zsum)); dimensionless.
inline constexpr double k_fine_structure_sq = 5.325136196211362e-5;
// pi alpha, of the Mott term pi alpha z beta of the Bethe stopping number;
// dimensionless.
inline constexpr double k_pi_alpha = 0.022925310824180364;
// (hbar omega_p)^2 per electron density: 4 pi r_e (hbar c)^2 times 1e24, in
// MeV2 per (1e24 electrons/cm3). The plasma energy of the density effect.
inline constexpr double k_plasma_energy_sq_per_1e24 = 1.37884358136877e-9;
// MeV per atomic mass unit as SPAR turns the species masses (amu) into
// M c^2; rounded to four digits in SPAR.
inline constexpr double k_amu_mev_spar = 931.5;

// ---------------------------------------------------------------------------
// Exponents as the formulas carry them.
inline constexpr double k_one_third = sp(0.33333334F);       // 0.3333333432674408
inline constexpr double k_one_sixth = sp(0.16666667F);       // 0.1666666716337204
inline constexpr double k_two_thirds_low = sp(0.6666666F);   // 0.6666666269302368
inline constexpr double k_two_thirds = sp(0.66666669F);      // 0.6666666865348816

}  // namespace orba
