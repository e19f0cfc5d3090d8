#include "printing/logic/lotsheet_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/surface.h"

namespace {
using platform::RecordingSurface;
using printing::PrintGridRows;
using printing::SheetGrid;
using Call = RecordingSurface::Call;

constexpr int32_t kMemoCol = 5;
constexpr double kLeft = 120, kTop = 600;

// A burial grid as the lot window holds it: the fixed columns hidden,
// first name, last name, grave, memo (24 characters) and burial id; only
// header row 5 shown. Each record is {first, last, memo}; an empty row
// without a record number ends the grid.
core::TableGrid BurialGrid(const std::vector<std::vector<std::string>>& records) {
  core::TableGrid g;
  g.SetCols(7);
  g.FixedCols = 2;
  g.SetRows(core::kFirstRecordRow + int32_t(records.size()) + 1);
  const std::string titles[] = {"", "", "First Name", "Last Name", "Grave", "Memo", "Burial Id"};
  const int32_t widths[] = {0, 0, 1500, 1800, 700, 3000, 1000};
  for (int32_t c = 0; c < 7; ++c) {
    g.SetText(5, c, titles[c]);
    g.SetText(2, c, c == kMemoCol ? "24" : "10");
    g.ColWidth(c) = widths[c];
  }
  for (int32_t r = 0; r < core::kFirstRecordRow; ++r) g.RowHeight(r) = r == 5 ? 240 : 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const int32_t r = core::kFirstRecordRow + int32_t(i);
    g.SetRow(r, {"Dxxxxx", std::to_string(40 + i), records[i][0], records[i][1], std::to_string(i + 1),
                     records[i].size() > 2 ? records[i][2] : "", "B" + std::to_string(i)});
  }
  for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r) g.RowHeight(r) = 240;
  return g;
}

struct SheetPage : RecordingSurface {
  SheetPage() : RecordingSurface(1056, 768) { SetFontSize(10); }  // 11 x 8 inches in twips
  double Line() const { return TextHeight(" "); }
  std::vector<Call> PrintsOf(const std::string& text) const {
    std::vector<Call> out;
    for (const Call& c : Calls("Print"))
      if (c.text == text) out.push_back(c);
    return out;
  }
};

constexpr double kRight = kLeft + 1500 + 1800 + 700 + 1000;  // the memo column left out

TEST(LotSheetRows, TitleLineRowsAndAMemoBoxAtTheTablesRightEdge) {
  SheetPage page;
  const core::TableGrid g = BurialGrid({{"Ruth", "Osgood"}, {"June", "Osgood", "Moved from Vermont"}, {"Al", ""}});
  const double line = page.Line();
  const int32_t last = PrintGridRows(g, page, {kLeft, kTop, kMemoCol, true}, 10000);
  EXPECT_EQ(last, 9);  // the row without a last name counts; the empty row does not

  // One bold title line (rows 3 and 4 are empty and hidden), the memo column left out.
  const std::vector<Call> prints = page.Calls("Print");
  ASSERT_GE(prints.size(), 4u);
  const char* titles[] = {" First Name", " Last Name", " Grave", " Burial Id"};
  const double xs[] = {kLeft, kLeft + 1500, kLeft + 3300, kLeft + 4000};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(prints[size_t(c)].text, titles[c]);
    EXPECT_TRUE(prints[size_t(c)].fontBold);
    EXPECT_DOUBLE_EQ(prints[size_t(c)].args[0], xs[c]);
    EXPECT_DOUBLE_EQ(prints[size_t(c)].args[1], kTop);
  }
  EXPECT_TRUE(page.PrintsOf(" Moved from Vermont").empty());

  // Ruth one line, June three (cells, memo, an empty line), then Al.
  auto rowTop = [&](const std::string& first) {
    const std::vector<Call> p = page.PrintsOf(" " + first);
    EXPECT_EQ(p.size(), 1u) << first;
    EXPECT_FALSE(p.empty() || p[0].fontBold);
    return p.empty() ? -1.0 : p[0].args[1];
  };
  EXPECT_NEAR(rowTop("Ruth"), kTop + line, 3);
  EXPECT_NEAR(rowTop("June"), kTop + 2 * line, 3);
  EXPECT_NEAR(rowTop("Al"), kTop + 5 * line, 3);

  // The memo in a dotted box as wide as "Memo: " and 24 nines, ending at the table's right edge.
  const std::vector<Call> memo = page.PrintsOf("  Memo: Moved from Vermont");
  ASSERT_EQ(memo.size(), 1u);
  const double x0 = kRight - page.TextWidth("Memo: " + std::string(24, '9'));
  EXPECT_NEAR(memo[0].args[0], x0, 0.01);
  EXPECT_NEAR(memo[0].args[1], kTop + 3 * line, 3);
  bool white = false, dotted = false;
  for (const Call& c : page.Calls("BoxFill"))
    white |= c.color == 0xFFFFFF && std::abs(c.args[0] - x0) < 0.01 && c.args[2] == kRight;
  for (const Call& c : page.Calls("Box"))
    dotted |= c.drawStyle == 2 && c.args[0] == kRight && std::abs(c.args[2] - x0) < 0.01;
  EXPECT_TRUE(white);
  EXPECT_TRUE(dotted);

  // The frame grows to the last row printed (the empty row included) and is
  // as wide as the printed columns; no continuation line.
  const std::vector<Call> boxes = page.Calls("Box");
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().args, (std::vector<double>{kLeft, kTop, kRight, boxes.back().args[3]}));
  EXPECT_NEAR(boxes.back().args[3], kTop + 7 * line, 4);
  EXPECT_EQ(boxes.back().drawStyle, 0);
  EXPECT_TRUE(page.PrintsOf("-------- (CONTINUED ON NEXT PAGE) ----------").empty());
  EXPECT_FALSE(page.FontBold());
  EXPECT_EQ(page.DrawStyle(), 0);
}

TEST(LotSheetRows, LimitReachedBeforeAMemoRowContinuesUnderTheLastRowPrinted) {
  const core::TableGrid g =
      BurialGrid({{"A", "One"}, {"B", "Two"}, {"C", "Three", "a memo"}, {"D", "Four"}, {"E", "Five"}});
  SheetPage page;
  const double line = page.Line();
  // Room under B's row for one more plain row, not for a memo row's three lines.
  const double limit = kTop + 4.5 * line;
  const int32_t last = PrintGridRows(g, page, {kLeft, kTop, kMemoCol, true}, limit);
  EXPECT_EQ(last, 8);
  EXPECT_TRUE(page.PrintsOf(" C").empty());
  const std::vector<Call> more = page.PrintsOf("-------- (CONTINUED ON NEXT PAGE) ----------");
  ASSERT_EQ(more.size(), 1u);
  EXPECT_TRUE(more[0].fontBold);
  EXPECT_NEAR(more[0].args[1], kTop + 3 * line, 3);  // under B's row
  EXPECT_NEAR(more[0].args[0], kLeft + (kRight - kLeft - more[0].textWidth) / 2, 0.01);
  for (const Call& c : page.Calls("Print")) EXPECT_LE(c.args[1], more[0].args[1]) << c.text;

  // Without memo lines the same limit lets C's row print.
  SheetPage plain;
  EXPECT_EQ(PrintGridRows(g, plain, {kLeft, kTop, kMemoCol, false}, limit), 9);
  EXPECT_TRUE(plain.PrintsOf("  Memo: a memo").empty());
}

TEST(LotSheetRows, RowsStopTwoRowsAboveTheCanvasBottom) {
  std::vector<std::vector<std::string>> many(60, {"N", "Name"});
  const core::TableGrid g = BurialGrid(many);
  SheetPage page;
  const int32_t last = PrintGridRows(g, page, {kLeft, kTop, kMemoCol, true}, 1e9);
  ASSERT_GT(last, 7);
  ASSERT_LT(last, 66);
  const std::vector<Call> more = page.PrintsOf("-------- (CONTINUED ON NEXT PAGE) ----------");
  ASSERT_EQ(more.size(), 1u);
  EXPECT_LE(more[0].args[1] + more[0].textHeight, page.Height());
  EXPECT_EQ(page.PrintsOf(" N").size(), size_t(last - 6));  // each printed record once
}

TEST(LotSheetRows, WithoutAMemoColumnEveryShownColumnPrints) {
  const core::TableGrid g = BurialGrid({{"Ruth", "Osgood", "kept as a cell"}});
  EXPECT_DOUBLE_EQ(printing::PrintedColumnsWidth(g, 0), 8000);
  EXPECT_DOUBLE_EQ(printing::PrintedColumnsWidth(g, kMemoCol), 5000);
  SheetPage page;
  EXPECT_EQ(PrintGridRows(g, page, {kLeft, kTop, 0, true}, 10000), 7);
  EXPECT_EQ(page.PrintsOf(" kept as a cell").size(), 1u);
  EXPECT_TRUE(page.PrintsOf("  Memo: kept as a cell").empty());
  EXPECT_EQ(page.Calls("Box").back().args[2], kLeft + 8000);
}

TEST(LotSheetRows, ColumnsPastTheLimitAreLeftOutFromTheFirstThatPasses) {
  struct Case {
    double limit;
    std::vector<std::string> names;
    double width;
  } cases[] = {
      {5000, {}, 5000},                          // exactly the printed width
      {4999, {"Burial Id"}, 4000},               // the last column passes by a twip
      {3400, {"Grave", "Burial Id"}, 3300},      // the narrower one after it goes too
      {0, {"First Name", "Family Last Name", "Grave", "Burial Id"}, 0},
  };
  for (const Case& c : cases) {
    core::TableGrid g = BurialGrid({{"Ruth", "Osgood", "a memo"}});
    g.SetText(3, 3, " Family ");  // more header lines join with a blank
    EXPECT_EQ(printing::LeaveOutColumnsPast(g, kMemoCol, c.limit), c.names) << c.limit;
    EXPECT_DOUBLE_EQ(printing::PrintedColumnsWidth(g, kMemoCol), c.width) << c.limit;
    EXPECT_EQ(g.ColWidth(kMemoCol), 3000) << "the memo column is no printed column";
    SheetPage page;
    PrintGridRows(g, page, {kLeft, kTop, kMemoCol, true}, 10000);
    EXPECT_EQ(page.PrintsOf(" B0").size(), c.limit >= 5000 ? 1u : 0u) << c.limit;
  }
}

}  // namespace
