// The select-table report window on a copy of the sample cemetery, opened
// through the main window's "&Print Select Table...".
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cctype>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/filehelpers.h"
#include "core/printer.h"
#include "core/selecttable_state.h"
#include "core/sortrows.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/print_progress.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "printing/frmprtreport.h"
#include "generate_cemetery.h"
#include "support/shell_output.h"
#include "windows/sample_window_fixture.h"
#include "support/pdf_printer.h"

namespace {
using platform::MsgResult;
using platform::PromptKind;
using test_support::PdfPages;
using test_support::PdfText;

using test_support::PdfPrinter;

// The text occurs in the page text with a blank or a line end on either side.
bool StandsAlone(const std::string& page, const std::string& text) {
  for (size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1)) {
    const size_t end = at + text.size();
    if ((at == 0 || std::isspace(static_cast<unsigned char>(page[at - 1]))) &&
        (end == page.size() || std::isspace(static_cast<unsigned char>(page[end]))))
      return true;
  }
  return false;
}

class ReportWindow : public window_test::SampleWindowTest {
 protected:
  void SetUp() override {
    SampleWindowTest::SetUp();
    if (HasFatalFailure()) return;
    printerSetup = platform::PrinterSetupState();
    OpenSample();
    ASSERT_TRUE(prompts->AllAnswered());
    auto pdf = std::make_unique<PdfPrinter>();
    printer = pdf.get();
    platform::SetPrinterAccess(std::move(pdf));
  }
  void TearDown() override {
    if (report) {
      report->setAttribute(Qt::WA_DeleteOnClose, false);
      delete report.data();
    }
    platform::SetPrinterAccess(nullptr);
    platform::PrinterSetupState() = printerSetup;
    SampleWindowTest::TearDown();
  }
  // Through the main window's menu; null when the window closed at once.
  frmPrtReport* Open() {
    window->mnuTablePrint->trigger();
    report = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* r = qobject_cast<frmPrtReport*>(w); r && r->isVisible()) report = r;
    return report.data();
  }
  void ExpectClosed() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(report.isNull());
    EXPECT_TRUE(window->isVisible());
  }
  static core::TableGrid& Grid() { return core::SelectTable().ReportGrid; }
  // The sample's rows by last name and first name, as the sort window leaves them.
  static void SortByName() {
    const core::GrvColumns& cols = core::Tables().GrvCols;
    core::SortGridRows(Grid(), {{cols.Last, false}, {cols.First, false}});
  }
  static int32_t MemoCol() { return core::Tables().GrvCols.Memo; }
  // Every shown cell of every shown row stands whole in the PDF's text;
  // the number of cells looked at.
  static int ExpectEveryCellWhole(const std::string& layout) {
    int cells = 0;
    for (int32_t r = core::kFirstRecordRow; r < Grid().Rows(); ++r) {
      if (Grid().RowHeight(r) == 0) continue;
      for (int32_t c = Grid().FixedCols; c < Grid().Cols(); ++c) {
        const std::string cell = platform::Trim(Grid().Text(r, c));
        if (Grid().ColWidth(c) <= 0 || cell.empty()) continue;
        ++cells;
        EXPECT_TRUE(StandsAlone(layout, platform::FromCp1252(cell).toStdString()))
            << Grid().Text(5, c) << ": " << cell;
      }
    }
    return cells;
  }

  PdfPrinter* printer = nullptr;
  QPointer<frmPrtReport> report;
  platform::PrinterSetupChoice printerSetup;
};

TEST_F(ReportWindow, PrintWritesTheEstimatedPagesWithEveryShownRowAndMemo) {
  ASSERT_GT(MemoCol(), 0);
  const int32_t memoWidth = Grid().ColWidth(MemoCol());
  prompts->ExpectMessage("ALERT", MsgResult::OK);  // the sample's rows are in lot order
  frmPrtReport* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(w->windowTitle(), "Sample Hill Print Select Table Preview");
  EXPECT_EQ(w->txtHeader->text(), "SAMPLE HILL SELECT TABLE");
  EXPECT_EQ(w->cmdChgFont->text(), "Change Font size(9)");
  EXPECT_EQ(Grid().ColWidth(MemoCol()), 0);  // the memo prints on its own line
  const int32_t estimate = w->LastRun.EstimatedPages;
  EXPECT_EQ(w->lblEstPages->text().toStdString(), "Estimated pages: " + std::to_string(estimate));
  EXPECT_EQ(w->LastRun.Lines, printing::kReportPreviewLines);
  // Every column of the sample is too wide for a portrait page: the
  // preview shows the top of a landscape page, and the printer's own
  // orientation is given back.
  EXPECT_TRUE(w->LastLandscape);
  EXPECT_EQ(core::GetPrinterOrientation(), 1);
  platform::ImageSurface* s = w->PreviewSurface();
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->Width(), platform::PdfPage(2).widthTwips, 1);
  EXPECT_NEAR(w->LastRun.Geometry.PH, platform::PdfPage(2).heightTwips, 1);
  int ink = 0;
  const int headerY = int(s->ToPixelY(0.05 * w->LastRun.Geometry.PH));
  for (int y = headerY; y < headerY + 12; ++y)
    for (int x = 0; x < s->WidthPx(); ++x) ink += (s->Pixel(x, y) & 0xFF) < 0x80;
  EXPECT_GT(ink, 20);

  const std::string pdf = root + "/report.pdf";
  prompts->Expect(PromptKind::SaveFile, "", pdf);
  prompts->ExpectMessage("Printed to " + pdf, MsgResult::OK);
  w->cmdPrint->click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(w->LastPrint.Pages, estimate);

  if (!test_support::HaveTool("pdfinfo") || !test_support::HaveTool("pdftotext")) GTEST_SKIP() << "no poppler";
  EXPECT_EQ(PdfPages(pdf), estimate);
  const std::string text = PdfText(pdf);
  for (const char* expected : {"SAMPLE HILL SELECT TABLE", "Hartwell"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  // In its reading-order mode pdftotext takes the narrow gaps of "- 1 -"
  // for letter spacing and writes "-1-"; in content order it keeps them.
  const std::string raw = test_support::ShellOutput("pdftotext -raw '" + pdf + "' - 2>/dev/null");
  for (int32_t page = 1; page <= estimate; ++page) {
    const std::string number = "- " + std::to_string(page) + " -";
    EXPECT_NE(raw.find(number), std::string::npos) << number;
  }
  EXPECT_EQ(printer->orientation, 1) << "the job's landscape page was the report's own";
  EXPECT_NE(test_support::ShellOutput("pdfinfo '" + pdf + "'").find("792 x 612 pts"), std::string::npos);
  // Every cell prints whole, each on its own: the lot and grave ids, the
  // dates, the names. No cell is cut, and no two cells run together.
  const std::string layout = test_support::ShellOutput("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  EXPECT_EQ(layout.find("\xE2\x80\xA6"), std::string::npos) << layout;
  EXPECT_FALSE(std::regex_search(layout, std::regex("[0-9]/[0-9]+/[0-9]{4}[0-9]"))) << layout;
  EXPECT_GE(w->LastPrint.FontSize, printing::kReportFontFloor);
  EXPECT_FALSE(w->LastPrint.Cut);
  EXPECT_GT(ExpectEveryCellWhole(layout), 200);
  // Each column's title lines print as one title: the four date columns
  // are told apart on paper, and no title is a bare "Date".
  for (const char* title : {"Birth Date", "Death Date", "Burial Date", "Pch Date", "Fun Dir", "Burial Id"})
    EXPECT_NE(layout.find(title), std::string::npos) << title;
  EXPECT_FALSE(std::regex_search(layout, std::regex("(^|  )Date( |$)"))) << layout.substr(0, 2000);
  int memos = 0;
  for (int32_t r = core::kFirstRecordRow; r < Grid().Rows(); ++r) {
    if (Grid().RowHeight(r) == 0) continue;
    const std::string memo = Grid().Text(r, MemoCol());
    if (core::Options().ShowMemoCol && !memo.empty()) {
      ++memos;
      EXPECT_NE(text.find("Memo: " + memo.substr(0, 20)), std::string::npos) << memo;
    }
  }
  EXPECT_GT(memos, 0);

  w->mnuExit->trigger();
  ExpectClosed();
  EXPECT_EQ(Grid().ColWidth(MemoCol()), memoWidth);
}

// A cemetery made by the generator: its lot ids, grave ids, names and dates
// print whole on every page as well.
TEST_F(ReportWindow, AGeneratedCemeteryPrintsEveryCellWhole) {
  core::CloseAllFiles();
  bench::CemeterySize size;
  size.sections = 1;
  size.blocksPerSection = 2;
  size.lotsPerBlock = 8;
  size.pictures = 0;
  size.markersPerBlock = 0;
  const bench::GeneratedCemetery made =
      bench::GenerateCemetery(PLOTWARD_SHARE_DIR + "/sample.cmf", root + "/gen", "gen", size);
  core::StartUpState& g = core::StartUpValues();
  g.WorkDir = root + "/work";
  g.PicsRoot = root + "/data/PICS";
  g.UpdateRoot = root + "/data/UPDATE";
  g.DataBasePath = made.path;
  window_test::ExpectFontNotice(prompts);
  OpenSample();
  ASSERT_GE(made.graveRows, 60);
  SortByName();
  frmPrtReport* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(prompts->AllAnswered());
  const std::string pdf = root + "/generated.pdf";
  prompts->Expect(PromptKind::SaveFile, "", pdf);
  prompts->ExpectMessage("Printed to " + pdf, MsgResult::OK);
  w->cmdPrint->click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_FALSE(w->LastPrint.Cut);
  EXPECT_GE(w->LastPrint.Pages, 2);
  if (!test_support::HaveTool("pdftotext")) GTEST_SKIP() << "no poppler";
  EXPECT_EQ(PdfPages(pdf), w->LastPrint.Pages);
  const std::string layout = test_support::ShellOutput("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  EXPECT_EQ(layout.find("\xE2\x80\xA6"), std::string::npos) << layout;
  EXPECT_GE(ExpectEveryCellWhole(layout), made.graveRows * 4);
}

TEST_F(ReportWindow, UnsortedRowsAskOnceAndCancelClosesTheWindow) {
  const int32_t memoWidth = Grid().ColWidth(MemoCol());
  SortByName();
  const int32_t last = core::Tables().GrvCols.Last;
  const std::string first(Grid().Text(core::kFirstRecordRow, last));
  Grid().SetText(core::kFirstRecordRow, last, Grid().Text(core::kFirstRecordRow + 5, last));
  Grid().SetText(core::kFirstRecordRow + 5, last, first);
  prompts->ExpectMessage("The select report is not sorted in last name / first name order.", MsgResult::Cancel);
  EXPECT_EQ(Open(), nullptr);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(Grid().ColWidth(MemoCol()), memoWidth);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // OK goes on, and the question is not asked again by later messages.
  prompts->ExpectMessage("ALERT", MsgResult::OK);
  frmPrtReport* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ReportSorted, -1);
  w->Form_Activate();
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(ReportWindow, RowsSortedByTheSortAskNothingWhateverTheirTrailingBlanks) {
  SortByName();
  const core::GrvColumns& cols = core::Tables().GrvCols;
  for (int32_t r = core::kFirstRecordRow; r < Grid().Rows(); r += 2) Grid().SetText(r, cols.Last, Grid().Text(r, cols.Last) + " ");
  ASSERT_NE(Open(), nullptr);  // an unexpected alert fails the scripted prompts
  EXPECT_EQ(report->ReportSorted, -1);
}

TEST_F(ReportWindow, FontSizeAnswersAreHeldToSevenToFourteen) {
  SortByName();
  // Only the names shown: the row fits a page at every size.
  const core::GrvColumns& cols = core::Tables().GrvCols;
  for (int32_t c = Grid().FixedCols; c < Grid().Cols(); ++c)
    if (c != cols.Last && c != cols.First) Grid().ColWidth(c) = 0;
  frmPrtReport* w = Open();
  ASSERT_NE(w, nullptr);
  const double nineS = w->LastRun.Geometry.S;
  for (const auto& [answer, size] : {std::pair<const char*, int>{"abc", 7}, {"20", 14}}) {
    prompts->ExpectInput("Enter new font size between 7 and 14", answer);
    w->cmdChgFont->click();
    EXPECT_EQ(w->ReportPrintFontSize, size);
    EXPECT_EQ(w->cmdChgFont->text().toStdString(), "Change Font size(" + std::to_string(size) + ")");
  }
  EXPECT_GT(w->LastRun.Geometry.S, nineS);  // the preview was drawn again at 14
  EXPECT_EQ(w->LastRun.FontSize, 14);
  EXPECT_FALSE(w->LastLandscape);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(ReportWindow, ATableWithoutRecordRowsStartsNoJob) {
  Grid().SetRows(core::kFirstRecordRow);
  frmPrtReport* w = Open();
  ASSERT_NE(w, nullptr);
  w->cmdPrint->click();  // no file question, no message
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(w->LastPrint.Pages, 0);
  EXPECT_EQ(w->lblEstPages->text(), "Estimated pages: 1");
}

TEST_F(ReportWindow, PrinterSetUpCancelledStillAppliesItsOrientation) {
  SortByName();
  frmPrtReport* w = Open();
  ASSERT_NE(w, nullptr);
  platform::PrinterSetupState().orientation = 2;
  prompts->Expect(PromptKind::PrinterSetup, "", "Cancel");
  w->cmdPSetup->click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(printer->orientation, 2);
  EXPECT_NEAR(w->PreviewSurface()->Width(), platform::PdfPage(2).widthTwips, 1);
}

TEST_F(ReportWindow, EscapeClosesTheWindowWithItsHelpAndShowsTheMainWindow) {
  SortByName();
  frmPrtReport* w = Open();
  ASSERT_NE(w, nullptr);
  w->mnuHelp->trigger();
  EXPECT_TRUE(platform::HelpIsOpen());
  EXPECT_EQ(platform::CurrentHelpContext(), 5900);
  QTest::keyClick(w->txtHeader, Qt::Key_Escape);
  ExpectClosed();
  EXPECT_FALSE(platform::HelpIsOpen());
}

}  // namespace

// Cancel in the progress box between pages: the job ends, nothing is left
// under the chosen name, the window goes on. The box counts the pages.
TEST_F(ReportWindow, CancelBetweenPagesLeavesNoFileAndTheWindowUsable) {
  SortByName();
  frmPrtReport* w = Open();
  ASSERT_NE(w, nullptr);
  // Small pages make the sample's rows several pages.
  ASSERT_GE(w->LastRun.EstimatedPages, 2);
  const std::string pdf = root + "/cancelled.pdf";
  std::vector<std::string> shown;
  w->BetweenPages = [&](platform::PrintProgress& progress, int32_t page) {
    shown.push_back(progress.Text());
    if (page == 2) progress.Box()->findChild<QPushButton*>("CancelButton")->click();
  };
  prompts->Expect(PromptKind::SaveFile, "Save print as PDF", pdf);
  prompts->ExpectMessage("!!! PRINT JOB CANCELED !!!", MsgResult::OK);
  w->cmdPrint->click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(w->LastPrintCancelled);
  EXPECT_EQ(w->LastPrint.Pages, 1);
  EXPECT_FALSE(platform::files::IsFile(pdf));
  ASSERT_GE(shown.size(), 1u);
  EXPECT_EQ(shown.back(), "Printing page 1 of " + std::to_string(w->LastRun.EstimatedPages));
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isEnabled());

  // The next print goes through whole.
  w->BetweenPages = nullptr;
  prompts->Expect(PromptKind::SaveFile, "Save print as PDF", pdf);
  prompts->ExpectMessage("Printed to " + pdf, MsgResult::OK);
  w->cmdPrint->click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_FALSE(w->LastPrintCancelled);
  EXPECT_TRUE(platform::files::IsFile(pdf));
}
