#include "common/pass_workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace orba
