/*
 * Looks up a fitted efficiency set in two stages. MDPARAM builds the row list, Identify_MD_results
 * turns element and name into a key, and md_parameter_set copies the constants of that key into
 * the run options. A row and its set are tied by the key alone, so a new row needs a set with the
 * same key; without one the run stops.
 */
#include "input/md_tables.h"

#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/free_form.h"
#include "common/line_utils.h"
#include "common/sp.h"

namespace orba {

std::vector<std::string> md_rows() {
  // One slot more than MD_ROW_COUNT lets rows be numbered from 1; slot 0 stays blank and the
  // search skips it.
  std::vector<std::string> rows(MD_ROW_COUNT + 1, std::string(LINE_LEN, ' '));
  auto set = [&rows](int j, const char* text) { rows[static_cast<std::size_t>(j)] = line_image(text); };
  set(1, "26  2602   Stoller ");
  set(2, "26  2601   Voertler");
  set(13, "13  13  Bacon (2000) und Almazouzi (1999)");
  set(22, "22  22  Bacon");
  set(23, "23  23   Bjorkas et al");
  set(24, "24  2601   Voertler  (= Iron)");
  set(28, "28  28     Bacon");
  set(29, "29  29       Caturla et al");
  set(40, "40  40   Gao et al");
  set(74, "74   74  Caturla et al");
  return rows;
}

namespace {

[[noreturn]] void incorrect_row(const std::string& row) {
  FatalStop stop{{"Message from Subroutine Identify_MD_results.", "",
                  "The following CID( ) is INCORRECT:", "", std::string(trimmed(row))},
                 "",
                 true};
  throw stop;
}

}  // namespace

int Identify_MD_results(int Zi, const std::vector<std::string>& rows, const std::string& name,
                        std::string& ref, Console& console) {
  // Both sides of the comparison are full line images, so the name must match the whole third
  // word, case included: "Bacon" finds row 22 for Z = 22, "bacon" finds nothing.
  const std::string wanted = line_image(trimmed(name));
  for (std::size_t j = 1; j < rows.size(); ++j) {
    const std::string& row = rows[j];
    // Most slots are never filled, and a blank one holds no Z to read.
    if (LEN_NONBLANK(row) == 0) continue;
    int Zrow = 0;
    // Z is read before the element is compared, so a malformed row stops the run for other
    // elements too, if it comes before the match. The first match wins.
    if (!read_free(row, {&Zrow})) incorrect_row(row);
    if (Zrow != Zi) continue;
    if (GET_WORD(row, 3).field != wanted) continue;
    int key = 0;
    if (!read_free(GET_WORD(row, 2).field, {&key})) incorrect_row(row);
    std::string rest = row;
    // With Z and key dropped, the reference starts at the name itself: row 2 gives key 2601 and
    // "Voertler".
    DROP_WORDS(rest, 2, console);
    std::size_t first = rest.find_first_not_of(' ');
    ref = line_image(first == std::string::npos ? std::string_view() : std::string_view(rest).substr(first));
    return key;
  }
  fatal_stop_at_once({"Message from Subroutine Identify_MD_results.", "",
                      "The following name of MD results is UNKNOWN:", "",
                      line_image(name).substr(0, 50), "",
                      "Change input data file or Subroutine MDPARAM"});
}

// The key alone selects the set; Zi serves just the error message. Rows 2 and 24 share key 2601,
// so Z = 26 and Z = 24 get the same constants. The clamp matters outside the fitted range: with
// key 13, eMD = 50 keV counts as 20 and gives 0.544725 * 20^-0.17, about 0.33.
void md_parameter_set(int key, int Zi, RUNOPT& opt) {
  struct Set {
    int key;
    float A, B, C, low, high, Ecrit, Ed;
  };
  // Efficiency = A*eMD^B + C*eMD for eMD (keV) clamped into [low, high].
  static const Set sets[] = {
      {13, 0.544725F, -0.17F, 0.0F, 0.0F, 20.0F, 20.0F, 2.7e-5F},
      {22, 0.601F, -0.2F, 0.0F, 0.0F, 20.0F, 20.0F, 4e-5F},
      {23, 0.40247F, -0.3072F, 0.0030751F, 0.0051707923F, 20.0F, 30.0F, 4e-5F},
      {2601, 0.45999998F, -0.29000002F, 0.0F, 0.0F, 20.0F, 40.0F, 4e-5F},
      {2602, 0.5608F, -0.3029F, 0.003227F, 0.0F, 40.0F, 40.0F, 4e-5F},
      {28, 0.43699998F, -0.26F, 0.0F, 0.0F, 30.0F, 40.0F, 4e-5F},
      {29, 0.7066F, -0.437F, 0.00228F, 0.45277F, 20.0F, 20.0F, 3e-5F},
      {40, 0.39277F, -0.61669F, 0.0077334F, 0.22F, 25.0F, 25.0F, 4e-5F},
      {74, 1.0184F, -0.667F, 0.00506F, 1.0F, 31.02F, 31.02F, 9e-5F},
  };
  for (const Set& s : sets) {
    if (s.key != key) continue;
    opt.MD_A = sp(s.A);
    opt.MD_B = sp(s.B);
    opt.MD_C = sp(s.C);
    opt.EMD_LOW = sp(s.low);
    opt.EMD_HIGH = sp(s.high);
    opt.Ecrit = sp(s.Ecrit);
    opt.Ed = sp(s.Ed);
    return;
  }
  static const FortranFormat fmt_absent("('           according to MD',' are ABSENT for Z=',I3,'  !!!')");
  fatal_stop({"", " Parameters for calculation of efficiency of defect production ", without_line_feed(fmt_absent({Zi})),
              std::string(20, ' ') + "Check Subr. MDPARAM !", "", "Chiao !"});
}

// Overwrites Ecrit and Ed in `opt`, so an Ecrit given in the input has to be stored after this
// call. An unknown name stops the run before `opt` is changed.
void MDPARAM(int Zi, RUNOPT& opt, Console& console) {
  const std::vector<std::string> rows = md_rows();
  std::string ref;
  const int key = Identify_MD_results(Zi, rows, opt.MDNAME, ref, console);
  opt.MDREF = ref;
  md_parameter_set(key, Zi, opt);
}

}  // namespace orba
