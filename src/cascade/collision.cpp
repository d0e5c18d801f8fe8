#include "cascade/collision.h"

#include <cmath>
#include <numbers>

#include "cascade/log_acceptance.h"

#include "common/fortran_format.h"
#include "common/sp.h"

namespace orba {
namespace {

// A transfer above the projectile energy cannot come out of the samplers but
// through odd tables; say so with the pair constants and go on.
void report_excess(const MATERIAL& mat, double E, double T, HistoryLog& log) {
  std::vector<FmtArg> items = {" T0=", E, "  Tplay=", T, " ALPHA2="};
  for (int k = 1; k <= MAXCOMP; ++k) {
    for (int s = 1; s <= MAXSPEC; ++s) items.emplace_back(mat.ALPHA2[s][k]);
  }
  log.note(list_directed(items));
}

// The part common to both samplers; returns false with T set when no draw
// is needed.
struct SamplerSetup {
  double Ed, Tmax, K;
};

bool setup_sampler(const MATERIAL& mat, int s, int k, double E, TALLIES& res, SamplerSetup& st, double& T) {
  ++res.NTPKA;
  st.Ed = mat.Ed[k];
  st.Tmax = mat.ALPHA2[s][k] * E;
  if (st.Ed >= st.Tmax) {
    T = st.Ed + sp(1e-4F);
    return false;
  }
  st.K = mat.ALPHA2[s][k] * mat.ELIND[s][k] / (E / mat.ELIND[s][k]);
  return true;
}

// log10 of a displacement energy. A run has a few of them and every
// collision asks for one, so the last argument and its logarithm are kept
// (per thread): the value is log10's own.
double log10_of_Ed(double Ed) {
  thread_local double argument = 0.0, value = -HUGE_VAL;   // log10(0)
  if (!(Ed == argument)) {
    argument = Ed;
    value = std::log10(Ed);
  }
  return value;
}

// The bound M of the acceptance test, f(x_min) Ed^c with x_min = sqrt(Ed/K)
// as the sampler forms it (LOG: f/(sqrt(Ed) Ed) Ed, LIN: f/(sqrt(Ed) Ed)),
// made at the first proposal that the test in logarithms leaves to the
// sampler's own test.
class AcceptanceBound {
 public:
  AcceptanceBound(const RUNOPT& opt, const SamplerSetup& st, bool log_form) : opt_(opt), st_(st), log_form_(log_form) {}
  double value() {
    if (!made_) {
      const double fmin = FTFUN(opt_, std::sqrt(st_.Ed / st_.K));
      M_ = log_form_ ? fmin / (std::sqrt(st_.Ed) * st_.Ed) * st_.Ed : fmin / (std::sqrt(st_.Ed) * st_.Ed);
      made_ = true;
    }
    return M_;
  }

 private:
  const RUNOPT& opt_;
  const SamplerSetup& st_;
  bool log_form_;
  bool made_ = false;
  double M_ = 0.0;
};

using Outcome = LogAcceptance::Outcome;

}  // namespace

// Both samplers tell a proposal first by the test in logarithms
// (log_acceptance.h) and make their own test only where it is undecided;
// a proposal of TPKA_LOG, T = 10^u, is formed only when accepted or so
// tested.
double TPKA_LOG(const RUNOPT& opt, const MATERIAL& mat, int s, int k, double E, double TFALL, Rand& rand,
                TALLIES& res, HistoryLog& log) {
  SamplerSetup st;
  double T = 0.0;
  if (!setup_sampler(mat, s, k, E, res, st, T)) return T;
  const double a = log10_of_Ed(st.Ed);
  const double b = std::log10(st.Tmax / st.Ed);
  AcceptanceBound M(opt, st, true);
  const LogAcceptance logs(opt, a * std::numbers::ln10, st.K, -0.5);
  double n = 0.0;
  for (;;) {
    const double log10_T = rand() * b + a;
    n += 1.0;
    if (n > opt.Maxplay) {
      ++res.NTCUT;
      return TFALL;
    }
    const double u = rand();
    const Outcome o = logs.decide(log10_T * std::numbers::ln10, u);
    if (o == Outcome::reject) continue;
    T = std::pow(10.0, log10_T);
    if (o == Outcome::accept) break;
    const double x = std::sqrt(T / st.K);
    const double D = std::sqrt(T) * T;
    if (u * M.value() <= FTFUN(opt, x) * T / D) break;   // the sampler's own test
  }
  if (T > E) report_excess(mat, E, T, log);
  return T;
}

double TPKA_LIN(const RUNOPT& opt, const MATERIAL& mat, int s, int k, double E, double TFALL, Rand& rand,
                TALLIES& res, HistoryLog& log) {
  SamplerSetup st;
  double T = 0.0;
  if (!setup_sampler(mat, s, k, E, res, st, T)) return T;
  AcceptanceBound M(opt, st, false);
  const LogAcceptance logs(opt, log10_of_Ed(st.Ed) * std::numbers::ln10, st.K, -1.5);
  double n = 0.0;
  for (;;) {
    T = rand() * (st.Tmax - st.Ed) + st.Ed;
    n += 1.0;
    if (n > opt.Maxplay) {
      ++res.NTCUT;
      return TFALL;
    }
    const double u = rand();
    const Outcome o = logs.usable() ? logs.decide(std::log(T), u) : Outcome::undecided;
    if (o == Outcome::reject) continue;
    if (o == Outcome::accept) break;
    const double x = std::sqrt(T / st.K);
    const double D = std::sqrt(T) * T;
    if (u * M.value() <= FTFUN(opt, x) / D) break;   // the sampler's own test
  }
  if (T > E) report_excess(mat, E, T, log);
  return T;
}

Vec3 ROTATE(double a, double b, double& c, double u, double v, double w) {
  if (c == 0.0) c = sp(1e-10F);
  const double ac = a / c;
  const double n1 = std::sqrt(1.0 + ac * ac);
  const Vec3 e1{1.0 / n1, 0.0, -ac / n1};
  const double e2x = -a * b / c, e2y = a * a / c + c, e2z = -b;
  const double n2 = std::sqrt(e2x * e2x + e2y * e2y + e2z * e2z);
  const Vec3 e2{e2x / n2, e2y / n2, e2z / n2};
  const double n3 = std::sqrt(a * a + b * b + c * c);
  const Vec3 e3{a / n3, b / n3, c / n3};
  return {u * e1.x + v * e2.x + w * e3.x, u * e1.y + v * e2.y + w * e3.y, u * e1.z + v * e2.z + w * e3.z};
}

void COLLIDE(const MATERIAL& mat, int k, double T, MOVER& m, Rand& rand, double& p2, Vec3& p2v) {
  const double M1 = mat.As(m.KT);
  const double M2 = mat.A[k];
  double E1 = m.E - T;
  if (E1 <= 0.0) E1 = sp(1e-10F);
  p2 = std::sqrt(2.0 * M2 * T);
  const double p1 = std::sqrt(2.0 * M1 * E1);
  const double p0 = m.P;
  const double cos_t = (p1 * p1 - p2 * p2 + p0 * p0) / (2.0 * p1 * p0);
  const double sin_t = std::sqrt(std::max(0.0, 1.0 - cos_t * cos_t));
  const double phi = sp(6.283185F) * rand();
  const Vec3 pn = ROTATE(m.p.x, m.p.y, m.p.z, p1 * sin_t * std::cos(phi), p1 * sin_t * std::sin(phi), p1 * cos_t);
  p2v = {m.p.x - pn.x, m.p.y - pn.y, m.p.z - pn.z};
  m.E = E1;
  m.P = p1;
  m.p = pn;
}

}  // namespace orba
