#pragma once
// The input forms on the command line: the classic text that an input file
// is read as (--print-input), and the TOML of a classic input (--to-toml).
// Neither writes a file; both end with status 0, or 1 after a line on `err`
// that says why the input is refused.
#include <iosfwd>
#include <string>

#include "common/workspace.h"

namespace orba {

// The classic text of the input file `name` of the run folder of `ws`: a
// classic input as it is, a TOML input (a name ending in .toml) compiled.
int print_input_text(const Workspace& ws, const std::string& name, std::ostream& out, std::ostream& err);

// The TOML of the input file `name`, read by the classic reader first (a TOML
// input is compiled and read too).
int print_input_toml(const Workspace& ws, const std::string& name, std::ostream& out, std::ostream& err);

}  // namespace orba
