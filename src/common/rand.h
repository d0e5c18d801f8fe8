#pragma once
#include <cstdint>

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
  static constexpr float CEILING = 0.99999988F;

  // The classic stream from its start.
  Rand() = default;
  // The classic stream continuing from a given state (for replaying a history).
  explicit Rand(std::int32_t state) : state_(state) {}

  // The stream of history `history` of energy entry `energy` under `seed`.
  static Rand per_history(std::uint64_t seed, std::uint32_t energy, std::uint32_t history);

  // One draw, widened to double.
  double operator()() {
    float v;
    if (per_history_) {
      if ((draws_ & 3U) == 0) refill();
      v = static_cast<float>((block_[draws_ & 3U] >> 1) + 1U) * 0x1p-31F;
      ++draws_;
    } else {
      step();
      v = static_cast<float>(state_) * 0x1p-31F;
    }
    return static_cast<double>(v < CEILING ? v : CEILING);
  }

  // Skips n draws: O(log n) for the classic stream, O(1) per history.
  void advance(std::uint64_t n);

  std::int32_t state() const { return state_; }   // the classic stream's state
  std::uint64_t draws() const { return draws_; }

 private:
  // x' = A x mod M. For a state x in 1..M-1 the 64-bit product A x lies
  // below 2^47 and is no multiple of M; folded once at the Mersenne modulus
  // (2^31 = 1 mod M) it gives the residue exactly. Any other state (only
  // given from outside; 0 is taken as -1) goes by Schrage's method in 32 bits
  // (q = M div A, r = M mod A), which the folding reproduces for the states
  // of a stream.
  void step() {
    if (state_ > 0) {
      const std::uint64_t p = static_cast<std::uint64_t>(A) * static_cast<std::uint64_t>(state_);
      std::uint64_t s = (p & static_cast<std::uint64_t>(M)) + (p >> 31);
      if (s >= static_cast<std::uint64_t>(M)) s -= static_cast<std::uint64_t>(M);
      state_ = static_cast<std::int32_t>(s);
    } else {
      std::int32_t s = state_ == 0 ? -1 : state_;
      const std::int32_t hi = s / Q;
      const std::int32_t lo = s % Q;
      s = A * lo - R * hi;
      if (s < 0) s += M;
      state_ = s;
    }
    ++draws_;
  }
  // The Philox block that holds draw draws_.
  void refill();

  std::int32_t state_ = 1;
  bool per_history_ = false;
  std::uint64_t draws_ = 0;
  std::uint32_t key_[2] = {0, 0};           // the seed
  std::uint32_t energy_ = 0, history_ = 0;
  std::uint32_t block_[4] = {0, 0, 0, 0};
};

}  // namespace orba
