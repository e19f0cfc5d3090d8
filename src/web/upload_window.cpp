/*
 * Runs one site upload with the build window's widgets as its outputs and saves the last-update
 * mark when the upload completes. RunSiteUpload wires the upload's callbacks: yield processes
 * events, messages go to boxes, and progress, log and status update their views. g_running holds
 * the upload during Run, so AbortSiteUpload and SiteUploadRunning can reach it and a second call
 * returns at once.
 */
#include "web/upload_window.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "core/options.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace web {
namespace {
// Points at the SiteUpload on RunSiteUpload's stack and is non-null only while its Run is in
// progress.
SiteUpload* g_running = nullptr;

void Show(QPlainTextEdit* box, const std::string& text) {
  if (!box) return;
  box->setVisible(true);
  box->setPlainText(platform::DisplayLines(text));
  // Scrolling to the maximum keeps the latest line in view.
  box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}
}  // namespace

std::string UploadLogPath() {
  return platform::files::JoinPath(core::StartUpValues().WorkDir, "WebUploadLog.txt");
}

UploadSettings SiteUploadSettings(const std::string& webHome, const std::string& user, const std::string& password,
                                  bool passive, bool buildTotalBox, const std::string& siteFolder,
                                  const std::string& siteName) {
  UploadSettings s;
  s.webHome = webHome;
  s.user = user;
  s.password = password;
  s.passive = passive;
  // FTPS is used only when the database option "WebFtps" is exactly "1".
  s.secure = core::GetConfigValue("WebFtps") == "1";
  s.buildTotalBox = buildTotalBox;
  s.siteFolder = siteFolder;
  s.siteName = siteName;
  s.logPath = UploadLogPath();
  return s;
}

UploadOutcome RunSiteUpload(UploadState& state, const UploadSettings& settings, const UploadViews& views) {
  // Events are processed during an upload, so a second click can reach this; it gets a default
  // outcome and the running upload goes on.
  if (g_running) return {};
  SiteUpload upload(state, settings);
  upload.yield = [] { platform::DoEvents(); };
  upload.message = [](const std::string& text) {
    platform::MsgBox(text, platform::MsgButtons::OK, "FTP", 0, platform::MsgIcon::Exclamation);
  };
  // Where the pages go: the server's answer to the upload's last PWD, kept
  // in the state by each listing of a remote folder.
  auto showRemoteDir = [&views, &state] {
    if (views.remoteDir && !state.RemoteWorkDir.empty())
      views.remoteDir->setText(platform::FromCp1252(state.RemoteWorkDir));
  };
  upload.onProgress = [&views, showRemoteDir](const std::string& text) {
    Show(views.progress, text);
    showRemoteDir();
  };
  upload.onLog = [&views](const std::string& text) { Show(views.log, text); };
  upload.onStatus = [&views, showRemoteDir](const std::string& text) {
    if (views.status) views.status->setText(platform::FromCp1252(text));
    showRemoteDir();
  };
  g_running = &upload;
  UploadOutcome out = upload.Run();
  // Cleared as soon as Run returns, so AbortSiteUpload never reaches the upload once it leaves
  // scope.
  g_running = nullptr;
  // Shown once more after Run, for a PWD answer that came after the last progress or status call.
  showRemoteDir();
  if (out.complete) {
    // The build's start, not the upload's end: an edit made while the
    // build or the upload ran is still newer than the mark.
    core::SetConfigValue("WebLastUpdate", out.newLastUpdate);
    core::Options().WebLastUpdate = out.newLastUpdate;
  }
  return out;
}

void AbortSiteUpload(bool byUser, bool closeRequested) {
  if (g_running) g_running->Abort(byUser, closeRequested);
}

bool SiteUploadRunning() { return g_running != nullptr; }

}  // namespace web
