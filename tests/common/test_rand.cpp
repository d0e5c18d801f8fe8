#include "common/rand.h"

#include <Random123/philox.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "common/philox_draws.h"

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

// Schrage's method written out, 0 taken as -1: the step of any state.
std::int32_t schrage_step(std::int32_t s) {
  if (s == 0) s = -1;
  s = Rand::A * (s % Rand::Q) - Rand::R * (s / Rand::Q);
  return s < 0 ? s + Rand::M : s;
}

// States that no stream reaches, given from outside: they step one at a
// time (M and -M step to 0, which steps as -1) until the stream is back in
// 1..M-1, through draws and jumps alike, across the refill of the ready draws.
TEST(Rand, StatesFromOutsideTheStreamStepAsSchragesMethod) {
  for (std::int32_t start : {0, -1, Rand::M, -Rand::M, INT_MIN, -12345, Rand::M - 1}) {
    std::vector<std::int32_t> states = {start};
    for (int i = 0; i < 3 * Rand::READY; ++i) states.push_back(schrage_step(states.back()));
    Rand r(start);
    EXPECT_EQ(r.state(), start);
    for (int i = 1; i < static_cast<int>(states.size()); ++i) {
      const double v = r();
      ASSERT_EQ(r.state(), states[i]) << start << " draw " << i;
      ASSERT_EQ(v, draw_of(static_cast<std::uint32_t>(states[i]))) << start << " draw " << i;
    }
    for (int n : {1, 2, 3, Rand::READY + 5}) {
      Rand jumped(start);
      jumped.advance(static_cast<std::uint64_t>(n));
      EXPECT_EQ(jumped.state(), states[n]) << start << " advance " << n;
      EXPECT_EQ(jumped(), draw_of(static_cast<std::uint32_t>(states[n + 1]))) << start << " advance " << n;
    }
  }
}

// Both compilations of the classic refill (the processor's vector registers
// with and without AVX2) against single steps, from the ends of the state
// range and from the states around which a draw reaches the ceiling.
TEST(Rand, EveryCompilationOfTheRefillStepsAsSchragesMethod) {
  std::vector<bool> kinds = {false};
  if (processor_has_avx2()) kinds.push_back(true);
  std::vector<std::int32_t> starts = {1, 2, Rand::M - 1, Rand::M - 2, Rand::Q, Rand::A, 399268537};
  // States 20 steps before the largest state, the first state whose draw is
  // the ceiling ((1 - 2^-23) 2^31), the one below it (rounded up to it) and
  // those around the next rounding boundary below: A^(M-1) = 1 modulo M.
  for (std::int32_t target : {Rand::M - 1, Rand::M - 255, Rand::M - 256, Rand::M - 319, Rand::M - 320}) {
    Rand back(target);
    back.advance(static_cast<std::uint64_t>(Rand::M) - 1 - 20);
    starts.push_back(back.state());
  }
  for (const bool avx2 : kinds) {
    for (const std::int32_t start : starts) {
      std::int32_t at[Rand::READY + 1] = {start};
      double ready[Rand::READY];
      lehmer_ahead(avx2, at, ready);
      std::int32_t s = start;
      for (int j = 0; j < Rand::READY; ++j) {
        s = schrage_step(s);
        ASSERT_EQ(at[j + 1], s) << "avx2 " << avx2 << " from " << start << " step " << j + 1;
        ASSERT_EQ(ready[j], draw_of(static_cast<std::uint32_t>(s))) << "avx2 " << avx2 << " from " << start;
      }
    }
  }
}

// Draws and jumps mixed, within the ready draws and past them: the classic
// stream against its states stepped one by one, the per-history stream
// against Random123's blocks.
struct Move {
  std::uint64_t skip;  // draws jumped over
  int take;            // then draws taken one by one
};
const Move k_moves[] = {{0, 5},  {10, 3},   {0, 56}, {0, 1}, {1, 1}, {200, 70}, {63, 2},
                        {64, 0}, {65, 130}, {3, 1},  {0, 0}, {4, 4}, {1000, 64}};

TEST(Rand, DrawsAndJumpsMixedFollowTheStream) {
  std::uint64_t total = 0;
  for (const Move& m : k_moves) total += m.skip + static_cast<std::uint64_t>(m.take);
  std::vector<std::int32_t> states = {1};
  for (std::uint64_t i = 0; i < total; ++i) states.push_back(schrage_step(states.back()));
  Rand r;
  std::uint64_t n = 0;
  for (const Move& m : k_moves) {
    r.advance(m.skip);
    n += m.skip;
    ASSERT_EQ(r.state(), states[n]) << n;
    for (int i = 0; i < m.take; ++i) {
      ++n;
      ASSERT_EQ(r(), draw_of(static_cast<std::uint32_t>(states[n]))) << n;
      ASSERT_EQ(r.state(), states[n]) << n;
    }
    ASSERT_EQ(r.draws(), n);
  }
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

// Random123's block `block` of the stream (seed, energy, history).
std::array<std::uint32_t, 4> reference_block(std::uint64_t seed, std::uint32_t energy, std::uint32_t history,
                                             std::uint64_t block) {
  const r123::Philox4x32::ctr_type ctr = {
      {history, energy, static_cast<std::uint32_t>(block), static_cast<std::uint32_t>(block >> 32)}};
  const r123::Philox4x32::key_type key = {{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)}};
  const r123::Philox4x32::ctr_type out = r123::Philox4x32()(ctr, key);
  return {out[0], out[1], out[2], out[3]};
}

// Every kernel the processor runs against Random123, over runs of blocks
// that hold the awkward words and counters. The words 0xffffffff and 0 (the
// draws of u = 2^31, which the vector conversion takes through -2^31, and of
// u = 1) were found by a search of stream (1, 1, 1).
TEST(PhiloxDraws, EveryKernelGivesRandom123sBlocks) {
  struct Case {
    std::uint64_t seed;
    std::uint32_t energy, history;
    std::uint64_t first;
    std::int64_t holds;  // a word that some block of the run holds, or -1
    const char* what;
  };
  const Case cases[] = {
      {0, 0, 0, 0, -1, "all zero"},
      {0x299f31d0a4093822ULL, 0x85a308d3, 0x243f6a88, 0x0370734413198a2eULL, 0xd16cfe09, "the published case"},
      {0x0123456789abcdefULL, 7, 4095, 1ULL << 20, -1, "an ordinary stream"},
      {5, 2, 3, 0xfffffffbULL, -1, "blocks across 2^32: the counter's fourth word turns 1"},
      {5, 2, 3, 0xfffffffffffffff8ULL, -1, "the last blocks of the 64-bit counter and its wrap to 0"},
      {~0ULL, 0xffffffff, 0xffffffff, 12345, -1, "every key and counter bit set"},
      {1, 1, 1, 716510009 - 3, 0xffffffff, "a word 0xffffffff in the run's fourth block"},
      {1, 1, 1, 888341113 - (k_philox_blocks - 1), 0xffffffff, "a word 0xffffffff in the run's last block"},
      {1, 1, 1, 911045194, 0, "a word 0 in the run's first block"},
  };
  for (const PhiloxKernel kernel : philox_kernels()) {
    for (const Case& c : cases) {
      double out[k_philox_draws];
      philox_draws(kernel, PhiloxStream(c.seed, c.energy, c.history), c.first, out);
      bool held = c.holds < 0;
      for (int b = 0; b < k_philox_blocks; ++b) {
        const auto words = reference_block(c.seed, c.energy, c.history, c.first + static_cast<std::uint64_t>(b));
        for (int j = 0; j < 4; ++j) {
          EXPECT_EQ(out[4 * b + j], draw_of_word(words[j]))
              << c.what << ", kernel " << static_cast<int>(kernel) << ", block " << b << " word " << j;
          held = held || words[j] == static_cast<std::uint32_t>(c.holds);
        }
      }
      EXPECT_TRUE(held) << c.what;
    }
  }
}

TEST(PerHistoryStream, DrawsAndJumpsMixedFollowRandom123) {
  struct Stream {
    std::uint64_t seed;
    std::uint32_t energy, history;
    std::uint64_t start;  // draws jumped over first
  };
  const Stream streams[] = {{7, 1, 9, 0},
                            {1, 1, 1, 4 * 716510009ULL + 1},      // to the word 0xffffffff
                            {5, 2, 3, 4 * 0xffffffffULL - 300}};  // the counter's fourth word turns 1 on the way
  for (const Stream& s : streams) {
    Rand r = Rand::per_history(s.seed, s.energy, s.history);
    r.advance(s.start);
    std::uint64_t n = s.start;
    for (const Move& m : k_moves) {
      r.advance(m.skip);
      n += m.skip;
      for (int i = 0; i < m.take; ++i, ++n) {
        const std::uint32_t w = reference_block(s.seed, s.energy, s.history, n / 4)[n % 4];
        ASSERT_EQ(r(), draw_of_word(w)) << s.seed << " draw " << n;
      }
      ASSERT_EQ(r.draws(), n);
    }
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
