#pragma once
// The web build window's tests start alike: the main window over an opened
// copy of the sample, the user data folder and the web build folder in the
// test's own folder, and the build window closed again at the end.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <string>

#include "core/options_state.h"
#include "platform/files.h"
#include "platform/system.h"
#include "sample_window_fixture.h"
#include "web/frmbldcemhtms.h"
#include "web/web_commands.h"

namespace window_test {

class OpenedWebSampleTest : public OpenedSampleTest {
 protected:
  void SetUp() override {
    OpenedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    platform::SetUserDataDir(root + "/user");
    site = root + "/site";
    ASSERT_EQ(platform::files::MakeDir(site), 0);
    core::Options().WebPubDir = site;
  }
  void TearDown() override {
    web::CloseWebBuilder();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OpenedSampleTest::TearDown();
  }
  // The build window, opened by the main window's "Publish to Web".
  frmBldCemHtMs* OpenWebBuilder() {
    window->findChild<QAction*>("mnuBuildWebPages")->trigger();
    return web::WebBuilderWindow();
  }
  std::string site;  // the web build folder (WebPubDir)
};

}  // namespace window_test
