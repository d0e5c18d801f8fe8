/*
 * Feeds energy lines to the reader and compares the energies, history counts and end flag that
 * come back. Most tests go through parse, which reads one line into a fresh ENERGIES and copies
 * the filled part out, so no entry carries over from one line to the next. Two tests leave parse
 * aside: one calls the grid function E_default directly, the other reads two eight-value lines
 * into one shared ENERGIES. Lines that must be refused run inside stop_of, which hands back the
 * message lines of the stop.
 */
#include "input/energy_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/fatal.h"
#include "common/line_utils.h"
#include "common/sp.h"
#include "support/fatal_stop.h"

namespace orba {
namespace {

const double Ed40 = 40.0 * sp(1e-6F);  // Ed of 40 eV as the reader stores it

struct Entry {
  double T0;
  int NHIST;
};

struct Parsed {
  std::vector<Entry> entries;
  bool done;
};

// The arrays are read from index 1 up to and including NE, so slot 0 is never looked at. 5200.0 is
// the upper energy limit, from which "all" derives its last energy, 5000.
Parsed parse(const char* text, double Edmin = Ed40) {
  auto en = std::make_unique<ENERGIES>();
  const bool done = Energies_and_number_MC_events(line_image(text), *en, 5200.0, Edmin);
  Parsed p{{}, done};
  for (int i = 1; i <= en->NE; ++i) p.entries.push_back({en->T0[i], en->NHIST[i]});
  return p;
}

std::vector<int> counts(const Parsed& p) {
  std::vector<int> n;
  for (const Entry& x : p.entries) n.push_back(x.NHIST);
  return n;
}

TEST(EnergyLines, SingleEnergiesAndCounts) {
  struct Case {
    const char* line;
    double T0;
    int NHIST;
    bool done;
  };
  // Without a count the default depends on the energy: 500 at 0.5, 100 at 1 and 5, 50 at 10. After
  // x, X or * the number multiplies that default (2.5 x 1.5 gives 100 * 1.5 = 150), while a bare
  // second number replaces it. A minus sign or a zero sets done, and the energy is stored without
  // its sign.
  const Case cases[] = {
      {"10", 10, 50, false},       {"5", 5, 100, false},      {"0.5", 0.5, 500, false},
      {"1", 1, 100, false},        {"10 x 3", 10, 150, false}, {"10 X 3", 10, 150, false},
      {"10 * 3", 10, 150, false},  {"10 2000", 10, 2000, false}, {"-10", 10, 50, true},
      {"10 100 3 4", 10, 100, false}, {"0", 0, 500, true},     {"10 x 0", 10, 0, false},
      {"2.5 x 1.5", 2.5, 150, false}, {"1e20 2147483647", 1e20, 2147483647, false},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.line);
    ASSERT_EQ(p.entries.size(), 1U) << c.line;
    EXPECT_EQ(p.entries[0].T0, c.T0) << c.line;
    EXPECT_EQ(p.entries[0].NHIST, c.NHIST) << c.line;
    EXPECT_EQ(p.done, c.done) << c.line;
  }
  EXPECT_TRUE(parse("").entries.empty());
  EXPECT_FALSE(parse("").done);
  // A count beyond the records' int is refused, not cut to the largest int.
  for (const char* line : {"1e20 1e30", "10 2147483648", "10 x 1e8"}) {
    // The last line asks for 50 * 1e8 = 5e9 histories, so the limit holds for the product as well
    // as for a count written out.
    const FatalStop stop = testing::stop_of([&] { parse(line); }, line);
    ASSERT_EQ(stop.lines.size(), 3U) << line;
    EXPECT_EQ(stop.lines[2].rfind(" asks for ", 0), 0U) << stop.lines[2];
    EXPECT_NE(stop.lines[2].find("; at most 2147483647 are allowed."), std::string::npos) << stop.lines[2];
  }
}

TEST(EnergyLines, RangesFollowTheDefaultGrid) {
  const std::vector<double> one_to_ten = {1, 1.2, 1.5, 2, 2.5, 5, 7.5, 10};
  for (const char* line : {"1 .. 10", "1 ... 10", "1..10"}) {
    const Parsed p = parse(line);
    ASSERT_EQ(p.entries.size(), one_to_ten.size()) << line;
    for (std::size_t k = 0; k < one_to_ten.size(); ++k) {
      EXPECT_NEAR(p.entries[k].T0, one_to_ten[k], 1e-12) << line;
    }
    EXPECT_EQ(counts(p), (std::vector<int>{100, 100, 100, 100, 100, 100, 100, 50})) << line;
  }
  EXPECT_EQ(counts(parse("1 .. 10 x 2")), (std::vector<int>{200, 200, 200, 200, 200, 200, 200, 100}));
  EXPECT_EQ(counts(parse("1 .. 10 7")), std::vector<int>(8, 7));

  // Neither 0.3 nor 4 is a grid value; both are added as ends around the grid values between them.
  const Parsed low = parse("0.3 .. 4");
  const std::vector<double> expected = {0.3, 0.5, 0.75, 1, 1.2, 1.5, 2, 2.5, 4};
  ASSERT_EQ(low.entries.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(low.entries[k].T0, expected[k], 1e-12);
  EXPECT_EQ(low.entries.front().T0, 0.3);  // the ends are the values given
  EXPECT_EQ(low.entries.back().T0, 4.0);
}

TEST(EnergyLines, RangeWithoutLowerEndStartsAtTheSmallestEd) {
  const Parsed p = parse(".. 1e-4 3");
  ASSERT_EQ(p.entries.size(), 4U);
  EXPECT_EQ(p.entries[0].T0, Ed40);
  EXPECT_NEAR(p.entries[1].T0, 5e-5, 1e-18);
  EXPECT_NEAR(p.entries[2].T0, 7.5e-5, 1e-18);
  EXPECT_EQ(p.entries[3].T0, 1e-4);
  EXPECT_EQ(counts(p), (std::vector<int>{3, 3, 3, 3}));
}

TEST(EnergyLines, AllSpansEdToTlimLessTwoHundred) {
  for (const char* line : {"all", "ALL", "All", "  all x 2"}) {
    const Parsed p = parse(line);
    // Ed40 and 5000 are the ends. Between them lie 5e-5 and 7.5e-5, seven values in each of the
    // seven decades from 1e-4 to 750, and five from 1000 to 2500: 2 + 2 + 49 + 5 = 58.
    ASSERT_EQ(p.entries.size(), 58U) << line;
    EXPECT_EQ(p.entries.front().T0, Ed40);
    EXPECT_NEAR(p.entries[1].T0, 5e-5, 1e-18);
    EXPECT_NEAR(p.entries[56].T0, 2500.0, 1e-9);
    EXPECT_EQ(p.entries.back().T0, 5000.0);
    EXPECT_FALSE(p.done);
  }
  EXPECT_EQ(parse("all 7").entries[10].NHIST, 7);
  EXPECT_EQ(parse("all x 2").entries.back().NHIST, 100);
  EXPECT_EQ(parse("all x 2").entries.front().NHIST, 1000);
}

TEST(EnergyLines, EqualityWithTheGridIsByPrintedForm) {
  // The grid's 1e-4 is 1e-7*10*10*10 = 9.999999999999999e-05, which prints like
  // 1e-4: a range from 1e-4 starts with the grid value, not with the value read.
  const std::vector<double> grid = E_default(1e-4, 2e-4);
  ASSERT_EQ(grid.size(), 4U);  // 1, 1.2, 1.5 (grid) then 2 (Emax)
  EXPECT_EQ(grid[0], 1e-7 * 10 * 10 * 10);
  EXPECT_NE(grid[0], 1e-4);
  EXPECT_EQ(grid[3], 2e-4);
  // Emax equal to a grid value ends the list with Emax itself.
  EXPECT_EQ(E_default(1.0, 1.2).back(), 1.2);
  EXPECT_EQ(E_default(1.0, 1.2).size(), 2U);
  // Ends between grid values.
  EXPECT_EQ(E_default(3.0, 4.0), (std::vector<double>{3.0, 4.0}));
}

TEST(EnergyLines, EightValueLine) {
  auto en = std::make_unique<ENERGIES>();
  StartValues s;
  EXPECT_TRUE(READ_EE1_LINE(line_image("-2 30 0.1 0.2 0.3 0.6 0 0.8"), *en, s));
  ASSERT_EQ(en->NE, 1);
  EXPECT_EQ(en->T0[1], 2.0);
  EXPECT_EQ(en->NHIST[1], 30);  // no default count
  EXPECT_EQ(s.X0, 0.1);
  EXPECT_EQ(s.Y0, 0.2);
  EXPECT_EQ(s.Z0, 0.3);
  EXPECT_EQ(s.COSX0, 0.6);
  EXPECT_EQ(s.COSY0, 0.0);
  EXPECT_EQ(s.COSZ0, 0.8);
  // A zero energy does not end the list here, unlike a line with 0 alone, and the entry goes in
  // after the first one as number 2.
  EXPECT_FALSE(READ_EE1_LINE(line_image("0 5 0 0 0 1 1 1"), *en, s));  // used as read
  EXPECT_EQ(en->T0[2], 0.0);
  EXPECT_EQ(s.COSX0, 1.0);
}

}  // namespace
}  // namespace orba
