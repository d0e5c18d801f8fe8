// Time to build the cross-section files of hydrogen in iron: the tables of
// H on Fe and of Fe on Fe (the iron recoil), 853 rows each, from nothing, with
// a given number of threads. Each iteration builds both files in a fresh
// folder.
//
//   bench_vorta --benchmark_filter=BM_VortaHInIron
//
// The argument is the thread count; the speed-up is the time with 1 thread
// over the time with n.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <thread>

#include "common/console.h"
#include "common/records.h"
#include "common/sp.h"
#include "common/text_file.h"
#include "common/workspace.h"
#include "input/read_inp.h"
#include "scattering/vorta.h"

namespace {

// A fresh run folder, removed at the end.
class Folder {
 public:
  Folder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orba-bench-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void BM_VortaHInIron(benchmark::State& state) {
  orba::RUNOPT opt;
  opt.IDSDT_READ = 10;
  orba::FT_PARAMS(opt);
  orba::MATERIAL mat;
  mat.Z1 = 1.0;
  mat.A1 = 1.008;
  mat.NCOMP = 1;
  mat.Z[1] = 26.0;
  mat.A[1] = 55.845;
  mat.c[1] = 1.0;
  mat.Ed[1] = 40.0 * orba::sp(1e-6F);
  mat.Zeff = 26.0;
  mat.Aeff = 55.845;
  mat.n0 = 8.4912e22;
  const auto threads = static_cast<unsigned>(state.range(0));

  for (auto _ : state) {
    state.PauseTiming();
    {
      Folder folder;
      std::ostringstream screen;
      std::istringstream keys;
      orba::Console console(screen, keys);
      const orba::Workspace ws(folder.path());
      orba::OutputTextFile inform;
      inform.open(ws.path("inform.txt"), "inform.txt");
      orba::SCATTAB scat;
      state.ResumeTiming();
      orba::VORTA(opt, mat, scat, ws, inform, console, threads);
      state.PauseTiming();
      benchmark::DoNotOptimize(scat.SLFILE(2, 1).data());
    }
    state.ResumeTiming();
  }
  state.counters["threads"] = static_cast<double>(threads);
}

void thread_counts(benchmark::internal::Benchmark* b) {
  const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
  for (unsigned t = 1; t < cores && t <= 8; t *= 2) b->Arg(t);
  b->Arg(cores);
}

BENCHMARK(BM_VortaHInIron)->Apply(thread_counts)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
