#include "stopping/energy_grid.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orba
