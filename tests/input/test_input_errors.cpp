// Every error of the input reader: the console lines, the prompt and the exit
// status of the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_run.h"

namespace orba {
namespace {

using testing::run_on;
using testing::TempDir;

const std::string ANY_KEY = "                       press any key...";
const std::string ENTER = "                       press <Enter>...";

std::string lines(const std::vector<std::string>& l) {
  std::string s;
  for (const std::string& x : l) s += x + "\n";
  return s;
}

std::string check(const std::string& tag, const std::string& number) {
  return lines({"         ???   " + tag, " ERROR !!!          number=" + number, ENTER});
}

// A valid input, with one line replaced: 1 options, 2 projectile, 3 target,
// 4 component, 5 names, 6 energies.
std::string input_with(int which, const std::string& text) {
  std::vector<std::string> l = {"0", "26 55.85", "7.874 1", "26 55.85 1 40", "", "10"};
  l[static_cast<std::size_t>(which - 1)] = text;
  return lines(l);
}

std::string energy_label(const std::string& label, const std::string& line) {
  std::string shown = line.substr(0, 70);
  shown.resize(70, ' ');
  return lines({"", "Energie(s) or number of MC events is entered incorrect!", "",
                "Subr. Energies_and_number_MC_events    Label  " + label, "",
                "Read rules in \"read.me!\"", "", "Incorrect input line:", shown,
                "press <Enter>..."});
}

std::string grid_label(const std::string& label) {
  return lines({"Energie(s) is entered incorrect!", "Subr. E_default     Label  " + label,
                "     Read rules in \"read.me!\"", "press <Enter>..."});
}

std::string many_energies(int all_lines, int single_lines, const std::string& last) {
  std::string s = lines({"0", "26 55.85", "7.874 1", "26 55.85 1 40", ""});
  for (int i = 0; i < all_lines; ++i) s += "all 1\n";
  for (int i = 0; i < single_lines; ++i) s += "1 1\n";
  return s + last + "\n";
}

struct ErrorCase {
  const char* what;
  std::string input;   // empty: no input file at all
  std::string console;
  bool tail = false;   // the console ends with these lines (the tables were built first)
};

std::vector<ErrorCase> error_cases() {
  const std::string word_to_500 = "26 55.85 " + std::string(491, 'f');
  return {
      {"input file missing", "",
       lines({"", " The following input file is ABSENT:", " input" + std::string(65, ' '), "!!!", "",
              ANY_KEY})},
      {"end of input before a data line", lines({"0", "! only comments follow", "c"}),
       lines({" U N E X P E C T E D   E N D   O F   I N P U T ", ANY_KEY})},
      {"comment lines after the last energy line", input_with(6, "10\n! trailing"),
       lines({" U N E X P E C T E D   E N D   O F   I N P U T ", ANY_KEY})},
      {"line 1, one value unreadable", input_with(1, "x"), check("nw=1", "  80001")},
      {"line 1, two values", input_with(1, "0 a"), check("nw=2", "  80002")},
      {"line 1, three values", input_with(1, "0 0.1 b"), check("nw=3", "  80003")},
      {"line 1, ieveprint not an integer", input_with(1, "0 0.1 0.05 1.5"), check("nw=4", "  80004")},
      {"line 1, five values", input_with(1, "0 0.1 0.05 1 z"), check("nw=5", "  80005")},
      {"IDSDT unknown", input_with(1, "2"),
       lines({" ERROR:    Parameters of f(t^1/2) are not known !",
              "           idsdt=    2 is not correct.", ANY_KEY})},
      {"line 2 with one word", input_with(2, "26"), check("badr", "  90004")},
      {"line 2 with a comma and no blank", input_with(2, "26,55.85"), check("badr", "  90004")},
      {"line 2 unreadable", input_with(2, "26 iron"), check("Z,A ", "   9929")},
      {"line 2 word ending in column 500", input_with(2, word_to_500), check("lewo", "   3001")},
      {"line 3 with one word", input_with(3, "7.874"), check("badr", "  90007")},
      {"line 3 NCOMP not an integer", input_with(3, "7.874 1.5"), check("badr", "  90005")},
      {"more than 21 components", input_with(3, "7.874 22"),
       lines({" Number of components >           21  !", ANY_KEY})},
      {"no component", input_with(3, "7.874 0"),
       lines({" E R R O R  in INPUT file: line 3 (target) gives NCOMP =          0, but at least one "
              "component is needed !",
              ANY_KEY})},
      {"negative component count", input_with(3, "7.874 -3"),
       lines({" E R R O R  in INPUT file: line 3 (target) gives NCOMP =         -3, but at least one "
              "component is needed !",
              ANY_KEY})},
      {"no default density for a compound", input_with(3, "0 2"),
       lines({"", "      NO  default density for compounds !!!", ANY_KEY})},
      {"Ecrit unreadable", input_with(3, "7.874 1 Stoller e30"),
       lines({" Error by reading of Ecrit energy !"}) + check("badr", "  90008")},
      {"PartMD unreadable", input_with(3, "7.874 1 Stoller 30 p"),
       lines({" Error by reading of PartMD (%) !"}) + check("badr", "  90009")},
      {"joint mode for a compound", input_with(3, "7.874 2 Stoller"),
       lines({"Joint BCA-MD calculations are not tested for compounds yet !",
              "  (!!!)  See comments *noalloy in Subr MODEL and READ_INP", ANY_KEY})},
      {"component line with three words", input_with(4, "26 55.85 1"), check("badr", "  90006")},
      {"component line unreadable", input_with(4, "26 55.85 one 40"),
       lines({"", "  E R R O R  in input file INPUT !!!",
              "  Possible reason:  dE/dx model chosen is inconsistent ",
              "                    with the file names introduced in INPUT",
              "  Note:   SPAR option - names should be omitted",
              "          SRIM option - names should be given", ANY_KEY})},
      {"file name for a component in SPAR mode", input_with(4, "26 55.85 1 40 fe.srim"),
       lines({"", " In this version is not possible to mix Ziegler and SPAR data !", ANY_KEY})},
      {"no file name for a component in SRIM mode", input_with(2, "26 55.85 fe.srim"),
       lines({"", " In this version is not possible to mix Ziegler and SPAR data !", ANY_KEY})},
      {"MD name of another element",
       lines({"0", "26 55.85", "7.874 1 Bacon", "29 63.55 1 30", "", "10"}),
       lines({"Message from Subroutine Identify_MD_results.", "",
              "The following name of MD results is UNKNOWN:", "",
              "Bacon" + std::string(45, ' '), "", "Change input data file or Subroutine MDPARAM"})},
      {"arc-dpa in capitals is an MD name", input_with(3, "7.874 1 ARC-DPA"),
       lines({"Message from Subroutine Identify_MD_results.", "",
              "The following name of MD results is UNKNOWN:", "",
              "ARC-DPA" + std::string(43, ' '), "", "Change input data file or Subroutine MDPARAM"})},
      {"no energy", lines({"0", "26 55.85", "7.874 1", "26 55.85 1 40", ""}),
       lines({"           E R R O R  in INPUT file      ", " Initial energie(s) is/(are) not enetered !",
              ANY_KEY})},
      {"energy above Tlim", input_with(6, "5200\n5200.5"),
       lines({"           E R R O R  in INPUT file      ",
              " Input energy     5200.5000000000000        > TLIM ! ", ANY_KEY})},
      {"label 80001", input_with(6, ".. abc 5"), energy_label("80001", ".. abc 5")},
      {"label 80002", input_with(6, ".. abc"), energy_label("80002", ".. abc")},
      {"label 80003", input_with(6, "1 .. abc 5"), energy_label("80003", "1 .. abc 5")},
      {"label 80004", input_with(6, "1 .. abc"), energy_label("80004", "1 .. abc")},
      {"label 80005", input_with(6, "1 .. 10 x 0"), energy_label("80005", "1 .. 10 x 0")},
      {"label 80005, multiplier missing", input_with(6, "1 .. 10 x"), energy_label("80005", "1 .. 10 x")},
      {"label 80006", input_with(6, ".. 0"), energy_label("80006", ".. 0")},
      {"label 80007", input_with(6, "ten 5"), energy_label("80007", "ten 5")},
      {"label 80008", input_with(6, "ten"), energy_label("80008", "ten")},
      {"label 80009", input_with(6, "10 100 3"), energy_label("80009", "10 100 3")},
      {"label 80010", input_with(6, "5 all"), energy_label("80010", "5 all")},
      {"label 80011", input_with(6, "x 5"), energy_label("80011", "x 5")},
      {"grid label 80001", input_with(6, "10 .. 1"), grid_label("80001")},
      {"grid label 80002", input_with(6, "1e5 .. 2e5"), grid_label("80002")},
      {"grid label 80003", input_with(6, "1 .. 1e5"), grid_label("80003")},
      {"grid label 80004", input_with(6, "1e-8 .. 1e-7"), grid_label("80004")},
      {"eight-value line unreadable", input_with(6, "1 100.5 0 0 0 0 0 1"),
       lines({" (!!)  Error in INPUT information",
              " ---> EE1,NHH1,X0,Y0,Z0,COSX0,COSY0,COSZ0 are not correctly entered ",
              "press <Enter>..."})},
      {"more than MAXE entries from energy lines", many_energies(863, 0, "-1"),
       lines({" T O O   M U C H   I N P U T   E N E R G I E S  (E)!",
              " Change parameter MAXE in the code !", ANY_KEY})},
      {"more than MAXE entries from an eight-value line", many_energies(862, 5, "1 1 0 0 0 0 0 1"),
       lines({" T O O   M U C H   I N P U T   E N E R G I E S  !",
              " Change parameter MAXE in the code !", ANY_KEY})},
      {"energy above 5000 MeV", input_with(6, "5000.0001"),
       lines({" T0 exceeds the allowable maximum. Change the code"}) + check("    ", "   5000"), true},
  };
}

TEST(InputErrors, EachStopsWithItsMessagePromptAndStatusOne) {
  for (const ErrorCase& c : error_cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const testing::ProgramResult r = run_on(c.input.empty() ? nullptr : c.input.c_str());
    EXPECT_EQ(r.status, 1);
    if (c.tail) {
      ASSERT_GE(r.console.size(), c.console.size());
      EXPECT_EQ(r.console.substr(r.console.size() - c.console.size()), c.console);
    } else {
      EXPECT_EQ(r.console, c.console);
    }
  }
}

TEST(InputErrors, EndOfKeyboardInputCountsAsEnter) {
  TempDir dir;
  const testing::ProgramResult r = run_on(input_with(2, "26").c_str(), "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, check("badr", "  90004"));
}

TEST(InputErrors, LogWrittenBeforeTheStopStays) {
  TempDir dir;
  run_on(input_with(1, "2").c_str());
  const std::string inform = TempDir::read("inform.txt");
  EXPECT_NE(inform.find("       IDSDT = 2\n"), std::string::npos) << inform;
}

}  // namespace
}  // namespace orba
