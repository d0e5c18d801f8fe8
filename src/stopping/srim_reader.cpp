#include "stopping/srim_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string>

#include "common/capacities.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/free_form.h"
#include "common/line_utils.h"
#include "common/report_file.h"
#include "common/run.h"
#include "common/sp.h"
#include "common/text_file.h"
#include "common/workspace.h"
#include "stopping/interpolation.h"

namespace orba {
namespace {

// Prompts of the reader's messages.
constexpr std::string_view PRESS = "                         press any key...";
constexpr std::string_view PRESS_ELEMENT = "                           press any key...";
constexpr std::string_view PRESS_CONTINUE = "                   press any key to continue";

constexpr std::string_view END_OF_FILE = "-------  End of SRIM output file ------";
constexpr std::string_view SUBROUTINE = "-----Subroutine DEDX_ZIEGLER_READ ------";

constexpr int k_row_guard = 1111111;        // rows read before the loop gives up
constexpr double k_int_guard = sp(0.001F);  // int(Z + 0.001): charge and mass as integers
constexpr double k_rho_agree = 1e-4;        // relative difference of two densities taken as equal
constexpr double k_rho_min = 1e-10;         // g/cm3: thinner than any gas target, a laboratory vacuum
constexpr double k_rho_max = 30.0;          // g/cm3: no matter is denser than osmium, 22.6 g/cm3
constexpr double k_first_max = sp(2e-6F);   // highest first energy of a table, MeV
constexpr double k_last_gap = sp(0.01F);    // largest relative gap between the table end and Tlim
constexpr double k_stop_floor = 1e-5;       // rescaled stopping powers stay positive, MeV/cm

// Factors of the units SRIM writes, to MeV and to cm. SRIM gives the projected
// range in km once it passes about 1000 m (fast ions in gases).
struct UnitFactor {
  std::string_view name;
  double factor;
};
constexpr UnitFactor k_energy_units[] = {
    {"eV ", sp(1e-6F)}, {"keV", sp(0.001F)}, {"MeV", sp(1.0F)}, {"GeV", sp(1000.0F)}};
constexpr UnitFactor k_range_units[] = {{"A ", sp(1e-8F)}, {"um", sp(1e-4F)},  {"mm", sp(0.1F)},
                                        {"cm", sp(1.0F)},  {"m ", sp(100.0F)}, {"km", sp(1e5F)}};

const UnitFactor* find_unit(std::span<const UnitFactor> units, std::string_view text) {
  for (const UnitFactor& u : units) {
    if (u.name == text) return &u;
  }
  return nullptr;
}

char lower(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u - 'A' + 'a');
  switch (u) {
    case 0x8E:
      return static_cast<char>(0x84);  // A umlaut
    case 0x9A:
      return static_cast<char>(0x81);  // U umlaut
    case 0x99:
      return static_cast<char>(0x94);  // O umlaut
    default:
      return c;
  }
}

// The file as it is read: every record cut at 500 columns, each comma made a
// full stop (SRIM writes the decimal separator of the Windows locale) and the
// trailing blanks removed. The records as they stand are kept for messages.
struct SrimCopy {
  std::vector<std::string> lines;
  std::vector<std::string> original;
};

SrimCopy copy_with_points(InputTextFile& in) {
  SrimCopy copy;
  std::string rec;
  while (in.read(rec)) {
    std::string cut = rec.substr(0, static_cast<std::size_t>(LINE_LEN));
    copy.original.emplace_back(trimmed(cut));
    std::replace(cut.begin(), cut.end(), ',', '.');
    copy.lines.emplace_back(trimmed(cut));
  }
  return copy;
}

constexpr std::size_t k_absent = static_cast<std::size_t>(-1);

// Index of the first line from `from` on that holds the phrase.
std::size_t find_line(const SrimCopy& copy, std::size_t from, std::string_view phrase) {
  for (std::size_t k = from; k < copy.lines.size(); ++k) {
    if (PHRASE_POS(copy.lines[k], phrase) > 0) return k;
  }
  return k_absent;
}

// The table head: the first line from `from` on with all three words.
std::size_t find_head(const SrimCopy& copy, std::size_t from) {
  for (std::size_t k = from; k < copy.lines.size(); ++k) {
    const std::string& l = copy.lines[k];
    if (PHRASE_POS(l, "Energy") > 0 && PHRASE_POS(l, "Elec.") > 0 && PHRASE_POS(l, "Nuclear") > 0) return k;
  }
  return k_absent;
}

bool only_number_characters(std::string_view t) {
  return t.find_first_not_of(" 0123456789+-.EeDdQq") == std::string_view::npos;
}

// The energy field, read in free form: the first number of the field.
bool read_energy_field(std::string_view field, double& v) {
  return only_number_characters(field) && read_free(field, {&v});
}

// A real field under Fw.0 editing: blanks are ignored, an all-blank field is
// zero, a field without a decimal point is an integer value.
bool read_real_field(std::string_view field, double& v) {
  if (!only_number_characters(field)) return false;
  std::string packed;
  for (char c : field) {
    if (c != ' ') packed += c;
  }
  if (packed.empty()) {
    v = 0.0;
    return true;
  }
  return read_free(packed, {&v});
}

// One table row in SRIM's fixed columns.
struct SrimRow {
  double e = 0.0, se = 0.0, sn = 0.0, range = 0.0;
};

struct RowField {
  int first, width;  // columns, counted from 1
  const char* what;
};
constexpr RowField k_field_e{1, 7, "energy"};
constexpr RowField k_field_se{12, 12, "electronic stopping"};
constexpr RowField k_field_sn{24, 11, "nuclear stopping"};
constexpr RowField k_field_range{35, 8, "projected range"};

std::string_view columns(std::string_view image, const RowField& f) {
  return image.substr(static_cast<std::size_t>(f.first - 1), static_cast<std::size_t>(f.width));
}

std::string line_of_file(std::size_t k, const std::string& name) {
  return "line " + std::to_string(k + 1) + " of the SRIM file" + (name.empty() ? "" : " " + name);
}

// "Columns 12-23 (electronic stopping)"
std::string field_columns(const RowField& f) {
  const int last = f.first + f.width - 1;
  return "Columns " + std::to_string(f.first) + "-" + std::to_string(last) + " (" + f.what + ")";
}

// A number as the messages show it: the shortest text that reads back as it.
std::string shown_number(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string quote_text(std::string_view text) {
  std::string q(1, '"');
  q += text;
  q += '"';
  return q;
}

// A row of the table that stops the run: the line as it stands under a ruler
// of its columns, then the reason.
[[noreturn]] void row_refused(const SrimCopy& copy, std::size_t k, const std::string& name,
                              std::string_view lead, std::vector<std::string> reason) {
  std::vector<std::string> lines = {
      std::string(SUBROUTINE),
      "  " + std::string(lead) + line_of_file(k, name) + ", a row of the stopping table:", copy.original[k],
      "....+....1....+....2....+....3....+....4....+"};
  for (std::string& r : reason) lines.push_back("  " + std::move(r));
  fatal_stop(std::move(lines), PRESS);
}

[[noreturn]] void row_unreadable(const SrimCopy& copy, std::size_t k, const RowField& f,
                                 const std::string& name) {
  const std::string original = line_image(copy.original[k]);
  row_refused(copy, k, name, "Error by reading  ",
              {field_columns(f) + " must hold a number, not " + quote_text(columns(original, f))});
}

// The energy of a row as the file writes it, value and unit (columns 1-11).
std::string energy_text(const SrimCopy& copy, std::size_t k) {
  const std::string_view t = trimmed(std::string_view(copy.original[k]).substr(0, 11));
  return std::string(t.substr(std::min(t.size(), t.find_first_not_of(' '))));
}

// The projected range of a row as the file writes it, value and unit
// (columns 35-45).
std::string range_text(const SrimCopy& copy, std::size_t k) {
  const std::string& l = copy.original[k];
  const std::string_view t = trimmed(std::string_view(l).substr(std::min<std::size_t>(34, l.size()), 11));
  return std::string(t.substr(std::min(t.size(), t.find_first_not_of(' '))));
}

bool all_blank(std::string_view t) { return t.find_first_not_of(' ') == std::string_view::npos; }

// What a row must hold beyond numbers in their columns: an energy above that
// of the row before (above zero in the first row), a positive electronic
// stopping, and a nuclear stopping of zero or more. SRIM writes a positive
// nuclear stopping in every row; a table made from a stopping model without
// a nuclear part at high energy has zeros from some row to the end, so a zero
// followed by a positive value later is refused too. A blank field, which
// Fortran editing would read as zero, is refused in both stopping columns.
//
// The range (the column of the projected range, in its row's unit) must be
// positive and must not fall from row to row: a unit written wrong in one row
// ("mm" for "um") breaks the rise. Nor may it rise faster than the square of
// the energy, with room: the range of an ion grows at most about as E^1.8
// (fast light ions, where the stopping falls as 1/E; the projected part of
// the path grows with the energy too, but slowly), so a rise beyond
// 3 (E2/E1)^2 from one row to the next is a unit written wrong, by a factor
// of 10 or more, in the last row, which the fall cannot show. And no stopping power is beyond any that
// matter has: the heaviest ions in the densest targets stop with at most some
// tens of MeV/(mg/cm2) at their peak, so 1000 MeV/(mg/cm2) is refused as a
// value no table of real stopping holds.
constexpr double k_most_stopping = 1000.0;   // MeV/(mg/cm2)
constexpr double k_most_range_rise = 3.0;

struct RowChecks {
  double E_before = 0.0;                // MeV: the energy of the row before, 0 for the first row
  std::size_t line_before = k_absent;   // that row
  std::size_t sn_zero_line = k_absent;  // the first row with zero nuclear stopping
  double R_before = 0.0;                // cm: the range of the row before
  double E_before_row = 0.0;            // MeV: the energy of that row
  std::size_t range_line_before = k_absent;

  void check(const SrimCopy& copy, std::size_t k, const std::string& name, const SrimRow& row, double E, double R) {
    if (!(std::isfinite(E) && E > E_before)) {
      const std::string before = line_before == k_absent ? std::string("zero")
                                                         : quote_text(energy_text(copy, line_before)) +
                                                               " of line " + std::to_string(line_before + 1);
      row_refused(copy, k, name, "Error in ",
                  {"The energy " + quote_text(energy_text(copy, k)) + " is not above " + before + ":",
                   "the energies of the table must increase from row to row"});
    }
    E_before = E;
    line_before = k;

    const std::string image = line_image(copy.original[k]);
    if (all_blank(columns(image, k_field_se)) || !(row.se > 0.0)) {
      row_refused(copy, k, name, "Error in ",
                  {field_columns(k_field_se) + " must hold a positive number, not " +
                   quote_text(columns(image, k_field_se))});
    }
    if (all_blank(columns(image, k_field_sn)) || !(row.sn >= 0.0)) {
      row_refused(copy, k, name, "Error in ",
                  {field_columns(k_field_sn) + " must hold zero or a positive number, not " +
                   quote_text(columns(image, k_field_sn))});
    }
    if (row.se > k_most_stopping || row.sn > k_most_stopping) {
      row_refused(copy, k, name, "Error in ",
                  {"a stopping power of " + quote_text(columns(image, row.se > k_most_stopping ? k_field_se : k_field_sn)) +
                       " MeV/(mg/cm2) is beyond that of any ion in any matter (at most 1000 is taken)"});
    }
    if (!(std::isfinite(R) && R > 0.0)) {
      row_refused(copy, k, name, "Error in ", {"the range of the row must be above zero"});
    }
    if (range_line_before != k_absent) {
      const std::string range_before = quote_text(range_text(copy, range_line_before)) + " of line " +
                                       std::to_string(range_line_before + 1);
      if (R < R_before) {
        row_refused(copy, k, name, "Error in ",
                    {"The range " + quote_text(range_text(copy, k)) + " is below " + range_before + ":",
                     "the ranges of the table must not fall from row to row (is a unit written wrong?)"});
      }
      const double e_ratio = E / E_before_row;
      if (R / R_before > k_most_range_rise * e_ratio * e_ratio) {
        row_refused(copy, k, name, "Error in ",
                    {"The range " + quote_text(range_text(copy, k)) + " is more than " +
                         std::to_string(static_cast<int>(k_most_range_rise)) +
                         " times the square of the energies' ratio above " + range_before + ":",
                     "no ion's range grows that fast with its energy (is a unit written wrong?)"});
      }
    }
    R_before = R;
    range_line_before = k;
    E_before_row = E;
    if (row.sn == 0.0) {
      if (sn_zero_line == k_absent) sn_zero_line = k;
    } else if (sn_zero_line != k_absent) {
      row_refused(copy, sn_zero_line, name, "Error in ",
                  {field_columns(k_field_sn) + " hold zero, but line " + std::to_string(k + 1) + " holds " +
                       quote_text(columns(image, k_field_sn)) + ":",
                   "the nuclear stopping may be zero only from some row to the end of the table"});
    }
  }
};

SrimRow read_row(const SrimCopy& copy, std::size_t k, const std::string& name) {
  const std::string image = line_image(copy.lines[k]);
  SrimRow row;
  if (!read_energy_field(columns(image, k_field_e), row.e)) row_unreadable(copy, k, k_field_e, name);
  if (!read_real_field(columns(image, k_field_se), row.se)) row_unreadable(copy, k, k_field_se, name);
  if (!read_real_field(columns(image, k_field_sn), row.sn)) row_unreadable(copy, k, k_field_sn, name);
  if (!read_real_field(columns(image, k_field_range), row.range))
    row_unreadable(copy, k, k_field_range, name);
  return row;
}

// A density that no target has: zero, negative, or beyond the bounds.
[[noreturn]] void density_refused(const SrimCopy& copy, std::size_t k, const std::string& name) {
  const std::string& l = copy.original[k];
  const std::size_t from = static_cast<std::size_t>(PHRASE_POS(copy.lines[k], "Target Density =") - 1 + 16);
  const std::size_t a = l.find_first_not_of(' ', from);
  const std::string word = a == std::string::npos ? std::string() : l.substr(a, l.find(' ', a) - a);
  fatal_stop({std::string(SUBROUTINE), "  Error in " + line_of_file(k, name) + ", the target density:", l,
              "  The target density must be at least 1E-10 and at most 30 g/cm3, not " + quote_text(word)},
             PRESS);
}

// The row of dashes under the table head: dashes and blanks only.
bool is_rule(std::string_view line) {
  return line.find('-') != std::string_view::npos && line.find_first_not_of("- ") == std::string_view::npos;
}

[[noreturn]] void rule_missing(const SrimCopy& copy, std::size_t k, const std::string& name) {
  fatal_stop(
      {std::string(SUBROUTINE),
       "  Error in " + line_of_file(k, name) + ", the line under the table head:", copy.original[k],
       "  The table head must be followed by its row of dashes (\"-\" and blanks only), then the rows"},
      PRESS);
}

void density_warning(int iZ, int iA, double rho_in, double rho, Console& console) {
  static const FortranFormat fmt("(1X,'for ',I3,I4,' RO(input)=',G12.5,' BUT  Ziegler(RO)=',G12.5)");
  console.records(list_directed({"  W A R N I N G !"}));
  console.records(fmt({iZ, iA, rho_in, rho}));
  console.records(list_directed({"The last one will be used to recover dEdx"}));
  console.line(PRESS_CONTINUE);
  console.wait_for_enter();
}

// Rescales a table read for an ion of mass Msrim to the species mass A of the
// same element: the electronic stopping at equal velocity (the energy scales
// with the mass), the nuclear stopping by the ratio of the reduced nuclear
// stopping of the two masses. The energies and ranges stay those of the file.
void rescale(SrimTable& t, double Z, double A, const SrimIon& ion, double rho, const MATERIAL& mat,
             const Workspace& ws, RunFiles& files, Console& console) {
  const int N = t.N;
  const std::vector<double>& E = t.E;

  // The electronic stopping on the scaled energies.
  std::vector<double> ES(static_cast<std::size_t>(N)), SE(static_cast<std::size_t>(N));
  for (int n = 0; n < N; ++n) {
    ES[n] = E[n] * A / ion.Msrim;
    SE[n] = t.STOT[n] - t.SN[n];
  }

  // The scaled table, extended linearly so that it covers every energy of the
  // file. It is 1-based for ARRAYINT: element 0 is unused.
  std::vector<double> X{0.0}, Y{0.0};
  X.reserve(static_cast<std::size_t>(NSRIM_MAX) + 1);
  Y.reserve(static_cast<std::size_t>(NSRIM_MAX) + 1);
  auto append = [&](double x, double y, const char* tag) {
    if (static_cast<int>(X.size()) - 1 >= NSRIM_MAX) FATAL_CHECK(tag, NSRIM_MAX);
    X.push_back(x);
    Y.push_back(y);
  };
  if (ES[N - 1] < E[N - 1]) {
    // Lighter species: the scaled table ends below the last energy of the file.
    int first = -1;
    for (int n = 0; n < N; ++n) {
      if (E[n] >= ES[N - 1]) {
        first = n;
        break;
      }
    }
    if (first < 0) FATAL_CHECK("4010", N);
    for (int n = 0; n < N; ++n) append(ES[n], SE[n], "j :1");
    for (int n = first; n < N; ++n) {
      append(E[n], INTERP2(ES[N - 2], ES[N - 1], SE[N - 2], SE[N - 1], E[n], 2), "j :1");
    }
  } else if (ES[1] > E[1]) {
    // Heavier species: the scaled table starts above the first energy of the file.
    int m = -1;
    if (N >= 2) {
      for (int n = 1; n < N; ++n) {
        if (E[n] >= ES[1]) {
          m = n;
          break;
        }
      }
    }
    if (m < 0) FATAL_CHECK("5010", N);
    append(0.0, 0.0, "j :2");
    for (int n = 1; n < m; ++n) append(E[n], INTERP2(ES[1], ES[2], SE[1], SE[2], E[n], 2), "j :2");
    for (int n = 1; n < N; ++n) append(ES[n], SE[n], "j :2");
  } else {
    for (int n = 0; n < N; ++n) append(ES[n], SE[n], "j :1");
  }
  const int NX = static_cast<int>(X.size()) - 1;

  // Electronic stopping of the species on the energies of the file.
  std::vector<double> SEN(static_cast<std::size_t>(N));
  for (int n = 0; n < N; ++n) SEN[n] = ARRAYINT(0, X.data(), Y.data(), NX, E[n], 2, console);

  // Nuclear stopping: the file's value times the ratio of the reduced forms.
  for (int n = 1; n < N; ++n) {
    const double ratio_num = SNUC_REDUCED(Z, mat.Zeff, A, mat.Aeff, E[n]);
    const double ratio_den = SNUC_REDUCED(ion.Zsrim, mat.Zeff, ion.Msrim, mat.Aeff, E[n]);
    if (ratio_den == 0.0) FATAL_CHECK("snzi", 0);
    t.SN[n] = t.SN[n] * ratio_num / ratio_den;
  }

  // The block of "renorm.sto", in MeV/(mg/cm2) as SRIM writes it.
  static const FortranFormat fmt_ion("(' Incident ion  ',F5.1,F8.2)");
  static const FortranFormat fmt_srim("(' SRIM data for ',F5.1,F8.2)");
  static const FortranFormat fmt_target("(25X,' Target ',F5.1,F8.2)");
  static const FortranFormat fmt_row("(1P,D11.4,D14.3,D16.3)");
  if (!files.renorm.is_open()) open_report_file(files.renorm, ws, "renorm.sto");
  std::string block = fmt_ion({Z, A}) + fmt_srim({ion.Zsrim, ion.Msrim}) + fmt_target({mat.Zeff, mat.Aeff});
  block += "\n Energy [MeV],   Stopping power [MeVcm2/mg]\n\n";
  block += "     E         dE/dx(elec)     dE/dx(nucl) \n";
  block += std::string(44, '-') + "\n";
  for (int n = 0; n < N; ++n) {
    if (t.SN[n] <= 0.0) t.SN[n] = k_stop_floor;
    if (SEN[n] <= 0.0) SEN[n] = k_stop_floor;
    t.STOT[n] = SEN[n] + t.SN[n];
    fmt_row.append(block, {E[n], SEN[n] / (1000.0 * rho), t.SN[n] / (1000.0 * rho)});
  }
  files.renorm.write(block);
}

}  // namespace

int PHRASE_POS(std::string_view text, std::string_view phrase) {
  const int L = LEN_NONBLANK(phrase);
  if (L > LINE_LEN) return 0;
  std::string t = line_image(text);
  std::string p(phrase.substr(0, static_cast<std::size_t>(L)));
  std::transform(t.begin(), t.end(), t.begin(), lower);
  std::transform(p.begin(), p.end(), p.begin(), lower);
  const std::size_t k = t.find(p);
  return k == std::string::npos ? 0 : static_cast<int>(k) + 1;
}

SrimIon ZIEION(std::string_view line) {
  line = line.substr(0, std::min(line.size(), static_cast<std::size_t>(LINE_LEN)));
  const std::size_t i1 = line.find('[');
  if (i1 == std::string_view::npos) fatal_stop({" Subr. ZIEION   Symbol \"[\" not found !"}, PRESS);
  const std::size_t i2 = line.find(']', i1);
  if (i2 == std::string_view::npos) fatal_stop({" Subr. ZIEION   Symbol \"]\" not found !"}, PRESS);
  const int width = static_cast<int>(i2 - i1);
  if (width != 2 && width != 3) {
    fatal_stop({without_line_feed(list_directed({"Subr. ZIEION    Error:   i2-i1=", width}))}, PRESS);
  }
  const std::size_t ie = line.find('=', i2);
  if (ie == std::string_view::npos) fatal_stop({" Subr. ZIEION    Second symbol \"=\" not found !"}, PRESS);
  const std::size_t ia = line.find('a', ie);
  if (ia == std::string_view::npos) fatal_stop({" Subr. ZIEION   \"amu\" not found !"}, PRESS);

  const std::string_view z_text = line.substr(i1 + 1, i2 - i1 - 1);
  const std::string_view m_text = line.substr(ie + 1, std::min<std::size_t>(ia - ie - 1, 12));
  SrimIon ion;
  if (!read_free(z_text, {&ion.Zsrim}) || !read_free(m_text, {&ion.Msrim})) {
    fatal_stop({" Subr. ZIEION   Charge or mass of the ion cannot be read:",
                " Z = \"" + std::string(z_text) + "\",  mass = \"" + std::string(m_text) + "\"",
                " " + std::string(trimmed(line))},
               PRESS);
  }
  return ion;
}

double SNUC_REDUCED(double Z1, double Z2, double M1, double M2, double E) {
  const double s = std::pow(Z1, 0.666666) + std::pow(Z2, 0.6666666);
  const double g = s * std::sqrt(s);
  const double h = std::pow(g, 0.33333333);
  const double EL = Z1 * Z2 * 3.07358e-5 * h * (M1 / M2 + 1.0);
  const double F = std::pow(g, 0.6666666) * ((M1 + M2) * (M1 + M2)) / (M1 * M2);
  const double eps = E / EL;
  const double t = std::pow(2.618, 0.6666666) * std::pow(eps, 0.8888888);
  const double u = std::sqrt(t);
  const double v = std::sqrt(t + 1.0);
  return EL / F / eps * (std::log(u + v) - u / v);
}

SrimTable DEDX_ZIEGLER_READ(int s, InputTextFile& in, double rho_in, const RUNOPT& opt, const MATERIAL& mat,
                            const Workspace& ws, RunFiles& files, Console& console) {
  // The species.
  const double Z = mat.Zs(s);
  const double A = mat.As(s);
  const int iZ = fint(Z + k_int_guard);
  const int iA = fint(A + k_int_guard);
  const std::string& name = opt.STOPFILE[static_cast<std::size_t>(s)];

  const SrimCopy copy = copy_with_points(in);

  // The ion.
  std::size_t k = find_line(copy, 0, "Ion =");
  if (k == k_absent)
    fatal_stop({"------- End of SRIM output file ------", "  Phrase \"Ion =\" is not found"}, PRESS);
  const SrimIon ion = ZIEION(copy.lines[k]);
  // A mass that is no mass, or far from the species' (another isotope of the
  // element, which is rescaled, is within a factor 3 even for hydrogen).
  if (!(std::isfinite(ion.Msrim) && ion.Msrim > 0.0 && ion.Msrim < 4.0 * A && A < 4.0 * ion.Msrim)) {
    fatal_stop({std::string(SUBROUTINE),
                "  Error in " + line_of_file(k, name) + ":", copy.original[k],
                "  the ion mass " + shown_number(ion.Msrim) + " amu is not that of species " + std::to_string(s) +
                    " of the run (" + shown_number(A) + " amu): a mass must be positive and within a factor 4",
                "  of the species' mass (the tables of another isotope are rescaled to it)"},
               PRESS);
  }

  // The target density of the SRIM calculation, g/cm3.
  k = find_line(copy, k + 1, "Target Density =");
  if (k == k_absent)
    fatal_stop({std::string(END_OF_FILE), "  Phrase \"Target density\" is not found"}, PRESS);
  double rho = 0.0;
  {
    const std::string& l = copy.lines[k];
    const std::size_t from = static_cast<std::size_t>(PHRASE_POS(l, "Target Density =") - 1 + 16);
    const std::string_view rest = from < l.size() ? std::string_view(l).substr(from) : std::string_view();
    if (!read_free(rest, {&rho})) {
      fatal_stop({std::string(SUBROUTINE), "  Error by reading  target density"}, PRESS);
    }
  }
  if (!(rho >= k_rho_min && rho <= k_rho_max)) density_refused(copy, k, name);
  // The stopping is converted with the file's density; one other than the
  // input's only warns. The comparison is relative so that it tells gas
  // densities apart as well as those of solids.
  if (std::fabs(rho - rho_in) > k_rho_agree * std::max(std::fabs(rho), std::fabs(rho_in))) {
    density_warning(iZ, iA, rho_in, rho, console);
  }

  // The stopping units.
  k = find_line(copy, k + 1, "Stopping Units =");
  if (k == k_absent)
    fatal_stop({std::string(END_OF_FILE), "  Phrase \"Stopping units\" is not found"}, PRESS);
  if (PHRASE_POS(copy.lines[k], "Stopping Units =  MeV / (mg/cm2)") == 0) {
    fatal_stop({" Units of stopping power must be MeV/mg/cm2 !"}, PRESS);
  }

  // The table head and the row of dashes under it: without that row the
  // first row of the table would be passed over in its place.
  k = find_head(copy, k + 1);
  if (k == k_absent) {
    fatal_stop({std::string(END_OF_FILE), " Line with \"Energy\"  \"Elec.\"  \"Nuclear\" is not found"},
               PRESS);
  }
  if (k + 1 < copy.lines.size() && !is_rule(copy.lines[k + 1])) rule_missing(copy, k + 1, name);
  k += 2;

  // The rows, up to the closing rule of the table.
  SrimTable t;
  t.E.assign(1, 0.0);
  t.STOT.assign(1, 0.0);
  t.R.assign(1, 0.0);
  t.SN.assign(1, 0.0);
  const double to_mev_cm = 1000.0;  // MeV/(mg/cm2) times 1000 rho gives MeV/cm
  RowChecks checks;
  for (int guard = 1;; ++guard, ++k) {
    if (guard > k_row_guard) FATAL_CHECK("_Zie", 11111);
    if (k >= copy.lines.size()) {
      fatal_stop(
          {std::string(END_OF_FILE), "  The stopping table has no closing line (\"-------\" in columns 3-9)"},
          PRESS);
    }
    const std::string image = line_image(copy.lines[k]);
    if (image.compare(2, 7, "-------") == 0) break;
    if (static_cast<int>(t.E.size()) >= NSRIM_MAX) FATAL_CHECK("DEDX", NSRIM_MAX);

    const SrimRow row = read_row(copy, k, name);
    const UnitFactor* e_unit = find_unit(k_energy_units, std::string_view(image).substr(8, 3));
    if (e_unit == nullptr) FATAL_CHECK(" ev?", 11111);
    const UnitFactor* r_unit = find_unit(k_range_units, std::string_view(image).substr(43, 2));
    if (r_unit == nullptr) FATAL_CHECK(" um?", 11111);
    const double E = row.e * e_unit->factor;
    checks.check(copy, k, name, row, E, row.range * r_unit->factor);

    t.E.push_back(E);
    t.STOT.push_back((row.se + row.sn) * to_mev_cm * rho);
    t.SN.push_back(row.sn * to_mev_cm * rho);
    t.R.push_back(row.range * r_unit->factor);
  }
  t.N = static_cast<int>(t.E.size());
  const int N = t.N;

  // The table must start at the bottom of the energy grid (1 eV) ...
  if (N > 1 && t.E[1] > k_first_max) {
    static const FortranFormat fmt("(' The first energy ',1P,G12.5,' MeV   is too high !')");
    fatal_stop({"-------  SRIM data ------", without_line_feed(fmt({t.E[1]}))}, PRESS);
  }
  // ... and reach the highest initial energy of a run, within 1 %: the gap is
  // compared in single precision, so that a table ending at 5148 MeV (a gap
  // of exactly 1 %) passes.
  const double Elast = t.E[static_cast<std::size_t>(N - 1)];
  if (opt.Tlim > Elast && static_cast<float>((opt.Tlim - Elast) / opt.Tlim) > static_cast<float>(k_last_gap)) {
    static const FortranFormat fmt("(' The last energy ',1P,G12.5,' MeV   is too low !')");
    fatal_stop({"-------  SRIM data ------", without_line_feed(fmt({Elast}))}, PRESS);
  }

  // The file must be made for the element of the species.
  if (fint(ion.Zsrim + k_int_guard) != iZ) {
    static const FortranFormat fmt_ion("(' Current incident ion is ',F5.1,F8.2)");
    static const FortranFormat fmt_srim("(' SRIM data are prepared for ',F5.1,F8.2)");
    fatal_stop({" SRIM data failure !!!", without_line_feed(fmt_ion({Z, A})), std::string(20, ' ') + "BUT",
                without_line_feed(fmt_srim({ion.Zsrim, ion.Msrim}))},
               PRESS_ELEMENT);
  }

  // Another isotope of that element: rescale to the species mass.
  if (std::fabs(ion.Msrim - A) >= 1.0) rescale(t, Z, A, ion, rho, mat, ws, files, console);
  return t;
}

}  // namespace orba
