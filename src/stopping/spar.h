#pragma once
// SPAR stopping power: the electronic and nuclear stopping of every moving
// species in the target, computed on the logarithmic energy grid instead of
// being read from SRIM files.
//
// The physics splits at the proton-equivalent energy e_prot = m_p E / M (the
// energy of a proton of the same velocity): below 1.31 MeV the low-energy fit
// DEDX0 (effective charge, velocity floor, nuclear stopping), above 5.24 MeV
// Z^2 times the Bethe stopping of a proton DEDX1 (density effect, shell
// correction), and a linear blend in e_prot between.
#include <array>
#include <string>

#include "common/capacities.h"
#include "common/records.h"
#include "common/table_names.h"

namespace orba {

class Console;
class CancelToken;
class DiagnosticsChannel;
class Workspace;

// Name of the file of the SPAR diagnostics channel (shell-correction table
// errors); it is created only when there is something to write.
inline constexpr const char* SPAR_DIAGNOSTICS_FILE = "spar_diagnostics.txt";

// The target as the stopping formulas see it, fixed for the run.
struct SparTarget {
  int NCOMP = 0;
  std::array<double, MAXCOMP + 1> c{}, A{};   // normalised atomic shares, masses (amu)
  std::array<int, MAXCOMP + 1> code{};        // 1000*int(Z + 0.001) + int(A + 0.001)
  double Zsum = 0.0;     // sum of c(i) Z(i)
  double lnI = 0.0;      // sum c Z ln I / sum c Z, I in MeV
  double Ibar = 0.0;     // the mean ionisation energy printed in the table files, eV
  double n = 0.0;        // atoms per cm3, in units of 1e24
  int JJ = 2;            // 2: all components of one element, 4: a compound
  double density = 0.0;  // g/cm3
  double Zeff = 0.0, Aeff = 0.0, n0 = 0.0;
};
SparTarget spar_target(const MATERIAL& mat);

// A moving species: s = 1 the projectile, s = 1 + i an atom of component i.
struct SparSpecies {
  double Z = 0.0, A = 0.0;
  double M = 0.0;    // 931.5 A, MeV
  double Z2 = 0.0;   // Z^2
};
SparSpecies spar_species(const MATERIAL& mat, int s);

// Low-energy stopping of an ion of energy E (MeV), mass M (MeV) and charge Z
// in the target: total S (MeV/cm, at least 1e-30) and its nuclear part Sn0.
// Arrays are indexed by component 1..NCOMP. E above 8 proton-equivalent MeV
// stops the run.
struct Dedx0Result {
  double S = 0.0;
  double Sn0 = 0.0;
};
Dedx0Result DEDX0(double E, double M, double Z, double Zsum, double n, const std::array<double, MAXCOMP + 1>& c,
                  const std::array<double, MAXCOMP + 1>& A, const std::array<int, MAXCOMP + 1>& code, int NCOMP);

// Bethe stopping power (MeV/cm) of a proton of energy e_prot (MeV, at least
// 1.3) for an ion of mass M (MeV) in the target, with the density effect of a
// condensed medium (JJ even) and the shell correction; also the density-effect
// term K delta Zsum / beta^2.
struct Dedx1Result {
  double S = 0.0;
  double density_term = 0.0;
};
Dedx1Result DEDX1(double e_prot, double M, double Zsum, double n, double lnI, const std::array<double, MAXCOMP + 1>& c,
                  const std::array<int, MAXCOMP + 1>& code, int NCOMP, int JJ, DiagnosticsChannel& diag);

// Limits of the blend, proton-equivalent MeV.
inline constexpr double E_PROT_LOW = 1.31;
inline constexpr double E_PROT_HIGH = 5.24;

// The last values of the two branches along the grid; a branch that is not
// evaluated at a point keeps its value there (it then has weight 0).
struct SparBranches {
  double S_high = 0.0, S_low = 0.0, Sn0 = 0.0;
};
// Total (STG) and nuclear (SNG) stopping, MeV/cm, of species sp at energy E.
struct SparStopping {
  double STG = 0.0, SNG = 0.0;
};
SparStopping spar_stopping(const SparTarget& t, const SparSpecies& sp, double E, SparBranches& branches,
                           DiagnosticsChannel& diag);

// Fills STG, SNG and RNG of species 1..NCOMP+1 on grid points 1..stop.NMAX
// and writes each species' table file. Returns at
// once in SRIM mode. Tables not yet sized are sized by size_stopping_tables
// (stop.NMAX = grid_points_in_use(opt.Tlim)), so the result does not depend on
// GRID_TABLES having run before; tables already sized for stop.NMAX points
// are filled on those points.
// The files go to the run folder of `ws`, or to its table cache (the folder
// of each table's parameters, spar_key), written there under a temporary
// name and locked against other runs while they are written. The points
// are computed on `threads` threads (0: every usable core), the values and
// files the same for any count.
void DEDXSPAR(const RUNOPT& opt, const MATERIAL& mat, STOPTAB& stop, const Workspace& ws, Console& console,
              const CancelToken* cancel = nullptr, unsigned threads = 0);

// The SPAR stopping is for condensed targets: a gas (0.01 g/cm3 or less)
// is refused. DEDXSPAR checks it; the set-up checks it before any table is
// built too.
void check_spar_target(const RUNOPT& opt, const MATERIAL& mat);

// Every parameter that decides the content of the table file of species s
// on NMAX grid points: the key of its folder in a table cache.
std::string spar_key(const MATERIAL& mat, int s, int NMAX);

}  // namespace orba
