#pragma once
#include <cstdint>
#include <span>

namespace orba {

// The largest draw, 1 - 2^-23 in single precision.
inline constexpr float k_draw_ceiling = 0.99999988F;

// The draw of a 31-bit integer u in 1..2^31: u 2^-31 rounded to single
// precision, capped at the ceiling, widened to double. Both streams end in it.
inline double draw_of(std::uint32_t u) {
  const float v = static_cast<float>(u) * 0x1p-31F;
  return static_cast<double>(v < k_draw_ceiling ? v : k_draw_ceiling);
}

// Philox4x32-10 of Random123 over a run of consecutive counters, turned
// into draws. A stream's counter is (history, energy, block as 64 bits) and
// its key the 64-bit seed; block b gives the draws 4b..4b+3, one from each
// of its four words w: draw_of(w div 2 + 1).
inline constexpr int k_philox_rounds = 10;

struct PhiloxStream {
  // The key of each round (the seed's two words, grown by the Weyl
  // constants), each word eight times over: one a vector lane.
  alignas(32) std::uint32_t keys[k_philox_rounds][2][8];
  std::uint32_t history, energy;

  PhiloxStream() = default;
  PhiloxStream(std::uint64_t seed, std::uint32_t energy, std::uint32_t history);
};

// Blocks made by one call, and the draws they give.
inline constexpr int k_philox_blocks = 16;
inline constexpr int k_philox_draws = 4 * k_philox_blocks;

// The ways of making the blocks: one word at a time in plain C++, and over
// the vector registers of SSE2 (every x86-64) and AVX2. All give the same
// bits; the fastest one the processor has is the one used.
enum class PhiloxKernel { portable, sse2, avx2 };

// Whether the processor (and the system) runs AVX2 instructions; the
// classic stream's refill asks too.
bool processor_has_avx2();

// The kernels this processor runs, the fastest last.
std::span<const PhiloxKernel> philox_kernels();

// The draws of blocks first .. first + k_philox_blocks - 1 of the stream
// into out, in draw order. A kernel must be one of philox_kernels().
void philox_draws(PhiloxKernel kernel, const PhiloxStream& s, std::uint64_t first, double* out);
void philox_draws(const PhiloxStream& s, std::uint64_t first, double* out);

}  // namespace orba
