#pragma once
// Where the records and console notes of a history go. With one worker on
// the classic stream they pass straight on to the events file and the
// console, in the order written. A history of the parallel mode keeps them
// until the driver merges it, so that the files hold them in history order
// whatever thread ran which history.
#include <string>
#include <string_view>

namespace orba {

class Console;
class OutputTextFile;

class HistoryLog {
 public:
  // Keeps what it is given.
  HistoryLog() = default;
  // Passes it on at once.
  HistoryLog(OutputTextFile& events, Console& console) : events_(&events), console_(&console) {}

  // A record of the events file, line feeds included.
  void record(std::string_view text);
  // Formatted console records, line feeds included.
  void note(std::string_view text);

  // Writes what it kept to the file and the console, and forgets it.
  void pass_on(OutputTextFile& events, Console& console);
  void clear() {
    records_.clear();
    notes_.clear();
  }
  // What it keeps: the records and the notes, in the order given.
  const std::string& kept_records() const { return records_; }
  const std::string& kept_notes() const { return notes_; }

 private:
  OutputTextFile* events_ = nullptr;
  Console* console_ = nullptr;
  std::string records_, notes_;
};

}  // namespace orba
