/*
 * Loads a cross-section file for each pair of moving species and target component, then carries
 * the columns over to the run's energy grid. Reading must come first: it sizes and fills the raw
 * columns and the row counts in NXS, from which the gridding step fills its own tables. The
 * gridding shares the columns among threads, but replays their messages and errors in column
 * order.
 */
#include "scattering/cross_section_tables.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/console.h"
#include "common/cores.h"
#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/free_form.h"
#include "common/line_utils.h"
#include "common/pass_workers.h"
#include "common/sp.h"
#include "common/text_file.h"
#include "common/workspace.h"
#include "stopping/energy_grid.h"
#include "stopping/stopping_tables.h"

namespace orba {
namespace {

int integer_part(double v) { return fint(v + 0.001); }

// One pair file: identity check on line 1, 21 lines passed over, then rows of
// six numbers stored from entry 2 on, entry 1 being zero.
void read_pair_file(const MATERIAL& mat, int s, int i, SCATTAB& scat, const Workspace& ws) {
  const std::string& name = scat.SLFILE(s, i);
  // The size tests come first, so that a path table that was not sized, or is too small, is never
  // indexed.
  const bool placed = scat.SLPATH.rows() >= s && scat.SLPATH.cols() >= i && !scat.SLPATH(s, i).empty();
  const std::string path = placed ? scat.SLPATH(s, i) : ws.path(name);
  const int Zs = integer_part(mat.Zs(s)), As = integer_part(mat.As(s));
  const int Zi = integer_part(mat.Z[i]), Ai = integer_part(mat.A[i]);
  InputTextFile in;
  std::string line;
  double Z1 = 0.0, A1 = 0.0, Z2 = 0.0, A2 = 0.0;
  // The tests stop at the first failure, so a missing file, an empty one and a first line without
  // four numbers all end in the same message.
  if (!in.open(path) || !in.read(line) || !read_free(line, {&Z1, &A1, &Z2, &A2})) {
    fatal_stop({without_line_feed(list_directed({" File with the cross-sections from VORTA ", " code is ABSENT", " for ", Zs,
                                      As, " +", Zi, Ai, " interactions !"}))},
               PROMPT_ANY_KEY);
  }
  // Charges must agree exactly, while masses may be one unit apart: for As = 28 a file made for 27
  // or 29 is accepted.
  if (integer_part(Z1) != Zs || integer_part(Z2) != Zi || std::abs(integer_part(A1) - As) > 1 ||
      std::abs(integer_part(A2) - Ai) > 1) {
    static const FortranFormat f_for("(' for ',I3,I5,' +',I3,I5,' interactions ')");
    static const FortranFormat f_has("(' for ',2F6.1,' +',2F6.1,' interactions - E R R O R')");
    fatal_stop({" Input file with the cross-sections: ", after_blank(field72(name)), without_line_feed(f_for({Zs, As, Zi, Ai})),
                "     contains the information ", without_line_feed(f_has({Z1, A1, Z2, A2}))},
               PROMPT_ANY_KEY);
  }
  for (int skip = 0; skip < 21 && in.read(line); ++skip) {
  }
  int n = 1;  // entry 1 stays zero
  while (in.read(line)) {
    if (LEN_NONBLANK(line) == 0) continue;
    // Checked before the entry is written. As entry 1 is taken by the zero point, at most NXS_MAX
    // - 1 rows fit.
    if (n + 1 > NXS_MAX) FATAL_CHECK("Dime", NXS_MAX);
    double v[6];
    if (!read_free(line, {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]})) {
      fatal_stop({" File with the cross-sections: " + name, " A row cannot be read:", after_blank(line)});
    }
    ++n;
    scat.XE(s, i, n) = v[0];
    scat.XQ2(s, i, n) = v[1];
    scat.XQ3(s, i, n) = v[2];
    scat.XQ4(s, i, n) = v[3];
    scat.XQ5(s, i, n) = v[4];
    scat.XQ6(s, i, n) = v[5];
  }
  // The count includes the zero entry: 800 rows read give 801.
  scat.NXS(s, i) = n;
}

// A column of a pair table as a 1-based array.
std::vector<double> pair_column(const PairTable<double>& t, int s, int i, int N) {
  // One element more than N, so that index n is used directly and slot 0 stays unused.
  std::vector<double> v(static_cast<std::size_t>(N) + 1);
  for (int n = 1; n <= N; ++n) v[static_cast<std::size_t>(n)] = t(s, i, n);
  return v;
}

}  // namespace

void STOPTAB_SETUP(const RUNOPT& opt, const MATERIAL& mat, STOPTAB& stop, SCATTAB& scat, const Workspace& ws,
                   RunFiles& files, Console& console) {
  if (opt.DEDX_MODE == StoppingSource::SRIM) read_srim_tables(opt, mat, stop, ws, files, console);
  read_pair_files(mat, scat, ws);
}

void read_pair_files(const MATERIAL& mat, SCATTAB& scat, const Workspace& ws) {
  // Species 1 is the ion and species s > 1 the recoil of component s - 1, the order in which VORTA
  // fills SLFILE. Two components make 3 x 2 = 6 files.
  const int species = mat.NCOMP + 1;
  scat.NXS.resize(species, mat.NCOMP, "NXS");
  scat.XE.resize(species, mat.NCOMP, NXS_MAX, "XE");
  scat.XQ2.resize(species, mat.NCOMP, NXS_MAX, "XQ2");
  scat.XQ3.resize(species, mat.NCOMP, NXS_MAX, "XQ3");
  scat.XQ4.resize(species, mat.NCOMP, NXS_MAX, "XQ4");
  scat.XQ5.resize(species, mat.NCOMP, NXS_MAX, "XQ5");
  scat.XQ6.resize(species, mat.NCOMP, NXS_MAX, "XQ6");
  for (int s = 1; s <= species; ++s) {
    for (int i = 1; i <= mat.NCOMP; ++i) read_pair_file(mat, s, i, scat, ws);
  }
  for (int s = 1; s <= species; ++s) {
    for (int i = 1; i <= mat.NCOMP; ++i) {
      // Pair (1, 1) is the reference; what is compared is the number of entries.
      if (scat.NXS(s, i) != scat.NXS(1, 1)) {
        fatal_stop({"", "", std::string(30, ' ') + "E  R  R  O  R", "", "",
                    " Data prepared by VORTA code for different components  do not coincide !", "", "",
                    "   Delete corresponding files and  run VORTA again.", "", ""},
                   PROMPT_ANY_KEY_TABLES);
      }
    }
  }
}

void GRID_TABLES(const RUNOPT& opt, const MATERIAL& mat, STOPTAB& stop, SCATTAB& scat, Console& console,
                 unsigned threads) {
  grid_stopping_tables(opt, mat, stop, console);

  const int species = mat.NCOMP + 1;
  scat.XG2.resize(species, mat.NCOMP, NMAX, "XG2");
  scat.XG3.resize(species, mat.NCOMP, NMAX, "XG3");
  scat.XG4.resize(species, mat.NCOMP, NMAX, "XG4");
  scat.XG5.resize(species, mat.NCOMP, NMAX, "XG5");
  scat.XG6.resize(species, mat.NCOMP, NMAX, "XG6");
  // Column 6 is in barn in the files VORTA writes; this factor turns it into cm2, while the other
  // columns keep their units.
  const double barn = sp(1e-24F);

  // Each column of each pair onto the grid: the columns are apart, so they
  // go to the threads at once, each writing its own row of its table. What
  // the interpolation shows on the console (a grid energy outside a table)
  // is kept per column and shown in the order of one loop over them, and a
  // stop is the first that such a loop would meet.
  struct Column {
    int s, i;
    const PairTable<double>* from;
    PairTable<double>* to;
    double factor;
    std::string shown;
    std::exception_ptr stop;
  };
  // The order of filling is the order of the replay below: species, then component, then columns 2
  // to 6. Two components give 6 pairs and 30 entries.
  std::vector<Column> columns;
  for (int s = 1; s <= species; ++s) {
    for (int i = 1; i <= mat.NCOMP; ++i) {
      for (auto [from, to, factor] : {std::tuple{&scat.XQ2, &scat.XG2, 1.0}, {&scat.XQ3, &scat.XG3, 1.0},
                                      {&scat.XQ4, &scat.XG4, 1.0}, {&scat.XQ5, &scat.XG5, 1.0},
                                      {&scat.XQ6, &scat.XG6, barn}}) {
        columns.push_back({s, i, from, to, factor, {}, {}});
      }
    }
  }
  // More threads than columns would have nothing to do, so the number of columns caps the request.
  const std::size_t wanted = threads == 0 ? usable_cores() : threads;
  PassWorkers workers(static_cast<unsigned>(std::min(wanted, columns.size())));
  workers.for_each(columns.size(), [&](std::size_t j) {
    Column& c = columns[j];
    std::ostringstream shown;
    // Each column gets a private console with an empty input, so the threads do not write to the
    // shared one.
    std::istringstream no_input;
    Console own(shown, no_input);
    // The exception is kept with its column instead of leaving the piece, where for_each would
    // drop the pieces not yet taken and pass on whichever error came first in time.
    try {
      const int N = scat.NXS(c.s, c.i);
      const std::vector<double> X = pair_column(scat.XE, c.s, c.i, N);
      const std::vector<double> Y = pair_column(*c.from, c.s, c.i, N);
      to_grid(X.data(), Y.data(), N, own, [&](int k, double v) { (*c.to)(c.s, c.i, k) = c.factor * v; });
    } catch (...) {
      c.stop = std::current_exception();
    }
    c.shown = shown.str();
  });
  for (const Column& c : columns) {
    // The text goes out before the stop is thrown again, so the messages that led up to it are
    // still seen; later columns are then not shown.
    if (!c.shown.empty()) console.records(c.shown);
    if (c.stop) std::rethrow_exception(c.stop);
  }
}

}  // namespace orba
