/*
 * Completes the material data, then opens the text report and the event records and writes the
 * heading of each, along with the material table of inform.txt. Each heading is built as one
 * string from Fortran formats and handed over in a single write or a few. RUN_HEADER() completes
 * the material first because the headings print densities, effective values and critical energies
 * from it. files.inform is written but not opened here, so the caller must have opened it.
 */
#include "report/run_header.h"

#include <algorithm>
#include <cmath>

#include "common/console.h"
#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/physics_constants.h"
#include "common/report_file.h"
#include "common/run.h"
#include "common/sp.h"
#include "common/workspace.h"
#include "damage/material_setup.h"

namespace orba {
namespace {

// The formats are static and thus built once, on the first call. The values in each append() have
// to follow the order and kind of the fields in its format.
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
  // The 1P stands after the two F fields on purpose: it puts one digit before the point in the D
  // field, but an F field after it would be printed ten times too large.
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
    // The small addition lifts a Z held just under a whole number over it: 25.99995 becomes
    // 26.00005, whose whole part is 26. The atom fraction is printed in percent, so 0.7 gives
    // 70.00.
    f_comp.append(h, {fint(mat.Z[i] + 0.0001), mat.A[i], 100.0 * mat.c[i], mat.Ed[i] * 1e6});
  }
  if (opt.IDSDT == ScatteringForm::LNS) {
    f_lns.append(h, {opt.Lambda, opt.m, opt.q});
  } else {
    f_bur.append(h, {});
  }
  // Set in both joint branches and read only under JOINT_MODE, so it is never null where it is
  // printed. A further joint mode has to set it too.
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
    // Tcrit is in MeV and printed in keV. F7.2 has no room beyond 9999.99, so from 1000 keV up the
    // G12.5 form is used: 0.05 MeV prints as 50.00 in the first form, and 2.5 MeV goes to the
    // second.
    const FortranFormat& f = ion_keV < 1000.0 ? f_corr : f_corr_g;
    f.append(h, {" Corresponding projectile energy =", ion_keV, " keV, target ion energy =",
                 1000.0 * mat.Tcrit[2], " keV"});
    // From 100 MeV up a boxed notice is added to the report; nothing stops here and the rest of
    // the header follows as usual.
    if (mat.Tcrit[1] >= 100.0) f_unreal.append(h, {mat.Tcrit[1]});
    // The last format of either branch ends in a slash, which gives an empty line before the
    // stopping power.
    if (!opt.ARC_MODE) {
      f_md_eff.append(h, {opt.MD_A, opt.MD_B, opt.MD_C});
      f_md_const.append(h, {opt.EMD_LOW, opt.EMD_HIGH});
    } else {
      f_arc_eff.append(h, {" efficiency(arc)=(1.-Carc)*", " { [( 0.8d0/(2.*Ed(keV)) ) *Tdam]**Barc }+Carc"});
    }
  }
  // Any source but SRIM is printed as SPAR here, while input_of() in results_json.cpp takes any
  // but SPAR as SRIM. A new source needs its own branch in both places.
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
  // A line with a single blank. When spaced, it follows the headline and each component row, but
  // not the ion line or the column heading.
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

void RUN_HEADER(const Workspace& ws, const RUNOPT& opt, MATERIAL& mat, ENERGIES& en, RunFiles& files,
                Console& console) {
  // Has to come first: write_run_header() takes the material as const and prints it as it finds
  // it.
  complete_material(opt, mat, en, console);
  write_run_header(ws, opt, mat, files);
}

void write_run_header(const Workspace& ws, const RUNOPT& opt, const MATERIAL& mat, RunFiles& files) {
  open_report_file(files.main_out, ws, opt.OUTNAME1);
  write_main_header(opt, mat, files.main_out);

  // With ieveprint at 0 the records go to a scratch file instead, so files.events is open either
  // way and the writes below need no test of the option.
  if (opt.ieveprint != 0) {
    open_report_file(files.events, ws, "events");
  } else if (!files.events.open_scratch("the scratch file of the event records")) {
    fatal_stop({" A scratch file for the event records cannot be created !"});
  }
  files.events.write(" RECORDS OF SUCCESFUL INRTERACTIONS RESULTING IN ATOM DISPLACEMENTS\n \n");
  files.events.write(material_table(opt, mat, true));
  files.inform.write(material_table(opt, mat, false));
}

}  // namespace orba
