// The sort window: a level box per shown column of the select table, the
// levels written to header row 6, and the main window's sort after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "core/database.h"
#include "core/filehelpers.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/sortrows.h"
#include "core/startup_state.h"
#include "mainwindow/frm1.h"
#include "mainwindow/frmsort.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/scripted_prompts.h"
#include "platform/text.h"
#include "support/select_table_fixture.h"
#include "windowkit/notices.h"
#include "windows/sample_window_fixture.h"

namespace {

using core::Tables;
using select_table_test::SelectTableTest;

// Key presses as the user types them, delivered to the widget.
void Type(QWidget* w, Qt::Key key, const QString& text = QString()) {
  // The press and the release both carry the text, so a line edit receives the character exactly
  // as if it had been typed.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}

// Adds padded and marked-up headings to the last-name column and copies the whole grid into the
// report table before each test.
class SortWindowTest : public SelectTableTest {
 protected:
  void SetUp() override {
    SelectTableTest::SetUp();
    // Rows 3 and 4 of the column become its label, so the padding and the bold tags test trimming
    // and plain-text display in the first test.
    grv->SetText(3, Tables().GrvCols.Last, " Family ");
    grv->SetText(4, Tables().GrvCols.Last, "<b>Name</b>");
    core::CopyGridTable(*grv, Report(), "ALL", 0);
  }
  std::vector<std::string> Levels() {
    std::vector<std::string> out;
    // Row 6 of each column from 2 onwards holds that column's sort level.
    for (int32_t c = 2; c < Report().Cols(); ++c) out.push_back(Report().Text(6, c));
    return out;
  }
  // The row of a column, 0 when it has none.
  int RowOf(const frmSort& f, int32_t col) {
    // Slot 0 of the window's vectors is never used, so the scan starts at 1, and 0 can mean that
    // the column has no box.
    for (size_t n = 1; n < f.RowColumns.size(); ++n)
      if (f.RowColumns[n] == col) return int(n);
    return 0;
  }
};

TEST_F(SortWindowTest, ARowPerShownColumnAndSortWritesTheLevels) {
  const auto& c = Tables().GrvCols;
  // GrvOid is hidden, so it gets no box, but the sort still has to leave its level of 1 in place.
  Report().SetText(6, c.GrvOid, "1");  // a hidden column keeps its level
  frmSort f;
  f.show();
  int shown = 0;
  // Only columns with a width above 0 get a box, and txtitem also holds the unused slot 0, which
  // is why 1 is subtracted.
  for (int32_t col = 2; col < Report().Cols(); ++col) shown += Report().ColWidth(col) > 0;
  ASSERT_EQ(int(f.txtitem.size()) - 1, shown);
  EXPECT_EQ(RowOf(f, c.GrvOid), 0);
  const int last = RowOf(f, c.Last), first = RowOf(f, c.First);
  ASSERT_GT(last, 0);
  EXPECT_EQ(f.lblitem[last]->text(), "Family <b>Name</b> Last ");
  EXPECT_EQ(f.lblitem[last]->textFormat(), Qt::PlainText);
  // A column with no level starts with a single space, not an empty box.
  EXPECT_EQ(f.txtitem[last]->text(), " ");

  f.txtitem[last]->setText("1");
  // The padded " 2d " is stored trimmed, as "2d".
  f.txtitem[first]->setText(" 2d ");
  // Back from the help window or a message box: the typed levels stay.
  f.hide();
  f.show();
  EXPECT_EQ(f.txtitem[last]->text(), "1");
  // The two old entries must be cleared: after the sort only {""} is left and SortRequested is
  // "YES".
  core::SelectTable().SortCols = {"", "4"};
  f.cmdSort_Click();
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_EQ(Report().Text(6, c.Last), "1");
  EXPECT_EQ(Report().Text(6, c.First), "2d");
  EXPECT_EQ(Report().Text(6, c.Lot), "");  // a blank box clears its level
  EXPECT_EQ(Report().Text(6, c.GrvOid), "1");
  EXPECT_EQ(core::SelectTable().SortCols, std::vector<std::string>{""});
  EXPECT_EQ(core::SelectTable().SortRequested, "YES");
}

// Escape rejects the window, so the 5 typed in the first box never reaches row 6, and
// SortRequested keeps its "NO".
TEST_F(SortWindowTest, CancelAndEscapeChangeNothing) {
  Report().SetText(6, Tables().GrvCols.Last, "3");
  const auto before = Levels();
  core::SelectTable().SortRequested = "NO";
  frmSort f;
  f.show();
  f.txtitem[1]->setText("5");
  Type(&f, Qt::Key_Escape);
  EXPECT_EQ(f.result(), QDialog::Rejected);
  EXPECT_EQ(Levels(), before);
  EXPECT_EQ(core::SelectTable().SortRequested, "NO");
}

TEST_F(SortWindowTest, TakeAllRecordsShowsRowsASelectionHid) {
  // Zero heights hide rows 8 and 10, as a selection would; with "take all records" checked the
  // sort shows them again, so the shown count matches grv.
  Report().RowHeight(8) = 0;
  Report().RowHeight(10) = 0;
  frmSort f;
  f.show();
  f.chkSortAll->setChecked(true);
  f.txtitem[RowOf(f, Tables().GrvCols.First)]->setText("1D");
  f.cmdSort_Click();
  EXPECT_EQ(core::CountShownRows(Report()), core::CountShownRows(*grv));
  EXPECT_EQ(Report().Text(6, Tables().GrvCols.First), "1D");
}

// The main window's "&Sort..." on a copy of the sample: 1 on the last name,
// 2 on the first name, typed into the window.
class SortCommandTest : public window_test::SampleWindowTest {
 protected:
  void SetUp() override {
    SampleWindowTest::SetUp();
    // After a fatal failure the sample is not opened, so the test body fails without touching a
    // broken fixture.
    if (HasFatalFailure()) return;
    OpenSample();
  }
};

TEST_F(SortCommandTest, LevelsTypedOnTheNameBoxesSortTheSampleByName) {
  const auto& c = core::Tables().GrvCols;
  const core::TableGrid& rg = core::SelectTable().ReportGrid;
  // Whether the live rows are in last-name, first-name order; counts them.
  int data = 0;
  // Pairs of upper-cased, trimmed last and first names are compared in order; the empty starting
  // pair sorts before any name, and each call resets data to 0.
  auto inNameOrder = [&] {
    data = 0;
    bool ordered = true;
    std::pair<std::string, std::string> previous;
    for (int32_t r = core::kFirstRecordRow; r < rg.Rows(); ++r) {
      // Only rows of kind "D" count; any other row is skipped, whatever it holds.
      if (core::GetRowKind(rg, r) != "D") continue;
      ++data;
      std::pair<std::string, std::string> name{platform::UpperCase(platform::Trim(rg.Text(r, c.Last))),
                                               platform::UpperCase(platform::Trim(rg.Text(r, c.First)))};
      ordered = ordered && previous <= name;
      previous = std::move(name);
    }
    return ordered;
  };
  // The sample must start out of order, so the later check shows that the sort put it in order.
  ASSERT_FALSE(inNameOrder());
  bool typed = false;
  // trigger() does not return until the sort window closes, so the window is filled in from a zero
  // timer that fires inside its modal loop.
  QTimer::singleShot(0, [&] {
    auto* f = qobject_cast<frmSort*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    for (size_t n = 1; n < f->RowColumns.size(); ++n) {
      if (f->RowColumns[n] != c.Last && f->RowColumns[n] != c.First) continue;
      f->txtitem[n]->setFocus();
      // Selecting first makes the typed digit replace the single space the box starts with,
      // leaving "1" or "2" and not " 1".
      f->txtitem[n]->selectAll();
      const bool last = f->RowColumns[n] == c.Last;
      Type(f->txtitem[n], last ? Qt::Key_1 : Qt::Key_2, last ? "1" : "2");
    }
    typed = true;
    f->cmdSort->click();
  });
  window->mnuSortIt->trigger();  // "&Sort..."
  EXPECT_TRUE(typed);
  EXPECT_TRUE(window->isEnabled());
  // Pending events run first, so activation and focus have gone back to the main window before
  // they are checked.
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), window.get());
  QWidget* focus = QApplication::focusWidget();
  EXPECT_TRUE(focus && (focus == window.get() || window->isAncestorOf(focus)));
  // Any dlgIntlzng the sort opened must be hidden again by the time it ends.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<dlgIntlzng*>(w)) {
      EXPECT_FALSE(w->isVisible());
    }

  EXPECT_TRUE(inNameOrder());
  EXPECT_GT(data, 10);
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
