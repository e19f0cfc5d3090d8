// The labels window, the ticket window and the template editor on a copy of
// the sample cemetery, under the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/database.h"
#include "core/filehelpers.h"
#include "core/options.h"
#include "core/options_state.h"
#include "core/printer.h"
#include "core/corewindows.h"
#include "core/selecttable_state.h"
#include "core/startup.h"
#include "core/tablegrid.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "mainwindow/frm1.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/print_progress.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/forms.h"
#include "platform/scripted_prompts.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/text.h"
#include "printing/frmlabels.h"
#include "windows/sample_window_fixture.h"
#include "support/shell_output.h"
#include "support/pdf_printer.h"
#include "support/test_paths.h"
#include "support/listing.h"

namespace {
namespace pf = platform::files;

using test_support::PdfPrinter;

using test_support::PdfPages;
using test_support::PdfText;
using platform::MsgResult;
using platform::PromptKind;

// Tests the labels window, reached through the main window's Print Labels menu on a fresh copy of
// the sample cemetery. SetUp resets all global state, copies the sample, loads it and installs a
// PDF printer, so each print writes a file the tests can read back with pdfinfo. Every message or
// dialog the window raises must be queued in order on the scripted prompts, and AllAnswered checks
// that each one came. Open finds the window the menu showed; Close closes it and flushes deferred
// deletes. Ink reads the drawn sample by counting dark pixels in rectangles given in twips.
class LabelsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    // The program folder and printer set-up are saved before any test changes them (the ticket
    // tests move the folder, the set-up test turns the page), and TearDown puts both back.
    programDir = platform::ProgramDir();
    printerSetup = platform::PrinterSetupState();
    main = std::make_unique<frm1>();
    root = dir.path().toStdString();
    window_test::CopySample(root, "db");
    // A fatal failure while copying the sample stops SetUp here, so no test body runs on a missing
    // database.
    if (HasFatalFailure()) return;
    core::StartUpState& g = core::StartUpValues();
    g.LabelTemplate = core::kDefaultLabelTemplate;
    main->resize(1024, 700);
    main->show();
    // The font notice is queued before the load and initialization that raise it; the assertion
    // below fails the test at once if it did not come.
    window_test::ExpectFontNotice(prompts);
    core::LoadDataBase(g.DataBasePath);
    core::FormInitialize("Initializing.");
    ASSERT_TRUE(prompts->AllAnswered());
    // The raw pointer is taken before ownership moves to the platform, so tests can still set
    // orientation and gone on the printer in use.
    auto pdfPrinter = std::make_unique<PdfPrinter>();
    printer = pdfPrinter.get();
    platform::SetPrinterAccess(std::move(pdfPrinter));
  }
  void TearDown() override {
    // A window a test left open is deleted directly instead of closed, which keeps any save
    // question its close could ask out of teardown.
    if (window) {
      window->setAttribute(Qt::WA_DeleteOnClose, false);
      delete window.data();
    }
    // Files are closed and the main window destroyed before the window registry is cleared and
    // global state reset.
    core::CloseAllFiles();
    main.reset();
    core::SetWindows(nullptr);
    platform::SetProgramDir(programDir);
    platform::SetPrinterAccess(nullptr);
    platform::PrinterSetupState() = printerSetup;
    core::ResetAllState();
  }
  // Through the main window's "Print &Labels".
  frmLabels* Open() {
    // The menu action returns nothing, so the window is found among the visible top-level widgets;
    // clearing the pointer first means a failed open gives null, not the last window.
    main->mnuPrtLabels->trigger();
    window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* labels = qobject_cast<frmLabels*>(w); labels && labels->isVisible()) window = labels;
    return window.data();
  }
  // Closes the window (its close box) and lets it go.
  void Close() {
    window->close();
    // Posted deferred deletes are flushed so the QPointer becomes null only if the close really
    // deleted the window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
  }
  // Dark pixels of the sample in a rectangle given in twips.
  int Ink(double left, double top, double width, double height) {
    platform::ImageSurface* s = window->SampleSurface();
    int n = 0;
    // Twips are converted with the sample surface's own scale and the loops stop at its pixel
    // edges, so a rectangle reaching past the sample counts only what is drawn.
    for (int y = int(s->ToPixelY(top)); y < int(s->ToPixelY(top + height)) && y < s->HeightPx(); ++y)
      for (int x = int(s->ToPixelX(left)); x < int(s->ToPixelX(left + width)) && x < s->WidthPx(); ++x)
        if ((s->Pixel(x, y) & 0xFF) < 0x80) ++n;
    return n;
  }

  QTemporaryDir dir;
  std::string root, programDir;
  platform::ScriptedPromptsScope prompts;
  std::unique_ptr<frm1> main;
  // A QPointer, so tests see the window's deletion on close as null.
  QPointer<frmLabels> window;
  // Not owned here: the platform holds the printer from SetUp on.
  PdfPrinter* printer = nullptr;
  platform::PrinterSetupChoice printerSetup;
};

TEST_F(LabelsWindow, OpensOnTheSampleAndClosesWithoutAQuestion) {
  frmLabels* w = Open();
  EXPECT_EQ(w->objectName(), "frmLabels");
  EXPECT_EQ(w->windowTitle(), "Sample Hill Print Labels");
  EXPECT_FALSE(main->isVisible());
  EXPECT_TRUE(w->picReport->isVisible());
  EXPECT_FALSE(w->cmdShowInfo->isVisible());
  EXPECT_FALSE(w->FormatChanged);
  // The default format, the window's own font at 12 points.
  EXPECT_EQ(w->Boxes(), (printing::LabelBoxes{"10", "3", ".1", ".4", "2.8", "1"}));
  EXPECT_EQ(w->LabelLayout.FontSize, 12);
  EXPECT_EQ(w->LabelLayout.FontName, platform::ToCp1252(w->font().family()));
  // The sample: the page width at screen resolution; three rows of labels
  // with ink in each, nothing below them.
  ASSERT_NE(w->SampleSurface(), nullptr);
  // At 768 pixels for the 11520-twip width used by Ink below, 1440 twips (one inch) are 96 pixels.
  EXPECT_EQ(w->SampleSurface()->WidthPx(), 768);
  EXPECT_DOUBLE_EQ(w->SampleHeight, 3744);
  EXPECT_EQ(w->picReport->height(), platform::TwipsToPxY(3744));
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 2; ++col) EXPECT_GT(Ink(144 + col * 4032, 576 + row * 1440, 4032, 1440), 20);
  EXPECT_EQ(Ink(0, 576 + 3 * 1440, 11520, 5 * 1440), 0);

  Close();
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(prompts->AllAnswered());
  // Closing unchanged keeps the format in the options in memory but writes nothing to the stored
  // configuration.
  EXPECT_EQ(core::Options().LabelOpts, "10/3/.1/.4/2.8/1/12/0/0/" + platform::ToCp1252(QApplication::font().family()));
  EXPECT_EQ(core::GetConfigValue("LabelOpts"), "");
}

TEST_F(LabelsWindow, AnEditHidesTheSampleAndASavedFormatComesBack) {
  frmLabels* w = Open();
  w->txtRowsPP->setText("2");
  // Any edit hides the sample and shows the button that redraws it, until that button is clicked.
  EXPECT_FALSE(w->picReport->isVisible());
  EXPECT_TRUE(w->cmdShowInfo->isVisible());
  EXPECT_TRUE(w->FormatChanged);
  w->cmdShowInfo_Click();
  EXPECT_TRUE(w->picReport->isVisible());
  EXPECT_FALSE(w->cmdShowInfo->isVisible());
  EXPECT_GT(Ink(144, 576 + 1440, 4032, 1440), 20);
  // With two rows the third row's band, from 576 + 2 × 1440 twips down, must be empty.
  EXPECT_EQ(Ink(0, 576 + 2 * 1440, 11520, 5 * 1440), 0);  // a sheet of two rows

  // Answering Yes stores the format; the reopening below must read it back without counting it as
  // a change.
  prompts->ExpectMessage("do you want to save changes you made?", MsgResult::Yes);
  w->cmdExit_Click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(prompts->AllAnswered());
  const std::string font = platform::ToCp1252(QApplication::font().family());
  EXPECT_EQ(core::Options().LabelOpts, "2/3/.1/.4/2.8/1/12/False/False/" + font);
  EXPECT_EQ(core::GetConfigValue("LabelOpts"), core::Options().LabelOpts);
  EXPECT_TRUE(main->isVisible());

  w = Open();
  EXPECT_EQ(w->txtRowsPP->text(), "2");
  EXPECT_FALSE(w->FormatChanged);
  Close();
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(LabelsWindow, MultiplesAndTheFontMarkTheFormatChanged) {
  frmLabels* w = Open();
  // Turning multiples on and off again still leaves the format marked changed, so closing asks.
  w->chkMulti->click();
  EXPECT_TRUE(w->txtHowMany->isEnabled());
  w->chkMulti->click();
  EXPECT_FALSE(w->txtHowMany->isEnabled());
  EXPECT_TRUE(w->FormatChanged);
  prompts->ExpectMessage("do you want to save changes you made?", MsgResult::No);
  Close();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::GetConfigValue("LabelOpts"), "");

  // The font dialog opens on the map font; a cancelled one changes nothing.
  core::Options().MapFont = "Courier New";
  w = Open();
  prompts->Expect(PromptKind::Font, "", std::nullopt);
  prompts->ExpectMessage("No Font selected - Font will not be changed.", MsgResult::OK);
  w->cmdFontChange_Click();
  EXPECT_FALSE(w->FormatChanged);
  ASSERT_GE(prompts->Transcript().size(), 2u);
  EXPECT_EQ(prompts->Transcript()[prompts->Transcript().size() - 2].detail.substr(0, 12), "Courier New,");
  // This answer gives the font name, size, bold and italic that the stored format must carry after
  // the Yes below.
  prompts->Expect(PromptKind::Font, "", "Serif,14,bold,italic");
  w->txtHowMany->setEnabled(true);
  w->cmdFontChange_Click();
  EXPECT_TRUE(w->FormatChanged);
  EXPECT_TRUE(w->picReport->isVisible());
  EXPECT_EQ(w->LabelLayout.FontName, "Serif");
  EXPECT_TRUE(w->LabelLayout.FontBold && w->LabelLayout.FontItalic);
  prompts->ExpectMessage("do you want to save changes you made?", MsgResult::Yes);
  Close();
  EXPECT_EQ(core::GetConfigValue("LabelOpts"), "10/3/.1/.4/2.8/1/14/True/True/Serif");
  w = Open();
  EXPECT_TRUE(w->LabelLayout.FontBold && w->LabelLayout.FontItalic);
  EXPECT_EQ(w->LabelLayout.FontSize, 14);
  Close();
  EXPECT_TRUE(prompts->AllAnswered());
}

// Each block builds its own editor on the open labels window: unchanged cancel asks nothing, a
// changed cancel or reject asks, and OK stores without asking.
TEST_F(LabelsWindow, TheTemplateEditorAsksOnlyAfterAnEdit) {
  core::StartUpValues().LabelTemplate = "A<Ffir>";
  Open();
  {
    frmLblFormat editor(window);
    EXPECT_EQ(editor.windowTitle(), "Sample Hill Label Format");
    EXPECT_EQ(editor.txtLblFmt->text(), "A<Ffir>");
    EXPECT_FALSE(editor.TemplateChanged);
    editor.cmdCancel_Click();  // no edit: no question
  }
  {
    frmLblFormat editor(window);
    editor.cmdDefault_Click();
    EXPECT_EQ(editor.txtLblFmt->text().toStdString(), core::kDefaultLabelTemplate);
    prompts->ExpectMessage("Do you want to save changes you made?", MsgResult::No);
    editor.cmdCancel_Click();
    EXPECT_EQ(core::StartUpValues().LabelTemplate, "A<Ffir>");
  }
  {
    frmLblFormat editor(window);
    editor.txtLblFmt->setText("A<Flas>");
    prompts->ExpectMessage("Do you want to save changes you made?", MsgResult::Yes);
    // Reject is the path Esc and the close box take; Yes there stores the edited template.
    editor.reject();  // Esc and the close box
    EXPECT_EQ(core::StartUpValues().LabelTemplate, "A<Flas>");
  }
  {
    frmLblFormat editor(window);
    editor.txtLblFmt->setText("A<Fcit>");
    editor.CMDok_Click();  // stores without asking
    EXPECT_EQ(core::StartUpValues().LabelTemplate, "A<Fcit>");
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(LabelsWindow, ABadTemplateIsReportedByThePreview) {
  core::StartUpValues().LabelTemplate = "A<Fnothing>";
  // The template error is raised while the preview is drawn at opening, and the preview then draws
  // no ink at all.
  prompts->ExpectMessage("---- LABEL TEMPLATE ERROR ----\r Field nothing does not exist in database", MsgResult::OK);
  Open();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Ink(0, 0, 11520, 6000), 0);
}

TEST_F(LabelsWindow, FarDaleOpensTheTicketWindow) {
  // Only this exact cemetery name opens the ticket window, which is still a frmLabels and found by
  // Open.
  core::Options().CemeteryName = "FARDALE";
  // Only ticket.jpg beside the database (in another case); the program
  // folder has neither picture.
  platform::SetProgramDir(root + "/work");
  ASSERT_EQ(pf::CopyFile(PLOTWARD_SHARE_DIR + "/ticket.jpg", root + "/db/TICKET.JPG"), 0);
  // The other ticket picture is found nowhere and is reported once, at opening; the redraw at the
  // Show Info click below must not report it again.
  prompts->ExpectMessage("Ticket picture mtns71.jpg not found.", MsgResult::OK);
  frmLabels* w = Open();
  EXPECT_EQ(w->objectName(), "frmFarDale");
  EXPECT_EQ(w->windowTitle(), "FARDALE Print Labels");
  EXPECT_DOUBLE_EQ(w->LabelLayout.ColumnGap, 432);
  // The ticket sample is 360 twips taller than the printer's page height.
  EXPECT_EQ(w->SampleSurface()->Height(), core::GetPrinterHeight() + 360);
  // Tickets drawn without the background: the ticket picture's colour sits
  // in the first ticket.
  EXPECT_GT(Ink(144, 576, 4032, 1440), 20);
  w->cmdShowInfo_Click();  // the missing picture is reported once
  EXPECT_TRUE(prompts->AllAnswered());
  // The program-wide template is left alone.
  EXPECT_EQ(core::StartUpValues().LabelTemplate, core::kDefaultLabelTemplate);
  Close();
  EXPECT_TRUE(prompts->AllAnswered());

  // Only that exact name.
  for (const char* name : {"FarDale", "FARDALE "}) {
    core::Options().CemeteryName = name;
    EXPECT_EQ(Open()->objectName(), "frmLabels") << name;
    Close();
  }
}

TEST_F(LabelsWindow, TicketPicturesAreFoundBesideTheDatabaseThenInTheProgramFolder) {
  platform::SetProgramDir(PLOTWARD_SHARE_DIR);
  // With no copy beside the database the program folder's picture is returned; once one is there
  // it wins, found whatever the case of its name.
  EXPECT_EQ(printing::FindTicketPicture("mtns71.jpg"), PLOTWARD_SHARE_DIR + "/mtns71.jpg");
  ASSERT_EQ(pf::CopyFile(PLOTWARD_SHARE_DIR + "/mtns71.jpg", root + "/db/Mtns71.JPG"), 0);
  EXPECT_EQ(printing::FindTicketPicture("mtns71.jpg"), root + "/db/Mtns71.JPG");
  platform::SetProgramDir(root + "/work");
  EXPECT_EQ(printing::FindTicketPicture("ticket.jpg"), "");
}

TEST_F(LabelsWindow, PrintAllWritesEveryShownRowOnSheetsOfThirty) {
  frmLabels* w = Open();
  const std::string pdf = root + "/labels.pdf";
  prompts->Expect(PromptKind::SaveFile, "", pdf);
  prompts->ExpectMessage("Printed to " + pdf, MsgResult::OK);
  w->cmdPrint_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(w->picReport->isVisible());
  if (test_support::ShellOutput("command -v pdfinfo").empty()) GTEST_SKIP() << "no pdfinfo";
  // 63 shown rows at 30 labels a sheet fill 30 + 30 + 3, three pages.
  EXPECT_EQ(PdfPages(pdf), 3);  // 63 shown rows
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Samuel Hartwell"), std::string::npos);
  EXPECT_NE(text.find("Ashford Falls"), std::string::npos);
  const core::TableGrid& grid = core::SelectTable().ReportGrid;
  const int32_t first = core::FindColumnIfAny(grid, "fir"), last = core::FindColumnIfAny(grid, "las");
  int shown = 0;
  for (int32_t r = core::kFirstRecordRow; r < grid.Rows(); ++r) {
    // Rows of zero height are the ones hidden in the report grid and are not printed.
    if (grid.RowHeight(r) == 0) continue;
    ++shown;
    const std::string name = platform::Trim(grid.Text(r, first) + " " + grid.Text(r, last));
    EXPECT_NE(text.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(shown, 63);

  // A test page is one sheet.
  prompts->Expect(PromptKind::SaveFile, "", root + "/test.pdf");
  prompts->ExpectMessage("Printed to", MsgResult::OK);
  w->cmtPrintTP_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(PdfPages(root + "/test.pdf"), 1);
}

TEST_F(LabelsWindow, ThePrinterSetUpTurnsTheSamplesPage) {
  frmLabels* w = Open();
  prompts->Expect(PromptKind::PrinterSetup, "", "Landscape");
  w->cmdPSetup_Click();
  EXPECT_EQ(printer->orientation, 2);
  // 10.5 inches at 96 pixels an inch gives the landscape width of 1008 pixels.
  EXPECT_EQ(w->SampleSurface()->WidthPx(), 1008);  // 10.5 in across
  // No printer: its message, no set-up dialog, and a print prints nothing.
  printer->gone = true;
  prompts->ExpectMessage("NO PRINTER ACCESSIBLE", MsgResult::OK);
  w->cmdPSetup_Click();
  prompts->ExpectMessage("NO PRINTER ACCESSIBLE", MsgResult::OK);
  w->cmdPrint_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(w->picReport->isVisible());
  EXPECT_FALSE(w->cmdShowInfo->isVisible());
  Close();
}

TEST_F(LabelsWindow, ARunThatCannotPrintOpensNoJob) {
  // A bad template: reported by the print and again by the preview after it.
  frmLabels* w = Open();
  core::StartUpValues().LabelTemplate = "A<Q1>";
  // The same message twice: once from the print, once from the preview drawn after it.
  prompts->ExpectMessage("Invaid tag tyoe Q in char position 3", MsgResult::OK);
  prompts->ExpectMessage("Invaid tag tyoe Q in char position 3", MsgResult::OK);
  w->cmdPrint_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  core::StartUpValues().LabelTemplate = core::kDefaultLabelTemplate;

  // Labels off the page: Cancel prints nothing.
  w->txtLblHt->setText("1.2");
  // With 1.2 inch labels one whole row of three columns starts off the page; Cancel stops before
  // any file is asked for.
  prompts->ExpectMessage("3 of the 30 labels of a sheet start outside the printable page", MsgResult::Cancel);
  w->cmdPrint_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  w->txtLblHt->setText("1");

  // No shown rows.
  core::TableGrid& grid = core::SelectTable().ReportGrid;
  // Hiding every row leaves nothing to print: no prompt is queued, so the print must raise none,
  // and no PDF may appear.
  for (int32_t r = core::kFirstRecordRow; r < grid.Rows(); ++r) grid.RowHeight(r) = 0;
  w->cmdPrint_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(test_support::Listed(root, "*.pdf").empty());
  prompts->ExpectMessage("do you want to save changes you made?", MsgResult::No);
  Close();
}

TEST_F(LabelsWindow, TicketsPrintAndLeaveTheLabelTemplateAlone) {
  core::Options().CemeteryName = "FARDALE";
  frmLabels* w = Open();
  const std::string pdf = root + "/tickets.pdf";
  prompts->Expect(PromptKind::SaveFile, "", pdf);
  prompts->ExpectMessage("Printed to " + pdf, MsgResult::OK);
  w->cmdPrint_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  Close();
  EXPECT_EQ(core::StartUpValues().LabelTemplate, core::kDefaultLabelTemplate);
  if (!test_support::ShellOutput("command -v pdfinfo").empty()) {
    // Checked only where pdfinfo exists; without it the test still checks the prompts and the
    // template.
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_NE(PdfText(pdf).find("Second annual Far Dale benefit"), std::string::npos);
  }
  // Labels in another database of the same run still work.
  core::Options().CemeteryName = "Sample Hill";
  Open();
  EXPECT_TRUE(prompts->AllAnswered());
  Close();
}

}  // namespace

// Three sheets: Cancel before the second leaves no file, and the box counted
// the sheets of the whole run.
TEST_F(LabelsWindow, CancelBetweenSheetsLeavesNoFile) {
  frmLabels* w = Open();
  ASSERT_NE(w, nullptr);
  const std::string pdf = root + "/cancelled.pdf";
  std::string shown;
  // The hook runs between sheets with the run's progress box; cancelling at sheet 2 stops the job
  // before the file is finished.
  w->BetweenSheets = [&](platform::PrintProgress& progress, int32_t sheet) {
    shown = progress.Text();
    if (sheet == 2) progress.Cancel();
  };
  prompts->Expect(PromptKind::SaveFile, "", pdf);
  prompts->ExpectMessage("!!! PRINT JOB CANCELED !!!", MsgResult::OK);
  w->cmdPrint_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  // The text last seen counts all three sheets of the run, not just the one printed.
  EXPECT_EQ(shown, "Printing page 1 of 3");
  EXPECT_FALSE(platform::files::IsFile(pdf));
  EXPECT_TRUE(w->isVisible());
}

// The window lies on the work area with its frame, and Esc closes it from
// any box.
TEST_F(LabelsWindow, FitsTheScreenAndEscCloses) {
  frmLabels* w = Open();
  ASSERT_NE(w, nullptr);
  // Events are processed so the window has its final placement before its frame is compared with
  // the screen's work area.
  QApplication::processEvents();
  EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry()));
  w->activateWindow();
  QLineEdit* box = w->findChild<QLineEdit*>();
  ASSERT_NE(box, nullptr);
  box->setFocus();
  // Escape from an ordinary text box closes the unchanged window, and the flushed deferred delete
  // proves it was destroyed.
  QTest::keyClick(box, Qt::Key_Escape);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(main->isVisible());
}
