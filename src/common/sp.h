#pragma once
// Constants that the physics carries in single precision are written as
// single-precision literals widened on purpose: sp(0.05F) is 0.05000000074505806.
#include <climits>

namespace orba {

constexpr double sp(float v) { return static_cast<double>(v); }

// Fortran INT: truncation toward zero. A value beyond the integer range
// (possible only from absurd input) saturates instead of overflowing.
constexpr int fint(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace orba
