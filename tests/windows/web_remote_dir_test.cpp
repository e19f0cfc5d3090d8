// Publish to Web's "Remote Directory": it shows where the upload put the
// pages (the server's answer to the last PWD) and takes no typing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "core/options_state.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/text.h"
#include "sample_window_fixture.h"
#include "support/ftp_server.h"
#include "web/frmbldcemhtms.h"
#include "web/logic/site_build.h"
#include "web/web_commands.h"
#include "web_window_fixture.h"

namespace window_test {
namespace {

namespace pf = platform::files;
using platform::MsgResult;

using RemoteDirectory = OpenedWebSampleTest;

TEST_F(RemoteDirectory, ShowsTheServersFolderAfterAnUploadAndTakesNoTyping) {
  test_support::FtpServer server;
  if (!server.Running()) GTEST_SKIP() << server.Error();
  ASSERT_EQ(pf::MakeDir(server.Root() + "/www"), 0);
  frmBldCemHtMs* w = OpenWebBuilder();
  ASSERT_NE(w, nullptr);
  w->pageWriters = {};
  // A data label, not a box: nothing typed can land in it.
  QLabel* dir = w->lblWorkingDir;
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(w->findChild<QLineEdit*>("txtWorkingDir"), nullptr);
  EXPECT_EQ(dir->textFormat(), Qt::PlainText);
  EXPECT_EQ(dir->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(dir->textInteractionFlags() & Qt::TextEditable);
  EXPECT_EQ(dir->text().toStdString(), "");

  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  w->txtDomain->setText(QString::fromStdString(server.Host() + "/www"));
  w->txtUserId->setText(QString::fromStdString(server.User()));
  w->txtPassword->setText(QString::fromStdString(server.Password()));
  prompts->ExpectMessage("Upload complete - all files were sent.", MsgResult::OK);
  w->cmdUpload->click();
  ASSERT_TRUE(prompts->AllAnswered());

  // The server's own words for the folder the site went to.
  const std::string pwd = w->Upload().RemoteWorkDir;
  EXPECT_NE(pwd.find("hill-cem"), std::string::npos) << pwd;
  EXPECT_EQ(platform::ToCp1252(dir->text()), pwd);
  // Keys sent to it change nothing.
  QTest::keyClicks(dir, "elsewhere");
  EXPECT_EQ(platform::ToCp1252(dir->text()), pwd);
}

}  // namespace
}  // namespace window_test
