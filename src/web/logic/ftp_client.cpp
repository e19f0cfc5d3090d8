#include "web/logic/ftp_client.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/recordfile.h"

namespace web {
namespace files = platform::files;
using platform::ftp::Result;

namespace {
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

namespace records = platform::records;
constexpr const char* kReceivingKind = "ftp-receiving";
constexpr int kReceivingVersion = 1;
// A record of a few paths: anything larger is none this program wrote.
constexpr std::size_t kReceivingMaxBytes = 64 * 1024;

// The record naming the files receives were writing, each path encoded
// so that any name fits its line.
int WriteReceivingRecord(const std::string& recordPath, const std::vector<std::string>& paths) {
  records::Record r;
  r.kind = kReceivingKind;
  r.version = kReceivingVersion;
  for (const std::string& p : paths) r.lines.push_back(records::Encode(p));
  return records::Write(recordPath, r);
}

// The paths the record names; false when it cannot be read or is none the
// program wrote whole (it then stays for the next start). An earlier
// version's record of plain lines is still read.
bool ReadReceivingRecord(const std::string& recordPath, std::vector<std::string>& paths) {
  paths.clear();
  std::string bytes;
  if (records::ReadBytes(recordPath, kReceivingMaxBytes, bytes) != records::RecordProblem::None) return false;
  if (!records::HasHead(bytes, kReceivingKind)) return files::ReadLines(recordPath, paths) == 0;
  records::Record r;
  if (records::Parse(bytes, kReceivingKind, kReceivingVersion, r) != records::RecordProblem::None) return false;
  for (const std::string& line : r.lines) {
    std::string path;
    if (!records::Decode(line, path)) return false;
    paths.push_back(std::move(path));
  }
  return true;
}
}  // namespace

std::vector<std::string> RemoveUnfinishedReceives(const std::string& recordPath) {
  std::vector<std::string> lines;
  if (recordPath.empty() || !files::StampOf(recordPath) || !ReadReceivingRecord(recordPath, lines)) return {};
  std::vector<std::string> removed, kept;
  for (const std::string& path : lines) {
    if (path.empty()) continue;
    // A folder not there now (a disk not mounted) is looked in next time.
    if (!files::IsDirectory(files::ParentDir(path))) kept.push_back(path);
    else if (files::RemoveStaleAsides(path) > 0) removed.push_back(path);
  }
  if (kept.empty()) (void)files::DeleteFile(recordPath);
  else (void)WriteReceivingRecord(recordPath, kept);
  return removed;
}

std::string UnfinishedReceiveText(const std::vector<std::string>& received) {
  std::string names;
  for (const std::string& f : received) names += (names.empty() ? "" : ", ") + f;
  return "The last receive of " + names +
         " did not finish; the file stayed as it was, and what the receive left behind was removed.";
}

FtpClient::FtpClient() = default;
FtpClient::~FtpClient() = default;

void FtpClient::Changed() {
  if (onChange) onChange();
}

bool FtpClient::Command(const std::string& text, const std::function<Result()>& run) {
  // A cancelled click runs nothing more: the rest of its files stay unsent.
  if (cancelled_) return false;
  log_.Write("(Command: " + text + ")  ", false);
  const std::string requesting = "Requesting ...";
  status_ = requesting;
  Changed();
  Result r = run();
  if (r.ok && !r.note.empty() && text == "quit") {
    // No QUIT reached a server, or its answer never came: said as it was.
    status_ = "Disconnected: " + r.note;
    log_.Write("(" + r.note + ")", true);
  } else if (r.ok) {
    status_ = "Operation Complete";
    log_.Write("Operation Complete", true);
    // A step worth knowing: a send that went under the file's own name, as
    // the server refuses names beginning with ".".
    if (!r.note.empty()) {
      log_.Write("     (" + r.note + ")", true);
      status_ += " - " + r.note;
    }
  } else {
    if (r.failure == platform::ftp::Failure::Aborted) cancelled_ = true;
    status_ = r.failure == platform::ftp::Failure::Aborted ? "Aborted" : r.info.Text();
    log_.Write("(" + status_ + ")----ERROR-----   ", true);
    // What became of a cancelled send's part on the server, in the log and
    // on the status line.
    if (!r.note.empty()) {
      log_.Write("     (" + r.note + ")", true);
      status_ += " - " + r.note;
    }
  }
  // The states, each a line of its own under the command's line.
  if (logAll) {
    log_.ScreenLine("      State: " + requesting);
    log_.ScreenLine("      State: " + status_);
  }
  log_.Flush();
  Changed();
  return r.ok;
}

bool FtpClient::Connect(const std::string& host, const std::string& user, const std::string& password, bool secure,
                        const std::string& logPath) {
  Disconnect();
  cancelled_ = false;
  bool isLink = false;
  if (const int err = log_.Start(logPath, &isLink); err != 0 && warn) warn(LogNotWrittenText(logPath, err, isLink));
  log_.StartLine("Log Start Time:  " + LogDateTime());
  // A line break pasted into a box would end USER or PASS and send the
  // rest as a command of its own: nothing is sent.
  if (const int field = platform::ftp::UnsafeLoginField(host, user, password); field >= 0) {
    const char* const boxes[] = {"Remote Host", "User Id", "Password"};
    const std::string box = boxes[field];
    log_.Write("(refused before connecting: the " + box + " box holds a control character)", true);
    if (warn) warn("The " + box + " box holds a control character (a line break or a tab) - fix it and connect again.");
    return false;
  }
  auto address = platform::ftp::ParseHostAddress(host);
  if (!address) {
    if (warn) warn("Remote Host is not a valid host name.");
    return false;
  }
  platform::ftp::Settings s;
  s.host = address->host;
  s.user = user;
  s.password = password;
  s.secure = secure;
  s.stallTimeoutMs = stallTimeoutMs;
  session_ = std::make_unique<platform::ftp::Session>(s);
  session_->SetYield([this] {
    if (yield) yield();
  });
  std::vector<std::string> folders;
  for (const auto& f : address->folders)
    if (!f.empty()) folders.push_back(f);
  session_->SetFolder(folders);
  connected_ = ListRemote();
  return connected_;
}

void FtpClient::Disconnect() {
  if (!session_) return;
  cancelled_ = false;
  Command("quit", [this] { return session_->Quit(); });
  log_.Write("Log End Time:  " + LogTime() + "  " + LogDateTime().substr(9), true);
  log_.Close();
  session_.reset();
  connected_ = false;
  remote_.clear();
  remoteDir_.clear();
}

void FtpClient::Cancel() {
  if (!session_ || !session_->Running()) return;
  cancelled_ = true;
  session_->Cancel();
}

bool FtpClient::ListRemote() {
  // After a cancel the list shown stays as it was: the user asked to stop.
  if (!session_ || cancelled_) return false;
  remote_.clear();
  std::vector<std::string> names;
  if (!Command("dir", [&] { return session_->List(names); })) return false;
  remote_ = names;
  std::string pwd;
  if (!Command("pwd", [&] { return session_->Pwd(pwd); })) return false;
  remoteDir_ = pwd;
  return true;
}

bool FtpClient::MkDir(const std::string& name) {
  if (!session_ || name.empty()) return false;
  cancelled_ = false;
  bool ok = Command("mkdir " + Quoted(name), [&] { return session_->MkDir(name); });
  ListRemote();
  return ok;
}

void FtpClient::Delete(const std::vector<std::string>& entries) {
  if (!session_) return;
  cancelled_ = false;
  for (const auto& e : entries) {
    if (!e.empty() && e.back() == '/') {
      std::string name = e.substr(0, e.size() - 1);
      Command("rmdir " + Quoted(name), [&] { return session_->RmDir(name); });
    } else {
      Command("delete " + Quoted(e), [&] { return session_->Delete(e); });
    }
  }
  ListRemote();
}

bool FtpClient::UpOneLevel() {
  if (!session_) return false;
  cancelled_ = false;
  // The parent is asked for its name before the window takes it: only a
  // reply from the server makes "cdup" complete.
  if (!Command("cdup", [this] {
        const std::vector<std::string> before = session_->Folder();
        session_->CdUp();
        std::string pwd;
        Result r = session_->Pwd(pwd);
        if (!r.ok) session_->SetFolder(before);
        return r;
      }))
    return false;
  return ListRemote();
}

bool FtpClient::Enter(const std::string& entry) {
  if (!session_ || entry.size() < 2 || entry.back() != '/') return false;
  cancelled_ = false;
  std::string name = entry.substr(0, entry.size() - 1);
  if (!Command("cd " + name, [&] { return session_->Cd(name); })) return false;
  return ListRemote();
}

void FtpClient::Send(const std::string& localFolder, const std::vector<std::string>& names) {
  if (!session_) return;
  cancelled_ = false;
  for (const auto& n : names) {
    std::string path = files::JoinPath(localFolder, n);
    Command("send " + Quoted(path) + "   " + Quoted(n), [&] { return session_->Send(path, n); });
  }
  ListRemote();
}

void FtpClient::Receive(const std::vector<std::string>& entries, const std::string& localFolder) {
  if (!session_) return;
  cancelled_ = false;
  for (const auto& e : entries) {
    if (e.empty() || e.back() == '/') continue;
    // A server names its files as it likes: "../x" or "a/b" would land
    // outside the chosen folder.
    if (!files::IsSafeName(e) || (e[0] == '.' && e.find_first_not_of('.') == std::string::npos)) {
      log_.Write("(Command: recv " + e + ")  (refused: not a file name for this folder)----ERROR-----   ", true);
      if (warn) warn(e + " is not a name a file can have here - not received.");
      continue;
    }
    std::string path = files::JoinPath(localFolder, e);
    if (files::StampOf(path) && !(confirmReplace && confirmReplace(path))) continue;
    // Recorded while it runs: the next start looks beside this file for
    // what a receive cut short by the end of the program left. A record
    // that cannot be written does not stop the receive.
    const bool recorded = !receivingRecord.empty() && WriteReceivingRecord(receivingRecord, {path}) == 0;
    Command("recv " + e + " " + Quoted(path), [&] { return session_->Receive(e, path); });
    if (recorded) (void)files::DeleteFile(receivingRecord);
  }
}

}  // namespace web
