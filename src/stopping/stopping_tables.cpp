/*
 * Copies each species' SRIM table into the shared STOPTAB, then interpolates stopping, nuclear
 * stopping and range onto the common energy grid. In SRIM mode the reading must come first,
 * because the gridding takes its energies, values and row lengths (NSRIM) from what the reading
 * stored. Row 1 is the projectile and row 1 + i is component i, hence NCOMP + 1 rows throughout.
 */
#include "stopping/stopping_tables.h"

#include "common/console.h"
#include "common/fatal.h"
#include "common/line_utils.h"
#include "common/run.h"
#include "common/sp.h"
#include "common/text_file.h"
#include "common/workspace.h"
#include "stopping/srim_reader.h"

namespace orba {

void read_srim_tables(const RUNOPT& opt, const MATERIAL& mat, STOPTAB& stop, const Workspace& ws, RunFiles& files,
                      Console& console) {
  const int species = mat.NCOMP + 1;
  stop.ZE.resize(species, NSRIM_MAX, "ZE");
  stop.ZST.resize(species, NSRIM_MAX, "ZST");
  stop.ZR.resize(species, NSRIM_MAX, "ZR");
  stop.ZSN.resize(species, NSRIM_MAX, "ZSN");
  for (int s = 1; s <= species; ++s) {
    const std::string name(trimmed(opt.STOPFILE[s]));
    InputTextFile in;
    std::string probe;
    // Reading one line as a probe makes an empty file fail here just like one that cannot be
    // opened.
    if (!in.open(ws.path(name)) || !in.read(probe)) {
      fatal_stop({"", "", std::string(30, ' ') + "E  R  R  O  R", "", "",
                  " There are NO input file from SRIM (Ziegler) code ", "", "",
                  after_blank(std::string(26, ' ') + "NAME =  " + field72(name)), "", ""},
                 PROMPT_ANY_KEY_TABLES);
    }
    // Puts the probe line back, since DEDX_ZIEGLER_READ expects the file at its start.
    in.backspace();
    const SrimTable t = DEDX_ZIEGLER_READ(s, in, mat.density, opt, mat, ws, files, console);
    stop.NSRIM[s] = t.N;
    // Shifts from 0-based to 1-based columns: with t.N = 3, entries 0, 1, 2 land in columns 1, 2,
    // 3, so the all-zero entry becomes column 1.
    for (int n = 0; n < t.N; ++n) {
      const std::size_t u = static_cast<std::size_t>(n);
      stop.ZE(s, n + 1) = t.E[u];
      stop.ZST(s, n + 1) = t.STOT[u];
      stop.ZR(s, n + 1) = t.R[u];
      stop.ZSN(s, n + 1) = t.SN[u];
    }
  }
}

void size_stopping_tables(const RUNOPT& opt, const MATERIAL& mat, STOPTAB& stop) {
  const int species = mat.NCOMP + 1;
  // Larger tables also pass; NMAX = 0 always forces a new sizing.
  const bool sized = stop.NMAX > 0 && stop.STG.rows() >= species && stop.STG.cols() >= stop.NMAX &&
                     stop.SNG.rows() >= species && stop.SNG.cols() >= stop.NMAX && stop.RNG.rows() >= species &&
                     stop.RNG.cols() >= stop.NMAX;
  if (sized) return;
  stop.NMAX = grid_points_in_use(opt.Tlim);
  stop.STG.resize(species, NMAX, "STG");
  stop.SNG.resize(species, NMAX, "SNG");
  stop.RNG.resize(species, NMAX, "RNG");
}

void grid_stopping_tables(const RUNOPT& opt, const MATERIAL& mat, STOPTAB& stop, Console& console) {
  // In SRIM mode DEDXSPAR fills nothing, so there is nothing to keep: the SRIM
  // values go into freshly sized (zeroed) tables.
  if (opt.DEDX_MODE == StoppingSource::SRIM) stop.NMAX = 0;
  size_stopping_tables(opt, mat, stop);
  const int species = mat.NCOMP + 1;
  if (opt.DEDX_MODE == StoppingSource::SRIM) {
    for (int s = 1; s <= species; ++s) {
      // All three quantities share X and N, so they end at the same grid point, set by the
      // species' last SRIM energy X[N].
      const double* X = stop.ZE.row(s);
      const int N = stop.NSRIM[s];
      to_grid(X, stop.ZST.row(s), N, console, [&](int k, double v) { stop.STG(s, k) = v; });
      to_grid(X, stop.ZSN.row(s), N, console, [&](int k, double v) { stop.SNG(s, k) = v; });
      to_grid(X, stop.ZR.row(s), N, console, [&](int k, double v) { stop.RNG(s, k) = v; });
    }
  }
}

}  // namespace orba
