#pragma once
// The cancel token of a run: whoever started the run (the console on SIGINT
// or SIGTERM, a notebook, a test) asks it to stop; the run looks at the token
// between the pieces of its work (a row of a table, a history) and leaves by
// the exception Cancelled, which carries the signal that asked (0 for none).
#include <atomic>

namespace orba {

struct Cancelled {
  int signal = 0;   // SIGINT, SIGTERM, or 0 when no signal asked
};

class CancelToken {
 public:
  // Safe in a signal handler: one lock-free store.
  void cancel(int signal = 0) noexcept {
    signal_.store(signal, std::memory_order_relaxed);
    cancelled_.store(true, std::memory_order_release);
  }
  bool cancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }
  int signal() const noexcept { return signal_.load(std::memory_order_relaxed); }
  // Leaves by Cancelled when the run has been asked to stop.
  void check() const {
    if (cancelled()) throw Cancelled{signal()};
  }

 private:
  std::atomic<bool> cancelled_{false};
  std::atomic<int> signal_{0};
  static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
};

// A token that nobody cancels, for the callers that have none.
inline bool is_cancelled(const CancelToken* token) { return token != nullptr && token->cancelled(); }
inline void check_cancel(const CancelToken* token) {
  if (token != nullptr) token->check();
}

}  // namespace orba
