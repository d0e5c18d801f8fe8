/*
 * Finds words in line images by scanning for blanks. The functions that change a line overwrite
 * characters with blanks instead of erasing them, so the line keeps its length and the remaining
 * words their columns. GET_WORD counts with NWORDS first, then runs SPLIT_WORDS on a copy, so its
 * caller's line stays whole.
 */
#include "common/line_utils.h"

#include "common/console.h"
#include "common/fatal.h"
#include "common/text_file.h"

namespace orba {

std::string line_image(std::string_view record) {
  std::string img(record.substr(0, LINE_LEN));
  img.resize(LINE_LEN, ' ');
  return img;
}

void STRIP_COMMENT(std::string& line) {
  std::size_t k = line.find('!');
  if (k != std::string::npos) line.replace(k, line.size() - k, line.size() - k, ' ');
}

int NWORDS(std::string_view line) {
  if (line.empty()) return 0;
  // A word in column 1 has no blank before it, so the loop would miss it.
  int n = line[0] != ' ' ? 1 : 0;
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    if (line[k] == ' ' && line[k + 1] != ' ') ++n;
  }
  return n;
}

std::vector<WordField> SPLIT_WORDS(std::string& line, int n) {
  std::vector<WordField> words;
  words.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int k = 0; k < n; ++k) {
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) FATAL_CHECK("lewo", 3000);
    std::size_t end = line.find(' ', start);
    // A word must be followed by a blank; one that runs to the line's end lands here.
    if (end == std::string::npos) FATAL_CHECK("lewo", 3001);
    WordField w;
    w.len = static_cast<int>(end - start);
    w.field = line_image(std::string_view(line).substr(start, end - start));
    // Blanking the word makes the next search find its successor.
    line.replace(start, end - start, end - start, ' ');
    words.push_back(std::move(w));
  }
  return words;
}

WordField GET_WORD(std::string_view line, int n) {
  if (n < 1 || NWORDS(line) < n) return WordField{std::string(LINE_LEN, ' '), 1};
  std::string copy(line);
  std::vector<WordField> words = SPLIT_WORDS(copy, n);
  return std::move(words.back());
}

void DROP_WORDS(std::string& line, int n, Console& console) {
  int count = 0;
  if (!line.empty() && line[0] != ' ') count = 1;
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    if (line[k] == ' ' && line[k + 1] != ' ') {
      ++count;
      if (count == n + 1) {
        // For "AB CD" and n = 1, k is 2: three columns are blanked and CD stays in column 4.
        line.replace(0, k + 1, k + 1, ' ');
        return;
      }
    }
  }
  if (n == 0 && count >= 1) return;  // word 1 starts in column 1: nothing to blank
  console.line("Alle Woerter koennten nicht entfernt werden !");
}

int LEN_NONBLANK(std::string_view line) {
  std::size_t k = line.find_last_not_of(' ');
  return k == std::string_view::npos ? 0 : static_cast<int>(k + 1);
}

}  // namespace orba
