/*
 * Settles the names of the three reports and builds the text that heads the two table files. The
 * second table's header quotes OUTNAME1, so OUTPUT_NAMES has to run before table2_header. Both
 * headers take their layout from variant(), which keeps their choice of columns in step, and start
 * every line with the mark character held in the options.
 */
#include "input/output_files.h"

#include "common/console.h"
#include "common/line_utils.h"

namespace orba {

void OUTPUT_NAMES(const std::string& line, RUNOPT& opt, Console& console) {
  const int n = NWORDS(line);
  if (n == 0) {
    opt.OUTNAME1 = "output.001";
    opt.OUTNAME2 = "output.002";
    opt.OUTNAME3 = "output.003";
    return;
  }
  const std::string w1(GET_WORD(line, 1).word());
  opt.OUTNAME1 = w1;
  // Names left out are built from the first word, also when the second is given: "run" yields
  // run.2 and run.3, while "run tab" yields tab and run.3.
  opt.OUTNAME2 = n >= 2 ? std::string(GET_WORD(line, 2).word()) : w1 + ".2";
  opt.OUTNAME3 = n >= 3 ? std::string(GET_WORD(line, 3).word()) : w1 + ".3";
  // The derived second name is shown on the console in a field of exactly 50 characters, cut or
  // filled with blanks.
  if (n == 1) {
    std::string shown = opt.OUTNAME2.substr(0, 50);
    shown.resize(50, ' ');
    console.line(" " + shown);
  }
}

namespace {

enum class Variant { Compound, Element, ElementArc };

// The component count is tested first, so ARC_MODE has an effect for a single component only.
Variant variant(const RUNOPT& opt, int NCOMP) {
  if (NCOMP != 1) return Variant::Compound;
  return opt.ARC_MODE ? Variant::ElementArc : Variant::Element;
}

}  // namespace

std::string table2_header(const RUNOPT& opt, int NCOMP) {
  const std::string mark(1, opt.MARK);
  const Variant v = variant(opt, NCOMP);
  std::string columns =
      std::string(" E(MeV)        (1)       (2)") +
      "       (3)       (4)       (5)       (6)          (7)";
  // The width of the dashed rule leaves out the mark and is set by hand for each variant, so it
  // must be changed together with the column text.
  int dashes = 88;
  if (v == Variant::Element) {
    columns += "       (8)=Tdamage (keV)";
    dashes = 106;
  } else if (v == Variant::ElementArc) {
    columns += "       (8)=Tdamage (keV)   (9)=arc-dpa";
    dashes = 121;
  }
  std::string h;
  h += mark + " See explanation of (1), (2),..." + " in main output file:  \"" +
       std::string(trimmed(opt.OUTNAME1)) + "\"\n";
  h += mark + "\n";
  h += mark + columns + "\n";
  h += mark + std::string(static_cast<std::size_t>(dashes), '-') + "\n";
  return h;
}

std::string table3_header(const RUNOPT& opt, int NCOMP) {
  const std::string mark(1, opt.MARK);
  const Variant v = variant(opt, NCOMP);
  // Entries left unset stay empty and are written as a line with the mark alone. The header
  // therefore has seven lines in every variant; only the arc one fills lines[2].
  std::string lines[7];
  lines[0] =
      " Efficiency (4)/(1)= N(direct counting)/N(NRT), i.e. = \"(4)\"/\"(1)\", see first output file";
  switch (v) {
    case Variant::Compound:
      lines[4] = "              (4)/(1)      (4)           (1)";
      lines[5] = "  T0(MeV)   Efficiency  N(dir.count.)   N(NRT)";
      lines[6] = std::string(50, '-');
      break;
    case Variant::Element:
      lines[4] = "              (4)/(1)      (4)           (1)        (8)";
      lines[5] = "  T0(MeV)   Efficiency  N(dir.count.)   N(NRT)    Tdamage(keV)";
      lines[6] = std::string(64, '-');
      break;
    case Variant::ElementArc:
      lines[2] = " Efficiency (9)/(1)= arc-dpa formula/N(NRT), i.e. = \"(9)\"/\"(1)\", ibidem";
      lines[4] = std::string("              (4)/(1)      (4)           (1)        (8)") +
                 "          (9)/(1)        (9)";
      lines[5] = std::string("  T0(MeV)   Efficiency  N(dir.count.)   N(NRT)    Tdamage(keV)") +
                 "  Efficiency    arc-dpa";
      lines[6] = std::string(87, '-');
      break;
  }
  std::string h;
  for (const std::string& l : lines) h += mark + l + "\n";
  return h;
}

}  // namespace orba
