#include "report/run_header.h"

#include <algorithm>
#include <cmath>

#include "common/console.h"
#include "common/element_tables.h"
#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/physics_constants.h"
#include "common/report_file.h"
#include "common/run.h"
#include "common/sp.h"
#include "damage/damage_functions.h"

namespace orba {
namespace {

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
  if (!(sum > 0.0)) {
    static const FortranFormat fmt("(' E R R O R  in INPUT file: the atomic shares of the ',"
                                   "'target components sum to',1P,G12.5,' !')");
    fatal_stop({without_line_feed(fmt({sum})), " The shares must add up to a positive number."});
  }
  mat.Zeff = 0.0;
  mat.Aeff = 0.0;
  for (int i = 1; i <= mat.NCOMP; ++i) {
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


}  // namespace

void fill_pair_constants(MATERIAL& mat) {
  for (int s = 1; s <= mat.NCOMP + 1; ++s) {
    const double Zs = mat.Zs(s), Ms = mat.As(s);
    mat.TDAM_COEF[s] = LINDHARD_COEF(Zs, mat.Zeff, Ms, mat.Aeff);
    for (int k = 1; k <= mat.NCOMP; ++k) {
      const double Zk = mat.Z[k], Mk = mat.A[k];
      mat.ALPHA2[s][k] = 4.0 * Ms * Mk / ((Ms + Mk) * (Ms + Mk));
      const double a = std::pow(k_screening_base, k_one_third) * k_bohr_radius /
                       std::sqrt(std::pow(Zs, k_two_thirds_low) + std::pow(Zk, k_two_thirds_low));
      mat.ELIND[s][k] = Zs * Zk * k_e2 * (Ms + Mk) / (a * Mk) / k_erg_per_mev;
    }
  }
}

namespace {

// Damage energy (keV) of kinetic energy T (keV) in the critical-energy search,
// with its own order of the terms (see damage/damage_energy.h).
double tdam_keV(const MATERIAL::TdamCoef& c, double T) { return damage_energy_34_16_lin(c, T); }

void write_main_header(const RUNOPT& opt, const MATERIAL& mat, OutputTextFile& out) {
  static const FortranFormat f_ion("(1X,'Primary ion (Z,A)',I3,F8.2)");
  static const FortranFormat f_mat("(' Material      at %    Ed (eV)')");
  static const FortranFormat f_comp("(I3,F8.2,F9.2,F9.1)");
  static const FortranFormat f_lns("(' F(t1/2) function: LNS   L=',F6.3,'  m=',F6.3,'  q=',F6.3)");
  static const FortranFormat f_bur("(' F(t1/2) function: Burenkov et al')");
  static const FortranFormat f_title("(/,T27,A)");
  static const FortranFormat f_2a("(2A)");
  static const FortranFormat f_ecrit("(A,F7.2,A)");
  static const FortranFormat f_ecrit_in("(A,F7.2,2A)");
  static const FortranFormat f_arc("(A,T32,A,F8.5,A,F9.5,A)");
  static const FortranFormat f_corr("(A,F7.2,A,F7.2,A)");
  static const FortranFormat f_corr_g("(A,G12.5,A,F7.2,A)");
  static const FortranFormat f_unreal(
      "(70('*'),/,'*         Energy Tcrit =',G12.5,' MeV',' is not realistic',T70,'*',/,70('*'))");
  static const FortranFormat f_md_eff("(' efficiency(MD)=',F7.4,'*( eMD**(',F8.4,') ) +',1P,D10.3,'*eMD')");
  static const FortranFormat f_md_const(
      "(' constant efficiency(MD) below',F7.3,' keV and above',F7.2,' keV',/)");
  static const FortranFormat f_arc_eff("(2A,/)");
  static const FortranFormat f_density("(' Density =',F8.4,' g/cm3    n0=',1P,D12.5,' 1/cm3')");
  static const FortranFormat f_zeff("(' Z(eff) =',F6.2,'    A(eff)=',F7.2)");
  static const FortranFormat f_note("(' Note. Nuclear nonelastic interactions ','are not considered here')");
  static const FortranFormat f_a80("(A80)");

  std::string h = " O R B A   C O D E\n";
  f_a80.append(h, {opt.HEADLINE});
  h += "\n";
  f_ion.append(h, {fint(mat.Z1), mat.A1});
  f_mat.append(h, {});
  for (int i = 1; i <= mat.NCOMP; ++i) {
    f_comp.append(h, {fint(mat.Z[i] + 0.0001), mat.A[i], 100.0 * mat.c[i], mat.Ed[i] * 1e6});
  }
  if (opt.IDSDT == ScatteringForm::LNS) {
    f_lns.append(h, {opt.Lambda, opt.m, opt.q});
  } else {
    f_bur.append(h, {});
  }
  const char* ecrit_text = nullptr;
  if (opt.JOINT_MODE && !opt.ARC_MODE) {
    f_title.append(h, {"Joint BCA-MD simulation"});
    f_2a.append(h, {" Parameterized MD results : ", opt.MDREF});
    ecrit_text = " MD results are used below eMD energy (Ecrit) =";
  } else if (opt.JOINT_MODE) {
    f_title.append(h, {"BCA + arc-dpa simulation"});
    f_arc.append(h, {opt.ARC_SOURCE == ArcSource::MD_fit ? " arc-dpa : Nordlund" : " arc-dpa : systematics", "( Carc=",
                     opt.Carc, " Barc=", opt.Barc, " )"});
    ecrit_text = " arc-dpa model is used below eMD energy (Ecrit) =";
  }
  if (opt.JOINT_MODE) {
    if (opt.ECRIT_GIVEN) {
      f_ecrit_in.append(h, {ecrit_text, opt.Ecrit, " keV", " (from input)"});
    } else {
      f_ecrit.append(h, {ecrit_text, opt.Ecrit, " keV"});
    }
    const double ion_keV = 1000.0 * mat.Tcrit[1];
    const FortranFormat& f = ion_keV < 1000.0 ? f_corr : f_corr_g;
    f.append(h, {" Corresponding projectile energy =", ion_keV, " keV, target ion energy =",
                 1000.0 * mat.Tcrit[2], " keV"});
    if (mat.Tcrit[1] >= 100.0) f_unreal.append(h, {mat.Tcrit[1]});
    if (!opt.ARC_MODE) {
      f_md_eff.append(h, {opt.MD_A, opt.MD_B, opt.MD_C});
      f_md_const.append(h, {opt.EMD_LOW, opt.EMD_HIGH});
    } else {
      f_arc_eff.append(h, {" efficiency(arc)=(1.-Carc)*", " { [( 0.8d0/(2.*Ed(keV)) ) *Tdam]**Barc }+Carc"});
    }
  }
  h += opt.DEDX_MODE == StoppingSource::SRIM ? " Stopping power: Ziegler, SRIM\n" : " Stopping power: Armstrong, SPAR\n";
  f_density.append(h, {mat.density, mat.n0});
  f_zeff.append(h, {mat.Zeff, mat.Aeff});
  f_note.append(h, {});
  out.write(h);
}

// The identification and the numbered material table of the events file and
// of inform.txt; the events file has an empty record after each line.
std::string material_table(const RUNOPT& opt, const MATERIAL& mat, bool spaced) {
  static const FortranFormat f_a80("(A80)");
  static const FortranFormat f_ion("(1X,'Primary ion (Z,A)',I3,F8.2)");
  static const FortranFormat f_mat("(4X,' Material      at %    Ed (eV)')");
  static const FortranFormat f_row("(I2,')',I4,F8.2,F9.2,F9.1)");
  const char* gap = spaced ? " \n" : "";
  std::string t;
  f_a80.append(t, {opt.HEADLINE});
  t += gap;
  f_ion.append(t, {fint(mat.Z1), mat.A1});
  f_mat.append(t, {});
  for (int i = 1; i <= mat.NCOMP; ++i) {
    f_row.append(t, {i, fint(mat.Z[i] + 0.0001), mat.A[i], 100.0 * mat.c[i], mat.Ed[i] * 1e6});
    t += gap;
  }
  return t;
}

}  // namespace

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
    const double J = X - D * ((1.0 + s) * X - X) / (tdam_keV(coef, (1.0 + s) * X) - tdam_keV(coef, X));
    if (J >= 1e5) {
      static const FortranFormat f_unreal(
          "(70('*'),/,'*         Energy Tcrit =',G12.5,' keV',' is not realistic',T69,'*',/,70('*'))");
      console.records(f_unreal({J}));
      return J;
    }
    const double DJ = tdam_keV(coef, J) - Ecrit;
    if (std::fabs(DJ) < 1e-4) return J;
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
      mat.Tcrit[k] = TCRIT_SEARCH(mat.TDAM_COEF[k], opt.Ecrit, console) / 1000.0;
    }
  }
}

void RUN_HEADER(RUNOPT& opt, MATERIAL& mat, ENERGIES& en, RunFiles& files, Console& console) {
  complete_material(opt, mat, en, console);
  write_run_header(opt, mat, files);
}

void write_run_header(const RUNOPT& opt, const MATERIAL& mat, RunFiles& files) {
  open_report_file(files.main_out, opt.OUTNAME1);
  write_main_header(opt, mat, files.main_out);

  if (opt.ieveprint != 0) {
    open_report_file(files.events, "events");
  } else if (!files.events.open_scratch("the scratch file of the event records")) {
    fatal_stop({" A scratch file for the event records cannot be created !"});
  }
  files.events.write(" RECORDS OF SUCCESFUL INRTERACTIONS RESULTING IN ATOM DISPLACEMENTS\n \n");
  files.events.write(material_table(opt, mat, true));
  files.inform.write(material_table(opt, mat, false));
}

}  // namespace orba
