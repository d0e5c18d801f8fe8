// Cost of the fold of a 100-bin PKA spectrum with a saved damage function of
// 45 points (Ed to 1 MeV), all three errors, W(T) and the diagnostics
// included; and of its parts: the bin averages alone.
#include <benchmark/benchmark.h>

#include <cmath>

#include "pka/fold.h"

namespace {

orba::SpeciesDamage iron() {
  orba::SpeciesDamage d;
  d.coef = orba::tdam_coef(orba::LindhardK::classic, 26, 55.845, 26, 55.845);
  d.Ed = 40e-6;
  d.has_arc = true;
  d.Carc = 0.286;
  d.Barc = -0.568;
  return d;
}

orba::DamageFunction function_of(const orba::SpeciesDamage& d) {
  orba::DamageFunction f;
  f.species = "Fe";
  f.Z = 26;
  f.T.push_back(d.Ed);
  // Ten points per decade: k = -43 gives 10^-4.3, about 5.01e-5 MeV, which lies just above the Ed
  // of 4e-5 pushed first, so T keeps rising. These 44 points and Ed make the 45.
  for (int k = -43; k <= 0; ++k) f.T.push_back(std::pow(10.0, k / 10.0));
  for (double T : f.T) {
    // The saved values sit a constant 10 % above the formula, each with an error of 2 % of its own
    // value.
    f.N.push_back(1.1 * d.nrt_linear(T));
    f.sigma.push_back(0.02 * f.N.back());
    f.histories.push_back(100);
  }
  return f;
}

orba::PkaSpectrum spectrum(int bins) {
  orba::PkaSpectrum s;
  s.units = orba::SpectrumUnits::per_atom_per_s;
  orba::SpectrumSpecies sp;
  sp.name = "Fe";
  sp.Z = 26;
  sp.A_amu = 55.845;
  for (int b = 0; b < bins; ++b) {
    // The edges are equal steps in log T over six decades: of 100 bins, bin 50 starts at 1e-6 *
    // 1e6^0.5 = 1e-3 MeV. Bin 0 is stretched down to 0, which no logarithmic step would reach.
    // Each upper edge is the same expression as the next lower edge, so neighbours meet without a
    // gap.
    sp.T_lo.push_back(b == 0 ? 0.0 : 1e-6 * std::pow(1e6, double(b) / bins));
    sp.T_hi.push_back(1e-6 * std::pow(1e6, double(b + 1) / bins));
    sp.rate.push_back(1e-10 * std::exp(-double(b) / bins));
    sp.error.push_back(0.0);
  }
  s.species.push_back(sp);
  return s;
}

void BM_Fold100Bins(benchmark::State& state) {
  const orba::SpeciesDamage d = iron();
  const orba::DamageFunction f = function_of(d);
  const orba::PkaSpectrum s = spectrum(100);
  orba::FoldSpeciesInput in;
  in.name = "Fe";
  in.damage = d;
  // Only the address is stored, so f has to outlive every fold of the loop.
  in.function = &f;
  for (auto _ : state) {
    const orba::FoldResult r = orba::fold_spectrum(s, {in}, orba::FoldRequest{});
    benchmark::DoNotOptimize(r.direct.value);
  }
}
BENCHMARK(BM_Fold100Bins)->Unit(benchmark::kMillisecond);

void BM_DirectBinAverage(benchmark::State& state) {
  const orba::SpeciesDamage d = iron();
  const orba::DamageFunction f = function_of(d);
  std::vector<double> w;
  // The bin from 1e-3 to 2e-3 MeV has the grid points 1.26e-3, 1.58e-3 and 1.995e-3 inside it, so
  // the average spans several intervals of the function.
  for (auto _ : state) benchmark::DoNotOptimize(orba::direct_bin_average(f, d, 1.0, 1e-3, 2e-3, &w));
}
BENCHMARK(BM_DirectBinAverage);

void BM_NrtBinAverage(benchmark::State& state) {
  const orba::SpeciesDamage d = iron();
  for (auto _ : state) benchmark::DoNotOptimize(orba::formula_bin_average(d, false, 1e-3, 2e-3));
}
BENCHMARK(BM_NrtBinAverage);

}  // namespace
