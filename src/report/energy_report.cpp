#include "report/energy_report.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/run.h"
#include "common/sp.h"
#include "damage/damage_functions.h"
#include "report/text_plot.h"
#include "stopping/energy_grid.h"

namespace orba {
namespace {

// The numbered quantities of one energy.
struct Quantities {
  double nrt = 0.0;       // (1)
  double lfp = 0.0;       // (2)
  double lint = 0.0;      // (3)
  double fp = 0.0;        // (4)
  double pure = 0.0;      // (5)
  double xs_lind = 0.0;   // (6), barn
  double xs_dc = 0.0;     // (7), barn
  double tdam = 0.0;      // (8), keV
  double arc = 0.0;       // (9)
  double err_lfp = 0.0, err_fp = 0.0, err_dc = 0.0;   // %
  double tmean_vac = 0.0, tplay_vac = 0.0;
};

// The relative error (%) of a mean from the sum of squares of its history
// totals; 100 when the mean is 0.
double relative_error(double squares, double mean, double NHH) {
  if (mean == 0.0 || NHH <= 0.0) return 100.0;
  return 100.0 * SQRT_GUARDED((squares / NHH - mean * mean) / NHH) / mean;
}

void write_profile(const char* title, const double* ZBIN, double* P, int n, double Y, double scale, std::string& out) {
  static const FortranFormat f_title("(/,A)");
  static const FortranFormat f_units("(' [Z]=cm, [D]=(dpa), result is normalized on primary ','ion fluence 1/cm**2')");
  static const FortranFormat f_sum("(' Sum(Y)=',1P,D13.5,' dpa','    (unnormalized)= ',G12.5,/)");
  f_title.append(out, {title});
  f_units.append(out, {});
  GRAPH(ZBIN, P, n, 0, out);
  f_sum.append(out, {Y, Y * scale});
}

}  // namespace

void ENERGY_REPORT(double E0, int NHH, RUNOPT& opt, const MATERIAL& mat, const STOPTAB& stop,
                   const SCATTAB& scat, RESULTS& res, RunFiles& files) {
  const bool joint = opt.JOINT_MODE;
  const bool arc = opt.ARC_MODE;
  const bool multi = mat.NCOMP > 1;
  const double nh = static_cast<double>(NHH);
  // Means per history; nothing to divide when no history ran.
  auto per_history = [&](double v) { return NHH > 0 ? v / nh : 0.0; };

  const int je = JE(E0);
  if (je <= 0 || je > NMAX) FATAL_CHECK(" JE ", 11111);
  const double R = stop.RNG(1, je);

  // Normalisation and totals.
  Quantities q;
  for (int k = 1; k <= NBIN; ++k) {
    res.VLFP[k] = per_history(res.VLFP[k]);
    res.VTMEAN[k] = per_history(res.VTMEAN[k]);
    res.VTPLAY[k] = per_history(res.VTPLAY[k]);
  }
  res.TMEANSUM = per_history(res.TMEANSUM);
  res.TPLAYSUM = per_history(res.TPLAYSUM);
  res.PATHSUM = per_history(res.PATHSUM);
  res.NDTHIN = per_history(res.NDTHIN);
  for (int k = 1; k <= NBIN; ++k) {
    q.lfp += res.VLFP[k];
    q.tmean_vac += res.VTMEAN[k];
    q.tplay_vac += res.VTPLAY[k];
    q.lint += res.VLINT[k];
    q.fp += per_history(static_cast<double>(res.NFP[k]));
  }
  q.err_lfp = relative_error(res.SQLFP[NBIN], q.lfp, nh);
  q.err_fp = relative_error(res.SQNFP[NBIN], q.fp, nh);

  // Predictions.
  for (int j = 1; j <= mat.NCOMP; ++j) {
    double last = 0.0;
    q.nrt += mat.c[j] * (joint ? NRT_ED(mat, opt, 1, E0, last) : NRT_COMPONENT(mat, 1, j, E0, last));
    q.tdam += mat.c[j] * last;
  }
  if (arc) q.arc = ARC_DPA_NUMBER(mat, opt, 1, E0);
  if (multi) {
    for (int j = 1; j <= mat.NCOMP; ++j) {
      const TdamCoef c = LINDHARD_COEF(mat.Z1, mat.Z[j], mat.A1, mat.A[j]);
      q.pure += mat.c[j] * NRT_PURE(mat.Ed[j], c.c_lin, c.c_34, c.c_16, E0);
    }
  }

  // Displacement cross-sections, barn.
  const double to_barn = sp(1e24F);
  std::vector<FmtArg> components;
  double weighted = 0.0;
  for (int j = 1; j <= mat.NCOMP; ++j) {
    weighted += mat.c[j] * scat.XG2(1, j, je) / mat.n0;
    components.emplace_back(scat.XG2(1, j, je) / (mat.n0 * sp(1e-24F)));
  }
  q.xs_lind = to_barn * weighted;
  q.xs_dc = res.DTHIN > 0.0 ? to_barn * res.NDTHIN / (res.DTHIN * mat.n0) : 0.0;
  q.err_dc = q.xs_dc == 0.0 || res.NDTHIN == 0.0 ? 100.0
                                                  : 100.0 * SQRT_GUARDED((res.SQTHIN / nh - res.NDTHIN * res.NDTHIN) / nh) /
                                                        res.NDTHIN;
  auto ratio = [&](double v) { return RATIO_GUARDED(v, q.nrt); };
  const double cut = res.NTPKA == 0 ? 0.0 : 100.0 * static_cast<double>(res.NTCUT) / static_cast<double>(res.NTPKA);

  // The block of the main report.
  static const FortranFormat f_rule78("(78('*'))");
  static const FortranFormat f_rule_md("(35('*'),'BCA+MD',37('*'))");
  static const FortranFormat f_rule_arc("(33('*'),'BCA+arc-dpa',34('*'))");
  static const FortranFormat f_energy("(1X,'Primary energy ',1P,G12.5,' MeV',/,1X,' Number of events ',I7)");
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
  f_energy.append(r, {E0, NHH});
  r += " " + std::string(29, ' ') + "                           error %      /NRT \n";
  if (joint) {
    f_nrtj.append(r, {opt.Ed * 1e6, q.nrt, 1.0});
  } else {
    (multi ? f_nrtm : f_nrt1).append(r, {q.nrt, 1.0});
    f_lfp.append(r, {q.lfp, q.err_lfp, ratio(q.lfp)});
  }
  f_lint.append(r, {q.lint, ratio(q.lint)});
  f_rule76.append(r, {});
  f_fp.append(r, {q.fp, q.err_fp, ratio(q.fp)});
  f_rule76.append(r, {});
  if (!joint) f_mod.append(r, {0.8 * q.fp, q.err_fp, ratio(0.8 * q.fp)});
  if (multi) f_pure.append(r, {q.pure});
  if (!joint) {
    f_tmean.append(r, {q.tmean_vac, ratio(q.tmean_vac)});
    f_tplay.append(r, {q.tplay_vac, ratio(q.tplay_vac)});
  }
  if (multi) {
    f_xsw.append(r, {q.xs_lind});
    f_comp.append(r, components);
  } else {
    f_xsi.append(r, {q.xs_lind});
  }
  if (!joint) {
    f_xsdc.append(r, {q.xs_dc, q.err_dc});
    f_xsmod.append(r, {0.8 * q.xs_dc, q.err_dc});
  }
  if (!multi) {
    f_tdam.append(r, {q.tdam});
    if (arc) {
      f_arc.append(r, {q.arc, ratio(q.arc)});
    } else {
      r += "\n";
    }
  }
  if (!joint) f_tm.append(r, {res.TMEANSUM, res.TPLAYSUM});
  const bool srim = opt.DEDX_MODE == StoppingSource::SRIM, spar = opt.DEDX_MODE == StoppingSource::SPAR;
  if (!joint && srim) {
    f_path_srim.append(r, {R, res.PATHSUM, R > 0.0 ? 100.0 * std::fabs(R - res.PATHSUM) / R : 0.0});
  } else if (!joint && spar) {
    f_path_spar.append(r, {R, res.PATHSUM});
  } else if (joint && srim) {
    f_path_srim_j.append(r, {R});
  } else if (joint && spar) {
    f_path_spar_j.append(r, {R});
  }
  f_interrupted.append(r, {res.NINTERR});
  if (opt.maxplay > 1) {
    f_cut.append(r, {cut, opt.maxplay});
  } else if (opt.maxplay < 0) {
    f_cut_free.append(r, {cut});
  }
  if (cut > 5.0 && opt.maxplay > 1) f_cut_warn.append(r, {cut});

  // Depth profiles, in dpa per unit fluence.
  if (joint && opt.PROFILES_ON) {
    (arc ? f_no_arc : f_no_md).append(r, {});
    opt.PROFILES_ON = false;
  } else if (!joint && opt.PROFILES_ON) {
    const double scale = mat.n0 * res.DZ;
    double YL = 0.0, YD = 0.0;
    int last = 0;
    for (int k = 1; k <= NDEPTH; ++k) {
      res.PRLFP[k] = NHH > 0 && scale > 0.0 ? res.PRLFP[k] / (nh * scale) : 0.0;
      res.PRDC[k] = NHH > 0 && scale > 0.0 ? res.PRDC[k] / (nh * scale) : 0.0;
      YL += res.PRLFP[k];
      YD += res.PRDC[k];
      if (res.PRLFP[k] != 0.0) last = k;
    }
    const int n = last == 0 ? NDEPTH : (last <= NDEPTH - 2 ? last + 2 : last);
    res.PRLFP[1] = 0.0;
    write_profile(" Profile of damage from Lindhard dS/dx (free path )", res.ZBIN.data(), res.PRLFP.data(), n, YL,
                  scale, r);
    write_profile(" Profile of damage from direct counting            ", res.ZBIN.data(), res.PRDC.data(), n, YD,
                  scale, r);
  }

  // Vacancies at lower primary energies, from the same histories.
  if (!joint) {
    f_table_head.append(r, {});
    double s2 = 0.0, s3 = 0.0, s4 = 0.0;
    for (int k = 1; k <= res.NEBIN + 1; ++k) {
      s2 += res.VLFP[k];
      s3 += res.VLINT[k];
      s4 += per_history(static_cast<double>(res.NFP[k]));
      const double centre = k == 1 ? 0.5 * res.EBIN[1] : 0.5 * (res.EBIN[k - 1] + res.EBIN[k]);
      f_table_row.append(r, {centre, s2, s3, s4});
    }
  }
  r += " \n \n";
  files.main_out.write(r);

  // One row of each table file.
  static const FortranFormat f2m("(1P,G12.5,0P,F10.2,4F10.2,1P,G12.4,G12.4)");
  static const FortranFormat f2s("(1P,G12.5,0P,F10.2,4F10.2,1P,G12.4,G12.4,G15.5)");
  static const FortranFormat f2a("(1P,G12.5,0P,F10.2,4F10.2,1P,G12.4,G12.4,G15.5,0P,F15.2)");
  static const FortranFormat f3m("(1P,G12.5,0P,F8.3,F13.2,F14.2)");
  static const FortranFormat f3s("(1P,G12.5,0P,F8.3,F13.2,F14.2,1P,G15.5)");
  static const FortranFormat f3a("(1P,G12.5,0P,F8.3,F13.2,F14.2,1P,G15.5,0P,F10.3,F13.2)");
  const double lfp2 = joint ? 0.0 : q.lfp, dc7 = joint ? 0.0 : q.xs_dc;
  if (multi) {
    files.table2.write(f2m({E0, q.nrt, lfp2, q.lint, q.fp, q.pure, q.xs_lind, dc7}));
    files.table3.write(f3m({E0, ratio(q.fp), q.fp, q.nrt}));
  } else if (!arc) {
    files.table2.write(f2s({E0, q.nrt, lfp2, q.lint, q.fp, 0.0, q.xs_lind, dc7, q.tdam}));
    files.table3.write(f3s({E0, ratio(q.fp), q.fp, q.nrt, q.tdam}));
  } else {
    files.table2.write(f2a({E0, q.nrt, lfp2, q.lint, q.fp, 0.0, q.xs_lind, dc7, q.tdam, q.arc}));
    files.table3.write(f3a({E0, ratio(q.fp), q.fp, q.nrt, q.tdam, ratio(q.arc), q.arc}));
  }
}

}  // namespace orba
