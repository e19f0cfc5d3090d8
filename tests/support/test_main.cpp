// The main of every test program. A widget-free program runs on a
// QGuiApplication, so nothing in it can make a widget; a window program on a
// QApplication with the window system in use, as the program itself runs.
// Before each test the state of the layers the program links goes back to
// what the program starts with, so no test depends on what the tests before
// it left behind (a shuffled run checks it).
#include <gtest/gtest.h>

#include <string>

#if PLOTWARD_TEST_WIDGETS
#include <QApplication>

#include "platform/window_system.h"
#else
#include <QGuiApplication>
#endif

#include "platform/files.h"
#include "platform/system.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

// PLOTWARD_TEST_LAYER: 0 platform, 1 core, 2 mapcompiler, 3 render, 4 windows.
// The core's reset puts back every area of every layer the program links.
#if PLOTWARD_TEST_LAYER >= 1
#include "core/state_reset.h"
#endif

namespace {

class ResetStateBeforeEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
#if PLOTWARD_TEST_LAYER >= 1
    core::ResetAllState();
#endif
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // The program keeps records and pictures in the user's data folder; a
  // test run keeps its own, so no test writes into the real home folder and
  // none finds what an earlier run or the program itself left there.
  const std::string dataHome = test_support::MakeTempFolder("datahome");
  if (!dataHome.empty()) qputenv("XDG_DATA_HOME", dataHome.c_str());
  // The tests run on the event dispatcher the program runs on.
  platform::ChooseEventDispatcher();
#if PLOTWARD_TEST_WIDGETS
  QApplication app(argc, argv);
  platform::UseWindowSystem();
#else
  QGuiApplication app(argc, argv);
#endif
  platform::SetProgramDir(platform::files::FromSystemPath(PLOTWARD_SHARE_DIR).value_or(PLOTWARD_SHARE_DIR));
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetStateBeforeEachTest);
  const int result = RUN_ALL_TESTS();
  if (!dataHome.empty()) test_support::RemoveFolder(dataHome);
  return result;
}
