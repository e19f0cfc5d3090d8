// One QApplication for the whole test run; windows are tested headless.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  platform::SetProgramDir(platform::files::FromSystemPath(PLOTWARD_SHARE_DIR).value_or(PLOTWARD_SHARE_DIR));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
