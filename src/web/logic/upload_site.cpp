#include "web/logic/upload_site.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "platform/files.h"

namespace web {
namespace files = platform::files;
using platform::ftp::Failure;

namespace {
const std::string kCrLf = "\r\n";
// The site folder's own folders, in the order they are sent.
const char* const kSiteFolders[] = {"lots", "dsppics", "pics", "misc"};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Megabytes(std::int64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(bytes) / 1e6);
  return buf;
}

// The plain files of a folder that are staged for sending: dot files (the
// build's marker, asides) are not part of the site.
// A folder that is not there has none; one that cannot be read is an
// error (error set), never a folder with nothing left to send.
std::vector<std::string> StagedNames(const std::string& folder, int& error) {
  std::vector<std::string> names;
  if ((error = files::ListDirIfThere(folder, names))) return {};
  names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n.empty() || n[0] == '.'; }),
              names.end());
  return names;
}
// The site file a ".NAME.part" (a send cut short) stands for: NAME; ""
// when name is no such part.
std::string PartOf(const std::string& name) {
  if (name.size() > 6 && name[0] == '.' && EndsWith(name, ".part")) return name.substr(1, name.size() - 6);
  return std::string();
}

}  // namespace


bool IsSiteFileName(const std::string& kind, const std::string& name) {
  // Only a name the build could have written: a server that takes a
  // backslash or ":" as a separator would read "x\..\y.htm" as a file
  // outside the folder, and a control byte cannot go into a command.
  if (!files::IsSafeName(name) || name.find(':') != std::string::npos) return false;
  if (name[0] == '.') {
    // ".NAME.part", left by a send cut short, of a site file's NAME.
    const std::string part = PartOf(name);
    return !part.empty() && part[0] != '.' && IsSiteFileName(kind, part);
  }
  std::string n = Lower(name);
  if (kind.empty()) return EndsWith(n, ".htm") || EndsWith(n, ".jpg");
  if (kind == "lots") return n.rfind("lot-", 0) == 0 && EndsWith(n, ".htm");
  if (kind == "dsppics") return EndsWith(n, ".htm");
  if (kind == "pics") return EndsWith(n, ".jpg");
  if (kind == "misc") return EndsWith(n, ".htm") || EndsWith(n, ".jpg") || EndsWith(n, ".png");
  return false;
}

bool CleanUpMayDelete(const SiteMarker& marker, const std::string& kind, const std::string& name) {
  if (BuiltEveryLot(marker)) return true;
  // A build of a lot range wrote the pages of those lots only: the pages of
  // the others stay published, and so do the pictures, which no name ties
  // to a lot for sure.
  if (kind == "pics" || kind == "dsppics") return false;
  if (kind != "lots") return true;
  std::string page = PartOf(name);
  if (page.empty()) page = name;
  if (page.size() < 8) return false;
  BuildSettings range;
  range.firstLot = marker.firstLot;
  range.lastLot = marker.lastLot;
  return !range.firstLot.empty() && IsLotInRange(range, page.substr(4, page.size() - 8));
}

std::string CheckUploadFields(const UploadSettings& s, int& field) {
  auto blank = [](const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; };
  if (blank(s.webHome)) {
    field = 0;
    return "Host name is empty - fix and try again.";
  }
  if (blank(s.user)) {
    field = 1;
    return "user id  is empty - fix and try again.";
  }
  if (s.password.empty()) {
    field = 2;
    return "Password is empty - fix and try again.";
  }
  // A line break pasted into a box would end its command and send the rest
  // to the server as a command of its own: nothing is sent.
  if (const int unsafe = platform::ftp::UnsafeLoginField(s.webHome, s.user, s.password); unsafe >= 0) {
    const char* const names[] = {"Host", "User Id", "Password"};
    field = unsafe;
    return std::string("The ") + names[unsafe] +
           " box holds a control character (a line break or a tab) - fix and try again.";
  }
  field = -1;
  return "";
}

std::int64_t StagedFileCount(const std::string& siteFolder, std::int64_t* bytes) {
  std::int64_t count = 0, sum = 0;
  std::vector<std::string> folders{siteFolder};
  for (const char* f : kSiteFolders) folders.push_back(files::JoinPath(siteFolder, f));
  for (const auto& folder : folders) {
    int err = 0;
    const std::vector<std::string> names = StagedNames(folder, err);
    if (err) {
      if (bytes) *bytes = 0;
      return -1;
    }
    for (const auto& name : names) {
      ++count;
      if (auto st = files::StampOf(files::JoinPath(folder, name))) sum += st->size;
    }
  }
  if (bytes) *bytes = sum;
  return count;
}

SiteUpload::SiteUpload(UploadState& state, UploadSettings settings)
    : state_(state), settings_(std::move(settings)) {}

SiteUpload::~SiteUpload() = default;

void SiteUpload::Abort(bool byUser, bool closeRequested) {
  state_.UploadAbort = true;
  if (byUser) state_.UploadUserAbort = true;
  if (closeRequested) state_.UploadCloseRequested = true;
  if (session_) session_->Cancel();
}

std::string SiteUpload::ProgressText() const {
  std::string t = "----UPLOAD PROGRESS ----" + kCrLf;
  t += std::to_string(state_.UploadFilesSent) + " of " + std::to_string(siteFiles_) + "     Files Sent" + kCrLf;
  t += Megabytes(state_.UploadBytesSent) + " of " + Megabytes(siteBytes_) + " MB" + "     Sent" + kCrLf;
  t += std::to_string(state_.UploadErrorCount) + "    Non FatalErrors";
  return t;
}

void SiteUpload::ShowProgress() {
  if (onProgress) onProgress(ProgressText());
}

void SiteUpload::ShowLog() {
  if (onLog) onLog(log_.Screen());
}

void SiteUpload::CountStaged() {
  // What was sent since the build and what is still staged make the site.
  std::int64_t bytes = 0;
  std::int64_t staged = std::max<std::int64_t>(0, StagedFileCount(settings_.siteFolder, &bytes));
  siteFiles_ = state_.UploadFilesSent + staged;
  siteBytes_ = state_.UploadBytesSent + bytes;
}

UploadOutcome SiteUpload::Run() {
  UploadOutcome out;
  int field = -1;
  std::string check = CheckUploadFields(settings_, field);
  if (!check.empty()) {
    out.message = check;
    out.field = field;
    return out;
  }
  auto address = platform::ftp::ParseHostAddress(settings_.webHome);
  if (!address) {
    out.message = "Host name is not valid - fix and try again.";
    return out;
  }
  marker_ = ReadSiteMarker(settings_.siteFolder);
  if (!marker_ || !(marker_->state == "complete")) {
    // A build that stopped part way left a tree that is not the site.
    out.message = "The staged web site is not a finished build - build it again before uploading.";
    return out;
  }
  out.started = true;
  state_.UploadAbort = false;
  state_.UploadUserAbort = false;
  state_.UploadRunning = true;
  state_.UploadErrorCount = 0;
  state_.LoginFailed = false;
  state_.StorageFull = false;
  state_.ServerLost = false;
  state_.FirstFailure.clear();
  failedSends_ = 0;
  CountStaged();
  ShowProgress();

  platform::ftp::Settings s;
  s.host = address->host;
  s.user = settings_.user;
  s.password = settings_.password;
  s.passive = settings_.passive;
  s.secure = settings_.secure;
  session_ = std::make_unique<platform::ftp::Session>(s);
  session_->SetYield([this] {
    if (yield) yield();
  });
  commands_ = std::make_unique<FtpCommands>(*session_, state_, log_);
  commands_->onError = [this] { ShowProgress(); };
  commands_->onStatus = [this](const std::string& text) {
    ShowLog();
    if (onStatus) onStatus(text);
  };
  commands_->wait = [this](double seconds) {
    if (wait) return wait(seconds) && !state_.UploadAbort;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (state_.UploadAbort) return false;
      if (yield) yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return !state_.UploadAbort;
  };

  RunUpload();
  commands_->Run({FtpOp::Quit, "", ""});
  log_.Close();
  ShowLog();

  out.complete = !state_.UploadAbort && failedSends_ == 0 && StagedFileCount(settings_.siteFolder) == 0;
  if (out.complete) {
    out.newLastUpdate = marker_->start;
    if (onProgress) onProgress(ProgressText() + kCrLf + "Web Update Time: " + out.newLastUpdate);
    out.message = "Upload complete - all files were sent.";
  } else {
    ShowProgress();
    out.message = EndMessage(state_.UploadUserAbort, state_.FirstFailure, StagedFileCount(settings_.siteFolder));
  }
  state_.UploadRunning = false;
  state_.UploadAbort = false;
  state_.UploadUserAbort = false;
  session_.reset();
  return out;
}

void SiteUpload::RunUpload() {
  ++state_.UploadsSinceBuild;
  log_.Start(settings_.logPath);
  log_.StartLine("Log Start Time:  " + LogTime());
  ShowLog();
  // The clean-up follows the box at upload time, and only after a total
  // build that had no errors: a smaller tree would delete pages that the
  // server still needs.
  cleanUp_ = false;
  if (state_.UploadsSinceBuild == 1 && settings_.buildTotalBox) {
    if ((marker_->kind == "total") && marker_->errors == 0) {
      cleanUp_ = true;
    } else if (message) {
      message((marker_->kind == "total") ? "The last build ended with errors - no remote files will be deleted."
                             : "The last build was not a total build - no remote files will be deleted.");
    }
  }
  if (!ConnectUploadHost()) return;
  if (!EnterRemoteFolder(settings_.siteFolder, settings_.siteName, "")) {
    state_.UploadAbort = true;
    return;
  }
  SendFolder(settings_.siteFolder, "");
  for (const char* f : kSiteFolders) SendFolder(files::JoinPath(settings_.siteFolder, f), f);
  // Connected and in the site folder: the log ends with its end line however
  // the sends ended.
  log_.Write("Log End Time:  " + LogTime(), true);
  ShowLog();
}

bool SiteUpload::ConnectUploadHost() {
  auto address = platform::ftp::ParseHostAddress(settings_.webHome);
  // A refused login is named by the end message, as any first failure.
  commands_->ListRemoteFolder();
  if (state_.UploadAbort) return false;
  for (size_t i = 0; i < address->folders.size() && i < 5 && !state_.UploadAbort; ++i) {
    const std::string& folder = address->folders[i];
    if (folder.empty()) break;
    if (!commands_->RemoteFolderListed(folder)) {
      if (message) message(folder + " subdirectory does not exist." + kCrLf + "Upload terminating.");
      state_.UploadAbort = true;
      return false;
    }
    commands_->Run({FtpOp::Cd, folder, ""});
    if (state_.UploadAbort) return false;
    commands_->ListRemoteFolder();
  }
  return !state_.UploadAbort;
}

bool SiteUpload::EnterRemoteFolder(const std::string& localFolder, const std::string& name, const std::string& kind) {
  if (!commands_->RemoteFolderListed(name)) {
    commands_->RunWithRetry({FtpOp::MkDir, name, ""});
    if (state_.UploadAbort) return false;
  }
  commands_->Run({FtpOp::Cd, name, ""});
  if (state_.UploadAbort) return false;
  commands_->ListRemoteFolder();
  if (state_.UploadAbort) return false;
  std::string dir = state_.RemoteWorkDir;
  size_t slash = dir.rfind('/');
  if (slash == std::string::npos) {
    if (message) message("Bad Web remote directory");
  } else {
    dir = dir.substr(slash + 1);
  }
  if (dir != name) {
    if (message) message("We are not in the right directory - Upload terminating.");
    state_.UploadAbort = true;
    return false;
  }
  if (!cleanUp_) return true;
  // The clean-up deletes what the server holds and the build did not
  // stage: without the local listing nothing could be told apart.
  std::vector<std::string> local;
  if (const int err = files::ListDir(localFolder, local)) {
    if (message)
      message("The folder " + localFolder + " could not be listed: " + files::ErrorText(err) + kCrLf +
              "No remote file was deleted. Upload terminating.");
    state_.UploadAbort = true;
    return false;
  }
  std::set<std::string> staged(local.begin(), local.end());
  std::vector<std::string> remote = state_.RemoteList;
  for (const auto& entry : remote) {
    if (state_.UploadAbort) return false;
    if (entry.empty() || entry.back() == '/' || !IsSiteFileName(kind, entry)) continue;
    if (staged.count(entry)) continue;
    if (!CleanUpMayDelete(*marker_, kind, entry)) continue;
    commands_->RunWithRetry({FtpOp::Delete, entry, ""});
  }
  return !state_.UploadAbort;
}

void SiteUpload::SendFolder(const std::string& localFolder, const std::string& kind) {
  if (state_.UploadAbort) return;
  // A folder the build did not make has nothing to send.
  if (!kind.empty() && !files::IsDirectory(localFolder)) return;
  if (!kind.empty() && !EnterRemoteFolder(localFolder, kind, kind)) return;
  int listErr = 0;
  const std::vector<std::string> names = StagedNames(localFolder, listErr);
  if (listErr) {
    if (message)
      message("The folder " + localFolder + " could not be listed: " + files::ErrorText(listErr) + kCrLf +
              "Upload terminating.");
    state_.UploadAbort = true;
    return;
  }
  for (const auto& name : names) {
    if (state_.UploadAbort) break;
    std::string path = files::JoinPath(localFolder, name);
    auto stamp = files::StampOf(path);
    auto r = commands_->RunWithRetry({FtpOp::Send, name, path});
    if (r.ok) {
      // Sent means every byte went: only now does the staged copy go.
      files::DeleteFile(path);
      ++state_.UploadFilesSent;
      state_.UploadBytesSent += stamp ? stamp->size : r.bytes;
    } else if (r.failure != Failure::Aborted) {
      ++failedSends_;
    }
    ShowProgress();
  }
  if (!kind.empty()) commands_->Run({FtpOp::CdUp, "", ""});
  if (!state_.UploadAbort) commands_->ListRemoteFolder();
}

std::string EndMessage(bool userAbort, const std::string& firstFailure, std::int64_t notSent) {
  std::string m = userAbort ? "   ------- UPLOAD ABORTED ----" : "   ------- UPLOAD INCOMPLETE ----";
  if (!firstFailure.empty()) m += kCrLf + "First failure: " + firstFailure;
  // -1: a staged folder could not be listed, so no count can be given.
  if (notSent < 0) m += kCrLf + "The staged files could not be counted: a folder of the site could not be listed.";
  else m += kCrLf + std::to_string(notSent) + (notSent == 1 ? " file was not sent." : " files were not sent.");
  return m + kCrLf + "See Upload Progress box for details." + kCrLf + "To send files not uploaded hit the" + kCrLf +
         "upload files not sent button.";
}

std::string UploadCaptionAtOpen(const std::string& siteFolder) {
  auto marker = ReadSiteMarker(siteFolder);
  if (marker && (marker->state == "complete") && StagedFileCount(siteFolder) > 0) return "Upload files not sent";
  return "";
}

}  // namespace web
