// Speed of the history loop: histories and collisions per second for iron
// ions in iron at 100 keV, protons in iron at 10 MeV and iron ions in a
// three-element steel at 100 keV, SPAR stopping, in the classic mode; and the
// histories per second of the parallel mode against its number of threads
// for iron in iron at 100 keV and protons in iron at 1 MeV (the speed-up is
// the rate on N threads over the rate on 1); and the classic loop with and
// without the tallies beside the classic ones. The tables are built once in a
// scratch folder before the timing starts.
//
//   bench_histories --benchmark_filter=Parallel
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <tuple>
#include <utility>

#include "cascade/energy_bins.h"
#include "cascade/reach.h"
#include "common/console.h"
#include "common/cores.h"
#include "common/run.h"
#include "engine/history_loop.h"
#include "driver/run_driver.h"

namespace {

// The console of a benchmark: progress lines go nowhere.
struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct Prepared {
  NullBuffer null;
  std::ostream out{&null};
  std::istringstream in;
  orba::Console console{out, in};
  std::unique_ptr<orba::Run> run = std::make_unique<orba::Run>(console);
};

Prepared* prepare(const char* name, const char* input) {
  const auto dir = std::filesystem::temp_directory_path() / "orba-bench" / name;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "input") << input;
  auto* p = new Prepared;
  p->run->ws = orba::Workspace(dir);
  orba::START_UP("input", *p->run);
  return p;
}

void BM_Histories(benchmark::State& state, Prepared* p) {
  orba::Run& r = *p->run;
  r.en.NHIST[1] = 1;
  orba::ENERGY_SETUP(r.en.T0[1], r.mat, r.stop, r.res, r.store);
  for (auto _ : state) orba::run_histories(1, r);
  state.counters["histories/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["collisions/s"] = benchmark::Counter(double(r.res.NTPKA), benchmark::Counter::kIsRate);
  state.counters["collisions/history"] = double(r.res.NTPKA) / double(state.iterations());
}

// The cost of the tallies beside the classic ones: the classic history loop
// with them (as every run keeps them) and without them (their sums off, so
// that MODEL has no record to add to). Compare the two rows of a case:
//
//   taskset -c 2 bench_histories --benchmark_filter=Tallies --benchmark_repetitions=5
void BM_Tallies(benchmark::State& state, Prepared* p, bool on) {
  orba::Run& r = *p->run;
  r.en.NHIST[1] = 1;
  orba::ENERGY_SETUP(r.en.T0[1], r.mat, r.stop, r.res, r.store);
  orba::TallyOptions tallies;
  tallies.on = on;
  r.res.more.start(tallies, r.en.T0[1], r.mat, 20.0 * r.res.DZ,
                   orba::reach_bound(r.steps, r.opt, r.mat, r.en.T0[1], {r.en.COSX0[1], r.en.COSY0[1], r.en.COSZ0[1]}));
  for (auto _ : state) orba::run_histories(1, r);
  state.counters["histories/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// One iteration: the histories of entry 1 in the parallel mode on
// state.range(0) threads, the merge and the square sums included. Enough
// histories that the last long ones, which leave the other threads idle at
// the end, weigh little: a history's time has a long tail.
void BM_ParallelHistories(benchmark::State& state, Prepared* p, int histories) {
  orba::Run& r = *p->run;
  r.mode.parallel = true;
  r.mode.threads = static_cast<unsigned>(state.range(0));
  r.en.NHIST[1] = histories;
  r.worker_stores.resize(r.mode.threads);  // the recoil stores of a run, made before the timing
  orba::ENERGY_SETUP(r.en.T0[1], r.mat, r.stop, r.res, r.store);
  for (auto _ : state) orba::run_histories(1, r);
  r.mode.parallel = false;
  state.counters["threads"] = static_cast<double>(state.range(0));
  state.counters["histories/s"] =
      benchmark::Counter(double(state.iterations()) * histories, benchmark::Counter::kIsRate);
}

// The two random streams on the same histories: entry 1 run `histories` at a
// time in the classic mode (the one Lehmer stream) and in the parallel mode
// on one thread (a Philox stream per history), merge included. The
// parallel row should cost what the classic row costs. In instructions
// (independent of the machine's load), one pass of 200 histories:
//
//   ORBA_BENCH_HISTORIES=200 valgrind --tool=callgrind --toggle-collect='orba::run_histories*'
//     bench_histories --benchmark_filter='Stream classic: Fe'
//
// (one case a process; 'Stream parallel -j 1: Fe', 'Stream classic: H' and
// 'Stream parallel -j 1: H' likewise: on one thread the parallel mode runs
// its histories on the calling thread, inside run_histories),
//
// and in time on one core: taskset -c 3 bench_histories --benchmark_filter=Stream
// --benchmark_repetitions=5 (or bench/stream_cost.sh for whole runs).
void BM_Stream(benchmark::State& state, Prepared* p, bool parallel, int histories) {
  orba::Run& r = *p->run;
  r.mode.parallel = parallel;
  r.mode.threads = 1;
  r.en.NHIST[1] = histories;
  r.worker_stores.resize(1);
  orba::ENERGY_SETUP(r.en.T0[1], r.mat, r.stop, r.res, r.store);
  for (auto _ : state) orba::run_histories(1, r);
  r.mode.parallel = false;
  state.counters["histories/s"] =
      benchmark::Counter(double(state.iterations()) * histories, benchmark::Counter::kIsRate);
}

void thread_counts(benchmark::internal::Benchmark* b) {
  const unsigned cores = orba::usable_cores();
  for (unsigned t = 1; t <= cores && t <= 8; t *= 2) b->Arg(t);
  if (cores > 8) b->Arg(cores);
}

}  // namespace

int main(int argc, char** argv) {
  Prepared* fe = prepare("fe-fe", "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.1 1\n");
  Prepared* h = prepare("h-fe", "0\n1 1.008\n7.874 1\n26 55.845 1 40\n\n10 1\n");
  Prepared* steel = prepare("fe-steel",
                            "0\n26 55.845\n7.9 3\n26 55.845 0.70 40\n24 51.996 0.19 40\n28 58.693 0.11 40\n\n0.1 1\n");
  Prepared* h1 = prepare("h-fe-1mev", "0\n1 1.008\n7.874 1\n26 55.845 1 40\n\n1 1\n");
  // ORBA_BENCH_HISTORIES=n runs exactly n histories per case, once: for
  // counting instructions with callgrind (--toggle-collect='orba::run_histories*').
  const char* fixed = std::getenv("ORBA_BENCH_HISTORIES");
  for (auto [name, p] : {std::pair{"Fe on Fe, 100 keV", fe}, {"H on Fe, 10 MeV", h}, {"Fe on Fe-Cr-Ni, 100 keV", steel}}) {
    auto* b = benchmark::RegisterBenchmark(name, BM_Histories, p)->Unit(benchmark::kMillisecond);
    if (fixed != nullptr) b->Iterations(std::atoi(fixed));
  }
  for (auto [name, p] : {std::pair{"Fe on Fe, 100 keV", fe}, {"H on Fe, 1 MeV", h1}}) {
    for (bool on : {false, true}) {
      const std::string label = std::string(on ? "Tallies on: " : "Tallies off: ") + name;
      auto* b = benchmark::RegisterBenchmark(label.c_str(), BM_Tallies, p, on)->Unit(benchmark::kMicrosecond);
      if (fixed != nullptr) b->Iterations(std::atoi(fixed));
    }
  }
  for (auto [name, p, n] : {std::tuple{"Parallel: Fe on Fe, 100 keV", fe, 4000}, {"Parallel: H on Fe, 1 MeV", h1, 200000}}) {
    benchmark::RegisterBenchmark(name, BM_ParallelHistories, p, n)
        ->Apply(thread_counts)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
  }
  for (auto [name, p, n] : {std::tuple{"Fe on Fe, 100 keV", fe, 200}, {"H on Fe, 1 MeV", h1, 2000}}) {
    for (bool parallel : {false, true}) {
      const std::string label = std::string(parallel ? "Stream parallel -j 1: " : "Stream classic: ") + name;
      const int histories = fixed != nullptr ? std::atoi(fixed) : n;
      auto* b = benchmark::RegisterBenchmark(label.c_str(), BM_Stream, p, parallel, histories)->Unit(benchmark::kMillisecond);
      if (fixed != nullptr) b->Iterations(1);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
