/*
 * Writes console text to a stream and flushes it only at chosen points. For history lines,
 * history_due() tells whether one is due, and history() restarts the clock it reads.
 */
#include "common/console.h"

#include <istream>
#include <ostream>
#include <string>

namespace orba {

void Console::line(std::string_view text) {
  out_ << text << '\n';
}

void Console::note(std::string_view text) {
  out_ << text << '\n';
  out_.flush();
}

void Console::records(std::string_view text) {
  out_ << text;
}

void Console::progress(std::string_view text, bool flush) {
  out_ << text;
  if (flush) out_.flush();
}

bool Console::history_due(bool last) {
  if (last || history_lines_ == HistoryLines::every) return true;
  return std::chrono::steady_clock::now() - history_shown_ >= std::chrono::seconds(1);
}

void Console::history(std::string_view text, bool last) {
  out_ << text;
  const auto now = std::chrono::steady_clock::now();
  // With a line for every history, flushes are at least 100 ms apart except for the last; text in
  // between waits in the stream.
  if (last || history_lines_ == HistoryLines::each_second ||
      now - history_shown_ >= std::chrono::milliseconds(100)) {
    out_.flush();
    history_shown_ = now;
  }
}

void Console::wait_for_enter() {
  out_.flush();
  std::string ignored;
  std::getline(in_, ignored);
}

}  // namespace orba
