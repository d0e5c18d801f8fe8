#pragma once
// Threads that share pieces of work (the node evaluations of quadrature
// passes, the grid points of the SPAR stopping): the callers' threads and
// threads - 1 workers kept for the life of the object, so that a pass costs
// a wake-up rather than a thread start. Each piece of work writes only its
// own results, and the caller takes them afterwards in the order a single
// thread would have made them (a quadrature sums them so), so the results
// are the same doubles for any number of threads.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orba {

class PassWorkers {
 public:
  // `threads` in all, a caller's included; 0 or 1: the caller alone.
  explicit PassWorkers(unsigned threads);
  ~PassWorkers();
  PassWorkers(const PassWorkers&) = delete;
  PassWorkers& operator=(const PassWorkers&) = delete;

  unsigned threads() const { return static_cast<unsigned>(pool_.size()) + 1; }

  // Runs piece(k) for k = 0 .. count - 1, on the caller's thread and the
  // workers, in no given order, and returns when every piece is done. An
  // exception of a piece is thrown here, after all have stopped. Several
  // threads may call it at once, and a piece may call it (a row's passes
  // inside the rows of several pairs): every thread that is free takes
  // pieces of any call, the latest first, and a caller whose pieces are
  // all taken but not all done takes pieces of the other calls meanwhile.
  void for_each(std::size_t count, const std::function<void(std::size_t)>& piece);

 private:
  struct Call {
    const std::function<void(std::size_t)>* piece = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    std::size_t inside = 0;   // threads taking its pieces (under mutex_)
    std::exception_ptr error;
  };
  // Under mutex_: the latest call with pieces left, or nullptr.
  Call* open_call();
  // Pieces of `call` until none is left; `lock` (held) is released meanwhile.
  void take(Call& call, std::unique_lock<std::mutex>& lock);
  void work();

  std::mutex mutex_;
  std::condition_variable changed_;   // a call came, the pieces of one ended, or the stop
  std::vector<Call*> calls_;          // those whose caller has not returned
  bool stop_ = false;
  std::vector<std::thread> pool_;
};

}  // namespace orba
