#pragma once
// The universal nuclear scattering function f(t^1/2) of the reduced variable
// x = t^(1/2), with which the elastic cross-section of a screened Coulomb
// collision reads
//   dsigma = pi a^2 f(x) / (2 t^(3/2)) dt = pi a^2 K f(x)/T dx,   T = K x^2.
// Two forms: that of Lindhard, Nielsen and Scharff (LNS) with one of the
// parameter sets (Lambda, m, q) that RUNOPT carries, and that of Burenkov et
// al. The collision sampler evaluates f in its innermost loop, so the forms
// are inline and take their constants precomputed.
#include <cmath>

#include "common/records.h"

namespace orba {

// LNS form: f = Lambda x^(1-2m) [1 + (2 Lambda x^(2(1-m)))^q]^(-1/q), with the
// derived constants 2 Lambda, 1 - 2m, 2(1 - m) and -1/q taken from RUNOPT.
// It is the product, in this order, of the power law Lambda x^(1-2m) of
// close collisions and the screening factor in brackets.
inline double lns_power_law(const RUNOPT& opt, double x) { return opt.Lambda * std::pow(x, opt.one_minus_2m); }
inline double lns_screening(const RUNOPT& opt, double x) {
  return std::pow(1.0 + std::pow(opt.two_Lambda * std::pow(x, opt.two_one_minus_m), opt.q), opt.minus_inv_q);
}
inline double f_lns(const RUNOPT& opt, double x) { return lns_power_law(opt, x) * lns_screening(opt, x); }

// Burenkov et al form: f = A x^(e/2) (x + B)/(x + C)^2, with (e, A, B, C) set
// by the range of x:
//   x <= 0.04       e = 1, A = 0.088,  B = 1,   C = 0.2
//   0.04 < x <= 1   e = 1, A = 0.23,   B = 1.3, C = 0.4
//   1 < x <= 40     e = 0, A = 0.4563, B = 0,   C = 0.3
//   x > 40          e = 0, A = 0.5,    B = 0,   C = 0     (f = 1/(2x))
inline double f_burenkov(double x) {
  if (x <= 0.04) {
    const double s = x + 0.2;
    return 0.088 * std::sqrt(x) * (x + 1.0) / (s * s);
  }
  if (x <= 1.0) {
    const double s = x + 0.4;
    return 0.23 * std::sqrt(x) * (x + 1.3) / (s * s);
  }
  if (x <= 40.0) {
    const double s = x + 0.3;
    return 0.4563 * x / (s * s);
  }
  return 0.5 * x / (x * x);
}

// The function the run uses (IDSDT).
inline double f_t12(const RUNOPT& opt, double x) {
  return opt.IDSDT == ScatteringForm::Burenkov ? f_burenkov(x) : f_lns(opt, x);
}

// The two forms as function objects, so that a loop over many x can be
// instantiated for one form without a test per value.
struct LnsFunction {
  const RUNOPT* opt;
  double operator()(double x) const { return f_lns(*opt, x); }
};
struct BurenkovFunction {
  double operator()(double x) const { return f_burenkov(x); }
};

}  // namespace orba
