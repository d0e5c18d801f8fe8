#include "common/rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orba {
namespace {

TEST(Rand, KnownSequenceFromTheStart) {
  Rand r;
  EXPECT_EQ(static_cast<float>(r()), 2.2477936e-05F);
  EXPECT_EQ(r.state(), 48271);
  for (int i = 1; i < 10000; ++i) r();
  EXPECT_EQ(r.state(), 399268537);
  EXPECT_EQ(r.draws(), 10000U);
}

TEST(Rand, DrawsAreSinglePrecisionBelowTheCeiling) {
  Rand r;
  for (int i = 0; i < 100000; ++i) {
    const double v = r();
    ASSERT_EQ(v, static_cast<double>(static_cast<float>(v)));
    ASSERT_GT(v, 0.0);
    ASSERT_LE(v, 0.99999988079071045);
  }
}

TEST(Rand, StateThatRoundsToOneIsCappedAtTheCeiling) {
  // The state before M - 1: A^(M-2) is the inverse of A modulo the prime M.
  Rand back(Rand::M - 1);
  back.advance(static_cast<std::uint64_t>(Rand::M) - 2);
  Rand r(back.state());
  EXPECT_EQ(r(), static_cast<double>(0.99999988F));
  EXPECT_EQ(r.state(), Rand::M - 1);
}

TEST(Rand, AdvanceMatchesSingleSteps) {
  for (std::uint64_t n : {0ULL, 1ULL, 2ULL, 12345ULL, 999999ULL}) {
    Rand stepped, jumped;
    for (std::uint64_t i = 0; i < n; ++i) stepped();
    jumped.advance(n);
    EXPECT_EQ(jumped.state(), stepped.state()) << n;
    EXPECT_EQ(jumped.draws(), stepped.draws()) << n;
    EXPECT_EQ(jumped(), stepped()) << n;
  }
}

// The step against Schrage's method written out, at the ends of the state
// range, around the multiples of q and of 2^31 / A where the 32-bit terms
// change, and along a long stretch of the stream.
TEST(Rand, StepIsSchragesResidueForEveryKindOfState) {
  const auto schrage = [](std::int32_t s) {
    s = Rand::A * (s % Rand::Q) - Rand::R * (s / Rand::Q);
    return s < 0 ? s + Rand::M : s;
  };
  std::vector<std::int32_t> states = {1, 2, 3, Rand::M - 1, Rand::M - 2, Rand::Q, Rand::A, Rand::M / 2};
  for (std::int64_t k = 1; k * Rand::Q < Rand::M; k += 997) {
    for (std::int64_t d : {-1, 0, 1}) states.push_back(static_cast<std::int32_t>(k * Rand::Q + d));
  }
  for (std::int64_t k = 1; k * (Rand::M / Rand::A) < Rand::M; k += 13) {
    for (std::int64_t d : {-1, 0, 1}) states.push_back(static_cast<std::int32_t>(k * (Rand::M / Rand::A) + d));
  }
  for (std::int32_t s : states) {
    if (s < 1 || s >= Rand::M) continue;
    Rand r(s);
    r();
    ASSERT_EQ(r.state(), schrage(s)) << s;
  }
  Rand r;
  std::int32_t s = 1;
  for (int i = 0; i < 3000000; ++i) {
    r();
    s = schrage(s);
    ASSERT_EQ(r.state(), s) << i;
  }
}

TEST(Rand, StateZeroIsTakenAsMinusOne) {
  Rand zero(0), minus_one(-1);
  EXPECT_EQ(zero(), minus_one());
  EXPECT_EQ(zero.state(), Rand::M - Rand::A);
  Rand jumped(0);
  jumped.advance(3);
  Rand stepped(0);
  stepped(); stepped(); stepped();
  EXPECT_EQ(jumped.state(), stepped.state());
}

}  // namespace
}  // namespace orba

namespace orba {
namespace {

// A draw made of one 32-bit word w of a Philox block: (w div 2 + 1) 2^-31 in
// single precision, capped below 1.
double draw_of_word(std::uint32_t w) {
  const float v = static_cast<float>(w / 2U + 1U) / 2147483648.0F;
  return static_cast<double>(std::min(v, 0.99999988F));
}

// Published known answers of Philox4x32-10: counter and key words in, the
// four words of the block out. The stream of (seed, energy, history) puts
// the seed in the key and (history, energy, draw block) in the counter.
TEST(PerHistoryStream, DrawsAreThePhiloxWordsOfItsCounter) {
  struct Case {
    std::uint64_t seed;
    std::uint32_t energy, history;
    std::uint64_t block;
    std::uint32_t words[4];
  };
  const Case cases[] = {
      {0, 0, 0, 0, {0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}},
      // counter 243f6a88 85a308d3 13198a2e 03707344, key a4093822 299f31d0
      {0x299f31d0a4093822ULL, 0x85a308d3, 0x243f6a88, 0x0370734413198a2eULL,
       {0xd16cfe09, 0x94fdcceb, 0x5001e420, 0x24126ea1}},
  };
  for (const Case& c : cases) {
    Rand r = Rand::per_history(c.seed, c.energy, c.history);
    r.advance(4 * c.block);
    for (std::uint32_t w : c.words) EXPECT_EQ(r(), draw_of_word(w)) << std::hex << c.seed << " " << w;
  }
}

TEST(PerHistoryStream, FormOfTheDrawAtBothEnds) {
  EXPECT_EQ(draw_of_word(0), 0x1p-31);
  EXPECT_EQ(draw_of_word(1), 0x1p-31);
  EXPECT_EQ(draw_of_word(0xffffffffU), static_cast<double>(Rand::CEILING));
  EXPECT_EQ(draw_of_word(0xfffffffeU), static_cast<double>(Rand::CEILING));
}

TEST(PerHistoryStream, FixedByItsThreeNumbersAlone) {
  auto first = [](std::uint64_t seed, std::uint32_t e, std::uint32_t h) {
    Rand r = Rand::per_history(seed, e, h);
    std::vector<double> v;
    for (int i = 0; i < 12; ++i) v.push_back(r());
    return v;
  };
  const auto base = first(1, 2, 3);
  EXPECT_EQ(first(1, 2, 3), base);
  EXPECT_NE(first(2, 2, 3), base);
  EXPECT_NE(first(1, 3, 3), base);
  EXPECT_NE(first(1, 2, 4), base);
  EXPECT_NE(first(1ULL << 32, 2, 3), base);  // the seed's upper half counts too
  // Energy and history do not stand in for each other.
  EXPECT_NE(first(1, 3, 2), base);
}

TEST(PerHistoryStream, AdvanceMatchesSingleDraws) {
  for (std::uint64_t n : {0ULL, 1ULL, 3ULL, 4ULL, 5ULL, 1001ULL}) {
    Rand stepped = Rand::per_history(7, 1, 9), jumped = Rand::per_history(7, 1, 9);
    for (std::uint64_t i = 0; i < n; ++i) stepped();
    jumped.advance(n);
    EXPECT_EQ(jumped.draws(), stepped.draws()) << n;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(jumped(), stepped()) << n << " " << i;
  }
}

TEST(PerHistoryStream, UniformInTheUnitInterval) {
  Rand r = Rand::per_history(1, 1, 1);
  const int n = 200000;
  double sum = 0.0, sum2 = 0.0;
  int below_tenth = 0;
  for (int i = 0; i < n; ++i) {
    const double v = r();
    ASSERT_EQ(v, static_cast<double>(static_cast<float>(v)));
    ASSERT_GT(v, 0.0);
    ASSERT_LE(v, static_cast<double>(Rand::CEILING));
    sum += v;
    sum2 += v * v;
    below_tenth += v < 0.1 ? 1 : 0;
  }
  // Mean 1/2 and variance 1/12 within five standard errors.
  EXPECT_NEAR(sum / n, 0.5, 5.0 * std::sqrt(1.0 / 12.0 / n));
  EXPECT_NEAR(sum2 / n - (sum / n) * (sum / n), 1.0 / 12.0, 5.0 * std::sqrt(1.0 / 180.0 / n));
  EXPECT_NEAR(below_tenth, 0.1 * n, 5.0 * std::sqrt(0.09 * n));
}

}  // namespace
}  // namespace orba
