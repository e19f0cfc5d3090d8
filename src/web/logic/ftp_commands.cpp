#include "web/logic/ftp_commands.h"

#include <algorithm>

namespace web {

using platform::ftp::Failure;
using platform::ftp::Result;

std::string FtpCommand::Text() const {
  auto q = [](const std::string& s) { return "\"" + s + "\""; };
  switch (op) {
    case FtpOp::Cd: return "cd " + name;
    case FtpOp::CdUp: return "cd ..";
    case FtpOp::MkDir: return "mkdir " + q(name);
    case FtpOp::Delete: return "delete " + q(name);
    case FtpOp::Send: return "send " + q(local) + "  " + q(name);
    case FtpOp::Receive: return "receive " + q(name) + "  " + q(local);
    case FtpOp::Dir: return "dir";
    case FtpOp::Pwd: return "pwd";
    case FtpOp::Quit: return "quit";
    case FtpOp::Size: return "size " + q(name);
    case FtpOp::ModTime: return "mdtm " + q(name);
    case FtpOp::Fetch: return "fetch " + q(name);
  }
  return "";
}

double RetryWait(int failedAttempts) {
  return failedAttempts < 1 ? 0.0 : static_cast<double>(1 << std::min(failedAttempts - 1, 3));
}

std::string FailureReason(const FtpCommand& c, const Result& r) {
  if (r.failure == Failure::Login) return "Login failed - the server refused the user id or the password.";
  // Whatever command opened the connection, the login is what went unanswered.
  if (r.atLogin) return "Connecting: " + r.info.Text();
  const std::string what = c.op == FtpOp::Send ? "send " + c.name : c.Text();
  if (r.failure == Failure::Stalled)
    return what + ": the server stopped answering during " + (c.op == FtpOp::Send ? "this file" : "this command") +
           " - " + r.info.Text();
  const std::string detail = r.info.Text();
  return what + ": " + platform::ftp::FailureName(r.failure) + (detail.empty() ? "" : " - " + detail);
}

Result FtpCommands::Execute(const FtpCommand& c) {
  Result r;
  switch (c.op) {
    case FtpOp::Cd: return session_.Cd(c.name);
    case FtpOp::CdUp: session_.CdUp(); r.ok = true; return r;
    case FtpOp::MkDir: return session_.MkDir(c.name);
    case FtpOp::Delete: return session_.Delete(c.name);
    case FtpOp::Send: return session_.Send(c.local, c.name);
    case FtpOp::Receive: return session_.Receive(c.name, c.local);
    case FtpOp::Dir:
      r = session_.List(entries_);
      listing_.clear();
      for (const auto& e : entries_) listing_.push_back(e.name);
      return r;
    case FtpOp::Pwd: return session_.Pwd(pwd_);
    case FtpOp::Quit: return session_.Quit();
    case FtpOp::Size: return session_.Size(c.name, size_);
    case FtpOp::ModTime: return session_.ModTime(c.name, time_);
    case FtpOp::Fetch: return session_.Fetch(c.name, fetched_, c.maxBytes);
  }
  return r;
}

Result FtpCommands::Run(const FtpCommand& command) {
  if (state_.UploadAbort && command.op != FtpOp::Quit) {
    Result skipped;
    skipped.failure = Failure::Aborted;
    return skipped;
  }
  log_.Write("(Command: " + command.Text() + ")  ", false);
  if (onStatus) onStatus(state_.Status = "Upload status:  Requesting ...");
  Result r = Execute(command);
  if (r.ok) {
    // A quit that reached no server (the connection was closed already, or
    // its answer never came) says so instead of "Operation Complete".
    if (command.op == FtpOp::Quit && !r.note.empty()) {
      log_.Write("     (" + r.note + ")  (" + LogDateTime() + ")", true);
      if (onStatus) onStatus(state_.Status = "Upload status:  Operation Complete");
      return r;
    }
    log_.Write("     Operation Complete  (" + LogDateTime() + ")", true);
    if (!r.note.empty()) log_.Write("     (" + r.note + ")", true);
    if (onStatus) onStatus(state_.Status = "Upload status:  Operation Complete");
    return r;
  }
  std::string text = r.failure == Failure::Aborted ? "Aborted" : r.info.Text();
  // A question the server answers with a refusal ("550 No such file", "502
  // Command not implemented") is answered: no error of the upload.
  const bool question = command.op == FtpOp::Size || command.op == FtpOp::ModTime || command.op == FtpOp::Fetch;
  if (question && r.failure == Failure::Refused) {
    log_.Write("     (" + text + ")  (" + LogDateTime() + ")", true);
    if (onStatus) onStatus(state_.Status = "Upload status:  " + text);
    return r;
  }
  state_.LastFtpError = text;
  log_.Write("     (" + text + ")  (" + LogDateTime() + ")    ----ERROR-----   ", true);
  if (!r.note.empty()) log_.Write("     (" + r.note + ")", true);
  if (onStatus) onStatus(state_.Status = "Upload status:  " + text);
  if (r.failure != Failure::Aborted) {
    if (state_.FirstFailure.empty()) state_.FirstFailure = FailureReason(command, r);
    ++state_.UploadErrorCount;
    if (onError) onError();
  }
  return r;
}

Result FtpCommands::RunWithRetry(const FtpCommand& command) {
  state_.UploadAttempts = 0;
  const bool givesUpAlone = command.op == FtpOp::Send || command.op == FtpOp::Delete ||
                            command.op == FtpOp::Receive || command.op == FtpOp::Size ||
                            command.op == FtpOp::ModTime || command.op == FtpOp::Fetch;
  // A failure that a later attempt of the same command mends is no reason
  // the upload could give: the first failure is only one that stood.
  const bool failedBefore = !state_.FirstFailure.empty();
  while (true) {
    state_.LastFtpError.clear();
    Result r = Run(command);
    if (r.ok) {
      lostInARow_ = 0;
      scheduleSpent_ = false;
      if (!failedBefore) state_.FirstFailure.clear();
      return r;
    }
    if (r.failure == Failure::Aborted) return r;
    ++state_.UploadAttempts;
    switch (r.failure) {
      case Failure::Login:
        // Another try could lock the account; no upload can go on.
        state_.LoginFailed = true;
        state_.UploadAbort = true;
        return r;
      case Failure::StorageFull:
        state_.StorageFull = true;
        state_.UploadAbort = true;
        return r;
      case Failure::Stalled:
      case Failure::Transient:
        ++lostInARow_;
        if (lostInARow_ < kTransientAttempts) {
          double seconds = RetryWait(lostInARow_);
          if (wait && !wait(seconds)) return r;
          if (state_.UploadAbort) return r;
          continue;
        }
        // A server that goes quiet mid-transfer would cost the next file
        // the same wait again: the upload ends with this schedule.
        if (givesUpAlone && !scheduleSpent_ && r.failure != Failure::Stalled) {
          // This file may be what the server drops: the next one tells.
          scheduleSpent_ = true;
          return r;
        }
        // No file goes any more: waiting out the schedule again for each
        // of them would only keep the user waiting.
        state_.ServerLost = true;
        state_.UploadAbort = true;
        return r;
      default:
        break;
    }
    if (!givesUpAlone) state_.UploadAbort = true;
    return r;
  }
}

bool FtpCommands::ListRemoteFolder() {
  state_.RemoteList.clear();
  remoteEntries_.clear();
  if (!RunWithRetry({FtpOp::Dir, "", ""}).ok) return false;
  state_.RemoteList = listing_;
  remoteEntries_ = entries_;
  if (!RunWithRetry({FtpOp::Pwd, "", ""}).ok) return false;
  state_.RemoteWorkDir = pwd_;
  return true;
}

bool FtpCommands::RemoteFolderListed(const std::string& name) const {
  return std::find(state_.RemoteList.begin(), state_.RemoteList.end(), name + "/") != state_.RemoteList.end();
}

bool FtpCommands::RemoteFileListed(const std::string& name) const {
  return std::find(state_.RemoteList.begin(), state_.RemoteList.end(), name) != state_.RemoteList.end();
}

}  // namespace web
