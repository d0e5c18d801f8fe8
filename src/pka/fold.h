#pragma once
// The fold of a PKA spectrum with the displacement numbers of its species:
// dpa = sum over species j and bins b of R_jb nu_jb, nu_jb the average of
// nu_j over the bin (integrated over the bin with the rate spread evenly in
// T, not taken at its centre). For the NRT and arc-dpa numbers nu is the
// exact formula of the species' convention; for the direct count it is
// s_j + N_FP(T), s_j = 1 for an atom knocked from a lattice site (its own
// vacancy and interstitial) and 0 for an emitted particle or the ion, N_FP
// the damage function's count: linear in T between its first two points
// (from Ed), above them N_FP / L linear in ln T times L, L = 0.8 Tdam/(2Ed)
// the smooth NRT shape of the species; above the last point the last ratio
// N_FP / L times L. Below Ed nu is 0.
//
// Three one-sigma errors come with each rate:
//  - statistical: from the errors of the damage function's points (the fold
//    is linear in them) and from the errors of the spectrum's bins (taken as
//    independent), in quadrature; both parts are kept apart as well;
//  - interpolation: each inner point of the damage function left out in
//    turn, the changes of the rate summed in quadrature (a bound rather than
//    an estimate: a point left out doubles the spacing there);
//  - binning: half the change of the rate when the rate in every bin is
//    spread evenly in ln T instead of T (a bin from 0 spread over its top
//    three decades), summed over the bins.
#include <cstdint>
#include <string>
#include <vector>

#include "pka/nrt_convention.h"
#include "pka/pka_rates.h"

namespace orba {

// The Frenkel pairs of a damage function by struck component of the target:
// per point the mean per history, its one-sigma error, and the sums over the
// histories of one history's count and of its square.
struct DamageComponent {
  std::string symbol;           // "Fe"
  int Z = 0;
  double A_amu = 0.0;
  std::vector<double> N, sigma, sum, square_sum;
};

// N_FP(T) of one moving species in one target, on a grid from Ed up.
struct DamageFunction {
  std::string species;          // "Fe56"
  int Z = 0;
  double A_amu = 0.0;
  std::string target;           // the target's description, as the input gives it
  double Ed = 0.0;              // MeV
  std::string model, mode;      // the damage model and the mode of the histories
  std::uint64_t seed = 0;
  std::vector<double> T;        // MeV, increasing, T[0] = Ed
  std::vector<double> N, sigma; // Frenkel pairs per history and its one-sigma error
  std::vector<double> nrt, arc, tdam;   // of the species' convention at T; Tdam in keV
  std::vector<std::int64_t> histories;
  // Per point the sums over its histories of one history's count and of its
  // square (integers, exact in doubles): what a top-up adds to. Empty in a
  // file saved without them, which can be folded but not topped up.
  std::vector<double> sum, square_sum;
  std::vector<DamageComponent> components;   // empty in a file saved without them
};

// The mean per history and its one-sigma error from n histories' sum and
// square sum: sqrt((square/n - mean^2)/n), 0 for a negative rounding.
void mean_and_error(std::int64_t n, double sum, double square, double& mean, double& sigma);

// One species of the fold: how its NRT and arc numbers are computed, and its
// damage function (null: none).
struct FoldSpeciesInput {
  std::string name;             // matches SpectrumSpecies::name
  SpeciesRole role = SpeciesRole::lattice;
  SpeciesDamage damage;
  const DamageFunction* function = nullptr;
  bool neglected = false;       // named by --neglect
};

struct FoldRequest {
  NrtSteps steps = NrtSteps::tdam;
  LindhardK k = LindhardK::classic;
  double n0 = 0.0;              // atoms per cm3, for rates per cm3 per second
  bool direct = true;           // the direct count is wanted: a species without a
                                // damage function that carries more than 1 % of
                                // the NRT rate is refused unless neglected
  std::string spectrum_files;   // for messages
};

struct FoldValue {
  double value = 0.0, statistical = 0.0, interpolation = 0.0, binning = 0.0;
  // The two parts of `statistical`, in quadrature: from the damage
  // functions' points and from the spectrum's errors.
  double statistical_df = 0.0, statistical_spectrum = 0.0;
};

// The direct count of a species (or of all) by struck component: the
// component's Frenkel pairs, with the PKA's own vacancy on the component of
// its element.
struct FoldComponent {
  std::string symbol;
  int Z = 0;
  double A_amu = 0.0;
  FoldValue direct;             // value and statistical errors only
};

struct FoldSpeciesResult {
  std::string name;
  int Z = 0;
  double A_amu = 0.0;
  SpeciesRole role = SpeciesRole::lattice;
  double pka_rate = 0.0;        // in the fold's unit
  double share = 0.0;           // of the total damage (direct when complete, else NRT)
  FoldValue nrt, arc, direct;
  bool has_arc = false, has_direct = false;
  std::vector<FoldComponent> components;   // with a damage function that has them
  bool own_site_unassigned = false;        // a lattice species of no component's element
};

struct FoldResult {
  NrtSteps steps = NrtSteps::tdam;
  LindhardK k = LindhardK::classic;
  std::string unit;             // "per second" or "per source particle"
  std::vector<FoldSpeciesResult> species;
  FoldValue nrt, arc, direct;
  bool has_arc = false;
  std::vector<FoldComponent> components;   // the species' components summed
  bool direct_complete = false; // every species with damage has a damage function
  std::string share_of;         // "direct" or "nrt": what the shares and W are of
  double efficiency = 0.0, efficiency_statistical = 0.0;
  double efficiency_statistical_df = 0.0, efficiency_statistical_spectrum = 0.0;
  std::vector<double> W_T, W_share;   // W at the bin edges (MeV)
  double T_half = 0.0;          // MeV
  double He_appm = 0.0, H_appm = 0.0;   // per second (or per source particle)
  double He_appm_per_dpa_nrt = 0.0, H_appm_per_dpa_nrt = 0.0;
  double He_appm_per_dpa_direct = 0.0, H_appm_per_dpa_direct = 0.0;
  // Diagnostics.
  double share_above_grid = 0.0;      // of the NRT rate, in energies above the damage functions
  double share_below_Ed = 0.0;        // of the PKA rate, in energies below Ed
  std::vector<std::string> missing;   // species with no damage function
  std::vector<double> missing_share;  // their shares of the NRT rate
  std::vector<std::string> notes;
};

// The fold. Each species of the spectrum needs an entry of `inputs` of its
// name and role; species of one name and role from several files are one
// species.
FoldResult fold_spectrum(const PkaSpectrum& spectrum, const std::vector<FoldSpeciesInput>& inputs,
                         const FoldRequest& request);

// The factor that turns the spectrum's rates into the fold's unit (1/n0 for
// rates per cm3, the source rate for rates per source particle when it is
// given), and the unit's name.
double fold_rate_factor(const PkaSpectrum& spectrum, const FoldRequest& request, std::string& unit);

// The average of the direct count nu = s + N_FP over [a, b] (MeV) with the
// rate spread evenly in T, from the damage function's points: used by the
// fold, and by the allocation of histories (the weight of each point in
// `weights`, so that the average is s_part + sum weights[k] N[k]).
double direct_bin_average(const DamageFunction& f, const SpeciesDamage& d, double s, double a, double b,
                          std::vector<double>* weights = nullptr);

// The average of the NRT (arc = false) or arc-dpa number over [a, b] (MeV).
double formula_bin_average(const SpeciesDamage& d, bool arc, double a, double b);

}  // namespace orba
