#pragma once
// The acceptance test of the transfer sampler for the LNS form of f, told in
// logarithms without the powers that the test itself takes.
//
// The sampler accepts a proposal T when r M <= W(T), r the drawn number,
//   W(T) = f(x) T^c,   M = W(Ed) = f(x_min) Ed^c,   x = sqrt(T/K),
// with c = -1/2 for proposals uniform in log T and c = -3/2 for proposals
// uniform in T. In logarithms, with ln x = (ln T - ln K)/2,
//   ln r + ln M  <=  ln f(x) + c ln T,
//   ln f(x) = ln Lambda + (1-2m) ln x - (1/q) ln(1 + exp(q (ln 2Lambda + 2(1-m) ln x))).
// One logarithm of r and, where the bounds f <= Lambda x^(1-2m) and
// f <= 1/(2x) do not already reject, one exponential and one log1p tell a
// proposal; the test as the sampler writes it takes five powers.
//
// Both sides formed so differ from the logarithms of the sides of the
// sampler's own test (its powers, square roots and products, each within a
// unit or two of the last place) by less than 1e-11 while |ln T| and |ln x|
// stay below k_range, where every intermediate of that test is a normal
// double. An outcome is given only when the two sides lie further apart than
// k_margin = 1e-9: it is then the outcome of the sampler's own test. Closer
// than that, or outside the range, the outcome is undecided and the sampler
// makes its own test. So every proposal is accepted or rejected exactly as
// before, and the random draws are the same.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/records.h"

namespace orba {

class LogAcceptance {
 public:
  enum class Outcome { reject, accept, undecided };

  static constexpr double k_margin = 1e-9;
  static constexpr double k_range = 200.0;

  // For a collision: ln Ed and K of its pair and energy, c as above.
  LogAcceptance(const RUNOPT& opt, double ln_Ed, double K, double c) : opt_(opt), c_(c) {
    usable_ = opt.IDSDT == ScatteringForm::LNS && opt.Lambda > 0.0 && opt.q > 0.0 && in_range(ln_Ed);
    if (!usable_) return;
    ln_K_ = std::log(K);
    const double ln_x_min = 0.5 * (ln_Ed - ln_K_);
    ln_M_ = ln_f(ln_x_min) + c * ln_Ed;
    usable_ = in_range(ln_x_min) && std::isfinite(ln_M_);
  }

  // False: every proposal is undecided (the Burenkov form, or a collision
  // outside the range); the sampler need not ask.
  bool usable() const { return usable_; }

  // The outcome for the proposal of logarithm ln_T and the drawn r in (0, 1].
  Outcome decide(double ln_T, double r) const {
    if (!usable_) return Outcome::undecided;
    const double ln_x = 0.5 * (ln_T - ln_K_);
    if (!(in_range(ln_T) && in_range(ln_x))) return Outcome::undecided;
    const double lhs = std::log(r) + ln_M_;
    const double cT = c_ * ln_T;
    const double bound = std::min(opt_.ln_Lambda + opt_.one_minus_2m * ln_x, -std::numbers::ln2 - ln_x);
    if (lhs > cT + bound + k_margin) return Outcome::reject;
    const double rhs = cT + ln_f(ln_x);
    if (lhs > rhs + k_margin) return Outcome::reject;
    if (lhs < rhs - k_margin) return Outcome::accept;
    return Outcome::undecided;
  }

 private:
  static bool in_range(double v) { return std::fabs(v) < k_range; }
  double ln_f(double ln_x) const {
    const double screening = std::log1p(std::exp(opt_.q * (opt_.ln_two_Lambda + opt_.two_one_minus_m * ln_x)));
    return opt_.ln_Lambda + opt_.one_minus_2m * ln_x + opt_.minus_inv_q * screening;
  }

  const RUNOPT& opt_;
  double ln_K_ = 0.0, c_;
  double ln_M_ = 0.0;
  bool usable_ = false;
};

}  // namespace orba
