// Blank lot forms and multiple lots through the lot window's menu on a copy
// of the sample cemetery: the real lot run prints, and the lot window shows
// its lot again afterwards.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "lots/frmOwner.h"
#include "lots/logic/lot_comments.h"
#include "platform/flexgrid.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/scripted_prompts.h"
#include "platform/text.h"
#include "printing/frmblanklot.h"
#include "printing/frmlotprtopts.h"
#include "printing/frmmultilotprt.h"
#include "printing/logic/printrun_state.h"
#include "render/drawing_state.h"
#include "support/shell_output.h"
#include "windows/sample_window_fixture.h"

namespace {

using platform::MsgResult;
using platform::PromptKind;

// Runs each test on the opened sample cemetery; if the base setup already failed fatally, the
// sample is never opened.
class LotFormsRun : public window_test::SampleWindowTest {
 protected:
  void SetUp() override {
    SampleWindowTest::SetUp();
    if (HasFatalFailure()) return;
    OpenSample();
  }
  void TearDown() override {
    // Closes the lot window and drains the event queue before the printer is cleared and the base
    // fixture tears down, so queued work from the window still runs against the open sample.
    lots::CloseLotWindow();
    QApplication::processEvents();
    // Both tests may install printer access, so it is cleared here whichever one ran.
    platform::SetPrinterAccess(nullptr);
    SampleWindowTest::TearDown();
  }
  // Every text a grid shows in its record rows.
  static std::string GridText(const core::TableGrid& g) {
    // Appends each cell of each record row followed by "|", so two rows of cells a, b and c, d
    // give "a|b|c|d|"; the separator keeps text moved between cells from comparing equal.
    std::string all;
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r)
      for (int32_t c = 0; c < g.Cols(); ++c) all += g.Text(r, c) + "|";
    return all;
  }
};

TEST_F(LotFormsRun, TwoBlankFormsToPdfThenTheLotWindowShowsAndStoresItsLot) {
  platform::SetPrinterAccess(nullptr);  // no system printer here: PDF files
  ::setenv("PLOTWARD_PRINT_TO", "pdf", 1);
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("102", "LOT"));
  ASSERT_NE(w, nullptr);
  // The comment, its stored text and the burial rows are taken before printing, to be compared
  // with what the window shows afterwards.
  const std::string comment = platform::ToCp1252(w->txtComments->toPlainText());
  const std::string stored = lots::LotCommentText("102");
  const std::string rows = GridText(w->GridOf(lots::LotGrid::Burial));
  // The Osgood row must be present, or its absence from the blank forms would prove nothing.
  ASSERT_NE(rows.find("Osgood"), std::string::npos);
  ASSERT_FALSE(comment.empty());

  // Two copies are asked for, so the second file takes the " (2)" name beside the first.
  const std::string pdf = root + "/blank.pdf", second = root + "/blank (2).pdf";
  prompts->ExpectMessage("WILL BE: 7", MsgResult::Yes);
  prompts->Expect(PromptKind::SaveFile, "Save print as PDF", pdf);
  prompts->ExpectMessage("The blank forms were printed to:", MsgResult::OK);
  // The menu command shows the blank form modally, and this zero timer fires inside that dialog's
  // own loop to set two copies and press OK.
  QTimer::singleShot(0, [] {
    auto* f = qobject_cast<frmBlankLot*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    f->txtCopies->setText("2");
    f->CMDok->click();
  });
  w->mnuPrintBlank->trigger();
  ::unsetenv("PLOTWARD_PRINT_TO");
  EXPECT_TRUE(prompts->AllAnswered());
  // The blank-lot drawing flag must be off once the run returns, or the window would keep drawing
  // blank forms.
  EXPECT_FALSE(render::Drawing().Request.PrintingBlankLot);

  for (const std::string& file : {pdf, second}) {
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    // Without pdftotext only the files' existence is checked.
    if (!test_support::HaveTool("pdftotext")) continue;
    EXPECT_EQ(test_support::PdfPages(file), 1) << file;
    const std::string text = test_support::PdfText(file);
    EXPECT_NE(text.find("BURIALS"), std::string::npos) << text;
    EXPECT_EQ(text.find("Osgood"), std::string::npos) << "a blank form names nobody";
    EXPECT_EQ(text.find("LOT: 102"), std::string::npos) << text;
  }

  // The window shows the lot with its rows and comment, and typing adds to it.
  EXPECT_TRUE(w->isEnabled());
  EXPECT_EQ(w->lblLot->text(), "LOT: 102");
  EXPECT_EQ(GridText(w->GridOf(lots::LotGrid::Burial)), rows);
  EXPECT_EQ(platform::ToCp1252(w->txtComments->toPlainText()), comment);
  // Typing at the end must extend lot 102's stored comment, which shows that the window is tied to
  // that lot again.
  w->txtComments->moveCursor(QTextCursor::End);
  w->txtComments->insertPlainText("x");
  EXPECT_EQ(lots::LotCommentText("102"), stored + "x");
}

TEST_F(LotFormsRun, ThreeLotsPrintInOneJobAndTheCurrentLotComesBack) {
  auto printer = std::make_unique<platform::RecordingPrinter>(platform::PrinterPage{11520, 15120, 1});
  auto log = printer->Log();
  platform::SetPrinterAccess(std::move(printer));
  const int32_t lot = core::FindStrucRcd("102", "LOT");
  frmOwner* w = lots::OpenLotWindow(lot);
  ASSERT_NE(w, nullptr);
  std::vector<std::string> ids;
  // Collects the first three LOT ids, scanning from the first record row of the structure list.
  for (size_t r = core::kFirstRecordRow; r < core::StructureModel().StrucTypes.size() && ids.size() < 3; ++r)
    if (core::StructureModel().StrucTypes[r] == "LOT") ids.push_back(core::StructureModel().StrucIds[r]);
  ASSERT_EQ(ids.size(), 3u);
  prompts->ExpectMessage("3 Lots were selected", MsgResult::OK);
  // The ids are captured by value because the lambda runs after this scope has moved on, inside
  // the dialog's loop.
  QTimer::singleShot(0, [ids] {
    auto* m = qobject_cast<frmMultiLotPrt*>(QApplication::activeModalWidget());
    ASSERT_NE(m, nullptr);
    // Selects exactly the items whose UserRole id is one of the three, and deselects all others.
    for (int n = 0; n < m->lstLots->count(); ++n) {
      const std::string id = platform::ToCp1252(m->lstLots->item(n)->data(Qt::UserRole).toString());
      m->lstLots->item(n)->setSelected(std::find(ids.begin(), ids.end(), id) != ids.end());
    }
    m->cmdAddLots->click();
    m->CMDok->click();
    // Pressing OK opens the print options dialog modally, so this nested timer fires inside that
    // second loop.
    QTimer::singleShot(0, [] {
      auto* options = qobject_cast<frmLotPrtOpts*>(QApplication::activeModalWidget());
      ASSERT_NE(options, nullptr);
      options->OK->click();
    });
  });
  w->mnuPrintMulti->trigger();
  EXPECT_TRUE(prompts->AllAnswered());
  // A prefix test for "start" counts the started print jobs; the three lots must share one job.
  EXPECT_EQ(std::count_if(log->events.begin(), log->events.end(),
                          [](const std::string& e) { return e.rfind("start", 0) == 0; }),
            1);
  EXPECT_GE(log->pages.size(), 3u);
  EXPECT_EQ(core::StructureModel().CurLot, lot);
  EXPECT_EQ(w->lblLot->text(), "LOT: 102");
}

}  // namespace
