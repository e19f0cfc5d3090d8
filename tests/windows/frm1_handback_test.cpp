#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/startup.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "mainwindow/frm1.h"
#include "platform/scripted_prompts.h"

namespace {

// Every key names a window the main window opens: "F6" the select table,
// "F5" the lot window, "F8" the pan window (through its timer); another
// spelling names none.
TEST(MainWindowHandBackTest, EveryKeyHasItsOpener) {
  core::ResetAllState();
  QTemporaryDir tmp;
  core::StartUpValues().WorkDir = tmp.path().toStdString();
  platform::ScriptedPromptsScope prompts;
  {
    frm1 w;
    w.resize(800, 600);
    w.show();
    EXPECT_TRUE(w.HandBack.Open("F6"));
    // The lot window; without a database it has no lot to open.
    prompts->ExpectMessage("No lot is chosen", platform::MsgResult::OK);
    EXPECT_TRUE(w.HandBack.Open("F5"));
    EXPECT_TRUE(prompts->AllAnswered());
    EXPECT_TRUE(w.HandBack.Open("F8"));
    EXPECT_TRUE(w.tmrPanCall->isActive());
    EXPECT_FALSE(w.HandBack.Open("f6"));
  }
  core::ReleaseWorkDirLock();
  core::ResetAllState();
}

}  // namespace
