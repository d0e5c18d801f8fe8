/*
 * Lays out one EnergyResult as text: a block for the main report and one row for each of two table
 * files. write_energy_report collects the whole block in one string, from the heading down to the
 * table of lower energies, and hands it to main_out in a single write before the table rows
 * follow. The joint, arc and multi flags decide which lines and columns appear. ENERGY_REPORT
 * computes the result first and then passes it through an EnergyReportWriter, which remembers
 * between calls whether an energy has been reported yet.
 */
#include "report/energy_report.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/fortran_format.h"
#include "common/run.h"
#include "report/text_plot.h"

namespace orba {
namespace {

// Appends one depth profile to `out`: title, units, plot and total. Y is the sum of the normalized
// bins. Each bin was divided by `scale` (atom density times bin width) in energy_result, so Y *
// scale gives back the plain count per history. P and ZBIN are filled from index 1, and n is the
// last bin to plot.
void write_profile(const char* title, const double* ZBIN, const double* P, int n, double Y, double scale,
                   std::string& out) {
  // Static formats are built on the first call and reused for every later profile.
  static const FortranFormat f_title("(/,A)");
  static const FortranFormat f_units("(' [Z]=cm, [D]=(dpa), result is normalized on primary ','ion fluence 1/cm**2')");
  static const FortranFormat f_sum("(' Sum(Y)=',1P,D13.5,' dpa','    (unnormalized)= ',G12.5,/)");
  f_title.append(out, {title});
  f_units.append(out, {});
  GRAPH(ZBIN, P, n, 0, out);
  f_sum.append(out, {Y, Y * scale});
}

}  // namespace

// Appends the lines in their printed order, so moving a statement moves a line of the report. The
// numbers (1) to (9) at the line ends are referred to by the table of lower energies and by the
// messages of check_finite, and must stay in step with both.
void write_energy_report(const EnergyResult& q, const RUNOPT& opt, bool first, RunFiles& files) {
  const bool joint = q.joint, arc = q.arc, multi = q.multi;
  const double E0 = q.E0;
  // Fills the /NRT column: a value divided by the NRT prediction of this same energy.
  auto ratio = [&](double v) { return q.per_nrt(v); };

  // The block of the main report.
  static const FortranFormat f_rule78("(78('*'))");
  static const FortranFormat f_rule_md("(35('*'),'BCA+MD',37('*'))");
  static const FortranFormat f_rule_arc("(33('*'),'BCA+arc-dpa',34('*'))");
  static const FortranFormat f_energy("(1X,'Primary energy ',1P,G12.5,' MeV',/,1X,' Number of events ',I7)");
  // T69 moves to column 69 whatever was printed before it, which keeps the /NRT ratios under each
  // other although the lines carry different fields.
  static const FortranFormat f_nrt1("(1X,'NRT-formula prediction                      =',G12.5,T69,F6.3,'  (1)')");
  static const FortranFormat f_nrtm("(1X,'NRT-formula prediction for Z(eff), A(eff)   =',G12.5,T69,F6.3,'  (1)')");
  static const FortranFormat f_nrtj("(1X,'Simple NRT-formula prediction (Ed=',F5.1,' eV) =',G12.5,T69,F6.3,'  (1)')");
  static const FortranFormat f_lfp(
      "(1X,'Number of vacancies (Lindhard, free path )  =',F8.2,'  (',F6.2,')',T69,F6.3,'  (2)')");
  static const FortranFormat f_lint("(1X,'Number of vacancies (Lindhard, integration) =',F8.2,T69,F6.3,'  (3)')");
  static const FortranFormat f_rule76("(76('-'))");
  static const FortranFormat f_fp(
      "(1X,'Number of Frenkel pairs (direct counting)   =',F8.2,'  (',F6.2,')',T69,F6.3,'  (4)')");
  static const FortranFormat f_mod("(1X,'Modified counting                           =',F8.2,'  (',F6.2,')',T69,F6.3,/)");
  static const FortranFormat f_pure("(1X,'NRT-formula for pure material components weighted =',F8.2,T69,'      ','  (5)')");
  static const FortranFormat f_tmean("(1X,'Number of vacancies from Tmean calc               =',F8.2,T69,F6.3)");
  static const FortranFormat f_tplay("(1X,'Number of vacancies from Tplay calc               =',F8.2,T69,F6.3)");
  static const FortranFormat f_xsw(
      "(/,' Displacement cross-section (Lindhard, weighted) (b) =',1P,G12.5,T69,'      ','  (6)')");
  static const FortranFormat f_comp("(' Components: ',1P,G12.5,4G12.5)");
  static const FortranFormat f_xsi(
      "(/,' Displacement cross-section (Lindhard, integr)   (b) =',1P,G12.5,T69,'      ','  (6)')");
  // A 1P scale factor stays in force for the fields after it, so 0P has to come before an F field.
  // Without it an error of 3.50 % would print as 35.00.
  static const FortranFormat f_xsdc("(' Displacement cross-section (direct counting)    (b) =',1P,G12.5,' (',0P,F6.2,') (7)')");
  static const FortranFormat f_xsmod("('                            (modified count )    (b) =',1P,G12.5,' (',0P,F6.2,')    ')");
  static const FortranFormat f_tdam("(' Damage energy (Tdamage) from NRT formula (keV)      =',1P,G12.5,T77,'(8)')");
  static const FortranFormat f_arc("(' Number of displacements due to pure arc-dpa formula =',F12.2,F8.3,'  (9)',/)");
  static const FortranFormat f_tm("(1X,'Tmean =',1P,D12.5,' MeV     Tplay=',G12.5)");
  static const FortranFormat f_path_srim(
      "(' Path (Ziegler,evl)=',1P,D10.3,' cm','   path (calc )=',D10.3,' cm','   (',0P,F5.1,' %)')");
  static const FortranFormat f_path_spar("(' Path (SPAR)=',1P,D10.3,' cm','   path (total,calc)=',D10.3,' cm')");
  static const FortranFormat f_path_srim_j("(' Path (Ziegler,evl)=',1P,D10.3,' cm')");
  static const FortranFormat f_path_spar_j("(' Total path (SPAR)=',1P,D10.3,' cm')");
  static const FortranFormat f_interrupted("(1X,' Histories interrupted (subr model)=',I12)");
  static const FortranFormat f_cut("(1X,' T play was cut (TPKA rout) =',F16.3,'  %    Maxplay=',I9)");
  static const FortranFormat f_cut_free("(1X,' T play was cut (TPKA rout) =',F16.3,'  %    no limitation on Maxplay')");
  static const FortranFormat f_cut_warn(
      "(26('*'),' W A R N I N G ',30('*'),/,'*',F15.3,' is too much,  increase Maxplay in input',' file         *',/,"
      "26('*'),' W A R N I N G ',30('*'))");
  static const FortranFormat f_no_md("(/,' (no damage profiles for joint BCA-MD calculations)')");
  static const FortranFormat f_no_arc("(/,' (no damage profiles for BCA+arc-dpa calculations)')");
  static const FortranFormat f_table_head(
      "(' Number of vacancies at different',' primary energies from current calculation',/,"
      "'                                   ','    [explanation (2),(3),(4) see above]',/,75('-'),/,"
      "'    Energy     dS/dx(free path)  ',' dS/dx(integr)     Direct counting',/,"
      "'     (MeV)          (2)       ','        (3)               (4)')");
  static const FortranFormat f_table_row("(1P,G12.4,4X,0P,G12.5,2(6X,G12.5))");

  std::string r;
  if (!joint) {
    f_rule78.append(r, {});
  } else {
    (arc ? f_rule_arc : f_rule_md).append(r, {});
  }
  f_energy.append(r, {E0, q.NHH});
  // The column heads are added as plain text and not through a format, so this line brings its own
  // newline.
  r += " " + std::string(29, ' ') + "                           error %      /NRT \n";
  if (joint) {
    // opt.Ed is in MeV and the line prints eV: 4e-5 becomes 40.0. The prediction compared with
    // itself gives the fixed ratio 1.0.
    f_nrtj.append(r, {opt.Ed * 1e6, q.nrt, 1.0});
  } else {
    (multi ? f_nrtm : f_nrt1).append(r, {q.nrt, 1.0});
    f_lfp.append(r, {q.lfp, q.err_lfp, ratio(q.lfp)});
  }
  f_lint.append(r, {q.lint, ratio(q.lint)});
  f_rule76.append(r, {});
  f_fp.append(r, {q.fp, q.err_fp, ratio(q.fp)});
  f_rule76.append(r, {});
  // The modified count is the direct count times a constant 0.8, which leaves the relative error
  // unchanged, so err_fp serves both lines.
  if (!joint) f_mod.append(r, {q.fp_modified, q.err_fp, ratio(q.fp_modified)});
  if (multi) f_pure.append(r, {q.pure});
  if (!joint) {
    f_tmean.append(r, {q.tmean_vac, ratio(q.tmean_vac)});
    f_tplay.append(r, {q.tplay_vac, ratio(q.tplay_vac)});
  }
  if (multi) {
    f_xsw.append(r, {q.xs_lind});
    std::vector<FmtArg> components;
    for (double x : q.xs_components) components.emplace_back(x);
    f_comp.append(r, components);
  } else {
    f_xsi.append(r, {q.xs_lind});
  }
  if (!joint) {
    f_xsdc.append(r, {q.xs_dc, q.err_dc});
    f_xsmod.append(r, {q.xs_dc_modified, q.err_dc});
  }
  // The format of the arc-dpa line ends in a slash, which leaves a blank line after it. Without
  // arc-dpa the newline is added by hand, so the spacing is the same either way.
  if (!multi) {
    f_tdam.append(r, {q.tdam});
    if (arc) {
      f_arc.append(r, {q.arc_number, ratio(q.arc_number)});
    } else {
      r += "\n";
    }
  }
  if (!joint) f_tm.append(r, {q.Tmean, q.Tplay});
  const bool srim = opt.DEDX_MODE == StoppingSource::SRIM, spar = opt.DEDX_MODE == StoppingSource::SPAR;
  const double R = q.range;
  if (!joint && srim) {
    // The difference is a percentage of the table range R: with R = 2.0e-4 cm and a mean path of
    // 1.9e-4 cm it is 5.0 %. A zero R prints 0 and avoids the division. With a stopping source
    // other than SRIM or SPAR no path line is printed.
    f_path_srim.append(r, {R, q.path, R > 0.0 ? 100.0 * std::fabs(R - q.path) / R : 0.0});
  } else if (!joint && spar) {
    f_path_spar.append(r, {R, q.path});
  } else if (joint && srim) {
    f_path_srim_j.append(r, {R});
  } else if (joint && spar) {
    f_path_spar_j.append(r, {R});
  }
  f_interrupted.append(r, {q.interrupted});
  const double cut = q.cut_percent;
  // A maxplay above 1 is a limit and is printed with the share of cut transfers; a negative one
  // means no limit. For 0 and 1 neither line appears.
  if (opt.maxplay > 1) {
    f_cut.append(r, {cut, opt.maxplay});
  } else if (opt.maxplay < 0) {
    f_cut_free.append(r, {cut});
  }
  // The advice to raise Maxplay makes sense only where a limit is set, hence the second condition.
  // A share of exactly 5 % gives no warning.
  if (cut > 5.0 && opt.maxplay > 1) f_cut_warn.append(r, {cut});

  // Depth profiles, in dpa per unit fluence.
  if (joint && first) {
    (arc ? f_no_arc : f_no_md).append(r, {});
  } else if (q.profiles) {
    // Joint energies after the first reach this branch's test as well, but energy_result sets
    // `profiles` only outside the joint modes, so they print neither the note nor a plot.
    write_profile(" Profile of damage from Lindhard dS/dx (free path )", q.depth.data(), q.lindhard.data(),
                  q.n_profile, q.sum_lindhard, q.profile_scale, r);
    write_profile(" Profile of damage from direct counting            ", q.depth.data(), q.direct.data(),
                  q.n_profile, q.sum_direct, q.profile_scale, r);
  }

  // Vacancies at lower primary energies, from the same histories.
  if (!joint) {
    f_table_head.append(r, {});
    for (const EnergyResult::LowerEnergy& row : q.lower) f_table_row.append(r, {row.E, row.lfp, row.lint, row.fp});
  }
  r += " \n \n";
  // The table formats below are kept apart from this block because their rows go to other files.
  files.main_out.write(r);

  // One row of each table file.
  static const FortranFormat f2m("(1P,G12.5,0P,F10.2,4F10.2,1P,G12.4,G12.4)");
  // The three table2 layouts share their first eight columns; this one adds the damage energy and
  // the next one the arc-dpa number as well.
  static const FortranFormat f2s("(1P,G12.5,0P,F10.2,4F10.2,1P,G12.4,G12.4,G15.5)");
  static const FortranFormat f2a("(1P,G12.5,0P,F10.2,4F10.2,1P,G12.4,G12.4,G15.5,0P,F15.2)");
  static const FortranFormat f3m("(1P,G12.5,0P,F8.3,F13.2,F14.2)");
  static const FortranFormat f3s("(1P,G12.5,0P,F8.3,F13.2,F14.2,1P,G15.5)");
  static const FortranFormat f3a("(1P,G12.5,0P,F8.3,F13.2,F14.2,1P,G15.5,0P,F10.3,F13.2)");
  // The joint modes give no free-path or direct cross-section figures, so zeros hold their places
  // and the later columns do not shift.
  const double lfp2 = joint ? 0.0 : q.lfp, dc7 = joint ? 0.0 : q.xs_dc;
  // The component count is tested before arc, so a material of several components gets the short
  // rows even in an arc-dpa run. With one component the weighted pure-component column holds 0.0.
  if (multi) {
    files.table2.write(f2m({E0, q.nrt, lfp2, q.lint, q.fp, q.pure, q.xs_lind, dc7}));
    files.table3.write(f3m({E0, ratio(q.fp), q.fp, q.nrt}));
  } else if (!arc) {
    files.table2.write(f2s({E0, q.nrt, lfp2, q.lint, q.fp, 0.0, q.xs_lind, dc7, q.tdam}));
    files.table3.write(f3s({E0, ratio(q.fp), q.fp, q.nrt, q.tdam}));
  } else {
    files.table2.write(f2a({E0, q.nrt, lfp2, q.lint, q.fp, 0.0, q.xs_lind, dc7, q.tdam, q.arc_number}));
    files.table3.write(f3a({E0, ratio(q.fp), q.fp, q.nrt, q.tdam, ratio(q.arc_number), q.arc_number}));
  }
}

// first_ is cleared only after the report has been written, so the energy being written still sees
// it set. A run continued from a checkpoint sets it beforehand through continued().
void EnergyReportWriter::write(const EnergyResult& q, const RUNOPT& opt, RunFiles& files) {
  write_energy_report(q, opt, first_, files);
  first_ = false;
}

// Returns the same result that was written, so the caller can use the numbers without computing
// them again.
EnergyResult ENERGY_REPORT(double E0, int NHH, const RUNOPT& opt, const MATERIAL& mat, const STOPTAB& stop,
                           const SCATTAB& scat, const RESULTS& res, RunFiles& files, EnergyReportWriter& writer) {
  EnergyResult q = energy_result(E0, NHH, opt, mat, stop, scat, res);
  writer.write(q, opt, files);
  return q;
}

}  // namespace orba
