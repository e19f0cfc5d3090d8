// The select table's commands in the main window: row clicks, the font and
// column-view commands of its pop-up menu, and Find Next.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "core/corewindows.h"
#include "core/findengine.h"
#include "core/options_state.h"
#include "core/recordedits_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel_state.h"
#include "finddialogs/reportclicks.h"
#include "mainwindow/reportmenu.h"
#include "platform/flexgrid.h"
#include "platform/scripted_prompts.h"
#include "support/grave_rows_fixture.h"

namespace {

using core::SelectTable;
using finddialogs::ReportButton;

// Records what the click and menu code asks of the window. Arrange calls are counted, show and
// hide calls and menu positions are logged in call order, and shown answers ReportShown, so tests
// can check both the layout count and the sequence of UI effects.
struct FakeWindow : finddialogs::ReportWindow {
  int arranged = 0;
  bool shown = true;
  std::vector<std::string> calls;
  void Arrange() override { ++arranged; }
  bool ReportShown() const override { return shown; }
  // Updating shown as well as logging keeps ReportShown consistent with the last call, so code
  // that checks visibility after showing sees the new state.
  void SetReportShown(bool s) override {
    shown = s;
    calls.push_back(s ? "show" : "hide");
  }
  void ShowReportMenu(int x, int y) override { calls.push_back("menu " + std::to_string(x) + "," + std::to_string(y)); }
};

// A record form that saves whatever it is shown, and the Undo item.
struct SavingForm : core::CoreWindows {
  int undoEnabled = 0;
  void ShowRecordForm() override { core::RecordEdits().EditState.Result = "OK"; }
  // A bool adds 1 or 0, so only calls that enable Undo are counted.
  void SetUndoEnabled(bool on) override { undoEnabled += on; }
};

// Three grave rows go into the record grid and are copied into the select table. A02 has a lot the
// structure knows, Z99 has an unknown lot, and A01 becomes a dead row.
class ReportClicksTest : public grave_rows_test::RecordWorld {
 protected:
  void SetUp() override {
    RecordWorld::SetUp();
    grave_rows_test::GraveRow r;
    r.lot = "A02";
    a02 = Add(r);
    r.lot = "Z99";
    unknown = Add(r);
    r.lot = "A01";
    dead = Add(r);
    Link();
    for (int32_t col = 2; col < grid->Cols(); ++col) core::SetColWidth(*grid, col, 8);
    core::CopyGridTable(*grid, Report(), "ALL", 0);
    // The deletion comes after the copy, so the select table keeps a row whose record no longer
    // exists.
    core::DeleteRow(*grid, dead);  // gone since the select table was filled
    // Every test starts on lot, so a click that changes nothing leaves CurLot() equal to lot.
    core::SetCurrentRcd(lot);
  }
  void TearDown() override {
    // Removes any windows object a test installed, so the next test does not inherit it.
    core::SetWindows(nullptr);
    RecordWorld::TearDown();
  }
  core::TableGrid& Report() { return SelectTable().ReportGrid; }
  int32_t CurLot() { return core::StructureModel().CurLot; }

  FakeWindow w;
  // Row numbers in the select table, because each row keeps the same index as in the record grid
  // at copy time.
  int32_t a02 = 0, unknown = 0, dead = 0;
};

// The ignored clicks are row 0, row 6, the hidden unknown row, and one past the last row. None of
// them may move the lot, arrange the window, or touch the highlight.
TEST_F(ReportClicksTest, ALeftClickMakesTheRowsLotCurrentOnlyOnALiveShownRow) {
  Report().RowHeight(unknown) = 0;
  for (int32_t row : {0, 6, unknown, static_cast<int32_t>(Report().Rows())}) {
    finddialogs::msfReport_MouseUp(w, ReportButton::Left, row, 2, 0, 0);
    EXPECT_EQ(CurLot(), lot) << row;
  }
  EXPECT_EQ(w.arranged, 0);
  EXPECT_EQ(SelectTable().HiliteState.col, 0);

  finddialogs::msfReport_MouseUp(w, ReportButton::Left, a02, 3, 0, 0);
  EXPECT_EQ(CurLot(), lot2);
  EXPECT_EQ(w.arranged, 1);
  EXPECT_EQ(SelectTable().HiliteState.row, a02);

  // A lot id the structure does not know changes nothing but the highlight.
  Report().RowHeight(unknown) = 240;
  finddialogs::msfReport_MouseUp(w, ReportButton::Left, unknown, 3, 0, 0);
  EXPECT_EQ(CurLot(), lot2);
  EXPECT_EQ(w.arranged, 1);
  EXPECT_EQ(SelectTable().HiliteState.row, unknown);

  // A right release opens the menu at the pointer position. The Other button does nothing, so the
  // log holds exactly one entry.
  finddialogs::msfReport_MouseUp(w, ReportButton::Right, 0, 0, 40, 50);
  finddialogs::msfReport_MouseUp(w, ReportButton::Other, a02, 2, 0, 0);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"menu 40,50"}));
}

TEST_F(ReportClicksTest, DeveloperClicksEditLiveRecordsAndDropRowsOfDeadOnes) {
  // With developer mode on, left clicks edit records instead of only choosing lots.
  core::StartUpValues().DevMode = -1;
  auto owned = std::make_unique<SavingForm>();
  SavingForm& form = *owned;
  // Core takes ownership, and form stays usable until TearDown clears the windows.
  core::SetWindows(std::move(owned));
  finddialogs::msfReport_MouseUp(w, ReportButton::Left, dead, 2, 0, 0);
  EXPECT_EQ(core::GetRowKind(Report(), dead), "x");
  EXPECT_EQ(Report().RowHeight(dead), 0);
  // A record number past the table is no live record either.
  Report().SetText(unknown, 1, std::to_string(grid->Rows() + 5));
  finddialogs::msfReport_MouseUp(w, ReportButton::Left, unknown, 2, 0, 0);
  EXPECT_EQ(Report().RowHeight(unknown), 0);
  EXPECT_EQ(form.undoEnabled, 0);

  // The live row opens the record form on the select table's row. SavingForm answers OK, so Undo
  // is enabled once.
  finddialogs::msfReport_MouseUp(w, ReportButton::Left, a02, 2, 0, 0);
  EXPECT_EQ(core::RecordEdits().EditState.Grid, &Report());
  EXPECT_EQ(core::RecordEdits().EditState.Row, a02);
  EXPECT_EQ(form.undoEnabled, 1);
  EXPECT_EQ(w.arranged, 3);  // the dead row's lot A01; lot A02, then the edit
}

// Each step sets the size, runs a command several times and checks the result. Bigger adds 2 per
// click up to 21, so 9 becomes 15 after three clicks, and both six and seven clicks stop at 21.
// Smaller takes 2 per click down to 7, so two clicks from 9 stop at 7 rather than 5. Default
// resets to 9. The grid's FontSize follows the option each time.
TEST_F(ReportClicksTest, FontSizesAndColumnViews) {
  auto& size = core::Options().ReportFontSize;
  struct {
    void (*command)(finddialogs::ReportWindow&);
    int times;
    double from, to;
  } steps[] = {{finddialogs::mnuReportFontBigger_Click, 3, 9, 15},  {finddialogs::mnuReportFontBigger_Click, 6, 9, 21},
               {finddialogs::mnuReportFontBigger_Click, 7, 9, 21},  {finddialogs::mnuReportFontSmaller_Click, 2, 9, 7},
               {finddialogs::mnuReportFontDefault_Click, 1, 15, 9}};
  for (const auto& s : steps) {
    size = s.from;
    for (int i = 0; i < s.times; ++i) s.command(w);
    EXPECT_EQ(size, s.to) << s.times << " from " << s.from;
    EXPECT_EQ(Report().FontSize, s.to);
  }
  // The view cycles OB, B, O. An empty or unrecognised mode, including lowercase "b", goes to
  // "OB", and every step arranges the window once.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"", "OB"}, {"O", "OB"}, {"OB", "B"}, {"B", "O"}, {"b", "OB"}}) {
    SelectTable().ReportShowMode = from;
    const int before = w.arranged;
    finddialogs::cmdViewCycle_Click(w);
    EXPECT_EQ(SelectTable().ReportShowMode, to) << from;
    EXPECT_EQ(w.arranged, before + 1);
  }
}

TEST_F(ReportClicksTest, FindNextShowsTheHitAndItsLot) {
  platform::ScriptedPromptsScope prompts;
  core::FindRequest& f = core::Finds().StoredFind;
  core::InitFindRequest(f);
  core::ClearFindPatterns(Report());
  core::Tables().FindPatterns[core::Tables().GrvCols.Lot] = "A02";
  // Cancelled, or a selection that left no rows: nothing.
  core::Finds().FindResult = "Cancel";
  EXPECT_FALSE(finddialogs::FndNext(w, f));
  core::Finds().FindResult = "Find";
  // When a selection found no rows, FndNext returns false and also resets SelectionMade and the
  // find state.
  f.SelectionMade = 1;
  f.RowsFound = 0;
  EXPECT_FALSE(finddialogs::FndNext(w, f));
  EXPECT_EQ(f.SelectionMade, 0);
  EXPECT_EQ(f.State, core::kFindReady);

  // Starting with the table hidden checks that a hit brings it back. The log shows hide before
  // show.
  w.shown = false;
  ASSERT_TRUE(finddialogs::FndNext(w, f));
  EXPECT_EQ(f.Row, a02);
  EXPECT_EQ(CurLot(), lot2);
  EXPECT_EQ(SelectTable().HiliteState.row, a02);
  EXPECT_EQ(w.arranged, 2);  // the lot, and the hidden select table
  EXPECT_EQ(w.calls, (std::vector<std::string>{"hide", "show"}));

  // A02 is the only lot matching the pattern, so the second search finds nothing.
  prompts->ExpectMessage("No more records found.", platform::MsgResult::OK);
  EXPECT_FALSE(finddialogs::FndNext(w, f));
  // A lot-window request never scrolls the select table.
  core::Finds().FindContext = "Lot";
  core::InitFindRequest(f);
  prompts->ExpectMessage("No more records found.", platform::MsgResult::OK);
  EXPECT_FALSE(finddialogs::FndNext(w, f));
  EXPECT_EQ(f.State, core::kFindFinished);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(ReportClicksTest, ThePopUpMenuRunsTheCommands) {
  QMenu menu;
  mainwindow::FillReportPropertiesMenu(&menu, w);
  QStringList texts;
  for (QAction* a : menu.actions()) texts << a->text();
  // The menu order matters: index 1 is Higher, which moves 9 to 11, and index 4 is the address
  // view, which sets "O".
  EXPECT_EQ(texts, (QStringList{"Font Size &Lower", "Font Size &Higher", "Font Size &Default", "Show Burial columns",
                                "Show Address Columns", "Show Both"}));
  core::Options().ReportFontSize = 9;
  menu.actions()[1]->trigger();
  EXPECT_EQ(core::Options().ReportFontSize, 11);
  menu.actions()[4]->trigger();
  EXPECT_EQ(SelectTable().ReportShowMode, "O");
  EXPECT_EQ(w.arranged, 2);  // the views lay the window out as "V" does
}

TEST_F(ReportClicksTest, ButtonsReleasedOverTheGridReachTheCommands) {
  platform::FlexGrid view;
  core::AttachGridControl(Report(), &view);
  view.resize(600, 300);
  view.show();
  // The events use viewport coordinates, so the menu is logged at 12,7.
  mainwindow::AttachReportClicks(&view, w);
  auto release = [&](Qt::MouseButton b) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(12, 7), view.viewport()->mapToGlobal(QPointF(12, 7)), b,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &e);
  };
  release(Qt::RightButton);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"menu 12,7"}));
  // The left release acts on the grid's current cell, set to a02, which moves the lot to lot2.
  view.SetCurrentCell(a02, 3);
  release(Qt::LeftButton);
  EXPECT_EQ(CurLot(), lot2);
  // The grid is detached before view, a local, is destroyed at the end of the test.
  core::DetachGridControl(Report());
}

}  // namespace
