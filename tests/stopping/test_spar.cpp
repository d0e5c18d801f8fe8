#include "stopping/spar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/element_tables.h"
#include "common/fatal.h"
#include "common/physics_constants.h"
#include "stopping/energy_grid.h"
#include "stopping/shell_correction.h"
#include "stopping/stopping_tables.h"
#include "support/fatal_stop.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using orba::testing::stop_of;
using orba::testing::TempFolder;

struct Component {
  int Z;
  double A, c;
};

// A target as the run header leaves it: normalised shares, the effective
// medium, n0 and the mean ionisation energies in MeV.
MATERIAL make_material(double Z1, double A1, std::vector<Component> comps, double density) {
  MATERIAL m;
  m.Z1 = Z1;
  m.A1 = A1;
  m.density = density;
  m.NCOMP = static_cast<int>(comps.size());
  double sum = 0.0;
  for (const Component& k : comps) sum += k.c;
  for (int i = 1; i <= m.NCOMP; ++i) {
    m.Z[i] = comps[i - 1].Z;
    m.A[i] = comps[i - 1].A;
    m.c[i] = comps[i - 1].c / sum;
    m.Zeff += m.c[i] * m.Z[i];
    m.Aeff += m.c[i] * m.A[i];
    m.Imean[i] = element_mean_ionisation(comps[i - 1].Z) * 1e-6;
  }
  m.n0 = 6.022e23 * density / m.Aeff;
  return m;
}

MATERIAL iron(double Z1 = 1.0, double A1 = 1.008) { return make_material(Z1, A1, {{26, 55.847, 1.0}}, 7.874); }

double electronic(const SparStopping& s) { return s.STG - s.SNG; }

SparStopping at(const SparTarget& t, const SparSpecies& sp, double E) {
  DiagnosticsChannel diag;
  SparBranches b;
  return spar_stopping(t, sp, E, b, diag);
}

void size_tables(STOPTAB& stop, int NCOMP, int NMAX) {
  stop.STG.resize(NCOMP + 1, 10002);
  stop.SNG.resize(NCOMP + 1, 10002);
  stop.RNG.resize(NCOMP + 1, 10002);
  stop.NMAX = NMAX;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The numbers of a row written with the exponent letter D.
std::vector<double> numbers_of(std::string row) {
  std::replace(row.begin(), row.end(), 'D', 'E');
  std::istringstream in(row);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// ---------------------------------------------------------------------------
// Target quantities

TEST(SparTarget, OneElementIsJJ2AndACompoundJJ4) {
  const SparTarget fe = spar_target(iron());
  EXPECT_EQ(fe.JJ, 2);
  EXPECT_EQ(fe.code[1], 26055);
  EXPECT_DOUBLE_EQ(fe.lnI, std::log(286e-6));
  EXPECT_NEAR(fe.Ibar, 286.0, 1e-4);
  EXPECT_DOUBLE_EQ(fe.Zsum, 26.0);
  // Two isotopes of one element are still one element.
  EXPECT_EQ(spar_target(make_material(1, 1.008, {{26, 54.0, 0.06}, {26, 56.0, 0.94}}, 7.874)).JJ, 2);
  // Stainless steel: the mean logarithm is weighted by electrons.
  const SparTarget ss = spar_target(make_material(1, 1.008, {{26, 55.847, 70}, {24, 51.996, 20}, {28, 58.69, 10}}, 7.9));
  EXPECT_EQ(ss.JJ, 4);
  const double Zs = 0.7 * 26 + 0.2 * 24 + 0.1 * 28;
  EXPECT_NEAR(ss.Zsum, Zs, 1e-12);
  auto lnI = [](int Z) { return std::log(element_mean_ionisation(Z) * 1e-6); };
  EXPECT_NEAR(ss.lnI, (0.7 * 26 * lnI(26) + 0.2 * 24 * lnI(24) + 0.1 * 28 * lnI(28)) / Zs, 1e-12);
}

TEST(SparTarget, TheStoppingDoesNotDependOnJJ) {
  const MATERIAL m = make_material(1, 1.008, {{26, 55.847, 70}, {24, 51.996, 20}, {28, 58.69, 10}}, 7.9);
  SparTarget t4 = spar_target(m);
  SparTarget t2 = t4;
  t2.JJ = 2;
  for (int s = 1; s <= 2; ++s) {
    const SparSpecies sp = spar_species(m, s);
    for (double E : {1e-4, 0.5, 3.0, 20.0, 300.0, 5000.0}) {
      EXPECT_EQ(at(t2, sp, E).STG, at(t4, sp, E).STG) << s << " " << E;
    }
  }
}

TEST(SparTarget, SplittingAComponentInTwoChangesNothing) {
  // Iron as one component and as two identical halves: every sum over the
  // components must give the same stopping, electronic and nuclear.
  const MATERIAL whole = iron(26, 55.847);
  const MATERIAL halves = make_material(26, 55.847, {{26, 55.847, 0.5}, {26, 55.847, 0.5}}, 7.874);
  const SparTarget tw = spar_target(whole), th = spar_target(halves);
  const SparSpecies sp = spar_species(whole, 1);
  for (double E : {1e-5, 0.01, 1.0, 100.0, 1000.0, 5000.0}) {
    const SparStopping a = at(tw, sp, E), b = at(th, sp, E);
    EXPECT_NEAR(b.STG, a.STG, 1e-12 * a.STG) << E;
    EXPECT_NEAR(b.SNG, a.SNG, 1e-12 * a.STG) << E;
  }
}

TEST(SparTarget, BraggsRuleWhereTheFormulasAreAdditive) {
  // With the electron-weighted ln I and shell correction, the Bethe stopping
  // of a mixture is the share-weighted sum over its elements at the same
  // atom density as long as there is no density effect (10 MeV); the nuclear
  // stopping of the low branch is a sum over the components at any energy.
  const MATERIAL m = make_material(1, 1.008, {{13, 26.98, 0.6}, {79, 196.97, 0.4}}, 9.0);
  const SparTarget t = spar_target(m);
  auto alone = [&](int i) {
    SparTarget e = t;
    e.NCOMP = 1;
    e.c[1] = 1.0;
    e.A[1] = t.A[i];
    e.code[1] = t.code[i];
    e.Zsum = m.Z[i];
    e.lnI = std::log(m.Imean[i]);
    return e;
  };
  const SparTarget al = alone(1), au = alone(2);
  DiagnosticsChannel diag;
  const double M = 931.5 * 1.008;
  auto bethe = [&](const SparTarget& x) {
    return DEDX1(10.0, M, x.Zsum, x.n, x.lnI, x.c, x.code, x.NCOMP, x.JJ, diag).S;
  };
  EXPECT_EQ(DEDX1(10.0, M, t.Zsum, t.n, t.lnI, t.c, t.code, t.NCOMP, t.JJ, diag).density_term, 0.0);
  EXPECT_NEAR(bethe(t), 0.6 * bethe(al) + 0.4 * bethe(au), 1e-12 * bethe(t));

  const double Mfe = 931.5 * 55.847;
  auto nuclear = [&](const SparTarget& x, double E) {
    return DEDX0(E, Mfe, 26, x.Zsum, x.n, x.c, x.A, x.code, x.NCOMP).Sn0;
  };
  for (double E : {1e-4, 0.01, 1.0}) {
    EXPECT_GT(nuclear(t, E), 0.0);
    EXPECT_NEAR(nuclear(t, E), 0.6 * nuclear(al, E) + 0.4 * nuclear(au, E), 1e-12 * nuclear(t, E)) << E;
  }
}

// ---------------------------------------------------------------------------
// The two branches and the blend

class SparBlend : public ::testing::Test {
 protected:
  // An alpha particle in iron: Z^2 = 4 scales the Bethe branch.
  MATERIAL mat_ = iron(2, 4.0026);
  SparTarget t_ = spar_target(mat_);
  SparSpecies sp_ = spar_species(mat_, 1);
  DiagnosticsChannel diag_;

  double E_of(double e_prot) const { return e_prot * sp_.M / 938.2723128; }
  double low(double E) const { return DEDX0(E, sp_.M, sp_.Z, t_.Zsum, t_.n, t_.c, t_.A, t_.code, t_.NCOMP).S; }
  double high(double E) {
    const double e_prot = 938.2723128 * E / sp_.M;
    return sp_.Z2 * DEDX1(e_prot, sp_.M, t_.Zsum, t_.n, t_.lnI, t_.c, t_.code, t_.NCOMP, t_.JJ, diag_).S;
  }
};

TEST_F(SparBlend, PureLowBranchAtTheLowerEnd) {
  for (double e_prot : {0.001, 0.5, 1.31}) {
    const double E = E_of(e_prot);
    EXPECT_NEAR(at(t_, sp_, E).STG, low(E), 1e-12 * low(E)) << e_prot;
  }
}

TEST_F(SparBlend, PureBetheBranchFromTheUpperEndOnWithNoNuclearStopping) {
  for (double e_prot : {5.24, 5.3, 50.0, 1000.0}) {
    const double E = E_of(e_prot);
    const SparStopping s = at(t_, sp_, E);
    EXPECT_NEAR(s.STG, high(E), 1e-12 * high(E)) << e_prot;
    EXPECT_EQ(s.SNG, 0.0) << e_prot;
  }
}

TEST_F(SparBlend, HalfOfEachAtTheMidpoint) {
  const double E = E_of(0.5 * (1.31 + 5.24));
  const double expected = 0.5 * low(E) + 0.5 * high(E);
  EXPECT_NEAR(at(t_, sp_, E).STG, expected, 1e-12 * expected);
  // The two branches really differ there, so the test can tell them apart.
  EXPECT_GT(std::fabs(low(E) - high(E)), 0.01 * expected);
}

TEST(SparBlendHeavy, TheNuclearStoppingFadesWithTheLowBranch) {
  // A gold atom in gold is slow enough to carry nuclear stopping into the
  // blend (for iron in iron it ends at epsilon = 1000, below the blend).
  const MATERIAL m = make_material(79, 196.97, {{79, 196.97, 1.0}}, 19.32);
  const SparTarget t = spar_target(m);
  const SparSpecies sp = spar_species(m, 1);
  const double E = 0.5 * (1.31 + 5.24) * sp.M / 938.2723128;
  const double Sn0 = DEDX0(E, sp.M, sp.Z, t.Zsum, t.n, t.c, t.A, t.code, t.NCOMP).Sn0;
  EXPECT_GT(Sn0, 0.0);
  EXPECT_NEAR(at(t, sp, E).SNG, 0.5 * Sn0, 1e-12 * Sn0);
}

TEST(SparHighBranch, FarAboveMinimumIonisationTheStoppingForgetsI) {
  // On the Fermi plateau (log10 beta gamma above x1 = 3) the density effect
  // cancels the mean ionisation energy: two values of I give one stopping.
  const SparTarget t = spar_target(iron());
  const double M = 931.5 * 1.008, e_prot = 938.2723128 * 4000.0;   // beta gamma = 4000
  DiagnosticsChannel diag;
  const double S286 = DEDX1(e_prot, M, t.Zsum, t.n, std::log(286e-6), t.c, t.code, t.NCOMP, 2, diag).S;
  const double S500 = DEDX1(e_prot, M, t.Zsum, t.n, std::log(500e-6), t.c, t.code, t.NCOMP, 2, diag).S;
  EXPECT_NEAR(S500, S286, 1e-12 * S286);
  // Below the plateau I matters, as ln I.
  const double s286 = DEDX1(100.0, M, t.Zsum, t.n, std::log(286e-6), t.c, t.code, t.NCOMP, 2, diag).S;
  const double s500 = DEDX1(100.0, M, t.Zsum, t.n, std::log(500e-6), t.c, t.code, t.NCOMP, 2, diag).S;
  EXPECT_LT(s500, 0.95 * s286);
}

TEST(SparLowBranch, BelowTheVelocityFloorTheElectronicStoppingGrowsAsSqrtE) {
  // An iron atom in iron is below the floor 0.0046 Z^(1/3) up to about 4.8 MeV.
  const MATERIAL m = iron(26, 55.847);
  const SparTarget t = spar_target(m);
  const SparSpecies sp = spar_species(m, 1);
  const double ref = electronic(at(t, sp, 1e-3)) / std::sqrt(1e-3);
  for (double E : {1e-5, 1e-4, 0.01, 0.1, 1.0, 4.0}) {
    EXPECT_NEAR(electronic(at(t, sp, E)) / std::sqrt(E), ref, 1e-9 * ref) << E;
  }
  // Beyond the floor the velocity law no longer holds.
  EXPECT_GT(std::fabs(electronic(at(t, sp, 20.0)) / std::sqrt(20.0) / ref - 1.0), 0.01);
  // The slow ion also has its nuclear stopping, largest at low energy.
  EXPECT_GT(at(t, sp, 0.01).SNG, electronic(at(t, sp, 0.01)));
}

TEST(SparLowBranch, NeverBelowTheFloorValueAndStopsAboveItsRange) {
  const SparTarget t = spar_target(iron());
  const double M = 931.5 * 1.008;
  EXPECT_EQ(DEDX0(0.0, M, 1, t.Zsum, t.n, t.c, t.A, t.code, t.NCOMP).S, 1e-30);
  EXPECT_EQ(DEDX0(0.0, M, 1, t.Zsum, t.n, t.c, t.A, t.code, t.NCOMP).Sn0, 0.0);
  EXPECT_GE(DEDX0(1e-300, M, 1, t.Zsum, t.n, t.c, t.A, t.code, t.NCOMP).S, 1e-30);
  const FatalStop above = stop_of(
      [&] { DEDX0(8.1 * M / 938.2723128, M, 1, t.Zsum, t.n, t.c, t.A, t.code, t.NCOMP); }, "DEDX0 at 8.1 MeV/u");
  EXPECT_EQ(above.lines, std::vector<std::string>{" energy too large in DEDX0 "});
  EXPECT_FALSE(above.wait);
  DiagnosticsChannel diag;
  const FatalStop below = stop_of([&] { DEDX1(1.29, M, t.Zsum, t.n, t.lnI, t.c, t.code, t.NCOMP, t.JJ, diag); },
                                  "DEDX1 at 1.29 MeV");
  EXPECT_EQ(below.lines, std::vector<std::string>{" e_prot.lt.eone in DEDX1 "});
  EXPECT_FALSE(below.wait);
}

// ---------------------------------------------------------------------------
// DEDXSPAR: tables and files

class SparRun : public ::testing::Test {
 protected:
  TempFolder dir_;
  std::ostringstream out_;
  std::istringstream in_;
  Console console_{out_, in_};
  RUNOPT opt_;
  STOPTAB stop_;

  void run(const MATERIAL& m, int NMAX = 9699) {
    size_tables(stop_, m.NCOMP, NMAX);
    DEDXSPAR(opt_, m, stop_, dir_.ws(), console_);
  }
};

TEST_F(SparRun, ProtonAndIronAtomInIronTableFiles) {
  MATERIAL m = iron();
  m.n0 = 8.49e22;
  run(m);
  ASSERT_TRUE(dir_.exists("1001.sto"));
  ASSERT_TRUE(dir_.exists("26055.sto"));
  EXPECT_FALSE(dir_.exists(" 1001.sto"));

  const char* projectile[2] = {" projectile    1.0    1.01       IK =  1", " projectile   26.0   55.85       IK =  2"};
  const char* names[2] = {"1001.sto", "26055.sto"};
  for (int s = 1; s <= 2; ++s) {
    const std::vector<std::string> l = lines_of(dir_.read(names[s - 1]));
    ASSERT_EQ(l.size(), 10u + 9699u) << names[s - 1];
    EXPECT_EQ(l[0], " Stopping power from SPAR (Armstrong, Chandler)");
    EXPECT_EQ(l[1], projectile[s - 1]);
    EXPECT_EQ(l[2], " medium       26.0   55.85    condensed   JJ = 2");
    EXPECT_EQ(l[3], " density =   7.874 g/cm3     n0 = 8.49000D+22 cm-3");
    EXPECT_EQ(l[4], " mean ioniz pot =   286.00 eV");
    EXPECT_EQ(l[5], "");
    EXPECT_EQ(l[6], " units  E [MeV],  dE/dx [MeV/mg/cm2],  R [cm] ");
    EXPECT_EQ(l[7], "");
    EXPECT_EQ(l[8], "     E        dE/dx(electr)  dE/dx(nucl)       R (total) ");
    EXPECT_EQ(l[9], std::string(61, '-'));
    EXPECT_EQ(l[10], " 1.00000D-06" + l[10].substr(12));
    EXPECT_EQ(l[10].size(), 12u + 14u + 14u + 17u);
    // Every row carries the tables, per mg/cm2, to its five decimals.
    for (int k = 1; k <= 9699; ++k) {
      const std::vector<double> v = numbers_of(l[9 + k]);
      ASSERT_EQ(v.size(), 4u) << k;
      const double mg = 1000.0 * 7.874;
      EXPECT_NEAR(v[0], EGRID(k), 6e-6 * EGRID(k)) << k;
      EXPECT_NEAR(v[1], (stop_.STG(s, k) - stop_.SNG(s, k)) / mg, 6e-6 * stop_.STG(s, k) / mg) << k;
      EXPECT_NEAR(v[2], stop_.SNG(s, k) / mg, 6e-6 * stop_.STG(s, k) / mg) << k;
      EXPECT_NEAR(v[3], stop_.RNG(s, k), 6e-6 * stop_.RNG(s, k)) << k;
    }
  }
  EXPECT_FALSE(dir_.exists(SPAR_DIAGNOSTICS_FILE));
}

TEST(SparThreads, AnyThreadCountGivesTheTablesAndFilesOfOneLoopOverThePoints) {
  // Helium in steel (four species): the high branch begins, and the low
  // branch ends, inside pieces of points and at different points for each
  // species, so a piece that started from the wrong branches would differ.
  const MATERIAL m = make_material(2, 4.0026, {{26, 55.847, 70}, {24, 51.996, 20}, {28, 58.69, 10}}, 7.9);
  const int NMAX = 9699;
  // The definition: one loop over the points, the branches carried along.
  const SparTarget t = spar_target(m);
  DiagnosticsChannel notes;
  std::vector<std::vector<SparStopping>> loop(static_cast<std::size_t>(m.NCOMP + 2));
  for (int s = 1; s <= m.NCOMP + 1; ++s) {
    SparBranches b;
    for (int k = 1; k <= NMAX; ++k) loop[s].push_back(spar_stopping(t, spar_species(m, s), EGRID(k), b, notes));
  }
  std::string files_one;
  for (unsigned threads : {1U, 2U, 5U, 16U}) {
    TempFolder dir;
    std::ostringstream out;
    std::istringstream in;
    Console console(out, in);
    STOPTAB stop;
    size_tables(stop, m.NCOMP, NMAX);
    DEDXSPAR(RUNOPT{}, m, stop, dir.ws(), console, nullptr, threads);
    for (int s = 1; s <= m.NCOMP + 1; ++s) {
      for (int k = 1; k <= NMAX; ++k) {
        const SparStopping& v = loop[static_cast<std::size_t>(s)][static_cast<std::size_t>(k - 1)];
        ASSERT_EQ(stop.STG(s, k), v.STG) << threads << " threads, species " << s << ", point " << k;
        ASSERT_EQ(stop.SNG(s, k), v.SNG) << threads << " threads, species " << s << ", point " << k;
      }
    }
    std::string files;
    for (const char* f : {"2004.sto", "26055.sto", "24051.sto", "28058.sto"}) {
      ASSERT_TRUE(dir.exists(f)) << f;
      files += dir.read(f);
    }
    if (threads == 1) files_one = files;
    EXPECT_TRUE(files == files_one) << threads << " threads";
  }
}

TEST_F(SparRun, RangeStartsAtZeroAndGrowsAndMatchesSimpsonsRule) {
  const MATERIAL m = iron();
  run(m);
  // The iron atoms have nuclear stopping at low energy and none on the
  // Bethe branch.
  for (int k = 1; k <= stop_.NMAX; ++k) {
    const double e_prot = 938.2723128 * EGRID(k) / (931.5 * 55.847);
    if (e_prot >= E_PROT_HIGH) {
      ASSERT_EQ(stop_.SNG(2, k), 0.0) << k;
    }
    if (k <= 5001) {
      ASSERT_GT(stop_.SNG(2, k), 0.0) << k;
    }
  }
  for (int s = 1; s <= 2; ++s) {
    EXPECT_EQ(stop_.RNG(s, 1), 0.0);
    for (int k = 2; k <= stop_.NMAX; ++k) {
      ASSERT_GT(stop_.STG(s, k), 0.0) << s << " " << k;
      ASSERT_GT(stop_.RNG(s, k), stop_.RNG(s, k - 1)) << s << " " << k;
    }
  }
  // The path length of a 10 MeV proton by a second method: Simpson's rule in
  // ln E on a grid twice as fine, with the stopping evaluated afresh.
  const SparTarget t = spar_target(m);
  const SparSpecies sp = spar_species(m, 1);
  const int k10 = 7001;   // EGRID(7001) = 10 MeV
  const int n = 2 * (k10 - 1);
  const double h = std::log(EGRID(k10) / EGRID(1)) / n;
  double sum = 0.0;
  for (int j = 0; j <= n; ++j) {
    const double E = EGRID(1) * std::exp(j * h);
    const double f = E / at(t, sp, E).STG;
    sum += (j == 0 || j == n) ? f : (j % 2 == 1 ? 4.0 * f : 2.0 * f);
  }
  const double simpson = sum * h / 3.0;
  EXPECT_NEAR(stop_.RNG(1, k10), simpson, 1e-5 * simpson);
}

TEST_F(SparRun, ACompoundShowsJJ4AndWritesAFilePerSpecies) {
  const MATERIAL m = make_material(1, 1.008, {{26, 55.847, 70}, {24, 51.996, 20}, {28, 58.69, 10}}, 7.9);
  run(m, 200);
  for (const char* name : {"1001.sto", "26055.sto", "24051.sto", "28058.sto"}) {
    ASSERT_TRUE(dir_.exists(name)) << name;
    const std::vector<std::string> l = lines_of(dir_.read(name));
    EXPECT_EQ(l[2].substr(l[2].size() - 6), "JJ = 4") << name;
    EXPECT_EQ(l.size(), 210u);
  }
}

TEST_F(SparRun, GaseousTargetsAreRefused) {
  const MATERIAL gas = make_material(1, 1.008, {{18, 39.948, 1}}, 0.01);
  const FatalStop stop = stop_of([&] { run(gas, 10); }, "DEDXSPAR on a gas");
  EXPECT_EQ(stop.lines, (std::vector<std::string>{"", " Gaseous target is not allowed ! ",
                                                  "                    Change subr DEDXSPAR  !!"}));
  EXPECT_EQ(stop.prompt, "                        press any key...");
  EXPECT_TRUE(stop.wait);
  EXPECT_FALSE(dir_.exists("1001.sto"));
  // Just above the threshold the target is taken.
  run(make_material(1, 1.008, {{18, 39.948, 1}}, 0.0101), 10);
  EXPECT_TRUE(dir_.exists("18039.sto"));
}

TEST_F(SparRun, SrimModeReturnsAtOnce) {
  opt_.DEDX_MODE = StoppingSource::SRIM;
  const MATERIAL gas = make_material(1, 1.008, {{18, 39.948, 1}}, 0.001);
  run(gas, 100);   // no gas check either
  EXPECT_EQ(stop_.STG(1, 50), 0.0);
  EXPECT_EQ(stop_.RNG(2, 100), 0.0);
  EXPECT_FALSE(dir_.exists("1001.sto"));
}

TEST(SparFileName, TheNumberWithoutBlanks) {
  EXPECT_EQ(spar_file_name(26, 55.847), "26055.sto");
  EXPECT_EQ(spar_file_name(1, 1.008), "1001.sto");
  EXPECT_EQ(spar_file_name(2, 4.0026), "2004.sto");
  EXPECT_EQ(spar_file_name(92, 238.03), "92238.sto");
  EXPECT_EQ(spar_file_name(5.9999, 11.9995), "6012.sto");   // int(x + 0.001)
}

// ---------------------------------------------------------------------------
// Against evaluated data: PSTAR electronic stopping of protons

struct PstarTable {
  std::vector<std::string> columns;
  std::vector<std::vector<double>> rows;   // T (MeV) and one value per material
};

bool read_pstar(PstarTable& table) {
  std::ifstream in(ORBA_SOURCE_DIR "/../shared/data/pstar/pstar_electronic_libdedx_selected.csv");
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream s(line);
    for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
    if (table.columns.empty()) {
      table.columns = fields;
      continue;
    }
    std::vector<double> v;
    for (const std::string& f : fields) v.push_back(std::stod(f));
    table.rows.push_back(v);
  }
  return !table.rows.empty();
}

// An element as PSTAR takes it (its density, which enters the density
// effect) with ORBA's own mean ionisation energy.
struct PstarElement {
  const char* column;
  const char* name;
  int Z;
  double density;
};
constexpr PstarElement PSTAR_ELEMENTS[] = {{"C_graphite", "Carbon (graphite)", 6, 1.7},
                                           {"Al", "Aluminium", 13, 2.6989},
                                           {"Fe", "Iron", 26, 7.874},
                                           {"Cu", "Copper", 29, 8.96},
                                           {"W", "Tungsten", 74, 19.3},
                                           {"Au", "Gold", 79, 19.32}};

// Electronic stopping of a proton (MeV cm2/g) with the shell correction and
// without it: the Bethe branch enters with the blend weight w, and taking
// the correction out adds w * 2 K Zsum (C/Z) / beta^2 back.
struct ProtonStopping {
  double with_shell, without_shell;
};
ProtonStopping proton_stopping(const PstarElement& el, double E) {
  const MATERIAL m = make_material(1, element_mass(1), {{el.Z, element_mass(el.Z), 1.0}}, el.density);
  const SparTarget t = spar_target(m);
  const SparSpecies sp = spar_species(m, 1);
  const double S = electronic(at(t, sp, E)) / el.density;
  const double e_prot = 938.2723128 * E / sp.M;
  const double w = std::clamp((e_prot - E_PROT_LOW) / (E_PROT_HIGH - E_PROT_LOW), 0.0, 1.0);
  if (w == 0.0) return {S, S};
  DiagnosticsChannel diag;
  const double tau = e_prot / 938.2723128;
  const double beta2 = tau * (2 + tau) / ((1 + tau) * (1 + tau));
  const double C_over_Z = shellj(el.Z, e_prot, SHELL_SELECT_DEFAULT, 0, diag) / el.Z;
  const double K = t.n * 0.15353745989783601 / 0.6022136736;
  return {S, S + w * 2.0 * K * t.Zsum * C_over_Z / beta2 / el.density};
}

class SparPstar : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!read_pstar(table_)) GTEST_SKIP() << "PSTAR reference file not found";
  }
  int column(const char* name) const {
    for (std::size_t k = 0; k < table_.columns.size(); ++k)
      if (table_.columns[k] == name) return static_cast<int>(k);
    return -1;
  }
  PstarTable table_;
};

TEST_F(SparPstar, WithinTwoPercentFrom10To1000MeV) {
  for (const PstarElement& el : PSTAR_ELEMENTS) {
    const int col = column(el.column);
    ASSERT_GT(col, 0) << el.column;
    double worst_low = 0.0, worst_high = 0.0;
    for (const std::vector<double>& row : table_.rows) {
      const double E = row[0];
      if (E < 2.0 || E > 1000.0) continue;
      const double diff = 100.0 * (proton_stopping(el, E).with_shell - row[col]) / row[col];
      if (E >= 10.0) {
        EXPECT_LE(std::fabs(diff), 2.0) << el.name << " at " << E << " MeV";
        worst_high = std::max(worst_high, std::fabs(diff));
      } else {
        worst_low = std::max(worst_low, std::fabs(diff));
      }
    }
    std::cout << "  " << el.name << ": largest difference 2-10 MeV " << worst_low << " %, 10-1000 MeV "
              << worst_high << " %\n";
  }
}

TEST_F(SparPstar, TheShellCorrectionImprovesTheLowEnd) {
  // From 2 to 20 MeV for the metals; for graphite from the pure Bethe branch
  // on (below 5.24 MeV its blend is mostly the low-energy fit, which carries
  // no shell correction).
  for (const PstarElement& el : PSTAR_ELEMENTS) {
    const int col = column(el.column);
    const double from = el.Z == 6 ? 5.5 : 2.0;
    for (const std::vector<double>& row : table_.rows) {
      const double E = row[0];
      if (E < from || E > 20.0) continue;
      const ProtonStopping s = proton_stopping(el, E);
      EXPECT_LT(std::fabs(s.with_shell - row[col]), std::fabs(s.without_shell - row[col]))
          << el.name << " at " << E << " MeV";
    }
  }
}

TEST_F(SparPstar, PathLengthMatchesTheRangeFromPstarStopping) {
  // The range of PSTAR's stopping, integrated over its grid in ln E (from
  // 1 keV, below which S grows as sqrt(E) and the range is 2 E/S), against
  // the path length of the table.
  for (const PstarElement& el : PSTAR_ELEMENTS) {
    const int col = column(el.column);
    TempFolder dir;
    std::ostringstream out;
    std::istringstream in;
    Console console(out, in);
    const MATERIAL m = make_material(1, element_mass(1), {{el.Z, element_mass(el.Z), 1.0}}, el.density);
    STOPTAB stop;
    size_tables(stop, 1, 8001);
    DEDXSPAR(RUNOPT{}, m, stop, dir.ws(), console);
    for (int k : {7001, 8001}) {   // 10 and 100 MeV
      const double E = EGRID(k);
      double R = 2.0 * table_.rows[0][0] / table_.rows[0][col];
      for (std::size_t j = 1; j < table_.rows.size() && table_.rows[j][0] <= E * (1 + 1e-9); ++j) {
        const std::vector<double>& a = table_.rows[j - 1];
        const std::vector<double>& b = table_.rows[j];
        R += 0.5 * (a[0] / a[col] + b[0] / b[col]) * std::log(b[0] / a[0]);
      }
      EXPECT_NEAR(stop.RNG(1, k) * el.density, R, 0.02 * R) << el.name << " at " << E << " MeV";
    }
  }
}

// With ORBA_PRINT_SPAR_TABLES set, prints the comparison tables of
// docs/spar-proton-stopping.md.
TEST_F(SparPstar, ComparisonTablesOfTheDocsAreCurrent) {
  // The tables of docs/spar-proton-stopping.md, made anew; with
  // ORBA_PRINT_SPAR_TABLES set they are printed for the docs.
  std::string out;
  auto add = [&out](const char* f, auto... v) {
    char line[512];
    std::snprintf(line, sizeof line, f, v...);
    out += line;
  };
  const double energies[] = {2, 3, 5, 7, 10, 20, 50, 100, 200, 500, 1000};
  for (const PstarElement& el : PSTAR_ELEMENTS) {
    const int col = column(el.column);
    add("\n### %s (Z = %d, I = %.1f eV, density %g g/cm3)\n\n", el.name, el.Z,
                element_mean_ionisation(el.Z), el.density);
    add("| E (MeV) | PSTAR | ORBA | diff (%%) | ORBA without shell correction | diff (%%) |\n");
    add("|---:|---:|---:|---:|---:|---:|\n");
    for (double E : energies) {
      for (const std::vector<double>& row : table_.rows) {
        if (std::fabs(row[0] - E) > 1e-9) continue;
        const ProtonStopping s = proton_stopping(el, E);
        add("| %g | %.5g | %.5g | %+.2f | %.5g | %+.2f |\n", E, row[col], s.with_shell,
                    100.0 * (s.with_shell - row[col]) / row[col], s.without_shell,
                    100.0 * (s.without_shell - row[col]) / row[col]);
      }
    }
  }
  add("\n| Element | max diff 2-10 MeV (%%) | max diff 10-1000 MeV (%%) | without shell corr., 2-10 MeV | "
              "without, 10-1000 MeV |\n|---|---:|---:|---:|---:|\n");
  for (const PstarElement& el : PSTAR_ELEMENTS) {
    const int col = column(el.column);
    double w[4] = {0, 0, 0, 0};
    for (const std::vector<double>& row : table_.rows) {
      const double E = row[0];
      if (E < 2.0 || E > 1000.0) continue;
      const ProtonStopping s = proton_stopping(el, E);
      const int hi = E >= 10.0 ? 1 : 0;
      w[hi] = std::max(w[hi], std::fabs(100.0 * (s.with_shell - row[col]) / row[col]));
      w[2 + hi] = std::max(w[2 + hi], std::fabs(100.0 * (s.without_shell - row[col]) / row[col]));
    }
    add("| %s | %.2f | %.2f | %.2f | %.2f |\n", el.name, w[0], w[1], w[2], w[3]);
  }
  // The shell correction of gold beside Bichsel 1992, Table V.
  const double T[] = {1.5, 2, 3, 5, 10, 30, 100};
  const double c_i[] = {-0.1515, -0.0761, 0.0181, 0.1081, 0.1677, 0.1441, 0.0787};
  const double total[] = {0.1294, 0.1911, 0.2490, 0.2793, 0.2633, 0.1751, 0.0882};
  add("\n| T (MeV) | (C_K+C_L+C_M)/Z | Bichsel 1992 | C/Z | Bichsel 1992 |\n|---:|---:|---:|---:|---:|\n");
  DiagnosticsChannel diag;
  for (int k = 0; k < 7; ++k) {
    const ShellTerms t = shell_terms(79, T[k], diag);
    add("| %g | %.4f | %.4f | %.4f | %.4f |\n", T[k], (t.K + t.L + t.M) / 79, c_i[k],
                (t.K + t.L + t.M + t.N + t.O + t.P) / 79, total[k]);
  }
  if (std::getenv("ORBA_PRINT_SPAR_TABLES") != nullptr) std::fputs(out.c_str(), stdout);
  std::ifstream in(std::string(ORBA_SOURCE_DIR) + "/docs/spar-proton-stopping.md");
  std::stringstream docs;
  docs << in.rdbuf();
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const bool row = line.rfind("| ", 0) == 0 && line.find("(MeV)") == std::string::npos &&
                     line.find("Element") == std::string::npos;
    if (row || line.rfind("### ", 0) == 0) {
      EXPECT_NE(docs.str().find(line + "\n"), std::string::npos) << line;
    }
  }
}

// DEDXSPAR run before the tables are sized (before GRID_TABLES) sizes them
// itself to the grid points in use, and the later sizing keeps its values.
TEST_F(SparRun, UnsizedTablesAreSizedToTheGridPointsInUseAndKept) {
  MATERIAL m = iron();
  m.n0 = 8.49e22;
  DEDXSPAR(opt_, m, stop_, dir_.ws(), console_);
  EXPECT_EQ(stop_.NMAX, grid_points_in_use(opt_.Tlim));
  EXPECT_EQ(stop_.NMAX, 9699);
  ASSERT_EQ(stop_.STG.rows(), 2);
  ASSERT_GE(stop_.STG.cols(), 9699);
  EXPECT_EQ(lines_of(dir_.read("1001.sto")).size(), 10u + 9699u);
  const double stg = stop_.STG(2, 9699), sng = stop_.SNG(1, 5000), rng = stop_.RNG(1, 9699);
  EXPECT_GT(stg, 0.0);
  EXPECT_GT(sng, 0.0);
  EXPECT_GT(rng, 0.0);
  grid_stopping_tables(opt_, m, stop_, console_);
  EXPECT_EQ(stop_.NMAX, 9699);
  EXPECT_EQ(stop_.STG(2, 9699), stg);
  EXPECT_EQ(stop_.SNG(1, 5000), sng);
  EXPECT_EQ(stop_.RNG(1, 9699), rng);
}

// The constants of the stopping formulas that are written out as literals
// agree, bit for bit, with the relations their comments state.
TEST(SparConstants, TheWrittenOutValuesAreTheStatedProducts) {
  EXPECT_EQ(k_bethe_K_per_1e24, 2.0 * k_bethe_half_K_molar / k_avogadro_spar);
  EXPECT_EQ(k_two_electron_mass_mev, 2.0 * k_electron_mass_mev);
  EXPECT_EQ(k_electron_mass_ev_shell, k_electron_mass_mev * 1e6);
  // Avogadro's number of the run header and of SPAR are different values.
  EXPECT_NE(k_avogadro_n0, k_avogadro_spar * 1e24);
  EXPECT_NEAR(k_avogadro_n0 / (k_avogadro_spar * 1e24), 1.0, 1e-4);
}

}  // namespace
}  // namespace orba
