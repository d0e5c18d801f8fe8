/*
 * Shares out numbered pieces among pooled threads and the calling thread through an atomic counter
 * in each Call. for_each lists its Call under mutex_, wakes the pool and takes pieces itself; the
 * workers loop between open_call and take, and sleep on changed_ when nothing is open.
 */
#include "common/pass_workers.h"

#include <algorithm>

namespace orba {

PassWorkers::PassWorkers(unsigned threads) {
  for (unsigned t = 1; t < threads; ++t) pool_.emplace_back([this] { work(); });
}

PassWorkers::~PassWorkers() {
  {
    // Set under the mutex, so a worker cannot miss the wake-up between testing stop_ and waiting.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : pool_) t.join();
}

PassWorkers::Call* PassWorkers::open_call() {
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
    if ((*it)->next.load() < (*it)->count) return *it;
  }
  return nullptr;
}

void PassWorkers::take(Call& call, std::unique_lock<std::mutex>& lock) {
  // Counted before the unlock: the Call lives on its caller's stack, and for_each stays until
  // inside is 0.
  ++call.inside;
  lock.unlock();
  for (;;) {
    const std::size_t k = call.next.fetch_add(1);
    if (k >= call.count) break;
    try {
      (*call.piece)(k);
    } catch (...) {
      std::lock_guard<std::mutex> guard(mutex_);
      if (!call.error) call.error = std::current_exception();
      call.next.store(call.count);  // the other pieces are not taken
    }
  }
  lock.lock();
  if (--call.inside == 0) changed_.notify_all();
}

void PassWorkers::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stop_) return;
    if (Call* c = open_call()) {
      take(*c, lock);
    } else {
      changed_.wait(lock);
    }
  }
}

void PassWorkers::for_each(std::size_t count, const std::function<void(std::size_t)>& piece) {
  if (pool_.empty() || count <= 1) {
    for (std::size_t k = 0; k < count; ++k) piece(k);
    return;
  }
  Call call;
  call.piece = &piece;
  call.count = count;
  std::unique_lock<std::mutex> lock(mutex_);
  calls_.push_back(&call);
  changed_.notify_all();
  take(call, lock);
  // Every piece is taken; the threads still in one finish it, while this
  // one helps the other calls.
  while (call.inside > 0) {
    if (Call* other = open_call()) {
      take(*other, lock);
    } else {
      changed_.wait(lock);
    }
  }
  // Unlisted before the unlock, so no thread can find a pointer to a Call that is gone.
  calls_.erase(std::find(calls_.begin(), calls_.end(), &call));
  const std::exception_ptr error = call.error;
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

}  // namespace orba
