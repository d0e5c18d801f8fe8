#pragma once
// The three ways the histories of an energy run, behind one interface: the
// classic stream (one history after another), the threads of the parallel
// mode, and the ranks of an MPI job. Each adds the histories it is asked for
// to the sums of the energy in history order and passes their records and
// notes on, so that what comes out does not depend on the way.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/records.h"

namespace orba {

class BlockSums;
class CancelToken;
class Console;
class OutputTextFile;
class Rand;
struct Setup;

// The histories first..last of entry IE of the energy list, at the initial
// energy E0 (0: the entry's own), from the entry's start point and
// direction; in the parallel mode history IH draws from the stream of (seed,
// IE, IH). `total` is the count of histories the energy has in all, which its
// records name ("end of history, remained:") and the progress line counts
// to; 0 takes last.
struct EnergyRequest {
  int IE = 1;
  int first = 1;
  int last = 0;      // 0: NHIST(IE)
  int total = 0;     // 0: last
  double E0 = 0.0;   // MeV; 0: T0(IE)
};

// Where the records and notes of the histories go as they are merged, and
// who is told of each merged history (its number IH; may be empty).
struct HistoryOutput {
  OutputTextFile& events;
  Console& console;
  std::function<void(int IH)> merged = {};
};

// Where a run goes on from: entry IE of the energy list, from its history
// `first`. With first > 1 the energy has started, and the sums hold its
// histories 1..first-1 (a run resumed from a checkpoint).
struct RunPoint {
  int IE = 1;
  int first = 1;
  // The parallel mode, first inside a group (engine/block_sums.h): the sums
  // of the group's histories before first, which the sums do not hold yet.
  std::shared_ptr<const BlockSums> group;
};

class MergeWatcher;

class HistoryRunner {
 public:
  virtual ~HistoryRunner() = default;
  // Once the set-up is made, before the first energy, which the run takes
  // up at `from`.
  virtual void begin(const Setup&, const RunPoint& /*from*/) {}
  void begin(const Setup& setup) { begin(setup, RunPoint{}); }
  // Tells `watcher` of every block of histories merged from now on, as a
  // checkpoint of the run keeps them; false when this runner merges none
  // that a checkpoint could keep.
  virtual bool watch(MergeWatcher* /*watcher*/) { return false; }
  // Adds the histories of the request to `res`, whose bins are set for the
  // energy (ENERGY_SETUP) and which holds the histories before `first`. A
  // cancel leaves by Cancelled between two histories: every history merged
  // is merged whole. A stop of a history is raised after the histories
  // before it are merged and its own records written.
  virtual void run(const Setup& setup, const EnergyRequest& request, RESULTS& res, HistoryOutput& out,
                   const CancelToken* cancel) = 0;
  // After the last energy.
  virtual void end() {}
};

// The classic mode: the run's one stream, never reseeded, and one recoil
// store; histories after one another, each adding straight into the sums.
// `more` is the record of one history's new tallies, reused by every
// history (the runner makes its own when none is given).
class ClassicRunner final : public HistoryRunner {
 public:
  ClassicRunner(Rand& rand, RECSTORE& store, HistoryTally* more = nullptr) : rand_(rand), store_(store), more_(more) {}
  void run(const Setup& setup, const EnergyRequest& request, RESULTS& res, HistoryOutput& out,
           const CancelToken* cancel) override;

 private:
  Rand& rand_;
  RECSTORE& store_;
  HistoryTally* more_;
  std::optional<HistoryTally> own_;
  int LASTID_ = 0;
};

// Told of the blocks of histories of the parallel mode (engine/block_sums.h)
// as they are merged, on the thread that merges, one at a time: what a
// checkpoint of the run keeps.
class MergeWatcher {
 public:
  virtual ~MergeWatcher() = default;
  // The block of histories that history IH of the request (resolved) ends
  // is merged: `sums` and `group` (its group up to IH) hold the histories
  // 1..IH of the energy. A stop thrown here stops the run after the threads
  // have ended.
  virtual void merged(const EnergyRequest& request, int IH, const RESULTS& sums, const BlockSums& group) = 0;
  // A cancel ended the merge of the request: `sums` and `group` are as the
  // last merged() of the request gave them (or as the request began).
  virtual void cancelled(const EnergyRequest& /*request*/, const RESULTS& /*sums*/, const BlockSums& /*group*/) {}
};

// The parallel mode on the threads of this process: history IH of entry IE
// on the stream of (seed, IE, IH), on `threads` threads, each with a recoil
// store of `stores` (made as needed); `watcher`, if any, is told of every
// merged block of histories.
class ThreadRunner final : public HistoryRunner {
 public:
  ThreadRunner(unsigned threads, std::vector<RECSTORE>& stores, MergeWatcher* watcher = nullptr)
      : threads_(threads), stores_(stores), watcher_(watcher) {}
  using HistoryRunner::begin;
  void begin(const Setup&, const RunPoint& from) override { from_ = from; }
  bool watch(MergeWatcher* watcher) override {
    watcher_ = watcher;
    return true;
  }
  void run(const Setup& setup, const EnergyRequest& request, RESULTS& res, HistoryOutput& out,
           const CancelToken* cancel) override;

 private:
  RunPoint from_;
  unsigned threads_;
  std::vector<RECSTORE>& stores_;
  MergeWatcher* watcher_;
};

// The request with its defaults filled in from the energy list.
EnergyRequest resolved(const EnergyRequest& request, const Setup& setup);

// Where the primary ion of every history of a request starts: its energy
// (MeV), position (cm) and direction cosines.
struct PrimaryStart {
  double T0 = 0.0;
  Vec3 r;
  Vec3 cos{0.0, 0.0, 1.0};
};
PrimaryStart primary_start(const EnergyRequest& resolved_request, const Setup& setup);

// The sums of the group before the request's first history, when the run
// goes on from `from` with it; else nullptr.
const BlockSums* group_before(const RunPoint& from, const EnergyRequest& resolved_request);
}  // namespace orba
