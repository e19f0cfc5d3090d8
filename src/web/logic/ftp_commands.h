#pragma once
// The commands of the site upload on one FTP session: each is logged as
// "(Command: ...)  " and its end as "Operation Complete" or an error line,
// in the upload log and on screen; failing commands are tried again by the
// kind of their failure; the remote folder's listing and name are kept.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ftp.h"
#include "web/logic/ftp_log.h"

namespace web {

// The upload's record, kept by whoever runs uploads (the web build window).
struct UploadState {
  bool UploadAbort = false;
  bool UploadUserAbort = false;
  bool UploadCloseRequested = false;
  bool UploadRunning = false;
  std::int32_t UploadsSinceBuild = 0;
  std::int32_t UploadAttempts = 0;   // failed attempts of the command tried last
  std::int32_t UploadErrorCount = 0; // error states of this upload
  std::int64_t UploadFilesSent = 0;  // since the last build
  std::int64_t UploadBytesSent = 0;
  std::string LastFtpError;
  std::string RemoteWorkDir;
  std::vector<std::string> RemoteList;
  bool LoginFailed = false;          // the server refused the login
  bool StorageFull = false;          // the server ran out of room
  bool ServerLost = false;           // no answer after the whole retry schedule
  std::string FirstFailure;          // why the first command of this upload that failed for good failed
  std::string Status;                // "Upload status:  ..."
};

// A build starts the count of uploads and of what was sent afresh.
inline void ResetForBuild(UploadState& s) {
  s.UploadsSinceBuild = 0;
  s.UploadFilesSent = 0;
  s.UploadBytesSent = 0;
}

// Size, ModTime: SIZE and MDTM of one name (FtpCommands::Answered...);
// Fetch: a small file of the upload's own into memory, within a bound.
enum class FtpOp { Cd, CdUp, MkDir, Delete, Send, Receive, Dir, Pwd, Quit, Size, ModTime, Fetch };

struct FtpCommand {
  FtpOp op = FtpOp::Dir;
  std::string name;   // remote name
  std::string local;  // local path of a send or a receive
  // The command as the log shows it: "cd lots", "mkdir \"lots\"",
  // "send \"/x/a.htm\"  \"a.htm\"", "receive \"a.htm\"  \"/x/a.htm\"", "cd ..",
  // "dir", "pwd", "quit", "size \"a.htm\"", "mdtm \"a.htm\"", "fetch \"a.htm\"".
  std::string Text() const;
  // The bound of a fetch (bytes).
  std::int64_t maxBytes = 0;
};

// Retry waits after failed attempts of a connection fault: 1, 2, 4, 8 s,
// five attempts in all. The schedule belongs to the connection, not to a
// command: the count runs on over commands until one succeeds.
inline constexpr int kTransientAttempts = 5;
double RetryWait(int failedAttempts);

// The reason a command failed, for the end message: "send lot-7.htm:
// connection failed - Couldn't connect to server (rc 7)".
std::string FailureReason(const FtpCommand& command, const platform::ftp::Result& result);

class FtpCommands {
 public:
  FtpCommands(platform::ftp::Session& session, UploadState& state, FtpLog& log)
      : session_(session), state_(state), log_(log) {}

  // Waits before another attempt; returns early (false) when the upload is
  // aborted meanwhile. The program waits while yielding; tests inject.
  std::function<bool(double seconds)> wait;
  // After each error state: the progress box is written again.
  std::function<void()> onError;
  // Each state text ("Upload status:  ...").
  std::function<void(const std::string&)> onStatus;

  // Runs a command once: skipped (unlogged) after an abort unless "quit".
  platform::ftp::Result Run(const FtpCommand& command);
  // Runs a command until it succeeds or its failure says to stop: a lost
  // connection is tried again with growing waits until the connection has
  // failed five times in a row; a refused login or a full server stops the
  // upload; a refused name gives up. A command other than a send, a receive or
  // a delete that fails stops the upload. One of those that spends the
  // schedule alone is given up (that file may be the fault); when the next
  // command fails on the connection too, the server counts as lost and the
  // upload stops. A command during which the server went quiet counts as a
  // lost connection does, and stops the upload when the schedule is spent.
  platform::ftp::Result RunWithRetry(const FtpCommand& command);
  // "dir" into RemoteList, then "pwd" into RemoteWorkDir.
  bool ListRemoteFolder();
  // The last listing of ListRemoteFolder with each file's size (-1 where
  // the server gives none).
  const std::vector<platform::ftp::ListedEntry>& RemoteEntries() const { return remoteEntries_; }
  // What the last Size, ModTime and Fetch that went well gave.
  std::int64_t AnsweredSize() const { return size_; }
  const std::string& AnsweredTime() const { return time_; }
  std::string TakeFetched() { return std::move(fetched_); }
  bool RemoteFolderListed(const std::string& name) const;  // "name/" listed
  bool RemoteFileListed(const std::string& name) const;    // "name" listed

 private:
  platform::ftp::Result Execute(const FtpCommand& command);
  platform::ftp::Session& session_;
  UploadState& state_;
  FtpLog& log_;
  std::vector<std::string> listing_;
  std::vector<platform::ftp::ListedEntry> entries_, remoteEntries_;
  std::string pwd_;
  std::int64_t size_ = -1;
  std::string time_, fetched_;
  int lostInARow_ = 0;        // connection faults since the last success
  bool scheduleSpent_ = false;  // a send or delete alone spent the schedule
};

}  // namespace web
