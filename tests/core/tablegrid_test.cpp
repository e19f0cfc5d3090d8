#include "core/tablegrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/state_reset.h"
#include "core/tables_state.h"
#include "platform/program.h"
#include "platform/scripted_prompts.h"

using namespace core;
using platform::MsgResult;

namespace {

class TableGridTest : public ::testing::Test {
 protected:
  void SetUp() override { core::ResetAllState(); }
  void TearDown() override { core::ResetAllState(); }
  // A grid with data columns titled as given and `records` live rows whose
  // cells read "<row>:<col>".
  TableGrid& Make(const std::string& name, const std::vector<std::string>& titles, int records) {
    TableGrid& g = NewTableGrid(name);
    g.SetText(5, 2, titles.at(0));
    for (size_t i = 1; i < titles.size(); ++i) InsertColumn(g, g.Cols(), titles[i], "T", 8);
    for (int i = 0; i < records; ++i) {
      InsertRow(g, g.Rows() - 1, "D");
      int r = g.Rows() - 1;
      for (int c = 2; c < g.Cols(); ++c) g.SetText(r, c, std::to_string(r) + ":" + std::to_string(c));
    }
    return g;
  }
};

TEST_F(TableGridTest, NewGridShapeAndFirstRecordReusesFreeRow) {
  TableGrid& g = NewTableGrid("grv");
  EXPECT_EQ(g.Rows(), 8);
  EXPECT_EQ(g.Cols(), 3);
  EXPECT_EQ(g.FixedRows, 7);
  EXPECT_EQ(g.FixedCols, 2);
  EXPECT_EQ(g.Text(0, 0), "FUxxxxgrv");
  EXPECT_TRUE(IsTableChanged(g));
  EXPECT_EQ(GetTableName(g), "grv");
  EXPECT_EQ(GetTableName(TableGrid()), "");  // the select table before any database
  EXPECT_EQ(GetRowKind(g, 7), "x");
  EXPECT_EQ(g.Text(5, 2), "C2");
  EXPECT_EQ(GetColType(g, 2), "T");
  EXPECT_EQ(GetColWidth(g, 2), 8);
  EXPECT_EQ(g.ColWidth(0), 0);
  EXPECT_EQ(g.ColWidth(1), 0);
  for (int r = 0; r <= 7; ++r) EXPECT_EQ(g.Text(r, 1), std::to_string(r));
  for (int r : {0, 1, 2, 3, 4, 6}) EXPECT_EQ(g.RowHeight(r), 0) << r;
  EXPECT_GT(g.RowHeight(5), 0);
  EXPECT_EQ(g.Row, 7);
  EXPECT_EQ(g.Col, 2);

  InsertRow(g, 7, "D");  // reuses the free row 7
  EXPECT_EQ(g.Rows(), 8);
  EXPECT_EQ(g.Text(7, 0), "Dxxxxx");
  InsertRow(g, 7, "D");  // a live row 7: a new row 8 below it
  EXPECT_EQ(g.Rows(), 9);
  EXPECT_EQ(g.Text(8, 0), "Dxxxxx");
  EXPECT_EQ(g.Text(8, 1), "8");
  EXPECT_GT(g.RowHeight(8), 0);
}

TEST_F(TableGridTest, FreedRowIsReusedWithItsRecordNumber) {
  TableGrid& g = Make("owners", {"First", "Last"}, 3);  // rows 7, 8, 9
  MarkTableSaved(g);
  g.Row = 7;
  DeleteRow(g, 9);
  EXPECT_TRUE(IsTableChanged(g));
  EXPECT_EQ(g.Text(9, 0), "xxxxxx");
  EXPECT_EQ(g.Text(9, 1), "9");
  EXPECT_EQ(g.Text(9, 2), "");
  EXPECT_EQ(g.Text(9, 3), "");
  EXPECT_EQ(g.RowHeight(9), 0);
  EXPECT_EQ(g.Row, 8);  // the next shown row after the current one

  InsertRow(g, g.Rows() - 1, "D");
  EXPECT_EQ(g.Rows(), 10);
  EXPECT_EQ(g.Text(9, 0), "Dxxxxx");
  EXPECT_EQ(g.Text(9, 1), "9");
  EXPECT_GT(g.RowHeight(9), 0);
}

TEST_F(TableGridTest, FreeingTheOnlyShownRowLeavesItShown) {
  TableGrid& g = Make("lotcom", {"Lot"}, 1);
  g.Row = 7;
  DeleteRow(g, 7);
  EXPECT_EQ(GetRowKind(g, 7), "x");
  EXPECT_GT(g.RowHeight(7), 0);
  EXPECT_EQ(g.Row, 7);
  EXPECT_EQ(NextShownRow(g, 7), 0);
  EXPECT_EQ(PrevShownRow(g, 7), 0);
}

TEST_F(TableGridTest, InsertRowInTheMiddleMovesTheRowsBelow) {
  TableGrid& g = Make("map", {"Owner"}, 3);
  InsertRow(g, 7, "D");
  EXPECT_EQ(g.Rows(), 11);
  EXPECT_EQ(g.Text(8, 1), "8");
  EXPECT_EQ(g.Text(8, 2), "");
  EXPECT_EQ(g.Text(9, 1), "8");  // the old row 8, moved down with its number
  EXPECT_EQ(g.Text(9, 2), "8:2");
}

TEST_F(TableGridTest, FindColumnMatchesHeaderPrefixOverRows3To5) {
  TableGrid& g = Make("owners", {"Name", "Date"}, 0);
  g.SetText(4, 3, "Purch");
  struct Case { const char* name; int col; };
  const Case cases[] = {{"purch date", 3}, {"purch", 3}, {"PURCHDATE", 3}, {" Purch  Date ", 3},
                        {"date", 0},       {"", 2},      {"name x", 0}};
  for (const auto& c : cases) EXPECT_EQ(FindColumnIfAny(g, c.name), c.col) << c.name;

  g.SetText(3, 2, "Block/");  // "/" is no part of a header's name
  EXPECT_EQ(FindColumnIfAny(g, "blockname"), 2);
}

TEST_F(TableGridTest, MissingRequiredColumnEndsTheProgram) {
  TableGrid& g = Make("grv", {"First"}, 1);
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("   !!! BAD COLUMN NAME !!!\r\rCould not find column named: Birth Date in file: grv",
                         MsgResult::OK);
  EXPECT_THROW(FindColumn(g, "Birth Date"), platform::ProgramEnd);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(TableGridTest, TableNameKeepsAtMost26Characters) {
  const std::string name30 = "abcdefghijklmnopqrstuvwxyz0123";
  TableGrid& g = NewTableGrid(name30);
  EXPECT_EQ(GetTableName(g), name30.substr(0, 26));
  MarkTableSaved(g);
  EXPECT_FALSE(IsTableChanged(g));
  EXPECT_EQ(GetTableName(g), name30.substr(0, 26));
}

TEST_F(TableGridTest, FixedColumnsAndHiddenWidths) {
  TableGrid& g = Make("grv", {"First"}, 0);
  const std::string before = g.Text(1, 1);
  SetColType(g, 1, "D");
  EXPECT_EQ(g.Text(1, 1), before);
  EXPECT_EQ(GetColType(g, 1), "T");
  EXPECT_EQ(GetColWidth(g, 1), 0);

  SetColType(g, 2, " n");
  EXPECT_EQ(GetColType(g, 2), "N");
  EXPECT_EQ(g.ColAlignment(2), ColAlign::RightTop);
  SetColWidth(g, 2, 12);
  EXPECT_EQ(g.Text(2, 2), "12");
  EXPECT_EQ(g.ColWidth(2), static_cast<int>(g.FontSize * 12 * 15));
  g.ColWidth(2) = 0;  // hidden on screen: neither saved nor shown
  EXPECT_EQ(GetColWidth(g, 2), 0);
  g.SetText(2, 2, "7.5");
  ApplyColWidth(g, 2);
  EXPECT_EQ(GetColWidth(g, 2), 8);  // half to even
  g.SetText(2, 2, "wide");
  EXPECT_EQ(GetColWidth(g, 2), 0);
}

TEST_F(TableGridTest, InsertAndDeleteColumns) {
  TableGrid& g = Make("grv", {"A", "B"}, 1);  // columns 2, 3
  // Inside the grid the new column lands at position + 1.
  EXPECT_EQ(InsertColumn(g, 2, "", "N", 0), 3);
  EXPECT_EQ(g.Cols(), 5);
  EXPECT_EQ(g.Text(5, 3), "C4");  // named after the index it was made at
  EXPECT_EQ(GetColWidth(g, 3), 8);
  EXPECT_EQ(GetColType(g, 3), "N");
  EXPECT_EQ(g.Text(5, 4), "B");
  EXPECT_EQ(g.Text(7, 4), "7:3");
  EXPECT_EQ(g.Text(7, 3), "");
  EXPECT_EQ(InsertColumnBefore(g, g.Cols(), "Last", "T", 5), 5);  // at the end

  MarkTableSaved(g);
  DeleteColumn(g, 4);
  EXPECT_TRUE(IsTableChanged(g));
  EXPECT_EQ(g.Text(0, 4), "xxxxxx");
  EXPECT_EQ(GetColType(g, 4), "X");
  EXPECT_EQ(GetColWidth(g, 4), 0);
}

TEST_F(TableGridTest, NoMoreThan30SavedColumns) {
  TableGrid& g = NewTableGrid("grv");
  while (g.Cols() < 2 + kMaxTableColumns) ASSERT_GT(InsertColumn(g, g.Cols(), "", "T", 8), 0);
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("30 columns", MsgResult::OK);
  EXPECT_EQ(InsertColumn(g, g.Cols(), "One more", "T", 8), 0);
  EXPECT_EQ(g.Cols(), 2 + kMaxTableColumns);
  EXPECT_TRUE(prompts->AllAnswered());

  DeleteColumn(g, 5);  // a deleted column is not saved, so there is room again
  EXPECT_GT(InsertColumn(g, g.Cols(), "One more", "T", 8), 0);
}

TEST_F(TableGridTest, AppendRowsAndCopyRecord) {
  TableGrid& a = Make("grv", {"A", "B"}, 1);
  AppendRows(a, "3");
  ASSERT_EQ(a.Rows(), 11);
  for (int r = 8; r < 11; ++r) {
    EXPECT_EQ(a.Text(r, 0), "Dxxxxx");
    EXPECT_EQ(a.Text(r, 1), std::to_string(r));
    EXPECT_GT(a.RowHeight(r), 0);
  }
  TableGrid& b = Make("copy", {"A", "B"}, 2);
  MarkTableSaved(b);
  DeleteRow(b, 8);
  CopyRecord(a, 7, b, 8);
  EXPECT_TRUE(IsTableChanged(b));
  EXPECT_EQ(b.Text(8, 0), "xxxxxx");  // the row kind is not copied
  EXPECT_EQ(b.Text(8, 1), "7");       // the record number is
  EXPECT_EQ(b.Text(8, 3), "7:3");
}

TEST_F(TableGridTest, PoolFindsByNameAndReusesFreeMembers) {
  TableGrid& grv = NewTableGrid("grv");
  TableGrid& own = NewTableGrid("owners");
  EXPECT_EQ(FindTableGrid("GRV"), &grv);
  EXPECT_EQ(FindTableGrid("lotcom"), nullptr);
  InsertRow(grv, 7, "D");
  grv.SetText(7, 2, "old");
  TableGrid& again = NewTableGrid("Grv");  // the same member, reset
  EXPECT_EQ(&again, &grv);
  EXPECT_EQ(again.Text(7, 2), "");

  own.SetText(0, 0, "Fxxxxx");  // a member whose table was closed
  EXPECT_EQ(&NewTableGrid("lotcom"), &own);
  EXPECT_EQ(Tables().flxGrid.size(), 3u);  // member 0 never holds a table
}

// A bare grid of rows x cols whose cells read "<row>.<col>".
TableGrid Numbered(int32_t rows, int32_t cols) {
  TableGrid g;
  g.SetCols(cols);
  g.SetRows(rows);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) g.SetText(r, c, std::to_string(r) + "." + std::to_string(c));
  return g;
}

std::vector<std::string> Texts(const TableGrid& g, int32_t row) { return g.RowTexts(row); }

TEST(TableGridCells, EveryKindOfChangeGivesANewStamp) {
  TableGrid g = Numbered(4, 3);
  TableGrid other = Numbered(2, 3);
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"SetText", [&] { g.SetText(1, 1, "x"); }},
      {"SetText same text", [&] { g.SetText(1, 1, "x"); }},
      {"SetRow", [&] { g.SetRow(2, {"a", "b", "c"}); }},
      {"ClearRow", [&] { g.ClearRow(0); }},
      {"CopyRow", [&] { g.CopyRow(0, other, 1); }},
      {"SwapRowCells", [&] { g.SwapRowCells(0, 3); }},
      {"ReorderRows", [&] { g.ReorderRows(1, {2, 1}); }},
      {"InsertRowAt", [&] { g.InsertRowAt(1); }},
      {"AppendRow", [&] { g.AppendRow({"p", "q"}, 240); }},
      {"AppendRowFrom", [&] { g.AppendRowFrom(other, 0, 240); }},
      {"MoveColumn", [&] { g.MoveColumn(0, 2); }},
      {"RowHeight", [&] { g.RowHeight(0) = 0; }},
      // Last: it cuts rows the changes above use.
      {"SetRows cut", [&] { g.SetRows(3); }},
  };
  for (const auto& [name, change] : changes) {
    const uint64_t before = g.Stamp();
    change();
    EXPECT_NE(g.Stamp(), before) << name;
    EXPECT_NE(g.Stamp(), other.Stamp()) << name;
  }
}

TEST(TableGridCells, RowsSetFromVectorsAreCutOrPaddedToTheColumns) {
  TableGrid g = Numbered(3, 3);
  g.SetRow(0, {"a"});
  EXPECT_EQ(Texts(g, 0), (std::vector<std::string>{"a", "", ""}));
  g.SetRow(1, {"a", "b", "c", "d"});
  EXPECT_EQ(Texts(g, 1), (std::vector<std::string>{"a", "b", "c"}));
  g.AppendRow({"x"}, 0);
  g.AppendRow({"1", "2", "3", "4"}, 120);
  ASSERT_EQ(g.Rows(), 5);
  EXPECT_EQ(Texts(g, 3), (std::vector<std::string>{"x", "", ""}));
  EXPECT_EQ(Texts(g, 4), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(g.RowHeight(3), 0);
  EXPECT_EQ(g.RowHeight(4), 120);
  EXPECT_EQ(Texts(g, 2), (std::vector<std::string>{"2.0", "2.1", "2.2"}));  // untouched
}

TEST(TableGridCells, RowCopiesBetweenGridsOfOtherWidths) {
  const TableGrid wide = Numbered(2, 5);
  const TableGrid narrow = Numbered(2, 2);
  TableGrid g = Numbered(3, 3);
  g.CopyRow(0, wide, 1);    // cut
  g.CopyRow(1, narrow, 0);  // padded: the cell past the source's is emptied
  g.AppendRowFrom(wide, 0, 240);
  g.AppendRowFrom(narrow, 1, 0);
  EXPECT_EQ(Texts(g, 0), (std::vector<std::string>{"1.0", "1.1", "1.2"}));
  EXPECT_EQ(Texts(g, 1), (std::vector<std::string>{"0.0", "0.1", ""}));
  EXPECT_EQ(Texts(g, 2), (std::vector<std::string>{"2.0", "2.1", "2.2"}));
  EXPECT_EQ(Texts(g, 3), (std::vector<std::string>{"0.0", "0.1", "0.2"}));
  EXPECT_EQ(Texts(g, 4), (std::vector<std::string>{"1.0", "1.1", ""}));
  EXPECT_EQ(g.RowHeight(4), 0);
}

TEST(TableGridCells, RowsCopiedSwappedTakenAndReorderedWithinOneGrid) {
  TableGrid g = Numbered(6, 2);
  g.RowHeight(4) = 0;
  g.CopyRow(0, g, 5);
  g.CopyRow(5, g, 5);  // onto itself: unchanged
  g.AppendRowFrom(g, 1, 240);
  EXPECT_EQ(Texts(g, 0), (std::vector<std::string>{"5.0", "5.1"}));
  EXPECT_EQ(Texts(g, 5), (std::vector<std::string>{"5.0", "5.1"}));
  EXPECT_EQ(Texts(g, 6), (std::vector<std::string>{"1.0", "1.1"}));

  g.SwapRowCells(1, 2);
  EXPECT_EQ(Texts(g, 1), (std::vector<std::string>{"2.0", "2.1"}));
  EXPECT_EQ(Texts(g, 2), (std::vector<std::string>{"1.0", "1.1"}));

  // Rows 2..4 become the old rows 4, 2, 3: cells and heights.
  g.ReorderRows(2, {4, 2, 3});
  EXPECT_EQ(Texts(g, 2), (std::vector<std::string>{"4.0", "4.1"}));
  EXPECT_EQ(Texts(g, 3), (std::vector<std::string>{"1.0", "1.1"}));
  EXPECT_EQ(Texts(g, 4), (std::vector<std::string>{"3.0", "3.1"}));
  EXPECT_EQ(g.RowHeight(2), 0);
  EXPECT_EQ(g.RowHeight(4), TableGrid::kDefaultRowHeight);

  g.ClearRow(4);
  EXPECT_EQ(Texts(g, 4), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Texts(g, 6), (std::vector<std::string>{"1.0", "1.1"}));
  g.SetRows(5);
  EXPECT_EQ(g.Rows(), 5);
  EXPECT_EQ(Texts(g, 3), (std::vector<std::string>{"1.0", "1.1"}));
  g.SetRows(6);  // a row made again after the cut is empty
  EXPECT_EQ(Texts(g, 5), (std::vector<std::string>{"", ""}));
}

TEST(TableGridCells, TextSetFromTheSameGridsCells) {
  TableGrid g = Numbered(3, 2);
  g.SetText(0, 0, "a long text that is no short string");
  g.SetText(1, 0, g.Text(0, 0));                   // longer than the old text
  g.SetText(2, 1, g.Text(0, 0).substr(2, 4));      // shorter
  g.SetText(0, 0, g.Text(0, 0).substr(7));         // its own tail
  g.SetText(0, 1, g.Text(0, 1) + g.Text(0, 1));    // joined first, then set
  g.SetText(2, 0, g.Text(2, 0));                   // itself
  EXPECT_EQ(g.Text(1, 0), "a long text that is no short string");
  EXPECT_EQ(g.Text(2, 1), "long");
  EXPECT_EQ(g.Text(0, 0), "text that is no short string");
  EXPECT_EQ(g.Text(0, 1), "0.10.1");
  EXPECT_EQ(g.Text(2, 0), "2.0");
}

TEST(TableGridCells, ManyRewritesKeepEveryCell) {
  // Texts growing and shrinking over and over, with rows inserted, cut
  // and columns moved between: every cell keeps the last text set.
  TableGrid g = Numbered(40, 4);
  std::vector<std::vector<std::string>> want(40);
  for (int32_t r = 0; r < 40; ++r) want[r] = g.RowTexts(r);
  for (int round = 0; round < 60; ++round) {
    for (int32_t r = 0; r < g.Rows(); ++r) {
      const int32_t c = (r + round) % 4;
      std::string t(static_cast<size_t>((r * 7 + round * 13) % 90), static_cast<char>('a' + round % 26));
      t += std::to_string(r);
      g.SetText(r, c, t);
      want[r][c] = t;
    }
    if (round % 10 == 3) {
      g.InsertRowAt(5);
      want.insert(want.begin() + 5, std::vector<std::string>(4));
      g.SetRows(g.Rows() - 1);
      want.pop_back();
    }
    if (round % 10 == 7) {
      g.MoveColumn(3, 1);
      for (auto& row : want) std::rotate(row.begin() + 1, row.begin() + 3, row.end());
    }
  }
  ASSERT_EQ(g.Rows(), 40);
  for (int32_t r = 0; r < 40; ++r) EXPECT_EQ(g.RowTexts(r), want[r]) << r;
}

TEST(TableGridCells, RowsMadeFromPartsOfOneLine) {
  // Cells from parts of a line, texts from elsewhere, empty texts, and a
  // count cut or padded to the four columns.
  std::string line = "alpha,beta,,gamma";
  const std::string_view l = line;
  const std::string apart = "apart";
  struct Case {
    const char* name;
    std::vector<std::string_view> texts;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"all in the line", {l.substr(0, 5), l.substr(6, 4), l.substr(11, 0), l.substr(12)},
       {"alpha", "beta", "", "gamma"}},
      {"some apart", {apart, l.substr(12), "", l.substr(0, 5)}, {"apart", "gamma", "", "alpha"}},
      {"padded", {l.substr(6, 4)}, {"beta", "", "", ""}},
      {"cut", {l.substr(0, 1), l.substr(1, 1), l.substr(2, 1), l.substr(3, 1), l.substr(4, 1)},
       {"a", "l", "p", "h"}},
      {"nothing", {}, {"", "", "", ""}},
  };
  TableGrid g = Numbered(1, 4);
  for (const Case& c : cases) {
    g.AppendRowOfLine(l, c.texts.data(), static_cast<int32_t>(c.texts.size()), 120);
    EXPECT_EQ(Texts(g, g.Rows() - 1), c.want) << c.name;
    EXPECT_EQ(g.RowHeight(g.Rows() - 1), 120) << c.name;
  }
  // The cells are the grid's own copies: the line may change, and a cell
  // written over (shorter, then longer) leaves its neighbours alone.
  line.assign(line.size(), '#');
  EXPECT_EQ(Texts(g, 1), (std::vector<std::string>{"alpha", "beta", "", "gamma"}));
  g.SetText(1, 0, "al");
  g.SetText(1, 1, "a much longer text than beta");
  g.SetText(1, 2, "x");
  EXPECT_EQ(Texts(g, 1), (std::vector<std::string>{"al", "a much longer text than beta", "x", "gamma"}));
  EXPECT_EQ(Texts(g, 2), (std::vector<std::string>{"apart", "gamma", "", "alpha"}));
  EXPECT_EQ(Texts(g, 0), (std::vector<std::string>{"0.0", "0.1", "0.2", "0.3"}));

  // A line that is this grid's own text, and texts that are its cells.
  const std::string_view own = g.Text(1, 1);
  const std::string_view parts[] = {own.substr(2, 4), g.Text(2, 0), own.substr(0, 1)};
  g.AppendRowOfLine(own, parts, 3, 240);
  EXPECT_EQ(Texts(g, g.Rows() - 1), (std::vector<std::string>{"much", "apart", "a", ""}));
}

TEST(TableGridCells, RowsOfTextTakenWhereItWasWritten) {
  // A loader writes text into the grid's room and makes cells of its parts
  // where they lie: spans cut or padded to the four columns, empty spans.
  TableGrid g = Numbered(1, 4);
  const std::string line = "alpha,beta,,gamma|delta|epsilon";
  char* room = g.TextRoom(8);
  std::memcpy(room, line.data(), 8);
  // A second, larger room keeps what the first one got.
  room = g.TextRoom(line.size() + 64);
  EXPECT_EQ(std::string(room, 8), line.substr(0, 8));
  std::memcpy(room + 8, line.data() + 8, line.size() - 8);
  const uint32_t at = g.TakeText(line.size());
  EXPECT_EQ(std::string(g.TakenText(at), line.size()), line);
  using S = TableGrid::TextSpan;
  struct Case {
    const char* name;
    std::vector<S> spans;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"all", {{at, 5}, {at + 6, 4}, {at + 11, 0}, {at + 12, 5}}, {"alpha", "beta", "", "gamma"}},
      {"padded", {{at + 18, 5}}, {"delta", "", "", ""}},
      {"cut", {{at + 1, 1}, {0, 0}, {at + 2, 1}, {at + 3, 1}, {at + 4, 1}}, {"l", "", "p", "h"}},
      {"nothing", {}, {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    const uint64_t stamp = g.Stamp();
    g.AppendRowOfSpans(c.spans.data(), static_cast<int32_t>(c.spans.size()), 120);
    EXPECT_EQ(Texts(g, g.Rows() - 1), c.want) << c.name;
    EXPECT_EQ(g.RowHeight(g.Rows() - 1), 120) << c.name;
    EXPECT_NE(g.Stamp(), stamp) << c.name;
  }

  // Rewrites that leave most of the text dropped compact no taken bytes,
  // covered by a cell yet or not: "epsilon" becomes a cell after them.
  for (int round = 0; round < 40; ++round) g.SetText(0, 1, std::string(1000 + static_cast<size_t>(round), 'z'));
  const S later[] = {{at + 24, 7}};
  g.AppendRowOfSpans(later, 1, 240);
  EXPECT_EQ(Texts(g, g.Rows() - 1), (std::vector<std::string>{"epsilon", "", "", ""}));

  // Released, they may go in a compaction; every cell keeps its text.
  g.ReleaseTakenText();
  for (int round = 0; round < 40; ++round) g.SetText(0, 1, std::string(1000 + static_cast<size_t>(round), 'y'));
  EXPECT_EQ(Texts(g, 0), (std::vector<std::string>{"0.0", std::string(1039, 'y'), "0.2", "0.3"}));
  EXPECT_EQ(Texts(g, 1), (std::vector<std::string>{"alpha", "beta", "", "gamma"}));
  EXPECT_EQ(Texts(g, 2), (std::vector<std::string>{"delta", "", "", ""}));
  EXPECT_EQ(Texts(g, 3), (std::vector<std::string>{"l", "", "p", "h"}));
  EXPECT_EQ(Texts(g, 5), (std::vector<std::string>{"epsilon", "", "", ""}));
}

TEST(TableGridCells, CopyCellsTakesEveryRowOfAnotherGrid) {
  // A source with most of its text dropped by rewrites, as after edits.
  TableGrid worn = Numbered(20, 3);
  for (int round = 0; round < 8; ++round)
    for (int32_t r = 0; r < 20; ++r) worn.SetText(r, 1, std::string(static_cast<size_t>(400 + round * 50), 'w'));
  for (int32_t r = 0; r < 20; ++r) worn.SetText(r, 1, "w" + std::to_string(r));

  struct Case {
    const char* name;
    TableGrid src;
    TableGrid target;
  };
  std::vector<Case> cases;
  cases.push_back({"same width, more rows", Numbered(6, 3), Numbered(2, 3)});
  cases.push_back({"same width, fewer rows", Numbered(2, 3), Numbered(6, 3)});
  cases.push_back({"wider source", Numbered(4, 5), Numbered(3, 3)});
  cases.push_back({"narrower source", Numbered(4, 2), Numbered(3, 3)});
  cases.push_back({"worn source", worn, Numbered(1, 3)});
  cases.push_back({"empty source", Numbered(0, 3), Numbered(3, 3)});
  for (Case& c : cases) {
    for (int32_t r = 0; r < c.target.Rows(); ++r) c.target.RowHeight(r) = 100 + r;
    const int32_t had = c.target.Rows();
    const uint64_t before = c.target.Stamp();
    c.target.CopyCells(c.src);
    EXPECT_NE(c.target.Stamp(), before) << c.name;
    ASSERT_EQ(c.target.Rows(), c.src.Rows()) << c.name;
    ASSERT_EQ(c.target.Cols(), 3) << c.name;
    for (int32_t r = 0; r < c.src.Rows(); ++r) {
      for (int32_t col = 0; col < 3; ++col)
        EXPECT_EQ(c.target.Text(r, col), col < c.src.Cols() ? c.src.Text(r, col).str() : std::string()) << c.name << " " << r;
      EXPECT_EQ(c.target.RowHeight(r), r < had ? 100 + r : TableGrid::kDefaultRowHeight) << c.name << " " << r;
    }
    // Each grid keeps its own text.
    if (c.src.Rows() > 1) {
      const std::string kept = c.src.Text(1, 1);
      c.target.SetText(1, 1, "changed in the copy, longer than any");
      c.target.SetText(0, 0, "");
      EXPECT_EQ(c.src.Text(1, 1), kept) << c.name;
      c.src.SetText(1, 0, "changed in the source");
      EXPECT_EQ(c.target.Text(1, 1), "changed in the copy, longer than any") << c.name;
    }
  }
  TableGrid self = Numbered(2, 2);
  self.CopyCells(self);
  EXPECT_EQ(Texts(self, 1), (std::vector<std::string>{"1.0", "1.1"}));
}

// A row's cell ends are 16-bit while its text fits in 64 KB, and 32-bit
// apart past that: rows crossing the edge either way, exactly at it, moved,
// copied, cut and widened keep every cell.
TEST(TableGridCells, RowsPastSixtyFourKilobytesKeepEveryCell) {
  const size_t kEdge = 65535;  // the most a row with 16-bit ends holds
  TableGrid g = Numbered(6, 3);
  std::vector<std::vector<std::string>> want(6);
  for (int32_t r = 0; r < 6; ++r) want[r] = g.RowTexts(r);
  auto set = [&](int32_t r, int32_t c, std::string t) {
    g.SetText(r, c, t);
    want[r][c] = std::move(t);
  };
  auto check = [&](const char* step) {
    ASSERT_EQ(g.Rows(), static_cast<int32_t>(want.size())) << step;
    for (int32_t r = 0; r < g.Rows(); ++r) ASSERT_EQ(Texts(g, r), want[r]) << step << " row " << r;
  };
  const std::string third(kEdge / 3, 'a');
  set(1, 0, third);
  set(1, 1, third);
  set(1, 2, third);  // exactly at the edge
  check("at the edge");
  set(1, 2, third + "b");  // one past it: the last cell grows where it is
  set(2, 1, std::string(70000, 'w'));  // a middle cell: the row written anew
  set(3, 2, std::string(200000, 'x'));
  check("past the edge");
  set(2, 0, "short");  // a wide row changed but still wide
  set(1, 0, "");       // back under the edge
  check("back under");
  g.SwapRowCells(2, 4);
  std::swap(want[2], want[4]);
  g.ReorderRows(1, {3, 1, 4, 2});
  want = {want[0], want[3], want[1], want[4], want[2], want[5]};
  g.InsertRowAt(0);
  want.insert(want.begin(), std::vector<std::string>(3));
  check("rows moved");
  g.MoveColumn(2, 0);
  for (auto& row : want) std::rotate(row.begin(), row.begin() + 2, row.end());
  check("column moved");
  g.SetCols(5);
  for (auto& row : want) row.resize(5);
  set(4, 4, "new");
  check("columns added");
  g.SetCols(2);  // the 200000 x's were in the first column, now kept
  for (auto& row : want) row.resize(2);
  check("columns cut");
  for (int32_t r = 0; r < g.Rows(); ++r) {
    if (want[r][0].size() > kEdge) {
      g.CopyRow(0, g, r);
      want[0] = want[r];
      g.AppendRowFrom(g, r, 240);
      want.push_back(want[r]);
      break;
    }
  }
  check("wide rows copied");
  // Rewrites until the dropped text is compacted away, wide rows among
  // the rows moved.
  for (int round = 0; round < 30; ++round) set(round % g.Rows(), 1, std::string(static_cast<size_t>(5000 + round), 'r'));
  check("compacted");
  TableGrid copy;
  copy.SetCols(2);
  copy.CopyCells(g);  // shared, then changed apart
  g.SetText(0, 0, "only in the grid");
  for (int32_t r = 0; r < copy.Rows(); ++r) EXPECT_EQ(Texts(copy, r), want[r]) << r;
  want[0][0] = "only in the grid";
  g.SetRows(2);
  want.resize(2);
  g.SetRows(4);
  want.resize(4, std::vector<std::string>(2));
  g.ClearRow(1);
  want[1] = {"", ""};
  check("cut and cleared");
}

TEST(TableGridCells, RowsWrittenStraightIntoTheirRoom) {
  // A loader writes a row's text and its cell ends where they stay. The
  // grid shares its cells with a copy, which keeps its own rows.
  TableGrid g = Numbered(2, 4);
  const TableGrid copy = g;
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint16_t> ends;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"cells", "abcdefgh", {1, 3, 3, 6}, {"a", "bc", "", "def"}},
      {"none", "", {0, 0, 0, 0}, {"", "", "", ""}},
      {"full", std::string(TableGrid::kMostRowBytes, 'q'), {0, 0, 0, TableGrid::kMostRowBytes},
       {"", "", "", std::string(TableGrid::kMostRowBytes, 'q')}},
  };
  for (const Case& c : cases) {
    const TableGrid::RowRoom room = g.BeginRow(c.text.size());
    std::memcpy(room.text, c.text.data(), c.text.size());
    std::copy(c.ends.begin(), c.ends.end(), room.ends);
    g.EndRow(120);
    EXPECT_EQ(Texts(g, g.Rows() - 1), c.want) << c.name;
    EXPECT_EQ(g.RowHeight(g.Rows() - 1), 120) << c.name;
  }
  EXPECT_EQ(copy.Rows(), 2);

  // Too much room, or ends past it, make no row and leave the grid whole.
  EXPECT_THROW(g.BeginRow(TableGrid::kMostRowBytes + 1), std::length_error);
  const TableGrid::RowRoom room = g.BeginRow(2);
  std::fill(room.ends, room.ends + 4, uint16_t{3});
  EXPECT_THROW(g.EndRow(120), std::out_of_range);
  EXPECT_EQ(g.Rows(), 5);
  g.SetText(4, 0, "after");
  g.AppendRow({"x", "y"}, 240);
  EXPECT_EQ(Texts(g, 4), (std::vector<std::string>{"after", "", "", std::string(TableGrid::kMostRowBytes, 'q')}));
  EXPECT_EQ(Texts(g, 5), (std::vector<std::string>{"x", "y", "", ""}));
  EXPECT_EQ(Texts(g, 2), (std::vector<std::string>{"a", "bc", "", "def"}));
  EXPECT_EQ(Texts(g, 0), Texts(copy, 0));
}

// More columns than a row's ends are kept for on the stack, rows of taken
// bytes among them.
TEST(TableGridCells, ManyColumnsAndEmptyCells) {
  const int32_t kCols = 70;
  TableGrid g = Numbered(3, kCols);
  std::vector<std::string> row = g.RowTexts(1);
  g.SetText(1, 40, std::string(300, 'z'));
  row[40] = std::string(300, 'z');
  g.SetText(1, 3, "");
  row[3] = "";
  g.MoveColumn(65, 2);
  std::rotate(row.begin() + 2, row.begin() + 65, row.begin() + 66);
  EXPECT_EQ(Texts(g, 1), row);

  const std::string text = "0123456789";
  char* room = g.TextRoom(text.size());
  std::memcpy(room, text.data(), text.size());
  const uint32_t at = g.TakeText(text.size());
  EXPECT_GT(at, 0u);  // no taken text starts at 0: a loader may look one byte before
  std::vector<TableGrid::TextSpan> spans(static_cast<size_t>(kCols + 5), TableGrid::TextSpan{0, 0});
  spans[0] = {at, 3};
  spans[50] = {at + 3, 7};
  g.AppendRowOfSpans(spans.data(), static_cast<int32_t>(spans.size()), 120);
  g.ReleaseTakenText();
  std::vector<std::string> taken(static_cast<size_t>(kCols));
  taken[0] = "012";
  taken[50] = "3456789";
  EXPECT_EQ(Texts(g, 3), taken);

  // Every cell of a row emptied one by one, from the last: a row of empty
  // cells, then filled again cell by cell.
  for (int32_t c = kCols - 1; c >= 0; --c) g.SetText(0, c, "");
  EXPECT_EQ(Texts(g, 0), std::vector<std::string>(static_cast<size_t>(kCols)));
  for (int32_t c = 0; c < kCols; ++c) g.SetText(0, c, std::string(static_cast<size_t>(c % 7), 'f'));
  for (int32_t c = 0; c < kCols; ++c) EXPECT_EQ(g.Text(0, c), std::string(static_cast<size_t>(c % 7), 'f')) << c;
  std::vector<std::string> untouched = Numbered(3, kCols).RowTexts(2);
  std::rotate(untouched.begin() + 2, untouched.begin() + 65, untouched.begin() + 66);
  EXPECT_EQ(Texts(g, 2), untouched);
}

TEST(TableGridCells, CellTextJoinsAndConvertsLikeAString) {
  TableGrid g = Numbered(1, 2);
  const std::string s = g.Text(0, 0);  // a copy
  g.SetText(0, 0, "changed");
  EXPECT_EQ(s, "0.0");
  EXPECT_EQ("<" + g.Text(0, 1) + ">", "<0.1>");
  EXPECT_EQ(std::string("[") + g.Text(0, 1), "[0.1");
  EXPECT_EQ(g.Text(0, 1) + '!', "0.1!");
  EXPECT_EQ(g.Text(0, 0).substr(0, 2) + g.Text(0, 1), "ch0.1");
  EXPECT_EQ(g.Text(0, 0).str().size(), 7u);
}

}  // namespace
