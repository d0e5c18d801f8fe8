#pragma once
// The sums of an energy as bytes, for the checkpoint of a run: every sum the
// histories so far have added (the classic tallies and their square sums,
// the new tallies and the state of the fine profiles), so that the
// histories after them, added to the sums unpacked, give the very doubles of
// a run that was never stopped. The numbers travel as their bytes in memory.
#include <string>

#include "common/records.h"

namespace orba {

class BlockSums;
class MessageReader;
class MessageWriter;

void pack_sums(const RESULTS& res, MessageWriter& w);
// Into `res`, whose energy was started (start_energy_sums) as the packed
// sums' was; a std::runtime_error when the bytes are not sums of this layout.
void unpack_sums(MessageReader& r, RESULTS& res);

// The sums of a block of histories (engine/block_sums.h): over the bins they
// touched only. Into `b`, started for the energy as the packed block's was;
// a std::runtime_error when the bytes are not such sums.
void pack_block(const BlockSums& b, MessageWriter& w);
void unpack_block(MessageReader& r, BlockSums& b);

}  // namespace orba
