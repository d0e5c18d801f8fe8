/*
 * Checks the report written for one initial energy and the guard that stops a run before a number
 * that is not finite is reported. The fixture sets up an iron target, constant tables and open
 * output files; a test then fills in a few counters. Most tests go through report(), which writes,
 * closes the files and reads output.001 back. The guard is tested apart from the files, on a
 * result of energy_result that is spoiled before check_finite sees it.
 */
#include "report/energy_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/run.h"
#include "damage/damage_functions.h"
#include "damage/material_setup.h"
#include "support/fatal_stop.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::TempFolder;

// Iron in iron with hand-made tables; the report goes to output.001.
class Report : public ::testing::Test {
 protected:
  // Arrays are filled from index 1, as the reporting code counts. One test calls this again after
  // report() has closed the files, to open them for another report; the counters in res are not
  // reset by it.
  void SetUp() override {
    mat.Z1 = 26;
    mat.A1 = 55.845;
    mat.NCOMP = 1;
    mat.Z[1] = 26;
    mat.A[1] = 55.845;
    mat.c[1] = 1.0;
    // Energies are in MeV, so 40e-6 is a displacement energy of 40 eV.
    mat.Ed[1] = 40e-6;
    mat.Zeff = 26;
    mat.Aeff = 55.845;
    mat.n0 = 8.49e22;
    // Works from the charges and masses in mat, so it has to come after they are set.
    fill_pair_constants(mat);
    opt.DEDX_MODE = StoppingSource::SPAR;
    opt.maxplay = 500000;
    stop.RNG.resize(2, NMAX);
    scat.XG2.resize(2, 1, NMAX);
    for (int k = 1; k <= NMAX; ++k) {
      stop.RNG(1, k) = 1e-5;
      scat.XG2(1, 1, k) = 1e6;
    }
    res->DZ = 1e-6;
    res->DTHIN = 1e-6;
    for (int j = 1; j <= NDEPTH; ++j) res->ZBIN[j] = (j - 1) * 1e-6;
    // Bin centres at a width of E0 / 200 = 5e-4 MeV: k = 1 gives 2.5e-4 MeV and k = 200 gives
    // 0.09975 MeV, half a bin below E0.
    for (int k = 1; k <= NBIN; ++k) res->EBIN[k] = (k - 0.5) * E0 / 200;
    files.main_out.open((dir / "output.001").string(), "output.001");
    files.table2.open((dir / "output.002").string(), "output.002");
    files.table3.open((dir / "output.003").string(), "output.003");
  }
  // Writes one report for NHH histories. The files are closed first so that all text is on disk
  // before it is read; tables 2 and 3 can then be read by the test itself. The writer is new at
  // each call, so nothing it remembers carries over.
  std::string report(int NHH) {
    EnergyReportWriter writer;
    ENERGY_REPORT(E0, NHH, opt, mat, stop, scat, *res, files, writer);
    files.main_out.close();
    files.table2.close();
    files.table3.close();
    return dir.read("output.001");
  }
  const double E0 = 0.1;
  // Declared before files, so it is destroyed after them and the folder outlives the open streams.
  TempFolder dir;
  RUNOPT opt;
  MATERIAL mat;
  STOPTAB stop;
  SCATTAB scat;
  std::unique_ptr<RESULTS> res = std::make_unique<RESULTS>();
  RunFiles files;
};

// No number that is not finite reaches a report: the result of an energy
// with a NaN or an infinity anywhere stops the run, naming what and where.
TEST_F(Report, ANumberThatIsNotFiniteIsNeverReported) {
  res->NTPKA = 10;
  const EnergyResult good = energy_result(E0, 2, opt, mat, stop, scat, *res);
  // Must pass without a stop, so that each stop further down can come only from the spoiled value.
  check_finite(good);  // the result of the records is reported
  // The lambdas capture nothing and so convert to a plain function pointer. The text in named is
  // the start of the first line of the stop; the loop adds the common ending.
  struct Case {
    const char* what;
    void (*spoil)(EnergyResult&);
    const char* named;
  };
  const Case cases[] = {
      {"(4) not a number", [](EnergyResult& q) { q.fp = std::nan(""); },
       " The number of Frenkel pairs (direct counting) (4) at the initial energy 0.1 MeV is not a number"},
      {"(7) infinite", [](EnergyResult& q) { q.xs_dc = HUGE_VAL; },
       " The displacement cross-section (direct counting) (7) at the initial energy 0.1 MeV is infinite"},
      {"a profile bin", [](EnergyResult& q) { q.direct.back() = -HUGE_VAL; },
       " The direct-counting depth profile in bin 105 at the initial energy 0.1 MeV is infinite"},
      {"a row of the lower energies", [](EnergyResult& q) { q.lower.front().lint = std::nan(""); },
       " The vacancies (3) of the table of lower energies at the initial energy 0.1 MeV is not a number"},
      // The tallies of results.json, where a NaN would be written as null.
      {"a component's count",
       [](EnergyResult& q) {
         // The vector gets its size before the value is spoiled. Index 1 is reported as component
         // 2, since the messages count from 1.
         q.more.on = true;
         q.more.components.resize(2);
         q.more.components[1].fp.error_percent = std::nan("");
       },
       " The error of the Frenkel pairs of component 2 at the initial energy 0.1 MeV is not a number"},
      {"a fine profile bin",
       [](EnergyResult& q) {
         q.more.on = true;
         // Three edges bound two bins, so per_ion holds two values; the infinite one at index 1 is
         // named as bin 2.
         q.more.edges = {0.0, 1e-6, 2e-6};
         q.more.implanted.per_ion = {0.5, HUGE_VAL};
       },
       " The fine profile of the implanted ions in bin 2 at the initial energy 0.1 MeV is infinite"},
      {"the range's kurtosis",
       [](EnergyResult& q) {
         q.more.on = q.more.range_on = q.more.moments_on = true;
         q.more.kurtosis = std::nan("");
       },
       " The range kurtosis at the initial energy 0.1 MeV is not a number"},
      {"the damage energy",
       [](EnergyResult& q) {
         q.more.on = true;
         q.more.damage.value = -HUGE_VAL;
       },
       " The damage energy at the initial energy 0.1 MeV is infinite"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one spoiled value does not hide the next.
    EnergyResult q = good;
    c.spoil(q);
    // This name hides the fixture's stop, the stopping table, inside the loop.
    const FatalStop stop = testing::stop_of([&] { check_finite(q); }, c.what);
    ASSERT_EQ(stop.lines.size(), 2U) << c.what;
    EXPECT_EQ(stop.lines[0], std::string(c.named) + ": it cannot be reported.") << c.what;
  }
}

// For one history the sum of squares equals the square of the sum, as in 700 * 700 or 3 * 3 = 9,
// so there is no spread. An estimate that divides by N - 1 would divide by zero here; the report
// has to print 0.00.
TEST_F(Report, OneHistoryHasNoError) {
  res->NFP[150] = 700;
  res->SQNFP[NBIN] = 700.0 * 700.0;
  res->VLFP[150] = 650.5;
  res->SQLFP[NBIN] = 650.5 * 650.5;
  res->NDTHIN = 3;
  res->SQTHIN = 9;
  const std::string r = report(1);
  EXPECT_NE(r.find(" Number of Frenkel pairs (direct counting)   =  700.00  (  0.00)"), std::string::npos) << r;
  EXPECT_NE(r.find(" Number of vacancies (Lindhard, free path )  =  650.50  (  0.00)"), std::string::npos) << r;
  EXPECT_NE(r.find(" (  0.00) (7)"), std::string::npos) << r;
}

TEST_F(Report, CutShareAboveFivePercentWarns) {
  res->NTPKA = 1000000;
  res->NTCUT = 50000;  // exactly 5 %
  std::string r = report(1);
  EXPECT_NE(r.find("  T play was cut (TPKA rout) =           5.000  %    Maxplay=   500000\n"), std::string::npos);
  EXPECT_EQ(r.find("W A R N I N G"), std::string::npos);
  // report() closed the files, so they are opened again for the second report.
  SetUp();
  res->NTPKA = 1000000;
  // 50001 of 1000000 is 5.0001 %, which still prints as 5.000. The warning therefore has to depend
  // on the unrounded share.
  res->NTCUT = 50001;
  r = report(1);
  EXPECT_NE(r.find(std::string(26, '*') + " W A R N I N G " + std::string(30, '*') + "\n" +
                   "*          5.000 is too much,  increase Maxplay in input file         *\n"),
            std::string::npos)
      << r;
}

TEST_F(Report, JointModesSayOnceThatThereAreNoProfiles) {
  opt.JOINT_MODE = true;
  opt.ARC_MODE = true;
  // Differs from the 40 eV of the component, so the 70.0 eV in the report can only come from the
  // options.
  opt.Ed = 70e-6;
  // One writer serves both calls, because it must remember that the notice was given. report()
  // would not do: it makes a new writer and closes the files.
  EnergyReportWriter writer;
  ENERGY_REPORT(E0, 2, opt, mat, stop, scat, *res, files, writer);
  ENERGY_REPORT(E0, 2, opt, mat, stop, scat, *res, files, writer);
  files.main_out.close();
  const std::string r = dir.read("output.001");
  const std::string notice = "\n (no damage profiles for BCA+arc-dpa calculations)\n";
  ASSERT_NE(r.find(notice), std::string::npos);
  EXPECT_EQ(r.find(notice, r.find(notice) + 1), std::string::npos);
  EXPECT_EQ(r.find("Number of vacancies at different"), std::string::npos);
  EXPECT_EQ(r.find("Modified counting"), std::string::npos);
  EXPECT_NE(r.find(" Simple NRT-formula prediction (Ed= 70.0 eV) ="), std::string::npos);
  EXPECT_EQ(r.substr(0, 34), std::string(33, '*') + "B");
}

TEST_F(Report, FirstDepthBinIsPlottedAsZeroButCounted) {
  res->PRLFP[1] = 2.0;
  res->PRLFP[2] = 1.0;
  const std::string r = report(1);
  // One history times atoms per unit area in a bin: 8.49e22 * 1e-6 = 8.49e16. The two bins hold 2
  // + 1 = 3, so the sum expected is 3 / 8.49e16 = 3.53357D-17.
  const double scale = 1.0 * mat.n0 * res->DZ;
  const std::string first = r.substr(r.find("Profile of damage from Lindhard"));
  EXPECT_NE(first.find(" 0.00000D+00  0.00000D+00     I"), std::string::npos);
  // Sum(Y) holds both bins, per unit fluence.
  char expected[64];
  std::snprintf(expected, sizeof expected, "%.5E", 3.0 / scale);
  std::string sum(expected);
  // The report writes exponents with D, printf with E.
  sum[sum.find('E')] = 'D';
  std::string line = " Sum(Y)=  ";
  line += sum;
  line += " dpa";
  EXPECT_NE(first.find(line), std::string::npos) << first.substr(0, 3000);
  // n: the last non-zero bin plus two.
  const std::size_t plot = first.find(".........!\n");
  const std::size_t sum_line = first.find(" Sum(Y)");
  int lines = 0;
  // The 11 skips the axis end searched for, nine dots, an exclamation mark and the line feed, so
  // counting starts at the first plotted row. The last filled bin is 2, hence 2 + 2 = 4 rows.
  for (std::size_t p = plot + 11; p < sum_line; p = first.find('\n', p) + 1) ++lines;
  EXPECT_EQ(lines, 4);
}

TEST_F(Report, TableRowsOfASingleElement) {
  // 1400 pairs over the 2 histories of the report make 700 per history, the figure expected in
  // table 3.
  res->NFP[150] = 1400;
  report(2);
  const std::string t2 = dir.read("output.002");
  const std::string t3 = dir.read("output.003");
  double last = 0.0;
  const double nrt = NRT_COMPONENT(mat, 1, 1, E0, last);
  char row3[128];
  // The widths 8 + 13 + 14 add up to the 35 characters compared, which follow the 12 of the energy
  // column.
  std::snprintf(row3, sizeof row3, "%8.3f%13.2f%14.2f", 700.0 / nrt, 700.0, nrt);
  EXPECT_EQ(t3.substr(0, 12), " 0.10000    ");
  EXPECT_EQ(t3.substr(12, 35), row3);
  EXPECT_EQ(t2.substr(52, 10), "      0.00");  // (5) is 0 for a single element
}

}  // namespace
}  // namespace orba
