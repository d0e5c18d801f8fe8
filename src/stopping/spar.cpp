#include "stopping/spar.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <filesystem>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/cancel.h"
#include "common/cores.h"
#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/pass_workers.h"
#include "common/physics_constants.h"
#include "common/report_file.h"
#include "common/sp.h"
#include "common/table_cache.h"
#include "common/text_file.h"
#include "common/workspace.h"
#include "stopping/energy_grid.h"
#include "stopping/shell_correction.h"
#include "stopping/stopping_tables.h"

namespace orba {

namespace {

int whole(double v) { return fint(v + 0.001); }

}  // namespace

SparTarget spar_target(const MATERIAL& mat) {
  SparTarget t;
  t.NCOMP = mat.NCOMP;
  double sum_czlnI = 0.0, sum_cz = 0.0;
  bool one_element = true;
  for (int i = 1; i <= mat.NCOMP; ++i) {
    t.c[i] = mat.c[i];
    t.A[i] = mat.A[i];
    t.code[i] = 1000 * whole(mat.Z[i]) + whole(mat.A[i]);
    sum_czlnI += mat.c[i] * mat.Z[i] * std::log(mat.Imean[i]);
    sum_cz += mat.c[i] * mat.Z[i];
    if (whole(mat.Z[i]) != whole(mat.Z[1])) one_element = false;
  }
  t.Zsum = sum_cz;
  t.lnI = sum_czlnI / sum_cz;
  t.Ibar = std::pow(sp(2.7182817F), sum_czlnI / mat.Zeff) * 1e6;
  t.n = mat.n0 / 1e24;
  t.JJ = one_element ? 2 : 4;
  t.density = mat.density;
  t.Zeff = mat.Zeff;
  t.Aeff = mat.Aeff;
  t.n0 = mat.n0;
  return t;
}

SparSpecies spar_species(const MATERIAL& mat, int s) {
  SparSpecies sp;
  sp.Z = mat.Zs(s);
  sp.A = mat.As(s);
  sp.M = k_amu_mev_spar * sp.A;
  sp.Z2 = sp.Z * sp.Z;
  return sp;
}

Dedx0Result DEDX0(double E, double M, double Z, double Zsum, double n, const std::array<double, MAXCOMP + 1>& c,
                  const std::array<double, MAXCOMP + 1>& A, const std::array<int, MAXCOMP + 1>& code, int NCOMP) {
  if (E == 0.0) return {1e-30, 0.0};
  const double mp = M / k_proton_mass_mev;   // mass in proton masses
  if (E > 8.0 * mp) fatal_stop_at_once({" energy too large in DEDX0 "});

  const double gamma = E / M + 1.0;
  const double beta2 = (gamma * gamma - 1.0) / (gamma * gamma);
  const double beta = std::sqrt(beta2);

  // Below the velocity floor the stopping is that of the floor velocity
  // scaled by sqrt(E/E_floor): it grows as the velocity.
  const double beta_f = 0.0046 * std::pow(Z, 1.0 / 3.0);
  double beta_e = beta, beta_e2 = beta2, F = 1.0;
  if (beta_f > beta) {
    beta_e = beta_f;
    beta_e2 = beta_f * beta_f;
    F = std::sqrt(E / (M * (1.0 / std::sqrt(1.0 - beta_f * beta_f) - 1.0)));
  }

  // Stopping number as a fit in X = ln(beta^2 / (beta_0^2 Zsum)), a low-Z
  // and a high-Z form blended between Zsum = 3.34 and 12.95:
  //   ln L_low = sum_j a_j X^j (j = 0..7),  ln L_high = sum_j b_j X^j (j = 0..4).
  // The coefficients are the fits of the SPAR stopping code (Armstrong and
  // Chandler, Oak Ridge, 1973), digits as that code carries them; they are
  // dimensionless and reach the printed stopping tables.
  const double X = std::log(beta_e2 / (k_fine_structure_sq * Zsum));
  static constexpr double a_low_Z[8] = {0.3743715,   0.5266586,    -0.06837103, -0.004457574,
                                        0.001837873, 0.0001219912, -2.23276e-05, -1.819954e-06};
  static constexpr double b_high_Z[5] = {0.4844536, 0.4763953, -0.0563392, 0.001143478, 0.0004774248};
  double sum_a = 0.0, sum_b = 0.0, Xj = 1.0;
  for (int j = 0; j < 8; ++j) {
    sum_a += a_low_Z[j] * Xj;
    if (j < 5) sum_b += b_high_Z[j] * Xj;
    Xj *= X;
  }
  const double L_low = std::exp(sum_a);
  const double L_high = std::exp(sum_b);
  double L;
  if (Zsum <= 3.34) {
    L = L_low;
  } else if (Zsum > 12.95) {
    L = L_high;
  } else {
    L = L_low + (Zsum - 3.34) / (12.95 - 3.34) * (L_high - L_low);
  }

  const double Z2 = Z * Z;
  double Se = Z2 * F * k_bethe_K_per_1e24 * Zsum * n * L / beta_e2;
  const double Z23 = std::pow(Z, 2.0 / 3.0);
  if (beta >= 0.07 * Z23) return {std::max(Se, 1e-30), 0.0};

  // Slow heavy ion: effective charge, and the nuclear stopping on each
  // component in the reduced energy epsilon of the pair. The effective-charge
  // factor 1 - exp(-125 beta Z^(-2/3)), the reduced-energy and length factors
  // (32550, 1.96e-4) and the two branches of the reduced nuclear stopping
  // (eps > 4 and below) are those of the SPAR code, digits as it has them.
  const double screen = 1.0 - std::exp(-125.0 * beta_e / Z23);
  Se = Se * (screen * screen);
  double Sn0 = 0.0;
  for (int i = 1; i <= NCOMP; ++i) {
    const double Zi = code[i] / 1000;
    const double Q = std::sqrt(std::pow(Zi, 0.6666666666666666) + std::pow(Z, 0.6666666666666666));
    const double eps = 32550.0 * A[i] * E / (Z * Zi * (mp + A[i]) * Q);
    if (eps > 1000.0) continue;
    const double K = 1.96e-4 * A[i] * (mp + A[i]) * Q / (Z * Zi * mp);
    const double sn = eps > 4.0 ? 0.5455 * std::log(eps) / (eps * (1.0 - 0.9988 * std::pow(eps, -1.5391)))
                                : 4.46426 * std::sqrt(eps) * std::exp(-2.542 * std::pow(eps, 0.277));
    Sn0 += A[i] * n * c[i] / k_avogadro_spar * sn / K;
  }
  return {std::max(Se + Sn0, 1e-30), Sn0};
}

Dedx1Result DEDX1(double e_prot, double M, double Zsum, double n, double lnI, const std::array<double, MAXCOMP + 1>& c,
                  const std::array<int, MAXCOMP + 1>& code, int NCOMP, int JJ, DiagnosticsChannel& diag) {
  if (e_prot < 1.3) fatal_stop_at_once({" e_prot.lt.eone in DEDX1 "});
  if (JJ % 2 != 0) throw std::invalid_argument("DEDX1: only condensed media (JJ even) are provided");

  const double tau = e_prot / k_proton_mass_mev;
  const double beta2 = tau * (2.0 + tau) / ((1.0 + tau) * (1.0 + tau));
  const double q = k_two_electron_mass_mev * beta2 / (1.0 - beta2);   // 2 m c^2 beta^2 gamma^2
  const double r = k_electron_mass_mev / M;
  const double Tmax = q / ((2.0 * (1.0 + tau) + r) * r + 1.0);
  const double L0 = std::log(q * Tmax) - 2.0 * (beta2 + lnI);

  // Density effect (Sternheimer and Peierls, condensed media).
  const double I_eV = std::exp(lnI) * 1e6;
  const double Cbar_d = 1.0 - std::log(k_plasma_energy_sq_per_1e24 * Zsum * n) + 2.0 * lnI;
  const double x1 = I_eV >= 100.0 ? 3.0 : 2.0;
  const double x0 = std::max(0.2, 0.326 * Cbar_d - 0.5 * x1);
  const double X = 0.21714724029092344 * std::log(beta2 / (1.0 - beta2));   // log10(beta gamma)
  double delta = 0.0;
  if (X > x0) {
    const double f = (x1 - std::min(X, x1)) / (x1 - x0);
    delta = std::max(0.0, 4.6051702 * X - Cbar_d + (Cbar_d - 4.6051702 * x0) * (f * f * f));
  }

  // Shell correction per electron of the target.
  double sum_cC = 0.0, sum_cZ = 0.0;
  for (int i = 1; i <= NCOMP; ++i) {
    const int Zi = code[i] / 1000;
    sum_cC += c[i] * shellj(Zi, e_prot, SHELL_SELECT_DEFAULT, 0, diag);
    sum_cZ += c[i] * Zi;
  }
  const double Cbar = sum_cC / sum_cZ;

  const double K = n * k_bethe_half_K_molar / k_avogadro_spar;   // 2 pi r_e^2 m c^2 per 1e24 atoms
  Dedx1Result res;
  res.S = K * Zsum * (k_pi_alpha * std::sqrt(beta2) + L0 - delta - 2.0 * Cbar) / beta2;
  res.density_term = K * delta * Zsum / beta2;
  return res;
}

SparStopping spar_stopping(const SparTarget& t, const SparSpecies& sp, double E, SparBranches& branches,
                           DiagnosticsChannel& diag) {
  const double e_prot = k_proton_mass_mev * E / sp.M;
  if (e_prot > E_PROT_LOW) {
    branches.S_high = sp.Z2 * DEDX1(e_prot, sp.M, t.Zsum, t.n, t.lnI, t.c, t.code, t.NCOMP, t.JJ, diag).S;
  }
  if (e_prot < E_PROT_HIGH) {
    const Dedx0Result low = DEDX0(E, sp.M, sp.Z, t.Zsum, t.n, t.c, t.A, t.code, t.NCOMP);
    branches.S_low = low.S;
    branches.Sn0 = low.Sn0;
  }
  const double w = std::clamp((e_prot - E_PROT_LOW) / (E_PROT_HIGH - E_PROT_LOW), 0.0, 1.0);
  SparStopping out;
  out.STG = w * branches.S_high + (1.0 - w) * branches.S_low;
  out.SNG = (1.0 - w) * branches.Sn0;   // the Bethe branch carries no nuclear stopping
  return out;
}

void check_spar_target(const RUNOPT& opt, const MATERIAL& mat) {
  if (opt.DEDX_MODE == StoppingSource::SRIM) return;
  // Gases are refused. The threshold is the single-precision 0.01, and the
  // density is compared at that precision too, so that an input of 0.01
  // g/cm3 (whose single-precision value is the threshold) is refused.
  if (static_cast<float>(mat.density) <= 0.01F) {
    fatal_stop({"", " Gaseous target is not allowed ! ", std::string(20, ' ') + "Change subr DEDXSPAR  !!"},
               "                        press any key...");
  }
}

std::string spar_key(const MATERIAL& mat, int s, int NMAX) {
  std::string key;
  add_key(key, "table", "SPAR stopping");
  add_key(key, "Z", mat.Zs(s));
  add_key(key, "A", mat.As(s));
  add_key(key, "density", mat.density);
  add_key(key, "NCOMP", mat.NCOMP);
  for (int i = 1; i <= mat.NCOMP; ++i) {
    const std::string n = std::to_string(i);
    add_key(key, "Z" + n, mat.Z[static_cast<std::size_t>(i)]);
    add_key(key, "A" + n, mat.A[static_cast<std::size_t>(i)]);
    add_key(key, "c" + n, mat.c[static_cast<std::size_t>(i)]);
    add_key(key, "I" + n, mat.Imean[static_cast<std::size_t>(i)]);
  }
  add_key(key, "NMAX", NMAX);
  return key;
}

namespace {

// The branches as the loop over the grid leaves them before point k0 of
// species sp, where they matter (a branch not evaluated at k0 has weight 0
// there, and the value it kept is that of its last point): the high branch
// is evaluated on a run of points up to the end of the grid, so before one
// that does not evaluate it none did; the low branch on a run from the
// start, so the value it kept is that of the last point of the run.
SparBranches spar_branches_before(const SparTarget& t, const SparSpecies& sp, int k0) {
  SparBranches b;
  const auto e_prot = [&](int k) { return k_proton_mass_mev * EGRID(k) / sp.M; };
  if (k0 <= 1 || e_prot(k0) < E_PROT_HIGH) return b;
  for (int k = k0 - 1; k >= 1; --k) {
    if (e_prot(k) < E_PROT_HIGH) {
      const Dedx0Result low = DEDX0(EGRID(k), sp.M, sp.Z, t.Zsum, t.n, t.c, t.A, t.code, t.NCOMP);
      b.S_low = low.S;
      b.Sn0 = low.Sn0;
      break;
    }
  }
  return b;
}

// The grid points of a species in pieces of this many, each piece on one
// thread with its own notes to the diagnostics channel.
constexpr int k_spar_piece = 128;

struct SparPiece {
  int s = 0, k0 = 0, k1 = 0;   // species, points k0..k1
  DiagnosticsChannel notes;    // kept in memory, written in order
  std::string rows;            // the file's rows of its points
  std::exception_ptr failure;
};

}  // namespace

void DEDXSPAR(const RUNOPT& opt, const MATERIAL& mat, STOPTAB& stop, const Workspace& ws, Console& console,
              const CancelToken* cancel, unsigned threads) {
  if (opt.DEDX_MODE == StoppingSource::SRIM) return;
  check_spar_target(opt, mat);

  size_stopping_tables(opt, mat, stop);
  const SparTarget t = spar_target(mat);
  DiagnosticsChannel diag(SPAR_DIAGNOSTICS_FILE, ws.path(SPAR_DIAGNOSTICS_FILE));

  // Where each species' table goes: the run folder, or the folder of its
  // parameters in a table cache, which is this run's while it writes there.
  std::vector<std::string> paths;
  std::vector<std::filesystem::path> folders;
  for (int s = 1; s <= mat.NCOMP + 1; ++s) {
    const SparSpecies sp = spar_species(mat, s);
    paths.push_back(ws.table_path(spar_file_name(sp.Z, sp.A), spar_key(mat, s, stop.NMAX)));
    if (ws.has_table_cache()) folders.push_back(std::filesystem::path(paths.back()).parent_path());
  }
  const TableLocks locks = ws.lock_tables(folders, console, cancel);

  static const FortranFormat fmt_projectile("(' projectile ',F6.1,F8.2,'       IK =',I3)");
  static const FortranFormat fmt_medium("(' medium     ',F6.1,F8.2,'    condensed   JJ =',I2)");
  static const FortranFormat fmt_density("(' density =',F8.3,' g/cm3     n0 =',1P,D12.5,' cm-3')");
  static const FortranFormat fmt_ioniz("(' mean ioniz pot = ',F8.2,' eV')");
  static const FortranFormat fmt_row("(1P,D12.5,D14.5,D14.5,D17.5)");

  // The stopping of every species at every grid point, in pieces on the
  // threads: each point is a function of its energy alone (and of the
  // branches the point before leaves, which each piece starts from), so
  // the values are those of one loop over the points.
  check_cancel(cancel);
  PassWorkers workers(threads == 0 ? usable_cores() : threads);
  std::deque<SparPiece> pieces;   // the pieces stay where they are made
  for (int s = 1; s <= mat.NCOMP + 1; ++s) {
    for (int k0 = 1; k0 <= stop.NMAX; k0 += k_spar_piece) {
      SparPiece& piece = pieces.emplace_back();
      piece.s = s;
      piece.k0 = k0;
      piece.k1 = std::min(stop.NMAX, k0 + k_spar_piece - 1);
    }
  }
  // Every piece runs, even after a stop in another: what the one loop wrote
  // before its stop (the files of the species before, the notes) is then
  // written as it would have been.
  workers.for_each(pieces.size(), [&](std::size_t i) {
    SparPiece& piece = pieces[i];
    try {
      const SparSpecies sp = spar_species(mat, piece.s);
      SparBranches branches = spar_branches_before(t, sp, piece.k0);
      for (int k = piece.k0; k <= piece.k1; ++k) {
        const SparStopping v = spar_stopping(t, sp, EGRID(k), branches, piece.notes);
        stop.STG(piece.s, k) = v.STG;
        stop.SNG(piece.s, k) = v.SNG;
      }
    } catch (...) {
      piece.failure = std::current_exception();
    }
  });

  const double per_mg = 1000.0 * mat.density;   // MeV/cm to MeV/(mg/cm2)
  const auto pass_notes = [&](const SparPiece& piece) {
    if (!piece.notes.text().empty()) diag.write(piece.notes.text());   // the file is made for a note only
  };
  std::size_t at = 0;
  for (int s = 1; s <= mat.NCOMP + 1; ++s) {
    check_cancel(cancel);
    const std::size_t first = at;
    // The notes and the first stop of the species' points, in their order.
    for (; at < pieces.size() && pieces[at].s == s; ++at) {
      pass_notes(pieces[at]);
      if (pieces[at].failure) std::rethrow_exception(pieces[at].failure);
    }
    // Path length by the trapezoidal rule in 1/S, in order.
    double inv_prev = 0.0;
    for (int k = 1; k <= stop.NMAX; ++k) {
      const double S = stop.STG(s, k);
      const double inv = S == 0.0 ? 0.0 : 1.0 / S;
      stop.RNG(s, k) = k == 1 ? 0.0 : stop.RNG(s, k - 1) + 0.5 * (EGRID(k) - EGRID(k - 1)) * (inv + inv_prev);
      inv_prev = inv;
    }
    workers.for_each(at - first, [&](std::size_t i) {
      SparPiece& piece = pieces[first + i];
      for (int k = piece.k0; k <= piece.k1; ++k) {
        const double S = stop.STG(s, k), Sn = stop.SNG(s, k);
        fmt_row.append(piece.rows, {EGRID(k), (S - Sn) / per_mg, Sn / per_mg, stop.RNG(s, k)});
      }
    });

    const SparSpecies sp = spar_species(mat, s);
    const std::string name = spar_file_name(sp.Z, sp.A), &path = paths[static_cast<std::size_t>(s - 1)];
    OutputTextFile file;
    if (!ws.has_table_cache()) {
      open_report_file(file, ws, name);
    } else if (!file.open_staged(path, name)) {
      unwritable_file(name, file.open_error());
    }

    std::string text = " Stopping power from SPAR (Armstrong, Chandler)\n";
    fmt_projectile.append(text, {sp.Z, sp.A, s});
    fmt_medium.append(text, {t.Zeff, t.Aeff, t.JJ});
    fmt_density.append(text, {t.density, t.n0});
    fmt_ioniz.append(text, {t.Ibar});
    text += "\n units  E [MeV],  dE/dx [MeV/mg/cm2],  R [cm] \n";
    text += "\n     E        dE/dx(electr)  dE/dx(nucl)       R (total) \n";
    text += std::string(61, '-') + "\n";
    for (std::size_t i = first; i < at; ++i) text += pieces[i].rows;
    file.write(text);
    file.close();
  }
  diag.close();
}

}  // namespace orba
