#include "common/history_tally.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "common/fatal.h"
#include "common/records.h"

namespace orba {

namespace {
// Rungs of the ladder of lattices, widths 2^k0 .. 2^(k0 + 63) cm.
constexpr int k_rungs = 64;
// The finest rung lies this far (a factor 2^20) below the path over the count.
constexpr int k_finer = 20;
// Buffers made once, large enough for most histories.
constexpr std::size_t k_initial_points = 1 << 12;
}  // namespace

HistoryTally::HistoryTally() {
  pkas.reserve(256);
  points.reserve(k_initial_points);
}

void HistoryTally::clear() {
  electronic = lost = subthreshold = residual = to_displaced = 0.0;
  ion_stopped = false;
  ion_stop = {};
  const std::size_t n = static_cast<std::size_t>(ncomp) + 1;
  std::fill_n(fp.begin(), n, 0);
  std::fill_n(fp_corrected.begin(), n, 0.0);
  for (std::size_t s = 0; s <= n; ++s) std::fill_n(by[s].begin(), n, 0);
  pkas.clear();
  points.clear();
}

void HistoryTally::finish(bool joint) {
  // What the branches lost is the energy given in the displacing collisions
  // and the continuous losses, to electrons and below Ed.
  subthreshold = (lost - to_displaced) - electronic;
  for (int k = 1; k <= ncomp; ++k) {
    long long n = 0;
    for (int s = 1; s <= ncomp + 1; ++s) n += by[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)];
    fp[static_cast<std::size_t>(k)] = n;
    if (!joint) fp_corrected[static_cast<std::size_t>(k)] = static_cast<double>(n);
  }
}

void FineProfiles::start(const FineBinning& b, double path_cm, double reach_cm) {
  below_.fill(0.0);
  below_sq_.fill(0.0);
  beyond_.fill(0.0);
  beyond_sq_.fill(0.0);
  reached_ = false;
  point_cells_.reserve(k_initial_points);
  cells_.reserve(k_initial_points);
  first_ = 0;
  const auto reset = [](Lattice& l, double width, std::size_t cells, std::size_t reserve) {
    l.width = width;
    l.inverse = 0.0;
    l.base = 0;
    l.alive = true;
    l.bins.clear();
    l.bins.reserve(std::max(cells, reserve));
    l.bins.resize(cells);
  };
  if (b.depth_nm > 0.0) {
    mode_ = Mode::depth;
    const double depth = b.depth_nm * 1e-7;
    double width;
    if (b.bin_nm > 0.0) {
      width = b.bin_nm * 1e-7;
      bins_ = static_cast<int>(std::ceil(depth / width));
    } else {
      bins_ = b.bins;
      width = depth / bins_;
    }
    lattices_.resize(1);
    reset(lattices_[0], width, static_cast<std::size_t>(bins_), 0);
  } else if (b.bin_nm > 0.0) {
    mode_ = Mode::width;
    bins_ = k_max_fine_bins;
    lattices_.resize(1);
    reset(lattices_[0], b.bin_nm * 1e-7, 0, 1024);
  } else if (b.bins == 1) {
    mode_ = Mode::one;
    bins_ = 1;
    lattices_.resize(1);
    reset(lattices_[0], 0.0, 1, 0);
  } else {
    mode_ = Mode::ladder;
    bins_ = b.bins;
    const double finest = path_cm > 0.0 ? path_cm / bins_ : 1e-7;
    int k0 = static_cast<int>(std::floor(std::log2(finest))) - k_finer;
    int rungs = k_rungs;
    if (bins_ >= 3 && reach_cm > 0.0 && std::isfinite(reach_cm)) {
      // The coarsest rung that can be reported: 2^kcap >= 2R/(N - 2).
      const int kcap = static_cast<int>(std::ceil(std::log2(2.0 * reach_cm / (bins_ - 2))));
      k0 = std::min(k0, kcap);
      rungs = std::min(k_rungs, kcap - k0 + 1);
      k0 = kcap - rungs + 1;
    }
    lattices_.resize(static_cast<std::size_t>(rungs));
    top_ = lattices_.size();
    const std::size_t reserve = static_cast<std::size_t>(std::min(bins_, 4096));
    for (int i = 0; i < rungs; ++i) {
      Lattice& l = lattices_[static_cast<std::size_t>(i)];
      reset(l, std::ldexp(1.0, k0 + i), 0, reserve);
      l.inverse = std::ldexp(1.0, -(k0 + i));
    }
  }
}

namespace {
// floor(x) as an integer, without a call: far beyond any lattice in use
// (NaN too) it is kept in range, where it lands outside them all.
inline long long floor_cell(double x) {
  constexpr double limit = 1e18;
  if (!(std::fabs(x) < limit)) [[unlikely]] return static_cast<long long>(x > 0.0 ? limit : -limit);
  // Truncation toward zero, one less below it; beyond 2^53 x is a whole
  // number and c equals it.
  const long long c = static_cast<long long>(x);
  return static_cast<double>(c) > x ? c - 1 : c;
}
}  // namespace

long long FineProfiles::cell_of(double u, const Lattice& l) const {
  // On the ladder u / 2^k = u 2^-k, exactly.
  return floor_cell(mode_ == Mode::ladder ? u * l.inverse : u / l.width);
}

// The cells of the points (point_cells_) with their counts into cells_,
// sorted, the cells that no point reached left out: over the history's span
// of cells when that is short, else from the runs of consecutive points in
// one cell (a displaced atom and the atoms it displaces lie close together),
// sorted and merged.
void FineProfiles::gather(const std::vector<ProfilePoint>& points) {
  const auto [lo_it, hi_it] = std::minmax_element(point_cells_.begin(), point_cells_.end());
  gather(points, *lo_it, *hi_it);
}

void FineProfiles::gather(const std::vector<ProfilePoint>& points, long long lo, long long hi) {
  cells_.clear();
  const std::size_t n = points.size();
  if (static_cast<unsigned long long>(hi - lo) < 2 * n) {
    cells_.resize(static_cast<std::size_t>(hi - lo + 1));
    for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i].cell = lo + static_cast<long long>(i);
    for (std::size_t i = 0; i < n; ++i) {
      cells_[static_cast<std::size_t>(point_cells_[i] - lo)].n[static_cast<std::size_t>(points[i].kind)] += points[i].n;
    }
    // Many points to a cell leave few cells empty; else the empty ones go,
    // as every rung would add their zeros.
    if (4 * cells_.size() > n) {
      std::size_t out = 0;
      for (const Cell& c : cells_) {
        if ((c.n[0] | c.n[1] | c.n[2]) != 0) cells_[out++] = c;
      }
      cells_.resize(out);
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const long long c = point_cells_[i];
    if (cells_.empty() || cells_.back().cell != c) cells_.push_back({c, {}});
    cells_.back().n[static_cast<std::size_t>(points[i].kind)] += points[i].n;
  }
  std::sort(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) { return a.cell < b.cell; });
  std::size_t out = 0;
  for (std::size_t j = 0; j < cells_.size(); ++j) {
    if (out > 0 && cells_[out - 1].cell == cells_[j].cell) {
      for (std::size_t k = 0; k < k_profile_kinds; ++k) cells_[out - 1].n[k] += cells_[j].n[k];
    } else {
      cells_[out++] = cells_[j];
    }
  }
  cells_.resize(out);
}

bool FineProfiles::add_cells(Lattice& l, long long cap) {
  const long long lo = cells_.front().cell, hi = cells_.back().cell;
  const long long size = static_cast<long long>(l.bins.size());
  if (size == 0 || lo < l.base || hi >= l.base + size) {
    const long long new_lo = size > 0 ? std::min(l.base, lo) : lo;
    const long long new_hi = size > 0 ? std::max(l.base + size - 1, hi) : hi;
    if (new_hi - new_lo + 1 > cap) return false;
    if (size > 0 && new_lo < l.base) l.bins.insert(l.bins.begin(), static_cast<std::size_t>(l.base - new_lo), Bin{});
    l.bins.resize(static_cast<std::size_t>(new_hi - new_lo + 1));
    l.base = new_lo;
  }
  for (const Cell& e : cells_) {
    Bin& b = l.bins[static_cast<std::size_t>(e.cell - l.base)];
    for (std::size_t k = 0; k < k_profile_kinds; ++k) {
      const double n = static_cast<double>(e.n[k]);
      b.sum[k] += n;
      b.sq[k] += n * n;
    }
  }
  return true;
}

void FineProfiles::add(const std::vector<ProfilePoint>& points) {
  if (points.empty()) return;
  if (mode_ == Mode::one) {
    std::array<double, k_profile_kinds> n{};
    for (const ProfilePoint& p : points) {
      n[static_cast<std::size_t>(p.kind)] += static_cast<double>(p.n);
      lo_ = reached_ ? std::min(lo_, p.u) : p.u;
      hi_ = reached_ ? std::max(hi_, p.u) : p.u;
      reached_ = true;
    }
    Bin& b = lattices_[0].bins[0];
    for (std::size_t k = 0; k < k_profile_kinds; ++k) {
      b.sum[k] += n[k];
      b.sq[k] += n[k] * n[k];
    }
    return;
  }
  if (mode_ == Mode::depth) {
    Lattice& l = lattices_[0];
    std::array<double, k_profile_kinds> below{}, beyond{};
    point_cells_.clear();
    inside_.clear();
    for (const ProfilePoint& p : points) {
      const long long c = cell_of(p.u, l);
      const std::size_t k = static_cast<std::size_t>(p.kind);
      if (c < 0) {
        below[k] += static_cast<double>(p.n);
      } else if (c >= bins_) {
        beyond[k] += static_cast<double>(p.n);
      } else {
        point_cells_.push_back(c);
        inside_.push_back(p);
      }
    }
    for (std::size_t k = 0; k < k_profile_kinds; ++k) {
      below_[k] += below[k];
      below_sq_[k] += below[k] * below[k];
      beyond_[k] += beyond[k];
      beyond_sq_[k] += beyond[k] * beyond[k];
    }
    if (inside_.empty()) return;
    gather(inside_);
    add_cells(l, bins_);
    return;
  }
  if (mode_ == Mode::width) {
    Lattice& l = lattices_[0];
    point_cells_.clear();
    for (const ProfilePoint& p : points) point_cells_.push_back(cell_of(p.u, l));
    gather(points);
    if (!add_cells(l, k_max_fine_bins)) {
      const long long lo = std::min(l.base, cells_.front().cell);
      const long long hi = std::max(l.base + static_cast<long long>(l.bins.size()), cells_.back().cell + 1);
      fatal_stop({" The fine profiles of bin width " + std::to_string(l.width * 1e7) + " nm need more than " +
                      std::to_string(k_max_fine_bins) + " bins to cover the points reached",
                  " (from " + std::to_string(static_cast<double>(lo) * l.width) + " to " +
                      std::to_string(static_cast<double>(hi) * l.width) + " cm).",
                  " Choose a wider --bin-nm, or --bins N, or a --depth-nm."});
    }
    return;
  }
  // The ladder: the cells of the finest rung left, then each coarser rung's
  // by halving (the lattices nest, as their widths are powers of 2 from 0).
  while (first_ < lattices_.size() && !lattices_[first_].alive) ++first_;
  const std::size_t first = first_;
  if (first == lattices_.size()) cannot_cover();
  const double inverse = lattices_[first].inverse;
  const std::size_t n = points.size();
  point_cells_.resize(n);
  long long lo = std::numeric_limits<long long>::max(), hi = std::numeric_limits<long long>::min();
  for (std::size_t i = 0; i < n; ++i) {
    const long long c = floor_cell(points[i].u * inverse);
    point_cells_[i] = c;
    lo = std::min(lo, c);
    hi = std::max(hi, c);
  }
  gather(points, lo, hi);
  // The rungs above top_ are not kept. Rung top_ is the finest whose cells
  // of the points so far are one cell, or the cells -1 and 0 (both stay
  // apart on every coarser rung): each coarser rung holds the same cells
  // halved, with the same sums, as rung top_ stood before this history; a
  // rung is made from them when the points spread.
  const bool have_top = top_ < lattices_.size();
  std::array<Bin, 2> top_before{};
  std::size_t top_cells = 0;
  long long top_cell = 0;
  if (have_top) {
    const Lattice& t = lattices_[top_];
    top_cells = t.bins.size();
    for (std::size_t j = 0; j < top_cells; ++j) top_before[j] = t.bins[j];
    top_cell = t.base;
  }
  const std::size_t old_top = top_;
  for (std::size_t i = first; i < lattices_.size(); ++i) {
    if (i > first) {
      // floor(cell / 2), and the cells that fall together merged.
      std::size_t out = 0;
      for (std::size_t j = 0; j < cells_.size(); ++j) {
        const long long c = cells_[j].cell >> 1;
        if (out > 0 && cells_[out - 1].cell == c) {
          for (std::size_t k = 0; k < k_profile_kinds; ++k) cells_[out - 1].n[k] += cells_[j].n[k];
        } else {
          cells_[out] = cells_[j];
          cells_[out].cell = c;
          ++out;
        }
      }
      cells_.resize(out);
    }
    Lattice& l = lattices_[i];
    if (have_top && i > old_top) {
      l.bins.assign(top_before.begin(), top_before.begin() + static_cast<std::ptrdiff_t>(top_cells));
      l.base = top_cell >> (i - old_top);
    }
    if (l.alive && !add_cells(l, bins_)) drop(l);
    if (l.alive && (l.bins.size() == 1 || (l.bins.size() == 2 && l.base == -1))) {
      top_ = i;
      return;
    }
  }
  // No rung holds the points in one cell: every rung is kept.
  top_ = lattices_.size();
  if (!lattices_.back().alive) cannot_cover();
}

void FineProfiles::drop(Lattice& l) {
  // Never reported again: its sums are forgotten.
  l.alive = false;
  l.bins.clear();
}

void FineProfiles::cannot_cover() const {
  fatal_stop({" The fine profiles cannot cover the points reached: they spread over more than " +
              std::to_string(bins_) + " bins of " + std::to_string(lattices_.back().width) + " cm."});
}

void FineProfiles::zero() {
  below_.fill(0.0);
  below_sq_.fill(0.0);
  beyond_.fill(0.0);
  beyond_sq_.fill(0.0);
  reached_ = false;
  lo_ = hi_ = 0.0;
  for (Lattice& l : lattices_) {
    l.base = 0;
    l.alive = true;
    if (mode_ == Mode::ladder || mode_ == Mode::width) {
      l.bins.clear();
    } else {
      std::fill(l.bins.begin(), l.bins.end(), Bin{});
    }
  }
  top_ = lattices_.size();
  first_ = 0;
}

void FineProfiles::zero_sums() {
  if (mode_ != Mode::ladder) {
    zero();
    return;
  }
  // The rungs above top_ are not kept: they are made from rung top_ when
  // needed, and its sums are zeroed here.
  const std::size_t kept = top_ < lattices_.size() ? top_ + 1 : lattices_.size();
  for (std::size_t i = 0; i < kept; ++i) {
    Lattice& l = lattices_[i];
    if (l.alive) std::fill(l.bins.begin(), l.bins.end(), Bin{});
  }
}

const FineProfiles::Lattice& FineProfiles::rung(std::size_t i, Lattice& made) const {
  if (top_ >= lattices_.size() || i <= top_) return lattices_[i];
  // One cell, or the cells -1 and 0: the same sums in the cells halved.
  const Lattice& t = lattices_[top_];
  made.width = lattices_[i].width;
  made.inverse = lattices_[i].inverse;
  made.alive = t.alive;
  made.bins = t.bins;
  made.base = t.base >> (i - top_);
  return made;
}

bool FineProfiles::add_lattice(Lattice& to, const Lattice& from, long long cap) {
  if (from.bins.empty()) return true;
  const long long lo = from.base, hi = from.base + static_cast<long long>(from.bins.size()) - 1;
  const long long size = static_cast<long long>(to.bins.size());
  if (size == 0 || lo < to.base || hi >= to.base + size) {
    const long long new_lo = size > 0 ? std::min(to.base, lo) : lo;
    const long long new_hi = size > 0 ? std::max(to.base + size - 1, hi) : hi;
    if (new_hi - new_lo + 1 > cap) return false;
    if (size > 0 && new_lo < to.base) {
      to.bins.insert(to.bins.begin(), static_cast<std::size_t>(to.base - new_lo), Bin{});
    }
    to.bins.resize(static_cast<std::size_t>(new_hi - new_lo + 1));
    to.base = new_lo;
  }
  for (std::size_t j = 0; j < from.bins.size(); ++j) {
    Bin& b = to.bins[static_cast<std::size_t>(from.base - to.base) + j];
    for (std::size_t k = 0; k < k_profile_kinds; ++k) {
      b.sum[k] += from.bins[j].sum[k];
      b.sq[k] += from.bins[j].sq[k];
    }
  }
  return true;
}

void FineProfiles::add(const FineProfiles& o) {
  for (std::size_t k = 0; k < k_profile_kinds; ++k) {
    below_[k] += o.below_[k];
    below_sq_[k] += o.below_sq_[k];
    beyond_[k] += o.beyond_[k];
    beyond_sq_[k] += o.beyond_sq_[k];
  }
  if (mode_ == Mode::one) {
    if (!o.reached_) return;
    lo_ = reached_ ? std::min(lo_, o.lo_) : o.lo_;
    hi_ = reached_ ? std::max(hi_, o.hi_) : o.hi_;
    reached_ = true;
    Bin& b = lattices_[0].bins[0];
    for (std::size_t k = 0; k < k_profile_kinds; ++k) {
      b.sum[k] += o.lattices_[0].bins[0].sum[k];
      b.sq[k] += o.lattices_[0].bins[0].sq[k];
    }
    return;
  }
  if (mode_ != Mode::ladder) {
    Lattice& l = lattices_[0];
    if (!add_lattice(l, o.lattices_[0], bins_)) {
      fatal_stop({" The fine profiles of bin width " + std::to_string(l.width * 1e7) + " nm need more than " +
                      std::to_string(k_max_fine_bins) + " bins to cover the points reached.",
                  " Choose a wider --bin-nm, or --bins N, or a --depth-nm."});
    }
    return;
  }
  // Rung by rung, each as it stands; a rung that either drops, or that
  // their points together spread over more than `bins` cells of, drops.
  Lattice mine, theirs;
  std::vector<Lattice> made(lattices_.size());
  for (std::size_t i = 0; i < lattices_.size(); ++i) {
    if (top_ < lattices_.size() && i > top_) made[i] = rung(i, mine);
  }
  for (std::size_t i = 0; i < lattices_.size(); ++i) {
    if (top_ < lattices_.size() && i > top_) lattices_[i] = std::move(made[i]);
  }
  top_ = lattices_.size();
  for (std::size_t i = 0; i < lattices_.size(); ++i) {
    Lattice& l = lattices_[i];
    const Lattice& t = o.rung(i, theirs);
    if (l.alive && (!t.alive || !add_lattice(l, t, bins_))) drop(l);
  }
  for (std::size_t i = 0; i < lattices_.size(); ++i) {
    const Lattice& l = lattices_[i];
    if (l.alive && (l.bins.size() == 1 || (l.bins.size() == 2 && l.base == -1))) {
      top_ = i;
      break;
    }
  }
  bool any = false;
  for (const Lattice& l : lattices_) any = any || l.alive;
  if (!any) cannot_cover();
}

FineProfiles::Binned FineProfiles::binned() const {
  Binned b;
  const Lattice* l = nullptr;
  for (const Lattice& x : lattices_) {
    if (x.alive) {
      l = &x;
      break;
    }
  }
  if (l == nullptr) return b;
  const auto copy = [&](long long n) {
    for (std::size_t c = 0; c < k_profile_kinds; ++c) {
      b.sum[c].assign(static_cast<std::size_t>(n), 0.0);
      b.sq[c].assign(static_cast<std::size_t>(n), 0.0);
      for (std::size_t i = 0; i < l->bins.size() && i < static_cast<std::size_t>(n); ++i) {
        b.sum[c][i] = l->bins[i].sum[c];
        b.sq[c][i] = l->bins[i].sq[c];
      }
    }
  };
  if (mode_ == Mode::one) {
    // From the first point to just past the last.
    b.edges = {lo_, std::nextafter(hi_, HUGE_VAL)};
    copy(1);
    return b;
  }
  const long long n = mode_ == Mode::width ? std::max<long long>(static_cast<long long>(l->bins.size()), 1) : bins_;
  for (long long i = 0; i <= n; ++i) b.edges.push_back(static_cast<double>(l->base + i) * l->width);
  copy(n);
  b.below = below_;
  b.below_sq = below_sq_;
  b.beyond = beyond_;
  b.beyond_sq = beyond_sq_;
  return b;
}

void TallySums::start(const TallyOptions& o, double T0, const MATERIAL& mat, double path_cm, double reach_cm) {
  on = o.on;
  depth = o.fine.depth_nm > 0.0;
  NCOMP = mat.NCOMP;
  E0 = T0;
  // Ten bins a decade from the smallest Ed to the largest transfer of the ion.
  double alpha = 0.0;
  for (int k = 1; k <= mat.NCOMP; ++k) alpha = std::max(alpha, mat.ALPHA2[1][k]);
  const double Ed = mat.EDMIN, Tmax = alpha * T0;
  edges.clear();
  edges.push_back(Ed);
  for (int i = 1; Ed > 0.0 && edges.back() < Tmax; ++i) edges.push_back(Ed * std::pow(10.0, i / 10.0));
  if (edges.size() < 2) edges.push_back(Ed * std::pow(10.0, 0.1));
  const std::size_t nb = edges.size() - 1;
  spectrum.assign(static_cast<std::size_t>(mat.NCOMP) + 1, std::vector<double>(nb, 0.0));
  spectrum_tdam.assign(nb, 0.0);
  if (on) profiles.start(o.fine, path_cm, reach_cm);
  zero();
}

int TallySums::spectrum_bin(double T) const {
  // The last bin whose lower edge is at or below T (the first, below them all).
  return static_cast<int>(std::upper_bound(edges.begin() + 1, edges.end() - 1, T) - (edges.begin() + 1));
}

void TallySums::zero() {
  zero_values();
  if (on) profiles.zero();
}

void TallySums::zero_sums() {
  zero_values();
  if (on) profiles.zero_sums();
}

void TallySums::zero_values() {
  fp.fill(0.0);
  fp_sq.fill(0.0);
  fpc.fill(0.0);
  fpc_sq.fill(0.0);
  for (auto& row : by) row.fill(0.0);
  electronic = electronic_sq = damage = damage_sq = displaced = displaced_sq = atomic = worst_balance = 0.0;
  stops = behind = u1 = u2 = u3 = u4 = rho1 = rho2 = rho4 = 0.0;
  for (auto& row : spectrum) std::fill(row.begin(), row.end(), 0.0);
  std::fill(spectrum_tdam.begin(), spectrum_tdam.end(), 0.0);
}

void TallySums::add(const TallySums& o) {
  for (int k = 1; k <= NCOMP; ++k) {
    fp[k] += o.fp[k];
    fp_sq[k] += o.fp_sq[k];
    fpc[k] += o.fpc[k];
    fpc_sq[k] += o.fpc_sq[k];
    for (int s = 1; s <= NCOMP + 1; ++s) by[s][k] += o.by[s][k];
  }
  electronic += o.electronic;
  electronic_sq += o.electronic_sq;
  damage += o.damage;
  damage_sq += o.damage_sq;
  displaced += o.displaced;
  displaced_sq += o.displaced_sq;
  atomic += o.atomic;
  worst_balance = std::max(worst_balance, o.worst_balance);
  stops += o.stops;
  behind += o.behind;
  u1 += o.u1;
  u2 += o.u2;
  u3 += o.u3;
  u4 += o.u4;
  rho1 += o.rho1;
  rho2 += o.rho2;
  rho4 += o.rho4;
  for (std::size_t k = 0; k < spectrum.size(); ++k) {
    for (std::size_t i = 0; i < spectrum[k].size(); ++i) spectrum[k][i] += o.spectrum[k][i];
  }
  for (std::size_t i = 0; i < spectrum_tdam.size(); ++i) spectrum_tdam[i] += o.spectrum_tdam[i];
  if (on) profiles.add(o.profiles);
}

void TallySums::add(const HistoryTally& h) {
  for (int k = 1; k <= NCOMP; ++k) {
    const double n = static_cast<double>(h.fp[k]);
    fp[k] += n;
    fp_sq[k] += n * n;
    fpc[k] += h.fp_corrected[k];
    fpc_sq[k] += h.fp_corrected[k] * h.fp_corrected[k];
    for (int s = 1; s <= NCOMP + 1; ++s) by[s][k] += static_cast<double>(h.by[s][k]);
  }
  const double dam = E0 - h.electronic;
  const double atom = h.subthreshold + h.residual;
  electronic += h.electronic;
  electronic_sq += h.electronic * h.electronic;
  damage += dam;
  damage_sq += dam * dam;
  displaced += h.to_displaced;
  displaced_sq += h.to_displaced * h.to_displaced;
  atomic += atom;
  worst_balance = std::max(worst_balance, std::abs(dam - atom));
  if (h.ion_stopped) {
    const double u = h.along(h.ion_stop);
    const Vec3 d{h.ion_stop.x - h.r0.x - u * h.dir.x, h.ion_stop.y - h.r0.y - u * h.dir.y,
                 h.ion_stop.z - h.r0.z - u * h.dir.z};
    const double rho2h = d.x * d.x + d.y * d.y + d.z * d.z;
    stops += 1.0;
    if (u < 0.0) behind += 1.0;
    u1 += u;
    u2 += u * u;
    u3 += u * u * u;
    u4 += u * u * u * u;
    rho1 += std::sqrt(rho2h);
    rho2 += rho2h;
    rho4 += rho2h * rho2h;
  }
  for (const HistoryTally::Pka& p : h.pkas) {
    const std::size_t i = static_cast<std::size_t>(spectrum_bin(p.T));
    spectrum[static_cast<std::size_t>(p.k)][i] += 1.0;
    spectrum_tdam[i] += p.tdam;
  }
  profiles.add(h.points);
}

}  // namespace orba
