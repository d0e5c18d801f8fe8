#pragma once
// Defect-production efficiencies fitted to molecular-dynamics cascade results,
// for the joint BCA-MD mode.
#include <string>
#include <vector>

#include "common/records.h"

namespace orba {

class Console;

inline constexpr int MD_ROW_COUNT = 999;

// The built-in list of MD result sets: rows of "Z  key  reference text", where
// the first word of the reference is the name the input uses.
std::vector<std::string> md_rows();

// Finds the row of element Zi whose name (word 3) equals `name`; returns its
// key and the reference text (the row without its first two words).
int Identify_MD_results(int Zi, const std::vector<std::string>& rows, const std::string& name,
                        std::string& ref, Console& console);

// The parameter set of a key, stored into `opt` with the set's Ecrit (keV) and
// the run displacement energy Ed (MeV).
void md_parameter_set(int key, int Zi, RUNOPT& opt);

// Looks up the MD result set `opt.MDNAME` for element Zi and fills MD_A ..
// EMD_HIGH, Ecrit, Ed and MDREF of `opt`.
void MDPARAM(int Zi, RUNOPT& opt, Console& console);

}  // namespace orba
