/*
 * Writes small synthetic pair files into a temporary run folder and checks how they are read, cut,
 * put on the energy grid or refused. Each test first calls setup(), then writes files under the
 * names that setup() stored, then calls read(), or stop_lines() when reading must end in a fatal
 * stop. The grid tests go on to GRID_TABLES, which works on what read() left in the shared run.
 * Because the columns are simple multiples of E, the expected table values follow directly from
 * the energy.
 */
#include "scattering/cross_section_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <source_location>
#include <sstream>

#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/run.h"
#include "common/sp.h"
#include "stopping/energy_grid.h"
#include "support/fatal_stop.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::TempFolder;

// A pair file in the layout of the cross-section files: line 1 with the
// pair, seven comment lines, then rows E, c2..c6 with c_j = j * E.
std::string pair_file(double Z1, double A1, double Z2, double A2, int rows, double Emax) {
  static const FortranFormat head(
      "(2F6.1,5X,2F6.1,'    Z1, A1 + Z2,A2  for Zeff,Aeff=',2F6.1,'      (7 lines:comments)')");
  static const FortranFormat row("(6G12.5)");
  // Zeff and Aeff repeat the target's Z2 and A2, as for a medium made of that element alone.
  std::string s = head({Z1, A1, Z2, A2, Z2, A2});
  for (int c = 0; c < 7; ++c) s += " comment\n";
  for (int r = 1; r <= rows; ++r) {
    // Energies are spaced evenly in the logarithm, from 1e-6 in row 1 to Emax in the last row.
    // With 60 rows, row 15 gets the exponent 14/59. At least two rows are needed, since one row
    // would make the divisor zero.
    const double E = 1e-6 * std::pow(Emax / 1e-6, (r - 1.0) / (rows - 1.0));
    // G12.5 keeps five significant digits, which is why the tests compare values read back with
    // relative tolerances of about 1e-4 and not exactly.
    s += row({E, 2 * E, 3 * E, 4 * E, 5 * E, 6 * E});
  }
  return s;
}

class StopTables : public ::testing::Test {
 protected:
  // Iron on iron, one component, SPAR mode; pair files as given, by their
  // names in the run folder dir_.
  void setup(int ncomp = 1) {
    // A new Run on each call lets a test call setup() again without tables left from the previous
    // case. The folder is not renewed, so files written earlier stay until they are overwritten.
    run_ = std::make_unique<orba::Run>(console_);
    MATERIAL& m = run_->mat;
    m.Z1 = 26;
    m.A1 = 55.85;
    m.NCOMP = ncomp;
    for (int i = 1; i <= ncomp; ++i) {
      m.Z[i] = 26;
      m.A[i] = 55.85;
    }
    // In this mode no SRIM file has to exist; a test that wants one looked for changes the mode
    // after setup().
    run_->opt.DEDX_MODE = StoppingSource::SPAR;
    // Row 1 is for the ion and row s + 1 for the recoil of component s, hence one row more than
    // columns. One component gives the names pair11 and pair21.
    run_->scat.SLFILE.resize(ncomp + 1, ncomp);
    for (int s = 1; s <= ncomp + 1; ++s) {
      for (int i = 1; i <= ncomp; ++i) run_->scat.SLFILE(s, i) = "pair" + std::to_string(s) + std::to_string(i);
    }
  }
  void read() {
    STOPTAB_SETUP(run_->opt, run_->mat, run_->stop, run_->scat, dir_.ws(), run_->files, console_);
  }
  // The lines of the stop that reading must end in; its prompt goes to prompt_.
  std::vector<std::string> stop_lines(std::source_location where = std::source_location::current()) {
    const FatalStop stop = testing::stop_of([&] { read(); }, "STOPTAB_SETUP", where);
    prompt_ = stop.prompt;
    return stop.lines;
  }

  TempFolder dir_;
  std::ostringstream out_;
  std::istringstream in_;
  // Members are constructed in the order of declaration, so the two streams must stay above the
  // console that is built on them.
  Console console_{out_, in_};
  std::unique_ptr<orba::Run> run_;
  std::string prompt_;
};

TEST_F(StopTables, PairTablesStartWithZeroAndLoseTheFirstFourteenRows) {
  setup();
  dir_.write("pair11", pair_file(26, 55.85, 26, 55.85, 60, 5200));
  dir_.write("pair21", pair_file(26, 55.85, 26, 55.85, 60, 5200));
  read();
  const SCATTAB& t = run_->scat;
  // The 46 rows left after the cut plus the zero entry in front give 47.
  EXPECT_EQ(t.NXS(1, 1), 60 - 14 + 1);
  EXPECT_EQ(t.XE(1, 1, 1), 0.0);
  EXPECT_EQ(t.XQ6(1, 1, 1), 0.0);
  // Entry 2 is the 15th data row.
  const double E15 = 1e-6 * std::pow(5200 / 1e-6, 14.0 / 59.0);
  EXPECT_NEAR(t.XE(1, 1, 2) / E15, 1.0, 1e-4);
  EXPECT_NEAR(t.XQ4(1, 1, 2) / t.XE(1, 1, 2), 4.0, 1e-4);

  GRID_TABLES(run_->opt, run_->mat, run_->stop, run_->scat, console_);
  // The files run to 5200 MeV, so every grid point up to NMAX lies inside the tables.
  EXPECT_EQ(run_->stop.NMAX, 9699);  // EGRID(9699) = 4988 MeV, EGRID(9700) > 5000 MeV
  EXPECT_LE(EGRID(9699), 5000.0);
  EXPECT_GT(EGRID(9700), 5000.0);
  // Below the first kept row the columns rise linearly from the zero entry.
  EXPECT_NEAR(t.XG3(2, 1, 1), t.XQ3(2, 1, 2) * EGRID(1) / t.XE(2, 1, 2), 1e-18);
  // On the grid the columns keep c_j = j * E, to the five digits of the file;
  // column 6 is turned from barn into cm2.
  for (int k : {1000, 5000, 9699}) {
    const double E = EGRID(k);
    EXPECT_NEAR(t.XG2(1, 1, k) / E, 2.0, 2e-4) << k;
    EXPECT_NEAR(t.XG5(1, 1, k) / E, 5.0, 5e-4) << k;
    EXPECT_NEAR(t.XG6(1, 1, k) / (6.0 * E) / sp(1e-24F), 1.0, 1e-4) << k;
  }
  // Points beyond the tables stay zero.
  EXPECT_EQ(t.XG2(1, 1, 9700), 0.0);
  // SPAR mode leaves the stopping grid to the SPAR tables.
  EXPECT_EQ(run_->stop.STG(1, 100), 0.0);
}

TEST_F(StopTables, ShortFileHoldsOnlyTheZeroEntry) {
  setup();
  dir_.write("pair11", pair_file(26, 55.85, 26, 55.85, 14, 5200));
  dir_.write("pair21", pair_file(26, 55.85, 26, 55.85, 14, 5200));
  read();
  // All 14 rows fall to the cut, so 14 - 14 + 1 = 1 entry remains and reading does not stop.
  EXPECT_EQ(run_->scat.NXS(1, 1), 1);
}

TEST_F(StopTables, AnyThreadCountPutsThePairTablesOnTheGridAsOneThreadDoes) {
  // Two components, six pairs of tables that all differ (their rows lie at
  // other energies), gridded on one thread and then on several: the same
  // doubles in every column.
  setup(2);
  for (int s = 1; s <= 3; ++s) {
    for (int i = 1; i <= 2; ++i) {
      dir_.write("pair" + std::to_string(s) + std::to_string(i),
                 pair_file(26, 55.85, 26, 55.85, 60, 700.0 * (s + 2 * i)));
    }
  }
  read();
  GRID_TABLES(run_->opt, run_->mat, run_->stop, run_->scat, console_, 1);
  // This has to be a copy: the loop below clears and refills the same tables in run_->scat.
  const SCATTAB one = run_->scat;
  // The stream accumulates, so equality after the later calls means that they added nothing to the
  // screen.
  const std::string shown = out_.str();
  for (unsigned threads : {2u, 5u, 16u}) {
    SCATTAB& t = run_->scat;
    // Emptying the tables first keeps results of the previous round from hiding a piece that a
    // thread failed to fill.
    for (PairTable<double>* g : {&t.XG2, &t.XG3, &t.XG4, &t.XG5, &t.XG6}) *g = PairTable<double>{};
    GRID_TABLES(run_->opt, run_->mat, run_->stop, t, console_, threads);
    int differ = 0;
    for (int s = 1; s <= 3; ++s) {
      for (int i = 1; i <= 2; ++i) {
        // The bound is the namespace's NMAX, not run_->stop.NMAX, so the comparison is not limited
        // to the points the run uses.
        for (int k = 1; k <= NMAX; ++k) {
          differ += t.XG2(s, i, k) != one.XG2(s, i, k) || t.XG3(s, i, k) != one.XG3(s, i, k) ||
                    t.XG4(s, i, k) != one.XG4(s, i, k) || t.XG5(s, i, k) != one.XG5(s, i, k) ||
                    t.XG6(s, i, k) != one.XG6(s, i, k);
        }
      }
    }
    EXPECT_EQ(differ, 0) << threads << " threads";
    // Guards against an agreement of tables that are all zero. Pair 3,2 has the highest end energy
    // of the six, 700 * (3 + 4) = 4900 MeV.
    EXPECT_GT(t.XG6(3, 2, 9000), 0.0) << threads << " threads";
    EXPECT_EQ(out_.str(), shown) << threads << " threads";
  }
}

TEST_F(StopTables, HeaderMassesWithinOnePass) {
  struct Case {
    double A1, A2;
    bool ok;
  };
  // The masses are compared by their integer parts against 55, from 55.85. 54.5 gives 54 and
  // passes, while 57.2 gives 57 and stops, although both are 1.35 away from 55.85.
  for (const Case& c : {Case{54.9, 56.9, true}, Case{56.0, 54.5, true}, Case{57.2, 55.85, false},
                        Case{55.85, 53.9, false}}) {
    setup();
    dir_.write("pair11", pair_file(26, c.A1, 26, c.A2, 30, 5200));
    // The second file always matches, so only the header of pair11 can cause a stop.
    dir_.write("pair21", pair_file(26, 55.85, 26, 55.85, 30, 5200));
    if (c.ok) {
      EXPECT_NO_THROW(read()) << c.A1 << " " << c.A2;
      continue;
    }
    static const FortranFormat f("(' for ',2F6.1,' +',2F6.1,' interactions - E R R O R')");
    std::string has = f({26.0, c.A1, 26.0, c.A2});
    // A formatted record ends with a newline, but the lines of a stop are held without one.
    has.pop_back();
    // The file name is printed in a field of 72 characters: 6 for pair11 and 66 blanks.
    EXPECT_EQ(stop_lines(), (std::vector<std::string>{" Input file with the cross-sections: ",
                                                      " pair11" + std::string(66, ' '),
                                                      " for  26   55 + 26   55 interactions ",
                                                      "     contains the information ", has}));
    EXPECT_EQ(prompt_, "                       press any key...");
  }
}

TEST_F(StopTables, Failures) {
  setup();
  // The folder is still empty here; the later steps of this test add files to it one state at a
  // time.
  EXPECT_EQ(stop_lines(), (std::vector<std::string>{
                              "  File with the cross-sections from VORTA  code is ABSENT for           26          55  "
                              "+          26          55  interactions !"}));
  EXPECT_EQ(prompt_, "                       press any key...");

  dir_.write("pair11", pair_file(26, 55.85, 26, 55.85, 40, 5200));
  // One row more than in pair11 is enough to make the two tables disagree.
  dir_.write("pair21", pair_file(26, 55.85, 26, 55.85, 41, 5200));
  const std::vector<std::string> differ = {"",
                                           "",
                                           std::string(30, ' ') + "E  R  R  O  R",
                                           "",
                                           "",
                                           " Data prepared by VORTA code for different components  do not coincide !",
                                           "",
                                           "",
                                           "   Delete corresponding files and  run VORTA again.",
                                           "",
                                           ""};
  EXPECT_EQ(stop_lines(), differ);
  EXPECT_EQ(prompt_, "                                     press any key...");

  // Both files get the same number of rows, so the stop cannot come from differing lengths. Of
  // 1715 rows, 14 are dropped, which leaves the 1701 named in the message.
  dir_.write("pair21", pair_file(26, 55.85, 26, 55.85, 1715, 5200));
  dir_.write("pair11", pair_file(26, 55.85, 26, 55.85, 1715, 5200));
  EXPECT_EQ(stop_lines(), (std::vector<std::string>{"         ???   Dime", " ERROR !!!          number=   1701"}));
}

TEST_F(StopTables, MissingSrimFile) {
  setup();
  run_->opt.DEDX_MODE = StoppingSource::SRIM;
  run_->opt.STOPFILE[1] = "h_in_fe.srim";
  // No pair file exists either, so this also fixes the order: the missing SRIM file is reported
  // before the missing cross-sections.
  EXPECT_EQ(stop_lines(), (std::vector<std::string>{"", "", std::string(30, ' ') + "E  R  R  O  R", "", "",
                                                    " There are NO input file from SRIM (Ziegler) code ", "", "",
                                                    " " + std::string(26, ' ') + "NAME =  h_in_fe.srim" +
                                                        std::string(60, ' '),
                                                    "", ""}));
  EXPECT_EQ(prompt_, "                                     press any key...");
  dir_.write("h_in_fe.srim", "");  // empty counts as absent
  // Eleven is the number of lines in the message expected above.
  EXPECT_EQ(stop_lines().size(), 11U);
}

}  // namespace
}  // namespace orba
