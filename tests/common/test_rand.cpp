#include "common/rand.h"

#include <gtest/gtest.h>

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
