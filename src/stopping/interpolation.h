#pragma once
// Table interpolation with the interpolation laws numbered as in ENDF-6:
// 1 histogram, 2 linear-linear, 3 linear in log x, 4 log y linear in x,
// 5 log-log.

namespace orba {

class Console;

double INTERP2(double x1, double x2, double y1, double y2, double x, int LAW);

// Y interpolated at T on the ascending table X(1..N), Y(1..N) (1-based
// pointers: X[1] is the first entry). Outside the table KEY 0 stops the run;
// KEY 1 returns 0 below it and Y(N) above it, with a note on the console.
// A caller that asks for non-decreasing T on the same table may pass `from`
// (starting at 1): the search for the first X(i) >= T resumes where the last
// one ended, which gives the same i, since that i never decreases as T grows.
double ARRAYINT(int KEY, const double* X, const double* Y, int N, double T, int LAW, Console& console,
                int* from = nullptr);

}  // namespace orba
