#include "driver/run_driver.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "cascade/energy_bins.h"
#include "cascade/model.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/line_utils.h"
#include "common/run.h"
#include "driver/history_loop.h"
#include "input/read_inp.h"
#include "report/energy_report.h"
#include "report/results_json.h"
#include "report/run_header.h"
#include "scattering/cross_section_tables.h"
#include "scattering/vorta.h"
#include "stopping/spar.h"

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

// In the parallel mode, the log and the head of the main report say where
// the random numbers came from. The thread count is left out: nothing
// written depends on it.
void write_stream_note(const RunMode& mode, RunFiles& files) {
  const std::string note =
      " Random numbers: one Philox4x32-10 stream per history, seed = " + std::to_string(mode.seed) + "\n";
  files.inform.write(note);
  files.main_out.write(note);
}

// One initial energy: its histories, the slowing-down estimate, the report
// and its entry in results.json.
void run_energy(int IE, Run& run, ResultsFile& results, RankGroup* ranks) {
  const double T0 = run.en.T0[IE];
  if (T0 > 5000.0) {
    FATAL_CHECK("    ", 5000, {" T0 exceeds the allowable maximum. Change the code"});
  }
  if (run.opt.ieveprint != 0) write_events_header(IE, run);
  ENERGY_SETUP(T0, run.mat, run.stop, run.res, run.store);
  if (ranks != nullptr) {
    ranks->run_histories(IE, run);
  } else {
    run_histories(IE, run);
  }
  SLOWDOWN_INTEGRAL(T0, run.mat, run.stop, run.scat, run.res);
  results.add(ENERGY_REPORT(T0, run.en.NHIST[IE], run.opt, run.mat, run.stop, run.scat, run.res, run.files),
              run.opt);
  results.write();
}

}  // namespace

void START_UP(const std::string& input_name, Run& run) {
  READ_INP(input_name, run.opt, run.mat, run.en, run.files, run.console);
  check_stopping_files(run.opt, run.mat);
  RUN_HEADER(run.opt, run.mat, run.en, run.files, run.console);
  write_effective_medium(run.mat, run.files.inform);
  if (run.mode.parallel) write_stream_note(run.mode, run.files);

  // The tables, built once: cross-section files, stopping and pair tables on
  // the energy grid, and the SPAR stopping when no stopping files are named.
  // The parallel mode builds them on its threads, the classic mode on every
  // core it may use.
  VORTA(run.opt, run.mat, run.scat, run.files.inform, run.console, run.mode.parallel ? run.mode.threads : 0);
  STOPTAB_SETUP(run.opt, run.mat, run.stop, run.scat, run.files, run.console);
  GRID_TABLES(run.opt, run.mat, run.stop, run.scat, run.console);
  DEDXSPAR(run.opt, run.mat, run.stop, run.console);
  run.steps = step_points(run.opt, run.mat, run.stop, run.scat);
}

void RUN(const std::string& input_name, Run& run, RankGroup* ranks) {
  START_UP(input_name, run);
  if (ranks != nullptr) ranks->start(run);
  // Written at once, so that a file of an earlier run in this folder is not
  // taken for this one's.
  ResultsFile results(ORBA_VERSION_TEXT, run.mode, input_name, run.opt, run.mat);
  results.write();
  for (int IE = 1; IE <= run.en.NE; ++IE) run_energy(IE, run, results, ranks);
  if (ranks != nullptr) ranks->finish();

  static const FortranFormat fmt_end("(33('*'),'e*n*d',35('*'))");
  run.files.main_out.write(fmt_end());
  // Each file is closed with its check, so that a record still buffered that
  // cannot be written stops the run too: the reports, the records, the
  // rescaled stopping tables, and last the log.
  RunFiles& f = run.files;
  for (OutputTextFile* file : {&f.main_out, &f.table2, &f.table3, &f.events, &f.renorm, &f.inform}) file->close();
  results.set_complete();
  results.write();
}

int run_program(std::string_view argument, Console& console) { return run_program(argument, RunMode{}, console); }

int run_guarded(Console& console, const std::function<void()>& work, const std::function<void()>& release) {
  try {
    work();
  } catch (const FatalStop& stop) {
    release();  // files written so far are flushed and closed
    report_fatal(console, stop);
    return 1;
  } catch (const std::exception& e) {
    // Not a stop of the program's own (memory exhausted, a failure of the
    // system's threads): the run ends at once with the reason.
    release();
    console.line("");
    console.line(std::string(" The run stops on an unexpected error: ") + e.what());
    return 1;
  } catch (...) {
    release();
    console.line("");
    console.line(" The run stops on an unexpected error of unknown kind");
    return 1;
  }
  return 0;
}

int run_program(std::string_view argument, const RunMode& mode, Console& console, RankGroup* ranks) {
  std::unique_ptr<Run> run;
  return run_guarded(
      console,
      [&] {
        run = std::make_unique<Run>(console, mode);
        RUN(input_file_name(argument), *run, ranks);
      },
      [&] { run.reset(); });
}

}  // namespace orba
