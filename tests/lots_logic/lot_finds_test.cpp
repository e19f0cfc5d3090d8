// A comment match as the comment box selects it.
#include "lots/logic/lot_finds.h"

#include <gtest/gtest.h>

namespace {

TEST(LotFinds, AMatchInStoredTextIsSelectedOnTheSameCharactersOfTheBox) {
  struct Case {
    const char* stored;
    int32_t searchPos, length;
    int32_t start, selected;
  } cases[] = {
      {"x\r\ny target", 6, 6, 4, 6},     // after a CR LF: one place less in the box
      {"a\r\nb\r\nzz", 7, 2, 4, 2},      // two line breaks before it
      {"Gro\xDFmann z", 10, 1, 9, 1},    // "ß" is one byte and one character
      {"abc x abc", 7, 3, 6, 3},         // the second of two
      {"abc", 3, 5, 2, 1},               // longer than the text: clamped to its end
      {"abc", 9, 1, 3, 0},               // past the end: an empty selection at the end
      {"abc", 0, 2, 0, 2},               // no position: from the start
      {"", 1, 3, 0, 0},
  };
  for (const Case& c : cases) {
    const lots::BoxSelection s = lots::CommentMatchSelection(c.stored, c.searchPos, c.length);
    EXPECT_EQ(s.start, c.start) << c.stored;
    EXPECT_EQ(s.length, c.selected) << c.stored;
  }
  // A match whose text spans a line break takes the break's one box place.
  const lots::BoxSelection s = lots::CommentMatchSelection("ab\r\ncd", 2, 4);
  EXPECT_EQ(s.start, 1);
  EXPECT_EQ(s.length, 3);
}

}  // namespace
