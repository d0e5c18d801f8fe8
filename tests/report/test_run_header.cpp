/*
 * Feeds short input texts through READ_INP and RUN_HEADER and checks the material, the energies
 * and the critical energies left in the Run, the text of output.001, and the stops for input that
 * cannot be used. The reading has to come first, since the header completes what was read: zeros
 * are replaced from tables, shares are normalised and low energies are dropped. Critical energies
 * are compared with a bisection written here, and the search for them is also called directly with
 * extreme arguments.
 */
#include "report/run_header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "common/fatal.h"
#include "common/run.h"
#include "common/sp.h"
#include "damage/damage_functions.h"
#include "damage/material_setup.h"
#include "input/read_inp.h"
#include "support/fatal_stop.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::stop_of;
using testing::TempFolder;

class RunHeader : public ::testing::Test {
 protected:
  // Reads the input and runs the header; the files are closed afterwards.
  orba::Run& setup(const std::string& input) {
    dir_.write("input", input);
    // Replaces the Run of the last call, so a reference returned by an earlier setup is no longer
    // valid from here on.
    run_ = std::make_unique<orba::Run>(console_);
    READ_INP(dir_.ws(), "input", run_->opt, run_->mat, run_->en, run_->files, console_);
    RUN_HEADER(dir_.ws(), run_->opt, run_->mat, run_->en, run_->files, console_);
    run_->files.main_out.close();
    run_->files.inform.close();
    run_->files.events.close();
    return *run_;
  }

  TempFolder dir_;
  std::ostringstream out_;
  std::istringstream in_;
  // Built on out_ and in_, so it has to be declared after both; run_ uses the console in turn and
  // comes last.
  Console console_{out_, in_};
  std::unique_ptr<orba::Run> run_;
};

// The two lines of a stop on a checked input value. Tag and number are given with their padding,
// because the lines are compared as a whole.
std::vector<std::string> check(const std::string& tag, const std::string& number) {
  return {"         ???   " + tag, " ERROR !!!          number=" + number};
}

TEST_F(RunHeader, MassesDensityAndSharesFromTheTables) {
  // A zero asks for the table value: here the masses of ion and component and the density. The
  // single share of 30 is normalised to 1.
  orba::Run& r = setup("0\n26 0\n0 1\n26 0 30 40\n\n1\n");
  EXPECT_EQ(r.mat.A1, 55.845);
  EXPECT_EQ(r.mat.A[1], 55.845);
  EXPECT_EQ(r.mat.density, 7.874);
  EXPECT_EQ(r.mat.c[1], 1.0);
  EXPECT_EQ(r.mat.Zeff, 26.0);
  EXPECT_DOUBLE_EQ(r.mat.n0, 6.022e23 * 7.874 / 55.845);
  EXPECT_NE(dir_.read("output.001").find(" 26   55.84   100.00     40.0\n"), std::string::npos);

  // The charge 1.0004 is rounded to 1. Carbon keeps its given mass of 12 while oxygen, given as 0,
  // gets 15.999. The shares 2 and 6 become 2/8 = 0.25 and 6/8 = 0.75.
  orba::Run& c = setup("0\n1.0004 0\n3.2 2\n6 12 2 25\n8 0 6 28\n\n1\n");
  EXPECT_EQ(c.mat.Z1, 1.0);
  EXPECT_EQ(c.mat.A1, 1.008);
  EXPECT_EQ(c.mat.A[1], 12.0);
  EXPECT_EQ(c.mat.A[2], 15.999);
  EXPECT_EQ(c.mat.c[1], 0.25);
  EXPECT_EQ(c.mat.c[2], 0.75);
  EXPECT_DOUBLE_EQ(c.mat.Aeff, 0.25 * 12.0 + 0.75 * 15.999);
  EXPECT_DOUBLE_EQ(c.mat.Zeff, 0.25 * 6 + 0.75 * 8);
  // The smaller of 25 and 28 eV, in MeV. The comparison is exact, so the factor must be the
  // single-precision one; the ionisation energies below use the double 1e-6.
  EXPECT_EQ(c.mat.EDMIN, 25.0 * sp(1e-6F));
  EXPECT_EQ(c.mat.Imean[1], 79.1 * 1e-6);
  EXPECT_EQ(c.mat.Imean[2], 96.0 * 1e-6);
}

TEST_F(RunHeader, MissingTableValuesStopTheRun) {
  struct Case {
    const char* input;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"0\n26 55.85\n0 1\n85 210 1 40\n\n1\n", check(" RO ", "     85")},
  };
  for (const Case& c : cases) {
    const FatalStop stop = stop_of([&] { setup(c.input); }, std::string("the input\n") + c.input);
    EXPECT_EQ(stop.lines, c.lines) << c.input;
    EXPECT_EQ(stop.prompt, "                       press <Enter>...");
  }
  // With SRIM stopping no mean ionisation energy is needed.
  orba::Run& r = setup("0\n26 55.85 a\n7.874 2\n26 55.85 1 40 b\n93 237 1 40 c\n\n1\n");
  // Both components are kept, so element 93 passed without a stop.
  EXPECT_EQ(r.mat.NCOMP, 2);
  EXPECT_NE(dir_.read("output.001").find("\n Stopping power: Ziegler, SRIM\n"), std::string::npos);
}

TEST_F(RunHeader, SharesThatDoNotAddUpToAPositiveNumberStop) {
  // Both shares are 0, so normalising them would divide by zero.
  const std::string input = "0\n26 55.85\n7.874 2\n26 55.85 0 40\n6 12 0 25\n\n1\n";
  const FatalStop stop = stop_of([&] { setup(input); }, "the input\n" + input);
  ASSERT_EQ(stop.lines.size(), 2U);
  EXPECT_EQ(stop.lines[0],
            " E R R O R  in INPUT file: the atomic shares of the target components sum to  0.0000     !");
}

TEST_F(RunHeader, EnergiesBelowTheSmallestEdAreDroppedWithTheirStartValues) {
  // The smallest Ed is carbon's 25 eV = 2.5e-5 MeV. The energies of 10 and 20 eV are dropped, and
  // the remaining three move up to places 1 to 3.
  orba::Run& r = setup(
      "0\n26 55.85\n7.874 2\n26 55.85 1 40\n6 12 1 25\n\n"
      "1e-5 7\n0.5 3 1 2 3 0.6 0 0.8\n2e-5 9 4 4 4 1 0 0\n2.5e-5 11\n-3 12\n");
  ASSERT_EQ(r.en.NE, 3);
  EXPECT_EQ(r.en.T0[1], 0.5);
  EXPECT_EQ(r.en.NHIST[1], 3);
  EXPECT_EQ(r.en.X0[1], 1.0);
  EXPECT_EQ(r.en.Z0[1], 3.0);
  EXPECT_EQ(r.en.COSX0[1], 0.6);
  EXPECT_EQ(r.en.COSZ0[1], 0.8);
  EXPECT_EQ(r.en.T0[2], 2.5e-5);  // 25 eV is not below Ed = 25 eV
  EXPECT_EQ(r.en.NHIST[2], 11);
  // This energy gave no start values and must have the defaults. The dropped line before it held 4
  // 4 4, which would show up here if only the energies had been moved.
  EXPECT_EQ(r.en.X0[2], 0.0);
  EXPECT_EQ(r.en.COSZ0[2], 1.0);
  // Entered as -3: the energy is stored without its sign.
  EXPECT_EQ(r.en.T0[3], 3.0);
  EXPECT_EQ(r.en.NHIST[3], 12);
}

TEST_F(RunHeader, PairConstants) {
  // In the first index 1 is the ion, 2 carbon and 3 oxygen; the second index counts the components
  // only, so 1 there is carbon.
  orba::Run& r = setup("0\n1 1.008\n3.2 2\n6 12 1 25\n8 16 1 28\n\n1\n");
  const MATERIAL& m = r.mat;
  // The largest share of energy passed in a collision, 4 m1 m2 / (m1 + m2)^2: for hydrogen on
  // carbon 48.384 / 169.208, about 0.286.
  EXPECT_DOUBLE_EQ(m.ALPHA2[1][1], 4 * 1.008 * 12 / (13.008 * 13.008));
  EXPECT_DOUBLE_EQ(m.ALPHA2[2][1], 1.0);   // equal masses pass all energy
  EXPECT_DOUBLE_EQ(m.ALPHA2[3][1], 4 * 16.0 * 12 / (28.0 * 28.0));
  // The Lindhard energy unit of O on C against the textbook 30.724 eV form.
  const double s = std::cbrt(64.0) + std::cbrt(36.0);
  // Gives about 9.3 keV. The cube roots of 64 and 36 are 8 and 6 to the power 2/3. ELIND is in
  // MeV, hence the factor 1e6 in the comparison.
  const double EL_eV = 30.724 * 8 * 6 * std::sqrt(s) * 28.0 / 12.0;
  EXPECT_NEAR(m.ELIND[3][1] * 1e6 / EL_eV, 1.0, 1e-3);
  // Rows of the damage coefficients: the ion, then each component, in the medium.
  const TdamCoef ion = LINDHARD_COEF(1, m.Zeff, 1.008, m.Aeff);
  EXPECT_EQ(m.TDAM_COEF[1].c_lin, ion.c_lin);
  EXPECT_EQ(m.TDAM_COEF[3].c_16, LINDHARD_COEF(8, m.Zeff, 16, m.Aeff).c_16);
}

// Kinetic energy (keV) with damage energy Ecrit, found by bisection.
double bisect_tcrit(const TdamCoef& c, double Ecrit) {
  // damage_energy takes MeV and returns keV, while the bisection works in keV throughout.
  auto tdam = [&](double T) { return damage_energy(c, T / 1000.0); };
  // Starting at Ecrit needs a damage energy no greater than T, which holds when the loss
  // coefficients are not negative. The upper end is doubled until it encloses the root.
  double lo = Ecrit, hi = Ecrit;
  while (tdam(hi) < Ecrit) hi *= 2.0;
  // A fixed 200 halvings shrink the interval to the limit of double precision, so no tolerance has
  // to be chosen.
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (tdam(mid) < Ecrit ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

TEST_F(RunHeader, CriticalEnergiesOfEveryParameterSet) {
  struct Case {
    int Z;
    double A;
    const char* mode;
  };
  const Case cases[] = {
      {13, 26.982, "Bacon"},  {22, 47.867, "Bacon"},     {23, 50.942, "Bjorkas"}, {24, 51.996, "Voertler"},
      {26, 55.845, "Voertler"}, {26, 55.845, "Stoller"}, {28, 58.693, "Bacon"},   {29, 63.546, "Caturla"},
      {40, 91.224, "Gao"},    {74, 183.84, "Caturla"},   {42, 95.95, "arc"},      {26, 55.845, "arc"},
  };
  for (const Case& c : cases) {
    const std::string Zs = std::to_string(c.Z);
    // Ion and target are the same element, with masses, density and Ed all given as 0 to be taken
    // from the tables.
    orba::Run& r = setup("0\n" + Zs + " 0\n0 1 " + c.mode + "\n" + Zs + " 0 1 0\n\n1\n");
    for (int k = 1; k <= 2; ++k) {
      const double expected = bisect_tcrit(r.mat.TDAM_COEF[k], r.opt.Ecrit);
      // Tcrit is kept in MeV and Ecrit in keV, hence the factor 1000; the tolerance is 1 eV. The
      // next check puts Tcrit back into the damage energy and must return Ecrit.
      EXPECT_NEAR(1000.0 * r.mat.Tcrit[k], expected, 1e-3) << c.Z << " " << c.mode;
      EXPECT_NEAR(damage_energy(r.mat.TDAM_COEF[k], r.mat.Tcrit[k]), r.opt.Ecrit, 1e-4) << c.Z;
    }
  }
  // The console text gathers over all the runs of the loop, so one check at the end covers every
  // parameter set.
  EXPECT_EQ(out_.str().find("not realistic"), std::string::npos);
}

TEST_F(RunHeader, CriticalEnergyOutsideTheJointModes) {
  orba::Run& r = setup("0\n26 55.85\n7.874 1\n26 55.85 1 40\n\n1\n");
  // No mode is named in the input. The value lies below every possible energy, so no kinetic
  // energy can fall under it.
  EXPECT_EQ(r.mat.Tcrit[1], -1e6);
  EXPECT_EQ(r.mat.Tcrit[2], -1e6);
}

TEST_F(RunHeader, UnrealisticCriticalEnergyIsReportedAndKept) {
  // The last number sets Ecrit to 1e6 keV. It is too wide for its field in the report, which is
  // why asterisks are expected there.
  orba::Run& r = setup("0\n26 55.85\n7.874 1 Stoller 1e6\n26 55.85 1 40\n\n1\n");
  EXPECT_GE(r.mat.Tcrit[1], 100.0);  // MeV
  const std::string console = out_.str();
  EXPECT_NE(console.find(std::string(70, '*') + "\n*         Energy Tcrit = "), std::string::npos) << console;
  EXPECT_NE(console.find(" keV is not realistic           *\n"), std::string::npos) << console;
  const std::string report = dir_.read("output.001");
  EXPECT_NE(report.find(" MD results are used below eMD energy (Ecrit) =******* keV (from input)\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(" MeV is not realistic            *\n" + std::string(70, '*') + "\n"), std::string::npos)
      << report;
}

TEST(TcritSearch, EdgeCases) {
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  const TdamCoef fe = LINDHARD_COEF(26, 26, 55.845, 55.845);
  // Ecrit = 0 is refused as a bad input value, before the search.
  EXPECT_EQ(stop_of([&] { TCRIT_SEARCH(fe, 0.0, console); }, "TCRIT_SEARCH(fe, 0.0)").lines, check("Ecri", "      0"));
  // Without energy loss the damage energy is the energy itself.
  EXPECT_EQ(TCRIT_SEARCH(TdamCoef{0.0, 0.0, 0.0}, 40.0, console), 40.0);
  // Negative coefficients make Tdam exceed T: the search cannot start.
  const FatalStop stop = stop_of([&] { TCRIT_SEARCH(TdamCoef{-1e-3, 0.0, 0.0}, 40.0, console); },
                                 "TCRIT_SEARCH with negative coefficients");
  EXPECT_EQ(stop.lines, std::vector<std::string>{"Tcrit search failed !  Tdam(Xinitial) must be < Ecrit"});
  EXPECT_EQ(stop.prompt, "                                  press any key...");
  // Very small and very large critical energies end.
  EXPECT_NEAR(TCRIT_SEARCH(fe, 1e-6, console), bisect_tcrit(fe, 1e-6), 1e-3);
  // Only an end of the search and a lower bound are asked for: 1e5 keV is the same 100 MeV as in
  // the unrealistic case above.
  EXPECT_GE(TCRIT_SEARCH(fe, 1e30, console), 1e5);
}

}  // namespace
}  // namespace orba
