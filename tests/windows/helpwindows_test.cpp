// The about windows, the system information, the notes window and the
// colour test form.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <string>
#include <vector>

#include "core/database_state.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "mainwindow/dlgvistanotes.h"
#include "mainwindow/frmabout.h"
#include "mainwindow/frmoptions.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "platform/text.h"
#include "platform/system.h"

namespace {

// Each test starts and ends with all state reset, and the program folder is put back because the
// notes test changes it.
class HelpWindows : public ::testing::Test {
 protected:
  void SetUp() override { core::ResetAllState(); }
  void TearDown() override {
    platform::SetProgramDir(programDir);
    core::ResetAllState();
  }
  // This is read when the fixture is built, before any test calls SetProgramDir.
  std::string programDir = platform::ProgramDir();
  platform::ScriptedPromptsScope prompts;
};

TEST_F(HelpWindows, TheStatusPageNamesThisRunsFilesAndFolders) {
  auto& s = core::StartUpValues();
  s.DataBasePath = "/data/hill.cmf";
  s.WorkDir = "/tmp/work-1";
  core::Options().PicDir = "/home/u/PICS/hill";
  core::DatabaseFile().DbRevision = 34;
  std::vector<std::string> lines = frmAbout::StatusLines();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Program Revision Level: 32.18");
  EXPECT_EQ(lines[2], "Data base revision level: 34");
  EXPECT_EQ(lines[3], "Current cemetery file: /data/hill.cmf");
  EXPECT_EQ(lines[4], "Current work file directory: /tmp/work-1");
  EXPECT_EQ(lines[5], "Picture directory: /home/u/PICS/hill");
  EXPECT_EQ(lines[7], "Computer name: " + platform::UpperCase(platform::ComputerName()));
  EXPECT_EQ(lines[8], "OS Platform: " + platform::PlatformName());
  // A computer name taken at start-up replaces the one the platform reports.
  s.ComputerName = "OFFICE-PC";  // as start-up takes it
  EXPECT_EQ(frmAbout::StatusLines()[7], "Computer name: OFFICE-PC");
  // A DevMode of -1 adds a tenth line naming the user data folder.
  s.DevMode = -1;
  lines = frmAbout::StatusLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[9], "User data folder: " + platform::UserDataDir());
  frmAbout about;
  EXPECT_EQ(about.windowTitle(), "About PLOTWARD");
  EXPECT_TRUE(about.picAbout->text().contains("Current cemetery file: /data/hill.cmf"));
}

TEST_F(HelpWindows, TheAboutBoxAndItsSystemInformationStartNoProgram) {
  frmAboutPWard box;
  EXPECT_EQ(box.windowTitle(), "About PlotWard");
  EXPECT_EQ(box.lblTitle->text(), "PlotWard");
  EXPECT_EQ(box.lblVersion->text(), "Revision 32.18");
  const std::vector<std::string> info = dlgSysInfo::InfoLines();
  ASSERT_GE(info.size(), 4u);
  // rfind with position 0 matches only at the start, so this is a prefix check.
  EXPECT_EQ(info[0].rfind("Operating system: ", 0), 0u);
  dlgSysInfo dialog(&box);
  EXPECT_TRUE(dialog.txtInfo->toPlainText().contains("Computer name: "));
  // The system information must be gathered without a child QProcess.
  EXPECT_TRUE(box.findChildren<QProcess*>().isEmpty());
}

TEST_F(HelpWindows, TheNotesWindowShowsTheNotesOrSaysWhereTheyWereLookedFor) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  // The empty temporary folder has no notes.html, so the first window reports the path it looked
  // for.
  platform::SetProgramDir(folder);
  QWidget main;
  main.resize(800, 600);
  {
    dlgVistaNotes notes(&main);
    EXPECT_EQ(notes.windowTitle(), "Program Notes");
    EXPECT_EQ(notes.rtfNotes->toPlainText().toStdString(), "Notes file not found: " + folder + "/notes.html");
    // The notes window takes its parent's size.
    EXPECT_EQ(notes.size(), main.size());
  }
  // AtomicReplace returns 0 on success.
  ASSERT_EQ(platform::files::AtomicReplace(folder + "/notes.html", "<html><body><p>Kept here</p></body></html>"), 0);
  dlgVistaNotes notes(&main);
  EXPECT_EQ(notes.rtfNotes->toPlainText(), "Kept here");
  EXPECT_GT(notes.OKButton->y(), notes.rtfNotes->geometry().bottom());
}

TEST_F(HelpWindows, TheColourFormPaintsWhatWasClickedAndCancelKeepsTheDialogsColour) {
  frmOptions form;
  form.show();
  EXPECT_EQ(form.windowTitle(), "Options");
  ASSERT_EQ(form.lstOptions->count(), 1);
  EXPECT_EQ(form.lstOptions->item(0)->text(), "ListBox");
  // The three colour prompts are answered in click order: cancel, 255, then cancel.
  prompts->Expect(platform::PromptKind::Color, "", std::nullopt)
      .Expect(platform::PromptKind::Color, "", "255")
      .Expect(platform::PromptKind::Color, "", std::nullopt);
  form.lstOptions_Click();
  // The first prompt was cancelled, so the list keeps black (0).
  EXPECT_EQ(form.ColorOf(form.lstOptions), 0u);  // black until a colour was chosen
  form.cmdButton_Click();
  EXPECT_EQ(form.ColorOf(form.cmdButton), 255u);
  EXPECT_TRUE(form.isVisible());  // "OK" does not close it
  // Cancelling here still sets 255, the colour the dialog kept from the earlier choice.
  form.txtOption_Click();
  EXPECT_EQ(form.ColorOf(form.txtOption), 255u);
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
