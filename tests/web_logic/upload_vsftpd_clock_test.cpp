// The upload's clean-up against the real vsftpd as Debian sets it up, with
// the server's clock moved (libfaketime) and its time zone chosen: the times
// a listing shows move with the server's clock and zone, while the files do
// not. Only this site's stale files that are still what it sent may go,
// however the times shown moved; every edit of a webmaster's stays.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ftp.h"
#include "support/temp_folder.h"
#include "support/vsftpd_server.h"
#include "web/logic/site_build.h"
#include "web/logic/upload_site.h"

namespace upload_vsftpd_clock_test {
namespace {

namespace fs = std::filesystem;
using test_support::VsftpdClock;
using test_support::VsftpdConfig;
using test_support::VsftpdServer;
using Files = std::vector<std::pair<std::string, std::string>>;

constexpr std::int64_t kDay = 24 * 3600;
// Central Europe's zone as a POSIX rule (glibc reads it without tzdata).
const std::string kEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

using test_support::ReadFile;
using test_support::WriteFile;
using test_support::FilesUnder;
std::vector<std::string> Names(const Files& files) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : files) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

// The offset from UTC of the zone at a time.
long OffsetAt(std::time_t t) {
  std::tm local{};
  ::localtime_r(&t, &local);
  return local.tm_gmtoff;
}

// The first second after `from`, up to `until`, at which the zone's offset
// from UTC changes (a daylight-saving change); nullopt when none does.
std::optional<std::time_t> NextOffsetChange(const std::string& tz, std::time_t from, std::time_t until) {
  const char* was = ::getenv("TZ");
  const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
  ::setenv("TZ", tz.c_str(), 1);
  ::tzset();
  std::optional<std::time_t> change;
  const long first = OffsetAt(from);
  for (std::time_t t = from; t <= until && !change; t += 900) {
    if (OffsetAt(t) == first) continue;
    std::time_t before = t - 900, after = t;  // the offset changes in (before, after]
    while (after - before > 1) {
      const std::time_t mid = before + (after - before) / 2;
      (OffsetAt(mid) == first ? before : after) = mid;
    }
    change = after;
  }
  if (saved) ::setenv("TZ", saved->c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
  return change;
}

// A daylight-saving change the server's clock can be moved across while the
// files just sent still list with their time of day (newer than its clock,
// under about six months old): half an hour before it and half an hour
// after. Central Europe's where one comes within the window; else a zone of
// the southern half, whose changes fall between Europe's.
std::optional<std::pair<VsftpdClock, VsftpdClock>> AcrossADaylightSavingChange() {
  const std::time_t now = std::time(nullptr);
  for (const std::string& tz : {kEurope, std::string("AEST-10AEDT,M10.1.0,M4.1.0/3"),
                                std::string("<-04>4<-03>,M9.1.6/24,M4.1.6/24")})
    if (const auto change = NextOffsetChange(tz, now + 2 * 3600, now + 170 * kDay))
      return std::make_pair(VsftpdClock{*change - 1800 - now, tz}, VsftpdClock{*change + 1800 - now, tz});
  return std::nullopt;
}

const Files kSite = {
    {"index.htm", "<html>index</html>"},
    {"lotidx.htm", "<html>lots</html>"},
    {"lots/lot-12#A.htm", "lot 12A"},
    {"lots/lot 7.htm", "lot 7"},
    {"dsppics/L12.htm", "picture page"},
    {"pics/L12.jpg", std::string(30000, 'j')},
    {"misc/contactfile.htm", "contact"},
};
// What an earlier build wrote and the next one no longer does, one in
// every folder of the site.
const std::vector<std::string> kStale = {"old.htm", "lots/lot-99.htm", "dsppics/X9.htm", "pics/X9.jpg",
                                         "misc/old.png"};
Files WithStale() {
  Files files = kSite;
  for (const std::string& f : kStale) files.push_back({f, "stale " + f});
  return files;
}

class UploadVsftpdClockTest : public ::testing::Test {
 public:
  void SetUp() override {
    local = test_support::MakeTempFolder("clock-stage");
    ASSERT_FALSE(local.empty());
    site = local + "/sample-cem";
  }
  void TearDown() override { test_support::RemoveFolder(local); }

  // A complete total build of these files, staged as the build leaves it.
  void Stage(const Files& files) {
    for (const auto& [name, bytes] : files) WriteFile(site + "/" + name, bytes);
    for (const char* f : {"lots", "dsppics", "pics", "misc"}) fs::create_directories(site + "/" + f);
    web::SiteMarker m;
    m.database = "sample";
    m.kind = "total";
    m.start = "12/15/2026 10:00:00";
    m.state = "complete";
    m.firstLot = "ALL";
    ASSERT_EQ(web::RecordBuiltFiles(site, m), 0);
    ASSERT_EQ(web::WriteSiteMarker(site, m), 0);
  }
  web::UploadSettings Settings(const VsftpdServer& server) const {
    web::UploadSettings s;
    s.webHome = server.Host() + "/web";
    s.user = server.User();
    s.password = server.Password();
    s.buildTotalBox = true;
    s.siteFolder = site;
    s.siteName = "sample-cem";
    s.logPath = local + "/WebUploadLog.txt";
    return s;
  }
  // An upload as a new window makes it (a new upload state).
  web::UploadOutcome Upload(const VsftpdServer& server, const std::function<void(web::SiteUpload&)>& setup = {}) {
    state = web::UploadState();
    messages.clear();
    web::SiteUpload up(state, Settings(server));
    up.message = [this](const std::string& m) { messages.push_back(m); };
    up.wait = [](double) { return true; };
    up.onLog = [this](const std::string& l) { screen = l; };
    if (setup) setup(up);
    return up.Run();
  }
  static std::string Home(const VsftpdServer& server) { return server.Root() + "/web/sample-cem/"; }
  // The files of the remote site, the upload's record aside.
  static std::vector<std::string> Published(const VsftpdServer& server) {
    std::vector<std::string> all = FilesUnder(Home(server));
    all.erase(std::remove(all.begin(), all.end(), web::kPublishedName), all.end());
    return all;
  }
  // What the upload log says it deleted and kept.
  std::string Log() const {
    std::string out;
    std::istringstream in(ReadFile(local + "/WebUploadLog.txt"));
    for (std::string line; std::getline(in, line);)
      if (line.find("(Command: delete") != std::string::npos || line.find("Kept") != std::string::npos ||
          line.find("kept") != std::string::npos)
        out += line + "\n";
    return out;
  }

  std::string local, site;
  web::UploadState state;
  std::vector<std::string> messages;
  std::string screen;
};

// What vsftpd's LIST shows as the time of a file of the remote site, in
// the form the upload reads it ("list:Dec 17 20:30", "list:Dec 17 2026").
std::string ListedTime(const VsftpdServer& server, const std::string& folder, const std::string& name) {
  platform::ftp::Settings s;
  s.host = server.Host();
  s.user = server.User();
  s.password = server.Password();
  platform::ftp::Session session(s);
  session.SetFolder({"web", "sample-cem", folder});
  std::vector<platform::ftp::ListedEntry> entries;
  if (!session.List(entries, 10000).ok) return "(no listing)";
  session.Quit();
  for (const auto& e : entries)
    if (e.name == name) return e.time;
  return "(not listed)";
}
// "Dec 17 2026" ends in a year, "Dec 17 20:30" in a time of day.
bool YearForm(const std::string& time) {
  return time.size() > 5 && time.substr(time.size() - 5).find(':') == std::string::npos;
}

// A webmaster's edit of old.htm ("stale old.htm" as sent) that keeps the
// size, made within the minute the upload listed the file in: LIST shows it
// just as before.
const std::string kEdited = "webmaster's!!";
void EditKeepingSizeAndTime(const std::string& path) {
  const fs::file_time_type time = fs::last_write_time(path);
  ASSERT_EQ(ReadFile(path).size(), kEdited.size());
  WriteFile(path, kEdited);
  fs::last_write_time(path, time);
}

// A first upload of a build with stale pages at one time of the server's
// clock, a webmaster's two edits of stale pages (one keeping the size and
// the listed time, one of another size), and the next build's upload at
// another: only the unchanged stale pages go, whatever the listing shows.
TEST_F(UploadVsftpdClockTest, OnlyUnchangedStalePagesGoHoweverTheServersClockMoves) {
  if (!VsftpdServer::ClockCanMove()) GTEST_SKIP() << "no libfaketime (the package faketime) to move vsftpd's clock";
  const auto dst = AcrossADaylightSavingChange();
  ASSERT_TRUE(dst) << "no daylight-saving change within 170 days in any of the zones tried";
  struct Row {
    std::string what;
    VsftpdConfig config;
    VsftpdClock first, second;
    bool yearForm;       // the second upload's listing shows the year, not the time
    bool listingMoved;   // and shows an untouched file's time otherwise than the first did
  };
  const std::vector<Row> rows = {
      {"same minute", VsftpdConfig::Debian, {0, kEurope}, {0, kEurope}, false, false},
      {"daylight saving", VsftpdConfig::Debian, dst->first, dst->second, false, true},
      {"six months", VsftpdConfig::Debian, {0, kEurope}, {200 * kDay, kEurope}, true, true},
      {"clock behind the files", VsftpdConfig::Debian, {-2 * kDay, kEurope}, {-2 * kDay, kEurope}, true, false},
      {"UTC, ids hidden, six months", VsftpdConfig::DebianUtcHiddenIds, {0, kEurope}, {200 * kDay, kEurope}, true,
       true},
      {"UTC, ids hidden, clock behind", VsftpdConfig::DebianUtcHiddenIds, {-kDay, kEurope}, {-kDay, kEurope}, true,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(local);
    fs::create_directories(local);
    VsftpdServer server(row.config, row.first);
    if (!server.Running()) GTEST_SKIP() << server.Error();
    fs::create_directories(server.Root() + "/web");
    Stage(WithStale());
    web::UploadOutcome out = Upload(server);
    ASSERT_TRUE(out.complete) << out.message << "\n" << screen;
    const std::string home = Home(server);
    const std::string listedBefore = ListedTime(server, "pics", "X9.jpg");

    EditKeepingSizeAndTime(home + "old.htm");
    WriteFile(home + "lots/lot-99.htm", "edited by the webmaster, longer");
    if (row.second.offsetSeconds != row.first.offsetSeconds || row.second.tz != row.first.tz)
      ASSERT_TRUE(server.Restart(row.second)) << server.Error();
    // The scenario is the one named: the listing shows what the row says.
    const std::string listedAfter = ListedTime(server, "pics", "X9.jpg");
    ASSERT_EQ(listedBefore.rfind("list:", 0), 0u) << listedBefore;
    ASSERT_EQ(listedAfter.rfind("list:", 0), 0u) << listedAfter;
    EXPECT_EQ(YearForm(listedAfter), row.yearForm) << listedAfter;
    EXPECT_EQ(listedAfter != listedBefore, row.listingMoved) << listedBefore << " / " << listedAfter;

    Stage(kSite);
    out = Upload(server);
    EXPECT_TRUE(out.complete) << out.message << "\n" << screen;
    EXPECT_NE(out.message.find("\r\n3 old files of this site were removed from the server"), std::string::npos)
        << out.message;
    std::vector<std::string> expected = Names(kSite);
    expected.push_back("lots/lot-99.htm");
    expected.push_back("old.htm");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Published(server), expected) << Log();
    EXPECT_EQ(ReadFile(home + "old.htm"), kEdited);
    EXPECT_EQ(ReadFile(home + "lots/lot-99.htm"), "edited by the webmaster, longer");
    for (const auto& [name, bytes] : kSite) EXPECT_EQ(ReadFile(home + name), bytes) << name;
    EXPECT_TRUE(messages.empty()) << messages.front();

    // The next build's upload, the server's clock where it is: the edits
    // are still kept, nothing is deleted.
    Stage(kSite);
    out = Upload(server);
    EXPECT_TRUE(out.complete) << out.message;
    EXPECT_EQ(Published(server), expected) << Log();
  }
}

// An upload cut once every file is sent, before it records what the server
// now holds (the program killed, or Abort pressed), a webmaster's same-size
// edit, then the next build's upload, in which two lots left the build: one
// whose page the cut upload sent anew, one whose page only the cut upload
// sent. Those go with the stale pages of the first build; the edit stays.
TEST_F(UploadVsftpdClockTest, AnUploadCutAfterItsSendsStillKnowsWhatItSent) {
  for (const bool kill : {true, false}) {
    SCOPED_TRACE(kill ? "killed" : "aborted");
    fs::remove_all(local);
    fs::create_directories(local);
    VsftpdServer server(VsftpdConfig::Debian, {0, kEurope});
    if (!server.Running()) GTEST_SKIP() << server.Error();
    fs::create_directories(server.Root() + "/web");
    Stage(WithStale());
    ASSERT_TRUE(Upload(server).complete) << screen;

    Files second = kSite;
    for (auto& [name, bytes] : second)
      if (name == "lots/lot-12#A.htm") bytes = "lot 12A, a burial added";
    second.push_back({"lots/lot-50.htm", "lot 50"});
    Stage(second);
    auto cutAfterSends = [&state = state, sends = second.size(), kill](web::SiteUpload& up) {
      up.onProgress = [&state, &up, sends, kill](const std::string&) {
        if (std::size_t(state.UploadFilesSent) != sends) return;
        if (kill) ::kill(::getpid(), SIGKILL);
        up.Abort(true);
      };
    };
    if (kill) {
      // The program killed: a child process uploads.
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        Upload(server, cutAfterSends);
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the upload ended before its last send";
    } else {
      EXPECT_FALSE(Upload(server, cutAfterSends).complete);
    }
    const std::string home = Home(server);
    ASSERT_EQ(ReadFile(home + "lots/lot-12#A.htm"), "lot 12A, a burial added");
    ASSERT_EQ(ReadFile(home + "lots/lot-50.htm"), "lot 50");
    for (const std::string& f : kStale) ASSERT_TRUE(fs::exists(home + f)) << f;

    EditKeepingSizeAndTime(home + "old.htm");
    Files third;
    for (const auto& file : kSite)
      if (file.first != "lots/lot-12#A.htm") third.push_back(file);
    Stage(third);
    const web::UploadOutcome out = Upload(server);
    EXPECT_TRUE(out.complete) << out.message << "\n" << screen;
    std::vector<std::string> expected = Names(third);
    expected.push_back("old.htm");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Published(server), expected) << Log();
    EXPECT_EQ(ReadFile(home + "old.htm"), kEdited);
    EXPECT_NE(out.message.find("\r\n6 old files of this site were removed from the server"), std::string::npos)
        << out.message;
  }
}

}  // namespace
}  // namespace upload_vsftpd_clock_test
