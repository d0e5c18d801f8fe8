/*
 * Folds a PKA spectrum, given as rates in energy bins, with the damage models of its species, and
 * gives the damage rates by NRT, by arc and by direct count with their errors. bin_quadrature
 * supplies the energies and weights of a bin; formula_average and direct_average turn them into a
 * mean number per PKA, which fold_spectrum multiplies by the bin's rate and sums. The direct mean
 * is linear in the tabulated values N, so its weights on the points also carry the errors of the
 * points. fold_spectrum sums the species first, then the totals, and after them the shares, the
 * efficiency and W(T), which divide by the totals.
 */
#include "pka/fold.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "common/fatal.h"

namespace orba {

namespace {

// Gauss-Legendre nodes and weights of 6 points on [-1, 1].
constexpr double k_gl_x[6] = {-0.9324695142031521, -0.6612093864662645, -0.2386191860831969,
                              0.2386191860831969,  0.6612093864662645,  0.9324695142031521};
// The weights add up to 2, the length of [-1, 1], so that half the width of a piece times their
// sum is the width of the piece.
constexpr double k_gl_w[6] = {0.1713244923791704, 0.3607615730481386, 0.4679139345726910,
                              0.4679139345726910, 0.3607615730481386, 0.1713244923791704};

// How the rate of a bin is spread over it.
enum class Shape { flat_T, flat_lnT };

// The lowest energy of a bin from 0 when its rate is spread evenly in ln T:
// three decades below its top.
constexpr double k_log_floor = 1e-3;

// Calls add(T, w) at the quadrature points of [a, b] so that sum w f(T) is
// the average of f over the bin with the given shape; the breaks are points
// in (a, b) where f has a step or a kink. Pieces are at most a factor 2 wide
// in T, and a piece from 0 is cut in halves down to 2^-40 of its top.
template <class Add>
void bin_quadrature(double a, double b, std::vector<double> breaks, Shape shape, Add&& add) {
  double lo = a;
  // ln T has no finite start at 0, so the bin is cut off there: a bin from 0 to 100 is treated as
  // 0.1 to 100, and nothing below 0.1 is sampled.
  if (shape == Shape::flat_lnT && lo <= 0.0) lo = b * k_log_floor;
  // Makes the weights of the whole bin sum to 1: the integral of 1 over the bin is b - a, that of
  // 1/T is ln(b/lo). The bin must have a width above 0, or this divides by zero.
  const double norm = shape == Shape::flat_T ? 1.0 / (b - a) : 1.0 / std::log(b / lo);
  std::vector<double> pts{lo};
  std::sort(breaks.begin(), breaks.end());
  // Breaks at or outside the ends are dropped, so callers may pass the whole table. A repeated
  // break gives a piece of zero width, whose weights are 0.
  for (double x : breaks)
    if (x > lo && x < b) pts.push_back(x);
  pts.push_back(b);
  auto piece = [&](double p, double q) {
    const double half = 0.5 * (q - p), mid = 0.5 * (p + q);
    for (int i = 0; i < 6; ++i) {
      const double T = mid + half * k_gl_x[i];
      const double density = shape == Shape::flat_T ? 1.0 : 1.0 / T;
      add(T, norm * half * k_gl_w[i] * density);
    }
  };
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const double p = pts[i], q = pts[i + 1];
    // Reached with the flat_T shape for a bin from 0, as flat_lnT has raised its start already.
    // The ratio q/p below would be infinite, hence the halving: for q = 100 the pieces are 50 to
    // 100, 25 to 50 and so on, then one last piece down to 0. The Gauss points lie inside a piece,
    // so T = 0 itself is not evaluated.
    if (p <= 0.0) {
      double top = q;
      for (int k = 0; k < 40; ++k) {
        piece(0.5 * top, top);
        top *= 0.5;
      }
      piece(0.0, top);
      continue;
    }
    // The number of pieces of equal ratio r, at most 2. From 10 to 50, log2(5) = 2.32 gives n = 3
    // and r = 1.71, with cuts near 17.1 and 29.2. The 1e-12 keeps rounding from adding a piece
    // when q/p is a power of 2.
    const int n = std::max(1, static_cast<int>(std::ceil(std::log2(q / p) - 1e-12)));
    const double r = std::pow(q / p, 1.0 / n);
    double x = p;
    for (int k = 0; k < n; ++k) {
      // The last piece ends at q itself, so that the rounding of repeated products leaves no gap
      // or overlap before the next break.
      const double y = k + 1 == n ? q : x * r;
      piece(x, y);
      x = y;
    }
  }
}

// The interpolant of a damage function on the points `grid` (indices into
// f.T, increasing): N(T) = c0 N[k0] + c1 N[k1].
struct Basis {
  // An index of -1 marks a term that takes no part; both at -1 mean that T lies below the first
  // point, where the direct count is 0.
  int k0 = -1, k1 = -1;
  double c0 = 0.0, c1 = 0.0;
};

// Returns the interpolant as weights instead of a value, so that the same weights serve N, the
// components' N and their errors. `grid` may omit points of f.T, but its entries must increase.
Basis basis_at(const DamageFunction& f, const SpeciesDamage& d, const std::vector<int>& grid, double T) {
  Basis b;
  const std::size_t n = grid.size();
  if (n == 0 || T < f.T[static_cast<std::size_t>(grid[0])]) return b;
  // With a single point its value is scaled by the ratio of nrt_linear at T and at the point, as
  // above the last point of a longer grid.
  if (n == 1) {
    b.k0 = grid[0];
    b.c0 = d.nrt_linear(T) / d.nrt_linear(f.T[static_cast<std::size_t>(grid[0])]);
    return b;
  }
  auto Tg = [&](std::size_t i) { return f.T[static_cast<std::size_t>(grid[i])]; };
  // Beyond the table the last value grows in proportion to nrt_linear. This keeps the interpolant
  // continuous, as the ratio is 1 at the last point.
  if (T >= Tg(n - 1)) {
    b.k1 = grid[n - 1];
    b.c1 = d.nrt_linear(T) / d.nrt_linear(Tg(n - 1));
    return b;
  }
  // Finds the interval with Tg(i) <= T < Tg(i + 1). The bound i + 2 < n stops at the last
  // interval, so that i + 1 stays a valid index.
  std::size_t i = 0;
  while (i + 2 < n && T >= Tg(i + 1)) ++i;
  b.k0 = grid[i];
  b.k1 = grid[i + 1];
  const double lo = Tg(i), hi = Tg(i + 1);
  // The first interval is linear in T: between 20 and 60, T = 30 gives u = 0.25 and the weights
  // 0.75 and 0.25. The later ones interpolate the ratio N/nrt_linear linearly in ln T and multiply
  // it by nrt_linear(T). Both forms give back N at the points, so they join without a step.
  if (i == 0) {
    const double u = (T - lo) / (hi - lo);
    b.c0 = 1.0 - u;
    b.c1 = u;
  } else {
    const double u = std::log(T / lo) / std::log(hi / lo);
    const double L = d.nrt_linear(T);
    b.c0 = (1.0 - u) * L / d.nrt_linear(lo);
    b.c1 = u * L / d.nrt_linear(hi);
  }
  return b;
}

std::vector<int> all_points(const DamageFunction& f) {
  std::vector<int> g(f.T.size());
  for (std::size_t i = 0; i < g.size(); ++i) g[i] = static_cast<int>(i);
  return g;
}

// The average of s + N over [a, b] as weights on the points, and the share
// of the bin at or above the first point (which s multiplies) in `above`.
double direct_average(const DamageFunction& f, const SpeciesDamage& d, const std::vector<int>& grid, double s,
                      double a, double b, Shape shape, std::vector<double>& w, double* above_out = nullptr) {
  // Sized by the full table and not by `grid`: a point left out keeps the weight 0, and the
  // indices still match f.N and the components.
  w.assign(f.T.size(), 0.0);
  std::vector<double> breaks;
  // The interpolant has kinks at the points, and s + N starts with a step at the first one.
  // Cutting there keeps `above` right: for a bin from 0 to 100 with the first point at 20 and the
  // flat_T shape it is 0.8.
  for (int k : grid) breaks.push_back(f.T[static_cast<std::size_t>(k)]);
  double above = 0.0;
  bin_quadrature(a, b, breaks, shape, [&](double T, double wt) {
    const Basis bs = basis_at(f, d, grid, T);
    // Below the first point neither N nor s counts, so this part of the bin adds 0 but stays in
    // the average, whose weights still sum to 1.
    if (bs.k0 < 0 && bs.k1 < 0) return;
    above += wt;
    if (bs.k0 >= 0) w[static_cast<std::size_t>(bs.k0)] += wt * bs.c0;
    if (bs.k1 >= 0) w[static_cast<std::size_t>(bs.k1)] += wt * bs.c1;
  });
  double v = s * above;
  for (std::size_t k = 0; k < w.size(); ++k) v += w[k] * f.N[k];
  if (above_out) *above_out = above;
  return v;
}

// The component whose site a lattice PKA of element Z left: the one of its
// element (of the nearest mass among isotopes), -1 when none is.
int own_site_component(const DamageFunction& f, int Z, double A) {
  // The strict comparison below keeps the earlier component when two are equally near in mass.
  int best = -1;
  for (std::size_t c = 0; c < f.components.size(); ++c) {
    if (f.components[c].Z != Z) continue;
    if (best < 0 || std::abs(f.components[c].A_amu - A) <
                        std::abs(f.components[static_cast<std::size_t>(best)].A_amu - A))
      best = static_cast<int>(c);
  }
  return best;
}

// Averages the NRT or arc formula over a bin; the breaks come from the damage model, so that its
// steps and kinks fall on the ends of pieces.
double formula_average(const SpeciesDamage& d, bool arc, double a, double b, Shape shape) {
  double v = 0.0;
  bin_quadrature(a, b, d.breaks(a, b), shape, [&](double T, double wt) { v += wt * (arc ? d.arc(T) : d.nrt(T)); });
  return v;
}

// The role is part of the key, so an element that appears both as a lattice PKA and as an emitted
// particle is folded as two species.
std::string key_of(const std::string& name, SpeciesRole role) { return name + "/" + std::string(role_name(role)); }

// Takes variances, not errors. The two parts are stored apart as well, because the totals must add
// each part in quadrature again.
void set_statistical(FoldValue& v, double df2, double spectrum2) {
  v.statistical_df = std::sqrt(df2);
  v.statistical_spectrum = std::sqrt(spectrum2);
  v.statistical = std::sqrt(df2 + spectrum2);
}

}  // namespace

// From n samples, their sum and their sum of squares, gives the mean and its standard error. With
// n = 4, sum = 8 and square = 20 the mean is 2, the variance of the mean (5 - 4)/4 = 0.25 and
// sigma 0.5. Rounding can bring the variance slightly below 0 when the samples are equal; sigma is
// then 0, as it is for a single sample.
void mean_and_error(std::int64_t n, double sum, double square, double& mean, double& sigma) {
  if (n <= 0) {
    mean = sigma = 0.0;
    return;
  }
  const double nh = static_cast<double>(n);
  mean = sum / nh;
  const double var = (square / nh - mean * mean) / nh;
  sigma = var > 0.0 ? std::sqrt(var) : 0.0;
}

// The weights handed back have one entry per point of f.T and leave out the share of s, so v
// equals their sum with f.N plus s times the share above the first point.
double direct_bin_average(const DamageFunction& f, const SpeciesDamage& d, double s, double a, double b,
                          std::vector<double>* weights) {
  std::vector<double> w;
  const double v = direct_average(f, d, all_points(f), s, a, b, Shape::flat_T, w);
  if (weights) *weights = std::move(w);
  return v;
}

double formula_bin_average(const SpeciesDamage& d, bool arc, double a, double b) {
  return formula_average(d, arc, a, b, Shape::flat_T);
}

// The factor that brings the spectrum's rates to the unit of the result; `unit` is set along with
// it. Errors must be scaled by the same factor as the rates.
double fold_rate_factor(const PkaSpectrum& spectrum, const FoldRequest& request, std::string& unit) {
  unit = "per second";
  switch (spectrum.units) {
    case SpectrumUnits::per_atom_per_s: return 1.0;
    case SpectrumUnits::per_cm3_per_s:
      if (!(request.n0 > 0.0))
        fatal_stop_at_once({" Spectrum " + request.spectrum_files + ":",
                            " rates per cm3 per second need the target's atom density n0 (atoms/cm3)"});
      // For example 8e10 per cm3 per second at n0 = 8e22 is 1e-12 per atom per second.
      return 1.0 / request.n0;
    case SpectrumUnits::per_source:
      // With a known source rate the result is per second; without one the rates stay as they are
      // and the unit says so.
      if (spectrum.source_rate > 0.0) return spectrum.source_rate;
      unit = "per source particle";
      return 1.0;
    case SpectrumUnits::unknown: break;
  }
  fatal_stop_at_once({" Spectrum " + request.spectrum_files + ":",
                      " no known units: per-atom-per-s, per-source or per-cm3-per-s"});
}

// Folds in passes that depend on their order: each species with its errors, the totals, the check
// of species without a damage function, then what is relative to the totals. The direct count is
// summed for the species that have a damage function, even if others lack one; direct_complete
// tells the two cases apart.
FoldResult fold_spectrum(const PkaSpectrum& spectrum, const std::vector<FoldSpeciesInput>& inputs,
                         const FoldRequest& request) {
  FoldResult r;
  r.steps = request.steps;
  r.k = request.k;
  const double factor = fold_rate_factor(spectrum, request, r.unit);

  // The species of the fold, in the order of their first appearance.
  std::vector<std::string> order;
  // Entries of one name and role are folded together. The map sorts by key, so `order` keeps the
  // order of appearance; the pointers refer into `spectrum`, which is not changed here.
  std::map<std::string, std::vector<const SpectrumSpecies*>> parts;
  for (const auto& sp : spectrum.species) {
    const std::string key = key_of(sp.name, sp.role);
    if (!parts.count(key)) order.push_back(key);
    parts[key].push_back(&sp);
  }

  // The sums of one species. below_Ed is a rate of PKAs while nrt_above_grid is a rate of NRT
  // damage, so they are divided by different totals at the end.
  struct Acc {
    FoldSpeciesResult res;
    const FoldSpeciesInput* in = nullptr;
    double below_Ed = 0, nrt_above_grid = 0;
    std::vector<double> G;   // the weight of each damage-function point in the direct rate
  };
  // Per bin of every species: its rate's error and its mean numbers, for the
  // spectrum's part of the efficiency's error.
  struct BinNumbers {
    // The error is that of the scaled rate; `direct` and `nrt` are means per PKA, not yet
    // multiplied by a rate.
    double error = 0.0, direct = 0.0, nrt = 0.0;
  };
  std::vector<BinNumbers> bins;
  std::vector<Acc> accs;
  double total_pka = 0.0;

  for (const std::string& key : order) {
    const auto& list = parts[key];
    const SpectrumSpecies& first = *list.front();
    const FoldSpeciesInput* in = nullptr;
    // The search does not stop at a match: if two inputs have the same key, the later one is used.
    for (const auto& i : inputs)
      if (key_of(i.name, i.role) == key) in = &i;
    if (!in)
      fatal_stop_at_once({" " + first.origin + ":", " species " + first.name + " (" +
                                                        std::string(role_name(first.role)) +
                                                        ") has no damage model in the fold"});
    Acc acc;
    acc.in = in;
    acc.res.name = first.name;
    acc.res.Z = first.Z;
    acc.res.A_amu = first.A_amu;
    acc.res.role = first.role;
    acc.res.has_arc = in->damage.has_arc;
    const DamageFunction* f = in->function;
    acc.res.has_direct = f != nullptr;
    // A lattice PKA leaves its own site, which counts as 1 on top of N; a PKA of another role adds
    // no such site.
    const double s = first.role == SpeciesRole::lattice ? 1.0 : 0.0;
    const double Ed = in->damage.Ed;
    const std::vector<int> grid = f ? all_points(*f) : std::vector<int>{};
    if (f) acc.G.assign(f->T.size(), 0.0);
    // The components of the direct count, and the one of the PKA's own site.
    const std::size_t nc = f ? f->components.size() : 0;
    const int own = f && s > 0.0 ? own_site_component(*f, first.Z, first.A_amu) : -1;
    // Set when a lattice PKA matches no component: the direct total still contains its own site,
    // but no component receives it.
    acc.res.own_site_unassigned = nc > 0 && s > 0.0 && own < 0;
    std::vector<double> comp_value(nc, 0.0), comp_spec2(nc, 0.0);
    double dir_binning = 0.0, nrt_binning = 0.0, arc_binning = 0.0;
    double nrt_spec2 = 0.0, arc_spec2 = 0.0, dir_spec2 = 0.0;
    std::vector<double> w;
    for (const SpectrumSpecies* sp : list) {
      for (std::size_t b = 0; b < sp->T_lo.size(); ++b) {
        const double R = sp->rate[b] * factor;
        const double e = sp->error[b] * factor;
        // A bin with rate 0 but a nonzero error is kept, since it still adds to the statistical
        // error.
        if (R == 0.0 && e == 0.0) continue;
        const double a = sp->T_lo[b], hi = sp->T_hi[b];
        acc.res.pka_rate += R;
        // The share of the bin below Ed, with the rate taken as even in T: for a bin from 20 to 60
        // and Ed = 40 it is one half.
        if (a < Ed) acc.below_Ed += R * (std::min(hi, Ed) - a) / (hi - a);
        const double n_flat = formula_average(in->damage, false, a, hi, Shape::flat_T);
        const double n_log = formula_average(in->damage, false, a, hi, Shape::flat_lnT);
        acc.res.nrt.value += R * n_flat;
        // Where the PKAs lie inside a bin is unknown, so half the difference between the two
        // shapes is taken as the error. With R = 2, n_flat = 5 and n_log = 4 the bin adds 1. These
        // parts are added linearly, not in quadrature.
        nrt_binning += 0.5 * R * std::abs(n_log - n_flat);
        nrt_spec2 += e * n_flat * e * n_flat;
        if (in->damage.has_arc) {
          const double c_flat = formula_average(in->damage, true, a, hi, Shape::flat_T);
          const double c_log = formula_average(in->damage, true, a, hi, Shape::flat_lnT);
          acc.res.arc.value += R * c_flat;
          arc_binning += 0.5 * R * std::abs(c_log - c_flat);
          arc_spec2 += e * c_flat * e * c_flat;
        }
        BinNumbers bn;
        bn.error = e;
        bn.nrt = n_flat;
        if (f) {
          double above = 0.0;
          const double v = direct_average(*f, in->damage, grid, s, a, hi, Shape::flat_T, w, &above);
          // G collects the weight of a point over the bins, so that the direct rate is the sum of
          // G[k] N[k] plus the part from s.
          for (std::size_t k = 0; k < w.size(); ++k) acc.G[k] += R * w[k];
          acc.res.direct.value += R * v;
          dir_spec2 += e * v * e * v;
          bn.direct = v;
          for (std::size_t c = 0; c < nc; ++c) {
            // The PKA's own site goes to the component it left, for the share of the bin above the
            // first point.
            double vc = static_cast<int>(c) == own ? s * above : 0.0;
            for (std::size_t k = 0; k < w.size(); ++k) vc += w[k] * f->components[c].N[k];
            comp_value[c] += R * vc;
            comp_spec2[c] += e * vc * e * vc;
          }
          // This call overwrites w, so it must come after the weights have been used for G and the
          // components.
          const double v_log = direct_average(*f, in->damage, grid, s, a, hi, Shape::flat_lnT, w);
          dir_binning += 0.5 * R * std::abs(v_log - v);
          const double top = f->T.back();
          if (hi > top) {
            // The NRT damage from energies beyond the table, where the direct count is
            // extrapolated. For a bin from 50 to 100 and a top of 80, the average over 80 to 100
            // is multiplied by 20/50 of the rate.
            const double lo = std::max(a, top);
            acc.nrt_above_grid += R * formula_average(in->damage, false, lo, hi, Shape::flat_T) * (hi - lo) / (hi - a);
          }
        }
        // Bins of a species without a damage function are stored too, with a direct number of 0:
        // they still move the NRT rate in the efficiency.
        bins.push_back(bn);
      }
    }
    acc.res.nrt.binning = nrt_binning;
    // The formulas have no tabulated points with errors, so the damage-function part is 0 for NRT
    // and arc.
    set_statistical(acc.res.nrt, 0.0, nrt_spec2);
    acc.res.arc.binning = arc_binning;
    set_statistical(acc.res.arc, 0.0, arc_spec2);
    if (f) {
      double var = 0.0;
      // One point serves several bins with the same error, so its weights are summed before
      // squaring. Weights of 0.3 and 0.2 on a point with sigma 2 give (0.5 * 2)^2 = 1, not 0.36 +
      // 0.16 = 0.52.
      for (std::size_t k = 0; k < acc.G.size(); ++k) var += acc.G[k] * acc.G[k] * f->sigma[k] * f->sigma[k];
      set_statistical(acc.res.direct, var, dir_spec2);
      acc.res.direct.binning = dir_binning;
      for (std::size_t c = 0; c < nc; ++c) {
        const DamageComponent& dc = f->components[c];
        FoldComponent fc;
        fc.symbol = dc.symbol;
        fc.Z = dc.Z;
        fc.A_amu = dc.A_amu;
        fc.direct.value = comp_value[c];
        double cv = 0.0;
        for (std::size_t k = 0; k < acc.G.size(); ++k) cv += acc.G[k] * acc.G[k] * dc.sigma[k] * dc.sigma[k];
        set_statistical(fc.direct, cv, comp_spec2[c]);
        acc.res.components.push_back(fc);
      }
      // Each inner point left out in turn.
      double sq = 0.0;
      // Estimates the interpolation error by how far the direct rate moves without a point. The
      // first and last points stay, as they fix the threshold and the extrapolation; with fewer
      // than three points the loop does not run and the error is 0.
      for (std::size_t out = 1; out + 1 < f->T.size(); ++out) {
        std::vector<int> g;
        for (int k : grid)
          if (static_cast<std::size_t>(k) != out) g.push_back(k);
        double D = 0.0;
        for (const SpectrumSpecies* sp : list)
          for (std::size_t b = 0; b < sp->T_lo.size(); ++b) {
            const double R = sp->rate[b] * factor;
            if (R == 0.0) continue;
            D += R * direct_average(*f, in->damage, g, s, sp->T_lo[b], sp->T_hi[b], Shape::flat_T, w);
          }
        sq += (D - acc.res.direct.value) * (D - acc.res.direct.value);
      }
      acc.res.direct.interpolation = std::sqrt(sq);
    }
    total_pka += acc.res.pka_rate;
    accs.push_back(std::move(acc));
  }

  // Totals: statistical and interpolation errors of independent damage
  // functions and spectrum bins in quadrature, binning errors summed.
  double interp2 = 0.0;
  double df2[3] = {0, 0, 0}, spec2[3] = {0, 0, 0};   // nrt, arc, direct
  r.direct_complete = true;
  r.has_arc = !accs.empty();
  auto add_stat = [](const FoldValue& v, double& df, double& spec) {
    df += v.statistical_df * v.statistical_df;
    spec += v.statistical_spectrum * v.statistical_spectrum;
  };
  for (const Acc& a : accs) {
    r.nrt.value += a.res.nrt.value;
    r.nrt.binning += a.res.nrt.binning;
    add_stat(a.res.nrt, df2[0], spec2[0]);
    r.arc.value += a.res.arc.value;
    r.arc.binning += a.res.arc.binning;
    add_stat(a.res.arc, df2[1], spec2[1]);
    // A species without an arc model does not spoil the arc total if its NRT rate is 0.
    r.has_arc = r.has_arc && (a.res.has_arc || a.res.nrt.value == 0.0);
    if (a.res.has_direct) {
      r.direct.value += a.res.direct.value;
      r.direct.binning += a.res.direct.binning;
      add_stat(a.res.direct, df2[2], spec2[2]);
      interp2 += a.res.direct.interpolation * a.res.direct.interpolation;
    } else if (a.res.nrt.value > 0.0) {
      // A species with NRT damage but no damage function makes the direct total partial, and the
      // shares and W(T) then go by NRT.
      r.direct_complete = false;
    }
  }
  set_statistical(r.nrt, df2[0], spec2[0]);
  set_statistical(r.arc, df2[1], spec2[1]);
  set_statistical(r.direct, df2[2], spec2[2]);
  r.direct.interpolation = std::sqrt(interp2);

  // The components in total: those of the first species that has them, each
  // summed over the species whose damage functions have the same.
  for (const Acc& a : accs) {
    if (a.res.components.empty()) continue;
    r.components = a.res.components;
    break;
  }
  for (FoldComponent& c : r.components) {
    double cdf2 = 0.0, cspec2 = 0.0;
    // The copied list serves for the identities of the components; its values are cleared because
    // the loop below adds the first species again.
    c.direct = FoldValue{};
    for (const Acc& a : accs)
      for (const FoldComponent& x : a.res.components)
        if (x.symbol == c.symbol && x.Z == c.Z && x.A_amu == c.A_amu) {
          c.direct.value += x.direct.value;
          add_stat(x.direct, cdf2, cspec2);
        }
    set_statistical(c.direct, cdf2, cspec2);
  }

  // Species without a damage function.
  for (const Acc& a : accs) {
    if (a.res.has_direct || a.res.nrt.value == 0.0) continue;
    const double share = r.nrt.value > 0.0 ? a.res.nrt.value / r.nrt.value : 0.0;
    r.missing.push_back(a.res.name);
    r.missing_share.push_back(share);
    // Smaller or neglected shares pass, but stay listed in `missing` with their share.
    if (request.direct && share > 0.01 && !a.in->neglected)
      fatal_stop_at_once({" Spectrum " + request.spectrum_files + ":",
                          " species " + a.res.name + " carries " + std::to_string(100.0 * share) +
                              " % of the NRT rate and has no damage function: at most 1 % unless --neglect " +
                              a.res.name + " names it"});
  }

  // Chooses one measure for the shares, W(T) and T_half, so that they refer to the same total.
  const bool by_direct = r.direct_complete && r.direct.value > 0.0;
  r.share_of = by_direct ? "direct" : "nrt";
  const double total = by_direct ? r.direct.value : r.nrt.value;
  double above = 0.0, below = 0.0;
  for (Acc& a : accs) {
    a.res.share = total > 0.0 ? (by_direct ? a.res.direct.value : a.res.nrt.value) / total : 0.0;
    above += a.nrt_above_grid;
    below += a.below_Ed;
    r.species.push_back(a.res);
  }
  r.share_above_grid = r.nrt.value > 0.0 ? above / r.nrt.value : 0.0;
  r.share_below_Ed = total_pka > 0.0 ? below / total_pka : 0.0;
  if (r.direct.value > 0.0 && r.nrt.value > 0.0) {
    r.efficiency = r.direct.value / r.nrt.value;
    r.efficiency_statistical_df = r.direct.statistical_df / r.nrt.value;
    // The spectrum moves the direct count and NRT together: the change of
    // D/N with the rate of bin b is (nu_D,b - efficiency nu_NRT,b)/N.
    double e2 = 0.0;
    for (const BinNumbers& bn : bins) {
      // A bin whose own ratio equals the efficiency does not move it: with an efficiency of 0.4, a
      // bin of direct 40 and NRT 100 adds 0, however large its error.
      const double d = bn.error * (bn.direct - r.efficiency * bn.nrt) / r.nrt.value;
      e2 += d * d;
    }
    r.efficiency_statistical_spectrum = std::sqrt(e2);
    r.efficiency_statistical = std::hypot(r.efficiency_statistical_df, r.efficiency_statistical_spectrum);
  }

  // W(T) at every bin edge: the share of the damage from PKAs below T.
  std::vector<double> edges;
  for (const auto& sp : spectrum.species)
    for (std::size_t b = 0; b < sp.T_lo.size(); ++b) {
      edges.push_back(sp.T_lo[b]);
      edges.push_back(sp.T_hi[b]);
    }
  std::sort(edges.begin(), edges.end());
  // Species can share edges; after sorting and removing repeats T rises strictly, which the search
  // for T_half needs.
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  if (total > 0.0) {
    std::vector<double> w;
    for (double T : edges) {
      double sum = 0.0;
      for (const Acc& a : accs) {
        const double s = a.res.role == SpeciesRole::lattice ? 1.0 : 0.0;
        for (const SpectrumSpecies* sp : parts[key_of(a.res.name, a.res.role)])
          for (std::size_t b = 0; b < sp->T_lo.size(); ++b) {
            const double lo = sp->T_lo[b], hi = sp->T_hi[b];
            // Also keeps the width top - lo above 0, which the averages below divide by.
            if (T <= lo) continue;
            const double top = std::min(T, hi);
            // For a bin from 10 to 50 and T = 30, half the rate lies below T, and nu is the
            // average over 10 to 30, not over the whole bin.
            const double part = (top - lo) / (hi - lo);
            const double R = sp->rate[b] * factor;
            // A species without a damage function in a complete direct
            // count does no damage (its NRT rate is 0).
            double nu = 0.0;
            if (!by_direct) nu = formula_average(a.in->damage, false, lo, top, Shape::flat_T);
            else if (a.in->function)
              nu = direct_average(*a.in->function, a.in->damage, all_points(*a.in->function), s, lo, top,
                                  Shape::flat_T, w);
            sum += R * nu * part;
          }
      }
      r.W_T.push_back(T);
      r.W_share.push_back(sum / total);
    }
    // The first crossing of one half gives T_half, interpolated in ln T: shares of 0.3 at 100 and
    // 0.7 at 400 give u = 0.5 and T_half = 200. From an edge at 0, which has no logarithm, it is
    // linear in T.
    for (std::size_t i = 1; i < r.W_T.size(); ++i) {
      if (r.W_share[i] >= 0.5 && r.W_share[i - 1] < 0.5) {
        const double t0 = r.W_T[i - 1], t1 = r.W_T[i];
        const double u = (0.5 - r.W_share[i - 1]) / (r.W_share[i] - r.W_share[i - 1]);
        r.T_half = t0 > 0.0 ? t0 * std::pow(t1 / t0, u) : t1 * u;
        break;
      }
    }
  }

  // Gas from the emitted light species, in appm.
  for (const Acc& a : accs) {
    // Each emitted particle counts as one gas atom, by Z alone, so isotopes are added together;
    // 1e6 turns the rate per atom into appm.
    if (a.res.role != SpeciesRole::emitted) continue;
    if (a.res.Z == 2) r.He_appm += 1e6 * a.res.pka_rate;
    if (a.res.Z == 1) r.H_appm += 1e6 * a.res.pka_rate;
  }
  if (spectrum.units == SpectrumUnits::per_source && !(spectrum.source_rate > 0.0))
    r.notes.push_back(" the rates are per source particle: give # source-rate S for rates per second");
  // Gas and damage rates carry the same scaling factor, so these ratios are the same per second
  // and per source particle. They are left as they were when there is no damage to divide by.
  if (r.nrt.value > 0.0) {
    r.He_appm_per_dpa_nrt = r.He_appm / r.nrt.value;
    r.H_appm_per_dpa_nrt = r.H_appm / r.nrt.value;
  }
  if (r.direct.value > 0.0) {
    r.He_appm_per_dpa_direct = r.He_appm / r.direct.value;
    r.H_appm_per_dpa_direct = r.H_appm / r.direct.value;
  }
  for (const auto& note : spectrum.notes) r.notes.push_back(note);
  return r;
}

}  // namespace orba
