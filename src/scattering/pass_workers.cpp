/*
 * Runs numbered pieces of work on a standing pool of threads and the calling one. for_each sets up
 * a round under the mutex and wakes the workers, and all draw piece numbers from one atomic
 * counter until they run out. The caller waits for the last worker to leave before it returns or
 * rethrows the first error.
 */
#include "scattering/pass_workers.h"

namespace orba {

PassWorkers::PassWorkers(unsigned threads) {
  for (unsigned t = 1; t < threads; ++t) pool_.emplace_back([this] { work(); });
}

PassWorkers::~PassWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  start_.notify_all();
  for (std::thread& t : pool_) t.join();
}

void PassWorkers::take_pieces() {
  for (;;) {
    const std::size_t k = next_.fetch_add(1);
    if (k >= count_) return;
    try {
      (*piece_)(k);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = std::current_exception();
      next_.store(count_);  // the other pieces are not taken
    }
  }
}

void PassWorkers::work() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Comparing round numbers lets a worker that comes late to the wait still find the round,
      // and keeps a spurious wake-up from running it twice.
      start_.wait(lock, [&] { return stop_ || round_ != seen; });
      if (stop_) return;
      seen = round_;
    }
    take_pieces();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) finished_.notify_one();
    }
  }
}

void PassWorkers::for_each(std::size_t count, const std::function<void(std::size_t)>& piece) {
  if (pool_.empty() || count <= 1) {
    for (std::size_t k = 0; k < count; ++k) piece(k);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    piece_ = &piece;
    count_ = count;
    next_.store(0);
    busy_ = pool_.size();
    error_ = nullptr;
    ++round_;
  }
  start_.notify_all();
  take_pieces();
  std::exception_ptr error;
  {
    // Every worker has left the round before the pieces go away.
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return busy_ == 0; });
    piece_ = nullptr;
    error = error_;
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace orba
