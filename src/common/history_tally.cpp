#include "common/history_tally.h"

#include <algorithm>
#include <cmath>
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
constexpr std::size_t k_initial_points = 1 << 14;
}  // namespace

HistoryTally::HistoryTally() {
  pkas.reserve(1024);
  points.reserve(k_initial_points);
}

void HistoryTally::clear() {
  electronic = subthreshold = residual = to_displaced = 0.0;
  ion_stopped = false;
  ion_stop = {};
  fp.fill(0);
  fp_corrected.fill(0.0);
  for (auto& row : by) row.fill(0);
  pkas.clear();
  points.clear();
}

void FineProfiles::start(const FineBinning& b, double path_cm) {
  below_.fill(0.0);
  below_sq_.fill(0.0);
  beyond_.fill(0.0);
  beyond_sq_.fill(0.0);
  cells_.reserve(k_initial_points);
  const auto reset = [](Lattice& l, double width, std::size_t reserve) {
    l.width = width;
    l.base = 0;
    l.size = 0;
    l.alive = true;
    for (int c = 0; c < k_profile_kinds; ++c) {
      l.sum[c].clear();
      l.sq[c].clear();
      l.sum[c].reserve(reserve);
      l.sq[c].reserve(reserve);
    }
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
    reset(lattices_[0], width, static_cast<std::size_t>(bins_));
    lattices_[0].size = bins_;
    for (int c = 0; c < k_profile_kinds; ++c) {
      lattices_[0].sum[c].assign(static_cast<std::size_t>(bins_), 0.0);
      lattices_[0].sq[c].assign(static_cast<std::size_t>(bins_), 0.0);
    }
  } else if (b.bin_nm > 0.0) {
    mode_ = Mode::width;
    bins_ = k_max_fine_bins;
    lattices_.resize(1);
    reset(lattices_[0], b.bin_nm * 1e-7, 1024);
  } else if (b.bins == 1) {
    mode_ = Mode::one;
    bins_ = 1;
    reached_ = false;
    lattices_.resize(1);
    reset(lattices_[0], 0.0, 1);
    lattices_[0].size = 1;
    for (int c = 0; c < k_profile_kinds; ++c) {
      lattices_[0].sum[c].assign(1, 0.0);
      lattices_[0].sq[c].assign(1, 0.0);
    }
  } else {
    mode_ = Mode::ladder;
    bins_ = b.bins;
    const double finest = path_cm > 0.0 ? path_cm / bins_ : 1e-7;
    const int k0 = static_cast<int>(std::floor(std::log2(finest))) - k_finer;
    lattices_.resize(k_rungs);
    const std::size_t reserve = static_cast<std::size_t>(std::min(bins_, 4096));
    for (int i = 0; i < k_rungs; ++i) reset(lattices_[static_cast<std::size_t>(i)], std::ldexp(1.0, k0 + i), reserve);
  }
}

long long FineProfiles::cell_of(double u, double width) const {
  const double c = std::floor(u / width);
  // Far beyond any lattice in use: kept in range, it lands outside them all.
  if (!(c > -4e18)) return static_cast<long long>(-4e18);
  if (!(c < 4e18)) return static_cast<long long>(4e18);
  return static_cast<long long>(c);
}

// The history's cells (sorted, one entry per cell and kind) into lattice l,
// whose window may grow to `cap` cells.
void FineProfiles::add_cells(Lattice& l, long long cap) {
  const long long lo = cells_.front().cell, hi = cells_.back().cell;
  const long long new_lo = l.size > 0 ? std::min(l.base, lo) : lo;
  const long long new_hi = l.size > 0 ? std::max(l.base + l.size - 1, hi) : hi;
  if (new_hi - new_lo + 1 > cap) {
    if (mode_ == Mode::ladder) {
      l.alive = false;
      return;
    }
    fatal_stop({" The fine profiles of bin width " + std::to_string(l.width * 1e7) +
                    " nm need more than " + std::to_string(k_max_fine_bins) + " bins to cover the points reached",
                " (from " + std::to_string(static_cast<double>(new_lo) * l.width) + " to " +
                    std::to_string(static_cast<double>(new_hi + 1) * l.width) + " cm).",
                " Choose a wider --bin-nm, or --bins N, or a --depth-nm."});
  }
  const std::size_t front = l.size > 0 ? static_cast<std::size_t>(l.base - new_lo) : 0;
  const std::size_t size = static_cast<std::size_t>(new_hi - new_lo + 1);
  for (int c = 0; c < k_profile_kinds; ++c) {
    if (front > 0) {
      l.sum[c].insert(l.sum[c].begin(), front, 0.0);
      l.sq[c].insert(l.sq[c].begin(), front, 0.0);
    }
    l.sum[c].resize(size, 0.0);
    l.sq[c].resize(size, 0.0);
  }
  l.base = new_lo;
  l.size = static_cast<long long>(size);
  for (const Cell& e : cells_) {
    const std::size_t i = static_cast<std::size_t>(e.cell - l.base);
    const double n = static_cast<double>(e.n);
    l.sum[e.kind][i] += n;
    l.sq[e.kind][i] += n * n;
  }
}

namespace {
// Sorts the cells and merges the entries of one cell and kind.
template <class Cells>
void merge_cells(Cells& cells) {
  std::sort(cells.begin(), cells.end(),
            [](const auto& a, const auto& b) { return a.cell < b.cell || (a.cell == b.cell && a.kind < b.kind); });
  std::size_t out = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (out > 0 && cells[out - 1].cell == cells[i].cell && cells[out - 1].kind == cells[i].kind) {
      cells[out - 1].n += cells[i].n;
    } else {
      cells[out++] = cells[i];
    }
  }
  cells.resize(out);
}
}  // namespace

void FineProfiles::add(const std::vector<ProfilePoint>& points) {
  if (points.empty()) return;
  cells_.clear();
  if (mode_ == Mode::depth) {
    Lattice& l = lattices_[0];
    std::array<double, k_profile_kinds> below{}, beyond{};
    for (const ProfilePoint& p : points) {
      const long long c = cell_of(p.u, l.width);
      if (c < 0) {
        below[p.kind] += static_cast<double>(p.n);
      } else if (c >= bins_) {
        beyond[p.kind] += static_cast<double>(p.n);
      } else {
        cells_.push_back({c, p.kind, p.n});
      }
    }
    for (int k = 0; k < k_profile_kinds; ++k) {
      below_[k] += below[k];
      below_sq_[k] += below[k] * below[k];
      beyond_[k] += beyond[k];
      beyond_sq_[k] += beyond[k] * beyond[k];
    }
    if (cells_.empty()) return;
    merge_cells(cells_);
    add_cells(l, bins_);
    return;
  }
  if (mode_ == Mode::one) {
    std::array<double, k_profile_kinds> n{};
    for (const ProfilePoint& p : points) {
      n[p.kind] += static_cast<double>(p.n);
      lo_ = reached_ ? std::min(lo_, p.u) : p.u;
      hi_ = reached_ ? std::max(hi_, p.u) : p.u;
      reached_ = true;
    }
    Lattice& l = lattices_[0];
    for (int k = 0; k < k_profile_kinds; ++k) {
      l.sum[k][0] += n[k];
      l.sq[k][0] += n[k] * n[k];
    }
    return;
  }
  if (mode_ == Mode::width) {
    Lattice& l = lattices_[0];
    for (const ProfilePoint& p : points) cells_.push_back({cell_of(p.u, l.width), p.kind, p.n});
    merge_cells(cells_);
    add_cells(l, k_max_fine_bins);
    return;
  }
  // The ladder: the cells of the finest rung left, then each coarser rung's
  // by halving (the lattices nest, as their widths are powers of 2 from 0).
  std::size_t first = 0;
  while (first < lattices_.size() && !lattices_[first].alive) ++first;
  if (first == lattices_.size()) {
    fatal_stop({" The fine profiles cannot cover the points reached: they spread over more than " +
                std::to_string(bins_) + " bins of " + std::to_string(lattices_.back().width) + " cm."});
  }
  for (const ProfilePoint& p : points) cells_.push_back({cell_of(p.u, lattices_[first].width), p.kind, p.n});
  merge_cells(cells_);
  for (std::size_t i = first; i < lattices_.size(); ++i) {
    if (i > first) {
      for (Cell& e : cells_) e.cell >>= 1;   // floor(cell / 2)
      merge_cells(cells_);
    }
    Lattice& l = lattices_[i];
    if (l.alive) add_cells(l, bins_);
  }
  if (!lattices_.back().alive) {
    fatal_stop({" The fine profiles cannot cover the points reached: they spread over more than " +
                std::to_string(bins_) + " bins of " + std::to_string(lattices_.back().width) + " cm."});
  }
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
  if (mode_ == Mode::one) {
    // From the first point to just past the last.
    b.edges = {lo_, std::nextafter(hi_, HUGE_VAL)};
    for (int c = 0; c < k_profile_kinds; ++c) {
      b.sum[c] = l->sum[c];
      b.sq[c] = l->sq[c];
    }
    return b;
  }
  const long long n = mode_ == Mode::width ? std::max<long long>(l->size, 1) : bins_;
  for (long long i = 0; i <= n; ++i) b.edges.push_back(static_cast<double>(l->base + i) * l->width);
  for (int c = 0; c < k_profile_kinds; ++c) {
    b.sum[c].assign(static_cast<std::size_t>(n), 0.0);
    b.sq[c].assign(static_cast<std::size_t>(n), 0.0);
    for (long long i = 0; i < l->size && i < n; ++i) {
      b.sum[c][static_cast<std::size_t>(i)] = l->sum[c][static_cast<std::size_t>(i)];
      b.sq[c][static_cast<std::size_t>(i)] = l->sq[c][static_cast<std::size_t>(i)];
    }
  }
  b.below = below_;
  b.below_sq = below_sq_;
  b.beyond = beyond_;
  b.beyond_sq = beyond_sq_;
  return b;
}

void TallySums::start(const TallyOptions& o, double T0, const MATERIAL& mat, double path_cm) {
  on = o.on;
  depth = o.fine.depth_nm > 0.0;
  NCOMP = mat.NCOMP;
  E0 = T0;
  fp.fill(0.0);
  fp_sq.fill(0.0);
  fpc.fill(0.0);
  fpc_sq.fill(0.0);
  for (auto& row : by) row.fill(0.0);
  electronic = electronic_sq = damage = damage_sq = displaced = displaced_sq = atomic = worst_balance = 0.0;
  stops = behind = u1 = u2 = u3 = u4 = rho1 = rho2 = rho4 = 0.0;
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
  if (on) profiles.start(o.fine, path_cm);
}

int TallySums::spectrum_bin(double T) const {
  const int nb = static_cast<int>(edges.size()) - 1;
  int i = static_cast<int>(std::floor(10.0 * std::log10(T / edges[0])));
  i = std::clamp(i, 0, nb - 1);
  while (i > 0 && T < edges[static_cast<std::size_t>(i)]) --i;
  while (i < nb - 1 && T >= edges[static_cast<std::size_t>(i) + 1]) ++i;
  return i;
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
