// The FTP window's commands against a real FTP server on 127.0.0.1.
#include "web/logic/ftp_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/ftp_server.h"
#include "support/scripted_ftp_server.h"
#include "support/temp_folder.h"

namespace ftp_client_test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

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

// A server that greets and then never answers the login: the window says
// so, and never gives the greeting as the reason.
TEST_F(FtpClientTest, ALoginNeverAnsweredIsNamed) {
  test_support::ScriptedFtpServer mute("", "mute");
  if (!mute.Running()) GTEST_SKIP() << mute.Error();
  client.stallTimeoutMs = 300;
  EXPECT_FALSE(client.Connect(mute.Host(), "u", "never-logged-9", false, local + "/FtpWindowLog.txt"));
  EXPECT_FALSE(client.Connected());
  const std::string said =
      "The server stopped answering after its greeting, before it answered the login (nothing for 0.3 seconds).";
  EXPECT_EQ(client.Status(), said);
  const std::string log = ReadFile(local + "/FtpWindowLog.txt");
  EXPECT_NE(log.find("(Command: dir)  (" + said + ")----ERROR-----"), std::string::npos) << log;
  EXPECT_EQ(log.find("220"), std::string::npos) << log;
  EXPECT_EQ(log.find("never-logged-9"), std::string::npos);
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

}  // namespace
}  // namespace ftp_client_test
