#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <string>

#include "core/find_state.h"
#include "core/startup.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "mainwindow/frm1.h"
#include "platform/scripted_prompts.h"
#include "windowkit/navigation.h"

namespace {

using windowkit::Destination;
using windowkit::Navigator;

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
  EXPECT_EQ(Navigator().ShowPicturePeek(nullptr, "a.jpg"), nullptr);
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

// A window opened for another one opens over the window that asks, so it
// stays in front of that one; asked without a window, over the main window.
TEST(NavigationTest, AWindowOpensOverTheWindowThatAsks) {
  core::ResetAllState();
  QTemporaryDir tmp;
  core::StartUpValues().WorkDir = tmp.path().toStdString();
  platform::ScriptedPromptsScope prompts;
  {
    frm1 w;
    w.show();
    QWidget asker;
    asker.show();
    for (QWidget* parent : {&asker, static_cast<QWidget*>(nullptr)}) {
      QWidget* over = nullptr;
      QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        over = dialog->parentWidget();
        dialog->reject();
      });
      core::Finds().FindResult = "Find";
      EXPECT_EQ(Navigator().Open(Destination::CommentSearch, parent), "");
      EXPECT_EQ(over, parent ? parent : &w);
      EXPECT_EQ(core::Finds().FindResult, "Cancel");
    }
    EXPECT_TRUE(prompts->AllAnswered());
  }
  core::ReleaseWorkDirLock();
  core::ResetAllState();
}

}  // namespace
