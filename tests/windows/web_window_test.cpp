// The web build window over the sample, driven as a user drives it.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QScreen>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/options.h"
#include "core/options_state.h"
#include "core/selecttable_state.h"
#include "core/sortrows.h"
#include "core/startup_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/browser.h"
#include "platform/system.h"
#include "platform/text.h"
#include "sample_window_fixture.h"
#include "support/ftp_server.h"
#include "support/scripted_ftp_server.h"
#include "support/site_check.h"
#include "web/frmbldcemhtms.h"
#include "web/logic/site_build.h"
#include "web/upload_window.h"
#include "web/web_commands.h"

namespace window_test {
namespace {

namespace pf = platform::files;
using platform::MsgResult;
using platform::PromptKind;

class WebWindow : public OpenedSampleTest {
 protected:
  void SetUp() override {
    OpenedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    platform::SetUserDataDir(root + "/user");
    site = root + "/site";
    ASSERT_EQ(pf::MakeDir(site), 0);
    core::Options().WebPubDir = site;
  }
  void TearDown() override {
    web::CloseWebBuilder();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::SetBrowserHook(nullptr);
    OpenedSampleTest::TearDown();
  }
  // The window with the page writers the test chose.
  frmBldCemHtMs* Publish() {
    window->findChild<QAction*>("mnuBuildWebPages")->trigger();
    frmBldCemHtMs* w = web::WebBuilderWindow();
    if (w) w->pageWriters = writers;
    return w;
  }
  // The window's login boxes filled in for a server.
  void LogIn(frmBldCemHtMs* w, const test_support::FtpServer& to) {
    w->txtDomain->setText(QString::fromStdString(to.Host()));
    w->txtUserId->setText(QString::fromStdString(to.User()));
    w->txtPassword->setText(QString::fromStdString(to.Password()));
  }
  // Starts the upload and presses Esc once the server is receiving the
  // staged "slow-page.htm" (read at 4 KB a second): the upload ends
  // "UPLOAD ABORTED" part-way.
  void UploadStoppedPartWay(frmBldCemHtMs* w, const test_support::FtpServer& server) {
    bool pressed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      std::error_code ec;
      if (pressed || std::filesystem::file_size(server.Root() + "/hill-cem/.slow-page.htm.part", ec) == 0 || ec)
        return;
      pressed = true;
      QTest::keyClick(w, Qt::Key_Escape);
    });
    poll.start(1);
    prompts->ExpectMessage("UPLOAD ABORTED", MsgResult::OK);
    w->cmdUpload->click();
    poll.stop();
    ASSERT_TRUE(prompts->AllAnswered());
    ASSERT_TRUE(pressed);
  }
  std::string site;
  // None unless a test chooses: the builds then stage only the fixed files.
  web::PageWriters writers;
};

TEST_F(WebWindow, PublishShowsEveryGraveRowWithTheBurialColumnsBesideTheWindow) {
  core::TableGrid& report = core::SelectTable().ReportGrid;
  const int32_t all = report.Rows();
  report.SetRows(core::kFirstRecordRow + 2);  // a find left two rows
  core::SelectTable().ReportShowMode = "O";
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->isModal());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(report.Rows(), all);
  EXPECT_EQ(core::GetTableName(report), "grv");
  EXPECT_EQ(core::SelectTable().ReportShowMode, "B");
  // In name order, as the name pages list them.
  const std::vector<core::SortLevel> byName = {{core::Tables().GrvCols.Last, false}, {core::Tables().GrvCols.First, false}};
  for (int32_t r = core::kFirstRecordRow + 1; r < report.Rows(); ++r)
    ASSERT_LE(core::CompareRows(report, r - 1, r, byName), 0) << r;
  EXPECT_EQ(w->txtBuildDir->text().toStdString(), site);
  EXPECT_EQ(w->txtWebLastUpdate->text(), "01/01/1900 00:00:00");
  EXPECT_EQ(w->txtPassword->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(w->frmAdvanced->isVisibleTo(w));
  EXPECT_FALSE(w->cmdUpload->isVisibleTo(w));
  // A second "Publish to Web" brings the same window forward.
  EXPECT_EQ(Publish(), w);
}

TEST_F(WebWindow, BuildOnTheSampleThenPreview) {
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  std::vector<platform::BrowserRequest> opened;
  platform::SetBrowserHook([&](const platform::BrowserRequest& r) {
    opened.push_back(r);
    return true;
  });
  prompts->ExpectMessage("There is no page to preview yet: " + site + "/hill-cem/index.htm", MsgResult::OK);
  w->mnuPreview->trigger();
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  for (const char* d : {"pics", "dsppics", "lots", "misc"}) EXPECT_TRUE(pf::IsDirectory(site + "/hill-cem/" + d)) << d;
  for (const std::string& icon : web::IconNames()) EXPECT_TRUE(pf::IsFile(site + "/hill-cem/misc/" + icon)) << icon;
  const std::string progress = platform::ToCp1252(w->txtProgress->toPlainText());
  EXPECT_FALSE(pf::IsFile(site + "/hill-cem/index.htm")) << progress;
  EXPECT_NE(progress.find("Total files built:"), std::string::npos);
  EXPECT_TRUE(w->cmdUpload->isVisible());
  EXPECT_EQ(w->cmdUpload->text(), "Start the upload");

  ASSERT_EQ(pf::AtomicReplace(site + "/hill-cem/index.htm", "<html></html>"), 0);
  w->mnuPreview->trigger();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].file, site + "/hill-cem/index.htm");
  EXPECT_EQ(opened[0].program, "");  // never a program named in the database
  EXPECT_TRUE(prompts->AllAnswered());
}

// Every file under a folder, relative to it, sorted.
std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

// Hands every prompt on to the test's script, noting first, for each
// message box, what the watch makes of the moment it comes.
class WatchedPrompts : public platform::PromptHandler {
 public:
  explicit WatchedPrompts(std::function<void(const platform::MessageRequest&)> watch)
      : watch_(std::move(watch)), inner_(platform::SetPromptHandler(nullptr)) {}
  // Installs itself; the script comes back when the returned scope ends.
  struct Scope {
    ~Scope() { platform::SetPromptHandler(std::move(self->inner_)); }
    WatchedPrompts* self;
  };
  static Scope Install(std::function<void(const platform::MessageRequest&)> watch) {
    auto* w = new WatchedPrompts(std::move(watch));
    platform::SetPromptHandler(std::unique_ptr<platform::PromptHandler>(w));
    return Scope{w};
  }
  MsgResult Message(const platform::MessageRequest& r) override {
    watch_(r);
    return inner_->Message(r);
  }
  std::optional<std::string> Input(const std::string& p, const std::string& c, const std::string& d) override {
    return inner_->Input(p, c, d);
  }
  std::optional<std::string> OpenFile(const platform::FileRequest& r) override { return inner_->OpenFile(r); }
  std::optional<std::string> SaveFile(const platform::FileRequest& r) override { return inner_->SaveFile(r); }
  std::optional<std::string> Folder(const std::string& t, const std::string& s) override {
    return inner_->Folder(t, s);
  }
  std::optional<platform::FontChoice> Font(const platform::FontChoice& c) override { return inner_->Font(c); }
  std::optional<unsigned> Color(unsigned c) override { return inner_->Color(c); }
  bool PrinterSetup() override { return inner_->PrinterSetup(); }

 private:
  std::function<void(const platform::MessageRequest&)> watch_;
  std::unique_ptr<platform::PromptHandler> inner_;
};

TEST_F(WebWindow, UploadSendsTheBuiltSiteAndMarksTheLastUpdate) {
  test_support::FtpServer server;
  if (!server.Running()) GTEST_SKIP() << server.Error();
  ASSERT_EQ(pf::MakeDir(server.Root() + "/www"), 0);
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  const std::string staged = site + "/hill-cem";
  const std::vector<std::string> built = FilesUnder(staged);
  const std::optional<web::SiteMarker> marker = web::ReadSiteMarker(staged);
  ASSERT_TRUE(marker.has_value());
  ASSERT_GT(built.size(), 8u);

  w->txtDomain->setText(QString::fromStdString(server.Host() + "/www"));
  w->txtUserId->setText(QString::fromStdString(server.User()));
  w->txtPassword->setText(QString::fromStdString(server.Password()));
  prompts->ExpectMessage("Upload complete - all files were sent.", MsgResult::OK);
  w->cmdUpload->click();
  ASSERT_TRUE(prompts->AllAnswered());

  // Everything staged arrived (the marker and the page record stay home),
  // with the upload's record of what it put there, and only they are left
  // staged.
  std::vector<std::string> sent = built;
  for (const char* home : {".plotward-site", web::kPageRecordName, web::kBuiltFilesName})
    sent.erase(std::remove(sent.begin(), sent.end(), home), sent.end());
  std::vector<std::string> arrived = sent;
  arrived.push_back(web::kPublishedName);
  std::sort(arrived.begin(), arrived.end());
  EXPECT_EQ(FilesUnder(server.Root() + "/www/hill-cem"), arrived);
  EXPECT_EQ(FilesUnder(staged),
            (std::vector<std::string>{web::kBuiltFilesName, web::kPageRecordName, ".plotward-site"}));
  EXPECT_EQ(core::Options().WebLastUpdate, marker->start);
  EXPECT_EQ(core::GetConfigValue("WebLastUpdate"), marker->start);
  EXPECT_EQ(w->txtWebLastUpdate->text().toStdString(), marker->start);
  const std::string progress = platform::ToCp1252(w->txtUploadProgress->toPlainText());
  EXPECT_NE(progress.find(std::to_string(sent.size()) + " of " + std::to_string(sent.size()) + "     Files Sent"),
            std::string::npos)
      << progress;
  EXPECT_NE(platform::ToCp1252(w->txtLog->toPlainText()).find("Log End Time:"), std::string::npos);
  // The window is usable again and its log item shows the file.
  EXPECT_TRUE(w->menuBar->isEnabled());
  EXPECT_TRUE(w->cmdDoLots->isEnabled());
  std::string log;
  ASSERT_EQ(pf::ReadAll(web::UploadLogPath(), log), 0);
  EXPECT_EQ(log.find(server.Password()), std::string::npos);
}

TEST_F(WebWindow, CloseDuringAnUploadStopsItThenCloses) {
  test_support::FtpServer server;
  if (!server.Running()) GTEST_SKIP() << server.Error();
  QPointer<frmBldCemHtMs> w = Publish();
  ASSERT_NE(w, nullptr);
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  const std::string staged = site + "/hill-cem";
  // The server reads this one slowly: the close comes while it is sent.
  ASSERT_EQ(pf::AtomicReplace(staged + "/slow-page.htm", std::string(8 << 20, 's')), 0);
  const std::string before = core::Options().WebLastUpdate;
  LogIn(w, server);
  bool closed = false, menusOff = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (closed || !w || w->txtLog->toPlainText().indexOf("(Command: send") < 0) return;
    menusOff = !w->menuBar->isEnabled() && !w->cmdDoLots->isEnabled();
    closed = true;
    w->close();
    EXPECT_TRUE(w->isVisible());  // until the upload has ended
  });
  poll.start(1);
  prompts->ExpectMessage("UPLOAD INCOMPLETE", MsgResult::OK);
  w->cmdUpload->click();
  poll.stop();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(closed);
  EXPECT_TRUE(menusOff);
  EXPECT_TRUE(!w || !w->isVisible());
  EXPECT_TRUE(pf::IsFile(staged + "/slow-page.htm"));
  EXPECT_EQ(core::Options().WebLastUpdate, before);
}

// The upload button through its states: "Abort The Upload" while it runs
// (Esc aborts too, ending the slow send at once, a second and a half in,
// when no data has moved for a while; the server still answers, so the
// part sent goes from it and the quit reaches it), "Upload files not sent"
// after an incomplete upload, and again after a build cancelled to keep the
// staged files; "Start the upload", disabled, once everything went.
TEST_F(WebWindow, UploadButtonCaptionsFollowTheUpload) {
  test_support::FtpServer server;
  if (!server.Running()) GTEST_SKIP() << server.Error();
  QPointer<frmBldCemHtMs> w = Publish();
  ASSERT_NE(w, nullptr);
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  const std::string staged = site + "/hill-cem";
  // Read by the server at 4 KB a second: the Esc comes while it is sent.
  ASSERT_EQ(pf::AtomicReplace(staged + "/slow-page.htm", std::string(1 << 20, 's')), 0);
  LogIn(w, server);
  QString runningCaption;
  bool runningEnabled = false;
  QElapsedTimer inFlight, sinceKey;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    std::error_code ec;
    if (sinceKey.isValid() || std::filesystem::file_size(server.Root() + "/hill-cem/.slow-page.htm.part", ec) == 0 || ec)
      return;
    if (!inFlight.isValid()) inFlight.start();
    if (inFlight.elapsed() < 1500) return;
    runningCaption = w->cmdUpload->text();
    runningEnabled = w->cmdUpload->isEnabled();
    sinceKey.start();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  poll.start(1);
  prompts->ExpectMessage("UPLOAD ABORTED", MsgResult::OK);
  w->cmdUpload->click();
  poll.stop();
  ASSERT_TRUE(sinceKey.isValid());
  EXPECT_LT(sinceKey.elapsed(), 1000);  // the file alone would need over four minutes
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_NE(prompts->Transcript().back().text.find("files were not sent."), std::string::npos);
  EXPECT_EQ(runningCaption, "Abort The Upload");
  EXPECT_TRUE(runningEnabled);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->cmdUpload->text(), "Upload files not sent");
  EXPECT_TRUE(w->cmdUpload->isEnabled());
  const std::string screen = platform::ToCp1252(w->txtLog->toPlainText());
  EXPECT_NE(screen.find("(Aborted)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("(the part sent, .slow-page.htm.part, was removed from the server)"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("(Command: quit)       Operation Complete"), std::string::npos) << screen;
  EXPECT_FALSE(std::filesystem::exists(server.Root() + "/hill-cem/.slow-page.htm.part"));

  // An incremental build finds them and the user keeps them: the button
  // still offers them.
  w->chkBuildTotal->setChecked(false);
  prompts->ExpectMessage("staged files were never uploaded.", MsgResult::Cancel);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(w->cmdUpload->text(), "Upload files not sent");
  EXPECT_TRUE(w->cmdUpload->isEnabled());

  // The rest goes: nothing is left to send until the next build.
  ASSERT_EQ(pf::DeleteFile(staged + "/slow-page.htm"), 0);
  prompts->ExpectMessage("Upload complete - all files were sent.", MsgResult::OK);
  w->cmdUpload->click();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(w->cmdUpload->text(), "Start the upload");
  EXPECT_FALSE(w->cmdUpload->isEnabled());
}

// An upload stopped part-way, then the Host corrected to another server in
// the same window: nothing goes there, the box says where the sent part
// went, and the button still offers the rest to the first server.
TEST_F(WebWindow, AResendToAnotherServerSendsNothingAndSaysWhere) {
  test_support::FtpServer server, other;
  if (!server.Running() || !other.Running()) GTEST_SKIP() << server.Error() << other.Error();
  // The pages of the site folder go before the slow page: some of the build
  // has left the stage when the Esc comes.
  writers = web::AllPageWriters();
  QPointer<frmBldCemHtMs> w = Publish();
  ASSERT_NE(w, nullptr);
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  const std::string staged = site + "/hill-cem";
  // Read by the server at 4 KB a second: the Esc comes while it is sent.
  ASSERT_EQ(pf::AtomicReplace(staged + "/slow-page.htm", std::string(1 << 20, 's')), 0);
  LogIn(w, server);
  UploadStoppedPartWay(w, server);
  if (HasFatalFailure()) return;
  ASSERT_EQ(pf::DeleteFile(staged + "/slow-page.htm"), 0);

  LogIn(w, other);
  prompts->ExpectMessage(" of this build sent so far went to " + server.User() + "@" + server.Host() +
                             "/hill-cem; this upload goes to " + other.User() + "@" + other.Host() + "/hill-cem.",
                         MsgResult::OK);
  w->cmdUpload->click();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_FALSE(std::filesystem::exists(other.Root() + "/hill-cem"));
  EXPECT_EQ(w->cmdUpload->text(), "Upload files not sent");
  EXPECT_TRUE(w->cmdUpload->isEnabled());

  LogIn(w, server);
  prompts->ExpectMessage("Upload complete - all files were sent.", MsgResult::OK);
  w->cmdUpload->click();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(pf::IsFile(server.Root() + "/hill-cem/index.htm"));
}

// The whole road a clerk takes: the sample built and uploaded, the upload
// stopped part-way (Esc), the window closed and opened again as after a
// restart, and "Upload files not sent": nothing the first upload published
// is deleted, the site's home page is there, and a page no upload of this
// site put there stays and is said to.
TEST_F(WebWindow, AResendAfterTheWindowIsOpenedAgainDeletesNothingPublished) {
  test_support::FtpServer server;
  if (!server.Running()) GTEST_SKIP() << server.Error();
  writers = web::AllPageWriters();
  // A page the server holds that looks like one of the site's own: no
  // record shows an upload of this site put it there.
  ASSERT_EQ(pf::MakeDir(server.Root() + "/hill-cem"), 0);
  ASSERT_EQ(pf::AtomicReplace(server.Root() + "/hill-cem/names-old.htm", "stale"), 0);
  QPointer<frmBldCemHtMs> w = Publish();
  ASSERT_NE(w, nullptr);
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  const std::string staged = site + "/hill-cem";
  std::vector<std::string> built = FilesUnder(staged);
  for (const char* home : {".plotward-site", web::kPageRecordName, web::kBuiltFilesName})
    built.erase(std::remove(built.begin(), built.end(), home), built.end());
  ASSERT_NE(std::find(built.begin(), built.end(), "index.htm"), built.end());
  // Read by the server at 4 KB a second, after the pages of the site
  // folder before it: the Esc comes while it is sent.
  ASSERT_EQ(pf::AtomicReplace(staged + "/slow-page.htm", std::string(1 << 20, 's')), 0);
  LogIn(w, server);
  UploadStoppedPartWay(w, server);
  if (HasFatalFailure()) return;
  const std::vector<std::string> published = FilesUnder(server.Root() + "/hill-cem");
  ASSERT_NE(std::find(published.begin(), published.end(), "index.htm"), published.end());

  // The window closed, and opened again over the same build: the rest is
  // offered.
  w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(w.isNull());
  ASSERT_EQ(pf::DeleteFile(staged + "/slow-page.htm"), 0);
  w = Publish();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->cmdUpload->text(), "Upload files not sent");
  LogIn(w, server);
  prompts->ExpectMessage("Upload complete - all files were sent.", MsgResult::OK);
  w->cmdUpload->click();
  ASSERT_TRUE(prompts->AllAnswered());
  // The stopped upload recorded what it was about to send before its
  // sends: the resend trusts that record, which never held that page.
  EXPECT_NE(prompts->Transcript().back().text.find(
                "\r\n1 other file on the server kept: not in the record of what uploads of this site put there"),
            std::string::npos)
      << prompts->Transcript().back().text;

  // Everything the build wrote is on the server, the pages sent first
  // among them; nothing went.
  const std::vector<std::string> now = FilesUnder(server.Root() + "/hill-cem");
  for (const std::string& f : published) {
    if (f != "names-old.htm" && f != "slow-page.htm" && f[0] != '.') {
      EXPECT_NE(std::find(now.begin(), now.end(), f), now.end()) << f << " was deleted";
    }
  }
  for (const std::string& f : built) EXPECT_NE(std::find(now.begin(), now.end(), f), now.end()) << f;
  EXPECT_NE(std::find(now.begin(), now.end(), "names-old.htm"), now.end());
  std::string home;
  ASSERT_EQ(pf::ReadAll(server.Root() + "/hill-cem/index.htm", home), 0);
  EXPECT_NE(home.find("<html"), std::string::npos);
}

// A pictures folder that became a link after a finished build: the build
// refuses it, the window offers no upload of it, and the files of the
// link's target stay where they are.
TEST_F(WebWindow, ALinkedPicturesFolderIsNeverOfferedForUpload) {
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const std::string outside = root + "/outside";
  ASSERT_EQ(pf::MakeDir(outside), 0);
  ASSERT_EQ(pf::AtomicReplace(outside + "/L1.jpg", "private"), 0);
  std::filesystem::remove_all(site + "/hill-cem/pics");
  std::filesystem::create_symlink(outside, site + "/hill-cem/pics");
  w = Publish();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->cmdUpload->isVisibleTo(w));
  prompts->ExpectMessage("is a link, not a folder of the web site.", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_FALSE(w->cmdUpload->isVisibleTo(w));
  std::string kept;
  ASSERT_EQ(pf::ReadAll(outside + "/L1.jpg", kept), 0);
  EXPECT_EQ(kept, "private");
}

TEST_F(WebWindow, BrowseKeepsOrChangesTheFolder) {
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  prompts->ExpectMessage("The build was successful.", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(w->cmdUpload->isEnabled());
  // A folder whose name the database can store (the test's own holds "_").
  QTemporaryDir plain(QDir::tempPath() + "/plotwardweb-XXXXXX");
  const std::string other = plain.path().toStdString();
  ASSERT_EQ(other.find('_'), std::string::npos);
  const char* sessionOnly = "can not be stored in the database";
  const struct {
    std::optional<std::string> answer;
    const char* message;
    std::string folder;
    bool uploadEnabled;
  } cases[] = {{site + "/", sessionOnly, site, true},
               {std::nullopt, nullptr, site, true},
               {root + "/missing", "does not exist - select a different one.", site, true},
               {other + "/../" + pf::FileName(other), nullptr, other, false},
               {std::nullopt, nullptr, other, false}};
  for (const auto& c : cases) {
    prompts->Expect(PromptKind::Folder, "Select or enter directory name.", c.answer);
    if (c.message) prompts->ExpectMessage(c.message, MsgResult::OK);
    w->cmdBldDirUpdate->click();
    EXPECT_EQ(w->PubDir(), c.folder) << c.answer.value_or("(cancel)");
    EXPECT_EQ(w->txtBuildDir->text().toStdString(), c.folder);
    EXPECT_EQ(w->cmdUpload->isEnabled(), c.uploadEnabled) << c.answer.value_or("(cancel)");
  }
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::GetConfigValue("WebPubDir"), other);
  EXPECT_EQ(core::Options().WebPubDir, other);
  // A folder whose name holds a line break serves this session only too:
  // the table file would read it back with a blank in its place.
  const std::string broken = other + "/new\nsite";
  ASSERT_EQ(pf::MakeDir(broken), 0);
  prompts->Expect(PromptKind::Folder, "Select or enter directory name.", broken);
  prompts->ExpectMessage("or a line break can not be stored in the database", MsgResult::OK);
  w->cmdBldDirUpdate->click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(w->PubDir(), broken);
  EXPECT_EQ(core::GetConfigValue("WebPubDir"), other);
}

TEST_F(WebWindow, BuildsIntoAFolderWithAccents) {
  const std::string accented = root + "/Cimeti\xE8re d'\xC9t\xE9";
  ASSERT_EQ(pf::MakeDir(accented), 0);
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  prompts->Expect(PromptKind::Folder, "Select or enter directory name.", accented);
  prompts->ExpectMessage("can not be stored in the database", MsgResult::OK);
  w->cmdBldDirUpdate->click();
  EXPECT_EQ(platform::ToCp1252(w->txtBuildDir->text()), accented);
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(pf::IsFile(accented + "/hill-cem/misc/htmlstone.png"));
  EXPECT_EQ(web::ReadSiteMarker(accented + "/hill-cem")->state, "complete");
  // On disk the folder is named in UTF-8.
  EXPECT_EQ(::access((root + "/Cimeti\xC3\xA8re d'\xC3\x89t\xC3\xA9/hill-cem/misc/htmlstone.png").c_str(), F_OK), 0);
}

TEST_F(WebWindow, CloseWhileBuildingStopsAtTheNextYield) {
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  QPointer<frmBldCemHtMs> alive(w);
  w->pageWriters.mapPage = [w](web::SiteBuild&) {
    // The user closes the window, and "&New" is chosen, while the build runs.
    w->close();
    EXPECT_FALSE(web::CloseWebBuilder());
  };
  prompts->ExpectMessage("Stop the build?", MsgResult::Yes);
  prompts->ExpectMessage("The web build is being stopped.", MsgResult::OK);
  w->cmdDoLots->click();
  EXPECT_TRUE(prompts->AllAnswered());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  const std::optional<web::SiteMarker> m = web::ReadSiteMarker(site + "/hill-cem");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->state, "incomplete");
}

TEST_F(WebWindow, OpeningAnotherDatabaseClosesTheWindowFirst) {
  QPointer<frmBldCemHtMs> w(Publish());
  ASSERT_FALSE(w.isNull());
  prompts->Expect(PromptKind::OpenFile, "Select cemetery file", std::nullopt);
  window->findChild<QAction*>("mnuDataBaseOpen")->trigger();
  EXPECT_TRUE(prompts->AllAnswered());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(web::WebBuilderWindow(), nullptr);
}

TEST_F(WebWindow, LastUpdateDateAndHostBoxes) {
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  const struct {
    std::optional<std::string> answer;
    const char* message;
    const char* shown;
  } cases[] = {{std::string("12/31/2020 08:09:10"), nullptr, "12/31/2020 08:09:10"},
               {std::string("13/45/2020"), "invalid date - try again", "12/31/2020 08:09:10"},
               {std::nullopt, nullptr, "12/31/2020 08:09:10"},
               {std::string(""), nullptr, "12/31/2020 08:09:10"},
               {std::string("1/2/2021 3:04 PM"), nullptr, "01/02/2021 15:04:00"}};
  for (const auto& c : cases) {
    prompts->ExpectInput("CHANGE LAST UPDATE DATE", c.answer);
    if (c.message) prompts->ExpectMessage(c.message, MsgResult::OK);
    w->mnuChangeLastUpdate->trigger();
    EXPECT_EQ(w->txtWebLastUpdate->text().toStdString(), c.shown) << c.answer.value_or("(cancel)");
    EXPECT_EQ(core::GetConfigValue("WebLastUpdate"), c.shown);
  }
  // A typed host is read once when the box loses the focus, though the
  // message box about it ends the editing once more.
  w->txtDomain->clear();
  QTest::keyClicks(w->txtDomain, "  ");
  prompts->ExpectMessage("Nothing entered in host name field - Please fix.", MsgResult::OK);
  emit w->txtDomain->editingFinished();
  emit w->txtDomain->editingFinished();
  QTest::keyClicks(w->txtDomain, "ftp.example.org ");
  emit w->txtDomain->editingFinished();
  QTest::keyClicks(w->txtUserId, "keeper");
  emit w->txtUserId->editingFinished();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::GetConfigValue("WebHome"), "ftp.example.org");
  EXPECT_EQ(core::GetConfigValue("WebUserId"), "keeper");
  EXPECT_EQ(core::Options().WebHome, "ftp.example.org");
}

// In developer mode the home page is built beside the site, its picture
// (the database's own) beside it.
TEST_F(WebWindow, TheHomePageShowsTheDatabasesPicture) {
  writers = web::AllPageWriters();
  core::StartUpValues().DevMode = 1;
  const std::string work = core::StartUpValues().WorkDir;
  ASSERT_EQ(pf::AtomicReplace(work + "/hill.jpg", "jpeg bytes"), 0);
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->chkBldHomePage->isVisibleTo(w));
  w->chkBldHomePage->setChecked(true);
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  std::string home, picture;
  ASSERT_EQ(pf::ReadAll(site + "/hill-hpg/index.htm", home), 0);
  EXPECT_NE(home.find("src=\"hill.jpg\""), std::string::npos) << home;
  ASSERT_EQ(pf::ReadAll(site + "/hill-hpg/hill.jpg", picture), 0);
  EXPECT_EQ(picture, "jpeg bytes");
}

// Enter in the Host or User Id box presses no button (the folder picker
// stays shut): it moves on to the next box.
TEST_F(WebWindow, EnterInTheHostOrUserIdBoxMovesOn) {
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  w->activateWindow();
  for (QPushButton* b : {w->cmdBldDirUpdate, w->cmdDoLots, w->cmdUpload}) {
    EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
    EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
  }
  w->txtDomain->setFocus();
  QTest::keyClick(w->txtDomain, Qt::Key_Return);
  QTest::keyClick(w->txtUserId, Qt::Key_Enter);
  QApplication::processEvents();
  EXPECT_TRUE(prompts->AllAnswered());  // no folder picker, no message
  EXPECT_EQ(w->txtBuildDir->text().toStdString(), site);
}

// A line break pasted into the User Id or Password box never reaches the
// server: the upload is refused before connecting, naming the box.
TEST_F(WebWindow, AControlCharacterInALoginBoxIsRefusedBeforeConnecting) {
  test_support::ScriptedFtpServer server("");
  if (!server.Running()) GTEST_SKIP() << server.Error();
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  const struct {
    const char* user;
    const char* password;
    const char* message;
  } cases[] = {{"u\r\nDELE pasted", "pw", "The User Id box holds a control character"},
               {"u", "pw\r\nDELE pasted", "The Password box holds a control character"}};
  for (const auto& c : cases) {
    w->txtDomain->setText(QString::fromStdString(server.Host()));
    w->txtUserId->setText(QString::fromLatin1(c.user));
    w->txtPassword->setText(QString::fromLatin1(c.password));
    prompts->ExpectMessage(c.message, MsgResult::OK);
    w->cmdUpload_Click();
    EXPECT_TRUE(prompts->AllAnswered()) << c.message;
  }
  EXPECT_EQ(server.Commands(), "");
}

// Every page of a build comes from the records as they are when it starts:
// a burial renamed and a find made while the window stayed open.
TEST_F(WebWindow, NamePagesTakeTheRecordsAsTheBuildStarts) {
  writers = web::AllPageWriters();
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  core::TableGrid* graves = core::FindTableGrid("grv");
  ASSERT_NE(graves, nullptr);
  const core::GrvColumns& c = core::Tables().GrvCols;
  int32_t burial = 0;
  for (int32_t r = core::kFirstRecordRow; r < graves->Rows() && burial == 0; ++r)
    if (platform::UpperCase(graves->Text(r, c.Typ)) == "B") burial = r;
  ASSERT_GT(burial, 0);
  graves->SetText(burial, c.Last, "Zzyzx");
  core::SelectTable().ReportGrid.SetRows(core::kFirstRecordRow + 2);  // a find left two rows
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  std::string index, all;
  ASSERT_EQ(pf::ReadAll(site + "/hill-cem/index.htm", index), 0);
  ASSERT_EQ(pf::ReadAll(site + "/hill-cem/names-all.htm", all), 0);
  EXPECT_NE(index.find("Zzyzx"), std::string::npos);
  EXPECT_NE(all.find("Zzyzx"), std::string::npos);
  // The date columns are told apart by their titles.
  for (const char* title : {"Birth Date", "Death Date", "Burial Date"})
    EXPECT_NE(index.find(std::string("<td><p><b>") + title + "</b></p></td>"), std::string::npos) << title;
  size_t rows = 0;
  for (size_t at = index.find("    <tr>"); at != std::string::npos; at = index.find("    <tr>", at + 1)) ++rows;
  EXPECT_EQ(rows, 1u + 31u);
}

// The sample published as a user publishes it, then served to headless
// Chromium: every link of the pages the program writes resolves.
TEST_F(WebWindow, EveryLinkOfTheBuiltSampleResolves) {
  SKIP_WITHOUT_SITE_CHECK();
  window->findChild<QAction*>("mnuBuildWebPages")->trigger();
  frmBldCemHtMs* w = web::WebBuilderWindow();
  ASSERT_NE(w, nullptr);
  w->chkMemo->setChecked(true);
  prompts->ExpectMessage("The build was successful. ", platform::MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  const std::string root = site + "/hill-cem";
  std::string index;
  ASSERT_EQ(pf::ReadAll(root + "/index.htm", index), 0);
  // The sample's 31 burials on one page, without a letter menu.
  size_t rows = 0;
  for (size_t at = index.find("    <tr>"); at != std::string::npos; at = index.find("    <tr>", at + 1)) ++rows;
  EXPECT_EQ(rows, 1u + 31u);
  EXPECT_EQ(index.find("idxmenu >"), std::string::npos);
  for (const char* page : {"names-all.htm", "misc/helppics.htm", "misc/helplotidx.htm", "misc/helpnames.htm",
                           "misc/helpcem.htm", "misc/helplot.htm", "misc/contactfile.htm"})
    EXPECT_TRUE(pf::IsFile(root + "/" + page)) << page;

  test_support::SiteCheckOptions o;
  // Every writer is in place: nothing may be missing.
  const test_support::SiteCheckResult r = test_support::CheckSite(site, o);
  ASSERT_TRUE(r.Ran()) << r.notRun;
  EXPECT_EQ(r.Faults(), "");
  EXPECT_GT(r.links, 31);  // the Lot cell of every burial and the menus
}

// Every end box of the upload (refused, incomplete, complete) comes once
// the window shows the end: the button no longer reads "Abort The Upload"
// and the build, the folder and the menus are back. After a complete
// upload the preview says where the pages went, and a new build starts its
// upload count afresh.
TEST_F(WebWindow, TheUploadsEndMessagesComeOnceTheWindowShowsItsEnd) {
  test_support::FtpServer server;
  if (!server.Running()) GTEST_SKIP() << server.Error();
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  struct Seen {
    std::string text;
    QString caption;
    bool buildOn, menusOn, browseOn;
  };
  std::vector<Seen> seen;
  const WatchedPrompts::Scope watch = WatchedPrompts::Install([&](const platform::MessageRequest& r) {
    seen.push_back({r.text, w->cmdUpload->text(), w->cmdDoLots->isEnabled(), w->menuBar->isEnabled(),
                    w->cmdBldDirUpdate->isEnabled()});
  });
  w->txtDomain->setText(QString::fromStdString(server.Host()));
  w->txtUserId->setText(QString::fromStdString(server.User()));
  const struct {
    const char* password;
    const char* message;
    const char* caption;
  } cases[] = {{"", "Password is empty - fix and try again.", "Start the upload"},
               {"wrong", "UPLOAD INCOMPLETE", "Upload files not sent"},
               {nullptr, "Upload complete - all files were sent.", "Start the upload"}};
  for (const auto& c : cases) {
    w->txtPassword->setText(QString::fromStdString(c.password ? c.password : server.Password()));
    prompts->ExpectMessage(c.message, MsgResult::OK);
    w->cmdUpload->click();
    ASSERT_TRUE(prompts->AllAnswered()) << c.message;
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(seen.back().text.find(c.message), std::string::npos) << seen.back().text;
    EXPECT_EQ(seen.back().caption.toStdString(), c.caption) << c.message;
    EXPECT_TRUE(seen.back().buildOn) << c.message;
    EXPECT_TRUE(seen.back().menusOn) << c.message;
    EXPECT_TRUE(seen.back().browseOn) << c.message;
  }
  EXPECT_EQ(w->lblStatus->text().toStdString(), "Upload status:  Operation Complete");
  EXPECT_NE(w->txtUploadProgress->toPlainText().indexOf("Web Update Time: "), -1);

  // Everything went: the preview says where the pages are.
  prompts->ExpectMessage("went to the web server", MsgResult::OK);
  w->mnuPreview->trigger();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(seen.back().text.find("has not been built"), std::string::npos) << seen.back().text;

  // A new build: nothing of it is sent yet.
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(w->txtUploadProgress->toPlainText(), "");
}

// A build cancelled at the question about staged files keeps them, and the
// progress box keeps telling the build they are of.
TEST_F(WebWindow, ACancelledBuildLeavesTheBuildProgressAsItWas) {
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  const QString built = w->txtProgress->toPlainText();
  ASSERT_NE(built.indexOf("Total files built:"), -1);
  w->chkBuildTotal->setChecked(false);
  prompts->ExpectMessage("staged files were never uploaded.", MsgResult::Cancel);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(w->txtProgress->toPlainText(), built);
  EXPECT_TRUE(w->txtProgress->isVisible());
  EXPECT_EQ(w->cmdUpload->text(), "Start the upload");
}

// Escape on the idle window asks before it shuts on files still to be
// sent; without any it closes at once.
TEST_F(WebWindow, EscapeAsksWhileBuiltFilesWaitForTheUpload) {
  QPointer<frmBldCemHtMs> w = Publish();
  ASSERT_NE(w, nullptr);
  w->activateWindow();
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  prompts->ExpectMessage("files of the last build are not uploaded yet. Close the web build window?",
                         MsgResult::No);
  QTest::keyClick(w, Qt::Key_Escape);
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(w->isVisible());
  prompts->ExpectMessage("not uploaded yet.", MsgResult::Yes);
  QTest::keyClick(w, Qt::Key_Escape);
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(!w || !w->isVisible());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Nothing staged: no question.
  for (const char* d : {"", "/pics", "/dsppics", "/lots", "/misc"})
    for (const auto& e : std::filesystem::directory_iterator(site + "/hill-cem" + d))
      if (e.is_regular_file() && e.path().filename().string()[0] != '.') std::filesystem::remove(e.path());
  w = Publish();
  ASSERT_NE(w, nullptr);
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(!w || !w->isVisible());
}

// A build of a lot range says first what it does to the lots already on
// the server; Cancel builds nothing. The notice page then names the range.
TEST_F(WebWindow, ARangeBuildSaysWhatTheOtherLotsLinkTo) {
  writers = web::AllPageWriters();
  core::StartUpValues().DevMode = 1;
  frmBldCemHtMs* w = Publish();
  ASSERT_NE(w, nullptr);
  w->txtFstLot->setText(" 101");
  w->txtLstLot->setText("102");
  prompts->ExpectMessage("makes the lot pages of the lots 101 thru 102 only", MsgResult::Cancel);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_NE(prompts->Transcript().back().text.find("also a lot whose page is on the web server already"),
            std::string::npos);
  EXPECT_FALSE(web::ReadSiteMarker(site + "/hill-cem").has_value());
  prompts->ExpectMessage("101 thru 102", MsgResult::OK);
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  std::string warn;
  ASSERT_EQ(pf::ReadAll(site + "/hill-cem/warn.htm", warn), 0);
  EXPECT_NE(warn.find("101 thru 102</big>"), std::string::npos) << warn;
  // Every lot again: no question, and the notice page names no range.
  w->txtFstLot->setText("all");
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  ASSERT_EQ(pf::ReadAll(site + "/hill-cem/warn.htm", warn), 0);
  EXPECT_EQ(warn.find("thru"), std::string::npos) << warn;
}

// The window opens with its frame at the top left corner of the work area,
// also when the window system has shown a frame before.
TEST_F(WebWindow, OpensAtTheTopLeftOfTheWorkArea) {
  for (int opening = 0; opening < 2; ++opening) {
    QPointer<frmBldCemHtMs> w = Publish();
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    const QRect area = w->screen()->availableGeometry();
    EXPECT_EQ(w->frameGeometry().topLeft(), area.topLeft()) << opening;
    w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
}  // namespace window_test
