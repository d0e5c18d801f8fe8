/*
 * Checks how read_free fills a list of int and double targets, in order, from one line of text,
 * and when it reports failure. Most targets hold a marker such as -1 before a read, so one that
 * was skipped still shows it. A true result does not mean that every target was set: null values
 * and a slash leave targets alone and still succeed.
 */
#include "common/free_form.h"

#include <gtest/gtest.h>

#include <string>

namespace orba {
namespace {

struct RealCase {
  const char* text;
  bool ok;
  double value;
};

TEST(FreeForm, RealForms) {
  // An exponent needs no letter if it has a sign: 1.0+3 is 1.0 times 10^3, or 1000. A value too
  // large for a double fails, but one too small reads as 0.
  const RealCase cases[] = {
      {"5", true, 5.0},          {"-2.5", true, -2.5},     {"+.5", true, 0.5},
      {"7.", true, 7.0},         {"1e3", true, 1000.0},    {"1.5D-2", true, 0.015},
      {"2d2", true, 200.0},      {"1.0+3", true, 1000.0},  {"1.0-3", true, 0.001},
      {"3q1", true, 30.0},       {"1E+01", true, 10.0},    {"   8  ", true, 8.0},
      {"abc", false, 0.0},       {"1e", false, 0.0},       {".", false, 0.0},
      {"1.2.3", false, 0.0},     {"5x", false, 0.0},       {"--1", false, 0.0},
      {"1e400", false, 0.0},     {"nan", false, 0.0},      {"inf", false, 0.0},
      {"", false, 0.0},          {"'5'", false, 0.0},      {"1e-400", true, 0.0},
  };
  for (const RealCase& c : cases) {
    double v = -99.0;
    EXPECT_EQ(read_free(c.text, {&v}), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

TEST(FreeForm, IntegerItemRejectsReals) {
  int n = 0;
  EXPECT_TRUE(read_free("42", {&n}));
  EXPECT_EQ(n, 42);
  EXPECT_TRUE(read_free("-7", {&n}));
  EXPECT_EQ(n, -7);
  // 2. and 1e3 fail although they are whole, and 3000000000 is above 2147483647, the largest
  // 32-bit int.
  for (const char* bad : {"1.5", "1e3", "2.", "3000000000", "x"}) {
    EXPECT_FALSE(read_free(bad, {&n})) << bad;
  }
}

TEST(FreeForm, SeparatorsNullValuesRepeatsAndSlash) {
  double a = -1, b = -1, c = -1;
  ASSERT_TRUE(read_free("1,2 , 3", {&a, &b, &c}));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);

  a = b = c = -1;
  ASSERT_TRUE(read_free("4,,6", {&a, &b, &c}));  // a null value keeps b
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(c, 6);

  a = b = c = -1;
  ASSERT_TRUE(read_free("3*2.5", {&a, &b, &c}));
  EXPECT_EQ(a, 2.5);
  EXPECT_EQ(c, 2.5);

  a = b = c = -1;
  // A count with nothing after its star stands for null values: a and b are skipped and 9 goes to
  // c.
  ASSERT_TRUE(read_free("2* 9", {&a, &b, &c}));
  EXPECT_EQ(a, -1);
  EXPECT_EQ(c, 9);

  a = b = c = -1;
  ASSERT_TRUE(read_free("8 / 9 10", {&a, &b, &c}));  // the slash ends the list
  EXPECT_EQ(a, 8);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(c, -1);

  a = b = -1;
  ASSERT_TRUE(read_free("1\t2", {&a, &b}));
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(read_free("26,56", {&a, &b}));
  EXPECT_EQ(b, 56);
}

TEST(FreeForm, TooFewValuesFailsButKeepsWhatWasRead) {
  double a = -1, b = -1;
  EXPECT_FALSE(read_free("  3   ", {&a, &b}));
  EXPECT_EQ(a, 3);
  // The end of the line after a comma is no null value for b, unlike the empty place in 4,,6.
  EXPECT_FALSE(read_free("1,", {&a, &b}));
  EXPECT_FALSE(read_free("0*5 1", {&a, &b}));
  int n = 0;
  EXPECT_FALSE(read_free("1 2.5", {&a, &n}));
}

TEST(FreeForm, ExtraValuesAreIgnored) {
  double a = 0;
  int n = 0;
  EXPECT_TRUE(read_free("10 100 3 4 junk", {&a, &n}));
  EXPECT_EQ(a, 10);
  EXPECT_EQ(n, 100);
}

}  // namespace
}  // namespace orba
