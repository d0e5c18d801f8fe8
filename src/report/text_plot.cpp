/*
 * Draws points as lines of text appended to the caller's string. A first pass finds the Y of
 * largest magnitude, which sets the scale; a second writes one line per point with a star in its
 * strip. The logarithmic form first brackets the data between two powers of ten.
 */
#include "report/text_plot.h"

#include <cmath>
#include <vector>

#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/sp.h"

namespace orba {

void GRAPH(const double* X, const double* Y, int n, int key, std::string& out) {
  static const FortranFormat f_zero("(1X,' GRAPH:  maximal value identically equal to zero')");
  static const FortranFormat f_head("(/,3X,'   Z           D       ',4X,4('.........!'))");
  static const FortranFormat f_net("(1X,5X,'semilogarithmic net        ',/,3X,23X,D8.2,32X,D8.2)");
  static const FortranFormat f_point("(1P,D12.5,1X,D12.5,5X,40A1)");
  if (n > GRAPH_MAX_POINTS) fatal_stop_at_once({" BAD operation in the code GRAPH"});

  double h = 0.0;
  for (int k = 1; k <= n; ++k) {
    if (std::fabs(Y[k]) > std::fabs(h)) h = Y[k];
  }
  if (h == 0.0) {
    f_zero.append(out, {});
    return;
  }

  // The scale: P(k) = Y(k) and e = 40/|h| (linear), or P(k) = log10 Y(k) - u
  // and e = 40/(t - u) between the powers 10^u and 10^t (semilogarithmic).
  const bool log_scale = key != 0;
  double e = 40.0 / std::fabs(h);
  int u = 0;
  double bottom = 0.0;
  if (log_scale) {
    double smallest = 1e10;
    for (int k = 1; k <= n; ++k) {
      if (Y[k] != 0.0 && Y[k] < smallest) smallest = Y[k];
    }
    auto power = [](int p) { return sp(std::pow(10.0F, static_cast<float>(p))); };
    // Values from 0.03 to 250 give t = 3, u = -2 and e = 40/5 = 8, so 250 lands in column 35.
    // Starting u at t - 1 keeps the divisor t - u at least 1.
    int t = -8;
    while (!(h <= power(t))) ++t;
    u = t - 1;
    while (!(smallest >= power(u))) --u;
    bottom = power(u);
    f_net.append(out, {bottom, power(t)});
    e = 40.0 / (t - u);
  }
  f_head.append(out, {});

  std::string strip;
  std::vector<FmtArg> args;
  args.reserve(42);
  for (int k = 1; k <= n; ++k) {
    const char fill = k == n ? '.' : (k % 10 == 0 ? '-' : ' ');
    strip.assign(40, fill);
    strip[0] = 'I';
    strip[19] = '!';
    strip[39] = 'I';
    // A zero has no logarithm and is drawn as 10^u: its column comes out as 0, which gets no star.
    const double P = log_scale ? std::log10(Y[k] == 0.0 ? bottom : Y[k]) - u : Y[k];
    const double c = P * e;
    // The range test comes before the cast because converting a double too large for int is
    // undefined; a NaN fails it as well.
    const int C = c > -1e9 && c < 1e9 ? static_cast<int>(c) : 0;
    if (C >= 1 && C <= 40) strip[static_cast<std::size_t>(C - 1)] = '*';
    args.clear();
    args.emplace_back(X[k]);
    args.emplace_back(Y[k]);
    for (int i = 0; i < 40; ++i) args.emplace_back(std::string_view(strip).substr(static_cast<std::size_t>(i), 1));
    f_point.append(out, args);
  }
}

}  // namespace orba
