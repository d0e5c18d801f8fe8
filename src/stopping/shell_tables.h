#pragma once
// Published data of the shell corrections to the Bethe stopping number: the
// coefficient tables of the K-, L- and M-shell methods, the screening
// parameters of the elements and the subshell binding energies. Each table
// names its source beside its definition (shell_tables.cpp); the values are
// the published ones, with the few misprints corrected there noted.
//
// Two-dimensional tables are stored with the screening parameter theta
// running fastest: value(i_theta, j_eta) = TABLE[j_eta * N_THETA + i_theta],
// one printed row (one eta) after the other, as the papers print them.

namespace orba::shell_data {

// ---- K shell (hydrogenic, Z_K = Z - 0.3) ----------------------------------
// Khandelwal 1968, Table 1: S_K, T_K, U_K, V_K against theta_K, and Table 3:
// the stopping number of the two K electrons B_K(theta_K, eta_K).
inline constexpr int K_NTHETA = 20;
inline constexpr int K_NETA = 29;
extern const double K_THETA[K_NTHETA];
extern const double K_S[K_NTHETA];
extern const double K_T[K_NTHETA];
extern const double K_U[K_NTHETA];
extern const double K_V[K_NTHETA];
extern const double K_ETA[K_NETA];
extern const double K_B[K_NETA * K_NTHETA];

// Walske 1952, eq. (19): the asymptotic K-shell coefficients.
inline constexpr int KW_NTHETA = 5;
extern const double KW_THETA[KW_NTHETA];
extern const double KW_S[KW_NTHETA];
extern const double KW_T[KW_NTHETA];
extern const double KW_U[KW_NTHETA];
extern const double KW_V[KW_NTHETA];
// Walske's further term of the asymptotic form, -45/eta^3.
inline constexpr double KW_W3 = 45.0;

// ---- L shell (hydrogenic, Z_L = Z - 4.15 for a full shell) ----------------
// Khandelwal 1968, Table 2 (whole shell S_L, T_L, U_L) and Tables 4 and 5
// (the stopping numbers of the L_I electrons and of one L_II group; the whole
// shell is B_LI + 3 B_LII). The printed eta = 7 rows are left out: they do not
// follow the asymptotic slope of the rows below them.
inline constexpr int L_NTHETA = 26;
inline constexpr int L_NETA = 27;
extern const double L_THETA[L_NTHETA];
extern const double L_S[L_NTHETA];
extern const double L_T[L_NTHETA];
extern const double L_U[L_NTHETA];
extern const double L_ETA[L_NETA];
extern const double L_BI[L_NETA * L_NTHETA];
extern const double L_BII[L_NETA * L_NTHETA];

// ---- M subshells -----------------------------------------------------------
// Bichsel 1983, Tables II-IV: the shell correction C of a full 3s, 3p or 3d
// subshell against W = theta/9 and eta = 10^((p - 21)/10); Table I: the
// asymptotic coefficients U(W) and V of C = U/eta + V/eta^2 above the tables.
inline constexpr int M_NETA = 25;      // 3s and 3p: eta = 0.0100 .. 2.5119
inline constexpr int M3D_NETA = 21;    // 3d: eta = 0.0100 .. 1.0000
extern const double M_ETA[M_NETA];
inline constexpr int M3S_NW = 8;
extern const double M3S_W[M3S_NW];
extern const double M3S_C[M_NETA * M3S_NW];
extern const double M3S_U[M3S_NW];
inline constexpr double M3S_V = 0.01;
inline constexpr int M3P_NW = 7;
extern const double M3P_W[M3P_NW];
extern const double M3P_C[M_NETA * M3P_NW];
extern const double M3P_U[M3P_NW];
inline constexpr double M3P_V = 0.188;
inline constexpr int M3D_NW = 6;
extern const double M3D_W[M3D_NW];
extern const double M3D_C[M3D_NETA * M3D_NW];
extern const double M3D_U[M3D_NW];
inline constexpr double M3D_V = 0.138;

// ---- Screening parameters against Z ----------------------------------------
// Walske 1956, Fig. 1: theta_K(Z) and theta_L(Z), as digitised point lists.
inline constexpr int THETA_K_N = 34;
extern const double THETA_K_Z[THETA_K_N];
extern const double THETA_K[THETA_K_N];
inline constexpr int THETA_L_N = 36;
extern const double THETA_L_Z[THETA_L_N];
extern const double THETA_L[THETA_L_N];

// ---- Effective charges of the M subshells ----------------------------------
// Z - d_nu = 3 zeta_nu with the orbital exponents zeta of Clementi and
// Raimondi (1963) and Clementi, Raimondi and Reinhardt (1967); 0 where the
// subshell is empty in that atom.
struct ZetaRow {
  int Z;
  double zeta_3s, zeta_3p, zeta_3d;
};
inline constexpr int ZETA_N = 12;
extern const ZetaRow CLEMENTI_ZETA[ZETA_N];

// The same effective charges as the subshell energy units eps = R (3 zeta)^2
// (keV) of Bichsel 1992, Table II, for elements between and beyond those above.
struct EpsRow {
  int Z;
  double eps_3s, eps_3p, eps_3d;
};
inline constexpr int EPS_N = 4;
extern const EpsRow BICHSEL_EPS[EPS_N];
inline constexpr double RYDBERG_EV = 13.6057;   // R of eps = R (3 zeta)^2

// ---- Uranium, the last element of the tables --------------------------------
// Bichsel 1992, Table II (W of the M levels) and Table III (H1, H2).
inline constexpr double U_W_M[5] = {0.096, 0.085, 0.071, 0.045, 0.044};   // M_I..M_V
inline constexpr double U_H1 = 3.01;
inline constexpr double U_H2 = 4.71;

// ---- Binding energies -------------------------------------------------------
// Bearden and Burr 1967: the M_I..M_V and N_I..N_V levels (eV) of the
// elements Z = 11..82; 0 where no value is listed.
inline constexpr int BINDING_ZMIN = 11;
inline constexpr int BINDING_ZMAX = 82;
struct LevelEnergies {
  double M[5];   // M_I .. M_V
  double N[5];   // N_I .. N_V
};
extern const LevelEnergies BINDING[BINDING_ZMAX - BINDING_ZMIN + 1];

}  // namespace orba::shell_data
