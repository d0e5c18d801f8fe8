#include "damage/run_header.h"

#include "common/run.h"
#include "input/output_files.h"

namespace orba {

void RUN_HEADER(RUNOPT& opt, MATERIAL& mat, ENERGIES& en, RunFiles& files) {
  (void)mat;
  (void)en;
  // The material table, the damage coefficients and the model summary come
  // with the damage functions; for now the report files are opened.
  open_report_file(files.main_out, opt.OUTNAME1);
  if (opt.ieveprint != 0) {
    open_report_file(files.events, "events");
  } else {
    files.events.open_scratch();
  }
}

}  // namespace orba
