#pragma once
// The whole program run in a temporary folder of its own (temp_folder.h),
// given to it as the run folder, as orba -C FOLDER runs it.
#include <sstream>
#include <string>

#include "common/console.h"
#include "common/run.h"
#include "driver/run_driver.h"
#include "support/temp_folder.h"

namespace orba::testing {

struct ProgramResult {
  int status;
  std::string console;
};

// The whole program in `folder` on an input text (written to "input" unless
// null), with the given keyboard input.
inline ProgramResult run_on(const TempFolder& folder, const char* input_text, const std::string& keyboard = "\n") {
  if (input_text != nullptr) folder.write("input", input_text);
  std::ostringstream out;
  std::istringstream in(keyboard);
  Console console(out, in);
  const int status = run_program("", RunMode{}, console, RunContext{folder.ws()});
  return {status, out.str()};
}

}  // namespace orba::testing
