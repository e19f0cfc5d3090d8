// Lot sheet printing on a copy of the sample cemetery under the real main
// window: the sheets of lot 102 and their page loop (with painters that
// print a known number of rows and comment lines), the run's refusals, the
// lot window afterwards, and a PDF through the print options.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/burials.h"
#include "core/options_state.h"
#include "core/printer.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "lots/frmOwner.h"
#include "lots/logic/lot_comments.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/scripted_prompts.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "printing/frmlotprtopts.h"
#include "printing/logic/lotsheet.h"
#include "printing/logic/lotsheet_rows.h"
#include "printing/logic/printrun_state.h"
#include "printing/lotprint.h"
#include "printing/logic/page_canvas.h"
#include "render/drawing_state.h"
#include "support/shell_output.h"
#include "windowkit/typeahead.h"
#include "windows/sample_window_fixture.h"

namespace {

using platform::MsgResult;
using platform::PromptKind;

class LotSheetPrint : public window_test::SampleWindowTest {
 protected:
  void SetUp() override {
    SampleWindowTest::SetUp();
    // If the base setup failed, the sample is not opened and the lot is not made current.
    if (HasFatalFailure()) return;
    OpenSample();
    core::SetCurrentRcd(core::FindStrucRcd("102", "LOT"));
  }
  void TearDown() override {
    lots::CloseLotWindow();
    // Pending events are processed after the lot window closes, before the printer access is
    // cleared for the next test.
    QApplication::processEvents();
    platform::SetPrinterAccess(nullptr);
    SampleWindowTest::TearDown();
  }
  // A landscape Letter page as the PDF back end gives it.
  static printing::LotSheetRequest Landscape() {
    printing::LotSheetRequest r;
    // Width greater than height: a landscape page.
    r.PageWidth = 15120;
    r.PageHeight = 11520;
    return r;
  }
  // Texts printed on each page of the job.
  static std::vector<std::vector<std::string>> PageTexts(const platform::PrintLog& log) {
    // One list per printed page, holding only the texts of `Print` and `PrintNoNewline` calls;
    // drawing calls are skipped.
    std::vector<std::vector<std::string>> pages;
    for (const auto& page : log.pages) {
      pages.emplace_back();
      for (const auto& call : page)
        if (call.op == "Print" || call.op == "PrintNoNewline") pages.back().push_back(call.text);
    }
    return pages;
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& text) {
    // Exact match, not substring: "Page 1 of " only matches a page number line printed with no
    // total after it.
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

// Rows painters: the owner grid prints every record; the burial grid at most
// `perSheet` records, each printed as its record number.
printing::SheetPainters RowsPerSheet(int32_t perSheet, std::vector<std::string>* burialNumbers) {
  printing::SheetPainters p;
  // `memoLines` tells the burial grid from the owner grid. Only burial rows are capped at
  // `perSheet` and recorded.
  p.Rows = [=](const core::TableGrid& g, platform::Surface& canvas, double left, double top, int32_t, bool memoLines,
               double limit) {
    EXPECT_LT(top, limit);
    const int32_t records = printing::CountRecordRows(g);
    const int32_t n = memoLines ? std::min(records, perSheet) : records;
    for (int32_t k = 0; k < n; ++k) {
      canvas.SetCurrentX(left);
      canvas.SetCurrentY(top + 240 * k);
      // Each row prints as "#" followed by its trimmed column 1 text.
      const std::string number = "#" + platform::Trim(g.Text(core::kFirstRecordRow + k, 1));
      canvas.Print(number);
      if (memoLines) burialNumbers->push_back(number);
    }
    // Returns the last row printed. With 4 records and `perSheet` 3 that is `kFirstRecordRow` + 2,
    // leaving the fourth for the next sheet.
    return core::kFirstRecordRow - 1 + n;
  };
  return p;
}

TEST_F(LotSheetPrint, BurialsContinueOverSheetsEachPrintedOnceAndTheLastCarriesTheTotal) {
  auto printer = std::make_unique<platform::RecordingPrinter>(platform::PrinterPage{15120, 11520, 2});
  // The log is taken before the printer is moved into the printer access, so the test can still
  // read it afterwards.
  auto log = printer->Log();
  platform::SetPrinterAccess(std::move(printer));
  std::vector<std::string> numbers;
  printing::LotSheetRequest r = Landscape();
  // Three burials fit on each sheet, so the four burials need two sheets: 3 then 1.
  r.Paint = RowsPerSheet(3, &numbers);  // lot 102 has 4 burials
  auto job = core::StartPrintJob("Lot");
  const printing::LotSheetResult result = printing::PrintLotSheet(r, *job);
  ASSERT_EQ(job->End().outcome, platform::PrintOutcome::Ok);
  EXPECT_EQ(result.SheetPages, 2);
  EXPECT_EQ(result.BurialRecords, 4);
  EXPECT_EQ(result.BurialPrinted, 4);
  EXPECT_TRUE(result.LeftOut.empty());
  const auto pages = PageTexts(*log);
  ASSERT_EQ(pages.size(), 2u);
  // The first sheet's number line carries no total; only the last shows "2 of 2".
  EXPECT_TRUE(Has(pages[0], "Page 1 of "));
  EXPECT_TRUE(Has(pages[1], "Page 2 of 2"));
  for (const auto& page : pages) {
    EXPECT_TRUE(Has(page, "LOT: 102"));
    EXPECT_TRUE(Has(page, "OWNERS, CONTACTS AND RESERVATIONS"));
    EXPECT_TRUE(Has(page, "BURIALS"));
    EXPECT_TRUE(Has(page, "COMMENTS"));
  }
  // The painter always prints from its grid's first record row, so unique numbers show that each
  // sheet is given only the records not yet printed.
  std::vector<std::string> sorted = numbers;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "each record printed once";
  EXPECT_EQ(numbers.size(), 4u);
  // The sheet sits 720 twips down, below the page number; the four maps
  // are pasted as pictures (two sections: the cemetery map too).
  size_t pictures = 0;
  for (const auto& call : log->pages[0]) {
    if (call.op == "PaintPicture") ++pictures;
    if (call.op == "Print" && call.text == "BURIALS") {
      // `args[1]` is the caption's y position on the page.
      EXPECT_GT(call.args[1], 720);
    }
  }
  EXPECT_EQ(pictures, 4u);
}

TEST_F(LotSheetPrint, ASheetThatPrintsNoRecordEndsTheLotAndNamesWhatWasLeftOut) {
  auto printer = std::make_unique<platform::RecordingPrinter>(platform::PrinterPage{15120, 11520, 2});
  auto log = printer->Log();
  platform::SetPrinterAccess(std::move(printer));
  std::vector<std::string> numbers;
  printing::LotSheetRequest r = Landscape();
  // A painter that prints no burial row at all.
  r.Paint = RowsPerSheet(0, &numbers);
  auto job = core::StartPrintJob("Lot");
  const printing::LotSheetResult result = printing::PrintLotSheet(r, *job);
  job->End();
  // The run stops after the first sheet instead of looping forever on a sheet that makes no
  // progress.
  EXPECT_EQ(result.SheetPages, 1);
  ASSERT_EQ(result.LeftOut.size(), 1u);
  EXPECT_EQ(result.LeftOut[0], "Lot 102: 4 burial rows did not fit on the sheet.");
  ASSERT_EQ(log->pages.size(), 1u);
  EXPECT_TRUE(Has(PageTexts(*log)[0], "Page 1 of 1"));
}

TEST_F(LotSheetPrint, OverflowingCommentsFollowOnCommentPagesOfTheirOwn) {
  auto printer = std::make_unique<platform::RecordingPrinter>(platform::PrinterPage{15120, 11520, 2});
  auto log = printer->Log();
  platform::SetPrinterAccess(std::move(printer));
  std::vector<std::string> numbers;
  printing::LotSheetRequest r = Landscape();
  r.Paint = RowsPerSheet(99, &numbers);
  std::vector<int32_t> widths;
  // Every comment is replaced by 70 fixed lines; the width asked for is recorded to check the
  // comment pages' wrapping.
  r.Paint.CommentLines = [&](const std::string&, platform::Surface&, int32_t width) {
    widths.push_back(width);
    std::vector<std::string> lines;
    for (int k = 1; k <= 70; ++k) lines.push_back("line " + std::to_string(k));
    return lines;
  };
  auto job = core::StartPrintJob("Lot");
  const printing::LotSheetResult result = printing::PrintLotSheet(r, *job);
  job->End();
  EXPECT_TRUE(result.CommentsOverflow);
  EXPECT_EQ(result.SheetPages, 1);
  // 70 lines of about 230 twips need two pages of 10,560 twips.
  EXPECT_EQ(result.CommentPages, 2);
  EXPECT_GE(widths.back(), 15120 - 360) << "the comment pages wrap into the printable width";
  const auto pages = PageTexts(*log);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_TRUE(Has(pages[0], "Page 1 of "));
  // The sheet points the reader to the comment pages at the end.
  EXPECT_TRUE(Has(pages[0], printing::kSeeLastPage));
  EXPECT_TRUE(Has(pages[1], "Page 2 of 3"));
  EXPECT_TRUE(Has(pages[2], "Page 3 of 3"));
  EXPECT_TRUE(Has(pages[1], printing::kLotCommentsTitle));
  EXPECT_TRUE(Has(pages[1], "LOT: 102"));
  EXPECT_TRUE(Has(pages[1], "line 1"));
  EXPECT_TRUE(Has(pages[2], "line 70"));
  // Comment page texts must start inside the page and end above its bottom edge.
  for (size_t p = 1; p < log->pages.size(); ++p)
    for (const auto& call : log->pages[p])
      if (call.op == "Print") {
        EXPECT_GE(call.args[0], 0) << call.text;
        EXPECT_LE(call.args[1] + call.textHeight, 11520) << call.text;
      }
}

TEST_F(LotSheetPrint, APageOver20InchesIsRefusedWithoutTouchingThePrinter) {
  // At 1440 twips to the inch, a height of 30240 is 21 inches.
  auto printer = std::make_unique<platform::RecordingPrinter>(platform::PrinterPage{12240, 30240, 1});
  auto log = printer->Log();
  platform::SetPrinterAccess(std::move(printer));
  prompts->ExpectMessage("!!! PRINTER PAGE TOO BIG !!!", MsgResult::OK);
  printing::PrintLots("Single");
  EXPECT_TRUE(prompts->AllAnswered());
  // The refusal comes before any job is started.
  EXPECT_TRUE(log->events.empty()) << "no job";
  EXPECT_EQ(core::GetPrinterOrientation(), 1);
  EXPECT_FALSE(printing::PrintRun().PrintInProgress);
}

TEST_F(LotSheetPrint, TheLotWindowShowsItsLotAgainAfterABlankFormRun) {
  auto printer = std::make_unique<platform::RecordingPrinter>(platform::PrinterPage{11520, 15120, 1});
  auto log = printer->Log();
  platform::SetPrinterAccess(std::move(printer));
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("102", "LOT"));
  ASSERT_NE(w, nullptr);
  const std::string before = platform::ToCp1252(w->txtComments->toPlainText());
  const std::string stored = lots::LotCommentText("102");
  // The switch is set as a blank-form run would set it; the print must leave it as it found it.
  render::Drawing().Request.PrintingBlankLot = true;  // the blank form's run
  printing::PrintLots("Single");
  EXPECT_TRUE(render::Drawing().Request.PrintingBlankLot) << "the caller's switch is put back";
  render::Drawing().Request.PrintingBlankLot = false;
  EXPECT_EQ(core::GetPrinterOrientation(), 1) << "the orientation is put back";
  ASSERT_EQ(log->pages.size(), 1u);
  EXPECT_TRUE(w->isEnabled());
  EXPECT_EQ(w->lblLot->text(), "LOT: 102");
  // The comment box is not replaced by what the print drew.
  EXPECT_EQ(platform::ToCp1252(w->txtComments->toPlainText()), before);
  // A keystroke now adds to the lot's comment.
  w->txtComments->moveCursor(QTextCursor::End);
  // Typing into the box must update the stored comment, which shows the box is wired back to lot
  // 102 after the run.
  w->txtComments->insertPlainText("x");
  EXPECT_EQ(lots::LotCommentText("102"), stored + "x");
}

TEST_F(LotSheetPrint, CtrlPWritesOneLandscapePdfPageThroughTheOptions) {
  // With no printer access and this variable set to "pdf", the print goes to a PDF file chosen
  // through the save prompt.
  platform::SetPrinterAccess(nullptr);  // no system printer here: a PDF file
  ::setenv("PLOTWARD_PRINT_TO", "pdf", 1);
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("102", "LOT"));
  ASSERT_NE(w, nullptr);
  const double fontSize = w->font().pointSizeF();
  const std::string pdf = root + "/lot.pdf";
  prompts->Expect(PromptKind::SaveFile, "Save print as PDF", pdf);
  prompts->ExpectMessage("Printed to " + pdf, MsgResult::OK);
  // A zero-delay timer fires inside the modal options dialog's event loop, which the Ctrl+P key
  // click below blocks on until OK is clicked.
  QTimer::singleShot(0, [] {
    auto* options = qobject_cast<frmLotPrtOpts*>(windowkit::ActiveModalWindow());
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->chkLotInfo->isChecked());
    EXPECT_FALSE(options->chkSepLoc->isChecked());
    options->OK->click();
  });
  w->activateWindow();
  QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);  // "&Print Lot"
  ::unsetenv("PLOTWARD_PRINT_TO");
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(lots::LotWindow(), w);
  EXPECT_EQ(w->lblLot->text(), "LOT: 102");
  // Printing must not leave the window's font changed.
  EXPECT_EQ(w->font().pointSizeF(), fontSize);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  if (!test_support::HaveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils not installed";
  EXPECT_EQ(test_support::PdfPages(pdf), 1);
  const std::string info = test_support::ShellOutput("pdfinfo '" + pdf + "'");
  // 792 by 612 points is Letter in landscape at 72 points per inch.
  EXPECT_NE(info.find("792 x 612 pts"), std::string::npos) << info;
  // Blanks of justified lines and line ends read as one blank.
  std::string text;
  for (char ch : test_support::PdfText(pdf)) {
    // Each run of spaces, line ends and form feeds collapses to one space, and leading blanks are
    // dropped, so phrases can be matched across lines.
    const bool blank = ch == ' ' || ch == '\n' || ch == '\r' || ch == '\f';
    if (!blank || (!text.empty() && text.back() != ' ')) text += blank ? ' ' : ch;
  }
  for (const char* expected : {"Page 1 of 1", "LOT: 102", "Osgood", "June", "Memo: Ashes placed with her father",
                               "Upright family stone OSGOOD in the centre of the lot.",
                               "June Osgood's ashes placed with her father in August 2021."})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(LotSheetPrint, TheOptionsRefuseNoBoxAndCancelLeavesTheRunCancelled) {
  frmLotPrtOpts d;
  // A new options dialog marks the run as cancelled until OK accepts it.
  EXPECT_TRUE(printing::PrintRun().PrtOptsCancelled);
  d.chkLotInfo->setChecked(false);
  prompts->ExpectMessage("No checkboxes checked - Try again", MsgResult::OK);
  // With no box checked, OK only shows the message and the run stays cancelled.
  d.OK_Click();
  EXPECT_TRUE(printing::PrintRun().PrtOptsCancelled);
  d.chkSepLoc->setChecked(true);
  // With only the locator box checked, OK is accepted and the sheet is turned off.
  d.OK_Click();
  EXPECT_FALSE(printing::PrintRun().PrtOptsCancelled);
  EXPECT_FALSE(printing::PrintRun().PrtLotInfo);
  EXPECT_TRUE(printing::PrintRun().PrtLocatorPage);
  EXPECT_TRUE(prompts->AllAnswered());
  frmLotPrtOpts again;
  // Cancel on a second dialog puts the cancelled mark back.
  again.cmdCancel->click();
  EXPECT_TRUE(printing::PrintRun().PrtOptsCancelled);
}

TEST_F(LotSheetPrint, TheLocatorPageStandsAloneOrFollowsTheSheet) {
  printing::PrintRunState& run = printing::PrintRun();
  for (const bool sheet : {false, true}) {
    // Each pass gets a fresh recording printer, so its pages hold only that pass's print.
    auto printer = std::make_unique<platform::RecordingPrinter>(platform::PrinterPage{15120, 11520, 2});
    auto log = printer->Log();
    platform::SetPrinterAccess(std::move(printer));
    run.PrtLotInfo = sheet;
    run.PrtLocatorPage = true;
    printing::PrintLots("Single");
    EXPECT_FALSE(run.PanAutoPrint) << sheet;
    EXPECT_FALSE(run.PrintInProgress) << sheet;
    // The first event is the start of a single job named for the lot.
    EXPECT_EQ(log->events.front(), "start hill-Lot") << "one job for the lot";
    const auto pages = PageTexts(*log);
    ASSERT_EQ(pages.size(), sheet ? 2u : 1u) << "no empty page before the locator page";
    EXPECT_EQ(Has(pages.front(), "OWNERS, CONTACTS AND RESERVATIONS"), sheet);
    EXPECT_FALSE(Has(pages.back(), "OWNERS, CONTACTS AND RESERVATIONS")) << "the pan window's page";
    EXPECT_FALSE(log->pages.back().empty());
    // After the sheet the locator page is counted and numbered; alone it is
    // the whole print and carries no number.
    if (sheet) {
      EXPECT_TRUE(Has(pages[0], "Page 1 of 2"));
      EXPECT_TRUE(Has(pages[1], "Page 2 of 2"));
    } else {
      // Alone, the page has no text starting with "Page ".
      EXPECT_FALSE(std::any_of(pages[0].begin(), pages[0].end(), [](const std::string& t) { return t.rfind("Page ", 0) == 0; }));
    }
  }
}

// Lot 102 with 36 more burials, "Added1" to "Added36" (copies of Harold's row).
void AddBurialsTo102(int count) {
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const core::GrvColumns& cols = core::Tables().GrvCols;
  int32_t source = 0;
  // The loop stops at the first match because `source` becomes non-zero.
  for (int32_t row = core::kFirstRecordRow; row < grv.Rows() && !source; ++row)
    if (grv.Text(row, cols.Lot) == "102" && grv.Text(row, cols.First) == "Harold") source = row;
  ASSERT_GT(source, 0);
  for (int k = 1; k <= count; ++k) {
    std::vector<std::string> cells = grv.RowTexts(source);
    // The current row count gives each copy a different record number, since it grows with each
    // append.
    cells[1] = std::to_string(grv.Rows());
    cells[size_t(cols.First)] = "Added" + std::to_string(k);
    cells[size_t(cols.Memo)].clear();
    // Each copy gets its own burial id, so no two copies share one.
    cells[size_t(cols.BurialId)] = "102-X" + std::to_string(k);
    grv.AppendRow(std::move(cells), grv.RowHeight(source));
  }
  // The burial lists are rebuilt from the grid so the print sees the appended rows.
  core::BuildBurialLists(grv);
}

TEST_F(LotSheetPrint, FortyBurialsTakeTwoSheetsAndEachIsPrintedOnce) {
  auto printer = std::make_unique<platform::RecordingPrinter>(platform::PrinterPage{15120, 11520, 2});
  auto log = printer->Log();
  platform::SetPrinterAccess(std::move(printer));
  // 4 stored burials plus 36 copies makes 40.
  AddBurialsTo102(36);
  printing::PrintLots("Single");
  const auto pages = PageTexts(*log);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(Has(pages[0], "Page 1 of "));
  EXPECT_TRUE(Has(pages[1], "Page 2 of 2"));
  EXPECT_TRUE(Has(pages[0], "-------- (CONTINUED ON NEXT PAGE) ----------"));
  for (int k = 1; k <= 36; ++k) {
    const std::string name = " Added" + std::to_string(k);
    // The bools add up to the number of pages that show the name; it must be exactly one.
    EXPECT_EQ(Has(pages[0], name) + Has(pages[1], name), 1) << name;
  }
  for (const auto& page : pages) {
    EXPECT_TRUE(Has(page, " Carol")) << "the owner rows on every sheet";
  }
}

TEST_F(LotSheetPrint, AListNamesTheLotsNotFoundAndAFailedEndStillRestoresTheWindow) {
  auto printer = std::make_unique<platform::RecordingPrinter>(platform::PrinterPage{15120, 11520, 2});
  auto log = printer->Log();
  // The recording printer will fail when the job is ended.
  log->failEnd = "out of paper";
  platform::SetPrinterAccess(std::move(printer));
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("102", "LOT"));
  ASSERT_NE(w, nullptr);
  // The list mixes spaces, and lots that exist with lots that do not.
  printing::PrintRun().MultiLotList = "101, NOSUCH,103,ALSO";
  prompts->ExpectMessage("!!! PRINT JOB FAILED !!!", MsgResult::OK);
  // The unknown lots are named in list order, joined by ", ".
  prompts->ExpectMessage("Lots not found: NOSUCH, ALSO", MsgResult::OK);
  printing::PrintLots("Multi");
  EXPECT_TRUE(prompts->AllAnswered());
  // After a multi-lot run, the lot that was current before it is made current again.
  EXPECT_EQ(core::StructureModel().CurLot, core::FindStrucRcd("102", "LOT")) << "the current lot is current again";
  EXPECT_TRUE(w->isEnabled());
  EXPECT_EQ(w->lblLot->text(), "LOT: 102");
  EXPECT_FALSE(printing::PrintRun().Job) << "no job left running";
}

TEST_F(LotSheetPrint, LongCommentsGoWholeOntoCommentPagesInsideThePage) {
  auto printer = std::make_unique<platform::RecordingPrinter>(platform::PrinterPage{15120, 11520, 2});
  auto log = printer->Log();
  platform::SetPrinterAccess(std::move(printer));
  std::string comment;
  while (comment.size() < 12000) comment += "The stone was reset on a new footing after the frost heave of that winter. ";
  comment += "Lastword";
  lots::StoreLotComment("102", comment);
  printing::PrintLots("Single");
  EXPECT_TRUE(printing::PrintRun().CommentsOverflow);
  const auto pages = PageTexts(*log);
  ASSERT_GE(pages.size(), 2u);
  EXPECT_TRUE(Has(pages[0], printing::kSeeLastPage));
  EXPECT_TRUE(Has(pages[0], "Page 1 of ")) << "no total on a sheet whose comments follow";
  const std::string total = std::to_string(pages.size());
  // The last page carries the full total.
  EXPECT_TRUE(Has(pages.back(), "Page " + total + " of " + total));
  bool last = false;
  for (const auto& call : log->pages.back())
    if (call.op == "Print" && call.text.find("Lastword") != std::string::npos) last = true;
  EXPECT_TRUE(last) << "the comment page holds the last word";
  for (size_t p = 1; p < log->pages.size(); ++p)
    for (const auto& call : log->pages[p])
      if (call.op == "Print") {
        EXPECT_GE(call.args[0], 0) << call.text;
        // Comment page texts must end inside the page width.
        EXPECT_LE(call.args[0] + call.textWidth, 15120) << call.text;
      }
}

// A printer that keeps its portrait page: landscape is refused.
class PortraitOnlyPrinter : public platform::RecordingPrinter {
 public:
  PortraitOnlyPrinter() : RecordingPrinter(platform::PrinterPage{11520, 15120, 1}) {}
  // Only orientation 1 is accepted; any other value is refused.
  bool SetOrientation(int orientation) override { return orientation == 1; }
};

TEST_F(LotSheetPrint, APrinterThatRefusesLandscapeGetsASheetOfItsOwnPage) {
  auto printer = std::make_unique<PortraitOnlyPrinter>();
  auto log = printer->Log();
  platform::SetPrinterAccess(std::move(printer));
  // The landscape request is refused and reported; the sheet is then laid out on the portrait
  // page.
  prompts->ExpectMessage("Set printer orientation err - value used: 2", MsgResult::OK);
  // The portrait page is too narrow for the whole burial table even at the smallest size.
  prompts->ExpectMessage("Lot 102: the columns Fun Dir, Burial Id did not fit on the sheet.", MsgResult::OK);
  printing::PrintLots("Single");
  EXPECT_TRUE(prompts->AllAnswered());
  ASSERT_EQ(log->pages.size(), 1u);
  // The sheet's frame: as wide as the portrait page, not cut by it.
  bool framed = false;
  for (const auto& call : log->pages[0])
    if (call.op == "Box" && call.drawWidth == 4) {
      framed = true;
      EXPECT_LE(call.args[2], 11520);
      EXPECT_GT(call.args[3], 11520) << "the page's longer side is its height";
    }
  EXPECT_TRUE(framed);
}

// --- the tables' width ---------------------------------------------------------

// Lot 102's sheet planned and composed on a landscape Letter canvas.
struct ComposedSheet {
  std::unique_ptr<platform::RecordingSurface> canvas =
      printing::PageCanvas<platform::RecordingSurface>(15120, 11520 - printing::kSheetTop);
  printing::SheetPlan plan;
  ComposedSheet() {
    const printing::LotSheetRequest request;
    plan = printing::PlanLotSheet(request, *canvas);
    // The planning calls are dropped so only the composed sheet's calls are checked.
    canvas->ClearCalls();
    printing::ComposeLotSheet(request, plan, 0, *canvas);
  }
  // Every text inside the page's margins; every text below the owner table
  // and left of the maps ends where the maps column begins.
  void ExpectTextsInTheirRegions() const {
    const lots::LotLayout& l = plan.Layout;
    const double m = core::StartUpValues().LayoutMargin;
    int32_t texts = 0;
    for (const auto& call : canvas->Calls("Print")) {
      ++texts;
      const double x = call.args[0], right = x + call.textWidth;
      EXPECT_GE(x, 0) << call.text;
      EXPECT_LE(right, l.AreaWidth - m) << call.text;
      // Texts at or below the burial table's top that start left of the maps must not run into
      // them.
      if (call.args[1] >= l.BurialTop && x < l.LotMapLeft) {
        EXPECT_LE(right, l.LotMapLeft) << call.text;
      }
    }
    // Guards against passing on a canvas that printed next to nothing.
    EXPECT_GT(texts, 100);
  }
  bool Printed(const std::string& part) const {
    for (const auto& call : canvas->Calls("Print"))
      if (call.text.find(part) != std::string::npos) return true;
    return false;
  }
};

void SetGraveColumnChars(int32_t col, int32_t chars) {
  core::TableGrid& grv = *core::Tables().GrvGrid;
  ASSERT_GT(col, 0);
  // Row 2 of the column holds its width in characters as the planner reads it: the tests set 0 to
  // drop the width and 150 to widen the column past the page.
  grv.SetText(2, col, std::to_string(chars));
}

TEST_F(LotSheetPrint, TheSampleSheetStepsItsFontDownUntilItsTablesFitBesideTheMaps) {
  const ComposedSheet sheet;
  const printing::SheetPlan& plan = sheet.plan;
  EXPECT_LT(plan.FontSize, printing::kSheetFontSize);
  EXPECT_GE(plan.FontSize, printing::kSmallestSheetFontSize);
  EXPECT_TRUE(plan.LeftOutColumns.empty());
  // The width of the burial columns the plan prints, taken up to the memo column.
  const double printed = printing::PrintedColumnsWidth(plan.Burial, core::Tables().GrvCols.Memo);
  EXPECT_EQ(plan.Layout.GridWidth, printed) << "the comment box and the burial table end where the maps begin";
  EXPECT_GE(plan.Layout.LotMapWidth, 0.3 * 15120 - 3 * 120);
  for (const auto& call : sheet.canvas->Calls("Print")) EXPECT_EQ(call.fontSize, plan.FontSize) << call.text;
  // The rows are planned as tall as they print at that size: the owner
  // table fills its region, with no gap of rows under it.
  const lots::LotLayout& l = plan.Layout;
  double ownerBottom = 0;
  for (const auto& call : sheet.canvas->Calls("Box"))
    if (call.args[1] == l.OwnerTop + plan.CaptionHeight) ownerBottom = std::max(ownerBottom, call.args[3]);
  EXPECT_LE(ownerBottom, l.OwnerTop + l.OwnerHeight);
  // The table ends within two rows of its region's bottom, so the planned row height matches the
  // printed one.
  EXPECT_GT(ownerBottom, l.OwnerTop + l.OwnerHeight - 2 * plan.Owner.RowHeight(core::kFirstRecordRow));
  sheet.ExpectTextsInTheirRegions();
  for (const char* text : {"802-555-0128", "102-4C", "Beech Street FH", "Memo: Navy"})
    EXPECT_TRUE(sheet.Printed(text)) << text;
}

TEST_F(LotSheetPrint, NarrowColumnsKeepTheSheetsFontSize) {
  // Fewer columns: both tables fit at 10 points.
  const core::GrvColumns& cols = core::Tables().GrvCols;
  // With these columns emptied, both tables fit at the full font size.
  for (int32_t col : {cols.Street, cols.BirthDate, cols.DeathDate, cols.Crm, cols.Fun}) SetGraveColumnChars(col, 0);
  const ComposedSheet sheet;
  EXPECT_EQ(sheet.plan.FontSize, printing::kSheetFontSize);
  EXPECT_TRUE(sheet.plan.LeftOutColumns.empty());
  sheet.ExpectTextsInTheirRegions();
}

TEST_F(LotSheetPrint, ColumnsTooWideEvenAtTheSmallestSizeStayOffTheSheetAndAreNamed) {
  const core::GrvColumns& cols = core::Tables().GrvCols;
  // Widened to 150 characters, these columns cannot fit even at the smallest font. The burial id
  // column is left out with them.
  SetGraveColumnChars(cols.Phone, 150);
  SetGraveColumnChars(cols.Fun, 150);
  {
    const ComposedSheet sheet;
    EXPECT_EQ(sheet.plan.FontSize, printing::kSmallestSheetFontSize);
    EXPECT_EQ(sheet.plan.LeftOutColumns, (std::vector<std::string>{"Phone", "Fun Dir", "Burial Id"}));
    sheet.ExpectTextsInTheirRegions();
    // Texts from the left-out columns are not printed, while the other columns are.
    for (const char* text : {"802-555", "Beech Street FH", "102-4C"}) EXPECT_FALSE(sheet.Printed(text)) << text;
    for (const char* text : {"05099", "Osgood", "Memo: Navy"}) EXPECT_TRUE(sheet.Printed(text)) << text;
  }
  // The run names them at its end.
  auto printer = std::make_unique<platform::RecordingPrinter>(platform::PrinterPage{15120, 11520, 2});
  auto log = printer->Log();
  platform::SetPrinterAccess(std::move(printer));
  prompts->ExpectMessage("Lot 102: the columns Phone, Fun Dir, Burial Id did not fit on the sheet.", MsgResult::OK);
  printing::PrintLots("Single");
  EXPECT_TRUE(prompts->AllAnswered());
  ASSERT_EQ(log->pages.size(), 1u);
  EXPECT_TRUE(Has(PageTexts(*log)[0], " Carol"));
}

}  // namespace

namespace {

// Lot 102's first burial row in the grave table.
int32_t FirstBurialOf102() {
  const core::TableGrid& grv = *core::Tables().GrvGrid;
  const core::GrvColumns& c = core::Tables().GrvCols;
  // Returns the first data row ("D") whose trimmed lot is 102 and trimmed type is B, or 0 when
  // there is none.
  for (int32_t r = core::kFirstRecordRow; r < grv.Rows(); ++r)
    if (core::GetRowKind(grv, r) == "D" && platform::Trim(grv.Text(r, c.Lot)) == "102" &&
        platform::Trim(grv.Text(r, c.Typ)) == "B")
      return r;
  return 0;
}

// Long enough that it cannot fit on one line of the burial table and must wrap.
const char* const kLongMemo =
    "Stone reset in 2019 after the frost heave; the family asks that the footstone be kept level and that the "
    "bronze vase on the north side be cleaned each spring before Memorial Day; contact the eldest daughter first";

}  // namespace

// A memo longer than the burial table wraps inside it, whole, under its
// row; the titles of the narrow code columns keep apart.
TEST_F(LotSheetPrint, ALongMemoWrapsInsideTheBurialTableAndCodeTitlesKeepApart) {
  const int32_t row = FirstBurialOf102();
  ASSERT_GT(row, 0);
  core::Tables().GrvGrid->SetText(row, core::Tables().GrvCols.Memo, kLongMemo);
  ASSERT_TRUE(core::Options().ShowMemoCol);
  const ComposedSheet sheet;
  sheet.ExpectTextsInTheirRegions();
  std::string printed;
  for (const auto& call : sheet.canvas->Calls("Print")) printed += call.text + " ";
  std::string word;
  // Splits the memo on single spaces; each word must appear somewhere in the printed text, which
  // shows the memo is printed whole.
  for (const char* p = kLongMemo;; ++p) {
    if (*p == ' ' || *p == 0) {
      if (!word.empty()) {
        EXPECT_NE(printed.find(word), std::string::npos) << word;
      }
      word.clear();
      if (*p == 0) break;
    } else {
      word += *p;
    }
  }
  // Each code column's title ends clear of the next column.
  const auto& calls = sheet.canvas->Calls("Print");
  for (const char* title : {" Age", " Crm", " Vet"}) {
    // The titles are matched with their leading blank, as they are printed.
    const auto at = std::find_if(calls.begin(), calls.end(), [&](const auto& c) { return c.text == title; });
    ASSERT_NE(at, calls.end()) << title;
    double next = 1e9;
    for (const auto& c : calls)
      if (c.args[1] == at->args[1] && c.args[0] > at->args[0]) next = std::min(next, c.args[0]);
    // At least 10 units of space between the title's end and the next text.
    EXPECT_LE(at->args[0] + at->textWidth + 10, next) << title;
  }

  // On paper: the memo whole in the text, the three titles apart.
  platform::SetPrinterAccess(nullptr);
  ::setenv("PLOTWARD_PRINT_TO", "pdf", 1);
  const std::string pdf = root + "/memo.pdf";
  prompts->Expect(PromptKind::SaveFile, "Save print as PDF", pdf);
  prompts->ExpectMessage("Printed to " + pdf, MsgResult::OK);
  printing::PrintLots("Single");
  ::unsetenv("PLOTWARD_PRINT_TO");
  EXPECT_TRUE(prompts->AllAnswered());
  if (!test_support::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  std::string text;
  for (char ch : test_support::ShellOutput("pdftotext -raw '" + pdf + "' - 2>/dev/null")) {
    const bool blank = ch == ' ' || ch == '\n' || ch == '\r' || ch == '\f';
    if (!blank || (!text.empty() && text.back() != ' ')) text += blank ? ' ' : ch;
  }
  for (const char* part : {"Memo: Stone reset in 2019", "contact the eldest daughter", "Age Crm Vet"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // Every word of the memo ends left of the maps' column ("CEM  Secs").
  const std::string boxes = test_support::ShellOutput("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
  // Captures each word's left and right edges from the bounding-box output, along with its text.
  const std::regex wordBox("xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  double maps = 0;
  std::vector<std::pair<std::string, double>> ends;
  for (std::sregex_iterator at(boxes.begin(), boxes.end(), wordBox), end; at != end; ++at) {
    const std::string w = (*at)[3];
    // The left edge of "CEM" marks where the maps' column begins.
    if (w == "CEM") maps = std::stod((*at)[1]);
    ends.emplace_back(w, std::stod((*at)[2]));
  }
  ASSERT_GT(maps, 0) << boxes;
  int memoWords = 0;
  for (const auto& [w, xMax] : ends)
    if (std::string(kLongMemo).find(w) != std::string::npos && w.size() > 3) {
      ++memoWords;
      EXPECT_LT(xMax, maps) << w;
    }
  // Guards against the check passing with few memo words found.
  EXPECT_GT(memoWords, 20);
}
