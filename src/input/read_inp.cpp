#include "input/read_inp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "common/checksum.h"
#include "common/console.h"
#include "common/element_tables.h"
#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/free_form.h"
#include "common/line_utils.h"
#include "common/report_file.h"
#include "common/run.h"
#include "common/sp.h"
#include "common/table_names.h"
#include "common/text_file.h"
#include "common/workspace.h"
#include "input/arc_dpa.h"
#include "input/case_schema.h"
#include "input/case_toml.h"
#include "input/energy_lines.h"
#include "input/input_lines.h"
#include "input/md_tables.h"
#include "input/output_files.h"

namespace orba {
namespace {

// A refusal of a value of the input file: what is wrong, and what is allowed.
[[noreturn]] void input_error(std::vector<std::string> lines) {
  lines.front() = " E R R O R  in INPUT file: " + lines.front();
  fatal_stop(std::move(lines));
}

// A number as the messages show it: the shortest text that reads back as it.
std::string shown(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// More words on a line than its layout has room for are a typing error (a
// stopping file name after an option list, say), not something to drop.
void check_word_count(int n, int most, const std::string& what) {
  if (n > most) {
    input_error({what + " has " + std::to_string(n) + " words; at most " + std::to_string(most) + " are allowed."});
  }
}

// Charge number and mass of the projectile (component 0) or of component i.
// The element tables, which give a mass left out and the SPAR stopping of a
// component, end at ELEMENT_COUNT; beyond it the mass must be given, and the
// stopping of a component come from a SRIM file. Such an element is refused
// as it is read, with the check the run header makes of it: " A1 " (the
// projectile's mass, numbered by its Z), " AT " (a component's mass) or
// " RI " (a component's mean ionisation energy), numbered by the component.
void check_atom(double Z, double A, bool spar_component, const std::string& what, int component) {
  if (!std::isfinite(Z) || Z >= 1000.0) {
    input_error({what + " gives Z = " + shown(Z) + "; the charge number must be 1 or more, and below 1000."});
  }
  const int z = fint(Z + sp(0.001F));
  if (z < 1) {
    input_error({what + " gives Z = " + shown(Z) + "; the charge number must be 1 or more."});
  }
  if (z > ELEMENT_COUNT && (A <= 0.0 || spar_component)) {
    const bool mass = A <= 0.0;
    FATAL_CHECK_THEN(mass ? (component == 0 ? " A1 " : " AT ") : " RI ", component == 0 ? z : component,
                     {" E R R O R  in INPUT file: " + what + " gives Z = " + shown(Z) +
                          "; the element tables end at Z = " + std::to_string(ELEMENT_COUNT) + ":",
                      " above it give the mass" +
                          std::string(spar_component
                                          ? ", and the stopping in SRIM files (the SPAR option needs the tables)."
                                          : ".")});
  }
  if (!std::isfinite(A) || (A > 0.0 && A < 0.5) || A > 300.0) {
    input_error({what + " gives A = " + shown(A) +
                 "; the mass must lie in 0.5..300 amu (0 or less takes the element's mass)."});
  }
}

// Two names of the run folder for one file: the same name, or two names of
// one file (a link).
bool same_file(const std::filesystem::path& folder, const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  if (fs::path(a).lexically_normal() == fs::path(b).lexically_normal()) return true;
  std::error_code ec;
  return fs::equivalent(folder / a, folder / b, ec);
}

using NamedFiles = std::vector<std::pair<std::string, std::string>>;   // a name, and what the file is

// The files every run writes, whatever its input says.
NamedFiles fixed_outputs() {
  return {
      {"inform.txt", "the log file inform.txt"},
      {"events", "the events file"},
      {"renorm.sto", "the file renorm.sto of rescaled SRIM tables"},
      {k_results_file, "the results file results.json"},
      {std::string(k_results_file) + ".part", "the temporary name of the results file results.json"},
      {std::string(k_results_file) + ".journal", "the journal of the results file results.json"},
  };
}

// A file the run reads (`what`, named `name`) that is also one it writes.
void check_not_written(const std::filesystem::path& folder, const std::string& name, const std::string& what,
                       const NamedFiles& written) {
  for (const auto& [w, role] : written) {
    if (same_file(folder, name, w)) {
      input_error({what + " \"" + name + "\", which is also " + role + ": the run writes that file.",
                   " A run never writes over a file it reads: give the file another name."});
    }
  }
}

// The three report names of line 5 must not overwrite each other nor any
// other file the run reads or writes, and no file the run reads (the input,
// the SRIM files) may be one it writes.
void check_output_names(const std::string& input_name, const RUNOPT& opt, const MATERIAL& mat,
                        const std::filesystem::path& folder) {
  const auto same = [&folder](const std::string& a, const std::string& b) { return same_file(folder, a, b); };
  NamedFiles taken = {{input_name, "the input file"}};
  for (const auto& f : fixed_outputs()) taken.push_back(f);
  NamedFiles read = {{input_name, "the input file is"}}, written = fixed_outputs();
  // A mass left out is the element's, as the run header will take it.
  const auto mass = [](double Z, double A) { return A > 0.0 ? A : element_mass(fint(Z + 0.001)); };
  for (int s = 1; s <= mat.NCOMP + 1; ++s) {
    const std::string f(trimmed(opt.STOPFILE[static_cast<std::size_t>(s)]));
    if (opt.DEDX_MODE == StoppingSource::SRIM && !f.empty()) {
      taken.emplace_back(f, s == 1 ? "the SRIM stopping file of the projectile (line 2)"
                                   : "the SRIM stopping file of component " + std::to_string(s - 1) + " (line 4)");
      read.emplace_back(f, s == 1 ? "line 2 (projectile) names the SRIM stopping file"
                                  : "line 4 (component " + std::to_string(s - 1) + ") names the SRIM stopping file");
    }
    const double As = mass(mat.Zs(s), mat.As(s));
    if (opt.DEDX_MODE == StoppingSource::SPAR) {
      taken.emplace_back(spar_file_name(mat.Zs(s), As), "a SPAR stopping table of this run");
      written.push_back(taken.back());
    }
    for (int c = 1; c <= mat.NCOMP; ++c) {
      const double Zc = mat.Z[static_cast<std::size_t>(c)];
      const std::string table =
          SLNAME(mat.Zs(s), As, Zc, mass(Zc, mat.A[static_cast<std::size_t>(c)]), opt.IDSDT_READ);
      // With the files that are written on the way to it and beside it.
      const std::string sum = checksum_file_name(table);
      for (const std::string& f : {table, table + ".part", sum, sum + ".part"}) {
        taken.emplace_back(f, "a cross-section table of this run" + std::string(f == table ? "" : ", or a file of it"));
        written.push_back(taken.back());
      }
    }
  }
  for (const auto& [name, what] : read) {
    check_not_written(folder, name, what, written);
  }
  const std::string names[3] = {opt.OUTNAME1, opt.OUTNAME2, opt.OUTNAME3};
  const char* const reports[3] = {"main report", "second table file", "third table file"};
  for (int k = 0; k < 3; ++k) {
    std::string clash;
    for (const auto& [name, what] : taken) {
      if (same(names[k], name)) {
        clash = what;
        break;
      }
    }
    for (int j = 0; j < k && clash.empty(); ++j) {
      if (same(names[k], names[j])) clash = std::string("also the name of the ") + reports[j];
    }
    if (!clash.empty()) {
      input_error({"line 5 names the " + std::string(reports[k]) + " \"" + names[k] + "\", which is " + clash + ".",
                   " Each report needs a name of its own (a blank line 5 gives output.001, output.002, output.003)."});
    }
  }
}

// Reads the next data line: comments skipped, trailing comment blanked.
std::string next_data_line(InputTextFile& in) {
  SKIP_COMMENTS(in, true);
  std::string line = READ_LINE(in);
  STRIP_COMMENT(line);
  return line;
}

// Line 1: IDSDT [par_st1 [par_st2 [ieveprint [keytpka]]]].
void READ_OPTIONS(const std::string& line, RUNOPT& opt) {
  opt.IDSDT_READ = 0;
  opt.par_st1 = 0.0;
  opt.par_st2 = 0.0;
  opt.ieveprint = 0;
  opt.keytpka = 0;
  const int n = NWORDS(line);
  check_word_count(n, 5, "line 1 (options)");
  if (n >= 1) {
    const FreeItem all[5] = {&opt.IDSDT_READ, &opt.par_st1, &opt.par_st2, &opt.ieveprint, &opt.keytpka};
    if (!read_free(line, std::span<const FreeItem>(all, static_cast<std::size_t>(n)))) {
      FATAL_CHECK("nw=" + std::to_string(n), 80000 + n);
    }
  }
  if (opt.par_st1 == 0.0) opt.par_st1 = 0.1;
  if (opt.par_st2 == 0.0) opt.par_st2 = 0.05;
  if (opt.keytpka == 0) opt.keytpka = 1;
  // A step is a positive share of the mean free path, and loses less than
  // the atom's energy: at par_st2 >= 1 a recoil's loss would exceed its
  // energy, which is then kept, and the atom would walk for ever.
  if (!(opt.par_st1 > 0.0) || !std::isfinite(opt.par_st1)) {
    input_error({"line 1 (options) gives par_st1 = " + shown(opt.par_st1) +
                 "; the step must be above 0 mean free paths (0 takes 0.1)."});
  }
  if (!(opt.par_st2 > 0.0 && opt.par_st2 < 1.0)) {
    input_error({"line 1 (options) gives par_st2 = " + shown(opt.par_st2) +
                 "; the energy lost in a step must be a share above 0 and below 1 (0 takes 0.05)."});
  }
  // How long a history may take. A step either goes par_st1 mean free paths,
  // with a collision at its start with the chance par_st1, or loses the
  // share par_st2 of the atom's energy. So an atom takes about 1/par_st1
  // steps of the first kind per collision, and at most ln(5200 MeV / 1 eV)
  // / par_st2 = 22.4 / par_st2 of the second on its way down from the
  // highest energy allowed to the lowest Ed. Below the bounds a history
  // would take more than 10^4 steps per collision or 2.2 10^7 steps per atom
  // (the defaults: 10 and 450), hours where the defaults take a second.
  constexpr double k_least_par_st1 = 1e-4, k_least_par_st2 = 1e-6;
  if (opt.par_st1 < k_least_par_st1) {
    input_error({"line 1 (options) gives par_st1 = " + shown(opt.par_st1) +
                     "; the step must be at least 0.0001 mean free paths (0 takes 0.1):",
                 " a shorter one makes a history take more than 10000 steps per collision."});
  }
  if (opt.par_st2 < k_least_par_st2) {
    input_error({"line 1 (options) gives par_st2 = " + shown(opt.par_st2) +
                     "; the energy lost in a step must be a share of at least 1e-06 (0 takes 0.05):",
                 " a smaller one makes an atom take more than 22 million steps to slow down."});
  }
}

void write_echo(const RUNOPT& opt, std::string& log) {
  static const FortranFormat fmt(
      "('  input data',/,'       IDSDT =',I2,/,'        Tlim =',F8.1,/,"
      "'     par_st1 =',G12.5,/,'     par_st2 =',G12.5,/,'   ieveprint =',I5,/,"
      "'     keytpka =',I5,/,'     maxplay =',I9)");
  fmt.append(log, {opt.IDSDT_READ, opt.Tlim, opt.par_st1, opt.par_st2, opt.ieveprint, opt.keytpka, opt.maxplay});
}

// Target line in a joint mode: the mode word, Ecrit (keV) and PartMD (%).
// Returns the Ecrit value read (0 when absent).
double joint_setup(const std::string& line, int n, RUNOPT& opt, std::string& log) {
  opt.JOINT_MODE = true;
  opt.MDNAME = std::string(GET_WORD(line, 3).word());
  opt.ARC_MODE = false;
  opt.Carc = 0.0;
  opt.Barc = 0.0;
  if (opt.MDNAME == "arc-dpa" || opt.MDNAME == "arc" || opt.MDNAME == "arcdpa") opt.ARC_MODE = true;
  opt.PartMD = sp(0.03F);
  opt.alphaS = 1.0 / (1.0 - std::log(opt.PartMD));
  opt.ECRIT_GIVEN = false;
  double Ecrit_in = 0.0;
  if (n >= 4) {
    if (!read_free(GET_WORD(line, 4).field, {&Ecrit_in})) {
      FATAL_CHECK("badr", 90008, {" Error by reading of Ecrit energy !"});
    }
    // The critical energy is a damage energy of a cascade's last stage. The
    // search for the matching kinetic energy stops at 1e5 keV with a warning
    // that it is not realistic; far above that its arithmetic would overflow.
    if (!std::isfinite(Ecrit_in) || Ecrit_in > 1e10) {
      input_error({"line 3 (target) gives Ecrit = " + shown(Ecrit_in) +
                   "; a number of keV up to 1e10 is needed (0 or none takes the default)."});
    }
    opt.ECRIT_GIVEN = Ecrit_in > 0.0;
  }
  if (n >= 5) {
    double p = 0.0;
    if (!read_free(GET_WORD(line, 5).field, {&p})) {
      FATAL_CHECK("badr", 90009, {" Error by reading of PartMD (%) !"});
    }
    if (!std::isfinite(p)) {
      input_error({"line 3 (target) gives PartMD = " + shown(p) + "; a share in per cent is needed."});
    }
    opt.PartMD = std::max(0.0, std::min(1.0, 0.01 * p));
    if (opt.PartMD != 0.0) opt.alphaS = 1.0 / (1.0 - std::log(opt.PartMD));
  }
  log += Smoothtransition(opt);
  return Ecrit_in;
}

}  // namespace

bool names_stopping_file(const RUNOPT& opt, const Workspace& ws, const std::string& name) {
  for (const std::string& f : opt.STOPFILE) {
    const std::string n(trimmed(f));
    if (!n.empty() && same_file(ws.folder(), n, name)) return true;
  }
  return false;
}

void check_input_name(const Workspace& ws, const std::string& name) {
  check_not_written(ws.folder(), name, "the input file is", fixed_outputs());
}

void check_stopping_files(const RUNOPT& opt, const MATERIAL& mat, const Workspace& ws) {
  if (opt.DEDX_MODE != StoppingSource::SRIM) return;
  for (int s = 1; s <= mat.NCOMP + 1; ++s) {
    const std::string name(trimmed(opt.STOPFILE[static_cast<std::size_t>(s)]));
    InputTextFile f;
    if (!f.open(ws.path(name))) {
      input_error({"the SRIM stopping file \"" + name + "\" named on " +
                   (s == 1 ? std::string("line 2 (projectile)") : "line 4 (component " + std::to_string(s - 1) + ")") +
                   " cannot be read: " + f.error() + "."});
    }
  }
}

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
  if (opt.IDSDT_READ == 1) {
    opt.IDSDT = ScatteringForm::Burenkov;
    return;
  }
  for (const Row& r : rows) {
    if (r.idsdt != opt.IDSDT_READ) continue;
    opt.Lambda = sp(r.Lambda);
    opt.m = sp(r.m);
    opt.q = sp(r.q);
    opt.two_Lambda = 2.0 * opt.Lambda;
    opt.one_minus_2m = 1.0 - 2.0 * opt.m;
    opt.two_one_minus_m = 2.0 * (1.0 - opt.m);
    opt.minus_inv_q = -1.0 / opt.q;
    opt.ln_Lambda = std::log(opt.Lambda);
    opt.ln_two_Lambda = std::log(opt.two_Lambda);
    opt.IDSDT = ScatteringForm::LNS;
    return;
  }
  static const FortranFormat fmt_idsdt("('           idsdt=',I5,' is not correct.')");
  fatal_stop({" ERROR:    Parameters of f(t^1/2) are not known !",
              without_line_feed(fmt_idsdt({opt.IDSDT_READ}))});
}

std::string Smoothtransition(const RUNOPT& opt) {
  static const FortranFormat fmt_part("(3A,G12.5,A)");
  static const FortranFormat fmt_alpha("(A,G12.5)");
  std::string out = fmt_part({" Part of", opt.ARC_MODE ? "arc" : " MD",
                              " events at T=Tcrit = ", 100.0 * opt.PartMD, " %"});
  if (opt.PartMD != 0.0) {
    out += fmt_alpha({" alphaS (see Subr. Smoothtransition) = ", opt.alphaS});
  } else {
    out += " no smoothing for transition to BCA at T=Tcrit as it was in ORBA-2004\n";
  }
  return out;
}

void parse_input(std::string_view text, const InputSource& source, Console& console, std::string& log, RUNOPT& opt,
                 MATERIAL& mat, ENERGIES& en) {
  const std::string& name = source.name;
  // Text in UTF-16 (a byte-order mark FF FE or FE FF, or NUL bytes between
  // the characters) reads as nonsense on every line: said at once.
  if (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0 ||
      text.find('\0') != std::string_view::npos) {
    fatal_stop({" The input file \"" + name + "\" is not plain text: it " +
                    (text.find('\0') != std::string_view::npos && text.rfind("\xFF\xFE", 0) != 0 &&
                             text.rfind("\xFE\xFF", 0) != 0
                         ? std::string("holds NUL bytes")
                         : std::string("starts with a UTF-16 byte-order mark")) +
                    ".",
                " Save it as plain text (ASCII or UTF-8) without a byte-order mark."});
  }
  InputTextFile in;
  in.assign(text);
  if (std::string first; in.read(first)) {
    if (first.rfind("\xEF\xBB\xBF", 0) == 0) {
      fatal_stop({" The input file \"" + name + "\" starts with a UTF-8 byte-order mark.",
                  " Save it as plain text without one."});
    }
    in.backspace();
  }

  // 2. Identification.
  opt.HEADLINE = std::string(80, ' ');
  log += "  input file = \"" + std::string(trimmed(name)) + "\"\n";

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
  opt.maxplay = opt.keytpka == -1 ? -500000 : 500000;
  opt.Maxplay = 500000.0;
  opt.Tlim = 5200.0;

  // 5. Echo, 6. scattering-function parameters.
  write_echo(opt, log);
  FT_PARAMS(opt);

  // 7. Line 2: the projectile, and its SRIM stopping file when named.
  line = next_data_line(in);
  int n = NWORDS(line);
  if (n < 2) FATAL_CHECK("badr", 90004);
  check_word_count(n, 3, "line 2 (projectile)");
  if (n == 3) {
    opt.STOPFILE[1] = std::string(GET_WORD(line, 3).word());
    opt.DEDX_MODE = StoppingSource::SRIM;
  } else {
    opt.DEDX_MODE = StoppingSource::SPAR;
  }
  if (!read_free(line, {&mat.Z1, &mat.A1})) FATAL_CHECK("Z,A ", 9929);
  check_atom(mat.Z1, mat.A1, false, "line 2 (projectile)", 0);

  // 8. Line 3: the target.
  line = next_data_line(in);
  n = NWORDS(line);
  if (n < 2) FATAL_CHECK("badr", 90007);
  check_word_count(n, 5, "line 3 (target)");
  if (!read_free(line, {&mat.density, &mat.NCOMP})) FATAL_CHECK("badr", 90005);
  // The densest element (osmium) has 22.6 g/cm3.
  if (!std::isfinite(mat.density) || mat.density > 100.0) {
    input_error({"line 3 (target) gives the density " + shown(mat.density) +
                 "; a number of g/cm3 up to 100 is needed (0 takes the element's own density)."});
  }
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
    Ecrit_in = joint_setup(line, n, opt, log);
    if (mat.NCOMP != 1) {
      fatal_stop({"Joint BCA-MD calculations are not tested for compounds yet !",
                  "  (!!!)  See comments *noalloy in Subr MODEL and READ_INP"});
    }
  } else {
    opt.JOINT_MODE = false;
    mat.Tcrit.fill(-1e6);
  }

  // 10. Component lines: Z A c Ed(eV) [SRIM stopping file].
  for (int i = 1; i <= mat.NCOMP; ++i) {
    line = next_data_line(in);
    n = NWORDS(line);
    if (n < 4) FATAL_CHECK("badr", 90006);
    const std::string what = "line 4 (component " + std::to_string(i) + ")";
    check_word_count(n, 5, what);
    double Z = 0.0, A = 0.0, c = 0.0, Ed = 0.0;
    if (!read_free(line, {&Z, &A, &c, &Ed})) {
      fatal_stop({"", "  E R R O R  in input file INPUT !!!",
                  "  Possible reason:  dE/dx model chosen is inconsistent ",
                  "                    with the file names introduced in INPUT",
                  "  Note:   SPAR option - names should be omitted",
                  "          SRIM option - names should be given"});
    }
    check_atom(Z, A, opt.DEDX_MODE == StoppingSource::SPAR, what, i);
    if (!std::isfinite(c) || c < 0.0) {
      input_error({what + " gives the atomic share " + shown(c) + "; a share must be 0 or more."});
    }
    if (!opt.JOINT_MODE && Ed <= 0.0) Ed = 40.0;
    // The energy grid starts at 1 eV: a smaller Ed could not be looked up.
    if (!std::isfinite(Ed) || (!opt.JOINT_MODE && Ed < 1.0)) {
      input_error({what + " gives Ed = " + shown(Ed) + " eV; it must be at least 1 eV (0 takes 40 eV)."});
    }
    if ((n == 4 && opt.DEDX_MODE == StoppingSource::SRIM) || (n == 5 && opt.DEDX_MODE == StoppingSource::SPAR)) {
      fatal_stop({"", " In this version is not possible to mix Ziegler and SPAR data !"});
    }
    if (n == 5) opt.STOPFILE[1 + i] = std::string(GET_WORD(line, 5).word());
    if (opt.JOINT_MODE) {
      const int Zi = fint(Z + sp(0.001F));
      if (!opt.ARC_MODE) {
        MDPARAM(Zi, opt, console);
      } else {
        const ArcParameters arc = ARC_DPA_PARAMETERS(Zi);
        opt.Carc = arc.Carc;
        opt.Barc = arc.Barc;
        opt.ARC_SOURCE = arc.ARC_SOURCE;
        opt.Ecrit = arc.Ecrit;
        opt.Ed = arc.Ed * sp(1e-6F);
      }
      ED_NOTE(Ed, opt.Ed, opt.ARC_MODE, log);
      Ed = opt.Ed * 1e6;
      if (opt.ECRIT_GIVEN) opt.Ecrit = Ecrit_in;
    }
    mat.Z[i] = Z;
    mat.A[i] = A;
    mat.c[i] = c;
    mat.Ed[i] = Ed * sp(1e-6F);
  }

  // 11. Output names.
  line = next_data_line(in);
  check_word_count(NWORDS(line), 3, "line 5 (output names)");
  OUTPUT_NAMES(line, opt, console);
  check_output_names(name, opt, mat, source.folder);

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
  // Energies below the smallest Ed are left out of the run (they could not
  // displace an atom): a list of nothing else is as empty as no list.
  if (std::none_of(en.T0.begin() + 1, en.T0.begin() + 1 + en.NE, [&](double T) { return T >= Edmin; })) {
    static const FortranFormat fmt("(F0.1)");
    input_error({"every initial energy lies below the smallest Ed of the target (" +
                     without_line_feed(fmt({Edmin * 1e6})) + " eV):",
                 " nothing is left to run."});
  }

  // 17. Energy echo.
  static const FortranFormat fmt_entry("(1P,G16.8,I8)");
  std::string echo = "\n Input energies and MC numbers\n";
  for (int i = 1; i <= en.NE; ++i) fmt_entry.append(echo, {en.T0[i], en.NHIST[i]});
  echo += "\n";
  log += echo;
}

RunInput parse_input(std::string_view text, const InputSource& source, Console& console, std::string& log) {
  RunInput input;
  input.name = source.name;
  parse_input(text, source, console, log, input.opt, input.mat, input.en);
  return input;
}

RunInput parse_input(std::string_view text, const InputSource& source) {
  std::ostringstream out;
  std::istringstream keyboard;
  Console quiet(out, keyboard);
  std::string log;
  return parse_input(text, source, quiet, log);
}

std::vector<std::string> case_error_lines(const std::string& name, const CaseError& e) {
  std::vector<std::string> lines;
  std::istringstream what(e.what());
  for (std::string line; std::getline(what, line);) lines.push_back(lines.empty() ? line : " " + line);
  if (lines.empty()) lines.emplace_back();
  lines.front() = " E R R O R  in INPUT file \"" + name + "\": " + lines.front();
  return lines;
}

void READ_INP(const Workspace& ws, const std::string& name, RUNOPT& opt, MATERIAL& mat, ENERGIES& en,
              RunFiles& files, Console& console) {
  // 1. The input file: one that is missing or cannot be read leaves the log
  // of an earlier run as it was.
  std::string text, error;
  bool absent = false;
  if (!read_file_bytes(ws.path(name), text, error, absent)) {
    if (!absent) fatal_stop({" The input file \"" + name + "\" cannot be read: " + error + "."});
    std::string shown = name.substr(0, 70);
    shown.resize(70, ' ');
    fatal_stop({"", " The following input file is ABSENT:", " " + shown, "!!!", ""});
  }

  // A TOML input is compiled to the classic text first, which is then read
  // as any classic input is.
  try {
    text = classic_input_text(text, name);
  } catch (const CaseError& e) {
    fatal_stop(case_error_lines(name, e));
  }

  // 2. to 17. The input as a value; its echo goes to the log as far as it
  // got, a refusal included, unless the log would be written over a SRIM
  // file the input names (the refusal then says so).
  std::string log;
  try {
    parse_input(text, InputSource{name, ws.folder()}, console, log, opt, mat, en);
  } catch (const FatalStop&) {
    if (!names_stopping_file(opt, ws, "inform.txt") && files.inform.open(ws.path("inform.txt"), "inform.txt")) {
      try {
        files.inform.write(log);
      } catch (const FatalStop&) {
        // The refusal of the input is the stop to report.
      }
    }
    throw;
  }
  open_report_file(files.inform, ws, "inform.txt");
  files.inform.write(log);

  // 18. The table files and their headers.
  open_report_file(files.table2, ws, opt.OUTNAME2);
  open_report_file(files.table3, ws, opt.OUTNAME3);
  files.table2.write(table2_header(opt, mat.NCOMP));
  files.table3.write(table3_header(opt, mat.NCOMP));

  // 19.
  console.line(" Wait a bit...");
}

}  // namespace orba
