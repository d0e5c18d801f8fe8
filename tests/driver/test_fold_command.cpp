// orba fold and orba damage-function as the console runs them: the files
// they write, a saved damage function reused, the same files on 1 and 3
// threads, and the refusals (status 1 and nothing written, or status 2 for
// the command line).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/console.h"
#include "common/workspace.h"
#include "driver/command_line.h"
#include "engine/damage_function_builder.h"
#include "input/read_inp.h"
#include "pka/fold_files.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

namespace fs = std::filesystem;
using orba::testing::TempFolder;

const char* const k_iron = "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 10\n";
const char* const k_spectrum =
    "# species Fe\n# role lattice\n# units per-atom-per-s\n"
    "0 1e-4 3e-9\n1e-4 1e-3 2e-9\n1e-3 5e-3 1e-9\n";

struct Result {
  int status = -1;
  std::string out, err;
};

Result orba(std::vector<std::string> args) {
  std::ostringstream out, err;
  std::istringstream keyboard("\n");
  Result r;
  r.status = orba_main(args, out, err, keyboard);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// A run folder with the iron input, its cross-section table and the spectrum.
void fill(const TempFolder& f) {
  f.write("input", k_iron);
  f.write("pka.txt", k_spectrum);
  fs::copy_file(fs::path(ORBA_SOURCE_DIR) / "examples/default/golden/2655_2655.0", f / "2655_2655.0");
}

std::vector<std::string> fold_args(const TempFolder& f, const std::string& threads) {
  return {"fold", "pka.txt", "--target", "input", "-C", f.path().string(), "-j", threads, "--error", "0.05",
          "--pilot", "20", "--seed", "4"};
}

TEST(FoldCommand, WritesTheFoldAndReusesItsDamageFunction) {
  TempFolder a;
  fill(a);
  const Result first = orba(fold_args(a, "2"));
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  ASSERT_TRUE(a.exists("fold.json"));
  ASSERT_TRUE(a.exists("fold.txt"));
  const auto doc = nlohmann::json::parse(a.read("fold.json"));
  EXPECT_EQ(doc["conventions"]["nrt"], "tdam");
  EXPECT_EQ(doc["unit"], "per second");
  const double direct = doc["total"]["dpa"]["direct"]["value"].get<double>();
  const double stat = doc["total"]["dpa"]["direct"]["statistical"].get<double>();
  EXPECT_GT(direct, 0.0);
  EXPECT_LE(stat, 0.05 * direct * (1 + 1e-12));
  EXPECT_GT(doc["efficiency"]["value"].get<double>(), 0.8);
  EXPECT_LT(doc["efficiency"]["value"].get<double>(), 1.6);
  int saved = 0;
  for (const auto& e : fs::directory_iterator(a.path()))
    if (e.path().filename().string().rfind("df-Fe-", 0) == 0) ++saved;
  EXPECT_EQ(saved, 2);   // the JSON and the CSV
  // A second fold reuses it and gives the same file.
  const std::string json = a.read("fold.json");
  fs::remove(a / "fold.json");
  const Result again = orba(fold_args(a, "2"));
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_NE(again.out.find("reused"), std::string::npos) << again.out;
  EXPECT_EQ(a.read("fold.json"), json);
}

TEST(FoldCommand, TheSameFilesOnOneThreeAndEightThreads) {
  TempFolder one;
  fill(one);
  ASSERT_EQ(orba(fold_args(one, "1")).status, 0);
  for (const char* threads : {"3", "8"}) {
    TempFolder other;
    fill(other);
    ASSERT_EQ(orba(fold_args(other, threads)).status, 0);
    EXPECT_EQ(one.read("fold.json"), other.read("fold.json")) << threads;
    EXPECT_EQ(one.read("fold.txt"), other.read("fold.txt")) << threads;
    const std::string base = "df-Fe-";
    for (const auto& e : fs::directory_iterator(one.path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind(base, 0) == 0) {
        EXPECT_EQ(one.read(name), other.read(name)) << name << " on " << threads;
      }
    }
  }
}

TEST(FoldCommand, RefusalsWriteNothing) {
  TempFolder f;
  fill(f);
  // A spectrum with overlapping bins.
  f.write("bad.txt", "# species Fe\n# units per-atom-per-s\n0 2e-3 1\n1e-3 3e-3 1\n");
  Result r = orba({"fold", "bad.txt", "--target", "input", "-C", f.path().string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("bad.txt, line 4"), std::string::npos) << r.out;
  EXPECT_FALSE(f.exists("fold.json"));
  // A damage function under the fold's name whose Ed is another.
  const RunInput in = parse_input(k_iron);
  const double Ed = in.mat.Ed[1];
  const std::string base = damage_function_base("Fe", target_description(in.mat), Ed);
  DamageFunction df;
  df.species = "Fe";
  df.Z = 26;
  df.A_amu = 55.845;
  df.target = target_description(in.mat);
  df.Ed = 25e-6;
  df.T = {25e-6, 1e-2};
  df.N = df.sigma = df.nrt = df.arc = df.tdam = {0.0, 1.0};
  df.histories = {10, 10};
  write_damage_function(df, f.path().string(), base);
  r = orba(fold_args(f, "1"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(base + ".json"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Ed = 25 eV"), std::string::npos) << r.out;
  EXPECT_FALSE(f.exists("fold.json"));
  // A command line the fold cannot take: status 2 and the usage.
  r = orba({"fold", "pka.txt", "--target", "input", "--nrt", "half"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--nrt half: allowed are tdam, T and linear"), std::string::npos) << r.err;
  r = orba({"fold", "--target", "input"});
  EXPECT_EQ(r.status, 2);
  r = orba({"damage-function", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("orba damage-function --target INPUT --species NAME"), std::string::npos) << r.out;
}

// The name of the fold's damage function of Fe in the iron target.
std::string iron_base() {
  const RunInput in = parse_input(k_iron);
  return damage_function_base("Fe", target_description(in.mat), in.mat.Ed[1]);
}

std::vector<std::string> with_error(std::vector<std::string> args, const std::string& error) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--error") args[i + 1] = error;
  return args;
}

TEST(FoldCommand, ATopUpGoesOnFromTheSavedSumsAndGivesTheFunctionOfOneBuild) {
  const std::string base = iron_base() + ".json";
  // 0.5 is reached by the pilots: the top-up to 0.004 then allocates from the
  // same state as a build to 0.004 does, and gives the same bytes.
  TempFolder topped, direct;
  fill(topped);
  fill(direct);
  ASSERT_EQ(orba(with_error(fold_args(topped, "2"), "0.5")).status, 0);
  const DamageFunction pilot = read_damage_function((topped / base).string(), base);
  const Result up = orba(with_error(fold_args(topped, "3"), "0.004"));
  ASSERT_EQ(up.status, 0) << up.out;
  EXPECT_NE(up.out.find("above --error"), std::string::npos) << up.out;
  ASSERT_EQ(orba(with_error(fold_args(direct, "2"), "0.004")).status, 0);
  EXPECT_EQ(topped.read(base), direct.read(base));
  EXPECT_EQ(topped.read("fold.json"), direct.read("fold.json"));
  const DamageFunction g = read_damage_function((topped / base).string(), base);
  std::int64_t more = 0;
  for (std::size_t k = 0; k < g.T.size(); ++k) {
    EXPECT_GE(g.histories[k], pilot.histories[k]) << k;
    more += g.histories[k] - pilot.histories[k];
  }
  EXPECT_GT(more, 0);
  // In one target component the components' count is the count itself.
  ASSERT_EQ(g.components.size(), 1U);
  EXPECT_EQ(g.components[0].symbol, "Fe");
  EXPECT_EQ(g.components[0].sum, g.sum);
  EXPECT_EQ(g.components[0].square_sum, g.square_sum);
  const auto doc = nlohmann::json::parse(topped.read("fold.json"));
  EXPECT_EQ(doc["total"]["components"][0]["direct"]["value"], doc["total"]["dpa"]["direct"]["value"]);
}

TEST(FoldCommand, AToppedUpFunctionIsThatOfItsHistoriesRunAtOnce) {
  // 0.006 then 0.003: the rounds of the two allocations differ, but each point
  // holds the histories 1..n of its stream, as one run of n gives them.
  const std::string base = iron_base();
  TempFolder f;
  fill(f);
  ASSERT_EQ(orba(with_error(fold_args(f, "2"), "0.006")).status, 0);
  const DamageFunction first = read_damage_function((f / (base + ".json")).string(), base);
  ASSERT_EQ(orba(with_error(fold_args(f, "2"), "0.003")).status, 0);
  const DamageFunction g = read_damage_function((f / (base + ".json")).string(), base);
  const RunInput in = parse_input(k_iron);
  std::ostringstream out;
  std::istringstream keyboard;
  Console quiet(out, keyboard);
  RunMode mode;
  mode.parallel = true;
  mode.threads = 4;
  mode.seed = 4;
  DamageFunctionBuilder b(in, "Fe", 26, g.A_amu, g.T, Workspace(f.path()), mode, quiet);
  std::int64_t pilots = 0, more = 0;
  for (std::size_t k = 0; k < g.T.size(); ++k) {
    b.top_up(k, g.histories[k]);
    pilots += first.histories[k] > 0 ? 20 : 0;
    more += g.histories[k] - first.histories[k];
  }
  std::int64_t in_first = 0;
  for (auto n : first.histories) in_first += n;
  EXPECT_GT(in_first, pilots);   // the first build had rounds of its own
  EXPECT_GT(more, 0);
  TempFolder once;
  write_damage_function(b.function(), once.path().string(), base);
  EXPECT_EQ(once.read(base + ".json"), f.read(base + ".json"));
  EXPECT_EQ(once.read(base + ".csv"), f.read(base + ".csv"));
}

TEST(FoldCommand, DamageFunctionsOfAnotherModelOrEdAreRefusedOrLeftAlone) {
  TempFolder f;
  fill(f);
  ASSERT_EQ(orba(fold_args(f, "2")).status, 0);
  const std::string base = iron_base();
  DamageFunction own = read_damage_function((f / (base + ".json")).string(), base);
  fs::remove(f / "fold.json");
  // Under the fold's name with another model: refused, nothing written;
  // --rebuild builds it anew over it.
  DamageFunction other = own;
  other.model = "another model";
  write_damage_function(other, f.path().string(), base);
  Result r = orba(fold_args(f, "2"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("File " + base + ".json in"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("of the model \"another model\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--rebuild"), std::string::npos) << r.out;
  EXPECT_FALSE(f.exists("fold.json"));
  // A file of the species under another name (another target or Ed) is
  // named and left alone.
  fs::copy_file(f / (base + ".json"), f / "df-Fe-00000000.json");
  auto args = fold_args(f, "2");
  args.push_back("--rebuild");
  r = orba(args);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("df-Fe-00000000.json in"), std::string::npos) << r.out;
  EXPECT_EQ(read_damage_function((f / "df-Fe-00000000.json").string(), "df").model, "another model");
  EXPECT_EQ(read_damage_function((f / (base + ".json")).string(), base).model, own.model);
  // A given file of another Ed: refused naming it.
  other = own;
  other.Ed = 25e-6;
  write_damage_function(other, f.path().string(), "given");
  fs::remove(f / "fold.json");
  args = fold_args(f, "2");
  args.insert(args.end(), {"--damage-function", "given.json"});
  r = orba(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("File given.json:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Ed = 25 eV, not of 40 eV"), std::string::npos) << r.out;
  EXPECT_FALSE(f.exists("fold.json"));
  // A given file that fits is folded as it is.
  write_damage_function(own, f.path().string(), "given");
  r = orba(args);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("damage function of Fe given: given.json"), std::string::npos) << r.out;
}

// In silicon carbide (the tables of examples/compound-sic): the Frenkel
// pairs by struck component add up to the count at every point, and the
// fold splits the direct count into the Si and C sublattices.
TEST(FoldCommand, ACompoundsDirectCountBySublattice) {
  TempFolder f;
  const fs::path sic = fs::path(ORBA_SOURCE_DIR) / "examples/compound-sic";
  fs::copy_file(sic / "input", f / "input");
  for (const char* name : {"1428_1428.0", "1428_612.0", "612_1428.0", "612_612.0", "14028.sto", "6012.sto"})
    fs::copy_file(sic / "golden" / name, f / name);
  f.write("pka.txt", "# species Z=14 A=28.086\n# role lattice\n# units per-atom-per-s\n0 1e-4 3e-9 1e-10\n"
                     "1e-4 1e-3 2e-9 2e-10\n");
  const Result r = orba({"fold", "pka.txt", "--target", "input", "-C", f.path().string(), "-j", "2", "--error",
                         "0.1", "--pilot", "10"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string json;
  for (const auto& e : fs::directory_iterator(f.path()))
    if (e.path().extension() == ".json" && e.path().filename().string().rfind("df-", 0) == 0) json = e.path().string();
  const DamageFunction g = read_damage_function(json, "df");
  ASSERT_EQ(g.components.size(), 2U);
  EXPECT_EQ(g.components[0].symbol, "Si");
  EXPECT_EQ(g.components[1].symbol, "C");
  double C = 0.0;
  for (std::size_t k = 0; k < g.T.size(); ++k) {
    EXPECT_EQ(g.components[0].sum[k] + g.components[1].sum[k], g.sum[k]) << k;
    C += g.components[1].sum[k];
  }
  EXPECT_GT(C, 0.0);
  const auto doc = nlohmann::json::parse(f.read("fold.json"));
  const auto& comps = doc["species"][0]["components"];
  ASSERT_EQ(comps.size(), 2U);
  const double direct = doc["species"][0]["dpa"]["direct"]["value"].get<double>();
  EXPECT_NEAR((comps[0]["direct"]["value"].get<double>() + comps[1]["direct"]["value"].get<double>()) / direct, 1.0,
              1e-12);
  EXPECT_GT(comps[1]["direct"]["statistical_spectrum"].get<double>(), 0.0);
  const std::string txt = f.read("fold.txt");
  EXPECT_NE(txt.find("     on Si "), std::string::npos) << txt;
  EXPECT_NE(txt.find("     on C "), std::string::npos) << txt;
  const std::string csv = f.read(fs::path(json).replace_extension(".csv").filename().string());
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "T_MeV,N_FP,error,NRT,arc,Tdam,N_FP_Si,error_Si,N_FP_C,error_C");
}

TEST(DamageFunctionCommand, WritesTheJsonAndTheCsvOfTheGrid) {
  TempFolder f;
  fill(f);
  const Result r = orba({"damage-function", "--target", "input", "--species", "Fe", "--to", "1e-3", "--points",
                         "3e-4", "--histories", "10", "-j", "2", "-C", f.path().string(), "--damage-functions", "df"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const RunInput in = parse_input(k_iron);
  const std::string base = damage_function_base("Fe", target_description(in.mat), in.mat.Ed[1]);
  const DamageFunction g = read_damage_function((f / "df" / (base + ".json")).string(), base);
  EXPECT_EQ(g.T.size(), 16U);   // Ed, the 14 points 10^-4.3 .. 10^-3 and 3e-4
  for (auto n : g.histories) EXPECT_EQ(n, 10);
  EXPECT_TRUE(fs::exists(f / "df" / (base + ".csv")));
  // Asked again for 30 a point, it goes on from the 10: the file of 30 at once.
  auto args = std::vector<std::string>{"damage-function", "--target", "input", "--species", "Fe", "--to", "1e-3",
                                       "--points", "3e-4", "--histories", "30", "-j", "2", "-C", f.path().string(),
                                       "--damage-functions"};
  Result again = orba([&] { auto a = args; a.push_back("df"); return a; }());
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_NE(again.out.find("its histories go on"), std::string::npos) << again.out;
  ASSERT_EQ(orba([&] { auto a = args; a.push_back("once"); return a; }()).status, 0);
  EXPECT_EQ(f.read("df/" + base + ".json"), f.read("once/" + base + ".json"));
}

}  // namespace
}  // namespace orba
