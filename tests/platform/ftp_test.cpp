// The FTP session against a real server on 127.0.0.1.
#include "platform/ftp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "support/ftp_server.h"
#include "support/scripted_ftp_server.h"
#include "support/temp_folder.h"

namespace ftp_session_test {
namespace {

using platform::ftp::Failure;
using platform::ftp::Session;
using platform::ftp::Settings;
namespace fs = std::filesystem;

using test_support::ReadFile;
using test_support::WriteFile;

class FtpSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.Running()) GTEST_SKIP() << server.Error();
    local = test_support::MakeTempFolder("ftplocal");
  }
  void TearDown() override { test_support::RemoveFolder(local); }
  Settings Login(const std::string& password = "") const {
    Settings s;
    s.host = server.Host();
    s.user = server.User();
    s.password = password.empty() ? server.Password() : password;
    return s;
  }
  std::string Local(const std::string& name, const std::string& bytes) {
    std::string p = local + "/" + name;
    WriteFile(p, bytes);
    return p;
  }
  test_support::FtpServer server;
  std::string local;
};

TEST(FtpListing, LineEndsFoldersAndForms) {
  using platform::ftp::ParseListing;
  using V = std::vector<std::string>;
  EXPECT_EQ(ParseListing("a\nb\n", false), (V{"a", "b"}));
  EXPECT_EQ(ParseListing("a\r\n\r\nb", false), (V{"a", "b"}));
  EXPECT_EQ(ParseListing("a\r\nb", false), (V{"a", "b"}));
  EXPECT_EQ(ParseListing("type=dir;modify=20260101; lots\r\ntype=cdir; .\r\ntype=file;size=3; a b.htm\r\n", true),
            (V{"lots/", "a b.htm"}));
  EXPECT_EQ(ParseListing("drwxr-xr-x   2 u g 4096 Jan  1 12:00 lots\n"
                         "-rw-r--r--   1 u g   12 Jan  1 12:00 lot 7.htm\n"
                         "lrwxrwxrwx   1 u g   12 Jan  1 12:00 ln -> x\n",
                         false),
            (V{"lots/", "lot 7.htm", "ln"}));
  // The sizes the upload compares with what it sent: a file's from either
  // form, none for a folder, a link or a line that gives none.
  using platform::ftp::ParseListingEntries;
  auto sizes = [](const std::vector<platform::ftp::ListedEntry>& entries) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& e : entries) out.push_back({e.name, e.size});
    return out;
  };
  using S = std::vector<std::pair<std::string, std::int64_t>>;
  EXPECT_EQ(sizes(ParseListingEntries("type=dir;size=4096; lots\r\nmodify=1;Size=30000;type=file; L1.JPG\r\n"
                                      "type=file;size=; a.htm\r\ntype=file;size=12x; b.htm\r\ntype=file; c.htm\r\n",
                                      true)),
            (S{{"lots/", -1}, {"L1.JPG", 30000}, {"a.htm", -1}, {"b.htm", -1}, {"c.htm", -1}}));
  EXPECT_EQ(sizes(ParseListingEntries("drwxr-xr-x   2 u g 4096 Jan  1 12:00 lots\n"
                                      "-rw-r--r--   1 u g   12 Jan  1 12:00 lot 7.htm\n"
                                      "lrwxrwxrwx   1 u g   12 Jan  1 12:00 ln -> x\nbare.htm\n",
                                      false)),
            (S{{"lots/", -1}, {"lot 7.htm", 12}, {"ln", -1}, {"bare.htm", -1}}));
}

// The times the upload records: MLSD's "modify=" (its fraction left out,
// as MDTM gives none) and LIST's three date fields, each tagged with its
// form so that only times of one form are compared; none for a folder or a
// line that shows none.
TEST(FtpListing, TimesKeepTheirForm) {
  using platform::ftp::ParseListingEntries;
  auto times = [](const std::vector<platform::ftp::ListedEntry>& entries) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : entries) out.push_back({e.name, e.time});
    return out;
  };
  using T = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(times(ParseListingEntries("type=file;Modify=20261217150405.123;size=3; a.htm\r\n"
                                      "type=file;modify=2026121715; b.htm\r\ntype=file;size=3; c.htm\r\n"
                                      "type=dir;modify=20261217150405; lots\r\n",
                                      true)),
            (T{{"a.htm", "utc:20261217150405"}, {"b.htm", ""}, {"c.htm", ""}, {"lots/", ""}}));
  EXPECT_EQ(times(ParseListingEntries("-rw-r--r--   1 u g   12 Dec 17 15:04 lot 7.htm\n"
                                      "-rw-r--r--    1 0        0    3 Jan  1  2025 old.htm\n"
                                      "drwxr-xr-x   2 u g 4096 Jan  1 12:00 lots\nbare.htm\n",
                                      false)),
            (T{{"lot 7.htm", "list:Dec 17 15:04"}, {"old.htm", "list:Jan 1 2025"}, {"lots/", ""}, {"bare.htm", ""}}));
  EXPECT_EQ(platform::ftp::UtcTimeText("20261217150405"), "utc:20261217150405");
  for (const char* bad : {"2026121715040", "20261217150405.", "20261217150405x", "2026-12-17 15:04"})
    EXPECT_EQ(platform::ftp::UtcTimeText(bad), "") << bad;
}

TEST(FtpListing, NamesThatLeadOutOfTheFolderOrHoldControlBytesAreLeftOut) {
  using platform::ftp::ParseListing;
  using V = std::vector<std::string>;
  const std::string row = "-rw-r--r--   1 u g   12 Jan  1 12:00 ";
  // A lone CR ends a line: what follows it is a line of its own, never part
  // of a name.
  EXPECT_EQ(ParseListing(row + "a.htm\rb.htm\r\n", false), (V{"a.htm", "b.htm"}));
  EXPECT_EQ(ParseListing("a\rb\r\r\nc", false), (V{"a", "b", "c"}));
  EXPECT_EQ(ParseListing("type=file; a.htm\rtype=file; b.htm\n", true), (V{"a.htm", "b.htm"}));
  // ".", "..", anything with "/" and anything with a control byte.
  EXPECT_EQ(ParseListing(row + "../\n" + row + "..\n" + row + ".\n" + row + "a/b.htm\n" +
                             "drwxr-xr-x   2 u g 4096 Jan  1 12:00 ../up\n" + row + "t\tab.htm\n" + row +
                             "x\x01.htm\n" + row + "d\x7f.htm\n" + row + "keep me.htm\n" + row + "..keep\n",
                         false),
            (V{"keep me.htm", "..keep"}));
  EXPECT_EQ(ParseListing("type=dir; ..\ntype=dir; ../x\ntype=file; a/b\ntype=file; ok\n", true), (V{"ok"}));
}

TEST(FtpHostAddress, SchemePortAndFolders) {
  using platform::ftp::ParseHostAddress;
  auto a = ParseHostAddress(" ftp://127.0.0.1:2121/a/b ");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->host, "127.0.0.1:2121");
  EXPECT_EQ(a->folders, (std::vector<std::string>{"a", "b"}));
  auto b = ParseHostAddress("example.org//x");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->host, "example.org");
  EXPECT_EQ(b->folders, (std::vector<std::string>{"", "x"}));
  EXPECT_FALSE(ParseHostAddress(""));
  EXPECT_FALSE(ParseHostAddress("ftp://"));
  EXPECT_FALSE(ParseHostAddress("host:99999"));
  EXPECT_FALSE(ParseHostAddress("user@host"));
  EXPECT_FALSE(ParseHostAddress("ho\r\nst"));
}

TEST_F(FtpSessionTest, SendsListsEntersAndNamesExactly) {
  Session s(Login());
  ASSERT_TRUE(s.MkDir("site").ok);
  auto cd = s.Cd("site");
  ASSERT_TRUE(cd.ok) << cd.info.Text();
  for (std::string name : {"lot-12#A.htm", "lot 7.htm", "100%.htm"}) {
    auto r = s.Send(Local("x", "page " + name), name);
    ASSERT_TRUE(r.ok) << name << ": " << r.info.Text();
    EXPECT_EQ(r.bytes, static_cast<std::int64_t>(5 + name.size()));
    EXPECT_EQ(ReadFile(server.Root() + "/site/" + name), "page " + name);
  }
  ASSERT_TRUE(s.MkDir("lots").ok);
  std::vector<std::string> names;
  ASSERT_TRUE(s.List(names).ok);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"100%.htm", "lot 7.htm", "lot-12#A.htm", "lots/"}));
  std::string pwd;
  ASSERT_TRUE(s.Pwd(pwd).ok);
  EXPECT_EQ(pwd, "/site");
  // A send over an old copy replaces it; no ".part" stays.
  ASSERT_TRUE(s.Send(Local("y", "new"), "lot 7.htm").ok);
  EXPECT_EQ(ReadFile(server.Root() + "/site/lot 7.htm"), "new");
  EXPECT_FALSE(fs::exists(server.Root() + "/site/.lot 7.htm.part"));
  // Receive, delete, remove a folder.
  auto got = s.Receive("lot-12#A.htm", local + "/back.htm");
  ASSERT_TRUE(got.ok) << got.info.Text();
  EXPECT_EQ(ReadFile(local + "/back.htm"), "page lot-12#A.htm");
  EXPECT_TRUE(s.Delete("100%.htm").ok);
  EXPECT_TRUE(s.RmDir("lots").ok);
  EXPECT_FALSE(fs::exists(server.Root() + "/site/100%.htm"));
  EXPECT_FALSE(fs::exists(server.Root() + "/site/lots"));
  s.CdUp();
  ASSERT_TRUE(s.Pwd(pwd).ok);
  EXPECT_EQ(pwd, "/");
}

// A link standing in the local folder is replaced by the file received;
// what it pointed at stays as it was. A file of the name in another case
// is the one replaced.
TEST_F(FtpSessionTest, ReceiveReplacesALinkInTheLocalFolderAndNeverWritesThroughIt) {
  WriteFile(server.Root() + "/page.htm", "from the server");
  WriteFile(server.Root() + "/other.htm", "other page");
  const std::string outside = local + "-outside.txt";
  WriteFile(outside, "not the program's");
  fs::create_symlink(outside, local + "/page.htm");
  WriteFile(local + "/OTHER.HTM", "old copy");
  Session s(Login());
  auto got = s.Receive("page.htm", local + "/page.htm");
  ASSERT_TRUE(got.ok) << got.info.Text();
  EXPECT_FALSE(fs::is_symlink(local + "/page.htm"));
  EXPECT_EQ(ReadFile(local + "/page.htm"), "from the server");
  EXPECT_EQ(ReadFile(outside), "not the program's");
  ASSERT_TRUE(s.Receive("other.htm", local + "/other.htm").ok);
  EXPECT_EQ(ReadFile(local + "/OTHER.HTM"), "other page");
  EXPECT_FALSE(fs::exists(local + "/other.htm") && !fs::equivalent(local + "/other.htm", local + "/OTHER.HTM"));
  fs::remove(outside);
}

TEST_F(FtpSessionTest, ServerRefusalsAreClassed) {
  Session s(Login());
  auto cd = s.Cd("missing");
  EXPECT_FALSE(cd.ok);
  EXPECT_EQ(cd.failure, Failure::Refused);
  EXPECT_TRUE(s.Folder().empty());
  EXPECT_EQ(s.Delete("missing.htm").failure, Failure::Refused);
  EXPECT_EQ(s.Delete("missing.htm").info.replyCode, 550);
  WriteFile(server.Root() + "/diskfull.htm", "old");
  auto full = s.Send(Local("a", "new bytes"), "diskfull.htm");
  EXPECT_EQ(full.failure, Failure::StorageFull) << full.info.Text();
  EXPECT_EQ(ReadFile(server.Root() + "/diskfull.htm"), "old");
  EXPECT_EQ(s.Send(Local("b", "x"), "refused.htm").failure, Failure::Refused);
  EXPECT_EQ(s.Send(local + "/none", "a.htm").failure, Failure::Other);
  // A file that cannot be opened is said, and nothing reaches the server.
  const std::string unreadable = Local("c", "bytes");
  platform::files::FailStep(platform::files::FaultStep::Open, 1, EIO, unreadable);
  auto notRead = s.Send(unreadable, "unread.htm");
  EXPECT_EQ(notRead.failure, Failure::Other);
  EXPECT_NE(notRead.info.Text().find("Cannot read " + unreadable), std::string::npos) << notRead.info.Text();
  EXPECT_FALSE(fs::exists(server.Root() + "/unread.htm"));
}

// A name is asked for by itself: its size in bytes (whatever mode the
// session is in), its time, and its bytes, never more than the bound; a
// missing name is the server's 550, a server without the command its 502.
TEST_F(FtpSessionTest, SizeTimeAndABoundedFetchOfOneName) {
  Session s(Login());
  WriteFile(server.Root() + "/.record", std::string(5000, 'r'));
  std::int64_t size = 0;
  ASSERT_TRUE(s.Size(".record", size).ok);
  EXPECT_EQ(size, 5000);
  std::string time;
  ASSERT_TRUE(s.ModTime(".record", time).ok);
  EXPECT_EQ(time.rfind("utc:", 0), 0u) << time;
  EXPECT_EQ(time.size(), 18u);
  std::string body;
  ASSERT_TRUE(s.Fetch(".record", body, 5000).ok);
  EXPECT_EQ(body, std::string(5000, 'r'));
  const platform::ftp::Result over = s.Fetch(".record", body, 4999);
  EXPECT_FALSE(over.ok);
  EXPECT_TRUE(over.tooLarge);
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(over.info.serverLine, "Stopped at 4999 bytes: the file is larger than that.");
  // The session goes on after a fetch that was stopped.
  std::vector<std::string> names;
  EXPECT_TRUE(s.List(names).ok);
  EXPECT_EQ(s.Size("missing.htm", size).info.replyCode, 550);
  EXPECT_EQ(size, -1);
  EXPECT_EQ(s.Fetch("missing.htm", body, 100).failure, Failure::Refused);
  EXPECT_EQ(s.Size("bad\r\nDELE x", size).failure, Failure::Unsafe);

  test_support::FtpServer plain(std::vector<std::string>{"no-size-cmd"});
  if (!plain.Running()) GTEST_SKIP() << plain.Error();
  Settings other = Login();
  other.host = plain.Host();
  Session t(other);
  WriteFile(plain.Root() + "/a.htm", "abc");
  EXPECT_EQ(t.Size("a.htm", size).info.replyCode, 502);
  EXPECT_EQ(t.ModTime("a.htm", time).info.replyCode, 502);
}

TEST_F(FtpSessionTest, WrongPasswordIsALoginFailure) {
  Session s(Login("wrong"));
  std::vector<std::string> names;
  auto r = s.List(names);
  EXPECT_EQ(r.failure, Failure::Login) << r.info.Text();
  EXPECT_EQ(r.info.Text().find("wrong"), std::string::npos);
}

TEST_F(FtpSessionTest, DroppedConnectionIsTransientAndTheNextCommandReconnects) {
  Session s(Login());
  WriteFile(server.Root() + "/drop1.htm", "old copy");
  auto first = s.Send(Local("a", std::string(200000, 'x')), "drop1.htm");
  EXPECT_EQ(first.failure, Failure::Transient) << first.info.Text();
  EXPECT_EQ(ReadFile(server.Root() + "/drop1.htm"), "old copy");
  auto second = s.Send(local + "/a", "drop1.htm");
  ASSERT_TRUE(second.ok) << second.info.Text();
  EXPECT_EQ(fs::file_size(server.Root() + "/drop1.htm"), 200000u);
}

TEST_F(FtpSessionTest, ControlCharactersAreRefusedBeforeSending) {
  Session s(Login());
  WriteFile(server.Root() + "/a.htm", "keep");
  for (std::string bad : std::vector<std::string>{"a.htm\r\nMKD injected", "a\n", "a\x7f", "a\tb"}) {
    EXPECT_EQ(s.Delete(bad).failure, Failure::Unsafe);
    EXPECT_EQ(s.MkDir(bad).failure, Failure::Unsafe);
    EXPECT_EQ(s.Send(Local("a", "x"), bad).failure, Failure::Unsafe);
    EXPECT_EQ(s.Cd(bad).failure, Failure::Unsafe);
  }
  EXPECT_TRUE(fs::exists(server.Root() + "/a.htm"));
  EXPECT_FALSE(fs::exists(server.Root() + "/injected"));
}

// "slow" files are read by the server at 4 KB a second: this send would
// take minutes. A cancel, from the yield (a key) or from another thread,
// ends it at once; the old copy stays and the cut-short part goes. So it
// does a second and a half into the send, when the data has long stopped
// moving (the buffers are full) but the server still answers.
TEST_F(FtpSessionTest, CancelEndsASlowSendAtOnceAndRemovesItsPart) {
  using Clock = std::chrono::steady_clock;
  const std::string big = Local("big", std::string(1 << 20, 'x'));
  const std::string part = server.Root() + "/.slow.htm.part";
  const struct {
    bool fromThread;
    int afterMs;
  } cases[] = {{false, 0}, {true, 0}, {false, 1500}};
  for (const auto& c : cases) {
    const bool fromThread = c.fromThread;
    SCOPED_TRACE(std::string(fromThread ? "another thread" : "the yield") + " after " + std::to_string(c.afterMs) +
                 " ms");
    Session s(Login());
    WriteFile(server.Root() + "/slow.htm", "old copy");
    Clock::time_point inFlight{}, pressed{};
    std::thread canceller;
    s.SetYield([&] {
      std::error_code ec;
      if (pressed != Clock::time_point{} || fs::file_size(part, ec) == 0 || ec) return;  // not in flight yet
      if (inFlight == Clock::time_point{}) inFlight = Clock::now();
      if (Clock::now() - inFlight < std::chrono::milliseconds(c.afterMs)) return;
      pressed = Clock::now();
      if (fromThread)
        canceller = std::thread([&s] { s.Cancel(); });
      else
        s.Cancel();
    });
    auto r = s.Send(big, "slow.htm");
    const double took = std::chrono::duration<double>(Clock::now() - pressed).count();
    if (canceller.joinable()) canceller.join();
    ASSERT_NE(pressed, Clock::time_point{});
    EXPECT_EQ(r.failure, Failure::Aborted) << r.info.Text();
    EXPECT_LT(took, 1.0);  // the whole file would need minutes, a stalled reply 60 s
    EXPECT_EQ(ReadFile(server.Root() + "/slow.htm"), "old copy");
    EXPECT_FALSE(fs::exists(part));
    EXPECT_EQ(r.note, "the part sent, .slow.htm.part, was removed from the server");
    s.SetYield({});
    std::vector<std::string> names;
    EXPECT_TRUE(s.List(names).ok);
  }
}

// The end of a connection says what became of QUIT: answered on an open
// connection, or not sent at all when no connection was open (a cancel
// closed it), never "done" for a QUIT that reached no server.
TEST(FtpQuit, SaysWhetherAQuitReachedTheServer) {
  test_support::ScriptedFtpServer server("");
  if (!server.Running()) GTEST_SKIP() << server.Error();
  Settings settings;
  settings.host = server.Host();
  settings.user = "u";
  settings.password = "pw";
  Session s(settings);
  const auto nothing = s.Quit();
  EXPECT_TRUE(nothing.ok);
  EXPECT_EQ(nothing.note, "no connection was open: no QUIT was sent");
  EXPECT_FALSE(server.Received("QUIT"));
  std::vector<std::string> names;
  ASSERT_TRUE(s.List(names).ok);
  const auto quit = s.Quit();
  EXPECT_TRUE(quit.ok);
  EXPECT_EQ(quit.note, "");
  EXPECT_TRUE(server.Received("QUIT"));
  EXPECT_EQ(s.Quit().note, "no connection was open: no QUIT was sent");
}

TEST_F(FtpSessionTest, AStalledReplyTimesOut) {
  Settings settings = Login();
  settings.responseTimeoutS = 1;
  Session s(settings);
  auto start = std::chrono::steady_clock::now();
  auto r = s.Send(Local("a", "x"), "stall.htm");
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.failure, Failure::Transient) << r.info.Text();
  EXPECT_LT(took, 3.0);
}


// With FTPS asked for, a server without TLS gets no user name or password:
// the session fails before the login.
TEST(FtpSecure, APlainServerNeverSeesTheLogin) {
  test_support::FtpServer server;
  if (!server.Running()) GTEST_SKIP() << server.Error();
  Settings s;
  s.host = server.Host();
  s.user = server.User();
  s.password = server.Password();
  s.secure = true;
  Session session(s);
  std::vector<std::string> names;
  auto r = session.List(names);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.info.curlCode, 64) << r.info.Text();  // CURLE_USE_SSL_FAILED
}
// A CR LF in the user id or the password would end USER or PASS and send
// the rest as a command of its own: nothing connects.
TEST(FtpCredentials, AControlByteInTheHostUserOrPasswordConnectsNowhere) {
  test_support::ScriptedFtpServer server("");
  if (!server.Running()) GTEST_SKIP() << server.Error();
  struct Case {
    std::string host, user, password, what;
  } cases[] = {
      {server.Host(), "u\r\nDELE pasted", "pw", "the user id"},
      {server.Host(), "u", "pw\r\nDELE pasted", "the password"},
      {server.Host(), "u\x01", "pw", "the user id"},
      {server.Host() + "\n", "u", "pw", "the host"},
  };
  for (const Case& c : cases) {
    Settings s;
    s.host = c.host;
    s.user = c.user;
    s.password = c.password;
    Session session(s);
    std::vector<std::string> names;
    auto r = session.List(names);
    EXPECT_EQ(r.failure, Failure::Unsafe) << c.what;
    EXPECT_NE(r.info.serverLine.find(c.what), std::string::npos) << r.info.serverLine;
    EXPECT_EQ(session.Delete("a.htm").failure, Failure::Unsafe);
  }
  EXPECT_EQ(server.Commands(), "");
}

// A listing that never ends stops at the bound with an error; what was
// read so far is dropped, nothing is listed.
TEST(FtpListingBound, AnEndlessListingStopsAtTheBound) {
  test_support::ScriptedFtpServer server("", "endless");
  if (!server.Running()) GTEST_SKIP() << server.Error();
  for (bool byLines : {false, true}) {
    Settings s;
    s.host = server.Host();
    s.user = "u";
    s.password = "pw";
    // A small bound keeps the test short; the default is 64 MB.
    if (byLines) s.maxListingLines = 20000;
    else s.maxListingBytes = 2 << 20;
    Session session(s);
    std::vector<std::string> names;
    auto start = std::chrono::steady_clock::now();
    auto r = session.List(names);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, Failure::Other) << r.info.Text();
    EXPECT_NE(r.info.serverLine.find(byLines ? "or 20000 lines" : "larger than 2 MB"), std::string::npos)
        << r.info.Text();
    EXPECT_TRUE(names.empty());
    EXPECT_LT(took, 5.0);
  }
  EXPECT_EQ(Settings().maxListingBytes, 64 << 20);
  EXPECT_EQ(Settings().maxListingLines, 1000000);
}

// A reply that never ends (an endless "257-" to PWD) stops the command.
TEST(FtpListingBound, AnEndlessReplyStopsTheCommand) {
  test_support::ScriptedFtpServer server("", "chatty");
  if (!server.Running()) GTEST_SKIP() << server.Error();
  Settings s;
  s.host = server.Host();
  s.user = "u";
  s.password = "pw";
  Session session(s);
  std::string path;
  auto start = std::chrono::steady_clock::now();
  auto r = session.Pwd(path);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.failure, Failure::None);
  EXPECT_TRUE(path.empty());
  EXPECT_LT(took, 5.0);
}

// A server that greets and then never answers the login, or accepts the
// connection and never greets, or closes it without a greeting: whether
// the session's own watch or libcurl's connect timeout ends the wait, the
// reason is the silence, never the greeting itself nor libcurl's timeout.
TEST(FtpLoginSilence, TheSilenceIsTheReasonNotTheGreeting) {
  const std::string greetedThenMute = "The server stopped answering after its greeting, before it answered the login";
  const std::string neverGreeted = "The server accepted the connection and never greeted";
  struct Case {
    const char* mode;
    const char* what;
    long stallMs, connectS;
    std::string text;
    Failure failure;
  } cases[] = {
      {"mute", "the stall watch", 300, 20, greetedThenMute + " (nothing for 0.3 seconds).", Failure::Stalled},
      {"mute", "the connect timeout", 0, 1, greetedThenMute + " (nothing for 1 seconds).", Failure::Stalled},
      {"ungreeting", "the stall watch", 300, 20, neverGreeted + " (nothing for 0.3 seconds).", Failure::Stalled},
      {"ungreeting", "the connect timeout", 0, 1, neverGreeted + " (nothing for 1 seconds).", Failure::Stalled},
      {"hangup", "a closed connection", 300, 20,
       "The server accepted the connection and closed it without a greeting.", Failure::Transient},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + ": " + c.what);
    test_support::ScriptedFtpServer server("", c.mode);
    if (!server.Running()) GTEST_SKIP() << server.Error();
    Settings s;
    s.host = server.Host();
    s.user = "u";
    s.password = "pw";
    s.stallTimeoutMs = c.stallMs;
    s.connectTimeoutS = c.connectS;
    Session session(s);
    std::vector<std::string> names;
    const auto r = session.List(names);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.atLogin);
    EXPECT_EQ(r.failure, c.failure);
    EXPECT_EQ(r.info.Text(), c.text);
  }
}

// Names go out as UTF-8 and come back the same: a file sent as "Zoë.htm"
// is stored under its UTF-8 name and listed back as the program spells it.
TEST_F(FtpSessionTest, ANonAsciiNameRoundTrips) {
  Session s(Login());
  const std::string zoe = "Zo\xEB.htm";  // code page 1252
  WriteFile(local + "/Zo\xC3\xAB.htm", "page");
  auto sent = s.Send(platform::files::JoinPath(local, zoe), zoe);
  ASSERT_TRUE(sent.ok) << sent.info.Text();
  EXPECT_EQ(ReadFile(server.Root() + "/Zo\xC3\xAB.htm"), "page");
  ASSERT_TRUE(s.MkDir("\xC9t\xE9").ok);
  std::vector<std::string> names;
  ASSERT_TRUE(s.List(names).ok);
  EXPECT_EQ(std::count(names.begin(), names.end(), zoe), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "\xC9t\xE9/"), 1);
  ASSERT_TRUE(s.Cd("\xC9t\xE9").ok);
  std::string pwd;
  ASSERT_TRUE(s.Pwd(pwd).ok);
  EXPECT_EQ(pwd, "/\xC9t\xE9");
  s.CdUp();
  ASSERT_TRUE(s.Receive(zoe, local + "/back.htm").ok);
  EXPECT_EQ(ReadFile(local + "/back.htm"), "page");
  ASSERT_TRUE(s.Delete(zoe).ok);
  EXPECT_FALSE(fs::exists(server.Root() + "/Zo\xC3\xAB.htm"));
}

// The server is told once a connection that names come as UTF-8, and a
// name with no code page 1252 spelling is left out of the listing.
TEST(FtpUtf8, ToldOnceAConnectionAndForeignNamesLeftOut) {
  const std::string row = "-rw-r--r--   1 u g   12 Jan  1 12:00 ";
  test_support::ScriptedFtpServer server(row + "Zo\xC3\xAB.htm\r\n" + row + "\xE6\x97\xA5.htm\r\n" + row +
                                         "bad\xFF.htm\r\n");
  if (!server.Running()) GTEST_SKIP() << server.Error();
  Settings s;
  s.host = server.Host();
  s.user = "u";
  s.password = "pw";
  Session session(s);
  std::vector<std::string> names;
  ASSERT_TRUE(session.List(names).ok);
  EXPECT_EQ(names, std::vector<std::string>{"Zo\xEB.htm"});
  ASSERT_TRUE(session.Delete("Zo\xEB.htm").ok);
  EXPECT_TRUE(server.Received("DELE Zo\xC3\xAB.htm"));
  const std::string commands = server.Commands();
  size_t told = 0;
  for (size_t at = commands.find("OPTS UTF8 ON"); at != std::string::npos; at = commands.find("OPTS UTF8 ON", at + 1))
    ++told;
  EXPECT_EQ(told, 1u) << commands;
}

}  // namespace
}  // namespace ftp_session_test
