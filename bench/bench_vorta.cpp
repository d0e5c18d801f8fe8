// Time to build the cross-section files of hydrogen in iron: the tables of
// H on Fe and of Fe on Fe (the iron recoil), 853 rows each, from nothing, with
// a given number of threads. Each iteration builds both files in a fresh
// folder.
//
//   bench_vorta --benchmark_filter=BM_VortaHInIron
//
// The argument is the thread count; the speed-up is the time with 1 thread
// over the time with n.
//
// The rows of one pair's table on one thread, no files: what a table costs
// to compute (iron in iron in the LNS form and in Burenkov's, hydrogen in
// iron, tungsten in tungsten):
//
//   bench_vorta --benchmark_filter=BM_PairRows
//
// The check of an existing table of iron in iron, as a rerun makes it before
// its first history (the rows at the first energy, at the first above Ed and
// at Tlim computed again and compared), with a given number of threads:
//
//   bench_vorta --benchmark_filter=BM_ReuseCheck
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <thread>
#include <vector>

#include "common/console.h"
#include "common/cores.h"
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

void thread_counts(benchmark::internal::Benchmark* b);

// Iron (or `Z1`, `A1`) in iron, or tungsten in tungsten.
orba::MATERIAL target(double Z1, double A1, bool tungsten = false) {
  orba::MATERIAL mat;
  mat.Z1 = Z1;
  mat.A1 = A1;
  mat.NCOMP = 1;
  mat.Z[1] = tungsten ? 74.0 : 26.0;
  mat.A[1] = tungsten ? 183.84 : 55.845;
  mat.c[1] = 1.0;
  mat.Ed[1] = (tungsten ? 90.0 : 40.0) * orba::sp(1e-6F);
  mat.Zeff = mat.Z[1];
  mat.Aeff = mat.A[1];
  mat.n0 = tungsten ? 6.3219e22 : 8.4912e22;
  return mat;
}

orba::RUNOPT options(int idsdt) {
  orba::RUNOPT opt;
  opt.IDSDT_READ = idsdt;
  orba::FT_PARAMS(opt);
  return opt;
}

enum PairCase : int { FeFe = 0, FeFeBurenkov, HFe, WW };

void BM_PairRows(benchmark::State& state) {
  const auto which = static_cast<PairCase>(state.range(0));
  const orba::RUNOPT opt = options(which == FeFeBurenkov ? 1 : 10);
  const orba::MATERIAL mat = which == HFe ? target(1.0, 1.008)
                             : which == WW ? target(74.0, 183.84, true)
                                           : target(26.0, 55.845);
  const orba::PairConstants pc = orba::pair_constants(opt, mat, mat.Z1, mat.A1, 1);
  std::vector<double> E;
  for (double e : orba::TGRID()) {
    if (e <= opt.Tlim) E.push_back(e);
  }
  double sum = 0.0;
  for (auto _ : state) {
    for (double e : E) sum += orba::cross_section_row(opt, pc, e)[1];
    benchmark::DoNotOptimize(sum);
  }
  static const char* const names[] = {"Fe-Fe", "Fe-Fe Burenkov", "H-Fe", "W-W"};
  state.SetLabel(names[which]);
  state.counters["rows"] = static_cast<double>(E.size());
}

BENCHMARK(BM_PairRows)->DenseRange(FeFe, WW)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One folder with the table of iron in iron, built once for all the runs
// of BM_ReuseCheck.
struct IronTable {
  orba::RUNOPT opt = options(10);
  orba::MATERIAL mat = target(26.0, 55.845);
  Folder folder;
  IronTable() { vorta(folder.path(), 0); }
  void vorta(const std::filesystem::path& dir, unsigned threads) const {
    std::ostringstream screen;
    std::istringstream keys;
    orba::Console console(screen, keys);
    const orba::Workspace ws(dir);
    orba::OutputTextFile inform;
    inform.open(ws.path("inform.txt"), "inform.txt");
    orba::SCATTAB scat;
    orba::VORTA(opt, mat, scat, ws, inform, console, threads);
    benchmark::DoNotOptimize(scat.SLFILE(1, 1).data());
  }
};

void BM_ReuseCheck(benchmark::State& state) {
  static const IronTable table;
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) table.vorta(table.folder.path(), threads);
  std::ifstream inform(table.folder.path() / "inform.txt");
  std::string note;
  std::getline(inform, note);
  if (note.find("Check: OK") == std::string::npos) state.SkipWithError(("the table was not kept: " + note).c_str());
  state.counters["threads"] = static_cast<double>(threads);
}

BENCHMARK(BM_ReuseCheck)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1, 2, 4, ... up to the cores this process may use (taskset cuts them down).
void thread_counts(benchmark::internal::Benchmark* b) {
  const unsigned cores = orba::usable_cores();
  for (unsigned t = 1; t < cores && t <= 8; t *= 2) b->Arg(t);
  b->Arg(cores);
}

BENCHMARK(BM_VortaHInIron)->Apply(thread_counts)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
