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

// One history in flight: what it adds, writes and notes, until it is merged.
struct Slot {
  TALLIES tally;
  HistoryLog log;
  bool done = false;
  std::exception_ptr failure;
};

// How far the threads may run ahead of the merge, in histories per thread:
// room for a long history to hold up the merge while the others go on.
constexpr int k_slots_per_thread = 16;

// The progress line is written after every merged history but shown at most
// this often, so that short histories do not wait on the terminal.
constexpr auto k_progress_interval = std::chrono::milliseconds(100);

}  // namespace

void run_parallel_histories(int IE, Run& run) {
  static const FortranFormat f_remained("('end of history, remained:',I7)");
  const double T0 = run.en.T0[IE];
  const int NHH = run.en.NHIST[IE];
  const int threads = NHH < 1 ? 0 : static_cast<int>(std::min<unsigned>(std::max(run.mode.threads, 1U),
                                                                         static_cast<unsigned>(NHH)));
  if (run.worker_stores.size() < static_cast<std::size_t>(threads)) run.worker_stores.resize(threads);
  const int window = std::max(1, k_slots_per_thread * threads);
  std::vector<std::unique_ptr<Slot>> slots;
  for (int i = 0; i < std::min(window, NHH); ++i) slots.push_back(std::make_unique<Slot>());
  const int n_slots = static_cast<int>(slots.size());

  std::mutex mutex;
  std::condition_variable slot_done, slot_free;
  int next = 1;      // the next history to start
  int merged = 0;    // histories merged so far
  int last = NHH;    // no history after this one is started

  const auto work = [&](int w) {
    RECSTORE& store = run.worker_stores[static_cast<std::size_t>(w)];
    Rand rand;
    int LASTID = 0;
    for (;;) {
      int IH;
      {
        std::unique_lock<std::mutex> lock(mutex);
        slot_free.wait(lock, [&] { return next > last || next <= merged + n_slots; });
        if (next > last) return;
        IH = next++;
      }
      Slot& s = *slots[static_cast<std::size_t>(IH % n_slots)];
      s.tally = TALLIES{};
      s.log.clear();
      store.NATOM = 0;
      rand = Rand::per_history(run.mode.seed, static_cast<std::uint32_t>(IE), static_cast<std::uint32_t>(IH));
      HistoryContext h{run.opt, run.mat, run.stop, run.scat, run.res, s.tally, store, rand, LASTID, s.log};
      std::exception_ptr failure;
      try {
        run_history(IE, run.en, h);
      } catch (...) {
        failure = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        s.failure = failure;
        s.done = true;
        if (failure) last = std::min(last, IH);
      }
      slot_done.notify_one();
      if (failure) return;
    }
  };

  std::vector<std::thread> pool;
  // However the merge ends, no history is started any more and every thread
  // is joined before the slots and stores it uses go away.
  struct Joiner {
    std::vector<std::thread>& pool;
    std::mutex& mutex;
    std::condition_variable& slot_free;
    int& last;
    ~Joiner() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        last = 0;
      }
      slot_free.notify_all();
      for (std::thread& t : pool) t.join();
    }
  } joiner{pool, mutex, slot_free, last};
  for (int w = 0; w < threads; ++w) pool.emplace_back(work, w);

  std::string line;
  auto shown = std::chrono::steady_clock::now();
  for (int IH = 1; IH <= NHH; ++IH) {
    Slot& s = *slots[static_cast<std::size_t>(IH % n_slots)];
    {
      std::unique_lock<std::mutex> lock(mutex);
      slot_done.wait(lock, [&] { return s.done; });
    }
    if (s.failure) {
      // What the history wrote before it stopped the run stays written.
      s.log.pass_on(run.files.events, run.console);
      std::rethrow_exception(s.failure);
    }
    add_history(s.tally, run.res);
    s.log.pass_on(run.files.events, run.console);
    line.clear();
    f_remained.append(line, {NHH - IH});
    run.files.events.write(line);

    format_progress(T0, IH, line);
    const auto now = std::chrono::steady_clock::now();
    const bool show = IH == NHH || now - shown >= k_progress_interval;
    if (show) shown = now;
    run.console.progress(line, show);

    {
      std::lock_guard<std::mutex> lock(mutex);
      s.done = false;
      merged = IH;
    }
    slot_free.notify_all();
  }
  run.console.line("");
}

}  // namespace orba
