// The files of a fold: a damage function saved and read back the same, its
// CSV, the check that it fits a fold, and fold.json under its names.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pka/fold_files.h"
#include "support/fatal_stop.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::stop_of;
using testing::TempFolder;

DamageFunction small_function() {
  DamageFunction f;
  f.species = "Fe56";
  f.Z = 26;
  f.A_amu = 55.93;
  f.target = "Fe 26 55.845 7.87 Ed=40";
  f.Ed = 40e-6;
  f.model = "cascade";
  f.mode = "parallel";
  f.seed = 7;
  f.T = {40e-6, 1e-4, 1e-3 / 3.0};
  f.N = {0.0, 0.9, 3.1};
  f.sigma = {0.0, 0.05, 0.1};
  f.nrt = {1.0, 1.0, 3.7};
  f.arc = {1.0, 1.0, 2.5};
  f.tdam = {0.04, 0.09, 0.3};
  f.histories = {0, 1000, 2000};
  return f;
}

TEST(DamageFunctionFile, ReadsBackTheSameDoublesAndWritesTheCsv) {
  TempFolder dir;
  const DamageFunction f = small_function();
  const std::string base = damage_function_base(f.species, f.target, f.Ed);
  EXPECT_EQ(base.rfind("df-Fe56-", 0), 0U);
  EXPECT_NE(base, damage_function_base(f.species, f.target, 41e-6));
  write_damage_function(f, dir.path().string(), base);
  const DamageFunction g = read_damage_function((dir / (base + ".json")).string(), base + ".json");
  EXPECT_EQ(g.species, f.species);
  EXPECT_EQ(g.target, f.target);
  EXPECT_EQ(g.Ed, f.Ed);
  EXPECT_EQ(g.T, f.T);   // bit for bit: 1e-3/3 has no short decimal form
  EXPECT_EQ(g.N, f.N);
  EXPECT_EQ(g.sigma, f.sigma);
  EXPECT_EQ(g.histories, f.histories);
  EXPECT_EQ(g.seed, 7U);
  const std::string csv = dir.read(base + ".csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "T_MeV,N_FP,error,NRT,arc,Tdam");
  EXPECT_NE(csv.find("\n1e-04,0.9,0.05,1,1,0.09\n"), std::string::npos) << csv;
  // No temporary file is left.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 2);
}

TEST(DamageFunctionFile, FitsOnlyItsSpeciesTargetEdModelAndMode) {
  const DamageFunction f = small_function();
  const DamageFunctionKey own{"Fe56", 26, f.target, 40e-6, "cascade", "parallel"};
  std::string why;
  EXPECT_TRUE(damage_function_fits(f, own, why));
  struct Case {
    DamageFunctionKey key;
    const char* said;
  } cases[] = {
      {{"Cr52", 24, f.target, 40e-6, "cascade", "parallel"}, "it is of Fe56, not of Cr52"},
      {{"Fe56", 26, "W 74", 40e-6, "cascade", "parallel"}, "not of \"W 74\""},
      {{"Fe56", 26, f.target, 25e-6, "cascade", "parallel"}, "it is of Ed = 40 eV, not of 25 eV"},
      {{"Fe56", 26, f.target, 40e-6, "cascade; stopping SRIM", "parallel"}, "not of \"cascade; stopping SRIM\""},
      {{"Fe56", 26, f.target, 40e-6, "cascade", "classic"}, "of the parallel mode, not of the classic mode"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(damage_function_fits(f, c.key, why)) << c.said;
    EXPECT_NE(why.find(c.said), std::string::npos) << why;
  }
}

TEST(DamageFunctionFile, RefusesFilesThatAreNotOne) {
  TempFolder dir;
  struct Case {
    const char* what;
    std::string text, reason;
  } cases[] = {{"not JSON", "{", "not a damage function"},
               {"another kind", R"({"kind": "results"})", "not a damage function"},
               {"a missing field", R"({"kind": "damage function"})", "missing"}};
  for (const Case& c : cases) {
    dir.write("df.json", c.text);
    const FatalStop stop = stop_of([&] { read_damage_function((dir / "df.json").string(), "df.json"); }, c.what);
    ASSERT_EQ(stop.lines.size(), 2U) << c.what;
    EXPECT_NE(stop.lines[0].find("df.json"), std::string::npos);
    EXPECT_NE(stop.lines[1].find(c.reason), std::string::npos) << c.what << ": " << stop.lines[1];
  }
  DamageFunction f = small_function();
  f.T[2] = f.T[1];
  write_damage_function(f, dir.path().string(), "bad");
  const FatalStop stop = stop_of([&] { read_damage_function((dir / "bad.json").string(), "bad.json"); });
  ASSERT_EQ(stop.lines.size(), 2U);
  EXPECT_NE(stop.lines[1].find("point 3"), std::string::npos) << stop.lines[1];
}

// fold.json holds the names other tools read.
TEST(FoldJson, HoldsTheNamedFields) {
  TempFolder dir;
  FoldResult r;
  r.steps = NrtSteps::T;
  r.k = LindhardK::standard;
  r.unit = "per second";
  FoldSpeciesResult s;
  s.name = "Fe56";
  s.Z = 26;
  s.A_amu = 55.93;
  s.nrt = {1e-7, 0, 0, 2e-9};
  s.direct = {1.1e-7, 1e-9, 2e-10, 3e-9};
  s.has_direct = true;
  s.share = 1.0;
  r.species.push_back(s);
  r.nrt = s.nrt;
  r.direct = s.direct;
  r.direct_complete = true;
  r.efficiency = 1.1;
  r.T_half = 0.02;
  r.W_T = {0.0, 1.0};
  r.W_share = {0.0, 1.0};
  write_fold_json(r, dir.path().string());
  write_fold_txt(r, dir.path().string());
  const auto doc = nlohmann::json::parse(dir.read("fold.json"));
  EXPECT_EQ(doc["conventions"]["nrt"], "T");
  EXPECT_EQ(doc["conventions"]["k"], "0.1337");
  EXPECT_EQ(doc["unit"], "per second");
  const auto& sp = doc["species"][0];
  for (const char* key : {"name", "Z", "A_amu", "role", "share", "dpa"}) EXPECT_TRUE(sp.contains(key)) << key;
  EXPECT_TRUE(sp["dpa"]["arc"].is_null());
  EXPECT_DOUBLE_EQ(sp["dpa"]["direct"]["statistical"].get<double>(), 1e-9);
  EXPECT_DOUBLE_EQ(doc["total"]["dpa"]["nrt"]["binning"].get<double>(), 2e-9);
  for (const char* key : {"efficiency", "T_half_MeV", "W", "gas_appm", "diagnostics"})
    EXPECT_TRUE(doc.contains(key)) << key;
  EXPECT_TRUE(doc["gas_appm"].contains("He"));
  const std::string txt = dir.read("fold.txt");
  EXPECT_NE(txt.find("NRT steps: T"), std::string::npos) << txt;
  EXPECT_NE(txt.find(" total\n"), std::string::npos);
}

}  // namespace
}  // namespace orba
