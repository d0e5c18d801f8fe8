#pragma once

namespace orba {

// A position or a momentum.
struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

}  // namespace orba
