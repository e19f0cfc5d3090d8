// The FTP window's commands against a real FTP server on 127.0.0.1.
#include "web/logic/ftp_client.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "support/ftp_server.h"
#include "support/kill_points.h"
#include "support/scripted_ftp_server.h"
#include "support/temp_folder.h"

namespace ftp_client_test {
namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;
using test_support::WriteFile;

class FtpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.Running()) GTEST_SKIP() << server.Error();
    local = test_support::MakeTempFolder("ftpwin");
    client.warn = [this](const std::string& w) { warnings.push_back(w); };
  }
  void TearDown() override { test_support::RemoveFolder(local); }
  bool Connect(const std::string& password = "", const std::string& host = "") {
    return client.Connect(host.empty() ? server.Host() : host, server.User(),
                          password.empty() ? server.Password() : password, false, local + "/FtpWindowLog.txt");
  }
  test_support::FtpServer server;
  web::FtpClient client;
  std::string local;
  std::vector<std::string> warnings;
};

TEST_F(FtpClientTest, WrongPasswordLeavesTheWindowDisconnected) {
  WriteFile(local + "/WebUploadLog.txt", "the upload's log");
  EXPECT_FALSE(Connect("wrong"));
  EXPECT_FALSE(client.Connected());
  std::string log = ReadFile(local + "/FtpWindowLog.txt");
  EXPECT_NE(log.find("(Command: dir)  ("), std::string::npos) << log;
  EXPECT_NE(log.find(")----ERROR-----   \r\n"), std::string::npos);
  EXPECT_EQ(log.find("wrong"), std::string::npos);
  // The upload's log is the upload's alone.
  EXPECT_EQ(ReadFile(local + "/WebUploadLog.txt"), "the upload's log");
}

// A link standing where the window's log goes (the work folder) is never
// written through: what it names keeps its bytes, the user is told, and
// the window connects all the same.
TEST_F(FtpClientTest, ALogThatIsALinkIsNotWrittenThrough) {
  WriteFile(local + "/precious.txt", "precious");
  fs::create_symlink(local + "/precious.txt", local + "/FtpWindowLog.txt");
  EXPECT_TRUE(Connect());
  client.Disconnect();
  EXPECT_EQ(ReadFile(local + "/precious.txt"), "precious");
  EXPECT_TRUE(fs::is_symlink(local + "/FtpWindowLog.txt"));
  EXPECT_EQ(warnings, (std::vector<std::string>{"The log file " + local +
                                                "/FtpWindowLog.txt is a link: nothing was written through it.\r\n"
                                                "The log is shown on the screen only."}));
}

// A server that greets and then never answers the login, or that accepts
// the connection and never greets: the window says so, and never gives the
// greeting or libcurl's timeout as the reason.
TEST_F(FtpClientTest, ALoginNeverAnsweredIsNamed) {
  const struct {
    const char* mode;
    std::string said;
  } cases[] = {
      {"mute", "The server stopped answering after its greeting, before it answered the login (nothing for 0.3 "
               "seconds)."},
      {"ungreeting", "The server accepted the connection and never greeted (nothing for 0.3 seconds)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    test_support::ScriptedFtpServer mute("", c.mode);
    if (!mute.Running()) GTEST_SKIP() << mute.Error();
    client.stallTimeoutMs = 300;
    EXPECT_FALSE(client.Connect(mute.Host(), "u", "never-logged-9", false, local + "/FtpWindowLog.txt"));
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.Status(), c.said);
    const std::string log = ReadFile(local + "/FtpWindowLog.txt");
    EXPECT_NE(log.find("(Command: dir)  (" + c.said + ")----ERROR-----"), std::string::npos) << log;
    EXPECT_EQ(log.find("220"), std::string::npos) << log;
    EXPECT_EQ(log.find("Timeout"), std::string::npos) << log;
    EXPECT_EQ(log.find("never-logged-9"), std::string::npos);
  }
}

// A send cancelled against a server that has stopped answering: the part
// sent cannot be removed, and the window names it as left, on its status
// line and in its log, and says that no QUIT went.
TEST_F(FtpClientTest, ACancelledSendToASilentServerNamesThePartLeft) {
  test_support::ScriptedFtpServer hush("", "hush");
  if (!hush.Running()) GTEST_SKIP() << hush.Error();
  WriteFile(local + "/up/page.htm", "a page");
  ASSERT_TRUE(client.Connect(hush.Host(), "u", "pw", false, local + "/FtpWindowLog.txt")) << client.Status();
  // Pressed once the server has had the whole file for a while: silent
  // from then on, it never answers the send.
  using Clock = std::chrono::steady_clock;
  Clock::time_point stored{};
  bool pressed = false;
  client.yield = [&] {
    if (pressed || !hush.Received("STOR")) return;
    if (stored == Clock::time_point{}) stored = Clock::now();
    if (Clock::now() - stored < std::chrono::milliseconds(300)) return;
    pressed = true;
    client.Cancel();
  };
  client.Send(local + "/up", {"page.htm"});
  client.yield = nullptr;
  const std::string left =
      "the server had stopped answering: the part sent may be left on it as .page.htm.part (asked to remove it, the "
      "server did not answer within a second)";
  EXPECT_EQ(client.Status(), "Aborted - " + left);
  EXPECT_NE(client.Log().Screen().find("(Aborted)----ERROR-----   \r\n     (" + left + ")\r\n"), std::string::npos)
      << client.Log().Screen();
  client.Disconnect();
  EXPECT_NE(ReadFile(local + "/FtpWindowLog.txt").find("(Command: quit)  (no connection was open: no QUIT was sent)"),
            std::string::npos);
  EXPECT_FALSE(hush.Received("QUIT"));
}

// A receive whose local write fails names the file and the cause in plain
// words, not libcurl's "failed writing received data"; the file that stood
// there stays as it was and nothing of the new one is left beside it.
TEST_F(FtpClientTest, AReceiveThatCannotWriteNamesTheFileAndTheCause) {
  namespace pf = platform::files;
  WriteFile(server.Root() + "/big.bin", std::string(256 << 10, 'b'));
  ASSERT_TRUE(Connect()) << client.Status();
  client.confirmReplace = [](const std::string&) { return true; };
  const std::string target = local + "/got/big.bin";
  WriteFile(target, "old copy");
  const struct {
    pf::FaultStep step;
    int error;
    const char* cause;
  } cases[] = {{pf::FaultStep::Write, ENOSPC, "disk full"},
               {pf::FaultStep::Write, EIO, "I/O error"},
               {pf::FaultStep::Flush, EIO, "I/O error"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    pf::FailStep(c.step, 1, c.error, target);
    client.Receive({"big.bin"}, local + "/got");
    EXPECT_FALSE(pf::FailureLeft(c.step));
    pf::ClearFailures();
    const std::string said = "Cannot write " + target + ": " + c.cause +
                             " - nothing of it was kept, and a file there stays as it was.";
    EXPECT_EQ(client.Status(), said);
    EXPECT_NE(client.Log().Screen().find("(" + said + ")----ERROR-----"), std::string::npos) << client.Log().Screen();
    EXPECT_EQ(client.Log().Screen().find("rc 23"), std::string::npos);
    EXPECT_EQ(ReadFile(target), "old copy");
    EXPECT_EQ(std::distance(fs::directory_iterator(local + "/got"), fs::directory_iterator()), 1);
  }
}

// A receive cut short by the end of the program leaves its aside beside
// the file; the next start removes it, since the record of asides proves
// it the program's, and says so once. A file of the same shape that no
// record proves stays.
TEST_F(FtpClientTest, AReceiveCutShortByAKillIsRemovedAtTheNextStartAndSaid) {
  namespace pf = platform::files;
  fs::create_directories(local + "/work");
  pf::SetPrivateFolder(local + "/work");
  struct Unset {
    ~Unset() { platform::files::SetPrivateFolder(""); }
  } unset;
  // Sent at 4 KB a second: the receive is in flight when the run ends.
  WriteFile(server.Root() + "/slow-get.bin", std::string(64 << 10, 'g'));
  const std::string target = local + "/got/slow-get.bin";
  WriteFile(target, "old copy");
  WriteFile(local + "/got/.slow-get.bin.tmpAbC123", "the user's own");
  const std::string record = local + "/work/" + web::kFtpReceivingName;
  const bool killed = test_support::KilledAt(3, [&](const std::function<void()>& tick) {
    web::FtpClient c;
    c.receivingRecord = record;
    c.confirmReplace = [](const std::string&) { return true; };
    // Ticks only once the receive has begun.
    c.yield = [&] {
      if (pf::StampOf(record)) tick();
    };
    if (c.Connect(server.Host(), server.User(), server.Password(), false, local + "/FtpWindowLog.txt"))
      c.Receive({"slow-get.bin"}, local + "/got");
  });
  ASSERT_TRUE(killed);
  auto asides = [&] {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(local + "/got")) {
      const std::string n = e.path().filename().string();
      if (n.rfind(".slow-get.bin.tmp", 0) == 0 && n != ".slow-get.bin.tmpAbC123") found.push_back(n);
    }
    return found;
  };
  ASSERT_EQ(asides().size(), 1u);
  EXPECT_EQ(web::RemoveUnfinishedReceives(record), std::vector<std::string>{target});
  EXPECT_EQ(web::UnfinishedReceiveText({target}),
            "The last receive of " + target +
                " did not finish; the file stayed as it was, and what the receive left behind was removed.");
  EXPECT_TRUE(asides().empty());
  EXPECT_EQ(ReadFile(target), "old copy");
  EXPECT_EQ(ReadFile(local + "/got/.slow-get.bin.tmpAbC123"), "the user's own");
  EXPECT_FALSE(fs::exists(record));
  // Said once: the start after that finds nothing.
  EXPECT_TRUE(web::RemoveUnfinishedReceives(record).empty());
  // A file whose folder is not there now (a disk not mounted) is looked
  // for again at the next start.
  // (Written here in the plain lines of an earlier version's record.)
  ASSERT_EQ(pf::WriteLines(record, {local + "/unmounted/x.bin"}), 0);
  EXPECT_TRUE(web::RemoveUnfinishedReceives(record).empty());
  EXPECT_TRUE(fs::exists(record));
  // What stays is kept in the record's own shape; a record cut short is
  // none the program wrote whole: it stays as it is and names nothing.
  std::string bytes;
  ASSERT_EQ(pf::ReadAll(record, bytes), 0);
  EXPECT_EQ(bytes.rfind("Plotward ftp-receiving 1\n", 0), 0u) << bytes;
  const std::string cut = bytes.substr(0, bytes.size() - 5);
  ASSERT_EQ(pf::AtomicReplace(record, cut), 0);
  EXPECT_TRUE(web::RemoveUnfinishedReceives(record).empty());
  EXPECT_EQ(ReadFile(record), cut);
}

TEST_F(FtpClientTest, ConnectListsMakesEntersSendsReceivesAndDeletes) {
  WriteFile(server.Root() + "/www/a.htm", "remote a");
  ASSERT_TRUE(Connect("", "ftp://" + server.Host() + "/www")) << client.Status();
  EXPECT_EQ(client.RemoteDirectory(), "/www");
  EXPECT_EQ(client.Remote(), (std::vector<std::string>{"a.htm"}));
  ASSERT_TRUE(client.MkDir("sub"));
  EXPECT_TRUE(fs::is_directory(server.Root() + "/www/sub"));
  ASSERT_TRUE(client.Enter("sub/"));
  EXPECT_EQ(client.RemoteDirectory(), "/www/sub");
  EXPECT_FALSE(client.Enter("a.htm"));  // a file entry does nothing
  WriteFile(local + "/up/lot 7.htm", "lot 7");
  client.Send(local + "/up", {"lot 7.htm"});
  EXPECT_EQ(ReadFile(server.Root() + "/www/sub/lot 7.htm"), "lot 7");
  EXPECT_EQ(client.Remote(), (std::vector<std::string>{"lot 7.htm"}));
  ASSERT_TRUE(client.UpOneLevel());
  EXPECT_EQ(client.RemoteDirectory(), "/www");

  // Receive: a new file; an existing one only when the user says so.
  client.Receive({"a.htm"}, local);
  EXPECT_EQ(ReadFile(local + "/a.htm"), "remote a");
  WriteFile(local + "/a.htm", "mine");
  std::vector<std::string> asked;
  client.confirmReplace = [&](const std::string& p) {
    asked.push_back(p);
    return false;
  };
  client.Receive({"a.htm"}, local);
  EXPECT_EQ(ReadFile(local + "/a.htm"), "mine");
  EXPECT_EQ(asked, (std::vector<std::string>{local + "/a.htm"}));
  // Names that would leave the folder are refused.
  client.Receive({"../evil", "..", "x/y"}, local + "/up");
  EXPECT_FALSE(fs::exists(local + "/evil"));
  EXPECT_EQ(warnings.size(), 3u);

  // Delete: a folder entry goes by rmdir, a file by delete.
  fs::remove(server.Root() + "/www/sub/lot 7.htm");
  client.Delete({"sub/", "a.htm"});
  EXPECT_FALSE(fs::exists(server.Root() + "/www/sub"));
  EXPECT_FALSE(fs::exists(server.Root() + "/www/a.htm"));
  EXPECT_TRUE(client.Remote().empty());
  std::string log = ReadFile(local + "/FtpWindowLog.txt");
  EXPECT_NE(log.find("(Command: rmdir \"sub\")  Operation Complete\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("(Command: send \"" + local + "/up/lot 7.htm\"   \"lot 7.htm\")  Operation Complete"),
            std::string::npos);
  EXPECT_NE(log.find("(Command: recv a.htm \"" + local + "/a.htm\")  Operation Complete"), std::string::npos);
  client.Disconnect();
  log = ReadFile(local + "/FtpWindowLog.txt");
  EXPECT_NE(log.find("(Command: quit)  Operation Complete\r\nLog End Time:  "), std::string::npos);
  EXPECT_EQ(log.rfind("\r\nLog Start Time:  ", 0), 0u);
  EXPECT_FALSE(client.Connected());
}

// A server that refuses names beginning with "." for writes takes the file
// under its own name; the log and the status line say so.
TEST_F(FtpClientTest, ASendToAServerRefusingDotNamesGoesUnderItsOwnName) {
  test_support::FtpServer pure(std::vector<std::string>{"no-dot-writes"});
  if (!pure.Running()) GTEST_SKIP() << pure.Error();
  ASSERT_TRUE(client.Connect(pure.Host(), pure.User(), pure.Password(), false, local + "/FtpWindowLog.txt"))
      << client.Status();
  WriteFile(local + "/up/a.htm", "page a");
  WriteFile(local + "/up/b.htm", "page b");
  client.Send(local + "/up", {"a.htm", "b.htm"});
  EXPECT_EQ(ReadFile(pure.Root() + "/a.htm"), "page a");
  EXPECT_EQ(ReadFile(pure.Root() + "/b.htm"), "page b");
  const std::string log = ReadFile(local + "/FtpWindowLog.txt");
  EXPECT_NE(log.find("\"a.htm\")  Operation Complete\r\n     (the server refused the name .a.htm.part (553 Prohibited "
                     "file name: .a.htm.part"),
            std::string::npos)
      << log;
  // Said once: the next file goes under its own name at once.
  EXPECT_EQ(log.find("refused the name .b.htm.part"), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

}  // namespace
}  // namespace ftp_client_test
