// The index checks of the 1-based tables, compiled into this test whatever
// the build type. The tables here hold a cell type of their own, so that the
// checked member functions are not the ones the program's libraries use.
#define ORBA_CHECK_INDICES 1
#include "common/table.h"

#include <gtest/gtest.h>

#include <source_location>
#include <string>

#include "common/fatal.h"
#include "support/fatal_stop.h"

namespace orba {
namespace {

struct Cell {
  int v = 0;
};

// The single message line of the stop an access must make: an index stop has
// one line, no prompt and no wait.
template <class Access>
std::string stop_line(Access access, std::source_location where = std::source_location::current()) {
  const FatalStop stop = testing::stop_of(access, "an access outside the table", where);
  EXPECT_EQ(stop.lines.size(), 1u);
  EXPECT_EQ(stop.prompt, "");
  EXPECT_FALSE(stop.wait);
  return stop.lines.empty() ? std::string() : stop.lines[0];
}

TEST(TableIndexChecks, Table2StopsNamingTheTableTheIndexAndItsRange) {
  Table2<Cell> t;
  t.resize(3, 10002, "STG");
  EXPECT_STREQ(t.name(), "STG");
  // Every index inside the range is taken, at both ends.
  t(1, 1).v = 1;
  t(3, 10002).v = 2;
  EXPECT_EQ(t.row(3)[10002].v, 2);
  EXPECT_EQ(t.row(1)[1].v, 1);
  EXPECT_NO_THROW(t(2, 5000).v = 3);

  EXPECT_EQ(stop_line([&] { t(3, 10003).v = 0; }),
            " Table index out of range: STG (3 x 10002), column = 10003, allowed 1..10002");
  EXPECT_EQ(stop_line([&] { t(0, 1).v = 0; }), " Table index out of range: STG (3 x 10002), row = 0, allowed 1..3");
  EXPECT_EQ(stop_line([&] { t(4, 1).v = 0; }), " Table index out of range: STG (3 x 10002), row = 4, allowed 1..3");
  EXPECT_EQ(stop_line([&] { (void)t.row(4); }), " Table index out of range: STG (3 x 10002), row = 4, allowed 1..3");
  const Table2<Cell>& c = t;
  EXPECT_EQ(stop_line([&] { (void)c(1, 0); }), " Table index out of range: STG (3 x 10002), column = 0, allowed 1..10002");
}

TEST(TableIndexChecks, AnUnnamedTableIsNamedByItsDimensions) {
  Table2<Cell> t;
  t.resize(2, 5);
  EXPECT_EQ(stop_line([&] { t(2, 6).v = 0; }), " Table index out of range: table 2 x 5, column = 6, allowed 1..5");
  PairTable<Cell> p;
  p.resize(3, 2, 7);
  EXPECT_EQ(stop_line([&] { p(1, 3, 1).v = 0; }),
            " Table index out of range: table 3 x 2 x 7, component = 3, allowed 1..2");
}

TEST(TableIndexChecks, PairTableStopsOnEachIndex) {
  PairTable<Cell> p;
  p.resize(3, 2, 10002, "XG6");
  p(1, 1, 1).v = 1;
  p(3, 2, 10002).v = 2;
  EXPECT_EQ(p.at(3, 10002)[2].v, 2);
  EXPECT_EQ(p.at(1, 1)[1].v, 1);

  EXPECT_EQ(stop_line([&] { p(4, 1, 1).v = 0; }),
            " Table index out of range: XG6 (3 x 2 x 10002), species = 4, allowed 1..3");
  EXPECT_EQ(stop_line([&] { p(1, 0, 1).v = 0; }),
            " Table index out of range: XG6 (3 x 2 x 10002), component = 0, allowed 1..2");
  EXPECT_EQ(stop_line([&] { p(1, 1, 10003).v = 0; }),
            " Table index out of range: XG6 (3 x 2 x 10002), point = 10003, allowed 1..10002");
  EXPECT_EQ(stop_line([&] { (void)p.at(2, 0); }),
            " Table index out of range: XG6 (3 x 2 x 10002), point = 0, allowed 1..10002");
  EXPECT_EQ(stop_line([&] { (void)p.at(0, 5); }),
            " Table index out of range: XG6 (3 x 2 x 10002), species = 0, allowed 1..3");
}

}  // namespace
}  // namespace orba
