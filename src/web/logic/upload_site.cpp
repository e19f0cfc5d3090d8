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

// The staged plain files of the site folder and its four folders, by their
// path under the site folder ("lots/lot-7.htm"), with their sizes. 0, or
// the error of a folder that could not be listed; a link anywhere in the
// tree is an error too (link names it): the upload sends and deletes only
// what the build staged in folders it made, never what a link reaches.
// links (when given): a link is no error but listed there, neither counted
// nor looked into: what the end of an upload says of a link that appeared
// in the stage while it ran.
int StagedTree(const std::string& siteFolder, BuiltFiles& staged, std::string* link = nullptr,
               std::vector<std::string>* links = nullptr) {
  staged.clear();
  std::vector<std::string> kinds{""};
  for (const char* f : kSiteFolders) kinds.push_back(f);
  auto linkAt = [link](const std::string& path) {
    if (!files::IsLinkAt(path)) return false;
    if (link) *link = path;
    return true;
  };
  for (const auto& kind : kinds) {
    const std::string folder = kind.empty() ? siteFolder : files::JoinPath(siteFolder, kind);
    if (links && linkAt(folder)) {
      links->push_back(folder);
      continue;
    }
    std::vector<std::string> entries;
    int error = linkAt(folder) ? files::kPathFileAccess : files::ListDirIfThere(folder, entries, "*", true);
    // The marker and the build's list are written and read by the upload too.
    if (kind.empty()) entries.insert(entries.end(), {kSiteMarkerName, kBuiltFilesName});
    std::set<std::string> linked;
    for (size_t i = 0; i < entries.size() && !error; ++i)
      if (linkAt(files::JoinPath(folder, entries[i]))) {
        if (!links) error = files::kPathFileAccess;
        else {
          links->push_back(files::JoinPath(folder, entries[i]));
          linked.insert(entries[i]);
        }
      }
    std::vector<std::string> names;
    if (!error) names = StagedNames(folder, error);
    if (error) {
      staged.clear();
      return error;
    }
    for (const auto& name : names) {
      if (linked.count(name)) continue;
      auto st = files::StampOf(files::JoinPath(folder, name));
      staged[kind.empty() ? name : kind + "/" + name] = st ? st->size : 0;
    }
  }
  return 0;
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
  BuiltFiles staged;
  if (bytes) *bytes = 0;
  if (StagedTree(siteFolder, staged)) return -1;
  if (bytes)
    for (const auto& [name, size] : staged) *bytes += size;
  return std::int64_t(staged.size());
}

std::string UploadDestination(const UploadSettings& s) {
  const std::optional<platform::ftp::HostAddress> address = platform::ftp::ParseHostAddress(s.webHome);
  if (!address) return "";
  std::string host = Lower(address->host);
  const size_t bracket = host.rfind(']'), colon = host.rfind(':');
  if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)) host += ":21";
  std::string place = s.user + "@" + host;
  // The folders the upload enters, as it enters them.
  for (size_t i = 0; i < address->folders.size() && i < 5 && !address->folders[i].empty(); ++i)
    place += "/" + address->folders[i];
  return place + "/" + s.siteName;
}

std::string ResendElsewhereText(const std::string& sentTo, const std::string& destination, std::int64_t gone) {
  const std::string files = std::to_string(gone) + (gone == 1 ? " file" : " files");
  const std::string where = sentTo.empty() ? files + (gone == 1 ? " of this build is" : " of this build are") +
                                                 " no longer staged, and no upload recorded where they went"
                            : gone < 0     ? "Files of this build were sent to " + sentTo
                                           : "The " + files + " of this build sent so far went to " + sentTo;
  return where + "; this upload goes to " + destination + "." + kCrLf +
         "Only the rest is still staged: build the site again to send all of it there. Nothing was sent.";
}

std::string StagedLinkText(const std::string& siteFolder) {
  BuiltFiles staged;
  std::string link;
  if (StagedTree(siteFolder, staged, &link) == 0 || link.empty()) return "";
  return "The staged web site holds a link: " + link + "\r\n" +
         "The upload sends only files the build staged in its own folders: remove the link and build again. "
         "Nothing was sent.";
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
  BuiltFiles staged;
  (void)StagedTree(settings_.siteFolder, staged);
  std::int64_t bytes = 0;
  for (const auto& [name, size] : staged) bytes += size;
  if (built_) {
    // The build's own list tells what the site is, whatever windows or
    // runs of the program lie between: what of it is no longer staged went.
    std::int64_t sent = 0, sentBytes = 0, extra = 0, extraBytes = 0;
    for (const auto& [name, size] : *built_)
      if (!staged.count(name)) {
        ++sent;
        sentBytes += size;
      }
    for (const auto& [name, size] : staged)
      if (!built_->count(name)) {
        ++extra;
        extraBytes += size;
      }
    state_.UploadFilesSent = sent;
    state_.UploadBytesSent = sentBytes;
    siteFiles_ = std::int64_t(built_->size()) + extra;
    std::int64_t all = 0;
    for (const auto& [name, size] : *built_) all += size;
    siteBytes_ = all + extraBytes;
    return;
  }
  // What was sent since the build and what is still staged make the site.
  siteFiles_ = state_.UploadFilesSent + std::int64_t(staged.size());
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
  if (std::string link = StagedLinkText(settings_.siteFolder); !link.empty()) {
    out.message = link;
    return out;
  }
  built_ = ReadBuiltFiles(settings_.siteFolder, *marker_, &builtState_);
  // The staged site holds only what no upload has sent: what left it went
  // where the marker says, and an upload elsewhere would send the rest
  // alone. Told before anything is sent.
  destination_ = UploadDestination(settings_);
  {
    BuiltFiles staged;
    if (const int err = StagedTree(settings_.siteFolder, staged)) {
      // What is still staged cannot be told from what went.
      out.message = "The staged web site " + settings_.siteFolder + " could not be listed: error " +
                    std::to_string(err) + " - " + files::ErrorText(err) + kCrLf + "Nothing was sent.";
      return out;
    }
    std::int64_t gone = 0;
    if (built_) {
      for (const auto& [name, size] : *built_) gone += staged.count(name) ? 0 : 1;
    } else if (!marker_->sentTo.empty()) {
      // Without the build's list only the record of a send tells, not how
      // many went.
      gone = -1;
    }
    if (gone != 0 && marker_->sentTo != destination_) {
      out.message = ResendElsewhereText(marker_->sentTo, destination_, gone);
      return out;
    }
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
  s.stallTimeoutMs = settings_.stallTimeoutMs;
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

  // Every file went: a clean-up that followed does not change that.
  out.complete = allSent_;
  if (out.complete) {
    out.newLastUpdate = marker_->start;
    if (onProgress) onProgress(ProgressText() + kCrLf + "Web Update Time: " + out.newLastUpdate);
    out.message = "Upload complete - all files were sent.";
  } else {
    ShowProgress();
    // The status line ends on the upload, not on the quit that followed it,
    // which completes even when nothing was sent.
    const std::string status = "Upload status:  " + std::string(state_.UploadUserAbort ? "Aborted" : "Upload not complete");
    if (onStatus) onStatus(state_.Status = status);
    // The files still staged, a link among them named rather than counted:
    // a link found in the stage is no reason the files cannot be counted.
    BuiltFiles staged;
    std::vector<std::string> links;
    const std::int64_t notSent = StagedTree(settings_.siteFolder, staged, nullptr, &links) == 0
                                     ? std::int64_t(staged.size())
                                     : -1;
    out.message = EndMessage(state_.UploadUserAbort, state_.FirstFailure, notSent, links);
  }
  state_.UploadRunning = false;
  state_.UploadAbort = false;
  state_.UploadUserAbort = false;
  session_.reset();
  return out;
}

void SiteUpload::RunUpload() {
  ++state_.UploadsSinceBuild;
  allSent_ = false;
  keptAfterSend_.clear();
  sentNow_.clear();
  bool logIsLink = false;
  if (const int err = log_.Start(settings_.logPath, &logIsLink); err != 0 && message)
    message(LogNotWrittenText(settings_.logPath, err, logIsLink));
  log_.StartLine("Log Start Time:  " + LogTime());
  ShowLog();
  // The clean-up follows the box at upload time, and only after a total
  // build that had no errors and kept the list of what it wrote: a smaller
  // tree would delete pages that the server still needs. The marker tells
  // whether an upload took it already; the window's count only whether to
  // say why there is none.
  cleanUp_ = false;
  if (settings_.buildTotalBox && !marker_->cleanedUp) {
    const bool total = marker_->kind == "total";
    if (total && marker_->errors == 0 && built_) {
      cleanUp_ = true;
    } else if (state_.UploadsSinceBuild == 1 && message) {
      const std::string list = files::JoinPath(settings_.siteFolder, kBuiltFilesName);
      message(!total                 ? "The last build was not a total build - no remote files will be deleted."
              : marker_->errors != 0 ? "The last build ended with errors - no remote files will be deleted."
              : builtState_ == BuiltFilesState::Changed
                  ? "The list of the files the last build wrote (" + list +
                        ") is not the one the build wrote: it was changed or damaged - no remote files will be "
                        "deleted."
              : builtState_ == BuiltFilesState::Unread
                  ? "The list of the files the last build wrote (" + list +
                        ") could not be read - no remote files will be deleted."
                  : "The last build kept no list of the files it wrote - no remote files will be deleted.");
    }
  }
  if (!ConnectUploadHost()) return;
  if (!EnterRemoteFolder(settings_.siteName)) {
    state_.UploadAbort = true;
    return;
  }
  if (!RecordDestination()) return;
  SendFolder(settings_.siteFolder, "");
  for (const char* f : kSiteFolders) SendFolder(files::JoinPath(settings_.siteFolder, f), f);
  // Every file of the build is on the server (a listing that failed after
  // the last send does not change that).
  allSent_ = failedSends_ == 0 && StagedFileCount(settings_.siteFolder) == std::int64_t(keptAfterSend_.size());
  if (!keptAfterSend_.empty() && message)
    message(keptAfterSend_.size() == 1
                ? "1 file was sent but could not be removed from the staged site (" + firstKeptError_ +
                      "): the next upload sends it again."
                : std::to_string(keptAfterSend_.size()) +
                      " files were sent but could not be removed from the staged site (the first: " + firstKeptError_ +
                      "): the next upload sends them again.");
  // Stale pages go only once the whole new site is on the server.
  if (cleanUp_ && allSent_) CleanUpRemote();
  // Connected and in the site folder: the log ends with its end line however
  // the sends ended.
  log_.Write("Log End Time:  " + LogTime(), true);
  ShowLog();
}

bool SiteUpload::RecordDestination() {
  if (marker_->sentTo == destination_) return true;
  // Before the first send: a file that leaves the stage has a record of
  // where it went, in whatever window or run of the program follows.
  SiteMarker sending = *marker_;
  sending.sentTo = destination_;
  if (const int err = WriteSiteMarker(settings_.siteFolder, sending)) {
    if (message)
      message("The file " + files::JoinPath(settings_.siteFolder, kSiteMarkerName) + " could not be written: error " +
              std::to_string(err) + " - " + files::ErrorText(err) + kCrLf +
              "It records where the files are sent: nothing was sent.");
    state_.UploadAbort = true;
    return false;
  }
  marker_ = sending;
  return true;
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

bool SiteUpload::EnterRemoteFolder(const std::string& name) {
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
  return true;
}

void SiteUpload::CleanUpRemote() {
  // Every folder of the remote site is listed before anything goes: a
  // listing that fails anywhere deletes nothing anywhere.
  struct Listed {
    std::string kind;
    std::vector<std::string> entries;
  };
  std::vector<Listed> listed;
  auto unlisted = [this](const std::string& where) {
    if (message)
      message("The remote folder " + where + " could not be listed: no remote file was deleted." + kCrLf +
              "Every file of the build was sent.");
  };
  if (!commands_->ListRemoteFolder()) return unlisted(settings_.siteName);
  listed.push_back({"", state_.RemoteList});
  const std::vector<std::string> top = state_.RemoteList;
  for (const char* kind : kSiteFolders) {
    if (std::find(top.begin(), top.end(), std::string(kind) + "/") == top.end()) continue;
    if (!commands_->Run({FtpOp::Cd, kind, ""}).ok) return unlisted(settings_.siteName + "/" + kind);
    const bool ok = commands_->ListRemoteFolder();
    const std::vector<std::string> entries = state_.RemoteList;
    commands_->Run({FtpOp::CdUp, "", ""});
    if (!ok) return unlisted(settings_.siteName + "/" + kind);
    listed.push_back({kind, entries});
  }
  // What goes: a site file that the build did not write (its own list, not
  // what is staged now: every file sent has left the stage) and that is
  // not staged to go either.
  BuiltFiles staged;
  (void)StagedTree(settings_.siteFolder, staged);
  std::vector<std::pair<std::string, std::vector<std::string>>> doomed;
  size_t total = 0;
  for (const Listed& folder : listed) {
    std::vector<std::string> names;
    for (const auto& entry : folder.entries) {
      if (entry.empty() || entry.back() == '/' || !IsSiteFileName(folder.kind, entry)) continue;
      const std::string path = folder.kind.empty() ? entry : folder.kind + "/" + entry;
      if (built_->count(path) || staged.count(path) || sentNow_.count(path)) continue;
      if (!CleanUpMayDelete(*marker_, folder.kind, entry)) continue;
      names.push_back(entry);
    }
    total += names.size();
    if (!names.empty()) doomed.push_back({folder.kind, std::move(names)});
  }
  // Taken once for this build: recorded before the first delete, so no
  // later upload, in this window or after a restart, takes it again.
  SiteMarker taken = *marker_;
  taken.cleanedUp = true;
  if (const int err = WriteSiteMarker(settings_.siteFolder, taken)) {
    if (message)
      message("The file " + files::JoinPath(settings_.siteFolder, kSiteMarkerName) +
              " could not be written: error " + std::to_string(err) + " - " + files::ErrorText(err) + kCrLf +
              "No remote file was deleted. Every file of the build was sent.");
    return;
  }
  marker_ = taken;
  size_t deleted = 0;
  // A delete cut short by an abort may have been done by the server all the
  // same: the folder is asked, and only what the answer shows is counted.
  std::string cutShort;
  std::int64_t quietMs = 0;
  for (const auto& [kind, names] : doomed) {
    if (state_.UploadAbort) break;
    if (!kind.empty() && !commands_->Run({FtpOp::Cd, kind, ""}).ok) continue;
    for (const auto& name : names) {
      if (state_.UploadAbort) break;
      const platform::ftp::Result r = commands_->RunWithRetry({FtpOp::Delete, name, ""});
      if (r.ok) {
        ++deleted;
      } else if (r.failure == Failure::Aborted) {
        cutShort = name;
        quietMs = r.quietMs;
        break;
      }
    }
    // After an abort the session stays in the folder: the one asked about.
    if (!kind.empty() && cutShort.empty()) commands_->Run({FtpOp::CdUp, "", ""});
    if (!cutShort.empty()) break;
  }
  bool cutShortKnown = cutShort.empty();
  if (!cutShort.empty()) {
    if (const std::optional<bool> gone = AskDeleted(cutShort, quietMs)) {
      cutShortKnown = true;
      if (*gone) ++deleted;
    }
  }
  if ((deleted < total || !cutShortKnown) && message) {
    std::string said = "The clean-up deleted " + std::to_string(deleted) + " of the " + std::to_string(total) +
                       " remote files the build did not write";
    if (!cutShortKnown)
      said += "; whether " + cutShort + " was deleted too is not known (the upload was aborted while the server "
              "deleted it, and did not answer when asked)";
    message(said + "; the others are still on the server (see the upload log)." + kCrLf +
            "Every file of the build was sent.");
  }
}

std::optional<bool> SiteUpload::AskDeleted(const std::string& name, std::int64_t quietMs) {
  // Only a server still answering at the abort is asked, and for a second
  // at most: the user asked to stop, not to wait.
  constexpr std::int64_t kAnsweringMs = 1000;
  if (quietMs >= kAnsweringMs) return std::nullopt;
  std::vector<std::string> names;
  log_.Write("(Command: dir)  ", false);
  const platform::ftp::Result r = session_->List(names, long(kAnsweringMs));
  if (!r.ok) {
    log_.Write("     (" + std::string(r.failure == Failure::Aborted ? "Aborted" : r.info.Text()) + ")  (" +
                   LogDateTime() + ")    ----ERROR-----   ",
               true);
    return std::nullopt;
  }
  log_.Write("     Operation Complete  (" + LogDateTime() + ")", true);
  ShowLog();
  return std::find(names.begin(), names.end(), name) == names.end();
}

void SiteUpload::SendFolder(const std::string& localFolder, const std::string& kind) {
  if (state_.UploadAbort) return;
  // A folder the build did not make has nothing to send.
  if (!kind.empty() && !files::IsDirectory(localFolder)) return;
  if (!kind.empty() && !EnterRemoteFolder(kind)) return;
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
    // Never a link: its target is no file the build staged, to send or
    // delete. It stays, and the end of the upload names it.
    if (files::IsLinkAt(path)) {
      ++failedSends_;
      continue;
    }
    // Sent by this upload: whatever the build's list says, the clean-up
    // that follows never deletes it.
    sentNow_.insert(kind.empty() ? name : kind + "/" + name);
    auto stamp = files::StampOf(path);
    auto r = commands_->RunWithRetry({FtpOp::Send, name, path});
    if (r.ok) {
      // Sent means every byte went: only now does the staged copy go. One
      // that will not go stays staged and goes again with the next upload.
      if (const int err = files::DeleteFile(path)) {
        if (keptAfterSend_.empty()) firstKeptError_ = path + " - " + files::ErrorText(err);
        keptAfterSend_.push_back(path);
      }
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

std::string EndMessage(bool userAbort, const std::string& firstFailure, std::int64_t notSent,
                       const std::vector<std::string>& links) {
  std::string m = userAbort ? "   ------- UPLOAD ABORTED ----" : "   ------- UPLOAD INCOMPLETE ----";
  if (!firstFailure.empty()) m += kCrLf + "First failure: " + firstFailure;
  for (const std::string& link : links)
    m += kCrLf + "Not sent: " + link + " is a link, not a file the build staged; it stays where it is.";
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
