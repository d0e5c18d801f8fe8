/*
 * Builds the mean number of displacements as a function of energy from parallel-mode histories,
 * and shares a budget of histories among the grid points where a folded dpa gains most. A builder
 * makes each grid point an entry of one set-up and keeps raw sums per point, so that histories can
 * be added later. build_for_fold finds the weight of each point in the fold, runs pilots, and then
 * repeats fold, allocation and top-up until the error is met, the budget is spent or nothing more
 * is added.
 */
#include "engine/damage_function_builder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "common/console.h"
#include "common/element_tables.h"
#include "engine/history_runner.h"

namespace orba {

// Returns an ascending grid that starts at Ed, which must be positive for the logarithm. With Ed =
// 4e-5 and Tmax = 1e-4, k starts at -45; the powers for -45 and -44 (3.16e-5 and 3.98e-5) are
// skipped, and the grid is 4e-5, 5.01e-5, 6.31e-5, 7.94e-5, 1e-4.
std::vector<double> damage_function_grid(double Ed, double Tmax, const std::vector<double>& extra) {
  std::vector<double> g{Ed};
  // 10^(k/10) MeV above Ed, up to the first at or above Tmax.
  int k = static_cast<int>(std::floor(10.0 * std::log10(Ed))) - 1;
  for (;; ++k) {
    const double T = std::pow(10.0, k / 10.0);
    // The relative margin drops a power that equals Ed but for rounding, which would otherwise
    // make two points at one energy.
    if (T <= Ed * (1.0 + 1e-9)) continue;
    g.push_back(T);
    // Tested after the push, so the grid reaches Tmax; the margin ends it at a power that rounding
    // left just below Tmax.
    if (T >= Tmax * (1.0 - 1e-9)) break;
  }
  // Extra points at or below Ed are dropped, those above Tmax are kept and lengthen the grid.
  for (double T : extra)
    if (T > Ed) g.push_back(T);
  std::sort(g.begin(), g.end());
  std::vector<double> out;
  // Works on the sorted list: of points closer than 1e-9 in relative terms the lowest stays, so
  // neighbours always differ.
  for (double T : g)
    if (out.empty() || T > out.back() * (1.0 + 1e-9)) out.push_back(T);
  return out;
}

namespace {
// The shortest text that reads back as the same double.
std::string num(double x) {
  // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of room
  // here.
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}
}  // namespace

// Numbers go through num, so targets that differ in the last bit of one of these values give
// different texts. Components count from 1.
std::string target_description(const MATERIAL& mat) {
  std::string t = "density " + num(mat.density) + " g/cm3";
  for (int i = 1; i <= mat.NCOMP; ++i) {
    const auto u = static_cast<std::size_t>(i);
    t += "; Z " + num(mat.Z[u]) + " A " + num(mat.A[u]) + " share " + num(mat.c[u]) + " Ed " + num(mat.Ed[u]) + " MeV";
  }
  return t;
}

// Names the choices of the run that shape the counts, but neither the seed nor the grid, which the
// function holds in members of their own.
std::string damage_model_description(const RUNOPT& opt, const MATERIAL& mat) {
  std::string t = "binary-collision cascade, direct count (4); scattering " + std::to_string(opt.IDSDT_READ) +
                  "; stopping ";
  if (opt.DEDX_MODE == StoppingSource::SPAR) {
    t += "SPAR";
  } else {
    t += "SRIM";
    // Entry 1 of STOPFILE is left out: a target of two components names entries 2 and 3.
    for (int s = 2; s <= mat.NCOMP + 1; ++s) t += " " + opt.STOPFILE[static_cast<std::size_t>(s)];
  }
  t += "; steps " + num(opt.par_st1) + " " + num(opt.par_st2) + "; sampler " + std::to_string(opt.keytpka) + " " +
       std::to_string(opt.maxplay) + "; Tlim " + num(opt.Tlim) + " MeV";
  if (opt.ARC_MODE) {
    t += "; arc-dpa Carc " + num(opt.Carc) + " Barc " + num(opt.Barc) + " Ed " + num(opt.Ed) + " MeV";
  } else if (opt.JOINT_MODE) {
    t += "; joint BCA-MD " + opt.MDNAME + " Ecrit " + num(opt.Ecrit) + " keV PartMD " + num(opt.PartMD) + " Ed " +
         num(opt.Ed) + " MeV";
  }
  return t;
}

// top_up adds to these sums in place, so each array must have one entry per grid point, for the
// total and for every component.
bool saved_with_sums(const DamageFunction& f) {
  if (f.sum.size() != f.T.size() || f.square_sum.size() != f.T.size() || f.components.empty()) return false;
  for (const DamageComponent& c : f.components)
    if (c.sum.size() != f.T.size() || c.square_sum.size() != f.T.size()) return false;
  return true;
}

DamageFunctionBuilder::DamageFunctionBuilder(const RunInput& target, const std::string& species, int Z,
                                             double A_amu, const std::vector<double>& grid, const Workspace& ws,
                                             const RunMode& mode, Console& console)
    : setup_(std::make_unique<Setup>()), scratch_(std::make_unique<RESULTS>()), console_(console) {
  // top_up continues a point at history have + 1, which needs streams fixed by seed, entry and
  // history number, as the parallel mode has them.
  if (!mode.parallel) throw std::invalid_argument("a damage function is built in the parallel mode");
  function_.species = species;
  function_.Z = Z;
  function_.A_amu = A_amu;
  function_.seed = mode.seed;
  function_.T = grid;
  const std::size_t n = grid.size();
  function_.N.assign(n, 0.0);
  function_.sigma.assign(n, 0.0);
  function_.nrt.assign(n, 0.0);
  function_.arc.assign(n, 0.0);
  function_.tdam.assign(n, 0.0);
  function_.histories.assign(n, 0);
  function_.sum.assign(n, 0.0);
  function_.square_sum.assign(n, 0.0);
  const MATERIAL& m = target.mat;
  for (int i = 1; i <= m.NCOMP; ++i) {
    const auto u = static_cast<std::size_t>(i);
    DamageComponent c;
    // The small addition makes the truncation round a Z held just below its integer: 25.9999 gives
    // 26, not 25.
    c.Z = static_cast<int>(m.Z[u] + 0.001);
    c.symbol = std::string(element_symbol(c.Z));
    c.A_amu = m.A[u];
    c.N.assign(n, 0.0);
    c.sigma.assign(n, 0.0);
    c.sum.assign(n, 0.0);
    c.square_sum.assign(n, 0.0);
    function_.components.push_back(std::move(c));
  }
  // Comes after function_ is filled, because start reads the projectile's Z and A_amu from it.
  start(target, grid, ws, mode, console);
}

DamageFunctionBuilder::DamageFunctionBuilder(const RunInput& target, const DamageFunction& saved,
                                             const Workspace& ws, const RunMode& mode, Console& console)
    : setup_(std::make_unique<Setup>()), scratch_(std::make_unique<RESULTS>()), console_(console) {
  if (!mode.parallel) throw std::invalid_argument("a damage function is built in the parallel mode");
  // The component counts must agree, since top_up pairs component c of the function with entry c +
  // 1 of the run's sums.
  if (!saved_with_sums(saved) || static_cast<int>(saved.components.size()) != target.mat.NCOMP)
    throw std::invalid_argument("a saved damage function without its sums cannot be topped up");
  function_ = saved;
  RunMode own = mode;
  // The saved seed replaces the one in mode: the new histories then continue the streams of those
  // already summed.
  own.seed = saved.seed;
  start(target, saved.T, ws, own, console);
}

void DamageFunctionBuilder::start(const RunInput& target, const std::vector<double>& grid, const Workspace& ws,
                                  const RunMode& mode, Console& console) {
  if (grid.empty() || static_cast<int>(grid.size()) > MAXE)
    throw std::invalid_argument("a damage function's grid has 1 to MAXE points");
  // The set-up's records on the heap: an energy list is large.
  auto in = std::make_unique<RunInput>(target);
  in->mat.Z1 = function_.Z;
  in->mat.A1 = function_.A_amu;
  in->en.NE = static_cast<int>(grid.size());
  // The energy list counts from 1, so grid point k is entry k + 1, the same shift top_up makes.
  // The single history is a filler: top_up names its histories in its request.
  for (std::size_t k = 0; k < grid.size(); ++k) {
    const auto IE = k + 1;
    in->en.T0[IE] = grid[k];
    in->en.NHIST[IE] = 1;
    in->en.X0[IE] = in->en.Y0[IE] = in->en.Z0[IE] = 0.0;
    in->en.COSX0[IE] = in->en.COSY0[IE] = 0.0;
    in->en.COSZ0[IE] = 1.0;   // as an energy line without a start gives it
  }
  function_.target = target_description(target.mat);
  function_.mode = "parallel";
  function_.model = damage_model_description(target.opt, target.mat);
  // Ed as the input gives it (the run's Ed of the joint modes, else the first
  // component's), the Ed a fold of this target compares.
  function_.Ed = target.opt.Ed > 0.0 ? target.opt.Ed : target.mat.Ed[1];
  prepare(*setup_, *in, ws, mode, sinks_, console);
  // Set after prepare, which fills setup_; top_up reads the counts by component from these
  // tallies.
  setup_->tallies.on = true;   // the Frenkel pairs by struck component
}

DamageFunctionBuilder::~DamageFunctionBuilder() = default;

// n is the total the point shall reach, not an addition: with 200 histories done, n = 1000 runs
// 201..1000, and n = 200 or less does nothing.
void DamageFunctionBuilder::top_up(std::size_t k, std::int64_t n) {
  const std::int64_t have = function_.histories[k];
  if (n <= have) return;
  // The request holds history numbers as int, whose largest value is 2147483647.
  if (n > 2000000000) throw std::invalid_argument("more than 2e9 histories at one point");
  // The histories have+1..n on sums of their own, added to the point's:
  // every history's count is an integer, so the sums are exact and the same
  // however the histories were split into top-ups.
  ThreadRunner runner(setup_->mode.threads, stores_);
  runner.begin(*setup_);
  EnergyRequest r;
  r.IE = static_cast<int>(k + 1);
  r.first = static_cast<int>(have + 1);
  r.last = static_cast<int>(n);
  r.total = static_cast<int>(n);
  r.E0 = function_.T[k];
  RESULTS& res = *scratch_;
  start_energy_sums(*setup_, r, res);
  const EnergyResult q = simulate_energy(*setup_, r, res, runner, sinks_, console_);
  runner.end();
  // The mean and its error need the plain and the square sum of the histories' counts. Histories
  // with 3 and 5 pairs add 8 to the one and 34 to the other.
  double count = 0.0;
  for (int b = 1; b <= NBIN; ++b) count += static_cast<double>(res.NFP[static_cast<std::size_t>(b)]);
  function_.histories[k] = n;
  function_.sum[k] += count;
  function_.square_sum[k] += res.SQNFP[NBIN];
  mean_and_error(n, function_.sum[k], function_.square_sum[k], function_.N[k], function_.sigma[k]);
  // By struck component: the displacements, or in the joint modes the
  // corrected count, whose components add up to (4) there.
  const bool joint = setup_->opt.JOINT_MODE;
  for (std::size_t c = 0; c < function_.components.size(); ++c) {
    DamageComponent& dc = function_.components[c];
    dc.sum[k] += joint ? res.more.fpc[c + 1] : res.more.fp[c + 1];
    dc.square_sum[k] += joint ? res.more.fpc_sq[c + 1] : res.more.fp_sq[c + 1];
    mean_and_error(n, dc.sum[k], dc.square_sum[k], dc.N[k], dc.sigma[k]);
  }
  // The formulas' numbers at the point do not depend on the histories.
  function_.nrt[k] = q.nrt;
  function_.arc[k] = q.arc ? q.arc_number : 0.0;
  function_.tdam[k] = q.tdam;
}

// Undoes the division by the root of the count in the error of a mean: a sigma of 0.5 after 400
// histories is a spread of 10 per history. A point without histories gives 0.
double DamageFunctionBuilder::per_history_sd(std::size_t k) const {
  return function_.sigma[k] * std::sqrt(static_cast<double>(function_.histories[k]));
}

// Finds the fewest histories that bring the sum of (G sd)^2 / n down to variance, and returns what
// each point lacks. With G = 1, 2, sd = 3, 1 and variance 0.5, the sum is 5 and the ideals are 30
// and 20: 9/30 + 4/20 = 0.5. If both points have 10 and growth allows it, 20 and 10 are missing; a
// budget of 15 halves them to 10 and 5.
std::vector<std::int64_t> neyman_additions(const std::vector<double>& G, const std::vector<double>& sd,
                                           const std::vector<std::int64_t>& now, double variance,
                                           std::int64_t budget, double growth) {
  const std::size_t n = G.size();
  std::vector<std::int64_t> add(n, 0);
  if (!(variance > 0.0) || budget <= 0) return add;
  double sum = 0.0;
  for (std::size_t k = 0; k < n; ++k) sum += std::abs(G[k]) * sd[k];
  double wanted = 0.0;
  std::vector<double> a(n, 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    const double ideal = std::abs(G[k]) * sd[k] * sum / variance;
    // One call raises a point to at most growth times its present count, as an sd from few
    // histories is itself uncertain. A point without histories counts as one, or its cap would be
    // 0.
    const double cap = growth * static_cast<double>(std::max<std::int64_t>(now[k], 1));
    // A point already past its share gets 0, since histories done cannot be moved to another
    // point.
    a[k] = std::max(0.0, std::min(ideal, cap) - static_cast<double>(now[k]));
    wanted += a[k];
  }
  const double scale = wanted > static_cast<double>(budget) ? static_cast<double>(budget) / wanted : 1.0;
  // The small subtraction keeps a product such as 5.0000000001 from being rounded up to 6.
  for (std::size_t k = 0; k < n; ++k) add[k] = static_cast<std::int64_t>(std::ceil(a[k] * scale - 1e-9));
  // The ceilings may pass the budget by a few: take them back from the largest.
  std::int64_t total = 0;
  for (auto x : add) total += x;
  while (total > budget) {
    auto it = std::max_element(add.begin(), add.end());
    --*it;
    --total;
  }
  return add;
}

std::int64_t build_for_fold(std::vector<DamageFunctionBuilder*>& builders, const PkaSpectrum& spectrum,
                            std::vector<FoldSpeciesInput>& inputs, const FoldRequest& fold,
                            const BuildRequest& request, Console& console) {
  std::string unit;
  const double factor = fold_rate_factor(spectrum, fold, unit);
  // The weight G_k of every point of every builder in the total direct dpa.
  std::vector<std::vector<double>> G(builders.size());
  std::int64_t spent = 0;
  for (std::size_t b = 0; b < builders.size(); ++b) {
    DamageFunctionBuilder& B = *builders[b];
    G[b].assign(B.points(), 0.0);
    const FoldSpeciesInput* in = nullptr;
    // The input borrows the builder's function, so later folds see each top-up without being bound
    // again; the builders must outlive the use of inputs. A builder that no input names keeps zero
    // weights and gets no histories.
    for (auto& i : inputs)
      if (i.name == B.function().species) {
        i.function = &B.function();
        in = &i;
      }
    if (!in) continue;
    std::vector<double> w;
    for (const auto& sp : spectrum.species) {
      if (sp.name != in->name || sp.role != in->role) continue;
      for (std::size_t j = 0; j < sp.T_lo.size(); ++j) {
        // w receives the share of each grid point in the average over one bin of the spectrum;
        // times the bin's rate and the factor it is that bin's part of G. G is found once and
        // serves every round.
        direct_bin_average(B.function(), in->damage, 0.0, sp.T_lo[j], sp.T_hi[j], &w);
        for (std::size_t k = 0; k < w.size(); ++k) G[b][k] += sp.rate[j] * factor * w[k];
      }
    }
  }
  // The pilots, where a point has any weight (and the points next to them,
  // which the interpolation reads).
  for (std::size_t b = 0; b < builders.size(); ++b)
    for (std::size_t k = 0; k < builders[b]->points(); ++k) {
      const bool near = G[b][k] != 0.0 || (k > 0 && G[b][k - 1] != 0.0) || (k + 1 < G[b].size() && G[b][k + 1] != 0.0);
      if (!near) continue;
      const std::int64_t n = std::min<std::int64_t>(request.pilot, std::max<std::int64_t>(request.budget - spent, 0));
      // Just the new histories count against the budget, so this must precede top_up, which
      // changes histories(k). With n = 200, a point at 150 costs 50 and one at 500 costs nothing.
      spent += std::max<std::int64_t>(n - builders[b]->histories(k), 0);
      builders[b]->top_up(k, n);
    }
  for (int round = 0; round < 50; ++round) {
    FoldRequest quiet = fold;
    quiet.direct = false;
    const FoldResult r = fold_spectrum(spectrum, inputs, quiet);
    const double D = r.direct.value;
    char line[200];
    std::snprintf(line, sizeof line, " damage functions: %lld histories, direct dpa %.5E +- %.3f %%",
                  static_cast<long long>(spent), D, D > 0.0 ? 100.0 * r.direct.statistical_df / D : 0.0);
    console.line(line);
    // The error asked for is relative to D. A D of zero, or one that is not a number, also ends
    // the rounds, as no target can be drawn from it.
    if (!(D > 0.0) || r.direct.statistical_df <= request.error * D || spent >= request.budget) break;
    // One allocation over all points of all builders.
    std::vector<double> g, sd;
    std::vector<std::int64_t> now;
    for (std::size_t b = 0; b < builders.size(); ++b)
      for (std::size_t k = 0; k < builders[b]->points(); ++k) {
        g.push_back(G[b][k]);
        sd.push_back(builders[b]->per_history_sd(k));
        now.push_back(builders[b]->histories(k));
      }
    // An error of 0.01 at D = 2 gives a target of 0.02, a variance of 4e-4. Each round repeats
    // this with the spreads and D of the histories so far.
    const double target = request.error * D;
    const auto add = neyman_additions(g, sd, now, target * target, request.budget - spent);
    std::int64_t added = 0;
    std::size_t i = 0;
    // Walks builders and points in the order that filled g, sd and now, so that i finds the same
    // point again.
    for (std::size_t b = 0; b < builders.size(); ++b)
      for (std::size_t k = 0; k < builders[b]->points(); ++k, ++i) {
        if (add[i] <= 0) continue;
        builders[b]->top_up(k, now[i] + add[i]);
        added += add[i];
      }
    spent += added;
    // Without new histories the next fold would give the same numbers, so further rounds would
    // change nothing.
    if (added == 0) break;
  }
  return spent;
}

}  // namespace orba
