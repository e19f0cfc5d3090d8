// The map editor's layout, diagram boxes, captions, find, New's type and
// prompt, and the recovery file of unsaved text.
#include "mapeditor/logic/mapedit_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>

namespace {

using mapeditor::Rect;

// Width 14640 less the 240 of margins is 14400; a quarter of that less the 100 gap gives each
// diagram box 3500 wide, and each box starts 3620 (3500 plus 120) to the left of the one before.
TEST(MapEditLayout, DiagramsRunRightToLeftAboveTheProgressLineAndTheEditor) {
  const mapeditor::MapEditLayout l = mapeditor::ComputeMapEditLayout(14640, 9000, 300);
  EXPECT_DOUBLE_EQ(l.templateBox.width, (14640 - 240) / 4.0 - 100);  // 3500
  EXPECT_DOUBLE_EQ(l.templateBox.height, 3000);
  // Diagram 4 is the leftmost at the 120 margin and diagram 1 the rightmost at three steps of 3620
  // plus 120, so the boxes run right to left by index.
  EXPECT_DOUBLE_EQ(l.picCem[4].left, 120);
  EXPECT_DOUBLE_EQ(l.picCem[1].left, 3 * 3620 + 120);
  EXPECT_DOUBLE_EQ(l.picCem[3].left, 3620 + 120);
  EXPECT_DOUBLE_EQ(l.picCem[1].width, 3500);
  EXPECT_DOUBLE_EQ(l.lblPic[2].left, l.picCem[2].left);
  EXPECT_DOUBLE_EQ(l.lblPic[2].top, 120);
  // The progress line sits below the diagram boxes: their top of 360 plus their 3000 height plus a
  // 200 gap gives 3560.
  EXPECT_DOUBLE_EQ(l.lblProgress.top, 360 + 3000 + 200);
  // The editor starts below the progress line by the third argument, 300, and spans the full 14400
  // inner width.
  EXPECT_DOUBLE_EQ(l.rtfMap.top, 3560 + 300);
  EXPECT_DOUBLE_EQ(l.rtfMap.width, 14400);
  EXPECT_DOUBLE_EQ(l.rtfMap.height, 4500);
  // A tiny window gives empty boxes, never negative ones.
  const mapeditor::MapEditLayout tiny = mapeditor::ComputeMapEditLayout(100, 0, 0);
  // A width of 100 makes the box width (100 - 240) / 4 - 100, which is negative, so it is held at
  // zero.
  EXPECT_EQ(tiny.templateBox.width, 0);
  EXPECT_EQ(tiny.rtfMap.width, 0);
}

TEST(FitRecord, KeepsTheRecordsProportionsAndDrawsNothingWithoutASize) {
  struct Case {
    double xs, ys, w, h;
  } cases[] = {{200, 100, 4000, 2000}, {100, 200, 1500, 3000}, {400, 300, 4000, 3000}};
  for (const Case& c : cases) {
    // Inside a 4000 x 3000 area a 2:1 record is bounded by the width (4000 x 2000), a 1:2 record
    // by the height (1500 x 3000), and a 4:3 record fills the area.
    const std::optional<Rect> r = mapeditor::FitRecord(4000, 3000, c.xs, c.ys);
    ASSERT_TRUE(r) << c.xs;
    EXPECT_DOUBLE_EQ(r->width, c.w) << c.xs << "x" << c.ys;
    EXPECT_DOUBLE_EQ(r->height, c.h) << c.xs << "x" << c.ys;
  }
  // A zero, negative or NaN record side gives no box at all.
  for (auto [xs, ys] : {std::pair{0.0, 100.0}, {100.0, 0.0}, {-5.0, 10.0}, {std::nan(""), 1.0}})
    EXPECT_FALSE(mapeditor::FitRecord(4000, 3000, xs, ys)) << xs << "x" << ys;
  EXPECT_FALSE(mapeditor::FitRecord(0, 3000, 10, 10));
}

TEST(Captions, DiagramsAndTheExpandedView) {
  // The caption is type and id joined by a dot, then the third argument, then "(TYPE=...)" when a
  // type is given; false as the last argument adds "(no size)".
  EXPECT_EQ(mapeditor::DiagramCaption("LOT", "101", "", "F", true), "LOT.101(TYPE=F)");
  EXPECT_EQ(mapeditor::DiagramCaption("BLK", "A", " Lots", "", true), "BLK.A Lots");
  EXPECT_EQ(mapeditor::DiagramCaption("MAP", "1", " Secs", "", false), "MAP.1 Secs(no size)");
  // Inches become feet and inches: 150 is 12 feet 6 inches.
  EXPECT_EQ(mapeditor::FeetInches(150), "12'6\"");
  EXPECT_EQ(mapeditor::FeetInches(90.5), "7'6\"");   // half to even
  // 11.5 rounds to 12 inches, an even number, so the result is one foot and no inches.
  EXPECT_EQ(mapeditor::FeetInches(11.5), "1'0\"");
  EXPECT_EQ(mapeditor::FeetInches(0), "0'0\"");
  // The corners come from the sums 30 + 120 = 150 inches (12'6") and 10 + 80 = 90 inches (7'6").
  EXPECT_EQ(mapeditor::ExpandedViewCaption("BLK.A Lots", 30, 10, 120, 80),
            "Expanded view of BLK.A Lots Right coord: 12'6\"Bottom coord: 7'6\"");
}

TEST(FindState, FindsWithoutCaseAndFindNextGoesOnThenStartsOver) {
  const QString text = "LOT.1 lot";
  mapeditor::FindState f;
  // The search ignores case, so "lot" matches "LOT" at position 0.
  ASSERT_TRUE(f.Find(text, "lot"));
  EXPECT_EQ(f.MatchStart, 0);
  ASSERT_TRUE(f.FindNext(text));
  EXPECT_EQ(f.MatchStart, 6);
  // After the last match, FindNext fails and sets FindPos back to 0, so the next call searches
  // from the start again.
  EXPECT_FALSE(f.FindNext(text));
  EXPECT_EQ(f.FindPos, 0);
  ASSERT_TRUE(f.FindNext(text));  // from the beginning again
  EXPECT_EQ(f.MatchStart, 0);
  EXPECT_FALSE(f.Find(text, "error"));
  // An empty find string puts the caret at the start.
  ASSERT_TRUE(f.Find(text, ""));
  EXPECT_EQ(f.MatchStart, 0);
}

TEST(NewCommand, TypeAndPrompt) {
  // Blank or all-space input gives BSC; any other input is trimmed and upper-cased.
  EXPECT_EQ(mapeditor::NewConfigType(""), "BSC");
  EXPECT_EQ(mapeditor::NewConfigType("   "), "BSC");
  EXPECT_EQ(mapeditor::NewConfigType(" exp "), "EXP");
  EXPECT_EQ(mapeditor::NewConfigType("g"), "G");
  EXPECT_EQ(mapeditor::NewTypePrompt(),
            "Enter\r\nCCF if for CCF layout file\r\nGGG if for GGG layout file\r\nEXP if for expanded file\r\n"
            "BSC or spaces if for basic file");
}

TEST(RecoveryFile, IsOfferedOnlyToItsOwnDatabase) {
  EXPECT_EQ(mapeditor::RecoveryFilePath("/w", "hill"), "/w/tmpmap2-hill.txt");
  // An id that holds a path step gives an empty path, so no recovery file is named.
  EXPECT_EQ(mapeditor::RecoveryFilePath("/w", "../x"), "");
  const std::string kept = mapeditor::RecoveryFileText("/db/a/hill.cmf", "MAP.1 CEM.1\r\nCEM.1 SEC.1");
  // The kept text starts with the database path on its own line; the text comes back only when
  // that line names the same database.
  EXPECT_EQ(mapeditor::RecoveredText(kept, "/db/a/hill.cmf"), std::optional<std::string>("MAP.1 CEM.1\r\nCEM.1 SEC.1"));
  EXPECT_EQ(mapeditor::RecoveredText(kept, "/db/b/hill.cmf"), std::nullopt);
  EXPECT_EQ(mapeditor::RecoveredText("", "/db/a/hill.cmf"), std::nullopt);
  // A header with no text after it is still a match and gives an empty text, which is not the same
  // as no recovery at all.
  EXPECT_EQ(mapeditor::RecoveredText("/db/a/hill.cmf\n", "/db/a/hill.cmf"), std::optional<std::string>(""));
}

}  // namespace
