// The lot window and the record form on a copy of the sample cemetery under
// the real main window: opening a lot, the grids, the record checks and the
// error row, an edit through the record form, closing, saving and opening
// the database again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <string>

#include "core/corewindows.h"
#include "core/database.h"
#include "core/database_state.h"
#include "core/dbinit.h"
#include "core/filehelpers.h"
#include "core/find_state.h"
#include "core/loaders.h"
#include "core/options_state.h"
#include "core/recordchecks_state.h"
#include "core/recordedits.h"
#include "core/recordedits_state.h"
#include "core/searchset.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "core/undolog.h"
#include "lots/frmOwner.h"
#include "lots/frmUpdate.h"
#include "lots/logic/field_checks.h"
#include "lots/logic/lot_maps.h"
#include "mainwindow/frm1.h"
#include "panwindow/frmpan.h"
#include "platform/files.h"
#include "platform/flexgrid.h"
#include "platform/fonts.h"
#include "platform/scripted_prompts.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "platform/text_guard.h"
#include "windows/note_check.h"
#include "render/drawmap.h"
#include "render/hittest.h"
#include "support/exif_orientation.h"
#include "support/test_paths.h"

namespace {
namespace pf = platform::files;
using lots::LotGrid;
using platform::MsgResult;

class LotWindowOnSample : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    window = std::make_unique<frm1>();
    root = dir.path().toStdString();
    core::StartUpState& g = core::StartUpValues();
    g.WorkDir = root + "/work";
    g.PicsRoot = root + "/data/PICS";
    g.UpdateRoot = root + "/data/UPDATE";
    ASSERT_EQ(pf::MakeDir(g.WorkDir), 0);
    g.DataBasePath = root + "/hill.cmf";
    ASSERT_EQ(pf::CopyFile(PLOTWARD_SHARE_DIR + "/sample.cmf", g.DataBasePath), 0);
    window->resize(1024, 700);
    window->show();
    Open();
  }
  void TearDown() override {
    lots::CloseLotWindow();
    QApplication::processEvents();  // the closed window deletes itself
    core::CloseAllFiles();
    window.reset();
    core::SetWindows(nullptr);
    core::ResetAllState();
  }
  void Open() {
    if (platform::GivenFontName("Arial") != "Arial")
      prompts->ExpectMessage("MAP FONT INVALID", MsgResult::OK);
    core::LoadDataBase(core::StartUpValues().DataBasePath);
    core::FormInitialize("Initializing.");
  }

  // The grave-table row of a burial by first and last name.
  int32_t GraveRow(const std::string& first, const std::string& last) {
    const core::TableGrid& g = *core::Tables().GrvGrid;
    const core::GrvColumns& c = core::Tables().GrvCols;
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r)
      if (g.Text(r, c.First) == first && g.Text(r, c.Last) == last &&
          core::GetRowKind(g, r) == "D")
        return r;
    return 0;
  }
  // The row of a lot grid showing a record.
  static int32_t RowOf(const core::TableGrid& g, int32_t record) {
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r)
      if (g.Text(r, 1) == std::to_string(record)) return r;
    return 0;
  }
  static std::vector<std::string> Column(const core::TableGrid& g, int32_t col) {
    std::vector<std::string> out;
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r) out.push_back(g.Text(r, col));
    return out;
  }
  // The box of the record form that edits a column.
  static QLineEdit* BoxFor(frmUpdate& f, int32_t col) {
    for (size_t j = 1; j < f.txtItem.size(); ++j)
      if (f.BoxColumns[j] == col) return f.txtItem[j];
    return nullptr;
  }
  // Opens the record form on a row of a lot grid and runs the steps on it
  // while it is shown modally.
  void EditRow(frmOwner& w, LotGrid which, int32_t row, int32_t col,
               std::function<void(frmUpdate&)> steps) {
    core::TableGrid& g = w.GridOf(which);
    g.Row = row;
    g.Col = col;
    core::ShowGridChanges(g);
    bool ran = false;
    QTimer::singleShot(0, [&] {
      auto* f = qobject_cast<frmUpdate*>(QApplication::activeModalWidget());
      ASSERT_NE(f, nullptr);
      ran = true;
      steps(*f);
      // A step that left the form open ends it here.
      if (f->isVisible()) f->cmdCancel_Click();
    });
    w.EditLotRow(which, "");
    EXPECT_TRUE(ran);
  }
  static void Key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
  }

  QTemporaryDir dir;
  std::string root;
  platform::ScriptedPromptsScope prompts;
  std::unique_ptr<frm1> window;
};

TEST_F(LotWindowOnSample, TheRoadOfOneEditFromOpeningToSavingAndOpeningAgain) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  const int32_t edith = GraveRow("Edith", "Hartwell");
  ASSERT_GT(edith, 0);

  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("101", "LOT"));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(w->windowTitle(), "Sample Hill Lot Form");
  EXPECT_EQ(w->lblLot->text(), "LOT: 101");
  // Burials in the burial grid by grave, the others in the owner grid; each
  // grid ends with one empty row.
  const core::TableGrid& graves = w->GridOf(LotGrid::Burial);
  const core::TableGrid& owners = w->GridOf(LotGrid::Owner);
  EXPECT_EQ(Column(graves, c.First),
            (std::vector<std::string>{"Samuel", "Edith", "Thomas", "Ruth", ""}));
  EXPECT_EQ(Column(owners, c.Typ), (std::vector<std::string>{"O", "C", "R", ""}));
  EXPECT_EQ(w->msfGraves->model()->rowCount(), 5);
  // The owner grid hides the burial columns, the burial grid the address columns.
  EXPECT_EQ(owners.ColWidth(c.DeathDate), 0);
  EXPECT_GT(graves.ColWidth(c.DeathDate), 0);
  EXPECT_EQ(graves.ColWidth(c.Street), 0);
  EXPECT_EQ(graves.ColWidth(c.Lot), 0);
  // Regions inside the window, the comment frame below the burials.
  EXPECT_TRUE(w->rect().contains(w->msfGraves->geometry()));
  EXPECT_GT(w->fraComFrame->geometry().top(), w->msfGraves->geometry().bottom());
  EXPECT_GT(w->fraLotPic->geometry().left(), w->msfGraves->geometry().right());

  // Edith's death date typed as "3-9-80", then "&Update".
  EditRow(*w, LotGrid::Burial, RowOf(graves, edith), c.DeathDate, [&](frmUpdate& f) {
    EXPECT_EQ(f.windowTitle(), "Sample Hill Update Fields");
    EXPECT_TRUE(f.txtItem[0]->isVisibleTo(&f));
    EXPECT_EQ(f.txtItem[0]->text(), "101");
    QLineEdit* death = BoxFor(f, c.DeathDate);
    ASSERT_NE(death, nullptr);
    EXPECT_EQ(death->text(), "2/8/1979");
    death->setText("3-9-80");
    EXPECT_EQ(f.FieldsChanged, -1);
    f.cmdOK->click();
  });
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::RecordEdits().EditState.Result, "OK");
  EXPECT_EQ(core::Tables().GrvGrid->Text(edith, c.DeathDate), "3/9/1980");
  // The lot loaded again with the row highlighted; the lot is stamped and
  // the change log has its line.
  EXPECT_EQ(w->LotHiliteRecord, edith);
  EXPECT_EQ(graves.Text(RowOf(graves, edith), c.DeathDate), "3/9/1980");
  EXPECT_EQ(core::SelectTable().HiliteState.grid, &graves);
  EXPECT_EQ(core::SelectTable().HiliteState.row, RowOf(graves, edith));
  EXPECT_TRUE(w->UndoEnabled);
  std::string log;
  ASSERT_EQ(pf::ReadAll(core::ChangeLogPath(), log), 0);
  EXPECT_NE(log.find("3/9/1980"), std::string::npos);
  const core::TableGrid& lotcom = *core::Tables().LotcomGrid;
  const int32_t stamp = core::FindLotComment("101");
  ASSERT_GT(stamp, 0);
  EXPECT_FALSE(lotcom.Text(stamp, core::Tables().LotcomCols.Update).empty());

  // Closing brings the main window back with the date in its select table.
  w->close();
  QApplication::processEvents();
  EXPECT_EQ(lots::LotWindow(), nullptr);
  EXPECT_TRUE(window->isVisible());
  const core::TableGrid& report = core::SelectTable().ReportGrid;
  bool shown = false;
  for (int32_t r = core::kFirstRecordRow; r < report.Rows(); ++r)
    shown |= report.Text(r, 1) == std::to_string(edith) &&
             report.Text(r, c.DeathDate) == "3/9/1980";
  EXPECT_TRUE(shown);

  // Saved and opened again: kept.
  core::SaveIfChanged();
  Open();
  EXPECT_TRUE(prompts->AllAnswered());
  const int32_t again = GraveRow("Edith", "Hartwell");
  ASSERT_GT(again, 0);
  EXPECT_EQ(core::Tables().GrvGrid->Text(again, core::Tables().GrvCols.DeathDate),
            "3/9/1980");
}

TEST_F(LotWindowOnSample, RowsRouteByTrimmedTypAndTheLastFailingRowIsPaintedWithOneMessage) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const int32_t thomas = GraveRow("Thomas", "Hartwell"), ruth = GraveRow("Ruth", "Hartwell");
  const int32_t samuel =
      GraveRow("Samuel", "Hartwell") + 1;  // his burial row follows his owner row
  grv.SetText(thomas, c.BirthDate, "13/45/1927");
  grv.SetText(ruth, c.BirthDate, "2/30/1929");
  grv.SetText(ruth, c.Typ, " B ");
  grv.SetText(samuel, c.Typ, "b");
  prompts->ExpectMessage("INVALID ENTRY IN ROW", MsgResult::OK);

  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("101", "LOT"));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(prompts->AllAnswered());
  ASSERT_EQ(prompts->Transcript().size(), 1u);
  EXPECT_EQ(w->LastError.record, ruth);
  EXPECT_NE(prompts->Transcript()[0].text.find(w->LastError.text), std::string::npos);
  const core::TableGrid& graves = w->GridOf(LotGrid::Burial);
  EXPECT_NE(RowOf(graves, ruth), 0);                       // " B " is a burial
  EXPECT_NE(RowOf(w->GridOf(LotGrid::Owner), samuel), 0);  // "b" is not
  EXPECT_EQ(w->msfGraves->CellBackColor(RowOf(graves, ruth), c.First),
            core::Options().ErrorRowColor);
  EXPECT_NE(w->msfGraves->CellBackColor(RowOf(graves, thomas), c.First),
            core::Options().ErrorRowColor);

  // A load after a find that stopped at a row in error checks nothing again.
  const size_t before = prompts->Transcript().size();
  core::RecordChecks().RcdErrText.clear();
  w->LoadLot(0, 1);
  EXPECT_EQ(prompts->Transcript().size(), before);
  EXPECT_EQ(w->LastError.record, 0);
}

TEST_F(LotWindowOnSample, TheRecordFormOnTheEmptyRowAndOnARowWithoutAGrave) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const int32_t daniel = GraveRow("Daniel", "Hartwell");
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("101", "LOT"));
  ASSERT_NE(w, nullptr);
  // A reservation without a grave, which the grave check would report at
  // every load.
  core::RecordChecks().ErrChkBadGraveId = 0;
  grv.SetText(daniel, c.Grave, "");
  w->LoadLot(0, 0);
  core::LoadLotGraves(core::StructureModel().CurLot);
  const std::string firstGrave = core::StructureModel().LotGraves[1];
  ASSERT_FALSE(firstGrave.empty());

  // The empty burial row: "?" names, typ "B", the lot's first grave; Esc cancels.
  const core::TableGrid& graves = w->GridOf(LotGrid::Burial);
  EditRow(*w, LotGrid::Burial, graves.Rows() - 1, c.First, [&](frmUpdate& f) {
    EXPECT_EQ(BoxFor(f, c.First)->text(), "?");
    EXPECT_EQ(BoxFor(f, c.Typ)->text(), "B");
    EXPECT_EQ(BoxFor(f, c.Grave)->text(), QString::fromStdString(firstGrave));
    EXPECT_EQ(core::RecordEdits().EditState.OldValues[c.Grave], firstGrave);
    EXPECT_EQ(core::RecordEdits().EditState.OldValues[c.Lot], "101");
    Key(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
  });
  EXPECT_EQ(core::RecordEdits().EditState.Result, "Cancel");
  EXPECT_FALSE(w->UndoEnabled);

  // Enter on the empty row: "&Update", which adds after its notice.
  const int32_t rowsBefore = grv.Rows();
  prompts->ExpectMessage("UPDATING THE EMPTY RECORD", MsgResult::OK);
  EditRow(*w, LotGrid::Burial, graves.Rows() - 1, c.First, [&](frmUpdate& f) {
    BoxFor(f, c.First)->setText("  mary ann");
    BoxFor(f, c.Last)->setText("Hartwell");
    Key(&f, Qt::Key_Return);
  });
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::RecordEdits().EditState.Result, "Add");
  ASSERT_EQ(grv.Rows(), rowsBefore + 1);
  EXPECT_EQ(grv.Text(rowsBefore, c.First), "Mary ann");
  EXPECT_EQ(grv.Text(rowsBefore, c.Lot), "101");
  EXPECT_EQ(grv.Text(rowsBefore, c.Typ), "B");
  EXPECT_NE(RowOf(graves, rowsBefore), 0);

  // A stored row without a grave: the preset is a change, so the update
  // warns, and an undo brings the empty grave back.
  const core::TableGrid& owners = w->GridOf(LotGrid::Owner);
  prompts->ExpectMessage("CHANGED LOT ID, GRAVE ID OR TYPE ON UPDATE", MsgResult::OK);
  EditRow(*w, LotGrid::Owner, RowOf(owners, daniel), c.First, [&](frmUpdate& f) {
    EXPECT_EQ(BoxFor(f, c.Grave)->text(), QString::fromStdString(firstGrave));
    EXPECT_EQ(core::RecordEdits().EditState.OldValues[c.Grave], "");
    f.cmdOK->click();
  });
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(grv.Text(daniel, c.Grave), firstGrave);
  EXPECT_EQ(core::UndoLastAction(), daniel);
  EXPECT_EQ(grv.Text(daniel, c.Grave), "");

  // Delete after the lot id was changed: refused, the form stays open.
  prompts->ExpectMessage("DELETING RECORD NOT IN THIS LOT", MsgResult::OK);
  const int32_t samuel = GraveRow("Samuel", "Hartwell") + 1;
  EditRow(*w, LotGrid::Burial, RowOf(graves, samuel), c.First, [&](frmUpdate& f) {
    f.chkEnableLotID->click();
    EXPECT_TRUE(f.txtItem[0]->isEnabled());
    f.txtItem[0]->setText("102");
    f.cmdDelete->click();
    EXPECT_TRUE(f.isVisible());
  });
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::GetRowKind(grv, samuel), "D");
}

// The find in progress ends as the window opens and as it closes: each
// window's find names rows of its own grids.
TEST_F(LotWindowOnSample, ClosingShowsTheMainWindowWithoutTheRowsDeletedMeanwhile) {
  const int32_t ruth = GraveRow("Ruth", "Hartwell");
  core::FindRequest& find = core::Finds().StoredFind;
  find.State = core::kFindReady;
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("101", "LOT"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(find.State, core::kFindFinished);
  find.State = core::kFindReady;
  const core::TableGrid& graves = w->GridOf(LotGrid::Burial);
  EditRow(*w, LotGrid::Burial, RowOf(graves, ruth), 2, [&](frmUpdate& f) { f.cmdDelete->click(); });
  EXPECT_EQ(core::RecordEdits().EditState.Result, "Delete");
  EXPECT_EQ(RowOf(graves, ruth), 0);
  w->close();
  QApplication::processEvents();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(find.State, core::kFindFinished);
  const core::TableGrid& report = core::SelectTable().ReportGrid;
  for (int32_t r = core::kFirstRecordRow; r < report.Rows(); ++r)
    if (report.RowHeight(r) > 0) {
      EXPECT_NE(report.Text(r, 1), std::to_string(ruth));
    }
}

TEST_F(LotWindowOnSample, ARetypedRowIsHighlightedInTheGridItMovedTo) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  const int32_t thomas = GraveRow("Thomas", "Hartwell");
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("101", "LOT"));
  ASSERT_NE(w, nullptr);
  const core::TableGrid& graves = w->GridOf(LotGrid::Burial);
  const core::TableGrid& owners = w->GridOf(LotGrid::Owner);
  prompts->ExpectMessage("CHANGED LOT ID, GRAVE ID OR TYPE ON UPDATE", MsgResult::OK);
  EditRow(*w, LotGrid::Burial, RowOf(graves, thomas), c.First, [&](frmUpdate& f) {
    // The burial grid shows "B" whatever the row holds; typed over, it moves.
    EXPECT_EQ(BoxFor(f, c.Typ)->text(), "B");
    BoxFor(f, c.Typ)->setText("r");
    f.cmdOK->click();
  });
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::Tables().GrvGrid->Text(thomas, c.Typ), "R");
  EXPECT_EQ(RowOf(graves, thomas), 0);
  ASSERT_NE(RowOf(owners, thomas), 0);
  EXPECT_EQ(w->LotHiliteGrid, LotGrid::Owner);
  EXPECT_EQ(core::SelectTable().HiliteState.grid, &owners);
  EXPECT_EQ(core::SelectTable().HiliteState.row, RowOf(owners, thomas));
}

// A failed check marks its box alone: the others keep an enabled box's
// colour. A double quote is refused, never dropped at the save; names stop
// at the length they keep.
TEST_F(LotWindowOnSample, FailedChecksMarkOneBoxAndRefuseDoubleQuotes) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("101", "LOT"));
  ASSERT_NE(w, nullptr);
  const int32_t ruth = GraveRow("Ruth", "Hartwell");
  const std::string before = core::Tables().GrvGrid->Text(ruth, c.Last);
  EditRow(*w, LotGrid::Burial, RowOf(w->GridOf(LotGrid::Burial), ruth), c.First, [&](frmUpdate& f) {
    QLineEdit* first = BoxFor(f, c.First);
    QLineEdit* last = BoxFor(f, c.Last);
    QLineEdit* death = BoxFor(f, c.DeathDate);
    ASSERT_TRUE(first && last && death);
    EXPECT_EQ(first->maxLength(), 100);
    const QColor enabled = QLineEdit().palette().color(QPalette::Active, QPalette::Base);
    death->setText("31/2/2020");
    f.cmdOK->click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(death->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(first->palette().color(QPalette::Base), enabled);
    death->setText("");
    last->setText("Called \"Bud\"");
    f.cmdOK->click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtError->text(), "Double quote char not allowed in any field");
    EXPECT_EQ(last->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(death->palette().color(QPalette::Base), enabled);
    f.cmdCancel->click();
  });
  EXPECT_EQ(core::Tables().GrvGrid->Text(ruth, c.Last), before);
}

// A new burial typed at a typist's pace (the event loop running between
// keys): a letter code page 1252 lacks becomes its nearest letter beside a
// note, no box takes the keys after it, and Tab walks on as typed. A paste
// gets its nearest letters with one note.
TEST_F(LotWindowOnSample, ARecordBoxGivesLettersTheirNearestAndLosesNoKey) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("101", "LOT"));
  ASSERT_NE(w, nullptr);
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const int32_t rowsBefore = grv.Rows();
  int32_t thirdColumn = -1;
  prompts->ExpectMessage("UPDATING THE EMPTY RECORD", MsgResult::OK);
  const core::TableGrid& graves = w->GridOf(LotGrid::Burial);
  EditRow(*w, LotGrid::Burial, graves.Rows() - 1, c.First, [&](frmUpdate& f) {
    QLineEdit* first = BoxFor(f, c.First);
    ASSERT_NE(first, nullptr);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &f; }));
    first->setFocus();
    QTest::qWait(20);  // the box's own select-all on taking the focus
    auto type = [](const QString& text) {
      for (QChar ch : text) {  // keyClicks types Latin-1 only
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::qWait(20);
      }
    };
    auto tab = [] {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTest::qWait(20);
    };
    type(QString::fromUtf8("\u0141ucja"));
    tab();
    type(QString::fromUtf8("Wi\u015Bniewska"));
    tab();
    auto* third = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(third, nullptr);
    for (size_t j = 1; j < f.txtItem.size(); ++j)
      if (f.txtItem[j] == third) thirdColumn = f.BoxColumns[j];
    type("3");
    EXPECT_FALSE(prompts->AllAnswered());  // no box on a keystroke: only the update's notice is left
    EXPECT_EQ(first->text(), "Lucja");
    EXPECT_EQ(BoxFor(f, c.Last)->text(), "Wisniewska");
    EXPECT_EQ(third->text(), "3");
    EXPECT_TRUE(platform::NoteShown(&f).startsWith(QString::fromUtf8("\u015B became s:")))
        << platform::NoteShown(&f).toStdString();
    // Pasted: one note names each letter once, showing it and its stand-in.
    QLineEdit* last = BoxFor(f, c.Last);
    last->setFocus();
    last->end(false);
    QApplication::clipboard()->setText(QString::fromUtf8("-\u0141\u0105cka \u0141\u0105cka"));
    QTest::keyClick(last, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(last->text(), "Wisniewska-Lacka Lacka");
    // The note standing beside the box for its typing takes the pasted letters in.
    EXPECT_TRUE(platform::NoteShown(&f).startsWith(QString::fromUtf8("\u015B became s, \u0141 became L, \u0105 became a:")))
        << platform::NoteShown(&f).toStdString();
    Key(&f, Qt::Key_Return);
  });
  EXPECT_TRUE(prompts->AllAnswered());
  ASSERT_EQ(grv.Rows(), rowsBefore + 1);
  const int32_t added = grv.Rows() - 1;
  EXPECT_EQ(grv.Text(added, c.First), "Lucja");
  EXPECT_EQ(grv.Text(added, c.Last), "Wisniewska-Lacka Lacka");
  ASSERT_GT(thirdColumn, 0);
  EXPECT_EQ(grv.Text(added, thirdColumn), "3");
}

// The form keeps its boxes from one showing to the next and leaves a box
// alone that already shows what it is to show; every showing still shows
// its row as new boxes would: the row's texts whole, and nothing left from
// the showing before (typing and its undo steps, a failed check's colour, a
// longer row's typing limit, the Lotid typed over).
TEST_F(LotWindowOnSample, EveryShowingShowsItsRowAsNewBoxesWould) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const int32_t ruth = GraveRow("Ruth", "Hartwell"), edith = GraveRow("Edith", "Hartwell");
  ASSERT_GT(ruth, 0);
  ASSERT_GT(edith, 0);
  // A stored name longer than the typing limit is shown whole.
  const std::string longName(lots::kNameMaxChars + 20, 'r');
  grv.SetText(ruth, c.First, longName);
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("101", "LOT"));
  ASSERT_NE(w, nullptr);
  const core::TableGrid& graves = w->GridOf(LotGrid::Burial);
  const QColor normal = QLineEdit().palette().color(QPalette::Active, QPalette::Base);
  auto limitOf = [&](int32_t col) { return col == c.First || col == c.Last ? lots::kNameMaxChars : 32767; };

  // Ruth: typing in the last name undone by hand, a date refused, the
  // Lotid typed over; then Cancel.
  EditRow(*w, LotGrid::Burial, RowOf(graves, ruth), c.Typ, [&](frmUpdate& f) {
    QLineEdit* first = BoxFor(f, c.First);
    QLineEdit* last = BoxFor(f, c.Last);
    QLineEdit* death = BoxFor(f, c.DeathDate);
    ASSERT_TRUE(first && last && death);
    EXPECT_EQ(first->text().toStdString(), longName);
    EXPECT_EQ(first->maxLength(), static_cast<int>(longName.size()));
    QTest::keyClicks(last, "x");
    QTest::keyClick(last, Qt::Key_Backspace);
    EXPECT_EQ(last->text(), "Hartwell");
    EXPECT_TRUE(last->isUndoAvailable());
    death->setText("31/2/2020");
    f.cmdOK->click();
    EXPECT_EQ(death->palette().color(QPalette::Base), QColor(255, 0, 0));
    f.txtItem[0]->setText("102");
    f.cmdCancel->click();
  });

  // Every box as new: the row's text with the cursor at its end, nothing
  // selected, nothing to undo, the column's limit, the normal colour. (A
  // shown form then selects the text of the box it focuses.)
  frmUpdate& f = lots::RecordForm();
  auto expectFresh = [&] {
    const core::EditInfo& e = core::RecordEdits().EditState;
    ASSERT_GT(f.txtItem.size(), 4u);
    for (size_t j = 0; j < f.txtItem.size(); ++j) {
      QLineEdit* box = f.txtItem[j];
      const int32_t col = f.BoxColumns[j];
      SCOPED_TRACE(j == 0 ? std::string("Lotid") : "column " + std::to_string(col));
      const std::string want = j == 0 ? "101" : e.OldValues[col];
      EXPECT_EQ(box->text(), platform::FromCp1252(want));
      EXPECT_EQ(box->cursorPosition(), box->text().size());
      EXPECT_FALSE(box->hasSelectedText());
      EXPECT_FALSE(box->isUndoAvailable());
      EXPECT_FALSE(box->isRedoAvailable());
      EXPECT_FALSE(box->isModified());
      if (j == 0) continue;
      EXPECT_EQ(box->maxLength(), std::max<int>(limitOf(col), static_cast<int>(want.size())));
      EXPECT_EQ(box->palette().color(QPalette::Base), normal);
    }
  };
  auto prepare = [&](int32_t record) {
    core::EditInfo& e = core::RecordEdits().EditState;
    e.Grid = &w->GridOf(LotGrid::Burial);
    e.Row = RowOf(graves, record);
    f.FormShowing = 0;
    f.PrepareShowing();
  };

  // Exactly the rows a showing takes are shown; the form's other rows are
  // hidden.
  auto expectRowsShown = [&] {
    size_t shown = 0;
    for (QLineEdit* box : f.findChildren<QLineEdit*>()) {
      const QString name = box->objectName();
      if (!name.startsWith("txtItem(") || name == "txtItem(0)") continue;
      const int j = name.mid(8).chopped(1).toInt();
      SCOPED_TRACE(name.toStdString());
      const bool taken = j > 0 && static_cast<size_t>(j) < f.txtItem.size();
      EXPECT_EQ(!box->isHidden(), taken);
      EXPECT_EQ(!f.findChild<QLabel*>(QString("lblItem(%1)").arg(j))->isHidden(), taken);
      shown += taken;
    }
    EXPECT_EQ(shown + 1, f.txtItem.size());
  };

  // Edith, whose last name is the text Ruth's box was left with, part of it
  // selected.
  BoxFor(f, c.Last)->setSelection(0, 4);
  prepare(edith);
  EXPECT_EQ(BoxFor(f, c.First)->text(), "Edith");
  EXPECT_EQ(BoxFor(f, c.Last)->text(), "Hartwell");
  expectFresh();
  expectRowsShown();
  const size_t burialRows = f.txtItem.size();
  // Fewer columns shown (the death date's hidden), then all again: Ruth
  // after a row with the shorter limit, her name whole.
  core::TableGrid& lotGraves = w->GridOf(LotGrid::Burial);
  const int32_t deathWidth = lotGraves.ColWidth(c.DeathDate);
  ASSERT_GT(deathWidth, 0);
  lotGraves.ColWidth(c.DeathDate) = 0;
  prepare(edith);
  EXPECT_EQ(f.txtItem.size(), burialRows - 1);
  EXPECT_EQ(BoxFor(f, c.DeathDate), nullptr);
  expectRowsShown();
  lotGraves.ColWidth(c.DeathDate) = deathWidth;
  prepare(ruth);
  EXPECT_EQ(BoxFor(f, c.First)->text().toStdString(), longName);
  expectFresh();
  expectRowsShown();
  f.HideRecordForm();
  // And through the lot window's click, shown.
  EditRow(*w, LotGrid::Burial, RowOf(graves, edith), c.Typ, [&](frmUpdate& shown) {
    EXPECT_EQ(BoxFor(shown, c.First)->text(), "Edith");
    EXPECT_EQ(BoxFor(shown, c.First)->maxLength(), lots::kNameMaxChars);
    EXPECT_TRUE(BoxFor(shown, c.First)->isVisible());
    EXPECT_EQ(BoxFor(shown, c.DeathDate)->palette().color(QPalette::Base), normal);
  });
}

TEST_F(LotWindowOnSample, TheCloseBoxAsksAfterTypingAndTheBoxFontSizeSteps) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("101", "LOT"));
  ASSERT_NE(w, nullptr);
  const int32_t ruth = GraveRow("Ruth", "Hartwell");
  prompts->ExpectMessage("You have made changes to the record.", MsgResult::No, MsgResult::No)
      .ExpectMessage("You have made changes to the record.", MsgResult::Yes, MsgResult::No);
  EditRow(*w, LotGrid::Burial, RowOf(w->GridOf(LotGrid::Burial), ruth), c.First, [&](frmUpdate& f) {
    EXPECT_EQ(f.BoxFontSize, 8);
    f.mnuHigher_Click();
    EXPECT_DOUBLE_EQ(f.BoxFontSize, 11.4);
    f.mnuHigher_Click();
    EXPECT_DOUBLE_EQ(f.BoxFontSize, 15);
    f.mnuLower_Click();
    EXPECT_DOUBLE_EQ(f.BoxFontSize, 12);
    EXPECT_DOUBLE_EQ(BoxFor(f, c.First)->font().pointSizeF(), 12);
    BoxFor(f, c.First)->setText("Ruthie");
    f.close();
    EXPECT_TRUE(f.isVisible());  // No: the typing stays
    EXPECT_EQ(BoxFor(f, c.First)->text(), "Ruthie");
    f.close();
    EXPECT_FALSE(f.isVisible());
  });
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::RecordEdits().EditState.Result, "Cancel");
  EXPECT_EQ(core::Tables().GrvGrid->Text(ruth, c.First), "Ruth");
}

TEST_F(LotWindowOnSample, NoCurrentLotOpensNothing) {
  core::StructureModel().CurLot = 0;
  prompts->ExpectMessage("No lot is chosen", MsgResult::OK);
  EXPECT_EQ(lots::OpenLotWindow(0), nullptr);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(window->isVisible());
}

}  // namespace

namespace {

// Types one character at the end of the comment box, as a keystroke.
void TypeAtEnd(frmOwner& w, const QString& text) {
  QTextCursor c = w.txtComments->textCursor();
  c.movePosition(QTextCursor::End);
  w.txtComments->setTextCursor(c);
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
  QApplication::sendEvent(w.txtComments, &press);
}

std::string StoredComment(const std::string& lot) {
  const int32_t row = core::FindLotComment(lot);
  if (row <= 0) return "<none>";
  return core::Tables().LotcomGrid->Text(row, core::Tables().LotcomCols.Comment);
}

TEST_F(LotWindowOnSample, CommentsLoadQuietlyAndEachKeystrokeStoresTheWholeTextAsCrLfBytes) {
  const core::TableGrid& lotcom = *core::Tables().LotcomGrid;
  const int32_t rowsBefore = lotcom.Rows();
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("103", "LOT"));
  ASSERT_NE(w, nullptr);
  // A lot without a row: the notice, and loading it stores and stamps nothing.
  EXPECT_EQ(w->txtComments->toPlainText(), "--NO COMMENTS--");
  EXPECT_EQ(core::FindLotComment("103"), 0);
  EXPECT_EQ(lotcom.Rows(), rowsBefore);
  EXPECT_EQ(core::DatabaseFile().AutoSaveCounters.CommentUpdates, 0);

  // The box shows the CR LF of lot 102 as one line break; a keystroke at the
  // end stores the text before it byte for byte.
  const std::string stored102 = StoredComment("102");
  ASSERT_NE(stored102.find("/n/k"), std::string::npos);
  core::SetCurrentRcd(core::FindStrucRcd("102", "LOT"));
  w->LoadLot(0, 0);
  EXPECT_FALSE(w->txtComments->toPlainText().contains('\r'));
  EXPECT_TRUE(w->txtComments->toPlainText().contains('\n'));
  TypeAtEnd(*w, "x");
  EXPECT_EQ(StoredComment("102"), stored102 + "x");
  EXPECT_EQ(core::DatabaseFile().AutoSaveCounters.CommentUpdates, 1);
  EXPECT_FALSE(lotcom.Text(core::FindLotComment("102"), core::Tables().LotcomCols.Update)
                   .empty());

  // "_" is stored as a blank and said beside the box, its message held
  // back until the box is left; a character code page 1252 lacks becomes
  // its nearest letter or, with none near, is left out and named once; the
  // box shows what is stored.
  TypeAtEnd(*w, "_");
  EXPECT_EQ(StoredComment("102"), stored102 + "x ");
  EXPECT_TRUE(platform::NoteShown(w).startsWith("Underscore character not allowed in text."));
  w->txtComments->textCursor().insertText(QString::fromUtf8("\u03A9y\u03A9\u0107"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(StoredComment("102"), stored102 + "x yc");
  EXPECT_TRUE(w->txtComments->toPlainText().endsWith("x yc"));
  EXPECT_TRUE(platform::NoteShown(w).startsWith(QString::fromUtf8("\u0107 became c; \u03A9 was left out")))
      << platform::NoteShown(w).toStdString();
  // The note hides neither the "--- COMMENTS ---" caption nor the comments.
  EXPECT_EQ(note_check::HiddenUnderNote(w), "");

  // The comment goes to the lot the box shows: lot 103 shown, another lot
  // made current meanwhile.
  core::SetCurrentRcd(core::FindStrucRcd("103", "LOT"));
  w->LoadLot(0, 0);
  core::SetCurrentRcd(core::FindStrucRcd("106", "LOT"));
  // Typing replaces the placeholder, which is never stored.
  TypeAtEnd(*w, "!");
  EXPECT_EQ(StoredComment("103"), "!");
  EXPECT_EQ(w->txtComments->toPlainText(), "!");
  EXPECT_EQ(StoredComment("106"), "<none>");
  // A double quote is kept as a single quote, said beside the box; typing goes on.
  TypeAtEnd(*w, "\"");
  TypeAtEnd(*w, "\"");
  EXPECT_TRUE(platform::NoteShown(w).contains("cannot hold a double quote"));
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(StoredComment("103"), "!''");
  EXPECT_EQ(w->txtComments->toPlainText(), "!''");

  // Saved and opened again: the same bytes.
  core::SaveIfChanged();
  EXPECT_EQ(core::DatabaseFile().AutoSaveCounters.CommentUpdates, 0);
  lots::CloseLotWindow();
  QApplication::processEvents();
  Open();
  EXPECT_EQ(StoredComment("102"), stored102 + "x yc");
  EXPECT_EQ(StoredComment("103"), "!''");
}

// A typist's keys (the event loop running between them, as for the user):
// after a double quote, an underscore or a letter code page 1252 lacks,
// every key goes on into the comments, and leaving the box for the burial
// grid (its focus as a click gives it; the click itself would open the
// record form) raises no box either.
TEST_F(LotWindowOnSample, NoTypedKeyOfTheCommentsIsLostToAWarning) {
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("103", "LOT"));
  ASSERT_NE(w, nullptr);
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }));
  w->txtComments->setFocus();
  w->txtComments->selectAll();
  auto typeSlowly = [w](const QString& text) {
    for (QChar ch : text) {
      QTest::sendKeyEvent(QTest::Click, w->txtComments, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      QTest::qWait(20);
    }
  };
  typeSlowly(QString::fromUtf8("Stone \"new\" set today. plot_north side. \u0141ucja Wi\u015Bniewska"));
  EXPECT_TRUE(prompts->AllAnswered());  // no box on a keystroke
  const std::string typed = "Stone 'new' set today. plot north side. Lucja Wisniewska";
  EXPECT_EQ(StoredComment("103"), typed);
  EXPECT_EQ(platform::ToCp1252(w->txtComments->toPlainText()), typed);
  w->msfGraves->setFocus(Qt::MouseFocusReason);
  QTest::qWait(20);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(StoredComment("103"), typed);

  // One paste (the box's own) of foreign letters, quotes and an underscore:
  // all replaced, and one note says it all.
  w->txtComments->setFocus();
  w->txtComments->moveCursor(QTextCursor::End);
  QApplication::clipboard()->setText(QString::fromUtf8("-\u0141\u0105cka \"x_y\""));
  w->txtComments->paste();
  QTest::qWait(20);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(StoredComment("103"), typed + "-Lacka 'x y'");
  EXPECT_EQ(platform::ToCp1252(w->txtComments->toPlainText()), typed + "-Lacka 'x y'");
  const QString note = platform::NoteShown(w);
  EXPECT_TRUE(note.startsWith(QString::fromUtf8("\u0141 became L, \u0105 became a:")) && note.contains("double quote") &&
              note.contains("Underscore character not allowed"))
      << note.toStdString();
}

TEST_F(LotWindowOnSample, WithAutoSaveLimitOneTheTwentyFirstCommentChangeSaves) {
  core::StartUpValues().AutoSaveLimit = 1;
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("102", "LOT"));
  ASSERT_NE(w, nullptr);
  for (int i = 1; i <= 20; ++i) TypeAtEnd(*w, "y");
  EXPECT_EQ(core::DatabaseFile().AutoSaveCounters.CommentUpdates, 20);
  TypeAtEnd(*w, "y");
  EXPECT_EQ(core::DatabaseFile().AutoSaveCounters.CommentUpdates, 0);
  // The saved file carries the 21 changes.
  const std::string saved = StoredComment("102");
  lots::CloseLotWindow();
  QApplication::processEvents();
  Open();
  EXPECT_EQ(StoredComment("102"), saved);
  EXPECT_EQ(saved.substr(saved.size() - 21), std::string(21, 'y'));
}

}  // namespace

namespace {

void Release(QWidget* w, Qt::MouseButton b, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QMouseEvent e(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), b, Qt::NoButton,
                keys);
  QApplication::sendEvent(w, &e);
}

// A pixel of the lot map whose point falls in a grave's name line.
QPoint PixelOfLine(frmOwner& w, int32_t grave, int32_t line) {
  platform::ImageSurface* s = w.MapSurface(frmOwner::LotMap);
  if (!s) return {-1, -1};
  for (int py = 0; py < w.picLot->height(); ++py)
    for (int px = 0; px < w.picLot->width(); ++px) {
      render::HitResult hit;
      render::LocateGraveInLot(core::StructureModel().CurLot, float(s->FromPixelX(px)),
                               float(s->FromPixelY(py)), hit);
      if (hit.HitGrave == grave && hit.HitGraveLine == line) return {px, py};
    }
  return {-1, -1};
}

TEST_F(LotWindowOnSample, MapsAreDrawnEnlargedAndClickedAndTheLotPopUpOffersThePictures) {
  const core::StructureModelState& s = core::StructureModel();
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("102", "LOT"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->MapRecord(frmOwner::LotMap), s.CurLot);
  EXPECT_EQ(w->MapRecord(frmOwner::BlockMap), s.CurBlk);
  EXPECT_EQ(w->MapRecord(frmOwner::SectionMap), s.CurSec);
  EXPECT_EQ(w->MapRecord(frmOwner::CemeteryMap), s.CurCem);
  EXPECT_EQ(w->lblBlkPic->text(), "BLK.A Lots");
  EXPECT_EQ(w->lblSecPic->text(), "SEC.1 Blks");
  EXPECT_EQ(w->lblCempic->text(), "CEM  Secs");
  EXPECT_TRUE(w->fraCemetery->isVisibleTo(w));
  EXPECT_GT(w->fraBlock->x(), w->fraCemetery->geometry().right());

  // Right click on the block map enlarges it; a second restores.
  const QPoint centre(w->picBlock->width() / 2, w->picBlock->height() / 2);
  Release(w->picBlock, Qt::RightButton, centre);
  EXPECT_TRUE(w->fraComFrame->isHidden());
  EXPECT_TRUE(w->lblBlkPic->text().startsWith("BLOCKA (W=")) << w->lblBlkPic->text().toStdString();
  EXPECT_TRUE(w->lblBlkPic->text().contains(" H="));
  EXPECT_GT(w->fraBlock->width(), w->msfGraves->width());
  Release(w->picBlock, Qt::RightButton, centre);
  EXPECT_FALSE(w->fraComFrame->isHidden());
  EXPECT_EQ(w->lblBlkPic->text(), "BLK.A Lots");

  // A left click picks the lot under the point and loads it.
  platform::ImageSurface* block = w->MapSurface(frmOwner::BlockMap);
  ASSERT_NE(block, nullptr);
  const int32_t lot105 = core::FindStrucRcd("105", "LOT");
  const core::StrucRcd& r = s.StrucRcds[lot105];
  const QPoint at(int(block->ScaleXToPixels(r.Xcoord + r.XSize / 2.0)),
                  int(block->ScaleYToPixels(r.Ycoord + r.YSize / 2.0)));
  Release(w->picBlock, Qt::LeftButton, at);
  EXPECT_EQ(s.CurLot, lot105);
  EXPECT_EQ(w->lblLot->text(), "LOT: 105");

  // Harold Osgood's name line of lot 102: both picture items; the owner line
  // of the same grave: the lot item alone. The pack brings the pictures into
  // the work folder; only a database named sample moves them to its own.
  for (const char* pic : {"L102.jpg", "OBT102-4.jpg"})
    ASSERT_EQ(pf::CopyFile(core::StartUpValues().WorkDir + "/" + pic,
                           core::Options().PicDir + "/" + pic),
              0);
  core::SetCurrentRcd(core::FindStrucRcd("102", "LOT"));
  w->LoadLot(0, 0);
  const int32_t harold = GraveRow("Harold", "Osgood");
  ASSERT_GT(harold, 0);
  int32_t grave = -1, line = -1;
  for (int32_t gr = 0; gr <= 30; ++gr)
    for (int32_t ln = 1; ln <= 6; ++ln)
      if (w->GraveCellRows()[gr][ln] == harold) grave = gr, line = ln;
  ASSERT_GE(grave, 0);
  struct Click {
    int32_t line;
    bool burialItem;
  } clicks[] = {{line, true}, {0, false}};
  for (const Click& c : clicks) {
    const QPoint px = PixelOfLine(*w, grave, c.line);
    ASSERT_GE(px.x(), 0) << c.line;
    bool seen = false;
    QTimer::singleShot(0, [&] {
      QMenu* menu = w->mnuLotPopUp;
      seen = menu->isVisible();
      EXPECT_EQ(w->mnuShowObitPic->isVisible(), c.burialItem) << c.line;
      EXPECT_TRUE(w->mnuShowLotPic->isVisible());
      menu->close();
    });
    Release(w->picLot, Qt::RightButton, px);
    EXPECT_TRUE(seen);
    if (c.burialItem) {
      EXPECT_EQ(w->PopupBurialPic, "OBT102-4.jpg");
    }
    EXPECT_EQ(w->PopupLotPic, "L102.jpg");
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace

namespace {

// An update through the record form repaints the edited row; the map
// frames, their captions and the frame lines stay where and as they were,
// and unpainted.
TEST_F(LotWindowOnSample, AnUpdateRepaintsItsRowAndLeavesTheMapFramesStanding) {
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("102", "LOT"));
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  // Shown and loaded again: the window has settled. The focus (whose frame
  // a grid repaints whole) is in the comment box.
  w->txtComments->setFocus();
  w->LoadLot(0, 0);
  QApplication::processEvents();
  core::TableGrid& graves = w->GridOf(LotGrid::Burial);
  const int32_t row = core::kFirstRecordRow;
  ASSERT_LT(row, graves.Rows() - 1);
  const int32_t record = std::stoi(graves.Text(row, 1).str());
  // A column in view: the edit scrolls nothing.
  const int32_t col = core::Tables().GrvCols.First;
  ASSERT_TRUE(w->msfGraves->ColIsVisible(col));
  const std::string name = graves.Text(row, col) + "o";

  const std::vector<QWidget*> still = {w->fraCemetery, w->fraSection, w->fraBlock, w->lblCempic,
                                       w->lblSecPic,   w->lblBlkPic,  w->picCemetery, w->picSection,
                                       w->picBlock,    w->linTop,     w->linBottom,  w->linLeft,
                                       w->linRight,    w->picR1R2Sep, w->picR2R3Sep, w->picR3R5Sep};
  std::vector<QRect> places;
  for (QWidget* c : still) places.push_back(c->geometry());
  const QObjectList stacking = w->canvas->children();
  struct Log : QObject {
    std::map<QObject*, QRegion> painted;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint) painted[o] += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } log;
  for (QWidget* c : still) c->installEventFilter(&log);
  QWidget* gravesView = w->msfGraves->viewport();
  gravesView->installEventFilter(&log);
  w->msfLotOwner->viewport()->installEventFilter(&log);

  EditRow(*w, LotGrid::Burial, row, col, [&](frmUpdate& f) {
    QLineEdit* box = BoxFor(f, col);
    ASSERT_NE(box, nullptr);
    box->setText(QString::fromStdString(name));
    f.cmdOK_Click();
  });
  QApplication::processEvents();

  ASSERT_EQ(graves.Text(RowOf(graves, record), col), name);
  for (size_t i = 0; i < still.size(); ++i) {
    SCOPED_TRACE(still[i]->objectName().toStdString());
    EXPECT_EQ(still[i]->geometry(), places[i]);
    EXPECT_EQ(log.painted.count(still[i]), 0u);
  }
  EXPECT_EQ(w->canvas->children(), stacking);
  EXPECT_EQ(log.painted.count(w->msfLotOwner->viewport()), 0u);
  const int v = w->msfGraves->ViewRowOf(RowOf(graves, record));
  ASSERT_GE(v, 0);
  // The row with the grid line below it.
  const QRect edited(0, w->msfGraves->rowViewportPosition(v), gravesView->width(),
                     w->msfGraves->rowHeight(v) + 1);
  EXPECT_FALSE(log.painted[gravesView].isEmpty());
  EXPECT_TRUE((log.painted[gravesView] - edited).isEmpty());
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(LotWindowOnSample, TheRecordFormShowsAddsReplacesAndDeletesPictures) {
  const std::string pics = core::Options().PicDir;
  for (const char* pic : {"L102.jpg", "OBT102-4.jpg"})
    ASSERT_EQ(pf::CopyFile(core::StartUpValues().WorkDir + "/" + pic, pics + "/" + pic), 0);
  // A name holding a pattern character beside names it would match.
  for (const char* pic : {"OBT102-4(1).jpg", "OBT102-4(2).jpg"})
    ASSERT_EQ(pf::CopyFile(pics + "/OBT102-4.jpg", pics + "/" + pic), 0);
  const std::string source = root + "/new.jpg";
  ASSERT_EQ(pf::CopyFile(pics + "/L102.jpg", source), 0);

  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("102", "LOT"));
  ASSERT_NE(w, nullptr);
  const int32_t harold = GraveRow("Harold", "Osgood");
  const core::TableGrid& graves = w->GridOf(LotGrid::Burial);
  EditRow(*w, LotGrid::Burial, RowOf(graves, harold), 2, [&](frmUpdate& f) {
    EXPECT_TRUE(f.imgLot->isVisibleTo(&f));
    EXPECT_TRUE(f.imgObit->isVisibleTo(&f));
    EXPECT_EQ(f.lblLotimg->text(), " Lot 102 Picture(s)");
    EXPECT_EQ(f.lblObit->text(), "Burial Id Picture(s) (102-4)");
    EXPECT_EQ(f.LotTag, "L102.jpg");
    EXPECT_EQ(f.ObitTag, "OBT102-4.jpg");
    EXPECT_TRUE(f.lblLotPics.empty());
    ASSERT_EQ(f.lblBlIdPics.size(), 3u);
    EXPECT_LE(f.imgObit->width(), f.width() / 3);
    EXPECT_LE(f.imgObit->height(), f.height() / 4);

    // Add on the lot area: the next free name of the set.
    f.PopupImage = f.imgLot;
    prompts->Expect(platform::PromptKind::OpenFile, "Select new picture file", source);
    f.StorePicture("ADD");
    EXPECT_TRUE(pf::IsFile(pics + "/L102(1).jpg"));
    EXPECT_EQ(f.LotTag, "L102(1).jpg");
    EXPECT_EQ(f.lblLotPics.size(), 2u);
    // Update choosing the shown file itself: intact.
    const auto size = std::filesystem::file_size(pics + "/L102(1).jpg");
    prompts->Expect(platform::PromptKind::OpenFile, "Select new picture file", pics + "/L102(1).jpg");
    f.StorePicture("UPD");
    EXPECT_EQ(std::filesystem::file_size(pics + "/L102(1).jpg"), size);
    // A file that holds no picture: refused by name, nothing filed.
    const std::string notes = root + "/notes.jpg";
    ASSERT_EQ(pf::AtomicReplace(notes, "no picture here"), 0);
    prompts->Expect(platform::PromptKind::OpenFile, "Select new picture file", notes);
    prompts->ExpectMessage("Invalid picture selected.\r\n" + notes, platform::MsgResult::OK);
    f.StorePicture("ADD");
    EXPECT_FALSE(pf::IsFile(pics + "/L102(2).jpg"));
    EXPECT_EQ(f.LotTag, "L102(1).jpg");

    // Delete the 2nd of 3 burial pictures: the 3rd shows; then the last of
    // two: the first shows; then the only one: nothing.
    f.PopupImage = f.imgObit;
    f.ObitTag = "OBT102-4(1).jpg";
    // A delete that fails says so, and the picture stays shown.
    pf::FailStep(pf::FaultStep::Delete, 1, EACCES, pf::Resolve(pics + "/OBT102-4(1).jpg"));
    prompts->ExpectMessage("FILE DELETE ERROR !!!\r\rFile error: 70 - Permission denied", MsgResult::OK);
    f.DeletePicture();
    EXPECT_TRUE(pf::IsFile(pics + "/OBT102-4(1).jpg"));
    EXPECT_EQ(f.ObitTag, "OBT102-4(1).jpg");
    f.DeletePicture();
    EXPECT_FALSE(pf::IsFile(pics + "/OBT102-4(1).jpg"));
    EXPECT_EQ(f.ObitTag, "OBT102-4(2).jpg");
    f.DeletePicture();
    EXPECT_EQ(f.ObitTag, "OBT102-4.jpg");
    f.DeletePicture();
    EXPECT_EQ(f.ObitTag, "");
    EXPECT_TRUE(core::RecordEdits().BurialPicSet.empty());
    // Show Big Picture on an area without a picture: the folder's message.
    prompts->ExpectMessage("FILE IS NOT IN THE PICTURE  DIRECTORY", MsgResult::OK);
    f.ShowBigPicture();
  });
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(pf::IsFile(pics + "/L102.jpg"));
}

}  // namespace

namespace {

// "Go to Pan Form" chosen in the lot map's pop-up starts the pan timer, which
// opens the pan window once the menu is closed: leaving it loads the lot it left current; its Report
// Wdw ("F6") closes the lot window.
TEST_F(LotWindowOnSample, GoToPanFormOpensThePanWindowAndFollowsItsHandBack) {
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("102", "LOT"));
  ASSERT_NE(w, nullptr);
  const int32_t lot105 = core::FindStrucRcd("105", "LOT");
  struct Case {
    bool reportWindow;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    bool panShown = false;
    std::function<void()> whenPan = [&] {
      auto* pan = qobject_cast<frmPan*>(QApplication::activeModalWidget());
      if (!pan || !pan->isEnabled()) {
        QTimer::singleShot(0, whenPan);
        return;
      }
      panShown = true;
      if (c.reportWindow) {
        pan->mnuReportForm->trigger();
      } else {
        core::SetCurrentRcd(lot105);
        pan->close();
      }
    };
    QTimer::singleShot(0, [&] {
      QMenu* menu = w->mnuLotPopUp;
      ASSERT_TRUE(menu->isVisible());
      menu->setActiveAction(w->mnuGoToPan);
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(menu, &enter);
      QTimer::singleShot(0, whenPan);
    });
    Release(w->picLot, Qt::RightButton, QPoint(w->picLot->width() / 2, w->picLot->height() / 2));
    // The pan window opens from the window's own timer, once the menu is closed.
    ASSERT_TRUE(w->tmrPancall->isActive());
    EXPECT_FALSE(panShown);
    w->tmrPancall_Timer();
    EXPECT_TRUE(panShown) << c.reportWindow;
    if (c.reportWindow) {
      QApplication::processEvents();
      EXPECT_EQ(lots::LotWindow(), nullptr);
    } else {
      EXPECT_EQ(core::StructureModel().CurLot, lot105);
      EXPECT_EQ(w->lblLot->text(), "LOT: 105");
    }
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

// A phone portrait (stored sideways with an orientation tag) in a picture
// folder whose name holds a letter beyond ASCII stands upright in the form.
TEST_F(LotWindowOnSample, TheRecordFormShowsAPortraitUprightFromAnyFolderName) {
  const std::string pics = root + "/Cimeti\xE8re";
  ASSERT_EQ(pf::MakeDir(pics), 0);
  core::Options().PicDir = pics;
  QImage stored(400, 300, QImage::Format_RGB32);  // red above blue, stored sideways
  stored.fill(Qt::blue);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 400; ++x) stored.setPixel(x, y, qRgb(255, 0, 0));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  stored.save(&buffer, "JPG", 95);
  // Orientation 6: shown turned a quarter clockwise.
  ASSERT_EQ(pf::AtomicReplace(pics + "/OBT102-4.jpg", test_support::WithOrientation(jpeg, 6).toStdString()), 0);

  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("102", "LOT"));
  ASSERT_NE(w, nullptr);
  const int32_t harold = GraveRow("Harold", "Osgood");
  EditRow(*w, LotGrid::Burial, RowOf(w->GridOf(LotGrid::Burial), harold), 2, [&](frmUpdate& f) {
    ASSERT_EQ(f.ObitTag, "OBT102-4.jpg");
    const QImage shown = f.imgObit->pixmap().toImage();
    ASSERT_GT(shown.width(), 20);
    EXPECT_GT(shown.height(), shown.width()) << "a portrait";
    const QColor right = shown.pixelColor(shown.width() * 3 / 4, shown.height() / 2);
    const QColor left = shown.pixelColor(shown.width() / 4, shown.height() / 2);
    EXPECT_GT(right.red(), 200);
    EXPECT_GT(left.blue(), 200);
  });
  EXPECT_TRUE(prompts->AllAnswered());
}

// A burial id read from the table with a pattern character: Delete Picture
// removes that one file, never the names the pattern would match.
TEST_F(LotWindowOnSample, DeletePictureOnAPatternNameDeletesOnlyThatFile) {
  const std::string pics = core::Options().PicDir;
  for (const char* pic : {"OBT1?.jpg", "OBT12.jpg", "OBT13.jpg"})
    ASSERT_EQ(pf::CopyFile(core::StartUpValues().WorkDir + "/OBT102-4.jpg", pics + "/" + pic), 0);
  const int32_t harold = GraveRow("Harold", "Osgood");
  core::Tables().GrvGrid->SetText(harold, core::Tables().GrvCols.BurialId, "1?");
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("102", "LOT"));
  ASSERT_NE(w, nullptr);
  EditRow(*w, LotGrid::Burial, RowOf(w->GridOf(LotGrid::Burial), harold), 2, [&](frmUpdate& f) {
    ASSERT_EQ(f.ObitTag, "OBT1?.jpg");
    f.PopupImage = f.imgObit;
    f.DeletePicture();
    EXPECT_EQ(f.ObitTag, "");
  });
  EXPECT_FALSE(pf::IsFile(pics + "/OBT1?.jpg"));
  EXPECT_TRUE(pf::IsFile(pics + "/OBT12.jpg"));
  EXPECT_TRUE(pf::IsFile(pics + "/OBT13.jpg"));
  EXPECT_TRUE(prompts->AllAnswered());
}

// The record form on a row of the owners table (developer editing): no
// picture areas, nothing collected, though the lot has a picture.
TEST_F(LotWindowOnSample, TheRecordFormOnAnOwnersRowHasNoPictureAreas) {
  const std::string pics = core::Options().PicDir;
  ASSERT_EQ(pf::CopyFile(core::StartUpValues().WorkDir + "/L102.jpg", pics + "/L102.jpg"), 0);
  core::RecordEdits().LotPicSet.clear();
  core::EditInfo& e = core::RecordEdits().EditState;
  e.Grid = core::Tables().OwnersGrid;
  ASSERT_NE(e.Grid, nullptr);
  ASSERT_GT(e.Grid->Rows(), core::kFirstRecordRow);
  e.Row = core::kFirstRecordRow;
  frmUpdate& f = lots::RecordForm();
  f.FormShowing = 0;
  f.PrepareShowing();
  EXPECT_EQ(e.TableName, "owners");
  for (QWidget* area : std::initializer_list<QWidget*>{f.lblLotimg, f.imgLot, f.lblObit, f.imgObit})
    EXPECT_FALSE(area->isVisibleTo(&f));
  EXPECT_TRUE(f.lblLotPics.empty());
  EXPECT_TRUE(f.lblBlIdPics.empty());
  EXPECT_EQ(f.LotTag, "");
  EXPECT_EQ(f.ObitTag, "");
  EXPECT_TRUE(core::RecordEdits().LotPicSet.empty());
  f.HideRecordForm();
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace

namespace {

// The map a lot window's map frame would show if it were drawn afresh now:
// the same record, detail and options on a surface of its own.
QImage FreshMap(frmOwner& w, frmOwner::MapIndex which) {
  const platform::ImageSurface* shown = w.MapSurface(which);
  if (!shown) return {};
  platform::ImageSurface fresh(shown->WidthPx(), shown->HeightPx(), shown->TwipsPerPixelX(),
                               shown->TwipsPerPixelY());
  fresh.Cls();
  const int32_t record = w.MapRecord(which);
  if (record > 0) {
    const lots::LotMapTexts t =
        lots::ChooseLotMapTexts(false, false, core::StartUpValues().ShowSelGraves);
    const char* detail[] = {"", "lot", "blk", "sec"};
    render::DrawRequest request(fresh, which == frmOwner::LotMap ? t.lotDetail : detail[which],
                                which == frmOwner::LotMap ? t.lotOptions : t.otherOptions);
    request.PicRetakeLogic = core::StartUpValues().PicRetakeLogic != 0;
    const core::StrucRcd& rc = core::StructureModel().StrucRcds[record];
    render::DrawMap(request, 0, 0, rc.XSize, rc.YSize, record);
  }
  return fresh.Image().convertToFormat(QImage::Format_RGB32);
}

QLabel* MapLabel(frmOwner& w, frmOwner::MapIndex which) {
  switch (which) {
    case frmOwner::LotMap: return w.picLot;
    case frmOwner::BlockMap: return w.picBlock;
    case frmOwner::SectionMap: return w.picSection;
    case frmOwner::CemeteryMap: return w.picCemetery;
  }
  return nullptr;
}

QImage ShownMap(frmOwner& w, frmOwner::MapIndex which) {
  return MapLabel(w, which)->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

constexpr frmOwner::MapIndex kMaps[] = {frmOwner::LotMap, frmOwner::BlockMap, frmOwner::SectionMap,
                                        frmOwner::CemeteryMap};

// The maps are not painted again after a load that leaves them as they
// were; every change of what one shows still shows on it, whether it came
// through the record form or from anywhere else before a load.
TEST_F(LotWindowOnSample, EveryMapShowsWhatItDrawsAfterEachLoadChangedOrNot) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  core::StartUpValues().ShowSelGraves = "Y";
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("101", "LOT"));
  ASSERT_NE(w, nullptr);
  const int32_t edith = GraveRow("Edith", "Hartwell");
  ASSERT_GT(edith, 0);
  const core::TableGrid& graves = w->GridOf(LotGrid::Burial);
  auto edit = [&](int32_t col, const char* text) {
    EditRow(*w, LotGrid::Burial, RowOf(graves, edith), col, [&](frmUpdate& f) {
      QLineEdit* box = BoxFor(f, col);
      ASSERT_NE(box, nullptr);
      box->setText(text);
      f.cmdOK->click();
    });
    ASSERT_EQ(core::RecordEdits().EditState.Result, "OK");
  };
  auto reload = [&] { w->LoadLot(0, 0); };
  struct Case {
    const char* name;
    std::function<void()> change;
    std::vector<frmOwner::MapIndex> changed;  // the maps whose picture changes
  };
  const Case cases[] = {
      {"an update of a date in the same year", [&] { edit(c.DeathDate, "2/9/1979"); }, {}},
      {"the same load again", reload, {}},
      {"a burial's last name updated", [&] { edit(c.Last, "Abbot"); }, {frmOwner::LotMap}},
      {"a burial's year updated", [&] { edit(c.DeathDate, "2/9/1981"); }, {frmOwner::LotMap}},
      {"the current lot's colour",
       [&] {
         core::Options().CurLotColor = 0x00FF00;
         reload();
       },
       {frmOwner::BlockMap, frmOwner::SectionMap, frmOwner::CemeteryMap}},
      {"a grave of the lot selected",
       [&] {
         core::StructureModel().StrucRcds[core::StructureModel().CurLot].SearchBits ^= 1 << 1;
         reload();
       },
       {frmOwner::LotMap}},
      {"the grave table changed behind the window's back",
       [&] {
         core::Tables().GrvGrid->SetText(edith, c.First, "Edie");
         reload();
       },
       {frmOwner::LotMap}},
      {"another lot", [&] {
         core::SetCurrentRcd(core::FindStrucRcd("102", "LOT"));
         reload();
       },
       {frmOwner::LotMap, frmOwner::BlockMap}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::map<frmOwner::MapIndex, QImage> before;
    std::map<frmOwner::MapIndex, qint64> keys;
    for (frmOwner::MapIndex m : kMaps) {
      before[m] = ShownMap(*w, m);
      keys[m] = MapLabel(*w, m)->pixmap().cacheKey();
    }
    k.change();
    for (frmOwner::MapIndex m : kMaps) {
      SCOPED_TRACE(m);
      const QImage shown = ShownMap(*w, m);
      EXPECT_EQ(shown, FreshMap(*w, m));
      const bool changes =
          std::find(k.changed.begin(), k.changed.end(), m) != k.changed.end();
      EXPECT_EQ(shown != before[m], changes);
      // A picture that did not change is not handed to its label again.
      if (!changes) {
        EXPECT_EQ(MapLabel(*w, m)->pixmap().cacheKey(), keys[m]);
      }
    }
  }
}

}  // namespace
