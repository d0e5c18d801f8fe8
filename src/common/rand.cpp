#include "common/rand.h"

namespace orba {

void Rand::advance(std::uint64_t n) {
  // A state of 0 behaves as -1, which the first step maps to M - A; take
  // that step explicitly so that the power law below applies.
  if (n == 0) return;
  if (state_ == 0) {
    step();
    --n;
  }
  std::uint64_t result = 1, base = A;
  std::uint64_t k = n;
  while (k > 0) {
    if (k & 1U) result = result * base % M;
    base = base * base % M;
    k >>= 1U;
  }
  state_ = static_cast<std::int32_t>(static_cast<std::uint64_t>(state_) * result % M);
  draws_ += n;
}

}  // namespace orba
