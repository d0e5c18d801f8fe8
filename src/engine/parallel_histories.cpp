/*
 * Runs histories on several threads and merges them in history order, so that the sums and records
 * do not depend on which thread ran what. HistoryProducer cuts the request into units, each within
 * one block, and passes the finished ones on in order. HistoryMerger adds them in stages, the open
 * block into the group and the group into the sums of the energy, and writes their records and
 * notes. mutex_ guards the counters and done flags of the producer, and a bounded window of slots
 * holds fast threads back. ThreadRunner joins the two and calls finish() after the last merge.
 */
#include "engine/parallel_histories.h"

#include <algorithm>

#include "cascade/model.h"
#include "common/cancel.h"
#include "common/console.h"
#include "common/fortran_format.h"
#include "common/text_file.h"
#include "common/run.h"

namespace orba {
namespace {

// How far the threads may run ahead of the merge, in blocks of histories
// per thread: room for a long history to hold up the merge while the others
// go on.
constexpr int k_blocks_per_thread = 4;

}  // namespace

// At least one thread and at most one per history: 0 wanted gives 1, and 8 wanted for 3 histories
// gives 3.
int threads_for(unsigned wanted, int count) {
  return static_cast<int>(std::clamp<unsigned>(wanted, 1U, static_cast<unsigned>(std::max(count, 1))));
}

// What the history changes belongs to it or to its worker: the share, the log, the emptied store,
// a fresh LASTID and a stream made from (seed, IE, IH). So its result does not depend on the
// thread or on the histories run before it.
void run_one_history(int IE, int IH, const PrimaryStart& start, const Setup& setup, const RESULTS& bins,
                     RECSTORE& store, FinishedHistory& f) {
  f.share.reset();
  f.log.clear();
  f.failure = nullptr;
  store.NATOM = 0;
  Rand rand = Rand::per_history(setup.mode.seed, static_cast<std::uint32_t>(IE), static_cast<std::uint32_t>(IH));
  int LASTID = 0;
  HistoryContext h{setup.opt, setup.mat, setup.stop, setup.scat, setup.steps, bins, f.share.tally, store, rand, LASTID,
                   f.log};
  if (bins.more.on) h.more = &f.share.more;
  try {
    run_history(start, h);
    f.share.close();
  } catch (...) {
    // Kept rather than thrown, since an exception leaving a worker thread would end the program;
    // the merger raises it later, in history order. The share of a failed history is not closed
    // and must not be added.
    f.failure = std::current_exception();
  }
}

HistoryMerger::HistoryMerger(const EnergyRequest& request, RESULTS& res, HistoryOutput& out,
                             const CancelToken* cancel, MergeWatcher* watcher, const BlockSums* group)
    : request_(request), res_(res), out_(out), cancel_(cancel), watcher_(watcher) {
  if (group != nullptr) group_ = std::make_unique<BlockSums>(*group);
}

const BlockSums* group_before(const RunPoint& from, const EnergyRequest& resolved_request) {
  if (!from.group || from.IE != resolved_request.IE || from.first != resolved_request.first) return nullptr;
  return from.group.get();
}

HistoryMerger::~HistoryMerger() = default;

void append_history_end(int NHH, int IH, std::string& line) {
  static const FortranFormat f_remained("('end of history, remained:',I7)");
  f_remained.append(line, {NHH - IH});
}

BlockSums& HistoryMerger::open() {
  if (!open_) {
    open_ = std::make_unique<BlockSums>();
    open_->start(res_);
  }
  return *open_;
}

BlockSums& HistoryMerger::group() {
  if (!group_) {
    group_ = std::make_unique<BlockSums>();
    group_->start(res_);
  }
  return *group_;
}

void HistoryMerger::fold_open() {
  if (open_ && open_->histories() > 0) {
    group().add(*open_);
    open_->clear();
  }
}

void HistoryMerger::fold_group() {
  if (group_ && group_->histories() > 0) {
    group_->add_to(res_);
    group_->clear();
  }
}

void HistoryMerger::progress(int IH) {
  if (out_.console.history_due(IH == request_.last)) {
    format_progress(request_.E0, IH, line_);
    out_.console.history(line_, IH == request_.last);
  }
}

// The order matters: the open block goes into the group before the group goes into the sums, so
// when the watcher is called no merged history is left in the open block.
void HistoryMerger::merged_up_to(int IH) {
  if (!ends_block(IH, request_.total)) return;
  fold_open();
  if (ends_group(IH, request_.total)) fold_group();
  if (watcher_ != nullptr) watcher_->merged(request_, IH, res_, group());
}

bool HistoryMerger::merge(int IH, FinishedHistory& f) {
  std::exception_ptr failure = f.failure;
  try {
    if (failure) {
      // What the history wrote before it stopped the run stays written.
      f.log.pass_on(out_.events, out_.console);
    } else {
      check_cancel(cancel_);  // before anything of the history is merged
      open().add(f.share);
      f.log.pass_on(out_.events, out_.console);
      line_.clear();
      append_history_end(request_.total, IH, line_);
      out_.events.write(line_);
      progress(IH);
      if (out_.merged) out_.merged(IH);
      merged_up_to(IH);
    }
  } catch (...) {
    // The failure of the history itself wins over an error met while passing on its log.
    if (!failure) failure = std::current_exception();
  }
  if (failure) {
    failure_ = failure;
    return false;
  }
  return true;
}

// Sums of doubles depend on the order of adding, so a block may enter only where adding it history
// by history would give the same: complete blocks into the group, part of a block into an empty
// open block, and a single history into an open block already begun.
bool HistoryMerger::merge(FinishedBlock& b) {
  std::exception_ptr failure;
  try {
    if (b.added > 0) {
      // No cancel is looked at here: the threads start no block after one,
      // and those they ran are merged whole, so that a checkpoint keeps them.
      const int last = b.first + b.added - 1;
      const bool open_empty = !open_ || open_->histories() == 0;
      if (!in_one_block(b.first, last)) {
        // The blocks of a group from its start, added up elsewhere.
        if (!starts_group(b.first) || !ends_block(last, request_.total) || !open_empty ||
            (group_ && group_->histories() > 0)) {
          throw std::logic_error("the blocks of a group merged but from the start of the group");
        }
        group().add(b.sums);
      } else if (starts_block(b.first) && ends_block(last, request_.total) && open_empty) {
        group().add(b.sums);   // as the open block would be, from zero
      } else {
        if (b.added > 1 && !open_empty) {
          throw std::logic_error("a block of histories merged into the middle of another");
        }
        open().add(b.sums);
      }
      out_.events.write(b.records);
      std::size_t n = 0;
      for (int IH = b.first; IH <= last; ++IH) {
        // The notes are in history order, so one index walks them beside IH, and a note comes out
        // before the progress line of its history.
        if (n < b.notes.size() && b.notes[n].first == IH) out_.console.records(b.notes[n++].second);
        progress(IH);
        if (out_.merged) out_.merged(IH);
      }
      merged_up_to(last);
    }
    if (b.stopped) {
      b.stopped->log.pass_on(out_.events, out_.console);
      failure = b.stopped->failure;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    failure_ = failure;
    return false;
  }
  return true;
}

// Handles output only and leaves the sums alone. Progress is offered for the first and the last
// history, once if they are the same.
void HistoryMerger::merged_elsewhere(int first, int last, std::string_view records, std::string_view notes) {
  check_cancel(cancel_);
  out_.events.write(records);
  if (!notes.empty()) out_.console.records(notes);
  for (int IH : {first, last}) {
    progress(IH);
    if (IH == last) break;
  }
  if (out_.merged) out_.merged(last);
}

void HistoryMerger::finish() {
  // The histories of a block or group still open join the sums (a request
  // that ends inside one, a history that stopped the run) unless the run is
  // cancelled: then the sums stay those of the groups complete, which a
  // checkpoint may keep.
  bool cancelled = is_cancelled(cancel_);
  if (failure_) {
    // Rethrown only to learn its type: a Cancelled keeps the open histories out of the sums, while
    // after another failure they are still added.
    try {
      std::rethrow_exception(failure_);
    } catch (const Cancelled&) {
      cancelled = true;
    } catch (...) {
    }
  }
  if (!cancelled) {
    fold_open();
    fold_group();
  } else if (watcher_ != nullptr) {
    watcher_->cancelled(request_, res_, group());
  }
  if (failure_) std::rethrow_exception(failure_);
  out_.console.line("");
}

// With total > 0 a position is a unit of consecutive histories and its slot holds a block;
// otherwise a position is a single history.
HistoryProducer::HistoryProducer(const Setup& setup, const RESULTS& bins, std::vector<RECSTORE>& stores, int IE,
                                 const PrimaryStart& start, std::vector<int> histories, int first, int count,
                                 int threads, int window, const CancelToken* cancel, int total)
    : setup_(setup), bins_(bins), stores_(stores), IE_(IE), start_(start), histories_(std::move(histories)),
      first_(first), count_(count), cancel_(cancel), threads_(std::max(threads, 1)), total_(total),
      last_(count - 1) {
  // Sized before any thread starts, because the workers hold references into the vector, which
  // growth would break.
  if (stores_.size() < static_cast<std::size_t>(threads_)) stores_.resize(static_cast<std::size_t>(threads_));
  if (total_ > 0) {
    // Runs of consecutive histories, each within one block: the first may
    // start inside its block, the last end inside it.
    for (int pos = 0; pos < count; ++pos) {
      const int IH = history(pos);
      // A gap or the start of a block opens a new unit, and second is one past its end: histories
      // 5, 6 and 9, with no block starting at 6, give (5, 7) and (9, 10).
      if (units_.empty() || units_.back().second != IH || starts_block(IH)) {
        units_.emplace_back(IH, IH + 1);
      } else {
        ++units_.back().second;
      }
    }
    count_ = static_cast<int>(units_.size());
    last_ = count_ - 1;
    scratch_.resize(static_cast<std::size_t>(threads_));
  }
  const int n = std::min(std::max(1, window), std::max(count_, 1));
  for (int i = 0; i < n; ++i) {
    slots_.push_back(std::make_unique<Slot>());
    if (total_ > 0) {
      slots_.back()->block = std::make_unique<FinishedBlock>();
      slots_.back()->block->sums.start(bins);
    }
  }
}

// Wakes the waiting workers, then joins those of start() while the members they use still exist.
HistoryProducer::~HistoryProducer() {
  stop();
  pool_.clear();
}

void HistoryProducer::run(const Sink& sink) {
  sink_ = &sink;
  // The others are joined before this returns, however the histories end.
  std::vector<std::jthread> pool;
  for (int w = 1; w < threads_; ++w) pool.emplace_back([this, w] { work(w); });
  work(0);
}

void HistoryProducer::run_blocks(const BlockSink& sink) {
  block_sink_ = &sink;
  std::vector<std::jthread> pool;
  for (int w = 1; w < threads_; ++w) pool.emplace_back([this, w] { work(w); });
  work(0);
}

void HistoryProducer::start() {
  for (int w = 0; w < threads_; ++w) pool_.emplace_back([this, w] { work(w); });
}

// Returns null on a timeout. The block may be read until release(pos), which gives its slot back
// to the workers; release() sets taken_ from pos, so positions must be released in order.
FinishedBlock* HistoryProducer::wait_block(int pos, std::chrono::microseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  Slot& s = slot(pos);
  if (!done_.wait_for(lock, timeout, [&] { return s.done; })) return nullptr;
  return s.block.get();
}

void HistoryProducer::release(int pos) {
  std::unique_lock<std::mutex> lock(mutex_);
  slot(pos).done = false;
  taken_ = pos + 1;
  if (waiting_ > 0) window_.notify_all();
}

void HistoryProducer::stop() {
  std::unique_lock<std::mutex> lock(mutex_);
  stopped_ = true;
  // Puts the next position past the end, which makes the wait condition in work() true and lets
  // the workers return.
  last_ = -1;
  window_.notify_all();
}

void HistoryProducer::run_position(int w, int pos, Slot& s) {
  RECSTORE& store = stores_[static_cast<std::size_t>(w)];
  if (!s.block) {
    run_one_history(IE_, history(pos), start_, setup_, bins_, store, s.h);
    return;
  }
  FinishedBlock& b = *s.block;
  const auto [first, end] = units_[static_cast<std::size_t>(pos)];
  b.first = first;
  b.added = 0;
  b.sums.clear();
  b.records.clear();
  b.notes.clear();
  b.stopped.reset();
  FinishedHistory& f = scratch_[static_cast<std::size_t>(w)];
  for (int IH = first; IH < end; ++IH) {
    run_one_history(IE_, IH, start_, setup_, bins_, store, f);
    if (!f.failure) {
      try {
        b.sums.add(f.share);
      } catch (...) {
        f.failure = std::current_exception();
      }
    }
    if (f.failure) {
      b.stopped = std::make_unique<FinishedHistory>(std::move(f));
      // The moved-from scratch is replaced before its next use. The rest of the unit is not run,
      // and added counts just the histories before the stop.
      f = FinishedHistory{};
      return;
    }
    b.records += f.log.kept_records();
    append_history_end(total_, IH, b.records);
    if (!f.log.kept_notes().empty()) b.notes.emplace_back(IH, f.log.kept_notes());
    ++b.added;
  }
}

void HistoryProducer::work(int w) {
  for (;;) {
    int pos;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++waiting_;
      // A position may start only when its slot is free: with 8 slots and taken_ = 3, positions 3
      // to 10 may run and 11 waits until 3 is taken.
      window_.wait(lock, [&] { return next_ > last_ || next_ < taken_ + n_slots(); });
      --waiting_;
      if (next_ > last_ || is_cancelled(cancel_)) return;
      pos = next_++;
    }
    Slot& s = slot(pos);
    run_position(w, pos, s);
    std::unique_lock<std::mutex> lock(mutex_);
    s.done = true;
    // Positions are handed out in order, so those before the failed one have already started and
    // still reach the sink. If 5 fails while 4 and 6 run, 4 and 5 are passed on, and the merger,
    // by returning false for 5, keeps 6 out.
    if (failed(s)) last_ = std::min(last_, pos);  // nothing after it is started
    if (sink_ != nullptr || block_sink_ != nullptr) {
      pass_ready(lock);
    } else {
      done_.notify_one();
    }
  }
}

// Passes the done histories that follow the taken ones to the sink, in
// order; called and left with the lock held, which it drops while the sink
// works.
void HistoryProducer::pass_ready(std::unique_lock<std::mutex>& lock) {
  // One thread passes at a time. Another that finishes meanwhile can leave at once: it set its
  // done flag under the lock, and the loop below looks again before it ends.
  if (passing_) return;
  passing_ = true;
  while (!stopped_ && taken_ < count_ && slot(taken_).done) {
    const int pos = taken_;
    Slot& s = slot(pos);
    lock.unlock();
    const bool go = s.block ? (*block_sink_)(*s.block) : (*sink_)(history(pos), s.h);
    lock.lock();
    if (!go) {
      stopped_ = true;
      last_ = -1;  // no history is started any more
      break;
    }
    // Cleared only after the sink has finished with the slot; a flag left set would make the next
    // position in it look done before it has run.
    s.done = false;
    taken_ = pos + 1;
  }
  passing_ = false;
  if (waiting_ > 0) window_.notify_all();
}

void ThreadRunner::run(const Setup& setup, const EnergyRequest& request, RESULTS& res, HistoryOutput& out,
                       const CancelToken* cancel) {
  const EnergyRequest r = resolved(request, setup);
  check_step_points(setup);
  const int count = r.last - r.first + 1;
  if (count < 1) {
    out.console.line("");
    return;
  }
  const int threads = threads_for(threads_, count);

  HistoryMerger merger(r, res, out, cancel, watcher_, group_before(from_, r));
  {
    // The window is 4 blocks per thread, so 8 threads may run up to 32 blocks ahead of the merge.
    HistoryProducer producer(setup, res, stores_, r.IE, primary_start(r, setup), {}, r.first, count, threads,
                             k_blocks_per_thread * threads, cancel, r.total);
    producer.run_blocks([&](FinishedBlock& b) { return merger.merge(b); });
  }
  // A cancel may have stopped the threads before the merge met it.
  merger.finish();
  // finish() raises only a failure the merger met, so a cancel seen by the threads alone is raised
  // here.
  check_cancel(cancel);
}

}  // namespace orba
