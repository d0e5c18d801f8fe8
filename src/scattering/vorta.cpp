#include "scattering/vorta.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "common/cancel.h"
#include "common/checksum.h"
#include "common/console.h"
#include "common/cores.h"
#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/free_form.h"
#include "common/physics_constants.h"
#include "common/sp.h"
#include "common/table_cache.h"
#include "common/text_file.h"
#include "common/workspace.h"
#include "scattering/scattering_function.h"

namespace orba {

std::vector<double> TGRID() {
  // Mantissas 1.0, 1.1, ... by repeated addition; the sums carry their
  // rounding (the 43rd is 5.199999999999998).
  std::vector<double> TBAS;
  double tb = 1.0;
  while (tb < 9.9999) {
    if (static_cast<int>(TBAS.size()) >= TBAS_MAX) fatal_stop_at_once({" Dimension of TBAS is not sufficient !"});
    TBAS.push_back(tb);
    tb += 0.1;
  }
  // Eleven decades, the factor multiplied by 10 before each.
  std::vector<double> TARRAY;
  double factor = 1e-7;
  for (int decade = 1; decade <= 11; ++decade) {
    factor *= 10.0;
    for (double mantissa : TBAS) {
      if (static_cast<int>(TARRAY.size()) >= TARRAY_MAX) {
        fatal_stop_at_once({" Dimension of TARRAY is not sufficient !"});
      }
      TARRAY.push_back(mantissa * factor);
    }
  }
  return TARRAY;
}

PairConstants pair_constants(const RUNOPT& opt, const MATERIAL& mat, double Zm, double Am, int c) {
  PairConstants pc;
  pc.Zm = Zm;
  pc.Am = Am;
  pc.Zt = mat.Z[static_cast<std::size_t>(c)];
  pc.At = mat.A[static_cast<std::size_t>(c)];
  pc.Ed = mat.Ed[static_cast<std::size_t>(c)];
  pc.n0 = mat.n0;
  // Screening length: 0.8853 a0 over the combination of the charges that the
  // form of f was fitted with.
  if (opt.IDSDT == ScatteringForm::Burenkov) {
    pc.a = std::pow(k_screening_base, k_one_third) * k_bohr_radius /
           std::pow(std::sqrt(pc.Zm) + std::sqrt(pc.Zt), k_two_thirds);
  } else {
    pc.a = screening_length(pc.Zm, pc.Zt);
  }
  pc.EL = lindhard_energy_unit(pc.Zm, pc.Zt, pc.Am, pc.At, pc.a);
  pc.gamma = 4.0 * pc.Am * pc.At / ((pc.Am + pc.At) * (pc.Am + pc.At));
  pc.pia2 = sp(3.1415925F) * (pc.a * pc.a);
  // The recoils of the displacement count are atoms of c slowing down in the
  // effective medium.
  pc.coef = LINDHARD_COEF(pc.Zt, mat.Zeff, pc.At, mat.Aeff);
  return pc;
}

ReducedEnergy reduced_energy(const PairConstants& pc, double E) {
  ReducedEnergy r;
  r.eps = E / pc.EL;
  r.K = pc.gamma * pc.EL / r.eps;
  r.xd = std::sqrt(pc.Ed * r.eps / (pc.gamma * pc.EL));
  return r;
}

namespace {

template <class F>
CrossSectionRow row_with(const F& f, const PairConstants& pc, double E, PassWorkers* workers) {
  CrossSectionRow row{E, 0.0, 0.0, 0.0, 0.0, 0.0};
  const ReducedEnergy r = reduced_energy(pc, E);
  const double eps = r.eps, K = r.K, xd = r.xd;
  const double n0pia2 = pc.n0 * pc.pia2;

  // 3: nuclear stopping, all transfers up to Tmax.
  const auto stopping = [&] {
    if (eps > 0.0) row[2] = n0pia2 * K * gauss_legendre(f, 0.0, eps, workers).value;
  };
  // 4: the part of the nuclear stopping in transfers below Ed.
  const auto below_ed = [&] {
    if (xd > 0.0) row[3] = n0pia2 * K * gauss_legendre(f, 0.0, std::min(xd, eps), workers).value;
  };
  // 2, 5 and 6 over the displacing collisions, x from x_d to eps: the
  // displacements per unit path (each recoil counted nu(T) times), the energy
  // passed on in them and their cross-section in barn. The three share the
  // nodes, so one sweep of f serves them all; f and T are the doubles each
  // integrand would compute alone.
  const auto displacing = [&] {
    if (!(eps > xd)) return;
    const auto g = [&](double x, const OpenIntegrals<3>& open) {
      const double v = f(x);
      const double T = K * (x * x);
      return std::array<double, 3>{open[0] ? v * displacement_number(pc, T) / T : 0.0, v, v / T};
    };
    const std::array<Quadrature, 3> q = gauss_legendre_n<3>(g, xd, eps, workers);
    row[1] = n0pia2 * K * q[0].value;
    row[4] = n0pia2 * K * q[1].value;
    row[5] = 1e24 * pc.pia2 * K * q[2].value;
  };
  // The three sweeps are apart: on the workers they run at once, each
  // filling its own columns.
  if (workers != nullptr && workers->threads() > 1) {
    workers->for_each(3, [&](std::size_t i) { i == 0 ? stopping() : i == 1 ? below_ed() : displacing(); });
  } else {
    stopping();
    below_ed();
    displacing();
  }
  return row;
}

}  // namespace

CrossSectionRow cross_section_row(const RUNOPT& opt, const PairConstants& pc, double E, PassWorkers* workers) {
  if (opt.IDSDT == ScatteringForm::Burenkov) return row_with(BurenkovFunction{}, pc, E, workers);
  return row_with(LnsFunction{&opt}, pc, E, workers);
}

std::string cross_section_header(const RUNOPT& opt, const PairConstants& pc, double Zeff, double Aeff) {
  static const FortranFormat fmt_pair(
      "(2F6.1,5X,2F6.1,'    Z1, A1 + Z2,A2  for Zeff,Aeff=',2F6.1,'      (7 lines:comments)')");
  static const FortranFormat fmt_lns(
      "(' LNS  F(t1/2) FUNCTION IS USED.    Lambda=',F6.3,'  m=',F6.3,'  q=',F6.3)");
  static const FortranFormat fmt_burenkov("(' BURENKOV ET AL F(t1/2) FUNCTION IS USED  ')");
  std::string h = fmt_pair({pc.Zm, pc.Am, pc.Zt, pc.At, Zeff, Aeff});
  h += " 1 col: energy\n";
  h += " 2 col: N0 * ( Int[Ed to Tmax] nu(T)sig(T)dt )  (units: 1/cm)\n";
  h += " 3 col: N0 * ( Int[ 0 to Tmax]   T* sig(T)dt )  (units: MeV/cm)\n";
  h += " 4 col: N0 * ( Int[ 0 to Ed  ]   T* sig(T)dt )  (units: MeV/cm)\n";
  h += " 5 col: N0 * ( Int[Ed to Tmax]   T* sig(T)dt )  (units: MeV/cm)\n";
  h += " 6 col:      ( Int[Ed to Tmax]   sig(T)dt    )  (units: barn  )\n";
  if (opt.IDSDT == ScatteringForm::Burenkov) {
    fmt_burenkov.append(h, {});
  } else {
    fmt_lns.append(h, {opt.Lambda, opt.m, opt.q});
  }
  return h;
}

std::string cross_section_record(const CrossSectionRow& row) {
  static const FortranFormat fmt("(6G12.5)");
  std::string s;
  fmt.append(s, {row[0], row[1], row[2], row[3], row[4], row[5]});
  return s;
}

namespace {

// One row to compute: the pair and the energy.
struct RowJob {
  const PairConstants* pc;
  double E;
};

// Computes the rows of the jobs by `threads` threads and hands each to
// consume(j, row) in the calling thread, in the order j = 0, 1, ... . A row
// does not depend on the thread that computed it, so neither does anything
// written from the rows.
//
// A cancelled run leaves by Cancelled before the next row is handed on; the
// threads take no more rows and are joined first.
template <class Consume>
void rows_in_order(const RUNOPT& opt, const std::vector<RowJob>& jobs, unsigned threads, const CancelToken* cancel,
                   Consume&& consume) {
  const std::size_t n = jobs.size();
  const std::size_t workers = std::min<std::size_t>(threads, n);
  if (workers <= 1) {
    for (std::size_t j = 0; j < n; ++j) {
      check_cancel(cancel);
      consume(j, cross_section_row(opt, *jobs[j].pc, jobs[j].E));
    }
    return;
  }
  std::vector<CrossSectionRow> rows(n);
  std::vector<char> done(n, 0);
  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<std::size_t> next{0};

  const auto work = [&] {
    for (;;) {
      if (is_cancelled(cancel)) return;
      const std::size_t j = next.fetch_add(1);
      if (j >= n) return;
      const CrossSectionRow row = cross_section_row(opt, *jobs[j].pc, jobs[j].E);
      {
        std::lock_guard<std::mutex> lock(mutex);
        rows[j] = row;
        done[j] = 1;
      }
      ready.notify_one();
    }
  };
  std::vector<std::thread> pool;
  // Whatever happens in consume, the workers stop taking jobs and are joined
  // before the tables they write to go away.
  struct Joiner {
    std::vector<std::thread>& pool;
    std::atomic<std::size_t>& next;
    std::size_t n;
    ~Joiner() {
      next.store(n);
      for (std::thread& t : pool) t.join();
    }
  } joiner{pool, next, n};
  for (std::size_t t = 0; t < workers; ++t) pool.emplace_back(work);

  for (std::size_t j = 0; j < n; ++j) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      // A cancel is looked at every 50 ms while a row is awaited: the
      // workers that stopped for it will not bring the row.
      while (!ready.wait_for(lock, std::chrono::milliseconds(50), [&] { return done[j] != 0; })) {
        if (is_cancelled(cancel)) break;
      }
    }
    check_cancel(cancel);
    consume(j, rows[j]);
  }
}

// What the run does with the file of one pair.
struct PairPlan {
  PairConstants pc;
  std::string name;
  std::string path;                  // where the file is: the run folder or the table cache
  std::string header;
  bool build = true;                 // write the file anew
  std::string note;                  // the line for inform.txt, if any
  std::vector<std::string> records;  // the existing file, while its rows are compared
  std::vector<std::size_t> picks;    // rows (0-based) to compare with this run's
};

// The first checks of an existing file: it must reach Tlim and its first
// line must name this pair in this effective medium. When they pass, the
// plan lists the rows to compare: the first energy, the first with Tmax above
// Ed, and the last.
void first_checks(const RUNOPT& opt, const std::vector<double>& E, PairPlan& p) {
  InputTextFile in;
  if (!in.open(p.path)) return;  // no file: it is written
  // A table this program wrote has its checksum file beside it, and is
  // taken only as it was written. A table without one (made elsewhere,
  // copied in) goes through the checks of its content alone.
  if (check_checksum_file(p.path, p.name) == ChecksumCheck::differs) {
    p.note = list_directed({" File " + p.name + " does not match its checksum file " + checksum_file_name(p.name) +
                            ": it is written anew"});
    return;
  }
  std::string record;
  while (in.read(record)) p.records.push_back(record);
  in.close();

  // The first number of each record that starts with one; the last of them
  // is the top energy of the table.
  double last = 0.0;
  for (const std::string& r : p.records) {
    double x = 0.0;
    if (read_free(r, {&x})) last = x;
  }
  if (!(last >= 0.9999 * opt.Tlim && last <= 1.0001 * opt.Tlim)) {
    p.note = list_directed({" File " + p.name + " ends below Tlim: it is written anew"});
    p.records.clear();
    return;
  }
  if (p.records[0] != without_line_feed(p.header.substr(0, p.header.find('\n') + 1))) {
    p.note = list_directed(
        {" File " + p.name + " was made for another pair or effective medium (line 1 differs): it is written anew"});
    p.records.clear();
    return;
  }
  if (E.empty()) {  // Tlim below the grid: no row to compare
    p.build = false;
    p.note = list_directed({" File " + p.name + " exists already! Check: OK"});
    return;
  }
  p.picks = {0};
  for (std::size_t k = 0; k < E.size(); ++k) {
    const ReducedEnergy r = reduced_energy(p.pc, E[k]);
    if (r.eps > r.xd) {
      p.picks.push_back(k);
      break;
    }
  }
  p.picks.push_back(E.size() - 1);
  std::sort(p.picks.begin(), p.picks.end());
  p.picks.erase(std::unique(p.picks.begin(), p.picks.end()), p.picks.end());
}

}  // namespace

std::string cross_section_key(const RUNOPT& opt, const PairConstants& pc, double Zeff, double Aeff) {
  std::string key;
  add_key(key, "table", "nuclear cross-sections");
  add_key(key, "Zm", pc.Zm);
  add_key(key, "Am", pc.Am);
  add_key(key, "Zt", pc.Zt);
  add_key(key, "At", pc.At);
  add_key(key, "Zeff", Zeff);
  add_key(key, "Aeff", Aeff);
  add_key(key, "Ed", pc.Ed);
  add_key(key, "n0", pc.n0);
  add_key(key, "IDSDT", opt.IDSDT_READ);
  if (opt.IDSDT == ScatteringForm::LNS) {
    add_key(key, "Lambda", opt.Lambda);
    add_key(key, "m", opt.m);
    add_key(key, "q", opt.q);
  }
  add_key(key, "Tlim", opt.Tlim);
  return key;
}

void VORTA(const RUNOPT& opt, const MATERIAL& mat, SCATTAB& scat, const Workspace& ws, OutputTextFile& inform,
           Console& console, unsigned threads, const CancelToken* cancel) {
  if (threads == 0) threads = usable_cores();
  static const FortranFormat fmt_interaction("(' INTERACTION  ',2F6.1,' +',2F6.1,'    energies:')");
  static const FortranFormat fmt_energy("(1P,G10.2,$)");
  static const FortranFormat fmt_differs(
      "(1X,' File ',A,' differs from this run at E =',1P,E12.5,' MeV (other Ed or density): it is written anew')");
  constexpr std::size_t k_header_records = 8;

  // The grid energies up to Tlim: 853 rows, 1e-6 .. 5199.999999999998 MeV.
  const std::vector<double> TARRAY = TGRID();
  std::vector<double> E;
  for (double e : TARRAY) {
    if (e > opt.Tlim) break;
    E.push_back(e);
  }

  // 1. The pairs, their names and the first checks of existing files. Pairs
  // whose integer charges and masses agree share a name and so a file (the
  // ion and the recoil of one element, for instance): the first of them
  // settles the file, the later ones take it as it stands.
  const int NCOMP = mat.NCOMP;
  scat.SLFILE.resize(NCOMP + 1, NCOMP, "SLFILE");
  scat.SLPATH.resize(NCOMP + 1, NCOMP, "SLPATH");
  std::vector<PairPlan> plans;
  plans.reserve(static_cast<std::size_t>((NCOMP + 1) * NCOMP));
  for (int i = 1; i <= NCOMP + 1; ++i) {
    const double Zm = i == 1 ? mat.Z1 : mat.Z[static_cast<std::size_t>(i - 1)];
    const double Am = i == 1 ? mat.A1 : mat.A[static_cast<std::size_t>(i - 1)];
    for (int c = 1; c <= NCOMP; ++c) {
      PairPlan& p = plans.emplace_back();
      p.pc = pair_constants(opt, mat, Zm, Am, c);
      p.name = SLNAME(Zm, Am, p.pc.Zt, p.pc.At, opt.IDSDT_READ);
      scat.SLFILE(i, c) = p.name;
      const auto first =
          std::find_if(plans.begin(), plans.end() - 1, [&](const PairPlan& q) { return q.name == p.name; });
      if (first != plans.end() - 1) {
        p.build = false;
        p.path = first->path;
        p.note = list_directed({" File " + p.name + " exists already! Check: OK"});
      } else {
        p.path = ws.table_path(p.name, cross_section_key(opt, p.pc, mat.Zeff, mat.Aeff));
      }
      scat.SLPATH(i, c) = p.path;
    }
  }

  // In a cache of tables shared by runs, the folders of this run's tables
  // are this run's until its tables are checked and written: a run that
  // needs one of them at the same time waits, then finds it built.
  std::vector<std::filesystem::path> folders;
  for (const PairPlan& p : plans) {
    if (p.build) folders.push_back(std::filesystem::path(p.path).parent_path());
  }
  const TableLocks locks = ws.lock_tables(folders, console, cancel);
  for (PairPlan& p : plans) {
    if (!p.build) continue;
    p.header = cross_section_header(opt, p.pc, mat.Zeff, mat.Aeff);
    first_checks(opt, E, p);
  }

  // 2. Rows of the existing files against the rows of this run, as printed.
  // The rows to compare are few and of very unequal cost (the row at Tlim,
  // each pair's last, takes almost all of a pair's). They go in rounds: the
  // k-th row of every pair not yet found different, all at once, the long
  // passes of their integrals shared by all the threads, so that a thread
  // whose row is done helps the others. A pair found different at a cheap
  // row is not computed at Tlim, and each pair names the first of its rows,
  // in its order, that differs. A row does not depend on the threads that
  // computed it. A cancel leaves between two rounds, or within one.
  {
    struct CheckedRow {
      PairPlan* p;
      std::size_t k;
      CrossSectionRow row{};
    };
    PassWorkers workers(threads);
    for (std::size_t round = 0;; ++round) {
      std::vector<CheckedRow> rows;
      for (PairPlan& p : plans) {
        if (p.note.empty() && round < p.picks.size()) rows.push_back({&p, p.picks[round]});
      }
      if (rows.empty()) break;
      workers.for_each(rows.size(), [&](std::size_t j) {
        check_cancel(cancel);
        rows[j].row = cross_section_row(opt, rows[j].p->pc, E[rows[j].k], &workers);
      });
      check_cancel(cancel);
      for (const CheckedRow& c : rows) {
        PairPlan& p = *c.p;
        const std::size_t r = k_header_records + c.k;
        if (r >= p.records.size() || p.records[r] != without_line_feed(cross_section_record(c.row))) {
          p.note = fmt_differs({p.name, c.row[0]});
        }
      }
    }
    for (PairPlan& p : plans) {
      if (p.picks.empty()) continue;
      if (p.note.empty()) {
        p.build = false;
        p.note = list_directed({" File " + p.name + " exists already! Check: OK"});
      }
      p.records.clear();
    }
  }
  for (const PairPlan& p : plans) inform.write(p.note);

  // 3. The files to write: all their rows in one stream of jobs, so that the
  // threads pass from one file to the next without waiting; the rows are
  // written, and shown on the screen, in order.
  std::vector<const PairPlan*> builds;
  for (const PairPlan& p : plans) {
    if (p.build) builds.push_back(&p);
  }
  if (builds.empty()) return;
  // Each table is written under a temporary name and takes its own when it
  // is complete; then its checksum file is written beside it.
  OutputTextFile out;
  const auto open_table = [&out](const PairPlan& p) {
    if (!out.open_staged(p.path, p.name)) unwritable_file(p.name, out.open_error());
  };
  const auto close_table = [&out] {
    const std::string name = out.name(), path = out.path();
    const Cksum sum = out.written();
    out.close();
    write_checksum_file(path, name, sum);
  };
  if (E.empty()) {  // Tlim below the grid: the header alone
    for (const PairPlan* p : builds) {
      open_table(*p);
      out.write(p->header);
      close_table();
    }
    return;
  }
  std::vector<RowJob> jobs;
  for (const PairPlan* p : builds) {
    for (double e : E) jobs.push_back({&p->pc, e});
  }
  const std::size_t nrow = E.size();
  bool high = false;
  std::string text;
  rows_in_order(opt, jobs, threads, cancel, [&](std::size_t n, const CrossSectionRow& row) {
    const PairPlan& p = *builds[n / nrow];
    const std::size_t k = n % nrow;
    if (k == 0) {
      open_table(p);
      out.write(p.header);
      console.line("");
      console.line(opt.IDSDT == ScatteringForm::Burenkov ? "            Burenkov F(t1/2) function" : "            LNS F(t1/2) function");
      console.line("");
      console.records(fmt_interaction({p.pc.Zm, p.pc.Am, p.pc.Zt, p.pc.At}));
      high = false;
    }
    if (E[k] <= 0.1) {
      console.progress(".");
    } else {
      if (!high) {
        console.line("");
        console.line("low energies were treated.");
        high = true;
      }
      text.clear();
      fmt_energy.append(text, {E[k]});
      console.progress(text);
    }
    out.write(cross_section_record(row));
    if (k + 1 == nrow) close_table();
  });
  // End the progress line of the last table.
  console.line("");
}

}  // namespace orba
