#pragma once
// Spectra of primary knock-on atoms (PKAs) and of the particles that enter a
// target, as the fold reads them: per species the bins of kinetic energy
// (T_lo, T_hi in MeV) and the rate in each bin with its one-sigma error.
//
// Three forms of file become this one record:
//  - a results file of SPECTRA-PKA: blocks opened by a line "### index N ...",
//    comment lines starting with '#', then rows "T_lo T_hi rate ..." in MeV and
//    PKAs per target atom per second; the blocks whose title names "recoil
//    matrix of X" are read (X the species, "Fe56", "He4"), every other block
//    is skipped; H and He isotopes are emitted particles, the rest lattice
//    atoms;
//  - the neutral table (user guide, "PKA spectra"): header lines
//    "# species Fe56" (or "# species Z=26 A=55.93", or "# Z=26 A=55.93"),
//    "# role lattice|emitted|ion",
//    "# units per-atom-per-s|per-source|per-cm3-per-s", optionally
//    "# source-rate S", then rows "T_lo T_hi value [error]"; a later
//    "# species" line opens the next species;
//  - a CSV of recoil tallies per source particle: a header row naming the
//    columns T_lo, T_hi, mean and sd (and optionally species and role), one
//    row per bin (and species), lines starting with '#' skipped (a
//    "# source-rate S" among them is read).
// A refusal is a fatal stop naming the file, the line or block, the value and
// what is allowed.
#include <string>
#include <string_view>
#include <vector>

namespace orba {

// What a species of a spectrum is: an atom knocked from a lattice site (it
// leaves a vacancy), a particle emitted by a reaction, or the ion of a beam.
enum class SpeciesRole { lattice, emitted, ion };

// The units of the rates: PKAs per target atom per second, per source
// particle, or per cm3 per second.
enum class SpectrumUnits { unknown, per_atom_per_s, per_source, per_cm3_per_s };

std::string_view role_name(SpeciesRole role);
std::string_view units_name(SpectrumUnits units);

struct SpectrumSpecies {
  std::string name;          // as the file names it: "Fe56", "He4", "Fe"
  int Z = 0;
  double A_amu = 0.0;        // the mass (amu)
  SpeciesRole role = SpeciesRole::lattice;
  std::vector<double> T_lo, T_hi;   // bin edges (MeV)
  std::vector<double> rate, error;  // per bin, in the spectrum's units
  std::string origin;        // file and block or line, for messages
};

struct PkaSpectrum {
  SpectrumUnits units = SpectrumUnits::unknown;
  double source_rate = 0.0;  // source particles per second; 0: not given
  std::vector<SpectrumSpecies> species;
  std::vector<std::string> notes;   // empty blocks skipped, and the like
};

// A species name: an element symbol with an optional mass number ("Fe56",
// "He-4", "Fe"), or "Z=26 A=55.93". The mass of a nuclide is its mass number
// in amu, that of an element the element's mean atomic mass. false for a name
// that is neither.
bool parse_species_name(std::string_view text, int& Z, double& A_amu);

// The three readers, on a file's text; `file` names it in messages.
PkaSpectrum read_spectra_pka(std::string_view text, const std::string& file);
PkaSpectrum read_neutral_table(std::string_view text, const std::string& file);
PkaSpectrum read_tally_csv(std::string_view text, const std::string& file);

// The form of a file's text: the SPECTRA-PKA layout when a line opens with
// "### index", the CSV when the file name ends in ".csv", the neutral table
// otherwise; the reader of that form.
PkaSpectrum read_pka_spectrum_text(std::string_view text, const std::string& file);

// Reads the file at `path` (named `file` in messages) in its form.
PkaSpectrum read_pka_spectrum(const std::string& path, const std::string& file);

// Several files as one spectrum: their units and source rates must agree.
PkaSpectrum merge_spectra(std::vector<PkaSpectrum> parts, const std::vector<std::string>& files);

}  // namespace orba
