// Fuzz target of the input reader: any input file must either be read or end
// in a fatal stop, never crash or hang. Run it in an empty folder of its own
// as an unprivileged user (fuzz/run-fuzz.sh does), since the input names the
// files that the reader creates.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>

#include "common/console.h"
#include "common/fatal.h"
#include "common/run.h"
#include "input/read_inp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (std::FILE* f = std::fopen("input", "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  std::ostringstream out;
  std::istringstream in;
  orba::Console console(out, in);
  auto run = std::make_unique<orba::Run>(console);
  try {
    orba::READ_INP("input", run->opt, run->mat, run->en, run->files, console);
  } catch (const orba::FatalStop& stop) {
    if (stop.lines.empty() && stop.prompt.empty()) __builtin_trap();  // a stop must say why
  }
  return 0;
}
