#include "stopping/energy_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "support/fatal_stop.h"

namespace orba {
namespace {

TEST(EnergyGrid, IndexOfAnEnergy) {
  EXPECT_EQ(JE(1e-6), 1);
  EXPECT_EQ(EGRID(1), 1e-6);
  for (int k : {2, 1001, 5000, 9699}) {
    EXPECT_LE(EGRID(JE(EGRID(k))), EGRID(k)) << k;
    EXPECT_GE(JE(EGRID(k)), k - 1) << k;
    EXPECT_EQ(JE(EGRID(k) * 1.0000001), k) << k;
  }
}

TEST(GridIndex, OutsideTheGridStops) {
  EXPECT_EQ(checked_JE(1e-6), 1);
  for (double E : {0.5e-6, 1e5, 0.0}) {
    SCOPED_TRACE(E);
    const FatalStop stop = testing::stop_of([&] { checked_JE(E); }, "checked_JE outside the grid");
    EXPECT_GE(stop.lines.size(), 2U);
    if (stop.lines.size() >= 2) {
      EXPECT_EQ(stop.lines[1], " ERROR !!!          number=  11111");
    }
  }
}

TEST(GridPointsInUse, CountsThePointsUpToTheTableEndOrTheGridTop) {
  // The run's Tlim of 5200 MeV is above the grid top of 5000 MeV.
  EXPECT_EQ(grid_points_in_use(5200.0), 9699);
  EXPECT_EQ(grid_points_in_use(GRID_TOP), 9699);
  EXPECT_LE(EGRID(9699), GRID_TOP);
  EXPECT_GT(EGRID(9700), GRID_TOP);
  // Below the top the last point is the one at or below the table end.
  EXPECT_EQ(grid_points_in_use(EGRID(1001)), 1001);
  EXPECT_EQ(grid_points_in_use(EGRID(1001) * 0.9999999), 1000);
  EXPECT_EQ(grid_points_in_use(1e-6), 1);
  EXPECT_EQ(grid_points_in_use(0.5e-6), 0);
}

// What an index function makes of E: the index, or the lines of its stop.
struct Outcome {
  std::optional<int> index;
  std::vector<std::string> stop;
  bool operator==(const Outcome&) const = default;
};

template <class Index>
Outcome outcome_of(Index&& index, double E) {
  try {
    return {index(E), {}};
  } catch (const FatalStop& stop) {
    return {std::nullopt, stop.lines};
  }
}

// The switch-point index against checked_JE (the formula itself) at E; on
// the grid the formula alone, which is much cheaper than a stop.
bool index_agrees(const GridSwitchPoints& grid, double E) {
  const int k = JE(E);
  if (k >= 1 && k <= NMAX) return grid.index(E) == k;
  return outcome_of([&](double e) { return grid.index(e); }, E) == outcome_of(checked_JE, E);
}

TEST(GridSwitchPoints, EachIsTheFirstDoubleWhereTheFormulaReachesItsIndex) {
  const GridSwitchPoints& grid = grid_switch_points();
  for (int k = 1; k <= NMAX + 1; ++k) {
    const double E = grid.lowest(k);
    ASSERT_EQ(JE(E), k) << k;
    ASSERT_EQ(JE(std::nextafter(E, 0.0)), k - 1) << k;
  }
  // The formula truncates toward zero, so the cell of index 1 reaches down to
  // 10^-6.001 MeV, below the first grid point.
  EXPECT_LT(grid.lowest(1), 1e-6);
  EXPECT_GT(grid.lowest(1), std::pow(10.0, -6.0011));
}

TEST(GridSwitchPoints, IndexIsTheFormulasAroundEverySwitchPoint) {
  // 64 doubles on either side of every switch point, the first and the last
  // point of the grid and the edges off it included.
  const GridSwitchPoints& grid = grid_switch_points();
  for (int k = 1; k <= NMAX + 1; ++k) {
    double below = grid.lowest(k), above = below;
    for (int n = 0; n <= 64; ++n) {
      ASSERT_TRUE(index_agrees(grid, below)) << "k = " << k << ", " << n << " below";
      ASSERT_TRUE(index_agrees(grid, above)) << "k = " << k << ", " << n << " above";
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, HUGE_VAL);
    }
  }
}

TEST(GridSwitchPoints, IndexIsTheFormulasAtRandomEnergies) {
  // Uniform in log E over the grid and a decade beyond each end, and doubles
  // of random bits over the same range, which reach every mantissa.
  const GridSwitchPoints& grid = grid_switch_points();
  std::mt19937_64 gen(14);
  std::uniform_real_distribution<double> exponent(-7.0, 5.0);
  std::uniform_int_distribution<std::uint64_t> bits(std::bit_cast<std::uint64_t>(1e-7),
                                                    std::bit_cast<std::uint64_t>(1e5));
  for (int n = 0; n < 200000; ++n) {
    const double E1 = std::pow(10.0, exponent(gen));
    const double E2 = std::bit_cast<double>(bits(gen));
    ASSERT_TRUE(index_agrees(grid, E1)) << E1;
    ASSERT_TRUE(index_agrees(grid, E2)) << E2;
  }
}

TEST(GridSwitchPoints, EnergiesOffTheGridKeepTheFormulasOutcome) {
  // Below 1 eV and above the last point the stop of checked_JE; a negative
  // energy or NaN the index 1 that the formula gives them.
  const GridSwitchPoints& grid = grid_switch_points();
  const double cases[] = {0.0,  -0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::denorm_min(), 0.5e-6, 1e5,
                          std::numeric_limits<double>::max()};
  for (double E : cases) {
    SCOPED_TRACE(E);
    const Outcome expected = outcome_of(checked_JE, E);
    EXPECT_EQ(outcome_of([&](double e) { return grid.index(e); }, E), expected);
  }
  EXPECT_EQ(grid.index(-1.0), 1);
  EXPECT_EQ(grid.index(std::numeric_limits<double>::quiet_NaN()), 1);
}

}  // namespace
}  // namespace orba
