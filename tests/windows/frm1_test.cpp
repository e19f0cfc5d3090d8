/*
 * Tests of the main window's start-up, close and border layout, and of the save and print notices.
 * Each fixture test starts from reset global state, with the temporary folder and work folder
 * pointed into its own `QTemporaryDir`. Every prompt the window raises must be scripted in advance
 * and checked with `AllAnswered`. `Form_Load` and `Form_Unload` end the program by throwing
 * `platform::ProgramEnd`. A run's busy stamp and work-folder lock must both be cleared before
 * another `Form_Load`, or that load is refused as a second copy.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

#include "core/startup.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "mainwindow/frm1.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/scripted_prompts.h"
#include "printing/dlgprintinfo.h"
#include "printing/logic/printrun_state.h"
#include "windowkit/notices.h"

using platform::MsgResult;
using platform::PromptKind;

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Global state is reset first, so values a previous test left behind cannot change this
    // start-up.
    core::ResetAllState();
    qputenv("TMPDIR", tmp.path().toUtf8());
    core::StartUpValues().WorkDir = tmp.path().toStdString();
  }
  // The lock is released here; otherwise the next test's start-up would meet a held lock.
  void TearDown() override {
    core::ReleaseWorkDirLock();
    qunsetenv("TMPDIR");
  }
  QTemporaryDir tmp;
  platform::ScriptedPromptsScope prompts;
};

TEST_F(MainWindowTest, CancelledOpenDialogEndsAtOnceWithTheStampWritten) {
  // A `std::nullopt` answer plays a cancelled open dialog.
  prompts->Expect(PromptKind::OpenFile, "Select cemetery file", std::nullopt);
  frm1 w;
  try {
    w.Form_Load({});
    FAIL() << "the start-up went on after a cancelled choice";
  } catch (const platform::ProgramEnd& e) {
    // A cancelled choice ends the program with exit code 0.
    EXPECT_EQ(e.exitCode, 0);
  }
  EXPECT_TRUE(prompts->AllAnswered());
  // The stamp is written at start-up, not two seconds later, and stays behind.
  EXPECT_TRUE(platform::files::Exists(core::BusyFilePath()));
  EXPECT_TRUE(w.tmrBusy->isActive());
  EXPECT_EQ(w.tmrBusy->interval(), 2000);
  EXPECT_EQ(w.windowTitle(), "PLOT WARD ");
  EXPECT_NE(core::StartUpValues().WorkDir.find("PLOTWARD-"), std::string::npos);
}

// "/OPT D" switches developer mode on for the run, before the database is
// asked for; without it the developer menus stay hidden.
TEST_F(MainWindowTest, OptDShowsTheDeveloperMenus) {
  for (const bool dev : {true, false}) {
    prompts->Expect(PromptKind::OpenFile, "Select cemetery file", std::nullopt);
    frm1 w;
    const std::vector<std::string> args =
        dev ? std::vector<std::string>{"/OPTQD"} : std::vector<std::string>{"/OPT", "Q"};
    EXPECT_THROW(w.Form_Load(args), platform::ProgramEnd);
    // Developer mode is kept as -1 for on and 0 for off, and `PicRetakeLogic` follows it.
    EXPECT_EQ(core::StartUpValues().DevMode, dev ? -1 : 0);
    EXPECT_EQ(w.mnuDeveloper->menuAction()->isVisible(), dev);
    EXPECT_EQ(w.mnuSpclPopup->menuAction()->isVisible(), dev);
    EXPECT_EQ(core::StartUpValues().PicRetakeLogic, dev ? -1 : 0);
    // The next run is no second copy.
    core::DeleteBusyFile();
    core::ReleaseWorkDirLock();
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MainWindowTest, SecondCopyIsRefusedBeforeTheWindowShows) {
  {
    frm1 first;
    prompts->Expect(PromptKind::OpenFile, "", std::nullopt);
    EXPECT_THROW(first.Form_Load({}), platform::ProgramEnd);
  }
  // The first copy still holds its lock and its fresh stamp.
  prompts->ExpectMessage("You have started a second copy of Plotward.", MsgResult::OK);
  frm1 second;
  // The refusal comes from `Form_Load`, which throws before the window is shown.
  EXPECT_THROW(second.Form_Load({}), platform::ProgramEnd);
  EXPECT_FALSE(second.isVisible());
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MainWindowTest, CloseBoxAsksAndExitDoesNot) {
  frm1 w;
  // `PrepareWorkDir` returns an empty string and `WriteBusyFile` returns 0 when they succeed.
  ASSERT_EQ(core::PrepareWorkDir(core::StartUpValues().WorkDir), "");
  ASSERT_EQ(core::WriteBusyFile(), 0);

  prompts->ExpectMessage("do you really want to terminate the program?", MsgResult::No);
  int cancel = 0;
  // `cancel` is an out-parameter; any nonzero value stops the close.
  w.Form_QueryUnload(cancel, vbFormControlMenu);
  EXPECT_NE(cancel, 0);  // No keeps the program running

  prompts->ExpectMessage("PROGRAM TERMINATION CHECK", MsgResult::Yes);
  cancel = 0;
  w.Form_QueryUnload(cancel, vbFormControlMenu);
  EXPECT_EQ(cancel, 0);

  cancel = 0;
  w.Form_QueryUnload(cancel, vbFormCode);  // the Exit command: no question
  EXPECT_EQ(cancel, 0);
  EXPECT_TRUE(prompts->AllAnswered());

  w.PrintInfoBox(true);
  // Unloading removes the busy stamp and closes the print box opened just above.
  EXPECT_THROW(w.Form_Unload(), platform::ProgramEnd);
  EXPECT_FALSE(platform::files::Exists(core::BusyFilePath()));
  EXPECT_EQ(w.PrintInfoBox(false), nullptr);
}

TEST_F(MainWindowTest, BorderLinesSitHalfALineInside) {
  frm1 w;
  w.resize(800, 600);
  w.show();
  core::StartUpValues().LayoutLineWidth = 60;
  // At 15 twips a pixel, 60 twips is 4 px; centring it 2 px inside each edge gives x = width − 4
  // on the right and y = 0 at the top.
  w.PlaceBorderLines();
  EXPECT_TRUE(w.linTop->isVisible());
  EXPECT_EQ(w.linTop->width(), w.canvas->width());
  // centred 30 twips (2 px at 96 dpi) inside each edge
  EXPECT_EQ(w.linRight->x(), w.canvas->width() - 4);
  EXPECT_EQ(w.linTop->y(), 0);
  EXPECT_EQ(w.linBottom->y(), w.canvas->height() - 4);
  // a 60-twip line is 4 px at 96 dpi
  EXPECT_EQ(w.linLeft->width(), 4);
  EXPECT_FALSE(w.picCmtry[0]->isVisible());
  EXPECT_FALSE(w.lblFontCheck->isVisible());
}

TEST(Notices, SaveNoticeNamesTheDatabase) {
  frmSavewarn f("Oak Hill", "smith");
  f.show();
  // The database name is shown upper-cased after five spaces.
  EXPECT_EQ(f.lblSave->text(), "     ---DATABASE SMITH HAS BEEN SAVED---");
  EXPECT_EQ(f.windowTitle(), "Oak Hill Data Base Saved");
  EXPECT_EQ(f.palette().color(QPalette::Window), QColor(120, 247, 170));
  EXPECT_EQ(f.cmdOK->palette().color(QPalette::Button), QColor(170, 130, 5));
  f.CMDok_Click();
  EXPECT_FALSE(f.isVisible());
}

TEST(Notices, PrintCancelStaysCancelled) {
  printing::PrintRun().reset();
  dlgPrintInfo box;
  box.show();
  box.CancelButton_Click();
  // A second click leaves the flag at -1 rather than turning it back.
  box.CancelButton_Click();
  EXPECT_EQ(printing::PrintRun().PrintCancelled, -1);
  EXPECT_TRUE(box.isVisible());  // its owner closes it
  EXPECT_EQ(box.windowTitle(), "Printing.....");
}

}  // namespace
