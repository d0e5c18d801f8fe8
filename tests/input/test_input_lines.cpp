/*
 * Checks that comment skipping looks at the first column only, and that running out of input is
 * fatal only when the caller asks for it.
 */
#include "input/input_lines.h"

#include <gtest/gtest.h>

#include "common/fatal.h"
#include "common/line_utils.h"
#include "common/text_file.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

TEST(LineUtils, SkipCommentsLooksAtColumnOneOnly) {
  const testing::TempFolder dir;
  dir.write("f", "! a\n* b\nc c\nC d\n c not a comment\nlast\n");
  InputTextFile in;
  ASSERT_TRUE(in.open((dir / "f").string()));
  // Passes four lines at once, as !, *, c and C each mark a comment.
  SKIP_COMMENTS(in, true);
  EXPECT_EQ(READ_LINE(in), line_image(" c not a comment"));
  SKIP_COMMENTS(in, true);
  EXPECT_EQ(READ_LINE(in), line_image("last"));
  SKIP_COMMENTS(in, false);  // at the end, without the switch: returns
  EXPECT_THROW(SKIP_COMMENTS(in, true), FatalStop);
}

}  // namespace
}  // namespace orba
