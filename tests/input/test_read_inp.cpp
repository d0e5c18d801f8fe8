// The input reader on whole input files: the records it fills, the log
// inform.txt and the headers of the two table files.
#include "input/read_inp.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "common/run.h"
#include "common/sp.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::TempFolder;

// Reads `input` in a fresh folder; the files are closed afterwards so that
// the test can read them.
struct ReadResult {
  std::unique_ptr<orba::Run> run;
  std::string console, inform, table2, table3;
};

// gtest builds a new fixture for each test, so folder and console are shared only by the reads
// within one test.
class ReadInp : public ::testing::Test {
 protected:
  // Writes the text as the file "input", runs READ_INP on a new Run, then collects what it printed
  // and wrote. The table names are known only after the read, since the input may set them.
  ReadResult read(const std::string& input) {
    dir_.write("input", input);
    ReadResult r;
    r.run = std::make_unique<orba::Run>(console_);
    READ_INP(dir_.ws(), "input", r.run->opt, r.run->mat, r.run->en, r.run->files, console_);
    // Closing flushes the streams; otherwise the reads below could miss buffered text.
    r.run->files.inform.close();
    r.run->files.table2.close();
    r.run->files.table3.close();
    r.console = out_.str();
    r.inform = dir_.read("inform.txt");
    r.table2 = dir_.read(r.run->opt.OUTNAME2);
    r.table3 = dir_.read(r.run->opt.OUTNAME3);
    // Empties the captured console so that a second read in the same test reports its own output
    // alone.
    out_.str("");
    return r;
  }

  TempFolder dir_;
  std::ostringstream out_;
  std::istringstream in_;
  Console console_{out_, in_};
};

// The echo for an option line that gives these values or omits them: a lone 0 falls back to the
// same defaults.
const char* const ECHO_DEFAULTS =
    "  input data\n"
    "       IDSDT = 0\n"
    "        Tlim =  5200.0\n"
    "     par_st1 = 0.10000    \n"
    "     par_st2 = 0.50000E-01\n"
    "   ieveprint =    0\n"
    "     keytpka =    1\n"
    "     maxplay =   500000\n";

TEST_F(ReadInp, PlainBcaLog) {
  const ReadResult r = read(
      "! plain BCA\n"
      "0 0.1 0.05 0 1\n"
      "26 55.85\n"
      "7.874 1\n"
      "26 55.85 1 40\n"
      "\n"
      "10\n"
      "0.01 .. 0.02 7\n"
      "-1.5e-3 x 2\n");
  EXPECT_EQ(r.inform, std::string("  input file = \"input\"\n") + ECHO_DEFAULTS +
                          "\n"
                          " Input energies and MC numbers\n"
                          "   10.000000          50\n"
                          "  1.00000000E-02       7\n"
                          "  1.20000000E-02       7\n"
                          "  1.50000000E-02       7\n"
                          "  2.00000000E-02       7\n"
                          "  1.50000000E-03    1000\n"
                          "\n");
  EXPECT_EQ(r.console, " Wait a bit...\n");
  const RUNOPT& opt = r.run->opt;
  EXPECT_EQ(opt.IDSDT, ScatteringForm::LNS);
  EXPECT_EQ(opt.Lambda, 1.309000015258789);
  EXPECT_EQ(opt.m, 0.3333333432674408);
  EXPECT_EQ(opt.q, sp(0.6666667F));
  EXPECT_EQ(opt.DEDX_MODE, StoppingSource::SPAR);
  EXPECT_FALSE(opt.JOINT_MODE);
  EXPECT_EQ(r.run->mat.Tcrit[1], -1e6);
  EXPECT_EQ(r.run->mat.Tcrit[22], -1e6);
  EXPECT_EQ(r.run->mat.Ed[1], 40.0 * 9.999999974752427e-07);
  EXPECT_EQ(r.run->en.NE, 6);
}

// A name without numbers after it takes Ecrit from the table, 40, and PartMD as 3 percent. The
// default count of 500 histories at 0.1, against 50 at 10, shows that it depends on the energy.
TEST_F(ReadInp, JointMdLogWithTabulatedEcrit) {
  const ReadResult r = read("0\n26 55.85\n7.874 1 Stoller\n26 55.85 1 40\n\n0.1\n");
  EXPECT_EQ(r.inform, std::string("  input file = \"input\"\n") + ECHO_DEFAULTS +
                          " Part of MD events at T=Tcrit =   3.0000     %\n"
                          " alphaS (see Subr. Smoothtransition) =  0.22190    \n"
                          "\n"
                          " Input energies and MC numbers\n"
                          "  0.10000000         500\n"
                          "\n");
  const RUNOPT& opt = r.run->opt;
  EXPECT_TRUE(opt.JOINT_MODE);
  EXPECT_FALSE(opt.ARC_MODE);
  EXPECT_FALSE(opt.ECRIT_GIVEN);
  EXPECT_EQ(opt.Ecrit, 40.0);
  EXPECT_EQ(opt.PartMD, 0.029999999329447746);
  EXPECT_NEAR(opt.alphaS, 0.2218988, 5e-8);
  EXPECT_EQ(opt.MD_A, sp(0.5608F));
}

// The two numbers after the name are Ecrit, 30 instead of the table's 40, and PartMD in percent;
// 10 percent raises alphaS from 0.22190 to 0.30279.
TEST_F(ReadInp, JointMdLogWithEcritAndPartMdFromInput) {
  const ReadResult r = read("0\n26 55.85\n7.874 1 Stoller 30 10\n26 55.85 1 39.9\n\n0.1\n");
  EXPECT_EQ(r.inform, std::string("  input file = \"input\"\n") + ECHO_DEFAULTS +
                          " Part of MD events at T=Tcrit =   10.000     %\n"
                          " alphaS (see Subr. Smoothtransition) =  0.30279    \n"
                          "!! Ed is redefined according to information from Subr. MDPARAM =  40.0 eV\n"
                          "\n"
                          " Input energies and MC numbers\n"
                          "  0.10000000         500\n"
                          "\n");
  EXPECT_TRUE(r.run->opt.ECRIT_GIVEN);
  EXPECT_EQ(r.run->opt.Ecrit, 30.0);
  // The expected product repeats the trip from MeV to eV and back, since an exact comparison could
  // notice any other rounding.
  EXPECT_EQ(r.run->mat.Ed[1], (sp(4e-5F) * 1e6) * sp(1e-6F));  // the table wins
}

// An Ed of 0 counts as not given: the log then names the 70 eV taken from the routine, stored as
// 70 times the widened 1e-6F.
TEST_F(ReadInp, ArcDpaLogForTungstenWithoutEd) {
  const ReadResult r = read("0\n74 183.84\n19.3 1 arc\n74 183.84 1 0\n\n0.1\n");
  EXPECT_EQ(r.inform, std::string("  input file = \"input\"\n") + ECHO_DEFAULTS +
                          " Part ofarc events at T=Tcrit =   3.0000     %\n"
                          " alphaS (see Subr. Smoothtransition) =  0.22190    \n"
                          "! Ed is taken as in Subroutine ARC_DPA_PARAMETERS =  70.0 eV  \n"
                          "\n"
                          " Input energies and MC numbers\n"
                          "  0.10000000         500\n"
                          "\n");
  const RUNOPT& opt = r.run->opt;
  EXPECT_TRUE(opt.ARC_MODE);
  EXPECT_EQ(opt.Carc, 0.119);
  EXPECT_EQ(opt.Barc, -0.564);
  EXPECT_EQ(opt.ARC_SOURCE, ArcSource::MD_fit);
  EXPECT_EQ(opt.Ecrit, 40.0);
  EXPECT_EQ(opt.Ed, 70.0 * sp(1e-6F));
}

// PartMD is held between 0 and 1: 250 percent becomes 1 and -5 becomes 0. An Ecrit of 0 or -3
// counts as not given. A zero share replaces the alphaS line by a note, while alphaS itself keeps
// the value it has for 3 percent.
TEST_F(ReadInp, PartMdClampsAndSmoothingSwitch) {
  ReadResult r = read("0\n26 55.85\n7.874 1 arcdpa 0 250\n26 55.85 1 40\n\n1\n");
  EXPECT_EQ(r.run->opt.PartMD, 1.0);
  EXPECT_EQ(r.run->opt.alphaS, 1.0);
  EXPECT_FALSE(r.run->opt.ECRIT_GIVEN);
  EXPECT_TRUE(r.run->opt.ARC_MODE);
  EXPECT_NE(r.inform.find(" Part ofarc events at T=Tcrit =   100.00     %\n"
                          " alphaS (see Subr. Smoothtransition) =   1.0000    \n"),
            std::string::npos)
      << r.inform;

  r = read("0\n26 55.85\n7.874 1 arc-dpa -3 -5\n26 55.85 1 40\n\n1\n");
  EXPECT_EQ(r.run->opt.PartMD, 0.0);
  EXPECT_NEAR(r.run->opt.alphaS, 0.2218988, 5e-8);
  EXPECT_FALSE(r.run->opt.ECRIT_GIVEN);
  EXPECT_NE(r.inform.find(" Part ofarc events at T=Tcrit =   0.0000     %\n"
                          " no smoothing for transition to BCA at T=Tcrit as it was in ORBA-2004\n"),
            std::string::npos)
      << r.inform;
}

TEST_F(ReadInp, EdNotes) {
  struct Case {
    const char* component;
    const char* note;  // empty: no note
  };
  // 40 and 40.5 leave no note, 39.9 is reported as redefined, and a negative value as taken from
  // the routine.
  const Case cases[] = {
      {"26 55.85 1 40", ""},
      {"26 55.85 1 40.5", ""},
      {"26 55.85 1 39.9", "!! Ed is redefined according Subroutine ARC_DPA_PARAMETERS =  40.0 eV\n"},
      {"26 55.85 1 -1", "! Ed is taken as in Subroutine ARC_DPA_PARAMETERS =  40.0 eV  \n"},
  };
  for (const Case& c : cases) {
    const ReadResult r = read(std::string("0\n26 55.85\n7.874 1 arc\n") + c.component + "\n\n1\n");
    const std::size_t from = r.inform.find(" alphaS");
    const std::size_t to = r.inform.find("\n Input energies");
    // Takes the text after the alphaS line up to the blank line before the energies. Without a
    // note both positions coincide and the length is 0; a note comes with its own newline.
    const std::string between = r.inform.substr(r.inform.find('\n', from) + 1, to - r.inform.find('\n', from) - 1);
    EXPECT_EQ(between, c.note) << c.component;
  }
}

TEST_F(ReadInp, ElementNumberOfTheJointLookup) {
  // 25.9995 + 0.001 truncates to 26 (iron, Carc fitted), 25.99 to 25 (manganese).
  EXPECT_EQ(read("0\n26 55.85\n7.874 1 arc\n25.9995 55.85 1 40\n\n1\n").run->opt.Carc, 0.286);
  EXPECT_EQ(read("0\n26 55.85\n7.874 1 arc\n25.99 55.85 1 40\n\n1\n").run->opt.Carc, 0.32635);
}

TEST_F(ReadInp, OptionLineDefaultsAndVariants) {
  struct Case {
    const char* line1;
    ScatteringForm IDSDT;
    int IDSDT_READ, ieveprint, keytpka, maxplay;
    double par_st1, par_st2, Lambda;
  };
  // A zero par_st1 or par_st2 falls back to its default. 10 and 15 both select LNS but differ in
  // Lambda, and IDSDT_READ keeps the number as read. A keytpka of -1 makes maxplay negative, while
  // -2 does not.
  const Case cases[] = {
      {"", ScatteringForm::LNS, 0, 0, 1, 500000, 0.1, 0.05, sp(1.309F)},
      {"10", ScatteringForm::LNS, 10, 0, 1, 500000, 0.1, 0.05, sp(1.309F)},
      {"15 0.2 0.3 1 -1", ScatteringForm::LNS, 15, 1, -1, -500000, 0.2, 0.3, sp(3.35F)},
      {"1 0 0 2 -2", ScatteringForm::Burenkov, 1, 2, -2, 500000, 0.1, 0.05, 0.0},
  };
  for (const Case& c : cases) {
    const ReadResult r = read(std::string(c.line1) + "\n26 55.85\n7.874 1\n26 55.85 1 40\n\n1\n");
    const RUNOPT& opt = r.run->opt;
    EXPECT_EQ(opt.IDSDT, c.IDSDT) << c.line1;
    EXPECT_EQ(opt.IDSDT_READ, c.IDSDT_READ) << c.line1;
    EXPECT_EQ(opt.ieveprint, c.ieveprint) << c.line1;
    EXPECT_EQ(opt.keytpka, c.keytpka) << c.line1;
    EXPECT_EQ(opt.maxplay, c.maxplay) << c.line1;
    // Maxplay stays positive even where maxplay is -500000.
    EXPECT_EQ(opt.Maxplay, 500000.0) << c.line1;
    EXPECT_EQ(opt.par_st1, c.par_st1) << c.line1;
    EXPECT_EQ(opt.par_st2, c.par_st2) << c.line1;
    EXPECT_EQ(opt.Lambda, c.Lambda) << c.line1;
  }
  const ReadResult set12 = read("12\n26 55.85\n7.874 1\n26 55.85 1 40\n\n1\n");
  const RUNOPT& opt = set12.run->opt;
  // Set 12 has Lambda 2.37, m 0.103 and q 0.57, so the stored derived values are about 4.74,
  // 0.794, 1.794 and -1.754.
  EXPECT_EQ(opt.two_Lambda, 2.0 * sp(2.37F));
  EXPECT_EQ(opt.one_minus_2m, 1.0 - 2.0 * sp(0.103F));
  EXPECT_EQ(opt.two_one_minus_m, 2.0 * (1.0 - sp(0.103F)));
  EXPECT_EQ(opt.minus_inv_q, -1.0 / sp(0.57F));
}

TEST_F(ReadInp, TargetAndComponentDefaults) {
  const ReadResult r = read("0\n26 55.85\n0 1\n26 0 30 0\n\n5200\n");
  EXPECT_EQ(r.run->mat.density, 0.0);       // the run header supplies the element's density
  EXPECT_EQ(r.run->mat.c[1], 30.0);         // normalised by the run header
  // The component line gives 0 for Ed, which becomes 40 eV, stored in MeV.
  EXPECT_EQ(r.run->mat.Ed[1], 40.0 * sp(1e-6F));
  EXPECT_EQ(r.run->en.T0[1], 5200.0);       // Tlim itself is accepted
}

TEST_F(ReadInp, SrimFileNames) {
  // Tabs separate the words as blanks do.
  const ReadResult r =
      read("0\n1 1.008\th_in_target.txt\n2.0 2\n6 12 1 25 c_in_target.txt\n8\t16 1 28\to_in_target.txt\n\n1\n");
  // On the projectile line the file name is the third word, on component lines the fifth; entry 1
  // belongs to the projectile and the components follow in input order.
  EXPECT_EQ(r.run->opt.DEDX_MODE, StoppingSource::SRIM);
  EXPECT_EQ(r.run->opt.STOPFILE[1], "h_in_target.txt");
  EXPECT_EQ(r.run->opt.STOPFILE[2], "c_in_target.txt");
  EXPECT_EQ(r.run->opt.STOPFILE[3], "o_in_target.txt");
}

TEST_F(ReadInp, OutputNamesAndCommentLikeNameLine) {
  ReadResult r = read("0\n26 55.85\n7.874 1\n26 55.85 1 40\nres\n1\n");
  EXPECT_EQ(r.run->opt.OUTNAME1, "res");
  EXPECT_EQ(r.run->opt.OUTNAME2, "res.2");
  EXPECT_EQ(r.run->opt.OUTNAME3, "res.3");
  // The name is padded to 50 columns, 5 characters and 45 blanks, after one leading blank.
  EXPECT_EQ(r.console, " res.2" + std::string(45, ' ') + "\n Wait a bit...\n");

  // Names left out are built from the first with .2 and .3; given ones are used as they are.
  r = read("0\n26 55.85\n7.874 1\n26 55.85 1 40\nres tab\n1\n");
  EXPECT_EQ(r.run->opt.OUTNAME2, "tab");
  EXPECT_EQ(r.run->opt.OUTNAME3, "res.3");
  r = read("0\n26 55.85\n7.874 1\n26 55.85 1 40\na b c\n1\n");
  EXPECT_EQ(r.run->opt.OUTNAME1, "a");
  EXPECT_EQ(r.run->opt.OUTNAME3, "c");
  // A name line that starts with c in column 1 is a comment: the next line is the names.
  r = read("0\n26 55.85\n7.874 1\n26 55.85 1 40\ncalc.out\nmain.out\n1\n");
  EXPECT_EQ(r.run->opt.OUTNAME1, "main.out");
  // Only the last line is left for the energies, so the names took exactly one line after the
  // comment.
  EXPECT_EQ(r.run->en.NE, 1);
}

// A negative entry still counts, here as 2, but is the last, so the text after it is not parsed as
// an energy. A blank line ends the list too.
TEST_F(ReadInp, TerminatingEntryEndsTheList) {
  const ReadResult r = read("0\n26 55.85\n7.874 1\n26 55.85 1 40\n\n1\n-2\nnot read at all\n");
  EXPECT_EQ(r.run->en.NE, 2);
  EXPECT_EQ(r.run->en.T0[2], 2.0);
  const ReadResult e = read("0\n26 55.85\n7.874 1\n26 55.85 1 40\n\n0.5 10 1 2 3 0 1 0\n\n\n");
  EXPECT_EQ(e.run->en.NE, 1);
  // After energy and count come the position 1 2 3 and the direction cosines 0 1 0.
  EXPECT_EQ(e.run->en.X0[1], 1.0);
  EXPECT_EQ(e.run->en.Z0[1], 3.0);
  EXPECT_EQ(e.run->en.COSY0[1], 1.0);
  EXPECT_EQ(e.run->en.COSZ0[1], 0.0);
  EXPECT_EQ(e.run->en.COSZ0[2], 1.0);  // untouched entries keep the default direction
}

// Headers of the table files: compound, single element, arc-dpa, with both marks.
const char* const SEE = " See explanation of (1), (2),... in main output file:  \"output.001\"";
const char* const COLUMNS =
    " E(MeV)        (1)       (2)       (3)       (4)       (5)       (6)          (7)";
const char* const EFF4 =
    " Efficiency (4)/(1)= N(direct counting)/N(NRT), i.e. = \"(4)\"/\"(1)\", see first output file";

// Puts the mark before each line, empty ones included, and ends each with a newline.
std::string marked(char mark, std::initializer_list<std::string> lines) {
  std::string s;
  for (const std::string& l : lines) s += mark + l + "\n";
  return s;
}

TEST_F(ReadInp, TableHeaders) {
  for (char mark : {'#', '"'}) {
    // A quote in column one of the option line switches the mark of both tables from # to a quote.
    const std::string q = mark == '"' ? "\"" : "";
    ReadResult r = read(q + "0\n26 55.85\n7.874 2\n26 55.85 1 40\n6 12 1 25\n\n1\n");
    EXPECT_EQ(r.table2, marked(mark, {SEE, "", COLUMNS, std::string(88, '-')}));
    EXPECT_EQ(r.table3, marked(mark, {EFF4, "", "", "", "              (4)/(1)      (4)           (1)",
                                      "  T0(MeV)   Efficiency  N(dir.count.)   N(NRT)",
                                      std::string(50, '-')}));

    // One component instead of two adds column (8), Tdamage, to both tables and lengthens their
    // rules to 106 and 64 dashes.
    r = read(q + "0\n26 55.85\n7.874 1\n26 55.85 1 40\n\n1\n");
    EXPECT_EQ(r.table2, marked(mark, {SEE, "", std::string(COLUMNS) + "       (8)=Tdamage (keV)",
                                      std::string(106, '-')}));
    EXPECT_EQ(r.table3,
              marked(mark, {EFF4, "", "", "", "              (4)/(1)      (4)           (1)        (8)",
                            "  T0(MeV)   Efficiency  N(dir.count.)   N(NRT)    Tdamage(keV)",
                            std::string(64, '-')}));

    // With arc-dpa, column (9) joins both tables, and a header line that was empty in table3 now
    // explains the ratio (9)/(1).
    r = read(q + "0\n26 55.85\n7.874 1 arc-dpa\n26 55.85 1 40\n\n1\n");
    EXPECT_EQ(r.table2,
              marked(mark, {SEE, "", std::string(COLUMNS) + "       (8)=Tdamage (keV)   (9)=arc-dpa",
                            std::string(121, '-')}));
    EXPECT_EQ(
        r.table3,
        marked(mark,
               {EFF4, "", " Efficiency (9)/(1)= arc-dpa formula/N(NRT), i.e. = \"(9)\"/\"(1)\", ibidem", "",
                "              (4)/(1)      (4)           (1)        (8)          (9)/(1)        (9)",
                "  T0(MeV)   Efficiency  N(dir.count.)   N(NRT)    Tdamage(keV)  Efficiency    arc-dpa",
                std::string(87, '-')}));
  }
}

}  // namespace
}  // namespace orba
