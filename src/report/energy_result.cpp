/*
 * Turns the sums gathered over the histories of one initial energy into the numbers that are
 * reported. energy_result divides the sums by the number of histories, derives errors from the
 * sums of squares, and adds predictions, cross-sections, depth profiles and the table of lower
 * energies. When the extra tallies are on, tallies_of fills them in using the Frenkel pair total
 * computed just before. check_finite then goes through a finished result and stops the run at a
 * value that is infinite or not a number. Arrays of the input records are read from index 1, while
 * vectors filled with push_back start at 0.
 */
#include "report/energy_result.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "common/element_tables.h"
#include "common/fatal.h"
#include "common/sp.h"
#include "damage/damage_functions.h"
#include "stopping/energy_grid.h"

namespace orba {
namespace {

// The relative error (%) of a mean from the sum of squares of its history
// totals; 100 when the mean is 0.
double relative_error(double squares, double mean, double NHH) {
  // Catches an empty run as well as a zero mean, both of which would divide by zero below.
  if (mean == 0.0 || NHH <= 0.0) return 100.0;
  // The variance of the mean is (mean of squares - square of mean) / N. Two histories with totals
  // 1 and 3 give squares = 10 and mean = 2, so (5 - 4) / 2 = 0.5, and its root over 2 is 35.4 %.
  // Rounding can take the difference slightly below zero when the totals are nearly equal, where a
  // plain root would give NaN.
  return 100.0 * SQRT_GUARDED((squares / NHH - mean * mean) / NHH) / mean;
}

// The same formula in the units of the mean itself, not in percent: 0.707 for totals 1 and 3. With
// no histories it is 0, where relative_error returns 100.
double standard_error(double squares, double mean, double n) {
  return n > 0.0 ? SQRT_GUARDED((squares / n - mean * mean) / n) : 0.0;
}

// Builds the extra tallies from their sums. fp4 is the Frenkel pair total per history and serves
// as the denominator of the component shares; at zero the shares are 0.
EnergyResult::Tallies tallies_of(int NHH, const RUNOPT& opt, const MATERIAL& mat, const TallySums& t, double fp4) {
  EnergyResult::Tallies m;
  m.on = true;
  m.joint = opt.JOINT_MODE;
  const double nh = static_cast<double>(NHH);
  const auto mean = [&](double v) { return NHH > 0 ? v / nh : 0.0; };
  const auto measured = [&](double sum, double sq) {
    const double v = mean(sum);
    return EnergyResult::Measured{v, relative_error(sq, v, nh)};
  };

  // Frenkel pairs per component, and who displaced whom.
  m.movers.emplace_back(element_symbol(static_cast<int>(mat.Z1 + 0.001)));
  for (int k = 1; k <= mat.NCOMP; ++k) {
    EnergyResult::Component c;
    c.Z = mat.Z[k];
    c.A = mat.A[k];
    c.fp = measured(t.fp[k], t.fp_sq[k]);
    c.fp_corrected = measured(t.fpc[k], t.fpc_sq[k]);
    // In the joint modes the share is taken from the corrected count, otherwise from the plain
    // one.
    const double own = m.joint ? c.fp_corrected.value : c.fp.value;
    c.share = fp4 != 0.0 ? own / fp4 : 0.0;
    m.components.push_back(c);
    // The cast truncates, so the small addition keeps a charge stored as 25.9999 from becoming 25:
    // 26.0009 gives 26.
    const std::string symbol(element_symbol(static_cast<int>(mat.Z[k] + 0.001)));
    m.movers.push_back(symbol);
    m.struck.push_back(symbol);
  }
  // Row 1 is the ion and rows 2 to NCOMP + 1 are the components. After push_back, displaced_by[i]
  // therefore belongs to movers[i], and its columns follow `struck`.
  for (int s = 1; s <= mat.NCOMP + 1; ++s) {
    std::vector<double> row;
    for (int k = 1; k <= mat.NCOMP; ++k) row.push_back(mean(t.by[s][k]));
    m.displaced_by.push_back(row);
  }

  // The ion's stopping points.
  if (t.stops > 0.0) {
    // Averages go over the ions that stopped, not over NHH, since an ion without a stopping point
    // adds nothing to these sums.
    const double n = t.stops;
    const double u = t.u1 / n, u2 = t.u2 / n, u3 = t.u3 / n, u4 = t.u4 / n;
    // Depths 1 and 3 give u = 2, u2 = 5 and var = 1, so the error of the mean range is the root of
    // 1/2. Clamping at 0 absorbs rounding and keeps the root below valid.
    const double var = std::max(0.0, u2 - u * u);
    m.range_on = true;
    m.projected = {u, SQRT_GUARDED(var / n)};
    m.straggling = std::sqrt(var);
    // With a single ion, or with equal depths, the spread is zero and the skewness and kurtosis
    // would divide by it; they are then left out.
    m.moments_on = m.straggling > 0.0;
    if (m.moments_on) {
      // Converts moments about zero into moments about the mean. Depths 0, 0 and 3 give u = 1, u2
      // = 3, u3 = 9 and u4 = 27, hence var = 2, mu3 = 2 and mu4 = 6: a skewness of 0.707 and a
      // kurtosis of 1.5. The 3 of a normal distribution is not subtracted from the kurtosis.
      const double mu3 = u3 - 3.0 * u * u2 + 2.0 * u * u * u;
      const double mu4 = u4 - 4.0 * u * u3 + 6.0 * u * u * u2 - 3.0 * u * u * u * u;
      m.skewness = mu3 / (var * m.straggling);
      m.kurtosis = mu4 / (var * var);
    }
    const double r1 = t.rho1 / n, r2 = t.rho2 / n, r4 = t.rho4 / n;
    // The squared radial distance is shared by two transverse axes, so half of its mean is the
    // square of the spread along one axis.
    const double lateral = std::sqrt(r2 / 2.0);
    const double err_r2 = SQRT_GUARDED((r4 - r2 * r2) / n);
    // The error of a root is half the relative error of its argument: r2 = 8 with an error of 1.6
    // gives a lateral spread of 2 with an error of 0.5 * 2 * 1.6 / 8 = 0.2.
    m.lateral = {lateral, r2 > 0.0 ? 0.5 * lateral * err_r2 / r2 : 0.0};
    m.radial = {r1, SQRT_GUARDED((r2 - r1 * r1) / n)};
    m.behind = t.behind / n;
  }

  // The fine profiles.
  const FineProfiles::Binned b = t.profiles.binned();
  m.edges = b.edges;
  m.depth = t.depth;
  // The order of the pointers must match the kind index of the binned sums, since the loop pairs
  // them by position alone.
  EnergyResult::Profile* profiles[k_profile_kinds] = {&m.vacancies, &m.interstitials, &m.implanted};
  for (int c = 0; c < k_profile_kinds; ++c) {
    EnergyResult::Profile& p = *profiles[c];
    for (std::size_t i = 0; i < b.sum[c].size(); ++i) {
      const double v = mean(b.sum[c][i]);
      p.per_ion.push_back(v);
      p.error.push_back(standard_error(b.sq[c][i], v, nh));
    }
    const double below = mean(b.below[c]), beyond = mean(b.beyond[c]);
    p.below = {below, standard_error(b.below_sq[c], below, nh)};
    p.beyond = {beyond, standard_error(b.beyond_sq[c], beyond, nh)};
  }

  // The energy partition.
  m.electronic = measured(t.electronic, t.electronic_sq);
  m.damage = measured(t.damage, t.damage_sq);
  m.displaced = measured(t.displaced, t.displaced_sq);
  m.worst_balance = t.worst_balance;
  if (opt.JOINT_MODE) {
    m.Ed_eff = opt.Ed;
  } else {
    // The effective threshold is the harmonic mean weighted by the component fractions: equal
    // parts with thresholds 40 and 60 give 1 / (0.5/40 + 0.5/60) = 48, below the plain average of
    // 50.
    double inverse = 0.0;
    for (int k = 1; k <= mat.NCOMP; ++k) inverse += mat.c[k] / mat.Ed[k];
    m.Ed_eff = inverse > 0.0 ? 1.0 / inverse : 0.0;
  }
  // The NRT formula on the mean damage energy: 10 keV with a threshold of 40 eV gives 0.8 * 10000
  // / 80 = 100. The factor is constant, so the relative error carries over unchanged.
  m.nrt_of_damage = {m.Ed_eff > 0.0 ? 0.8 * m.damage.value / (2.0 * m.Ed_eff) : 0.0, m.damage.error_percent};

  // The ion's recoils: counts per ion, and W, the cumulative share of their
  // damage energy.
  m.spectrum_edges = t.edges;
  double total = 0.0;
  for (double v : t.spectrum_tdam) total += v;
  for (int k = 1; k <= mat.NCOMP; ++k) {
    std::vector<double> row;
    for (double v : t.spectrum[static_cast<std::size_t>(k)]) row.push_back(mean(v));
    m.spectrum.push_back(row);
  }
  double running = 0.0;
  for (std::size_t i = 0; i < t.spectrum_tdam.size(); ++i) {
    // Kept because the interpolation below needs the sum at the lower edge of the bin; W holds the
    // share up to the upper edge.
    const double before = running;
    running += t.spectrum_tdam[i];
    const double w = total > 0.0 ? running / total : 0.0;
    m.W.push_back(w);
    // T1/2: where W reaches 1/2, log-linear within its bin.
    if (total > 0.0 && !m.T_half_on && w >= 0.5) {
      // This is the first bin to reach one half, so w0 is below 0.5. With w0 = 0.3, w = 0.7 and
      // edges 100 and 1000, f is 0.5 and T_half is 100 * 10^0.5 = 316. The edges must be positive,
      // and there must be one more of them than bins.
      const double w0 = before / total;
      const double f = w > w0 ? (0.5 - w0) / (w - w0) : 1.0;
      const double lo = t.edges[i], hi = t.edges[i + 1];
      m.T_half = lo * std::pow(hi / lo, f);
      m.T_half_on = true;
    }
  }
  return m;
}

}  // namespace

double EnergyResult::per_nrt(double v) const { return RATIO_GUARDED(v, nrt); }

// Fills the result in dependency order: the bin totals come before their errors, and q.fp before
// the tallies that divide by it.
EnergyResult energy_result(double E0, int NHH, const RUNOPT& opt, const MATERIAL& mat, const STOPTAB& stop,
                           const SCATTAB& scat, const RESULTS& res) {
  EnergyResult q;
  q.E0 = E0;
  q.NHH = NHH;
  q.joint = opt.JOINT_MODE;
  q.arc = opt.ARC_MODE;
  q.multi = mat.NCOMP > 1;
  const double nh = static_cast<double>(NHH);
  // Means per history; nothing to divide when no history ran.
  auto per_history = [&](double v) { return NHH > 0 ? v / nh : 0.0; };

  // The index must be checked before use, because the range and cross-section tables are both read
  // at je.
  const int je = JE(E0);
  if (je <= 0 || je > NMAX) FATAL_CHECK(" JE ", 11111);
  q.range = stop.RNG(1, je);

  // Means per history of the bins, and their totals.
  std::array<double, NBIN + 1> VLFP{};
  // VLFP is kept per bin for the table of lower energies further down. VLINT is added undivided,
  // both here and there, unlike the sums over histories beside it.
  for (int k = 1; k <= NBIN; ++k) {
    VLFP[k] = per_history(res.VLFP[k]);
    q.lfp += VLFP[k];
    q.tmean_vac += per_history(res.VTMEAN[k]);
    q.tplay_vac += per_history(res.VTPLAY[k]);
    q.lint += res.VLINT[k];
    q.fp += per_history(static_cast<double>(res.NFP[k]));
  }
  q.Tmean = per_history(res.TMEANSUM);
  q.Tplay = per_history(res.TPLAYSUM);
  q.path = per_history(res.PATHSUM);
  const double NDTHIN = per_history(res.NDTHIN);
  // The last element of the squares is the one that goes with a total over all NBIN bins.
  q.err_lfp = relative_error(res.SQLFP[NBIN], q.lfp, nh);
  q.err_fp = relative_error(res.SQNFP[NBIN], q.fp, nh);

  // Predictions.
  for (int j = 1; j <= mat.NCOMP; ++j) {
    double last = 0.0;
    // Both functions return the number of displacements and leave the damage energy in `last`, so
    // `last` is read only after the call. The two sums are weighted by the component fractions.
    q.nrt += mat.c[j] * (q.joint ? NRT_ED(mat, opt, 1, E0, last) : NRT_COMPONENT(mat, 1, j, E0, last));
    q.tdam += mat.c[j] * last;
  }
  if (q.arc) q.arc_number = ARC_DPA_NUMBER(mat, opt, 1, E0);
  if (q.multi) {
    for (int j = 1; j <= mat.NCOMP; ++j) {
      const TdamCoef c = LINDHARD_COEF(mat.Z1, mat.Z[j], mat.A1, mat.A[j]);
      q.pure += mat.c[j] * NRT_PURE(mat.Ed[j], c.c_lin, c.c_34, c.c_16, E0);
    }
  }

  // Displacement cross-sections, barn.
  const double to_barn = sp(1e24F);
  // XG2 divided by the atom density n0 is a cross-section per atom in cm2: 85 over 8.5e22 is 1e-21
  // cm2, or 1000 barn. The component values are stored without their fractions, so they do not add
  // up to xs_lind.
  double weighted = 0.0;
  for (int j = 1; j <= mat.NCOMP; ++j) {
    weighted += mat.c[j] * scat.XG2(1, j, je) / mat.n0;
    q.xs_components.push_back(scat.XG2(1, j, je) / (mat.n0 * sp(1e-24F)));
  }
  q.xs_lind = to_barn * weighted;
  // Displacements in a thin layer divided by its atoms per cm2: 8.5e-5 per history in 1e-6 cm at a
  // density of 8.5e22 gives 1e-21 cm2, or 1000 barn.
  q.xs_dc = res.DTHIN > 0.0 ? to_barn * NDTHIN / (res.DTHIN * mat.n0) : 0.0;
  // A run without histories has NDTHIN = 0 and takes the 100 here, so the division by nh is not
  // reached.
  q.err_dc = q.xs_dc == 0.0 || NDTHIN == 0.0
                 ? 100.0
                 : 100.0 * SQRT_GUARDED((res.SQTHIN / nh - NDTHIN * NDTHIN) / nh) / NDTHIN;
  q.fp_modified = 0.8 * q.fp;
  q.xs_dc_modified = 0.8 * q.xs_dc;
  q.interrupted = res.NINTERR;
  q.cut_percent =
      res.NTPKA == 0 ? 0.0 : 100.0 * static_cast<double>(res.NTCUT) / static_cast<double>(res.NTPKA);

  // Depth profiles, in dpa per unit fluence: the report runs to two bins
  // past the last non-empty Lindhard bin.
  q.profiles = !q.joint;
  if (q.profiles) {
    // The number of atoms per cm2 in one depth bin; dividing displacements per ion by it gives
    // displacements per atom at unit fluence.
    const double scale = mat.n0 * res.DZ;
    q.profile_scale = scale;
    q.depth.assign(res.ZBIN.begin(), res.ZBIN.end());
    q.lindhard.assign(NDEPTH + 1, 0.0);
    q.direct.assign(NDEPTH + 1, 0.0);
    int last = 0;
    for (int k = 1; k <= NDEPTH; ++k) {
      q.lindhard[k] = NHH > 0 && scale > 0.0 ? res.PRLFP[k] / (nh * scale) : 0.0;
      q.direct[k] = NHH > 0 && scale > 0.0 ? res.PRDC[k] / (nh * scale) : 0.0;
      q.sum_lindhard += q.lindhard[k];
      q.sum_direct += q.direct[k];
      if (q.lindhard[k] != 0.0) last = k;
    }
    // The two extra bins are added only if both fit: last = NDEPTH - 1 stays as it is, and an
    // empty Lindhard profile spans all NDEPTH bins. The direct profile is plotted over the same
    // length, while its sum covers every bin.
    q.n_profile = last == 0 ? NDEPTH : (last <= NDEPTH - 2 ? last + 2 : last);
    // Cleared only after the sum and `last` have been taken, so bin 1 is plotted as zero but still
    // counts in sum_lindhard.
    q.lindhard[1] = 0.0;
  }

  if (res.more.on) q.more = tallies_of(NHH, opt, mat, res.more, q.fp);

  // Vacancies at lower primary energies, from the same histories.
  if (!q.joint) {
    // Running sums from the lowest bin upward, so row k holds the total of bins 1 to k. NEBIN + 1
    // must not exceed NBIN, the last index of VLFP.
    double s2 = 0.0, s3 = 0.0, s4 = 0.0;
    for (int k = 1; k <= res.NEBIN + 1; ++k) {
      s2 += VLFP[k];
      s3 += res.VLINT[k];
      s4 += per_history(static_cast<double>(res.NFP[k]));
      // The first bin starts at zero energy: edges 0.1 and 0.3 give the centres 0.05 and 0.2.
      const double centre = k == 1 ? 0.5 * res.EBIN[1] : 0.5 * (res.EBIN[k - 1] + res.EBIN[k]);
      q.lower.push_back({centre, s2, s3, s4});
    }
  }
  return q;
}

// Has to run before this energy is reported, since its message says that only the energies before
// it are written. Values are tested in a fixed order and the message names the first one that
// fails.
void check_finite(const EnergyResult& q) {
  const auto check = [&q](double v, const std::string& what) {
    if (std::isfinite(v)) return;
    char e0[32];
    std::snprintf(e0, sizeof e0, "%.6g", q.E0);
    fatal_stop({" The " + what + " at the initial energy " + e0 + " MeV is " + (std::isnan(v) ? "not a number" : "infinite") +
                    ": it cannot be reported.",
                " The run stops before the report of this energy; the energies before it are written."});
  };
  const std::pair<double, const char*> named[] = {
      {q.nrt, "NRT prediction (1)"},
      {q.lfp, "number of vacancies (Lindhard, free path) (2)"},
      {q.lint, "number of vacancies (Lindhard, integration) (3)"},
      {q.fp, "number of Frenkel pairs (direct counting) (4)"},
      {q.pure, "NRT number of the pure components (5)"},
      {q.xs_lind, "displacement cross-section (Lindhard) (6)"},
      {q.xs_dc, "displacement cross-section (direct counting) (7)"},
      {q.tdam, "damage energy (8)"},
      {q.arc_number, "arc-dpa number (9)"},
      {q.err_lfp, "error of (2)"},
      {q.err_fp, "error of (4)"},
      {q.err_dc, "error of (7)"},
      {q.fp_modified, "modified counting"},
      {q.xs_dc_modified, "modified displacement cross-section"},
      {q.tmean_vac, "number of vacancies from Tmean"},
      {q.tplay_vac, "number of vacancies from Tplay"},
      {q.Tmean, "mean transfer Tmean"},
      {q.Tplay, "mean transfer Tplay"},
      {q.range, "path of the stopping table"},
      {q.path, "mean path of the ion"},
      {q.cut_percent, "share of cut transfers"},
      {q.profile_scale, "scale of the depth profiles"},
      {q.sum_lindhard, "sum of the Lindhard depth profile"},
      {q.sum_direct, "sum of the direct-counting depth profile"},
  };
  for (const auto& [v, what] : named) check(v, what);
  for (std::size_t i = 0; i < q.xs_components.size(); ++i) {
    check(q.xs_components[i], "displacement cross-section (6) of component " + std::to_string(i + 1));
  }
  // The loop runs over `depth` and indexes the other two with the same k, so all three need the
  // same length. They stay empty in the joint modes.
  for (std::size_t k = 0; k < q.depth.size(); ++k) {
    check(q.depth[k], "depth of profile bin " + std::to_string(k));
    check(q.lindhard[k], "Lindhard depth profile in bin " + std::to_string(k));
    check(q.direct[k], "direct-counting depth profile in bin " + std::to_string(k));
  }
  for (const EnergyResult::LowerEnergy& l : q.lower) {
    check(l.E, "energy of a row of the table of lower energies");
    check(l.lfp, "vacancies (2) of the table of lower energies");
    check(l.lint, "vacancies (3) of the table of lower energies");
    check(l.fp, "Frenkel pairs (4) of the table of lower energies");
  }

  // The tallies of results.json, which would otherwise be written as null
  // (a missing value) in place of a number that went wrong.
  const EnergyResult::Tallies& t = q.more;
  if (!t.on) return;
  const auto measured = [&](const EnergyResult::Measured& m, const std::string& what) {
    check(m.value, what);
    check(m.error_percent, "error of the " + what);
  };
  const auto spread = [&](const EnergyResult::Spread& m, const std::string& what) {
    check(m.value, what);
    check(m.error, "error of the " + what);
  };
  const auto each = [&](const std::vector<double>& v, const std::string& what) {
    for (std::size_t i = 0; i < v.size(); ++i) check(v[i], what + " " + std::to_string(i + 1));
  };
  for (std::size_t k = 0; k < t.components.size(); ++k) {
    const std::string c = " of component " + std::to_string(k + 1);
    measured(t.components[k].fp, "Frenkel pairs" + c);
    // Only the joint modes use the corrected count for the share, so it is tested only there.
    if (t.joint) measured(t.components[k].fp_corrected, "corrected Frenkel pairs" + c);
    check(t.components[k].share, "share of the Frenkel pairs" + c);
  }
  for (std::size_t m = 0; m < t.displaced_by.size(); ++m) {
    each(t.displaced_by[m], "displacements by mover " + std::to_string(m + 1) + " of component");
  }
  if (t.range_on) {
    spread(t.projected, "mean projected range");
    check(t.straggling, "range straggling");
    // The conditions here repeat those under which tallies_of fills the fields, so values that
    // were not computed are not tested.
    if (t.moments_on) {
      check(t.skewness, "range skewness");
      check(t.kurtosis, "range kurtosis");
    }
    spread(t.lateral, "lateral spread of the range");
    spread(t.radial, "radial spread of the range");
    check(t.behind, "share of ions behind the entry plane");
  }
  each(t.edges, "edge of the fine profiles");
  // The pairs hold pointers, so the profile vectors are not copied for the loop.
  for (const auto& [p, name] : {std::pair{&t.vacancies, "vacancies"}, std::pair{&t.interstitials, "interstitials"},
                                std::pair{&t.implanted, "implanted ions"}}) {
    each(p->per_ion, std::string("fine profile of the ") + name + " in bin");
    each(p->error, std::string("error of the fine profile of the ") + name + " in bin");
    if (t.depth) {
      spread(p->below, std::string(name) + " below the fine profile");
      spread(p->beyond, std::string(name) + " beyond the fine profile");
    }
  }
  measured(t.electronic, "energy lost to electrons");
  measured(t.damage, "damage energy");
  measured(t.displaced, "energy given to displaced atoms");
  measured(t.nrt_of_damage, "NRT number of the damage energy");
  each(t.spectrum_edges, "edge of the recoil spectrum");
  for (std::size_t k = 0; k < t.spectrum.size(); ++k) {
    each(t.spectrum[k], "recoil spectrum of component " + std::to_string(k + 1) + " in bin");
  }
  each(t.W, "weighted recoil share W in bin");
  if (t.T_half_on) check(t.T_half, "median recoil energy T1/2");
}

}  // namespace orba
