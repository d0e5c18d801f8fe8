#pragma once
#include <cstdint>

namespace orba {

// The uniform random source of the Monte Carlo: the Lehmer generator
// x' = 48271 x mod (2^31 - 1), evaluated without overflow by Schrage's method
// (q = 44488, r = 3399). The state starts at 1 and is never reseeded, so a run
// is reproducible. A draw is the new state times 2^-31 rounded to single
// precision, capped at 0.99999988 (1 - 2^-23).
class Rand {
 public:
  static constexpr std::int32_t A = 48271;
  static constexpr std::int32_t M = 2147483647;
  static constexpr std::int32_t Q = 44488;
  static constexpr std::int32_t R = 3399;
  static constexpr float CEILING = 0.99999988F;

  Rand() = default;
  // A generator continuing from a given state (for replaying a history).
  explicit Rand(std::int32_t state) : state_(state) {}

  // One draw, widened to double.
  double operator()() {
    step();
    float v = static_cast<float>(state_) * 0x1p-31F;
    return static_cast<double>(v < CEILING ? v : CEILING);
  }

  // Skips n draws in O(log n): the state is multiplied by A^n mod M.
  void advance(std::uint64_t n);

  std::int32_t state() const { return state_; }
  std::uint64_t draws() const { return draws_; }

 private:
  void step() {
    std::int32_t s = state_ == 0 ? -1 : state_;
    std::int32_t hi = s / Q;
    std::int32_t lo = s % Q;
    s = A * lo - R * hi;
    if (s < 0) s += M;
    state_ = s;
    ++draws_;
  }

  std::int32_t state_ = 1;
  std::uint64_t draws_ = 0;
};

}  // namespace orba
