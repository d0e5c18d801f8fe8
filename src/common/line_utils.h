#pragma once
// Line images and the word utilities shared by the readers of the input and
// table files. A line image has exactly LINE_LEN characters; a word is a run
// of characters other than the blank, and only the blank separates words (a
// comma is an ordinary character here; READ_LINE, input/input_lines.h, turns
// the tabs of the input file into blanks).
#include <string>
#include <string_view>
#include <vector>

#include "common/capacities.h"

namespace orba {

class Console;

// The record as a line image: cut at LINE_LEN columns or padded with blanks.
std::string line_image(std::string_view record);

// A word field: the word left-justified in LINE_LEN blanks, and its length.
struct WordField {
  std::string field;
  int len = 1;
  std::string_view word() const { return std::string_view(field).substr(0, len); }
};

// Blanks the first '!' of the line and everything after it.
void STRIP_COMMENT(std::string& line);

int NWORDS(std::string_view line);

// The n-th word; a blank field of length 1 when the line has fewer words.
WordField GET_WORD(std::string_view line, int n);

// Takes the first n words out of the line (blanking them) into n fields.
std::vector<WordField> SPLIT_WORDS(std::string& line, int n);

// Blanks the first n words in place; the words from n + 1 on stay where they
// were. Without a word n + 1 it says so on the console and changes nothing.
void DROP_WORDS(std::string& line, int n, Console& console);

// Position (1-based) of the last non-blank column; 0 for a blank line.
int LEN_NONBLANK(std::string_view line);

// The text up to its last non-blank character.
inline std::string_view trimmed(std::string_view s) {
  return s.substr(0, static_cast<std::size_t>(LEN_NONBLANK(s)));
}

// The text after one blank column, as a message line shows a name or a row.
inline std::string after_blank(std::string_view text) {
  std::string s(1, ' ');
  s += text;
  return s;
}

// A file name in a field of 72 columns: cut, or padded with blanks.
inline std::string field72(std::string_view name) {
  std::string s(name.substr(0, 72));
  s.resize(72, ' ');
  return s;
}

}  // namespace orba
