// The tallies beside the classic ones, history by history on real tables:
// the Frenkel pairs per component add up to the history's direct count, each
// history implants one ion, the profiles hold every displacement, and the
// energy goes to electrons or stays in atomic motion, nothing lost. Then the
// energy's values (one-bin profile, shares) against the classic quantity (4).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "cascade/energy_bins.h"
#include "cascade/model.h"
#include "cascade/reach.h"
#include "common/fatal.h"
#include "common/run.h"
#include "driver/run_driver.h"
#include "engine/history_loop.h"
#include "engine/history_runner.h"
#include "report/energy_result.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

namespace fs = std::filesystem;
using orba::testing::TempFolder;

struct Case {
  const char* name;
  std::string input;
  std::vector<std::string> tables;   // of the source tree
  bool joint;
};

const Case k_cases[] = {
    {"iron in iron, 100 keV", "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.1 30\n",
     {"examples/default/golden/2655_2655.0", "examples/default/golden/26055.sto"}, false},
    {"silicon in SiC, 100 keV", "0\n14 28.086\n3.21 2\n14 28.086 0.5 35\n6 12.011 0.5 20\n\n0.1 30\n",
     {"examples/compound-sic/golden/1428_1428.0", "examples/compound-sic/golden/1428_612.0",
      "examples/compound-sic/golden/612_1428.0", "examples/compound-sic/golden/612_612.0",
      "examples/compound-sic/golden/14028.sto", "examples/compound-sic/golden/6012.sto"},
     false},
    {"protons in iron, 1 MeV", "0\n1 1.008\n7.874 1\n26 55.845 1 40\n\n1 60\n",
     {"tests/data/tables/11_2655.0", "examples/default/golden/2655_2655.0", "examples/energy-all/golden/1001.sto",
      "examples/default/golden/26055.sto"},
     false},
    {"iron in iron, joint BCA-MD", "0\n26 55.845\n7.874 1 Stoller\n26 55.845 1 40\n\n0.1 30\n",
     {"examples/md-iron/golden/2655_2655.0", "examples/md-iron/golden/26055.sto"}, true},
};

long long total_pairs(const RESULTS& res) {
  long long n = 0;
  for (int k = 1; k <= NBIN; ++k) n += res.NFP[k];
  return n;
}

void check_case(const Case& c);

TEST(Tallies, EveryHistoryAddsUp) {
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.name);
    try {
      check_case(c);
    } catch (const FatalStop& stop) {
      std::string lines;
      for (const std::string& l : stop.lines) lines += l + "\n";
      ADD_FAILURE() << lines;
    }
  }
}

void check_case(const Case& c) {
  {
    TempFolder dir;
    dir.write("input", c.input);
    for (const std::string& t : c.tables) {
      fs::copy_file(fs::path(ORBA_SOURCE_DIR) / t, dir / fs::path(t).filename());
    }
    std::ostringstream out;
    std::istringstream in;
    Console console(out, in);
    auto run = std::make_unique<orba::Run>(console);
    run->ws = dir.ws();
    START_UP("input", *run);
    orba::Run& r = *run;
    ASSERT_EQ(r.opt.JOINT_MODE, c.joint);
    const double T0 = r.en.T0[1];
    const int NHH = r.en.NHIST[1];
    ENERGY_SETUP(T0, r.mat, r.stop, r.res, r.store);
    // Tilted, so that "along the entry direction" is not simply z.
    const PrimaryStart start{T0, {1e-6, -2e-6, 3e-6}, {0.6, 0.0, 0.8}};
    const double reach = reach_bound(r.steps, r.opt, r.mat, T0, start.cos);
    ASSERT_TRUE(std::isfinite(reach));
    r.res.more.start(TallyOptions{}, T0, r.mat, 20.0 * r.res.DZ, reach);
    TallySums one_bin;
    one_bin.start(TallyOptions{true, FineBinning{1}}, T0, r.mat, 20.0 * r.res.DZ, reach);
    // The same profiles on a ladder that does not end at the reach.
    TallySums unbounded;
    unbounded.start(TallyOptions{}, T0, r.mat, 20.0 * r.res.DZ, HUGE_VAL);
    double farthest = 0.0;

    HistoryLog log(r.files.events, r.console);
    HistoryContext h{r.opt, r.mat, r.stop, r.scat, r.steps, r.res, r.res, r.store, r.rand, r.LASTID, log};
    HistoryTally x;
    h.more = &x;
    double pairs_sq = 0.0;
    for (int IH = 1; IH <= NHH; ++IH) {
      const long long before = total_pairs(r.res);
      run_history(start, h);
      const long long pairs = total_pairs(r.res) - before;
      pairs_sq += static_cast<double>(pairs) * static_cast<double>(pairs);
      long long by_component = 0;
      double corrected = 0.0;
      for (int k = 1; k <= r.mat.NCOMP; ++k) {
        by_component += x.fp[k];
        corrected += x.fp_corrected[k];
        long long by_movers = 0;
        for (int s = 1; s <= r.mat.NCOMP + 1; ++s) by_movers += x.by[s][k];
        EXPECT_EQ(by_movers, x.fp[k]) << "history " << IH;
      }
      std::array<long long, k_profile_kinds> in_profile{};
      for (const ProfilePoint& p : x.points) {
        in_profile[p.kind] += p.n;
        farthest = std::max(farthest, std::abs(p.u));
      }
      EXPECT_EQ(in_profile[1], in_profile[0]) << "history " << IH;   // an interstitial for every vacancy
      EXPECT_EQ(in_profile[2], 1) << "history " << IH;               // one implanted ion
      EXPECT_TRUE(x.ion_stopped);
      if (c.joint) {
        EXPECT_NEAR(corrected, static_cast<double>(pairs), 1e-9 * static_cast<double>(pairs + 1)) << IH;
        EXPECT_EQ(in_profile[0], pairs) << "history " << IH;
      } else {
        EXPECT_EQ(by_component, pairs) << "history " << IH;
        EXPECT_EQ(corrected, static_cast<double>(pairs)) << "history " << IH;
        EXPECT_EQ(in_profile[0], pairs) << "history " << IH;
        EXPECT_EQ(static_cast<long long>(x.pkas.size()), std::accumulate(x.by[1].begin(), x.by[1].end(), 0LL));
      }
      // Electrons, or atomic motion: losses below Ed along the steps and the
      // energies left when atoms stop. A head-on collision leaves its mover
      // 1e-10 MeV, which the balance allows.
      const double balance = T0 - (x.electronic + x.subthreshold + x.residual);
      EXPECT_LT(std::abs(balance), 1e-12 * T0 + 1e-9) << "history " << IH;
      EXPECT_GT(x.electronic, 0.0);
      EXPECT_LE(x.to_displaced, T0 * (1.0 + 1e-12) * static_cast<double>(pairs + 1));
      r.res.more.add(x);
      one_bin.add(x);
      unbounded.add(x);
    }
    r.res.VLINT.fill(0.0);
    const EnergyResult q = energy_result(T0, NHH, r.opt, r.mat, r.stop, r.scat, r.res);
    ASSERT_TRUE(q.more.on);
    const EnergyResult::Tallies& m = q.more;
    double shares = 0.0, fp = 0.0;
    for (const EnergyResult::Component& k : m.components) {
      shares += k.share;
      fp += c.joint ? k.fp_corrected.value : k.fp.value;
    }
    EXPECT_NEAR(fp, q.fp, 1e-9 * q.fp);
    EXPECT_NEAR(shares, 1.0, 1e-9);
    const auto total = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
    EXPECT_NEAR(total(m.vacancies.per_ion), q.fp, 1e-9 * q.fp);
    EXPECT_NEAR(total(m.interstitials.per_ion), q.fp, 1e-9 * q.fp);
    EXPECT_NEAR(total(m.implanted.per_ion), 1.0, 1e-12);
    EXPECT_NEAR(m.damage.value + m.electronic.value, T0, 1e-12 * T0);
    EXPECT_LT(m.worst_balance, 1e-9);
    EXPECT_GT(m.damage.value, 0.0);
    EXPECT_TRUE(m.range_on);
    // One bin: it holds (4), and its square the squares of the histories' counts.
    const FineProfiles::Binned b = one_bin.profiles.binned();
    ASSERT_EQ(b.sum[0].size(), 1U);
    EXPECT_NEAR(b.sum[0][0] / NHH, q.fp, 1e-12 * q.fp);
    EXPECT_EQ(b.sum[2][0], static_cast<double>(NHH));
    EXPECT_EQ(b.sq[2][0], static_cast<double>(NHH));
    EXPECT_EQ(b.sq[0][0], pairs_sq);
    // No point lies beyond the reach of the history, which holds with room
    // to spare; and ending the ladder there changes no bin.
    EXPECT_LE(farthest, reach);
    EXPECT_GT(farthest, 0.05 * reach) << "a bound this loose would save nothing";
    const FineProfiles::Binned bounded = r.res.more.profiles.binned(), full = unbounded.profiles.binned();
    EXPECT_EQ(bounded.edges, full.edges);
    EXPECT_EQ(bounded.sum, full.sum);
    EXPECT_EQ(bounded.sq, full.sq);
  }
}

}  // namespace
}  // namespace orba
