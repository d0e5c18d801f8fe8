// The parallel mode on whole runs: statistically the same answers as the
// classic mode, other answers for another seed, and a history that stops the
// run stopping it the same way on any number of threads.
#include "engine/parallel_histories.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

#include "cascade/energy_bins.h"
#include "cascade/model.h"
#include "common/fatal.h"
#include "common/run.h"
#include "engine/history_loop.h"
#include "driver/run_driver.h"
#include "input/read_inp.h"
#include "report/run_header.h"
#include "stopping/energy_grid.h"
#include "support/fatal_stop.h"
#include "support/iron_carbon_target.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::stop_of;
using testing::TempFolder;

// A run in `dir` with cross-section tables of the source tree in place, so
// that none is built.
std::string run_with_tables(const TempFolder& dir, const std::string& input, const RunMode& mode) {
  dir.write("input", input);
  for (const char* t : {"examples/default/golden/2655_2655.0", "tests/data/tables/11_2655.0"}) {
    std::filesystem::copy_file(std::filesystem::path(ORBA_SOURCE_DIR) / t, dir / std::filesystem::path(t).filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  EXPECT_EQ(run_program("input", mode, console, RunContext{dir.ws()}), 0) << out.str();
  return dir.read("output.001");
}

struct Quantity {
  double value, error;  // the error in per cent, as the report prints it
};

// The value and error of the numbered quantity (n) of the main report.
Quantity quantity(const std::string& report, int n) {
  const std::regex line("=\\s*([0-9.]+)\\s*\\(\\s*([0-9.]+)\\)[^\\n]*\\(" + std::to_string(n) + "\\)");
  std::smatch m;
  if (!std::regex_search(report, m, line)) {
    ADD_FAILURE() << "no quantity (" << n << ") in the report";
    return {0.0, 0.0};
  }
  return {std::stod(m[1]), std::stod(m[2])};
}

// The two modes draw other numbers, so they agree only within the errors:
// quantities (2) and (4) within three combined standard errors.
TEST(ParallelMode, AgreesWithTheClassicModeWithinTheErrors) {
  struct Case {
    const char* name;
    const char* input;
  };
  const Case cases[] = {
      {"Fe on Fe, 100 keV", "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.1 300\n"},
      {"H on Fe, 1 MeV", "0\n1 1.008\n7.874 1\n26 55.845 1 40\n\n1 3000\n"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    const std::string classic = run_with_tables(dir, c.input, RunMode{});
    const std::string parallel = run_with_tables(dir, c.input, RunMode{true, 2, 1});
    for (int n : {2, 4}) {
      const Quantity a = quantity(classic, n), b = quantity(parallel, n);
      const double sa = a.value * a.error / 100.0, sb = b.value * b.error / 100.0;
      EXPECT_GT(a.error, 0.0) << c.name << " (" << n << ")";
      EXPECT_LE(std::fabs(a.value - b.value), 3.0 * std::sqrt(sa * sa + sb * sb))
          << c.name << " (" << n << "): classic " << a.value << " +- " << sa << ", parallel " << b.value << " +- "
          << sb;
    }
  }
}

TEST(ParallelMode, AnotherSeedGivesOtherNumbers) {
  const char* input = "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 20\n";
  TempFolder dir;
  run_with_tables(dir, input, RunMode{true, 2, 1});
  const std::string seed1 = dir.read("output.002");
  run_with_tables(dir, input, RunMode{true, 2, 2});
  EXPECT_NE(dir.read("output.002"), seed1);
  run_with_tables(dir, input, RunMode{true, 3, 1});
  EXPECT_EQ(dir.read("output.002"), seed1);
}

// An iron ion in a target whose second component cannot be displaced by it:
// a collision with that component gives the sampler's floor transfer Ed + 1e-4
// MeV, here 2e4 MeV, and the recoil's energy lies beyond the energy grid, so
// following it stops the run (" JE " 11111). Some histories meet such a
// collision; which ones depends on their streams alone.
class FailingHistory : public ::testing::Test {
 protected:
  // The stop and what was written and added before it, on `threads` threads.
  struct Outcome {
    std::vector<std::string> stop;
    std::string events;
    long long pairs = 0, collisions = 0;
    double sq_pairs = 0.0;
  };
  Outcome run_on(unsigned threads) {
    std::ostringstream out;
    std::istringstream in;
    Console console(out, in);
    auto run = std::make_unique<orba::Run>(console, RunMode{true, threads, 5});
    orba::Run& r = *run;
    r.opt.IDSDT_READ = 0;
    FT_PARAMS(r.opt);
    r.opt.ieveprint = 1;
    testing::iron_carbon_target(r.mat, 0.8, 0.2, 1e-5, 2e4);
    r.mat.EDMIN = 1e-5;
    for (Table2<double>* t : {&r.stop.STG, &r.stop.SNG, &r.stop.RNG}) t->resize(3, NMAX);
    for (PairTable<double>* t : {&r.scat.XG2, &r.scat.XG3, &r.scat.XG4, &r.scat.XG5, &r.scat.XG6}) {
      t->resize(3, 2, NMAX);
    }
    for (int s = 1; s <= 3; ++s) {
      for (int k = 1; k <= NMAX; ++k) {
        r.stop.STG(s, k) = 4e5;  // MeV/cm: about one collision in the ion's slowing down
        r.stop.RNG(s, k) = 1e-5;
        for (int i = 1; i <= 2; ++i) {
          r.scat.XG6(s, i, k) = 1e-16;
          r.scat.XG5(s, i, k) = 1e3;
          r.scat.XG2(s, i, k) = 10.0;
        }
      }
    }
    r.en.NE = 1;
    r.en.T0[1] = 0.05;
    r.en.NHIST[1] = 40;
    r.en.COSZ0[1] = 1.0;
    r.files.events.open((dir_ / "events").string(), "events");
    r.steps = step_points(r.opt, r.mat, r.stop, r.scat);
    ENERGY_SETUP(r.en.T0[1], r.mat, r.stop, r.res, r.store);
    Outcome o;
    o.stop = stop_of([&] { run_histories(1, r); }, "run_histories, where a history must stop the run").lines;
    r.files.events.close();
    o.events = dir_.read("events");
    for (int k = 1; k <= NBIN; ++k) o.pairs += r.res.NFP[k];
    o.sq_pairs = r.res.SQNFP[NBIN];
    o.collisions = r.res.NTPKA;
    return o;
  }
  TempFolder dir_;
};

TEST_F(FailingHistory, StopsTheRunAlikeOnAnyNumberOfThreads) {
  const Outcome one = run_on(1);
  EXPECT_EQ(one.stop, (std::vector<std::string>{"         ???    JE ", " ERROR !!!          number=  11111"}));
  // Histories before the failing one were merged, with their records.
  std::size_t merged = 0;
  for (std::size_t p = one.events.find("end of history"); p != std::string::npos;
       p = one.events.find("end of history", p + 1)) {
    ++merged;
  }
  ASSERT_GT(merged, 0U);
  ASSERT_LT(merged, 39U);
  EXPECT_GT(one.pairs, 0);
  // The failing history's own records up to its stop come last: the
  // displacement of the recoil that could not be followed.
  const std::size_t last = one.events.rfind("end of history");
  EXPECT_NE(one.events.find("2.000D+04", last), std::string::npos);

  for (unsigned threads : {2U, 3U, 8U}) {
    const Outcome o = run_on(threads);
    EXPECT_EQ(o.stop, one.stop) << threads;
    EXPECT_EQ(o.events, one.events) << threads;
    EXPECT_EQ(o.pairs, one.pairs) << threads;
    EXPECT_EQ(o.sq_pairs, one.sq_pairs) << threads;
    EXPECT_EQ(o.collisions, one.collisions) << threads;
  }
}

}  // namespace
}  // namespace orba
