/*
 * Passes over comment records and turns the next data record into a line image. A record has to be
 * read before it can be judged, so SKIP_COMMENTS steps back over the first data record, and
 * READ_LINE then reads it again, checks it and converts it.
 */
#include "input/input_lines.h"

#include "common/fatal.h"
#include "common/line_utils.h"
#include "common/text_file.h"

namespace orba {

namespace {
bool is_comment_mark(char c) { return c == '!' || c == '*' || c == 'c' || c == 'C'; }
}  // namespace

void SKIP_COMMENTS(InputTextFile& in, bool stop_at_end) {
  std::string record;
  while (in.read(record)) {
    // An empty record counts as data, so a blank line ends the skipping and reaches the caller.
    char first = record.empty() ? ' ' : record[0];
    if (!is_comment_mark(first)) {
      in.backspace();
      return;
    }
  }
  if (stop_at_end) {
    fatal_stop({" U N E X P E C T E D   E N D   O F   I N P U T "});
  }
}

std::string READ_LINE(InputTextFile& in) {
  std::string record;
  if (!in.read(record)) fatal_stop({" U N E X P E C T E D   E N D   O F   I N P U T "});
  const std::string number = std::to_string(in.line_number());
  if (record.find('\r') != std::string::npos) {
    fatal_stop({" E R R O R  in INPUT file: line " + number + " holds a carriage return (CR) inside it.",
                " Lines must end with a line feed (LF, or CR LF); a file whose lines end with CR alone",
                " has to be converted first."});
  }
  // A word must end before the last column of the line image; a comment
  // after '!' may run on.
  const std::string_view data = std::string_view(record).substr(0, record.find('!'));
  // `last` counts from 0, so last + 1 is the column of the final nonblank; a word ending in column
  // LINE_LEN itself is already refused.
  const std::size_t last = data.find_last_not_of(" \t");
  if (last != std::string::npos && last + 1 >= static_cast<std::size_t>(LINE_LEN)) {
    fatal_stop({" E R R O R  in INPUT file: line " + number + " is " + std::to_string(last + 1) +
                " characters long; at most " + std::to_string(LINE_LEN - 1) + " are allowed."});
  }
  // Tabs separate words as blanks do.
  for (char& c : record) {
    if (c == '\t') c = ' ';
  }
  return line_image(record);
}

}  // namespace orba
