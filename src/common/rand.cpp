#include "common/rand.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORBA_RAND_X86 1
#endif

namespace orba {
namespace {

// A^j mod M for j = 0..READY: the classic stream's jumps within a refill.
constexpr std::array<std::uint32_t, Rand::READY + 1> k_powers = [] {
  std::array<std::uint32_t, Rand::READY + 1> p{};
  p[0] = 1;
  for (int j = 1; j <= Rand::READY; ++j) p[j] = static_cast<std::uint32_t>(std::uint64_t{p[j - 1]} * Rand::A % Rand::M);
  return p;
}();

// The state whose draw is the ceiling: (1 - 2^-23) 2^31. Single precision
// rounds monotonically, so capping the state there before the conversion
// caps the draw at the ceiling exactly as draw_of does.
constexpr std::int32_t k_state_at_ceiling = (1 << 30) - (1 << 8) + (1 << 30);
static_assert(static_cast<float>(k_state_at_ceiling) * 0x1p-31F == Rand::CEILING);

// The READY states after a state x in 1..M-1, each x A^j mod M made on its
// own (so that they are made side by side): the product p of two numbers
// below 2^31 lies below 2^62, and two folds at the Mersenne modulus
// (2^31 = 1 mod M) take it to t = (p mod 2^31) + (p div 2^31) <= 2^32 - 2,
// then to (t mod 2^31) + (t div 2^31) <= M. That is the residue itself: p
// is no multiple of the prime M, so the result is neither 0 nor M.
// at[0] = x; at[j] is the state of draw j - 1, ready[j - 1] its draw.
// Written once, compiled for the vector registers of every x86-64 and again
// for those of AVX2 (the processor chooses; the same bits either way).
[[gnu::always_inline]] inline void lehmer_fill(std::int32_t* __restrict at, double* __restrict ready) {
  const std::uint32_t x = static_cast<std::uint32_t>(at[0]);
  constexpr std::uint64_t m = Rand::M;
  for (int j = 1; j <= Rand::READY; ++j) {
    const std::uint64_t p = std::uint64_t{k_powers[j]} * x;
    const std::uint64_t t = (p & m) + (p >> 31);
    const std::int32_t s = static_cast<std::int32_t>((t & m) + (t >> 31));
    at[j] = s;
    const std::int32_t capped = s < k_state_at_ceiling ? s : k_state_at_ceiling;
    ready[j - 1] = static_cast<double>(static_cast<float>(capped) * 0x1p-31F);
  }
}

void lehmer_default(std::int32_t* at, double* ready) { lehmer_fill(at, ready); }
#ifdef ORBA_RAND_X86
__attribute__((target("avx2"))) void lehmer_avx2(std::int32_t* at, double* ready) { lehmer_fill(at, ready); }
#endif

}  // namespace

void lehmer_ahead(bool avx2, std::int32_t* at, double* ready) {
#ifdef ORBA_RAND_X86
  if (avx2) {
    lehmer_avx2(at, ready);
    return;
  }
#else
  (void)avx2;
#endif
  lehmer_default(at, ready);
}

Rand Rand::per_history(std::uint64_t seed, std::uint32_t energy, std::uint32_t history) {
  Rand r;
  r.per_history_ = true;
  r.philox_ = PhiloxStream(seed, energy, history);
  return r;
}

void Rand::refill() {
  const std::uint64_t d = draws();
  if (per_history_) {
    // The blocks from the one that holds draw d.
    first_ = d & ~std::uint64_t{3};
    next_ = static_cast<std::uint32_t>(d - first_);
    philox_draws(philox_, first_ >> 2, ready_);
  } else {
    refill_classic();
    first_ = d;
    next_ = 0;
  }
}

void Rand::refill_classic() {
  at_[0] = at_[READY];
  if (at_[0] > 0 && at_[0] < M) {
    static const bool avx2 = processor_has_avx2();
    lehmer_ahead(avx2, at_, ready_);
    return;
  }
  // A state given from outside the stream: single steps.
  for (int j = 0; j < READY; ++j) {
    at_[j + 1] = step(at_[j]);
    ready_[j] = draw_of(static_cast<std::uint32_t>(at_[j + 1]));
  }
}

void Rand::advance(std::uint64_t n) {
  if (n == 0) return;
  const std::uint64_t d = draws() + n;
  if (per_history_) {
    if (d - first_ < READY) {
      next_ = static_cast<std::uint32_t>(d - first_);
    } else {
      first_ = d - READY;
      next_ = READY;
    }
    return;
  }
  // A state outside 1..M-1 (0 behaves as -1) steps singly until it is in
  // the range, where the power law below applies.
  std::int32_t x = state();
  while (n > 0 && (x <= 0 || x >= M)) {
    x = step(x);
    --n;
  }
  std::uint64_t result = 1, base = A;
  for (std::uint64_t k = n; k > 0; k >>= 1U) {
    if (k & 1U) result = result * base % M;
    base = base * base % M;
  }
  at_[READY] = static_cast<std::int32_t>(static_cast<std::uint64_t>(x) * result % M);
  first_ = d - READY;
  next_ = READY;
}

}  // namespace orba
