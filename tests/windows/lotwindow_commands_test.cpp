// The lot window's finds and commands on a copy of the sample cemetery
// under the real main window: the lot comment search and where its match is
// selected, the request that crosses into the pan window, the hand-back
// keys, Undo, Move all to new lot, the font sizes and the keys the comment
// box would take for itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QCheckBox>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <functional>
#include <string>

#include "core/burials.h"
#include "core/find_state.h"
#include "core/findengine.h"
#include "core/loaders.h"
#include "core/options_state.h"
#include "core/printer_state.h"
#include "core/recordedits_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tables_state.h"
#include "finddialogs/frmsrchcmts.h"
#include "lots/frmOwner.h"
#include "lots/frmUpdate.h"
#include "lots/logic/lot_comments.h"
#include "lots/logic/lot_finds.h"
#include "panwindow/frmpan.h"
#include "pictures/frmAddMarker.h"
#include "platform/flexgrid.h"
#include "platform/text.h"
#include "printing/frmprevue.h"
#include "sample_window_fixture.h"

namespace {

using platform::MsgResult;

class LotCommandsOnSample : public window_test::OpenedSampleTest {
 protected:
  static core::TableGrid& Lotcom() { return *core::Tables().LotcomGrid; }
  // A comment row of its own (the lot's row is not looked up), live.
  static int32_t AddCommentRow(const std::string& lotCell, const std::string& stored) {
    core::TableGrid& g = Lotcom();
    core::InsertRow(g, g.Rows() - 1, "D");
    const int32_t row = g.Rows() - 1;
    g.SetText(row, core::Tables().LotcomCols.Lot, lotCell);
    g.SetText(row, core::Tables().LotcomCols.Comment, core::EncodeTableText(stored));
    return row;
  }
  // Every existing comment emptied, so that only the test's texts match.
  static void EmptyComments() {
    core::TableGrid& g = Lotcom();
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r) g.SetText(r, core::Tables().LotcomCols.Comment, "");
  }
  static void SetComment(const char* lot, const std::string& stored) {
    const int32_t row = core::FindLotComment(lot);
    if (row > 0)
      Lotcom().SetText(row, core::Tables().LotcomCols.Comment, core::EncodeTableText(stored));
    else
      AddCommentRow(lot, stored);
  }
  // What the comment search dialog leaves after "OK", then the command's own steps.
  static bool StartCommentSearch(const std::string& text, bool allLots) {
    core::FindState& f = core::Finds();
    f.FindContext = "Lot";
    core::InitFindRequest(f.StoredFind);
    f.FindResult = "Find";
    f.CommentSearchText = text;
    f.CommentSearchAllLots = allLots ? 1 : 0;
    return lots::PrepareCommentSearch(f.StoredFind, core::StructureModel().CurLot);
  }
  static std::string Selected(frmOwner& w) {
    return w.txtComments->textCursor().selectedText().toStdString();
  }
  static int SelectionStart(frmOwner& w) { return w.txtComments->textCursor().selectionStart(); }
};

// "abc x abc": F3 shows the second "abc" in the same lot, then the next
// lot's; F4 after the first skips the second. The current lot alone ends
// with its own message; a finished request says so at once.
TEST_F(LotCommandsOnSample, CommentMatchesComeOneByOneAndF4SkipsTheRestOfAComment) {
  EmptyComments();
  SetComment("101", "abc x abc");
  SetComment("102", "more ABC");
  frmOwner* w = lots::OpenLotWindow(Lot("105"));
  ASSERT_NE(w, nullptr);
  struct Step {
    int nextLot;
    const char* lot;  // nullptr: the message instead
    int start;
    const char* message;
  };
  struct Case {
    bool allLots;
    const char* from;
    std::vector<Step> steps;
  } cases[] = {
      {true, "105", {{0, "101", 0, ""}, {0, "101", 6, ""}, {0, "102", 5, ""}, {0, nullptr, 0, "No more matches found."},
                     {0, nullptr, 0, "No more matches found."}}},
      {true, "105", {{0, "101", 0, ""}, {1, "102", 5, ""}, {1, nullptr, 0, "No more matches found."}}},
      {false, "101", {{0, "101", 0, ""}, {0, "101", 6, ""}, {0, nullptr, 0, "No more matches found in this lot."}}},
  };
  for (const Case& c : cases) {
    core::SetCurrentRcd(Lot(c.from));
    w->LoadLot(0, 0);
    ASSERT_TRUE(StartCommentSearch("abc", c.allLots));
    for (const Step& s : c.steps) {
      if (!s.lot) prompts->ExpectMessage(s.message, MsgResult::OK);
      w->RunLotFind(s.nextLot);
      if (s.lot) {
        EXPECT_EQ(CurLotId(), s.lot);
        EXPECT_EQ(w->lblLot->text().toStdString(), std::string("LOT: ") + s.lot);
        EXPECT_EQ(SelectionStart(*w), s.start) << s.lot;
        EXPECT_EQ(platform::UpperCase(Selected(*w)), "ABC");
      } else {
        EXPECT_EQ(core::Finds().StoredFind.State, core::kFindFinished);
      }
    }
    EXPECT_TRUE(prompts->AllAnswered()) << c.allLots;
  }
}

// The match is selected on the very characters in the box, after a line
// break the box shows as one character and after a letter upper case would
// double; rows of deleted records, rows naming no lot and empty Lot cells
// are no hits.
TEST_F(LotCommandsOnSample, TheMatchIsSelectedExactlyAndOrphanOrDeadRowsAreNoHits) {
  EmptyComments();
  const int32_t dead = AddCommentRow("104", "target dead");
  core::DeleteRow(Lotcom(), dead);
  Lotcom().SetText(dead, core::Tables().LotcomCols.Comment, "target dead");
  AddCommentRow("", "target with no lot");
  AddCommentRow("999", "target of no lot");
  SetComment("102", "x\r\ny TARGET");
  SetComment("105", "Gro\xDFmann z");
  frmOwner* w = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* text;
    const char* lot;
    const char* selected;
  } cases[] = {{"target", "102", "TARGET"}, {"Z", "105", "z"}, {"\xDF" "MANN", "105", "\xC3\x9Fmann"}};
  for (const Case& c : cases) {
    core::SetCurrentRcd(Lot("101"));
    ASSERT_TRUE(StartCommentSearch(c.text, true));
    w->RunLotFind(0);
    EXPECT_EQ(CurLotId(), c.lot) << c.text;
    EXPECT_EQ(Selected(*w), c.selected) << c.text;
    // Nothing more: the dead and orphan rows were passed over.
    prompts->ExpectMessage("No more matches found.", MsgResult::OK);
    w->RunLotFind(0);
    EXPECT_EQ(CurLotId(), c.lot);
  }
  // A current-lot search in a lot without a comment row searches nothing.
  core::SetCurrentRcd(Lot("103"));
  ASSERT_EQ(core::FindLotComment("103"), 0);
  prompts->ExpectMessage("No matches fofdrund in this lot.", MsgResult::OK);
  EXPECT_FALSE(StartCommentSearch("target", false));
  EXPECT_EQ(core::Finds().StoredFind.State, core::kFindFinished);
  EXPECT_TRUE(prompts->AllAnswered());
}

// The road: "Find in lot Comments" for "care" selects it in lot 101; F7
// opens the pan window, whose F3 reads no comment request as grave rows;
// its "Find &Lot" 103 and "&Lot Wdw" bring the lot window back on lot 103.
TEST_F(LotCommandsOnSample, CommentSearchThenPanWindowFindLotAndBack) {
  frmOwner* w = lots::OpenLotWindow(Lot("103"));
  ASSERT_NE(w, nullptr);
  bool searched = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<frmSrchCmts*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    searched = true;
    d->txtSrchStg->setText("care");
    d->chkAllLots->setChecked(true);
    d->cmdOK->click();
  });
  w->mnuFindComments->trigger();
  ASSERT_TRUE(searched);
  EXPECT_EQ(CurLotId(), "101");
  EXPECT_EQ(Selected(*w), "care");
  EXPECT_EQ(w->mnuFindComments->text().toStdString(), "Find in lot &Comments");

  w->mnuPanWdw->trigger();
  ASSERT_TRUE(w->tmrPancall->isActive());
  EXPECT_EQ(w->tmrPancall->interval(), 200);
  bool panShown = false;
  std::function<void()> whenPan = [&] {
    auto* pan = qobject_cast<frmPan*>(QApplication::activeModalWidget());
    if (!pan || !pan->isEnabled()) {
      QTimer::singleShot(0, whenPan);
      return;
    }
    panShown = true;
    prompts->ExpectMessage("No more records found.", MsgResult::OK);
    pan->mnuFindNext->trigger();
    EXPECT_EQ(CurLotId(), "101");
    EXPECT_EQ(pan->MapHiliteRecord, -1);
    prompts->ExpectInput("Enter lot ID", "103");
    pan->mnuGoToLot->trigger();
    pan->mnuLotForm->trigger();
  };
  QTimer::singleShot(0, whenPan);
  w->tmrPancall_Timer();
  EXPECT_TRUE(panShown);
  EXPECT_FALSE(w->tmrPancall->isActive());
  ASSERT_EQ(lots::LotWindow(), w);
  EXPECT_EQ(w->lblLot->text().toStdString(), "LOT: 103");
  EXPECT_TRUE(prompts->AllAnswered());
}

// Hand-back keys: "F8" starts the pan timer, any other key reloads, "F6"
// closes the lot window with the main window shown and the program running.
TEST_F(LotCommandsOnSample, HandBackKeysReloadOpenThePanWindowOrCloseTheLotWindow) {
  frmOwner* w = lots::OpenLotWindow(Lot("102"));
  ASSERT_NE(w, nullptr);
  w->ReadHandBackKey("F8", 0);
  EXPECT_TRUE(w->tmrPancall->isActive());
  w->tmrPancall->stop();
  core::SetCurrentRcd(Lot("105"));
  for (const char* key : {"", "F5", "f6"}) {
    w->ReadHandBackKey(key, 0);
    EXPECT_EQ(w->lblLot->text().toStdString(), "LOT: 105") << key;
  }
  // The marker window on the lot, left by E&xit: no key, the reload.
  bool markers = false;
  // The window draws, and lets waiting events run, before its modal loop.
  std::function<void(int)> exitWhenUp = [&](int rounds) {
    QTimer::singleShot(rounds == 300 ? 0 : 10, [&, rounds] {
      if (auto* m = qobject_cast<frmAddMarker*>(QApplication::activeModalWidget()); m && m->isVisible()) {
        markers = true;
        m->mnuExit->trigger();
      } else if (rounds > 0) {
        exitWhenUp(rounds - 1);
      }
    });
  };
  exitWhenUp(300);
  w->mnuMarkers->trigger();
  EXPECT_TRUE(markers);
  EXPECT_EQ(lots::LotWindow(), w);
  w->ReadHandBackKey("F6", 0);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(lots::LotWindow(), nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(prompts->AllAnswered());
}

// Undo after a record moved to another lot takes it back and makes its old
// lot current; a second Undo moves it again, into the lot then current.
// Ctrl+Z reaches the menu while the comment box has the focus.
TEST_F(LotCommandsOnSample, UndoOfALotChangeFollowsTheRecordAndCtrlZReachesItFromTheCommentBox) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  frmOwner* w = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->mnuUndo->isEnabled());
  core::TableGrid& graves = w->GridOf(lots::LotGrid::Burial);
  const int32_t row = core::kFirstRecordRow;
  const int32_t record = std::stoi(graves.Text(row, 1));
  graves.Row = row;
  graves.Col = c.First;
  core::ShowGridChanges(graves);
  bool edited = false;
  QTimer::singleShot(0, [&] {
    auto* f = qobject_cast<frmUpdate*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    edited = true;
    prompts->ExpectMessage("CHANGED LOT ID, GRAVE ID OR TYPE", MsgResult::OK);
    f->txtItem[0]->setText("105");
    f->cmdOK->click();
    if (f->isVisible()) f->cmdCancel_Click();
  });
  w->EditLotRow(lots::LotGrid::Burial, "");
  ASSERT_TRUE(edited);
  const core::TableGrid& grv = *core::Tables().GrvGrid;
  ASSERT_EQ(grv.Text(record, c.Lot), "105");
  ASSERT_TRUE(w->mnuUndo->isEnabled());

  EXPECT_EQ(CurLotId(), "101");
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  w->txtComments->setFocus();
  QTest::keyClick(w->txtComments, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(grv.Text(record, c.Lot), "101");
  EXPECT_EQ(CurLotId(), "101");
  EXPECT_EQ(w->LotHiliteRecord, record);
  EXPECT_TRUE(w->mnuUndo->isEnabled());
  w->mnuUndo->trigger();
  EXPECT_EQ(grv.Text(record, c.Lot), "105");
  EXPECT_EQ(CurLotId(), "105");
  EXPECT_EQ(w->lblLot->text().toStdString(), "LOT: 105");

  // Ctrl+A in the box is Show Selected Graves, not the box's select-all.
  const bool checked = w->mnuShowSelGraves->isChecked();
  QTest::keyClick(w->txtComments, Qt::Key_A, Qt::ControlModifier);
  EXPECT_NE(w->mnuShowSelGraves->isChecked(), checked);
  EXPECT_EQ(core::StartUpValues().ShowSelGraves, checked ? "N" : "Y");
  EXPECT_TRUE(prompts->AllAnswered());
}

// Move all: every row of the lot's list, whatever spelling its Lot cell
// has, goes to the target as the structure spells it; Undo is disabled and
// emptied, both lots stamped. Refusals change nothing.
TEST_F(LotCommandsOnSample, MoveAllTakesEveryRowOfTheListAndDisablesUndo) {
  core::StartUpValues().DevMode = -1;
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const int32_t lotCol = core::Tables().GrvCols.Lot;
  std::vector<int32_t> rows;
  for (int32_t r = core::kFirstRecordRow; r < grv.Rows(); ++r)
    if (core::GetRowKind(grv, r) == "D" && grv.Text(r, lotCol) == "101") rows.push_back(r);
  ASSERT_GE(rows.size(), 3u);
  grv.SetText(rows[1], lotCol, " 101");
  grv.SetText(rows[2], lotCol, "101 ");
  core::BuildBurialLists(grv);
  frmOwner* w = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->mnuMoveAll->isVisible());
  w->SetUndoEnabled(true);
  w->UndoLot = core::StructureModel().CurLot;
  core::RecordEdits().UndoSlot.Action = "OK";

  struct Refusal {
    const char* answer;
    const char* message;
  } refusals[] = {{"", nullptr}, {"999", "Bad to lot - try again"}, {"101", "That is the current lot - try again"}};
  for (const Refusal& r : refusals) {
    prompts->ExpectInput("enter To lot or nothing to exit", r.answer);
    if (r.message) prompts->ExpectMessage(r.message, MsgResult::OK);
    w->mnuMoveAll->trigger();
    EXPECT_EQ(grv.Text(rows[0], lotCol), "101");
  }
  EXPECT_TRUE(w->mnuUndo->isEnabled());

  prompts->ExpectInput("enter To lot or nothing to exit", " 103 ");
  prompts->ExpectMessage(std::to_string(rows.size()) + " items moved", MsgResult::OK);
  w->mnuMoveAll->trigger();
  for (int32_t r : rows) EXPECT_EQ(grv.Text(r, lotCol), "103") << r;
  EXPECT_EQ(core::BurialLot(grv, rows[1]), Lot("103"));
  EXPECT_EQ(w->GridOf(lots::LotGrid::Burial).Rows(), core::kFirstRecordRow + 1);
  EXPECT_EQ(w->GridOf(lots::LotGrid::Owner).Rows(), core::kFirstRecordRow + 1);
  EXPECT_FALSE(w->mnuUndo->isEnabled());
  EXPECT_EQ(w->UndoLot, 0);
  EXPECT_EQ(core::RecordEdits().UndoSlot.Action, "");
  for (const char* lot : {"101", "103"}) {
    const int32_t row = core::FindLotComment(lot);
    ASSERT_GT(row, 0) << lot;
    EXPECT_FALSE(Lotcom().Text(row, core::Tables().LotcomCols.Update).empty()) << lot;
  }
  // A lot left without rows: nothing to move, no reload.
  prompts->ExpectInput("enter To lot or nothing to exit", "105");
  prompts->ExpectMessage("0 items moved", MsgResult::OK);
  w->mnuMoveAll->trigger();
  EXPECT_TRUE(prompts->AllAnswered());
}

// Font sizes 7, 9, 11 and 13 from the menu; the menus' captions and keys.
TEST_F(LotCommandsOnSample, FontSizesStopAtTheirLimitsAndTheMenusCarryTheirKeys) {
  frmOwner* w = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(w, nullptr);
  double& size = core::Options().LotFontSize;
  ASSERT_EQ(size, 9);
  struct Step {
    QAction* item;
    double size;
  } steps[] = {{w->mnuFontHigher, 11}, {w->mnuFontHigher, 13}, {w->mnuFontHigher, 13}, {w->mnuFontDefault, 9},
               {w->mnuFontLower, 7},   {w->mnuFontLower, 7}};
  for (const Step& s : steps) {
    s.item->trigger();
    EXPECT_EQ(size, s.size) << s.item->objectName().toStdString();
    EXPECT_EQ(w->GridOf(lots::LotGrid::Burial).FontSize, s.size);
  }
  struct Item {
    QAction* item;
    const char* caption;
    const char* key;
  } items[] = {{w->mnuSave, "&Save", "Ctrl+S"},         {w->mnuPrintLot, "&Print Lot", "Ctrl+P"},
               {w->mnuMarkers, "Mar&kers", "Ctrl+K"},   {w->mnuPictures, "&Import Pictures", "Ctrl+I"},
               {w->mnuUndo, "&Undo", "Ctrl+Z"},         {w->mnuFind, "&Find.", "Ctrl+F"},
               {w->mnuQuickFind, "&Quick Name Find", "F8"}, {w->mnuFindNext, "Find &Next", "F3"},
               {w->mnuFindNextLot, "Find in Next L&ot", "F4"}, {w->mnuFindLot, "&Find Lot", "Ctrl+L"},
               {w->mnuReportWdw, "&Report Wdw", "F5"},  {w->mnuPanWdw, "&Pan Wdw", "F7"},
               {w->mnuShowSelGraves, "Show Selected &Graves", "Ctrl+A"},
               {w->mnuFormOverview, "&Form Overview", "F1"}, {w->mnuProgramOverview, "&Program Overfiew", "F2"},
               {w->mnuExit, "E&xit", ""}};
  for (const Item& i : items) {
    EXPECT_EQ(i.item->text().toStdString(), i.caption);
    EXPECT_EQ(i.item->shortcut().toString().toStdString(), i.key) << i.caption;
  }
  // Developer items hidden outside developer mode.
  EXPECT_FALSE(w->mnuPictures->isVisible());
  EXPECT_FALSE(w->mnuMoveAll->isVisible());
}

// A bar takes the mouse from its press: released over a grid, the split
// follows the point as if it were dropped on the window there.
TEST_F(LotCommandsOnSample, ASplitterReleasedOverAGridSplitsAtThatPoint) {
  frmOwner* w = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(w, nullptr);
  int* p = core::Options().LotSplitPercents;
  const int before = p[1];  // the owner grid's share
  QWidget* bar = w->picR1R2Sep;
  ASSERT_TRUE(bar->isVisible());
  // A point well inside the burial grid, in the bar's own coordinates.
  const QPoint inGrid = w->msfGraves->geometry().center();
  const QPoint at = bar->mapFrom(w->canvas, inGrid);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), bar->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &release);
  // Read in the bar's own coordinates the point would lie above the grids.
  EXPECT_GT(p[1], before);
  EXPECT_TRUE(prompts->AllAnswered());
}

// A grave-table find lot by lot: each hit's lot loaded with the row
// highlighted in the grid its typ routes it to; F4 passes over the rest of
// a lot.
TEST_F(LotCommandsOnSample, GraveTableFindsLoadEachHitsLotAndF4SkipsTheRestOfALot) {
  frmOwner* w = lots::OpenLotWindow(Lot("110"));
  ASSERT_NE(w, nullptr);
  const core::TableGrid& grv = *core::Tables().GrvGrid;
  const core::GrvColumns& c = core::Tables().GrvCols;
  core::FindState& f = core::Finds();
  f.FindContext = "Lot";
  core::InitFindRequest(f.StoredFind);
  core::ClearFindPatterns(grv);
  core::Tables().FindPatterns.at(size_t(c.Typ)) = "R";
  f.FindResult = "Find";
  struct Step {
    QAction* key;
    const char* lot;
  } steps[] = {{w->mnuFindNext, "101"}, {w->mnuFindNext, "102"}, {w->mnuFindNextLot, "103"}};
  for (const Step& s : steps) {
    s.key->trigger();
    EXPECT_EQ(CurLotId(), s.lot);
    const int32_t record = w->LotHiliteRecord;
    ASSERT_GT(record, 0) << s.lot;
    EXPECT_EQ(grv.Text(record, c.Typ), "R");
    EXPECT_EQ(grv.Text(record, c.Lot), s.lot);
    EXPECT_EQ(w->LotHiliteGrid, lots::LotGrid::Owner);
    EXPECT_EQ(w->LotHiliteCol, c.Typ);
    EXPECT_EQ(core::SelectTable().HiliteState.grid, &w->GridOf(lots::LotGrid::Owner));
  }
  // A cancelled finder starts nothing.
  f.FindResult = "Cancel";
  w->mnuFindNext->trigger();
  EXPECT_EQ(CurLotId(), "103");
  EXPECT_TRUE(prompts->AllAnswered());
}

// "&Map Print" previews the cemetery, hiding the lot window until the
// preview closes.
TEST_F(LotCommandsOnSample, MapPrintHidesTheLotWindowWhileThePreviewRuns) {
  frmOwner* w = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(w, nullptr);
  w->mnuMapPrint->trigger();
  ASSERT_NE(printing::MapPreviewWindow(), nullptr);
  EXPECT_EQ(core::MapPreviewRequest().PreviewMapType, "CEM");
  EXPECT_EQ(core::MapPreviewRequest().PreviewCaller, "OWN");
  EXPECT_FALSE(w->isVisible());
  printing::UnloadMapPreview();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(prompts->AllAnswered());
}

// "Find &Errors" stops at a row in error with its lot loaded, the row
// painted and the message with the F3 and F4 advice; F4 goes on with the
// next lot.
TEST_F(LotCommandsOnSample, FindErrorsStopsAtEachBadRowAndF4GoesOnWithTheNextLot) {
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const core::GrvColumns& c = core::Tables().GrvCols;
  std::vector<int32_t> bad;
  // A death date that is no date on the first n burials of a lot.
  auto spoil = [&](const std::string& lot, size_t n) {
    for (int32_t r = core::kFirstRecordRow; r < grv.Rows() && n > 0; ++r)
      if (grv.Text(r, c.Lot) == lot && grv.Text(r, c.Typ) == "B") {
        grv.SetText(r, c.DeathDate, "13/45/1999");
        bad.push_back(r);
        --n;
      }
  };
  spoil("102", 2);
  spoil("107", 1);
  ASSERT_EQ(bad.size(), 3u);
  // Opening a lot that holds no error shows no message.
  frmOwner* w = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(w, nullptr);
  bool shown = false;
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    shown = true;
    d->close();  // applies its boxes: every check on
  });
  prompts->ExpectMessage("After hitting the OK button, you may fix the problem.", MsgResult::OK);
  w->mnuFindErrors->trigger();
  ASSERT_TRUE(shown);
  EXPECT_EQ(CurLotId(), "102");
  EXPECT_EQ(w->LotHiliteRecord, bad[0]);
  EXPECT_EQ(w->LotHiliteGrid, lots::LotGrid::Burial);
  EXPECT_EQ(w->LastError.record, bad[0]);
  // F4 passes over the second bad row of lot 102.
  prompts->ExpectMessage("Hit F3 to find the next error.", MsgResult::OK);
  w->mnuFindNextLot->trigger();
  EXPECT_EQ(CurLotId(), "107");
  EXPECT_EQ(w->LotHiliteRecord, bad[2]);
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  w->mnuFindNext->trigger();
  EXPECT_EQ(core::Finds().StoredFind.State, core::kFindFinished);
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
