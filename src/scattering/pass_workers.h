#pragma once
// Threads that share the node evaluations of one quadrature pass: the
// caller's thread and threads - 1 workers kept for the life of the object,
// so that a pass costs a wake-up rather than a thread start. Each piece of
// work writes only its own results, and the caller sums them afterwards in
// the order a single thread would have added them, so the sums are the same
// doubles for any number of threads.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orba {

class PassWorkers {
 public:
  // `threads` in all, the caller's included; 0 or 1: the caller alone.
  explicit PassWorkers(unsigned threads);
  ~PassWorkers();
  PassWorkers(const PassWorkers&) = delete;
  PassWorkers& operator=(const PassWorkers&) = delete;

  unsigned threads() const { return static_cast<unsigned>(pool_.size()) + 1; }

  // Runs piece(k) for k = 0 .. count - 1, on the caller's thread and the
  // workers, in no given order, and returns when every piece is done. An
  // exception of a piece is thrown here, after all have stopped.
  void for_each(std::size_t count, const std::function<void(std::size_t)>& piece);

 private:
  void take_pieces();
  void work();

  std::mutex mutex_;
  std::condition_variable start_, finished_;
  const std::function<void(std::size_t)>* piece_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  std::size_t busy_ = 0;       // workers still in the current round
  std::uint64_t round_ = 0;    // rounds started
  bool stop_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> pool_;
};

}  // namespace orba
