// The fold of PKA spectra: analytic cases (elastic neutron scattering on
// Fe-56 and Kinchin-Pease on carbon), the conventions' steps, the
// interpolation of a damage function, its errors, W(T), gas and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "pka/fold.h"
#include "support/fatal_stop.h"

namespace orba {
namespace {

using testing::stop_of;

PkaSpectrum one_species(const std::string& name, int Z, double A, SpeciesRole role, std::vector<double> edges,
                        std::vector<double> rates, SpectrumUnits units = SpectrumUnits::per_atom_per_s) {
  PkaSpectrum s;
  s.units = units;
  SpectrumSpecies sp;
  sp.name = name;
  sp.Z = Z;
  sp.A_amu = A;
  sp.role = role;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    sp.T_lo.push_back(edges[i]);
    sp.T_hi.push_back(edges[i + 1]);
    sp.rate.push_back(rates[i]);
    sp.error.push_back(0.0);
  }
  sp.origin = "test";
  s.species.push_back(sp);
  return s;
}

SpeciesDamage iron(NrtSteps steps) {
  SpeciesDamage d;
  d.coef = tdam_coef(LindhardK::classic, 26, 55.93, 26, 55.845);
  d.Ed = 40e-6;
  d.steps = steps;
  d.has_arc = true;
  d.Carc = 0.286;
  d.Barc = -0.568;
  return d;
}

FoldSpeciesInput input_of(const std::string& name, SpeciesRole role, SpeciesDamage d,
                          const DamageFunction* f = nullptr) {
  FoldSpeciesInput in;
  in.name = name;
  in.role = role;
  in.damage = d;
  in.function = f;
  return in;
}

// Elastic, isotropic scattering of neutrons of E_n on Fe-56 gives PKAs flat on
// [0, gamma E_n]; one bin of unit rate folds to the mean per collision.
TEST(FoldAnalytic, ElasticNeutronsOnIronGiveTheMeanNrtArcAndTdam) {
  const double A = 55.454, gamma = 4.0 * A / ((1.0 + A) * (1.0 + A));
  struct Case {
    double En, nrt, arc, tdam_keV;
  } cases[] = {{0.1, 26.88, 10.48, 2.687}, {1.0, 234.47, 74.21, 23.447}, {14.0, 2063.1, 608.6, 206.31}};
  FoldRequest req;
  req.steps = NrtSteps::linear;
  req.direct = false;
  for (const Case& c : cases) {
    const PkaSpectrum s = one_species("Fe56", 26, 55.93, SpeciesRole::lattice, {0.0, gamma * c.En}, {1.0});
    const FoldResult r = fold_spectrum(s, {input_of("Fe56", SpeciesRole::lattice, iron(NrtSteps::linear))}, req);
    EXPECT_NEAR(r.nrt.value / c.nrt, 1.0, 1e-3) << c.En << " MeV: " << r.nrt.value;
    EXPECT_NEAR(r.arc.value / c.arc, 1.0, 1e-3) << c.En << " MeV: " << r.arc.value;
    // Tdam is the linear NRT number times 2Ed/0.8.
    EXPECT_NEAR(r.nrt.value * 2.0 * 0.040 / 0.8 / c.tdam_keV, 1.0, 1e-3) << c.En;
    EXPECT_EQ(r.nrt.statistical, 0.0);
    EXPECT_EQ(r.nrt.interpolation, 0.0);
  }
}

// Kinchin-Pease, nu = T/(2Ed), on C-12 (Ed = 30 eV): the linear NRT number with
// no electronic loss, over 0.8. A flux of 1e6 neutrons spread evenly over
// 0..1 MeV, each giving PKAs flat on [0, gamma E] with 1 barn taken as the
// unit cross-section and unit density and time, is per source neutron the
// PKA density ln(gamma Emax/T)/(gamma Emax); with a source rate of 1e6 the
// fold must give gamma Emax^2/(8 Ed) = 1.183e9 (energies in eV).
TEST(FoldAnalytic, KinchinPeaseOnCarbonPerSourceAndPerCm3) {
  const double gamma = 48.0 / 169.0, Emax = 1.0, Tm = gamma * Emax;  // MeV
  SpeciesDamage d;
  d.coef = TdamCoef{0.0, 0.0, 0.0};
  d.Ed = 30e-6;
  d.steps = NrtSteps::linear;
  std::vector<double> edges{0.0}, rates;
  const int n = 200;
  auto F = [&](double T) { return T > 0.0 ? T * std::log(Tm / T) + T : 0.0; };  // integral of ln(Tm/T)
  for (int i = 0; i < n; ++i) {
    const double hi = Tm * std::pow(10.0, -6.0 * (n - 1 - i) / (n - 1));
    rates.push_back((F(hi) - F(edges.back())) / Tm);
    edges.push_back(hi);
  }
  PkaSpectrum s = one_species("C12", 6, 12.0, SpeciesRole::lattice, edges, rates, SpectrumUnits::per_source);
  s.source_rate = 1e6;
  FoldRequest req;
  req.steps = NrtSteps::linear;
  req.direct = false;
  const double expected = gamma * 1e6 * 1e6 / (8.0 * 30.0);
  EXPECT_NEAR(expected, 1.183e9, 1e6);
  const FoldResult r = fold_spectrum(s, {input_of("C12", SpeciesRole::lattice, d)}, req);
  EXPECT_EQ(r.unit, "per second");
  EXPECT_NEAR(r.nrt.value / 0.8 / expected, 1.0, 1e-3) << r.nrt.value / 0.8;
  // Without a source rate the rate is per source particle.
  s.source_rate = 0.0;
  const FoldResult per_source = fold_spectrum(s, {input_of("C12", SpeciesRole::lattice, d)}, req);
  EXPECT_EQ(per_source.unit, "per source particle");
  EXPECT_NEAR(per_source.nrt.value * 1e6 / r.nrt.value, 1.0, 1e-12);
  // Rates per cm3 per second are divided by the atom density.
  s.units = SpectrumUnits::per_cm3_per_s;
  req.n0 = 1e6;
  const FoldResult per_cm3 = fold_spectrum(s, {input_of("C12", SpeciesRole::lattice, d)}, req);
  EXPECT_NEAR(per_cm3.nrt.value * 1e12 / r.nrt.value, 1.0, 1e-12);
}

// The steps of the three conventions over [1.1 Ed, 2 Ed]: on T the number is
// 1 everywhere; on Tdam it is 1 only where Tdam > Ed (found here by Newton's
// method on the damage energy); linear it is 0.8 Tdam/(2Ed).
TEST(FoldConventions, StepsOnTOnTdamOrNone) {
  const double Ed = 40e-6, a = 1.1 * Ed, b = 2.0 * Ed;
  const SpeciesDamage dT = iron(NrtSteps::T), dtdam = iron(NrtSteps::tdam), dlin = iron(NrtSteps::linear);
  EXPECT_NEAR(formula_bin_average(dT, false, a, b), 1.0, 1e-12);
  double T = Ed;
  for (int i = 0; i < 50; ++i) {
    const double h = 1e-9 * T;
    const double f = dtdam.tdam_keV(T) - 1000.0 * Ed;
    const double df = (dtdam.tdam_keV(T + h) - dtdam.tdam_keV(T - h)) / (2.0 * h);
    T -= f / df;
  }
  ASSERT_GT(T, a);
  ASSERT_LT(T, b);
  EXPECT_NEAR(formula_bin_average(dtdam, false, a, b), (b - T) / (b - a), 1e-6);
  const double lin = formula_bin_average(dlin, false, a, b);
  EXPECT_GT(lin, 0.8 * dlin.tdam_keV(a) / 0.08);
  EXPECT_LT(lin, 0.8 * dlin.tdam_keV(b) / 0.08);
  // Far above the knee all three agree.
  EXPECT_NEAR(formula_bin_average(dT, false, 0.01, 0.02) / formula_bin_average(dlin, false, 0.01, 0.02), 1.0, 1e-12);
  EXPECT_NEAR(formula_bin_average(dtdam, false, 0.01, 0.02) / formula_bin_average(dlin, false, 0.01, 0.02), 1.0,
              1e-12);
  // The standard's k differs from the cascade's by about 0.3 % for iron.
  const TdamCoef kc = tdam_coef(LindhardK::classic, 26, 55.93, 26, 55.845);
  const TdamCoef ks = tdam_coef(LindhardK::standard, 26, 55.93, 26, 55.845);
  EXPECT_NEAR(ks.c_lin / kc.c_lin, 0.1337 * std::pow(26.0, 2.0 / 3.0) / std::sqrt(55.93) / 0.15645, 1e-3);
}

// A damage function on 10 points per decade from Ed to 1 MeV.
DamageFunction iron_function(const SpeciesDamage& d, auto count) {
  DamageFunction f;
  f.species = "Fe56";
  f.Z = 26;
  f.A_amu = 55.93;
  f.Ed = d.Ed;
  f.T.push_back(d.Ed);
  for (int k = -40; k <= 0; ++k) {
    const double T = std::pow(10.0, k / 10.0);
    if (T > d.Ed * 1.0001) f.T.push_back(T);
  }
  for (double T : f.T) {
    f.N.push_back(count(T));
    f.sigma.push_back(0.01 * count(T) + 0.01);
    f.histories.push_back(100);
  }
  return f;
}

// A count proportional to the smooth NRT shape above the second point, and a
// ratio to it linear in ln T, are reproduced exactly by the interpolation,
// and leaving points out changes nothing: the interpolation error is 0.
TEST(FoldDirect, InterpolationIsExactForItsOwnShapes) {
  const SpeciesDamage d = iron(NrtSteps::tdam);
  const double T1 = std::pow(10.0, -4.0);  // above the first interval
  auto ratio = [&](double T) { return 1.2 + 0.05 * std::log(T / T1); };
  const DamageFunction f = iron_function(d, [&](double T) { return ratio(T) * d.nrt_linear(T); });
  // The same integral by a second method: the trapezoidal rule on 20000
  // points in ln T.
  const double a = 2e-4, b = 0.5;
  const int n = 20000;
  double integral = 0.0;
  for (int i = 0; i < n; ++i) {
    const double t0 = a * std::pow(b / a, double(i) / n), t1 = a * std::pow(b / a, double(i + 1) / n);
    integral += 0.5 * (t1 - t0) * (ratio(t0) * d.nrt_linear(t0) + ratio(t1) * d.nrt_linear(t1));
  }
  const double avg = integral / (b - a);
  EXPECT_NEAR(direct_bin_average(f, d, 1.0, a, b) / (1.0 + avg), 1.0, 1e-6);

  const PkaSpectrum s = one_species("Fe56", 26, 55.93, SpeciesRole::lattice, {a, 1e-3, 1e-2, b}, {1.0, 2.0, 0.5});
  const FoldResult r = fold_spectrum(s, {input_of("Fe56", SpeciesRole::lattice, d, &f)}, FoldRequest{});
  EXPECT_LT(r.direct.interpolation, 1e-9 * r.direct.value);
  EXPECT_TRUE(r.direct_complete);
  EXPECT_EQ(r.share_of, "direct");
  EXPECT_NEAR(r.efficiency, r.direct.value / r.nrt.value, 1e-15);
  EXPECT_EQ(r.share_above_grid, 0.0);
}

// The statistical error against the fold repeated with each point moved by
// its sigma (the fold is linear in the points, so this is exact); a curved
// ratio gives an interpolation error that shrinks on a finer grid.
TEST(FoldDirect, StatisticalErrorByPerturbationAndInterpolationError) {
  const SpeciesDamage d = iron(NrtSteps::tdam);
  auto count = [&](double T) { return d.nrt_linear(T) * (1.0 + 0.3 * std::sin(3.0 * std::log10(T))); };
  const DamageFunction f = iron_function(d, count);
  const PkaSpectrum s =
      one_species("Fe56", 26, 55.93, SpeciesRole::lattice, {0.0, 1e-4, 1e-3, 1e-2, 0.1, 1.0}, {5, 4, 3, 2, 1});
  const FoldResult r = fold_spectrum(s, {input_of("Fe56", SpeciesRole::lattice, d, &f)}, FoldRequest{});
  double var = 0.0;
  for (std::size_t k = 0; k < f.T.size(); ++k) {
    DamageFunction g = f;
    g.N[k] += g.sigma[k];
    const FoldResult rk = fold_spectrum(s, {input_of("Fe56", SpeciesRole::lattice, d, &g)}, FoldRequest{});
    var += (rk.direct.value - r.direct.value) * (rk.direct.value - r.direct.value);
  }
  EXPECT_NEAR(r.direct.statistical / std::sqrt(var), 1.0, 1e-9);
  EXPECT_GT(r.direct.interpolation, 0.0);
  EXPECT_GT(r.direct.binning, 0.0);
  // The NRT rate's statistical and interpolation errors are 0: its formula is exact.
  EXPECT_EQ(r.nrt.statistical, 0.0);
  EXPECT_EQ(r.nrt.interpolation, 0.0);
}

// The spectrum's errors: every bin's rate moved by its error in turn, the
// changes summed in quadrature (exact for the rates, which are linear in the
// bins; to first order for the efficiency, a ratio); the damage function's
// part is that of the fold without errors.
TEST(FoldErrors, TheSpectrumsErrorsByPerturbation) {
  const SpeciesDamage d = iron(NrtSteps::tdam);
  auto count = [&](double T) { return d.nrt_linear(T) * (1.1 + 0.1 * std::log10(T)); };
  const DamageFunction f = iron_function(d, count);
  PkaSpectrum s = one_species("Fe56", 26, 55.93, SpeciesRole::lattice, {0.0, 1e-4, 1e-3, 1e-2, 0.1}, {5, 4, 3, 2});
  const std::vector<FoldSpeciesInput> in{input_of("Fe56", SpeciesRole::lattice, d, &f)};
  const FoldResult bare = fold_spectrum(s, in, FoldRequest{});
  s.species[0].error = {0.5, 0.0, 0.3, 0.4};
  const FoldResult r = fold_spectrum(s, in, FoldRequest{});
  double nrt2 = 0.0, arc2 = 0.0, dir2 = 0.0, eff2 = 0.0;
  const double h = 1e-6;
  for (std::size_t b = 0; b < 4; ++b) {
    PkaSpectrum moved = s;
    moved.species[0].rate[b] += h * s.species[0].error[b];
    const FoldResult m = fold_spectrum(moved, in, FoldRequest{});
    auto sq = [&](double x, double y) { return (x - y) * (x - y) / (h * h); };
    nrt2 += sq(m.nrt.value, r.nrt.value);
    arc2 += sq(m.arc.value, r.arc.value);
    dir2 += sq(m.direct.value, r.direct.value);
    eff2 += sq(m.efficiency, r.efficiency);
  }
  EXPECT_NEAR(r.nrt.statistical_spectrum / std::sqrt(nrt2), 1.0, 1e-6);
  EXPECT_NEAR(r.arc.statistical_spectrum / std::sqrt(arc2), 1.0, 1e-6);
  EXPECT_NEAR(r.direct.statistical_spectrum / std::sqrt(dir2), 1.0, 1e-6);
  EXPECT_NEAR(r.efficiency_statistical_spectrum / std::sqrt(eff2), 1.0, 1e-4);
  EXPECT_EQ(r.nrt.statistical, r.nrt.statistical_spectrum);   // the formula has no other
  EXPECT_EQ(r.direct.statistical_df, bare.direct.statistical);
  EXPECT_DOUBLE_EQ(r.direct.statistical, std::hypot(r.direct.statistical_df, r.direct.statistical_spectrum));
  EXPECT_DOUBLE_EQ(r.efficiency_statistical,
                   std::hypot(bare.efficiency_statistical, r.efficiency_statistical_spectrum));
  EXPECT_EQ(r.species[0].direct.statistical_spectrum, r.direct.statistical_spectrum);
}

// The direct count by struck component: the fold is linear in the counts,
// so each component's rate is the fold of the component's count alone, with
// the PKA's own vacancy on its element's component (the fold of a lattice
// species) and on none for an emitted particle or an element the target has
// not; the components add up to the direct count where the site is counted.
TEST(FoldComponents, EachComponentIsTheFoldOfItsOwnCount) {
  const SpeciesDamage d = iron(NrtSteps::tdam);
  auto count = [&](double T) { return d.nrt_linear(T) * 1.2; };
  DamageFunction f = iron_function(d, count);
  const double share[2] = {0.7, 0.3};
  const char* const symbol[2] = {"Fe", "Cr"};
  const int Z[2] = {26, 24};
  for (int c = 0; c < 2; ++c) {
    DamageComponent dc;
    dc.symbol = symbol[c];
    dc.Z = Z[c];
    dc.A_amu = c == 0 ? 55.845 : 51.996;
    for (std::size_t k = 0; k < f.T.size(); ++k) {
      dc.N.push_back(share[c] * f.N[k]);
      dc.sigma.push_back(share[c] * f.sigma[k] * (c == 0 ? 1.0 : 1.5));
    }
    f.components.push_back(dc);
  }
  PkaSpectrum s = one_species("Fe56", 26, 55.93, SpeciesRole::lattice, {1e-5, 1e-4, 1e-3, 1e-2}, {5, 4, 3});
  s.species[0].error = {0.5, 0.2, 0.1};
  for (auto [name, z, role] : {std::tuple{"He4", 2, SpeciesRole::emitted}, std::tuple{"Mn55", 25, SpeciesRole::lattice}}) {
    SpectrumSpecies sp = s.species[0];
    sp.name = name;
    sp.Z = z;
    sp.role = role;
    s.species.push_back(sp);
  }
  std::vector<FoldSpeciesInput> in;
  for (const auto& sp : s.species) in.push_back(input_of(sp.name, sp.role, d, &f));
  FoldRequest quiet;
  quiet.direct = false;
  const FoldResult r = fold_spectrum(s, in, quiet);
  ASSERT_EQ(r.species.size(), 3U);
  for (std::size_t j = 0; j < 3; ++j) {
    const FoldSpeciesResult& sj = r.species[j];
    ASSERT_EQ(sj.components.size(), 2U);
    double sum = 0.0;
    for (int c = 0; c < 2; ++c) {
      // The fold of the component's count alone, its own site only where it
      // belongs: a lattice species of the component's element.
      DamageFunction g = f;
      g.N = f.components[static_cast<std::size_t>(c)].N;
      g.sigma = f.components[static_cast<std::size_t>(c)].sigma;
      g.components.clear();
      PkaSpectrum one;
      one.units = s.units;
      one.species.push_back(s.species[j]);
      const bool own = sj.role == SpeciesRole::lattice && sj.Z == Z[c];
      one.species[0].role = own ? SpeciesRole::lattice : SpeciesRole::emitted;
      const FoldResult alone = fold_spectrum(one, {input_of(sj.name, one.species[0].role, d, &g)}, quiet);
      EXPECT_NEAR(sj.components[static_cast<std::size_t>(c)].direct.value / alone.direct.value, 1.0, 1e-12)
          << sj.name << " on " << symbol[c];
      EXPECT_NEAR(sj.components[static_cast<std::size_t>(c)].direct.statistical_df / alone.direct.statistical_df, 1.0,
                  1e-12);
      EXPECT_NEAR(sj.components[static_cast<std::size_t>(c)].direct.statistical_spectrum /
                      alone.direct.statistical_spectrum,
                  1.0, 1e-12);
      sum += sj.components[static_cast<std::size_t>(c)].direct.value;
    }
    EXPECT_EQ(sj.own_site_unassigned, sj.name == std::string("Mn55"));
    if (!sj.own_site_unassigned) EXPECT_NEAR(sum / sj.direct.value, 1.0, 1e-12) << sj.name;
    else EXPECT_LT(sum, sj.direct.value);
  }
  // The total per component: the species' summed, errors in quadrature.
  ASSERT_EQ(r.components.size(), 2U);
  double v = 0.0, e2 = 0.0;
  for (const auto& sj : r.species) {
    v += sj.components[1].direct.value;
    e2 += sj.components[1].direct.statistical * sj.components[1].direct.statistical;
  }
  EXPECT_NEAR(r.components[1].direct.value / v, 1.0, 1e-12);
  EXPECT_NEAR(r.components[1].direct.statistical / std::sqrt(e2), 1.0, 1e-12);
  EXPECT_EQ(r.components[1].symbol, "Cr");
}

// The binning error of a number linear in T: half the difference of the bin
// averages with the rate even in T, (a + b)/2, and even in ln T,
// (b - a)/ln(b/a), in units of the slope.
TEST(FoldErrors, BinningOfALinearNumber) {
  SpeciesDamage d;
  d.coef = TdamCoef{0.0, 0.0, 0.0};
  d.Ed = 30e-6;
  d.steps = NrtSteps::linear;
  const double a = 0.01, b = 0.1, slope = 0.8 * 1000.0 / (2.0 * 30e-3);
  const PkaSpectrum s = one_species("C12", 6, 12.0, SpeciesRole::lattice, {a, b}, {2.0});
  FoldRequest req;
  req.direct = false;
  const FoldResult r = fold_spectrum(s, {input_of("C12", SpeciesRole::lattice, d)}, req);
  EXPECT_NEAR(r.nrt.value / (2.0 * slope * 0.5 * (a + b)), 1.0, 1e-12);
  const double expected = 0.5 * 2.0 * slope * std::abs(0.5 * (a + b) - (b - a) / std::log(b / a));
  EXPECT_NEAR(r.nrt.binning / expected, 1.0, 1e-9);
}

// Damage proportional to T in a flat spectrum on [0, Tm]: W(T) = (T/Tm)^2,
// T_half = Tm/sqrt(2); He4 emitted at a rate gives its appm.
TEST(FoldSummaries, WOfTHalfAndGas) {
  SpeciesDamage d;
  d.coef = TdamCoef{0.0, 0.0, 0.0};
  d.Ed = 30e-6;
  d.steps = NrtSteps::linear;
  std::vector<double> edges{0.0}, rates;
  for (int i = 1; i <= 100; ++i) {
    edges.push_back(0.01 * i);
    rates.push_back(1e-9);
  }
  PkaSpectrum s = one_species("C12", 6, 12.0, SpeciesRole::lattice, edges, rates);
  PkaSpectrum he = one_species("He4", 2, 4.0, SpeciesRole::emitted, {0.1, 1.0}, {3e-12});
  s.species.push_back(he.species[0]);
  FoldRequest req;
  req.direct = false;
  SpeciesDamage dhe = d;
  dhe.coef = TdamCoef{0.0, 0.0, 0.0};
  const FoldResult r = fold_spectrum(
      s, {input_of("C12", SpeciesRole::lattice, d), input_of("He4", SpeciesRole::emitted, dhe)}, req);
  EXPECT_NEAR(r.He_appm, 3e-6, 1e-18);
  EXPECT_EQ(r.H_appm, 0.0);
  EXPECT_NEAR(r.He_appm_per_dpa_nrt, 3e-6 / r.nrt.value, 1e-15);
  // With the He4 damage (0.55 MeV mean, one bin) W is no longer (T/Tm)^2; check the C12 part alone.
  s.species.pop_back();
  const FoldResult c = fold_spectrum(s, {input_of("C12", SpeciesRole::lattice, d)}, req);
  ASSERT_EQ(c.W_T.size(), 101U);
  for (std::size_t i = 0; i < c.W_T.size(); i += 10) EXPECT_NEAR(c.W_share[i], c.W_T[i] * c.W_T[i], 1e-12);
  EXPECT_NEAR(c.T_half / (1.0 / std::sqrt(2.0)), 1.0, 1e-3);
  ASSERT_EQ(c.species.size(), 1U);
  EXPECT_DOUBLE_EQ(c.species[0].share, 1.0);
}

// A species with more than 1 % of the NRT rate and no damage function is
// refused unless neglected; then it is listed with its share.
TEST(FoldDiagnostics, MissingDamageFunctionsAndEnergiesOutsideTheGrid) {
  const SpeciesDamage d = iron(NrtSteps::tdam);
  const DamageFunction f = iron_function(d, [&](double T) { return d.nrt_linear(T); });
  PkaSpectrum s = one_species("Fe56", 26, 55.93, SpeciesRole::lattice, {0.0, 1e-5, 1e-2, 2.0}, {1.0, 1.0, 1.0});
  PkaSpectrum cr = one_species("Cr52", 24, 52.0, SpeciesRole::lattice, {0.1, 1.0}, {0.5});
  s.species.push_back(cr.species[0]);
  std::vector<FoldSpeciesInput> in{input_of("Fe56", SpeciesRole::lattice, d, &f),
                                   input_of("Cr52", SpeciesRole::lattice, d)};
  FoldRequest req;
  req.spectrum_files = "pka.txt";
  const FatalStop stop = stop_of([&] { fold_spectrum(s, in, req); });
  ASSERT_FALSE(stop.lines.empty());
  EXPECT_NE(stop.lines[0].find("pka.txt"), std::string::npos);
  EXPECT_NE(stop.lines[1].find("Cr52"), std::string::npos) << stop.lines[1];
  EXPECT_NE(stop.lines[1].find("--neglect"), std::string::npos);
  in[1].neglected = true;
  const FoldResult r = fold_spectrum(s, in, req);
  ASSERT_EQ(r.missing.size(), 1U);
  EXPECT_EQ(r.missing[0], "Cr52");
  EXPECT_GT(r.missing_share[0], 0.01);
  EXPECT_FALSE(r.direct_complete);
  EXPECT_EQ(r.share_of, "nrt");
  // The bin [0, 10 eV] lies below Ed, and 30 eV of the next, to 10 keV: of
  // a PKA rate of 3.5.
  EXPECT_NEAR(r.share_below_Ed, (1.0 + 30e-6 / (1e-2 - 1e-5)) / 3.5, 1e-12);
  // The bin to 2 MeV reaches above the grid's 1 MeV.
  EXPECT_GT(r.share_above_grid, 0.1);
  EXPECT_LT(r.share_above_grid, 1.0);

  // A species whose PKAs all lie below Ed needs no damage function: the
  // direct count is complete, and W is of it.
  PkaSpectrum low = one_species("Fe56", 26, 55.93, SpeciesRole::lattice, {1e-4, 1e-3}, {1.0});
  low.species.push_back(one_species("Cr52", 24, 52.0, SpeciesRole::lattice, {0.0, 1e-5}, {5.0}).species[0]);
  const FoldResult c = fold_spectrum(low, in, req);
  EXPECT_TRUE(c.direct_complete);
  EXPECT_EQ(c.share_of, "direct");
  EXPECT_TRUE(c.missing.empty());
  ASSERT_FALSE(c.W_share.empty());
  EXPECT_NEAR(c.W_share.back(), 1.0, 1e-12);
}

}  // namespace
}  // namespace orba
