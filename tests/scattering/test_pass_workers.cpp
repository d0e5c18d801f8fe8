#include "common/pass_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <vector>

#include "input/read_inp.h"
#include "scattering/vorta.h"

namespace orba {
namespace {

TEST(PassWorkers, RunEveryPieceOnceInEveryRound) {
  for (unsigned threads : {0u, 1u, 2u, 4u}) {
    PassWorkers workers(threads);
    EXPECT_EQ(workers.threads(), std::max(threads, 1u));
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
      for (int round = 0; round < 20; ++round) {
        std::vector<std::atomic<int>> runs(count);
        workers.for_each(count, [&](std::size_t k) { runs[k].fetch_add(1); });
        int wrong = 0;
        for (const std::atomic<int>& r : runs) wrong += r.load() != 1;
        EXPECT_EQ(wrong, 0) << threads << " threads, " << count << " pieces";
      }
    }
  }
}

TEST(PassWorkers, AFailedPieceIsThrownToTheCallerAndTheWorkersGoOn) {
  PassWorkers workers(3);
  EXPECT_THROW(workers.for_each(500,
                                [](std::size_t k) {
                                  if (k == 123) throw std::runtime_error("piece 123");
                                }),
               std::runtime_error);
  std::atomic<std::size_t> sum{0};
  workers.for_each(100, [&](std::size_t k) { sum.fetch_add(k); });
  EXPECT_EQ(sum.load(), 4950u);
}

// Calls from several threads at once, and calls from inside pieces (the
// rows of several pairs, each with its passes): every piece of every call
// runs once, each call returns when its own pieces are done, and a failure
// reaches its own caller alone.
TEST(PassWorkers, CallsAtOnceAndCallsInsidePiecesEachRunTheirPiecesOnce) {
  for (unsigned threads : {2u, 3u, 8u}) {
    PassWorkers workers(threads);
    constexpr std::size_t outer = 6, inner = 300;
    std::vector<std::atomic<int>> runs(outer * inner);
    std::atomic<int> rows_failed{0};
    const auto rows = [&](std::size_t r) {
      // A pair's rows, one after another, each with a pass over the pool.
      for (int row = 0; row < 3; ++row) {
        try {
          workers.for_each(inner, [&](std::size_t k) {
            if (row == 2 && r == 4 && k == 17) throw std::runtime_error("pair 4, row 3");
            if (row == 0) runs[r * inner + k].fetch_add(1);
          });
        } catch (const std::runtime_error&) {
          EXPECT_EQ(r, 4u);
          EXPECT_EQ(row, 2);
          rows_failed.fetch_add(1);
        }
      }
    };
    // Two callers at once, each with its own pairs.
    std::thread other([&] { workers.for_each(outer / 2, [&](std::size_t r) { rows(r); }); });
    workers.for_each(outer - outer / 2, [&](std::size_t r) { rows(outer / 2 + r); });
    other.join();
    int wrong = 0;
    for (const std::atomic<int>& n : runs) wrong += n.load() != 1;
    EXPECT_EQ(wrong, 0) << threads << " threads";
    EXPECT_EQ(rows_failed.load(), 1) << threads << " threads";
  }
}

// The long passes on the workers give the same doubles, and the same passes,
// as one thread: the node values go to their own slots and are summed in
// the one thread's order.
TEST(Quadrature, OnWorkersTheSameDoublesAsOnOneThread) {
  const auto sing = [](double x) { return 1e3 / std::sqrt(x); };   // all 16 passes
  const auto steep = [](double x) { return 1e3 / (x * x); };
  const Quadrature alone = gauss_legendre(sing, 0.0, 1.0);
  ASSERT_EQ(alone.passes, k_gl_max_passes);
  const auto three = [&](double x, const OpenIntegrals<3>& open) {
    return std::array<double, 3>{sing(x), open[1] ? steep(x) : 0.0, 5.0 * x};
  };
  const std::array<Quadrature, 3> all_alone = gauss_legendre_n<3>(three, 0.01, 3.0);
  for (unsigned threads : {2u, 3u, 4u}) {
    PassWorkers workers(threads);
    const Quadrature q = gauss_legendre(sing, 0.0, 1.0, &workers);
    EXPECT_EQ(q.value, alone.value) << threads << " threads";
    EXPECT_EQ(q.passes, alone.passes);
    const std::array<Quadrature, 3> all = gauss_legendre_n<3>(three, 0.01, 3.0, &workers);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(all[i].value, all_alone[i].value) << threads << " threads, integral " << i;
      EXPECT_EQ(all[i].passes, all_alone[i].passes);
    }
  }
}

// The costliest row of the tables, iron in iron at Tlim, in both forms of f.
TEST(Rows, OnWorkersTheSameDoublesAsOnOneThread) {
  MATERIAL mat;
  mat.Z1 = 26.0;
  mat.A1 = 55.845;
  mat.NCOMP = 1;
  mat.Z[1] = 26.0;
  mat.A[1] = 55.845;
  mat.c[1] = 1.0;
  mat.Ed[1] = 40.0 * 1e-6;
  mat.Zeff = 26.0;
  mat.Aeff = 55.845;
  mat.n0 = 8.4912e22;
  PassWorkers workers(3);
  for (int idsdt : {10, 1}) {
    RUNOPT opt;
    opt.IDSDT_READ = idsdt;
    FT_PARAMS(opt);
    const PairConstants pc = pair_constants(opt, mat, 26.0, 55.845, 1);
    const double E = TGRID()[852];   // 5199.999999999998 MeV
    const CrossSectionRow one = cross_section_row(opt, pc, E);
    const CrossSectionRow many = cross_section_row(opt, pc, E, &workers);
    for (std::size_t c = 0; c < one.size(); ++c) {
      EXPECT_EQ(many[c], one[c]) << "IDSDT " << idsdt << ", column " << c + 1;
    }
    EXPECT_GT(one[1], 0.0);
  }
}

}  // namespace
}  // namespace orba
