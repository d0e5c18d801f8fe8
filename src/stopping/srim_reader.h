#pragma once
// Reader of the stopping tables that SRIM writes ("Stopping/Range Tables"
// output, stopping in MeV/(mg/cm2)): one file per moving species, converted to
// MeV, MeV/cm and cm, checked against the run, and rescaled to the species'
// mass when the file was made for another isotope of the same element.
#include <string_view>
#include <vector>

#include "common/records.h"

namespace orba {

class Console;
class InputTextFile;
struct RunFiles;
class Workspace;

// One species' SRIM table in MeV, MeV/cm, cm: entries 0..N-1, entry 0 all zero.
struct SrimTable {
  int N = 0;
  std::vector<double> E;     // ion energy, MeV
  std::vector<double> STOT;  // electronic + nuclear stopping, MeV/cm
  std::vector<double> R;     // projected range, cm
  std::vector<double> SN;    // nuclear stopping, MeV/cm
};

// Reads the SRIM file of species s (1 = the projectile, 1 + i = an atom of
// component i) from `in`, opened by the caller at the start of the file.
// rho_in is the target density of the input file (g/cm3); the stopping powers
// are converted with the density written in the SRIM file. A file made for
// another isotope is rescaled and its block appended to "renorm.sto"
// (files.renorm, opened on the first rescaling of the run). Every problem of
// the file stops the run; a density that differs from rho_in only warns.
// renorm.sto is in the run folder of `ws`.
SrimTable DEDX_ZIEGLER_READ(int s, InputTextFile& in, double rho_in, const RUNOPT& opt, const MATERIAL& mat,
                            const Workspace& ws, RunFiles& files, Console& console);

// Charge number and mass (amu) from the ion line of a SRIM file,
// "Ion = Carbon [6] , Mass = 12 amu".
struct SrimIon {
  double Zsrim = 0.0, Msrim = 0.0;
};
SrimIon ZIEION(std::string_view line);

// Position (1-based) where the phrase (without its trailing blanks) starts in
// the text taken as a 500-column line image, letters compared without regard
// to case (A-Z and the code-page-437 capitals of a, u and o umlaut); 0 when
// absent.
int PHRASE_POS(std::string_view text, std::string_view phrase);

// Nuclear stopping of ion (Z1, M1) in target (Z2, M2) at energy E (MeV), in a
// fixed but arbitrary unit: only ratios of it are used.
double SNUC_REDUCED(double Z1, double Z2, double M1, double M2, double E);

}  // namespace orba
