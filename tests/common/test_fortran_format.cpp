#include "common/fortran_format.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <span>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef ORBA_SOURCE_DIR
#define ORBA_SOURCE_DIR "."
#endif

// Counts the allocations of this test program, so that a test can check that
// appending to a string with room to spare allocates nothing.
namespace {
std::atomic<long> g_allocations{0};
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace orba {
namespace {

// ---------------------------------------------------------------- golden file

// Undoes the escapes of the golden file: \\ \n \r \t.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t j = 0; j < s.size(); ++j) {
    if (s[j] != '\\' || j + 1 == s.size()) {
      out.push_back(s[j]);
      continue;
    }
    const char c = s[++j];
    out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c);
  }
  return out;
}

// Line feeds and carriage returns shown as escapes.
std::string visible(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// One golden case: a format (or "*" for list-directed output), its values
// and the text gfortran wrote.
struct GoldenCase {
  std::string format;
  std::deque<std::string> texts;  // storage the Text values point into
  std::vector<FmtArg> args;
  std::string described_args;
  std::string expected;
};

bool parse_case(const std::string& line, GoldenCase& c, std::string& error) {
  std::vector<std::string> fields = split_tabs(line);
  if (fields.size() < 2 || fields.back().empty() || fields.back().back() != ';') {
    error = "no output field ending in ';'";
    return false;
  }
  fields.back().pop_back();
  c.format = unescape(fields.front());
  c.expected = unescape(fields.back());
  for (std::size_t j = 1; j + 1 < fields.size(); ++j) {
    const std::string& f = fields[j];
    const std::string body = f.size() >= 2 ? unescape(f.substr(2)) : "";
    if (f.rfind("i:", 0) == 0) {
      c.args.emplace_back(std::stoll(body));
      c.described_args += " " + body;
    } else if (f.rfind("r:", 0) == 0 && body.size() == 16) {
      const double x = std::bit_cast<double>(std::stoull(body, nullptr, 16));
      c.args.emplace_back(x);
      char shown[64];
      std::snprintf(shown, sizeof shown, " %.17g (%s)", x, body.c_str());
      c.described_args += shown;
    } else if (f.rfind("t:", 0) == 0) {
      c.texts.push_back(body);
      c.args.emplace_back(c.texts.back());
      c.described_args += " '" + visible(body) + "'";
    } else {
      error = "bad value field '" + f + "'";
      return false;
    }
  }
  return true;
}

std::string produce(const GoldenCase& c) {
  const std::span<const FmtArg> args(c.args);
  if (c.format == "*") return list_directed(args);
  return FortranFormat(c.format)(args);
}

// Every case gfortran printed for tools/fortran-golden/golden.f90: all edit
// descriptors, format reversion, '$', list-directed records, awkward values
// and a few thousand pseudo-random values.
TEST(FortranFormat, MatchesGfortranGoldenVectors) {
  const std::string path = std::string(ORBA_SOURCE_DIR) + "/tests/common/golden/fortran_format.txt";
  std::ifstream in(path, std::ios::binary);
  if (!in) GTEST_SKIP() << "golden file missing: " << path;

  int cases = 0, failures = 0;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    GoldenCase c;
    std::string error;
    ASSERT_TRUE(parse_case(line, c, error)) << path << ":" << number << ": " << error;
    ++cases;
    std::string actual;
    try {
      actual = produce(c);
    } catch (const std::exception& e) {
      actual = std::string("exception: ") + e.what();
    }
    if (actual == c.expected) continue;
    if (++failures <= 40) {
      ADD_FAILURE() << "golden line " << number << "\n  format:   " << c.format << "\n  values:  " << c.described_args
                    << "\n  gfortran: " << visible(c.expected) << ";\n  ours:     " << visible(actual) << ";";
    }
  }
  EXPECT_GT(cases, 0) << "no cases in " << path;
  EXPECT_EQ(failures, 0) << failures << " of " << cases << " golden cases differ";
}

// ------------------------------------------------------- behaviour of the API

TEST(FortranFormat, RejectsMalformedFormats) {
  const char* const bad[] = {
      "I4",          // no parentheses
      "(I4",         // unclosed
      "(I4))",       // text after the final ')'
      "(2(I4)",      // unclosed group
      "(,I4)",       // empty items
      "(I4,)",
      "(I4,,I5)",
      "(Q4)",        // unknown descriptor
      "(5H hello)",  // Hollerith
      "(I)",         // missing width
      "(F5)",        // missing .d
      "(F5.)",
      "(E0.3)",      // zero width where a width is required
      "(G10.0)",
      "(A0)",
      "(I3.4)",      // more minimum digits than width
      "(D12.4E3)",   // no exponent width on D
      "(E12.4E0)",
      "('abc)",      // unterminated literal
      "(2T5)",       // repeat count on T
      "(T0)",
      "(0I4)",       // zero repeat count
      "(-I4)",       // sign without P
      "(1P-)",
      "((((((((((((((((((I1))))))))))))))))))",  // nested too deeply
  };
  for (const char* text : bad) {
    EXPECT_THROW(FortranFormat{text}, std::invalid_argument) << text;
  }
}

TEST(FortranFormat, RejectsValuesThatDoNotSuitTheirDescriptor) {
  struct Case {
    const char* format;
    std::vector<FmtArg> args;
  };
  const Case cases[] = {
      {"(I4)", {1.0}},
      {"(F8.2)", {3}},
      {"(E12.4)", {"x"}},
      {"(D12.4)", {2}},
      {"(A)", {7}},
      {"(A4)", {2.5}},
      {"(E10.0)", {1.0}},       // E with d = 0 needs 1P
      {"(6P,E12.4)", {1.0}},    // k > d+1
      {"(-4P,E12.4)", {1.0}},   // k <= -d
      {"(-4P,G12.4)", {1e9}},   // the E form G picks
      {"('no data')", {1}},     // values but no data descriptor
      {"(I4,('x'))", {1, 2}},   // the group reverted to has none either
  };
  for (const Case& c : cases) {
    const FortranFormat f(c.format);
    EXPECT_THROW(f(std::span<const FmtArg>(c.args)), std::invalid_argument) << c.format;
  }
}

// Records are positioned from where this call's output starts, whatever the
// string already holds, and earlier content is left alone.
TEST(FortranFormat, AppendsAfterExistingText) {
  const FortranFormat f("(A,T1,'X',T8,I2)");
  std::string out = "kept\n";
  f.append(out, {"abc", 5});
  f.append(out, {"ab", 6});
  EXPECT_EQ(out, "kept\nXbc     5\nXb      6\n");

  std::string progress = "line";
  const FortranFormat no_feed("(A,I3,$)");
  no_feed.append(progress, {" at", 42});
  EXPECT_EQ(progress, "line at 42");
}

// A format holds no state from one call to the next: the scale factor
// starts at 0P and reversion at the first item each time.
TEST(FortranFormat, EachCallStartsFresh) {
  const FortranFormat f("(E10.3,1P)");
  const std::string first = f({1.0, 2.0});
  EXPECT_EQ(first, " 0.100E+01\n 2.000E+00\n");
  EXPECT_EQ(f({1.0, 2.0}), first);
  EXPECT_EQ(f({1.0}), " 0.100E+01\n");
}

// The event records are written in a loop into a reused string: once the
// string has room, appending allocates nothing.
TEST(FortranFormat, AppendAllocatesOnlyToGrowTheOutput) {
  static const FortranFormat f("(I4,I5,I9,I5,1X,1P,D12.3,2X,3D11.3,0P,I6,1P,D21.3,T3,A,/,2(F9.2,G12.5))");
  const std::string tag = "tag";
  const std::vector<FmtArg> args{1, 22, 333, 4444, 1.5e-3, -2.5, 3.5e10, 0.0, 5, 6.25e-300, tag,
                                 123.456, 99999.5, -0.04, 1e-5};
  std::string out;
  out.reserve(4096);
  for (int n = 0; n < 3; ++n) {
    out.clear();
    const long before = g_allocations.load();
    f.append(out, std::span<const FmtArg>(args));
    EXPECT_EQ(g_allocations.load(), before) << out;
  }
}

}  // namespace
}  // namespace orba
