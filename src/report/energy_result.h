#pragma once
// The result of one initial energy as a value: the tallies of its histories
// turned into means per primary ion with their errors, the NRT, Lindhard and
// arc-dpa predictions, the displacement cross-sections, the paths, the depth
// profiles in dpa per unit fluence and the vacancies at lower energies.
// Computed once from the run's records; the text report, the table files and
// results.json are written from it.
#include <string>
#include <vector>

#include "common/records.h"

namespace orba {

struct EnergyResult {
  double E0 = 0.0;        // initial energy, MeV
  int NHH = 0;            // histories run
  bool joint = false;     // a joint mode (BCA-MD or BCA + arc-dpa)
  bool arc = false;       // BCA + arc-dpa
  bool multi = false;     // more than one target component

  // The numbered quantities, per primary ion.
  double nrt = 0.0;       // (1) NRT prediction
  double lfp = 0.0;       // (2) vacancies, Lindhard partition along the free paths
  double lint = 0.0;      // (3) vacancies, Lindhard partition by integration
  double fp = 0.0;        // (4) Frenkel pairs by direct counting
  double pure = 0.0;      // (5) NRT for the pure components, weighted
  double xs_lind = 0.0;   // (6) displacement cross-section (Lindhard), barn
  double xs_dc = 0.0;     // (7) displacement cross-section (direct counting), barn
  double tdam = 0.0;      // (8) damage energy from the NRT formula, keV
  double arc_number = 0.0;   // (9) displacements by the arc-dpa formula
  double err_lfp = 0.0, err_fp = 0.0, err_dc = 0.0;   // relative errors of (2), (4), (7), %
  double fp_modified = 0.0;      // the modified counting: 0.8 times (4)
  double xs_dc_modified = 0.0;   // and 0.8 times (7), barn
  double tmean_vac = 0.0, tplay_vac = 0.0;   // vacancies from the Tmean and Tplay estimates
  std::vector<double> xs_components;   // (6) of each component, barn

  // Mean transfers, paths and sampler counts.
  double Tmean = 0.0, Tplay = 0.0;   // MeV per primary ion
  double range = 0.0;                // path of the stopping table at E0, cm
  double path = 0.0;                 // mean total path of the ion as followed, cm
  long long interrupted = 0;         // histories cut short by MODEL
  double cut_percent = 0.0;          // share of sampled transfers that were cut, %

  // Depth profiles (not in the joint modes): bins 1..n of the depth edges
  // ZBIN (cm) and the two profiles in dpa per unit fluence (dpa cm^2), each
  // array with an unused element 0. The first Lindhard bin is reported as 0
  // and counted in its sum.
  bool profiles = false;
  int n_profile = 0;
  double profile_scale = 0.0;        // n0 * DZ, the dpa of one displacement per cm^2 of the bin
  std::vector<double> depth, lindhard, direct;
  double sum_lindhard = 0.0, sum_direct = 0.0;   // Sum(Y), dpa cm^2

  // Vacancies (2), (3), (4) of primaries of lower energy, from the same
  // histories: the centre of each ion-energy bin and the sums up to it.
  struct LowerEnergy {
    double E = 0.0, lfp = 0.0, lint = 0.0, fp = 0.0;
  };
  std::vector<LowerEnergy> lower;

  // The tallies beside the classic ones (results.json only); `on` when the
  // run kept them. Means are per primary ion; "error" is the absolute
  // standard error of a mean, "error_percent" the relative one.
  struct Measured {
    double value = 0.0, error_percent = 100.0;
  };
  struct Spread {
    double value = 0.0, error = 0.0;
  };
  struct Component {
    double Z = 0.0, A = 0.0;
    Measured fp;             // displacements of atoms of the component
    Measured fp_corrected;   // the corrected count, joint modes
    double share = 0.0;      // fp over (4)
  };
  struct Profile {
    std::vector<double> per_ion, error;
    Spread below, beyond;    // with a depth: the points below 0 and beyond the last edge
  };
  struct Tallies {
    bool on = false;
    bool joint = false;
    bool depth = false;      // the profiles cover a given depth
    std::vector<Component> components;
    std::vector<std::string> movers, struck;   // symbols: the ion first, then the components
    std::vector<std::vector<double>> displaced_by;   // [mover][struck], per ion
    // The ion's stopping points (range_on: some stopped).
    bool range_on = false;
    Spread projected;
    double straggling = 0.0, skewness = 0.0, kurtosis = 0.0;
    bool moments_on = false;   // straggling > 0
    Spread lateral, radial;
    double behind = 0.0;
    // Fine profiles along the entry direction.
    std::vector<double> edges;
    Profile vacancies, interstitials, implanted;
    // Energy partition, MeV per ion.
    Measured electronic, damage, displaced;
    double Ed_eff = 0.0;             // MeV
    Measured nrt_of_damage;
    double worst_balance = 0.0;      // largest |damage - atomic parts| of a history, MeV
    // The ion's recoils.
    std::vector<double> spectrum_edges;              // MeV
    std::vector<std::vector<double>> spectrum;       // [component][bin], per ion
    std::vector<double> W;                           // at the upper edge of each bin
    bool T_half_on = false;
    double T_half = 0.0;                             // MeV
  };
  Tallies more;

  // The ratio of a quantity to the NRT prediction (1), as the reports give it.
  double per_nrt(double v) const;
};

// Every number of the result is finite; a NaN or an infinity, which no
// printed field or JSON number can hold, is a fatal stop that names the
// quantity and the energy, before anything of the energy is written.
void check_finite(const EnergyResult& q);

// E0 in MeV; NHH the histories run. An energy that ran no history (NHH <= 0)
// gives zero means with 100 % errors. Nothing of the records is changed.
EnergyResult energy_result(double E0, int NHH, const RUNOPT& opt, const MATERIAL& mat, const STOPTAB& stop,
                           const SCATTAB& scat, const RESULTS& res);

}  // namespace orba
