#pragma once
// A table of points drawn as a text plot: one line per point, the two
// numbers and a strip of 40 columns with a star at the column of Y.
#include <string>

namespace orba {

inline constexpr int GRAPH_MAX_POINTS = 11250;

// Appends the plot of X(1..n), Y(1..n) (1-based pointers) to `out`: a linear
// scale for key 0, a semilogarithmic one otherwise.
void GRAPH(const double* X, const double* Y, int n, int key, std::string& out);

}  // namespace orba
