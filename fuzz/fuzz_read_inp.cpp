// Fuzz target of the input reader: any input text must either be read or end
// in a fatal stop, never crash or hang. The reader of a text opens no file;
// run it in an empty folder of its own as an unprivileged user all the same
// (fuzz/run-fuzz.sh does), since the names of line 5 are compared with the
// files of the folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/fatal.h"
#include "input/read_inp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ostringstream out;
  std::istringstream in;
  orba::Console console(out, in);
  auto input = std::make_unique<orba::RunInput>();
  std::string log;
  try {
    orba::parse_input(std::string_view(reinterpret_cast<const char*>(data), size), orba::InputSource{}, console, log,
                      input->opt, input->mat, input->en);
  } catch (const orba::FatalStop& stop) {
    if (stop.lines.empty() && stop.prompt.empty()) __builtin_trap();  // a stop must say why
  }
  return 0;
}
