// A history made by hand: an iron ion in a two-component target whose tables
// give a collision at the start of every step, a fixed step and a fixed
// electronic loss (30 % of E0 a step), and recoils that cannot displace
// anything. The ion makes exactly two collisions (the second takes it below
// EDMIN) and both recoils stop where they were struck, so every new tally
// follows from the two recoils in the store and the step length.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "cascade/model.h"
#include "common/console.h"
#include "common/history_log.h"
#include "common/text_file.h"
#include "engine/history_loop.h"
#include "engine/history_runner.h"
#include "input/read_inp.h"
#include "stopping/energy_grid.h"
#include "support/iron_carbon_target.h"

namespace orba {
namespace {

TEST(HandMadeHistory, TwoCollisionsByHand) {
  const double E0 = 0.05;
  RUNOPT opt;
  MATERIAL mat;
  STOPTAB stop;
  SCATTAB scat;
  opt.IDSDT_READ = 0;
  FT_PARAMS(opt);
  opt.par_st1 = 10.0;   // L / lambda = 10: a collision at every step
  opt.par_st2 = 1e6;    // the step is always par_st1 lambda
  testing::iron_carbon_target(mat, 0.4, 0.6, 1e-5, 1e-5);
  mat.EDMIN = 0.4 * E0 - 1e-9;   // above the ion's energy after two steps, below it after one
  const double sigma = 0.4 * 1e-16 + 0.6 * 2e-16;
  const double L = opt.par_st1 / (mat.n0 * sigma);
  const double Se = 0.3 * E0 / L;
  stop.STG.resize(3, NMAX);
  stop.SNG.resize(3, NMAX);
  for (PairTable<double>* t : {&scat.XG2, &scat.XG3, &scat.XG4, &scat.XG5, &scat.XG6}) t->resize(3, 2, NMAX);
  for (int k = 1; k <= NMAX; ++k) {
    stop.STG(1, k) = Se;
    for (int i = 1; i <= 2; ++i) {
      scat.XG6(1, i, k) = 1e-16 * i;
      scat.XG5(1, i, k) = 1e3;
      scat.XG2(1, i, k) = 10.0;
    }
  }
  auto res = std::make_unique<RESULTS>();
  res->DZ = 1.0;
  for (int j = 1; j <= NDEPTH; ++j) res->ZBIN[j] = j - 1.0;
  for (int k = 1; k <= NBIN; ++k) res->EBIN[k] = (k - 0.5) * E0 / 200;
  res->DTHIN = 1.0;
  auto store = std::make_unique<RECSTORE>();
  Rand rand;
  int lastid = 1;
  OutputTextFile events;
  std::ostringstream out;
  std::istringstream in;
  Console console{out, in};
  HistoryLog log{events, console};
  const StepPoints steps = step_points(opt, mat, stop, scat);
  HistoryContext h{opt, mat, stop, scat, steps, *res, *res, *store, rand, lastid, log};
  HistoryTally x;
  h.more = &x;
  const Vec3 r0{1e-7, 2e-7, -3e-7};
  run_history(PrimaryStart{E0, r0, {0.0, 0.0, 1.0}}, h);

  // The two recoils stay in the store's entries after their pops.
  ASSERT_EQ(lastid, 3);
  const RECSTORE::Entry& a = store->ATOM[1];
  const RECSTORE::Entry& b = store->ATOM[2];
  // The first collision is at the start point, the second one step L away.
  EXPECT_EQ(a.r.x, r0.x);
  EXPECT_EQ(a.r.z, r0.z);
  const double dx = b.r.x - r0.x, dy = b.r.y - r0.y, dz = b.r.z - r0.z;
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), L, 1e-12 * L);
  ASSERT_GE(a.K, 1);
  ASSERT_GE(b.K, 1);

  // Per component, and all by the ion.
  std::array<long long, 3> fp{};
  ++fp[static_cast<std::size_t>(a.K)];
  ++fp[static_cast<std::size_t>(b.K)];
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(x.fp[k], fp[static_cast<std::size_t>(k)]) << k;
    EXPECT_EQ(x.by[1][k], fp[static_cast<std::size_t>(k)]) << k;
    EXPECT_EQ(x.by[2][k] + x.by[3][k], 0) << k;
  }
  // The ion's recoils, in order.
  ASSERT_EQ(x.pkas.size(), 2U);
  EXPECT_EQ(x.pkas[0].T, a.T);
  EXPECT_EQ(x.pkas[0].k, a.K);
  EXPECT_EQ(x.pkas[1].T, b.T);
  EXPECT_EQ(x.pkas[1].k, b.K);
  // Energies: two steps of electronic loss, nothing below Ed; the ion keeps
  // E0 - T1 - T2 - 2 Se L, the recoils keep their T.
  EXPECT_DOUBLE_EQ(x.electronic, 2.0 * Se * L);
  EXPECT_NEAR(x.subthreshold, 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(x.to_displaced, a.T + b.T);
  EXPECT_NEAR(x.residual, (E0 - a.T - b.T - 2.0 * Se * L) + a.T + b.T, 1e-15);
  // The ion stops at its second collision point.
  EXPECT_TRUE(x.ion_stopped);
  EXPECT_EQ(x.ion_stop.z, b.r.z);
  // The points: vacancy and interstitial at each collision point, the ion at the second.
  ASSERT_EQ(x.points.size(), 5U);
  std::array<std::array<double, 2>, 3> seen{};   // [kind]: sum of u, count
  for (const ProfilePoint& p : x.points) {
    EXPECT_EQ(p.n, 1);
    seen[static_cast<std::size_t>(p.kind)][0] += p.u;
    seen[static_cast<std::size_t>(p.kind)][1] += 1;
  }
  EXPECT_EQ(seen[0][1], 2);
  EXPECT_EQ(seen[1][1], 2);
  EXPECT_EQ(seen[2][1], 1);
  EXPECT_DOUBLE_EQ(seen[0][0], dz);
  EXPECT_DOUBLE_EQ(seen[1][0], dz);
  EXPECT_DOUBLE_EQ(seen[2][0], dz);

  // Into the sums: the range of this one history is its stopping point.
  TallySums sums;
  sums.start(TallyOptions{true, FineBinning{4}}, E0, mat, 1e-6, HUGE_VAL);
  sums.add(x);
  EXPECT_EQ(sums.stops, 1.0);
  EXPECT_DOUBLE_EQ(sums.u1, dz);
  EXPECT_NEAR(sums.rho2, dx * dx + dy * dy, 1e-30);
  EXPECT_DOUBLE_EQ(sums.damage, E0 - 2.0 * Se * L);
  EXPECT_LT(sums.worst_balance, 1e-15);
  double spectrum = 0.0;
  for (int k = 1; k <= 2; ++k) {
    for (double v : sums.spectrum[static_cast<std::size_t>(k)]) spectrum += v;
  }
  EXPECT_EQ(spectrum, 2.0);
  EXPECT_EQ(sums.edges.front(), mat.EDMIN);
}

}  // namespace
}  // namespace orba
