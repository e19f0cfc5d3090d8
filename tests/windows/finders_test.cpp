// The find dialogs on a copy of the sample cemetery under the main window:
// the find window (finds, selections, the lot context), the quick name
// find, the comment search and the error-check options.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/corewindows.h"
#include "core/database.h"
#include "core/filehelpers.h"
#include "core/find_state.h"
#include "core/findengine.h"
#include "core/options_state.h"
#include "core/recordchecks_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "finddialogs/frmerrcheck.h"
#include "finddialogs/frmfinder.h"
#include "finddialogs/frmnamefind.h"
#include "finddialogs/frmsrchcmts.h"
#include "finddialogs/logic/finders.h"
#include "mainwindow/frm1.h"
#include "mainwindow/reportmenu.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/help.h"
#include "platform/scripted_prompts.h"
#include "platform/text.h"
#include "platform/text_guard.h"
#include "windows/note_check.h"
#include "windows/sample_window_fixture.h"

namespace {

using core::Finds;
using core::Tables;
using platform::MsgResult;
using Hit = std::pair<int32_t, int32_t>;  // row, column

// Key presses as the user types them, delivered to the widget.
void Type(QWidget* w, const QString& text) {
  // Each character is sent as a key press and release with key code 0 and the character as text.
  // The widget takes it as typing, so its text-change handling runs as it would for a user.
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &release);
  }
}

// Only the press is sent. The dialogs react to Escape on the press.
void PressEscape(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// std::tie ties these members as references, so two requests compare field by field with ==. The
// cancel tests use this to prove nothing in StoredFind changed.
auto Fields(const core::FindRequest& r) {
  return std::tie(r.Grid, r.LotIndex, r.MemberLink, r.Row, r.Col, r.NeedMatches, r.State, r.Mode, r.CommentSearch,
                  r.SearchPos, r.RowsFound, r.SelectionMade, r.MatchOp, r.NextLot);
}

class FindersTest : public window_test::SampleWindowTest {
 protected:
  // After a fatal failure in the base SetUp nothing more is built. Opening the sample must raise
  // no prompt, and the report window reads the main window's layout controls through the lambda
  // whenever it needs them.
  void SetUp() override {
    SampleWindowTest::SetUp();
    if (HasFatalFailure()) return;
    core::StartUpValues().HelpFile = platform::DefaultHelpFolder();
    OpenSample();
    ASSERT_TRUE(prompts->AllAnswered());
    report = std::make_unique<mainwindow::MainReportWindow>([this] { return window->LayoutControls(); }, nullptr);
    Finds().FindContext = "Frm1";
  }
  // Help is closed first, and the report before the base TearDown, because the report's lambda
  // captures the window the base tears down.
  void TearDown() override {
    platform::CloseHelp();
    report.reset();
    SampleWindowTest::TearDown();
  }

  core::TableGrid& Report() { return core::SelectTable().ReportGrid; }
  std::string Cell(const core::TableGrid& g, int32_t row, int32_t col) {
    return platform::Trim(g.Text(row, col));
  }
  std::string Name(const core::TableGrid& g, int32_t row) {
    const auto& c = Tables().GrvCols;
    return Cell(g, row, c.First) + " " + Cell(g, row, c.Last);
  }
  int32_t Lot(const std::string& id) { return core::FindStrucRcd(id, "lot"); }
  bool Shown(int32_t row) { return Report().RowHeight(row) > 0; }

  // Find Next until the search says nothing more was found: every hit.
  std::vector<Hit> FindNextToTheEnd() {
    std::vector<Hit> hits;
    prompts->ExpectMessage("No more records found.", MsgResult::OK);
    core::FindRequest& f = Finds().StoredFind;
    while (hits.size() < 1000 && finddialogs::FndNext(*report, f)) hits.emplace_back(f.Row, f.Col);
    EXPECT_TRUE(prompts->AllAnswered());
    return hits;
  }

  // One use of the find window: text, operator and column item, then a button.
  void UseFinder(const std::string& text, int op, QPushButton* frmFinder::*button, int columnItem = 0) {
    // The dialog is never shown. Form_Activate fills its lists, and column item 0 is "All
    // Columns". The clicked button must close it.
    frmFinder f;
    f.Form_Activate();
    f.cboFind->setEditText(QString::fromStdString(text));
    f.cboMatchOpts->setCurrentIndex(op);
    f.cboColumns->setCurrentIndex(columnItem);
    (f.*button)->click();
    EXPECT_FALSE(f.isVisible());
  }
  // ColumnMap turns combo items into grid columns, and this is its inverse. A column missing from
  // the list gives -1.
  int ColumnItem(const frmFinder& f, int32_t col) {
    for (size_t n = 0; n < f.ColumnMap.size(); ++n)
      if (f.ColumnMap[n] == col) return int(n);
    return -1;
  }

  std::unique_ptr<mainwindow::MainReportWindow> report;
};

// trigger blocks inside the modal find window, so the single-shot timer runs the user's part from
// within that loop. The window's title carries the cemetery name, and it opens with nine match
// options and no list item chosen.
TEST_F(FindersTest, FindCommandShowsTheFirstHartwellWithItsLotAndF3StepsOn) {
  core::Options().CemeteryName = "Hill";
  bool typed = false;
  QTimer::singleShot(0, [&] {
    auto* f = qobject_cast<frmFinder*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Hill Find");
    EXPECT_TRUE(f->frmSelOpts->isVisible());
    EXPECT_EQ(f->cboColumns->currentText(), "All Columns");
    EXPECT_EQ(f->cboMatchOpts->count(), 9);
    EXPECT_EQ(f->cboFind->currentIndex(), -1);
    f->cboFind->setFocus();
    Type(f->cboFind->lineEdit(), "hart");
    f->cboMatchOpts->setCurrentIndex(f->cboMatchOpts->findText("Left side"));
    typed = true;
    // Enter in the text box is the default button's.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(f->cboFind->lineEdit(), &enter);
    if (f->isVisible()) ADD_FAILURE() << "Enter did not find";
    if (f->isVisible()) f->cmdFindNext->click();
  });
  window->mnuFindIt->trigger();  // "&Find..."
  ASSERT_TRUE(typed);
  const auto& c = Tables().GrvCols;
  // This is a copy, so later F3 presses cannot change what the first find showed.
  const core::HiliteInfo hl = core::SelectTable().HiliteState;
  EXPECT_EQ(Cell(Report(), hl.row, c.Last), "Hartwell");
  EXPECT_EQ(hl.col, c.Last);
  EXPECT_EQ(core::StructureModel().CurLot, Lot("101"));
  // "Left side" is stored as match option 3, and the typed text is kept for the next opening.
  EXPECT_EQ(Finds().LastFindText, "hart");
  EXPECT_EQ(Finds().StoredFind.MatchOp, 3);

  // F3 ("Find &Next"): the other five Hartwells, one cell at a time, then the end.
  std::vector<Hit> hits;
  core::FindRequest& f = Finds().StoredFind;
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  // Each F3 press records one hit until the state turns kFindFinished. The last press, which ends
  // the search, records nothing and raises the one expected message.
  for (int n = 0; n < 100 && f.State != core::kFindFinished; ++n) {
    window->mnuFindNext->trigger();
    if (f.State != core::kFindFinished) hits.emplace_back(f.Row, f.Col);
  }
  EXPECT_TRUE(prompts->AllAnswered());
  // Five more hits, each a Hartwell below the first, make six.
  ASSERT_EQ(hits.size(), 5u);
  for (const Hit& h : hits) {
    EXPECT_EQ(Cell(Report(), h.first, c.Last), "Hartwell");
    EXPECT_GT(h.first, hl.row);
  }
}

// The expected list is built row by row, left to right. Only shown rows and columns with width
// from column 2 on count, and each cell must start with "WH" after upper-casing. Comparing whole
// vectors checks the find's order as well as its hits.
TEST_F(FindersTest, LeftSideOverAllColumnsHitsEveryShownCellThatStartsWithTheText) {
  UseFinder("wh", 3, &frmFinder::cmdFindNext);
  const std::vector<Hit> hits = FindNextToTheEnd();
  std::vector<Hit> expected;
  for (int32_t r = core::kFirstRecordRow; r < Report().Rows(); ++r)
    for (int32_t col = 2; col < Report().Cols(); ++col)
      if (Shown(r) && Report().ColWidth(col) > 0 &&
          platform::UpperCase(Cell(Report(), r, col)).rfind("WH", 0) == 0)
        expected.emplace_back(r, col);
  EXPECT_EQ(hits, expected);
  // Arthur Whitcomb's funeral home is Whitcomb Chapel: two hits in his row.
  const auto& c = Tables().GrvCols;
  int32_t arthur = 0;
  for (int32_t r = core::kFirstRecordRow; r < Report().Rows(); ++r)
    if (Name(Report(), r) == "Arthur Whitcomb") arthur = r;
  ASSERT_GT(arthur, 0);
  // With "Whitcomb" in both his last-name and funeral-home cells, his row gives exactly one hit
  // per cell.
  EXPECT_EQ(std::count(hits.begin(), hits.end(), Hit(arthur, c.Last)), 1);
  EXPECT_EQ(std::count(hits.begin(), hits.end(), Hit(arthur, c.Fun)), 1);
}

// The sample's grave column holds "ALL", "A", "B" and "A-C" beside numbers:
// a name typed for every column exactly finds only rows that hold the name,
// and "ALL" typed for the grave column finds the owner of all lot 102.
TEST_F(FindersTest, ExactNameOverAllColumnsPassesTextGraveIdsAndAllFindsItsOwner) {
  // Option 1 is the exact match. Every hit's cell equals "VANCE" ignoring case, and none falls in
  // the grave column.
  const auto& c = Tables().GrvCols;
  UseFinder("vance", 1, &frmFinder::cmdFindNext);
  const std::vector<Hit> hits = FindNextToTheEnd();
  ASSERT_FALSE(hits.empty());
  for (const Hit& h : hits) {
    EXPECT_EQ(platform::UpperCase(Cell(Report(), h.first, h.second)), "VANCE") << Name(Report(), h.first);
    EXPECT_NE(h.second, c.Grave);
  }

  // This probe dialog is only opened to learn which combo item holds the grave column.
  frmFinder probe;
  probe.Form_Activate();
  UseFinder("ALL", 1, &frmFinder::cmdFindNext, ColumnItem(probe, c.Grave));
  const std::vector<Hit> all = FindNextToTheEnd();
  // The owners of all lot 102 and of all lot 108, nothing else.
  std::vector<std::string> owners;
  for (const Hit& h : all) {
    EXPECT_EQ(Cell(Report(), h.first, c.Grave), "ALL");
    owners.push_back(Cell(Report(), h.first, c.Lot) + " " + Cell(Report(), h.first, c.Typ));
  }
  // Only lots 102 and 108 have "ALL" in the grave column, and their rows are type "O", in that
  // order.
  EXPECT_EQ(owners, (std::vector<std::string>{"102 O", "108 O"}));
}

// Worked examples follow. A picked "Empty" gives "@" and a picked "Not empty" gives "***" whatever
// the text. Typed empty text gives "@" for options 0, 3 and 4, but "" for exact (1). "ab" becomes
// "*ab*", "ab*", "*ab" or "ab" for options 0, 3, 4 and 7. Typed "Empty" with exact stays literal.
TEST(FinderPattern, TheOperatorAndTheListItemsMakeThePattern) {
  using finddialogs::FindItem;
  struct Case {
    std::string text;
    FindItem item;
    int op;
    std::string pattern;
  } cases[] = {{"", FindItem::Empty, 0, "@"},         {"x", FindItem::NotEmpty, 3, "***"},
               {"", FindItem::Typed, 0, "@"},         {"", FindItem::Typed, 3, "@"},
               {"", FindItem::Typed, 4, "@"},         {"", FindItem::Typed, 1, ""},
               {"ab", FindItem::Typed, 0, "*ab*"},    {"ab", FindItem::Typed, 3, "ab*"},
               {"ab", FindItem::Typed, 4, "*ab"},     {"ab", FindItem::Typed, 7, "ab"},
               {"Empty", FindItem::Typed, 1, "Empty"}};
  for (const Case& c : cases)
    EXPECT_EQ(finddialogs::FinderPattern(c.text, c.item, c.op), c.pattern) << c.text << " op " << c.op;
}

// A letter the code page lacks typed into the find box: the note beside the
// box hides no control and no caption of the find window (the Column combo
// box under the find box least of all).
TEST_F(FindersTest, TheFindBoxsNoteHidesNoControl) {
  // The typed letters are not all in the code page, so the box ends up holding replacements. The
  // note must start by listing them, and HiddenUnderNote returns "" when no control or caption
  // lies under the note.
  bool checked = false;
  QTimer::singleShot(0, [&] {
    auto* f = qobject_cast<frmFinder*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    f->cboFind->setFocus();
    Type(f->cboFind->lineEdit(), QString::fromUtf8("\xC5\x81\xC3\xB3" "d\xC5\xBA"));
    EXPECT_EQ(f->cboFind->currentText(), QString::fromUtf8("L\xC3\xB3" "dz"));
    EXPECT_TRUE(platform::NoteShown(f).startsWith(QString::fromUtf8("\xC5\x81 became L, \xC5\xBA became z:")))
        << platform::NoteShown(f).toStdString();
    EXPECT_EQ(note_check::HiddenUnderNote(f), "");
    checked = true;
    // Cancelling closes the modal window so the trigger below returns.
    f->cmdCancel_Click();
  });
  window->mnuFindIt->trigger();
  EXPECT_TRUE(checked);
  EXPECT_TRUE(prompts->AllAnswered());
}

// Item 0 chosen with its activated signal emitted counts as the list's "Empty". The memo column's
// pattern becomes "@", and no find text is kept.
TEST_F(FindersTest, AListItemCountsOnlyWhenPickedAndEmptyPatternsFindNothing) {
  const auto& c = Tables().GrvCols;
  {
    frmFinder f;
    f.Form_Activate();
    f.cboFind->setCurrentIndex(0);
    emit f.cboFind->activated(0);  // "Empty" picked from the list
    f.cboColumns->setCurrentIndex(ColumnItem(f, c.Memo));
    f.cmdFindNext->click();
    EXPECT_EQ(Tables().FindPatterns[c.Memo], "@");
    EXPECT_EQ(Finds().LastFindText, "");
  }
  {
    frmFinder f;
    f.Form_Activate();
    f.cboFind->setCurrentIndex(1);
    // Item 1 is picked and then its text is cleared and typed over. The typed word is treated as
    // plain text, getting the "*Empty*" shape that option 0 gives, and is kept as the last find
    // text.
    emit f.cboFind->activated(1);  // "Not empty", then typed over
    f.cboFind->lineEdit()->clear();
    Type(f.cboFind->lineEdit(), "Empty");
    f.cboColumns->setCurrentIndex(ColumnItem(f, c.Memo));
    f.cmdFindNext->click();
    EXPECT_EQ(Tables().FindPatterns[c.Memo], "*Empty*");
    EXPECT_EQ(Finds().LastFindText, "Empty");
  }
  // An empty text with "Exactly Equal" searches no column.
  UseFinder("  ", 1, &frmFinder::cmdFindNext);
  for (const std::string& p : Tables().FindPatterns) EXPECT_EQ(p, "");
  EXPECT_TRUE(FindNextToTheEnd().empty());
}

TEST_F(FindersTest, SelectionsNarrowStepByStepAndAFindAfterThemSearchesOnlyTheShownRows) {
  const auto& c = Tables().GrvCols;
  const int32_t all = core::CountShownRows(Report());
  std::vector<int32_t> counts;
  // After each button, RowsFound must equal the rows left shown and the label's line count. The
  // main window's next step, FndNext, must land on a shown row.
  auto select = [&](const std::string& text, int op, QPushButton* frmFinder::*button, int32_t col = 0) {
    frmFinder f;
    f.Form_Activate();
    f.cboFind->setEditText(QString::fromStdString(text));
    f.cboMatchOpts->setCurrentIndex(op);
    f.cboColumns->setCurrentIndex(col ? ColumnItem(f, col) : 0);
    (f.*button)->click();
    counts.push_back(Finds().StoredFind.RowsFound);
    EXPECT_EQ(core::CountShownRows(Report()), counts.back());
    EXPECT_EQ(window->lblreport->text().toStdString(), "SELECT REPORT       LINES= " + std::to_string(counts.back()));
    // What the main window runs next: the first shown hit.
    ASSERT_TRUE(finddialogs::FndNext(*report, Finds().StoredFind));
    EXPECT_TRUE(Shown(Finds().StoredFind.Row));
  };
  select("hart", 3, &frmFinder::cmdSelAll);
  select("sam", 3, &frmFinder::cmdBuildSel);
  select("B", 1, &frmFinder::cmdBuildSel, c.Typ);
  // "hart" on the left side selects 6 rows. Building on them with "sam" leaves 2, and "B" exactly
  // in the type column leaves 1. Each build works from the current rows, which sets
  // SelectFromCurrent.
  EXPECT_EQ(counts, (std::vector<int32_t>{6, 2, 1}));
  EXPECT_TRUE(finddialogs::Finders().SelectFromCurrent);

  // After a narrowing a find does not refill the table: one Hartwell only.
  UseFinder("Hartwell", 1, &frmFinder::cmdFindNext);
  std::vector<Hit> hits = FindNextToTheEnd();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(Name(Report(), hits[0].first), "Samuel Hartwell");
  EXPECT_EQ(core::CountShownRows(Report()), 1);

  // "Select from whole database" starts again from every row.
  select("o", 0, &frmFinder::cmdSelAll, c.Typ);
  EXPECT_FALSE(finddialogs::Finders().SelectFromCurrent);
  EXPECT_GT(counts.back(), 1);
  UseFinder("hart", 3, &frmFinder::cmdFindNext);
  EXPECT_EQ(core::CountShownRows(Report()), all);
  EXPECT_EQ(FindNextToTheEnd().size(), 6u);
}

// The modal find window is driven from the timer because RunFindCommand blocks on it. Selecting
// "zzzz" finds nothing, the command returns false and everything is hidden.
TEST_F(FindersTest, ASelectionOfNothingSaysSoAndTheFindAfterItDoesNothing) {
  prompts->ExpectMessage("--- NO RECORDS FOUND ---", MsgResult::OK);
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* f = qobject_cast<frmFinder*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    f->cboFind->setEditText("zzzz");
    shown = true;
    f->cmdSelAll->click();
  });
  EXPECT_FALSE(finddialogs::RunFindCommand(window.get(), *report));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(prompts->AllAnswered());  // the one message, no "No more records found."
  EXPECT_EQ(core::CountShownRows(Report()), 0);
  EXPECT_EQ(Finds().StoredFind.RowsFound, 0);
  EXPECT_EQ(window->lblreport->text(), "SELECT REPORT       LINES= 0");
}

TEST_F(FindersTest, TheLotContextAppliesTheGraveTableColumnsAndLeavesTheSelectTableAlone) {
  // A developer view of the option table in the select table.
  core::CopyGridTable(*Tables().ConfigGrid, Report(), "ALL", 0);
  std::vector<int32_t> heights;
  for (int32_t r = 0; r < Report().Rows(); ++r) heights.push_back(Report().RowHeight(r));
  const auto& c = Tables().GrvCols;
  // In the lot context the selection options are hidden. The column list is item 0 followed by the
  // grave table's finder columns, whatever the select table shows.
  Finds().FindContext = "Lot";
  {
    frmFinder f;
    f.show();
    EXPECT_FALSE(f.frmSelOpts->isVisible());
    std::vector<int32_t> expected{0};
    for (const auto& item : finddialogs::FinderColumns(*Tables().GrvGrid)) expected.push_back(item.Col);
    EXPECT_EQ(f.ColumnMap, expected);
    const int last = ColumnItem(f, c.Last);
    ASSERT_GT(last, 0);
    EXPECT_EQ(f.cboColumns->itemText(last), "Last ");
    f.cboFind->setEditText("hart");
    f.cboMatchOpts->setCurrentIndex(3);
    f.cboColumns->setCurrentIndex(last);
    f.cmdFindNext->click();
  }
  // The find targets the grave table with "hart*" in the last-name column. FindNextInLots then
  // finds a Hartwell in lot 101.
  core::FindRequest& stored = Finds().StoredFind;
  EXPECT_EQ(stored.Grid, Tables().GrvGrid);
  EXPECT_EQ(Tables().FindPatterns[c.Last], "hart*");
  ASSERT_TRUE(core::FindNextInLots(stored));
  EXPECT_EQ(Cell(*Tables().GrvGrid, stored.Row, c.Last), "Hartwell");
  EXPECT_EQ(stored.LotIndex, Lot("101"));
  // The select table keeps its table name and every row height.
  EXPECT_EQ(core::GetTableName(Report()), core::GetTableName(*Tables().ConfigGrid));
  for (int32_t r = 0; r < Report().Rows(); ++r) EXPECT_EQ(Report().RowHeight(r), heights[r]) << r;
}

// Row 6 holds sort levels in the select table and the grave table. Opening the find window clears
// both, along with the last comment search text.
TEST_F(FindersTest, OpeningClearsTheSortLevelsAndTheLastCommentSearch) {
  const auto& c = Tables().GrvCols;
  Report().SetText(6, c.Last, "1");
  Tables().GrvGrid->SetText(6, c.First, "2D");
  Finds().CommentSearchText = "oak";
  frmFinder f;
  f.Form_Activate();
  EXPECT_EQ(Report().Text(6, c.Last), "");
  EXPECT_EQ(Tables().GrvGrid->Text(6, c.First), "");
  EXPECT_EQ(Finds().CommentSearchText, "");
  // A select table whose table grid is gone: its own levels only.
  Report().SetText(0, 0, "Fxxxxxgone");
  Report().SetText(6, c.Last, "1");
  frmFinder again;
  again.Form_Activate();
  EXPECT_EQ(Report().Text(6, c.Last), "");
}

TEST_F(FindersTest, TypedTextSurvivesHelpAndClosingWithoutFindStoresNothing) {
  Finds().LastFindText = "last time";
  Finds().StoredFind.State = core::kFindFinished;
  const core::FindRequest before = Finds().StoredFind;
  // Each pass closes the window a different way. It opens showing the last find text, and after
  // help, reactivation and hide/show it still holds the typed "x". The result is "Cancel"
  // throughout.
  for (const char* how : {"escape", "close box", "Cancel"}) {
    frmFinder f;
    f.show();
    EXPECT_EQ(f.cboFind->currentText(), "last time") << how;
    f.cboFind->setEditText("x");
    f.cmdHelp->click();
    EXPECT_TRUE(platform::HelpIsOpen());
    // Help opens at the context the find window passes. Closing the window must close help as
    // well.
    EXPECT_EQ(platform::CurrentHelpContext(), 5400);
    // Back from the help window: the dialog is activated again.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&f, &activate);
    f.hide();
    f.show();
    EXPECT_EQ(f.cboFind->currentText(), "x") << how;
    EXPECT_EQ(Finds().FindResult, "Cancel");
    if (std::string(how) == "escape") PressEscape(&f);
    if (std::string(how) == "close box") f.close();
    if (std::string(how) == "Cancel") f.cmdCancel->click();
    EXPECT_FALSE(f.isVisible()) << how;
    EXPECT_EQ(Finds().FindResult, "Cancel") << how;
    EXPECT_FALSE(platform::HelpIsOpen()) << how;
    // No way of closing may touch the stored find. The last find text is set back before the next
    // way is tried.
    EXPECT_TRUE(Fields(Finds().StoredFind) == Fields(before)) << how;
    Finds().LastFindText = "last time";
  }
  // The main window's command starts no search after a cancel.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(finddialogs::RunFindCommand(window.get(), *report));
  EXPECT_TRUE(prompts->AllAnswered());
}

// "hart" as a prefix finds all six Hartwells in report order. Exact "Hartwell" with first name
// "sam" finds both Samuels. Exact "Hartwel" finds none. NeedMatches is 2 with a first name and 1
// without, and the match option is 3 either way.
TEST_F(FindersTest, QuickNameFindMatchesPrefixesOrExactNames) {
  struct Case {
    const char* last;
    bool lastExact;
    const char* first;
    std::vector<std::string> names;
  } cases[] = {
      {"hart", false, "", {"Samuel Hartwell", "Samuel Hartwell", "Edith Hartwell", "Thomas Hartwell", "Ruth Hartwell",
                           "Daniel Hartwell"}},
      {"Hartwell", true, "sam", {"Samuel Hartwell", "Samuel Hartwell"}},
      {"Hartwel", true, "", {}},
  };
  for (const Case& k : cases) {
    {
      frmNameFind q;
      q.Form_Activate();
      q.txtLname->setText(k.last);
      q.chkLname->setChecked(k.lastExact);
      q.txtFname->setText(k.first);
      q.cmdFind->click();
    }
    EXPECT_EQ(Finds().StoredFind.NeedMatches, *k.first ? 2 : 1);
    EXPECT_EQ(Finds().StoredFind.MatchOp, 3);
    // The first hit comes as the main window shows it; F3 the others.
    std::vector<std::string> names;
    for (const Hit& h : FindNextToTheEnd()) names.push_back(Name(Report(), h.first));
    EXPECT_EQ(names, k.names) << k.last;
  }
  // Opened again it shows the last names typed, without the "*".
  frmNameFind q;
  q.show();
  EXPECT_EQ(q.txtLname->text(), "Hartwel");
  EXPECT_EQ(q.txtFname->text(), "");
  q.txtFname->setText("sam");
  q.cmdFind->click();
  frmNameFind again;
  again.show();
  EXPECT_EQ(again.txtFname->text(), "sam");
  // A box that gets the focus takes its whole text, so typing replaces it.
  QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
  // Events are processed after the focus so the select-all on focus has run before the selection
  // is checked.
  QApplication::sendEvent(again.txtFname, &focus);
  QApplication::processEvents();
  EXPECT_EQ(again.txtFname->selectedText(), "sam");
  EXPECT_EQ(Tables().FindPatterns[Tables().GrvCols.Last], "");  // cleared at opening
  // Escape stores nothing.
  Finds().StoredFind.State = core::kFindFinished;
  PressEscape(&again);
  EXPECT_EQ(Finds().FindResult, "Cancel");
  EXPECT_EQ(Finds().StoredFind.State, core::kFindFinished);
}

// With the option table shown, the quick find sets no pattern and the search ends at once.
TEST_F(FindersTest, QuickNameFindOverAnotherTableSearchesNothing) {
  core::CopyGridTable(*Tables().ConfigGrid, Report(), "ALL", 0);
  frmNameFind q;
  q.Form_Activate();
  q.txtLname->setText("hart");
  q.cmdFind->click();
  for (const std::string& p : Tables().FindPatterns) EXPECT_EQ(p, "");
  EXPECT_TRUE(FindNextToTheEnd().empty());
  // The lot and pan windows' quick find walks the grave table all the same.
  Finds().FindContext = "Lot";
  {
    frmNameFind lot;
    lot.Form_Activate();
    lot.txtLname->setText("hart");
    lot.txtFname->setText("ed");
    lot.cmdFind->click();
  }
  ASSERT_TRUE(core::FindNextInLots(Finds().StoredFind));
  EXPECT_EQ(Name(*Tables().GrvGrid, Finds().StoredFind.Row), "Edith Hartwell");
}

// The comment search trims its text to "oak tree" and stores the ticked all-lots box as 1. It
// leaves a ready find on the grave table.
TEST_F(FindersTest, CommentSearchKeepsItsTextUntilAnotherFindAndStoresTheAllLotsBox) {
  Finds().FindContext = "Lot";
  core::Options().CemeteryName = "Hill";
  {
    frmSrchCmts d;
    d.show();
    EXPECT_EQ(d.windowTitle(), "Hill Comment Search");
    EXPECT_EQ(d.txtSrchStg->text(), "");
    d.txtSrchStg->setText("  oak tree ");
    d.chkAllLots->setChecked(true);
    d.cmdOK->click();
  }
  EXPECT_EQ(Finds().FindResult, "Find");
  EXPECT_EQ(Finds().CommentSearchText, "oak tree");
  EXPECT_EQ(Finds().CommentSearchAllLots, 1);
  EXPECT_EQ(Finds().StoredFind.State, core::kFindReady);
  EXPECT_EQ(Finds().StoredFind.Grid, Tables().GrvGrid);
  {
    // The text comes back, but the all-lots box starts unticked every time. OK with it unticked
    // stores 0.
    frmSrchCmts d;
    d.show();
    EXPECT_EQ(d.txtSrchStg->text(), "oak tree");
    EXPECT_FALSE(d.chkAllLots->isChecked());
    d.cmdOK->click();
  }
  EXPECT_EQ(Finds().CommentSearchAllLots, 0);
  // Cancelled or closed: nothing stored.
  Finds().StoredFind.State = core::kFindFinished;
  const core::FindRequest before = Finds().StoredFind;
  // Cancel and the close box both leave the stored find and the kept text as they were.
  for (int how = 0; how < 2; ++how) {
    frmSrchCmts d;
    d.show();
    d.txtSrchStg->setText("elm");
    if (how == 0) d.cmdCancel->click();
    else d.close();
    EXPECT_EQ(Finds().FindResult, "Cancel");
    EXPECT_TRUE(Fields(Finds().StoredFind) == Fields(before));
    EXPECT_EQ(Finds().CommentSearchText, "oak tree");
  }
  // The quick name find in between forgets the text.
  {
    frmNameFind q;
    q.show();
    q.cmdCancel->click();
  }
  frmSrchCmts d;
  d.show();
  EXPECT_EQ(d.txtSrchStg->text(), "");
}

// Clear all and Set all write 0 and -1 into the six switches at once. Closing after ticking one
// box leaves only the bad-date check on.
TEST_F(FindersTest, ErrorChecksTakeTheBoxesOnEveryCloseAndStartTickedEachTime) {
  core::Options().CemeteryName = "Hill";
  auto& g = core::RecordChecks();
  auto switches = [&] {
    return std::vector<int>{g.ErrChkBadLotId,    g.ErrChkBadGraveId, g.ErrChkGraveOverfull,
                            g.ErrChkBadDate, g.ErrChkMultiOwner, g.ErrChkDupRecord};
  };
  {
    frmErrCheck e;
    e.show();
    EXPECT_EQ(e.windowTitle(), "Hill Error Check Options");
    for (QCheckBox* b : e.findChildren<QCheckBox*>()) EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
    e.cmdClrAll->click();
    EXPECT_EQ(switches(), std::vector<int>(6, 0));
    e.cndSetall->click();
    EXPECT_EQ(switches(), std::vector<int>(6, -1));
    e.cmdClrAll->click();
    e.chkBadDate->setChecked(true);
    e.close();
  }
  EXPECT_EQ(switches(), (std::vector<int>{0, 0, 0, -1, 0, 0}));
  {
    // The six boxes start ticked again. Escape still takes the boxes, so only the duplicate check
    // ends off.
    frmErrCheck e;
    e.show();
    EXPECT_EQ(e.findChildren<QCheckBox*>().size(), 6);
    for (QCheckBox* b : e.findChildren<QCheckBox*>()) EXPECT_TRUE(b->isChecked());
    e.chkDupRecord->setChecked(false);
    PressEscape(&e);
    EXPECT_FALSE(e.isVisible());
  }
  EXPECT_EQ(switches(), (std::vector<int>{-1, -1, -1, -1, -1, 0}));
}

// Without the fixture, state is reset at the start and end. With no database the column list holds
// only its first item, and a selection reports no records.
TEST(FindersWithoutADatabase, TheDialogsOpenAndFindNothing) {
  core::ResetAllState();
  platform::ScriptedPromptsScope prompts;
  Finds().FindContext = "Frm1";
  {
    frmFinder f;
    f.Form_Activate();
    EXPECT_EQ(f.cboColumns->count(), 1);
    f.cboFind->setEditText("x");
    prompts->ExpectMessage("--- NO RECORDS FOUND ---", MsgResult::OK);
    f.cmdSelAll->click();
  }
  {
    frmNameFind q;
    q.Form_Activate();
    q.txtLname->setText("x");
    q.cmdFind->click();
  }
  // The row search ends at once with its end message. The lot context's Find Next, with no grave
  // table, leaves the stored grid null.
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  EXPECT_FALSE(core::FindNextRow(Finds().StoredFind));
  Finds().FindContext = "Lot";  // no grave table either
  {
    frmFinder f;
    f.Form_Activate();
    f.cmdFindNext->click();
  }
  EXPECT_EQ(Finds().StoredFind.Grid, nullptr);
  EXPECT_TRUE(prompts->AllAnswered());
  core::ResetAllState();
}

// The start-up's quick name find: "/OPT Q" on the command line, the sample
// open, the name typed into the dialog.
TEST_F(FindersTest, StartUpQuickFindTypedHartShowsAHartwellOfLot101) {
  // The command line must turn the quick find on, and QuickFindStart "Q" arms it for this call.
  // The dialog opens with the last-name box focused.
  ASSERT_TRUE(core::ParseCommandLine({"/OPT", "Q"}).quickFind);
  core::StartUpValues().QuickFindStart = "Q";
  bool typed = false;
  QTimer::singleShot(0, [&] {
    auto* q = qobject_cast<frmNameFind*>(QApplication::activeModalWidget());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->focusWidget(), q->txtLname);
    Type(q->txtLname, "hart");
    typed = true;
    q->cmdFind->click();
  });
  finddialogs::QuickNameFindAtStartUp(window.get(), *report);
  EXPECT_TRUE(typed);
  // One use switches QuickFindStart to "N". The second call then opens no dialog, which would
  // otherwise block the test with no timer to close it.
  EXPECT_EQ(core::StartUpValues().QuickFindStart, "N");
  const core::HiliteInfo& hl = core::SelectTable().HiliteState;
  EXPECT_EQ(Cell(Report(), hl.row, Tables().GrvCols.Last), "Hartwell");
  EXPECT_EQ(core::StructureModel().CurLot, Lot("101"));
  // Used up: a second call opens nothing.
  finddialogs::QuickNameFindAtStartUp(window.get(), *report);
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
