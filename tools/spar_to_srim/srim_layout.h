#pragma once
// Stopping tables in the layout of SRIM output ("Stopping/Range Tables",
// stopping in MeV/(mg/cm2)), written from ORBA's own SPAR stopping, so that a
// run with the SRIM option can be made without any file from outside.
//
// For the projectile and target of an input file (read with READ_INP and
// completed by RUN_HEADER, as a run does), DEDXSPAR puts the electronic and
// nuclear stopping and the path length of every moving species on the
// logarithmic energy grid, 1000 points per decade from 1 eV; one grid point
// in `step` becomes a row of the table, from about 1.1 eV to 10 GeV. The
// range column of the rows is the SPAR path length, counted from 1 eV: the
// trapezoidal integral of dE/S along the slowing down, not the projected
// range that SRIM writes there. SRIM's two straggling columns are left out.
//
// The file is written so that DEDX_ZIEGLER_READ (stopping/srim_reader.h)
// accepts it and gives the SPAR numbers back within the rounding of the
// printed digits: the energy with six significant digits in columns 1-7
// and its unit in columns 9-11, the electronic stopping with six in columns
// 12-23, the nuclear stopping with five in columns 24-34, the path with six
// (five or fewer below 1 angstrom) in columns 35-42 and its unit in columns
// 44-45. The density line carries the density of the run to the last digit,
// so that the reader converts back to MeV/cm with the very same factor.
//
// Header-only: the tool spar_to_srim and its test include it.
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/run.h"
#include "input/read_inp.h"
#include "report/run_header.h"
#include "stopping/energy_grid.h"
#include "stopping/spar.h"

namespace orba::srim_layout {

// Which grid points become rows: first, first + step, ..., up to last (the
// last point is always a row). Grid point k is 10^((k-1)/1000 - 6) MeV.
struct RowChoice {
  int first = 41;    // 1.0965 eV; the reader wants a first energy of at most 2 eV
  int step = 20;     // 50 rows per decade
  int last = 10001;  // 10 GeV; the reader wants the table to reach 5148 MeV
};

// The grid points of the rows.
inline std::vector<int> row_points(const RowChoice& c) {
  std::vector<int> k;
  for (int p = c.first; p < c.last; p += c.step) k.push_back(p);
  k.push_back(c.last);
  return k;
}

// Checks a row choice against the limits of the grid and of the reader; the
// text of the first broken rule, empty when the choice is good.
inline std::string check_rows(const RowChoice& c) {
  if (c.step < 1) return "the step between rows must be at least 1 grid point";
  if (c.first < 1 || c.first >= c.last) return "the first row must be a grid point below the last";
  if (c.last > NMAX) return "the last row lies beyond the energy grid (" + std::to_string(NMAX) + " points)";
  if (EGRID(c.first) > 2e-6) return "the first row lies above 2 eV";
  if (EGRID(c.last) < 5148.0) return "the last row lies below 5148 MeV";
  if (static_cast<int>(row_points(c).size()) > NSRIM_MAX - 1) {
    return "more than " + std::to_string(NSRIM_MAX - 1) + " rows";
  }
  return {};
}

// Symbols and names of the elements Z = 1..92 (element 0 unused).
inline constexpr const char* SYMBOL[] = {
    "",   "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar",
    "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr",
    "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe",
    "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf",
    "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U"};
inline constexpr const char* NAME[] = {
    "",           "Hydrogen",   "Helium",     "Lithium",      "Beryllium",  "Boron",      "Carbon",
    "Nitrogen",   "Oxygen",     "Fluorine",   "Neon",         "Sodium",     "Magnesium",  "Aluminum",
    "Silicon",    "Phosphorus", "Sulfur",     "Chlorine",     "Argon",      "Potassium",  "Calcium",
    "Scandium",   "Titanium",   "Vanadium",   "Chromium",     "Manganese",  "Iron",       "Cobalt",
    "Nickel",     "Copper",     "Zinc",       "Gallium",      "Germanium",  "Arsenic",    "Selenium",
    "Bromine",    "Krypton",    "Rubidium",   "Strontium",    "Yttrium",    "Zirconium",  "Niobium",
    "Molybdenum", "Technetium", "Ruthenium",  "Rhodium",      "Palladium",  "Silver",     "Cadmium",
    "Indium",     "Tin",        "Antimony",   "Tellurium",    "Iodine",     "Xenon",      "Cesium",
    "Barium",     "Lanthanum",  "Cerium",     "Praseodymium", "Neodymium",  "Promethium", "Samarium",
    "Europium",   "Gadolinium", "Terbium",    "Dysprosium",   "Holmium",    "Erbium",     "Thulium",
    "Ytterbium",  "Lutetium",   "Hafnium",    "Tantalum",     "Tungsten",   "Rhenium",    "Osmium",
    "Iridium",    "Platinum",   "Gold",       "Mercury",      "Thallium",   "Lead",       "Bismuth",
    "Polonium",   "Astatine",   "Radon",      "Francium",     "Radium",     "Actinium",   "Thorium",
    "Protactinium", "Uranium"};
inline constexpr int LAST_ELEMENT = 92;

inline int whole_number(double x) { return static_cast<int>(x + 0.001); }

// Beyond the table: "Z93", "Element 93".
inline std::string symbol_of(int Z) {
  if (Z >= 1 && Z <= LAST_ELEMENT) return SYMBOL[Z];
  std::string s = "Z";
  s += std::to_string(Z);
  return s;
}
inline std::string name_of(int Z) {
  if (Z >= 1 && Z <= LAST_ELEMENT) return NAME[Z];
  std::string s = "Element ";
  s += std::to_string(Z);
  return s;
}

// ------------------------------------------------------------ number fields

// A positive value right-aligned in `width` columns with as many decimals as
// fit, at most max_decimals; empty when not even the integer part fits.
inline std::string fixed_fit(double v, int width, int max_decimals) {
  char buf[64];
  for (int d = max_decimals; d >= 0; --d) {
    std::snprintf(buf, sizeof buf, "%*.*f", width, d, v);
    if (static_cast<int>(std::string_view(buf).size()) <= width) return buf;
  }
  return {};
}

// A value in the exponent form with `decimals` digits after the point,
// right-aligned in `width` columns ("  1.23456E-03"). Values below 1e-99,
// whose exponent would take three digits, are written as zero.
inline std::string exponent_form(double v, int width, int decimals) {
  if (!(std::fabs(v) >= 1e-99)) v = 0.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*E", width, decimals, v);
  return buf;
}

struct Unit {
  const char* text;  // as the reader compares it
  double factor;     // the unit in MeV or in cm
};
inline constexpr Unit ENERGY_UNITS[] = {{"eV ", 1e-6}, {"keV", 1e-3}, {"MeV", 1.0}, {"GeV", 1e3}};
inline constexpr Unit RANGE_UNITS[] = {{"A ", 1e-8}, {"um", 1e-4}, {"mm", 0.1}, {"cm", 1.0}, {"m ", 100.0}};

// Columns 1-11 of a row: the energy (MeV) in 7 columns, a blank and its unit
// in 3. The unit is the largest in which the value is at least 1, so the
// value has six significant digits.
inline std::string energy_field(double E) {
  std::size_t u = 0;
  for (std::size_t i = 0; i < std::size(ENERGY_UNITS); ++i) {
    if (E / ENERGY_UNITS[i].factor >= 0.9999995) u = i;
  }
  const std::string v = fixed_fit(E / ENERGY_UNITS[u].factor, 7, 5);
  if (v.empty()) throw std::runtime_error("energy " + std::to_string(E) + " MeV does not fit its 7 columns");
  return v + " " + ENERGY_UNITS[u].text;
}

// Columns 35-45 of a row: the path (cm) in 8 columns, a blank and its unit in
// 2. The unit is the largest in which the value is at least 1 (angstrom for
// anything shorter than 1 micron); the value keeps a blank before it.
inline std::string range_field(double R) {
  std::size_t u = 0;
  for (std::size_t i = 0; i < std::size(RANGE_UNITS); ++i) {
    if (R / RANGE_UNITS[i].factor >= 0.9999995) u = i;
  }
  const std::string v = fixed_fit(R / RANGE_UNITS[u].factor, 7, 5);
  if (v.empty()) throw std::runtime_error("path " + std::to_string(R) + " cm does not fit its 8 columns");
  return " " + v + " " + RANGE_UNITS[u].text;
}

// One row of the table: energy (MeV), electronic and nuclear stopping
// (MeV/(mg/cm2)) and path (cm). Trailing blanks are dropped.
inline std::string table_row(double E, double Se, double Sn, double R) {
  std::string row = energy_field(E) + exponent_form(Se, 12, 5) + exponent_form(Sn, 11, 4) + range_field(R);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// The shortest decimal text that reads back as the same double.
inline std::string shortest(double v, bool scientific) {
  char buf[64];
  const auto r = scientific ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific)
                            : std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  for (char& c : s) {
    if (c == 'e') c = 'E';
  }
  return s;
}

// ------------------------------------------------------------ the file

// Where a species' table came from, for the comment lines of the file.
struct Origin {
  std::string input_name;  // the input file, as named on the command line
  int species = 1;         // 1 = the projectile, 1 + i = an atom of component i
  std::vector<int> shared_with;  // other species whose table this file is too
};

// "the projectile", "atoms of component 2".
inline std::string species_text(int s) {
  return s == 1 ? std::string("the projectile") : "atoms of component " + std::to_string(s - 1);
}

// The whole text of the table of species s, from the grid tables that
// DEDXSPAR filled for the material.
inline std::string table_text(const MATERIAL& mat, const STOPTAB& stop, const Origin& origin,
                              const RowChoice& rows) {
  const int s = origin.species;
  const double Z = s == 1 ? mat.Z1 : mat.Z[static_cast<std::size_t>(s - 1)];
  const double A = s == 1 ? mat.A1 : mat.A[static_cast<std::size_t>(s - 1)];
  const int iZ = whole_number(Z);
  const double per_mg = 1000.0 * mat.density;  // MeV/cm to MeV/(mg/cm2)
  char buf[256];

  std::string t;
  const std::string rule(66, '=');
  t += " " + rule + "\n";
  t += "  Stopping table in the layout of SRIM output, computed by ORBA's\n";
  t += "  SPAR stopping (tool spar_to_srim). Electronic and nuclear stopping\n";
  t += "  in MeV/(mg/cm2). The range column holds the SPAR path length counted\n";
  t += "  from 1 eV (the integral of dE/S along the slowing down), not the\n";
  t += "  projected range of SRIM; the straggling columns are left out.\n";
  std::snprintf(buf, sizeof buf, "  Made from the input file \"%s\", species %d of %d (%s).\n",
                origin.input_name.c_str(), s, mat.NCOMP + 1, species_text(s).c_str());
  t += buf;
  for (int other : origin.shared_with) {
    std::snprintf(buf, sizeof buf, "  It serves species %d (%s) as well.\n", other, species_text(other).c_str());
    t += buf;
  }
  t += " " + rule + "\n\n";

  std::string mass = shortest(A, false);
  if (mass.size() > 10) {
    std::snprintf(buf, sizeof buf, "%.8g", A);
    mass = buf;
  }
  t += " Ion = " + name_of(iZ) + " [" + std::to_string(iZ) + "] , Mass = " + mass + " amu\n\n";

  std::snprintf(buf, sizeof buf, " Target Density =  %s g/cm3 = %.4E atoms/cm3\n", shortest(mat.density, true).c_str(),
                mat.n0);
  t += buf;
  t += " ======= Target  Composition ========\n";
  t += "    Atom   Atom   Atomic    Mass\n";
  t += "    Name   Numb   Percent   Percent\n";
  t += "    ----   ----   -------   -------\n";
  double mass_sum = 0.0;
  for (int i = 1; i <= mat.NCOMP; ++i) mass_sum += mat.c[i] * mat.A[i];
  for (int i = 1; i <= mat.NCOMP; ++i) {
    std::snprintf(buf, sizeof buf, "     %-2s   %4d    %6.2f    %6.2f\n", symbol_of(whole_number(mat.Z[i])).c_str(),
                  whole_number(mat.Z[i]), 100.0 * mat.c[i], 100.0 * mat.c[i] * mat.A[i] / mass_sum);
    t += buf;
  }
  t += " ====================================\n";
  t += " Stopping Units =  MeV / (mg/cm2)\n\n";
  t += "        Ion        dE/dx      dE/dx       SPAR\n";
  t += "       Energy      Elec.      Nuclear     Path\n";
  t += "  --------------  ---------- ---------- ----------\n";

  for (int k : row_points(rows)) {
    const double STG = stop.STG(s, k), SNG = stop.SNG(s, k);
    t += table_row(EGRID(k), (STG - SNG) / per_mg, SNG / per_mg, stop.RNG(s, k)) + "\n";
  }
  t += std::string(59, '-') + "\n";
  t += " The path column is the SPAR path length from 1 eV, not a projected range.\n";
  std::snprintf(buf, sizeof buf, " Multiply the stopping by %s to have it in MeV/cm.\n",
                shortest(per_mg, true).c_str());
  t += buf;
  return t;
}

// ------------------------------------------------------------ the tool

// The name of the table of a species when the input names no stopping file:
// symbol and integer mass of the species, "_in_", the symbols of the
// components ("He4_in_Fe.txt", "C12_in_SiC.txt").
inline std::string default_file_name(const MATERIAL& mat, int s) {
  const double Z = s == 1 ? mat.Z1 : mat.Z[static_cast<std::size_t>(s - 1)];
  const double A = s == 1 ? mat.A1 : mat.A[static_cast<std::size_t>(s - 1)];
  std::string name = symbol_of(whole_number(Z)) + std::to_string(whole_number(A)) + "_in_";
  for (int i = 1; i <= mat.NCOMP; ++i) name += symbol_of(whole_number(mat.Z[i]));
  return name + ".txt";
}

// The run folder of one conversion: the run's own files (inform.txt, the
// report files, events, the .sto tables) go to a fresh temporary folder that
// is removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "spar_to_srim-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct WrittenTable {
  std::filesystem::path path;
  int species = 0;
  double Z = 0.0, A = 0.0;
  int rows = 0;
};

struct Conversion {
  std::vector<WrittenTable> tables;
  std::string diagnostics;  // what the shell-correction tables reported, if anything
};

// Reads the input file as a run does (READ_INP, RUN_HEADER) in SPAR mode,
// whatever its lines 2 and 4 say, computes the SPAR stopping of every moving
// species up to the last row and writes one table per species into out_dir:
// under the file name that the input gives for the species (SRIM option),
// else under default_file_name. Relative paths are taken from the current
// folder. An input error leaves as the program's FatalStop; other failures as
// std::runtime_error. Nothing is left in the current folder but the tables,
// and the current folder is never changed.
inline Conversion convert(const std::string& input, const std::filesystem::path& out_dir, const RowChoice& rows) {
  if (const std::string bad = check_rows(rows); !bad.empty()) throw std::runtime_error(bad);
  const std::filesystem::path input_path = std::filesystem::absolute(input);
  const std::filesystem::path out = std::filesystem::absolute(out_dir).lexically_normal();

  std::ostringstream console_out;
  std::istringstream keyboard;
  Console console(console_out, keyboard);

  Conversion result;
  std::vector<std::string> texts;
  {
    ScratchFolder scratch;
    const Workspace ws(scratch.path());
    auto run = std::make_unique<Run>(console);  // its files close before the folder goes
    READ_INP(ws, input_path.string(), run->opt, run->mat, run->en, run->files, console);
    const bool named = run->opt.DEDX_MODE == StoppingSource::SRIM;
    run->opt.DEDX_MODE = StoppingSource::SPAR;  // SPAR: the run header then takes the mean ionisation energies
    RUN_HEADER(ws, run->opt, run->mat, run->en, run->files, console);
    const MATERIAL& mat = run->mat;
    STOPTAB& stop = run->stop;
    stop.STG.resize(mat.NCOMP + 1, NMAX);
    stop.SNG.resize(mat.NCOMP + 1, NMAX);
    stop.RNG.resize(mat.NCOMP + 1, NMAX);
    stop.NMAX = rows.last;
    DEDXSPAR(run->opt, mat, stop, ws, console);
    if (std::ifstream diag(ws.path(SPAR_DIAGNOSTICS_FILE)); diag) {
      std::ostringstream s;
      s << diag.rdbuf();
      result.diagnostics = s.str();
    }

    for (int s = 1; s <= mat.NCOMP + 1; ++s) {
      WrittenTable w;
      w.species = s;
      w.Z = s == 1 ? mat.Z1 : mat.Z[static_cast<std::size_t>(s - 1)];
      w.A = s == 1 ? mat.A1 : mat.A[static_cast<std::size_t>(s - 1)];
      w.rows = static_cast<int>(row_points(rows).size());
      const std::string name = named ? run->opt.STOPFILE[static_cast<std::size_t>(s)] : default_file_name(mat, s);
      w.path = out / name;
      result.tables.push_back(w);
    }
    // One file per name. Species of one element may share a file (the ion
    // and the atoms of the same element, say): the last of them is written,
    // as the stopping files of a run are. One file cannot serve two elements.
    for (std::size_t i = 0; i < result.tables.size(); ++i) {
      const WrittenTable& w = result.tables[i];
      Origin origin{input_path.filename().string(), w.species, {}};
      bool last = true;
      for (std::size_t j = 0; j < result.tables.size(); ++j) {
        const WrittenTable& other = result.tables[j];
        if (j == i || other.path != w.path) continue;
        if (whole_number(other.Z) != whole_number(w.Z)) {
          throw std::runtime_error("the file " + w.path.filename().string() + " is named for species " +
                                   std::to_string(std::min(w.species, other.species)) + " and " +
                                   std::to_string(std::max(w.species, other.species)) +
                                   ", which are different elements");
        }
        if (j > i) last = false;
        origin.shared_with.push_back(other.species);
      }
      texts.push_back(last ? table_text(mat, stop, origin, rows) : std::string());
    }
  }
  // The run of the conversion is over and its scratch folder gone: write the tables.
  for (std::size_t i = 0; i < result.tables.size(); ++i) {
    if (texts[i].empty()) continue;  // a later species writes this file
    std::ofstream f(result.tables[i].path, std::ios::binary);
    f << texts[i];
    f.close();
    if (!f) throw std::runtime_error("cannot write " + result.tables[i].path.string());
  }
  return result;
}

}  // namespace orba::srim_layout
