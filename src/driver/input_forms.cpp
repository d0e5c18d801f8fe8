/*
 * Prints an input file in another form. Both entry points read the whole file and turn it into
 * classic text; the TOML one then parses that text and writes from the parsed values. Output
 * starts only once the conversion has succeeded, so a refused input leaves `out` untouched.
 */
#include "driver/input_forms.h"

#include <memory>
#include <ostream>
#include <sstream>

#include "common/console.h"
#include "common/fatal.h"
#include "common/input_text_file.h"
#include "input/case_schema.h"
#include "input/case_toml.h"
#include "input/read_inp.h"

namespace orba {
namespace {

// The bytes of the input file; false after a line on `err`.
bool read_input(const Workspace& ws, const std::string& name, std::string& bytes, std::ostream& err) {
  std::string error;
  bool absent = false;
  if (read_file_bytes(ws.path(name), bytes, error, absent)) return true;
  err << "orba: the input file '" << name << "' " << (absent ? "does not exist" : "cannot be read: " + error) << '\n';
  return false;
}

// Names the input as the caller gave it, not by its path in the run folder.
void refusal(const std::string& name, const CaseError& e, std::ostream& err) {
  err << "orba: " << name << ": " << e.what() << '\n';
}

}  // namespace

int print_input_text(const Workspace& ws, const std::string& name, std::ostream& out, std::ostream& err) {
  std::string bytes;
  if (!read_input(ws, name, bytes, err)) return 1;
  try {
    out << classic_input_text(bytes, name);
  } catch (const CaseError& e) {
    refusal(name, e, err);
    return 1;
  }
  return 0;
}

int print_input_toml(const Workspace& ws, const std::string& name, std::ostream& out, std::ostream& err) {
  std::string bytes;
  if (!read_input(ws, name, bytes, err)) return 1;
  try {
    const std::string text = classic_input_text(bytes, name);
    // The parser needs a console, but its text must not mix with the TOML: it collects in a string
    // that is dropped, and the empty keyboard gives end of input at once.
    std::ostringstream console_text;
    std::istringstream keyboard;
    Console quiet(console_text, keyboard);
    std::string log;
    // On the heap: the energies of a run take 3 MB.
    const auto input = std::make_unique<RunInput>();
    input->name = name;
    parse_input(text, InputSource{name, ws.folder()}, quiet, log, input->opt, input->mat, input->en);
    out << classic_to_toml(*input);
  } catch (const CaseError& e) {
    refusal(name, e, err);
    return 1;
  } catch (const FatalStop& stop) {
    // The quiet console is never shown, so the lines carried by the stop are printed here.
    err << "orba: the input file '" << name << "' is refused:\n";
    for (const std::string& line : stop.lines) err << line << '\n';
    return 1;
  }
  return 0;
}

}  // namespace orba
