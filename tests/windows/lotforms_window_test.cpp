// The blank lot form and multiple-lot dialogs and the lot window's two
// commands behind them, with the lot run they hand over to replaced by one
// that records the run state and writes a one-page job.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/options_state.h"
#include "core/printer.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/scripted_prompts.h"
#include "platform/text.h"
#include "printing/frmblanklot.h"
#include "printing/frmmultilotprt.h"
#include "printing/logic/printrun_state.h"
#include "printing/lotprint.h"
#include "printing/lotprint_forms.h"
#include "render/drawing_state.h"
#include "support/pdf_printer.h"

namespace {

using platform::MsgResult;
using platform::PromptKind;
using printing::PrintRun;

using test_support::PdfPrinter;

// What the lot run saw of the run state at each call.
struct RunSeen {
  // The run mode argument passed to the lot run.
  std::string mode;
  bool blank = false;
  std::string pdf;
  // locator starts true so that a run which really saw it cleared is what makes a false value.
  bool lotInfo = false, locator = true;
  int32_t ownerLines = 0, commentLines = 0;
};

// Each test starts from reset state with a temporary folder and a PDF printer, and the lot run
// replaced by a recorder; the printer and run that were replaced are kept and put back in
// TearDown.
class LotFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    core::StartUpValues().HelpFile = platform::DefaultHelpFolder();
    root = dir.path().toStdString();
    previousPrinter = platform::SetPrinterAccess(std::make_unique<PdfPrinter>());
    // Records what the run state held at the call, then writes a one-page job to the run's PDF
    // path, telling FinishPrintJob whether that path is empty.
    previousRun = printing::SetLotRun([this](const std::string& mode) {
      const printing::PrintRunState& r = PrintRun();
      runs.push_back({mode, render::Drawing().Request.PrintingBlankLot, r.LotRunPdfPath, r.PrtLotInfo, r.PrtLocatorPage,
                      r.BlankLotLines.OwnerLines, r.BlankLotLines.CommentLines});
      auto job = core::StartPrintJob("Lot", r.LotRunPdfPath);
      job->Page().Line(0, 0, 1440, 1440);
      core::FinishPrintJob(*job, r.LotRunPdfPath.empty());
    });
  }
  void TearDown() override {
    // Help is closed first, then the lot run and printer are restored before the state is reset.
    platform::CloseHelp();
    printing::SetLotRun(previousRun);
    platform::SetPrinterAccess(std::move(previousPrinter));
    core::ResetAllState();
  }
  // Runs work on the modal dialog of type D once the command has shown it.
  template <class D>
  void OnDialog(std::function<void(D&)> work) {
    // The command shows its dialog modally, so this zero timer fires inside the dialog's loop; a
    // failed ASSERT only leaves the lambda.
    QTimer::singleShot(0, [work] {
      auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      work(*d);
      // Closes the dialog if the work left it open, so the command's modal call returns and the
      // test goes on.
      if (d->isVisible()) d->close();
    });
  }
  // Struc rows 0 to 6 are header rows; then one LOT row per id.
  static void SetLots(const std::vector<std::string>& ids) {
    core::StructureModelState& m = core::StructureModel();
    // Indexes 0 to 6 become empty header rows, so SetLots({"1", "2"}) gives LOT rows at 7 and 8.
    m.StrucTypes.assign(7, "");
    m.StrucIds.assign(7, "");
    for (const std::string& id : ids) {
      m.StrucTypes.push_back("LOT");
      m.StrucIds.push_back(id);
    }
  }
  static std::vector<std::string> Texts(const QListWidget* list) {
    std::vector<std::string> out;
    for (int n = 0; n < list->count(); ++n) out.push_back(platform::ToCp1252(list->item(n)->text()));
    return out;
  }
  // Selects the items whose ids are given.
  static void Select(QListWidget* list, const std::vector<std::string>& ids) {
    // Clears first, so only the given ids end up selected; ids not in the list are ignored.
    list->clearSelection();
    for (int n = 0; n < list->count(); ++n)
      for (const std::string& id : ids)
        if (list->item(n)->data(Qt::UserRole).toString() == platform::FromCp1252(id)) list->item(n)->setSelected(true);
  }

  QTemporaryDir dir;
  std::string root;
  platform::ScriptedPromptsScope prompts;
  std::unique_ptr<platform::PrinterAccess> previousPrinter;
  printing::LotRun previousRun;
  std::vector<RunSeen> runs;
};

TEST_F(LotFormsTest, BlankFormOpensFromTheCommentShareAndRefusesIntoTheNamedBox) {
  core::Options().LotSplitPercents[0] = 20;
  frmBlankLot f;
  f.show();
  EXPECT_EQ(f.windowTitle(), "Blank Lot ");
  // With LotSplitPercents[0] at 20 the form opens with 10 owner and 20 burial blanks and 1 copy.
  EXPECT_EQ(f.txtOwnerBlanks->text(), "10");
  EXPECT_EQ(f.txtBurialBlanks->text(), "20");
  EXPECT_EQ(f.txtCopies->text(), "1");
  EXPECT_EQ(f.focusWidget(), f.txtOwnerBlanks);
  // The blank-line choice counts as cancelled from the moment the form shows until OK is accepted.
  EXPECT_TRUE(PrintRun().BlankLotLines.Cancelled);

  f.txtOwnerBlanks->setText("20");
  // 20 + 17 = 37 goes over the limit of 36, so OK is refused, and focus goes back to the owner box
  // with its text selected.
  f.txtBurialBlanks->setText("17");
  f.txtCopies->setFocus();
  prompts->ExpectMessage("!!! BURIAL PLUS OWNER BLANKS CAN NOT EXCEED 36 !!!", MsgResult::OK);
  f.CMDok->click();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.focusWidget(), f.txtOwnerBlanks);
  EXPECT_EQ(f.txtOwnerBlanks->selectedText(), "20");

  f.txtOwnerBlanks->setText("1");
  // 1 + 35 = 36 sits exactly at the limit and is accepted, leaving one comment line.
  f.txtBurialBlanks->setText("35");
  prompts->ExpectMessage("--- COMMENT BLANK LINES WILL BE: 1 ---", MsgResult::Yes);
  f.CMDok->click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.result(), QDialog::Accepted);
  const auto& lines = PrintRun().BlankLotLines;
  EXPECT_FALSE(lines.Cancelled);
  EXPECT_EQ(lines.OwnerLines, 1);
  EXPECT_EQ(lines.CommentLines, 1);
  EXPECT_EQ(lines.Copies, 1);
}

// The help window takes the activation, usable over the dialog, and its own
// Escape closes it. Whether the offscreen platform hands the activation over
// at once depends on what earlier tests left, so the user's way back to the
// dialog is made explicit before its Escape. (qWaitForWindowActive would not
// wait: a dialog counts as active while its help, a window it owns, is.)
void BackTo(QWidget& dialog) {
  // Activates the dialog and waits until it is really the active window before a key is sent to
  // it.
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
}

TEST_F(LotFormsTest, DialogsCloseTheirHelpAndEscapeCancels) {
  {
    frmBlankLot f;
    f.show();
    f.cmdHelp->click();
    // The help opens at the blank form's own help context.
    EXPECT_EQ(platform::CurrentHelpContext(), 6200);
    BackTo(f);
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(platform::HelpIsOpen());
    EXPECT_TRUE(PrintRun().BlankLotLines.Cancelled);
  }
  // In the second dialog lots are added to the chosen list before Escape, and Escape must still
  // leave no lot list behind.
  SetLots({"1", "2"});
  frmMultiLotPrt m;
  m.show();
  m.lstLots->selectAll();
  m.cmdAddLots->click();
  m.cmdHelp->click();
  EXPECT_EQ(platform::CurrentHelpContext(), 6220);
  BackTo(m);
  QTest::keyClick(&m, Qt::Key_Escape);
  EXPECT_FALSE(m.isVisible());
  EXPECT_FALSE(platform::HelpIsOpen());
  EXPECT_EQ(PrintRun().MultiLotList, "");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(LotFormsTest, FourCopiesThroughPdfAskOnceAndWriteFourFiles) {
  const std::string pdf = root + "/forms.pdf";
  // A file already holding the third copy's name must be passed over and left as it was.
  ASSERT_EQ(platform::files::WriteLines(root + "/forms (3).pdf", {"kept"}), 0);
  OnDialog<frmBlankLot>([](frmBlankLot& f) {
    // "abc" first passes the comment-lines question, then fails the copies check, and focus stays
    // on the copies box; "4" passes both but asks once about more than 3 copies.
    f.txtCopies->setText("abc");
    f.CMDok->click();
    EXPECT_EQ(f.focusWidget(), f.txtCopies);
    f.txtCopies->setText("4");
    f.CMDok->click();
  });
  prompts->ExpectMessage("WILL BE: 7", MsgResult::Yes);
  prompts->ExpectMessage("!!! COPIES CAN NOT BE LESS THAN 1 !!!", MsgResult::OK);
  prompts->ExpectMessage("WILL BE: 7", MsgResult::Yes);
  prompts->ExpectMessage("!!! MORE THAN 3 COPIES REQUESTED !!!", MsgResult::Yes);
  prompts->Expect(PromptKind::SaveFile, "Save print as PDF", pdf);
  // Names skip the existing " (3)" file: forms.pdf, then (2), (4) and (5), one per copy from a
  // single save question.
  const std::vector<std::string> files = {pdf, root + "/forms (2).pdf", root + "/forms (4).pdf",
                                          root + "/forms (5).pdf"};
  prompts->ExpectMessage(platform::CrLines({"The blank forms were printed to:", files[0], files[1], files[2], files[3]}),
                         MsgResult::OK);
  printing::PrintBlankFormCommand(nullptr);
  EXPECT_TRUE(prompts->AllAnswered());
  // Each copy is a separate single-lot run with its own PDF path, blank flag and lot info on, and
  // the locator page off.
  ASSERT_EQ(runs.size(), 4u);
  for (size_t n = 0; n < runs.size(); ++n) {
    EXPECT_EQ(runs[n].mode, "Single");
    EXPECT_TRUE(runs[n].blank);
    EXPECT_EQ(runs[n].pdf, files[n]);
    EXPECT_TRUE(runs[n].lotInfo);
    EXPECT_FALSE(runs[n].locator);
    EXPECT_EQ(runs[n].ownerLines, 10);
    EXPECT_EQ(runs[n].commentLines, 7);
    EXPECT_TRUE(platform::files::IsFile(files[n])) << files[n];
  }
  std::string kept;
  ASSERT_EQ(platform::files::ReadAll(root + "/forms (3).pdf", kept), 0);
  // The kept file still holds exactly the line WriteLines wrote, ending in CRLF.
  EXPECT_EQ(kept, "kept\r\n");
  // After the last copy, the blank flag and the run's PDF path are both cleared.
  EXPECT_FALSE(render::Drawing().Request.PrintingBlankLot);
  EXPECT_EQ(PrintRun().LotRunPdfPath, "");
}

TEST_F(LotFormsTest, NothingIsPrintedAfterACancel) {
  // Set beforehand to show that the command clears the locator page even when the dialog is
  // cancelled.
  PrintRun().PrtLocatorPage = true;
  OnDialog<frmBlankLot>([](frmBlankLot& f) { f.cmdCancel->click(); });
  printing::PrintBlankFormCommand(nullptr);
  // The options are set for blank forms even so.
  EXPECT_TRUE(PrintRun().PrtLotInfo);
  EXPECT_FALSE(PrintRun().PrtLocatorPage);

  // Cancelling the file question prints no copy.
  OnDialog<frmBlankLot>([](frmBlankLot& f) { f.CMDok->click(); });
  prompts->ExpectMessage("WILL BE: 7", MsgResult::Yes);
  // No file given at the save question means that no copy is run.
  prompts->Expect(PromptKind::SaveFile, "Save print as PDF", std::nullopt);
  printing::PrintBlankFormCommand(nullptr);

  SetLots({"1"});
  OnDialog<frmMultiLotPrt>([](frmMultiLotPrt& m) { m.cmdCancel->click(); });
  printing::PrintMultipleLotsCommand(nullptr);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(runs.empty());
}

TEST_F(LotFormsTest, LotsListedByTheirWholeIdsAndChosenInListOrder) {
  // Markup in the cemetery name must appear as plain text in the title.
  core::Options().CemeteryName = "Hill <b>";
  SetLots({"A3", "12", "1"});
  frmMultiLotPrt m;
  m.show();
  EXPECT_EQ(m.windowTitle(), "Hill <b>Multiple Lot Print Selection");
  // Ids are padded with dots to the same width and sorted on that padded text, so "1" comes before
  // "12", which comes before "A3".
  EXPECT_EQ(Texts(m.lstLots), (std::vector<std::string>{"....1", "...12", "...A3"}));
  EXPECT_EQ(m.lstLots->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(m.lstLots->flow(), QListView::TopToBottom);
  EXPECT_TRUE(m.lstLots->isWrapping());

  // OK with nothing chosen asks nothing and stays.
  m.CMDok->click();
  EXPECT_TRUE(m.isVisible());

  Select(m.lstLots, {"A3", "1"});
  m.cmdAddLots->click();
  Select(m.lstLots, {"12"});
  m.cmdAddLots->click();
  EXPECT_EQ(m.lstLots->count(), 0);
  // The two adds still leave the chosen list in sorted order, not in the order they were added.
  EXPECT_EQ(Texts(m.lstSelLots), (std::vector<std::string>{"....1", "...12", "...A3"}));
  // Cancel at the confirmation empties the choice; OK again counts the lots once.
  prompts->ExpectMessage("3 Lots were selected", MsgResult::Cancel);
  m.CMDok->click();
  EXPECT_TRUE(m.isVisible());
  EXPECT_EQ(PrintRun().MultiLotList, "");
  prompts->ExpectMessage("3 Lots were selected", MsgResult::OK);
  m.CMDok->click();
  EXPECT_FALSE(m.isVisible());
  EXPECT_EQ(m.result(), QDialog::Accepted);
  // The chosen ids are joined with commas in list order, without their padding.
  EXPECT_EQ(PrintRun().MultiLotList, "1,12,A3");
  ASSERT_TRUE(prompts->AllAnswered());
  // The last message in the transcript is the confirmation answered OK.
  const std::string text = prompts->Transcript().back().text;
  EXPECT_NE(text.find("Once started it cannot be stopped."), std::string::npos);
  EXPECT_EQ(text.find("Ctrl-Alt-Delete"), std::string::npos);
  EXPECT_EQ(text.find("flicker"), std::string::npos);
}

TEST_F(LotFormsTest, LongIdsAreNotTakenForTheirTails) {
  SetLots({"23456", "123456"});
  frmMultiLotPrt m;
  m.show();
  // The width follows the longest id, so "23456" gets one dot and "123456" none.
  EXPECT_EQ(Texts(m.lstLots), (std::vector<std::string>{".23456", "123456"}));
  Select(m.lstLots, {"123456"});
  m.cmdAddLots->click();
  prompts->ExpectMessage("1 Lots were selected", MsgResult::OK);
  m.CMDok->click();
  // Only the selected six-character id is chosen; the id that matches its tail is not.
  EXPECT_EQ(PrintRun().MultiLotList, "123456");
}

TEST_F(LotFormsTest, LeftoverSelectionsAskForEachOrMoveAndTheListsSurviveActivation) {
  SetLots({"1", "2", "3", "4"});
  frmMultiLotPrt m;
  m.show();
  Select(m.lstLots, {"4"});
  m.cmdAddLots->click();
  // 1 and 3 stay selected in the left list without being added, so OK finds leftovers.
  Select(m.lstLots, {"1", "3"});
  // No to each leftover: the right list alone is chosen.
  prompts->ExpectMessage("Lots not selected list.  If you want to include", MsgResult::No);
  prompts->ExpectMessage("You still have some selected items in the", MsgResult::No);
  prompts->ExpectMessage("1 Lots were selected", MsgResult::Cancel);
  m.CMDok->click();
  ASSERT_TRUE(prompts->AllAnswered());

  // Yes moves them and the dialog stays; coming back from the box keeps both lists.
  prompts->ExpectMessage("You still have some selected items in the", MsgResult::Yes);
  m.CMDok->click();
  EXPECT_TRUE(m.isVisible());
  // A direct activation event, as when coming back from a message box, must not rebuild or reset
  // either list.
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&m, &activate);
  EXPECT_EQ(Texts(m.lstLots), (std::vector<std::string>{"....2"}));
  EXPECT_EQ(Texts(m.lstSelLots), (std::vector<std::string>{"....1", "....3", "....4"}));
  // ListIds gives the chosen ids without their dot padding.
  EXPECT_EQ(frmMultiLotPrt::ListIds(m.lstSelLots), (std::vector<std::string>{"1", "3", "4"}));

  // "<" moves back.
  Select(m.lstSelLots, {"3"});
  m.cmdDelLots->click();
  // The lot moved back is merged into the left list in sorted order.
  EXPECT_EQ(Texts(m.lstLots), (std::vector<std::string>{"....2", "....3"}));
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
