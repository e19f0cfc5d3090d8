// The FTP window against a real FTP server on 127.0.0.1, clicked as a user
// would, opened from the main window's special menu.
#include "web/frmftp.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QAbstractItemModel>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QListView>
#include <QModelIndex>
#include <QModelIndexList>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "core/options.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sample_window_fixture.h"
#include "web/logic/ftp_client.h"
#include "support/ftp_server.h"
#include "support/kill_points.h"
#include "support/scripted_ftp_server.h"

namespace window_test {
namespace {

namespace fs = std::filesystem;
using platform::MsgResult;

class FtpWindow : public OpenedSampleTest {
 protected:
  void SetUp() override {
    OpenedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    if (!server.Running()) GTEST_SKIP() << server.Error();
    fs::create_directories(server.Root() + "/www/sub");
    std::ofstream(server.Root() + "/www/a.htm") << "a";
    core::SetConfigValue("WebHome", server.Host() + "/www");
    core::SetConfigValue("WebUserId", server.User());
  }
  // Logs the window in to the test's server with Connect, which lists the
  // server's folder: whether the window's commands came on with it.
  ::testing::AssertionResult ConnectAndList(frmFTP& w) {
    w.txtPassword->setText(QString::fromStdString(server.Password()));
    w.cmdConnect->click();
    if (w.cmdSend->isEnabled() && w.lstRemote->isEnabled()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not connected: " << w.lblStatus->text().toStdString();
  }
  static QListWidgetItem* Entry(frmFTP& w, const char* text) {
    auto found = w.lstRemote->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
  }
  test_support::FtpServer server;
};

TEST_F(FtpWindow, OpensFromTheSpecialMenu) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<frmFTP*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    seen = true;
    EXPECT_EQ(w->windowTitle().toStdString(), core::Options().CemeteryName + " " + core::Options().SiteKind + " FTP");
    EXPECT_EQ(w->txtAddress->text().toStdString(), server.Host() + "/www");
    EXPECT_EQ(w->txtUsername->text().toStdString(), server.User());
    EXPECT_TRUE(w->txtPassword->text().isEmpty());
    w->close();
  });
  window->menuFTP_Click();
  EXPECT_TRUE(seen);
}

TEST_F(FtpWindow, ConnectListsAndDeletesAFolderWhileTheUploadLogStays) {
  const std::string uploadLog = core::StartUpValues().WorkDir + "/WebUploadLog.txt";
  ASSERT_EQ(platform::files::AtomicReplace(uploadLog, "the last upload"), 0);
  frmFTP w;
  w.show();
  // A wrong password: the commands stay off.
  w.txtPassword->setText("wrong");
  w.cmdConnect->click();
  EXPECT_FALSE(w.cmdSend->isEnabled());
  EXPECT_FALSE(w.cmdDelete->isEnabled());
  EXPECT_FALSE(w.lstRemote->isEnabled());
  EXPECT_EQ(w.cmdConnect->text().toStdString(), "&Connect to Remote Host");
  EXPECT_NE(w.txtLog->toPlainText().indexOf("----ERROR-----"), -1);

  ASSERT_TRUE(ConnectAndList(w));
  EXPECT_EQ(w.cmdConnect->text().toStdString(), "D&isconnect from Remote Host");
  EXPECT_EQ(w.lblRemoteDirectory->text().toStdString(), "/www");
  ASSERT_NE(Entry(w, "sub/"), nullptr);
  ASSERT_NE(Entry(w, "a.htm"), nullptr);
  EXPECT_FALSE(w.txtAddress->isEnabled());

  Entry(w, "sub/")->setSelected(true);
  prompts->ExpectMessage("Are you sure you want to delete sub/?", MsgResult::Yes, MsgResult::No);
  w.cmdDelete->click();
  EXPECT_FALSE(fs::exists(server.Root() + "/www/sub"));
  EXPECT_EQ(Entry(w, "sub/"), nullptr);
  EXPECT_TRUE(prompts->AllAnswered());

  std::string bytes;
  (void)platform::files::ReadAll(uploadLog, bytes);
  EXPECT_EQ(bytes, "the last upload");
  (void)platform::files::ReadAll(core::StartUpValues().WorkDir + "/FtpWindowLog.txt", bytes);
  EXPECT_NE(bytes.find("(Command: rmdir \"sub\")  Operation Complete"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find(server.Password()), std::string::npos);
  w.cmdConnect->click();
  EXPECT_FALSE(w.cmdSend->isEnabled());
  EXPECT_TRUE(w.txtAddress->isEnabled());
}

// A line break pasted into the User Id or Password box would send the rest
// as a command of its own: the window refuses to connect, naming the box,
// and the server sees nothing.
TEST_F(FtpWindow, AControlCharacterInALoginBoxIsRefusedBeforeConnecting) {
  test_support::ScriptedFtpServer listener("");
  if (!listener.Running()) GTEST_SKIP() << listener.Error();
  frmFTP w;
  w.show();
  const struct {
    const char* user;
    const char* password;
    const char* message;
  } cases[] = {{"u\r\nDELE pasted", "pw", "The User Id box holds a control character"},
               {"u", "pw\r\nDELE pasted", "The Password box holds a control character"}};
  for (const auto& c : cases) {
    w.txtAddress->setText(QString::fromStdString(listener.Host()));
    w.txtUsername->setText(QString::fromLatin1(c.user));
    w.txtPassword->setText(QString::fromLatin1(c.password));
    prompts->ExpectMessage(c.message, MsgResult::OK);
    w.cmdConnect->click();
    EXPECT_TRUE(prompts->AllAnswered()) << c.message;
    EXPECT_FALSE(w.cmdSend->isEnabled());
  }
  EXPECT_EQ(listener.Commands(), "");
}

// A name outside ASCII is listed as the server stores it (UTF-8) and goes
// back the same way: deleting "Zoë.htm" deletes that file.
TEST_F(FtpWindow, ANonAsciiNameIsListedAndDeletedByItsOwnName) {
  std::ofstream(server.Root() + "/www/Zo\xC3\xAB.htm") << "z";
  frmFTP w;
  w.show();
  ASSERT_TRUE(ConnectAndList(w));
  const QString zoe = QString::fromUtf8("Zo\xC3\xAB.htm");
  auto found = w.lstRemote->findItems(zoe, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  found.first()->setSelected(true);
  prompts->ExpectMessage("Are you sure", MsgResult::Yes);
  w.cmdDelete->click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_FALSE(fs::exists(server.Root() + "/www/Zo\xC3\xAB.htm"));
  EXPECT_TRUE(w.lstRemote->findItems(zoe, Qt::MatchExactly).isEmpty());
  EXPECT_TRUE(fs::exists(server.Root() + "/www/a.htm"));
}

// Cancel or Esc during a send of a file the server reads at 4 KB a second:
// the send ends at once, the log says "(Aborted)" on it, and the files
// after it in the same click are not sent. The part sent goes from the
// server, which still answers, also a second and a half in, when no data
// has moved for a while; the window says so.
TEST_F(FtpWindow, CancelEndsTheSendInFlightAndTheRestOfTheClick) {
  const struct {
    bool escape;
    int afterMs;
    const char* name;
  } cases[] = {{false, 0, "a-slow.htm"}, {true, 1500, "b-slow.htm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    const std::string part = server.Root() + "/www/." + name + ".part";
    const std::string folder = root + "/send-" + name;
    ASSERT_EQ(platform::files::MakeDir(folder), 0);
    ASSERT_EQ(platform::files::AtomicReplace(folder + "/" + name, std::string(1 << 20, 's')), 0);
    ASSERT_EQ(platform::files::AtomicReplace(folder + "/z.htm", "z"), 0);
    frmFTP w;
    w.show();
    ASSERT_TRUE(ConnectAndList(w));
    w.SetLocalFolder(folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.filList->model()->rowCount(w.filList->rootIndex()) == 2; }, 5000));
    w.filList->selectAll();
    QElapsedTimer inFlight, sinceClick;
    bool cancelEnabled = false;
    QString logWhileSending, statusWhileSending;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      std::error_code ec;
      if (sinceClick.isValid() || fs::file_size(part, ec) == 0 || ec) return;
      if (!inFlight.isValid()) inFlight.start();
      if (inFlight.elapsed() < c.afterMs) return;
      cancelEnabled = w.cmdCancel->isEnabled();
      logWhileSending = w.txtLog->toPlainText();
      statusWhileSending = w.lblStatus->text();
      sinceClick.start();
      if (c.escape) QTest::keyClick(&w, Qt::Key_Escape);
      else w.cmdCancel->click();
    });
    poll.start(1);
    w.cmdSend->click();
    poll.stop();
    ASSERT_TRUE(sinceClick.isValid());
    EXPECT_LT(sinceClick.elapsed(), 1000);  // the file alone would need over four minutes
    EXPECT_TRUE(cancelEnabled);
    EXPECT_TRUE(w.isVisible());  // Esc stopped the send, not the window
    // The send was on screen while it ran.
    EXPECT_NE(logWhileSending.indexOf("(Command: send \""), -1) << logWhileSending.toStdString();
    EXPECT_EQ(statusWhileSending.toStdString(), "Requesting ...");
    EXPECT_FALSE(w.cmdCancel->isEnabled());
    EXPECT_TRUE(w.cmdSend->isEnabled());
    EXPECT_FALSE(fs::exists(server.Root() + "/www/" + name));
    EXPECT_FALSE(fs::exists(part));
    EXPECT_FALSE(fs::exists(server.Root() + "/www/z.htm"));
    const std::string removed = "the part sent, ." + name + ".part, was removed from the server";
    const std::string screen = platform::ToCp1252(w.txtLog->toPlainText());
    EXPECT_NE(screen.find("\"" + name + "\")  (Aborted)----ERROR-----   \n     (" + removed + ")"), std::string::npos)
        << screen;
    EXPECT_EQ(w.lblStatus->text().toStdString(), "Aborted - " + removed);
    EXPECT_EQ(screen.find("z.htm"), std::string::npos);
  }
}

// Ctrl+A in the local list selects every file of the folder by its name,
// and Send sends those files alone: never the size, type or date the
// list's model keeps in its other columns, taken for names, also when a
// selection holds those columns.
TEST_F(FtpWindow, CtrlAInTheLocalListSendsTheFilesOnly) {
  const std::string folder = root + "/send-all";
  ASSERT_EQ(platform::files::MakeDir(folder), 0);
  ASSERT_EQ(platform::files::AtomicReplace(folder + "/b.htm", "bb"), 0);
  ASSERT_EQ(platform::files::AtomicReplace(folder + "/c.jpg", "ccc"), 0);
  frmFTP w;
  w.show();
  ASSERT_TRUE(ConnectAndList(w));
  w.SetLocalFolder(folder);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.filList->model()->rowCount(w.filList->rootIndex()) == 2; }, 5000));
  w.filList->setFocus();
  QTest::keyClick(w.filList, Qt::Key_A, Qt::ControlModifier);
  const QModelIndexList selected = w.filList->selectionModel()->selectedIndexes();
  ASSERT_EQ(selected.size(), 2);
  for (const QModelIndex& i : selected) EXPECT_EQ(i.column(), 0);
  w.cmdSend->click();
  std::set<std::string> sent;
  for (const auto& e : fs::directory_iterator(server.Root() + "/www")) sent.insert(e.path().filename().string());
  EXPECT_EQ(sent, (std::set<std::string>{"a.htm", "b.htm", "c.jpg", "sub"}));
  const std::string screen = platform::ToCp1252(w.txtLog->toPlainText());
  size_t sends = 0;
  for (size_t at = screen.find("(Command: send "); at != std::string::npos; at = screen.find("(Command: send ", at + 1))
    ++sends;
  EXPECT_EQ(sends, 2u) << screen;
  EXPECT_EQ(screen.find("----ERROR-----"), std::string::npos) << screen;

  // Whole rows selected (every column the model keeps): each file once.
  fs::remove(server.Root() + "/www/b.htm");
  fs::remove(server.Root() + "/www/c.jpg");
  QAbstractItemModel* model = w.filList->model();
  const QModelIndex folderIndex = w.filList->rootIndex();
  w.filList->selectionModel()->select(QItemSelection(model->index(0, 0, folderIndex), model->index(1, 0, folderIndex)),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ASSERT_GT(w.filList->selectionModel()->selectedIndexes().size(), 2);
  w.cmdSend->click();
  const std::string again = platform::ToCp1252(w.txtLog->toPlainText()).substr(screen.size());
  sends = 0;
  for (size_t at = again.find("(Command: send "); at != std::string::npos; at = again.find("(Command: send ", at + 1))
    ++sends;
  EXPECT_EQ(sends, 2u) << again;
  EXPECT_EQ(again.find("----ERROR-----"), std::string::npos) << again;
  EXPECT_TRUE(fs::exists(server.Root() + "/www/b.htm"));
  EXPECT_TRUE(fs::exists(server.Root() + "/www/c.jpg"));
}

// What a receive cut short by the end of the program left beside its file
// is removed when the window opens next, where the record of asides proves
// it the program's, and said once.
TEST_F(FtpWindow, WhatAReceiveCutShortLeftIsRemovedAtTheNextOpenAndSaid) {
  namespace pf = platform::files;
  // The work folder is the program's own, as the running program holds it.
  pf::SetPrivateFolder(core::StartUpValues().WorkDir);
  struct Unset {
    ~Unset() { platform::files::SetPrivateFolder(""); }
  } unset;
  const std::string target = root + "/got.bin";
  ASSERT_EQ(pf::AtomicReplace(target, "old copy"), 0);
  ASSERT_TRUE(test_support::KilledAt(1, [&](const std::function<void()>& tick) {
    pf::ReplacingFile file;
    if (file.OpenExact(target, true, /*record=*/true) == 0 && file.Write("part", 4) == 0) tick();
  }));
  ASSERT_EQ(pf::AtomicReplace(core::StartUpValues().WorkDir + "/" + web::kFtpReceivingName, target + "\r\n"), 0);
  auto leftovers = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(root)) n += e.path().filename().string().rfind(".got.bin.tmp", 0) == 0;
    return n;
  };
  ASSERT_EQ(leftovers(), 1);
  prompts->ExpectMessage("The last receive of " + target + " did not finish", MsgResult::OK);
  {
    frmFTP w;
    EXPECT_TRUE(prompts->AllAnswered());
  }
  EXPECT_EQ(leftovers(), 0);
  std::string bytes;
  ASSERT_EQ(pf::ReadAll(target, bytes), 0);
  EXPECT_EQ(bytes, "old copy");
  frmFTP again;  // nothing more to say
  EXPECT_TRUE(prompts->AllAnswered());
}

// "Log All Protocol": each state of each command is a line of its own on
// screen under the command's line, never in the file; the status line
// reads as the log does.
TEST_F(FtpWindow, LogAllProtocolShowsAStateLinePerCommand) {
  frmFTP w;
  w.show();
  w.chkLogAll->setChecked(true);
  ASSERT_TRUE(ConnectAndList(w));  // dir, pwd
  ASSERT_NE(Entry(w, "sub/"), nullptr);
  w.lstRemote_DblClick(Entry(w, "sub/"));  // cd, dir, pwd
  const std::string screen = platform::ToCp1252(w.txtLog->toPlainText());
  auto count = [&screen](const std::string& part) {
    size_t n = 0;
    for (size_t at = screen.find(part); at != std::string::npos; at = screen.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("(Command: "), 5u) << screen;
  EXPECT_EQ(count(")  Operation Complete\n      State: Requesting ...\n      State: Operation Complete\n"), 5u)
      << screen;
  EXPECT_EQ(count("strOperation"), 0u) << screen;
  EXPECT_EQ(w.lblStatus->text().toStdString(), "Operation Complete");
  std::string file;
  (void)platform::files::ReadAll(core::StartUpValues().WorkDir + "/FtpWindowLog.txt", file);
  EXPECT_EQ(file.find("State:"), std::string::npos);
  EXPECT_NE(file.find("(Command: cd sub)  Operation Complete\r\n(Command: dir)"), std::string::npos) << file;
}

// "Up One Level" is done only when the server answers: on a server that
// has gone away it is an error, and the window stays in its folder; on a
// live one it lists the parent.
TEST_F(FtpWindow, UpOneLevelNeedsTheServersAnswer) {
  auto other = std::make_unique<test_support::FtpServer>();
  if (!other->Running()) GTEST_SKIP() << other->Error();
  fs::create_directories(other->Root() + "/www/sub");
  frmFTP w;
  w.show();
  w.txtAddress->setText(QString::fromStdString(other->Host() + "/www/sub"));
  w.txtUsername->setText(QString::fromStdString(other->User()));
  w.txtPassword->setText(QString::fromStdString(other->Password()));
  w.cmdConnect->click();
  ASSERT_TRUE(w.cmdUponelevel->isEnabled()) << w.lblStatus->text().toStdString();
  EXPECT_EQ(w.lblRemoteDirectory->text().toStdString(), "/www/sub");
  w.cmdUponelevel->click();
  EXPECT_EQ(w.lblRemoteDirectory->text().toStdString(), "/www");
  w.lstRemote_DblClick(Entry(w, "sub/"));
  ASSERT_EQ(w.lblRemoteDirectory->text().toStdString(), "/www/sub");
  other.reset();  // the server goes away
  w.cmdUponelevel->click();
  const std::string screen = platform::ToCp1252(w.txtLog->toPlainText());
  const size_t done = screen.find("(Command: cdup)  Operation Complete");
  ASSERT_NE(done, std::string::npos) << screen;  // the live one
  EXPECT_EQ(screen.find("(Command: cdup)  Operation Complete", done + 1), std::string::npos) << screen;
  const size_t last = screen.rfind("(Command: cdup)  (");
  ASSERT_NE(last, std::string::npos) << screen;
  EXPECT_NE(screen.find(")----ERROR-----", last), std::string::npos) << screen;
  EXPECT_EQ(w.lblRemoteDirectory->text().toStdString(), "/www/sub");
  EXPECT_NE(w.lblStatus->text().toStdString(), "Operation Complete");
}

}  // namespace
}  // namespace window_test
