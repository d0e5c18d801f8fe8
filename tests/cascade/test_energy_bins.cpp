/*
 * Checks the energy and depth bins laid out for one ion energy, the lookup of an atom's bin, and
 * the slowing-down integral booked into those bins. The fixture sets up the bins from constant
 * stopping and range tables, so the expected values follow by hand from T0 = 2. The fatal cases
 * run the lookup inside a wrapper that hands back the printed lines.
 */
#include "cascade/energy_bins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/fatal.h"
#include "support/fatal_stop.h"

namespace orba {
namespace {

class Bins : public ::testing::Test {
 protected:
  void SetUp() override {
    mat_.NCOMP = 1;
    mat_.A1 = 55.85;
    mat_.Aeff = 55.85;
    stop_.STG.resize(2, NMAX);
    stop_.RNG.resize(2, NMAX);
    for (int k = 1; k <= NMAX; ++k) {
      stop_.STG(1, k) = 100.0;
      stop_.RNG(1, k) = 1e-4;
    }
    // The tables must be filled first: the depth step DZ is derived from the range 1e-4 set above.
    ENERGY_SETUP(T0_, mat_, stop_, *res_, *store_);
  }
  const double T0_ = 2.0;
  MATERIAL mat_;
  STOPTAB stop_;
  std::unique_ptr<RESULTS> res_ = std::make_unique<RESULTS>();
  std::unique_ptr<RECSTORE> store_ = std::make_unique<RECSTORE>();
};

TEST_F(Bins, EdgesOfTheEnergy) {
  EXPECT_DOUBLE_EQ(res_->EBIN[1], 0.5 * T0_ / 200);
  EXPECT_NEAR(res_->EBIN[405], 404.5 * T0_ / 200, 1e-12);
  EXPECT_EQ(res_->ZBIN[1], 0.0);
  EXPECT_DOUBLE_EQ(res_->DZ, (1.0 + 0.33333298563957214) * 1e-4 / 20.0);
  EXPECT_NEAR(res_->ZBIN[105], 104 * res_->DZ, 1e-15);
  // The factor is 0.05 in single precision; a double 0.05 differs by about 1.5e-8 relative and
  // would fail this comparison.
  EXPECT_DOUBLE_EQ(res_->DTHIN, 0.05000000074505806 * T0_ / 100.0);
}

TEST_F(Bins, IndicatorAgreesWithASearchFromTheFirstBin) {
  auto linear = [&](double E) {
    for (int k = 1; k <= NBIN; ++k) {
      if (res_->EBIN[k] >= E) return k;
    }
    return 0;
  };
  // Edge k lies at (k - 0.5) * T0 / 200, so edge 200 is 1.995 and edge 201 is 2.005: T0 itself
  // falls in bin 201.
  EXPECT_EQ(INDICATOR(1, T0_, -1, *res_), 201);
  EXPECT_EQ(INDICATOR(1, 0.0, -1, *res_), 1);
  for (int k = 1; k <= NBIN; ++k) {
    for (double E : {res_->EBIN[k], std::nextafter(res_->EBIN[k], 0.0), std::nextafter(res_->EBIN[k], 10.0)}) {
      // Above the last edge the linear search returns 0 while INDICATOR stops the run, so the two
      // cannot be compared there.
      if (E > res_->EBIN[NBIN]) continue;
      ASSERT_EQ(INDICATOR(1, E, -1, *res_), linear(E)) << E;
    }
  }
  // Recoils keep their bin.
  EXPECT_EQ(INDICATOR(2, 1.9, 17, *res_), 17);
}

TEST_F(Bins, IndicatorErrors) {
  // The last edge is 404.5 * 0.01 = 4.045, so no bin can hold 4.1.
  const FatalStop strange = testing::stop_of([&] { INDICATOR(1, 4.1, -1, *res_); }, "INDICATOR(1, 4.1, -1)");
  ASSERT_EQ(strange.lines.size(), 3U);
  EXPECT_EQ(strange.lines[0].substr(0, 36), " SUBR. INDICATOR   T SEEMS STRANGE =");
  EXPECT_EQ(strange.lines[1], "         ???   IDE ");
  EXPECT_EQ(strange.lines[2], " ERROR !!!          number=      0");
  for (int bad : {0, 406}) {
    SCOPED_TRACE(bad);
    const FatalStop stop = testing::stop_of([&] { INDICATOR(3, 1.0, bad, *res_); }, "INDICATOR(3, 1.0, bad)");
    ASSERT_FALSE(stop.lines.empty());
    EXPECT_EQ(stop.lines[0].substr(0, 39), " SUBR. INDICATOR:   E R R O R !   IDE =");
  }
}

}  // namespace
}  // namespace orba

namespace orba {
namespace {

TEST_F(Bins, SlowingDownIntegralAddsLindhardVacanciesDownToEdmin) {
  // Constant stopping S and displacement rate X: the integral is X/S times
  // the energy lost, T0 - E_last, with E_last the first energy below EDMIN.
  SCATTAB scat;
  scat.XG2.resize(2, 1, NMAX);
  for (int k = 1; k <= NMAX; ++k) scat.XG2(1, 1, k) = 50.0;   // 1/cm
  mat_.c[1] = 1.0;
  mat_.EDMIN = 40e-6;
  SLOWDOWN_INTEGRAL(T0_, mat_, stop_, scat, *res_);
  double total = 0.0;
  for (int k = 1; k <= NBIN; ++k) total += res_->VLINT[k];
  const double X_over_S = 50.0 / 100.0;
  // With X/S = 0.5 the total lies between 0.99998 and 1: the last step ends below EDMIN but above
  // zero energy.
  EXPECT_GT(total, X_over_S * (T0_ - mat_.EDMIN));
  EXPECT_LT(total, X_over_S * T0_);
  // The first step is booked at T0 (bin 201), the last one near EDMIN (bin 1).
  EXPECT_NEAR(res_->VLINT[201], X_over_S * 0.01 * T0_, 1e-9);
  EXPECT_GT(res_->VLINT[1], 0.0);
  for (int k = 202; k <= NBIN; ++k) EXPECT_EQ(res_->VLINT[k], 0.0);
}

}  // namespace
}  // namespace orba
