// The engine called directly, as a notebook or a spectrum fold would call
// it: no console program, no current directory. Its results against the
// console program's files of the same input; an energy topped up with more
// histories against one run of them all; two runs at once in one process,
// in two folders, sharing a table cache; a cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/cancel.h"
#include "common/console.h"
#include "common/run.h"
#include "damage/material_setup.h"
#include "driver/command_line.h"
#include "driver/run_driver.h"
#include "engine/engine.h"
#include "engine/file_sinks.h"
#include "input/read_inp.h"
#include "scattering/vorta.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

namespace fs = std::filesystem;
using orba::testing::TempFolder;

// Iron in iron with the SPAR stopping: its cross-section table is the one
// the default example keeps, so no test here builds a table.
const char* const k_iron = "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 60\n0.1 12\n";
const fs::path k_iron_table = fs::path(ORBA_SOURCE_DIR) / "examples/default/golden/2655_2655.0";

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A run folder with the input and the iron table.
void make_run_folder(const fs::path& folder, const std::string& input = k_iron) {
  fs::create_directories(folder);
  write_text(folder / "input", input);
  fs::copy_file(k_iron_table, folder / "2655_2655.0", fs::copy_options::overwrite_existing);
}

// Puts the iron table where a run of `input` looks for it in the table cache.
void seed_cache(const fs::path& cache, const std::string& input) {
  RunInput in = parse_input(input);
  std::ostringstream out;
  std::istringstream keyboard;
  Console console(out, keyboard);
  complete_material(in.opt, in.mat, in.en, console);
  const PairConstants pc = pair_constants(in.opt, in.mat, in.mat.Z1, in.mat.A1, 1);
  const Workspace ws(fs::path(), cache);
  const fs::path table = ws.table_path("2655_2655.0", cross_section_key(in.opt, pc, in.mat.Zeff, in.mat.Aeff));
  fs::copy_file(k_iron_table, table, fs::copy_options::overwrite_existing);
}

struct ProgramRun {
  int status = -1;
  std::string console;
};

// The console program in `folder`, as orba -C FOLDER [args] input runs it.
ProgramRun run_in(const fs::path& folder, std::vector<std::string> args = {}) {
  std::vector<std::string> all = {"-C", folder.string()};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back("input");
  std::ostringstream out, err;
  std::istringstream keyboard("\n");
  ProgramRun r;
  r.status = orba_main(all, out, err, keyboard);
  r.console = out.str() + err.str();
  return r;
}

// The files a run writes that do not depend on where its tables are.
const char* const k_run_files[] = {"output.001", "output.002", "output.003", "inform.txt", "results.json"};

void expect_same_files(const fs::path& a, const fs::path& b, const std::string& what) {
  for (const char* name : k_run_files) {
    EXPECT_TRUE(fs::exists(a / name)) << what << ": " << name;
    EXPECT_EQ(read_text(a / name), read_text(b / name)) << what << ": " << name << " differs";
  }
}

TEST(Engine, PrepareAndSimulateGiveTheNumbersOfTheConsoleReport) {
  TempFolder top;
  const fs::path console_run = top / "console", engine_run = top / "engine";
  make_run_folder(console_run);
  make_run_folder(engine_run);
  // orba -C writes into its folder and nothing into the current directory.
  const auto listing = [] {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(fs::current_path())) names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  ASSERT_EQ(run_in(console_run).status, 0);
  EXPECT_EQ(listing(), before);
  EXPECT_TRUE(fs::exists(console_run / "output.001"));
  const nlohmann::json report = nlohmann::json::parse(read_text(console_run / "results.json"));

  // The engine alone, into a folder of its own, with sinks that write no
  // report: the values are what it returns.
  std::ostringstream out;
  std::istringstream keyboard;
  Console console(out, keyboard);
  const RunInput input = parse_input(k_iron, InputSource{"input", engine_run});
  QuietSinks sinks;
  auto setup = std::make_unique<orba::Setup>();
  prepare(*setup, input, Workspace(engine_run), RunMode{}, sinks, console);
  auto rand = std::make_unique<Rand>();
  auto store = std::make_unique<RECSTORE>();
  auto res = std::make_unique<RESULTS>();
  ClassicRunner runner(*rand, *store);
  ASSERT_EQ(setup->en.NE, 2);
  ASSERT_EQ(report["energies"].size(), 2u);
  for (int IE = 1; IE <= setup->en.NE; ++IE) {
    const EnergyResult q = simulate_energy(*setup, EnergyRequest{IE}, *res, runner, sinks, console);
    const nlohmann::json& e = report["energies"][IE - 1];
    EXPECT_EQ(q.E0, e["E0_MeV"].get<double>());
    EXPECT_EQ(q.NHH, e["histories"].get<int>());
    std::map<int, double> value, error;
    for (const auto& x : e["quantities"]) {
      value[x["number"].get<int>()] = x["value"].get<double>();
      if (x.contains("error_percent")) error[x["number"].get<int>()] = x["error_percent"].get<double>();
    }
    const std::pair<int, double> expected[] = {{1, q.nrt}, {2, q.lfp},     {3, q.lint}, {4, q.fp},
                                               {6, q.xs_lind}, {7, q.xs_dc}, {8, q.tdam}};
    for (const auto& [n, v] : expected) EXPECT_EQ(v, value.at(n)) << "quantity (" << n << ") at entry " << IE;
    EXPECT_EQ(q.err_fp, error.at(4)) << IE;
    EXPECT_EQ(q.err_dc, error.at(7)) << IE;
  }
  // Nothing but its tables went into the engine's folder.
  EXPECT_FALSE(fs::exists(engine_run / "output.001"));
  EXPECT_FALSE(fs::exists(engine_run / "results.json"));
  EXPECT_TRUE(fs::exists(engine_run / "26055.sto"));
}

// The values of one energy, as a front end gets them.
struct EnergyOfInput {
  std::unique_ptr<orba::Setup> setup = std::make_unique<orba::Setup>();
  std::unique_ptr<RESULTS> res = std::make_unique<RESULTS>();
  std::vector<RECSTORE> stores;
};

TEST(Engine, ARequestNamesItsEnergyAndGivesWhatAnInputOfThatEnergyGives) {
  // The engine at 20 keV on entry 1 of an input that lists 10 keV, against
  // the input that lists 20 keV: the same histories, the same streams.
  TempFolder top;
  std::ostringstream out;
  std::istringstream keyboard;
  Console console(out, keyboard);
  const auto result = [&](const std::string& input, double E0, const fs::path& folder) {
    make_run_folder(folder, input);
    QuietSinks sinks;
    EnergyOfInput e;
    prepare(*e.setup, parse_input(input, InputSource{"input", folder}), Workspace(folder), RunMode{true, 2, 5}, sinks,
            console);
    ThreadRunner runner(2, e.stores);
    return simulate_energy(*e.setup, EnergyRequest{.IE = 1, .E0 = E0}, *e.res, runner, sinks, console);
  };
  const EnergyResult asked = result("0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 30\n", 0.02, top / "asked");
  const EnergyResult listed = result("0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.02 30\n", 0.0, top / "listed");
  EXPECT_EQ(asked.E0, 0.02);
  EXPECT_EQ(asked.NHH, 30);
  EXPECT_EQ(asked.fp, listed.fp);
  EXPECT_EQ(asked.err_fp, listed.err_fp);
  EXPECT_EQ(asked.lfp, listed.lfp);
  EXPECT_EQ(asked.lint, listed.lint);
  EXPECT_EQ(asked.nrt, listed.nrt);
  EXPECT_EQ(asked.direct, listed.direct);
  EXPECT_GT(asked.fp, 0.0);
}

TEST(Engine, ARequestOutsideTheListOrWithoutHistoriesInOrderIsRefused) {
  TempFolder top;
  make_run_folder(top / "run");
  std::ostringstream out;
  std::istringstream keyboard;
  Console console(out, keyboard);
  QuietSinks sinks;
  EnergyOfInput e;
  prepare(*e.setup, parse_input(k_iron), Workspace(top / "run"), RunMode{true, 1, 1}, sinks, console);
  ThreadRunner runner(1, e.stores);
  const EnergyRequest bad[] = {
      {.IE = 0},                               // entries count from 1
      {.IE = 3},                               // the list has two
      {.IE = 1, .first = 0, .last = 5},        // histories count from 1
      {.IE = 1, .first = 6, .last = 4},        // a range backwards
      {.IE = 1, .first = 1, .last = 9, .total = 5},   // more than the energy has
      {.IE = 1, .E0 = -0.1},                   // no energy
  };
  for (const EnergyRequest& r : bad) {
    EXPECT_THROW(simulate_energy(*e.setup, r, *e.res, runner, sinks, console), std::invalid_argument)
        << "entry " << r.IE << ", " << r.first << ".." << r.last << " of " << r.total << ", E0 " << r.E0;
  }
}

// Entry 1 as histories 1..200 and then 201..500, with the console program's
// sinks, against one run of the 500.
void run_topped_up(const fs::path& folder, unsigned threads) {
  std::ostringstream out;
  std::istringstream keyboard;
  Console console(out, keyboard);
  auto run = std::make_unique<Run>(console, RunMode{true, threads, 1});
  run->ws = Workspace(folder);
  FileSinks sinks(run->files, ORBA_VERSION, "input");
  START_UP("input", *run, sinks);
  ThreadRunner runner(threads, run->worker_stores);
  runner.begin(*run);
  // 256 ends the first group of histories (engine/block_sums.h).
  const EnergyResult part = simulate_energy(*run, EnergyRequest{.IE = 1, .first = 1, .last = 256, .total = 500}, run->res, runner, sinks, console);
  EXPECT_EQ(part.NHH, 256);
  simulate_energy(*run, EnergyRequest{.IE = 1, .first = 257, .last = 500, .total = 500}, run->res, runner, sinks, console);
  runner.end();
  sinks.end(*run);
}

TEST(Engine, AnEnergyToppedUpGivesTheFilesOfOneRunOfAllItsHistories) {
  const std::string input = "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 500\n";
  for (unsigned threads : {1U, 3U}) {
    TempFolder top;
    const fs::path whole = top / "whole", topped = top / "topped";
    make_run_folder(whole, input);
    make_run_folder(topped, input);
    ASSERT_EQ(run_in(whole, {"-j", std::to_string(threads)}).status, 0);
    run_topped_up(topped, threads);
    expect_same_files(whole, topped, "topped up on " + std::to_string(threads) + " threads");
  }
}

TEST(Engine, TwoRunsAtOnceInOneProcessShareATableCacheAndGiveTheFilesOfEachAlone) {
  TempFolder top;
  const std::string steel = "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.02 40\n";
  const fs::path cache = top / "cache";
  fs::create_directories(cache);
  seed_cache(cache, k_iron);
  seed_cache(cache, steel);
  const fs::path a = top / "a", b = top / "b", lone_a = top / "lone-a", lone_b = top / "lone-b";
  for (const fs::path& f : {a, b}) fs::create_directories(f);
  write_text(a / "input", k_iron);
  write_text(b / "input", steel);
  make_run_folder(lone_a, k_iron);
  make_run_folder(lone_b, steel);
  ASSERT_EQ(run_in(lone_a).status, 0);
  ASSERT_EQ(run_in(lone_b, {"-j", "2"}).status, 0);

  ProgramRun ra, rb;
  std::thread ta([&] { ra = run_in(a, {"--tables", cache.string()}); });
  std::thread tb([&] { rb = run_in(b, {"-j", "2", "--tables", cache.string()}); });
  ta.join();
  tb.join();
  ASSERT_EQ(ra.status, 0) << ra.console;
  ASSERT_EQ(rb.status, 0) << rb.console;
  expect_same_files(lone_a, a, "run a beside run b");
  expect_same_files(lone_b, b, "run b beside run a");
  // The tables stayed in the cache.
  EXPECT_FALSE(fs::exists(a / "2655_2655.0"));
  EXPECT_FALSE(fs::exists(a / "26055.sto"));
}

TEST(Engine, ATableCacheThatCannotBeMadeStopsTheRunBeforeAnyHistory) {
  TempFolder top;
  make_run_folder(top / "run");
  // A folder below a regular file cannot be made, for root too.
  const ProgramRun r = run_in(top / "run", {"--tables", (top / "run" / "input" / "cache").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" The table cache folder " + (top / "run" / "input" / "cache").string()), std::string::npos)
      << r.console;
  EXPECT_EQ(r.console.find("events"), std::string::npos) << r.console;
  const nlohmann::json j = nlohmann::json::parse(read_text(top / "run" / "results.json"));
  EXPECT_FALSE(j["complete"].get<bool>());
  EXPECT_TRUE(j["energies"].empty());
}

// A console run of `input` in `folder` on a thread of its own, until its
// cancel token is asked.
class BackgroundRun {
 public:
  BackgroundRun(const fs::path& folder, const std::string& input, const RunMode& mode) {
    context_.ws = Workspace(folder);
    context_.cancel = &cancel_;
    thread_ = std::thread([this, input, mode] { status_ = run_program(input, mode, console_, context_); });
  }
  ~BackgroundRun() {
    if (thread_.joinable()) stop(SIGINT);
  }
  // Waits (at most 30 s) until the file holds the text ("" for: exists).
  static void wait_for(const fs::path& file, const std::string& text = "") {
    for (int i = 0; i < 600; ++i) {
      if (fs::exists(file) && (text.empty() || read_text(file).find(text) != std::string::npos)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << file << " does not come to hold " << text;
  }
  // Cancels the run as the signal would; its exit status.
  int stop(int signal) {
    cancel_.cancel(signal);
    thread_.join();
    return status_;
  }
  std::string console() const { return out_.str(); }

 private:
  std::ostringstream out_;
  std::istringstream keyboard_{"\n"};
  Console console_{out_, keyboard_};
  CancelToken cancel_;
  RunContext context_;
  int status_ = -1;
  std::thread thread_;
};

TEST(Engine, ACancelDuringTheHistoriesKeepsTheFinishedEnergiesAndNoTemporaryFile) {
  TempFolder top;
  const fs::path folder = top / "run";
  // A short first energy, then one far too long to finish.
  make_run_folder(folder, "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 20\n0.1 10000000\n");
  for (const bool parallel : {false, true}) {
    fs::remove(folder / "results.json");
    BackgroundRun run(folder, "input", RunMode{parallel, 2, 1});
    // Once the first energy is in the journal of results.json, the second is running.
    BackgroundRun::wait_for(folder / "results.json.journal", "\"E0_MeV\"");
    EXPECT_EQ(run.stop(SIGTERM), 143) << parallel;
    const nlohmann::json j = nlohmann::json::parse(read_text(folder / "results.json"));
    EXPECT_FALSE(j["complete"].get<bool>());
    EXPECT_EQ(j["stopped"]["signal"], "SIGTERM");
    EXPECT_EQ(j["stopped"]["status"], 143);
    ASSERT_EQ(j["energies"].size(), 1u) << parallel;
    EXPECT_EQ(j["energies"][0]["histories"], 20);
    for (const auto& f : fs::directory_iterator(folder)) {
      EXPECT_EQ(f.path().filename().string().find(".part"), std::string::npos) << f.path();
    }
    EXPECT_NE(run.console().find(" The run was cancelled by SIGTERM"), std::string::npos);
  }
}

// A run folder is one run's at a time: a second run there is refused at
// once, naming the first, or waits for it with --wait and then runs.
TEST(Engine, ASecondRunInAFolderIsRefusedOrWaits) {
  TempFolder top;
  const fs::path folder = top / "run";
  make_run_folder(folder, "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.1 10000000\n");
  write_text(folder / "short", "0\n26 55.845\n7.874 1\n26 55.845 1 40\nshort.1 short.2 short.3\n0.01 5\n");
  BackgroundRun first(folder, "input", RunMode{true, 2, 1});
  BackgroundRun::wait_for(folder / "results.json");

  // Refused at once, with nothing of the first run's touched.
  const std::string report = read_text(folder / "output.001");
  std::ostringstream out2;
  std::istringstream keyboard2;
  Console console2(out2, keyboard2);
  RunContext second;
  second.ws = Workspace(folder);
  EXPECT_EQ(run_program("short", RunMode{}, console2, second), 1);
  EXPECT_EQ(out2.str().rfind(" The run folder " + fs::absolute(folder).lexically_normal().string() +
                                 " is in use by another run of this process " + std::to_string(::getpid()),
                             0),
            0U)
      << out2.str();
  EXPECT_NE(out2.str().find(" Each run needs a folder of its own: give --wait to wait for that run to end."),
            std::string::npos);
  EXPECT_FALSE(fs::exists(folder / "short.1"));
  EXPECT_EQ(read_text(folder / "output.001"), report);

  // With --wait it runs once the first has ended.
  std::ostringstream out3;
  std::istringstream keyboard3;
  Console console3(out3, keyboard3);
  second.wait = true;
  std::atomic<int> waited{-1};
  std::thread waiting([&] { waited = run_program("short", RunMode{}, console3, second); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(folder / "short.1"));
  EXPECT_EQ(first.stop(SIGINT), 130);
  waiting.join();
  EXPECT_EQ(waited.load(), 0) << out3.str();
  EXPECT_NE(out3.str().find("orba: waiting for another run of this process"), std::string::npos) << out3.str();
  EXPECT_NE(read_text(folder / "short.1").find("e*n*d"), std::string::npos);
  EXPECT_TRUE(nlohmann::json::parse(read_text(folder / "results.json"))["complete"].get<bool>());
}

}  // namespace
}  // namespace orba
