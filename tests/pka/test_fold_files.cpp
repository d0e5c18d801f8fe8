// The files of a fold: a damage function saved and read back the same, its
// CSV, the check that it fits a fold, and fold.json under its names.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "pka/fold_files.h"
#include "support/fatal_stop.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::stop_of;
using testing::TempFolder;

// Three points at energies in MeV, the first at Ed itself (40e-6, or 40 eV) with no histories.
// Sums and components stay empty, so this is the plainest function the writer and reader must
// handle.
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
  // The third energy needs its full run of digits, so a writer that rounds would fail the equality
  // check on T.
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
  // rfind with start 0 can match only at the front, so this tests a prefix.
  EXPECT_EQ(base.rfind("df-Fe56-", 0), 0U);
  // Ed is part of the base name: functions of one species and target at 40 and 41 eV do not
  // overwrite each other.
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
  // The newlines at both ends pin the whole row of point 2, so an extra column or a longer form of
  // 0.9 would fail.
  EXPECT_NE(csv.find("\n1e-04,0.9,0.05,1,1,0.09\n"), std::string::npos) << csv;
  // No temporary file is left.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  // The two are the JSON and the CSV under the one base name.
  EXPECT_EQ(files, 2);
}

// A function with the sums of its points and two components (counts of
// integers, as the histories give them).
DamageFunction function_with_sums() {
  DamageFunction f = small_function();
  // The histories are replaced together with the sums, because N and sigma are derived from all
  // three. The component sums add up to these (4 + 2 = 6, 15 + 5 = 20); the square sums do not,
  // since the square of a history's total also holds the cross term.
  f.histories = {0, 4, 5};
  f.sum = {0.0, 6.0, 20.0};
  f.square_sum = {0.0, 14.0, 90.0};
  // Point 1 has 0 histories, so mean_and_error must return numbers there: a NaN would not equal
  // itself in the later checks.
  for (std::size_t k = 0; k < 3; ++k) mean_and_error(f.histories[k], f.sum[k], f.square_sum[k], f.N[k], f.sigma[k]);
  for (const char* symbol : {"Fe", "Cr"}) {
    DamageComponent c;
    c.symbol = symbol;
    c.Z = symbol[0] == 'F' ? 26 : 24;
    c.A_amu = symbol[0] == 'F' ? 55.845 : 51.996;
    c.sum = symbol[0] == 'F' ? std::vector<double>{0.0, 4.0, 15.0} : std::vector<double>{0.0, 2.0, 5.0};
    c.square_sum = symbol[0] == 'F' ? std::vector<double>{0.0, 6.0, 55.0} : std::vector<double>{0.0, 2.0, 7.0};
    // mean_and_error writes into existing elements, so both vectors need their length first.
    c.N.resize(3);
    c.sigma.resize(3);
    for (std::size_t k = 0; k < 3; ++k) mean_and_error(f.histories[k], c.sum[k], c.square_sum[k], c.N[k], c.sigma[k]);
    f.components.push_back(c);
  }
  return f;
}

TEST(DamageFunctionFile, KeepsItsSumsAndComponentsAndAppendsTheirColumns) {
  TempFolder dir;
  const DamageFunction f = function_with_sums();
  EXPECT_DOUBLE_EQ(f.N[1], 1.5);
  // The error of the mean is sqrt((mean square - squared mean)/histories): (14/4 - 1.5^2)/4 =
  // 0.3125, whose root is 0.559.
  EXPECT_DOUBLE_EQ(f.sigma[1], std::sqrt((14.0 / 4 - 2.25) / 4));
  write_damage_function(f, dir.path().string(), "df");
  const DamageFunction g = read_damage_function((dir / "df.json").string(), "df.json");
  EXPECT_EQ(g.sum, f.sum);
  EXPECT_EQ(g.square_sum, f.square_sum);
  ASSERT_EQ(g.components.size(), 2U);
  for (std::size_t c = 0; c < 2; ++c) {
    EXPECT_EQ(g.components[c].symbol, f.components[c].symbol);
    EXPECT_EQ(g.components[c].Z, f.components[c].Z);
    EXPECT_EQ(g.components[c].N, f.components[c].N);
    EXPECT_EQ(g.components[c].sigma, f.components[c].sigma);
    EXPECT_EQ(g.components[c].square_sum, f.components[c].square_sum);
  }
  // The CSV keeps its first six columns and appends the components'.
  const std::string csv = dir.read("df.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "T_MeV,N_FP,error,NRT,arc,Tdam,N_FP_Fe,error_Fe,N_FP_Cr,error_Cr");
  // After Tdam come mean and error per component, in their stored order. Fe has 4/4 = 1 and
  // sqrt((6/4 - 1)/4) = 0.3536; Cr has 2/4 = 0.5 and sqrt((2/4 - 0.25)/4) = 0.25.
  EXPECT_NE(csv.find("\n1e-04,1.5,0.5590169943749475,1,1,0.09,1,0.3535533905932738,0.5,0.25\n"), std::string::npos) << csv;
  // A mean or an error that is not that of the sums is refused.
  DamageFunction bad = f;
  // The sums of Cr at this point give 5/5 = 1, so 1.2 contradicts them. The writer stores it as it
  // is; the reader finds it, and its message counts points from 1, so index 2 is point 3.
  bad.components[1].N[2] = 1.2;
  write_damage_function(bad, dir.path().string(), "bad");
  const FatalStop stop = stop_of([&] { read_damage_function((dir / "bad.json").string(), "bad.json"); });
  ASSERT_EQ(stop.lines.size(), 2U);
  EXPECT_NE(stop.lines[1].find("component Cr, point 3: N_FP 1.2 and error"), std::string::npos) << stop.lines[1];
  // A file of version 1 (no sums, no components) is read.
  auto doc = nlohmann::json::parse(dir.read("df.json"));
  // The version is lowered along with the removal of the fields, so the document is a consistent
  // old one. The means then stand without sums to check them against, and the reader leaves the
  // vectors empty.
  doc["version"] = 1;
  doc.erase("N_FP_sum");
  doc.erase("N_FP_square_sum");
  doc.erase("components");
  dir.write("v1.json", doc.dump());
  const DamageFunction v1 = read_damage_function((dir / "v1.json").string(), "v1.json");
  EXPECT_EQ(v1.N, f.N);
  EXPECT_TRUE(v1.sum.empty());
  EXPECT_TRUE(v1.components.empty());
}

TEST(DamageFunctionFile, FitsOnlyItsSpeciesTargetEdModelAndMode) {
  const DamageFunction f = small_function();
  // The key that fits. Each case below departs from it in one respect, the species with its Z
  // counting as one, so the reason given can come only from that.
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
  // The second text lacks the fields too, yet its reason is the kind, so the kind has to be looked
  // at before the fields.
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
  // Point 3 now repeats the energy of point 2. The writer lets this pass and the reader refuses
  // it, naming the later point.
  f.T[2] = f.T[1];
  write_damage_function(f, dir.path().string(), "bad");
  const FatalStop stop = stop_of([&] { read_damage_function((dir / "bad.json").string(), "bad.json"); });
  ASSERT_EQ(stop.lines.size(), 2U);
  EXPECT_NE(stop.lines[1].find("point 3"), std::string::npos) << stop.lines[1];
}

// fold.json holds the names other tools read.
TEST(FoldJson, HoldsTheNamedFields) {
  // The result is filled by hand and no fold is run, so the test depends on the writers alone.
  TempFolder dir;
  FoldResult r;
  r.steps = NrtSteps::T;
  r.k = LindhardK::standard;
  r.unit = "per second";
  FoldSpeciesResult s;
  s.name = "Fe56";
  s.Z = 26;
  s.A_amu = 55.93;
  // The second number is the statistical error and the fourth the binning error, as the checks on
  // the JSON below show.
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
  // The convention for k is written as text, not as a number.
  EXPECT_EQ(doc["conventions"]["k"], "0.1337");
  EXPECT_EQ(doc["unit"], "per second");
  const auto& sp = doc["species"][0];
  for (const char* key : {"name", "Z", "A_amu", "role", "share", "dpa"}) EXPECT_TRUE(sp.contains(key)) << key;
  // No arc rate was set above, so the file holds null, which a reader can tell from a rate of 0.
  EXPECT_TRUE(sp["dpa"]["arc"].is_null());
  EXPECT_DOUBLE_EQ(sp["dpa"]["direct"]["statistical"].get<double>(), 1e-9);
  EXPECT_DOUBLE_EQ(doc["total"]["dpa"]["nrt"]["binning"].get<double>(), 2e-9);
  for (const char* key : {"efficiency", "T_half_MeV", "W", "gas_appm", "diagnostics"})
    EXPECT_TRUE(doc.contains(key)) << key;
  // The gas entry is present even though this result sets no helium.
  EXPECT_TRUE(doc["gas_appm"].contains("He"));
  const std::string txt = dir.read("fold.txt");
  EXPECT_NE(txt.find("NRT steps: T"), std::string::npos) << txt;
  EXPECT_NE(txt.find(" total\n"), std::string::npos);
}

}  // namespace
}  // namespace orba
