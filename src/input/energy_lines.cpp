#include "input/energy_lines.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/free_form.h"
#include "common/line_utils.h"
#include "common/sp.h"

namespace orba {
namespace {

[[noreturn]] void label_error(int label, const std::string& line) {
  static const FortranFormat fmt_label("('Subr. Energies_and_number_MC_events    Label ',I6)");
  fatal_stop({"", "Energie(s) or number of MC events is entered incorrect!", "", without_line_feed(fmt_label({label})), "",
              "Read rules in \"read.me!\"", "", "Incorrect input line:",
              line_image(line).substr(0, 70)},
             "press <Enter>...");
}

// Values that no label of the rules covers: a negative history count, an
// energy that is not a number, a start the projectile cannot be given.
[[noreturn]] void value_error(const std::string& what, const std::string& line) {
  std::string shown_line = " ";
  shown_line.append(trimmed(line_image(line)));
  std::string reason = " ";
  reason.append(what);
  fatal_stop({" E R R O R  in INPUT file: the energy line", std::move(shown_line), std::move(reason)});
}

[[noreturn]] void default_grid_error(int label) {
  static const FortranFormat fmt_label("('Subr. E_default     Label ',I6)");
  fatal_stop({"Energie(s) is entered incorrect!", without_line_feed(fmt_label({label})), "     Read rules in \"read.me!\""},
             "press <Enter>...");
}

void append_entry(ENERGIES& en, double T0, int nhist, const char* overflow_line) {
  if (en.NE + 1 > MAXE) {
    fatal_stop({overflow_line, " Change parameter MAXE in the code !"});
  }
  ++en.NE;
  en.T0[en.NE] = T0;
  en.NHIST[en.NE] = nhist;
}

// The most histories an energy may have: the count is an int of the records.
constexpr double k_most_histories = 2147483647.0;

// A number as the messages show it: the shortest text that reads back as it.
std::string shown(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// History count of an energy: N itself when given without a multiplier,
// else the default count, times N when a multiplier was given. A count given
// must be a whole number, and no count may pass k_most_histories.
int history_count(double T, double N, bool mult, const std::string& line) {
  if (N != 0.0 && !mult && N != std::floor(N)) {
    value_error("gives " + shown(N) +
                    " histories; a number of histories is a whole number (a multiplier, as in E x 0.5, may be a "
                    "fraction).",
                line);
  }
  const int def = default_histories(T);
  const double count = N != 0.0 && !mult ? N + 0.0001 : mult ? def * N + 0.0001 : def;
  if (count >= k_most_histories + 1.0) {
    char asked[64];
    std::snprintf(asked, sizeof asked, "%.0f", std::floor(count));
    value_error(std::string("asks for ") + asked + " histories of an energy; at most 2147483647 are allowed.", line);
  }
  return fint(count);
}

// Two energies count as equal when they print alike with six significant digits.
bool same_printed(double a, double b) {
  static const FortranFormat fmt("(1P,E14.5)");
  return fmt({a}) == fmt({b});
}

// The base grid: seven mantissas per decade, eleven decades from 1 eV.
std::vector<double> default_grid() {
  static const double mantissa[7] = {1.0, 1.2, 1.5, 2.0, 2.5, 5.0, 7.5};
  std::vector<double> grid;
  grid.reserve(77);
  double d = 1e-7;
  for (int decade = 0; decade < 11; ++decade) {
    d = d * 10.0;
    for (double v : mantissa) grid.push_back(v * d);
  }
  return grid;
}

}  // namespace

int default_histories(double T) {
  if (T < 1.0) return 500;
  if (T < 10.0) return 100;
  return 50;
}

std::vector<double> E_default(double Emin, double Emax) {
  static const std::vector<double> EARRAY = default_grid();
  const int n = static_cast<int>(EARRAY.size());
  if (Emin >= Emax) default_grid_error(80001);

  std::vector<double> list;
  int j = 0;
  for (; j < n; ++j) {
    if (same_printed(EARRAY[j], Emin)) break;
    if (EARRAY[j] > Emin) {
      list.push_back(Emin);
      break;
    }
  }
  if (j == n) default_grid_error(80002);

  int i = 0;
  for (; i < n; ++i) {
    if (same_printed(EARRAY[i], Emax) || EARRAY[i] > Emax) break;
  }
  if (i == n) default_grid_error(80003);
  if (i == 0) default_grid_error(80004);

  for (int k = j; k < i; ++k) list.push_back(EARRAY[k]);
  list.push_back(Emax);
  if (static_cast<int>(list.size()) > MAXELIST) default_grid_error(80004);
  return list;
}

bool Energies_and_number_MC_events(const std::string& line, ENERGIES& en, double Tlim,
                                   double Edmin) {
  if (NWORDS(line) == 0) return false;
  const std::string image = line_image(line);

  // The keyword "all": the default grid from the smallest Ed up to Tlim - 200 MeV.
  std::string W = image;
  for (int k = 0; k < LINE_LEN - 2; ++k) {
    std::string_view three = std::string_view(image).substr(static_cast<std::size_t>(k), 3);
    if (three == "all" || three == "ALL" || three == "All") {
      if (image.find_first_not_of(' ') < static_cast<std::size_t>(k)) label_error(80010, line);
      static const FortranFormat fmt_top("(1P,D12.5)");
      const std::string top = without_line_feed(fmt_top({Tlim - 200.0}));
      std::string rest = image.substr(static_cast<std::size_t>(k) + 3, 200);
      W = line_image("0.0 ... " + top + rest);
      break;
    }
  }

  // Multiplier sign.
  bool mult = false;
  std::size_t kx = W.find_first_of("xX*");
  if (kx != std::string::npos) {
    if (W.find_first_not_of(' ') >= kx) label_error(80011, line);
    W[kx] = ' ';
    mult = true;
  }

  // Range mark: two or more dots in a row.
  bool range = false;
  std::size_t p = W.find("..");
  if (p != std::string::npos && p < static_cast<std::size_t>(LINE_LEN - 1)) {
    range = true;
    for (std::size_t q = p; q < W.size() && W[q] == '.'; ++q) W[q] = ' ';
  }

  const int n = NWORDS(W);
  std::vector<double> energies;
  std::vector<int> counts;
  bool done = false;

  if (range) {
    const bool low = W.find_first_not_of(' ') < p;
    double Emin = 0.0, Emax = 0.0, N = 0.0;
    if (!low) {
      if (n >= 2) {
        if (!read_free(W, {&Emax, &N})) label_error(80001, line);
      } else if (!read_free(W, {&Emax})) {
        label_error(80002, line);
      }
    } else if (n >= 3) {
      if (!read_free(W, {&Emin, &Emax, &N})) label_error(80003, line);
    } else if (!read_free(W, {&Emin, &Emax})) {
      label_error(80004, line);
    }
    if (N == 0.0 && mult) label_error(80005, line);
    if (Emax == 0.0) label_error(80006, line);
    if (!std::isfinite(Emin) || !std::isfinite(Emax)) value_error("gives an energy that is not a number.", line);
    if (N < 0.0 || !std::isfinite(N)) {
      value_error("gives a negative number of histories or multiplier; 0 or more is allowed.", line);
    }
    if (Emin == 0.0) Emin = Edmin;
    energies = E_default(Emin, Emax);
    for (double T : energies) counts.push_back(history_count(T, N, mult, line));
  } else {
    if (n == 3) label_error(80009, line);
    double E = 0.0, N = 0.0;
    if (n >= 2) {
      if (!read_free(W, {&E, &N})) label_error(80007, line);
    } else if (!read_free(W, {&E})) {
      label_error(80008, line);
    }
    if (!std::isfinite(E)) value_error("gives an energy that is not a number.", line);
    if (N < 0.0 || !std::isfinite(N)) {
      value_error("gives a negative number of histories or multiplier; 0 or more is allowed.", line);
    }
    if (E <= 0.0) done = true;
    E = std::fabs(E);
    energies.push_back(E);
    counts.push_back(history_count(E, N, mult, line));
  }

  for (std::size_t k = 0; k < energies.size(); ++k) {
    append_entry(en, energies[k], counts[k],
                 " T O O   M U C H   I N P U T   E N E R G I E S  (E)!");
  }
  return done;
}

bool READ_EE1_LINE(const std::string& line, ENERGIES& en, StartValues& start) {
  double EE1 = 0.0;
  int NHH1 = 0;
  StartValues s;
  if (!read_free(line, {&EE1, &NHH1, &s.X0, &s.Y0, &s.Z0, &s.COSX0, &s.COSY0, &s.COSZ0})) {
    fatal_stop({" (!!)  Error in INPUT information",
                " ---> EE1,NHH1,X0,Y0,Z0,COSX0,COSY0,COSZ0 are not correctly entered "},
               "press <Enter>...");
  }
  if (!std::isfinite(EE1)) value_error("gives an energy that is not a number.", line);
  if (NHH1 < 0) value_error("gives a negative number of histories; 0 or more is allowed.", line);
  // A start within 10 km of the surface: no range is longer.
  const auto far = [](double x) { return !(std::fabs(x) <= 1e6); };
  if (far(s.X0) || far(s.Y0) || far(s.Z0)) {
    value_error("gives a start position that is not a number of cm from -1e6 to 1e6.", line);
  }
  // The direction is used as given, but it must be one, of cosines.
  const double d2 = s.COSX0 * s.COSX0 + s.COSY0 * s.COSY0 + s.COSZ0 * s.COSZ0;
  if (!std::isfinite(d2) || !(d2 > 0.0)) {
    value_error("gives direction cosines that are no direction (all 0, or not numbers).", line);
  }
  if (std::fabs(s.COSX0) > 1.0 || std::fabs(s.COSY0) > 1.0 || std::fabs(s.COSZ0) > 1.0) {
    value_error("gives a direction cosine beyond -1..1.", line);
  }
  append_entry(en, std::fabs(EE1), NHH1, " T O O   M U C H   I N P U T   E N E R G I E S  !");
  start = s;
  return EE1 < 0.0;
}

}  // namespace orba
