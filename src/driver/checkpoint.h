#pragma once
// Checkpoints of a run of the parallel mode, and the run that goes on from
// one after a kill. Every history is a function of (seed, entry, history)
// alone and the histories are merged in history order, so a run stopped
// after history n of entry IE is taken up again from the sums of histories
// 1..n of IE, with every file cut back to where it stood then: the resumed
// run writes the very bytes the run would have written.
//
// The checkpoint orba.checkpoint in the run folder (binary, the numbers as
// their bytes in memory, as in a part file), written whole every S seconds
// of the run under a temporary name and renamed into place:
//   "ORBA-CHECKPOINT\n"              16 bytes
//   u32  layout version (2)
//   u64  seed of the streams
//   u32  checksum of the input file's bytes, u64 their count
//   u32  checksum of the packed stopping and scattering tables, u64 their count
//   i32  NE, the entries of the energy list
//   i32  the new tallies on (1) or off (0), i32 --bins, f64 --bin-nm, f64 --depth-nm
//        (these first as in a part file: driver/slices.h)
//   i32  IE, i32 n: the sums are those of histories 1..n of entry IE
//        (n >= 1, n the end of a block of histories), and the entries
//        before IE are in the reports
//   i32  m, then m marks of the run's files in the order of
//        FileSinks::FileRole (inform.txt, the main report, the two table
//        files, events, results.json.journal), each
//          u64 count, the name's bytes (none: a file not kept), u64 the
//          bytes written so far, u32 their checksum
//   u64  count, then the sums of entry IE as pack_sums writes them
//        (driver/sums_state.h): of its histories 1..n, but those of n's group
//        when n is inside a group (engine/block_sums.h)
//   u64  count (0 when n ends its group), then the sums of the group up to
//        n as pack_block writes them
//   u32  checksum of every byte before it
// A resumed run keeps the first bytes of each file that its mark names,
// when their checksum is the mark's, and writes on after them: the events
// file is never copied. The checksums are those of common/checksum.h.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/history_tally.h"
#include "common/text_file.h"
#include "common/workspace.h"
#include "driver/slices.h"
#include "engine/engine.h"
#include "engine/history_runner.h"

namespace orba {

class CancelToken;
class Console;
class FileSinks;
struct Run;

inline constexpr const char* k_checkpoint_file = "orba.checkpoint";

// How a run of the console program keeps checkpoints.
struct CheckpointOptions {
  bool on = false;          // write them (the parallel mode on this process's threads)
  double every_s = 60.0;    // seconds of run time between two
  bool resume = false;      // go on from the checkpoint in the run folder
};

// What the checkpoint holds: the run it is of, and where that run stood.
struct CheckpointFile : RunIdentity {
  int IE = 0;
  int merged = 0;
  std::vector<FileMark> files;
  std::string sums;   // pack_sums of the sums of entry IE: of histories 1..merged but those of group
  std::string group;  // pack_block of the group of histories that `merged` is inside, up to it; or none
};

// The bytes of a checkpoint, final checksum included.
std::string pack_checkpoint(const CheckpointFile& c);
// A checkpoint's bytes read back; false, with the reason in `why`, when they
// are not a whole checkpoint of this layout.
bool unpack_checkpoint(const std::string& bytes, CheckpointFile& c, std::string& why);

// Keeps the checkpoints of a run: told of every merged block of histories,
// once `every_s` seconds have passed since the last checkpoint it hands the
// run's files to the disk and writes the checkpoint with the sums.
class Checkpointer final : public MergeWatcher {
 public:
  // `identity` gives the identity of the run, asked for at the first
  // checkpoint.
  Checkpointer(const Workspace& ws, std::function<RunIdentity()> identity, double every_s, FileSinks& sinks);

  void merged(const EnergyRequest& request, int IH, const RESULTS& sums, const BlockSums& group) override;
  // A cancel in the merge of an energy (SIGINT, SIGTERM): a last checkpoint
  // at its last block merged.
  void cancelled(const EnergyRequest& request, const RESULTS& sums, const BlockSums& group) override;

  // The run was cancelled, and no checkpoint was written at the cancel in
  // the merge: before any history of the next energy is merged, a last
  // checkpoint at the end of the energy before, as it was kept then.
  void cancelled();

  // The run has ended normally: the checkpoint goes.
  void remove();

 private:
  const RunIdentity& identity();
  // The sums and the group so far (none: nullptr) into c.
  void pack(const RESULTS& sums, const BlockSums* group, CheckpointFile& c);
  void write(const RESULTS& sums, const BlockSums* group);
  void write_file(CheckpointFile& c);

  Workspace ws_;
  std::function<RunIdentity()> identity_;
  std::optional<RunIdentity> identity_value_;   // from the first checkpoint on
  CheckpointFile head_;
  CheckpointFile end_;     // at the end of the last energy merged, when end_kept_
  bool end_kept_ = false;
  std::chrono::duration<double> every_;
  FileSinks& sinks_;
  std::chrono::steady_clock::time_point last_;
  int last_IE_ = 0, last_IH_ = 0;   // the last history merged
  bool written_ = false;            // the checkpoint on disk is at it
};

// The start of a run of the parallel mode with checkpoints but without
// --resume: a checkpoint left in the run folder is said (one note on the
// console: of this run or not, and why) and removed.
void forget_checkpoint(const Workspace& ws, const std::string& input_name, const RunMode& mode,
                       const TallyOptions& tallies, Console& console);

// The start of a run that goes on from the checkpoint of the run folder
// (--resume): the checkpoint checked against the input, the seed and the
// options, the set-up made again without writing any file but the tables,
// the tables checked, the run's files kept as far as the checkpoint's
// marks, the sums of the checkpoint's entry unpacked into run.res;
// sinks.resume has taken the files when it returns. A checkpoint that is
// missing, damaged or of another run is a fatal stop that names it and the
// reason, before any file is written. Returns where the run goes on.
RunPoint resume_start_up(const std::string& input_name, Run& run, FileSinks& sinks, const CheckpointOptions& options,
                         std::unique_ptr<Checkpointer>& checkpointer, const CancelToken* cancel);

}  // namespace orba
