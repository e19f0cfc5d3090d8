#pragma once
// The window tests' real main window over a copy of the sample cemetery
// (two sections; block C turned 20 degrees), in a temporary folder of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "core/corewindows.h"
#include "core/database.h"
#include "core/filehelpers.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "lots/frmOwner.h"
#include "core/state_reset.h"
#include "mainwindow/frm1.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/scripted_prompts.h"
#include "support/test_paths.h"

namespace window_test {

// Points the start-up folders into root and copies the sample there as
// hill.cmf (into root/folder where a folder is given) for the database.
inline void CopySample(const std::string& root, const std::string& folder = "") {
  core::StartUpState& g = core::StartUpValues();
  g.WorkDir = root + "/work";
  g.PicsRoot = root + "/data/PICS";
  g.UpdateRoot = root + "/data/UPDATE";
  ASSERT_EQ(platform::files::MakeDir(g.WorkDir), 0);
  if (!folder.empty()) {
    ASSERT_EQ(platform::files::MakeDir(root + "/" + folder), 0);
  }
  g.DataBasePath = root + (folder.empty() ? "" : "/" + folder) + "/hill.cmf";
  ASSERT_EQ(platform::files::CopyFile(PLOTWARD_SHARE_DIR + "/sample.cmf", g.DataBasePath), 0);
}

// Where the machine lacks the map font, opening the sample says so first.
inline void ExpectFontNotice(platform::ScriptedPromptsScope& prompts) {
  if (platform::GivenFontName("Arial") != "Arial") prompts->ExpectMessage("MAP FONT INVALID", platform::MsgResult::OK);
}

class SampleWindowTest : public ::testing::Test {
 protected:
  // The main window shown over the start-up folders and a copy of the
  // sample, not yet opened; where the machine lacks the map font, the open
  // is expected to say so.
  void SetUp() override {
    core::ResetAllState();  // before the window, which hooks itself into the state
    window = std::make_unique<frm1>();
    root = dir.path().toStdString();
    CopySample(root);
    if (::testing::Test::HasFatalFailure()) return;
    window->resize(1024, 700);
    window->show();
    ExpectFontNotice(prompts);
  }
  void TearDown() override {
    core::CloseAllFiles();
    window.reset();
    core::SetWindows(nullptr);
    core::ResetAllState();
  }
  // Opens the copy as the program's start does.
  static void OpenSample(const char* status = "Initializing.") {
    core::LoadDataBase(core::StartUpValues().DataBasePath);
    core::FormInitialize(status);
  }

  QTemporaryDir dir;
  std::string root;
  platform::ScriptedPromptsScope prompts;
  std::unique_ptr<frm1> window;
};

// The sample opened at SetUp; the lot window, where a test opened one,
// closed at TearDown.
class OpenedSampleTest : public SampleWindowTest {
 protected:
  void SetUp() override {
    SampleWindowTest::SetUp();
    if (HasFatalFailure()) return;
    OpenSample("");
    ASSERT_TRUE(prompts->AllAnswered());
  }
  void TearDown() override {
    lots::CloseLotWindow();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SampleWindowTest::TearDown();
  }
  static int32_t Lot(const char* id) { return core::FindStrucRcd(id, "LOT"); }
  static std::string CurLotId() {
    return core::StructureModel().StrucIds.at(size_t(core::StructureModel().CurLot));
  }
};

}  // namespace window_test
