#include "engine/engine.h"

#include <memory>

#include "cascade/energy_bins.h"
#include "cascade/model.h"
#include "cascade/reach.h"
#include "common/cancel.h"
#include "common/console.h"
#include "common/fatal.h"
#include "damage/material_setup.h"
#include "scattering/cross_section_tables.h"
#include "scattering/vorta.h"
#include "stopping/spar.h"
#include "stopping/stopping_tables.h"

namespace orba {

void prepare(Setup& setup, const RunInput& input, const Workspace& ws, const RunMode& mode, RunSinks& sinks,
             Console& console, const CancelToken* cancel) {
  setup.mode = mode;
  setup.ws = ws;
  setup.opt = input.opt;
  setup.mat = input.mat;
  setup.en = input.en;
  prepare(setup, sinks, console, cancel);
}

void prepare(Setup& setup, RunSinks& sinks, Console& console, const CancelToken* cancel) {
  const Workspace& ws = setup.ws;
  const RunMode& mode = setup.mode;
  RUNOPT& opt = setup.opt;
  MATERIAL& mat = setup.mat;
  RunFiles& files = sinks.files();

  check_stopping_files(opt, mat, ws);
  complete_material(opt, mat, setup.en, console);
  sinks.header(setup);

  // What the stopping is made from comes before any cross-section table is
  // built, so that a refusal costs no table time: the SPAR target is
  // checked, the SRIM files are read.
  check_spar_target(opt, mat);
  if (opt.DEDX_MODE == StoppingSource::SRIM) read_srim_tables(opt, mat, setup.stop, ws, files, console);

  // The tables, built once: cross-section files, stopping and pair tables on
  // the energy grid, and the SPAR stopping when no stopping files are named.
  // The parallel mode builds them on its threads, the classic mode on every
  // core it may use.
  VORTA(opt, mat, setup.scat, ws, files.inform, console, mode.parallel ? mode.threads : 0, cancel);
  check_cancel(cancel);
  read_pair_files(mat, setup.scat, ws);
  GRID_TABLES(opt, mat, setup.stop, setup.scat, console, mode.parallel ? mode.threads : 0);
  DEDXSPAR(opt, mat, setup.stop, ws, console, cancel, mode.parallel ? mode.threads : 0);
  setup.steps = step_points(opt, mat, setup.stop, setup.scat);
}

Setup prepare(const RunInput& input, const Workspace& ws, const RunMode& mode, RunSinks& sinks, Console& console,
              const CancelToken* cancel) {
  auto setup = std::make_unique<Setup>();
  prepare(*setup, input, ws, mode, sinks, console, cancel);
  return std::move(*setup);
}

EnergyResult simulate_energy(const Setup& setup, const EnergyRequest& request, RESULTS& res, HistoryRunner& runner,
                             RunSinks& sinks, Console& console, const CancelToken* cancel) {
  const EnergyRequest r = resolved(request, setup);
  const double T0 = r.E0;
  if (T0 > 5000.0) {
    FATAL_CHECK("    ", 5000, {" T0 exceeds the allowable maximum. Change the code"});
  }
  check_cancel(cancel);
  RunFiles& files = sinks.files();
  if (r.first == 1) {
    sinks.energy_start(setup, r);
    start_energy_sums(setup, r, res);
  }
  HistoryOutput out{files.events, console, [&](int IH) { sinks.history(setup, r, IH); }};
  runner.run(setup, r, res, out, cancel);

  // The slowing-down estimate does not depend on the histories: made anew
  // over the sums of all the histories so far.
  res.VLINT.fill(0.0);
  SLOWDOWN_INTEGRAL(T0, setup.mat, setup.stop, setup.scat, res);
  EnergyResult q = energy_result(T0, r.last, setup.opt, setup.mat, setup.stop, setup.scat, res);
  if (r.last >= r.total) sinks.energy(setup, q);
  return q;
}

void start_energy_sums(const Setup& setup, const EnergyRequest& resolved_request, RESULTS& res) {
  const double T0 = resolved_request.E0;
  ENERGY_SETUP(T0, setup.mat, setup.stop, res);
  // The new tallies: their profiles' finest bins from the depth scale of the
  // energy, the coarsest from how far its atoms can get.
  const double reach = reach_bound(setup.steps, setup.opt, setup.mat, T0, primary_start(resolved_request, setup).cos);
  res.more.start(setup.tallies, T0, setup.mat, 20.0 * res.DZ, reach);
}

void simulate_run(const Setup& setup, RESULTS& res, HistoryRunner& runner, RunSinks& sinks, Console& console,
                  const CancelToken* cancel, RunPoint from) {
  runner.begin(setup, from);
  for (int IE = from.IE; IE <= setup.en.NE; ++IE) {
    EnergyRequest request{IE};
    if (IE == from.IE) request.first = from.first;
    simulate_energy(setup, request, res, runner, sinks, console, cancel);
  }
  runner.end();
  sinks.end(setup);
}

}  // namespace orba
