// Damage functions built by the engine: the same on any number of threads,
// a point topped up equal to one run of all its histories, the Neyman
// allocation, and a build for a fold that stops at its error or its budget.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/console.h"
#include "engine/damage_function_builder.h"
#include "input/read_inp.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

namespace fs = std::filesystem;
using orba::testing::TempFolder;

// Iron in iron: the cross-section table the default example keeps.
const char* const k_iron = "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 10\n";
const fs::path k_iron_table = fs::path(ORBA_SOURCE_DIR) / "examples/default/golden/2655_2655.0";

struct Folder {
  TempFolder dir;
  Folder() { fs::copy_file(k_iron_table, dir / "2655_2655.0"); }
};

TEST(DamageFunctionGrid, TenPointsPerDecadeFromEdAndTheExtraPoints) {
  const auto g = damage_function_grid(40e-6, 1e-3, {2e-4, 1e-4});
  EXPECT_EQ(g.front(), 40e-6);
  EXPECT_NEAR(g[1], std::pow(10.0, -4.3), 1e-18);   // the first decade point above Ed
  EXPECT_NEAR(g.back(), 1e-3, 1e-15);
  // 10^-4.3 .. 10^-3 is 14 points, Ed and 2e-4 more; 1e-4 is one of them.
  EXPECT_EQ(g.size(), 16U);
  for (std::size_t i = 1; i < g.size(); ++i) EXPECT_GT(g[i], g[i - 1]);
}

TEST(DamageFunctionBuilder, SameOnOneAndThreeThreadsAndATopUpIsOneRun) {
  Folder f;
  std::ostringstream out;
  std::istringstream keyboard;
  Console console(out, keyboard);
  const RunInput in = parse_input(k_iron);
  const std::vector<double> grid{40e-6, 1e-4, 1e-3};
  DamageFunctionBuilder one(in, "Fe", 26, 55.845, grid, Workspace(f.dir.path()), RunMode{true, 1, 3}, console);
  DamageFunctionBuilder three(in, "Fe", 26, 55.845, grid, Workspace(f.dir.path()), RunMode{true, 3, 3}, console);
  for (std::size_t k = 0; k < grid.size(); ++k) {
    one.top_up(k, 40);
    three.top_up(k, 15);
    three.top_up(k, 40);
  }
  const DamageFunction& a = one.function();
  const DamageFunction& b = three.function();
  EXPECT_EQ(a.N, b.N);
  EXPECT_EQ(a.sigma, b.sigma);
  EXPECT_EQ(a.nrt, b.nrt);
  EXPECT_EQ(a.histories, (std::vector<std::int64_t>{40, 40, 40}));
  EXPECT_GT(a.N[2], a.N[1]);
  EXPECT_GT(a.N[2], 0.0);
  EXPECT_GT(a.sigma[2], 0.0);
  EXPECT_NEAR(a.Ed, 40e-6, 1e-12);   // the input's Ed, read in single precision
  EXPECT_NE(a.target.find("Z 26 A 55.845 share 1"), std::string::npos) << a.target;
  EXPECT_EQ(a.seed, 3U);
}

TEST(NeymanAllocation, ReachesTheVarianceWithinGrowthAndBudget) {
  const std::vector<double> G{1.0, 2.0}, sd{1.0, 1.0};
  const std::vector<std::int64_t> now{1, 1};
  // The optimum for variance 0.1: n = (30, 60), and 1/30 + 4/60 = 0.1.
  EXPECT_EQ(neyman_additions(G, sd, now, 0.1, 1000, 1e9), (std::vector<std::int64_t>{29, 59}));
  // At most four times what a point has.
  EXPECT_EQ(neyman_additions(G, sd, now, 0.1, 1000), (std::vector<std::int64_t>{3, 3}));
  // Within a budget, in the same proportion.
  // Within a budget, in the same proportion: (14.5, 29.5) rounded up, and
  // the one over the budget taken from the larger.
  EXPECT_EQ(neyman_additions(G, sd, now, 0.1, 44, 1e9), (std::vector<std::int64_t>{15, 29}));
  // A point with no spread or no weight gets nothing.
  EXPECT_EQ(neyman_additions({0.0, 1.0}, {1.0, 0.0}, now, 0.01, 1000, 1e9), (std::vector<std::int64_t>{0, 0}));
}

TEST(DamageFunctionBuilder, BuildsForAFoldToItsErrorOrItsBudget) {
  Folder f;
  std::ostringstream out;
  std::istringstream keyboard;
  Console console(out, keyboard);
  const RunInput in = parse_input(k_iron);
  PkaSpectrum s;
  s.units = SpectrumUnits::per_atom_per_s;
  SpectrumSpecies sp;
  sp.name = "Fe";
  sp.Z = 26;
  sp.A_amu = 55.845;
  sp.T_lo = {0.0, 1e-4, 3e-4};
  sp.T_hi = {1e-4, 3e-4, 1e-3};
  sp.rate = {1.0, 1.0, 1.0};
  sp.error = {0, 0, 0};
  s.species.push_back(sp);
  const auto grid = damage_function_grid(40e-6, 1e-3);
  // 3 % is reached well within 100000 histories; 0.2 % not within 1000.
  for (const auto& [error, budget] : {std::pair{0.03, std::int64_t{100000}}, std::pair{0.002, std::int64_t{1000}}}) {
    DamageFunctionBuilder B(in, "Fe", 26, 55.845, grid, Workspace(f.dir.path()), RunMode{true, 2, 1}, console);
    FoldSpeciesInput fi;
    fi.name = "Fe";
    fi.damage.coef = tdam_coef(LindhardK::classic, 26, 55.845, 26, 55.845);
    fi.damage.Ed = 40e-6;
    std::vector<FoldSpeciesInput> inputs{fi};
    std::vector<DamageFunctionBuilder*> builders{&B};
    BuildRequest req;
    req.error = error;
    req.budget = budget;
    req.pilot = 20;
    const std::int64_t spent = build_for_fold(builders, s, inputs, FoldRequest{}, req, console);
    std::int64_t total = 0;
    for (auto n : B.function().histories) total += n;
    EXPECT_EQ(spent, total);
    EXPECT_LE(spent, budget);
    const FoldResult r = fold_spectrum(s, inputs, FoldRequest{});
    if (error > 0.01) {
      EXPECT_LE(r.direct.statistical, error * r.direct.value * (1.0 + 1e-12));
      EXPECT_LT(spent, budget);
    } else {
      EXPECT_GT(r.direct.statistical, error * r.direct.value);
      EXPECT_EQ(spent, budget);
    }
  }
}

}  // namespace
}  // namespace orba
