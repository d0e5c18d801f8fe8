// The fine profiles: every binning against the same points binned again by
// hand at the edges it reports, history by history, so that each bin's sum
// and square are those of the per-history counts.
#include "common/history_tally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace orba {
namespace {

using History = std::vector<ProfilePoint>;

// Histories of points spread around `centre`, some of them behind 0.
std::vector<History> histories(int count, double centre, double spread, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::normal_distribution<double> u(centre, spread);
  std::uniform_int_distribution<int> points(0, 30), kind(0, k_profile_kinds - 1), n(1, 4);
  std::vector<History> all(static_cast<std::size_t>(count));
  for (History& h : all) {
    const int m = points(gen);
    for (int i = 0; i < m; ++i) h.push_back({u(gen), kind(gen), n(gen)});
  }
  return all;
}

struct Expected {
  std::array<std::vector<double>, k_profile_kinds> sum, sq;
  std::array<double, k_profile_kinds> below{}, below_sq{}, beyond{}, beyond_sq{};
};

// Each history's counts in the bins edges[i] <= u < edges[i+1]; those outside
// below and beyond.
Expected by_hand(const std::vector<History>& all, const std::vector<double>& edges) {
  Expected e;
  const std::size_t nb = edges.size() - 1;
  for (auto& v : e.sum) v.assign(nb, 0.0);
  for (auto& v : e.sq) v.assign(nb, 0.0);
  for (const History& h : all) {
    std::array<std::vector<double>, k_profile_kinds> c;
    for (auto& v : c) v.assign(nb, 0.0);
    std::array<double, k_profile_kinds> below{}, beyond{};
    for (const ProfilePoint& p : h) {
      if (p.u < edges.front()) {
        below[p.kind] += p.n;
      } else if (p.u >= edges.back()) {
        beyond[p.kind] += p.n;
      } else {
        const std::size_t i = static_cast<std::size_t>(std::upper_bound(edges.begin(), edges.end(), p.u) - edges.begin()) - 1;
        c[p.kind][i] += p.n;
      }
    }
    for (int k = 0; k < k_profile_kinds; ++k) {
      for (std::size_t i = 0; i < nb; ++i) {
        e.sum[k][i] += c[k][i];
        e.sq[k][i] += c[k][i] * c[k][i];
      }
      e.below[k] += below[k];
      e.below_sq[k] += below[k] * below[k];
      e.beyond[k] += beyond[k];
      e.beyond_sq[k] += beyond[k] * beyond[k];
    }
  }
  return e;
}

void expect_same(const FineProfiles::Binned& b, const Expected& e) {
  for (int k = 0; k < k_profile_kinds; ++k) {
    EXPECT_EQ(b.sum[k], e.sum[k]) << "profile " << k;
    EXPECT_EQ(b.sq[k], e.sq[k]) << "profile " << k;
  }
}

TEST(FineProfiles, EqualBinsOverThePointsReachedHoldExactSquares) {
  struct Case {
    int bins;
    double centre, spread;
  };
  // A wide spread, a narrow one far from 0, a spread across 0, one bin.
  const Case cases[] = {{100, 1e-5, 3e-6}, {37, 2e-2, 1e-8}, {10, 0.0, 1e-7}, {1, 5e-6, 1e-6}};
  for (const Case& c : cases) {
    std::vector<History> all = histories(200, c.centre, c.spread, 7);
    // Then histories far narrower, and again as wide: the coarsest rungs
    // hold the points in one cell for a while, and then no longer.
    for (const History& h : histories(50, c.centre, 1e-3 * c.spread, 8)) all.insert(all.begin(), h);
    for (const History& h : histories(50, c.centre, c.spread, 9)) all.push_back(h);
    double lo = 1e300, hi = -1e300;
    for (const History& h : all) {
      for (const ProfilePoint& p : h) {
        lo = std::min(lo, p.u);
        hi = std::max(hi, p.u);
      }
    }
    // The ladder without an end, and ended at the tightest bound on |u|.
    FineProfiles f, ended;
    f.start(FineBinning{c.bins}, c.centre + 3 * c.spread, HUGE_VAL);
    ended.start(FineBinning{c.bins}, c.centre + 3 * c.spread, std::max(-lo, hi));
    for (const History& h : all) {
      f.add(h);
      ended.add(h);
    }
    const FineProfiles::Binned b = f.binned();
    const FineProfiles::Binned e = ended.binned();
    EXPECT_EQ(e.edges, b.edges);
    EXPECT_EQ(e.sum, b.sum);
    EXPECT_EQ(e.sq, b.sq);
    ASSERT_EQ(b.edges.size(), static_cast<std::size_t>(c.bins) + 1);
    // Every point is in a bin, and the points span more than half of them.
    EXPECT_LE(b.edges.front(), lo);
    EXPECT_GT(b.edges.back(), hi);
    const double width = b.edges[1] - b.edges[0];
    EXPECT_GE(hi - lo, 0.5 * (c.bins - 1) * width) << c.bins << " bins of " << width;
    expect_same(b, by_hand(all, b.edges));
  }
}

TEST(FineProfiles, GivenWidthAndGivenDepth) {
  const std::vector<History> all = histories(300, 4e-6, 2e-6, 11);
  {
    FineProfiles f;
    f.start(FineBinning{100, 0.7, 0.0}, 1e-5, HUGE_VAL);   // 0.7 nm bins over the points reached
    for (const History& h : all) f.add(h);
    const FineProfiles::Binned b = f.binned();
    const double w = 0.7e-7;
    EXPECT_NEAR(b.edges[1] - b.edges[0], w, 1e-20);
    EXPECT_NEAR(b.edges.front() / w, std::round(b.edges.front() / w), 1e-9);   // anchored at 0
    const Expected e = by_hand(all, b.edges);
    expect_same(b, e);
    for (int k = 0; k < k_profile_kinds; ++k) EXPECT_EQ(e.below[k] + e.beyond[k], 0.0);
  }
  for (const FineBinning& fine : {FineBinning{25, 0.0, 50.0}, FineBinning{100, 3.0, 50.0}}) {
    FineProfiles f;
    f.start(fine, 1e-5, HUGE_VAL);   // over 0..50 nm, the rest counted apart
    for (const History& h : all) f.add(h);
    const FineProfiles::Binned b = f.binned();
    EXPECT_EQ(b.edges.front(), 0.0);
    EXPECT_NEAR(b.edges.back(), fine.bin_nm > 0.0 ? 51e-7 : 50e-7, 1e-18);
    const Expected e = by_hand(all, b.edges);
    expect_same(b, e);
    EXPECT_EQ(b.below, e.below);
    EXPECT_EQ(b.below_sq, e.below_sq);
    EXPECT_EQ(b.beyond, e.beyond);
    EXPECT_EQ(b.beyond_sq, e.beyond_sq);
    EXPECT_GT(e.below[0] + e.beyond[0], 0.0);   // the case tests something
  }
}

// Histories added up in blocks, each block into a zeroed copy of the
// profiles as started and then added to the others, give every bin, square
// and edge of the histories added one by one: in every binning, with blocks
// of one history, of a few and of many, and with the narrow histories that
// leave the ladder's coarse rungs unmade on either side; and so do blocks
// zeroed with what the histories before them taught the ladder kept.
TEST(FineProfiles, BlocksAddedUpApartGiveTheSumsOfTheHistoriesOneByOne) {
  std::vector<History> all = histories(120, 3e-6, 2e-6, 21);
  for (const History& h : histories(30, 3e-6, 1e-9, 22)) all.insert(all.begin(), h);
  for (const History& h : histories(10, 3e-6, 1e-9, 23)) all.insert(all.begin() + 60, h);
  const FineBinning binnings[] = {{100, 0.0, 0.0}, {13, 0.0, 0.0}, {1, 0.0, 0.0}, {100, 0.5, 0.0},
                                  {25, 0.0, 40.0}, {100, 3.0, 40.0}};
  for (const FineBinning& fine : binnings) {
    for (double reach : {HUGE_VAL, 2e-5}) {
      FineProfiles one;
      one.start(fine, 5e-6, reach);
      const FineProfiles started = one;
      for (const History& h : all) one.add(h);
      // Each block from zero, from the block before it zeroed with what it
      // learnt kept, or from the sums so far so zeroed.
      enum class Zeroed { all, keeping, from_sums };
      for (const Zeroed how : {Zeroed::all, Zeroed::keeping, Zeroed::from_sums}) {
        for (std::size_t block : {1U, 3U, 8U, 50U}) {
          const std::string shown = std::to_string(fine.bins) + " bins, " + std::to_string(fine.bin_nm) + " nm, depth " +
                                    std::to_string(fine.depth_nm) + " nm, blocks of " + std::to_string(block) +
                                    ", zeroed " + std::to_string(static_cast<int>(how));
          FineProfiles sums = started, part = started;
          for (std::size_t i = 0; i < all.size(); i += block) {
            if (how == Zeroed::all) {
              part.zero();
            } else {
              if (how == Zeroed::from_sums) part = sums;
              part.zero_sums();
            }
            for (std::size_t j = i; j < std::min(all.size(), i + block); ++j) part.add(all[j]);
            sums.add(part);
          }
          const FineProfiles::Binned a = one.binned(), b = sums.binned();
          EXPECT_EQ(b.edges, a.edges) << shown;
          EXPECT_EQ(b.sum, a.sum) << shown;
          EXPECT_EQ(b.sq, a.sq) << shown;
          EXPECT_EQ(b.below, a.below) << shown;
          EXPECT_EQ(b.below_sq, a.below_sq) << shown;
          EXPECT_EQ(b.beyond, a.beyond) << shown;
          EXPECT_EQ(b.beyond_sq, a.beyond_sq) << shown;
          // And against the counts binned by hand at those edges.
          if (!a.edges.empty()) expect_same(b, by_hand(all, b.edges));
        }
      }
    }
  }
}

}  // namespace
}  // namespace orba
