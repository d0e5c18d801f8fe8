#include "scattering/scattering_function.h"

#include <gtest/gtest.h>

#include <cmath>

#include "input/read_inp.h"

namespace orba {
namespace {

RUNOPT lns_options(int idsdt) {
  RUNOPT opt;
  opt.IDSDT_READ = idsdt;
  FT_PARAMS(opt);
  return opt;
}

// The LNS parameter sets as published, with the form written out directly.
struct LnsSet {
  int idsdt;
  double Lambda, m, q;
};
constexpr LnsSet k_sets[] = {{10, 1.309, 1.0 / 3.0, 2.0 / 3.0}, {11, 1.7, 0.311, 0.588}, {12, 2.37, 0.103, 0.57},
                             {13, 2.92, 0.191, 0.512},          {14, 3.07, 0.216, 0.53},  {15, 3.35, 0.2328, 0.4445}};

double lns_reference(const LnsSet& s, double x) {
  return s.Lambda * std::pow(x, 1.0 - 2.0 * s.m) *
         std::pow(1.0 + std::pow(2.0 * s.Lambda * std::pow(x, 2.0 * (1.0 - s.m)), s.q), -1.0 / s.q);
}

TEST(ScatteringFunction, LnsFormFollowsItsParameterSets) {
  for (const LnsSet& s : k_sets) {
    const RUNOPT opt = lns_options(s.idsdt);
    for (double x : {1e-4, 0.01, 0.3, 1.0, 7.0, 250.0, 1e5}) {
      // The parameters are single-precision values: agreement to about 1e-6.
      EXPECT_NEAR(f_lns(opt, x) / lns_reference(s, x), 1.0, 2e-6) << "IDSDT " << s.idsdt << " x " << x;
      EXPECT_EQ(f_t12(opt, x), f_lns(opt, x));
    }
  }
}

TEST(ScatteringFunction, LnsFormHasThePowerLawAndRutherfordLimits) {
  for (const LnsSet& s : k_sets) {
    const RUNOPT opt = lns_options(s.idsdt);
    // Small x (distant collisions): power-law screening f = Lambda x^(1-2m).
    const double x0 = 1e-12;
    EXPECT_NEAR(f_lns(opt, x0) / (opt.Lambda * std::pow(x0, 1.0 - 2.0 * opt.m)), 1.0, 1e-3) << s.idsdt;
    // Large x (close collisions): unscreened Coulomb scattering, f = 1/(2x).
    const double x1 = 1e12;
    EXPECT_NEAR(2.0 * x1 * f_lns(opt, x1), 1.0, 1e-3) << s.idsdt;
  }
}

TEST(ScatteringFunction, BurenkovFormTakesItsParametersByTheRangeOfX) {
  // A x^(e/2) (x + B)/(x + C)^2 with the row whose range holds x; each upper
  // bound belongs to its own row.
  struct Case {
    double x, e, A, B, C;
  };
  const Case cases[] = {
      {1e-6, 1, 0.088, 1, 0.2},  {0.04, 1, 0.088, 1, 0.2}, {0.0400001, 1, 0.23, 1.3, 0.4},
      {0.5, 1, 0.23, 1.3, 0.4},  {1.0, 1, 0.23, 1.3, 0.4}, {1.0000001, 0, 0.4563, 0, 0.3},
      {40.0, 0, 0.4563, 0, 0.3}, {40.000001, 0, 0.5, 0, 0}, {1e6, 0, 0.5, 0, 0},
  };
  RUNOPT opt;
  opt.IDSDT = ScatteringForm::Burenkov;
  for (const Case& c : cases) {
    const double ref = c.A * std::pow(c.x, c.e / 2.0) * (c.x + c.B) / ((c.x + c.C) * (c.x + c.C));
    EXPECT_NEAR(f_burenkov(c.x) / ref, 1.0, 1e-14) << c.x;
    EXPECT_EQ(f_t12(opt, c.x), f_burenkov(c.x));
  }
  // Above x = 40 it is exactly the Rutherford form.
  EXPECT_DOUBLE_EQ(f_burenkov(123.0), 1.0 / 246.0);
  // The fit is continuous within 0.3 % at 0.04 and 1; at 40 it joins the
  // Rutherford form with a step of about 10 %.
  EXPECT_NEAR(f_burenkov(0.0400001) / f_burenkov(0.04), 1.0, 3e-3);
  EXPECT_NEAR(f_burenkov(1.0000001) / f_burenkov(1.0), 1.0, 3e-3);
  EXPECT_NEAR(f_burenkov(40.000001) / f_burenkov(40.0), 1.11, 0.01);
}

TEST(ScatteringFunction, BothFormsDescribeTheSameScreenedCollisions) {
  // Thomas-Fermi LNS and the Burenkov fit are fits of similar screened
  // potentials: over the range that matters for the tables they agree within
  // tens of per cent, and both fall as 1/(2x) at large x.
  const RUNOPT opt = lns_options(10);
  for (double x : {0.01, 0.1, 1.0, 10.0}) {
    EXPECT_NEAR(f_lns(opt, x) / f_burenkov(x), 1.0, 0.35) << x;
  }
  EXPECT_NEAR(f_lns(opt, 1e8) / f_burenkov(1e8), 1.0, 1e-3);
}

}  // namespace
}  // namespace orba
