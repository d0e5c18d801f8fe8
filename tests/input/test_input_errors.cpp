// Every error of the input reader: the console lines, the prompt and the exit
// status of the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/run.h"
#include "driver/run_driver.h"

#include "support/temp_run.h"

namespace orba {
namespace {

using testing::run_on;
using testing::TempFolder;

const std::string ANY_KEY = "                       press any key...";
const std::string ENTER = "                       press <Enter>...";

// Ends every element with a newline, the last one too, and serves both to build input files and to
// spell out expected consoles. An empty element gives a blank line.
std::string lines(const std::vector<std::string>& l) {
  std::string s;
  for (const std::string& x : l) s += x + "\n";
  return s;
}

// Both arguments are put in as they are and the console is compared character by character, so
// callers pass them already padded: tags of four characters, such as "Z,A ", and numbers of seven,
// such as "   9929".
std::string check(const std::string& tag, const std::string& number) {
  return lines({"         ???   " + tag, " ERROR !!!          number=" + number, ENTER});
}

// A valid input, with one line replaced: 1 options, 2 projectile, 3 target,
// 4 component, 5 names, 6 energies.
std::string input_with(int which, const std::string& text) {
  // The index which counts from 1 and must stay within 1..6, since the access below is not
  // bounds-checked. The text may hold newlines and so stand for several lines, as in the case with
  // a comment after the last energy.
  std::vector<std::string> l = {"0", "26 55.85", "7.874 1", "26 55.85 1 40", "", "10"};
  l[static_cast<std::size_t>(which - 1)] = text;
  return lines(l);
}

std::string energy_label(const std::string& label, const std::string& line) {
  // The line is echoed in a field of 70 columns: a longer one is cut, a shorter one filled with
  // blanks. ".. abc" has 6 characters, so 64 blanks follow it.
  std::string shown = line.substr(0, 70);
  shown.resize(70, ' ');
  return lines({"", "Energie(s) or number of MC events is entered incorrect!", "",
                "Subr. Energies_and_number_MC_events    Label  " + label, "",
                "Read rules in \"read.me!\"", "", "Incorrect input line:", shown,
                "press <Enter>..."});
}

// The labels of the grid reuse numbers of the energy line (80001 to 80004 occur in both), so the
// subroutine named in the text is what tells them apart.
std::string grid_label(const std::string& label) {
  return lines({"Energie(s) is entered incorrect!", "Subr. E_default     Label  " + label,
                "     Read rules in \"read.me!\"", "press <Enter>..."});
}

// An "all 1" line adds 58 entries with the Ed of 40 eV used here, a "1 1" line adds one. So 863
// lines of the first kind ask for 863 * 58 = 50054 entries, while 862 of them and five single ones
// give 49996 + 5 = 50001. The latter number still has to fit, so that the eight-value line after
// them is the one that finds the list full. A change of MAXE or of the grid needs new counts in
// the table.
std::string many_energies(int all_lines, int single_lines, const std::string& last) {
  std::string s = lines({"0", "26 55.85", "7.874 1", "26 55.85 1 40", ""});
  for (int i = 0; i < all_lines; ++i) s += "all 1\n";
  for (int i = 0; i < single_lines; ++i) s += "1 1\n";
  return s + last + "\n";
}

// One bad input and the console it must produce, prompt included. An entry sets tail only when the
// run prints other text ahead of the error.
struct ErrorCase {
  const char* what;
  std::string input;   // empty: no input file at all
  std::string console;
  bool tail = false;   // the console ends with these lines (the run got past the tables first)
};

// An entry that replaces one line leaves the lines before it valid, so the run gets as far as the
// error meant. Some values lie just past a limit, such as 22 components against 21. In the case
// above Tlim, 5200 on the line before is accepted and 5200.5 is not, which shows that the limit
// itself is allowed.
std::vector<ErrorCase> error_cases() {
  // The start is 9 characters long, and 9 + 491 = 500, one more than the 499 a line may have.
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
      {"line 2 word ending in column 500", input_with(2, word_to_500),
       lines({" E R R O R  in INPUT file: line 2 is 500 characters long; at most 499 are allowed.", ANY_KEY})},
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
      // The target of the bundled example, whose table is put in place.
      {"energy above 5000 MeV", lines({"0", "26 55.845", "7.874 1", "26 55.845 1 40", "", "5000.0001"}),
       lines({" T0 exceeds the allowable maximum. Change the code"}) + check("    ", "   5000"), true},
  };
}

TEST(InputErrors, EachStopsWithItsMessagePromptAndStatusOne) {
  for (const ErrorCase& c : error_cases()) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    // The case marked tail gets past the cross-section tables, and with this file in place its
    // table need not be built. The file must keep the name the run derives from projectile and
    // target, or it would not be found.
    std::filesystem::copy_file(std::filesystem::path(ORBA_SOURCE_DIR) / "examples/default/golden/2655_2655.0",
                               dir / "2655_2655.0");
    const testing::ProgramResult r = run_on(dir, c.input.empty() ? nullptr : c.input.c_str());
    EXPECT_EQ(r.status, 1);
    if (c.tail) {
      // The subtraction below is unsigned: with a console shorter than expected it would wrap
      // round and substr would throw. The assertion reports the sizes instead, but it returns from
      // the whole test, so the cases that follow are left out.
      ASSERT_GE(r.console.size(), c.console.size());
      EXPECT_EQ(r.console.substr(r.console.size() - c.console.size()), c.console);
    } else {
      // The whole console is compared, so a case also fails when anything is printed ahead of the
      // error or after the prompt.
      EXPECT_EQ(r.console, c.console);
    }
  }
}

// Values that cannot be meant are refused when their line is read, before
// any table or report is written, with a message that names the line and
// what is allowed; the input file and the files it names stay as they were.
TEST(InputErrors, NonsenseIsRefusedWhenItsLineIsRead) {
  // The message holds the lines of the refusal without the prompt, which the loop adds. Its first
  // line also serves to find where the refusal starts in the console.
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> message;
  };
  const std::string E = " E R R O R  in INPUT file: ";
  const std::string names = " Each report needs a name of its own (a blank line 5 gives output.001, output.002, output.003).";
  // Several values would slip past a simpler check. The shares 1.5 and -0.5 add up to 1, so only a
  // look at each share finds the negative one, and "./events" is spelled unlike "events" but is
  // the same file. For the range x 1e10 the count shown is the product with the default, 500 *
  // 1e10 = 5000000000000. The long line has 14 + 600 = 614 characters. In the case below Ed, 1e-5
  // and 2e-5 MeV are 10 and 20 eV against 40, and the minus sign closes the list.
  const Case cases[] = {
      {"par_st1 negative", input_with(1, "0 -0.1"),
       {E + "line 1 (options) gives par_st1 = -0.1; the step must be above 0 mean free paths (0 takes 0.1)."}},
      {"par_st2 of 1: a recoil would walk for ever", input_with(1, "0 0.1 1"),
       {E + "line 1 (options) gives par_st2 = 1; the energy lost in a step must be a share above 0 and below 1 "
            "(0 takes 0.05)."}},
      {"par_st1 so small that a history would never end", input_with(1, "0 1e-300"),
       {E + "line 1 (options) gives par_st1 = 1e-300; the step must be at least 0.0001 mean free paths (0 takes 0.1):",
        " a shorter one makes a history take more than 10000 steps per collision."}},
      {"par_st2 so small that an atom would never slow down", input_with(1, "0 0.1 5e-7"),
       {E + "line 1 (options) gives par_st2 = 5e-07; the energy lost in a step must be a share of at least 1e-06 "
            "(0 takes 0.05):",
        " a smaller one makes an atom take more than 22 million steps to slow down."}},
      {"par_st2 negative", input_with(1, "0 0.1 -0.05"),
       {E + "line 1 (options) gives par_st2 = -0.05; the energy lost in a step must be a share above 0 and below 1 "
            "(0 takes 0.05)."}},
      {"line 1 with a sixth word", input_with(1, "0 0.1 0.05 0 1 7"),
       {E + "line 1 (options) has 6 words; at most 5 are allowed."}},
      {"line 2 with a fourth word", input_with(2, "26 55.85 fe.txt extra"),
       {E + "line 2 (projectile) has 4 words; at most 3 are allowed."}},
      {"line 3 with a sixth word", input_with(3, "7.874 1 Stoller 30 5 x"),
       {E + "line 3 (target) has 6 words; at most 5 are allowed."}},
      {"line 4 with a sixth word", input_with(4, "26 55.85 1 40 fe.txt x"),
       {E + "line 4 (component 1) has 6 words; at most 5 are allowed."}},
      {"line 5 with a fourth name", input_with(5, "a b c d"),
       {E + "line 5 (output names) has 4 words; at most 3 are allowed."}},
      {"projectile Z of 0", input_with(2, "0 55.85"),
       {E + "line 2 (projectile) gives Z = 0; the charge number must be 1 or more."}},
      {"projectile Z beyond an int", input_with(2, "2147483648 300"),
       {E + "line 2 (projectile) gives Z = 2147483648; the charge number must be 1 or more, and below 1000."}},

      {"projectile mass absurd", input_with(2, "26 5e4"),
       {E + "line 2 (projectile) gives A = 50000; the mass must lie in 0.5..300 amu (0 or less takes the "
            "element's mass)."}},
      {"negative share", lines({"0", "26 55.85", "7.874 2", "26 55.85 1.5 40", "6 12 -0.5 25", "", "10"}),
       {E + "line 4 (component 2) gives the atomic share -0.5; a share must be 0 or more."}},
      {"Ed below the energy grid", input_with(4, "26 55.85 1 0.5"),
       {E + "line 4 (component 1) gives Ed = 0.5 eV; it must be at least 1 eV (0 takes 40 eV)."}},
      {"the input file as a report", input_with(5, "input x y"),
       {E + "line 5 names the main report \"input\", which is the input file.", names}},
      {"the same name twice", input_with(5, "r r r"),
       {E + "line 5 names the second table file \"r\", which is also the name of the main report.", names}},
      {"the log file", input_with(5, "a inform.txt"),
       {E + "line 5 names the second table file \"inform.txt\", which is the log file inform.txt.", names}},
      {"the results file", input_with(5, "results.json b c"),
       {E + "line 5 names the main report \"results.json\", which is the results file results.json.", names}},
      {"the events file", input_with(5, "a b ./events"),
       {E + "line 5 names the third table file \"./events\", which is the events file.", names}},
      {"a cross-section table", input_with(5, "2655_2655.0 b c"),
       {E + "line 5 names the main report \"2655_2655.0\", which is a cross-section table of this run.", names}},
      {"a SPAR table", input_with(5, "a 26055.sto c"),
       {E + "line 5 names the second table file \"26055.sto\", which is a SPAR stopping table of this run.", names}},
      {"a stopping file", lines({"0", "26 55.85 fe.txt", "7.874 1", "26 55.85 1 40 fe.txt", "fe.txt", "10"}),
       {E + "line 5 names the main report \"fe.txt\", which is the SRIM stopping file of the projectile (line 2).",
        names}},
      {"negative history count", input_with(6, "0.01 -5"),
       {E + "the energy line", " 0.01 -5", " gives a negative number of histories or multiplier; 0 or more is allowed."}},
      {"a fraction of a history", input_with(6, "0.01 0.5"),
       {E + "the energy line", " 0.01 0.5",
        " gives 0.5 histories; a number of histories is a whole number (a multiplier, as in E x 0.5, may be a "
        "fraction)."}},
      {"more histories than an energy may have", input_with(6, "0.01 2147483648"),
       {E + "the energy line", " 0.01 2147483648",
        " asks for 2147483648 histories of an energy; at most 2147483647 are allowed."}},
      {"a multiplier that asks for too many", input_with(6, "0.01 .. 0.1 x 1e10"),
       {E + "the energy line", " 0.01 .. 0.1 x 1e10",
        " asks for 5000000000000 histories of an energy; at most 2147483647 are allowed."}},
      {"negative multiplier of a range", input_with(6, "0.01 .. 0.1 x -2"),
       {E + "the energy line", " 0.01 .. 0.1 x -2",
        " gives a negative number of histories or multiplier; 0 or more is allowed."}},
      {"negative count on an eight-value line", input_with(6, "0.01 -5 0 0 0 0 0 1"),
       {E + "the energy line", " 0.01 -5 0 0 0 0 0 1", " gives a negative number of histories; 0 or more is allowed."}},
      {"a density no matter has", input_with(3, "1e5 1"),
       {E + "line 3 (target) gives the density 1e+05; a number of g/cm3 up to 100 is needed (0 takes the "
            "element's own density)."}},
      {"an Ecrit beyond any cascade", input_with(3, "7.874 1 Stoller 1e308"),
       {E + "line 3 (target) gives Ecrit = 1e+308; a number of keV up to 1e10 is needed (0 or none takes the "
            "default)."}},
      {"a start far beyond any range", input_with(6, "0.01 5 0 0 1e300 0 0 1"),
       {E + "the energy line", " 0.01 5 0 0 1e300 0 0 1",
        " gives a start position that is not a number of cm from -1e6 to 1e6."}},
      {"a cosine beyond 1", input_with(6, "0.01 5 0 0 0 0 0 2"),
       {E + "the energy line", " 0.01 5 0 0 0 0 0 2", " gives a direction cosine beyond -1..1."}},
      {"a direction of length 0", input_with(6, "0.01 5 0 0 0 0 0 0"),
       {E + "the energy line", " 0.01 5 0 0 0 0 0 0",
        " gives direction cosines that are no direction (all 0, or not numbers)."}},
      {"every energy below Ed", input_with(6, "1e-5 3\n-2e-5 4"),
       {E + "every initial energy lies below the smallest Ed of the target (40.0 eV):", " nothing is left to run."}},
      {"a byte-order mark", "\xEF\xBB\xBF" + input_with(1, "0"),
       {" The input file \"input\" starts with a UTF-8 byte-order mark.", " Save it as plain text without one."}},
      {"lines ended by CR alone", "0\r26 55.85\r7.874 1\r26 55.85 1 40\r\r10\r",
       {E + "line 1 holds a carriage return (CR) inside it.",
        " Lines must end with a line feed (LF, or CR LF); a file whose lines end with CR alone",
        " has to be converted first."}},
      {"a line longer than the limit", input_with(4, "26 55.85 1 40 " + std::string(600, 'x')),
       {E + "line 4 is 614 characters long; at most 499 are allowed."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    dir.write("fe.txt", "a stopping table\n");
    const testing::ProgramResult r = run_on(dir, c.input.c_str());
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> expected = c.message;
    expected.push_back(ANY_KEY);
    // Text ahead of the refusal is allowed: the console is compared from the first place where the
    // first 10 characters of the message occur, through to its end. When they do not occur at all,
    // find gives npos and substr throws std::out_of_range, which GoogleTest reports as a failure
    // of the whole test.
    EXPECT_EQ(r.console.substr(r.console.find(c.message[0].substr(0, 10))), lines(expected));
    EXPECT_EQ(dir.read("input"), c.input);
    EXPECT_EQ(dir.read("fe.txt"), "a stopping table\n");
    for (const char* report : {"output.001", "output.002", "output.003", "2655_2655.0", "26055.sto"}) {
      EXPECT_FALSE(dir.exists(report)) << report;
    }
  }
}

// An element beyond the element tables, when the run would need them (its
// mass left out; a component's SPAR stopping), is refused as its line is
// read, with the check the run header makes of it and then the reason.
TEST(InputErrors, ElementsBeyondTheTablesStopWithTheirChecks) {
  struct Case {
    const char* what;
    std::string input;
    const char* tag;
    const char* number;
    std::vector<std::string> reason;
  };
  const std::string E = " E R R O R  in INPUT file: ";
  const std::string spar = " above it give the mass, and the stopping in SRIM files (the SPAR option needs the tables).";
  // A Z beyond 92 is refused here together with something to look up. A mass of 0 asks for the
  // element's mass (tags A1 and AT), and the last case gives the mass 252 but no SRIM file, so its
  // stopping would come from the tables (RI). The number shown is the Z for the projectile, but
  // for a component its place in the list: the 95 on the second component line is reported as 2.
  const Case cases[] = {
      {"projectile without a mass", input_with(2, "120 0"), " A1 ", "    120",
       {E + "line 2 (projectile) gives Z = 120; the element tables end at Z = 92:", " above it give the mass."}},
      {"component without a mass", input_with(4, "120 0 1 40"), " AT ", "      1",
       {E + "line 4 (component 1) gives Z = 120; the element tables end at Z = 92:", spar}},
      {"second component without a mass", lines({"0", "26 55.85", "7.874 2", "26 55.85 1 40", "95 0 1 40", "", "10"}),
       " AT ", "      2", {E + "line 4 (component 2) gives Z = 95; the element tables end at Z = 92:", spar}},
      {"component with its mass, SPAR stopping", input_with(4, "99 252 1 40"), " RI ", "      1",
       {E + "line 4 (component 1) gives Z = 99; the element tables end at Z = 92:", spar}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const testing::ProgramResult r = run_on(dir, c.input.c_str());
    EXPECT_EQ(r.status, 1);
    // Spelled out and not built with check(), because that puts the prompt straight after the
    // number, while here the reason stands between the two.
    std::vector<std::string> expected = {std::string("         ???   ") + c.tag,
                                         std::string(" ERROR !!!          number=") + c.number};
    expected.insert(expected.end(), c.reason.begin(), c.reason.end());
    expected.push_back(ENTER);
    EXPECT_EQ(r.console, lines(expected));
    EXPECT_FALSE(dir.exists("output.001"));
  }
}

// An input saved as UTF-16 is said to be so, not read into nonsense.
TEST(InputErrors, TextThatIsNotPlainIsRefusedAtOnce) {
  // Little-endian UTF-16 of the lines "0" and "26 55". The lengths 4 and 12 are given because a
  // string made from the bare literal would end at the first NUL. A NUL before a digit is written
  // \000: an octal escape takes up to three digits, so \06 would be read as one character.
  const std::string utf16 = std::string("0\0\n\0", 4) + std::string("2\0006\0 \0005\0005\0\n\0", 12);
  const std::string save = " Save it as plain text (ASCII or UTF-8) without a byte-order mark.";
  // The second text turns the byte order round by dropping the first byte and adding a NUL at the
  // end, so that the bytes 0 and LF pair up as one big-endian character. It loses the opening "0",
  // which makes no difference since the mark decides. The third has no mark, and its NUL bytes
  // alone give it away.
  const std::pair<std::string, std::string> cases[] = {
      {"\xFF\xFE" + utf16, " The input file \"input\" is not plain text: it starts with a UTF-16 byte-order mark."},
      {"\xFE\xFF" + utf16.substr(1) + std::string(1, '\0'),
       " The input file \"input\" is not plain text: it starts with a UTF-16 byte-order mark."},
      {utf16, " The input file \"input\" is not plain text: it holds NUL bytes."},
  };
  for (const auto& [text, message] : cases) {
    TempFolder dir;
    dir.write("input", text);
    // The file was written by the line above from a std::string, which can hold NUL bytes; text
    // passed as a char pointer would end at the first one. The null pointer leaves that file in
    // place.
    const testing::ProgramResult r = run_on(dir, nullptr);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, lines({message, save, ANY_KEY}));
    EXPECT_EQ(dir.read("input"), text);
  }
}

// Words may be separated by tabs; a comment may run past the last column.
TEST(InputErrors, TabsAndLongCommentsAreRead) {
  TempFolder dir;
  std::filesystem::copy_file(std::filesystem::path(ORBA_SOURCE_DIR) / "examples/default/golden/2655_2655.0",
                             dir / "2655_2655.0");
  const std::string input = "0\t0.1\n26\t55.845\n7.874 1\n26 55.845\t1 40 ! " + std::string(600, 'c') +
                            "\n\n1e-5 3\n-0.01 1\n";
  const testing::ProgramResult r = run_on(dir, input.c_str());
  EXPECT_EQ(r.status, 0) << r.console;
  // The copied table is accepted as that of this run, which needs Z and the mass to have been
  // split correctly at the tabs.
  EXPECT_NE(dir.read("inform.txt").find("File 2655_2655.0 exists already! Check: OK"), std::string::npos);
}

// A SRIM stopping file that is not there is found before any table is built.
TEST(InputErrors, MissingStoppingFileBeforeTheTables) {
  TempFolder dir;
  dir.write("fe.txt", "a stopping table\n");
  // fe.txt exists but holds no real table, and gone.txt does not exist. The complaint is about
  // gone.txt, so both files are looked for before the contents of fe.txt are judged. The tab
  // before gone.txt must not end up in the name shown.
  const testing::ProgramResult r =
      run_on(dir, lines({"0", "26 55.85 fe.txt", "7.874 1", "26 55.85 1 40\tgone.txt", "", "10"}).c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, lines({" Wait a bit...",
                              " E R R O R  in INPUT file: the SRIM stopping file \"gone.txt\" named on line 4 "
                              "(component 1) cannot be read: No such file or directory.",
                              ANY_KEY}));
  EXPECT_FALSE(dir.exists("2655_2655.0"));
}

// A SRIM file whose content is refused stops the run before any
// cross-section table is built.
TEST(InputErrors, ARefusedSrimFileCostsNoTableTime) {
  TempFolder dir;
  const std::filesystem::path source(ORBA_SOURCE_DIR);
  std::string h = testing::read_file(source / "tests/stopping/fixtures/srim/H_in_Fe.txt");
  // The text replaced is 16 characters long, the length given to replace. Were the wording of the
  // fixture to change, find would give npos and replace would throw; the assertion ends the test
  // first with a plain failure.
  const std::size_t at = h.find("Mass = 1.008 amu");
  ASSERT_NE(at, std::string::npos);
  h.replace(at, 16, "Mass = -4.0026 amu");
  dir.write("H.txt", h);
  std::filesystem::copy_file(source / "examples/srim/Fe55_in_Fe.txt", dir / "Fe.txt");
  const testing::ProgramResult r =
      run_on(dir, lines({"0", "1 1.008 H.txt", "7.874 1", "26 55.845 1 40 Fe.txt", "", "1 5"}).c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("the ion mass -4.0026 amu is not that of species 1 of the run (1.008 amu)"),
            std::string::npos)
      << r.console;
  EXPECT_EQ(r.console.find("INTERACTION"), std::string::npos) << r.console;
  EXPECT_FALSE(dir.exists("11_2655.0"));
  EXPECT_FALSE(dir.exists("2655_2655.0"));
}

// A file that cannot be read is not called absent, and one that never ends
// is not read until the memory runs out.
TEST(InputErrors, UnreadableAndEndlessInputs) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "folder");
  std::ostringstream out;
  // One Enter is supplied for up to four stops. A prompt that finds the input used up takes its
  // end as Enter, as EndOfKeyboardInputCountsAsEnter checks, so the later calls do not wait.
  std::istringstream in("\n");
  Console console(out, in);
  // The names "folder" and "pipe" are relative and are looked up in the folder given here, not in
  // the directory the tests are run from.
  const RunContext context{dir.ws()};
  EXPECT_EQ(run_program("folder", RunMode{}, console, context), 1);
  EXPECT_EQ(out.str(), lines({" The input file \"folder\" cannot be read: Is a directory.", ANY_KEY}));
  // Emptied before each further call, so that a comparison sees the output of one stop alone.
  out.str("");
  // A device such as /dev/zero reports a size of 0, so the limit of 64 MiB has to be applied to
  // what is read and not to the size the file system gives. Systems without the device skip this
  // step.
  if (std::filesystem::exists("/dev/zero")) {
    EXPECT_EQ(run_program("/dev/zero", RunMode{}, console, context), 1);
    EXPECT_EQ(out.str(), lines({" The input file \"/dev/zero\" cannot be read: it is larger than 64 MiB.", ANY_KEY}));
  }
  // A named pipe would wait for a writer for ever.
  out.str("");
  // Opening a pipe for reading blocks until something opens it for writing, and nothing here does.
  // The kind of file must therefore be found out before the open; if that order were lost, the
  // test would hang and not fail.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(run_program("pipe", RunMode{}, console, context), 1);
  EXPECT_EQ(out.str(), lines({" The input file \"pipe\" cannot be read: it is a named pipe (FIFO), not a file.", ANY_KEY}));
  // A name too long to be taken whole is not cut into another one.
  out.str("");
  const std::string longer(501, 'i');
  EXPECT_EQ(run_program(longer, RunMode{}, console, context), 1);
  EXPECT_EQ(out.str(), lines({" The name of the input file has 501 characters; at most 500 are allowed.", ANY_KEY}));
}

TEST(InputErrors, EndOfKeyboardInputCountsAsEnter) {
  TempFolder dir;
  // The third argument is the keyboard input, here empty. The prompt is still printed, and the
  // program ends with status 1 without waiting for a key.
  const testing::ProgramResult r = run_on(dir, input_with(2, "26").c_str(), "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, check("badr", "  90004"));
}

// A file the run reads (the input, a SRIM file) that has the name of one it
// writes is refused, and stays as it was.
TEST(InputErrors, AFileTheRunReadsIsNeverWrittenOver) {
  struct Case {
    const char* input;   // the name of the input file
    std::string text;    // its text
    const char* kept;    // the file that must stay as it was: the input, or a file of the text "kept"
    std::string message;
  };
  const std::string E = " E R R O R  in INPUT file: ";
  const std::string why = " A run never writes over a file it reads: give the file another name.\n" + ANY_KEY + "\n";
  // With an energy of 0.01 and two histories this input has no error of its own, so a refusal
  // comes from the name of a file.
  const std::string valid = input_with(6, "0.01 2");
  const Case cases[] = {
      {"inform.txt", valid, "inform.txt",
       E + "the input file is \"inform.txt\", which is also the log file inform.txt: the run writes that file.\n"},
      {"results.json", valid, "results.json",
       E + "the input file is \"results.json\", which is also the results file results.json: the run writes that file.\n"},
      {"./events", valid, "events",
       E + "the input file is \"./events\", which is also the events file: the run writes that file.\n"},
      {"renorm.sto", valid, "renorm.sto",
       E + "the input file is \"renorm.sto\", which is also the file renorm.sto of rescaled SRIM tables: the run "
           "writes that file.\n"},
      {"2655_2655.0", valid, "2655_2655.0",
       E + "the input file is \"2655_2655.0\", which is also a cross-section table of this run: the run writes that "
           "file.\n"},
      {"input", lines({"0", "26 55.85 inform.txt", "7.874 1", "26 55.85 1 40 fe.txt", "", "10"}), "inform.txt",
       E + "line 2 (projectile) names the SRIM stopping file \"inform.txt\", which is also the log file inform.txt: "
           "the run writes that file.\n"},
      {"input", lines({"0", "26 55.85 fe.txt", "7.874 1", "26 55.85 1 40 results.json", "", "10"}), "results.json",
       E + "line 4 (component 1) names the SRIM stopping file \"results.json\", which is also the results file "
           "results.json: the run writes that file.\n"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    dir.write(c.input, c.text);
    // The call to equivalent compares the files and not the names, so ./events and events count as
    // one. It reports an error when neither file exists, hence the test with exists first; c.input
    // was written just above.
    const bool kept_is_input =
        std::filesystem::exists(dir / c.kept) && std::filesystem::equivalent(dir / c.input, dir / c.kept);
    // In the two cases with SRIM names the kept file stands in the place of a stopping file but
    // holds no table, and the fe.txt on the other line is never made. Both still get the refusal
    // of the name, so that check comes before the SRIM files are looked for or read.
    if (!kept_is_input) dir.write(c.kept, "kept");
    std::ostringstream out;
    std::istringstream in("\n");
    Console console(out, in);
    EXPECT_EQ(run_program(c.input, RunMode{}, console, RunContext{dir.ws()}), 1) << c.input;
    EXPECT_EQ(out.str(), c.message + why) << c.input;
    EXPECT_EQ(dir.read(c.kept), kept_is_input ? c.text : "kept") << c.input << ": " << c.kept << " was written over";
  }
}

TEST(InputErrors, LogWrittenBeforeTheStopStays) {
  TempFolder dir;
  // The status and console of this stop are checked in the first table; here only the log matters.
  // The value 2 is logged and then refused, so the text must have reached the file by the time the
  // program stops and not be left in a buffer.
  run_on(dir, input_with(1, "2").c_str());
  const std::string inform = dir.read("inform.txt");
  EXPECT_NE(inform.find("       IDSDT = 2\n"), std::string::npos) << inform;
}

}  // namespace
}  // namespace orba
