// The site upload against a real FTP server on 127.0.0.1, over staged trees
// made here.
#include "web/logic/upload_site.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ftp_server.h"
#include "support/scripted_ftp_server.h"
#include "support/temp_folder.h"
#include "support/vsftpd_server.h"
#include "platform/files.h"
#include "platform/recordfile.h"

namespace upload_site_test {
namespace {

namespace fs = std::filesystem;
using web::SiteUpload;
using web::UploadOutcome;
using web::UploadSettings;
using web::UploadState;

using test_support::ReadFile;
using test_support::WriteFile;
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
using test_support::FilesUnder;

class SiteUploadTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { server = new test_support::FtpServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (!server->Running()) GTEST_SKIP() << server->Error();
    local = test_support::MakeTempFolder("stage");
    site = local + "/sample-cem";
    // Each test uploads into a server folder of its own.
    remote = "t" + std::to_string(++serial);
    fs::create_directories(server->Root() + "/" + remote);
  }
  void TearDown() override { test_support::RemoveFolder(local); }

  // A staged tree as a build leaves it, with its marker and its list of
  // the files it wrote.
  void Stage(const std::vector<std::pair<std::string, std::string>>& files, bool total = true, int errors = 0,
             bool complete = true, const std::string& firstLot = "ALL", const std::string& lastLot = "") {
    for (const auto& [name, bytes] : files) WriteFile(site + "/" + name, bytes);
    for (const char* f : {"lots", "dsppics", "pics", "misc"}) fs::create_directories(site + "/" + f);
    web::SiteMarker m;
    m.database = "sample";
    m.kind = total ? "total" : "incremental";
    m.start = "12/15/2026 10:00:00";
    m.errors = errors;
    m.state = complete ? "complete" : "building";
    m.firstLot = firstLot;
    m.lastLot = lastLot;
    ASSERT_EQ(web::RecordBuiltFiles(site, m), 0);
    ASSERT_EQ(web::WriteSiteMarker(site, m), 0);
  }
  UploadSettings Settings(const std::string& password = "") const {
    UploadSettings s;
    s.webHome = server->Host() + "/" + remote;
    s.user = server->User();
    s.password = password.empty() ? server->Password() : password;
    s.buildTotalBox = true;
    s.siteFolder = site;
    s.siteName = "sample-cem";
    s.logPath = local + "/WebUploadLog.txt";
    return s;
  }
  UploadOutcome Upload(UploadSettings s, const std::function<void(SiteUpload&)>& setup = {}) {
    SiteUpload up(state, std::move(s));
    up.message = [this](const std::string& m) { messages.push_back(m); };
    up.wait = [this](double seconds) {
      waits.push_back(seconds);
      return true;
    };
    up.onProgress = [this](const std::string& p) { progress = p; };
    up.onLog = [this](const std::string& l) { screen = l; };
    up.onStatus = [this](const std::string& t) { status = t; };
    if (setup) setup(up);
    UploadOutcome out = up.Run();
    siteFiles = up.SiteFileCount();
    return out;
  }
  std::string Remote(const std::string& rel = "") const { return server->Root() + "/" + remote + "/sample-cem/" + rel; }
  // The files of the remote site, the upload's own record aside.
  std::vector<std::string> Published() const {
    auto all = FilesUnder(Remote());
    all.erase(std::remove(all.begin(), all.end(), web::kPublishedName), all.end());
    return all;
  }
  // The sends of staged files the log shows (the record's send aside).
  size_t PageSends() const { return Count(ReadFile(local + "/WebUploadLog.txt"), "(Command: send \"" + site + "/"); }
  // An earlier build of these files, uploaded whole: what an upload of this
  // site put on the server, and its record says so.
  void PublishEarlierBuild(const std::vector<std::pair<std::string, std::string>>& files) {
    Stage(files);
    const UploadOutcome out = Upload(Settings());
    ASSERT_TRUE(out.complete) << out.message;
    state = UploadState();
    messages.clear();
  }
  std::vector<std::string> Staged() const {
    auto all = FilesUnder(site);
    for (const char* home : {web::kSiteMarkerName, web::kBuiltFilesName})
      all.erase(std::remove(all.begin(), all.end(), home), all.end());
    return all;
  }

  static inline test_support::FtpServer* server = nullptr;
  static inline int serial = 0;
  std::string local, site, remote;
  UploadState state;
  std::vector<std::string> messages;
  std::vector<double> waits;
  std::string progress, screen, status;
  std::int64_t siteFiles = 0;
};

const std::vector<std::pair<std::string, std::string>> kSite = {
    {"index.htm", "<html>index</html>"},
    {"lotidx.htm", "<html>lots</html>"},
    {"lots/lot-12#A.htm", "lot 12A"},
    {"lots/lot 7.htm", "lot 7"},
    {"dsppics/L12.htm", "picture page"},
    {"pics/L12.jpg", std::string(30000, 'j')},
    {"misc/contactfile.htm", "contact"},
};

// Stale files: an earlier build wrote them, a total build no longer does;
// one in every folder of the site.
const std::vector<std::string> kStale = {"old.htm", "lots/lot-99.htm", "dsppics/X9.htm", "pics/X9.jpg", "misc/old.png"};
// A build's files and these stale ones, as an earlier build wrote them.
std::vector<std::pair<std::string, std::string>> WithStale(std::vector<std::string> stale = kStale) {
  std::vector<std::pair<std::string, std::string>> files = kSite;
  for (const std::string& f : stale) files.push_back({f, "stale " + f});
  return files;
}
// What a webmaster keeps by hand in the site folder on the server, most of
// it in the shapes of the site's own names.
const std::vector<std::string> kHandMade = {"default.htm",   "Index.htm",          "INDEX.HTM",     "lots/lot-77777.htm",
                                            "lots/LOT-101.HTM", "Cemmap.JPG",      "names-zz.htm",  "pics/L999.JPG",
                                            "dsppics/gallery.htm", "misc/logo.png", ".htaccess",    "notes.txt",
                                            ".gone.htm.part", "lots/keep.txt"};

TEST_F(SiteUploadTest, TotalUploadSendsTheStagedTreeAndEmptiesIt) {
  Stage(kSite);
  UploadOutcome out = Upload(Settings());
  ASSERT_TRUE(out.started) << out.message;
  EXPECT_TRUE(out.complete) << out.message << "\n" << screen;
  EXPECT_EQ(out.message, "Upload complete - all files were sent.\r\n"
                         "7 files were sent by this upload; the server holds all 7 files of the build.");
  EXPECT_EQ(out.newLastUpdate, "12/15/2026 10:00:00");
  EXPECT_EQ(Published(), (std::vector<std::string>{"dsppics/L12.htm", "index.htm", "lotidx.htm",
                                                            "lots/lot 7.htm", "lots/lot-12#A.htm",
                                                            "misc/contactfile.htm", "pics/L12.jpg"}));
  EXPECT_EQ(ReadFile(Remote("lots/lot-12#A.htm")), "lot 12A");
  EXPECT_EQ(fs::file_size(Remote("pics/L12.jpg")), 30000u);
  EXPECT_TRUE(Staged().empty());
  EXPECT_TRUE(fs::exists(site + "/.plotward-site"));
  EXPECT_EQ(state.UploadFilesSent, 7);
  EXPECT_EQ(siteFiles, 7);
  EXPECT_NE(progress.find("7 of 7     Files Sent"), std::string::npos) << progress;
  EXPECT_NE(progress.find("Web Update Time: 12/15/2026 10:00:00"), std::string::npos);
  // The log: an empty line, the start, each command with its end, the end.
  std::string log = ReadFile(local + "/WebUploadLog.txt");
  EXPECT_EQ(log.rfind("\r\nLog Start Time:  ", 0), 0u) << log;
  EXPECT_NE(log.find("(Command: send \"" + site + "/lots/lot 7.htm\"  \"lot 7.htm\")       Operation Complete  ("),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("(Command: mkdir \"sample-cem\")  "), std::string::npos);
  EXPECT_NE(log.find("Log End Time:  "), std::string::npos);
  EXPECT_EQ(log.find(server->Password()), std::string::npos);

  // An edit, an incremental build, another upload: only its pages go and
  // nothing remote is deleted, though the box is ticked.
  web::ResetForBuild(state);
  fs::remove(site + "/.plotward-site");
  Stage({{"index.htm", "<html>index 2</html>"}, {"lots/lot 7.htm", "lot 7 edited"}}, /*total=*/false);
  out = Upload(Settings());
  EXPECT_TRUE(out.complete);
  EXPECT_EQ(ReadFile(Remote("lots/lot 7.htm")), "lot 7 edited");
  EXPECT_EQ(Published().size(), 7u);
  EXPECT_EQ(PageSends(), 2u);
  EXPECT_EQ(Count(ReadFile(local + "/WebUploadLog.txt"), "(Command: delete"), 0u);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "The last build was not a total build - no remote files will be deleted.");
}

TEST_F(SiteUploadTest, RefusedBeforeConnecting) {
  // Empty fields, a bad host and an unfinished build send nothing.
  Stage(kSite, true, 0, /*complete=*/false);
  UploadSettings s = Settings();
  s.password.clear();
  EXPECT_EQ(Upload(s).message, "Password is empty - fix and try again.");
  s = Settings();
  s.user = " ";
  EXPECT_EQ(Upload(s).message, "user id  is empty - fix and try again.");
  s = Settings();
  s.webHome = "host:99999";
  EXPECT_FALSE(Upload(s).started);
  UploadOutcome out = Upload(Settings());
  EXPECT_FALSE(out.started);
  EXPECT_EQ(out.message, "The staged web site is not a finished build - build it again before uploading.");
  EXPECT_FALSE(fs::exists(Remote()));
  EXPECT_EQ(Staged().size(), kSite.size());
}

TEST_F(SiteUploadTest, WrongPasswordTriesOnceAndKeepsEverything) {
  Stage(kSite);
  UploadOutcome out = Upload(Settings("not-the-password"));
  EXPECT_TRUE(out.started);
  EXPECT_FALSE(out.complete);
  // One message: the end message names the refused login.
  EXPECT_EQ(out.message, "   ------- UPLOAD INCOMPLETE ----\r\n"
                         "First failure: Login failed - the server refused the user id or the password.\r\n"
                         "7 files were not sent.\r\n"
                         "See Upload Progress box for details.\r\nTo send files not uploaded hit the\r\n"
                         "upload files not sent button.");
  std::string log = ReadFile(local + "/WebUploadLog.txt");
  EXPECT_EQ(Count(log, "(Command: dir)"), 1u) << log;
  EXPECT_EQ(Count(log, "----ERROR-----"), 1u);
  EXPECT_EQ(log.find("not-the-password"), std::string::npos);
  EXPECT_EQ(screen.find("not-the-password"), std::string::npos);
  EXPECT_TRUE(waits.empty());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(log.find("Log End Time"), std::string::npos);  // the connection failed
  EXPECT_EQ(Staged().size(), kSite.size());
  // The status line tells the upload's end, not the quit's.
  EXPECT_EQ(status, "Upload status:  Upload not complete");
}

TEST_F(SiteUploadTest, HostFolders) {
  Stage(kSite);
  fs::create_directories(server->Root() + "/" + remote + "/a/b");
  // A scheme is no part of the host; both folders are entered.
  UploadSettings s = Settings();
  s.webHome = "ftp://" + server->Host() + "/" + remote + "/a/b";
  EXPECT_TRUE(Upload(s).complete) << screen;
  EXPECT_TRUE(fs::exists(server->Root() + "/" + remote + "/a/b/sample-cem/index.htm"));
  // A folder that is not there stops the upload before anything is sent.
  Stage(kSite);
  state.UploadsSinceBuild = 0;
  s.webHome = server->Host() + "/" + remote + "/a/missing";
  UploadOutcome out = Upload(s);
  EXPECT_FALSE(out.complete);
  EXPECT_EQ(messages.back(), "missing subdirectory does not exist.\r\nUpload terminating.");
  EXPECT_EQ(PageSends(), 0u);
  EXPECT_EQ(Staged().size(), kSite.size());
}

TEST_F(SiteUploadTest, FullServerStopsTheUploadAndKeepsTheOldCopy) {
  Stage({{"diskfull.htm", "new"}, {"index.htm", "x"}, {"lots/lot-1.htm", "1"}});
  WriteFile(Remote("diskfull.htm"), "old copy");
  UploadOutcome out = Upload(Settings());
  EXPECT_FALSE(out.complete);
  EXPECT_EQ(ReadFile(Remote("diskfull.htm")), "old copy");
  EXPECT_TRUE(state.StorageFull);
  EXPECT_EQ(Staged(), (std::vector<std::string>{"diskfull.htm", "index.htm", "lots/lot-1.htm"}));
  EXPECT_TRUE(waits.empty());
  // At once: no other file is tried; the reason is in the end message.
  EXPECT_EQ(PageSends(), 1u);
  EXPECT_NE(out.message.find("\r\nFirst failure: send diskfull.htm: server storage full - 552 Disk full."),
            std::string::npos)
      << out.message;
  EXPECT_NE(out.message.find("\r\n3 files were not sent.\r\n"), std::string::npos);
  EXPECT_TRUE(messages.empty());
}

// A server that dies mid-upload costs one retry schedule, not one per file:
// the file in hand spends it, the next one's single attempt finds the
// server still gone, and the upload stops with its end message alone.
TEST_F(SiteUploadTest, ADeadServerStopsTheUploadAfterOneRetrySchedule) {
  auto dying = std::make_unique<test_support::FtpServer>();
  ASSERT_TRUE(dying->Running());
  std::vector<std::pair<std::string, std::string>> pages;
  for (int i = 0; i < 50; ++i) pages.push_back({"p" + std::to_string(100 + i) + ".htm", "page"});
  Stage(pages);
  UploadSettings s = Settings();
  s.webHome = dying->Host();
  s.user = dying->User();
  s.password = dying->Password();
  UploadOutcome out = Upload(s, [&](SiteUpload& up) {
    up.onProgress = [&](const std::string&) {
      if (state.UploadFilesSent == 1) dying.reset();
    };
  });
  EXPECT_FALSE(out.complete);
  EXPECT_TRUE(state.ServerLost);
  EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8}));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(out.message.rfind("   ------- UPLOAD INCOMPLETE ----\r\nFirst failure: send p101.htm: connection failed", 0),
            0u)
      << out.message;
  EXPECT_NE(out.message.find("\r\n49 files were not sent.\r\n"), std::string::npos);
  EXPECT_EQ(Staged().size(), 49u);
  const std::string log = ReadFile(local + "/WebUploadLog.txt");
  EXPECT_EQ(PageSends(), 7u) << log;  // 1 sent, 5 of p101, 1 of p102
  EXPECT_NE(log.find("Log End Time:  "), std::string::npos);  // it stopped during the sends
}

TEST_F(SiteUploadTest, DroppedConnectionsAreTriedAgainWithGrowingWaits) {
  std::string big(200000, 'd');
  Stage({{"drop3-" + remote + ".htm", big}, {"index.htm", "x"}});
  UploadOutcome out = Upload(Settings());
  EXPECT_TRUE(out.complete) << screen;
  EXPECT_EQ(state.UploadFilesSent, 2);
  EXPECT_EQ(state.UploadErrorCount, 3);
  EXPECT_EQ(waits, (std::vector<double>{1, 2, 4}));
  EXPECT_EQ(ReadFile(Remote("drop3-" + remote + ".htm")), big);
  std::string log = ReadFile(local + "/WebUploadLog.txt");
  EXPECT_EQ(Count(log, "----ERROR-----"), 3u);
  EXPECT_EQ(PageSends(), 5u);  // 4 of drop3, 1 of index
}

TEST_F(SiteUploadTest, AFileThatNeverGoesStaysStagedAndIsSentAlone) {
  // Seven drops: five attempts in the first upload, then two more and a success.
  std::string name = "drop7-" + remote + ".htm";
  Stage({{name, "new"}, {"index.htm", "x"}, {"lots/lot-1.htm", "1"}});
  WriteFile(Remote(name), "old copy");
  UploadOutcome out = Upload(Settings());
  EXPECT_FALSE(out.complete);
  EXPECT_EQ(state.UploadErrorCount, 5);
  EXPECT_EQ(ReadFile(Remote(name)), "old copy");
  EXPECT_EQ(Staged(), (std::vector<std::string>{name}));
  EXPECT_EQ(state.UploadFilesSent, 2);
  EXPECT_NE(out.message.find("UPLOAD INCOMPLETE"), std::string::npos);
  // The build window, opened again, offers the rest.
  EXPECT_EQ(web::UploadCaptionAtOpen(site), "Upload files not sent");
  // "Upload files not sent": only the rest goes; the counts meet.
  out = Upload(Settings());
  EXPECT_TRUE(out.complete) << screen;
  EXPECT_EQ(PageSends(), 3u);
  EXPECT_EQ(ReadFile(Remote(name)), "new");
  EXPECT_EQ(state.UploadFilesSent, 3);
  EXPECT_EQ(siteFiles, 3);
  EXPECT_EQ(web::UploadCaptionAtOpen(site), "");
}

// The server reads "slow" files at 4 KB a second: the abort or close comes
// once the file is in flight and ends its transfer at once. The part sent
// goes from the server, which still answers, also when the abort comes a
// second and a half in, when no data has moved for a while; the quit that
// follows reaches it.
TEST_F(SiteUploadTest, AbortOrCloseDuringASendEndsItAndKeepsTheFile) {
  using Clock = std::chrono::steady_clock;
  const struct {
    bool close;
    int afterMs;
    const char* name;
  } cases[] = {{false, 0, "slow-a.htm"}, {true, 0, "slow-c.htm"}, {false, 1500, "slow-late.htm"}};
  for (const auto& c : cases) {
    const bool close = c.close;
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    Stage({{name, std::string(1 << 20, 's')}, {"z.htm", "not reached"}});
    WriteFile(Remote(name), "old copy");
    state = UploadState();
    Clock::time_point inFlight{}, pressed{};
    UploadOutcome out = Upload(Settings(), [&](SiteUpload& up) {
      up.yield = [&] {
        std::error_code ec;
        if (pressed != Clock::time_point{} || fs::file_size(Remote("." + name + ".part"), ec) == 0 || ec) return;
        if (inFlight == Clock::time_point{}) inFlight = Clock::now();
        if (Clock::now() - inFlight < std::chrono::milliseconds(c.afterMs)) return;
        pressed = Clock::now();
        up.Abort(!close, close);
      };
    });
    const double took = std::chrono::duration<double>(Clock::now() - pressed).count();
    ASSERT_NE(pressed, Clock::time_point{});
    EXPECT_LT(took, 1.0);  // the file alone would need over four minutes
    EXPECT_FALSE(out.complete);
    EXPECT_EQ(out.message.rfind(std::string(close ? "   ------- UPLOAD INCOMPLETE ----" : "   ------- UPLOAD ABORTED ----") +
                                    "\r\n2 files were not sent.\r\n",
                                0),
              0u)
        << out.message;
    EXPECT_EQ(state.UploadCloseRequested, close);
    EXPECT_EQ(state.UploadFilesSent, 0);
    EXPECT_EQ(ReadFile(Remote(name)), "old copy");
    EXPECT_FALSE(fs::exists(Remote("." + name + ".part")));
    EXPECT_FALSE(fs::exists(Remote("z.htm")));
    EXPECT_EQ(Staged(), (std::vector<std::string>{name, "z.htm"}));
    const std::string log = ReadFile(local + "/WebUploadLog.txt");
    EXPECT_NE(log.find("\"" + name + "\")       (Aborted)  ("), std::string::npos) << log;
    EXPECT_NE(log.find("     (the part sent, ." + name + ".part, was removed from the server)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("(Command: quit)       Operation Complete"), std::string::npos) << log;
    EXPECT_NE(log.find("Log End Time:  "), std::string::npos);
    fs::remove(site + "/" + name);
    fs::remove(site + "/z.htm");
  }
}

// The clean-up deletes only what the record shows an upload of this site
// put there and the build no longer writes: a webmaster's own files stay,
// however much their names look like the site's, and so does a file of an
// earlier upload changed on the server since. A first upload to a folder
// with no record deletes nothing. The end box says what went and what was
// kept, the log names each.
TEST_F(SiteUploadTest, TheCleanUpDeletesOnlyWhatAnUploadOfThisSitePutThere) {
  for (const std::string& f : kHandMade) WriteFile(Remote(f), "hand-made");
  Stage(WithStale());
  UploadOutcome out = Upload(Settings());
  ASSERT_TRUE(out.complete) << out.message;
  EXPECT_EQ(out.message, "Upload complete - all files were sent.\r\n"
                         "12 files were sent by this upload; the server holds all 12 files of the build.\r\n"
                         "14 other files on the server kept: the server holds no record of an earlier upload of "
                         "this site here (asked for sample-cem/.plotward-published, it answered \"550 /" +
                             remote + "/sample-cem/.plotward-published is not retrievable.\"; named in the upload "
                             "log).");
  EXPECT_EQ(Count(ReadFile(local + "/WebUploadLog.txt"), "(Command: delete"), 0u);

  WriteFile(Remote("misc/old.png"), "edited by hand on the server");
  state = UploadState();
  Stage(kSite);
  out = Upload(Settings());
  ASSERT_TRUE(out.complete) << out.message;
  EXPECT_EQ(out.message, "Upload complete - all files were sent.\r\n"
                         "7 files were sent by this upload; the server holds all 7 files of the build.\r\n"
                         "4 old files of this site were removed from the server (named in the upload log).\r\n"
                         "14 other files on the server kept: not in the record of what uploads of this site put there "
                         "(named in the upload log).\r\n"
                         "1 file of an earlier upload kept: changed on the server since (named in the upload log).");
  const std::string log = ReadFile(local + "/WebUploadLog.txt");
  for (const char* gone : {"old.htm", "lots/lot-99.htm", "dsppics/X9.htm", "pics/X9.jpg"}) {
    EXPECT_FALSE(fs::exists(Remote(gone))) << gone;
    EXPECT_NE(log.find("(Command: delete \"" + fs::path(gone).filename().string() + "\")"), std::string::npos) << gone;
  }
  EXPECT_EQ(Count(log, "(Command: delete"), 4u) << log;
  for (const std::string& f : kHandMade) EXPECT_EQ(ReadFile(Remote(f)), "hand-made") << f;
  EXPECT_EQ(ReadFile(Remote("misc/old.png")), "edited by hand on the server");
  EXPECT_NE(log.find("Kept on the server (not in the record of what uploads of this site put there): "
                     "sample-cem/lots/LOT-101.HTM"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Kept on the server (changed since an upload of this site put it there: another size): "
                     "sample-cem/misc/old.png"),
            std::string::npos);
}

// The record on the server proves something only with the token kept here
// for that place: a record copied with its folder to another place, one
// whose token this computer no longer keeps (a reinstall), and one cut
// short delete nothing; the end box names the record as not trusted, with
// its reason (never "no upload of this site put them there"), and the
// upload puts a record of its own in their place.
TEST_F(SiteUploadTest, ARecordThatIsNotThisSitesDeletesNothing) {
  enum class Fault { CopiedFolder, TokenLost, CutShort };
  const char* const reasons[] = {"it is the record of the uploads of this site to another place (keeper@127.0.0.1:",
                                 "no token for this place is kept beside the site folder", "it is cut short"};
  for (Fault fault : {Fault::CopiedFolder, Fault::TokenLost, Fault::CutShort}) {
    SCOPED_TRACE(int(fault));
    remote = "record" + std::to_string(int(fault));
    fs::create_directories(server->Root() + "/" + remote);
    fs::remove_all(site);
    fs::remove(local + "/" + web::kUploadTokensName);
    PublishEarlierBuild(WithStale());
    if (fault == Fault::CopiedFolder) {
      // The webmaster copies the whole site folder, record and all, to a
      // folder no upload of this site went to, and uploads there next.
      const std::string from = Remote();
      remote += "-copy";
      fs::create_directories(server->Root() + "/" + remote);
      fs::copy(from, Remote(), fs::copy_options::recursive);
    } else if (fault == Fault::TokenLost) {
      fs::remove(local + "/" + web::kUploadTokensName);
    } else {
      const std::string record = ReadFile(Remote(web::kPublishedName));
      WriteFile(Remote(web::kPublishedName), record.substr(0, record.size() - 12));
    }
    Stage(kSite);
    UploadOutcome out = Upload(Settings());
    ASSERT_TRUE(out.complete) << out.message;
    for (const std::string& f : kStale) EXPECT_TRUE(fs::exists(Remote(f))) << f;
    const std::string reason = reasons[int(fault)];
    EXPECT_NE(out.message.find("\r\nThe record of this site's uploads on the server (sample-cem/.plotward-published) "
                               "could not be trusted: " + reason),
              std::string::npos)
        << out.message;
    EXPECT_NE(out.message.find("\r\n5 other files on the server kept: no record that can be trusted shows an upload "
                               "of this site put them there"),
              std::string::npos)
        << out.message;
    EXPECT_EQ(out.message.find("not in the record of what uploads"), std::string::npos) << out.message;
    const std::string log = ReadFile(local + "/WebUploadLog.txt");
    EXPECT_EQ(log.find("(Command: delete"), std::string::npos) << log;
    EXPECT_NE(log.find("The record sample-cem/.plotward-published on the server could not be trusted: " + reason),
              std::string::npos)
        << log;
    // Its own record now stands there: a build without a page of this one
    // takes that page away again.
    state = UploadState();
    Stage({{"index.htm", "index 3"}});
    EXPECT_TRUE(Upload(Settings()).complete);
    EXPECT_FALSE(fs::exists(Remote("lotidx.htm")));
    for (const std::string& f : kStale) EXPECT_TRUE(fs::exists(Remote(f))) << f;
  }
}

// A server whose names ignore case keeps the spelling of what it held: a
// page sent over a hand-made page of another case is this build's page,
// and nothing sent or built is deleted as a case variant of its own name,
// whether the webmaster's spelling or a clerk's renamed picture.
TEST_F(SiteUploadTest, ACaseFoldingServerLosesNothingJustSent) {
  test_support::FtpServer folding("keeper", "s3cret-pass", /*foldCase=*/true);
  if (!folding.Running()) GTEST_SKIP() << folding.Error();
  UploadSettings s = Settings();
  s.webHome = folding.Host();
  const std::string home = folding.Root() + "/sample-cem/";
  WriteFile(home + "Index.htm", "the webmaster's home page");
  WriteFile(home + "pics/l101.jpg", "an old picture");
  Stage({{"index.htm", "<html>index</html>"}, {"pics/L101.JPG", "lot picture"}, {"pics/l102.jpg", "picture 102"},
         {"old.htm", "stale"}});
  UploadOutcome out = Upload(s);
  ASSERT_TRUE(out.complete) << out.message;
  EXPECT_EQ(ReadFile(home + "Index.htm"), "<html>index</html>");
  EXPECT_EQ(ReadFile(home + "pics/l101.jpg"), "lot picture");
  // The next total build: the clerk renamed l102.jpg to L102.JPG, and
  // old.htm is no longer written.
  state = UploadState();
  Stage({{"index.htm", "<html>index 2</html>"}, {"pics/L101.JPG", "lot picture 2"}, {"pics/L102.JPG", "picture 102"}});
  out = Upload(s);
  ASSERT_TRUE(out.complete) << out.message;
  EXPECT_NE(out.message.find("\r\n1 old file of this site was removed from the server"), std::string::npos)
      << out.message;
  EXPECT_EQ(FilesUnder(home), (std::vector<std::string>{web::kPublishedName, "Index.htm", "pics/l101.jpg",
                                                        "pics/l102.jpg"}));
  EXPECT_EQ(ReadFile(home + "Index.htm"), "<html>index 2</html>");
  EXPECT_EQ(ReadFile(home + "pics/l101.jpg"), "lot picture 2");
  EXPECT_EQ(ReadFile(home + "pics/l102.jpg"), "picture 102");
  const std::string log = ReadFile(local + "/WebUploadLog.txt");
  EXPECT_EQ(Count(log, "(Command: delete"), 1u) << log;
  EXPECT_NE(log.find("(Command: delete \"old.htm\")"), std::string::npos);
}

// "All files were sent" only when the server is seen to hold them: an
// upload stopped part-way whose folder is then emptied or moved, and an
// "Upload files not sent" that sends the rest, names what is missing and
// says what to do.
TEST_F(SiteUploadTest, AllFilesWereSentOnlyWhenTheServerHoldsThem) {
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved" : "emptied");
    remote = moved ? "moved" : "emptied";
    fs::create_directories(server->Root() + "/" + remote);
    fs::remove_all(site);
    Stage(kSite);
    state = UploadState();
    EXPECT_FALSE(Upload(Settings(), [&](SiteUpload& up) {
                   up.onProgress = [&](const std::string&) {
                     if (state.UploadFilesSent == 3) up.Abort(true);
                   };
                 }).complete);
    if (moved) fs::rename(Remote(), server->Root() + "/" + remote + "/elsewhere");
    else
      for (const std::string& f : FilesUnder(Remote())) fs::remove(Remote(f));
    state = UploadState();
    const UploadOutcome out = Upload(Settings());
    EXPECT_FALSE(out.complete);
    EXPECT_EQ(out.message, "   ------- UPLOAD INCOMPLETE ----\r\nThe server does not hold 3 files of the build that "
                           "an upload sent: index.htm, lotidx.htm, lots/lot 7.htm (all named in the upload log).\r\n"
                           "They are no longer staged: build the site again (Build Total Web) and upload it to put "
                           "them back.");
    EXPECT_EQ(PageSends(), 4u);
    EXPECT_NE(ReadFile(local + "/WebUploadLog.txt").find("Not on the server: sample-cem/index.htm"), std::string::npos);
    EXPECT_EQ(state.Status, "Upload status:  Upload not complete");
  }
}

TEST_F(SiteUploadTest, NoCleanUpAfterABuildWithErrorsOrOnAResend) {
  PublishEarlierBuild(WithStale({"old.htm", "undeletable-old.htm"}));
  Stage(kSite, /*total=*/true, /*errors=*/1);
  EXPECT_TRUE(Upload(Settings()).complete);
  EXPECT_TRUE(fs::exists(Remote("old.htm")));
  EXPECT_EQ(messages, (std::vector<std::string>{"The last build ended with errors - no remote files will be deleted."}));
  // A build without errors cleans up once; a later upload of that build
  // (a file staged again by hand) does not, not even what the first left.
  web::ResetForBuild(state);
  Stage(kSite);
  EXPECT_TRUE(Upload(Settings()).complete);
  EXPECT_FALSE(fs::exists(Remote("old.htm")));
  EXPECT_TRUE(fs::exists(Remote("undeletable-old.htm")));
  EXPECT_TRUE(web::ReadSiteMarker(site)->cleanedUp);
  WriteFile(site + "/index.htm", "again");
  EXPECT_TRUE(Upload(Settings()).complete);
  EXPECT_EQ(Count(ReadFile(local + "/WebUploadLog.txt"), "(Command: delete"), 0u);
  EXPECT_EQ(ReadFile(Remote("index.htm")), "again");
}

// A listing is no record: a server that lists names of every shape gets no
// DELE from an upload that has no record of its own there, and a record
// that names what no build writes is no record.
TEST_F(SiteUploadTest, CleanUpDeletesNoListedNameABuildCouldNotHaveWritten) {
  const std::string row = "-rw-r--r--   1 u g    5 Jan  1 12:00 ";
  test_support::ScriptedFtpServer hostile(row + "evil\\..\\x.htm\r\n" + row + "a:b.htm\r\n" + row +
                                          "bad\x01name.htm\r\n" + row + "..\\up.htm\r\n" +
                                          "drwxr-xr-x   2 u g 4096 Jan  1 12:00 ../\r\n" + row + "old.htm\r\n" +
                                          "-rw-r--r--   1 u g    1 Jan  1 12:00 index.htm\r\n");
  if (!hostile.Running()) GTEST_SKIP() << hostile.Error();
  Stage({{"index.htm", "i"}});
  UploadSettings s = Settings();
  s.webHome = hostile.Host();
  EXPECT_TRUE(Upload(s).complete) << screen;
  EXPECT_FALSE(hostile.Received("DELE")) << hostile.Commands();
  EXPECT_FALSE(hostile.Received("RMD")) << hostile.Commands();
  EXPECT_TRUE(hostile.Received("RNTO index.htm"));
  EXPECT_TRUE(hostile.Received(std::string("RNTO ") + web::kPublishedName));
}

// The server's copy of the record: every name the build writes comes back
// as it went (a lot page with ':' and blanks among them), and a record
// that names a file outside the site's folders, is cut short, damaged or
// of the earlier shape is refused, with its reason.
TEST(PublishedRecord, RoundTripsEveryNameAndRefusesWhatIsNotWhole) {
  web::PublishedRecord record;
  record.check = web::DestinationCheck("token", "keeper@127.0.0.1:21/sample-cem");
  const std::string h1 = web::BytesHash("lot A:1 page"), h2 = web::BytesHash("the page about to replace it");
  // Bytes sent, bytes an upload was about to send in their place, and an
  // earlier version's size and time without a hash.
  record.files = {{"lots/lot-A:1.htm", {{12, h1, "", false}, {28, h2, "", true}}},
                  {"pics/a b.jpg", {{3, "", "list:Dec 17 15:04", false}}},
                  {"index.htm", {{-1, "", "", false}}},
                  {"lots/lot-50%.htm", {{7, h1, "", false}}}};
  const std::string bytes = web::PublishedRecordBytes(record);
  std::string why;
  const std::optional<web::PublishedRecord> back = web::ParsePublishedRecord(bytes, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->check, record.check);
  EXPECT_EQ(back->files, record.files);
  // The check is of the place and the token, and holds neither.
  EXPECT_EQ(bytes.find("keeper"), std::string::npos);
  EXPECT_EQ(bytes.find("127.0.0.1"), std::string::npos);
  EXPECT_NE(record.check, web::DestinationCheck("token", "keeper@127.0.0.1:21/other"));
  EXPECT_NE(record.check, web::DestinationCheck("other token", "keeper@127.0.0.1:21/sample-cem"));

  auto withLine = [&record](const std::string& line) {
    platform::records::Record r;
    r.kind = "site-upload";
    r.lines = {"check\t" + record.check, line};
    std::string out;
    EXPECT_TRUE(platform::records::Format(r, out));
    return out;
  };
  struct Case {
    std::string bytes, why;
  };
  const std::vector<Case> refused = {
      {withLine("file\t5\t-\tevil\\..\\x.htm"), "outside the site's folders"},
      {withLine("file\t5\t-\t../up.htm"), "outside the site's folders"},
      {withLine("file\t5\t-\tlots/../x.htm"), "outside the site's folders"},
      {withLine("file\t5\t-\tother/x.htm"), "outside the site's folders"},
      {withLine("file\t5\t-\t.htaccess"), "outside the site's folders"},
      {withLine("file\t5\t-\tpics/a%0Ab.jpg"), "outside the site's folders"},
      {withLine("file\tx\t-\told.htm"), "holds no size"},
      {withLine("sent\t-\t" + h1 + "\told.htm"), "holds no size"},
      {withLine("sent\t5\t" + h1.substr(1) + "\told.htm"), "not a file of the site"},
      {withLine("sending\t5\tutc:20261217150405\told.htm"), "not a file of the site"},
      {withLine("sent\t5\t" + h1 + "\t../old.htm"), "outside the site's folders"},
      {withLine("file\t-5\t-\told.htm"), "holds no size"},
      {withLine("file\t5\told.htm"), "not a file of the site"},
      {bytes.substr(0, bytes.size() - 10), "cut short"},
      {"PlotWard site upload record 1\ntoken=abc\nplace=u@h:21/sample-cem\n5 old.htm\nfiles=1\n",
       "earlier version"},
  };
  for (const Case& c : refused) {
    std::string reason;
    EXPECT_FALSE(web::ParsePublishedRecord(c.bytes, &reason)) << c.bytes;
    EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
  }
  // An earlier version's record (version 1: sizes and times) is still
  // read; its files hold no hash.
  const std::optional<web::PublishedRecord> earlier =
      web::ParsePublishedRecord(withLine("file\t5\tutc:20261217150405\told.htm"), &why);
  ASSERT_TRUE(earlier) << why;
  EXPECT_EQ(earlier->files.at("old.htm"), (std::vector<web::RecordedFile>{{5, "", "utc:20261217150405", false}}));
  std::string damaged = bytes;
  damaged[damaged.find("lot-A")] = 'B';
  EXPECT_FALSE(web::ParsePublishedRecord(damaged, &why));
  EXPECT_EQ(why, "it is " + platform::records::ProblemText(platform::records::RecordProblem::Damaged));
}

TEST_F(SiteUploadTest, AControlCharacterInTheBoxesSendsNothing) {
  test_support::ScriptedFtpServer listener("");
  if (!listener.Running()) GTEST_SKIP() << listener.Error();
  Stage(kSite);
  struct Case {
    std::string host, user, password, message;
    int field;
  } cases[] = {
      {listener.Host(), "u\r\nDELE pasted", "pw", "The User Id box holds a control character", 1},
      {listener.Host(), "u", "pw\r\nDELE pasted", "The Password box holds a control character", 2},
      {listener.Host() + "\r\nDELE x", "u", "pw", "The Host box holds a control character", 0},
      {listener.Host(), "u\tv", "pw", "The User Id box holds a control character", 1},
  };
  for (const Case& c : cases) {
    UploadSettings s = Settings();
    s.webHome = c.host;
    s.user = c.user;
    s.password = c.password;
    UploadOutcome out = Upload(s);
    EXPECT_FALSE(out.started) << c.message;
    EXPECT_EQ(out.message.rfind(c.message, 0), 0u) << out.message;
    EXPECT_EQ(out.field, c.field) << c.message;
  }
  EXPECT_EQ(listener.Commands(), "");
  EXPECT_EQ(Staged().size(), kSite.size());
}

TEST_F(SiteUploadTest, ARangeBuildsCleanUpKeepsThePagesAndPicturesOfTheOtherLots) {
  // Built: lots 101 to 105 only; the server holds the whole site of an
  // earlier build.
  std::vector<std::pair<std::string, std::string>> earlier;
  for (const char* f : {"index.htm", "lots/lot-100.htm", "lots/lot-103.htm", "lots/lot-104.htm", "lots/lot-12.htm",
                        "pics/OBT7.jpg", "dsppics/OBT7.htm", "old.htm"})
    earlier.push_back({f, "remote"});
  PublishEarlierBuild(earlier);
  Stage({{"index.htm", "i"}, {"lots/lot-103.htm", "103"}}, true, 0, true, "101", "105");
  EXPECT_TRUE(Upload(Settings()).complete) << screen;
  auto left = FilesUnder(Remote());
  // Gone: the stale page of a lot in the range and a stale page of the
  // site folder; kept: everything of the lots outside it.
  for (const char* gone : {"lots/lot-104.htm", "old.htm"})
    EXPECT_EQ(std::count(left.begin(), left.end(), gone), 0) << gone;
  for (const char* kept : {"lots/lot-100.htm", "lots/lot-12.htm", "pics/OBT7.jpg", "dsppics/OBT7.htm"})
    EXPECT_EQ(std::count(left.begin(), left.end(), kept), 1) << kept;
  EXPECT_EQ(ReadFile(Remote("lots/lot-103.htm")), "103");
}

TEST_F(SiteUploadTest, ANameTheServerRefusesIsGivenUpAlone) {
  Stage({{"refused.htm", "x"}, {"index.htm", "y"}, {"bad\nname.htm", "z"}});
  UploadOutcome out = Upload(Settings());
  EXPECT_FALSE(out.complete);
  EXPECT_TRUE(fs::exists(Remote("index.htm")));
  EXPECT_EQ(Staged(), (std::vector<std::string>{"bad\nname.htm", "refused.htm"}));
  EXPECT_TRUE(waits.empty());
  EXPECT_FALSE(fs::exists(Remote("name.htm")));
  // The advice is never the one that fails the same way again.
  EXPECT_EQ(out.message.find("To send files not uploaded hit the"), std::string::npos) << out.message;
  EXPECT_NE(out.message.find("\r\n2 files were not sent.\r\nSee Upload Progress box for details.\r\nEach of them was "
                             "refused for its name (see the upload log): sent again as they are, the same refusal "
                             "comes."),
            std::string::npos)
      << out.message;
}


// An upload stopped part-way, then the program started again (a new upload
// state, as a new window or run has) and "Upload files not sent": nothing
// the first upload published is deleted, the home page stays, and the
// stale files go once, when the build's files are all on the server.
TEST_F(SiteUploadTest, AResendAfterARestartDeletesNothingPublished) {
  enum class Stop { Abort, Close, Kill };
  for (Stop stop : {Stop::Abort, Stop::Close, Stop::Kill}) {
    SCOPED_TRACE(int(stop));
    remote = "resend" + std::to_string(int(stop));
    fs::create_directories(server->Root() + "/" + remote);
    fs::remove_all(site);
    std::vector<std::pair<std::string, std::string>> stale;
    for (const std::string& f : kStale) stale.push_back({f, "stale"});
    PublishEarlierBuild(stale);
    Stage(kSite);
    state = UploadState();
    auto stopAfterThree = [&](SiteUpload& up) {
      up.onProgress = [&state = state, &up, stop](const std::string&) {
        if (state.UploadFilesSent != 3) return;
        if (stop == Stop::Kill) ::kill(::getpid(), SIGKILL);
        up.Abort(stop == Stop::Abort, stop == Stop::Close);
      };
    };
    if (stop == Stop::Kill) {
      // The program killed between two sends: a child process uploads.
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        Upload(Settings(), stopAfterThree);
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    } else {
      EXPECT_FALSE(Upload(Settings(), stopAfterThree).complete);
    }
    const std::vector<std::string> published = Published();
    ASSERT_GE(published.size(), 3u + kStale.size());
    ASSERT_EQ(Staged().size(), kSite.size() - 3);

    state = UploadState();  // the restart
    messages.clear();
    EXPECT_EQ(web::UploadCaptionAtOpen(site), "Upload files not sent");
    UploadOutcome out = Upload(Settings());
    EXPECT_TRUE(out.complete) << out.message << "\n" << screen;
    EXPECT_EQ(out.message, "Upload complete - all files were sent.\r\n"
                           "4 files were sent by this upload; the server holds all 7 files of the build.\r\n"
                           "5 old files of this site were removed from the server (named in the upload log).");
    EXPECT_NE(progress.find("7 of 7     Files Sent"), std::string::npos) << progress;
    std::vector<std::string> site_files;
    for (const auto& [name, bytes] : kSite) site_files.push_back(name);
    std::sort(site_files.begin(), site_files.end());
    EXPECT_EQ(Published(), site_files);
    EXPECT_EQ(ReadFile(Remote("index.htm")), "<html>index</html>");
    const std::string log = ReadFile(local + "/WebUploadLog.txt");
    for (const auto& [name, bytes] : kSite)
      EXPECT_EQ(log.find("(Command: delete \"" + fs::path(name).filename().string() + "\")"), std::string::npos)
          << name;
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(web::ReadSiteMarker(site)->cleanedUp);

    // Once per build: another start, a stale file come back, a file staged
    // again: nothing is cleaned up any more.
    state = UploadState();
    WriteFile(Remote("old.htm"), "stale");
    WriteFile(site + "/lotidx.htm", "again");
    EXPECT_TRUE(Upload(Settings()).complete);
    EXPECT_TRUE(fs::exists(Remote("old.htm")));
  }
}

// The program killed during the clean-up, before its second DELE: nothing
// of the build is lost, the restarted upload says all is there and takes
// no second clean-up of the build, and the record still names what was
// left, so the next total build's upload deletes it.
TEST_F(SiteUploadTest, AKillDuringTheCleanUpLosesNothingAndTheNextBuildEndsIt) {
  PublishEarlierBuild(WithStale());
  Stage(kSite);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Upload(Settings(), [](SiteUpload& up) {
      up.onLog = [](const std::string& screen) {
        if (Count(screen, "(Command: delete") == 2) ::kill(::getpid(), SIGKILL);
      };
    });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  size_t left = 0;
  for (const std::string& f : kStale) left += fs::exists(Remote(f)) ? 1 : 0;
  EXPECT_EQ(left, kStale.size() - 1);
  for (const auto& [name, bytes] : kSite) EXPECT_EQ(ReadFile(Remote(name)), bytes) << name;

  state = UploadState();  // the restart: "Upload files not sent"
  UploadOutcome out = Upload(Settings());
  EXPECT_TRUE(out.complete) << out.message;
  EXPECT_EQ(out.message, "Upload complete - all files were sent.\r\n"
                         "0 files were sent by this upload; the server holds all 7 files of the build.");
  EXPECT_EQ(Count(ReadFile(local + "/WebUploadLog.txt"), "(Command: delete"), 0u);

  state = UploadState();
  Stage(kSite);
  out = Upload(Settings());
  EXPECT_TRUE(out.complete) << out.message;
  EXPECT_NE(out.message.find("\r\n" + std::to_string(left) + " old files of this site were removed"), std::string::npos)
      << out.message;
  for (const std::string& f : kStale) EXPECT_FALSE(fs::exists(Remote(f))) << f;
  for (const auto& [name, bytes] : kSite) EXPECT_EQ(ReadFile(Remote(name)), bytes) << name;
}

// Every remote folder is listed before anything is said or deleted: a
// listing that fails in any one of them deletes nothing anywhere, and the
// upload is not called complete, since the server was not seen to hold the
// build; the next upload, whose listings come, is and cleans up.
TEST_F(SiteUploadTest, AFailedListingInAnyRemoteFolderDeletesNothing) {
  for (const std::string kind : {"", "lots", "dsppics", "pics", "misc"}) {
    SCOPED_TRACE("folder '" + kind + "'");
    remote = "list-" + (kind.empty() ? std::string("root") : kind);
    fs::create_directories(server->Root() + "/" + remote);
    fs::remove_all(site);
    std::vector<std::pair<std::string, std::string>> stale;
    for (const std::string& f : kStale) stale.push_back({f, "stale"});
    PublishEarlierBuild(stale);
    Stage(kSite);
    state = UploadState();
    messages.clear();
    const std::string failing = Remote(kind.empty() ? "fail-listing" : kind + "/fail-listing");
    // Planted once the last file is on its way: the listings before the
    // sends came, those of the clean-up do not.
    UploadOutcome out = Upload(Settings(), [&](SiteUpload& up) {
      up.onProgress = [&](const std::string&) {
        if (state.UploadFilesSent == std::int64_t(kSite.size())) WriteFile(failing, "");
      };
    });
    for (const std::string& f : kStale) EXPECT_TRUE(fs::exists(Remote(f))) << f;
    const std::string log = ReadFile(local + "/WebUploadLog.txt");
    EXPECT_EQ(log.find("(Command: delete"), std::string::npos) << log;
    std::string said = out.message;
    for (const auto& m : messages) said += "\n" + m;
    EXPECT_EQ(said.find(" deleted "), std::string::npos) << said;  // never a delete that did not happen
    EXPECT_FALSE(out.complete) << out.message;
    EXPECT_EQ(out.message.find("all files were sent"), std::string::npos) << out.message;
    // The site folder's own listing after the last folder's sends fails
    // first; any other folder's, when the upload looks at the whole site.
    EXPECT_NE(out.message.find(kind.empty() ? "First failure: dir: "
                                            : "First failure: The remote folder sample-cem/" + kind +
                                                  " could not be listed: whether the server holds every file of "
                                                  "the build is not known, and no remote file was deleted."),
              std::string::npos)
        << out.message;
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(web::ReadSiteMarker(site)->cleanedUp);

    // With the listings back the next upload cleans up: the stale go, the
    // build's files stay.
    fs::remove(failing);
    state = UploadState();
    EXPECT_TRUE(Upload(Settings()).complete) << screen;
    for (const std::string& f : kStale) EXPECT_FALSE(fs::exists(Remote(f))) << f;
    for (const auto& [name, bytes] : kSite) EXPECT_TRUE(fs::exists(Remote(name))) << name;
  }
}

TEST_F(SiteUploadTest, ACleanUpDeleteThatFailsIsSaid) {
  PublishEarlierBuild(WithStale({"old.htm", "undeletable-old.htm", "lots/lot-98.htm"}));
  Stage(kSite);
  UploadOutcome out = Upload(Settings());
  EXPECT_TRUE(out.complete) << screen;
  EXPECT_NE(out.message.find("\r\n2 old files of this site were removed from the server"), std::string::npos)
      << out.message;
  EXPECT_FALSE(fs::exists(Remote("old.htm")));
  EXPECT_FALSE(fs::exists(Remote("lots/lot-98.htm")));
  EXPECT_TRUE(fs::exists(Remote("undeletable-old.htm")));
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "The clean-up deleted 2 of the 3 remote files the build did not write; the others are still "
                          "on the server (see the upload log).\r\nEvery file of the build was sent."}));
}

// The clean-up is recorded in the marker before its first delete: a marker
// that cannot be written (its flush or its rename fails) means no delete.
// (The upload's first write of the marker, before its first send, records
// where the files go; the clean-up's is the second.)
TEST_F(SiteUploadTest, TheCleanUpWaitsForTheMarkerToRecordIt) {
  for (platform::files::FaultStep step : {platform::files::FaultStep::Flush, platform::files::FaultStep::Rename}) {
    remote = "marker" + std::to_string(int(step));
    fs::create_directories(server->Root() + "/" + remote);
    fs::remove_all(site);
    PublishEarlierBuild(WithStale({"old.htm"}));
    Stage(kSite);
    state = UploadState();
    messages.clear();
    platform::files::FailStep(step, 2, EIO, site + "/" + web::kSiteMarkerName);
    UploadOutcome out = Upload(Settings());
    platform::files::ClearFailures();
    EXPECT_TRUE(out.complete);
    EXPECT_TRUE(fs::exists(Remote("old.htm")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be written: error 57 - Device I/O error\r\nNo remote file was deleted."),
              std::string::npos)
        << messages[0];
    EXPECT_FALSE(web::ReadSiteMarker(site)->cleanedUp);
    EXPECT_EQ(web::ReadSiteMarker(site)->state, "complete");
    state = UploadState();
    EXPECT_TRUE(Upload(Settings()).complete);
    EXPECT_FALSE(fs::exists(Remote("old.htm")));
  }
}

// A staged copy that will not go once its file is sent stays staged for the
// next upload; the user is told just that, and the site is complete.
TEST_F(SiteUploadTest, ASentFileWhoseStagedCopyWillNotGoIsSaid) {
  Stage(kSite);
  platform::files::FailStep(platform::files::FaultStep::Delete, 1, EIO, site + "/lotidx.htm");
  UploadOutcome out = Upload(Settings());
  platform::files::ClearFailures();
  EXPECT_TRUE(out.complete) << out.message;
  EXPECT_EQ(ReadFile(Remote("lotidx.htm")), "<html>lots</html>");
  EXPECT_EQ(Staged(), (std::vector<std::string>{"lotidx.htm"}));
  EXPECT_EQ(messages, (std::vector<std::string>{"1 file was sent but could not be removed from the staged site (" +
                                                site + "/lotidx.htm - Device I/O error): the next upload sends it "
                                                "again."}));
  messages.clear();
  state = UploadState();
  EXPECT_TRUE(Upload(Settings()).complete);
  EXPECT_TRUE(Staged().empty());
  EXPECT_TRUE(messages.empty());
}

// A link in the staged tree (the pictures folder, or one page) is refused
// before anything is sent: what it names is neither sent nor deleted, the
// pictures the server holds stay, and no resend is offered for it.
TEST_F(SiteUploadTest, AStagedTreeHoldingALinkIsRefused) {
  const std::string outside = local + "/outside";
  struct Case {
    const char* link;
    const char* target;
  } cases[] = {{"pics", "pictures"}, {"lots/lot-5.htm", "pictures/secret.htm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    fs::remove_all(site);
    fs::remove_all(outside);
    WriteFile(outside + "/pictures/L1.jpg", "private");
    WriteFile(outside + "/pictures/secret.htm", "private");
    WriteFile(Remote("pics/L7.jpg"), "published");
    Stage({});
    if (std::string(c.link) == "pics") fs::remove(site + "/pics");
    else WriteFile(site + "/index.htm", "i");
    fs::create_symlink(outside + "/" + c.target, site + "/" + c.link);
    UploadOutcome out = Upload(Settings());
    EXPECT_FALSE(out.started);
    EXPECT_EQ(out.message, "The staged web site holds a link: " + site + "/" + c.link +
                               "\r\nThe upload sends only files the build staged in its own folders: remove the link "
                               "and build again. Nothing was sent.");
    EXPECT_EQ(ReadFile(outside + "/pictures/L1.jpg"), "private");
    EXPECT_EQ(ReadFile(outside + "/pictures/secret.htm"), "private");
    EXPECT_EQ(ReadFile(Remote("pics/L7.jpg")), "published");
    EXPECT_FALSE(fs::exists(Remote("L1.jpg")));
    EXPECT_FALSE(fs::exists(Remote("pics/L1.jpg")));
    EXPECT_EQ(web::StagedFileCount(site), -1);
    EXPECT_EQ(web::UploadCaptionAtOpen(site), "");
  }
}

// A server that takes a file and then says nothing more (a full disk that
// never answers STOR) ends the upload after one retry schedule, naming it.
TEST_F(SiteUploadTest, AServerThatStopsAnsweringEndsTheUploadAfterOneSchedule) {
  Stage({{"a.htm", "a"}, {"stall-" + remote + ".htm", "s"}, {"z.htm", "z"}});
  UploadSettings s = Settings();
  // Long enough that a.htm's own send, on a machine busy with other test
  // programs, is never taken for a stall (which adds a retry of its own).
  s.stallTimeoutMs = 1000;
  const auto began = std::chrono::steady_clock::now();
  UploadOutcome out = Upload(s);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
  EXPECT_FALSE(out.complete);
  EXPECT_TRUE(state.ServerLost);
  EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8}));
  EXPECT_EQ(out.message.rfind("   ------- UPLOAD INCOMPLETE ----\r\nFirst failure: send stall-" + remote +
                                  ".htm: the server stopped answering during this file - No answer from the server "
                                  "for 1 seconds.",
                              0),
            0u)
      << out.message;
  EXPECT_EQ(out.message.find("connection failed"), std::string::npos);
  const std::string log = ReadFile(local + "/WebUploadLog.txt");
  EXPECT_EQ(PageSends(), 6u) << log;  // a.htm, then five of the stalled file; z.htm never
  EXPECT_EQ(Staged(), (std::vector<std::string>{"stall-" + remote + ".htm", "z.htm"}));
}

// The upload log in the work folder is never written through a link
// standing there: its target keeps its bytes, the user is told, and the
// upload goes on.
TEST_F(SiteUploadTest, AnUploadLogThatIsALinkIsNotWrittenThrough) {
  Stage(kSite);
  WriteFile(local + "/precious.txt", "precious");
  fs::create_symlink(local + "/precious.txt", local + "/WebUploadLog.txt");
  UploadOutcome out = Upload(Settings());
  EXPECT_TRUE(out.complete);
  EXPECT_EQ(ReadFile(local + "/precious.txt"), "precious");
  EXPECT_TRUE(fs::is_symlink(local + "/WebUploadLog.txt"));
  EXPECT_EQ(messages, (std::vector<std::string>{"The log file " + local +
                                                "/WebUploadLog.txt is a link: nothing was written through it.\r\n"
                                                "The log is shown on the screen only."}));
  EXPECT_NE(screen.find("Log End Time:"), std::string::npos);
}

// The marker records where the files that left the stage went (never the
// password); an upload to another place, in the same window or after a
// restart, sends nothing and says where the rest belongs. Where nothing
// has left the stage (a wrong host that never connected), any place takes
// the whole build.
TEST_F(SiteUploadTest, AResendElsewhereSendsNothingAndSaysWhere) {
  test_support::FtpServer other;
  if (!other.Running()) GTEST_SKIP() << other.Error();
  enum class First { PartWay, Complete, NeverConnected };
  struct Case {
    const char* what;
    First first;
    bool restart;      // a new upload state between the two uploads
    bool sameServer;   // the second upload goes where the first went
    std::int64_t gone; // files of the build no longer staged, as said
  } cases[] = {
      {"part-way, then another server in the same window", First::PartWay, false, false, 3},
      {"part-way, then another server after a restart", First::PartWay, true, false, 3},
      {"complete, then another server", First::Complete, true, false, 7},
      {"part-way, then the same server after a restart", First::PartWay, true, true, 0},
      {"a host that never answered, then another server", First::NeverConnected, false, false, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    remote = "where" + std::to_string(++n);
    fs::create_directories(server->Root() + "/" + remote);
    fs::remove_all(site);
    Stage(kSite);
    state = UploadState();
    messages.clear();
    UploadSettings first = Settings();
    if (c.first == First::NeverConnected) first.webHome = "127.0.0.1:1/" + remote;
    UploadOutcome out = Upload(first, [&](SiteUpload& up) {
      up.onProgress = [&state = state, &up, &c](const std::string&) {
        if (c.first == First::PartWay && state.UploadFilesSent == 3) up.Abort(true);
      };
    });
    ASSERT_EQ(out.complete, c.first == First::Complete) << out.message;
    const std::string sentTo = web::ReadSiteMarker(site)->sentTo;
    if (c.first != First::NeverConnected) {
      EXPECT_EQ(sentTo, server->User() + "@" + server->Host() + "/" + remote + "/sample-cem");
    }
    EXPECT_EQ(ReadFile(site + "/" + web::kSiteMarkerName).find(server->Password()), std::string::npos);

    if (c.restart) state = UploadState();
    UploadSettings second = Settings();
    if (!c.sameServer) {
      second.webHome = other.Host();
      second.user = other.User();
      second.password = other.Password();
    }
    const std::vector<std::string> before = Staged();
    out = Upload(second);
    if (c.gone > 0) {
      EXPECT_FALSE(out.started);
      EXPECT_EQ(out.message, "The " + std::to_string(c.gone) + " files of this build sent so far went to " + sentTo +
                                 "; this upload goes to " + other.User() + "@" + other.Host() +
                                 "/sample-cem.\r\nOnly the rest is still staged: build the site again to send all "
                                 "of it there. Nothing was sent.");
      EXPECT_FALSE(fs::exists(other.Root() + "/sample-cem"));
      EXPECT_EQ(Staged(), before);
      EXPECT_EQ(web::ReadSiteMarker(site)->sentTo, sentTo);
    } else {
      EXPECT_TRUE(out.complete) << out.message;
      EXPECT_EQ(out.message.rfind("Upload complete - all files were sent.\r\n", 0), 0u) << out.message;
      const std::string home = c.sameServer ? Remote() : other.Root() + "/sample-cem/";
      EXPECT_EQ(ReadFile(home + "index.htm"), "<html>index</html>");
      EXPECT_EQ(FilesUnder(home).size(), kSite.size() + 1);  // and the record
    }
  }
}

// A stage that cannot be listed cannot tell what went from what is left:
// nothing is sent, and the box says why.
TEST_F(SiteUploadTest, AStageThatCannotBeListedSendsNothing) {
  Stage(kSite);
  platform::files::FailStep(platform::files::FaultStep::List, 1, EIO, site + "/lots", 100);
  const UploadOutcome out = Upload(Settings());
  platform::files::ClearFailures();
  EXPECT_FALSE(out.started);
  EXPECT_EQ(out.message, "The staged web site " + site + " could not be listed: error 57 - Device I/O error\r\n"
                         "Nothing was sent.");
  EXPECT_FALSE(fs::exists(Remote()));
  EXPECT_EQ(Staged().size(), kSite.size());
}

// What the end of an upload says is each real cause: a login the server
// never answers is named so (not its greeting), a failure its retry
// mended is no reason, a link that appeared in the stage is named and the
// files still staged are counted. Abort against a server gone silent ends
// at once.
TEST_F(SiteUploadTest, TheEndMessageNamesTheRealCause) {
  {
    SCOPED_TRACE("a login never answered");
    test_support::ScriptedFtpServer mute("", "mute");
    if (!mute.Running()) GTEST_SKIP() << mute.Error();
    Stage(kSite);
    UploadSettings s = Settings();
    s.webHome = mute.Host();
    s.stallTimeoutMs = 300;
    const UploadOutcome out = Upload(s);
    EXPECT_FALSE(out.complete);
    EXPECT_EQ(out.message.rfind("   ------- UPLOAD INCOMPLETE ----\r\nFirst failure: Connecting: The server stopped "
                                "answering after its greeting, before it answered the login (nothing for 0.3 "
                                "seconds).\r\n7 files were not sent.\r\n",
                                0),
              0u)
        << out.message;
    EXPECT_EQ(out.message.find("220"), std::string::npos);
    EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8}));
    EXPECT_TRUE(mute.Received("USER"));
    EXPECT_FALSE(mute.Received("PASS"));
    EXPECT_EQ(Staged().size(), kSite.size());
  }
  {
    SCOPED_TRACE("a server that never greets");
    test_support::ScriptedFtpServer silent("", "ungreeting");
    if (!silent.Running()) GTEST_SKIP() << silent.Error();
    state = UploadState();
    waits.clear();
    UploadSettings s = Settings();
    s.webHome = silent.Host();
    s.stallTimeoutMs = 300;
    const UploadOutcome out = Upload(s);
    EXPECT_FALSE(out.complete);
    EXPECT_EQ(out.message.rfind("   ------- UPLOAD INCOMPLETE ----\r\nFirst failure: Connecting: The server accepted "
                                "the connection and never greeted (nothing for 0.3 seconds).\r\n7 files were not "
                                "sent.\r\n",
                                0),
              0u)
        << out.message;
    EXPECT_EQ(out.message.find("Timeout"), std::string::npos);
    EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8}));
    EXPECT_EQ(silent.Commands(), "");
    EXPECT_EQ(Staged().size(), kSite.size());
  }
  {
    SCOPED_TRACE("a mended failure and a link that appeared");
    remote = "link-appeared";
    fs::create_directories(server->Root() + "/" + remote);
    fs::remove_all(site);
    state = UploadState();
    waits.clear();
    const std::string dropped = "drop1-" + remote + ".htm";
    std::vector<std::pair<std::string, std::string>> files = kSite;
    files.push_back({dropped, "dropped once"});
    Stage(files);
    WriteFile(local + "/outside/private.htm", "private");
    const std::string link = site + "/misc/zz.htm";
    const UploadOutcome out = Upload(Settings(), [&](SiteUpload& up) {
      up.onProgress = [&](const std::string&) {
        if (state.UploadFilesSent == 1 && !fs::is_symlink(link)) fs::create_symlink(local + "/outside/private.htm", link);
      };
    });
    EXPECT_FALSE(out.complete);
    // The link is counted among what was not sent, and what to do is what
    // a stage holding a link needs: a new build.
    EXPECT_EQ(out.message, "   ------- UPLOAD INCOMPLETE ----\r\nNot sent: " + link +
                               " is a link, not a file the build staged; it stays where it is.\r\n1 file was not "
                               "sent.\r\nSee Upload Progress box for details.\r\nRemove the link and build the site "
                               "again: an upload sends only files the build staged.");
    EXPECT_EQ(waits, (std::vector<double>{1}));  // the drop was met and mended
    // The drop is logged where it happened, never with a reply that went
    // well as its reason.
    const std::string log = ReadFile(local + "/WebUploadLog.txt");
    EXPECT_NE(log.find("     (after the server's \""), std::string::npos) << log;
    EXPECT_EQ(Count(log, "Not sent: " + link + " is a link, not a file the build staged."), 1u) << log;
    EXPECT_EQ(log.find("     (2"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(Remote(dropped)), "dropped once");
    EXPECT_FALSE(fs::exists(Remote("misc/zz.htm")));
    EXPECT_EQ(ReadFile(local + "/outside/private.htm"), "private");
    EXPECT_TRUE(fs::is_symlink(link));
  }
  {
    SCOPED_TRACE("an abort against a server gone silent");
    test_support::ScriptedFtpServer hush("", "hush");
    if (!hush.Running()) GTEST_SKIP() << hush.Error();
    fs::remove_all(site);
    Stage(kSite);
    state = UploadState();
    using Clock = std::chrono::steady_clock;
    Clock::time_point sending{}, pressed{};
    UploadSettings s = Settings();
    s.webHome = hush.Host();
    const UploadOutcome out = Upload(s, [&](SiteUpload& up) {
      // Pressed once the server has said nothing for over a second.
      up.yield = [&] {
        if (pressed != Clock::time_point{} || !hush.Received("STOR")) return;
        if (sending == Clock::time_point{}) sending = Clock::now();
        if (Clock::now() - sending < std::chrono::milliseconds(1200)) return;
        pressed = Clock::now();
        up.Abort(true);
      };
    });
    ASSERT_NE(pressed, Clock::time_point{});
    // The server is given a second to answer the removal of the part.
    EXPECT_LT(Clock::now() - pressed, std::chrono::milliseconds(2000));
    EXPECT_FALSE(out.complete);
    EXPECT_EQ(out.message.rfind("   ------- UPLOAD ABORTED ----\r\n7 files were not sent.", 0), 0u) << out.message;
    // The part is named as left, and no QUIT is said to have gone.
    const std::string log = ReadFile(local + "/WebUploadLog.txt");
    EXPECT_NE(log.find("(the server had stopped answering: the part sent may be left on it as ."), std::string::npos)
        << log;
    EXPECT_NE(log.find("(Command: quit)       (no connection was open: no QUIT was sent)"), std::string::npos) << log;
    EXPECT_FALSE(hush.Received("QUIT"));
  }
}

// The first upload's clean-up never deletes a file this upload sent, on
// the build's list or not (a page put in the stage after the build); a
// list changed since the build is said to be so, and cleans up nothing.
TEST_F(SiteUploadTest, TheCleanUpKeepsWhatWasSentAndTrustsOnlyTheBuildsList) {
  {
    SCOPED_TRACE("a page staged after the build");
    PublishEarlierBuild(WithStale({"old.htm"}));
    Stage(kSite);
    WriteFile(site + "/late.htm", "late page");
    EXPECT_TRUE(Upload(Settings()).complete) << screen;
    EXPECT_EQ(ReadFile(Remote("late.htm")), "late page");
    EXPECT_FALSE(fs::exists(Remote("old.htm")));
    EXPECT_EQ(ReadFile(local + "/WebUploadLog.txt").find("(Command: delete \"late.htm\")"), std::string::npos);
  }
  {
    SCOPED_TRACE("an edited list");
    remote = "edited";
    fs::create_directories(server->Root() + "/" + remote);
    fs::remove_all(site);
    PublishEarlierBuild(WithStale({"old.htm"}));
    Stage(kSite);
    std::string list = ReadFile(site + "/" + web::kBuiltFilesName);
    list.replace(list.find("index.htm"), 9, "other.htm");
    WriteFile(site + "/" + web::kBuiltFilesName, list);
    EXPECT_TRUE(Upload(Settings()).complete);
    EXPECT_TRUE(fs::exists(Remote("old.htm")));
    EXPECT_EQ(messages, (std::vector<std::string>{"The list of the files the last build wrote (" + site + "/" +
                                                  web::kBuiltFilesName +
                                                  ") is not the one the build wrote: it was changed or damaged - no "
                                                  "remote files will be deleted."}));
  }
}

// An abort while the server deletes a stale file (it deletes at once and
// answers late): the folder is asked, and the count says what went.
TEST_F(SiteUploadTest, AnAbortDuringTheCleanUpCountsWhatTheServerDeleted) {
  PublishEarlierBuild(WithStale({"a-old.htm", "b-old.htm", "slowdel-old.htm", "lots/lot-98.htm"}));
  Stage(kSite);
  bool pressed = false;
  const UploadOutcome out = Upload(Settings(), [&](SiteUpload& up) {
    up.yield = [&] {
      if (pressed || screen.find("(Command: delete \"slowdel-old.htm\")") == std::string::npos) return;
      pressed = true;
      up.Abort(true);
    };
  });
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(out.complete);
  EXPECT_FALSE(fs::exists(Remote("slowdel-old.htm")));
  EXPECT_TRUE(fs::exists(Remote("lots/lot-98.htm")));
  size_t gone = 0;
  for (const char* f : {"a-old.htm", "b-old.htm", "slowdel-old.htm"}) gone += fs::exists(Remote(f)) ? 0 : 1;
  EXPECT_EQ(messages, (std::vector<std::string>{"The clean-up deleted " + std::to_string(gone) +
                                                " of the 4 remote files the build did not write; the others are still "
                                                "on the server (see the upload log).\r\nEvery file of the build was "
                                                "sent."}));
}

// The settings and the remote site folder on disk of another server:
// this test's folder there is made.
struct OtherServer {
  std::string host, user, password, root;
};

// A first upload of a build with stale pages, a webmaster's edits on the
// server, a server clock that moved, and the next total build's upload:
// the record is asked for by its name and trusted, this site's stale pages
// go whatever the times the server shows for them (an hour later, as after
// a change to daylight saving; half a year back, which a listing shows
// with the year instead of the time), and an edited page stays whether the
// edit changed its size, only its time, or neither (its bytes in the same
// clock minute). The server's copy of the record names no login, host,
// port or folder; the one beside the site folder does.
void PublishThenCleanUp(SiteUploadTest& t, const OtherServer& other) {
  t.remote = "site";
  fs::create_directories(other.root + "/" + t.remote);
  const std::string home = other.root + "/" + t.remote + "/sample-cem/";
  UploadSettings s = t.Settings();
  s.webHome = other.host + "/" + t.remote;
  s.user = other.user;
  s.password = other.password;
  t.Stage(WithStale());
  UploadOutcome out = t.Upload(s);
  ASSERT_TRUE(out.complete) << out.message << "\n" << t.screen;
  const std::string record = ReadFile(home + web::kPublishedName);
  ASSERT_FALSE(record.empty());
  for (const std::string& secret : {other.user, std::string("127.0.0.1"), other.host.substr(other.host.find(':')),
                                    std::string("sample-cem"), t.local, other.password})
    EXPECT_EQ(record.find(secret), std::string::npos) << secret << "\n" << record;
  EXPECT_NE(ReadFile(t.local + "/" + web::kUploadTokensName).find(other.user + "@127.0.0.1"), std::string::npos);

  // The webmaster edits three of the old pages on the server: one to
  // another size, one to the same size at another time, one to the same
  // size keeping its time.
  WriteFile(home + "old.htm", "edited by the webmaster");
  const std::string page = home + "lots/lot-99.htm", quick = home + "dsppics/X9.htm";
  const size_t size = ReadFile(page).size();
  WriteFile(page, std::string(size, 'e'));
  fs::last_write_time(page, fs::last_write_time(page) - std::chrono::hours(3));
  const auto quickTime = fs::last_write_time(quick);
  const std::string quickEdit(ReadFile(quick).size(), 'q');
  WriteFile(quick, quickEdit);
  fs::last_write_time(quick, quickTime);
  // Untouched pages whose times the server now shows otherwise.
  fs::last_write_time(home + "pics/X9.jpg", fs::last_write_time(home + "pics/X9.jpg") + std::chrono::hours(1));
  fs::last_write_time(home + "misc/old.png", fs::last_write_time(home + "misc/old.png") - std::chrono::hours(24 * 200));
  t.state = UploadState();
  t.messages.clear();
  t.Stage(kSite);
  out = t.Upload(s);
  ASSERT_TRUE(out.complete) << out.message << "\n" << t.screen;
  EXPECT_NE(out.message.find("\r\n2 old files of this site were removed from the server"), std::string::npos)
      << out.message;
  EXPECT_NE(out.message.find("\r\n3 files of an earlier upload kept: changed on the server since"), std::string::npos)
      << out.message;
  EXPECT_EQ(out.message.find("could not be trusted"), std::string::npos) << out.message;
  for (const char* gone : {"pics/X9.jpg", "misc/old.png"}) EXPECT_FALSE(fs::exists(home + gone)) << gone;
  EXPECT_EQ(ReadFile(home + "old.htm"), "edited by the webmaster");
  EXPECT_EQ(ReadFile(page), std::string(size, 'e'));
  EXPECT_EQ(ReadFile(quick), quickEdit);
  for (const auto& [name, bytes] : kSite) EXPECT_EQ(ReadFile(home + name), bytes) << name;
  const std::string log = ReadFile(t.local + "/WebUploadLog.txt");
  for (const char* kept : {"lots/lot-99.htm", "dsppics/X9.htm"})
    EXPECT_NE(log.find("Kept on the server (changed since an upload of this site put it there: its bytes are not the "
                       "ones sent): sample-cem/" + std::string(kept)),
              std::string::npos)
        << log;
  EXPECT_TRUE(t.messages.empty());
}

// vsftpd in its default set-up: LIST leaves the record out, and there is
// no MLSD or MLST.
TEST_F(SiteUploadTest, TheRecordIsFoundOnVsftpd) {
  test_support::VsftpdServer vsftpd;
  if (!vsftpd.Running()) GTEST_SKIP() << vsftpd.Error();
  PublishThenCleanUp(*this, {vsftpd.Host(), vsftpd.User(), vsftpd.Password(), vsftpd.Root()});
}

// The listings of other servers: dot names hidden, MLSD without sizes, LIST
// only, LIST of bare names (no size, no time: SIZE and MDTM are asked), and
// LIST with sizes in 1 KiB blocks (SIZE counts bytes).
TEST_F(SiteUploadTest, TheCleanUpTrustsOnlyWhatTheServerShowsWhateverItsListings) {
  for (const char* flag : {"hide-dots", "mlsd-nosize", "list-only", "list-bare", "list-blocks"}) {
    SCOPED_TRACE(flag);
    test_support::FtpServer other(std::vector<std::string>{flag});
    if (!other.Running()) GTEST_SKIP() << other.Error();
    fs::remove_all(site);
    fs::remove(local + "/" + web::kUploadTokensName);
    state = UploadState();
    messages.clear();
    PublishThenCleanUp(*this, {other.Host(), other.User(), other.Password(), other.Root()});
  }
}

// A server that shows no size, or sizes in blocks, and answers no SIZE:
// nothing is called missing, "all files were sent" is not said, the box
// says what the server shows, and nothing is deleted.
TEST_F(SiteUploadTest, AServerThatShowsNoSizeInBytesMakesNoFileMissingAndNoneConfirmed) {
  struct Row {
    std::vector<std::string> flags;
    std::string said;
  };
  const std::vector<Row> rows = {
      {{"mlsd-nosize", "no-size-cmd"}, "\r\nit shows no size for 7 files of the build (the first: "},
      {{"list-bare", "no-size-cmd"}, "\r\nit shows no size for 7 files of the build (the first: "},
      {{"list-blocks", "no-size-cmd"},
       "\r\nit lists 7 files of the build with sizes other than the bytes sent (the first: dsppics/L12.htm: listed as "
       "1, 12 bytes sent), as a server that counts in blocks does"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flags.front());
    test_support::FtpServer other(row.flags);
    if (!other.Running()) GTEST_SKIP() << other.Error();
    fs::remove_all(site);
    state = UploadState();
    UploadSettings s = Settings();
    s.webHome = other.Host();
    const std::string home = other.Root() + "/sample-cem/";
    WriteFile(home + "old.htm", "a page of the webmaster's");
    for (int upload = 0; upload < 2; ++upload) {
      Stage(kSite);
      const UploadOutcome out = Upload(s);
      EXPECT_FALSE(out.complete);
      EXPECT_EQ(out.message.rfind("   ------- UPLOAD NOT CONFIRMED ----\r\nEvery file was sent, but the server does "
                                  "not show that it holds all of them whole:",
                                  0),
                0u)
          << out.message;
      EXPECT_NE(out.message.find(row.said), std::string::npos) << out.message;
      EXPECT_EQ(out.message.find("does not hold"), std::string::npos) << out.message;
      EXPECT_EQ(Count(ReadFile(local + "/WebUploadLog.txt"), "(Command: delete"), 0u);
    }
    EXPECT_EQ(ReadFile(home + "old.htm"), "a page of the webmaster's");
    for (const auto& [name, bytes] : kSite) EXPECT_EQ(ReadFile(home + name), bytes) << name;
  }
}

// A record larger than any site's list of its own files: refused before
// it is fetched where the server gives its size, and the fetch stopped at
// the bound where it does not, holding no more than that; the record is
// neither acted on nor replaced, and the boxes say why.
TEST_F(SiteUploadTest, ARecordOverTheBoundIsRefused) {
  struct Row {
    std::vector<std::string> flags;
    std::int64_t size;
    std::string said;
  };
  const std::vector<Row> rows = {
      {{}, std::int64_t(9) << 20, "it is 9437184 bytes, larger than 8 MB, more than any site's list of its own files; "
                                  "it was not fetched"},
      {{"no-size-cmd"}, std::int64_t(300) << 20,
       "it is larger than 8 MB, more than any site's list of its own files; the transfer was stopped there"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    test_support::FtpServer other(row.flags);
    if (!other.Running()) GTEST_SKIP() << other.Error();
    fs::remove_all(site);
    state = UploadState();
    messages.clear();
    const std::string home = other.Root() + "/sample-cem/";
    WriteFile(home + "old.htm", "stale");
    {
      // Sparse: a large record costs the disk nothing.
      std::ofstream(home + web::kPublishedName, std::ios::binary) << "";
      fs::resize_file(home + web::kPublishedName, std::uintmax_t(row.size));
    }
    UploadSettings s = Settings();
    s.webHome = other.Host();
    Stage(kSite);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const UploadOutcome out = Upload(s);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // The largest resident size grew by far less than the record (in KiB).
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);
    EXPECT_EQ(messages, (std::vector<std::string>{"The record of this site's uploads on the server "
                                                  "(sample-cem/.plotward-published) could not be read: " +
                                                  row.said + "\r\nNo remote file will be deleted."}));
    EXPECT_EQ(fs::file_size(home + web::kPublishedName), std::uintmax_t(row.size));
    EXPECT_EQ(ReadFile(home + "old.htm"), "stale");
    const std::string log = ReadFile(local + "/WebUploadLog.txt");
    EXPECT_EQ(Count(log, "(Command: fetch"), row.flags.empty() ? 0u : 1u) << log;
    EXPECT_EQ(Count(log, "(Command: delete"), 0u) << log;
    if (row.flags.empty()) {
      // A server that gives sizes shows the build whole: the upload is.
      ASSERT_TRUE(out.complete) << out.message;
      EXPECT_NE(out.message.find("\r\nThe record of this site's uploads on the server (sample-cem/.plotward-published) "
                                 "could not be trusted: " + row.said),
                std::string::npos)
          << out.message;
    }
  }
}

// The shapes an earlier version left: its record on the server named the
// login and the place, and is replaced (deleting nothing of what it
// lists, with its reason in the end box); its tokens beside the site
// folder are read, and written back in the record type with every other
// place kept.
TEST_F(SiteUploadTest, TheEarlierShapesAreReadOrReplacedWithTheirReason) {
  for (const std::string& f : kStale) WriteFile(Remote(f), "stale " + f);
  WriteFile(Remote(web::kPublishedName), "PlotWard site upload record 1\ntoken=abc\nplace=keeper@127.0.0.1:21/" + remote +
                                             "/sample-cem\n9 old.htm\nfiles=1\n");
  WriteFile(local + "/" + web::kUploadTokensName, "abc keeper@" + server->Host() + "/" + remote + "/sample-cem\n"
                                                  "def other@example.org:21/www/sample-cem\n");
  Stage(kSite);
  const UploadOutcome out = Upload(Settings());
  ASSERT_TRUE(out.complete) << out.message;
  EXPECT_NE(out.message.find("could not be trusted: it is of the shape an earlier version wrote, which named the "
                             "login and the folder for every visitor to read"),
            std::string::npos)
      << out.message;
  for (const std::string& f : kStale) EXPECT_TRUE(fs::exists(Remote(f))) << f;
  const std::string record = ReadFile(Remote(web::kPublishedName));
  EXPECT_TRUE(platform::records::HasHead(record, "site-upload")) << record;
  EXPECT_EQ(record.find("keeper"), std::string::npos) << record;
  const std::string tokens = ReadFile(local + "/" + web::kUploadTokensName);
  EXPECT_TRUE(platform::records::HasHead(tokens, "upload-tokens")) << tokens;
  EXPECT_NE(tokens.find("def\tother@example.org:21/www/sample-cem"), std::string::npos) << tokens;
  EXPECT_EQ(tokens.find("abc\t"), std::string::npos) << tokens;
}

// Every name the build writes fits the record: a lot page with ':' in its
// name leaves the record readable, so the next upload still trusts it and
// removes this site's stale pages; the page itself, a name a server may
// read as a path, is held in the record and never deleted.
TEST_F(SiteUploadTest, ANameWithAColonKeepsTheRecordReadable) {
  std::vector<std::pair<std::string, std::string>> first = WithStale();
  first.push_back({"lots/lot-A:1.htm", "lot A:1"});
  PublishEarlierBuild(first);
  std::string why;
  const std::optional<web::PublishedRecord> record =
      web::ParsePublishedRecord(ReadFile(Remote(web::kPublishedName)), &why);
  ASSERT_TRUE(record) << why;
  EXPECT_EQ(record->files.count("lots/lot-A:1.htm"), 1u);
  Stage(kSite);
  const UploadOutcome out = Upload(Settings());
  ASSERT_TRUE(out.complete) << out.message;
  EXPECT_NE(out.message.find("\r\n5 old files of this site were removed from the server"), std::string::npos)
      << out.message;
  EXPECT_EQ(out.message.find("could not be trusted"), std::string::npos) << out.message;
  EXPECT_EQ(ReadFile(Remote("lots/lot-A:1.htm")), "lot A:1");
  EXPECT_NE(ReadFile(local + "/WebUploadLog.txt")
                .find("Kept on the server (a name the clean-up does not delete): sample-cem/lots/lot-A:1.htm"),
            std::string::npos);
}

// An Abort while the server deletes a stale page and says nothing for more
// than a second: the first box says that delete is not known, and the end
// box repeats it instead of counting the page as kept or gone.
TEST_F(SiteUploadTest, AnAbortDuringTheCleanUpKeepsTheBoxesConsistent) {
  PublishEarlierBuild(WithStale({"a-old.htm", "hangdel-old.htm", "lots/lot-98.htm"}));
  Stage(kSite);
  bool pressed = false;
  std::chrono::steady_clock::time_point seen{};
  const UploadOutcome out = Upload(Settings(), [&](SiteUpload& up) {
    up.yield = [&] {
      if (pressed || screen.find("(Command: delete \"hangdel-old.htm\")") == std::string::npos) return;
      // Pressed once the server has been quiet for more than a second.
      const auto now = std::chrono::steady_clock::now();
      if (seen == std::chrono::steady_clock::time_point{}) seen = now;
      if (now - seen < std::chrono::milliseconds(1300)) return;
      pressed = true;
      up.Abort(true);
    };
  });
  ASSERT_TRUE(pressed);
  ASSERT_TRUE(out.complete) << out.message;
  EXPECT_FALSE(fs::exists(Remote("a-old.htm")));
  EXPECT_TRUE(fs::exists(Remote("lots/lot-98.htm")));
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "The clean-up deleted 1 of the 3 remote files the build did not write; whether "
                          "hangdel-old.htm was deleted too is not known (the upload was aborted while the server "
                          "deleted it, and did not answer when asked); the others are still on the server (see the "
                          "upload log).\r\nEvery file of the build was sent."}));
  EXPECT_NE(out.message.find("\r\n1 old file of this site was removed from the server (named in the upload log); "
                             "whether hangdel-old.htm was removed too is not known (the upload was aborted while the "
                             "server deleted it, and did not answer when asked); 1 other old file is still on the "
                             "server."),
            std::string::npos)
      << out.message;
  EXPECT_EQ(out.message.find("0 old files"), std::string::npos) << out.message;
}

// An upload killed once its sends are done, before the record that says
// what went: the record it wrote before its sends holds the bytes it was
// about to send, so once a later build no longer writes a page that upload
// replaced, the page goes; a webmaster's edit of another page since stays.
TEST_F(SiteUploadTest, AnUploadKilledAfterItsSendsStillKnowsWhatItSent) {
  PublishEarlierBuild(WithStale({"old.htm"}));
  std::vector<std::pair<std::string, std::string>> second = kSite;
  second.push_back({"lots/lot-50.htm", "lot 50, as the second build wrote it"});
  second.push_back({"lots/lot-51.htm", "lot 51, as the second build wrote it"});
  for (auto& [name, bytes] : second)
    if (name == "index.htm") bytes = "<html>index, second build</html>";
  Stage(second);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Upload(Settings(), [&](SiteUpload& up) {
      up.onProgress = [&](const std::string&) {
        if (state.UploadFilesSent == std::int64_t(second.size())) ::kill(::getpid(), SIGKILL);
      };
    });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_TRUE(Staged().empty());
  EXPECT_EQ(ReadFile(Remote("lots/lot-50.htm")), "lot 50, as the second build wrote it");
  // The webmaster edits lot 51's page on the server, keeping its size.
  const std::string edit(ReadFile(Remote("lots/lot-51.htm")).size(), 'w');
  WriteFile(Remote("lots/lot-51.htm"), edit);

  // The lots leave the next build, and so does the old home page.
  state = UploadState();
  std::vector<std::pair<std::string, std::string>> third;
  for (const auto& [name, bytes] : kSite)
    if (name != "index.htm") third.push_back({name, bytes});
  Stage(third);
  const UploadOutcome out = Upload(Settings());
  ASSERT_TRUE(out.complete) << out.message;
  for (const char* gone : {"lots/lot-50.htm", "index.htm", "old.htm"}) EXPECT_FALSE(fs::exists(Remote(gone))) << gone;
  EXPECT_EQ(ReadFile(Remote("lots/lot-51.htm")), edit);
  EXPECT_NE(out.message.find("\r\n3 old files of this site were removed from the server"), std::string::npos)
      << out.message;
  EXPECT_NE(out.message.find("\r\n1 file of an earlier upload kept: changed on the server since"), std::string::npos)
      << out.message;
  EXPECT_NE(ReadFile(local + "/WebUploadLog.txt")
                .find("Its bytes are the ones an upload that was cut short was sending: sample-cem/lots/lot-50.htm"),
            std::string::npos);
}

// An earlier version's record (sizes and the times the server showed, no
// hashes), trusted by its token: it is read, and a stale file it lists is
// kept, the box saying why, however its time agrees; what this upload
// sends is recorded by its bytes.
TEST_F(SiteUploadTest, AnEarlierVersionsRecordIsReadAndItsTimesDeleteNothing) {
  PublishEarlierBuild(WithStale());
  std::string why;
  const std::optional<web::PublishedRecord> now = web::ParsePublishedRecord(ReadFile(Remote(web::kPublishedName)), &why);
  ASSERT_TRUE(now) << why;
  platform::records::Record earlier;
  earlier.kind = "site-upload";
  earlier.lines = {"check\t" + now->check};
  for (const auto& [path, contents] : now->files) {
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::file_clock::to_sys(fs::last_write_time(Remote(path))));
    char utc[32];
    std::strftime(utc, sizeof utc, "utc:%Y%m%d%H%M%S", std::gmtime(&t));
    earlier.lines.push_back("file\t" + std::to_string(fs::file_size(Remote(path))) + "\t" + utc + "\t" +
                            platform::records::Encode(path));
  }
  std::string bytes;
  ASSERT_TRUE(platform::records::Format(earlier, bytes));
  WriteFile(Remote(web::kPublishedName), bytes);
  Stage(kSite);
  const UploadOutcome out = Upload(Settings());
  ASSERT_TRUE(out.complete) << out.message;
  for (const std::string& f : kStale) EXPECT_TRUE(fs::exists(Remote(f))) << f;
  EXPECT_EQ(Count(ReadFile(local + "/WebUploadLog.txt"), "(Command: delete"), 0u);
  EXPECT_NE(out.message.find("\r\n5 files of an earlier upload kept: the record holds no hash of their bytes"),
            std::string::npos)
      << out.message;
  EXPECT_EQ(out.message.find("could not be trusted"), std::string::npos) << out.message;
  const std::optional<web::PublishedRecord> after =
      web::ParsePublishedRecord(ReadFile(Remote(web::kPublishedName)), &why);
  ASSERT_TRUE(after) << why;
  for (const auto& [name, content] : kSite)
    EXPECT_EQ(after->files.at(name), (std::vector<web::RecordedFile>{
                                         {std::int64_t(content.size()), web::BytesHash(content), "", false}}))
        << name;
}

// A server that refuses names beginning with "." for writes (pure-ftpd's
// ProhibitDotFilesWrite): every file goes under its own name, said once;
// the record cannot be kept there, so nothing is deleted and the box says
// what to change. The next upload, after a build that drops a page, gets
// the same true box and never an advice that fails the same way again.
TEST_F(SiteUploadTest, AServerRefusingDotNamesGetsTheSiteAndATrueBox) {
  test_support::FtpServer pure(std::vector<std::string>{"no-dot-writes"});
  if (!pure.Running()) GTEST_SKIP() << pure.Error();
  UploadSettings s = Settings();
  s.webHome = pure.Host();
  const std::string home = pure.Root() + "/sample-cem/";
  for (int upload = 0; upload < 2; ++upload) {
    SCOPED_TRACE(upload);
    state = UploadState();
    messages.clear();
    Stage(upload == 0 ? WithStale({"old.htm"}) : kSite);
    const UploadOutcome out = Upload(s);
    ASSERT_TRUE(out.complete) << out.message;
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(Staged().empty());
    for (const auto& [name, bytes] : kSite) EXPECT_EQ(ReadFile(home + name), bytes) << name;
    EXPECT_TRUE(fs::exists(home + "old.htm"));
    for (const std::string& f : FilesUnder(home)) EXPECT_NE(fs::path(f).filename().string()[0], '.') << f;
    EXPECT_EQ(Count(out.message, "refuses names beginning with \".\""), 2u) << out.message;
    EXPECT_NE(out.message.find("\r\nThe record of this site's uploads could not be kept on the server "
                               "(sample-cem/.plotward-published): 553 Prohibited file name: .plotward-published. No "
                               "remote file was removed"),
              std::string::npos)
        << out.message;
    EXPECT_NE(out.message.find("No remote file was removed: the server refuses names beginning with \".\" for "
                               "writing. Allow them there for this login (pure-ftpd: ProhibitDotFilesWrite set to "
                               "no) for an upload to remove this site's old files."),
              std::string::npos)
        << out.message;
    EXPECT_NE(out.message.find("\r\nThe server refuses names beginning with \".\" (553 Prohibited file name: ."
                               "index.htm.part): the files went under their own names instead of first to "
                               "\".NAME.part\""),
              std::string::npos)
        << out.message;
    EXPECT_EQ(out.message.find("upload files not sent"), std::string::npos) << out.message;
    const std::string log = ReadFile(local + "/WebUploadLog.txt");
    EXPECT_EQ(Count(log, "(Command: delete"), 0u) << log;
    EXPECT_EQ(Count(log, "the file was sent under its own name"), 1u) << log;
  }
}

// Names fold over every letter pair of code page 1252, the four the page
// keeps apart from the accented block among them: a server that folds
// them holds this build's pages under the spellings it had (none
// missing), and on one that keeps both, a page of an earlier build named
// as one of this build's but for case is kept, never deleted.
TEST_F(SiteUploadTest, CaseFoldsOverEveryLetterPairOfTheCodePage) {
  // Š/š, Œ/œ, Ž/ž, Ÿ/ÿ, À/à, as the program spells them.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"\x8A", "\x9A"}, {"\x8C", "\x9C"}, {"\x8E", "\x9E"}, {"\x9F", "\xFF"}, {"\xC0", "\xE0"}};
  auto pages = [&](bool capital) {
    std::vector<std::pair<std::string, std::string>> files = {{"index.htm", "index"}};
    for (const auto& [upper, lower] : pairs)
      files.push_back({platform::files::SystemPath("lots/lot-" + (capital ? upper : lower) + "x.htm"),
                       capital ? "capital" : "small"});
    return files;
  };
  for (const bool folding : {false, true}) {
    SCOPED_TRACE(folding ? "folding" : "keeping");
    test_support::FtpServer other("keeper", "s3cret-pass", folding);
    if (!other.Running()) GTEST_SKIP() << other.Error();
    UploadSettings s = Settings();
    s.webHome = other.Host();
    fs::remove_all(site);
    fs::remove(local + "/" + web::kUploadTokensName);
    state = UploadState();
    Stage(pages(false));
    ASSERT_TRUE(Upload(s).complete);
    state = UploadState();
    Stage(pages(true));
    const UploadOutcome out = Upload(s);
    ASSERT_TRUE(out.complete) << out.message;
    const std::string lots = other.Root() + "/sample-cem/lots/";
    for (const auto& [upper, lower] : pairs) {
      const std::string small = lots + platform::files::SystemPath("lot-" + lower + "x.htm");
      const std::string capital = lots + platform::files::SystemPath("lot-" + upper + "x.htm");
      EXPECT_EQ(ReadFile(small), folding ? "capital" : "small") << small;
      EXPECT_EQ(fs::exists(capital), !folding) << capital;
    }
    EXPECT_EQ(Count(ReadFile(local + "/WebUploadLog.txt"), "(Command: delete"), 0u);
    if (!folding)
      EXPECT_NE(out.message.find("\r\n5 files of an earlier upload kept: named as a file of this build but for case"),
                std::string::npos)
          << out.message;
  }
}

TEST(FtpLog, ScreenIsTrimmedOneLinePerWrite) {
  web::FtpLog log;
  log.StartLine("start");
  std::string line(98, 'x');
  while (log.Screen().size() < 5000) log.Write(line, true);
  size_t before = log.Screen().size();
  log.Write("next", true);
  // The first line (100 characters with its CR LF) went, the new one came.
  EXPECT_EQ(log.Screen().size(), before - 100 + 6);
  log.Write(std::string(20000, 'y'), true);
  EXPECT_LE(log.Screen().size(), 9999u);
  EXPECT_EQ(log.Screen().substr(log.Screen().size() - 3), "y\r\n");
}

TEST(SiteFileNames, OnlyTheSitesOwnNamesAreCleanedUp) {
  EXPECT_TRUE(web::IsSiteFileName("", "old.htm"));
  EXPECT_TRUE(web::IsSiteFileName("", ".old.htm.part"));
  EXPECT_FALSE(web::IsSiteFileName("", ".htaccess"));
  EXPECT_FALSE(web::IsSiteFileName("", "notes.txt"));
  EXPECT_TRUE(web::IsSiteFileName("lots", "lot-7.htm"));
  EXPECT_FALSE(web::IsSiteFileName("lots", "other.htm"));
  EXPECT_TRUE(web::IsSiteFileName("pics", "OBT5(1).JPG"));
  EXPECT_TRUE(web::IsSiteFileName("misc", "htmlstone.png"));
  EXPECT_FALSE(web::IsSiteFileName("misc", "robots.txt"));
  // Names no build writes, which a server may read as paths or which no
  // command can carry.
  for (const char* hostile : {"evil\\..\\x.htm", "a\\b.htm", "a:b.htm", "c:x.htm", "..x.htm", "a\x01.htm",
                              "a\rb.htm", "a\tb.htm", "a\x7f.htm", "..htm.part", ".a\\b.htm.part",
                              "lot-1/../x.htm"}) {
    for (const char* kind : {"", "lots", "dsppics", "pics", "misc"}) {
      std::string name = hostile;
      if (std::string(kind) == "lots" && name[0] != '.') name = "lot-" + name;
      EXPECT_FALSE(web::IsSiteFileName(kind, name)) << kind << ": " << name;
    }
  }
}

TEST(SiteFileNames, ARangeBuildCleansUpOnlyTheLotPagesOfItsRange) {
  web::SiteMarker all;
  all.firstLot = "all";
  web::SiteMarker range;
  range.firstLot = "101";
  range.lastLot = "105";
  web::SiteMarker unsaid;  // a marker that does not name its range
  struct Case {
    const char* kind;
    const char* name;
    bool all, range, unsaid;
  } cases[] = {
      {"lots", "lot-103.htm", true, true, false},   {"lots", "lot-100.htm", true, false, false},
      {"lots", "lot-12.htm", true, false, false},   {"lots", ".lot-104.htm.part", true, true, false},
      {"lots", ".lot-106.htm.part", true, false, false}, {"pics", "L103.jpg", true, false, false},
      {"dsppics", "L103.htm", true, false, false},  {"", "old.htm", true, true, true},
      {"misc", "old.png", true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(web::CleanUpMayDelete(all, c.kind, c.name), c.all) << c.kind << "/" << c.name;
    EXPECT_EQ(web::CleanUpMayDelete(range, c.kind, c.name), c.range) << c.kind << "/" << c.name;
    EXPECT_EQ(web::CleanUpMayDelete(unsaid, c.kind, c.name), c.unsaid) << c.kind << "/" << c.name;
  }
}

}  // namespace
}  // namespace upload_site_test
