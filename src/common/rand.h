#pragma once
#include <cstdint>

#include "common/philox_draws.h"

namespace orba {

// The uniform random source of the Monte Carlo. Every draw has one form: a
// 31-bit integer u in 1..2^31 times 2^-31, rounded to single precision and
// capped at 0.99999988 (1 - 2^-23), widened to double. Where u comes from is
// the only difference between the two modes of a run.
//
// The classic stream: the Lehmer generator x' = 48271 x mod (2^31 - 1),
// evaluated without overflow by Schrage's method (q = 44488, r = 3399), with
// u the new state. It starts at 1 and is never reseeded, so a run is
// reproducible; its period of 2^31 - 2 is too short to be cut into disjoint
// streams for many long histories.
//
// The per-history stream of the parallel mode: the counter-based generator
// Philox4x32-10 (Random123). Draw n of the history is word n mod 4 of the
// block that Philox makes of the counter (history, energy, n div 4 as 64
// bits) under the 64-bit key `seed`; u is that word's upper 31 bits plus 1.
// So the numbers of a history depend on (seed, energy, history) alone, and
// any draw can be reached at once.
class Rand {
 public:
  static constexpr std::int32_t A = 48271;
  static constexpr std::int32_t M = 2147483647;
  static constexpr std::int32_t Q = 44488;
  static constexpr std::int32_t R = 3399;
  static constexpr float CEILING = k_draw_ceiling;
  // Draws made at a time, for either stream.
  static constexpr int READY = k_philox_draws;

  // The classic stream from its start.
  Rand() { at_[READY] = 1; }
  // The classic stream continuing from a given state (for replaying a history).
  explicit Rand(std::int32_t state) { at_[READY] = state; }

  // The stream of history `history` of energy entry `energy` under `seed`.
  static Rand per_history(std::uint64_t seed, std::uint32_t energy, std::uint32_t history);

  // One draw, widened to double. Both streams hand out draws made ahead,
  // READY at a time, so that a draw is the same few instructions whichever
  // stream it comes from.
  double operator()() {
    if (next_ == READY) refill();
    return ready_[next_++];
  }

  // Skips n draws: O(log n) for the classic stream, O(1) per history.
  void advance(std::uint64_t n);

  // The classic stream's state after the draws made so far (0 for a
  // per-history stream, which has none).
  std::int32_t state() const { return per_history_ ? 0 : at_[next_]; }
  std::uint64_t draws() const { return first_ + next_; }

 private:
  // x' = A x mod M. For a state x in 1..M-1 the 64-bit product A x lies
  // below 2^47 and is no multiple of M; folded once at the Mersenne modulus
  // (2^31 = 1 mod M) it gives the residue exactly. Any other state (only
  // given from outside; 0 is taken as -1) goes by Schrage's method in 32 bits
  // (q = M div A, r = M mod A), which the folding reproduces for the states
  // of a stream.
  static std::int32_t step(std::int32_t x) {
    if (x > 0) {
      const std::uint64_t p = static_cast<std::uint64_t>(A) * static_cast<std::uint64_t>(x);
      std::uint64_t s = (p & static_cast<std::uint64_t>(M)) + (p >> 31);
      if (s >= static_cast<std::uint64_t>(M)) s -= static_cast<std::uint64_t>(M);
      return static_cast<std::int32_t>(s);
    }
    std::int32_t s = x == 0 ? -1 : x;
    const std::int32_t hi = s / Q;
    const std::int32_t lo = s % Q;
    s = A * lo - R * hi;
    if (s < 0) s += M;
    return s;
  }
  // The next READY draws, from draw draws() on.
  void refill();
  void refill_classic();

  alignas(32) double ready_[READY];  // draws first_ .. first_ + READY - 1
  std::uint32_t next_ = READY;       // the next draw in ready_
  bool per_history_ = false;
  std::uint64_t first_ = 0 - static_cast<std::uint64_t>(READY);
  // The classic stream: at_[i] is its state before ready_[i], at_[READY]
  // the state the next refill starts from.
  std::int32_t at_[READY + 1];
  PhiloxStream philox_;  // the per-history stream
};

// The classic stream's refill from a state at[0] in 1..M-1: at[1..READY]
// the next states, ready[0..READY-1] their draws; over the vector registers
// of every x86-64, or (avx2, only where processor_has_avx2()) of AVX2. The
// refill takes the faster; both are here for the tests.
void lehmer_ahead(bool avx2, std::int32_t* at, double* ready);

}  // namespace orba
