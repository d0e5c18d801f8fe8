/*
 * Completes the material read from the input and derives the constants that depend on it.
 * complete_material sets the order: masses and density first, then the normalised shares and the
 * effective medium that need them, then the energy list, then the pair constants, which use Zeff
 * and Aeff. Tcrit comes last because it reads TDAM_COEF. Component and species indices start at 1,
 * and the species tables have one row more than there are components.
 */
#include "damage/material_setup.h"

#include <algorithm>
#include <cmath>

#include "common/console.h"
#include "common/element_tables.h"
#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/physics_constants.h"
#include "common/sp.h"
#include "damage/damage_functions.h"

namespace orba {
namespace {

// The offset keeps a charge stored slightly low from losing a unit: 25.9995 gives 26.
int element_number(double Z) { return fint(Z + 0.001); }

// Masses, density and (SPAR) mean ionisation energies from the element tables
// where the input leaves them out.
void complete_elements(const RUNOPT& opt, MATERIAL& mat) {
  mat.Z1 = element_number(mat.Z1);
  if (mat.A1 <= 0.0) mat.A1 = element_mass(fint(mat.Z1));
  if (mat.A1 <= 0.0) FATAL_CHECK(" A1 ", fint(mat.Z1));
  for (int i = 1; i <= mat.NCOMP; ++i) {
    if (mat.A[i] <= 0.0) mat.A[i] = element_mass(element_number(mat.Z[i]));
    if (mat.A[i] <= 0.0) FATAL_CHECK(" AT ", i);
  }
  // A missing density is that of the last component, not a mean over the target.
  if (mat.density <= 0.0) {
    const int Z = element_number(mat.Z[mat.NCOMP]);
    mat.density = element_density(Z);
    if (mat.density <= 0.0) FATAL_CHECK(" RO ", Z);
  }
  if (opt.DEDX_MODE == StoppingSource::SPAR) {
    for (int i = 1; i <= mat.NCOMP; ++i) {
      const double I = element_mean_ionisation(element_number(mat.Z[i]));
      if (I <= 0.0) FATAL_CHECK(" RI ", i);
      mat.Imean[i] = I * 1e-6;
    }
  }
}

// Normalised shares and the effective medium.
void effective_medium(MATERIAL& mat) {
  double sum = 0.0;
  for (int i = 1; i <= mat.NCOMP; ++i) sum += mat.c[i];
  // Written as a negation so that a NaN sum is refused as well.
  if (!(sum > 0.0)) {
    static const FortranFormat fmt("(' E R R O R  in INPUT file: the atomic shares of the ',"
                                   "'target components sum to',1P,G12.5,' !')");
    fatal_stop({without_line_feed(fmt({sum})), " The shares must add up to a positive number."});
  }
  mat.Zeff = 0.0;
  mat.Aeff = 0.0;
  for (int i = 1; i <= mat.NCOMP; ++i) {
    // Shares 1 and 3 become 0.25 and 0.75; with Z of 26 and 24, Zeff is 24.5.
    mat.c[i] = mat.c[i] / sum;
    mat.Zeff += mat.c[i] * mat.Z[i];
    mat.Aeff += mat.c[i] * mat.A[i];
  }
  mat.n0 = k_avogadro_n0 * mat.density / mat.Aeff;
}

// Keeps the entries whose energy reaches the smallest Ed, in their order.
void cut_energy_list(MATERIAL& mat, ENERGIES& en) {
  mat.EDMIN = 1e10;
  for (int i = 1; i <= mat.NCOMP; ++i) mat.EDMIN = std::min(mat.EDMIN, mat.Ed[i]);
  int kept = 0;
  for (int i = 1; i <= en.NE; ++i) {
    if (!(en.T0[i] >= mat.EDMIN)) continue;
    // kept never passes i, so copying in place loses no entry still to be read; the parallel
    // arrays must move together.
    ++kept;
    en.T0[kept] = en.T0[i];
    en.NHIST[kept] = en.NHIST[i];
    en.X0[kept] = en.X0[i];
    en.Y0[kept] = en.Y0[i];
    en.Z0[kept] = en.Z0[i];
    en.COSX0[kept] = en.COSX0[i];
    en.COSY0[kept] = en.COSY0[i];
    en.COSZ0[kept] = en.COSZ0[i];
  }
  en.NE = kept;
}



// Damage energy (keV) of kinetic energy T (keV) in the critical-energy search,
// with its own order of the terms (see damage/damage_energy.h).
double tdam_keV(const MATERIAL::TdamCoef& c, double T) { return damage_energy_34_16_lin(c, T); }

}  // namespace

void fill_pair_constants(MATERIAL& mat) {
  for (int s = 1; s <= mat.NCOMP + 1; ++s) {
    const double Zs = mat.Zs(s), Ms = mat.As(s);
    mat.TDAM_COEF[s] = LINDHARD_COEF(Zs, mat.Zeff, Ms, mat.Aeff);
    for (int k = 1; k <= mat.NCOMP; ++k) {
      const double Zk = mat.Z[k], Mk = mat.A[k];
      // The largest share of its energy that a particle can pass on in an elastic collision: 1 for
      // equal masses, 0.64 for masses 1 and 4.
      mat.ALPHA2[s][k] = 4.0 * Ms * Mk / ((Ms + Mk) * (Ms + Mk));
      mat.ELIND[s][k] = lindhard_energy_unit(Zs, Zk, Ms, Mk, screening_length(Zs, Zk));
    }
  }
}

double TCRIT_SEARCH(const MATERIAL::TdamCoef& coef, double Ecrit, Console& console) {
  if (Ecrit <= 0.0) FATAL_CHECK("Ecri", 0);
  double X = Ecrit;
  double D = tdam_keV(coef, X) - Ecrit;
  if (D > 0.0) {
    fatal_stop({"Tcrit search failed !  Tdam(Xinitial) must be < Ecrit"},
               "                                  press any key...");
  }
  double s = 0.1;
  while (D < 0.0) {
    // A secant step along the chord from X to (1 + s) X: with D = -2 and a chord slope of 0.5, J
    // is X + 4.
    const double J = X - D * ((1.0 + s) * X - X) / (tdam_keV(coef, (1.0 + s) * X) - tdam_keV(coef, X));
    if (J >= 1e5) {
      static const FortranFormat f_unreal(
          "(70('*'),/,'*         Energy Tcrit =',G12.5,' keV',' is not realistic',T69,'*',/,70('*'))");
      console.records(f_unreal({J}));
      return J;
    }
    const double DJ = tdam_keV(coef, J) - Ecrit;
    if (std::fabs(DJ) < 1e-4) return J;
    // An overshoot is not accepted: X stays where it was and a shorter chord is tried. Otherwise X
    // advances and s is reset.
    if (DJ > 0.0) {
      s = 0.5 * s;
    } else {
      X = J;
      D = DJ;
      s = 0.1;
    }
  }
  return X;
}

void complete_material(const RUNOPT& opt, MATERIAL& mat, ENERGIES& en, Console& console) {
  complete_elements(opt, mat);
  effective_medium(mat);
  cut_energy_list(mat, en);
  fill_pair_constants(mat);
  if (opt.JOINT_MODE) {
    for (int k = 1; k <= mat.NCOMP + 1; ++k) {
      // The search works in keV; the division brings Tcrit to MeV.
      mat.Tcrit[k] = TCRIT_SEARCH(mat.TDAM_COEF[k], opt.Ecrit, console) / 1000.0;
    }
  }
}

}  // namespace orba
