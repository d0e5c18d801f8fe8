/*
 * Sends text straight to the attached file and console, or gathers it in strings until pass_on
 * delivers it.
 */
#include "common/history_log.h"

#include "common/console.h"
#include "common/text_file.h"

namespace orba {

void HistoryLog::record(std::string_view text) {
  if (events_ != nullptr) {
    events_->write(text);
  } else {
    records_ += text;
  }
}

void HistoryLog::note(std::string_view text) {
  if (console_ != nullptr) {
    console_->records(text);
  } else {
    notes_ += text;
  }
}

void HistoryLog::pass_on(OutputTextFile& events, Console& console) {
  if (!records_.empty()) events.write(records_);
  if (!notes_.empty()) console.records(notes_);
  // Without this a second call would write the same text again.
  clear();
}

}  // namespace orba
