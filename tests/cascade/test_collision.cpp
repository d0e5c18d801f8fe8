#include "cascade/collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>
#include <vector>

#include "cascade/log_acceptance.h"
#include "common/console.h"
#include "common/sp.h"
#include "common/text_file.h"
#include "input/read_inp.h"
#include "damage/material_setup.h"
#include "scattering/scattering_function.h"

namespace orba {
namespace {

// Iron ions in a target of iron and carbon, LNS scattering function.
struct Pair : ::testing::Test {
  void SetUp() override {
    opt.IDSDT_READ = 0;
    FT_PARAMS(opt);
    mat.Z1 = 26;
    mat.A1 = 55.845;
    mat.NCOMP = 2;
    mat.Z[1] = 26;
    mat.A[1] = 55.845;
    mat.Ed[1] = 40e-6;
    mat.Z[2] = 6;
    mat.A[2] = 12.011;
    mat.Ed[2] = 25e-6;
    mat.c[1] = mat.c[2] = 0.5;
    mat.Zeff = 16;
    mat.Aeff = 0.5 * (55.845 + 12.011);
    fill_pair_constants(mat);
  }
  double sample(int k, double E, bool log_form, double TFALL = -1.0) {
    return log_form ? TPKA_LOG(opt, mat, 1, k, E, TFALL, rand, *res, log)
                    : TPKA_LIN(opt, mat, 1, k, E, TFALL, rand, *res, log);
  }
  RUNOPT opt;
  MATERIAL mat;
  Rand rand;
  std::unique_ptr<RESULTS> res = std::make_unique<RESULTS>();
  std::ostringstream out;
  std::istringstream in;
  Console console{out, in};
  OutputTextFile no_events;
  HistoryLog log{no_events, console};
};

TEST_F(Pair, NoTransferAboveTmaxWhenTmaxIsAtMostEd) {
  // Tmax = ALPHA2 E = Ed exactly: Ed + 1e-4 MeV, no draw, the call counted.
  const double E = mat.Ed[1] / mat.ALPHA2[1][1];
  ASSERT_EQ(mat.ALPHA2[1][1] * E, mat.Ed[1]);
  EXPECT_EQ(sample(1, E, true), mat.Ed[1] + 9.9999997473787516e-05);
  EXPECT_EQ(sample(1, E, false), mat.Ed[1] + 9.9999997473787516e-05);
  EXPECT_EQ(rand.draws(), 0U);
  EXPECT_EQ(res->NTPKA, 2);
}

// The accepted transfers follow f(x)/T^(3/2) on [Ed, Tmax]: compare the
// fractions in ten log-spaced bins with the integral of that density.
TEST_F(Pair, BothSamplersFollowTheCrossSection) {
  for (bool log_form : {true, false}) {
    const int k = 2;
    const double E = 0.05;
    const double Ed = mat.Ed[k], Tmax = mat.ALPHA2[1][k] * E;
    const double K = mat.ALPHA2[1][k] * mat.ELIND[1][k] / (E / mat.ELIND[1][k]);
    auto density = [&](double T) { return f_t12(opt, std::sqrt(T / K)) / (T * std::sqrt(T)); };
    // Integral over log T by the midpoint rule, fine enough for 0.1 % bins.
    auto weight = [&](double lo, double hi) {
      const int n = 4000;
      double s = 0.0;
      for (int i = 0; i < n; ++i) {
        const double T = lo * std::pow(hi / lo, (i + 0.5) / n);
        s += density(T) * T;
      }
      return s * std::log(hi / lo) / n;
    };
    const int bins = 10;
    std::vector<double> edge(bins + 1), expected(bins), seen(bins, 0.0);
    for (int b = 0; b <= bins; ++b) edge[b] = Ed * std::pow(Tmax / Ed, double(b) / bins);
    double total = 0.0;
    for (int b = 0; b < bins; ++b) total += expected[b] = weight(edge[b], edge[b + 1]);
    const int n = log_form ? 50000 : 5000;
    for (int i = 0; i < n; ++i) {
      const double T = sample(k, E, log_form);
      ASSERT_GE(T, Ed);
      ASSERT_LE(T, Tmax);
      const int b = std::min(bins - 1, int(bins * std::log(T / Ed) / std::log(Tmax / Ed)));
      seen[b] += 1.0;
    }
    double chi2 = 0.0;
    for (int b = 0; b < bins; ++b) {
      const double m = n * expected[b] / total;
      chi2 += (seen[b] - m) * (seen[b] - m) / m;
    }
    EXPECT_LT(chi2, 27.9) << (log_form ? "log" : "lin");  // 99.9 % point of chi2 with 9 degrees
    EXPECT_EQ(res->NTCUT, 0);
  }
}

TEST_F(Pair, SamplerCutByMaxplayReturnsTheFallback) {
  opt.Maxplay = 0.0;
  const std::uint64_t before = rand.draws();
  EXPECT_EQ(sample(1, 0.1, true, 0.0123), 0.0123);
  EXPECT_EQ(rand.draws() - before, 1U);  // the proposal, no acceptance draw
  EXPECT_EQ(res->NTCUT, 1);
  EXPECT_EQ(sample(1, 0.1, false, 0.0456), 0.0456);
  EXPECT_EQ(res->NTCUT, 2);
  EXPECT_EQ(res->NTPKA, 2);
}

TEST_F(Pair, CollisionConservesEnergyAndMomentum) {
  MOVER m;
  m.KT = 1;
  m.E = 0.1;
  m.P = std::sqrt(2.0 * mat.A1 * m.E);
  const double c = 1.0 / std::sqrt(3.0);
  m.p = {m.P * c, -m.P * c, m.P * c};
  for (int i = 0; i < 200; ++i) {
    const int k = 1 + i % 2;
    const double E0 = m.E;
    const Vec3 p0 = m.p;
    const double T = sample(k, E0, true);
    double p2 = 0.0;
    Vec3 p2v;
    COLLIDE(mat, k, T, m, rand, p2, p2v);
    EXPECT_NEAR(E0, m.E + T, 1e-15) << i;
    EXPECT_NEAR(m.P, std::sqrt(2.0 * mat.A1 * m.E), 1e-12);
    EXPECT_NEAR(std::hypot(m.p.x, m.p.y, m.p.z), m.P, 1e-12 * m.P);
    // The recoil takes the rest of the momentum, with the magnitude of its energy.
    EXPECT_NEAR(p2v.x + m.p.x, p0.x, 1e-12);
    EXPECT_NEAR(std::hypot(p2v.x, p2v.y, p2v.z), std::sqrt(2.0 * mat.A[k] * T), 1e-6 * p2) << i;
    if (m.E < 1e-3) {
      m.E = 0.1;
      m.P = std::sqrt(2.0 * mat.A1 * m.E);
      m.p = {0.0, 0.0, m.P};
    }
  }
}

TEST_F(Pair, HeadOnTransferLeavesTheFloorEnergy) {
  MOVER m;
  m.KT = 1;
  m.E = 0.02;
  m.P = std::sqrt(2.0 * mat.A1 * m.E);
  m.p = {0.0, 0.0, m.P};
  double p2 = 0.0;
  Vec3 p2v;
  COLLIDE(mat, 1, m.E, m, rand, p2, p2v);  // equal masses, T = Tmax = E
  EXPECT_EQ(m.E, 1.000000013351432e-10);
  EXPECT_NEAR(p2v.z, std::sqrt(2.0 * mat.A1 * 0.02), 1e-4);
  EXPECT_NEAR(p2, std::sqrt(2.0 * mat.A1 * 0.02), 1e-12);
}

// The sampler of transfers as a plain rejection loop, f evaluated in full
// for every proposal and TFALL after Maxplay proposals: what TPKA_LOG and
// TPKA_LIN must return and draw, their test in logarithms notwithstanding.
double plain_sampler(const RUNOPT& opt, const MATERIAL& mat, int s, int k, double E, bool log_form, double TFALL,
                     Rand& rand) {
  const double Ed = mat.Ed[k];
  const double Tmax = mat.ALPHA2[s][k] * E;
  if (Ed >= Tmax) return Ed + sp(1e-4F);
  const double K = mat.ALPHA2[s][k] * mat.ELIND[s][k] / (E / mat.ELIND[s][k]);
  const double fmin = FTFUN(opt, std::sqrt(Ed / K));
  const double a = std::log10(Ed), b = std::log10(Tmax / Ed);
  for (double n = 1.0;; n += 1.0) {
    const double draw = rand();
    if (n > opt.Maxplay) return TFALL;
    if (log_form) {
      const double T = std::pow(10.0, draw * b + a);
      const double M = fmin / (std::sqrt(Ed) * Ed) * Ed;
      if (rand() * M <= FTFUN(opt, std::sqrt(T / K)) * T / (std::sqrt(T) * T)) return T;
    } else {
      const double T = draw * (Tmax - Ed) + Ed;
      const double M = fmin / (std::sqrt(Ed) * Ed);
      if (rand() * M <= FTFUN(opt, std::sqrt(T / K)) / (std::sqrt(T) * T)) return T;
    }
  }
}

TEST_F(Pair, SamplersDrawAndReturnWhatThePlainRejectionLoopDoes) {
  // Every form of f, both samplers, the iron and the carbon atom struck by
  // an iron ion from 50 eV to 1 GeV, where the reduced variable x runs from
  // the power-law region of f to its 1/(2x) tail. The linear sampler needs
  // many proposals at high energies: a lower Maxplay cuts some of them short,
  // in both loops alike.
  opt.Maxplay = 2000.0;
  for (int idsdt : {0, 11, 12, 13, 14, 15, 1}) {
    opt.IDSDT_READ = idsdt;
    FT_PARAMS(opt);
    for (bool log_form : {true, false}) {
      for (int k : {1, 2}) {
        for (double E = 5e-5; E < 1e3; E *= 1.7) {
          Rand mine(12345), plain(12345);
          for (int n = 0; n < 20; ++n) {
            const double T = log_form ? TPKA_LOG(opt, mat, 1, k, E, -1.0, mine, *res, log)
                                      : TPKA_LIN(opt, mat, 1, k, E, -1.0, mine, *res, log);
            ASSERT_EQ(T, plain_sampler(opt, mat, 1, k, E, log_form, -1.0, plain))
                << "idsdt " << idsdt << (log_form ? " log" : " lin") << " k " << k << " E " << E << " n " << n;
            ASSERT_EQ(mine.draws(), plain.draws());
          }
        }
      }
    }
  }
}

// The test in logarithms at the edge of acceptance: for draws r at and
// around the r* where the sampler's own test r M <= W(T) turns, an outcome it
// gives is always that test's outcome, it gives one as soon as r lies 1e-6
// away from r*, and it leaves the draws within rounding distance undecided
// or decides them rightly. Every LNS set, both weights, the pairs Fe-Fe and
// Fe-C from 50 eV to 1 GeV, proposals from Ed to Tmax.
TEST_F(Pair, TestInLogarithmsGivesOnlyTheOutcomeOfTheSamplersOwnTest) {
  int decided_near = 0, tested = 0;
  for (int idsdt : {0, 11, 12, 13, 14, 15}) {
    opt.IDSDT_READ = idsdt;
    FT_PARAMS(opt);
    for (bool log_form : {true, false}) {
      for (int k : {1, 2}) {
        for (double E = 5e-5; E < 1e3; E *= 3.1) {
          const double Ed = mat.Ed[k], Tmax = mat.ALPHA2[1][k] * E;
          if (Ed >= Tmax) continue;
          const double K = mat.ALPHA2[1][k] * mat.ELIND[1][k] / (E / mat.ELIND[1][k]);
          const double fmin = FTFUN(opt, std::sqrt(Ed / K));
          const double M = log_form ? fmin / (std::sqrt(Ed) * Ed) * Ed : fmin / (std::sqrt(Ed) * Ed);
          const double a = std::log10(Ed), b = std::log10(Tmax / Ed);
          const LogAcceptance logs(opt, a * std::numbers::ln10, K, log_form ? -0.5 : -1.5);
          ASSERT_TRUE(logs.usable());
          for (double t = 0.0; t <= 1.0; t += 1.0 / 64) {
            const double log10_T = t * b + a;
            const double T = log_form ? std::pow(10.0, log10_T) : t * (Tmax - Ed) + Ed;
            const double ln_T = log_form ? log10_T * std::numbers::ln10 : std::log(T);
            const double D = std::sqrt(T) * T;
            const double f = FTFUN(opt, std::sqrt(T / K));
            const double W = log_form ? f * T / D : f / D;
            const double r_star = W / M;
            for (double rel : {-1e-6, -1e-12, 0.0, 1e-12, 1e-6}) {
              const double r = r_star * (1.0 + rel);
              if (!(r > 0.0 && r <= 1.0)) continue;
              ++tested;
              const LogAcceptance::Outcome o = logs.decide(ln_T, r);
              const std::string where = "idsdt " + std::to_string(idsdt) + (log_form ? " log" : " lin") +
                                        " k " + std::to_string(k) + " E " + std::to_string(E) +
                                        " t " + std::to_string(t) + " rel " + std::to_string(rel);
              if (std::fabs(rel) >= 1e-6) {
                ASSERT_NE(o, LogAcceptance::Outcome::undecided) << where;
              } else if (o != LogAcceptance::Outcome::undecided) {
                ++decided_near;
              }
              if (o != LogAcceptance::Outcome::undecided) {
                ASSERT_EQ(o == LogAcceptance::Outcome::accept, r * M <= W) << where;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(tested, 10000);
  EXPECT_EQ(decided_near, 0);  // within 1e-12 of r* nothing is decided by the logarithms
}

TEST(LogAcceptance, TheBurenkovFormIsLeftToTheSamplersOwnTest) {
  RUNOPT opt;
  opt.IDSDT_READ = 1;
  FT_PARAMS(opt);
  const LogAcceptance logs(opt, std::log(40e-6), 1e-3, -0.5);
  EXPECT_FALSE(logs.usable());
  EXPECT_EQ(logs.decide(std::log(1e-3), 1e-9), LogAcceptance::Outcome::undecided);
}

TEST(Rotate, DirectionAlongXAndOrthonormalFrames) {
  double c = 0.0;
  const Vec3 z = ROTATE(1.0, 0.0, c, 0.0, 0.0, 1.0);
  EXPECT_EQ(c, 1.000000013351432e-10);  // given back to the caller
  EXPECT_NEAR(z.x, 1.0, 1e-12);
  const Vec3 x = ROTATE(1.0, 0.0, c, 1.0, 0.0, 0.0);
  const Vec3 y = ROTATE(1.0, 0.0, c, 0.0, 1.0, 0.0);
  auto dot = [](const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  for (const Vec3* v : {&x, &y, &z}) EXPECT_NEAR(dot(*v, *v), 1.0, 1e-12);
  EXPECT_NEAR(dot(x, y), 0.0, 1e-12);
  EXPECT_NEAR(dot(x, z), 0.0, 1e-9);
  EXPECT_NEAR(dot(y, z), 0.0, 1e-12);
  // A general direction: the third local axis is the direction itself.
  double cz = 0.6;
  const Vec3 w = ROTATE(0.0, 0.8, cz, 0.0, 0.0, 2.0);
  EXPECT_NEAR(w.y, 1.6, 1e-12);
  EXPECT_NEAR(w.z, 1.2, 1e-12);
}

}  // namespace
}  // namespace orba
