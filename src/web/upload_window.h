#pragma once
// The site upload as the web build window's upload button runs it: the
// upload with its progress box, on-screen log and status line, its
// messages in boxes, and WebLastUpdate stored after a complete upload.
// The window itself sets its captions and disables its menus around it.
#include <string>

#include "web/logic/upload_site.h"

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace web {

struct UploadViews {
  QPlainTextEdit* progress = nullptr;  // txtUploadProgress
  QPlainTextEdit* log = nullptr;       // txtLog
  QLabel* status = nullptr;            // lblStatus
  QLabel* remoteDir = nullptr;         // lblWorkingDir: the last PWD answer
};

// The settings of an upload from the window's boxes and the open database:
// the site folder and its remote name, the log in the work folder, FTPS as
// the database's option says.
UploadSettings SiteUploadSettings(const std::string& webHome, const std::string& user, const std::string& password,
                                  bool passive, bool buildTotalBox, const std::string& siteFolder,
                                  const std::string& siteName);

// Runs one upload; its end message (out.message) is the window's to show
// once its buttons tell the upload's end. state lives with the window
// (UploadsSinceBuild, the counts since the build); after the call the
// window closes itself when state.UploadCloseRequested is set.
UploadOutcome RunSiteUpload(UploadState& state, const UploadSettings& settings, const UploadViews& views);
// The running upload, for the Abort button (byUser) and the window's close
// box (closeRequested); nothing when none runs.
void AbortSiteUpload(bool byUser, bool closeRequested);
bool SiteUploadRunning();

// The log file in a read-only text window ("Review Log File",
// "View Web Upload Log").
void ShowFtpLogFile(QWidget* parent, const std::string& path);
std::string UploadLogPath();  // WorkDir + "/WebUploadLog.txt"

}  // namespace web
