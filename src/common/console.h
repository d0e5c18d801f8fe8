#pragma once
#include <chrono>
#include <iosfwd>
#include <string_view>

namespace orba {

// All console text of a run goes through here: whole lines, the progress line
// (which starts with a carriage return and has no line feed), and the read of
// one line after a fatal message. Tests hand it string streams.
class Console {
 public:
  Console(std::ostream& out, std::istream& in) : out_(out), in_(in) {}

  void line(std::string_view text);         // text and a line feed
  void records(std::string_view text);      // formatted records, line feeds included
  // A line that must be seen now (a run waits for another one): flushed.
  void note(std::string_view text);
  // As given, no line feed; flushed unless `flush` is false.
  void progress(std::string_view text, bool flush = true);
  void wait_for_enter();                    // one line of input; the end of input counts as Enter

  // The progress line of the histories, one line per history that overwrites
  // the one before. On a terminal every history's line is written (and
  // flushed at most every 0.1 s, and at the last), the record the console
  // has always had; elsewhere (a file, a pipe) one line a second and the
  // last, so that a long run does not fill a log with progress.
  enum class HistoryLines { every, each_second };
  void set_history_lines(HistoryLines lines) { history_lines_ = lines; }
  // Whether the line of this history is to be written (`last`: the last of
  // a run of histories, always written).
  bool history_due(bool last);
  // Writes a history's line; call it when history_due said so.
  void history(std::string_view text, bool last);

 private:
  std::ostream& out_;
  std::istream& in_;
  HistoryLines history_lines_ = HistoryLines::every;
  std::chrono::steady_clock::time_point history_shown_{};   // the last line written (each_second), or flushed
};

}  // namespace orba
