#pragma once
// The named input of a run (a case): one document of named keys that a TOML
// file and a Python dict share, held as JSON, and its compilation to the
// text of the classic input. The classic reader (parse_input) then reads
// that text, so every check of a value and every refusal of it is the
// classic reader's; the schema checks only what the classic text cannot
// say: the keys, their types, the element symbols, the lists that must
// match. The keys are documented in docs/user-guide.md, "The named input
// (TOML)".
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace orba {

// A document the schema refuses. `path` says where, as keys joined by dots
// and list items indexed from 0 ("target.components[1].Ed"; empty for the
// document as a whole), `problem` what is wrong and what is allowed; what()
// is the two as one line, "path: problem".
struct CaseError : std::runtime_error {
  std::string path;
  std::string problem;
  CaseError(std::string path, std::string problem);
};

// The classic input text of a case document: comment lines that say what
// each data line is, the five data lines and the energy lines. Throws
// CaseError for a key that is unknown (with the nearest known key when it
// looks misspelt), of the wrong type, or a value outside the choices of the
// schema.
std::string compile_case(const nlohmann::json& doc);

}  // namespace orba
