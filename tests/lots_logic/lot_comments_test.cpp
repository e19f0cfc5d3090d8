// The comment box shows LF where the table keeps CR LF.
#include "lots/logic/lot_comments.h"

#include <gtest/gtest.h>

namespace {

TEST(LotComments, LineBreaksMapBetweenTableAndBoxAndBackUnchanged) {
  struct Case {
    std::string stored, box;
  } cases[] = {{"a,b/c\r\nd", "a,b/c\nd"},
               {"\r\n\r\n", "\n\n"},
               {"ends\r\n", "ends\n"},
               {"", ""},
               {"no break", "no break"}};
  for (const Case& c : cases) {
    EXPECT_EQ(lots::CommentForBox(c.stored), c.box) << c.box;
    EXPECT_EQ(lots::CommentForTable(c.box), c.stored) << c.box;
  }
  // A lone CR stays as it is; a CR LF is not doubled.
  EXPECT_EQ(lots::CommentForBox("a\rb"), "a\rb");
  EXPECT_EQ(lots::CommentForTable("a\r\nb"), "a\r\nb");
}

TEST(LotComments, StoredPositionsMapToBoxPositions) {
  const std::string stored = "ab\r\ncd\r\n\r\ne";
  struct Case {
    int32_t stored, box;
  } cases[] = {{0, 0}, {2, 2}, {3, 2}, {4, 3}, {6, 5}, {8, 6}, {10, 7}, {11, 8}, {99, 8}, {-3, 0}};
  for (const Case& c : cases) EXPECT_EQ(lots::CommentBoxPosition(stored, c.stored), c.box) << c.stored;
  // The stored text after a position begins where the box text does.
  for (int32_t p : {0, 4, 8, 10})
    EXPECT_EQ(lots::CommentForBox(stored).substr(lots::CommentBoxPosition(stored, p)),
              lots::CommentForBox(stored.substr(p)));
}

// Whatever is typed or pasted into the placeholder, wherever, is what is
// left; the placeholder's own characters never are.
TEST(LotComments, TypingReplacesThePlaceholder) {
  struct Case {
    const char* box;
    const char* typed;
  } cases[] = {{"--NO COMMENTS--x", "x"},
               {"x--NO COMMENTS--", "x"},
               {"--NO COMxMENTS--", "x"},
               {"--NO COMMENTS---", "-"},
               {"---NO COMMENTS--", "-"},
               {"--NO COMMENTS--Called Bud, 79", "Called Bud, 79"},
               {"--x COMMENTS--", "x"},  // a selected part typed over
               {"Called Bud", "Called Bud"},  // all of it typed over
               {"--NO COMMENTS-", ""},      // only a character cut
               {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(lots::TextTypedOverPlaceholder(c.box), c.typed) << c.box;
}

TEST(LotComments, DoubleQuotesBecomeSingleQuotes) {
  EXPECT_EQ(lots::CommentWithoutQuotes("Called \"Bud\", aged 79"), "Called 'Bud', aged 79");
  EXPECT_EQ(lots::CommentWithoutQuotes("none"), "none");
}

}  // namespace
