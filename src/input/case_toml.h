#pragma once
// The TOML form of a case: the document of case_schema.h read from TOML,
// and the TOML written for a classic input.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "input/read_inp.h"

namespace orba {

// The case document of a TOML text: tables become objects, arrays lists,
// and integers, floats, strings and booleans keep their types. A text that
// is not TOML is refused by a CaseError that names `file_name` and the line,
// with the lines of the text around the fault; a date or a time (TOML has
// them, a case has none) by a CaseError at its key path.
nlohmann::json toml_to_case(std::string_view text, const std::string& file_name);

// The TOML of a classic input as read: compiled by compile_case, it gives a
// text that the classic reader reads into the same records (RUNOPT, MATERIAL
// and ENERGIES as parse_input fills them). The energies are written entry by
// entry, as the reader expanded them (a range or "all" becomes its list).
// An entry of 0 MeV (which the run leaves out) has no named form: a
// CaseError.
std::string classic_to_toml(const RunInput& input);

// Whether an input file is read in the TOML form: its name ends in ".toml".
bool is_toml_input(std::string_view file_name);

// The classic text of an input file: its bytes as they are, or, for a TOML
// input, the text compiled from them (a CaseError when the TOML or the case
// is refused).
std::string classic_input_text(std::string_view bytes, const std::string& file_name);

}  // namespace orba
