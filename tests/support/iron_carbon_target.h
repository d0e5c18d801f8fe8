#pragma once
// A hand-made two-component target for histories of an iron ion on tables
// made by hand: iron (component 1) and carbon (component 2) with the given
// atomic shares and displacement energies (MeV), n0 = 8e22 atoms/cm3, the
// effective medium and the pair constants filled in.
#include "common/records.h"
#include "damage/material_setup.h"

namespace orba::testing {

inline void iron_carbon_target(MATERIAL& mat, double c_fe, double c_c, double Ed_fe, double Ed_c) {
  mat.Z1 = 26;
  mat.A1 = 55.845;
  mat.NCOMP = 2;
  mat.Z[1] = 26;
  mat.A[1] = 55.845;
  mat.Z[2] = 6;
  mat.A[2] = 12.011;
  mat.c[1] = c_fe;
  mat.c[2] = c_c;
  mat.Ed[1] = Ed_fe;
  mat.Ed[2] = Ed_c;
  mat.Zeff = c_fe * 26 + c_c * 6;
  mat.Aeff = c_fe * 55.845 + c_c * 12.011;
  mat.n0 = 8e22;
  fill_pair_constants(mat);
}

}  // namespace orba::testing
