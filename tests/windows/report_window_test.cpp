// The select-table report window on a copy of the sample cemetery, opened
// through the main window's "&Print Select Table...".
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/options_state.h"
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
#include "support/shell_output.h"
#include "windows/sample_window_fixture.h"
#include "support/pdf_printer.h"

namespace {
using platform::MsgResult;
using platform::PromptKind;
using test_support::PdfPages;
using test_support::PdfText;

using test_support::PdfPrinter;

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
  // The preview: the page's top at actual size, the header drawn in it.
  platform::ImageSurface* s = w->PreviewSurface();
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->Width(), core::GetPrinterWidth(), 1);
  int ink = 0;
  const int headerY = int(s->ToPixelY(0.05 * core::GetPrinterHeight()));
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
  // Cells are cut at their column's edge: no two dates run together, and a
  // last name longer than its column keeps its start.
  const std::string layout = test_support::ShellOutput("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  EXPECT_FALSE(std::regex_search(layout, std::regex("[0-9]/[0-9]+/[0-9]{4}[0-9]"))) << layout;
  EXPECT_NE(layout.find("Hartwell"), std::string::npos);
  const int32_t last = core::Tables().GrvCols.Last;
  int memos = 0;
  for (int32_t r = core::kFirstRecordRow; r < Grid().Rows(); ++r) {
    if (Grid().RowHeight(r) == 0) continue;
    EXPECT_NE(text.find(platform::Trim(Grid().Text(r, last)).substr(0, 3)), std::string::npos) << r;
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
