#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/startup.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "mainwindow/frm1.h"
#include "platform/scripted_prompts.h"

namespace {

// Of the windows the keys name, only the select table is built: "F6" opens
// it; "F5" (the lot window) and "F8" (the pan window) open nothing yet.
TEST(MainWindowHandBackTest, OnlyTheSelectTableIsRegistered) {
  core::ResetAllState();
  QTemporaryDir tmp;
  core::StartUpValues().WorkDir = tmp.path().toStdString();
  platform::ScriptedPromptsScope prompts;
  {
    frm1 w;
    w.resize(800, 600);
    w.show();
    EXPECT_TRUE(w.HandBack.Open("F6"));
    EXPECT_FALSE(w.HandBack.Open("F5"));
    EXPECT_FALSE(w.HandBack.Open("F8"));
    EXPECT_FALSE(w.HandBack.Open("f6"));
  }
  core::ReleaseWorkDirLock();
  core::ResetAllState();
}

}  // namespace
