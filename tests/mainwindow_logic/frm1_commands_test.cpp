/*
 * Tests the main window's decision functions with inputs built in code: the action a click on a
 * pane or on the background takes for the button and held keys, and the record a pane click is
 * tested against. They also cover the first shown grave-table row holding a lot, the split ratio a
 * splitter drop gives, and the exact texts of two help messages. The table tests use a small
 * TableGrid whose first cell carries the table name and whose hidden rows have zero height.
 */
#include "mainwindow/logic/frm1_commands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/tablegrid.h"

namespace {
using namespace mainwindow;

// Left with no key scrolls and redraws, and any one held key turns it into the lot window. Right
// pops up only with no key held. Middle pans whatever is held.
TEST(PaneClick, ButtonAndKeysDecide) {
  struct Case {
    MouseButton button;
    HeldKeys keys;
    PaneClickAction expected;
  };
  // The HeldKeys fields are in the order shift, ctrl, alt, as the failure message prints them. A
  // default-built value stands here for no key held.
  const HeldKeys none, shift{true, false, false}, ctrl{false, true, false}, alt{false, false, true};
  const Case cases[] = {
      {MouseButton::Left, none, PaneClickAction::ScrollAndRedraw},
      {MouseButton::Right, none, PaneClickAction::PopUp},
      {MouseButton::Middle, none, PaneClickAction::PanWindow},
      {MouseButton::Left, shift, PaneClickAction::LotWindow},
      {MouseButton::Left, ctrl, PaneClickAction::LotWindow},
      {MouseButton::Left, alt, PaneClickAction::LotWindow},
      {MouseButton::Right, shift, PaneClickAction::PanWindow},
      {MouseButton::Right, ctrl, PaneClickAction::PanWindow},
      {MouseButton::Right, alt, PaneClickAction::PanWindow},
      {MouseButton::Middle, shift, PaneClickAction::PanWindow},
      {MouseButton::Middle, ctrl, PaneClickAction::PanWindow},
      {MouseButton::Middle, alt, PaneClickAction::PanWindow},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PaneClickActionOf(c.button, c.keys), c.expected)
        << int(c.button) << " shift " << c.keys.shift << " ctrl " << c.keys.ctrl << " alt " << c.keys.alt;
}

// Right with shift and ctrl but not alt gives the special menu whether or not the table is shown.
// In every other listed case the result follows only tableShown: getting-around help when hidden,
// nothing when shown.
TEST(BackgroundClick, OnlyShiftCtrlRightGivesTheSpecialMenu) {
  struct Case {
    MouseButton button;
    HeldKeys keys;
    bool tableShown;
    BackgroundAction expected;
  };
  const HeldKeys none, shiftCtrl{true, true, false}, all{true, true, true}, ctrl{false, true, false};
  const Case cases[] = {
      {MouseButton::Right, shiftCtrl, true, BackgroundAction::SpecialMenu},
      {MouseButton::Right, shiftCtrl, false, BackgroundAction::SpecialMenu},
      {MouseButton::Right, all, false, BackgroundAction::GettingAround},
      {MouseButton::Right, all, true, BackgroundAction::Nothing},
      {MouseButton::Left, shiftCtrl, true, BackgroundAction::Nothing},
      {MouseButton::Right, ctrl, false, BackgroundAction::GettingAround},
      {MouseButton::Left, none, false, BackgroundAction::GettingAround},
      {MouseButton::Left, none, true, BackgroundAction::Nothing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BackgroundActionOf(c.button, c.keys, c.tableShown), c.expected)
        << int(c.button) << " shift " << c.keys.shift << " ctrl " << c.keys.ctrl << " alt " << c.keys.alt
        << " shown " << c.tableShown;
}

// Pane 1 maps to panes[1], 7, when the toggle reads "Show Whole Cemetery" or is hidden (second
// argument false). With "Show By Section" it maps to panes[2], 9. Pane 2 maps to 9, and panes 0
// and 3 give 0.
TEST(PaneClick, TheSectionPaneShowingTheCemeteryIsTestedAgainstTheCemetery) {
  const std::array<int32_t, 3> panes{5, 7, 9};
  EXPECT_EQ(PaneHitRecord(1, true, "Show Whole Cemetery", panes), 7);
  EXPECT_EQ(PaneHitRecord(1, true, "Show By Section", panes), 9);
  EXPECT_EQ(PaneHitRecord(1, false, "Show By Section", panes), 7);  // one section: the toggle is hidden
  EXPECT_EQ(PaneHitRecord(2, true, "Show By Section", panes), 9);
  EXPECT_EQ(PaneHitRecord(0, true, "Show By Section", panes), 0);
  EXPECT_EQ(PaneHitRecord(3, true, "Show By Section", panes), 0);
}

// A select table of `name` with three data rows in column 2: "101" hidden,
// "102", "101".
core::TableGrid SelectTable(const std::string& name) {
  core::TableGrid g;
  g.SetCols(4);
  g.SetRows(10);
  // GetTableName reads the name from this first cell, as checked at the start of the next test.
  g.SetText(0, 0, "F     " + name);
  for (int32_t r = 7; r < 10; ++r) g.SetText(r, 0, "D");
  g.SetText(7, 2, "101");
  // A zero row height marks row 7 hidden, so the same grave "101" is found again only at row 9.
  g.RowHeight(7) = 0;
  g.SetText(8, 2, "102");
  g.SetText(9, 2, "101");
  return g;
}

TEST(PaneClick, TheWalkTakesTheFirstShownRowOfTheGraveTableOnly) {
  const core::TableGrid grv = SelectTable("grv");
  ASSERT_EQ(core::GetTableName(grv), "grv");
  EXPECT_EQ(FirstShownLotRow(grv, 2, "101"), 9);  // row 7 is hidden
  EXPECT_EQ(FirstShownLotRow(grv, 2, "102"), 8);
  EXPECT_EQ(FirstShownLotRow(grv, 2, "10"), 0);   // exact match only
  EXPECT_EQ(FirstShownLotRow(grv, 0, "101"), 0);  // no lot column
  EXPECT_EQ(FirstShownLotRow(grv, 4, "101"), 0);  // past the columns
  // Any table not named "grv", and a grid with no rows, give 0 for the same search.
  EXPECT_EQ(FirstShownLotRow(SelectTable("config"), 2, "101"), 0);
  EXPECT_EQ(FirstShownLotRow(core::TableGrid(), 2, "101"), 0);
}

// Worked numbers with H 9000: a drop at 0 is held at (120+300)/8640 and a drop at H at
// (9000-360-280)/8640. A drop at 4000 gives 3880/8640. The denominator is H-360 in each case.
TEST(Splitter, DropGivesItsShareBetweenTheCaptions) {
  const double H = 9000, M = 120, cap = 300, sec = 280;
  struct Case {
    double y;
    double expected;
  };
  const Case cases[] = {
      {0, (120 + cap) / (H - 360)},             // above the report caption
      {H, (H - 360 - sec) / (H - 360)},         // at the very bottom
      {4000, (4000 - M) / (H - 360)},           // in between, as dropped
  };
  for (const Case& c : cases) {
    const std::optional<double> r = SplitRatioForDrop(c.y, H, M, cap, sec);
    ASSERT_TRUE(r.has_value()) << c.y;
    EXPECT_DOUBLE_EQ(*r, c.expected) << c.y;
  }
  // Too low a window: nothing to divide, or the limits cross.
  EXPECT_FALSE(SplitRatioForDrop(100, 360, M, cap, sec));
  EXPECT_FALSE(SplitRatioForDrop(100, 300, M, cap, sec));
  EXPECT_FALSE(SplitRatioForDrop(500, 900, M, cap, sec));  // 900-240-280 < 240+300
  // At 1200 the limits are 540 and 1200-240-280 = 680, so they no longer cross and a ratio is
  // given.
  EXPECT_TRUE(SplitRatioForDrop(500, 1200, M, cap, sec));
}

// GettingAroundText joins its lines with a lone CR: 17 CRs for 18 lines, and a blank line shows as
// two CRs in a row. RetakeLogicText instead uses CRLF.
TEST(MainWindowTexts, GettingAroundIsJoinedByCrAlone) {
  const std::string t = GettingAroundText();
  EXPECT_EQ(t.find('\n'), std::string::npos);
  EXPECT_EQ(std::count(t.begin(), t.end(), '\r'), 17);  // 18 lines
  EXPECT_EQ(t.rfind("             --- GETTING AROUND IN PLOTWARD ---\r\rAfter hitting OK", 0), 0u);
  EXPECT_NE(t.find("\r      CTRL-L to find a specific lot..\r"), std::string::npos);
  EXPECT_TRUE(t.ends_with("Use F1 or examine the menus above for other shortcuts."));

  const std::string r = RetakeLogicText();
  EXPECT_NE(r.find("updated.\r\nIf it as already flagged it will be unflagged.\r\n\r\nIf this"), std::string::npos);
  EXPECT_TRUE(r.ends_with("\r\n\r\nAdding a picture will also clear the flag."));
}

}  // namespace
