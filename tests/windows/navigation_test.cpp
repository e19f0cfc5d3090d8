#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/startup.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "mainwindow/frm1.h"
#include "windowkit/navigation.h"
#include "platform/scripted_prompts.h"
#include "support/test_paths.h"

namespace {

using mainwindow::Destination;
using mainwindow::Navigator;

// Without a main window nothing happens and nobody is asked: the scripted
// prompts fail on any message.
TEST(NavigationTest, WithoutMainWindowDoesNothing) {
  core::ResetAllState();
  platform::ScriptedPromptsScope prompts;
  EXPECT_EQ(Navigator().MainWidget(), nullptr);
  Navigator().HideMain();
  Navigator().ShowMain();
  Navigator().Save();
  Navigator().HandBackKey("F5");
  EXPECT_EQ(Navigator().Open(Destination::Markers), "");
  EXPECT_TRUE(prompts->AllAnswered());
}

// The main window is the navigator while it lives: it hides and shows
// itself, opens the windows it knows (a window not built yet says so) and
// takes a handed-back key; once it is gone, the do-nothing one answers.
TEST(NavigationTest, MainWindowIsTheNavigatorWhileItLives) {
  core::ResetAllState();
  QTemporaryDir tmp;
  core::StartUpValues().WorkDir = tmp.path().toStdString();
  platform::ScriptedPromptsScope prompts;
  {
    frm1 w;
    w.resize(800, 600);
    w.show();
    ASSERT_EQ(Navigator().MainWidget(), &w);
    Navigator().HideMain();
    EXPECT_FALSE(w.isVisible());
    Navigator().ShowMain();
    EXPECT_TRUE(w.isVisible());
    // The marker window without a database open: no lot to show.
    prompts->ExpectMessage("No lot is chosen.", platform::MsgResult::OK);
    EXPECT_EQ(Navigator().Open(Destination::Markers), "");
    EXPECT_TRUE(prompts->AllAnswered());
    Navigator().HandBackKey("F8");  // the pan window, through its timer
    EXPECT_TRUE(w.tmrPanCall->isActive());
  }
  EXPECT_EQ(Navigator().MainWidget(), nullptr);
  core::ReleaseWorkDirLock();
  core::ResetAllState();
}

// Windows of other subsystems reach the main window through the navigator
// only; including the main window's header would tie the window folders
// into a circle again.
TEST(NavigationTest, OnlyMainWindowAndProgramIncludeTheMainWindowHeader) {
  namespace fs = std::filesystem;
  const fs::path src = (fs::path(PLOTWARD_TEST_DATA) / ".." / ".." / "src").lexically_normal();
  ASSERT_TRUE(fs::is_directory(src)) << src;
  int scanned = 0;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(src)) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), src);
    const std::string top = rel.begin()->string();
    if (top == "mainwindow" || top == "app") continue;
    std::ifstream in(e.path());
    std::string line;
    while (std::getline(in, line))
      EXPECT_EQ(line.find("mainwindow/frm1.h"), std::string::npos) << rel << ": " << line;
    ++scanned;
  }
  EXPECT_GT(scanned, 100);
}

}  // namespace
