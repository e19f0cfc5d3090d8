// The comment box shows LF where the table keeps CR LF.
#include "lots/logic/lot_comments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/loaders.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"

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

// Storing a comment keeps the lot lookup's index where it still holds (a
// keystroke must not index the table anew), and every lookup after it,
// however the table changed, finds the row it should.
TEST(LotComments, StoredCommentsKeepEveryLotLookupRight) {
  core::TablesState& t = core::Tables();
  core::TableGrid& g = core::NewTableGrid("lotcom");
  g.SetCols(5);
  t.LotcomGrid = &g;
  t.LotcomCols = {2, 3, 4};
  std::vector<int32_t> rows;
  for (const char* lot : {"A1", "B2", "A1"}) {
    core::InsertRow(g, g.Rows() - 1, "D");
    rows.push_back(g.Rows() - 1);
    g.SetText(rows.back(), 2, lot);
  }
  const int32_t a1 = core::FindLotComment("A1"), b2 = core::FindLotComment("b2");
  ASSERT_GT(a1, 0);
  ASSERT_GT(b2, a1);
  for (const char* text : {"o", "on", "one"}) {
    lots::StoreLotComment("a1", text);
    EXPECT_EQ(g.Text(a1, 3), std::string(text));
    EXPECT_EQ(core::FindLotComment("A1"), a1);
  }
  EXPECT_FALSE(g.Text(a1, 4).empty());  // the update stamp went to the same row

  lots::StoreLotComment("C3", "new lot");
  const int32_t c3 = core::FindLotComment("C3");
  ASSERT_GT(c3, b2);
  EXPECT_EQ(g.Text(c3, 3), "new lot");

  // A lot id changed after a stored comment is seen at the next lookup.
  lots::StoreLotComment("B2", "two");
  g.SetText(b2, 2, "D4");
  EXPECT_EQ(core::FindLotComment("B2"), 0);
  EXPECT_EQ(core::FindLotComment("D4"), b2);
  lots::StoreLotComment("A1", "again");
  g.RowHeight(a1) = 0;  // hidden: the later row of the same lot answers
  EXPECT_EQ(core::FindLotComment("A1"), rows[2]);
}
