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

void BM_RandDraw(benchmark::State& state) {
  orba::Rand r;
  double sum = 0.0;
  for (auto _ : state) {
    sum += r();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandDraw);

}  // namespace
