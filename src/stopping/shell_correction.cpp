#include "stopping/shell_correction.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/fatal.h"
#include "common/fortran_format.h"
#include "common/physics_constants.h"
#include "stopping/shell_tables.h"

namespace orba {

namespace sd = shell_data;

// ---------------------------------------------------------------------------
// Diagnostics channel

void DiagnosticsChannel::write(std::string_view records) {
  text_.append(records);
  if (file_name_.empty()) return;
  if (!file_.is_open() && !file_.open(path_, file_name_)) {
    unwritable_file(file_name_, file_.open_error());
  }
  file_.write(records);
}

// ---------------------------------------------------------------------------
// Table lookup

double alin(double x, int n, const double* X, const double* Y, Lookup lookup, Interval& at,
            DiagnosticsChannel& diag) {
  if (n < 2) {
    diag.write("0function alin error.  table length less than 2.\n");
    return 0.0;
  }
  int i = at.i;
  if (lookup == Lookup::search || i < 1 || i > n - 1) {
    // Bisection for the interval [X(i), X(i+1)] that holds x, or the end
    // interval on the side where x lies outside the table.
    const bool ascending = X[n - 1] >= X[0];
    int lo = 1, hi = n;
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      if (ascending ? x >= X[mid - 1] : x <= X[mid - 1]) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    i = lo;
    at.i = i;
  }
  const double x1 = X[i - 1], x2 = X[i];
  if (x1 == x2) {
    static const FortranFormat fmt(
        "('0function alin error.  ','independent variable array is bi-valued at i =',I5,'.')");
    diag.write(fmt({i}));
    return 0.0;
  }
  const double y1 = Y[i - 1], y2 = Y[i];
  return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

namespace {

// Lower point of the interval of x: the first point from the second on that
// is not below x closes it; past the end, the last interval.
int forward_interval(double x, int n, const double* X) {
  int k = 2;
  while (k < n && x > X[k - 1]) ++k;
  return k - 1;
}

void alin3d_error(int number, int nx, int ny, double x, double y, DiagnosticsChannel& diag) {
  static const FortranFormat fmt_number("(' function alin3d error.  error number ',I1,'.')");
  static const FortranFormat fmt_sizes("(' nx =',I5,' ny =',I5,' xo =',1P,E13.5,' yo =',E13.5)");
  std::string text = fmt_number({number});
  text += " 1 - length of x- or y-arrays (or both) less than 2.\n";
  text += " 2 - duplicate values in the x-array.\n";
  text += " 3 - duplicate values in the y-array.\n";
  fmt_sizes.append(text, {nx, ny, x, y});
  diag.write(text);
}

}  // namespace

double alin3d(double x, double y, int nx, int ny, const double* X, const double* Y, const double* V,
              Lookup lookup, Interval2& at, DiagnosticsChannel& diag) {
  if (nx < 2 || ny < 2) {
    alin3d_error(1, nx, ny, x, y, diag);
    return 0.0;
  }
  int i = at.i, j = at.j;
  if (lookup == Lookup::search || i < 1 || i > nx - 1 || j < 1 || j > ny - 1) {
    i = forward_interval(x, nx, X);
    j = forward_interval(y, ny, Y);
    at.i = i;
    at.j = j;
  }
  if (X[i - 1] == X[i]) {
    alin3d_error(2, nx, ny, x, y, diag);
    return 0.0;
  }
  if (Y[j - 1] == Y[j]) {
    alin3d_error(3, nx, ny, x, y, diag);
    return 0.0;
  }
  const double tx = (x - X[i - 1]) / (X[i] - X[i - 1]);
  const double ty = (y - Y[j - 1]) / (Y[j] - Y[j - 1]);
  auto v = [&](int a, int b) { return V[(b - 1) * nx + (a - 1)]; };
  const double lower = v(i, j) + tx * (v(i + 1, j) - v(i, j));
  const double upper = v(i, j + 1) + tx * (v(i + 1, j + 1) - v(i, j + 1));
  return lower + ty * (upper - lower);
}

// ---------------------------------------------------------------------------
// Reduced energy

double eta(double beta2, double Z2, double s) {
  // m c^2 (eV) b^2 g^2 / (2 R (Z2 - s)^2): the kinetic energy of an electron
  // moving with the proton, in units of the shell's hydrogenic energy.
  const double Zs = Z2 - s;
  const double value = k_electron_mass_ev_shell * beta2 / (2.0 * k_shell_rydberg_ev * (1.0 - beta2) * (Zs * Zs));
  if (!(value > 0.0)) fatal_stop_at_once({"eta is le zero in function eta"});
  return value;
}

// ---------------------------------------------------------------------------
// The members

namespace {

template <int N>
std::array<double, N> logs_of(const double (&v)[N]) {
  std::array<double, N> out{};
  for (int k = 0; k < N; ++k) out[k] = std::log(v[k]);
  return out;
}

// The tables are interpolated linearly in theta (or W) and in ln eta, the
// variable in which the corrections vary smoothly at small eta.
const std::array<double, sd::K_NETA>& k_log_eta() {
  static const auto v = logs_of(sd::K_ETA);
  return v;
}
const std::array<double, sd::L_NETA>& l_log_eta() {
  static const auto v = logs_of(sd::L_ETA);
  return v;
}
const std::array<double, sd::M_NETA>& m_log_eta() {
  static const auto v = logs_of(sd::M_ETA);
  return v;
}

double clamp_to(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

double shell_K_walske(double theta_K, double eta_K, DiagnosticsChannel& diag) {
  if (eta_K < sd::K_ETA[0]) return 0.0;
  if (eta_K > sd::K_ETA[sd::K_NETA - 1]) {
    // Walske 1952, eq. (19) with his further -45/eta^3.
    const double th = clamp_to(theta_K, sd::KW_THETA[0], sd::KW_THETA[sd::KW_NTHETA - 1]);
    Interval at;
    const double U = alin(th, sd::KW_NTHETA, sd::KW_THETA, sd::KW_U, Lookup::search, at, diag);
    const double V = alin(th, sd::KW_NTHETA, sd::KW_THETA, sd::KW_V, Lookup::old, at, diag);
    return U / eta_K + V / (eta_K * eta_K) - sd::KW_W3 / (eta_K * eta_K * eta_K);
  }
  // C_K = S_K ln eta + T_K - B_K.
  const double th = clamp_to(theta_K, sd::K_THETA[0], sd::K_THETA[sd::K_NTHETA - 1]);
  const double le = std::log(eta_K);
  Interval at;
  const double S = alin(th, sd::K_NTHETA, sd::K_THETA, sd::K_S, Lookup::search, at, diag);
  const double T = alin(th, sd::K_NTHETA, sd::K_THETA, sd::K_T, Lookup::old, at, diag);
  Interval2 at2;
  const double B = alin3d(th, le, sd::K_NTHETA, sd::K_NETA, sd::K_THETA, k_log_eta().data(), sd::K_B,
                          Lookup::search, at2, diag);
  return S * le + T - B;
}

namespace {

enum class LPart { I, II };

double shell_L_part(LPart part, double theta_L, double eta_L, DiagnosticsChannel& diag) {
  if (eta_L < sd::L_ETA[0]) return 0.0;
  const double th = clamp_to(theta_L, sd::L_THETA[0], sd::L_THETA[sd::L_NTHETA - 1]);
  Interval at;
  const double S = alin(th, sd::L_NTHETA, sd::L_THETA, sd::L_S, Lookup::search, at, diag);
  const double T = alin(th, sd::L_NTHETA, sd::L_THETA, sd::L_T, Lookup::old, at, diag);
  const double U = alin(th, sd::L_NTHETA, sd::L_THETA, sd::L_U, Lookup::old, at, diag);
  // Stopping numbers of the two parts on the last row (eta_L = 5).
  constexpr int last = sd::L_NETA - 1;
  const double eta_last = sd::L_ETA[last];
  const double BI_last = alin(th, sd::L_NTHETA, sd::L_THETA, sd::L_BI + last * sd::L_NTHETA, Lookup::old, at, diag);
  const double BII_last =
      alin(th, sd::L_NTHETA, sd::L_THETA, sd::L_BII + last * sd::L_NTHETA, Lookup::old, at, diag);
  const double share_I = BI_last / (BI_last + 3.0 * BII_last);
  const double share = part == LPart::I ? share_I : 1.0 - share_I;

  if (eta_L > eta_last) {
    // C_L = U_L/eta + V_L/eta^2, V_L continuous with the table at eta_L = 5.
    const double C_last = S * std::log(eta_last) + T - (BI_last + 3.0 * BII_last);
    const double V = (C_last - U / eta_last) * (eta_last * eta_last);
    return share * (U / eta_L + V / (eta_L * eta_L));
  }
  const double le = std::log(eta_L);
  Interval2 at2;
  const double B = part == LPart::I
                       ? alin3d(th, le, sd::L_NTHETA, sd::L_NETA, sd::L_THETA, l_log_eta().data(), sd::L_BI,
                                Lookup::search, at2, diag)
                       : 3.0 * alin3d(th, le, sd::L_NTHETA, sd::L_NETA, sd::L_THETA, l_log_eta().data(),
                                      sd::L_BII, Lookup::search, at2, diag);
  return share * (S * le + T) - B;
}

}  // namespace

double shell_LI_bichsel(double theta_L, double eta_L, DiagnosticsChannel& diag) {
  return shell_L_part(LPart::I, theta_L, eta_L, diag);
}

double shell_LII_bichsel(double theta_L, double eta_L, DiagnosticsChannel& diag) {
  return shell_L_part(LPart::II, theta_L, eta_L, diag);
}

double shell_M_bichsel(MSubshell l, double W, double eta_l, DiagnosticsChannel& diag) {
  int nw = 0, neta = 0;
  const double *Wt = nullptr, *C = nullptr, *Ut = nullptr;
  double V = 0.0;
  switch (l) {
    case MSubshell::s3:
      nw = sd::M3S_NW, neta = sd::M_NETA, Wt = sd::M3S_W, C = sd::M3S_C, Ut = sd::M3S_U, V = sd::M3S_V;
      break;
    case MSubshell::p3:
      nw = sd::M3P_NW, neta = sd::M_NETA, Wt = sd::M3P_W, C = sd::M3P_C, Ut = sd::M3P_U, V = sd::M3P_V;
      break;
    case MSubshell::d3:
      nw = sd::M3D_NW, neta = sd::M3D_NETA, Wt = sd::M3D_W, C = sd::M3D_C, Ut = sd::M3D_U, V = sd::M3D_V;
      break;
  }
  if (eta_l < sd::M_ETA[0]) return 0.0;
  const double w = clamp_to(W, Wt[0], Wt[nw - 1]);
  if (eta_l > sd::M_ETA[neta - 1]) {
    Interval at;
    const double U = alin(w, nw, Wt, Ut, Lookup::search, at, diag);
    return U / eta_l + V / (eta_l * eta_l);
  }
  Interval2 at2;
  return alin3d(w, std::log(eta_l), nw, neta, Wt, m_log_eta().data(), C, Lookup::search, at2, diag);
}

// ---------------------------------------------------------------------------
// Ground configurations

std::array<int, ORBITALS> ground_configuration(int Z) {
  // Filling order of the subshells (Madelung's n + l rule) and capacities.
  static constexpr Orbital order[ORBITALS] = {o1s, o2s, o2p, o3s, o3p, o4s, o3d, o4p, o5s,
                                              o4d, o5p, o6s, o4f, o5d, o6p, o7s, o5f, o6d};
  static constexpr int capacity[ORBITALS] = {2, 2, 6, 2, 6, 10, 2, 6, 10, 14, 2, 6, 10, 14, 2, 6, 10, 2};
  std::array<int, ORBITALS> n{};
  int left = Z;
  for (Orbital o : order) {
    const int put = std::min(left, capacity[o]);
    n[o] = put;
    left -= put;
  }
  // The ground states that differ from the rule (NIST Atomic Spectra
  // Database): the occupations of the two subshells concerned.
  struct Exception {
    int Z;
    Orbital a;
    int na;
    Orbital b;
    int nb;
  };
  static constexpr Exception exceptions[] = {
      {24, o3d, 5, o4s, 1},  {29, o3d, 10, o4s, 1}, {41, o4d, 4, o5s, 1},  {42, o4d, 5, o5s, 1},
      {44, o4d, 7, o5s, 1},  {45, o4d, 8, o5s, 1},  {46, o4d, 10, o5s, 0}, {47, o4d, 10, o5s, 1},
      {57, o4f, 0, o5d, 1},  {58, o4f, 1, o5d, 1},  {64, o4f, 7, o5d, 1},  {78, o5d, 9, o6s, 1},
      {79, o5d, 10, o6s, 1}, {89, o5f, 0, o6d, 1},  {90, o5f, 0, o6d, 2},  {91, o5f, 2, o6d, 1},
      {92, o5f, 3, o6d, 1},
  };
  for (const Exception& e : exceptions) {
    if (e.Z == Z) {
      n[e.a] = e.na;
      n[e.b] = e.nb;
    }
  }
  return n;
}

// ---------------------------------------------------------------------------
// The element's parameters

namespace {

// Binding energy (eV) of level M_I..M_V (k = 0..4) or N_I..N_V (k = 5..9) of
// element Z = 11..82. A level left unlisted in an element whose neighbours
// both list it (Kr M_I; Xe M_I, M_IV, N_I, N_IV, N_V; Tc M_I, N_I, N_IV,
// N_V; Pm M_I, N_I) is given their mean; valence levels that are not listed
// stay 0.
double level_energy(int Z, int k) {
  auto listed = [k](int z) -> double {
    if (z < sd::BINDING_ZMIN || z > sd::BINDING_ZMAX) return 0.0;
    const sd::LevelEnergies& e = sd::BINDING[z - sd::BINDING_ZMIN];
    return k < 5 ? e.M[k] : e.N[k - 5];
  };
  const double J = listed(Z);
  if (J > 0.0) return J;
  const double below = listed(Z - 1), above = listed(Z + 1);
  return below > 0.0 && above > 0.0 ? 0.5 * (below + above) : 0.0;
}

// Screening of the M subshells, Z - d = 3 zeta, from the anchor elements:
// linear in Z between them, held constant outside.
struct MScreening {
  double d_3s, d_3p, d_3d;
};

MScreening m_screening(int Z) {
  struct Series {
    std::array<double, sd::ZETA_N + sd::EPS_N> Z{}, d{};
    int n = 0;
  };
  static const std::array<Series, 3> series = [] {
    struct Anchor {
      int Z;
      std::array<double, 3> d;   // 0 marks an empty subshell
    };
    std::array<Anchor, sd::ZETA_N + sd::EPS_N> all{};
    int count = 0;
    for (const sd::ZetaRow& r : sd::CLEMENTI_ZETA) {
      Anchor a{r.Z, {}};
      const double zeta[3] = {r.zeta_3s, r.zeta_3p, r.zeta_3d};
      for (int l = 0; l < 3; ++l) a.d[l] = zeta[l] > 0.0 ? r.Z - 3.0 * zeta[l] : 0.0;
      all[count++] = a;
    }
    for (const sd::EpsRow& r : sd::BICHSEL_EPS) {
      Anchor a{r.Z, {}};
      const double eps[3] = {r.eps_3s, r.eps_3p, r.eps_3d};
      for (int l = 0; l < 3; ++l) a.d[l] = r.Z - std::sqrt(eps[l] * 1000.0 / sd::RYDBERG_EV);
      all[count++] = a;
    }
    std::sort(all.begin(), all.begin() + count, [](const Anchor& a, const Anchor& b) { return a.Z < b.Z; });
    std::array<Series, 3> s{};
    for (int k = 0; k < count; ++k) {
      for (int l = 0; l < 3; ++l) {
        if (all[k].d[l] == 0.0) continue;
        s[l].Z[s[l].n] = all[k].Z;
        s[l].d[s[l].n] = all[k].d[l];
        ++s[l].n;
      }
    }
    return s;
  }();
  DiagnosticsChannel quiet;   // the anchor lists are fixed and distinct in Z
  double d[3];
  for (int l = 0; l < 3; ++l) {
    const Series& s = series[l];
    const double z = clamp_to(Z, s.Z[0], s.Z[s.n - 1]);
    Interval at;
    d[l] = alin(z, s.n, s.Z.data(), s.d.data(), Lookup::search, at, quiet);
  }
  return {d[0], d[1], d[2]};
}

// W = J/eps of the five M levels and the horizontal scalings H1, H2 of the
// two inner N groups (Bichsel 1992, eq. 13) of an element Z <= 82, from the
// binding energies; also the electrons of the N groups that have a binding
// energy.
struct OuterInputs {
  std::array<double, 5> W{};
  double H1 = 0.0, n1 = 0.0, H2 = 0.0, n2 = 0.0;
};

OuterInputs outer_inputs(int Z, const std::array<int, ORBITALS>& n, const MScreening& m) {
  OuterInputs out;
  const double eps[3] = {sd::RYDBERG_EV * (Z - m.d_3s) * (Z - m.d_3s), sd::RYDBERG_EV * (Z - m.d_3p) * (Z - m.d_3p),
                         sd::RYDBERG_EV * (Z - m.d_3d) * (Z - m.d_3d)};
  // A level with no listed energy (the valence M levels of Na..S) gets W = 0,
  // which the members hold to their smallest tabulated W.
  static constexpr int subshell_of_level[5] = {0, 1, 1, 2, 2};
  for (int k = 0; k < 5; ++k) out.W[k] = level_energy(Z, k) / eps[subshell_of_level[k]];
  // Electrons of the N levels: 4s; 4p1/2 and 4p3/2; 4d3/2 and 4d5/2.
  const int p12 = std::min(n[o4p], 2), d32 = std::min(n[o4d], 4);
  const int electrons[5] = {n[o4s], p12, n[o4p] - p12, d32, n[o4d] - d32};
  // Electrons of a level with no listed energy (valence 4s, 4p, 4d of the
  // lighter elements) carry no correction: at the velocities of the Bethe
  // branch theirs is of the order U/eta with eta in the thousands.
  const double J_MV = level_energy(Z, 4);
  if (!(J_MV > 0.0)) return out;
  double sum_n1 = 0.0, sum_q1 = 0.0, sum_n2 = 0.0, sum_q2 = 0.0;
  for (int k = 0; k < 5; ++k) {
    const double J = level_energy(Z, 5 + k);
    if (electrons[k] == 0 || !(J > 0.0)) continue;
    (k < 3 ? sum_n1 : sum_n2) += electrons[k];
    (k < 3 ? sum_q1 : sum_q2) += electrons[k] / J;
  }
  if (sum_n1 > 0.0) out.H1 = J_MV * sum_q1 / sum_n1, out.n1 = sum_n1;
  if (sum_n2 > 0.0) out.H2 = J_MV * sum_q2 / sum_n2, out.n2 = sum_n2;
  return out;
}

}  // namespace

ShellElement shell_element(int Z) {
  if (Z < 1 || Z > 92) throw std::invalid_argument("shell_element: Z outside 1..92");
  ShellElement e;
  e.Z = Z;
  e.n = ground_configuration(Z);
  const std::array<int, ORBITALS>& n = e.n;
  DiagnosticsChannel quiet;   // fixed tables: no lookup errors

  // K: Slater's screening 0.30 by the second 1s electron (Walske's Z - 0.3).
  e.s_K = n[o1s] == 2 ? 0.3 : 0.0;
  Interval at;
  e.theta_K = alin(Z, sd::THETA_K_N, sd::THETA_K_Z, sd::THETA_K, Lookup::search, at, quiet);
  // L: Slater's screening 0.85 per 1s electron and 0.35 per other n = 2
  // electron, 4.15 for the full shell as Walske takes it.
  const int nL = n[o2s] + n[o2p];
  e.s_L = nL > 0 ? 2 * 0.85 + 0.35 * (nL - 1) : 0.0;
  e.theta_L = alin(Z, sd::THETA_L_N, sd::THETA_L_Z, sd::THETA_L, Lookup::search, at, quiet);
  if (Z < 11) return e;

  // M subshells.
  const MScreening m = m_screening(Z);
  e.d_3s = m.d_3s;
  e.d_3p = m.d_3p;
  e.d_3d = m.d_3d;
  if (Z <= sd::BINDING_ZMAX) {
    const OuterInputs o = outer_inputs(Z, n, m);
    e.W_M = o.W;
    e.H1 = o.H1;
    e.V1 = 1.25 * o.n1 / 8.0;
    e.H2 = o.H2;
    e.V2 = 1.4 * o.n2 / 10.0;
  } else {
    // Between lead and uranium: linear in Z between the two (uranium from
    // Bichsel 1992, Tables II and III); the inner N groups are full.
    const OuterInputs pb = outer_inputs(82, ground_configuration(82), m_screening(82));
    const double t = (Z - 82) / 10.0;
    for (int k = 0; k < 5; ++k) e.W_M[k] = pb.W[k] + t * (sd::U_W_M[k] - pb.W[k]);
    e.H1 = pb.H1 + t * (sd::U_H1 - pb.H1);
    e.H2 = pb.H2 + t * (sd::U_H2 - pb.H2);
    e.V1 = 1.25;
    e.V2 = 1.4;
  }

  // The outermost group: 4f and every shell beyond N (Bichsel 1992, fitted
  // H3 and V3; below La, where the fit ends, V3 scaled from La's eleven
  // electrons of this group by the element's).
  const int nN = n[o4f];
  const int nO = n[o5s] + n[o5p] + n[o5d] + n[o5f];
  const int nP = n[o6s] + n[o6p] + n[o6d] + n[o7s];   // 7s counted with P
  const int n3 = nN + nO + nP;
  const bool has_MV = Z > sd::BINDING_ZMAX || level_energy(Z, 4) > 0.0;
  if (n3 > 0 && has_MV) {
    if (Z >= 73) {
      e.H3 = 13.0, e.V3 = (Z - 46) / 25.0;
    } else if (Z >= 61) {
      e.H3 = 25.0, e.V3 = 2.3;
    } else if (Z == 60) {
      e.H3 = 50.0, e.V3 = 2.3;
    } else if (Z >= 57) {
      e.H3 = 50.0, e.V3 = 3.85;
    } else {
      e.H3 = 50.0, e.V3 = 3.85 * n3 / 11.0;
    }
    e.share3_N = double(nN) / n3;
    e.share3_O = double(nO) / n3;
    e.share3_P = double(nP) / n3;
  }
  return e;
}

// ---------------------------------------------------------------------------
// The total

ShellTerms shell_terms(int Z2, double e_prot, DiagnosticsChannel& diag) {
  const ShellElement e = shell_element(Z2);
  const std::array<int, ORBITALS>& n = e.n;
  const double tau = e_prot / k_proton_mass_mev;
  const double beta2 = tau * (2.0 + tau) / ((1.0 + tau) * (1.0 + tau));
  ShellTerms t;

  t.K = n[o1s] / 2.0 * shell_K_walske(e.theta_K, eta(beta2, Z2, e.s_K), diag);
  if (n[o2s] + n[o2p] > 0) {
    const double eta_L = eta(beta2, Z2, e.s_L);
    t.L = n[o2s] / 2.0 * shell_LI_bichsel(e.theta_L, eta_L, diag) +
          n[o2p] / 6.0 * shell_LII_bichsel(e.theta_L, eta_L, diag);
  }
  if (Z2 < 11) return t;

  // M: each subshell at its own eta; the levels of 3p and 3d weighted by
  // their electrons (M_II : M_III = 1 : 2, M_IV : M_V = 2 : 3).
  const double eta_3s = eta(beta2, Z2, e.d_3s);
  const double eta_3p = eta(beta2, Z2, e.d_3p);
  const double C3s = shell_M_bichsel(MSubshell::s3, e.W_M[0], eta_3s, diag);
  const double C3p = shell_M_bichsel(MSubshell::p3, e.W_M[1], eta_3p, diag) / 3.0 +
                     2.0 * shell_M_bichsel(MSubshell::p3, e.W_M[2], eta_3p, diag) / 3.0;
  double C3d = 0.0, eta_3d = 0.0;
  if (n[o3d] > 0) {
    eta_3d = eta(beta2, Z2, e.d_3d);
    C3d = 0.4 * shell_M_bichsel(MSubshell::d3, e.W_M[3], eta_3d, diag) +
          0.6 * shell_M_bichsel(MSubshell::d3, e.W_M[4], eta_3d, diag);
  }
  t.M = n[o3s] / 2.0 * C3s + n[o3p] / 6.0 * C3p + n[o3d] / 10.0 * C3d;

  // N, O, P: Bichsel's scaling C = V * C_mu(W_mu, H * eta_mu).
  if (n[o3d] > 0) {
    const double W_MV = e.W_M[4], W_MIII = e.W_M[2];
    const double N1 = e.V1 > 0.0 ? e.V1 * shell_M_bichsel(MSubshell::d3, W_MV, e.H1 * eta_3d, diag) : 0.0;
    const double N2 = e.V2 > 0.0 ? e.V2 * shell_M_bichsel(MSubshell::p3, W_MIII, e.H2 * eta_3p, diag) : 0.0;
    const double N3 = e.V3 > 0.0 ? e.V3 * shell_M_bichsel(MSubshell::d3, W_MV, e.H3 * eta_3d, diag) : 0.0;
    t.N = N1 + N2 + e.share3_N * N3;
    t.O = e.share3_O * N3;
    t.P = e.share3_P * N3;
  }
  return t;
}

double shellj(int Z2, double e_prot, const ShellSelectors& select, int print, DiagnosticsChannel& diag) {
  static constexpr const char* shell_letter[6] = {"k", "l", "m", "n", "o", "p"};
  static constexpr const char* method_text[6] = {
      "k-shell - walske's total shell method, physical review, vol. 88 (1952).",
      "l-shell - bichsel's subshell method, usc-136-120 (1967).",
      "m-shell - bichsel's subshell method, physical review a, vol. 28, p 1147 (1968).",
      "n-shell - scaled subshell method.",
      "o-shell - scaled subshell method.",
      "p-shell - scaled subshell method.",
  };
  // Only the selector-1 members are carried; any other selector is refused.
  for (int k = 0; k < 6; ++k) {
    if (select[k] != 1) {
      fatal_stop_at_once({std::string("shellj - select type of ") + shell_letter[k] + "-shell correction"});
    }
    if (print != 0) diag.write(list_directed({method_text[k]}));
  }
  const ShellTerms t = shell_terms(Z2, e_prot, diag);
  return t.K + t.L + t.M + t.N + t.O + t.P;
}

}  // namespace orba
