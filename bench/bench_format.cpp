// Cost of the formatted records that the history loop writes (the displacement
// record of the events file and the progress line) and of a random draw.
#include <benchmark/benchmark.h>

#include <string>

#include "common/fortran_format.h"
#include "common/rand.h"

namespace {

void BM_DisplacementRecord(benchmark::State& state) {
  static const orba::FortranFormat fmt("(I4,I5,I9,I5,1X,1P,D12.3,2X,3D11.3,0P,I6,1P,D21.3)");
  std::string out;
  out.reserve(256);
  double T = 1.234e-3;
  for (auto _ : state) {
    out.clear();
    fmt.append(out, {0, 1, 1, 2, T, 1.5e-6, -2.25e-7, 3.125e-5, 1, 0.0987});
    benchmark::DoNotOptimize(out.data());
    T *= 1.0000001;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisplacementRecord);

void BM_ProgressLine(benchmark::State& state) {
  static const orba::FortranFormat fmt("(A1,A,1P,G12.5,A,0P,I8,$)");
  std::string out;
  out.reserve(64);
  int ih = 0;
  for (auto _ : state) {
    out.clear();
    fmt.append(out, {"\r", "  Energy ", 0.1, " MeV      events", ++ih});
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgressLine);

// One draw of the classic stream (arg 0) and of a per-history stream (1).
void BM_RandDraw(benchmark::State& state) {
  orba::Rand r = state.range(0) == 0 ? orba::Rand() : orba::Rand::per_history(1, 1, 1);
  double sum = 0.0;
  for (auto _ : state) {
    sum += r();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandDraw)->Arg(0)->Arg(1);

// The Philox blocks of one refill, by each kernel the processor runs (0
// plain C++, 1 SSE2, 2 AVX2); items are draws.
void BM_PhiloxKernel(benchmark::State& state) {
  const auto kernels = orba::philox_kernels();
  if (static_cast<std::size_t>(state.range(0)) >= kernels.size()) {
    state.SkipWithError("this processor lacks the kernel");
    return;
  }
  const orba::PhiloxStream s(1, 1, 1);
  double out[orba::k_philox_draws];
  std::uint64_t block = 0;
  for (auto _ : state) {
    orba::philox_draws(kernels[static_cast<std::size_t>(state.range(0))], s, block, out);
    benchmark::DoNotOptimize(out);
    block += orba::k_philox_blocks;
  }
  state.SetItemsProcessed(state.iterations() * orba::k_philox_draws);
}
BENCHMARK(BM_PhiloxKernel)->DenseRange(0, 2);

}  // namespace
