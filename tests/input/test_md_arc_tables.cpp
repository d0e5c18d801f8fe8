/*
 * Pins the MD efficiency parameters chosen by element and result name, and the arc-dpa parameters
 * chosen by element alone. The tests call the lookups directly and compare the constants exactly,
 * so single and double precision literals are not interchangeable in the expected values. Unknown
 * names, malformed rows and a missing parameter set are caught as FatalStop, whose message lines
 * are then checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "common/console.h"
#include "common/fatal.h"
#include "common/line_utils.h"
#include "common/sp.h"
#include "input/arc_dpa.h"
#include "input/md_tables.h"
#include "support/fatal_stop.h"

namespace orba {
namespace {

struct MdCase {
  int Z;
  const char* name;
  double A, B, C, low, high, Ecrit, Ed_eV;
  const char* ref;
};

TEST(MdTables, KnownResultSets) {
  const MdCase cases[] = {
      {26, "Stoller", 0.5608, -0.3029, 0.003227, 0, 40, 40, 40, "Stoller"},
      {26, "Voertler", 0.45999998, -0.29000002, 0, 0, 20, 40, 40, "Voertler"},
      {24, "Voertler", 0.45999998, -0.29000002, 0, 0, 20, 40, 40, "Voertler  (= Iron)"},
      {74, "Caturla", 1.0184, -0.667, 0.00506, 1, 31.02, 31.02, 90, "Caturla et al"},
      {13, "Bacon", 0.544725, -0.17, 0, 0, 20, 20, 27, "Bacon (2000) und Almazouzi (1999)"},
      {23, "Bjorkas", 0.40247, -0.3072, 0.0030751, 0.0051707923, 20, 30, 40, "Bjorkas et al"},
      {29, "Caturla", 0.7066, -0.437, 0.00228, 0.45277, 20, 20, 30, "Caturla et al"},
      {40, "Gao", 0.39277, -0.61669, 0.0077334, 0.22, 25, 25, 40, "Gao et al"},
      {28, "Bacon", 0.43699998, -0.26, 0, 0, 30, 40, 40, "Bacon"},
      {22, "Bacon", 0.601, -0.2, 0, 0, 20, 20, 40, "Bacon"},
  };
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  for (const MdCase& c : cases) {
    SCOPED_TRACE(c.name);
    RUNOPT opt;
    opt.MDNAME = c.name;
    MDPARAM(c.Z, opt, console);
    // Single-precision values widened to double.
    EXPECT_EQ(opt.MD_A, sp(static_cast<float>(c.A)));
    EXPECT_EQ(opt.MD_B, sp(static_cast<float>(c.B)));
    EXPECT_EQ(opt.MD_C, sp(static_cast<float>(c.C)));
    EXPECT_EQ(opt.EMD_LOW, sp(static_cast<float>(c.low)));
    EXPECT_EQ(opt.EMD_HIGH, sp(static_cast<float>(c.high)));
    EXPECT_EQ(opt.Ecrit, sp(static_cast<float>(c.Ecrit)));
    // Ed is kept in MeV, so 40 eV is stored as about 4e-5; the tolerance absorbs the rounding of
    // the conversion.
    EXPECT_NEAR(opt.Ed * 1e6, c.Ed_eV, 1e-4);
    EXPECT_EQ(std::string(trimmed(opt.MDREF)), c.ref);
  }
  // One console serves every case, so this shows that none of the successful lookups printed.
  EXPECT_EQ(out.str(), "");
}

TEST(MdTables, EfficiencyAtTheUpperLimitOfAluminium) {
  RUNOPT opt;
  opt.MDNAME = "Bacon";
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  MDPARAM(13, opt, console);
  // The efficiency is MD_A * E^MD_B + MD_C * E at E = 20: 20^-0.17 is about 0.60093, times
  // 0.544725 gives 0.32734, and the linear term vanishes as MD_C is 0.
  EXPECT_NEAR(opt.MD_A * std::pow(opt.EMD_HIGH, opt.MD_B) + opt.MD_C * opt.EMD_HIGH, 0.32734, 5e-6);
}

TEST(MdTables, NamesAreCaseSensitiveAndPerElement) {
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  // Stoller fails in lower case; Gao, Bacon and Caturla exist, but for other elements, such as Gao
  // for Z=40.
  for (auto [Z, name] : {std::pair{26, "stoller"}, {26, "Gao"}, {29, "Bacon"}, {79, "Caturla"}}) {
    RUNOPT opt;
    opt.MDNAME = name;
    SCOPED_TRACE(std::string(name) + " for Z=" + std::to_string(Z));
    const FatalStop stop = testing::stop_of([&] { MDPARAM(Z, opt, console); }, "MDPARAM with an unknown name");
    EXPECT_FALSE(stop.wait);
    EXPECT_TRUE(stop.prompt.empty());
    EXPECT_GE(stop.lines.size(), 3U);
    // EXPECT_GE lets the test go on after a failure, so this guard keeps the index in range.
    if (stop.lines.size() >= 3) {
      EXPECT_EQ(stop.lines[2], "The following name of MD results is UNKNOWN:");
    }
  }
}

TEST(MdTables, BadRowAndMissingParameterSetStop) {
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  std::vector<std::string> rows(4, line_image(""));
  // The blank rows around it are passed over; the word iron, where the atomic number belongs,
  // makes this row incorrect.
  rows[2] = line_image("iron 2602 Stoller");
  std::string ref;
  const FatalStop bad_row = testing::stop_of([&] { Identify_MD_results(26, rows, "Stoller", ref, console); },
                                             "Identify_MD_results on the row \"iron 2602 Stoller\"");
  EXPECT_EQ(bad_row.lines, (std::vector<std::string>{"Message from Subroutine Identify_MD_results.", "",
                                                     "The following CID( ) is INCORRECT:", "",
                                                     "iron 2602 Stoller"}));
  EXPECT_TRUE(bad_row.wait);
  EXPECT_TRUE(bad_row.prompt.empty());
  rows[2] = line_image("26 26.5 Stoller");
  EXPECT_THROW(Identify_MD_results(26, rows, "Stoller", ref, console), FatalStop);
  // Stoller matches although the row goes on with "et al"; the whole remaining text becomes the
  // reference.
  rows[2] = line_image("26 777 Stoller et al");
  EXPECT_EQ(Identify_MD_results(26, rows, "Stoller", ref, console), 777);
  EXPECT_EQ(std::string(trimmed(ref)), "Stoller et al");

  // The row lookup above accepted 777, but no parameters exist under that number, so this second
  // step has a stop of its own.
  RUNOPT opt;
  EXPECT_EQ(testing::stop_of([&] { md_parameter_set(777, 26, opt); }, "md_parameter_set(777, 26)").lines,
            (std::vector<std::string>{"", " Parameters for calculation of efficiency of defect production ",
                                      "           according to MD are ABSENT for Z= 26  !!!",
                                      "                    Check Subr. MDPARAM !", "", "Chiao !"}));
}

TEST(ArcDpa, ParametersBySource) {
  struct Case {
    int Z;
    double Carc, Barc, Ed;
    ArcSource source;
  };
  // Z=1 and Z=93 share the fallback values 0.43, -0.82 and 40 and are labelled systematics as
  // well.
  const Case cases[] = {
      {26, 0.286, -0.568, 40, ArcSource::MD_fit},  // fitted to MD
      {42, 0.46099, sp(-0.82F), 65, ArcSource::systematics},  // systematics
      {1, sp(0.43F), sp(-0.82F), 40, ArcSource::systematics},  // defaults
      {74, 0.119, -0.564, 70, ArcSource::MD_fit},
      {73, 0.72, sp(-0.82F), 90, ArcSource::systematics},
      {93, sp(0.43F), sp(-0.82F), 40, ArcSource::systematics},
  };
  for (const Case& c : cases) {
    const ArcParameters p = ARC_DPA_PARAMETERS(c.Z);
    EXPECT_EQ(p.Carc, c.Carc) << c.Z;
    EXPECT_EQ(p.Barc, c.Barc) << c.Z;
    EXPECT_EQ(p.Ed, c.Ed) << c.Z;
    EXPECT_EQ(p.Ecrit, 40.0) << c.Z;
    EXPECT_EQ(p.ARC_SOURCE, c.source) << c.Z;
  }
  // Shows the widened values: 0.43F is not the double 0.43, so the cases above must spell these
  // constants through sp.
  EXPECT_EQ(sp(0.43F), 0.43000000715255737);
  EXPECT_EQ(sp(-0.82F), -0.81999999284744263);
}

}  // namespace
}  // namespace orba
