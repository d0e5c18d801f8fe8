#include "common/rand.h"

#include <Random123/philox.h>

namespace orba {

Rand Rand::per_history(std::uint64_t seed, std::uint32_t energy, std::uint32_t history) {
  Rand r;
  r.per_history_ = true;
  r.key_[0] = static_cast<std::uint32_t>(seed);
  r.key_[1] = static_cast<std::uint32_t>(seed >> 32);
  r.energy_ = energy;
  r.history_ = history;
  return r;
}

void Rand::refill() {
  const std::uint64_t block = draws_ >> 2;
  const r123::Philox4x32::ctr_type ctr = {
      {history_, energy_, static_cast<std::uint32_t>(block), static_cast<std::uint32_t>(block >> 32)}};
  const r123::Philox4x32::key_type key = {{key_[0], key_[1]}};
  const r123::Philox4x32::ctr_type out = r123::Philox4x32()(ctr, key);
  for (int i = 0; i < 4; ++i) block_[i] = out[i];
}

void Rand::advance(std::uint64_t n) {
  if (n == 0) return;
  if (per_history_) {
    draws_ += n;
    if ((draws_ & 3U) != 0) refill();
    return;
  }
  // A state of 0 behaves as -1, which the first step maps to M - A; take
  // that step explicitly so that the power law below applies.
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
