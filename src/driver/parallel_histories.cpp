#include "driver/parallel_histories.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cascade/model.h"
#include "common/fortran_format.h"
#include "common/run.h"
#include "driver/history_loop.h"

namespace orba {
namespace {

// How far the threads may run ahead of the merge, in histories per thread:
// room for a long history to hold up the merge while the others go on.
constexpr int k_slots_per_thread = 16;

// The progress line is written after every merged history but shown at most
// this often, so that short histories do not wait on the terminal.
constexpr auto k_progress_interval = std::chrono::milliseconds(100);

// One history in flight: what it adds, writes and notes, until it is merged.
struct Slot {
  HistoryShare share;
  HistoryLog log;
  bool done = false;            // run to its end, or to its failure
  std::exception_ptr failure;   // what stopped it
};

// The histories of one energy. Threads take the next history, run it into
// its slot, and whichever thread finds the next history to merge done merges
// it and every done history after it, one merging thread at a time. No
// thread waits on the merge but when it is a whole window ahead of it.
class HistoryPipeline {
 public:
  HistoryPipeline(int IE, Run& run, int threads)
      : IE_(IE), run_(run), NHH_(run.en.NHIST[IE]), last_(NHH_) {
    const int n = std::min(std::max(1, k_slots_per_thread * threads), NHH_);
    for (int i = 0; i < n; ++i) slots_.push_back(std::make_unique<Slot>());
  }

  // Runs histories until none is left; thread w uses recoil store w.
  void work(int w) {
    RECSTORE& store = run_.worker_stores[static_cast<std::size_t>(w)];
    Rand rand;
    int LASTID = 0;
    for (;;) {
      int IH;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        window_.wait(lock, [&] { return next_ > last_ || next_ <= merged_ + n_slots(); });
        --waiting_;
        if (next_ > last_) return;
        IH = next_++;
      }
      Slot& s = slot(IH);
      s.share.reset();
      s.log.clear();
      store.NATOM = 0;
      rand = Rand::per_history(run_.mode.seed, static_cast<std::uint32_t>(IE_), static_cast<std::uint32_t>(IH));
      HistoryContext h{run_.opt, run_.mat, run_.stop, run_.scat, run_.res, s.share.tally, store, rand, LASTID, s.log};
      std::exception_ptr failure;
      try {
        run_history(IE_, run_.en, h);
        s.share.close();
      } catch (...) {
        failure = std::current_exception();
      }
      std::unique_lock<std::mutex> lock(mutex_);
      s.failure = failure;
      s.done = true;
      if (failure) last_ = std::min(last_, IH);  // nothing after it is started
      merge_ready(lock);
    }
  }

  // After every thread has ended: the stop that ended the energy, if any.
  void finish() {
    if (failure_) std::rethrow_exception(failure_);
    run_.console.line("");
  }

 private:
  int n_slots() const { return static_cast<int>(slots_.size()); }
  Slot& slot(int IH) { return *slots_[static_cast<std::size_t>(IH % n_slots())]; }

  // Merges the done histories that follow the merged ones, in order; called
  // and left with the lock held, which it drops while it merges.
  void merge_ready(std::unique_lock<std::mutex>& lock) {
    if (merging_) return;
    merging_ = true;
    while (!failure_ && merged_ < NHH_ && slot(merged_ + 1).done) {
      const int IH = merged_ + 1;
      Slot& s = slot(IH);
      lock.unlock();
      std::exception_ptr failure = s.failure;
      try {
        if (failure) {
          // What the history wrote before it stopped the run stays written.
          s.log.pass_on(run_.files.events, run_.console);
        } else {
          merge(IH, s);
        }
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
      lock.lock();
      if (failure) {
        failure_ = failure;
        last_ = 0;  // no history is started any more
        break;
      }
      s.done = false;
      merged_ = IH;
    }
    merging_ = false;
    if (waiting_ > 0) window_.notify_all();
  }

  // History IH into the tallies, the events file and the console.
  void merge(int IH, Slot& s) {
    static const FortranFormat f_remained("('end of history, remained:',I7)");
    add_history(s.share, run_.res);
    s.log.pass_on(run_.files.events, run_.console);
    line_.clear();
    f_remained.append(line_, {NHH_ - IH});
    run_.files.events.write(line_);

    format_progress(run_.en.T0[IE_], IH, line_);
    const auto now = std::chrono::steady_clock::now();
    const bool show = IH == NHH_ || now - shown_ >= k_progress_interval;
    if (show) shown_ = now;
    run_.console.progress(line_, show);
  }

  const int IE_;
  Run& run_;
  const int NHH_;
  std::vector<std::unique_ptr<Slot>> slots_;

  std::mutex mutex_;
  std::condition_variable window_;
  int next_ = 1;        // the next history to start
  int merged_ = 0;      // histories merged so far
  int last_;            // no history after this one is started
  int waiting_ = 0;     // threads waiting for the window
  bool merging_ = false;
  std::exception_ptr failure_;

  // Used by the merging thread only.
  std::string line_;
  std::chrono::steady_clock::time_point shown_ = std::chrono::steady_clock::now();
};

}  // namespace

void run_parallel_histories(int IE, Run& run) {
  const int NHH = run.en.NHIST[IE];
  if (NHH < 1) {
    run.console.line("");
    return;
  }
  const int threads = static_cast<int>(std::min<unsigned>(std::max(run.mode.threads, 1U), static_cast<unsigned>(NHH)));
  if (run.worker_stores.size() < static_cast<std::size_t>(threads)) run.worker_stores.resize(threads);

  HistoryPipeline pipeline(IE, run, threads);
  {
    // The calling thread is worker 0; the others are joined before the
    // pipeline goes away, however the histories end.
    std::vector<std::jthread> pool;
    for (int w = 1; w < threads; ++w) pool.emplace_back([&pipeline, w] { pipeline.work(w); });
    pipeline.work(0);
  }
  pipeline.finish();
}

}  // namespace orba
