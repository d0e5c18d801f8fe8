/*
 * Runs the engine on a second thread and lets one calling thread collect what comes out. Console
 * text passes through out_ into LineQueue, which has its own mutex, while history counts arrive in
 * merged(). There the latest count goes into atomics guarded by a sequence count, and the last
 * count of each energy into finished_ under mutex_. wait() gathers all three, and body() stores
 * the outcome and sets ended_ as its last step. seen_ has no lock, so wait() belongs to a single
 * thread.
 */
#include "python/background_run.h"

#include <exception>
#include <memory>
#include <utility>

#include "common/fatal.h"
#include "common/workspace.h"
#include "driver/run_driver.h"

namespace orba {

// --- LineQueue ---------------------------------------------------------------

void LineQueue::end_line() {
  if (!pending_.empty() && pending_.front() == '\r') {
    pending_.clear();   // a progress line, and the line feed that ends it
    return;
  }
  lines_.push_back(std::move(pending_));
  // A moved-from string has an unspecified value, so it is cleared before the next line begins.
  pending_.clear();
}

// For "Tab 1\rTab 2\n" the carriage return queues "Tab 1", the characters after it are dropped,
// and the line feed clears the rest, so one line comes out.
void LineQueue::put(char c) {
  if (c == '\n') {
    end_line();
  } else if (c == '\r') {
    // A new progress line: the one before goes; text cut short is a line.
    if (!pending_.empty() && pending_.front() != '\r') lines_.push_back(std::move(pending_));
    pending_.assign(1, '\r');
  } else if (pending_.empty() || pending_.front() != '\r') {
    pending_.push_back(c);
  }
  // Characters of a progress line are not kept: only its start is.
}

LineQueue::int_type LineQueue::overflow(int_type ch) {
  // Being called with eof means there is no character to store; not_eof reports success, where
  // returning eof would signal a failure.
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const std::lock_guard<std::mutex> hold(mutex_);
  put(traits_type::to_char_type(ch));
  return ch;
}

std::streamsize LineQueue::xsputn(const char* s, std::streamsize n) {
  // One lock covers the whole write, so pieces written by several threads do not mix within a
  // call.
  const std::lock_guard<std::mutex> hold(mutex_);
  for (std::streamsize i = 0; i < n; ++i) put(s[i]);
  return n;
}

std::vector<std::string> LineQueue::take() {
  const std::lock_guard<std::mutex> hold(mutex_);
  std::vector<std::string> out;
  out.swap(lines_);
  return out;
}

bool LineQueue::has_lines() {
  const std::lock_guard<std::mutex> hold(mutex_);
  return !lines_.empty();
}

void LineQueue::finish() {
  const std::lock_guard<std::mutex> hold(mutex_);
  if (!pending_.empty()) end_line();
}

// --- BackgroundRun -----------------------------------------------------------

BackgroundRun::BackgroundRun(BackgroundRequest request) : request_(std::move(request)) {
  // Only the last line of each energy's histories is formatted: the
  // progress reaches the caller through merged(), not as text.
  console_.set_history_lines(Console::HistoryLines::each_second);
  // Started last, when every member that body() uses is constructed and the console is set up.
  thread_ = std::thread([this] { body(); });
}

BackgroundRun::~BackgroundRun() {
  // Destroying a joinable std::thread would terminate the program; after finish() there is nothing
  // left to join.
  if (thread_.joinable()) {
    cancel_.cancel(0);
    thread_.join();
  }
}

// Each call raises the count by two, for example from 4 through 5 to 6, so a reader that sees an
// odd or changed count knows its values may be mixed. This works for one writer at a time.
void BackgroundRun::merged(int IE, int done, int total) {
  seq_.fetch_add(1, std::memory_order_relaxed);   // odd: being written
  std::atomic_thread_fence(std::memory_order_release);
  IE_.store(IE, std::memory_order_relaxed);
  done_.store(done, std::memory_order_relaxed);
  total_.store(total, std::memory_order_relaxed);
  seq_.fetch_add(1, std::memory_order_release);
  // The atomics hold only the newest count, so an energy's last one is also queued, where a later
  // energy cannot overwrite it.
  if (done == total) {
    const std::lock_guard<std::mutex> hold(mutex_);
    finished_.push_back({IE, done, total});
  }
}

void BackgroundRun::body() {
  BackgroundOutcome outcome;
  {
    std::unique_ptr<Run> run;
    RunContext context;
    context.ws = Workspace(request_.folder, request_.tables);
    context.cancel = &cancel_;
    context.on_history = [this](int IE, int done, int total) { merged(IE, done, total); };
    try {
      run_in_folder(request_.input, request_.mode, console_, context, run);
    } catch (const InputStop& stop) {
      outcome = {BackgroundOutcome::Kind::input_stop, stop.lines, stop.prompt, 0};
    } catch (const FatalStop& stop) {
      outcome = {BackgroundOutcome::Kind::fatal_stop, stop.lines, stop.prompt, 0};
    } catch (const Cancelled& c) {
      outcome = {BackgroundOutcome::Kind::cancelled, {}, "", c.signal};
    } catch (const std::exception& e) {
      outcome = {BackgroundOutcome::Kind::error, {std::string(" The run stops on an unexpected error: ") + e.what()},
                 "", 0};
    } catch (...) {
      // An exception leaving the thread's function would end the whole process, so every kind
      // becomes an outcome. With no exception the outcome keeps its default, completed.
      outcome = {BackgroundOutcome::Kind::error, {" The run stops on an unexpected error of unknown kind"}, "", 0};
    }
    // The files of the run are closed before the caller hears of its end.
    try {
      run.reset();
    } catch (...) {
    }
  }
  // The text must be complete before ended_ is set, so that a caller who sees the end also gets
  // the last lines.
  out_.flush();
  lines_.finish();
  const std::lock_guard<std::mutex> hold(mutex_);
  outcome_ = std::move(outcome);
  ended_ = true;
  wake_.notify_all();
}

BackgroundRun::News BackgroundRun::wait(std::chrono::milliseconds timeout) {
  News news;
  {
    std::unique_lock<std::mutex> hold(mutex_);
    // Only the end of the run wakes this wait; new lines or counts are picked up when the timeout
    // passes.
    wake_.wait_for(hold, timeout, [this] { return ended_; });
    news.ended = ended_;
    news.histories.swap(finished_);
  }
  // Taken after ended_ was read: if that was true, no more lines can follow.
  news.lines = lines_.take();
  // The latest merged history, when it is news and comes after the last
  // energy finished.
  const std::uint64_t s = seq_.load(std::memory_order_acquire);
  if (s != seen_ && s % 2 == 0) {
    const HistoryCount latest{IE_.load(std::memory_order_relaxed), done_.load(std::memory_order_relaxed),
                              total_.load(std::memory_order_relaxed)};
    std::atomic_thread_fence(std::memory_order_acquire);
    // An unchanged count proves that the three values belong together. Otherwise they are dropped
    // and seen_ stays, so the next call tries again.
    if (seq_.load(std::memory_order_relaxed) == s) {
      seen_ = s;
      const bool after = news.histories.empty() || latest.IE > news.histories.back().IE ||
                         (latest.IE == news.histories.back().IE && latest.done > news.histories.back().done);
      // A completed energy is left out because it arrives through finished_, and would otherwise
      // be told twice.
      if (after && latest.done != latest.total) news.histories.push_back(latest);
    }
  }
  return news;
}

BackgroundOutcome BackgroundRun::finish() {
  // Does not cancel the run, so it may block until the run ends by itself. A second call skips the
  // join and returns the same outcome.
  if (thread_.joinable()) thread_.join();
  const std::lock_guard<std::mutex> hold(mutex_);
  return outcome_;
}

}  // namespace orba
