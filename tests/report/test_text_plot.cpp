#include "report/text_plot.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "common/fatal.h"
#include "support/fatal_stop.h"

namespace orba {
namespace {

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> l;
  std::istringstream in(s);
  for (std::string x; std::getline(in, x);) l.push_back(x);
  return l;
}

// The strip of a point line: 40 characters after the two numbers and 5 blanks.
std::string strip(const std::string& line) { return line.substr(30, 40); }

TEST(TextPlot, AllZeroGivesOneLine) {
  const std::vector<double> X(4, 1.0), Y(4, 0.0);
  std::string out;
  GRAPH(X.data(), Y.data(), 3, 0, out);
  EXPECT_EQ(out, "  GRAPH:  maximal value identically equal to zero\n");
}

TEST(TextPlot, LinearScale) {
  // 1-based: points 1..25.
  std::vector<double> X(26), Y(26, 0.0);
  for (int k = 1; k <= 25; ++k) X[k] = 0.5 * (k - 1);
  Y[1] = 4.0;   // the maximum: column 40, over the "I"
  Y[2] = 2.0;   // column 20, over the "!"
  Y[3] = -1.0;  // negative: no star
  Y[4] = 0.099; // below 1/40 of the maximum: no star
  Y[5] = 0.1;   // exactly 1/40: column 1
  std::string out;
  GRAPH(X.data(), Y.data(), 25, 0, out);
  const std::vector<std::string> l = lines_of(out);
  ASSERT_EQ(l.size(), 27U);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], "      Z           D           .........!.........!.........!.........!");
  EXPECT_EQ(l[2], " 0.00000D+00  4.00000D+00     I                  !                   *");
  EXPECT_EQ(strip(l[3]), "I                  *                   I");
  EXPECT_EQ(strip(l[4]), "I                  !                   I");
  EXPECT_EQ(strip(l[5]), "I                  !                   I");
  EXPECT_EQ(strip(l[6]), "*                  !                   I");
  EXPECT_EQ(strip(l[11]), "I------------------!-------------------I");  // line 10
  EXPECT_EQ(strip(l[21]), "I------------------!-------------------I");  // line 20
  EXPECT_EQ(strip(l[26]), "I..................!...................I");  // line 25, the last
  EXPECT_EQ(l[4].substr(0, 25), " 1.00000D+00 -1.00000D+00");
}

TEST(TextPlot, LastLineOfTenHasTheDotFill) {
  std::vector<double> X(11, 1.0), Y(11, 1.0);
  std::string out;
  GRAPH(X.data(), Y.data(), 10, 0, out);
  const std::vector<std::string> l = lines_of(out);
  ASSERT_EQ(l.size(), 12U);
  EXPECT_EQ(strip(l[11]), "I..................!...................*");
  EXPECT_EQ(strip(l[10]), "I                  !                   *");
}

TEST(TextPlot, SemilogarithmicScale) {
  std::vector<double> X(4, 1.0), Y = {0.0, 5e-3, 2e-5, 0.0};
  std::string out;
  GRAPH(X.data(), Y.data(), 3, 1, out);
  const std::vector<std::string> l = lines_of(out);
  ASSERT_EQ(l.size(), 7U);
  EXPECT_EQ(l[0], "      semilogarithmic net        ");
  // Bottom 1e-5 and top 1e-2 (single-precision powers): three decades.
  EXPECT_EQ(l[1], std::string(26, ' ') + "0.10D-04" + std::string(32, ' ') + "0.10D-01");
  // log10(5e-3) + 5 = 2.699 decades of 3: column 35.
  EXPECT_EQ(strip(l[4]).find('*'), 34U);
  // A zero is drawn at the bottom: column 0, no star.
  EXPECT_EQ(strip(l[6]), "I..................!...................I");
}

TEST(TextPlot, TooManyPointsStops) {
  std::vector<double> X(11252, 1.0), Y(11252, 1.0);
  std::string out;
  const FatalStop stop = testing::stop_of([&] { GRAPH(X.data(), Y.data(), 11251, 0, out); }, "GRAPH of 11251 points");
  EXPECT_EQ(stop.lines, std::vector<std::string>{" BAD operation in the code GRAPH"});
  EXPECT_FALSE(stop.wait);
  EXPECT_NO_THROW(GRAPH(X.data(), Y.data(), 11250, 0, out));
}

}  // namespace
}  // namespace orba
