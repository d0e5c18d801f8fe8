// orba fold and orba damage-function as the console runs them: the files
// they write, a saved damage function reused, the same files on 1 and 3
// threads, and the refusals (status 1 and nothing written, or status 2 for
// the command line).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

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
}

}  // namespace
}  // namespace orba
