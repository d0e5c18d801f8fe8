/*
 * Checks the shell correction from the bottom up: table lookup, reduced energy, the members of the
 * K, L and M shells, the element's parameters and then the total over the shells. Many expected
 * numbers come from published tables, others from formulas worked by hand. A lookup keeps its
 * place in an interval object handed in by the caller. Table errors are written as text to a
 * DiagnosticsChannel and give 0, so many tests also compare that text, which stays empty when no
 * lookup failed. A zero velocity or a wrong selector stops the run instead and is caught by
 * stop_of.
 */
#include "stopping/shell_correction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "stopping/shell_tables.h"
#include "support/fatal_stop.h"

namespace orba {
namespace {

// ---------------------------------------------------------------------------
// Table lookup

TEST(Alin, InterpolatesAndExtrapolatesAscendingAndDescendingTables) {
  DiagnosticsChannel diag;
  const double Xa[4] = {1, 2, 4, 8}, Ya[4] = {10, 20, 30, 70};
  const double Xd[4] = {8, 4, 2, 1}, Yd[4] = {70, 30, 20, 10};
  // Beyond an end the nearest interval is extended: [4, 8] has slope 10, so x = 10 gives 70 + 2 *
  // 10 = 90.
  struct Case {
    double x, y;
  } cases[] = {
      {1.0, 10.0}, {1.5, 15.0}, {3.0, 25.0}, {6.0, 50.0}, {8.0, 70.0},   // inside and on the points
      {0.0, 0.0},  {10.0, 90.0},                                          // beyond both ends
  };
  for (const Case& c : cases) {
    Interval a, d;
    EXPECT_DOUBLE_EQ(alin(c.x, 4, Xa, Ya, Lookup::search, a, diag), c.y) << "ascending x=" << c.x;
    EXPECT_DOUBLE_EQ(alin(c.x, 4, Xd, Yd, Lookup::search, d, diag), c.y) << "descending x=" << c.x;
  }
  EXPECT_EQ(diag.text(), "");
}

TEST(Alin, OldReusesThePreviousIntervalWithoutSearching) {
  DiagnosticsChannel diag;
  const double X[4] = {1, 2, 4, 8}, Y[4] = {10, 20, 30, 70};
  Interval at;
  EXPECT_DOUBLE_EQ(alin(1.5, 4, X, Y, Lookup::search, at, diag), 15.0);
  // Interval numbers count from 1 and name the first point of the pair: 1 is X[0] to X[1], and the
  // 3 below is X[2] to X[3].
  EXPECT_EQ(at.i, 1);
  // x = 6 lies in [4, 8], but "old" keeps [1, 2] and extrapolates from it.
  EXPECT_DOUBLE_EQ(alin(6.0, 4, X, Y, Lookup::old, at, diag), 60.0);
  EXPECT_DOUBLE_EQ(alin(6.0, 4, X, Y, Lookup::search, at, diag), 50.0);
  EXPECT_EQ(at.i, 3);
}

TEST(Alin, TableErrorsGoToTheDiagnosticsChannelAndGiveZero) {
  DiagnosticsChannel diag;
  const double X[4] = {1, 2, 2, 3}, Y[4] = {1, 2, 3, 4};
  Interval at;
  EXPECT_EQ(alin(1.0, 1, X, Y, Lookup::search, at, diag), 0.0);
  // A lookup with old relies on the interval already in at. Here it must be 1, although no search
  // has succeeded yet.
  EXPECT_EQ(alin(2.0, 4, X, Y, Lookup::old, at, diag), 2.0);   // interval [1, 2] is fine
  // Set by hand, because old does not search and takes whatever interval it is given, here one of
  // zero width.
  at.i = 2;
  EXPECT_EQ(alin(2.0, 4, X, Y, Lookup::old, at, diag), 0.0);   // X(2) = X(3)
  EXPECT_EQ(diag.text(),
            "0function alin error.  table length less than 2.\n"
            "0function alin error.  independent variable array is bi-valued at i =    2.\n");
}

TEST(Alin3d, BilinearIsExactOnABilinearSurfaceInsideAndOutside) {
  DiagnosticsChannel diag;
  const double X[3] = {0, 1, 3}, Y[4] = {-1, 0, 2, 5};
  // The bilinear formula of a cell has the terms 1, x, y and x y, just as f does, so it repeats f
  // and continues it beyond the edges; the tolerance is for rounding alone.
  auto f = [](double x, double y) { return 2.0 - 3.0 * x + 0.5 * y + 1.25 * x * y; };
  // The value for X[i] and Y[j] sits at V[i + 3 * j]; swapping the two loops would mix up the
  // axes.
  std::vector<double> V;
  for (double y : Y)
    for (double x : X) V.push_back(f(x, y));   // x running fastest
  const double points[][2] = {{0.5, 1.0}, {2.0, 3.5}, {3.0, 5.0}, {0.0, -1.0}, {-1.0, 7.0}, {4.0, -2.0}};
  for (const auto& p : points) {
    Interval2 at;
    EXPECT_NEAR(alin3d(p[0], p[1], 3, 4, X, Y, V.data(), Lookup::search, at, diag), f(p[0], p[1]), 1e-12)
        << p[0] << " " << p[1];
  }
  EXPECT_EQ(diag.text(), "");
}

TEST(Alin3d, ErrorsNameTheirNumberAndTheArguments) {
  const double X[3] = {0, 1, 1}, Y[2] = {0, 0}, V[6] = {};
  // With nx = 3 and x = 2 the last x-interval has zero width. The y-points coincide too, yet
  // number 2 is expected, so the x-array takes precedence. With nx = 2 only X = 0 and 1 are in
  // use, which leaves the y-error.
  struct Case {
    int nx, ny;
    double x;
    int number;
  } cases[] = {{1, 2, 0.5, 1}, {3, 2, 2.0, 2}, {2, 2, 0.5, 3}};
  for (const Case& c : cases) {
    DiagnosticsChannel diag;
    Interval2 at;
    EXPECT_EQ(alin3d(c.x, 0.25, c.nx, c.ny, X, Y, V, Lookup::search, at, diag), 0.0);
    const std::string head = " function alin3d error.  error number " + std::to_string(c.number) + ".\n";
    EXPECT_EQ(diag.text().substr(0, head.size()), head);
    EXPECT_NE(diag.text().find(" 1 - length of x- or y-arrays (or both) less than 2.\n"
                               " 2 - duplicate values in the x-array.\n"
                               " 3 - duplicate values in the y-array.\n"),
              std::string::npos);
    EXPECT_NE(diag.text().find(" nx =" + std::string(4, ' ') + std::to_string(c.nx) + " ny =    2 xo ="),
              std::string::npos)
        << diag.text();
  }
}

// ---------------------------------------------------------------------------
// Reduced energy

TEST(Eta, KShellOfUraniumAtTheLowerEndOfTheBetheBranch) {
  // A 1.31 MeV proton carries m v^2/2 = 712 eV per electron mass; over
  // R (Z - 0.3)^2 for uranium that is eta_K = 0.0062.
  const double tau = 1.31 / 938.2723128;
  // This is 1 - 1/gamma^2 with gamma = 1 + tau, here about 0.00279.
  const double beta2 = tau * (2 + tau) / ((1 + tau) * (1 + tau));
  EXPECT_NEAR(eta(beta2, 92, 0.3), 0.0062, 0.00005);
}

TEST(Eta, UsesTheMomentumOfTheElectronMovingWithTheProton) {
  // m c^2 (beta gamma)^2 / 2 over R (Z - s)^2; at e_prot = m_p c^2 gamma = 2
  // and (beta gamma)^2 = 3.
  const double beta2 = 0.75;
  // About 85.3. At this speed a formula with beta^2 in place of (beta gamma)^2 would give a
  // quarter of that, while at a few MeV the two hardly differ.
  EXPECT_NEAR(eta(beta2, 26, 0.3), 510999.0615 * 3 / 2 / 13.59811 / (25.7 * 25.7), 1e-9);
}

TEST(Eta, ZeroVelocityStops) {
  const FatalStop stop = testing::stop_of([] { eta(0.0, 26, 0.3); }, "eta(0.0, 26, 0.3)");
  EXPECT_EQ(stop.lines, std::vector<std::string>{"eta is le zero in function eta"});
  EXPECT_FALSE(stop.wait);
}

// ---------------------------------------------------------------------------
// Members at published table points: C = S ln eta + T - B from Khandelwal's
// tables, C as printed by Bichsel, each worked by hand from the paper.

TEST(ShellMembers, ReproduceThePublishedTablesAtTheirPoints) {
  DiagnosticsChannel diag;
  // The tolerance is 1e-9 where the expected number is the asymptotic formula itself, and 1e-4 or
  // 1e-3 where it rests on printed figures. In the first row ln 1 = 0 leaves T - B = 1.0236; in
  // the second -1.2572 + 2.4608 - 0.5825 gives 0.6212.
  struct Case {
    const char* what;
    double value, expected, tolerance;
  } cases[] = {
      {"C_K(0.80, 1.0)", shell_K_walske(0.80, 1.0, diag), 2.3466 - 1.32303, 1e-4},
      {"C_K(0.70, 0.5)", shell_K_walske(0.70, 0.5, diag), 1.8137 * std::log(0.5) + 2.4608 - 0.582470, 1e-4},
      {"C_K(0.95, 10)", shell_K_walske(0.95, 10.0, diag), 0.2441, 1e-4},
      {"C_L(0.50, 1.0)", shell_LI_bichsel(0.50, 1.0, diag) + shell_LII_bichsel(0.50, 1.0, diag), 2.2304, 1e-4},
      {"C_L(0.66, 0.1)", shell_LI_bichsel(0.66, 0.1, diag) + shell_LII_bichsel(0.66, 0.1, diag), 4.1294, 1e-4},
      {"C_3s(0.050, 0.1)", shell_M_bichsel(MSubshell::s3, 0.050, 0.1, diag), 0.559, 1e-3},
      {"C_3p(0.060, 0.3162)", shell_M_bichsel(MSubshell::p3, 0.060, 0.3162, diag), 1.970, 1e-3},
      {"C_3d(0.070, 0.1)", shell_M_bichsel(MSubshell::d3, 0.070, 0.1, diag), 9.115, 1e-3},
      // Above the tables: Bichsel's asymptotic form with his Table I.
      {"C_3s(0.090, 3.0)", shell_M_bichsel(MSubshell::s3, 0.090, 3.0, diag), 0.2548 / 3 + 0.01 / 9, 1e-9},
      {"C_3d(0.040, 2.0)", shell_M_bichsel(MSubshell::d3, 0.040, 2.0, diag), 1.0397 / 2 + 0.138 / 4, 1e-9},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.what;
  EXPECT_EQ(diag.text(), "");
}

TEST(ShellMembers, KShellAgreesWithWalskesExactValues) {
  // Walske 1952, Table I: C_K computed exactly, against the table at eta = 10
  // and his asymptotic form (with -45/eta^3) at eta = 20.
  DiagnosticsChannel diag;
  struct Case {
    double theta, eta, exact, tolerance;
  } cases[] = {{0.7, 10, 0.2407, 0.003}, {0.8, 10, 0.2460, 0.003}, {0.9, 10, 0.2472, 0.003},
               {0.7, 20, 0.1153, 0.001}, {0.8, 20, 0.1180, 0.001}, {0.9, 20, 0.1186, 0.001}};
  for (const Case& c : cases) {
    EXPECT_NEAR(shell_K_walske(c.theta, c.eta, diag), c.exact, c.tolerance) << c.theta << " " << c.eta;
  }
}

TEST(ShellMembers, LShellFollowsWalskesExactValues) {
  // Walske 1956, Table III. Near the peak Khandelwal's stopping numbers sit
  // 0.7-0.9 % below Walske's, which leaves C_L higher by 0.13-0.2; far above
  // the table the asymptotic tail must meet Walske's values.
  DiagnosticsChannel diag;
  auto C_L = [&](double th, double e) { return shell_LI_bichsel(th, e, diag) + shell_LII_bichsel(th, e, diag); };
  const double theta[4] = {0.35, 0.45, 0.55, 0.65};
  const double at1[4] = {1.6934, 2.0298, 2.1358, 2.1519};
  const double at100[4] = {0.01516, 0.01888, 0.02001, 0.02016};
  const double at1000[4] = {0.001505, 0.001877, 0.001991, 0.002006};
  for (int k = 0; k < 4; ++k) {
    // The sign is kept because the offset is one-sided: a C_L equal to Walske's value at eta = 1
    // would fail the lower bound.
    const double d1 = C_L(theta[k], 1.0) - at1[k];
    EXPECT_GT(d1, 0.05) << theta[k];
    EXPECT_LT(d1, 0.25) << theta[k];
    // The limits are relative, since the tail falls about tenfold from eta = 100 to 1000: for
    // theta = 0.65 they come to 0.0006 and 0.00002.
    EXPECT_NEAR(C_L(theta[k], 100.0), at100[k], 0.03 * at100[k]) << theta[k];
    EXPECT_NEAR(C_L(theta[k], 1000.0), at1000[k], 0.01 * at1000[k]) << theta[k];
  }
}

TEST(ShellMembers, TheTwoLMembersShareTheShellAndVanishAtHighVelocity) {
  DiagnosticsChannel diag;
  for (double th : {0.30, 0.45, 0.62}) {
    // Both members positive beyond the peak and falling as 1/eta.
    const double I10 = shell_LI_bichsel(th, 10.0, diag), II10 = shell_LII_bichsel(th, 10.0, diag);
    const double I1000 = shell_LI_bichsel(th, 1000.0, diag), II1000 = shell_LII_bichsel(th, 1000.0, diag);
    EXPECT_GT(I10, 0.0);
    EXPECT_GT(II10, 3.0 * I10);   // six 2p electrons against two 2s
    // A pure 1/eta law gives 10 / 1000 = 0.01. The band around it leaves room for terms of higher
    // order, which weigh more at eta = 10 than at 1000.
    for (double ratio : {I1000 / I10, II1000 / II10}) {
      EXPECT_GT(ratio, 0.004) << th;
      EXPECT_LT(ratio, 0.011) << th;
    }
  }
}

TEST(ShellMembers, NoJumpsWhereTheTablesEnd) {
  DiagnosticsChannel diag;
  // Factors that step just across the end of a table. A smooth member hardly changes over 2e-9 of
  // eta, so a larger difference is a jump between the table and the form used above it.
  const double below = 1.0 - 1e-9, above = 1.0 + 1e-9;
  for (double th : {0.70, 0.80, 0.90}) {
    // K: Walske's asymptotic form meets Khandelwal's table within its four figures.
    EXPECT_NEAR(shell_K_walske(th, 10.0 * below, diag), shell_K_walske(th, 10.0 * above, diag), 0.004);
  }
  for (double th : {0.30, 0.50, 0.66}) {
    EXPECT_NEAR(shell_LI_bichsel(th, 5.0 * below, diag), shell_LI_bichsel(th, 5.0 * above, diag), 1e-6);
    EXPECT_NEAR(shell_LII_bichsel(th, 5.0 * below, diag), shell_LII_bichsel(th, 5.0 * above, diag), 1e-6);
  }
  for (double W : {0.040, 0.060, 0.090}) {
    EXPECT_NEAR(shell_M_bichsel(MSubshell::s3, W, 2.5119 * below, diag),
                shell_M_bichsel(MSubshell::s3, W, 2.5119 * above, diag), 0.003);
    EXPECT_NEAR(shell_M_bichsel(MSubshell::p3, W, 2.5119 * below, diag),
                shell_M_bichsel(MSubshell::p3, W, 2.5119 * above, diag), 0.003);
    // The 3d table ends at eta = 1, sooner than those of 3s and 3p, and the step allowed there is
    // four times as large.
    EXPECT_NEAR(shell_M_bichsel(MSubshell::d3, W, 1.0 * below, diag),
                shell_M_bichsel(MSubshell::d3, W, 1.0 * above, diag), 0.012);
  }
}

TEST(ShellMembers, BelowTheFirstTablePointTheMemberGivesZero) {
  DiagnosticsChannel diag;
  EXPECT_EQ(shell_K_walske(0.8, 0.0049, diag), 0.0);
  // The cut is a step, not a fade: between eta = 0.0049 and 0.0051 C_K goes from 0 to below -5.
  EXPECT_LT(shell_K_walske(0.8, 0.0051, diag), -5.0);
  EXPECT_EQ(shell_LI_bichsel(0.5, 0.0049, diag), 0.0);
  EXPECT_EQ(shell_LII_bichsel(0.5, 0.0049, diag), 0.0);
  EXPECT_EQ(shell_M_bichsel(MSubshell::d3, 0.05, 0.0099, diag), 0.0);
  // The first table point itself, eta = 0.01, still belongs to the table.
  EXPECT_NEAR(shell_M_bichsel(MSubshell::d3, 0.05, 0.0100, diag), 0.824, 1e-3);
}

// ---------------------------------------------------------------------------
// The element's parameters

TEST(ShellElements, GroundConfigurationsHoldZElectrons) {
  for (int Z = 1; Z <= 92; ++Z) {
    const auto n = ground_configuration(Z);
    EXPECT_EQ(std::accumulate(n.begin(), n.end(), 0), Z) << Z;
  }
  // The sum over the orbitals cannot see an electron in the wrong one: copper as 3d9 4s2 would
  // also hold 29. These rows pin single orbitals, several of them where the filling departs from
  // the regular order.
  struct Case {
    int Z;
    Orbital o;
    int n;
  } cases[] = {{26, o3d, 6}, {26, o4s, 2}, {24, o3d, 5}, {29, o3d, 10}, {29, o4s, 1}, {46, o5s, 0},
               {64, o4f, 7}, {64, o5d, 1}, {71, o4f, 14}, {79, o5d, 10}, {79, o6s, 1}, {92, o5f, 3},
               {92, o6d, 1}, {92, o7s, 2}};
  for (const Case& c : cases) EXPECT_EQ(ground_configuration(c.Z)[c.o], c.n) << c.Z << " " << c.o;
}

TEST(ShellElements, HeavyElementsMatchBichsel1992) {
  // Table II: eps = R (3 zeta)^2 (keV) and W of the M subshells; Table III:
  // H1, H2 from the binding energies (eq. 13); the fitted H3, V3.
  struct Case {
    int Z;
    double eps[3];
    double W[5];
    double H1, H2, H3, V3;
  } cases[] = {
      {79, {42.29, 43.73, 58.36}, {0.081, 0.072, 0.063, 0.039, 0.038}, 3.60, 6.47, 13, 1.32},
      {82, {45.99, 47.58, 63.9}, {0.084, 0.075, 0.064, 0.040, 0.039}, 3.43, 5.89, 13, 1.44},
      {73, {35.5, 36.49, 48.05}, {0.076, 0.068, 0.060, 0.037, 0.036}, 3.84, 7.43, 13, 1.08},
      {64, {25.98, 26.51, 34.38}, {0.072, 0.064, 0.058, 0.035, 0.034}, 4.00, 8.40, 25, 2.3},
      {57, {19.57, 19.78, 25.22}, {0.070, 0.061, 0.057, 0.034, 0.033}, 3.96, 8.40, 50, 3.85},
  };
  for (const Case& c : cases) {
    const ShellElement e = shell_element(c.Z);
    // Same order as eps: 3s, 3p, 3d. With 3 zeta = Z - d, gold's 42.29 keV for 3s means that Z - d
    // is about 55.8 and d about 23.2.
    const double d[3] = {e.d_3s, e.d_3p, e.d_3d};
    for (int l = 0; l < 3; ++l) {
      const double eps = shell_data::RYDBERG_EV * (c.Z - d[l]) * (c.Z - d[l]) / 1000.0;
      EXPECT_NEAR(eps, c.eps[l], 0.002 * c.eps[l]) << c.Z << " subshell " << l;
    }
    // W has five entries for three subshells because 3p and 3d are each split into two levels. The
    // limit is one unit of the third decimal with a little room for rounding.
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(e.W_M[k], c.W[k], 0.0011) << c.Z << " level " << k;
    EXPECT_NEAR(e.H1, c.H1, 0.01 * c.H1) << c.Z;
    EXPECT_NEAR(e.H2, c.H2, 0.01 * c.H2) << c.Z;
    EXPECT_EQ(e.H3, c.H3) << c.Z;
    EXPECT_NEAR(e.V3, c.V3, 0.005) << c.Z;
    // The three shares must add to one, or splitting a quantity over the N, O and P shells would
    // gain or lose part of it.
    EXPECT_NEAR(e.share3_N + e.share3_O + e.share3_P, 1.0, 1e-12);
  }
}

TEST(ShellElements, ScreeningOfTheInnerShells) {
  // Walske's Z - 0.3 and Z - 4.15 for full shells; Slater's rules for the
  // open L shell of the light elements (carbon: 1.70 + 3 * 0.35).
  EXPECT_EQ(shell_element(1).s_K, 0.0);
  EXPECT_DOUBLE_EQ(shell_element(26).s_K, 0.3);
  EXPECT_DOUBLE_EQ(shell_element(26).s_L, 4.15);
  // The 1.70 is two K electrons at 0.85 each; the 1.05 comes from the three other L electrons.
  EXPECT_DOUBLE_EQ(shell_element(6).s_L, 2.75);
  // theta from Walske's curves; gold as quoted beside his eq. 8 values.
  EXPECT_NEAR(shell_element(79).theta_K, 0.861, 0.002);
  EXPECT_NEAR(shell_element(79).theta_L, 0.619, 0.002);
  EXPECT_NEAR(shell_element(26).theta_K, 0.784, 0.002);
}

// ---------------------------------------------------------------------------
// The total

TEST(Shellj, GoldReproducesBichsel1992) {
  // Bichsel 1992, Table V: c_i = (C_K + C_L + C_M)/Z and the total C/Z of
  // protons in gold (c_i + c_o).
  struct Case {
    double T, c_i, total;
  } cases[] = {{1.5, -0.1515, 0.1294}, {2.0, -0.0761, 0.1911}, {3.0, 0.0181, 0.2490}, {5.0, 0.1081, 0.2793},
               {10.0, 0.1677, 0.2633}, {30.0, 0.1441, 0.1751}, {100.0, 0.0787, 0.0882}};
  DiagnosticsChannel diag;
  for (const Case& c : cases) {
    const ShellTerms t = shell_terms(79, c.T, diag);
    // The inner part is checked apart from the total because the two can hide each other's errors:
    // at 1.5 MeV the outer shells supply 0.1294 + 0.1515 = 0.2809 against a negative inner part.
    EXPECT_NEAR((t.K + t.L + t.M) / 79, c.c_i, 0.008) << c.T;
    EXPECT_NEAR(shellj(79, c.T, SHELL_SELECT_DEFAULT, 0, diag) / 79, c.total, 0.01) << c.T;
  }
  EXPECT_EQ(diag.text(), "");
}

TEST(Shellj, SmoothAndPositiveAcrossTheElementsAboveAFewMeV) {
  // Over the Bethe branch the total per electron lies between 0 and 0.35,
  // falls with energy and has no steps between neighbouring energies.
  DiagnosticsChannel diag;
  for (int Z = 1; Z <= 92; ++Z) {
    double last = 0.0;
    for (int k = 0; k <= 300; ++k) {
      const double T = 10.0 * std::pow(10.0, k / 100.0);   // 10 MeV .. 10 GeV
      const double C = shellj(Z, T, SHELL_SELECT_DEFAULT, 0, diag) / Z;
      EXPECT_GT(C, 0.0) << Z << " " << T;
      EXPECT_LT(C, 0.35) << Z << " " << T;
      if (k > 0) {
        EXPECT_LE(C, last * 1.0001) << Z << " " << T;
        // One step raises T by 2.3 %. A correction falling as 1/eta loses about 2.3 % per step at
        // low speed and up to 4.5 % where eta grows as T^2, so a loss of 10 % means a jump. The
        // check above lets a rise of 0.01 % pass.
        EXPECT_GT(C, last * 0.9) << Z << " " << T;
      }
      last = C;
    }
  }
  EXPECT_EQ(diag.text(), "");
}

TEST(Shellj, OnlyTheSelectorOneMembersAreAccepted) {
  const char* shells = "klmnop";
  for (int k = 0; k < 6; ++k) {
    for (int bad : {0, 2, 6}) {
      // A fresh copy of the default in every pass, so that just one selector is wrong and the
      // message must name that shell.
      ShellSelectors sel = SHELL_SELECT_DEFAULT;
      sel[k] = bad;
      DiagnosticsChannel diag;
      SCOPED_TRACE("shell " + std::to_string(k) + " selector " + std::to_string(bad));
      const FatalStop stop = testing::stop_of([&] { shellj(26, 10.0, sel, 0, diag); }, "shellj");
      EXPECT_EQ(stop.lines, std::vector<std::string>{std::string("shellj - select type of ") + shells[k] +
                                                     "-shell correction"});
      EXPECT_FALSE(stop.wait);
    }
  }
}

TEST(Shellj, PrintFlagWritesTheMethodTexts) {
  DiagnosticsChannel quiet, loud;
  const double C0 = shellj(29, 20.0, SHELL_SELECT_DEFAULT, 0, quiet);
  const double C1 = shellj(29, 20.0, SHELL_SELECT_DEFAULT, 1, loud);
  // Exact equality: the print flag may add text but must not touch the arithmetic.
  EXPECT_EQ(C0, C1);
  EXPECT_EQ(quiet.text(), "");
  // Copper has no electrons beyond 4s, yet the o- and p-shell lines are expected: the texts name
  // the method chosen for a shell, whether or not it is occupied.
  EXPECT_EQ(loud.text(),
            " k-shell - walske's total shell method, physical review, vol. 88 (1952).\n"
            " l-shell - bichsel's subshell method, usc-136-120 (1967).\n"
            " m-shell - bichsel's subshell method, physical review a, vol. 28, p 1147 (1968).\n"
            " n-shell - scaled subshell method.\n"
            " o-shell - scaled subshell method.\n"
            " p-shell - scaled subshell method.\n");
}

}  // namespace
}  // namespace orba
