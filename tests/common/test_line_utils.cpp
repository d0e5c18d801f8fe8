/*
 * Checks helpers that work on lines held as 500 characters padded with blanks, which is why the
 * inputs go through line_image first. Words are numbered from 1 and separated by blanks. A word
 * that cannot be split off ends in a fatal stop, which testing::stop_of hands back as a FatalStop
 * so that its message lines can be compared.
 */
#include "common/line_utils.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/console.h"
#include "common/fatal.h"
#include "common/text_file.h"
#include "support/fatal_stop.h"
#include "support/temp_run.h"

namespace orba {
namespace {

TEST(LineUtils, LineImageCutsAndPads) {
  EXPECT_EQ(line_image("ab").size(), 500U);
  EXPECT_EQ(line_image("ab").substr(0, 3), "ab ");
  EXPECT_EQ(line_image(std::string(600, 'x')), std::string(500, 'x'));
}

TEST(LineUtils, WordCount) {
  struct Case {
    std::string line;
    int n;
  };
  // A comma or a tab does not separate words here, so 26,56 counts as one, whereas read_free takes
  // two values from it.
  const Case cases[] = {
      {"", 0},
      {"26,56", 1},
      {"26\t56", 1},
      {"  10 .. 20  x 3", 5},
      {"a", 1},
      {std::string(499, ' ') + "w", 1},
      {"x y", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(NWORDS(line_image(c.line)), c.n) << "[" << c.line << "]";
}

TEST(LineUtils, GetWord) {
  const std::string line = line_image("  13  13  Bacon (2000)");
  EXPECT_EQ(GET_WORD(line, 1).word(), "13");
  EXPECT_EQ(GET_WORD(line, 3).word(), "Bacon");
  EXPECT_EQ(GET_WORD(line, 3).len, 5);
  EXPECT_EQ(GET_WORD(line, 3).field.size(), 500U);
  // A word past the last one gives a blank field with len 1, not 0, so len alone cannot show that
  // it is missing.
  const WordField missing = GET_WORD(line_image("one two"), 3);
  EXPECT_EQ(missing.len, 1);
  EXPECT_EQ(missing.field, std::string(500, ' '));
  // The line is not changed.
  EXPECT_EQ(line, line_image("  13  13  Bacon (2000)"));
}

TEST(LineUtils, SplitWordsStopsWhenAWordReachesColumn500OrNoWordIsLeft) {
  // 2 + 498 characters fill the line exactly, so no blank follows the second word.
  std::string ends_at_500 = line_image("a " + std::string(498, 'w'));
  const FatalStop at_500 = testing::stop_of([&] { GET_WORD(ends_at_500, 2); }, "GET_WORD(ends_at_500, 2)");
  ASSERT_EQ(at_500.lines.size(), 2U);
  EXPECT_EQ(at_500.lines[0], "         ???   lewo");
  EXPECT_EQ(at_500.lines[1], " ERROR !!!          number=   3001");
  EXPECT_EQ(at_500.prompt, "                       press <Enter>...");
  // The first word is still taken when the last one reaches column 500.
  EXPECT_EQ(GET_WORD(ends_at_500, 1).word(), "a");

  std::string blank = line_image("one");
  const FatalStop no_word = testing::stop_of([&] { SPLIT_WORDS(blank, 2); }, "SPLIT_WORDS(blank, 2)");
  ASSERT_GE(no_word.lines.size(), 2U);
  EXPECT_EQ(no_word.lines[1], " ERROR !!!          number=   3000");
}

TEST(LineUtils, StripCommentAndLength) {
  std::string line = line_image("10 .. 20 ! test");
  STRIP_COMMENT(line);
  EXPECT_EQ(line, line_image("10 .. 20"));
  // Blanks between words count: 2 + 1 + 2 + 1 + 2 = 8.
  EXPECT_EQ(LEN_NONBLANK(line), 8);
  EXPECT_EQ(LEN_NONBLANK(line_image("input")), 5);
  EXPECT_EQ(LEN_NONBLANK(line_image("")), 0);
}

TEST(LineUtils, DropWords) {
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  std::string line = line_image("13  13  Bacon (2000)");
  // The words are overwritten with blanks, not shifted out: they and their gaps take 8 columns,
  // and Bacon stays in column 9.
  DROP_WORDS(line, 2, console);
  EXPECT_EQ(line, line_image("        Bacon (2000)"));
  EXPECT_EQ(out.str(), "");

  std::string two = line_image("a b");
  // Asked to drop every word, DROP_WORDS leaves the whole line as it was, the first word included,
  // and writes a message to the console.
  DROP_WORDS(two, 2, console);
  EXPECT_EQ(two, line_image("a b"));
  EXPECT_EQ(out.str(), "Alle Woerter koennten nicht entfernt werden !\n");
}

}  // namespace
}  // namespace orba
