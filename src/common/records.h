#pragma once
// The shared records of a run. Tables indexed by component (1..NCOMP) or by
// moving species (1 = the projectile, 1 + i = an atom of component i) keep the
// physicists' numbering: element 0 of each such array is unused.
#include <array>
#include <string>
#include <vector>

#include "common/capacities.h"
#include "common/history_tally.h"
#include "common/table.h"
#include "common/zeroed_buffer.h"

namespace orba {

// The universal scattering function f(t^1/2) of the run (IDSDT): the LNS form
// with the parameter set that line 1 selects, or the Burenkov et al function.
enum class ScatteringForm { LNS = 0, Burenkov = 1 };
// Where the electronic stopping powers come from (DEDX_MODE): the SPAR
// formulas, or the SRIM stopping files named on the input lines.
enum class StoppingSource { SPAR = 1, SRIM = -1 };
// Where the arc-dpa parameters of the element come from (ARC_SOURCE).
enum class ArcSource { systematics = 0, MD_fit = 1 };

// Run options and mode switches, filled by the input reader.
struct RUNOPT {
  // Universal scattering function f(t^1/2).
  ScatteringForm IDSDT = ScatteringForm::LNS;
  int IDSDT_READ = 0;   // the selector as read on line 1: 0, 10..15 (LNS sets) or 1
  double Lambda = 0.0, m = 0.0, q = 0.0;
  double two_Lambda = 0.0;        // 2*Lambda
  double one_minus_2m = 0.0;      // 1 - 2*m
  double two_one_minus_m = 0.0;   // 2*(1 - m)
  double minus_inv_q = 0.0;       // -1/q
  double ln_Lambda = 0.0;         // ln Lambda, for the sampler's test in logarithms
  double ln_two_Lambda = 0.0;     // ln 2Lambda

  double Tlim = 5200.0;           // largest initial energy accepted, MeV
  double par_st1 = 0.1;           // step length as a fraction of the mean free path
  double par_st2 = 0.05;          // step length as a fraction of E/S
  int ieveprint = 0;              // non-zero: write the "events" records
  int keytpka = 1;                // >= 0: logarithmic TPKA sampler, < 0: linear
  int maxplay = 500000;           // -500000 when keytpka = -1
  double Maxplay = 500000.0;      // sampler limit as a real
  std::string HEADLINE = std::string(80, ' ');
  char MARK = '#';                // opens every header line of the table files

  StoppingSource DEDX_MODE = StoppingSource::SPAR;
  std::array<std::string, MAXSPEC + 1> STOPFILE{};   // per species

  // Joint modes.
  bool JOINT_MODE = false;        // joint BCA-MD, or BCA + arc-dpa
  bool ARC_MODE = false;          // BCA + arc-dpa
  std::string MDNAME;             // third word of the target line
  double Ecrit = 0.0;             // keV
  bool ECRIT_GIVEN = false;       // Ecrit > 0 given on the target line
  double PartMD = 0.0;            // share of MD events at T = Tcrit
  double alphaS = 0.0;            // 1/(1 - ln PartMD)
  double Carc = 0.0, Barc = 0.0;
  ArcSource ARC_SOURCE = ArcSource::systematics;
  std::string MDREF;              // reference text of the MD result set
  double MD_A = 0.0, MD_B = 0.0, MD_C = 0.0;   // efficiency = MD_A*eMD^MD_B + MD_C*eMD
  double EMD_LOW = 0.0, EMD_HIGH = 0.0;        // keV
  double Ed = 0.0;                // run displacement energy of the joint modes, MeV

  // Output file names.
  std::string OUTNAME1, OUTNAME2, OUTNAME3;
};

// Projectile and target.
struct MATERIAL {
  double Z1 = 0.0, A1 = 0.0;      // projectile charge number and mass (amu)
  double density = 0.0;           // g/cm3; <= 0 asks for the element's default
  int NCOMP = 0;
  std::array<double, MAXCOMP + 1> Z{}, A{}, c{}, Ed{};   // Ed in MeV

  // Charge number and mass of moving species s: the projectile for s = 1,
  // an atom of component s - 1 otherwise.
  double Zs(int s) const { return s == 1 ? Z1 : Z[static_cast<std::size_t>(s - 1)]; }
  double As(int s) const { return s == 1 ? A1 : A[static_cast<std::size_t>(s - 1)]; }

  // Derived by the run header.
  double Zeff = 0.0, Aeff = 0.0;  // effective medium: share-weighted Z and A
  double n0 = 0.0;                // atoms/cm3
  double EDMIN = 0.0;             // smallest Ed of the target, MeV
  std::array<double, MAXCOMP + 1> Imean{};   // mean ionisation energy per component, MeV (SPAR)

  // Damage-energy coefficients per species, in the effective medium:
  // Tdam = T/(1 + c_34 T^(3/4) + c_lin T + c_16 T^(1/6)), T and Tdam in keV.
  // Each use sums the three terms in its own order, which reaches the printed
  // digits: see damage/damage_energy.h.
  struct TdamCoef {
    double c_lin = 0.0, c_34 = 0.0, c_16 = 0.0;
  };
  std::array<TdamCoef, MAXSPEC + 1> TDAM_COEF{};

  // Pair constants of species s on component k: the largest share of its
  // energy that s can pass to an atom of k, and the Lindhard energy unit (MeV).
  std::array<std::array<double, MAXCOMP + 1>, MAXSPEC + 1> ALPHA2{}, ELIND{};

  // Critical energy per species in the joint modes (MeV); -1e6 outside them.
  std::array<double, MAXSPEC + 1> Tcrit{};
};

// Initial energies, history counts and start points, entries 1..NE.
struct ENERGIES {
  int NE = 0;
  std::array<double, MAXE + 1> T0{};
  std::array<int, MAXE + 1> NHIST{};
  std::array<double, MAXE + 1> X0{}, Y0{}, Z0{}, COSX0{}, COSY0{}, COSZ0{};
};

// Stopping tables: the SRIM tables of each moving species (SRIM mode) and the
// total and nuclear stopping and the path length on the logarithmic grid
// EGRID(k) = 10^((k-1)/1000 - 6) MeV.
struct STOPTAB {
  std::array<int, MAXSPEC + 1> NSRIM{};   // entries of the SRIM table, zero entry included
  Table2<double> ZE, ZST, ZR, ZSN;        // (species, n): MeV, MeV/cm, cm, MeV/cm
  int NMAX = 0;                           // grid points in use: grid_points_in_use(opt.Tlim),
                                          // set where STG, SNG, RNG are sized
  Table2<double> STG, SNG, RNG;           // (species, k): MeV/cm, MeV/cm, cm
};

// Nuclear scattering tables of each pair (moving species s, component i):
// the rows of the pair's cross-section file and the same columns on the grid.
struct SCATTAB {
  Table2<std::string> SLFILE;             // (s, i): name of the pair's file
  Table2<std::string> SLPATH;             // (s, i): where it is: the run folder or the table cache
  Table2<int> NXS;                        // (s, i): rows kept, zero entry included
  PairTable<double> XE, XQ2, XQ3, XQ4, XQ5, XQ6;   // (s, i, n), n = 1..NXS
  // On the grid: XG2 in 1/cm, XG3..XG5 in MeV/cm, XG6 in cm2.
  PairTable<double> XG2, XG3, XG4, XG5, XG6;
};

// Per-energy tallies, kept per ion-energy bin k = 1..405 (bin k collects the
// damage of cascade branches started while the ion was at energies in
// (EBIN(k-1), EBIN(k)]) and per depth bin j = 1..105.
inline constexpr int NBIN = 405;
inline constexpr int NDEPTH = 105;

// What the histories add to. In the classic mode MODEL adds straight into
// the RESULTS of the energy (the running sums, in the order of the single
// stream); in the parallel mode each history adds into a TALLIES of its own,
// which the driver then adds to RESULTS in history order.
struct TALLIES {
  double NDTHIN = 0.0;                     // displacements within DTHIN
  std::array<double, NBIN + 1> VLFP{}, VTMEAN{}, VTPLAY{};
  std::array<long long, NBIN + 1> NFP{};   // Frenkel pairs by direct counting
  double TMEANSUM = 0.0, TPLAYSUM = 0.0, PATHSUM = 0.0;
  long long NTPKA = 0, NTCUT = 0;
  std::array<double, NDEPTH + 1> PRLFP{}, PRDC{};   // depth profiles

  // The ion-energy bins of the steps so far, lo..hi (none when lo > hi):
  // every addition to a bin is made at the bin of its step, so the bins
  // outside are still zero.
  int lo = NBIN + 1, hi = 0;
  void touch(int k) {
    if (k < lo) lo = k;
    if (k > hi) hi = k;
  }
};

// The bins are read at every step by every thread of the parallel mode
// while the merge adds to the sums, so they keep cache lines of their own.
struct RESULTS : TALLIES {
  alignas(64) std::array<double, NBIN + 1> EBIN{};   // upper bin edges, MeV
  int NEBIN = 200;                         // bins that span 0..T0
  double DZ = 0.0;                         // depth bin width, cm
  std::array<double, NDEPTH + 1> ZBIN{};   // depth bin edges, cm
  double DTHIN = 0.0;                      // radius of the near-entry sphere, cm
  alignas(64) double SQTHIN = 0.0;         // square sum of NDTHIN per history
  std::array<double, NBIN + 1> VLINT{};    // Lindhard vacancies by integration
  // The sums over the histories of the squares of their VLFP and NFP summed
  // over the bins, in bin NBIN (the whole energy range), which the report
  // reads; the other bins are not kept.
  std::array<double, NBIN + 1> SQLFP{}, SQNFP{};
  long long NINTERR = 0;
  TallySums more;   // the tallies beside the classic ones (common/history_tally.h)
};

// The moving atom: species KT (1 = the ion, 1 + k = an atom of component k),
// energy (MeV), momentum sqrt(2 M E) and its components, position (cm), the
// ion-energy bin of its branch, its generation and its id in the history.
struct MOVER {
  int KT = 1;
  double E = 0.0, P = 0.0;
  Vec3 p, r;
  int IDE = -1, GEN = 0, ID = 1;
};

// The recoils waiting to be followed, last in first out. A cache line of its
// own: the stores of the parallel mode's threads stand side by side, and
// NATOM changes at every push and pop. The entries are mapped as a cascade
// first reaches them (common/zeroed_buffer.h).
struct alignas(64) RECSTORE {
  struct Entry {
    double T = 0.0, P2 = 0.0;
    Vec3 p2, r;
    double ID = 0.0;   // the id, kept as a real
    int K = 0, GEN = 0, IDE = 0;
  };
  ZeroedBuffer<Entry> ATOM = ZeroedBuffer<Entry>(NATOM_MAX + 1);   // entries 1..NATOM_MAX
  int NATOM = 0;
};

}  // namespace orba
