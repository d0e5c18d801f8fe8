#pragma once
// The parallel mode adds up the histories of an energy in blocks: the
// histories of each block of k_block_histories consecutive numbers (1..8,
// 9..16, ...; the energy's last block may be short) are added up from zero
// in history order, and the blocks' sums are added to the energy's in block
// order. Every sum is then the same double whoever adds up which block, on
// whatever thread, rank or slice, and a block joins the energy's sums at
// the cost of one addition over the bins its histories touched.
#include "common/records.h"

namespace orba {

struct HistoryShare;

inline constexpr int k_block_histories = 8;

// History IH is the first of its block.
inline bool starts_block(int IH) { return (IH - 1) % k_block_histories == 0; }
// History IH of an energy of `total` histories is the last of its block.
inline bool ends_block(int IH, int total) { return IH % k_block_histories == 0 || IH == total; }

// The sums of consecutive histories of one block, from zero: the classic
// tallies over the bins they touched, and the new ones.
class BlockSums {
 public:
  // The bins of `res` (its energy started), and no history.
  void start(const RESULTS& res);
  // The next history, or the next histories of the block.
  void add(const HistoryShare& h);
  void add(const BlockSums& b);
  // Adds the sums to those of the energy.
  void add_to(RESULTS& res) const;
  // No history, the bins kept.
  void clear();
  int histories() const { return histories_; }

 private:
  // Packed and unpacked, for MPI messages and part files, by driver/sums_state.cpp.
  friend struct BlockPacking;
  // Everything but the bins: the sums over all of them, the new tallies,
  // the ranges touched.
  void zero_rest();
  RESULTS sums_;
  int lo_ = NBIN + 1, hi_ = 0;      // the energy bins touched
  int dlo_ = NDEPTH + 1, dhi_ = 0;  // the depth bins touched (from 1)
  int histories_ = 0;
};

}  // namespace orba
