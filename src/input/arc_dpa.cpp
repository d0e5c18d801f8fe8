/*
 * Picks the displacement energy and efficiency constants of a target element by charge number, and
 * words the log note on a displacement energy that was replaced or left out. The lookup starts
 * from general defaults, overlays the systematics row, then the molecular-dynamics row, so the
 * later source wins. The tables are constant and the lookup keeps no state. The note does no
 * lookup: its caller passes in both energies and the mode.
 */
#include "input/arc_dpa.h"

#include "common/fortran_format.h"
#include "common/sp.h"

namespace orba {
namespace {

// One row per element. A row holds no Barc, so an element found only here keeps the default
// exponent.
struct SysRow {
  double Z, c, Ed;   // Ed in eV
  const char* mark;  // "S": systematics, "Exp": experimental Ed
};

// Systematics: the efficiency constant c and the displacement energy per element.
const SysRow ARC_TABLE_SYS[] = {
    {3, 0.33509, 18.685, "S"},   {4, 0.45542, 31.188, "S"},   {5, 0.58068, 46.096, "S"},
    {6, 0.71101, 69.279, "S"},   {11, 0.32036, 17.306, "S"},  {12, 0.44444, 20.000, "Exp"},
    {13, 0.44262, 27.000, "Exp"}, {14, 0.49778, 36.926, "S"}, {15, 0.35512, 20.466, "S"},
    {16, 0.35543, 20.022, "S"},  {19, 0.33092, 16.347, "S"},  {20, 0.41430, 22.840, "S"},
    {21, 0.52773, 32.614, "S"},  {22, 0.83333, 30.000, "Exp"}, {23, 0.51351, 57.000, "Exp"},
    {24, 0.36832, 40.000, "Exp"}, {25, 0.32635, 32.502, "S"}, {26, 0.31008, 40.000, "Exp"},
    {27, 0.26087, 36.000, "Exp"}, {28, 0.23239, 33.000, "Exp"}, {29, 0.30303, 30.000, "Exp"},
    {30, 0.36709, 29.000, "Exp"}, {31, 0.33209, 23.330, "S"}, {32, 0.43291, 34.709, "S"},
    {33, 0.40273, 30.514, "S"},  {34, 0.34681, 22.944, "S"},  {35, 0.30933, 18.546, "S"},
    {37, 0.31041, 17.471, "S"},  {38, 0.38197, 23.975, "S"},  {39, 0.50444, 36.001, "S"},
    {40, 0.70175, 40.000, "Exp"}, {41, 0.62903, 78.000, "Exp"}, {42, 0.46099, 65.000, "Exp"},
    {43, 0.46905, 57.754, "S"},  {44, 0.46709, 59.675, "S"},  {45, 0.42192, 51.213, "S"},
    {46, 0.31783, 41.000, "Exp"}, {47, 0.31452, 39.000, "Exp"}, {48, 0.44776, 30.000, "Exp"},
    {49, 0.23040, 12.000, "Exp"}, {50, 0.69814, 19.548, "S"}, {51, 0.40164, 21.815, "S"},
    {52, 0.37566, 19.687, "S"},  {53, 0.32869, 15.970, "S"},  {55, 0.31796, 15.120, "S"},
    {56, 0.39568, 21.797, "S"},  {57, 0.47266, 28.711, "S"},  {58, 0.45722, 27.616, "S"},
    {59, 0.45809, 27.401, "S"},  {60, 0.45756, 27.907, "S"},  {61, 0.46872, 30.474, "S"},
    {62, 0.42498, 26.739, "S"},  {63, 0.39944, 24.274, "S"},  {64, 0.48811, 34.777, "S"},
    {65, 0.48551, 35.647, "S"},  {66, 0.46013, 34.271, "S"},  {67, 0.46461, 35.725, "S"},
    {68, 0.46725, 36.991, "S"},  {69, 0.44464, 35.917, "S"},  {70, 0.38042, 26.783, "S"},
    {71, 0.50001, 44.240, "S"},  {72, 0.57400, 60.901, "S"},  {73, 0.72000, 90.000, "Exp"},
    {74, 0.60000, 90.000, "Exp"}, {75, 0.86957, 60.000, "Exp"}, {76, 0.61863, 68.711, "S"},
    {77, 0.49972, 58.457, "S"},  {78, 0.35772, 44.000, "Exp"}, {79, 0.43000, 43.000, "Exp"},
    {80, 0.27995, 19.947, "S"},  {81, 0.31510, 24.187, "S"},  {82, 0.32972, 25.000, "Exp"},
    {83, 0.31152, 23.120, "S"},  {84, 0.29478, 21.771, "S"},  {85, 0.29505, 22.351, "S"},
    {87, 0.39321, 34.097, "S"},  {88, 0.31160, 24.419, "S"},  {89, 0.37170, 33.423, "S"},
    {90, 0.41604, 44.000, "Exp"}, {91, 0.41800, 43.146, "S"}, {92, 0.38641, 38.503, "S"},
};

// A row here replaces all three values together, since Carc and Barc belong to one fit.
struct MdRow {
  double Z, Ed, Carc, Barc;   // Ed in eV
};

// Parameters fitted to molecular-dynamics cascades.
const MdRow ARC_TABLE_MD[] = {
    {26, 40, 0.286, -0.568},          {28, 39, 0.2268273, -1.006722},
    {29, 30, 0.1177, -0.54799},       {46, 41, 0.1515293, -0.877387},
    {47, 39, 0.257325, -1.063006},    {74, 70, 0.119, -0.564},
    {78, 42, 0.1115884, -1.1216135},  {79, 43, 0.1304146, -0.788966},
};

}  // namespace

// Never fails: a Zi in neither table, such as 10, returns the defaults with ARC_SOURCE still
// systematics. Ecrit is 40 keV for every element.
ArcParameters ARC_DPA_PARAMETERS(int Zi) {
  ArcParameters p;
  p.Carc = sp(0.43F);
  p.Barc = sp(-0.82F);
  p.Ed = 40.0;
  p.Ecrit = 40.0;
  p.ARC_SOURCE = ArcSource::systematics;
  for (const SysRow& r : ARC_TABLE_SYS) {
    // Z is stored as a real; the small addend keeps a value just under a whole number from being
    // cut to the integer below.
    if (fint(r.Z + 0.0001) == Zi) {
      p.Carc = r.c;
      p.Ed = r.Ed;
      break;
    }
  }
  // Must run after the systematics loop, whose Ed and Carc it overwrites. For Zi = 74, Ed goes
  // from 90 to 70 and Carc from 0.6 to 0.119, with Barc = -0.564.
  for (const MdRow& r : ARC_TABLE_MD) {
    if (fint(r.Z + 0.0001) == Zi) {
      p.Ed = r.Ed;
      p.Carc = r.Carc;
      p.Barc = r.Barc;
      p.ARC_SOURCE = ArcSource::MD_fit;
      break;
    }
  }
  return p;
}

void ED_NOTE(double Ed_in, double Ed_run, bool ARC_MODE, std::string& log) {
  static const FortranFormat fmt("(A,F6.1,A)");
  // MeV to eV, the unit of Ed_in and of the printed value.
  const double v = Ed_run * 1e6;
  // Compared in whole eV, the addend absorbing rounding from the unit conversion: 40.4 against 40
  // counts as the same, 25 against 40 does not.
  const bool same = fint(v + 0.001) == fint(Ed_in + 0.001);
  if (Ed_in > 0.0 && same) return;
  const bool arc = ARC_MODE;
  // Zero or a negative input means Ed was left out, so a line is written whatever the run value
  // is; ARC_MODE only selects the wording.
  if (Ed_in <= 0.0) {
    fmt.append(log, {arc ? "! Ed is taken as in Subroutine ARC_DPA_PARAMETERS ="
                          : "! Ed is taken according to information from Subr. MDPARAM =",
                      v, " eV  "});
  } else {
    fmt.append(log, {arc ? "!! Ed is redefined according Subroutine ARC_DPA_PARAMETERS ="
                          : "!! Ed is redefined according to information from Subr. MDPARAM =",
                      v, " eV"});
  }
}

}  // namespace orba
