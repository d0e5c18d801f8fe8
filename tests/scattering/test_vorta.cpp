#include "scattering/vorta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/cancel.h"
#include "common/checksum.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/sp.h"
#include "common/text_file.h"
#include "damage/damage_functions.h"
#include "input/read_inp.h"
#include "scattering/scattering_function.h"
#include "support/fatal_stop.h"
#include "support/file_size_limit.h"
#include "support/iron_target.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::iron;
using testing::TempFolder;

// ---------------------------------------------------------------------------
// Set-ups: an iron target (one component) and a silicon carbide target.

RUNOPT options(int idsdt, double Tlim = 5200.0) {
  RUNOPT opt;
  opt.IDSDT_READ = idsdt;
  FT_PARAMS(opt);
  opt.Tlim = Tlim;
  return opt;
}

MATERIAL silicon_carbide() {
  MATERIAL mat;
  mat.Z1 = 1.0;
  mat.A1 = 1.008;
  mat.NCOMP = 2;
  mat.Z[1] = 14.0;
  mat.A[1] = 28.086;
  mat.Z[2] = 6.0;
  mat.A[2] = 12.011;
  mat.c[1] = mat.c[2] = 0.5;
  mat.Ed[1] = 35.0 * sp(1e-6F);
  mat.Ed[2] = 20.0 * sp(1e-6F);
  mat.Zeff = 10.0;
  mat.Aeff = 20.0485;
  mat.n0 = 9.64e22;
  return mat;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  std::string line;
  while (std::getline(s, line)) lines.push_back(line);
  return lines;
}

// ---------------------------------------------------------------------------
// An independent evaluation of the integrals of a row: the forms of f written
// out here, and an adaptive Simpson rule in u = ln x (which copes with the
// many decades between x_d and eps) split at every kink of the integrand.

double lns_f(const RUNOPT& opt, double x) {
  const double L = opt.Lambda, m = opt.m, q = opt.q;
  return L * std::pow(x, 1.0 - 2.0 * m) * std::pow(1.0 + std::pow(2.0 * L * std::pow(x, 2.0 * (1.0 - m)), q), -1.0 / q);
}

double burenkov_f(double x) {
  double e, A, B, C;
  if (x <= 0.04) {
    e = 1, A = 0.088, B = 1, C = 0.2;
  } else if (x <= 1.0) {
    e = 1, A = 0.23, B = 1.3, C = 0.4;
  } else if (x <= 40.0) {
    e = 0, A = 0.4563, B = 0, C = 0.3;
  } else {
    e = 0, A = 0.5, B = 0, C = 0;
  }
  return A * std::pow(x, e / 2.0) * (x + B) / std::pow(x + C, 2.0);
}

template <class H>
double simpson(const H& h, double a, double b, double fa, double fm, double fb, double whole, double tol, int depth) {
  const double m = 0.5 * (a + b);
  const double flm = h(0.5 * (a + m)), frm = h(0.5 * (m + b));
  const double left = (m - a) / 6.0 * (fa + 4.0 * flm + fm);
  const double right = (b - m) / 6.0 * (fm + 4.0 * frm + fb);
  const double delta = left + right - whole;
  if (depth <= 0 || std::abs(delta) <= 15.0 * tol) return left + right + delta / 15.0;
  return simpson(h, a, m, fa, flm, fm, left, 0.5 * tol, depth - 1) +
         simpson(h, m, b, fm, frm, fb, right, 0.5 * tol, depth - 1);
}

// Integral of g over [lo, hi] (lo may be 0), relative accuracy about 1e-10.
template <class G>
double reference_integral(const G& g, double lo, double hi, std::vector<double> kinks) {
  // Below e^-40 hi the integrands of the tables (at worst ~x^0.8) add nothing.
  const double ulo = lo > 0.0 ? std::log(lo) : std::log(hi) - 40.0;
  const double uhi = std::log(hi);
  std::vector<double> cuts = {ulo};
  for (double k : kinks) {
    if (k > std::exp(ulo) && k < hi) cuts.push_back(std::log(k));
  }
  cuts.push_back(uhi);
  std::sort(cuts.begin(), cuts.end());
  const auto h = [&](double u) {
    const double x = std::exp(u);
    return g(x) * x;
  };
  double total = 0.0;
  for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
    // 64 panels first, then adaptive refinement of each.
    const int n = 64;
    const double w = (cuts[p + 1] - cuts[p]) / n;
    double rough = 0.0;
    for (int j = 0; j < n; ++j) rough += std::abs(h(cuts[p] + (j + 0.5) * w)) * w;
    for (int j = 0; j < n; ++j) {
      const double a = cuts[p] + j * w, b = a + w;
      const double fa = h(a), fm = h(0.5 * (a + b)), fb = h(b);
      total += simpson(h, a, b, fa, fm, fb, (b - a) / 6.0 * (fa + 4.0 * fm + fb), 1e-11 * rough / n, 40);
    }
  }
  return total;
}

CrossSectionRow reference_row(const RUNOPT& opt, const PairConstants& pc, double E) {
  const auto f = [&](double x) { return opt.IDSDT == ScatteringForm::Burenkov ? burenkov_f(x) : lns_f(opt, x); };
  const double eps = E / pc.EL;
  const double K = pc.gamma * pc.EL / eps;  // MeV: T = K x^2, T(eps) = gamma E
  const double xd = std::sqrt(pc.Ed / K);
  // nu(T) = 0.8 Tdam(T*)/(2 Ed), T* = max(T, 2 Ed).
  const auto nu = [&](double T) {
    return 0.8 * damage_energy(pc.coef, std::max(T, 2.0 * pc.Ed)) / (2.0 * 1000.0 * pc.Ed);
  };
  const std::vector<double> kinks = {std::sqrt(2.0) * xd, 0.04, 1.0, 40.0};
  const double s = pc.n0 * pc.pia2 * K;
  CrossSectionRow row{E, 0, 0, 0, 0, 0};
  if (eps > xd) {
    row[1] = s * reference_integral([&](double x) { return f(x) * nu(K * x * x) / (K * x * x); }, xd, eps, kinks);
    row[4] = s * reference_integral(f, xd, eps, kinks);
    row[5] = 1e24 * pc.pia2 * K * reference_integral([&](double x) { return f(x) / (K * x * x); }, xd, eps, kinks);
  }
  row[2] = s * reference_integral(f, 0.0, eps, kinks);
  if (xd > 0.0) row[3] = s * reference_integral(f, 0.0, std::min(xd, eps), kinks);
  return row;
}

// ---------------------------------------------------------------------------

TEST(Tgrid, NinetyMantissasOverElevenDecades) {
  const std::vector<double> T = TGRID();
  ASSERT_EQ(T.size(), 990u);
  EXPECT_EQ(T.front(), 1e-6);
  // The sums of 0.1 drift: the 43rd mantissa is 5.199999999999998, and the
  // 853rd energy, the last not above 5200 MeV, is 5199.999999999998.
  EXPECT_EQ(T[852], 5199.999999999998);
  EXPECT_EQ(std::count_if(T.begin(), T.end(), [](double e) { return e <= 5200.0; }), 853);
  EXPECT_NEAR(T.back(), 9.9e4, 1e-9);
  for (std::size_t k = 0; k < T.size(); ++k) {
    const double decade = std::pow(10.0, static_cast<double>(k / 90) - 6.0);
    EXPECT_NEAR(T[k] / decade, 1.0 + 0.1 * static_cast<double>(k % 90), 1e-12) << k;
    if (k > 0) {
      EXPECT_GT(T[k], T[k - 1]) << k;
    }
  }
}

TEST(Slname, IntegerChargesAndMassesWithTheSelector) {
  struct Case {
    double Zm, Am, Zt, At;
    int idsdt;
    const char* name;
  };
  const Case cases[] = {
      {26, 55.85, 26, 55.85, 10, "2655_2655.10"},
      {1, 1.008, 6, 12.011, 0, "11_612.0"},
      {92, 238.03, 8, 15.999, 15, "92238_815.15"},
      // 0.0001 lifts a mass just below an integer to it.
      {2, 3.99995, 6, 11.99991, 1, "24_612.1"},
      {2, 3.99985, 6, 11.9998, 1, "23_611.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(SLNAME(c.Zm, c.Am, c.Zt, c.At, c.idsdt), c.name);
}

TEST(PairConstants, AgreeWithTheLindhardUnitsAndTheChosenScreening) {
  const RUNOPT lns = options(10);
  const RUNOPT bur = options(1);
  for (double Z1 : {1.0, 26.0}) {
    const double A1 = Z1 == 1.0 ? 1.008 : 55.845;
    const MATERIAL mat = iron(Z1, A1);
    const PairConstants pc = pair_constants(lns, mat, Z1, A1, 1);
    // Textbook Lindhard unit: 30.724 eV Z1 Z2 (Z1^(2/3) + Z2^(2/3))^(1/2) (A1 + A2)/A2.
    const double s = std::cbrt(Z1 * Z1) + std::cbrt(26.0 * 26.0);
    EXPECT_NEAR(pc.EL / (30.724e-6 * Z1 * 26.0 * std::sqrt(s) * (A1 + 55.845) / 55.845), 1.0, 1e-3);
    EXPECT_NEAR(pc.gamma, 4.0 * A1 * 55.845 / ((A1 + 55.845) * (A1 + 55.845)), 1e-15);
    EXPECT_NEAR(pc.pia2 / (M_PI * pc.a * pc.a), 1.0, 1e-7);
    EXPECT_EQ(pc.n0, mat.n0);
    EXPECT_EQ(pc.Ed, mat.Ed[1]);
    // The damage coefficients are those of an iron atom in the medium.
    const TdamCoef ref = LINDHARD_COEF(26.0, 26.0, 55.845, 55.845);
    EXPECT_EQ(pc.coef.c_lin, ref.c_lin);
    EXPECT_EQ(pc.coef.c_34, ref.c_34);
    EXPECT_EQ(pc.coef.c_16, ref.c_16);
    // Burenkov: the Firsov combination (Z1^(1/2) + Z2^(1/2))^(2/3).
    const PairConstants pb = pair_constants(bur, mat, Z1, A1, 1);
    EXPECT_NEAR(pb.a / pc.a, std::sqrt(s) / std::cbrt(std::pow(std::sqrt(Z1) + std::sqrt(26.0), 2.0)), 1e-7);
  }
}

TEST(PairConstants, CarryTheSinglePrecisionConstants) {
  // 0.8853 = 0.6939564927436965^0.33333334, a0 = 5.2918e-9, e^2 = 4.8e-10^2
  // (single), 1.6e-6, pi = 3.1415925 and the exponents 0.6666666 (LNS) and
  // 0.66666669 (Burenkov), all widened from single precision.
  const double c0 = std::pow(0.6939564927436965, 0.3333333432674408);
  const double a0 = 5.291799887174875e-09;
  const double Zm = 1.0, Am = 1.008, Zt = 26.0, At = 55.845;
  const MATERIAL mat = iron(Zm, Am);
  const PairConstants pc = pair_constants(options(10), mat, Zm, Am, 1);
  const double a = c0 * a0 / std::sqrt(std::pow(Zm, 0.6666666269302368) + std::pow(Zt, 0.6666666269302368));
  EXPECT_EQ(pc.a, a);
  EXPECT_EQ(pc.EL, Zm * Zt * 2.30399984836058e-19 * (Am + At) / (a * At) / 1.6000000186977559e-06);
  EXPECT_EQ(pc.pia2, 3.1415925025939941 * (a * a));
  const PairConstants pb = pair_constants(options(1), mat, Zm, Am, 1);
  EXPECT_EQ(pb.a, c0 * a0 / std::pow(std::sqrt(Zm) + std::sqrt(Zt), 0.6666666865348816));
}

TEST(FileHeader, NamesTheFunctionAndItsParameters) {
  // The parameters print from their single-precision values: q = 0.4445 is
  // 0.44449999928..., so F6.3 gives 0.444.
  struct Case {
    int idsdt;
    const char* line8;
  };
  const Case cases[] = {
      {0, " LNS  F(t1/2) FUNCTION IS USED.    Lambda= 1.309  m= 0.333  q= 0.667"},
      {11, " LNS  F(t1/2) FUNCTION IS USED.    Lambda= 1.700  m= 0.311  q= 0.588"},
      {15, " LNS  F(t1/2) FUNCTION IS USED.    Lambda= 3.350  m= 0.233  q= 0.444"},
      {1, " BURENKOV ET AL F(t1/2) FUNCTION IS USED  "},
  };
  const MATERIAL mat = silicon_carbide();
  for (const Case& c : cases) {
    const RUNOPT opt = options(c.idsdt);
    const PairConstants pc = pair_constants(opt, mat, mat.Z1, mat.A1, 2);
    const std::vector<std::string> lines = lines_of(cross_section_header(opt, pc, mat.Zeff, mat.Aeff));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0],
              "   1.0   1.0        6.0  12.0    Z1, A1 + Z2,A2  for Zeff,Aeff=  10.0  20.0      (7 lines:comments)");
    EXPECT_EQ(lines[7], c.line8) << c.idsdt;
  }
}

TEST(Quadrature, PassesStopOnAnAbsoluteChangeOfOneHundredth) {
  // The weights as printed sum to 0.999999, so a constant is integrated
  // short by 1e-6 of itself.
  double wsum = 0.0;
  for (double w : k_gl_weights) wsum += w;
  EXPECT_NEAR(wsum, 0.999999, 1e-15);
  const Quadrature one = gauss_legendre([](double) { return 1.0; }, 0.0, 1.0);
  EXPECT_EQ(one.passes, 2);  // 0.999999 differs from the 0 before the first pass
  EXPECT_NEAR(one.value, 0.999999, 1e-15);

  // A small integral stops after the first pass (D = 1).
  const Quadrature small = gauss_legendre([](double x) { return 0.009 * x; }, 0.0, 1.0);
  EXPECT_EQ(small.passes, 1);
  EXPECT_NEAR(small.value, 0.0045, 1e-8);

  // An integrable singularity keeps moving the estimate: 16 passes, no more,
  // and the estimate is then within a few 1e-4 of the exact 2e3.
  const Quadrature sing = gauss_legendre([](double x) { return 1e3 / std::sqrt(x); }, 0.0, 1.0);
  EXPECT_EQ(sing.passes, 16);
  EXPECT_NEAR(sing.value / 2e3, 1.0, 1e-3);

  // A smooth integral converges at once to the accuracy of the rule (the
  // 8-point rule integrates degree 15 exactly; here the nodes and weights as
  // printed set the accuracy, about 1e-6).
  const Quadrature poly = gauss_legendre([](double x) { return 100.0 * std::pow(x, 9.0); }, 0.0, 2.0);
  EXPECT_NEAR(poly.value / 10240.0, 1.0, 2e-6);
  EXPECT_EQ(poly.passes, 2);
}

TEST(Quadrature, SharedPassesGiveWhatEachIntegralGivesAlone) {
  // One integral that stops early, one that needs every pass and one in
  // between; the integrand of a settled integral is not asked for (it
  // returns NaN there, which would spoil its sum).
  const auto a = [](double x) { return 5.0 * x * x; };
  const auto b = [](double x) { return 1e3 / (x * x); };
  const auto c = [](double x) { return 40.0 / std::sqrt(x); };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  int asked_after_a_settled = 0;
  const std::array<Quadrature, 3> all = gauss_legendre_n<3>(
      [&](double x, const OpenIntegrals<3>& open) {
        if (!open[0]) ++asked_after_a_settled;
        return std::array<double, 3>{open[0] ? a(x) : nan, open[1] ? b(x) : nan, open[2] ? c(x) : nan};
      },
      0.01, 3.0);
  const Quadrature qa = gauss_legendre(a, 0.01, 3.0);
  const Quadrature qb = gauss_legendre(b, 0.01, 3.0);
  const Quadrature qc = gauss_legendre(c, 0.01, 3.0);
  EXPECT_EQ(all[0].value, qa.value);
  EXPECT_EQ(all[0].passes, qa.passes);
  EXPECT_EQ(all[1].value, qb.value);
  EXPECT_EQ(all[1].passes, qb.passes);
  EXPECT_EQ(all[2].value, qc.value);
  EXPECT_EQ(all[2].passes, qc.passes);
  EXPECT_LT(qa.passes, qc.passes);
  EXPECT_LT(qc.passes, qb.passes);
  EXPECT_GT(asked_after_a_settled, 0);
}

// ---------------------------------------------------------------------------
// Rows against the independent evaluation.

struct RowCase {
  int idsdt;
  double Z1, A1;
  double E;   // MeV
};

void PrintTo(const RowCase& c, std::ostream* os) {
  *os << "IDSDT " << c.idsdt << ", Z1 " << c.Z1 << ", E " << c.E << " MeV";
}

class RowAgainstReference : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowAgainstReference, ColumnsAgreeWithinWhatTheStopRuleAllows) {
  const RowCase c = GetParam();
  const RUNOPT opt = options(c.idsdt);
  const MATERIAL mat = iron(c.Z1, c.A1);
  const PairConstants pc = pair_constants(opt, mat, c.Z1, c.A1, 1);
  const CrossSectionRow row = cross_section_row(opt, pc, c.E);
  const CrossSectionRow ref = reference_row(opt, pc, c.E);
  EXPECT_EQ(row[0], c.E);
  // The stop rule ends the passes once the raw integral (before the factor
  // n0 pi a^2 K, or 1e24 pi a^2 K) moves by less than 0.01. Where the first
  // passes of the stopping integrals agree by chance this leaves errors of
  // about 1 %. The raw integrals of columns 2 and 6 carry 1/T and are large,
  // so there the error is about 1e-5, or 0.01 of the raw integral when it is
  // small. The Burenkov function steps at x = 0.04, 1 and 40, and the rule
  // places a step only to within one sub-interval: 1e-4 there.
  const ReducedEnergy r = reduced_energy(pc, c.E);
  const double prefactor[6] = {1, pc.n0 * pc.pia2 * r.K, 0, 0, 0, 1e24 * pc.pia2 * r.K};
  const double fine = c.idsdt == 1 ? 1e-4 : 2e-5;
  for (int j = 1; j < 6; ++j) {
    if (ref[j] == 0.0) {
      EXPECT_EQ(row[j], 0.0) << "column " << j + 1;
      continue;
    }
    const bool stopping = j >= 2 && j <= 4;
    const double tol = stopping ? 2.5e-2 : fine + 0.01 / (ref[j] / prefactor[j]);
    EXPECT_NEAR(row[j] / ref[j], 1.0, tol) << "column " << j + 1 << ": " << row[j] << " against " << ref[j];
  }
  // Splitting the stopping at Ed: column 3 = column 4 + column 5.
  EXPECT_NEAR((row[3] + row[4]) / row[2], 1.0, 2.5e-2);
  // Column 2 over the displacement cross-section is the mean nu over the
  // displacing collisions, between nu at 2 Ed and nu at Tmax.
  if (row[5] > 0.0) {
    const double mean_nu = row[1] / (mat.n0 * 1e-24 * row[5]);
    const double Tmax = pc.gamma * c.E;
    const double nu_low = 0.8 * damage_energy(pc.coef, 2.0 * pc.Ed) / (2000.0 * pc.Ed);
    const double nu_high = 0.8 * damage_energy(pc.coef, std::max(Tmax, 2.0 * pc.Ed)) / (2000.0 * pc.Ed);
    EXPECT_GE(mean_nu, nu_low * (1.0 - 1e-6));
    EXPECT_LE(mean_nu, nu_high * (1.0 + 1e-6));
  }
}

std::vector<RowCase> row_cases() {
  std::vector<RowCase> cases;
  for (int idsdt : {10, 12, 1}) {
    for (double E : {1e-6, 3e-4, 1.5e-3, 0.05, 1.0, 60.0, 5199.999999999998}) {
      cases.push_back({idsdt, 1.0, 1.008, E});
      cases.push_back({idsdt, 26.0, 55.845, E});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(BothFormsBothPairs, RowAgainstReference, ::testing::ValuesIn(row_cases()),
                         [](const ::testing::TestParamInfo<RowCase>& info) {
                           const RowCase& c = info.param;
                           return "IDSDT" + std::to_string(c.idsdt) + (c.Z1 == 1.0 ? "_H_" : "_Fe_") + "row" +
                                  std::to_string(info.index);
                         });

TEST(Rows, BelowTheDisplacementThreshold) {
  // While Tmax = gamma E is at or below Ed the collisions displace nothing:
  // columns 2, 5 and 6 are 0 and all the stopping falls below Ed. Above, all
  // columns are positive.
  for (int idsdt : {10, 1}) {
    const RUNOPT opt = options(idsdt);
    for (double Z1 : {1.0, 26.0}) {
      const double A1 = Z1 == 1.0 ? 1.008 : 55.845;
      const MATERIAL mat = iron(Z1, A1);
      const PairConstants pc = pair_constants(opt, mat, Z1, A1, 1);
      int below = 0, above = 0;
      for (double E : TGRID()) {
        if (E > 2e-3) break;
        const ReducedEnergy r = reduced_energy(pc, E);
        const CrossSectionRow row = cross_section_row(opt, pc, E);
        if (r.eps <= r.xd) {
          ++below;
          EXPECT_LE(pc.gamma * E, pc.Ed * (1.0 + 1e-12)) << E;
          EXPECT_EQ(row[1], 0.0);
          EXPECT_EQ(row[4], 0.0);
          EXPECT_EQ(row[5], 0.0);
          EXPECT_EQ(row[2], row[3]) << E;
          EXPECT_GT(row[2], 0.0);
        } else {
          ++above;
          EXPECT_GE(pc.gamma * E, pc.Ed * (1.0 - 1e-12)) << E;
          for (int j = 1; j < 6; ++j) EXPECT_GT(row[j], 0.0) << E << " column " << j + 1;
        }
      }
      EXPECT_GT(below, 0);
      EXPECT_GT(above, 0);
    }
  }
}

TEST(Rows, ZeroDisplacementEnergy) {
  // Ed = 0: x_d = 0, nothing falls below Ed (column 4 is 0) and column 5 runs
  // over the whole stopping integral.
  const RUNOPT opt = options(10);
  const MATERIAL mat = iron(26.0, 55.845, 0.0);
  const PairConstants pc = pair_constants(opt, mat, 26.0, 55.845, 1);
  for (double E : {1e-5, 0.01, 3.0}) {
    const CrossSectionRow row = cross_section_row(opt, pc, E);
    EXPECT_EQ(row[3], 0.0);
    EXPECT_EQ(row[4], row[2]);
    EXPECT_GT(row[2], 0.0);
    EXPECT_GT(row[5], 0.0);
  }
}

// ---------------------------------------------------------------------------
// The files.

struct VortaRun {
  std::string console;
  std::string inform;
  SCATTAB scat;
};

// VORTA in the run folder `dir`, with its log inform.txt there.
VortaRun run_vorta(const TempFolder& dir, const RUNOPT& opt, const MATERIAL& mat, unsigned threads = 0,
                   const CancelToken* cancel = nullptr) {
  VortaRun r;
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  {
    OutputTextFile inform;
    inform.open((dir / "inform.txt").string(), "inform.txt");
    VORTA(opt, mat, r.scat, dir.ws(), inform, console, threads, cancel);
  }
  r.console = out.str();
  r.inform = dir.read("inform.txt");
  return r;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(VortaFiles, SelfIonsInIronGiveOneFullTable) {
  TempFolder dir;
  const RUNOPT opt = options(10);
  const MATERIAL mat = iron(26.0, 55.85);
  const VortaRun r = run_vorta(dir, opt, mat);

  // The ion and the iron recoil share one file: the second pair finds the
  // table the first wrote and reuses it.
  ASSERT_EQ(r.scat.SLFILE.rows(), 2);
  ASSERT_EQ(r.scat.SLFILE.cols(), 1);
  EXPECT_EQ(r.scat.SLFILE(1, 1), "2655_2655.10");
  EXPECT_EQ(r.scat.SLFILE(2, 1), "2655_2655.10");
  EXPECT_EQ(r.inform, "  File 2655_2655.10 exists already! Check: OK\n");
  EXPECT_EQ(count_of(r.console, " INTERACTION "), 1);

  const std::vector<std::string> lines = lines_of(dir.read("2655_2655.10"));
  ASSERT_EQ(lines.size(), 8u + 853u);
  EXPECT_EQ(lines[0],
            "  26.0  55.9       26.0  55.8    Z1, A1 + Z2,A2  for Zeff,Aeff=  26.0  55.8      (7 lines:comments)");
  EXPECT_EQ(lines[1], " 1 col: energy");
  EXPECT_EQ(lines[2], " 2 col: N0 * ( Int[Ed to Tmax] nu(T)sig(T)dt )  (units: 1/cm)");
  EXPECT_EQ(lines[3], " 3 col: N0 * ( Int[ 0 to Tmax]   T* sig(T)dt )  (units: MeV/cm)");
  EXPECT_EQ(lines[4], " 4 col: N0 * ( Int[ 0 to Ed  ]   T* sig(T)dt )  (units: MeV/cm)");
  EXPECT_EQ(lines[5], " 5 col: N0 * ( Int[Ed to Tmax]   T* sig(T)dt )  (units: MeV/cm)");
  EXPECT_EQ(lines[6], " 6 col:      ( Int[Ed to Tmax]   sig(T)dt    )  (units: barn  )");
  EXPECT_EQ(lines[7], " LNS  F(t1/2) FUNCTION IS USED.    Lambda= 1.309  m= 0.333  q= 0.667");
  EXPECT_EQ(lines[8].substr(0, 24), " 0.10000E-05  0.0000    ");
  EXPECT_EQ(lines.back().substr(0, 12), "  5200.0    ");

  // Every row: six fields of 12 columns, the grid energy as printed, the
  // columns non-negative and the stopping split at Ed.
  const std::vector<double> T = TGRID();
  for (std::size_t k = 0; k < 853; ++k) {
    const std::string& row = lines[8 + k];
    ASSERT_EQ(row.size(), 72u) << k;
    double v[6];
    ASSERT_EQ(std::sscanf(row.c_str(), "%lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 6);
    EXPECT_NEAR(v[0] / T[k], 1.0, 1e-5) << k;
    for (double x : v) EXPECT_GE(x, 0.0) << k;
    EXPECT_NEAR((v[3] + v[4]) / v[2], 1.0, 2.5e-2) << k;
  }
}

TEST(VortaFiles, LoopsOverMoversAndComponents) {
  TempFolder dir;
  const RUNOPT opt = options(0, 1e-4);
  const VortaRun r = run_vorta(dir, opt, silicon_carbide(), 2);
  ASSERT_EQ(r.scat.SLFILE.rows(), 3);
  ASSERT_EQ(r.scat.SLFILE.cols(), 2);
  const char* names[3][2] = {{"11_1428.0", "11_612.0"}, {"1428_1428.0", "1428_612.0"}, {"612_1428.0", "612_612.0"}};
  for (int i = 1; i <= 3; ++i) {
    for (int c = 1; c <= 2; ++c) {
      EXPECT_EQ(r.scat.SLFILE(i, c), names[i - 1][c - 1]);
      const std::vector<std::string> lines = lines_of(dir.read(names[i - 1][c - 1]));
      ASSERT_GT(lines.size(), 8u);
      // Line 1 names the pair in the order mover, target.
      double v[4];
      ASSERT_EQ(std::sscanf(lines[0].c_str(), "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]), 4);
      const MATERIAL mat = silicon_carbide();
      EXPECT_EQ(std::lround(v[0]), i == 1 ? 1 : std::lround(mat.Z[static_cast<std::size_t>(i - 1)]));
      EXPECT_EQ(std::lround(v[2]), std::lround(mat.Z[static_cast<std::size_t>(c)]));
    }
  }
  // In this order on the screen.
  EXPECT_EQ(count_of(r.console, " INTERACTION "), 6);
  EXPECT_LT(r.console.find(" INTERACTION     1.0   1.0 +  14.0  28.1"),
            r.console.find(" INTERACTION     1.0   1.0 +   6.0  12.0"));
  EXPECT_LT(r.console.find(" INTERACTION     1.0   1.0 +   6.0  12.0"),
            r.console.find(" INTERACTION    14.0  28.1 +  14.0  28.1"));
  EXPECT_EQ(r.inform, "");
}

TEST(VortaFiles, ScreenProgressAndTheSameBytesWithAnyNumberOfThreads) {
  const RUNOPT opt = options(1, 0.2);
  const MATERIAL mat = iron(1.0, 1.008);
  std::string files[2], console[2];
  for (unsigned t : {1u, 3u}) {
    TempFolder dir;
    const VortaRun r = run_vorta(dir, opt, mat, t);
    const int n = t == 1 ? 0 : 1;
    files[n] = dir.read("11_2655.1") + dir.read("2655_2655.1");
    console[n] = r.console;
  }
  EXPECT_EQ(files[0], files[1]);
  EXPECT_EQ(console[0], console[1]);

  // Screen: per pair a blank line, the function, a blank line, the pair, a
  // dot per energy up to 0.1 MeV, then the higher energies by (1P,G10.2).
  const std::vector<double> T = TGRID();
  const long dots = std::count_if(T.begin(), T.end(), [](double e) { return e <= 0.1; });
  const std::vector<std::string> lines = lines_of(console[0]);
  // The blank record that opens the second pair ends the open progress line.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "            Burenkov F(t1/2) function");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], " INTERACTION     1.0   1.0 +  26.0  55.8    energies:");
  EXPECT_EQ(lines[4], std::string(static_cast<std::size_t>(dots), '.'));
  EXPECT_EQ(lines[5], "low energies were treated.");
  EXPECT_EQ(lines[6].substr(0, 30), "  0.11      0.12      0.13    ");
  EXPECT_EQ(lines[6].size() % 10, 0u);
  EXPECT_EQ(lines[7], "            Burenkov F(t1/2) function");
  EXPECT_EQ(lines[9], " INTERACTION    26.0  55.8 +  26.0  55.8    energies:");
  EXPECT_EQ(lines[11], "low energies were treated.");
  EXPECT_EQ(lines[12], lines[6]);
  // The last progress line is ended.
  EXPECT_EQ(console[0].back(), '\n');
}

// Reuse of existing files: a complete file that matches this run is kept; a
// file cut short, or made for another Ed, density or effective medium, is
// written anew with the reason in inform.txt. The files here have no
// checksum file, as files made elsewhere or copied in: their content alone
// is checked. VortaChecksum below keeps the checksum files.
class VortaReuse : public ::testing::Test {
 protected:
  // Up to 0.01 MeV the tables are cheap, and the threshold of both pairs lies
  // inside the range.
  RUNOPT opt = options(10, 0.01);
  MATERIAL mat = iron(1.0, 1.008);
  TempFolder dir;
  const std::string ion = "11_2655.10", recoil = "2655_2655.10";
  std::string ion_file, recoil_file, ion_sum;

  void SetUp() override {
    run_vorta(dir, opt, mat);
    ion_file = dir.read(ion);
    recoil_file = dir.read(recoil);
    ion_sum = dir.read(ion + ".sum");
    without_checksum_files();
  }
  void without_checksum_files() {
    for (const std::string& n : {ion, recoil}) std::filesystem::remove(dir / (n + ".sum"));
  }
  // The file as the set-up `m` writes it from nothing.
  std::string fresh(const std::string& name, const MATERIAL& m) {
    std::remove((dir / name).c_str());
    std::remove((dir / (name + ".sum")).c_str());
    run_vorta(dir, opt, m);
    return dir.read(name);
  }
};

TEST_F(VortaReuse, CompleteMatchingFilesAreKept) {
  // Tamper with a row that the check does not sample: without a checksum
  // file the change is not seen, and a kept file is not written again (nor
  // given a checksum file), so the change stays.
  std::string tampered = ion_file;
  const std::size_t row5 = [&] {
    std::size_t p = 0;
    for (int l = 0; l < 8 + 4; ++l) p = tampered.find('\n', p) + 1;
    return p;
  }();
  tampered[row5 + 20] = '7';
  dir.write(ion, tampered);

  const VortaRun r = run_vorta(dir, opt, mat);
  EXPECT_EQ(r.inform,
            "  File 11_2655.10 exists already! Check: OK\n"
            "  File 2655_2655.10 exists already! Check: OK\n");
  EXPECT_EQ(r.console, "");
  EXPECT_EQ(dir.read(ion), tampered);
  EXPECT_EQ(dir.read(recoil), recoil_file);
  EXPECT_FALSE(dir.exists(ion + ".sum"));
  EXPECT_EQ(r.scat.SLFILE(1, 1), ion);
  EXPECT_EQ(r.scat.SLFILE(2, 1), recoil);
}

TEST_F(VortaReuse, FilesCutShortAreWrittenAnew) {
  struct Case {
    const char* what;
    std::size_t keep_lines;
  };
  for (const Case& c : {Case{"last rows missing", 8 + 300}, Case{"header only", 8}, Case{"empty", 0}}) {
    std::string cut;
    std::size_t p = 0;
    for (std::size_t l = 0; l < c.keep_lines; ++l) p = ion_file.find('\n', p) + 1;
    cut = ion_file.substr(0, p);
    dir.write(ion, cut);
    without_checksum_files();
    const VortaRun r = run_vorta(dir, opt, mat);
    EXPECT_EQ(dir.read(ion), ion_file) << c.what;
    EXPECT_EQ(r.inform,
              "  File 11_2655.10 ends below Tlim: it is written anew\n"
              "  File 2655_2655.10 exists already! Check: OK\n")
        << c.what;
    EXPECT_EQ(count_of(r.console, " INTERACTION "), 1) << c.what;
  }
}

TEST_F(VortaReuse, FilesOfAnotherEdOrDensityAreWrittenAnew) {
  struct Case {
    const char* what;
    double Ed_factor, n0_factor;
  };
  for (const Case& c : {Case{"lower Ed", 0.625, 1.0}, Case{"higher Ed", 1.25, 1.0}, Case{"density", 1.0, 1.01}}) {
    MATERIAL other = mat;
    other.Ed[1] = mat.Ed[1] * c.Ed_factor;
    other.n0 = mat.n0 * c.n0_factor;
    // Files of this set-up stand in the folder; the run with the other one
    // must not take them.
    dir.write(ion, ion_file);
    dir.write(recoil, recoil_file);
    without_checksum_files();
    const VortaRun r = run_vorta(dir, opt, other);
    const std::vector<std::string> notes = lines_of(r.inform);
    ASSERT_EQ(notes.size(), 2u) << c.what;
    for (int n = 0; n < 2; ++n) {
      EXPECT_EQ(notes[static_cast<std::size_t>(n)].find(n == 0 ? "  File 11_2655.10 differs from this run at E ="
                                                               : "  File 2655_2655.10 differs from this run at E ="),
                0u)
          << c.what << ": " << notes[static_cast<std::size_t>(n)];
      EXPECT_NE(notes[static_cast<std::size_t>(n)].find("(other Ed or density): it is written anew"),
                std::string::npos);
    }
    EXPECT_EQ(count_of(r.console, " INTERACTION "), 2) << c.what;
    // What stands now is reused by a second run of that set-up, and it is
    // what that set-up writes from nothing.
    const std::string rewritten = dir.read(ion);
    EXPECT_NE(rewritten, ion_file) << c.what;
    const VortaRun again = run_vorta(dir, opt, other);
    EXPECT_EQ(count_of(again.inform, "exists already! Check: OK"), 2) << c.what;
    EXPECT_EQ(fresh(ion, other), rewritten) << c.what;
  }
}

TEST_F(VortaReuse, FilesOfAnotherEffectiveMediumAreWrittenAnew) {
  // Iron diluted in a lighter medium: line 1 carries Z(eff), A(eff).
  MATERIAL other = mat;
  other.Zeff = 24.5;
  other.Aeff = 52.6;
  const VortaRun r = run_vorta(dir, opt, other);
  EXPECT_EQ(r.inform,
            "  File 11_2655.10 was made for another pair or effective medium (line 1 differs): it is written anew\n"
            "  File 2655_2655.10 was made for another pair or effective medium (line 1 differs): it is written anew\n");
  EXPECT_EQ(lines_of(dir.read(ion))[0],
            "   1.0   1.0       26.0  55.8    Z1, A1 + Z2,A2  for Zeff,Aeff=  24.5  52.6      (7 lines:comments)");
}

// The files this program writes have a checksum file beside them; a file
// whose bytes no longer match it is written anew, whatever row was changed.
class VortaChecksum : public VortaReuse {
 protected:
  void SetUp() override {
    run_vorta(dir, opt, mat);
    ion_file = dir.read(ion);
    recoil_file = dir.read(recoil);
    ion_sum = dir.read(ion + ".sum");
  }
  // The file with one digit changed in its row `row` (0 is the first data row).
  std::string with_digit_changed(std::size_t row) const {
    std::string t = ion_file;
    std::size_t p = 0;
    for (std::size_t l = 0; l < 8 + row; ++l) p = t.find('\n', p) + 1;
    // The first digit of column 3, which is never 0 here.
    const std::size_t at = t.find_first_of("123456789", p + 24);
    t[at] = t[at] == '7' ? '8' : '7';
    return t;
  }
};

TEST_F(VortaChecksum, EveryFileWrittenHasItsChecksumFile) {
  for (const std::string& n : {ion, recoil}) {
    Cksum sum;
    std::string error;
    ASSERT_TRUE(cksum_of_file((dir / n).string(), sum, error)) << n;
    EXPECT_EQ(dir.read(n + ".sum"), cksum_line(sum, n));
    EXPECT_FALSE(dir.exists(n + ".part"));
    EXPECT_FALSE(dir.exists(n + ".sum.part"));
  }
  // And such a file is reused as it stands.
  const VortaRun r = run_vorta(dir, opt, mat);
  EXPECT_EQ(r.inform,
            "  File 11_2655.10 exists already! Check: OK\n"
            "  File 2655_2655.10 exists already! Check: OK\n");
  EXPECT_EQ(r.console, "");
}

TEST_F(VortaChecksum, AFileChangedInAMiddleRowIsWrittenAnew) {
  const std::size_t rows = lines_of(ion_file).size() - 8;
  ASSERT_GT(rows, 10U);
  const std::string tampered = with_digit_changed(rows / 2);
  ASSERT_NE(tampered, ion_file);
  dir.write(ion, tampered);

  const VortaRun r = run_vorta(dir, opt, mat);
  EXPECT_EQ(r.inform,
            "  File 11_2655.10 does not match its checksum file 11_2655.10.sum: it is written anew\n"
            "  File 2655_2655.10 exists already! Check: OK\n");
  EXPECT_EQ(count_of(r.console, " INTERACTION "), 1);
  EXPECT_EQ(dir.read(ion), ion_file);
  EXPECT_EQ(dir.read(ion + ".sum"), ion_sum);
  EXPECT_EQ(dir.read(recoil), recoil_file);
}

TEST_F(VortaChecksum, AFileThatCannotBeWrittenLeavesNoTableUnderItsName) {
  for (const std::string& n : {ion, recoil}) {
    std::filesystem::remove(dir / n);
    std::filesystem::remove(dir / (n + ".sum"));
  }
  std::vector<std::string> stop;
  {
    const testing::FileSizeLimit full_disk(20000);   // a table is about 60 kB
    stop = testing::stop_of([&] { run_vorta(dir, opt, mat); }, "run_vorta on a full disk").lines;
  }
  EXPECT_EQ(stop, std::vector<std::string>{" File 11_2655.10 cannot be written: File too large"});
  EXPECT_FALSE(dir.exists(ion));
  EXPECT_FALSE(dir.exists(ion + ".sum"));
  for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(f.path().filename().string().find(".part"), std::string::npos) << f.path();
  }
  // The next run builds it.
  const VortaRun r = run_vorta(dir, opt, mat);
  EXPECT_EQ(dir.read(ion), ion_file);
  EXPECT_EQ(dir.read(ion + ".sum"), ion_sum);
}

// The check of an existing file on several threads: the rows it compares
// reach the passes that go to the workers (the row at 1 MeV of iron in iron
// needs 11 passes of column 2), and the verdict is the same as on one.
class VortaCheckOnThreads : public ::testing::Test {
 protected:
  RUNOPT opt = options(10, 1.0);
  MATERIAL mat = iron(26.0, 55.845);
  TempFolder dir;
  const std::string name = "2655_2655.10";
  std::string table;

  void SetUp() override {
    run_vorta(dir, opt, mat, 1);
    table = dir.read(name);
    std::filesystem::remove(dir / (name + ".sum"));  // the content alone is checked
  }
};

TEST_F(VortaCheckOnThreads, KeepsAMatchingFileOnAnyNumberOfThreads) {
  for (unsigned t : {1u, 2u, 3u}) {
    dir.write(name, table);
    const VortaRun r = run_vorta(dir, opt, mat, t);
    // The ion and the recoil share the file: two lines, one check.
    EXPECT_EQ(r.inform,
              "  File 2655_2655.10 exists already! Check: OK\n"
              "  File 2655_2655.10 exists already! Check: OK\n")
        << t << " threads";
    EXPECT_EQ(r.console, "") << t << " threads";
  }
}

TEST_F(VortaCheckOnThreads, FindsAChangedTopRowOnAnyNumberOfThreads) {
  // The last digit of column 2 in the last row, the row that the long
  // passes compute.
  std::string changed = table;
  const std::size_t last_row = changed.rfind('\n', changed.size() - 2) + 1;
  char& digit = changed[last_row + 12 + 7];
  ASSERT_TRUE(digit >= '0' && digit <= '9') << changed.substr(last_row);
  digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
  for (unsigned t : {1u, 3u}) {
    dir.write(name, changed);
    std::filesystem::remove(dir / (name + ".sum"));  // the rewrite of the last round wrote one
    const VortaRun r = run_vorta(dir, opt, mat, t);
    EXPECT_EQ(r.inform.find("  File 2655_2655.10 differs from this run at E ="), 0u) << t << " threads: " << r.inform;
    EXPECT_EQ(count_of(r.console, " INTERACTION "), 1) << t << " threads";
    EXPECT_EQ(dir.read(name), table) << t << " threads";
  }
}

TEST_F(VortaCheckOnThreads, NamesTheFirstRowThatDiffersWhateverTheThreadsFinishFirst) {
  // The rows compared are computed at once: the note still names the first
  // of them, in the file's order, that differs.
  const auto changed_at = [&](std::string text, std::size_t row_start, std::size_t digit_at) {
    char& digit = text[row_start + digit_at];
    EXPECT_TRUE(digit >= '0' && digit <= '9') << text.substr(row_start, 72);
    digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
    return text;
  };
  std::size_t first_row = 0;
  for (int line = 0; line < 8; ++line) first_row = table.find('\n', first_row) + 1;
  const std::size_t last_row = table.rfind('\n', table.size() - 2) + 1;
  // The last digit of column 3 in the first row and of column 2 in the last.
  const std::string first_changed = changed_at(table, first_row, 24 + 7);
  const std::string both_changed = changed_at(first_changed, last_row, 12 + 7);
  const std::string first_energy = " 1.00000E-06 MeV";
  const std::string last_energy = " 1.00000E+00 MeV";
  const struct {
    const std::string* text;
    const std::string* energy;
  } cases[] = {{&first_changed, &first_energy}, {&both_changed, &first_energy}};
  for (const auto& c : cases) {
    for (unsigned t : {1u, 3u, 8u}) {
      dir.write(name, *c.text);
      std::filesystem::remove(dir / (name + ".sum"));
      const VortaRun r = run_vorta(dir, opt, mat, t);
      EXPECT_EQ(r.inform.find("  File 2655_2655.10 differs from this run at E =" + *c.energy), 0u)
          << t << " threads: " << r.inform;
      EXPECT_EQ(r.inform.find(last_energy), std::string::npos) << t << " threads: " << r.inform;
      EXPECT_EQ(dir.read(name), table) << t << " threads";
    }
  }
}

TEST_F(VortaCheckOnThreads, ACancelLeavesTheFilesAsTheyWere) {
  CancelToken cancel;
  cancel.cancel();
  // While the existing file is checked.
  EXPECT_THROW(run_vorta(dir, opt, mat, 2, &cancel), Cancelled);
  EXPECT_EQ(dir.read(name), table);
  // While a missing one is built: nothing stands under its name.
  std::filesystem::remove(dir / name);
  EXPECT_THROW(run_vorta(dir, opt, mat, 2, &cancel), Cancelled);
  EXPECT_FALSE(dir.exists(name));
  for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(f.path().filename().string().find(".part"), std::string::npos) << f.path();
  }
}

}  // namespace
}  // namespace orba
