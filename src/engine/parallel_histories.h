#pragma once
// The parallel mode: the histories of an energy on several threads, each
// history on its own stream, merged in history order.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/history_log.h"
#include "common/records.h"
#include "engine/block_sums.h"
#include "engine/history_loop.h"
#include "engine/history_runner.h"

namespace orba {

class CancelToken;
struct Setup;

// ThreadRunner::run: history IH draws from the stream of (seed, IE, IH), adds
// into tallies of its own and keeps its records and notes. The threads run
// the histories in blocks (engine/block_sums.h), each block adding up its
// histories and keeping their records and notes in order; the blocks are
// added up in groups, and the groups to the sums, in order, so every sum,
// record and note is the same for any number of threads, and histories
// first..last added to the sums of 1..first-1 give the sums of 1..last when
// first starts a group.
// When a history stops the run, the blocks before its own are merged, the
// records of its block up to it and its own are written, and its stop is
// raised once every thread has ended.

// One history of the parallel mode once it has ended: what it adds, the
// records and notes it kept, and what stopped it, if anything.
struct FinishedHistory {
  HistoryShare share;
  HistoryLog log;
  std::exception_ptr failure;
};

// Histories first..first + added - 1 of one block once they have ended (or
// of the blocks of a group from its start, added up in a part file): their
// sums, their records with each one's "end of history" record, their
// console notes; and the history after them that stopped the run, if one
// did (then `added` may fall short of the block).
struct FinishedBlock {
  int first = 0, added = 0;
  BlockSums sums;
  std::string records;
  std::vector<std::pair<int, std::string>> notes;   // (IH, its notes), for those that have some
  std::unique_ptr<FinishedHistory> stopped;
};

// Runs history IH of entry IE on its own stream into `f` (reset first), with
// the recoil store `store` and the bins of `bins`; a stop of the history is
// caught into f.failure.
void run_one_history(int IE, int IH, const PrimaryStart& start, const Setup& setup, const RESULTS& bins,
                     RECSTORE& store, FinishedHistory& f);

// Adds the finished histories of entry IE to the sums `res` in history
// order, in blocks: the tallies, the records and notes, the "end of history"
// record (counted down from `total`) and the progress line; a failed
// history's records and notes, and then nothing more. The histories of a
// block are added up apart, the blocks of a group too, and a group joins
// `res` when it is complete (or the request ends). `watcher` is told of
// every block merged, with the group up to it, and of a cancel. A cancel
// stops the merge before the next history; the blocks, which the threads
// run whole and start no more of after a cancel, are all merged. A cancel
// leaves in `res` the groups complete before it (and the group up to the
// last block, which the watcher keeps); a stop of a history every history
// before it.
class HistoryMerger {
 public:
  // `request` with its defaults filled in (resolved); `group`, when the
  // request starts inside a group, the sums of the group's histories before
  // it (a run going on from a checkpoint).
  HistoryMerger(const EnergyRequest& request, RESULTS& res, HistoryOutput& out, const CancelToken* cancel,
                MergeWatcher* watcher = nullptr, const BlockSums* group = nullptr);
  ~HistoryMerger();
  // History IH, the next one in order. false when it stops the run (its own
  // failure, a failure to write it, or a cancel), which finish() then raises.
  bool merge(int IH, FinishedHistory& f);
  // The histories of a block, the next ones in order: from the start of
  // their block, or a single history; or the whole blocks of a group from
  // its start. false when it stops the run (its failed history, a failure
  // to write it).
  bool merge(FinishedBlock& b);
  // The histories up to `last` merged elsewhere already, in order, into the
  // sums (a part that holds its histories' sums; `last` ends a group): their
  // records, each history's own and its "end of history" record, and their
  // notes, passed on; the progress line of its first history `first` and of
  // `last`.
  void merged_elsewhere(int first, int last, std::string_view records, std::string_view notes);
  // After the last history: the stop, if one was met; else the block and
  // group still open added to the sums and the end of the progress line.
  void finish();

 private:
  // Histories up to IH are merged: the block joins its group when IH ends
  // it, the group the sums when IH ends that.
  void merged_up_to(int IH);
  void progress(int IH);
  BlockSums& open();
  BlockSums& group();
  // The open block into the group; the group into the sums.
  void fold_open();
  void fold_group();

  const EnergyRequest request_;
  RESULTS& res_;
  HistoryOutput& out_;
  const CancelToken* cancel_;
  MergeWatcher* watcher_;
  std::unique_ptr<BlockSums> open_;    // the block's histories merged so far
  std::unique_ptr<BlockSums> group_;   // the group's blocks merged so far
  std::exception_ptr failure_;
  std::string line_;
};

// The "end of history" record of history IH of an energy of NHH histories
// (line feed included), appended to `line`.
void append_history_end(int NHH, int IH, std::string& line);

// The threads that run `count` histories: `wanted` (at least 1), but no more
// than there are histories (at least 1).
int threads_for(unsigned wanted, int count);

// Runs a sequence of histories of entry IE (histories[0], [1], ...) on
// `threads` threads, each history, or each block of histories, into a slot
// of a window of `window` slots, so that the threads run at most a window
// ahead of the one taken last. Thread w uses recoil store stores[w] (at
// least `threads` of them); the histories read the bins of `bins`. A cancel
// starts no more histories. The finished histories are taken in sequence
// order, either
//  - one by one, by a sink, with run(): whichever thread finds the next one
//    done passes it and every done one after it to the sink, one thread at a
//    time; or
//  - in blocks (engine/block_sums.h) of an energy of `total` histories:
//    each thread adds up the histories of its block, and the blocks are
//    taken in order by a sink with run_blocks(), or by a consumer thread of
//    the caller's with start(), then wait_block() for the block at each
//    position and release() of its slot.
// A failed history ends the sequence: nothing after it is started.
class HistoryProducer {
 public:
  // Takes the history IH, or a block, and returns false to stop the sequence.
  using Sink = std::function<bool(int IH, FinishedHistory& f)>;
  using BlockSink = std::function<bool(FinishedBlock& b)>;

  // An empty `histories` stands for first, first + 1, ..., first + count - 1.
  // The primary ion starts at `start`. With `total` > 0 the histories are
  // run in blocks: each run of consecutive histories within one block of
  // the energy is a position, and `window` counts blocks.
  HistoryProducer(const Setup& setup, const RESULTS& bins, std::vector<RECSTORE>& stores, int IE,
                  const PrimaryStart& start, std::vector<int> histories, int first, int count, int threads,
                  int window, const CancelToken* cancel = nullptr, int total = 0);
  HistoryProducer(const HistoryProducer&) = delete;
  HistoryProducer& operator=(const HistoryProducer&) = delete;
  // Stops the sequence and joins the threads.
  ~HistoryProducer();

  int count() const { return count_; }
  int history(int pos) const {
    return histories_.empty() ? first_ + pos : histories_[static_cast<std::size_t>(pos)];
  }

  // The calling thread is worker 0; returns when every thread has ended.
  void run(const Sink& sink);
  void run_blocks(const BlockSink& sink);

  // Starts the threads, every one a worker; the caller takes the histories.
  void start();
  // In blocks, the block at position pos once it has ended; nullptr when it
  // has not within `timeout`. Positions are taken in order, each after the
  // last was released.
  FinishedBlock* wait_block(int pos, std::chrono::microseconds timeout);
  void release(int pos);

  // No history is started any more; those running end.
  void stop();

 private:
  struct Slot {
    FinishedHistory h;
    std::unique_ptr<FinishedBlock> block;   // in blocks
    bool done = false;  // run to its end, or to its failure
  };
  int n_slots() const { return static_cast<int>(slots_.size()); }
  Slot& slot(int pos) { return *slots_[static_cast<std::size_t>(pos % n_slots())]; }
  void work(int w);
  // Runs position pos into its slot: one history, or a block.
  void run_position(int w, int pos, Slot& s);
  void pass_ready(std::unique_lock<std::mutex>& lock);
  bool failed(const Slot& s) const { return s.block ? s.block->stopped != nullptr : s.h.failure != nullptr; }

  const Setup& setup_;
  const RESULTS& bins_;
  std::vector<RECSTORE>& stores_;
  const int IE_;
  const PrimaryStart start_;
  const std::vector<int> histories_;
  const int first_;
  int count_;   // positions: histories, or blocks
  const CancelToken* cancel_;
  const int threads_;
  const int total_;
  std::vector<std::pair<int, int>> units_;   // in blocks: the first history of each, and one past its last
  std::vector<FinishedHistory> scratch_;   // in blocks: the history each thread runs
  std::vector<std::unique_ptr<Slot>> slots_;
  const Sink* sink_ = nullptr;
  const BlockSink* block_sink_ = nullptr;

  std::mutex mutex_;
  std::condition_variable window_;  // the workers wait for a free slot
  std::condition_variable done_;    // the consumer waits for a history
  int next_ = 0;         // the next position to start
  int taken_ = 0;        // positions taken so far
  int last_;             // no position after this one is started
  int waiting_ = 0;      // threads waiting for the window
  bool passing_ = false; // a thread is passing histories to the sink
  bool stopped_ = false;

  std::vector<std::jthread> pool_;  // last: joined before the rest goes
};

}  // namespace orba
