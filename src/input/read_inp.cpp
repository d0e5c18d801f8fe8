#include "input/read_inp.h"

#include <algorithm>
#include <cmath>

#include "common/console.h"
#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/free_form.h"
#include "common/run.h"
#include "common/sp.h"
#include "common/text_file.h"
#include "input/arc_dpa.h"
#include "input/energy_lines.h"
#include "input/line_utils.h"
#include "input/md_tables.h"
#include "input/output_files.h"

namespace orba {
namespace {

// Reads the next data line: comments skipped, trailing comment blanked.
std::string next_data_line(InputTextFile& in) {
  SKIP_COMMENTS(in, true);
  std::string line = READ_LINE(in);
  STRIP_COMMENT(line);
  return line;
}

// Line 1: IDSDT [par_st1 [par_st2 [ieveprint [keytpka]]]].
void READ_OPTIONS(const std::string& line, RUNOPT& opt) {
  opt.IDSDT = 0;
  opt.par_st1 = 0.0;
  opt.par_st2 = 0.0;
  opt.ieveprint = 0;
  opt.keytpka = 0;
  const int n = NWORDS(line);
  if (n >= 1 && n <= 5) {
    const FreeItem all[5] = {&opt.IDSDT, &opt.par_st1, &opt.par_st2, &opt.ieveprint, &opt.keytpka};
    if (!read_free(line, std::span<const FreeItem>(all, static_cast<std::size_t>(n)))) {
      FATAL_CHECK("nw=" + std::to_string(n), 80000 + n);
    }
  }
  if (opt.par_st1 == 0.0) opt.par_st1 = 0.1;
  if (opt.par_st2 == 0.0) opt.par_st2 = 0.05;
  if (opt.keytpka == 0) opt.keytpka = 1;
}

void write_echo(const RUNOPT& opt, OutputTextFile& inform) {
  static const FortranFormat fmt(
      "('  input data',/,'       IDSDT =',I2,/,'        Tlim =',F8.1,/,"
      "'     par_st1 =',G12.5,/,'     par_st2 =',G12.5,/,'   ieveprint =',I5,/,"
      "'     keytpka =',I5,/,'     maxplay =',I9)");
  inform.write(fmt({opt.IDSDT, opt.Tlim, opt.par_st1, opt.par_st2, opt.ieveprint, opt.keytpka,
                    opt.maxplay}));
}

// Target line in a joint mode: the mode word, Ecrit (keV) and PartMD (%).
// Returns the Ecrit value read (0 when absent).
double joint_setup(const std::string& line, int n, RUNOPT& opt, OutputTextFile& inform) {
  opt.JOINT_MODE = 1;
  opt.MDNAME = std::string(GET_WORD(line, 3).word());
  opt.ARC_MODE = 0;
  opt.Carc = 0.0;
  opt.Barc = 0.0;
  if (opt.MDNAME == "arc-dpa" || opt.MDNAME == "arc" || opt.MDNAME == "arcdpa") opt.ARC_MODE = 1;
  opt.PartMD = sp(0.03F);
  opt.alphaS = 1.0 / (1.0 - std::log(opt.PartMD));
  opt.ECRIT_GIVEN = 0;
  double Ecrit_in = 0.0;
  if (n >= 4) {
    if (!read_free(GET_WORD(line, 4).field, {&Ecrit_in})) {
      FATAL_CHECK("badr", 90008, {" Error by reading of Ecrit energy !"});
    }
    opt.ECRIT_GIVEN = Ecrit_in > 0.0 ? 1 : 0;
  }
  if (n >= 5) {
    double p = 0.0;
    if (!read_free(GET_WORD(line, 5).field, {&p})) {
      FATAL_CHECK("badr", 90009, {" Error by reading of PartMD (%) !"});
    }
    opt.PartMD = std::max(0.0, std::min(1.0, 0.01 * p));
    if (opt.PartMD != 0.0) opt.alphaS = 1.0 / (1.0 - std::log(opt.PartMD));
  }
  inform.write(Smoothtransition(opt));
  return Ecrit_in;
}

}  // namespace

void FT_PARAMS(RUNOPT& opt) {
  struct Row {
    int idsdt;
    float Lambda, m, q;
  };
  static const Row rows[] = {
      {0, 1.309F, 0.33333334F, 0.6666667F},  {10, 1.309F, 0.33333334F, 0.6666667F},
      {11, 1.7F, 0.311F, 0.588F},            {12, 2.37F, 0.103F, 0.57F},
      {13, 2.92F, 0.191F, 0.512F},           {14, 3.07F, 0.216F, 0.53F},
      {15, 3.35F, 0.2328F, 0.4445F},
  };
  if (opt.IDSDT == 1) return;
  for (const Row& r : rows) {
    if (r.idsdt != opt.IDSDT) continue;
    opt.Lambda = sp(r.Lambda);
    opt.m = sp(r.m);
    opt.q = sp(r.q);
    opt.two_Lambda = 2.0 * opt.Lambda;
    opt.one_minus_2m = 1.0 - 2.0 * opt.m;
    opt.two_one_minus_m = 2.0 * (1.0 - opt.m);
    opt.minus_inv_q = -1.0 / opt.q;
    opt.IDSDT = 0;
    return;
  }
  static const FortranFormat fmt_idsdt("('           idsdt=',I5,' is not correct.')");
  fatal_stop({" ERROR:    Parameters of f(t^1/2) are not known !",
              without_line_feed(fmt_idsdt({opt.IDSDT}))});
}

std::string Smoothtransition(const RUNOPT& opt) {
  static const FortranFormat fmt_part("(3A,G12.5,A)");
  static const FortranFormat fmt_alpha("(A,G12.5)");
  std::string out = fmt_part({" Part of", opt.ARC_MODE == 1 ? "arc" : " MD",
                              " events at T=Tcrit = ", 100.0 * opt.PartMD, " %"});
  if (opt.PartMD != 0.0) {
    out += fmt_alpha({" alphaS (see Subr. Smoothtransition) = ", opt.alphaS});
  } else {
    out += " no smoothing for transition to BCA at T=Tcrit as it was in ORBA-2004\n";
  }
  return out;
}

void READ_INP(const std::string& name, RUNOPT& opt, MATERIAL& mat, ENERGIES& en, RunFiles& files,
              Console& console) {
  // 1. The log file, then the input file.
  open_report_file(files.inform, "inform.txt");
  InputTextFile in;
  if (!in.open(name)) {
    std::string shown = name.substr(0, 70);
    shown.resize(70, ' ');
    fatal_stop({"", " The following input file is ABSENT:", " " + shown, "!!!", ""});
  }

  // 2. Identification.
  opt.HEADLINE = std::string(80, ' ');
  files.inform.write("  input file = \"" + std::string(trimmed(name)) + "\"\n");

  // 3. Line 1: options. A double quote anywhere chooses it as the mark of the
  // table headers and is read as a blank.
  std::string line = next_data_line(in);
  opt.MARK = '#';
  for (char& ch : line) {
    if (ch == '"') {
      opt.MARK = '"';
      ch = ' ';
    }
  }
  READ_OPTIONS(line, opt);

  // 4. Fixed limits.
  opt.PROFILES_ON = 1;
  opt.IDSDT_READ = opt.IDSDT;
  opt.maxplay = opt.keytpka == -1 ? -500000 : 500000;
  opt.Maxplay = 500000.0;
  opt.Tlim = 5200.0;

  // 5. Echo, 6. scattering-function parameters.
  write_echo(opt, files.inform);
  FT_PARAMS(opt);

  // 7. Line 2: the projectile, and its SRIM stopping file when named.
  line = next_data_line(in);
  int n = NWORDS(line);
  if (n < 2) FATAL_CHECK("badr", 90004);
  if (n == 3) {
    opt.STOPFILE[1] = std::string(GET_WORD(line, 3).word());
    opt.DEDX_MODE = -1;
  } else {
    opt.DEDX_MODE = 1;
  }
  if (!read_free(line, {&mat.Z1, &mat.A1})) FATAL_CHECK("Z,A ", 9929);

  // 8. Line 3: the target.
  line = next_data_line(in);
  n = NWORDS(line);
  if (n < 2) FATAL_CHECK("badr", 90007);
  if (!read_free(line, {&mat.density, &mat.NCOMP})) FATAL_CHECK("badr", 90005);
  if (mat.NCOMP > MAXCOMP) {
    fatal_stop({without_line_feed(list_directed({"Number of components > ", MAXCOMP, " !"}))});
  }
  if (mat.NCOMP < 1) {
    static const FortranFormat fmt_ncomp(
        "(' E R R O R  in INPUT file: line 3 (target) gives NCOMP =',I11,"
        "', but at least one component is needed !')");
    fatal_stop({without_line_feed(fmt_ncomp({mat.NCOMP}))});
  }
  if (mat.density <= 0.0 && mat.NCOMP != 1) {
    fatal_stop({"", "      NO  default density for compounds !!!"});
  }

  // 9. Joint modes.
  double Ecrit_in = 0.0;
  if (n >= 3) {
    Ecrit_in = joint_setup(line, n, opt, files.inform);
    if (mat.NCOMP != 1) {
      fatal_stop({"Joint BCA-MD calculations are not tested for compounds yet !",
                  "  (!!!)  See comments *noalloy in Subr MODEL and READ_INP"});
    }
  } else {
    opt.JOINT_MODE = 0;
    mat.Tcrit.fill(-1e6);
  }

  // 10. Component lines: Z A c Ed(eV) [SRIM stopping file].
  for (int i = 1; i <= mat.NCOMP; ++i) {
    line = next_data_line(in);
    n = NWORDS(line);
    if (n < 4) FATAL_CHECK("badr", 90006);
    double Z = 0.0, A = 0.0, c = 0.0, Ed = 0.0;
    if (!read_free(line, {&Z, &A, &c, &Ed})) {
      fatal_stop({"", "  E R R O R  in input file INPUT !!!",
                  "  Possible reason:  dE/dx model chosen is inconsistent ",
                  "                    with the file names introduced in INPUT",
                  "  Note:   SPAR option - names should be omitted",
                  "          SRIM option - names should be given"});
    }
    if (opt.JOINT_MODE == 0 && Ed <= 0.0) Ed = 40.0;
    if ((n == 4 && opt.DEDX_MODE == -1) || (n == 5 && opt.DEDX_MODE == 1)) {
      fatal_stop({"", " In this version is not possible to mix Ziegler and SPAR data !"});
    }
    if (n == 5) opt.STOPFILE[1 + i] = std::string(GET_WORD(line, 5).word());
    if (opt.JOINT_MODE == 1) {
      const int Zi = fint(Z + sp(0.001F));
      if (opt.ARC_MODE == 0) {
        MDPARAM(Zi, opt, console);
      } else {
        const ArcParameters arc = ARC_DPA_PARAMETERS(Zi);
        opt.Carc = arc.Carc;
        opt.Barc = arc.Barc;
        opt.ARC_SOURCE = arc.ARC_SOURCE;
        opt.Ecrit = arc.Ecrit;
        opt.Ed = arc.Ed * sp(1e-6F);
      }
      ED_NOTE(Ed, opt.Ed, opt.ARC_MODE, files.inform);
      Ed = opt.Ed * 1e6;
      if (opt.ECRIT_GIVEN == 1) opt.Ecrit = Ecrit_in;
    }
    mat.Z[i] = Z;
    mat.A[i] = A;
    mat.c[i] = c;
    mat.Ed[i] = Ed * sp(1e-6F);
  }

  // 11. Output names.
  line = next_data_line(in);
  OUTPUT_NAMES(line, opt, console);

  // 12, 13. Energy lines.
  en.NE = 0;
  en.X0.fill(0.0);
  en.Y0.fill(0.0);
  en.Z0.fill(0.0);
  en.COSX0.fill(0.0);
  en.COSY0.fill(0.0);
  en.COSZ0.fill(1.0);
  double Edmin = mat.Ed[1];
  for (int i = 2; i <= mat.NCOMP; ++i) Edmin = std::min(Edmin, mat.Ed[i]);
  while (!in.at_end()) {
    line = next_data_line(in);
    bool done = false;
    if (NWORDS(line) == 8) {
      StartValues s;
      done = READ_EE1_LINE(line, en, s);
      en.X0[en.NE] = s.X0;
      en.Y0[en.NE] = s.Y0;
      en.Z0[en.NE] = s.Z0;
      en.COSX0[en.NE] = s.COSX0;
      en.COSY0[en.NE] = s.COSY0;
      en.COSZ0[en.NE] = s.COSZ0;
    } else {
      done = Energies_and_number_MC_events(line, en, opt.Tlim, Edmin);
    }
    if (done) break;
  }

  // 14. to 16. The list must hold at least one energy, none above Tlim.
  in.close();
  if (en.NE == 0) {
    fatal_stop({"           E R R O R  in INPUT file      ",
                " Initial energie(s) is/(are) not enetered !"});
  }
  for (int i = 1; i <= en.NE; ++i) {
    if (en.T0[i] > opt.Tlim) {
      fatal_stop({"           E R R O R  in INPUT file      ",
                  without_line_feed(list_directed({"Input energy  ", en.T0[i], "  > TLIM ! "}))});
    }
  }

  // 17. Energy echo.
  static const FortranFormat fmt_entry("(1P,G16.8,I8)");
  std::string echo = "\n Input energies and MC numbers\n";
  for (int i = 1; i <= en.NE; ++i) fmt_entry.append(echo, {en.T0[i], en.NHIST[i]});
  echo += "\n";
  files.inform.write(echo);

  // 18. The table files and their headers.
  open_report_file(files.table2, opt.OUTNAME2);
  open_report_file(files.table3, opt.OUTNAME3);
  files.table2.write(table2_header(opt, mat.NCOMP));
  files.table3.write(table3_header(opt, mat.NCOMP));

  // 19.
  console.line(" Wait a bit...");
}

}  // namespace orba
