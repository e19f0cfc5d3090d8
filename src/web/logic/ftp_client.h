#pragma once
// What the FTP window does, without its widgets: connect, list, enter and
// leave folders, make and delete, send and receive, each command logged
// to the window's own log file (the upload's log stays as the upload left
// it) and to the on-screen log.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ftp.h"
#include "web/logic/ftp_log.h"

namespace web {

inline constexpr const char* kFtpWindowLogName = "FtpWindowLog.txt";
// The record, in the work folder, of the local file a Receive is writing
// now: its path, written before the receive begins and removed once it
// has ended. Hidden, a name no database's file has.
inline constexpr const char* kFtpReceivingName = ".plotward-ftp-receiving";

// At the next start, what a Receive cut short by the end of the program
// left beside the file the record names: the aside the record of asides
// proves the program's (platform::files::RemoveStaleAsides), removed; a
// file of that shape without that proof stays. The files whose leftovers
// were removed. A record that cannot be read, and a file whose folder is
// not there now, stay for the next start.
std::vector<std::string> RemoveUnfinishedReceives(const std::string& recordPath);
// What is said of them, one line.
std::string UnfinishedReceiveText(const std::vector<std::string>& files);

class FtpClient {
 public:
  FtpClient();
  ~FtpClient();

  // Called between polls of a running command (the window: DoEvents).
  std::function<void()> yield;
  // A warning for the user (the window: a message box titled "FTP Error").
  std::function<void(const std::string&)> warn;
  // Whether a local file that exists may be replaced by a receive.
  std::function<bool(const std::string& path)> confirmReplace;
  // The status line or the on-screen log changed (a command began or
  // ended): the window shows them at once, so a long send is on screen
  // while it runs.
  std::function<void()> onChange;
  // "Log All Protocol": every state a command passes through also becomes
  // a line of the on-screen log, under the command's own line (never of the
  // file).
  bool logAll = false;
  // A command during which the server says nothing for this long ends as
  // stalled (platform::ftp::Settings), taken at Connect.
  long stallTimeoutMs = 20000;
  // Where a Receive records the file it is writing (kFtpReceivingName in
  // the work folder); "" records nothing.
  std::string receivingRecord;

  // Creates the log anew, logs in and lists the remote folder. The host may
  // carry a scheme and folders ("ftp://host:21/www"), entered at once.
  // True when the listing came: only then is the window connected.
  bool Connect(const std::string& host, const std::string& user, const std::string& password, bool secure,
               const std::string& logPath);
  void Disconnect();
  bool Connected() const { return connected_; }
  bool Running() const { return session_ && session_->Running(); }
  // Stops the command now running, and the commands of the same click
  // still to come (the other files of a send); ends as "(Aborted)" in the
  // log. Safe from the yield or from another thread.
  void Cancel();

  // "dir" into Remote(), then "pwd" into RemoteDirectory().
  bool ListRemote();
  bool MkDir(const std::string& name);
  // Entries ending in "/" are folders (rmdir without the "/"), others files.
  void Delete(const std::vector<std::string>& entries);
  // Leaves the remote folder for its parent, checked on the server before
  // the parent is listed: a server that cannot be reached leaves the
  // folder as it was.
  bool UpOneLevel();
  // A folder entry ("name/") is entered and listed; a file entry does nothing.
  bool Enter(const std::string& entry);
  void Send(const std::string& localFolder, const std::vector<std::string>& names);
  // Each file entry into localFolder under its own name; names that would
  // leave the folder are refused, an existing file is replaced only when
  // confirmReplace says so.
  void Receive(const std::vector<std::string>& entries, const std::string& localFolder);

  const std::vector<std::string>& Remote() const { return remote_; }
  const std::string& RemoteDirectory() const { return remoteDir_; }
  const std::string& Status() const { return status_; }
  const FtpLog& Log() const { return log_; }

 private:
  bool Command(const std::string& text, const std::function<platform::ftp::Result()>& run);
  void Changed();
  // Cleared as each click's commands start; set by Cancel.
  std::atomic<bool> cancelled_{false};
  FtpLog log_;
  std::unique_ptr<platform::ftp::Session> session_;
  std::vector<std::string> remote_;
  std::string remoteDir_;
  std::string status_;
  bool connected_ = false;
};

}  // namespace web
