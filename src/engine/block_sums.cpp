/*
 * Adds up histories, or whole blocks, in a RESULTS of its own and tracks the ranges of energy and
 * depth bins they touch. add widens the ranges; add_to and clear walk just those bins. The ranges
 * must therefore cover every nonzero bin, or add_to loses sums and clear leaves some behind. start
 * has to come first, as it copies the energy's bins.
 */
#include "engine/block_sums.h"

#include <algorithm>

#include "engine/history_loop.h"

namespace orba {

void BlockSums::start(const RESULTS& res) {
  sums_ = res;
  static_cast<TALLIES&>(sums_) = TALLIES{};
  zero_rest();
}

void BlockSums::add(const HistoryShare& h) {
  add_history(h, sums_);
  const TALLIES& t = h.tally;
  if (t.lo <= t.hi) {
    lo_ = std::min(lo_, t.lo);
    hi_ = std::max(hi_, t.hi);
  }
  if (std::max(h.dlo, 1) <= h.dhi) {
    dlo_ = std::min(dlo_, std::max(h.dlo, 1));
    dhi_ = std::max(dhi_, h.dhi);
  }
  ++histories_;
}

// An empty b needs no case of its own: its ranges NBIN + 1..0 and NDEPTH + 1..0 change neither the
// min nor the max.
void BlockSums::add(const BlockSums& b) {
  b.add_to(sums_);
  lo_ = std::min(lo_, b.lo_);
  hi_ = std::max(hi_, b.hi_);
  dlo_ = std::min(dlo_, b.dlo_);
  dhi_ = std::max(dhi_, b.dhi_);
  histories_ += b.histories_;
}

void BlockSums::add_to(RESULTS& res) const {
  if (histories_ == 0) return;
  const RESULTS& s = sums_;
  for (int k = lo_; k <= hi_; ++k) {
    res.VLFP[k] += s.VLFP[k];
    res.VTMEAN[k] += s.VTMEAN[k];
    res.VTPLAY[k] += s.VTPLAY[k];
    res.NFP[k] += s.NFP[k];
  }
  res.SQLFP[NBIN] += s.SQLFP[NBIN];
  res.SQNFP[NBIN] += s.SQNFP[NBIN];
  res.NDTHIN += s.NDTHIN;
  res.SQTHIN += s.SQTHIN;
  res.TMEANSUM += s.TMEANSUM;
  res.TPLAYSUM += s.TPLAYSUM;
  res.PATHSUM += s.PATHSUM;
  res.NTPKA += s.NTPKA;
  res.NTCUT += s.NTCUT;
  for (int j = dlo_; j <= dhi_; ++j) {
    res.PRLFP[j] += s.PRLFP[j];
    res.PRDC[j] += s.PRDC[j];
  }
  if (res.more.on) res.more.add(s.more);
}

void BlockSums::clear() {
  if (histories_ == 0) return;
  TALLIES& t = sums_;
  for (int k = lo_; k <= hi_; ++k) {
    t.VLFP[k] = t.VTMEAN[k] = t.VTPLAY[k] = 0.0;
    t.NFP[k] = 0;
  }
  for (int j = dlo_; j <= dhi_; ++j) t.PRLFP[j] = t.PRDC[j] = 0.0;
  // Last, because it resets the ranges that the loops above walk.
  zero_rest();
}

void BlockSums::zero_rest() {
  TALLIES& t = sums_;
  t.NDTHIN = t.TMEANSUM = t.TPLAYSUM = t.PATHSUM = 0.0;
  t.NTPKA = t.NTCUT = 0;
  sums_.SQTHIN = 0.0;
  sums_.SQLFP[NBIN] = sums_.SQNFP[NBIN] = 0.0;
  // Within the energy: the fine profiles keep what the histories before
  // these taught them (see FineProfiles::zero_sums).
  if (sums_.more.on) sums_.more.zero_sums();
  lo_ = NBIN + 1;
  hi_ = 0;
  dlo_ = NDEPTH + 1;
  dhi_ = 0;
  histories_ = 0;
}

}  // namespace orba
