// The main window's line count ("SELECT REPORT       LINES= n") and the
// select table's rows after the edits that change them: a delete in the lot
// window, an undo from either window, a table or a comma file opened into
// the select table.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <functional>

#include "core/options_state.h"
#include "core/recordedits.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/tables_state.h"
#include "lots/frmOwner.h"
#include "lots/frmUpdate.h"
#include "mainwindow/logic/devtools.h"
#include "platform/files.h"
#include "platform/flexgrid.h"
#include "sample_window_fixture.h"

namespace {

namespace pf = platform::files;
using platform::MsgResult;
using platform::PromptKind;

class SelectTableLines : public window_test::OpenedSampleTest {
 protected:
  void SetUp() override {
    OpenedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    window->SetDevMode(-1);
  }
  static std::string Lines(int32_t n) { return "SELECT REPORT       LINES= " + std::to_string(n); }
  std::string Caption() const { return window->lblreport->text().toStdString(); }
  static core::TableGrid& Report() { return core::SelectTable().ReportGrid; }
  static int32_t Shown() { return core::CountShownRows(Report()); }
  // The select table's row showing the record, 0 for none.
  static int32_t ReportRowOf(int32_t record) {
    const core::TableGrid& g = Report();
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r)
      if (core::GetRowKind(g, r) == "D" && g.RowHeight(r) > 0 && g.Text(r, 1) == std::to_string(record)) return r;
    return 0;
  }
  // Runs open, which shows the record form, and presses its Delete;
  // whether the form came.
  static bool DeletedInRecordForm(const std::function<void()>& open) {
    bool deleted = false;
    QTimer::singleShot(0, [&] {
      auto* f = qobject_cast<frmUpdate*>(QApplication::activeModalWidget());
      if (!f) return;
      deleted = true;
      f->cmdDelete->click();
      if (f->isVisible()) f->cmdCancel_Click();
    });
    open();
    return deleted;
  }
  // Deletes the first record row of a grid of the lot window through the
  // record form; the record number it had.
  int32_t DeleteFirstRow(frmOwner& w, lots::LotGrid which) {
    core::TableGrid& grid = w.GridOf(which);
    grid.Row = core::kFirstRecordRow;
    grid.Col = 2;
    core::ShowGridChanges(grid);
    const int32_t record = std::stoi(grid.Text(core::kFirstRecordRow, 1));
    EXPECT_TRUE(DeletedInRecordForm([&] { w.EditLotRow(which, ""); }));
    return record;
  }
  // A burial taken back by Undo: counted again, under a new number, in the
  // row of the select table it had.
  void ExpectTakenBack(int32_t before, int32_t place, int32_t record, const std::string& last) {
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(Caption(), Lines(before));
    const int32_t restored = std::stoi(Report().Text(place, 1));
    EXPECT_NE(restored, record);
    EXPECT_EQ(ReportRowOf(restored), place);
    EXPECT_EQ(Report().Text(place, core::Tables().GrvCols.Last), last);
    EXPECT_TRUE(prompts->AllAnswered());
  }
};

// A burial deleted in the lot window leaves the count one lower when the
// window closes; the main window's Undo brings the row back at its place
// and the count with it.
TEST_F(SelectTableLines, ADeleteAndItsUndoAreCounted) {
  const int32_t before = Shown();
  ASSERT_GT(before, 2);
  ASSERT_EQ(Caption(), Lines(before));
  frmOwner* w = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(w, nullptr);
  const int32_t place = ReportRowOf(std::stoi(w->GridOf(lots::LotGrid::Burial).Text(core::kFirstRecordRow, 1)));
  ASSERT_GT(place, 0);
  const int32_t record = DeleteFirstRow(*w, lots::LotGrid::Burial);
  const std::string last = Report().Text(place, core::Tables().GrvCols.Last);
  lots::CloseLotWindow();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ReportRowOf(record), 0);
  EXPECT_EQ(Shown(), before - 1);
  EXPECT_EQ(Caption(), Lines(before - 1));

  mainwindow::DoUndo();
  ExpectTakenBack(before, place, record, last);
}

// The clerk's way: the delete and its Undo both in the lot window, which
// then closes. The select table's row still showed the deleted record when
// the undo came; the record is back at that row, counted once, not added at
// the table's end.
TEST_F(SelectTableLines, ADeleteUndoneInTheLotWindowStaysAtItsPlace) {
  const int32_t before = Shown();
  frmOwner* w = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(w, nullptr);
  const int32_t place = ReportRowOf(std::stoi(w->GridOf(lots::LotGrid::Burial).Text(core::kFirstRecordRow, 1)));
  ASSERT_GT(place, 0);
  const std::string last = Report().Text(place, core::Tables().GrvCols.Last);
  const int32_t record = DeleteFirstRow(*w, lots::LotGrid::Burial);
  ASSERT_TRUE(w->mnuUndo->isEnabled());
  w->mnuUndo->trigger();
  lots::CloseLotWindow();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ExpectTakenBack(before, place, record, last);
}

// The select table showing the owner table (developer mode): an owner
// deleted through the record form from the select table and taken back by
// Undo is shown again at its place, and the count is the owner table's.
TEST_F(SelectTableLines, AnOwnerTakenBackIsShownAtItsPlace) {
  core::TableGrid& table = *core::Tables().OwnersGrid;
  const int32_t first = table.Rows();
  core::AppendRows(table, "2");
  for (int32_t r = first; r < table.Rows(); ++r) {
    core::CopyRecord(table, core::kFirstRecordRow, table, r);
    table.SetText(r, 1, std::to_string(r));
    table.SetText(r, 3, r == first ? "Ames" : "Bond");
  }
  prompts->ExpectInput("Enter table", std::string("owners"));
  mainwindow::OpenExistingTable();
  ASSERT_EQ(core::GetTableName(Report()), "owners");
  // The sample's owner table has no record but its free row.
  core::RefreshReportRows();
  window->RefreshMainWindow();
  const int32_t owners = Shown();
  ASSERT_EQ(owners, 2);
  EXPECT_EQ(Caption(), Lines(owners));

  const int32_t place = first;  // Ames, with Bond after it
  const int32_t record = std::stoi(Report().Text(place, 1));
  const std::string cells = Report().Text(place, 2) + "|" + Report().Text(place, 3);
  ASSERT_TRUE(DeletedInRecordForm([&] { core::EditRecord(Report(), place); }));
  window->RefreshMainWindow();
  EXPECT_EQ(ReportRowOf(record), 0);
  EXPECT_EQ(Caption(), Lines(owners - 1));

  mainwindow::DoUndo();
  EXPECT_EQ(Shown(), owners);
  EXPECT_EQ(Caption(), Lines(owners));
  const int32_t restored = std::stoi(Report().Text(place, 1));
  EXPECT_NE(restored, record);
  EXPECT_EQ(ReportRowOf(restored), place);
  EXPECT_EQ(Report().Text(place, 2) + "|" + Report().Text(place, 3), cells);
  EXPECT_TRUE(prompts->AllAnswered());
}

// While a comma file opened for the import is shown and its mask is asked
// for, the count is the file's rows; after the refusal, the grave table's.
TEST_F(SelectTableLines, AFileOpenedIntoTheSelectTableIsCounted) {
  const int32_t graves = Shown();
  const std::string csv = root + "/three.csv";
  ASSERT_EQ(pf::AtomicReplace(csv, "Ann,Lee,101,1\r\nBo,Lee,101,2\r\nCy,Lee,102,1\r\n"), 0);
  struct Peeking : platform::ScriptedPrompts {
    std::function<void()> onInput;
    std::optional<std::string> Input(const std::string& prompt, const std::string& caption,
                                     const std::string& defaultText) override {
      if (onInput) onInput();
      return ScriptedPrompts::Input(prompt, caption, defaultText);
    }
  };
  auto owned = std::make_unique<Peeking>();
  Peeking& peeking = *owned;
  std::string whileAsked;
  peeking.onInput = [&] { whileAsked = Caption(); };
  peeking.Expect(PromptKind::OpenFile, "", csv)
      .ExpectInput("MOVE TO COLS:", std::string(""))
      .ExpectMessage("No mask was given.", MsgResult::OK);
  std::unique_ptr<platform::PromptHandler> previous = platform::SetPromptHandler(std::move(owned));
  window->findChild<QAction*>("mnuImportGrid")->trigger();
  const bool answered = peeking.AllAnswered();
  platform::SetPromptHandler(std::move(previous));
  EXPECT_TRUE(answered);
  EXPECT_EQ(whileAsked, Lines(3));
  EXPECT_EQ(Caption(), Lines(graves));
}

// A veteran code such as "VNM" stands whole in the select table and in
// the lot window's burial grid at every font size: the column holds the
// text and the cell's margins on both sides.
TEST_F(SelectTableLines, CodeColumnsShowTheirCodesWhole) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  ASSERT_GT(c.Vet, 0);
  const auto room = [](const QTableView& view, int col, const char* text) {
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return view.columnWidth(col) - 2 * margin - QFontMetrics(view.font()).horizontalAdvance(text);
  };
  for (double size : {7.0, 9.0, 13.0}) {
    core::Options().ReportFontSize = size;
    core::ApplyReportFontSize();
    window->RefreshMainWindow();
    for (const char* code : {"VNM", "WW2", "KOR"}) EXPECT_GE(room(*window->msfReport, c.Vet, code), 0) << size;
  }
  frmOwner* w = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(w, nullptr);
  for (double size : {8.0, 10.0, 14.0}) {
    w->SetLotFontSize(size);
    for (const char* code : {"VNM", "WW2"}) EXPECT_GE(room(*w->msfGraves, c.Vet, code), 0) << size;
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
