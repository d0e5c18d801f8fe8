/*
 * Follows the histories of one initial energy from the request to its sums. A request passes
 * resolved(), which fills in its defaults, then primary_start(), which reads the start its
 * histories share; run_history() follows the ion and empties the recoil store. In the classic mode
 * a history adds straight into the sums of the energy, and its square-sum terms come from the
 * change across it. A HistoryShare instead keeps one history apart, and needs reset(), the history
 * and close() in that order before it is added. Both ways track the touched bins as a range
 * lo..hi, empty when lo > hi.
 */
#include "engine/history_loop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "cascade/model.h"
#include "cascade/recoil_store.h"
#include "common/cancel.h"
#include "common/console.h"
#include "common/fortran_format.h"
#include "common/run.h"
#include "common/text_file.h"
#include "engine/history_runner.h"
#include "engine/parallel_histories.h"

namespace orba {

void write_events_header(const EnergyRequest& r, const Setup& setup, OutputTextFile& events) {
  static const FortranFormat f_energy("(1X,'Primary energy ',1P,G12.5,' MeV')");
  static const FortranFormat f_position("(1X,'Position x,y,z = (',1P,D11.3,',',D11.3,',',D11.3,' ) cm')");
  static const FortranFormat f_direction("(' Direction cos(i) = (',F8.4,',',F8.4,',',F8.4,' )')");
  static const FortranFormat f_count("(' Number of MC simulations',I7,/)");
  static const FortranFormat f_explain(
      "(' Moving    : moving ion identified by the material ','component number ',/,"
      "'             (see above) [type] and by the virtual ','unique number [id].',/,"
      "'             Primary ion: [type]=0, [id]=1',/,"
      "' PKA       : primary knock-on atom created in the ','interaction with the',/,"
      "'             moving atom. PKA is identified by the ','material component',/,"
      "'             number [type] and by the virtual unique',' number [id]',/,"
      "' T         : kinetic energy of PKA (MeV)',/,' X,Y,Z     : position (cm)',/,"
      "' Generation  reflects sequence of interactions: ',/,"
      "'     1: PKA is created due to the interaction with primary ion',/,"
      "'     2: PKA is produced in the interaction with the ion from',' 1st generation',/,'     etc',/)");
  static const FortranFormat f_columns(
      "(' Ion \"stops\", if its energy is below Ed',/,/,"
      "'  Moving         PKA       T(PKA)        X          Y','          Z    Generation',"
      "'    T(incident ion after interaction)',/,' type, id     type, id ',/,115('~'))");
  static const FortranFormat f_warning("(/,' W A R N I N G :',/,/,' No records for BCA-MD calcualations')");
  const PrimaryStart s = primary_start(r, setup);
  std::string h;
  f_energy.append(h, {s.T0});
  f_position.append(h, {s.r.x, s.r.y, s.r.z});
  f_direction.append(h, {s.cos.x, s.cos.y, s.cos.z});
  f_count.append(h, {r.total});
  f_explain.append(h, {});
  f_columns.append(h, {});
  if (setup.opt.JOINT_MODE) f_warning.append(h, {});
  events.write(h);
}

// The store must be empty on entry, or recoils left by another history would be followed as part
// of this one. The loop ends only when the store is empty, so a history that completes leaves it
// ready for the next.
void run_history(const PrimaryStart& start, HistoryContext& h) {
  // The primary ion.
  const double T0 = start.T0;
  MOVER m;
  m.KT = 1;
  m.E = T0;
  // Non-relativistic: T = P^2 / (2 A1), so P = sqrt(2 A1 T), which the direction cosines split
  // into components.
  m.P = std::sqrt(2.0 * h.mat.A1 * T0);
  m.p = {m.P * start.cos.x, m.P * start.cos.y, m.P * start.cos.z};
  m.r = start.r;
  m.IDE = -1;
  m.GEN = 0;
  m.ID = 1;
  h.LASTID = 1;
  if (HistoryTally* x = h.more) {
    x->ncomp = h.mat.NCOMP;
    x->clear();
    x->r0 = start.r;
    const Vec3& c = start.cos;
    const double n = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    // The tally gets a unit vector; a zero direction cannot be normalised and becomes the z axis.
    x->dir = n > 0.0 ? Vec3{c.x / n, c.y / n, c.z / n} : Vec3{0.0, 0.0, 1.0};
  }
  MODEL(m, h);

  // Its cascade, newest recoil first.
  RECSTORE::Entry e;
  while (pop_recoil(h.store, e)) {
    // KT 1 is the primary ion, so component K runs as K + 1: a recoil of component 2 has KT = 3.
    // This is why check_step_points() expects NCOMP + 1 species.
    m.KT = e.K + 1;
    m.E = e.T;
    m.P = e.P2;
    m.p = e.p2;
    m.r = e.r;
    m.IDE = e.IDE;
    m.GEN = e.GEN;
    // The cast cuts off the fraction, so 0.001 keeps a value just under a whole number from
    // dropping: 6.9999 becomes 7.0009 and gives 7, not 6.
    m.ID = static_cast<int>(e.ID + 0.001);
    MODEL(m, h);
  }
  if (h.more != nullptr) h.more->finish(h.opt.JOINT_MODE);
}

// Clears only the bins the last history touched, by tally.lo..hi and dlo..dhi, so the cost follows
// the history and not the size of the arrays. Anything added outside these ranges would leak into
// the next history.
void HistoryShare::reset() {
  TALLIES& t = tally;
  for (int k = t.lo; k <= t.hi; ++k) {
    t.VLFP[k] = t.VTMEAN[k] = t.VTPLAY[k] = 0.0;
    t.NFP[k] = 0;
  }
  // The empty range: loops over it do nothing, and min and max with a first marked bin give that
  // bin.
  t.lo = NBIN + 1;
  t.hi = 0;
  for (int j = dlo; j <= dhi; ++j) t.PRLFP[j] = t.PRDC[j] = 0.0;
  // Until close() finds them again, the profiles may hold anything anywhere.
  dlo = 0;
  // If a history fails before close(), this full range makes the next reset() clear every depth
  // bin.
  dhi = NDEPTH;
  t.NDTHIN = t.TMEANSUM = t.TPLAYSUM = t.PATHSUM = 0.0;
  t.NTPKA = t.NTCUT = 0;
  more.clear();
}

void HistoryShare::close() {
  // The running totals over the bins: 0 below lo, their value at hi above it.
  const TALLIES& t = tally;
  double L = 0.0, D = 0.0;
  for (int k = t.lo; k <= t.hi; ++k) {
    L += t.VLFP[k];
    D += static_cast<double>(t.NFP[k]);
  }
  // The bins are summed first and squared after: shares of 2 and 3 give L = 5 and SQL = 25, not 4
  // + 9 = 13.
  SQL = L * L;
  SQD = D * D;
  // The depth bins that hold something (PRLFP is added to only beside PRDC).
  dlo = NDEPTH + 1;
  dhi = 0;
  for (int j = 0; j <= NDEPTH; ++j) {
    if (t.PRDC[j] != 0.0 || t.PRLFP[j] != 0.0) {
      dlo = std::min(dlo, j);
      dhi = j;
    }
  }
}

void add_history(const HistoryShare& h, RESULTS& res) {
  const TALLIES& t = h.tally;
  for (int k = t.lo; k <= t.hi; ++k) {
    res.VLFP[k] += t.VLFP[k];
    res.VTMEAN[k] += t.VTMEAN[k];
    res.VTPLAY[k] += t.VTPLAY[k];
    res.NFP[k] += t.NFP[k];
  }
  if (t.lo <= t.hi) {
    // Only element NBIN gets the square, as the running total at the top bin is the whole sum of
    // the history.
    res.SQLFP[NBIN] += h.SQL;
    res.SQNFP[NBIN] += h.SQD;
  }
  res.NDTHIN += t.NDTHIN;
  res.SQTHIN += t.NDTHIN * t.NDTHIN;
  res.TMEANSUM += t.TMEANSUM;
  res.TPLAYSUM += t.TPLAYSUM;
  res.PATHSUM += t.PATHSUM;
  res.NTPKA += t.NTPKA;
  res.NTCUT += t.NTCUT;
  // Outside dlo..dhi the history adds 0, which changes no sum.
  for (int j = std::max(h.dlo, 1); j <= h.dhi; ++j) {
    res.PRLFP[j] += t.PRLFP[j];
    res.PRDC[j] += t.PRDC[j];
  }
  if (res.more.on) res.more.add(h.more);
}

// The string is cleared but can be reused by the caller from history to history. The leading
// carriage return and the closing $, which holds back the newline, let each progress line
// overwrite the one before on a terminal.
void format_progress(double T0, int IH, std::string& line) {
  static const FortranFormat f_progress("(A1,A,1P,G12.5,A,0P,I8,$)");
  line.clear();
  f_progress.append(line, {"\r", "  Energy ", T0, " MeV      events", IH});
}

EnergyRequest resolved(const EnergyRequest& request, const Setup& setup) {
  EnergyRequest r = request;
  if (r.IE < 1 || r.IE > setup.en.NE) {
    throw std::invalid_argument("energy request: entry " + std::to_string(r.IE) + " is not in the energy list, 1.." +
                                std::to_string(setup.en.NE));
  }
  if (r.E0 == 0.0) r.E0 = setup.en.T0[r.IE];
  if (r.last == 0) r.last = setup.en.NHIST[r.IE];
  // Must follow the default of last: with NHIST = 1000 and both fields 0, last becomes 1000 and
  // then total does too.
  if (r.total == 0) r.total = r.last;
  // Written as !(E0 > 0) so that a NaN is refused as well. A last of first - 1 passes and means no
  // histories, as with first = 1001 and last = 1000.
  if (!(r.E0 > 0.0) || r.first < 1 || r.last < r.first - 1 || r.total < r.last) {
    throw std::invalid_argument("energy request: E0 = " + std::to_string(r.E0) + " MeV, histories " +
                                std::to_string(r.first) + ".." + std::to_string(r.last) + " of " +
                                std::to_string(r.total) +
                                "; E0 must be above 0, and 1 <= first <= last + 1, last <= total");
  }
  return r;
}

PrimaryStart primary_start(const EnergyRequest& r, const Setup& setup) {
  const ENERGIES& en = setup.en;
  const int IE = r.IE;
  return {r.E0, {en.X0[IE], en.Y0[IE], en.Z0[IE]}, {en.COSX0[IE], en.COSY0[IE], en.COSZ0[IE]}};
}

void check_step_points(const Setup& setup) {
  if (setup.steps.species() != setup.mat.NCOMP + 1 || setup.steps.points() != setup.scat.XG6.points()) {
    throw std::logic_error("the step points of the run are not made from its tables (step_points after the start-up)");
  }
}

// The classic mode: one history after another on the run's one stream, each
// adding straight into the tallies of the energy and writing its records and
// notes as it goes. The share of a history in the square sums is the change
// of the tallies across it.
//
// A history adds only to the bins it marks (lo..hi of the tallies, kept here
// per history): below them its running sums are zero and add nothing, above
// them they keep their value at hi, which every later bin gets.
void ClassicRunner::run(const Setup& setup, const EnergyRequest& request, RESULTS& res, HistoryOutput& out,
                        const CancelToken* cancel) {
  static const FortranFormat f_remained("('end of history, remained:',I7)");
  const EnergyRequest r = resolved(request, setup);
  check_step_points(setup);
  const PrimaryStart start = primary_start(r, setup);
  const double T0 = start.T0;
  HistoryLog log(out.events, out.console);
  // res is passed twice, as the source of the bins and as the tallies to add to; run_one_history()
  // passes a separate share as the second.
  HistoryContext h{setup.opt, setup.mat, setup.stop, setup.scat, setup.steps, res, res, store_, rand_, LASTID_, log};
  // The new tallies: each history into one record, added to the sums at its end.
  if (res.more.on) {
    if (more_ == nullptr && !own_) own_.emplace();
    h.more = more_ != nullptr ? more_ : &*own_;
  }
  std::string line;
  line.reserve(128);
  std::array<double, NBIN + 1> vlfp_before;
  std::array<long long, NBIN + 1> nfp_before;
  store_.NATOM = 0;   // a history stopped by a fatal stop may have left recoils

  for (int IH = r.first; IH <= r.last; ++IH) {
    check_cancel(cancel);
    if (out.console.history_due(IH == r.last)) {
      format_progress(T0, IH, line);
      out.console.history(line, IH == r.last);
    }

    // Which bins the history will touch is not known yet, so the whole arrays are copied.
    vlfp_before = res.VLFP;
    nfp_before = res.NFP;
    const double ndthin_before = res.NDTHIN;
    const int lo_before = res.lo, hi_before = res.hi;
    res.lo = NBIN + 1;
    res.hi = 0;

    run_history(start, h);

    if (res.lo <= res.hi) {
      double L = 0.0, D = 0.0;
      for (int k = res.lo; k <= res.hi; ++k) {
        // The change is the share of this history: bins going from 10 to 12 and from 4 to 7 give L
        // = 5, so 25 joins the square sum.
        L += res.VLFP[k] - vlfp_before[k];
        D += static_cast<double>(res.NFP[k]) - static_cast<double>(nfp_before[k]);
      }
      res.SQLFP[NBIN] += L * L;
      res.SQNFP[NBIN] += D * D;
    }
    // Widens the range of the energy by that of this history; an empty one (NBIN + 1, 0) leaves it
    // as it was.
    res.lo = std::min(res.lo, lo_before);
    res.hi = std::max(res.hi, hi_before);
    const double d = res.NDTHIN - ndthin_before;
    res.SQTHIN += d * d;
    if (h.more != nullptr) res.more.add(*h.more);

    line.clear();
    // Counted against the whole energy, not this request: with total = 1000, history 400 leaves
    // 600 even if last is 500.
    f_remained.append(line, {r.total - IH});
    out.events.write(line);
    if (out.merged) out.merged(IH);
  }
  out.console.line("");
}

// The runner lives for this one call, so what must carry over between energies, such as the random
// stream and the recoil stores, belongs to run.
void run_histories(int IE, Run& run) {
  HistoryOutput out{run.files.events, run.console};
  if (run.mode.parallel) {
    ThreadRunner(run.mode.threads, run.worker_stores).run(run, EnergyRequest{IE}, run.res, out, nullptr);
  } else {
    ClassicRunner(run.rand, run.store, &run.more).run(run, EnergyRequest{IE}, run.res, out, nullptr);
  }
}

}  // namespace orba
