#pragma once
// The data lines of the input file: comment lines passed over, and each data
// line read as a line image (see common/line_utils.h).
#include <string>

namespace orba {

class InputTextFile;

// Skips the comment lines ('!', '*', 'c' or 'C' in column 1) before the next
// data line and leaves that line to be read next. At the end of the file it
// stops the run when `stop_at_end` is set, else it returns.
void SKIP_COMMENTS(InputTextFile& in, bool stop_at_end);

// Reads the next record as a line image (after SKIP_COMMENTS has made sure
// there is one), its tabs turned into blanks. A record that holds a carriage
// return (a file with CR line ends) or whose last word reaches column
// LINE_LEN stops the run, naming the line.
std::string READ_LINE(InputTextFile& in);

}  // namespace orba
