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

// How far the threads may run ahead of the merge, in histories per thread:
// room for a long history to hold up the merge while the others go on.
constexpr int k_slots_per_thread = 16;

}  // namespace

int threads_for(unsigned wanted, int count) {
  return static_cast<int>(std::clamp<unsigned>(wanted, 1U, static_cast<unsigned>(std::max(count, 1))));
}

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
    f.failure = std::current_exception();
  }
}

HistoryMerger::HistoryMerger(const EnergyRequest& request, RESULTS& res, HistoryOutput& out,
                             const CancelToken* cancel)
    : T0_(request.E0), NHH_(request.total), last_(request.last), res_(res), out_(out), cancel_(cancel) {}

void append_history_end(int NHH, int IH, std::string& line) {
  static const FortranFormat f_remained("('end of history, remained:',I7)");
  f_remained.append(line, {NHH - IH});
}

bool HistoryMerger::merge(int IH, FinishedHistory& f) {
  std::exception_ptr failure = f.failure;
  try {
    if (failure) {
      // What the history wrote before it stopped the run stays written.
      f.log.pass_on(out_.events, out_.console);
    } else {
      check_cancel(cancel_);  // before anything of the history is merged
      add_history(f.share, res_);
      f.log.pass_on(out_.events, out_.console);
      line_.clear();
      append_history_end(NHH_, IH, line_);
      out_.events.write(line_);

      if (out_.console.history_due(IH == last_)) {
        format_progress(T0_, IH, line_);
        out_.console.history(line_, IH == last_);
      }
      if (out_.merged) out_.merged(IH);
    }
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) {
    failure_ = failure;
    return false;
  }
  return true;
}

void HistoryMerger::merged_elsewhere(int first, int last, const std::string& records, const std::string& notes) {
  check_cancel(cancel_);
  out_.events.write(records);
  if (!notes.empty()) out_.console.records(notes);
  for (int IH : {first, last}) {
    if (out_.console.history_due(IH == last_)) {
      format_progress(T0_, IH, line_);
      out_.console.history(line_, IH == last_);
    }
    if (IH == last) break;
  }
  if (out_.merged) out_.merged(last);
}

void HistoryMerger::finish() {
  if (failure_) std::rethrow_exception(failure_);
  out_.console.line("");
}

HistoryProducer::HistoryProducer(const Setup& setup, const RESULTS& bins, std::vector<RECSTORE>& stores, int IE,
                                 const PrimaryStart& start, std::vector<int> histories, int first, int count,
                                 int threads, int window, const CancelToken* cancel)
    : setup_(setup), bins_(bins), stores_(stores), IE_(IE), start_(start), histories_(std::move(histories)),
      first_(first),
      count_(count), cancel_(cancel), threads_(std::max(threads, 1)), last_(count - 1) {
  if (stores_.size() < static_cast<std::size_t>(threads_)) stores_.resize(static_cast<std::size_t>(threads_));
  const int n = std::min(std::max(1, window), std::max(count, 1));
  for (int i = 0; i < n; ++i) slots_.push_back(std::make_unique<Slot>());
}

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

void HistoryProducer::start() {
  for (int w = 0; w < threads_; ++w) pool_.emplace_back([this, w] { work(w); });
}

FinishedHistory* HistoryProducer::wait(int pos, std::chrono::microseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  Slot& s = slot(pos);
  if (!done_.wait_for(lock, timeout, [&] { return s.done; })) return nullptr;
  return &s.h;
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
  last_ = -1;
  window_.notify_all();
}

void HistoryProducer::work(int w) {
  RECSTORE& store = stores_[static_cast<std::size_t>(w)];
  for (;;) {
    int pos;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++waiting_;
      window_.wait(lock, [&] { return next_ > last_ || next_ < taken_ + n_slots(); });
      --waiting_;
      if (next_ > last_ || is_cancelled(cancel_)) return;
      pos = next_++;
    }
    Slot& s = slot(pos);
    run_one_history(IE_, history(pos), start_, setup_, bins_, store, s.h);
    std::unique_lock<std::mutex> lock(mutex_);
    s.done = true;
    if (s.h.failure) last_ = std::min(last_, pos);  // nothing after it is started
    if (sink_ != nullptr) {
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
  if (passing_) return;
  passing_ = true;
  while (!stopped_ && taken_ < count_ && slot(taken_).done) {
    const int pos = taken_;
    Slot& s = slot(pos);
    lock.unlock();
    const bool go = (*sink_)(history(pos), s.h);
    lock.lock();
    if (!go) {
      stopped_ = true;
      last_ = -1;  // no history is started any more
      break;
    }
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

  HistoryMerger merger(r, res, out, cancel);
  std::exception_ptr watcher_stop;
  {
    HistoryProducer producer(setup, res, stores_, r.IE, primary_start(r, setup), {}, r.first, count, threads,
                             k_slots_per_thread * threads, cancel);
    producer.run([&](int IH, FinishedHistory& f) {
      if (!merger.merge(IH, f)) return false;
      if (watcher_ == nullptr) return true;
      // On a worker thread: a stop is raised once the threads have ended.
      try {
        watcher_->merged(r, IH, res);
      } catch (...) {
        watcher_stop = std::current_exception();
        return false;
      }
      return true;
    });
  }
  if (watcher_stop) std::rethrow_exception(watcher_stop);
  // A cancel may have stopped the threads before the merge met it.
  merger.finish();
  check_cancel(cancel);
}

}  // namespace orba
