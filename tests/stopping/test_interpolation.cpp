/*
 * Pins the values, the console text and the stop messages of INTERP2 and ARRAYINT. INTERP2 is
 * compared with closed formulas for a pair of points, ARRAYINT with small tables, most of them
 * held by a fixture. The fixture's console writes to a string, so a case can check the number and
 * the printed text together. Calls that must stop run inside stop_of, which hands back the lines
 * and the prompt.
 */
#include "stopping/interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "common/console.h"
#include "common/fatal.h"
#include "support/fatal_stop.h"

namespace orba {
namespace {

TEST(Interpolation, TheFiveLaws) {
  // Between (2, 3) and (8, 12) at x = 4.
  EXPECT_EQ(INTERP2(2, 8, 3, 12, 4, 1), 3.0);
  EXPECT_DOUBLE_EQ(INTERP2(2, 8, 3, 12, 4, 2), 6.0);
  EXPECT_DOUBLE_EQ(INTERP2(2, 8, 3, 12, 4, 3), 3 + 9 * std::log10(2.0) / std::log10(4.0));
  EXPECT_DOUBLE_EQ(INTERP2(2, 8, 3, 12, 4, 4), 3 * std::pow(4.0, 2.0 / 6.0));
  // The exponent is 1 because both points lie on y = 1.5 x, so this gives 6 just as law 2 does.
  // The power law at the end is what tells the two apart.
  EXPECT_DOUBLE_EQ(INTERP2(2, 8, 3, 12, 4, 5), 3 * std::pow(2.0, std::log(4.0) / std::log(4.0)));
  // Law 2 extrapolates on both sides.
  EXPECT_DOUBLE_EQ(INTERP2(2, 8, 3, 12, 10, 2), 15.0);
  EXPECT_DOUBLE_EQ(INTERP2(2, 8, 3, 12, 0, 2), 0.0);
  // Log-log through a power law is exact: y = x^1.5.
  EXPECT_NEAR(INTERP2(1, 100, 1, 1000, 10, 5), std::pow(10.0, 1.5), 1e-9);
}

TEST(Interpolation, UnknownLawStops) {
  const FatalStop stop = testing::stop_of([] { INTERP2(1, 2, 1, 2, 1.5, 6); }, "INTERP2 with law 6");
  EXPECT_EQ(stop.lines, std::vector<std::string>{" This interpolation scheme            6  is not supported"});
  EXPECT_EQ(stop.prompt, "                        press any key...");
}

class ArrayInt : public ::testing::Test {
 protected:
  const double X[5] = {0, 0, 1, 2, 4};   // 1-based: X[1..4] = 0, 1, 2, 4
  const double Y[5] = {0, 0, 10, 30, 70};
  std::ostringstream out_;
  std::istringstream in_;
  // Must stay below out_ and in_: members are built in order of declaration, and the console takes
  // both streams.
  Console console_{out_, in_};
  double at(int key, double T) { return ARRAYINT(key, X, Y, 4, T, 2, console_); }
};

TEST_F(ArrayInt, InsideTheTable) {
  EXPECT_EQ(at(0, 0.0), 0.0);  // T = X(1) gives Y(1)
  EXPECT_DOUBLE_EQ(at(0, 0.5), 5.0);
  EXPECT_DOUBLE_EQ(at(0, 3.0), 50.0);
  EXPECT_DOUBLE_EQ(at(0, 4.0), 70.0);  // T = X(N): the last interval at its end
  EXPECT_EQ(out_.str(), "");
}

TEST_F(ArrayInt, OutsideTheTable) {
  // KEY 1 holds the end value and does not extrapolate: a line through the last interval would
  // give 90 at T = 5, not 70.
  EXPECT_EQ(at(1, -1.0), 0.0);
  EXPECT_EQ(at(1, 5.0), 70.0);
  EXPECT_EQ(out_.str(),
            " ARRAYINT(N): for T =-0.10000D+01 result is set to 0.00000D+00 (min)\n"
            " ARRAYINT(X): for T = 0.50000D+01 result is set to 0.70000D+02 (MAX)\n");
  struct Case {
    int key;
    double T;
    std::vector<std::string> lines;
    const char* prompt;
  };
  // KEY 0 stops on either side of the table. KEY 2 is refused even for T = 1, which lies inside
  // it.
  const Case cases[] = {
      {0, -1.0,
       {"                        E R R O R        ", " Subroutine  ARRAYINT:",
        "  Requested energy T=-0.10000D+01 is less than minimal array E(1) value= 0.00000D+00", "",
        "               CHANGE THE DATA or KEY number !!", "  now  KEY is equal to    0"},
       "                            press any key..."},
      {0, 5.0,
       {"                        E R R O R        ", " Subroutine  ARRAYINT:",
        "  Requested energy T= 0.50000D+01 is more than MAXIMAL array E(N) value= 0.40000D+01", "",
        "               CHANGE THE DATA or KEY number !!", "  now  KEY is equal to    0"},
       "                            press any key..."},
      {2, 1.0,
       {"                        E R R O R         ",
        " Subroutine  ARRAYINT:  KEY=           2  is not acceptable !"},
       "                            press any key..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.T));
    const FatalStop stop = testing::stop_of([&] { at(c.key, c.T); }, "ARRAYINT with these KEY and T");
    EXPECT_EQ(stop.lines, c.lines);
    EXPECT_EQ(stop.prompt, c.prompt);
  }
}

TEST_F(ArrayInt, ResumedSearchGivesTheSameValues) {
  // Also on a table that is not ascending, the first X(i) >= T never moves
  // back as T grows.
  const double Xu[7] = {0, 0, 3, 1, 5, 4, 9};
  const double Yu[7] = {0, 1, 2, 3, 4, 5, 6};
  // Carries the search position from call to call, which works only while T grows. The first X(i)
  // >= T is i = 2 for T = 0.25 to 3, i = 4 up to 5 and i = 6 up to 9.
  int from = 1;
  for (double T = 0.0; T <= 9.0; T += 0.25) {
    const double plain = ARRAYINT(0, Xu, Yu, 6, T, 2, console_);
    EXPECT_EQ(ARRAYINT(0, Xu, Yu, 6, T, 2, console_, &from), plain) << T;
  }
}

}  // namespace
}  // namespace orba
