// The SRIM-layout tables that spar_to_srim writes from the SPAR stopping: the
// columns of a row, the choice of units, and whole files read back by the SRIM
// reader, which must give the SPAR stopping and path of every species at the
// row energies within the rounding of the printed digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../../tools/spar_to_srim/srim_layout.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/run.h"
#include "common/text_file.h"
#include "input/read_inp.h"
#include "report/run_header.h"
#include "stopping/energy_grid.h"
#include "stopping/spar.h"
#include "stopping/srim_reader.h"
#include "support/fatal_stop.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using orba::testing::TempFolder;
namespace sl = orba::srim_layout;

// ------------------------------------------------------------ fields

TEST(SrimLayoutFields, EnergyTakesTheLargestUnitWithAValueOfAtLeastOne) {
  struct Case {
    double E;  // MeV
    const char* text;
  };
  const Case cases[] = {
      {1.0964781961431852e-06, "1.09648 eV "},
      {1e-6, "1.00000 eV "},
      {9.999994e-04, "999.999 eV "},   // 999.9994 eV stays in eV
      {9.9999996e-04, "1.00000 keV"},  // 999.99996 eV rounds to 1 keV
      {0.0123456789, "12.3457 keV"},
      {0.5, "500.000 keV"},
      {1.0, "1.00000 MeV"},
      {999.99, "999.990 MeV"},
      {5148.0, "5.14800 GeV"},
      {1e4, "10.0000 GeV"},
  };
  for (const Case& c : cases) EXPECT_EQ(sl::energy_field(c.E), c.text) << c.E;
}

TEST(SrimLayoutFields, PathTakesTheLargestUnitWithAValueOfAtLeastOne) {
  struct Case {
    double R;  // cm
    const char* text;
  };
  const Case cases[] = {
      {2.0471e-09, " 0.20471 A "},  // below 1 angstrom: fewer significant digits
      {1.0e-8, " 1.00000 A "},
      {9.9999e-05, " 9999.90 A "},
      {1.0e-4, " 1.00000 um"},
      {3.5877e-02, " 358.770 um"},  // 0.35877 mm is below 1 mm,
      {0.25877, " 2.58770 mm"},
      {25.8769, " 25.8769 cm"},
      {105.457, " 1.05457 m "},
      {123456.7, " 1234.57 m "},
  };
  for (const Case& c : cases) EXPECT_EQ(sl::range_field(c.R), c.text) << c.R;
}

TEST(SrimLayoutFields, RowPutsEveryNumberInTheColumnsOfTheReader) {
  const std::string row = sl::table_row(4.36516e-4, 2.49683e-2, 3.4962e-2, 1.36708e-6);
  ASSERT_EQ(row, "436.516 eV  2.49683E-02 3.4962E-02 136.708 A");
  EXPECT_EQ(row.substr(0, 7), "436.516");         // columns 1-7: energy
  EXPECT_EQ(row[7], ' ');                          // column 8
  EXPECT_EQ(row.substr(8, 3), "eV ");              // columns 9-11: its unit
  EXPECT_EQ(row.substr(11, 12), " 2.49683E-02");   // columns 12-23: electronic
  EXPECT_EQ(row.substr(23, 11), " 3.4962E-02");    // columns 24-34: nuclear
  EXPECT_EQ(row.substr(34, 8), " 136.708");        // columns 35-42: path
  EXPECT_EQ(row[42], ' ');                         // column 43
  EXPECT_EQ(row.substr(43), "A");                  // columns 44-45, trailing blank dropped

  // A stopping power too small for a two-digit exponent is written as zero.
  EXPECT_EQ(sl::table_row(1.0, 1e-120, 0.0, 1.0).substr(11, 23), " 0.00000E+00 0.0000E+00");
}

TEST(SrimLayoutRows, DefaultRowsRunFromBelowTwoElectronvoltsToTenGeV) {
  const sl::RowChoice rows;
  EXPECT_EQ(sl::check_rows(rows), "");
  const std::vector<int> k = sl::row_points(rows);
  ASSERT_EQ(k.size(), 499u);
  EXPECT_EQ(k.front(), 41);
  EXPECT_EQ(k[1], 61);
  EXPECT_EQ(k.back(), 10001);
  EXPECT_NEAR(EGRID(k.back()), 1e4, 1e-8);

  sl::RowChoice odd;
  odd.step = 7;  // the last point is a row even when the step does not reach it
  const std::vector<int> k7 = sl::row_points(odd);
  EXPECT_EQ(k7.back(), 10001);
  EXPECT_LT(k7.back() - k7[k7.size() - 2], 7 + 1);
  EXPECT_EQ(sl::check_rows(odd), "");
}

TEST(SrimLayoutRows, ChoicesTheReaderWouldRefuseAreRefused) {
  sl::RowChoice r;
  r.first = 303;  // 2.0045 eV
  EXPECT_EQ(sl::check_rows(r), "the first row lies above 2 eV");
  r = {};
  r.last = 9712;  // 5139 MeV
  EXPECT_EQ(sl::check_rows(r), "the last row lies below 5148 MeV");
  r = {};
  r.step = 6;  // 1661 rows
  EXPECT_EQ(sl::check_rows(r), "more than 1500 rows");
  r = {};
  r.last = 10003;
  EXPECT_NE(sl::check_rows(r), "");
  r = {};
  r.step = 0;
  EXPECT_NE(sl::check_rows(r), "");
}

// ------------------------------------------------------------ whole files

// The material and the SPAR grid tables of an input, made as a run makes them
// (in a folder of their own), up to the last row of the default choice.
struct Reference {
  RUNOPT opt;
  MATERIAL mat;
  STOPTAB stop;
};

Reference reference(const std::string& input_text) {
  TempFolder dir;
  dir.write("input", input_text);
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  auto run = std::make_unique<Run>(console);
  READ_INP(dir.ws(), "input", run->opt, run->mat, run->en, run->files, console);
  run->opt.DEDX_MODE = StoppingSource::SPAR;
  RUN_HEADER(dir.ws(), run->opt, run->mat, run->en, run->files, console);
  Reference r;
  r.opt = run->opt;
  r.mat = run->mat;
  const int rows = run->mat.NCOMP + 1;
  r.stop.STG.resize(rows, NMAX);
  r.stop.SNG.resize(rows, NMAX);
  r.stop.RNG.resize(rows, NMAX);
  r.stop.NMAX = sl::RowChoice{}.last;
  DEDXSPAR(run->opt, run->mat, r.stop, dir.ws(), console);
  return r;
}

// Reads a written table (`name` in the run folder `ws`) back as a run with
// the SRIM option does.
struct ReadBack {
  SrimTable table;
  std::string console;
};

ReadBack read_back(const Workspace& ws, const std::string& name, int s, const Reference& ref) {
  RUNOPT opt = ref.opt;
  opt.DEDX_MODE = StoppingSource::SRIM;
  RunFiles files;
  std::ostringstream out;
  std::istringstream keys;
  Console console(out, keys);
  InputTextFile in;
  EXPECT_TRUE(in.open(ws.path(name))) << name;
  ReadBack r;
  r.table = DEDX_ZIEGLER_READ(s, in, ref.mat.density, opt, ref.mat, ws, files, console);
  r.console = out.str();
  return r;
}

// Every row against the grid tables: the energy and the electronic stopping
// carry six significant digits, the nuclear stopping five, the path six (at
// least four below 1 angstrom); the reader's single-precision unit factors
// add less than 1e-7.
void expect_rows_match(const ReadBack& back, int s, const Reference& ref, const std::string& what) {
  EXPECT_EQ(back.console, "") << what;  // no density warning
  const std::vector<int> k = sl::row_points(sl::RowChoice{});
  const SrimTable& t = back.table;
  ASSERT_EQ(t.N, static_cast<int>(k.size()) + 1) << what;
  EXPECT_EQ(t.E[0], 0.0);
  for (int n = 1; n < t.N; ++n) {
    const int g = k[static_cast<std::size_t>(n - 1)];
    const double STG = ref.stop.STG(s, g), SNG = ref.stop.SNG(s, g), RNG = ref.stop.RNG(s, g);
    const double E = EGRID(g);
    EXPECT_NEAR(t.E[n], E, 5.1e-6 * E) << what << ", row " << n;
    EXPECT_NEAR(t.STOT[n] - t.SN[n], STG - SNG, 5.1e-6 * (STG - SNG)) << what << ", row " << n;
    EXPECT_NEAR(t.SN[n], SNG, 5.1e-5 * SNG) << what << ", row " << n;
    EXPECT_NEAR(t.R[n], RNG, 5.1e-6 * RNG + 5.1e-14) << what << ", row " << n;
  }
}

const char* HE_IN_FE =
    "0\n"
    "2 4.0026\n"
    "7.874 1\n"
    "26 55.845 1 40\n"
    "\n"
    "-0.1 10\n";

TEST(SparToSrim, TablesReadBackAsTheSparStoppingOfEverySpecies) {
  const Reference ref = reference(HE_IN_FE);
  TempFolder dir;
  dir.write("input", HE_IN_FE);
  const sl::Conversion c = sl::convert((dir / "input").string(), dir.path(), sl::RowChoice{});
  ASSERT_EQ(c.tables.size(), 2u);
  EXPECT_EQ(c.diagnostics, "");
  EXPECT_EQ(c.tables[0].path.filename(), "He4_in_Fe.txt");
  EXPECT_EQ(c.tables[1].path.filename(), "Fe55_in_Fe.txt");
  EXPECT_EQ(c.tables[0].rows, 499);

  // Only the tables and the input are left in the folder.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Fe55_in_Fe.txt", "He4_in_Fe.txt", "input"}));

  for (int s = 1; s <= 2; ++s) {
    const std::string name = c.tables[static_cast<std::size_t>(s - 1)].path.filename().string();
    expect_rows_match(read_back(dir.ws(), name, s, ref), s, ref, name);
  }

  // The iron atom has nuclear stopping at low energy and none on the Bethe
  // branch; the helium ion's path passes 1 micron, 1 mm and 1 cm.
  const std::string fe = dir.read("Fe55_in_Fe.txt");
  EXPECT_NE(fe.find(" Ion = Iron [26] , Mass = 55.845 amu\n"), std::string::npos);
  EXPECT_NE(fe.find(" Target Density =  7.874E+00 g/cm3 = "), std::string::npos);
  EXPECT_NE(fe.find(" Stopping Units =  MeV / (mg/cm2)\n"), std::string::npos);
  const std::string he = dir.read("He4_in_Fe.txt");
  for (const char* unit : {" A\n", " um\n", " mm\n", " cm\n", " m\n"}) {
    EXPECT_NE(he.find(unit), std::string::npos) << unit;
  }
  EXPECT_NE(he.find("\n10.0000 GeV "), std::string::npos);
}

TEST(SparToSrim, CompoundTablesTakeTheNamesOfTheInput) {
  const char* input =
      "0\n"
      "6 12.011 C_ion.srim\n"
      "3.21 2\n"
      "14 28.086 1 35 Si_atom.srim\n"
      "6 12.011 1 20 C_atom.srim\n"
      "\n"
      "-0.01 5\n";
  const Reference ref = reference(input);
  TempFolder dir;
  std::filesystem::create_directory(dir / "tables");
  dir.write("input", input);
  const sl::Conversion c = sl::convert((dir / "input").string(), dir / "tables", sl::RowChoice{});
  ASSERT_EQ(c.tables.size(), 3u);
  const char* names[] = {"C_ion.srim", "Si_atom.srim", "C_atom.srim"};
  for (int s = 1; s <= 3; ++s) {
    const std::string path = "tables/" + std::string(names[s - 1]);
    ASSERT_TRUE(dir.exists(path)) << path;
    expect_rows_match(read_back(dir.ws(), path, s, ref), s, ref, path);
  }
  // Atomic and mass shares of the composition block.
  const std::string si = dir.read("tables/Si_atom.srim");
  EXPECT_NE(si.find(" Ion = Silicon [14] , Mass = 28.086 amu\n"), std::string::npos);
  EXPECT_NE(si.find("     Si     14     50.00     70.05\n"), std::string::npos);
  EXPECT_NE(si.find("     C       6     50.00     29.95\n"), std::string::npos);
  EXPECT_NE(si.find("species 2 of 3 (atoms of component 1)"), std::string::npos);
}

TEST(SparToSrim, TheIonAndTheAtomsOfItsElementShareOneFile) {
  const char* input =
      "0\n"
      "14 28.086\n"
      "3.21 2\n"
      "14 28.086 1 35\n"
      "6 12.011 1 20\n"
      "\n"
      "-0.01 5\n";
  const Reference ref = reference(input);
  TempFolder dir;
  dir.write("input", input);
  const sl::Conversion c = sl::convert((dir / "input").string(), dir.path(), sl::RowChoice{});
  ASSERT_EQ(c.tables.size(), 3u);
  EXPECT_EQ(c.tables[0].path, c.tables[1].path);
  EXPECT_EQ(c.tables[0].path.filename(), "Si28_in_SiC.txt");
  EXPECT_EQ(c.tables[2].path.filename(), "C12_in_SiC.txt");
  const std::string si = dir.read("Si28_in_SiC.txt");
  EXPECT_NE(si.find("species 2 of 3 (atoms of component 1)"), std::string::npos);
  EXPECT_NE(si.find("It serves species 1 (the projectile) as well."), std::string::npos);
  for (int s = 1; s <= 3; ++s) {
    const std::string name = c.tables[static_cast<std::size_t>(s - 1)].path.filename().string();
    expect_rows_match(read_back(dir.ws(), name, s, ref), s, ref, name);
  }
}

// Nothing is left in the folder of the input and the tables, nor in the
// current directory, which stays the current directory. (Its files only:
// other tests running at the same time make folders in it.)
TEST(SparToSrim, AnInputErrorIsTheProgramsStopAndLeavesNothingBehind) {
  TempFolder dir;
  const std::filesystem::path here = std::filesystem::current_path();
  const auto listing = [&here] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(here)) {
      if (!e.is_directory()) names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  const FatalStop stop = orba::testing::stop_of(
      [&] { sl::convert((dir / "no-such-input").string(), dir.path(), sl::RowChoice{}); }, "a missing input");
  EXPECT_GE(stop.lines.size(), 2u);
  if (stop.lines.size() >= 2) {
    EXPECT_EQ(stop.lines[1], " The following input file is ABSENT:");
  }
  EXPECT_EQ(std::filesystem::current_path(), here);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(listing(), before);

  // A gas cannot have SPAR stopping.
  dir.write("input", "0\n1 1.008\n0.005 1\n7 14.007 1 30\n\n-1 1\n");
  EXPECT_THROW(sl::convert((dir / "input").string(), dir.path(), sl::RowChoice{}), FatalStop);
  EXPECT_EQ(std::filesystem::current_path(), here);
  EXPECT_FALSE(dir.exists("inform.txt"));
  EXPECT_EQ(listing(), before);
}

TEST(SparToSrim, OneFileForTwoElementsIsRefused) {
  TempFolder dir;
  dir.write("input", "0\n2 4.0026 same.txt\n7.874 1\n26 55.845 1 40 same.txt\n\n-0.1 10\n");
  EXPECT_THROW(sl::convert((dir / "input").string(), dir.path(), sl::RowChoice{}), std::runtime_error);
  EXPECT_FALSE(dir.exists("same.txt"));
}

}  // namespace
}  // namespace orba
