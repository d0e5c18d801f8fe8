#pragma once
// Pure iron as the target of the table tests: one component, Ed in eV (40
// unless given), n0 = 8.4912e22 atoms/cm3, the effective medium iron itself;
// the moving ion (Z1, A1) as given.
#include "common/records.h"
#include "common/sp.h"

namespace orba::testing {

inline MATERIAL iron(double Z1, double A1, double Ed_eV = 40.0) {
  MATERIAL mat;
  mat.Z1 = Z1;
  mat.A1 = A1;
  mat.NCOMP = 1;
  mat.Z[1] = 26.0;
  mat.A[1] = 55.845;
  mat.c[1] = 1.0;
  mat.Ed[1] = Ed_eV * sp(1e-6F);
  mat.Zeff = 26.0;
  mat.Aeff = 55.845;
  mat.n0 = 8.4912e22;
  return mat;
}

}  // namespace orba::testing
