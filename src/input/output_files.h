#pragma once
// Names of the three report files and the headers of the two table files.
#include <string>

#include "common/records.h"

namespace orba {

class Console;

// Derives OUTNAME1..3 from the output-name line of the input.
void OUTPUT_NAMES(const std::string& line, RUNOPT& opt, Console& console);

// The column headers of the second and third table files, by target and mode.
std::string table2_header(const RUNOPT& opt, int NCOMP);
std::string table3_header(const RUNOPT& opt, int NCOMP);

}  // namespace orba
