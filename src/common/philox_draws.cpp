#include "common/philox_draws.h"

#include <algorithm>
#include <iterator>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORBA_PHILOX_X86 1
#include <immintrin.h>
#endif

namespace orba {
namespace {

// The multipliers and the key increments (Weyl constants) of Philox4x32.
constexpr std::uint32_t k_m0 = 0xD2511F53U, k_m1 = 0xCD9E8D57U;
constexpr std::uint32_t k_w0 = 0x9E3779B9U, k_w1 = 0xBB67AE85U;
constexpr int k_rounds = k_philox_rounds;

// One round on the counter x under the round key k:
//   (x0, x1, x2, x3) -> (hi(m1 x2) ^ x1 ^ k0, lo(m1 x2), hi(m0 x0) ^ x3 ^ k1, lo(m0 x0)),
// the key growing by (w0, w1) between rounds.
void draws_portable(const PhiloxStream& s, std::uint64_t first, double* out) {
  for (int b = 0; b < k_philox_blocks; ++b) {
    const std::uint64_t n = first + static_cast<std::uint64_t>(b);
    std::uint32_t x0 = s.history, x1 = s.energy, x2 = static_cast<std::uint32_t>(n),
                  x3 = static_cast<std::uint32_t>(n >> 32);
    for (const auto& key : s.keys) {
      const std::uint64_t p0 = static_cast<std::uint64_t>(k_m0) * x0;
      const std::uint64_t p1 = static_cast<std::uint64_t>(k_m1) * x2;
      x0 = static_cast<std::uint32_t>(p1 >> 32) ^ x1 ^ key[0][0];
      x1 = static_cast<std::uint32_t>(p1);
      x2 = static_cast<std::uint32_t>(p0 >> 32) ^ x3 ^ key[1][0];
      x3 = static_cast<std::uint32_t>(p0);
    }
    for (const std::uint32_t w : {x0, x1, x2, x3}) *out++ = draw_of((w >> 1) + 1U);
  }
}

#ifdef ORBA_PHILOX_X86
// The vector kernels keep each counter word of several blocks in the 64-bit
// lanes of a register, one block a lane: the unsigned 32 x 32 -> 64 bit
// multiply of the lanes' low halves (pmuludq) is then the whole product,
// its high word one shift away, and its low word is the lane as it stands
// (the upper halves of the lanes carry junk that no multiply reads and that
// the end discards). Independent sets of blocks go side by side so that the
// multiplies overlap.
//
// The draws of four words in 32-bit lanes: (w div 2 + 1) 2^-31, capped.
// u = 2^31 converts as -2^31: the absolute value gives 2^31 back, which the
// cap takes, as draw_of does.
__m128 unit_sse2(__m128i w) {
  const __m128i u = _mm_add_epi32(_mm_srli_epi32(w, 1), _mm_set1_epi32(1));
  __m128 f = _mm_and_ps(_mm_cvtepi32_ps(u), _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
  f = _mm_mul_ps(f, _mm_set1_ps(0x1p-31F));
  return _mm_min_ps(f, _mm_set1_ps(k_draw_ceiling));
}

// SSE2: two blocks a register, two sets of four registers side by side (the
// counters hold 8 of the 16 registers, so nothing spills), four blocks a pass.
void draws_sse2(const PhiloxStream& s, std::uint64_t first, double* out) {
  constexpr int lanes = 2, sets = 2;
  const __m128i m0 = _mm_set1_epi64x(k_m0), m1 = _mm_set1_epi64x(k_m1);
  for (int g = 0; g < k_philox_blocks; g += lanes * sets) {
    __m128i x[sets][4];
    const __m128i n0 = _mm_add_epi64(_mm_set1_epi64x(static_cast<std::int64_t>(first + static_cast<std::uint64_t>(g))),
                                     _mm_set_epi64x(1, 0));
    for (int v = 0; v < sets; ++v) {
      const __m128i n = _mm_add_epi64(n0, _mm_set1_epi64x(lanes * v));
      x[v][0] = _mm_set1_epi64x(s.history);
      x[v][1] = _mm_set1_epi64x(s.energy);
      x[v][2] = n;
      x[v][3] = _mm_srli_epi64(n, 32);
    }
    for (const auto& key : s.keys) {
      const __m128i key0 = _mm_load_si128(reinterpret_cast<const __m128i*>(key[0]));
      const __m128i key1 = _mm_load_si128(reinterpret_cast<const __m128i*>(key[1]));
      for (auto& c : x) {
        const __m128i p0 = _mm_mul_epu32(c[0], m0), p1 = _mm_mul_epu32(c[2], m1);
        c[0] = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi64(p1, 32), c[1]), key0);
        c[1] = p1;
        c[2] = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi64(p0, 32), c[3]), key1);
        c[3] = p0;
      }
    }
    for (auto& c : x) {
      // [x0 x1 of blocks 0 1] and [x2 x3 of blocks 0 1], then one block a register.
      const __m128 a = unit_sse2(_mm_castps_si128(
          _mm_shuffle_ps(_mm_castsi128_ps(c[0]), _mm_castsi128_ps(c[1]), _MM_SHUFFLE(2, 0, 2, 0))));
      const __m128 b = unit_sse2(_mm_castps_si128(
          _mm_shuffle_ps(_mm_castsi128_ps(c[2]), _mm_castsi128_ps(c[3]), _MM_SHUFFLE(2, 0, 2, 0))));
      for (const __m128 block : {_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))}) {
        _mm_storeu_pd(out, _mm_cvtps_pd(block));
        _mm_storeu_pd(out + 2, _mm_cvtps_pd(_mm_movehl_ps(block, block)));
        out += 4;
      }
    }
  }
}

__attribute__((target("avx2"))) __m256 unit_avx2(__m256i w) {
  const __m256i u = _mm256_add_epi32(_mm256_srli_epi32(w, 1), _mm256_set1_epi32(1));
  __m256 f = _mm256_and_ps(_mm256_cvtepi32_ps(u), _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
  f = _mm256_mul_ps(f, _mm256_set1_ps(0x1p-31F));
  return _mm256_min_ps(f, _mm256_set1_ps(k_draw_ceiling));
}

// AVX2: as SSE2 with four blocks a register, eight blocks a pass.
__attribute__((target("avx2"))) void draws_avx2(const PhiloxStream& s, std::uint64_t first, double* out) {
  constexpr int lanes = 4, sets = 2;
  const __m256i m0 = _mm256_set1_epi64x(k_m0), m1 = _mm256_set1_epi64x(k_m1);
  for (int g = 0; g < k_philox_blocks; g += lanes * sets) {
    __m256i x[sets][4];
    const __m256i n0 = _mm256_add_epi64(
        _mm256_set1_epi64x(static_cast<std::int64_t>(first + static_cast<std::uint64_t>(g))), _mm256_set_epi64x(3, 2, 1, 0));
    for (int v = 0; v < sets; ++v) {
      const __m256i n = _mm256_add_epi64(n0, _mm256_set1_epi64x(lanes * v));
      x[v][0] = _mm256_set1_epi64x(s.history);
      x[v][1] = _mm256_set1_epi64x(s.energy);
      x[v][2] = n;
      x[v][3] = _mm256_srli_epi64(n, 32);
    }
    for (const auto& key : s.keys) {
      const __m256i key0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(key[0]));
      const __m256i key1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(key[1]));
      for (auto& c : x) {
        const __m256i p0 = _mm256_mul_epu32(c[0], m0), p1 = _mm256_mul_epu32(c[2], m1);
        c[0] = _mm256_xor_si256(_mm256_xor_si256(_mm256_srli_epi64(p1, 32), c[1]), key0);
        c[1] = p1;
        c[2] = _mm256_xor_si256(_mm256_xor_si256(_mm256_srli_epi64(p0, 32), c[3]), key1);
        c[3] = p0;
      }
    }
    for (auto& c : x) {
      // Within each 128-bit half, as in the SSE2 kernel: blocks 0 1 below, 2 3 above.
      const __m256 a = unit_avx2(_mm256_castps_si256(
          _mm256_shuffle_ps(_mm256_castsi256_ps(c[0]), _mm256_castsi256_ps(c[1]), _MM_SHUFFLE(2, 0, 2, 0))));
      const __m256 b = unit_avx2(_mm256_castps_si256(
          _mm256_shuffle_ps(_mm256_castsi256_ps(c[2]), _mm256_castsi256_ps(c[3]), _MM_SHUFFLE(2, 0, 2, 0))));
      const __m256 even = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));  // blocks 0 and 2
      const __m256 odd = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));   // blocks 1 and 3
      _mm256_storeu_pd(out, _mm256_cvtps_pd(_mm256_castps256_ps128(even)));
      _mm256_storeu_pd(out + 4, _mm256_cvtps_pd(_mm256_castps256_ps128(odd)));
      _mm256_storeu_pd(out + 8, _mm256_cvtps_pd(_mm256_extractf128_ps(even, 1)));
      _mm256_storeu_pd(out + 12, _mm256_cvtps_pd(_mm256_extractf128_ps(odd, 1)));
      out += 16;
    }
  }
}
#endif

}  // namespace

PhiloxStream::PhiloxStream(std::uint64_t seed, std::uint32_t energy_, std::uint32_t history_)
    : history(history_), energy(energy_) {
  // Round r's key is the seed plus r times the Weyl constants, modulo 2^32.
  // (Written as one product a round: GCC 12 -O3 vectorised the running sums
  // of the two words in this double loop wrongly, giving the second word
  // the first one's increments.)
  for (int r = 0; r < k_rounds; ++r) {
    const std::uint32_t k0 = static_cast<std::uint32_t>(seed) + static_cast<std::uint32_t>(r) * k_w0;
    const std::uint32_t k1 = static_cast<std::uint32_t>(seed >> 32) + static_cast<std::uint32_t>(r) * k_w1;
    std::fill(std::begin(keys[r][0]), std::end(keys[r][0]), k0);
    std::fill(std::begin(keys[r][1]), std::end(keys[r][1]), k1);
  }
}

bool processor_has_avx2() {
#ifdef ORBA_PHILOX_X86
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

std::span<const PhiloxKernel> philox_kernels() {
  static constexpr PhiloxKernel all[] = {PhiloxKernel::portable, PhiloxKernel::sse2, PhiloxKernel::avx2};
#ifdef ORBA_PHILOX_X86
  static const std::size_t count = processor_has_avx2() ? 3 : 2;
#else
  constexpr std::size_t count = 1;
#endif
  return {all, count};
}

void philox_draws(PhiloxKernel kernel, const PhiloxStream& s, std::uint64_t first, double* out) {
  switch (kernel) {
#ifdef ORBA_PHILOX_X86
    case PhiloxKernel::avx2:
      draws_avx2(s, first, out);
      return;
    case PhiloxKernel::sse2:
      draws_sse2(s, first, out);
      return;
#endif
    default:
      draws_portable(s, first, out);
      return;
  }
}

void philox_draws(const PhiloxStream& s, std::uint64_t first, double* out) {
  static const PhiloxKernel fastest = philox_kernels().back();
  philox_draws(fastest, s, first, out);
}

}  // namespace orba
