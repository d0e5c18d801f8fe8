/*
 * Reads one value off a tabulated curve: ARRAYINT checks KEY, deals with arguments beyond either
 * end of the table, finds the interval that holds T and hands its two end points to INTERP2, which
 * applies the chosen law. The only state kept between calls is the caller's optional search
 * position.
 */
#include "stopping/interpolation.h"

#include <cmath>
#include <string>

#include "common/console.h"
#include "common/fatal.h"
#include "common/fortran_format.h"

namespace orba {
namespace {

[[noreturn]] void outside(const char* which, const char* end, double T, double X, int KEY) {
  static const FortranFormat fmt_T("('  Requested energy T=',D12.5,A,A,D12.5)");
  static const FortranFormat fmt_key("('  now  KEY is equal to',I5)");
  fatal_stop({"                        E R R O R        ", " Subroutine  ARRAYINT:",
              without_line_feed(fmt_T({T, which, end, X})), "", "               CHANGE THE DATA or KEY number !!",
              without_line_feed(fmt_key({KEY}))},
             "                            press any key...");
}

}  // namespace

double INTERP2(double x1, double x2, double y1, double y2, double x, int LAW) {
  switch (LAW) {
    case 1:
      return y1;
    case 2:
      // Intercept and slope form: points (1, 10) and (3, 20) at x = 2 give 5 * 2 + 5 = 15.
      return (y2 - y1) / (x2 - x1) * x + (y1 * x2 - x1 * y2) / (x2 - x1);
    case 3: {
      // The logarithms need x1, x2 and x above 0; y may have either sign here, unlike in laws 4
      // and 5.
      const double lx1 = std::log10(x1), lx2 = std::log10(x2);
      return (y1 * lx2 - lx1 * y2) / (lx2 - lx1) + (y2 - y1) / (lx2 - lx1) * std::log10(x);
    }
    case 4: {
      const double ly1 = std::log10(y1), ly2 = std::log10(y2);
      return std::pow(10.0, (x2 * ly1 - x1 * ly2) / (x2 - x1) + (ly2 - ly1) / (x2 - x1) * x);
    }
    case 5: {
      const double lx1 = std::log10(x1), lx2 = std::log10(x2);
      const double ly1 = std::log10(y1), ly2 = std::log10(y2);
      return std::pow(10.0, (lx2 * ly1 - lx1 * ly2) / (lx2 - lx1) + (ly2 - ly1) / (lx2 - lx1) * std::log10(x));
    }
    default:
      fatal_stop({without_line_feed(list_directed({"This interpolation scheme ", LAW, " is not supported"}))},
                 "                        press any key...");
  }
}

double ARRAYINT(int KEY, const double* X, const double* Y, int N, double T, int LAW, Console& console,
                int* from) {
  static const FortranFormat fmt_note("(1X,A,D12.5,A,D12.5,A)");
  if (KEY < 0 || KEY > 1) {
    fatal_stop({"                        E R R O R         ",
                without_line_feed(list_directed({"Subroutine  ARRAYINT:  KEY=", KEY, " is not acceptable !"}))},
               "                            press any key...");
  }
  // A NaN T passes this test and the next, matches no X[i] in the loop and ends at the last stop.
  if (T < X[1]) {
    if (KEY == 0) outside(" is less than minimal array ", "E(1) value=", T, X[1], KEY);
    console.records(fmt_note({"ARRAYINT(N): for T =", T, " result is set to", 0.0, " (min)"}));
    return 0.0;
  }
  if (T > X[N]) {
    if (KEY == 0) outside(" is more than MAXIMAL array ", "E(N) value=", T, X[N], KEY);
    console.records(fmt_note({"ARRAYINT(X): for T =", T, " result is set to", Y[N], " (MAX)"}));
    return Y[N];
  }
  // The first X[i] >= T closes the interval, so X[i - 1] < T and the divisor x2 - x1 is not zero
  // even where abscissas repeat. With X = 1, 2, 4, T = 2 gives i = 2, and law 1 then returns Y[1].
  for (int i = from != nullptr ? *from : 1; i <= N; ++i) {
    if (X[i] >= T) {
      // Stores i itself, not i + 1, because the next T may fall in the same interval.
      if (from != nullptr) *from = i;
      return i == 1 ? Y[1] : INTERP2(X[i - 1], X[i], Y[i - 1], Y[i], T, LAW);
    }
  }
  fatal_stop({"Subroutine  ARRAYINT:  Strange E R R O R"});
}

}  // namespace orba
