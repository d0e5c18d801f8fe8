// The reader of SRIM stopping tables: real SRIM output, small hand-written
// fixtures and variants of them, the ion-line parser, the phrase search, the
// reduced nuclear stopping and the rescaling to another isotope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <source_location>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/fatal.h"
#include "common/run.h"
#include "common/text_file.h"
#include "stopping/srim_reader.h"
#include "support/fatal_stop.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::TempFolder;

const std::string PRESS = "                         press any key...";
const std::string PRESS_ELEMENT = "                           press any key...";
const std::string ENTER = "                       press <Enter>...";
const std::vector<std::string> SRIM_DATA = {"-------  SRIM data ------"};

// The single-precision unit factors, as exact decimals.
constexpr double f_eV = 9.999999974752427e-07;
constexpr double f_keV = 0.0010000000474974513;
constexpr double f_A = 9.99999993922529e-09;
constexpr double f_um = 9.999999747378752e-05;
constexpr double f_mm = 0.10000000149011612;

std::string shared_dir() { return std::string(ORBA_SOURCE_DIR) + "/../shared/srim/"; }
bool have_shared() { return std::filesystem::exists(shared_dir() + "INDEX.md"); }
std::string fixture(const std::string& name) {
  return std::string(ORBA_SOURCE_DIR) + "/tests/stopping/fixtures/srim/" + name;
}

std::vector<std::string> lines_of(const std::string& path) {
  InputTextFile in;
  EXPECT_TRUE(in.open(path)) << path;
  std::vector<std::string> l;
  std::string r;
  while (in.read(r)) l.push_back(r);
  return l;
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> l;
  std::istringstream s(text);
  std::string r;
  while (std::getline(s, r)) l.push_back(r);
  return l;
}

// Writes the lines as the file `name` of the folder; returns its path.
std::string write_file(const TempFolder& dir, const std::string& name, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  dir.write(name, text);
  return (dir / name).string();
}

// A table row in SRIM's columns, with straggling columns after the range.
std::string row(const std::string& e, const std::string& e_unit, const std::string& se, const std::string& sn,
                const std::string& range, const std::string& r_unit) {
  auto right = [](const std::string& s, std::size_t w) {
    return std::string(w - std::min(w, s.size()), ' ') + s;
  };
  return right(e, 7) + " " + e_unit + right(se, 12) + right(sn, 11) + right(range, 8) + " " + r_unit +
         "        10 A         5 A   ";
}

// The hydrogen-in-iron fixture and the places of its parts.
struct Fixture {
  std::vector<std::string> lines = lines_of(fixture("H_in_Fe.txt"));
  std::size_t line_of(const std::string& text) const {
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].find(text) != std::string::npos) return k;
    }
    ADD_FAILURE() << "no line with " << text;
    return 0;
  }
  bool contains(const std::string& text) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  std::size_t first_row() const { return line_of("Straggling") + 2; }
  std::size_t closing() const {
    return line_of("-----------------------------------------------------------");
  }
  std::size_t last_row() const { return closing() - 1; }
  void set_rows(const std::vector<std::string>& rows) {
    const std::size_t a = first_row(), b = closing();
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(a),
                lines.begin() + static_cast<std::ptrdiff_t>(b));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(a), rows.begin(), rows.end());
  }
  void replace(const std::string& from, const std::string& to) {
    for (std::string& l : lines) {
      std::size_t k = l.find(from);
      if (k != std::string::npos) l.replace(k, from.size(), to);
    }
  }
};
constexpr double rho_Fe = 7.8658;

// One run in the run folder `dir` (where renorm.sto goes): the projectile
// (Z1, A1) in a one-element target (Zt, At).
struct Reader {
  Workspace ws;
  RUNOPT opt;
  MATERIAL mat;
  RunFiles files;
  std::ostringstream out;
  std::istringstream keys;
  Console console{out, keys};

  Reader(const TempFolder& dir, double Z1, double A1, double Zt = 26.0, double At = 55.85,
         const std::string& keyboard = "")
      : ws(dir.ws()), keys(keyboard) {
    mat.Z1 = Z1;
    mat.A1 = A1;
    mat.NCOMP = 1;
    mat.Z[1] = Zt;
    mat.A[1] = At;
    mat.c[1] = 1.0;
    mat.Zeff = Zt;
    mat.Aeff = At;
  }
  SrimTable read(const std::string& path, double rho_in, int s = 1) {
    InputTextFile in;
    EXPECT_TRUE(in.open(path)) << path;
    return DEDX_ZIEGLER_READ(s, in, rho_in, opt, mat, ws, files, console);
  }
  // The stop that reading the file must end in; a file that is accepted is a
  // failure at the caller's line.
  FatalStop refusal(const std::string& path, double rho_in, int s = 1,
                    std::source_location where = std::source_location::current()) {
    return testing::stop_of([&] { read(path, rho_in, s); }, "reading " + path, where);
  }
};

void expect_stop(const FatalStop& stop, const std::vector<std::string>& lines,
                 const std::string& prompt = PRESS) {
  EXPECT_EQ(stop.lines, lines);
  EXPECT_EQ(stop.prompt, prompt);
  EXPECT_TRUE(stop.wait);
}

std::vector<std::string> srim_data(const std::string& line) { return {SRIM_DATA[0], line}; }

std::vector<std::string> check_lines(const std::string& tag, const std::string& number) {
  return {"         ???   " + tag, " ERROR !!!          number=" + number};
}

void expect_same_table(const SrimTable& a, const SrimTable& b) {
  EXPECT_EQ(a.N, b.N);
  EXPECT_EQ(a.E, b.E);
  EXPECT_EQ(a.STOT, b.STOT);
  EXPECT_EQ(a.R, b.R);
  EXPECT_EQ(a.SN, b.SN);
}

void expect_zero_entry_and_sizes(const SrimTable& t) {
  ASSERT_GE(t.N, 1);
  EXPECT_EQ(t.E.size(), static_cast<std::size_t>(t.N));
  EXPECT_EQ(t.STOT.size(), static_cast<std::size_t>(t.N));
  EXPECT_EQ(t.R.size(), static_cast<std::size_t>(t.N));
  EXPECT_EQ(t.SN.size(), static_cast<std::size_t>(t.N));
  EXPECT_EQ(t.E[0], 0.0);
  EXPECT_EQ(t.STOT[0], 0.0);
  EXPECT_EQ(t.R[0], 0.0);
  EXPECT_EQ(t.SN[0], 0.0);
}

// ---------------------------------------------------------------- PHRASE_POS

TEST(PhrasePos, FindsThePhraseInAnyLetterCaseWithinFiveHundredColumns) {
  struct Case {
    std::string text, phrase;
    int pos;
  };
  const std::vector<Case> cases = {
      {" Ion = Carbon [6] , Mass = 12 amu", "Ion =", 2},
      {" ION = CARBON [6]", "Ion =", 2},
      {" ion = carbon [6]", "ION =", 2},
      {" Stopping Units =  mev / (MG/CM2) ", "Stopping Units =  MeV / (mg/cm2)", 2},
      {" Stopping Units = MeV / (mg/cm2) ", "Stopping Units =  MeV / (mg/cm2)", 0},  // one blank after '='
      {" Target Density =  4.51", "Target Density =     ", 2},  // trailing blanks of the phrase
      // "Correction =" holds "ion =": the ion line is searched before such lines.
      {" Bragg Correction = 0.00%", "Ion =", 15},
      {"", "Ion =", 0},
      {std::string(495, ' ') + "Ion =", "Ion =", 496},  // ends in column 500
      {std::string(496, ' ') + "Ion =", "Ion =", 0},    // would end in column 501
      {"GR\x9A\x8EN\x99", "gr\x81\x84n\x94", 1},        // code-page-437 capitals
      {"gr\x81\x84n\x94", "GR\x9A\x8EN\x99", 1},
      {"\xC4", "\xE4", 0},  // Latin-1 letters are not folded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text \"" + c.text.substr(0, 40) + "\", phrase \"" + c.phrase + "\"");
    EXPECT_EQ(PHRASE_POS(c.text, c.phrase), c.pos);
  }
}

// -------------------------------------------------------------------- ZIEION

TEST(Zieion, ReadsChargeAndMassOfTheIonLine) {
  struct Case {
    std::string line;
    double Z, M;
  };
  const std::vector<Case> cases = {
      {" Ion = Carbon [6] , Mass = 12 amu", 6.0, 12.0},
      {" Ion = Xenon        [54] , Mass = 131.293 amu", 54.0, 131.293},  // SR Module layout
      {" Ion = Neon [10] . Mass = 22 amu", 10.0, 22.0},                  // a hand edit seen in the wild
      {" Ion = Carbon [ 6] , Mass = 12 amu", 6.0, 12.0},
      {" Ion = Hydrogen [1] , Mass = 1.008 amu", 1.0, 1.008},
      // The mass text is at most 12 characters: here "          12" of "          12.5 ".
      {" Ion = Carbon [6] , Mass =          12.5 amu", 6.0, 12.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const SrimIon ion = ZIEION(c.line);
    EXPECT_EQ(ion.Zsrim, c.Z);
    EXPECT_EQ(ion.Msrim, c.M);
  }
}

TEST(Zieion, RefusesIonLinesItCannotParse) {
  struct Case {
    std::string line;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"Ion = Hydrogen    , Mass = 1.008",
       {" Subr. ZIEION   Symbol \"[\" not found !"}},  // SR Module energy list
      {" Ion = Carbon [6 , Mass = 12 amu", {" Subr. ZIEION   Symbol \"]\" not found !"}},
      {" Ion = Fermium [100] , Mass = 257 amu", {" Subr. ZIEION    Error:   i2-i1=           4"}},
      {" Ion = Carbon [] , Mass = 12 amu", {" Subr. ZIEION    Error:   i2-i1=           1"}},
      {" Ion = Carbon [6] , Mass 12 amu", {" Subr. ZIEION    Second symbol \"=\" not found !"}},
      {" Ion = Carbon [6] , Mass = 12 u", {" Subr. ZIEION   \"amu\" not found !"}},
      // The unit is looked for as the small letter a.
      {" ION = CARBON [6] , MASS = 12 AMU", {" Subr. ZIEION   \"amu\" not found !"}},
      {" Ion = Carbon [C] , Mass = 12 amu",
       {" Subr. ZIEION   Charge or mass of the ion cannot be read:", " Z = \"C\",  mass = \" 12 \"",
        "  Ion = Carbon [C] , Mass = 12 amu"}},
      {" Ion = Carbon [6] , Mass = amu",
       {" Subr. ZIEION   Charge or mass of the ion cannot be read:", " Z = \"6\",  mass = \" \"",
        "  Ion = Carbon [6] , Mass = amu"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    expect_stop(testing::stop_of([&] { ZIEION(c.line); }, "ZIEION"), c.lines);
  }
}

// -------------------------------------------------------------- SNUC_REDUCED

// Values of the same formula written with asinh(u) for ln(u + v), evaluated
// outside the program.
TEST(SnucReduced, AgreesWithAnIndependentEvaluation) {
  struct Case {
    double Z1, Z2, M1, M2, E, value;
  };
  const std::vector<Case> cases = {
      {1, 26, 1.008, 55.85, 1e-3, 1.6515413539010598e-06},
      {6, 55, 12, 132.9, 1e-6, 4.832079210226372e-06},
      {78, 78, 195.965, 195.965, 1.0, 0.0055959483232915965},
      {1, 2, 2.014, 3.2086, 10.0, 1.1668042783517663e-09},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.E);
    EXPECT_NEAR(SNUC_REDUCED(c.Z1, c.Z2, c.M1, c.M2, c.E), c.value, 1e-9 * c.value);
  }
}

// At small reduced energy ln(u + v) - u/v = u^3/3, so the stopping grows as
// eps^(1.5 * 0.8888888 - 1), about the cube root of the energy.
TEST(SnucReduced, GrowsAsTheCubeRootOfTheEnergyAtLowEnergy) {
  const double E = 1e-9;  // reduced energy about 4e-7 for H on Fe
  const double ratio = SNUC_REDUCED(1, 26, 1.008, 55.85, 8 * E) / SNUC_REDUCED(1, 26, 1.008, 55.85, E);
  EXPECT_NEAR(ratio, std::pow(8.0, 1.5 * 0.8888888 - 1.0), 1e-4);
}

// --------------------------------------------------------- real SRIM output

TEST(SrimRealFiles, CarbonInCsIReadsInCentimetresAndMeVPerCentimetre) {
  if (!have_shared()) GTEST_SKIP() << "no " << shared_dir();
  TempFolder dir;
  Reader r(dir, 6, 12.011, 55, 132.9);
  const SrimTable t = r.read(shared_dir() + "C_in_CsI_SRIM2008_1.1eV-10GeV.txt", 4.51);
  expect_zero_entry_and_sizes(t);
  EXPECT_EQ(t.N, 261);  // 260 rows and the zero entry
  EXPECT_EQ(r.out.str(), "");
  EXPECT_FALSE(r.files.renorm.is_open());
  struct Row {
    int n;
    double E, STOT, SN, R;
  };
  const double rho = 4.51;  // "Target Density =  4.5100E+00 g/cm3"
  const std::vector<Row> rows = {
      // "    1.1 eV    1.676E-03  1.601E-03       2 A"
      {1, 1.1 * f_eV, (1.676E-03 + 1.601E-03) * 1000 * rho, 1.601E-03 * 1000 * rho, 2 * f_A},
      // "  500.00 keV   1.211E+00  2.920E-02    1.01 um"
      {149, 500.0 * f_keV, (1.211E+00 + 2.920E-02) * 1000 * rho, 2.920E-02 * 1000 * rho, 1.01 * f_um},
      // "    5.50 MeV   2.431E+00  5.204E-03    5.94 um"
      {176, 5.5, (2.431E+00 + 5.204E-03) * 1000 * rho, 5.204E-03 * 1000 * rho, 5.94 * f_um},
      // "   10.00 GeV   4.859E-02  7.302E-06  322.69 mm"
      {260, 10000.0, (4.859E-02 + 7.302E-06) * 1000 * rho, 7.302E-06 * 1000 * rho, 322.69 * f_mm},
  };
  for (const Row& w : rows) {
    SCOPED_TRACE(w.n);
    EXPECT_DOUBLE_EQ(t.E[w.n], w.E);
    EXPECT_DOUBLE_EQ(t.STOT[w.n], w.STOT);
    EXPECT_DOUBLE_EQ(t.SN[w.n], w.SN);
    EXPECT_DOUBLE_EQ(t.R[w.n], w.R);
  }
  for (int n = 1; n < t.N; ++n) {
    EXPECT_GT(t.E[n], t.E[n - 1]);
    EXPECT_GT(t.R[n], 0.0);
  }
}

// The range of fast protons in methane passes 1000 m at 300 MeV, and SRIM
// writes it in km from there on.
TEST(SrimRealFiles, ProtonsInMethaneGasReadWithRangesInKilometres) {
  if (!have_shared()) GTEST_SKIP() << "no " << shared_dir();
  TempFolder dir;
  Reader r(dir, 1, 1.008, 6, 12.011);
  const SrimTable t = r.read(shared_dir() + "H_in_CH4gas_SRIM2008_1.1eV-10GeV_km.txt", 3.8175E-04);
  expect_zero_entry_and_sizes(t);
  EXPECT_EQ(t.N, 261);
  EXPECT_EQ(r.out.str(), "");
  const double rho = 3.8175E-04;
  struct Row {
    int n;
    double E, STOT, SN, R;
  };
  const std::vector<Row> rows = {
      // "    1.1 eV    1.051E-02  5.478E-02    2405 A"
      {1, 1.1 * f_eV, (1.051E-02 + 5.478E-02) * 1000 * rho, 5.478E-02 * 1000 * rho, 2405 * f_A},
      // "  500.00 keV   5.831E-01  5.359E-04   14.59 mm"
      {149, 500.0 * f_keV, (5.831E-01 + 5.359E-04) * 1000 * rho, 5.359E-04 * 1000 * rho, 14.59 * f_mm},
      // "    6.00 MeV   8.527E-02  5.900E-05    1.03 m"
      {177, 6.0, (8.527E-02 + 5.900E-05) * 1000 * rho, 5.900E-05 * 1000 * rho, 1.03 * 100},
      // "  300.00 MeV   4.184E-03  1.629E-06    1.13 km"
      {221, 300.0, (4.184E-03 + 1.629E-06) * 1000 * rho, 1.629E-06 * 1000 * rho, 1.13 * 1e5},
      // "   10.00 GeV   2.687E-03  6.092E-08  100.45 km"
      {260, 10000.0, (2.687E-03 + 6.092E-08) * 1000 * rho, 6.092E-08 * 1000 * rho, 100.45 * 1e5},
  };
  for (const Row& w : rows) {
    SCOPED_TRACE(w.n);
    EXPECT_DOUBLE_EQ(t.E[w.n], w.E);
    EXPECT_DOUBLE_EQ(t.STOT[w.n], w.STOT);
    EXPECT_DOUBLE_EQ(t.SN[w.n], w.SN);
    EXPECT_DOUBLE_EQ(t.R[w.n], w.R);
  }
}

// Linear interpolation in a table (x ascending from row 1), extended by the
// straight lines through its first two and its last two rows.
double linear(const std::vector<double>& x, const std::vector<double>& y, double at) {
  const std::size_t N = x.size();
  std::size_t i = 2;
  while (i < N - 1 && x[i] < at) ++i;
  if (at < x[1]) i = 2;
  return y[i - 1] + (y[i] - y[i - 1]) * (at - x[i - 1]) / (x[i] - x[i - 1]);
}

std::vector<double> electronic(const SrimTable& t) {
  std::vector<double> se(t.STOT.size());
  for (std::size_t n = 0; n < se.size(); ++n) se[n] = t.STOT[n] - t.SN[n];
  return se;
}

// A deuteron has the electronic stopping of a proton of the same velocity:
// at energy E that of a proton at E*M(H)/M(D).
void expect_velocity_scaling(const SrimTable& proton, const SrimTable& heavier, double ratio) {
  const std::vector<double> se_p = electronic(proton);
  const std::vector<double> se = electronic(heavier);
  for (int n = 1; n < proton.N; ++n) {
    SCOPED_TRACE(n);
    const double expect = linear(proton.E, se_p, proton.E[n] * ratio);
    EXPECT_NEAR(se[n], expect, 1e-12 * expect);
  }
}

TEST(SrimRealFiles, DeuteronsWithTheProtonFileOfMethaneAreRescaled) {
  if (!have_shared()) GTEST_SKIP() << "no " << shared_dir();
  TempFolder dir;
  const std::string file = shared_dir() + "H_in_CH4gas_SRIM2008_1.1eV-10GeV_km.txt";
  Reader p(dir, 1, 1.008, 6, 12.011);
  const SrimTable proton = p.read(file, 3.8175E-04);
  Reader d(dir, 1, 2.014, 6, 12.011);
  d.mat.Zeff = 0.8 * 1 + 0.2 * 6;  // H 80 %, C 20 %
  d.mat.Aeff = 0.8 * 1.008 + 0.2 * 12.011;
  const SrimTable deuteron = d.read(file, 3.8175E-04);
  EXPECT_EQ(deuteron.N, proton.N);
  EXPECT_EQ(deuteron.E, proton.E);
  EXPECT_EQ(deuteron.R, proton.R);
  expect_velocity_scaling(proton, deuteron, 1.008 / 2.014);
  for (int n = 1; n < proton.N; ++n) {
    const double ratio = SNUC_REDUCED(1, d.mat.Zeff, 2.014, d.mat.Aeff, proton.E[n]) /
                         SNUC_REDUCED(1, d.mat.Zeff, 1.008, d.mat.Aeff, proton.E[n]);
    EXPECT_NEAR(deuteron.SN[n], proton.SN[n] * ratio, 1e-14 * deuteron.SN[n]);
  }
  ASSERT_TRUE(d.files.renorm.is_open());
  d.files.renorm.close();
  const std::vector<std::string> l = split(dir.read("renorm.sto"));
  ASSERT_EQ(l.size(), 8u + 261u);
  EXPECT_EQ(l[0], " Incident ion    1.0    2.01");
  EXPECT_EQ(l[1], " SRIM data for   1.0    1.01");
  EXPECT_EQ(l[2], std::string(25, ' ') + " Target   2.0    3.21");
}

struct RealRefusal {
  const char* file;
  double Z, A, rho;
  std::vector<std::string> lines;
};

TEST(SrimRealFiles, RefusedFilesStopWithTheirReason) {
  if (!have_shared()) GTEST_SKIP() << "no " << shared_dir();
  const std::vector<std::string> units = {" Units of stopping power must be MeV/mg/cm2 !"};
  const std::vector<std::string> no_density = {"-------  End of SRIM output file ------",
                                               "  Phrase \"Target density\" is not found"};
  const std::vector<std::string> from_10keV = srim_data(" The first energy  1.00000E-02 MeV   is too high !");
  const std::vector<std::string> from_1keV = srim_data(" The first energy  9.99999E-04 MeV   is too high !");
  const std::vector<RealRefusal> cases = {
      // Tables that do not span 1 eV .. 5148 MeV.
      {"C_in_CsI_SRIM2008_1.1eV-1GeV.txt", 6, 12, 4.51,
       srim_data(" The last energy   1000.0     MeV   is too low !")},
      {"H_in_Al_SRIM2013_999eV-10GeV.txt", 1, 1.008, 2.702, from_1keV},
      {"Pt196_in_Pt196_SRIM2013_999eV-1GeV.txt", 78, 195.965, 21.45, from_1keV},
      {"H_in_CD2_SRIM2013_10keV-10GeV.txt", 1, 1.008, 0.9, from_10keV},
      {"Ac229_in_CD2_SRIM2013_comma_10keV-10GeV.txt", 89, 229, 0.93, from_10keV},
      {"Ce146_in_CD2_SRIM2013_10keV-20GeV.txt", 58, 146, 0.93, from_10keV},
      {"Ni60_in_Ni60_SRIM2013_10keV-100GeV.txt", 28, 60, 8.8955, from_10keV},
      {"Mo92_in_Mo92_SRIM2013_10keV-10GeV.txt", 42, 92, 10.206, from_10keV},
      {"Sm140_in_Pb208_SRIM2013_comma_10keV-1GeV.txt", 62, 140, 11.344, from_10keV},
      {"H_in_Propanediol_SRwindow2013.txt", 1, 1.008, 1.0597, from_10keV},
      {"Fe62_in_Hegas_SRIM2013_100keV-10GeV.txt", 26, 62, 2.0e-4,
       srim_data(" The first energy  0.10000     MeV   is too high !")},
      {"Ar_in_Pt_SRIM2013_single_row.txt", 18, 38, 21.45,
       srim_data(" The first energy   161.66     MeV   is too high !")},
      // Stopping in other units.
      {"Pb_in_Hegas_SRIM2013_MeVmm_10keV-16GeV.txt", 82, 207.977, 1.7518e-4, units},
      {"H_in_D2gas_SRIM2013_comma_MeVmm_km.txt", 1, 1.008, 1.4874e-4, units},
      {"H_in_D2CF4gas_SRIM2013_MeVmm_km.txt", 1, 1.008, 4.4807e-4, units},
      {"Mg24_in_Au_SRIM2013_comma_MeVmm.txt", 12, 23.985, 19.311, units},
      {"p_in_Si_SRIM2013_keVmicron_1.1eV-1GeV.txt", 1, 1.008, 2.3212, units},
      {"p_in_W_SRIM2013_keVmicron.txt", 1, 1.008, 19.35, units},
      {"He_in_Mg_SRIM2013_eV_per_1E15atoms.txt", 2, 4.003, 1.7366, units},
      {"He_in_Mg_SRIM2013_keV_per_ugcm2.txt", 2, 4.003, 1.7366, units},
      // SR Module output: " Density =" in place of "Target Density =".
      {"H_in_Propanediol_SRModule2012.txt", 1, 1.008, 1.0597, no_density},
      {"Xe_in_SiC_SRModule2012_1keV-1.2GeV.txt", 54, 131.293, 3.21, no_density},
      // SR Module energy list: its ion line has no charge in brackets.
      {"H_in_Au_SRModule_energylist_MeVmm.txt", 1, 1.008, 19.3, {" Subr. ZIEION   Symbol \"[\" not found !"}},
  };
  for (const RealRefusal& c : cases) {
    SCOPED_TRACE(c.file);
    TempFolder dir;
    Reader r(dir, c.Z, c.A);
    expect_stop(r.refusal(shared_dir() + c.file, c.rho), c.lines);
    EXPECT_EQ(r.out.str(), "");  // the densities agree: no warning
  }
}

// ----------------------------------------------------------------- fixtures

TEST(SrimFixture, EveryUnitOfTheFileConvertsToMeVAndCentimetres) {
  TempFolder dir;
  Reader r(dir, 1, 1.008);
  const SrimTable t = r.read(fixture("H_in_Fe.txt"), rho_Fe);
  expect_zero_entry_and_sizes(t);
  ASSERT_EQ(t.N, 13);  // 12 rows and the zero entry
  const double rho = rho_Fe;
  struct Row {
    double E, STOT, SN, R;
  };
  const std::vector<Row> rows = {
      {0, 0, 0, 0},
      {1.1 * f_eV, (1.010E-03 + 9.100E-03) * 1000 * rho, 9.100E-03 * 1000 * rho, 12 * f_A},
      {2 * f_eV, (1.360E-03 + 1.100E-02) * 1000 * rho, 1.100E-02 * 1000 * rho, 19 * f_A},
      {2.49999 * f_eV, (1.520E-03 + 1.190E-02) * 1000 * rho, 1.190E-02 * 1000 * rho, 22 * f_A},
      {10 * f_eV, (3.050E-03 + 1.720E-02) * 1000 * rho, 1.720E-02 * 1000 * rho, 62 * f_A},
      {100 * f_eV, (9.640E-03 + 1.650E-02) * 1000 * rho, 1.650E-02 * 1000 * rho, 401 * f_A},
      {10 * f_keV, (1.200E-01 + 6.250E-03) * 1000 * rho, 6.250E-03 * 1000 * rho, 1012 * f_A},
      {500 * f_keV, (2.050E-01 + 3.000E-04) * 1000 * rho, 3.000E-04 * 1000 * rho, 2.88 * f_um},
      {5.0, (6.420E-02 + 4.500E-05) * 1000 * rho, 4.500E-05 * 1000 * rho, 77.10 * f_um},
      {50.0, (1.050E-02 + 5.500E-06) * 1000 * rho, 5.500E-06 * 1000 * rho, 4.37 * f_mm},
      {500.0, (2.300E-03 + 8.000E-07) * 1000 * rho, 8.000E-07 * 1000 * rho, 26.50},
      {2000.0, (1.700E-03 + 2.500E-07) * 1000 * rho, 2.500E-07 * 1000 * rho, 2.35 * 100},
      {10000.0, (1.550E-03 + 6.000E-08) * 1000 * rho, 6.000E-08 * 1000 * rho, 13.10 * 100},
  };
  for (int n = 0; n < t.N; ++n) {
    SCOPED_TRACE(n);
    EXPECT_DOUBLE_EQ(t.E[n], rows[n].E);
    EXPECT_DOUBLE_EQ(t.STOT[n], rows[n].STOT);
    EXPECT_DOUBLE_EQ(t.SN[n], rows[n].SN);
    EXPECT_DOUBLE_EQ(t.R[n], rows[n].R);
  }
  EXPECT_EQ(r.out.str(), "");
  EXPECT_FALSE(dir.exists("renorm.sto"));
}

// The units are columns 9-11 and 44-45 exactly as written; anything else
// stops the run. Each energy is 10 keV in its unit, so that the energies
// still increase from row to row.
TEST(SrimFixture, UnitsAreTakenFromTheirColumnsExactly) {
  struct Case {
    std::string e, e_unit, range, r_unit;
    double e_factor, r_factor;  // 0: the unit is refused
  };
  // The range is 1012 A in each unit, so that the ranges still rise.
  const std::vector<Case> cases = {
      {"10000.0", "eV ", "1012", "A ", f_eV, f_A},        {"10.00", "keV", "0.1012", "um", f_keV, f_um},
      {"0.01000", "MeV", "1.012E-4", "mm", 1.0, f_mm},    {"1.00E-5", "GeV", "1.012E-5", "cm", 1000.0, 1.0},
      {"0.01000", "MeV", "1.012E-7", "m ", 1.0, 100.0},   {"0.01000", "MeV", "1.01E-10", "km", 1.0, 1e5},
      {"10.00", "ev ", "1012", "mm", 0, 0},               {"10.00", "KEV", "1012", "mm", 0, 0},
      {"10.00", " eV", "1012", "mm", 0, 0},               {"10.00", "TeV", "1012", "mm", 0, 0},
      {"10.00", "   ", "1012", "mm", 0, 0},               {"0.01000", "MeV", "1012", "Km", 1.0, 0},
      {"0.01000", "MeV", "1012", " m", 1.0, 0},           {"0.01000", "MeV", "1012", "nm", 1.0, 0},
      {"0.01000", "MeV", "1012", "A.", 1.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.e_unit + "\" \"" + c.r_unit + "\"");
    TempFolder dir;
    Fixture f;
    const std::size_t k = f.first_row() + 5;  // the 10 keV row
    f.lines[k] = row(c.e, c.e_unit, "1.200E-01", "6.250E-03", c.range, c.r_unit);
    Reader r(dir, 1, 1.008);
    const std::string name = write_file(dir, "units.txt", f.lines);
    if (c.e_factor == 0) {
      expect_stop(r.refusal(name, rho_Fe), check_lines(" ev?", "  11111"), ENTER);
    } else if (c.r_factor == 0) {
      expect_stop(r.refusal(name, rho_Fe), check_lines(" um?", "  11111"), ENTER);
    } else {
      const SrimTable t = r.read(name, rho_Fe);
      EXPECT_EQ(t.E[6], std::stod(c.e) * c.e_factor);
      EXPECT_EQ(t.R[6], std::stod(c.range) * c.r_factor);
    }
  }
}

TEST(SrimFixture, DecimalCommasReadAsPoints) {
  TempFolder dir;
  Reader points(dir, 1, 1.008), commas(dir, 1, 1.008);
  expect_same_table(commas.read(fixture("H_in_Fe_comma.txt"), rho_Fe),
                    points.read(fixture("H_in_Fe.txt"), rho_Fe));
  EXPECT_EQ(commas.out.str(), "");  // "7,8658E+00" is the density of the input

  // The mass "1,008" is read as 1.008: a deuteron rescales both files alike.
  Reader d_points(dir, 1, 2.014), d_commas(dir, 1, 2.014);
  d_points.read(fixture("H_in_Fe.txt"), rho_Fe);
  d_points.files.renorm.close();
  const std::string from_points = dir.read("renorm.sto");
  d_commas.read(fixture("H_in_Fe_comma.txt"), rho_Fe);
  d_commas.files.renorm.close();
  EXPECT_EQ(dir.read("renorm.sto"), from_points);
  EXPECT_EQ(split(from_points).at(1), " SRIM data for   1.0    1.01");
}

TEST(SrimFixture, MarkerPhrasesAreFoundInAnyLetterCase) {
  TempFolder dir;
  Reader base(dir, 1, 1.008);
  const SrimTable expected = base.read(fixture("H_in_Fe.txt"), rho_Fe);
  const std::vector<std::string> phrases = {
      "Ion =", "Target Density =", "Stopping Units =  MeV / (mg/cm2)", "Energy", "Elec.", "Nuclear"};
  for (bool capitals : {true, false}) {
    SCOPED_TRACE(capitals ? "capitals" : "small letters");
    Fixture f;
    for (const std::string& p : phrases) {
      std::string q = p;
      for (char& c : q) c = static_cast<char>(capitals ? std::toupper(c) : std::tolower(c));
      f.replace(p, q);
      EXPECT_TRUE(f.contains(q)) << q;
    }
    Reader r(dir, 1, 1.008);
    expect_same_table(r.read(write_file(dir, "case.txt", f.lines), rho_Fe), expected);
  }
}

TEST(SrimFixture, FirstEnergyMayNotExceedTwoElectronvolts) {
  struct Case {
    std::string e;
    std::vector<std::string> refusal;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"1", {}},
      {"1.1", {}},
      {"2", {}},  // 2 * 1e-6 in single precision is exactly the limit
      {"2.00001", srim_data(" The first energy  2.00001E-06 MeV   is too high !")},
      {"10", srim_data(" The first energy  1.00000E-05 MeV   is too high !")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.e + " eV");
    TempFolder dir;
    Fixture f;
    // The case's row in place of the four rows up to 10 eV: the next one is
    // at 100 eV.
    const std::size_t k = f.first_row();
    f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(k + 1),
                  f.lines.begin() + static_cast<std::ptrdiff_t>(k + 4));
    f.lines[k] = row(c.e, "eV ", "1.010E-03", "9.100E-03", "12", "A ");
    const std::string name = write_file(dir, "first.txt", f.lines);
    Reader r(dir, 1, 1.008);
    if (c.refusal.empty()) {
      EXPECT_EQ(r.read(name, rho_Fe).E[1], std::stod(c.e) * f_eV);
    } else {
      expect_stop(r.refusal(name, rho_Fe), c.refusal);
    }
  }
}

// The table must end within 1 % of Tlim = 5200 MeV; a gap of exactly 1 %
// (5148 MeV) passes.
TEST(SrimFixture, LastEnergyMustComeWithinOnePercentOfTheHighestInitialEnergy) {
  struct Case {
    std::string e, unit;
    std::vector<std::string> refusal;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"10.00", "GeV", {}},
      {"5200.00", "MeV", {}},
      {"5.15", "GeV", {}},
      {"5148.01", "MeV", {}},
      {"5148.00", "MeV", {}},
      {"5.148", "GeV", {}},
      {"5147.90", "MeV", srim_data(" The last energy   5147.9     MeV   is too low !")},
      {"5000.00", "MeV", srim_data(" The last energy   5000.0     MeV   is too low !")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.e + " " + c.unit);
    TempFolder dir;
    Fixture f;
    f.lines[f.last_row()] = row(c.e, c.unit, "1.550E-03", "6.000E-08", "13.10", "m ");
    const std::string name = write_file(dir, "last.txt", f.lines);
    Reader r(dir, 1, 1.008);
    if (c.refusal.empty()) {
      EXPECT_EQ(r.read(name, rho_Fe).N, 13);
    } else {
      expect_stop(r.refusal(name, rho_Fe), c.refusal);
    }
  }
}

TEST(SrimFixture, BrokenFilesStopWithTheirMessage) {
  struct Case {
    const char* what;
    void (*edit)(Fixture&);
    std::vector<std::string> lines;
    std::string prompt = PRESS;
  };
  const std::string eof = "-------  End of SRIM output file ------";
  const std::vector<Case> cases = {
      // Without its ion line the first line holding "ion =" is the composition
      // head (" ======= Target  Composition ========").
      {"no ion line",
       [](Fixture& f) { f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(f.line_of("Ion ="))); },
       {" Subr. ZIEION   Symbol \"[\" not found !"}},
      {"not a SRIM file",
       [](Fixture& f) {
         f.lines = {" My own stopping table", "   1.1 eV   1.0E-03", ""};
       },
       {"------- End of SRIM output file ------", "  Phrase \"Ion =\" is not found"}},
      {"ion line after the density line",
       [](Fixture& f) { std::swap(f.lines[f.line_of("Ion =")], f.lines[f.line_of("Target Density =")]); },
       {eof, "  Phrase \"Target density\" is not found"}},
      {"ion charge of three digits",
       [](Fixture& f) { f.replace("[1]", "[100]"); },
       {" Subr. ZIEION    Error:   i2-i1=           4"}},
      {"density unreadable",
       [](Fixture& f) { f.replace("7.8658E+00 g/cm3", "seven g/cm3"); },
       {"-----Subroutine DEDX_ZIEGLER_READ ------", "  Error by reading  target density"}},
      {"density missing",
       [](Fixture& f) { f.lines[f.line_of("Target Density =")] = " Target Density ="; },
       {"-----Subroutine DEDX_ZIEGLER_READ ------", "  Error by reading  target density"}},
      {"no units line",
       [](Fixture& f) { f.replace("Stopping Units =", "Stopping in"); },
       {eof, "  Phrase \"Stopping units\" is not found"}},
      {"units MeV / mm",
       [](Fixture& f) { f.replace("MeV / (mg/cm2) ", "MeV / mm       "); },
       {" Units of stopping power must be MeV/mg/cm2 !"}},
      {"units without blanks",
       [](Fixture& f) { f.replace("MeV / (mg/cm2) ", "MeV/(mg/cm2) "); },
       {" Units of stopping power must be MeV/mg/cm2 !"}},
      {"no table head",
       [](Fixture& f) { f.replace("Nuclear", "Nucl.  "); },
       {eof, " Line with \"Energy\"  \"Elec.\"  \"Nuclear\" is not found"}},
      {"table not closed",
       [](Fixture& f) {
         f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(f.closing()), f.lines.end());
       },
       {eof, "  The stopping table has no closing line (\"-------\" in columns 3-9)"}},
      {"table without rows", [](Fixture& f) { f.set_rows({}); },
       srim_data(" The last energy   0.0000     MeV   is too low !")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    Fixture f;
    c.edit(f);
    Reader r(dir, 1, 1.008);
    expect_stop(r.refusal(write_file(dir, "broken.txt", f.lines), rho_Fe), c.lines, c.prompt);
  }
}

std::string rtrim(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }

// A blank stopping field is refused (below); a blank range reads as zero.
// What the file says of the ion and of its stopping must be physics: a mass
// that is no mass or not the species', a stopping beyond any matter's.
TEST(SrimFixture, AMassOrAStoppingNoIonHasIsRefused) {
  struct Case {
    const char* what;
    std::string from, to;
    std::string last_line;   // the last line of the message
  };
  const std::string mass_tail = "  of the species' mass (the tables of another isotope are rescaled to it)";
  const Case cases[] = {
      {"a negative mass", "Mass = 1.008 amu", "Mass = -4.0026 amu", mass_tail},
      {"a mass beyond any", "Mass = 1.008 amu", "Mass = 1e308 amu", mass_tail},
      {"another element's mass", "Mass = 1.008 amu", "Mass = 55.85 amu", mass_tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    Fixture f;
    ASSERT_TRUE(f.contains(c.from));
    f.replace(c.from, c.to);
    Reader r(dir, 1, 1.008);
    const FatalStop stop = r.refusal(write_file(dir, "mass.txt", f.lines), rho_Fe);
    ASSERT_FALSE(stop.lines.empty());
    EXPECT_EQ(stop.lines.back(), c.last_line);
  }
  // A stopping of 1e307, or far below it still beyond any matter's.
  for (const char* huge : {"1.000E+307", "9.999E+99 ", "2.000E+03 "}) {
    SCOPED_TRACE(huge);
    TempFolder dir;
    Fixture f;
    f.lines[f.first_row() + 5] = row("10.00", "keV", huge, "6.250E-03", "1012", "um");
    Reader r(dir, 1, 1.008);
    const FatalStop stop = r.refusal(write_file(dir, "huge.txt", f.lines), rho_Fe);
    ASSERT_FALSE(stop.lines.empty());
    EXPECT_NE(stop.lines.back().find("is beyond that of any ion in any matter (at most 1000 is taken)"),
              std::string::npos)
        << stop.lines.back();
  }
}

TEST(SrimFixture, RealFieldsTakeExponentsIntegersAndBlanksAsFortranDoes) {
  TempFolder dir;
  Fixture f;
  f.lines[f.first_row()] = row("1.1", "eV ", "1.010D-03", "91E-4", "1.2E+01", "A ");
  f.lines[f.first_row() + 1] = row("2", "eV ", "1.360E-03", "11E-3", "13", "A ");
  Reader r(dir, 1, 1.008);
  const SrimTable t = r.read(write_file(dir, "fields.txt", f.lines), rho_Fe);
  EXPECT_DOUBLE_EQ(t.STOT[1], (1.010E-03 + 91E-4) * 1000 * rho_Fe);
  EXPECT_DOUBLE_EQ(t.SN[1], 91E-4 * 1000 * rho_Fe);
  EXPECT_EQ(t.R[1], 12 * f_A);
  EXPECT_DOUBLE_EQ(t.SN[2], 11E-3 * 1000 * rho_Fe);
  EXPECT_EQ(t.R[2], 13 * f_A);
  // A blank range reads as zero, which no range is: refused, as a blank
  // stopping field is (a table of zero ranges gives all-zero profiles).
  f.lines[f.first_row() + 1] = row("2", "eV ", "1.360E-03", "11E-3", "", "A ");
  const FatalStop stop = r.refusal(write_file(dir, "blank.txt", f.lines), rho_Fe);
  EXPECT_EQ(stop.lines.back(), "  the range of the row must be above zero");
}

TEST(SrimFixture, RowsThatDoNotFitTheColumnsAreShownInTheMessage) {
  struct Case {
    std::string row, field;
  };
  const std::vector<Case> cases = {
      {row("1.1", "eV ", "1.0x0E-03", "9.100E-03", "12", "A "),
       "  Columns 12-23 (electronic stopping) must hold a number, not \"   1.0x0E-03\""},
      {row("", "eV ", "1.010E-03", "9.100E-03", "12", "A "),
       "  Columns 1-7 (energy) must hold a number, not \"       \""},
      // Shifted by two columns, the stopping loses the digits of its exponent.
      {"    1.1 eV      1.010E-03  9.100E-03      12 A",
       "  Columns 12-23 (electronic stopping) must hold a number, not \"     1.010E-\""},
      {"    1.1 eV    1.010E-03  9.100E-03  12.0 A A",
       "  Columns 35-42 (projected range) must hold a number, not \"  12.0 A\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    TempFolder dir;
    Fixture f;
    const std::size_t k = f.first_row();
    f.lines[k] = c.row;
    Reader r(dir, 1, 1.008);
    r.opt.STOPFILE[1] = "bad_row.txt";
    expect_stop(r.refusal(write_file(dir, "bad_row.txt", f.lines), rho_Fe),
                {"-----Subroutine DEDX_ZIEGLER_READ ------",
                 "  Error by reading  line " + std::to_string(k + 1) +
                     " of the SRIM file bad_row.txt, a row of the stopping table:",
                 rtrim(c.row), "....+....1....+....2....+....3....+....4....+", c.field});
  }
}

TEST(SrimFixture, FileForAnotherElementIsRefused) {
  TempFolder dir;
  Reader r(dir, 2, 4.0026);
  expect_stop(r.refusal(fixture("H_in_Fe.txt"), rho_Fe),
              {" SRIM data failure !!!", " Current incident ion is   2.0    4.00", "                    BUT",
               " SRIM data are prepared for   1.0    1.01"},
              PRESS_ELEMENT);
}

TEST(SrimFixture, DensityOtherThanTheInputWarnsAndTheFileDensityIsUsed) {
  TempFolder dir;
  Reader r(dir, 1, 1.008, 26, 55.85, "\nnext\n");
  const SrimTable t = r.read(fixture("H_in_Fe.txt"), 7.0);
  EXPECT_EQ(r.out.str(),
            "   W A R N I N G !\n"
            " for   1   1 RO(input)=  7.0000     BUT  Ziegler(RO)=  7.8658    \n"
            " The last one will be used to recover dEdx\n"
            "                   press any key to continue\n");
  std::string rest;
  std::getline(r.keys, rest);
  EXPECT_EQ(rest, "next");  // it waited for one line
  EXPECT_DOUBLE_EQ(t.STOT[1], (1.010E-03 + 9.100E-03) * 1000 * 7.8658);
}

// The densities agree when they differ by less than 1e-4 of the larger one,
// gases as well as solids; in whole mg/cm3 every gas density would be 0.
TEST(SrimFixture, DensitiesOfSolidsAndGasesAreComparedRelatively) {
  struct Case {
    std::string in_file;
    double rho_file, rho_in;
    bool warns;
  };
  const std::vector<Case> cases = {
      {"7.8658E+00", 7.8658, 7.8655, false},       {"7.8658E+00", 7.8658, 7.8648, true},
      {"7.8658E+00", 7.8658, 7.0, true},           {"3.8175E-04", 3.8175e-4, 3.8175e-4, false},
      {"3.8175E-04", 3.8175e-4, 3.8172e-4, false}, {"3.8175E-04", 3.8175e-4, 3.8170e-4, true},
      {"1,7518E-04", 1.7518e-4, 1.4874e-4, true},  {"1.4874E-04", 1.4874e-4, 1.7518e-4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in_file + " in the file, " + std::to_string(c.rho_in) + " in the input");
    TempFolder dir;
    Fixture f;
    f.replace("7.8658E+00 g/cm3", c.in_file + " g/cm3");
    Reader r(dir, 1, 1.008);
    const SrimTable t = r.read(write_file(dir, "density.txt", f.lines), c.rho_in);
    EXPECT_EQ(r.out.str().find("   W A R N I N G !\n") == 0, c.warns) << r.out.str();
    if (!c.warns) {
      EXPECT_EQ(r.out.str(), "");
    }
    EXPECT_DOUBLE_EQ(t.STOT[1], (1.010E-03 + 9.100E-03) * 1000 * c.rho_file);  // the file's density
  }
  TempFolder dir;
  Fixture f;
  f.replace("7.8658E+00 g/cm3", "1.7518E-04 g/cm3");
  Reader r(dir, 1, 1.008);
  r.read(write_file(dir, "gas.txt", f.lines), 1.4874e-4);
  EXPECT_EQ(r.out.str(),
            "   W A R N I N G !\n"
            " for   1   1 RO(input)= 0.14874E-03 BUT  Ziegler(RO)= 0.17518E-03\n"
            " The last one will be used to recover dEdx\n"
            "                   press any key to continue\n");
}

// ------------------------------------------------- values no table can mean

// The lines of a refused row: the row under its ruler, then the reason.
std::vector<std::string> row_stop(const Fixture& f, std::size_t k, const std::vector<std::string>& reason) {
  std::vector<std::string> l = {"-----Subroutine DEDX_ZIEGLER_READ ------",
                                "  Error in line " + std::to_string(k + 1) +
                                    " of the SRIM file table.txt, a row of the stopping table:",
                                rtrim(f.lines[k]), "....+....1....+....2....+....3....+....4....+"};
  l.insert(l.end(), reason.begin(), reason.end());
  return l;
}

// Rows 1..12 of the fixture are 1.1 eV, 2 eV, 2.49999 eV, 10 eV, 100 eV,
// 10 keV, 500 keV, 5 MeV, 50 MeV, 500 MeV, 2 GeV and 10 GeV.
TEST(SrimValues, EnergiesMustIncreaseFromRowToRow) {
  struct Case {
    const char* what;
    int n;  // the row replaced
    std::string e, unit;
    int refused;  // the row refused, 0: none
    std::string energy, before;
  };
  const std::vector<Case> cases = {
      {"a unit typo up", 7, "500.00", "MeV", 8, "\"5.00 MeV\"", "\"500.00 MeV\" of line "},
      {"a unit typo down", 6, "10.00", "eV ", 6, "\"10.00 eV\"", "\"100.00 eV\" of line "},
      {"the last row too low", 12, "10.00", "MeV", 12, "\"10.00 MeV\"", "\"2.00 GeV\" of line "},
      {"an energy repeated", 2, "1.10", "eV ", 2, "\"1.10 eV\"", "\"1.1 eV\" of line "},
      {"a first energy of zero", 1, "0.0", "eV ", 1, "\"0.0 eV\"", "zero"},
      {"a negative first energy", 1, "-1.1", "eV ", 1, "\"-1.1 eV\"", "zero"},
      {"increasing in another unit", 7, "0.50", "MeV", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    Fixture f;
    const std::size_t k = f.first_row() + static_cast<std::size_t>(c.n) - 1;
    // The row keeps its range, so that only its energy is wrong.
    std::string range = f.lines[k].substr(34, 8);
    range.erase(0, range.find_first_not_of(' '));
    f.lines[k] = row(c.e, c.unit, "1.000E-02", "1.000E-03", range, f.lines[k].substr(43, 2));
    Reader r(dir, 1, 1.008);
    r.opt.STOPFILE[1] = "table.txt";
    const std::string name = write_file(dir, "table.txt", f.lines);
    if (c.refused == 0) {
      EXPECT_EQ(r.read(name, rho_Fe).E[c.n], 0.5);
      continue;
    }
    const std::size_t bad = f.first_row() + static_cast<std::size_t>(c.refused) - 1;
    const std::string before = c.before == "zero" ? c.before : c.before + std::to_string(bad);
    expect_stop(r.refusal(name, rho_Fe),
                row_stop(f, bad,
                         {"  The energy " + c.energy + " is not above " + before + ":",
                          "  the energies of the table must increase from row to row"}));
  }
}

// A range unit written wrong in one row: the ranges fall at the row after
// it, or at it; in the last row, where nothing follows, the range rises
// faster than any ion's can. Rows as in the test above; row 8 is 5 MeV,
// 77.10 um, row 12 10 GeV, 13.10 m.
TEST(SrimValues, RangesMustRiseAsARangeCan) {
  struct Case {
    const char* what;
    int n;  // the row whose range is replaced
    std::string range, unit;
    int refused;  // the row refused, 0: none
    std::vector<std::string> reason;
  };
  const std::vector<Case> cases = {
      {"um for A in the middle", 6, "1012", "um", 7,
       {"  The range \"2.88 um\" is below \"1012 um\" of line 0:",
        "  the ranges of the table must not fall from row to row (is a unit written wrong?)"}},
      {"A for um in the middle", 8, "77.10", "A ", 8,
       {"  The range \"77.10 A\" is below \"2.88 um\" of line 0:",
        "  the ranges of the table must not fall from row to row (is a unit written wrong?)"}},
      {"km for m in the last row", 12, "13.10", "km", 12,
       {"  The range \"13.10 km\" is more than 3 times the square of the energies' ratio above \"2.35 m\" of "
        "line 0:",
        "  no ion's range grows that fast with its energy (is a unit written wrong?)"}},
      {"the same range twice", 7, "77.10", "um", 0, {}},
      {"a range rising fast but as a range can", 12, "0.05", "km", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    Fixture f;
    const std::size_t k = f.first_row() + static_cast<std::size_t>(c.n) - 1;
    const std::string& l = f.lines[k];
    f.lines[k] = l.substr(0, 34) + std::string(8 - c.range.size(), ' ') + c.range + " " + c.unit + l.substr(45);
    Reader r(dir, 1, 1.008);
    r.opt.STOPFILE[1] = "table.txt";
    const std::string name = write_file(dir, "table.txt", f.lines);
    if (c.refused == 0) {
      TempFolder dir0;
      Reader r0(dir0, 1, 1.008);
      EXPECT_EQ(r.read(name, rho_Fe).N, r0.read(fixture("H_in_Fe.txt"), rho_Fe).N);
      continue;
    }
    const std::size_t bad = f.first_row() + static_cast<std::size_t>(c.refused) - 1;
    std::vector<std::string> reason = c.reason;
    // "of line 0": the line of the row before the refused one.
    const std::size_t at = reason[0].rfind("of line 0");
    reason[0].replace(at, 9, "of line " + std::to_string(bad));
    expect_stop(r.refusal(name, rho_Fe), row_stop(f, bad, reason));
  }
}

TEST(SrimValues, StoppingMustBePositiveOrForTheNuclearPartZero) {
  struct Case {
    const char* what;
    std::string se, sn;
    std::string reason;  // empty: accepted
  };
  const std::string se_cols = "  Columns 12-23 (electronic stopping) must hold a positive number, not ";
  const std::string sn_cols = "  Columns 24-34 (nuclear stopping) must hold zero or a positive number, not ";
  const std::vector<Case> cases = {
      {"zero electronic stopping", "0.000E+00", "6.250E-03", se_cols + "\"   0.000E+00\""},
      {"negative electronic stopping", "-1.200E-01", "6.250E-03", se_cols + "\"  -1.200E-01\""},
      {"blank electronic stopping", "", "6.250E-03", se_cols + "\"            \""},
      {"negative nuclear stopping", "1.200E-01", "-6.250E-03", sn_cols + "\" -6.250E-03\""},
      {"blank nuclear stopping", "1.200E-01", "", sn_cols + "\"           \""},
      {"tiny values", "1.0E-30", "1.0E-30", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    Fixture f;
    const std::size_t k = f.first_row() + 5;  // the 10 keV row
    f.lines[k] = row("10.00", "keV", c.se, c.sn, "1012", "A ");
    Reader r(dir, 1, 1.008);
    r.opt.STOPFILE[1] = "table.txt";
    const std::string name = write_file(dir, "table.txt", f.lines);
    if (c.reason.empty()) {
      EXPECT_EQ(r.read(name, rho_Fe).SN[6], 1.0E-30 * 1000 * rho_Fe);
    } else {
      expect_stop(r.refusal(name, rho_Fe), row_stop(f, k, {c.reason}));
    }
  }
}

// A table made from a stopping model without nuclear stopping at high
// energy (spar_to_srim writes such tables) ends in zeros; a zero between
// positive values is refused.
TEST(SrimValues, NuclearStoppingMayBeZeroOnlyToTheEndOfTheTable) {
  TempFolder dir;
  Fixture tail;
  for (const char* sn : {"8.000E-07", "2.500E-07", "6.000E-08"}) tail.replace(sn, "0.000E+00");  // rows 10-12
  Reader r(dir, 1, 1.008);
  const SrimTable t = r.read(write_file(dir, "tail.txt", tail.lines), rho_Fe);
  EXPECT_EQ(t.SN[10], 0.0);
  EXPECT_EQ(t.SN[12], 0.0);
  EXPECT_DOUBLE_EQ(t.STOT[12], 1.550E-03 * 1000 * rho_Fe);

  Fixture hole;
  hole.replace("8.000E-07", "0.000E+00");  // row 10, with 2 GeV and 10 GeV after it
  Reader h(dir, 1, 1.008);
  h.opt.STOPFILE[1] = "table.txt";
  const std::size_t k = hole.first_row() + 9;
  expect_stop(h.refusal(write_file(dir, "table.txt", hole.lines), rho_Fe),
              row_stop(hole, k,
                       {"  Columns 24-34 (nuclear stopping) hold zero, but line " + std::to_string(k + 2) +
                            " holds \"  2.500E-07\":",
                        "  the nuclear stopping may be zero only from some row to the end of the table"}));
}

TEST(SrimValues, DensityMustBeThatOfATarget) {
  struct Case {
    std::string density;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"0.0000E+00", true},  {"0", true},           {"-7.8658E+00", true},
      {"7.8658E+03", true},  {"7.8658E-30", true},  {"3.0001E+01", true},
      {"3.0000E+01", false}, {"1.0000E-10", false}, {"2,2590E+01", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.density);
    TempFolder dir;
    Fixture f;
    f.replace("7.8658E+00 g/cm3", c.density + " g/cm3");
    const std::size_t k = f.line_of("Target Density =");
    Reader r(dir, 1, 1.008, 26, 55.85, "\n");
    r.opt.STOPFILE[1] = "table.txt";
    const std::string name = write_file(dir, "table.txt", f.lines);
    if (!c.refused) {
      r.read(name, rho_Fe);  // with the warning that the densities differ
      EXPECT_NE(r.out.str().find("W A R N I N G"), std::string::npos);
      continue;
    }
    expect_stop(
        r.refusal(name, rho_Fe),
        {"-----Subroutine DEDX_ZIEGLER_READ ------",
         "  Error in line " + std::to_string(k + 1) + " of the SRIM file table.txt, the target density:",
         rtrim(f.lines[k]),
         "  The target density must be at least 1E-10 and at most 30 g/cm3, not \"" + c.density + "\""});
    EXPECT_EQ(r.out.str(), "");  // refused before any comparison with the input
  }
}

// Without the row of dashes under the head the first row of the table would
// be passed over in its place.
TEST(SrimValues, TableHeadMustBeFollowedByItsRowOfDashes) {
  struct Case {
    const char* what;
    void (*edit)(Fixture&, std::size_t dashes);
    bool refused;
  };
  const std::vector<Case> cases = {
      {"dashes missing",
       [](Fixture& f, std::size_t d) { f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(d)); },
       true},
      {"an empty line in their place", [](Fixture& f, std::size_t d) { f.lines[d] = ""; }, true},
      {"a line of text in their place", [](Fixture& f, std::size_t d) { f.lines[d] = "  -- rows follow --"; },
       true},
      {"other blanks between the dashes",
       [](Fixture& f, std::size_t d) { f.lines[d] = "-----------  ----------  ---------- ----------   "; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    Fixture f;
    const std::size_t d = f.first_row() - 1;
    c.edit(f, d);
    Reader r(dir, 1, 1.008);
    r.opt.STOPFILE[1] = "table.txt";
    const std::string name = write_file(dir, "table.txt", f.lines);
    if (!c.refused) {
      EXPECT_EQ(r.read(name, rho_Fe).N, 13);
      continue;
    }
    expect_stop(
        r.refusal(name, rho_Fe),
        {"-----Subroutine DEDX_ZIEGLER_READ ------",
         "  Error in line " + std::to_string(d + 1) +
             " of the SRIM file table.txt, the line under the table head:",
         rtrim(f.lines[d]),
         "  The table head must be followed by its row of dashes (\"-\" and blanks only), then the rows"});
  }
}

// Rows of a long table: energies from 1.1 eV up, 1000 to a decade.
std::vector<std::string> many_rows(int count) {
  std::vector<std::string> rows;
  const char* units[] = {"eV ", "keV", "MeV", "GeV"};
  for (int i = 0; i < count; ++i) {
    const double e_eV = 1.1 * std::pow(10.0, i / 140.0);
    int u = std::min(3, static_cast<int>(std::floor(std::log10(e_eV) / 3)));
    char value[16];
    std::snprintf(value, sizeof value, "%7.3f", e_eV / std::pow(1000.0, u));
    rows.push_back(row(value, units[u], "1.000E-02", "1.000E-03", "12", "um"));
  }
  return rows;
}

TEST(SrimFixture, TableHoldsAtMost1501EntriesWithTheZeroEntry) {
  TempFolder dir;
  Fixture f;
  f.set_rows(many_rows(1500));
  Reader r(dir, 1, 1.008);
  const SrimTable t = r.read(write_file(dir, "long.txt", f.lines), rho_Fe);
  EXPECT_EQ(t.N, 1501);
  EXPECT_GT(t.E[1500], 5148.0);

  f.set_rows(many_rows(1501));
  expect_stop(Reader(dir, 1, 1.008).refusal(write_file(dir, "longer.txt", f.lines), rho_Fe),
              check_lines("DEDX", "   1501"), ENTER);
}

// ---------------------------------------------------------------- rescaling

std::vector<double> column_of(const std::vector<std::string>& rows, std::size_t first, std::size_t width) {
  std::vector<double> v{0.0};
  for (const std::string& r : rows) v.push_back(std::stod(r.substr(first, width)));
  return v;
}

// Parses one row of "renorm.sto" (the exponent letter is D).
std::vector<double> renorm_row(std::string text) {
  std::replace(text.begin(), text.end(), 'D', 'E');
  std::istringstream s(text);
  std::vector<double> v(3);
  s >> v[0] >> v[1] >> v[2];
  return v;
}

TEST(SrimRescaling, DeuteronWithAProtonFileTakesTheStoppingOfEqualVelocity) {
  TempFolder dir;
  Reader p(dir, 1, 1.008);
  const SrimTable proton = p.read(fixture("H_in_Fe.txt"), rho_Fe);
  Reader d(dir, 1, 2.014);
  const SrimTable deuteron = d.read(fixture("H_in_Fe.txt"), rho_Fe);
  EXPECT_EQ(p.out.str() + d.out.str(), "");
  ASSERT_EQ(deuteron.N, 13);
  EXPECT_EQ(deuteron.E, proton.E);
  EXPECT_EQ(deuteron.R, proton.R);
  // Below 2.2 eV (1.1 eV of a proton) the stopping follows the line through
  // the first two rows; above, the proton table at half the energy.
  expect_velocity_scaling(proton, deuteron, 1.008 / 2.014);
  for (int n = 1; n < proton.N; ++n) {
    const double ratio =
        SNUC_REDUCED(1, 26, 2.014, 55.85, proton.E[n]) / SNUC_REDUCED(1, 26, 1.008, 55.85, proton.E[n]);
    EXPECT_NEAR(deuteron.SN[n], proton.SN[n] * ratio, 1e-14 * deuteron.SN[n]);
    EXPECT_GT(ratio, 1.0);  // the heavier ion passes more energy to the nuclei
  }
  // Zero and negative values become 1e-5 MeV/cm, at E = 0 too.
  EXPECT_EQ(deuteron.SN[0], 1e-5);
  EXPECT_EQ(deuteron.STOT[0], 2e-5);

  d.files.renorm.close();
  const std::vector<std::string> l = split(dir.read("renorm.sto"));
  ASSERT_EQ(l.size(), 8u + 13u);
  const std::vector<std::string> head = {" Incident ion    1.0    2.01",
                                         " SRIM data for   1.0    1.01",
                                         std::string(25, ' ') + " Target  26.0   55.85",
                                         "",
                                         " Energy [MeV],   Stopping power [MeVcm2/mg]",
                                         "",
                                         "     E         dE/dx(elec)     dE/dx(nucl) ",
                                         std::string(44, '-')};
  EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 8), head);
  // E = 0: 1e-5 MeV/cm / (1000 * 7.8658 mg/cm3) = 1.2713e-9 MeV/(mg/cm2).
  EXPECT_EQ(l[8], " 0.0000D+00     1.271D-09       1.271D-09");
  // 10 keV: the proton at 5.005 keV, between 100 eV (9.640E-03) and 10 keV (1.200E-01).
  EXPECT_EQ(l[8 + 6].substr(0, 25), " 1.0000D-02     6.432D-02");
  // Every row in the file's own unit: the proton's electronic stopping of the
  // file at the scaled energy, and the rescaled nuclear stopping.
  Fixture f;
  const std::vector<std::string> rows(f.lines.begin() + static_cast<std::ptrdiff_t>(f.first_row()),
                                      f.lines.begin() + static_cast<std::ptrdiff_t>(f.closing()));
  const std::vector<double> se_file = column_of(rows, 11, 12);
  for (int n = 1; n < 13; ++n) {
    SCOPED_TRACE(n);
    const std::vector<double> v = renorm_row(l[8 + static_cast<std::size_t>(n)]);
    EXPECT_NEAR(v[0], proton.E[n], 5e-5 * proton.E[n]);
    const double se = linear(proton.E, se_file, proton.E[n] * 1.008 / 2.014);
    EXPECT_NEAR(v[1], se, 5e-4 * se);
    EXPECT_NEAR(v[2], deuteron.SN[n] / (1000 * rho_Fe), 5e-4 * v[2]);
  }
}

TEST(SrimRescaling, ProtiumWithADeuteriumFileExtendsTheTopOfTheTable) {
  TempFolder dir;
  Fixture f;
  f.replace("Mass = 1.008 amu", "Mass = 2.014 amu");  // SRIM names deuterium Hydrogen [1] too
  const std::string name = write_file(dir, "D_in_Fe.txt", f.lines);
  Reader d(dir, 1, 2.014);
  const SrimTable deuteron = d.read(name, rho_Fe);
  EXPECT_FALSE(d.files.renorm.is_open());
  Reader p(dir, 1, 1.008);
  const SrimTable proton = p.read(name, rho_Fe);
  EXPECT_EQ(proton.E, deuteron.E);
  // At 10 GeV the proton has the velocity of a 20 GeV deuteron: beyond the
  // table, on the line through its last two rows.
  expect_velocity_scaling(deuteron, proton, 2.014 / 1.008);
  EXPECT_TRUE(p.files.renorm.is_open());
}

TEST(SrimRescaling, MassesWithinOneAmuAreNotRescaled) {
  TempFolder dir;
  Reader exact(dir, 1, 1.008), near(dir, 1, 1.9);
  expect_same_table(near.read(fixture("H_in_Fe.txt"), rho_Fe), exact.read(fixture("H_in_Fe.txt"), rho_Fe));
  EXPECT_FALSE(near.files.renorm.is_open());
  EXPECT_FALSE(dir.exists("renorm.sto"));
}

TEST(SrimRescaling, EveryRescaledSpeciesAppendsItsBlock) {
  TempFolder dir;
  Reader r(dir, 1, 2.014, 1, 3.016);  // a deuteron into tritium, both read from the proton file
  r.mat.Z[2] = 6;
  r.mat.A[2] = 12.011;
  r.mat.NCOMP = 2;
  r.read(fixture("H_in_Fe.txt"), rho_Fe, 1);
  r.read(fixture("H_in_Fe.txt"), rho_Fe, 2);
  r.files.renorm.close();
  const std::vector<std::string> l = split(dir.read("renorm.sto"));
  ASSERT_EQ(l.size(), 2u * (8u + 13u));
  EXPECT_EQ(l[0], " Incident ion    1.0    2.01");
  EXPECT_EQ(l[21], " Incident ion    1.0    3.02");
}

TEST(SrimRescaling, ExtendedTableMayNotPass1501Entries) {
  TempFolder dir;
  Fixture f;
  f.set_rows(many_rows(1500));
  const std::string protons = write_file(dir, "long_H.txt", f.lines);
  f.replace("Mass = 1.008 amu", "Mass = 2.014 amu");
  const std::string deuterons = write_file(dir, "long_D.txt", f.lines);
  expect_stop(Reader(dir, 1, 2.014).refusal(protons, rho_Fe), check_lines("j :2", "   1501"), ENTER);
  expect_stop(Reader(dir, 1, 1.008).refusal(deuterons, rho_Fe), check_lines("j :1", "   1501"), ENTER);
}

}  // namespace
}  // namespace orba
