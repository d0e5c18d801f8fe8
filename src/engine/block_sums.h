#pragma once
// The parallel mode adds up the histories of an energy in blocks, and the
// blocks in groups: the histories of each block of k_block_histories
// consecutive numbers (1..8, 9..16, ...) are added up from zero in history
// order, the blocks of each group of k_group_histories (1..256, 257..512,
// ...) from zero in block order, and the groups' sums are added to the
// energy's in group order (an energy's last block and group may be short).
// Every sum is then the same double whoever adds up which block, on
// whatever thread, rank or slice; a block joins the sums at the cost of one
// addition over the bins its histories touched, and a slice that starts
// inside an energy keeps the sums of its whole groups, not of every block.
#include "common/records.h"

namespace orba {

struct HistoryShare;

inline constexpr int k_block_histories = 8;

inline constexpr int k_group_histories = 32 * k_block_histories;

// History IH is the first of its block, of its group.
inline bool starts_block(int IH) { return (IH - 1) % k_block_histories == 0; }
inline bool starts_group(int IH) { return (IH - 1) % k_group_histories == 0; }
// History IH of an energy of `total` histories is the last of its block, of its group.
inline bool ends_block(int IH, int total) { return IH % k_block_histories == 0 || IH == total; }
inline bool ends_group(int IH, int total) { return IH % k_group_histories == 0 || IH == total; }
// Histories first..last lie in one block.
inline bool in_one_block(int first, int last) {
  return (first - 1) / k_block_histories == (last - 1) / k_block_histories;
}

// The sums of consecutive histories of one block, or of consecutive blocks
// of one group, from zero: the classic tallies over the bins they touched,
// and the new ones.
class BlockSums {
 public:
  // The bins of `res` (its energy started), and no history.
  void start(const RESULTS& res);
  // The next history, or the next histories of the block, or the next
  // blocks of the group.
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
