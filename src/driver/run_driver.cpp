#include "driver/run_driver.h"

#include <memory>

#include "common/console.h"
#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/run.h"
#include "damage/run_header.h"
#include "input/line_utils.h"
#include "input/read_inp.h"

namespace orba {

std::string input_file_name(std::string_view argument) {
  std::string name(trimmed(argument.substr(0, LINE_LEN)));
  return name.empty() ? std::string("input") : name;
}

namespace {

// The effective medium of the scattering tables.
void write_effective_medium(const MATERIAL& mat, OutputTextFile& inform) {
  static const FortranFormat fmt("(' Z(eff) =',F6.2,'    A(eff)=',F7.2)");
  inform.write(fmt({mat.Zeff, mat.Aeff}));
}

// All histories of one initial energy.
void run_energy(int IE, Run& run) {
  const double T0 = run.en.T0[IE];
  const int NHH = run.en.NHIST[IE];
  if (T0 > 5000.0) {
    FATAL_CHECK("    ", 5000, {" T0 exceeds the allowable maximum. Change the code"});
  }
  static const FortranFormat fmt_progress("(A1,A,1P,G12.5,A,0P,I8,$)");
  std::string progress;
  for (int IH = 1; IH <= NHH; ++IH) {
    progress.clear();
    fmt_progress.append(progress, {"\r", "  Energy ", T0, " MeV      events", IH});
    run.console.progress(progress);
  }
  run.console.line("");
}

}  // namespace

void RUN(const std::string& input_name, Run& run) {
  READ_INP(input_name, run.opt, run.mat, run.en, run.files, run.console);
  RUN_HEADER(run.opt, run.mat, run.en, run.files, run.console);
  write_effective_medium(run.mat, run.files.inform);

  for (int IE = 1; IE <= run.en.NE; ++IE) run_energy(IE, run);

  static const FortranFormat fmt_end("(33('*'),'e*n*d',35('*'))");
  run.files.main_out.write(fmt_end());
  run.files.inform.close();
}

int run_program(std::string_view argument, Console& console) {
  auto run = std::make_unique<Run>(console);
  try {
    RUN(input_file_name(argument), *run);
  } catch (const FatalStop& stop) {
    run.reset();  // files written so far are flushed and closed
    report_fatal(console, stop);
    return 1;
  }
  return 0;
}

}  // namespace orba
