#include "report/energy_result.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "common/fatal.h"
#include "common/sp.h"
#include "damage/damage_functions.h"
#include "stopping/energy_grid.h"

namespace orba {
namespace {

// The relative error (%) of a mean from the sum of squares of its history
// totals; 100 when the mean is 0.
double relative_error(double squares, double mean, double NHH) {
  if (mean == 0.0 || NHH <= 0.0) return 100.0;
  return 100.0 * SQRT_GUARDED((squares / NHH - mean * mean) / NHH) / mean;
}

}  // namespace

double EnergyResult::per_nrt(double v) const { return RATIO_GUARDED(v, nrt); }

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

  const int je = JE(E0);
  if (je <= 0 || je > NMAX) FATAL_CHECK(" JE ", 11111);
  q.range = stop.RNG(1, je);

  // Means per history of the bins, and their totals.
  std::array<double, NBIN + 1> VLFP{};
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
  q.err_lfp = relative_error(res.SQLFP[NBIN], q.lfp, nh);
  q.err_fp = relative_error(res.SQNFP[NBIN], q.fp, nh);

  // Predictions.
  for (int j = 1; j <= mat.NCOMP; ++j) {
    double last = 0.0;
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
  double weighted = 0.0;
  for (int j = 1; j <= mat.NCOMP; ++j) {
    weighted += mat.c[j] * scat.XG2(1, j, je) / mat.n0;
    q.xs_components.push_back(scat.XG2(1, j, je) / (mat.n0 * sp(1e-24F)));
  }
  q.xs_lind = to_barn * weighted;
  q.xs_dc = res.DTHIN > 0.0 ? to_barn * NDTHIN / (res.DTHIN * mat.n0) : 0.0;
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
    q.n_profile = last == 0 ? NDEPTH : (last <= NDEPTH - 2 ? last + 2 : last);
    q.lindhard[1] = 0.0;
  }

  // Vacancies at lower primary energies, from the same histories.
  if (!q.joint) {
    double s2 = 0.0, s3 = 0.0, s4 = 0.0;
    for (int k = 1; k <= res.NEBIN + 1; ++k) {
      s2 += VLFP[k];
      s3 += res.VLINT[k];
      s4 += per_history(static_cast<double>(res.NFP[k]));
      const double centre = k == 1 ? 0.5 * res.EBIN[1] : 0.5 * (res.EBIN[k - 1] + res.EBIN[k]);
      q.lower.push_back({centre, s2, s3, s4});
    }
  }
  return q;
}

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
}

}  // namespace orba
