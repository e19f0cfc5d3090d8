#pragma once
// One FTP connection to one server, on libcurl, driven from the window
// thread: each command runs one request on a reused easy handle under a
// multi handle, on a worker thread, while the calling thread waits for its
// end at most 20 ms at a time and yields to the window system in between.
// libcurl blocks inside a step at times (after the last block of a send it
// waits for the server's reply, which a slow server gives only once it has
// read everything), so a Cancel (a button pressed during a yield) also
// shuts the session's sockets down: the request ends at once wherever
// libcurl is waiting.
//
// The session keeps its own remote folder as a stack of names under the
// login folder; every request's URL is the server plus those names, each
// escaped, so a name holding "#", "%" or a blank is sent as it is spelled.
// Commands that have no request of their own (MKD, DELE, RMD, RNFR/RNTO,
// PWD) run after the CWDs of a request without a transfer on their folder.
//
// Names and arguments holding a byte below 0x20 or 0x7F are refused before
// anything is sent: a CR LF in a command would run a second command. The
// host, user id and password are checked the same way before any
// connection is made: a CR LF in USER or PASS would do the same.
// The password goes to libcurl's own option, never into a URL, and no
// protocol trace is ever turned on, so it appears in no log.
//
// Names are the program's (code page 1252) and go to the server as UTF-8,
// with "OPTS UTF8 ON" told once a connection (a server without it just
// refuses that); listed names come back from UTF-8, and one that has no
// code page 1252 spelling is left out, as local folder listings do.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::ftp {

// How a command ended, as far as its caller must act on it.
enum class Failure {
  None,
  Login,        // the server refused the user or the password: trying again will not help
  Transient,    // connection refused, dropped or timed out: worth another attempt
  Stalled,      // the server stopped answering mid-command (Settings::stallTimeoutMs)
  StorageFull,  // 452/552: the server has no room
  Refused,      // 550/553 and the like: the server refused this name or command
  Aborted,      // cancelled by the caller
  Unsafe,       // a name or argument with a control character: nothing was sent
  Other,
};
const char* FailureName(Failure f);

// What the library and the server said about the last command.
struct ResponseInfo {
  int curlCode = 0;          // CURLcode
  std::string curlText;      // curl_easy_strerror
  long replyCode = 0;        // the last FTP reply code
  std::string serverLine;    // the last line the server sent
  // "550 No such file. (Quote command returned error, rc 21)"
  std::string Text() const;
};

struct Result {
  bool ok = false;
  Failure failure = Failure::None;
  ResponseInfo info;
  std::int64_t bytes = 0;    // bytes moved by a send or receive
  std::string note;          // a step worth logging (a rename done by delete first)
  // The connection got no further than the login: the server accepted the
  // connection and never greeted, or greeted and then stopped answering, or
  // the connection ended, before the login was answered. info.serverLine
  // says which, never the greeting as a reason.
  bool atLogin = false;
  // How long the server had said nothing and moved nothing when the command
  // ended (milliseconds): after a cancel, whether it was still answering.
  std::int64_t quietMs = 0;
  // A fetch stopped at its bound (Fetch).
  bool tooLarge = false;
};

struct Settings {
  std::string host;          // host or host:port, no scheme, no folders
  std::string user;
  std::string password;
  bool passive = true;       // false: active transfers (PORT)
  bool secure = false;       // FTPS: TLS required for control and data
  long connectTimeoutS = 20;
  long responseTimeoutS = 60;
  long lowSpeedTimeS = 60;   // below 1 byte a second for this long: timed out
  // Once the server has answered within a command, this long without a
  // reply line or a byte moved ends the command as Stalled (0: never).
  long stallTimeoutMs = 20000;
  // A listing larger than this stops with an error: a server whose listing
  // never ends must not take all the memory.
  std::int64_t maxListingBytes = std::int64_t(64) << 20;
  std::int64_t maxListingLines = 1000000;
};

// The host part of a typed server address: a scheme ("ftp://", "ftps://")
// is removed and "host[:port]" checked by libcurl's URL parser. Folders
// after the host are returned in folders (empty parts kept).
struct HostAddress {
  std::string host;          // "127.0.0.1:2121", "example.org"
  std::vector<std::string> folders;
};
std::optional<HostAddress> ParseHostAddress(const std::string& typed);

// Whether text can go into a command: no byte below 0x20, no 0x7F.
bool IsSafeArgument(const std::string& text);
// Which of the login's host (0), user id (1) and password (2) first holds a
// byte that cannot go into a command; -1 when none does. A CR LF there would
// end USER or PASS and run what follows as a command of its own.
int UnsafeLoginField(const std::string& host, const std::string& user, const std::string& password);

// The names of a listing, in reply order, as the server spells them:
// folders end with "/"; empty lines are skipped; lines end with LF, CR LF
// or a lone CR (a last line without one counts). Left out: ".", "..",
// names holding "/" (entering "../" would leave the folder, deleting it
// would send "RMD ..") and names holding a control byte (no command could
// name them). mlsd: the reply is MLSD's ("type=dir;... name"); else LIST's
// ("drwxr-xr-x ... name", "d" = folder) or bare names.
std::vector<std::string> ParseListing(const std::string& reply, bool mlsd);
// The same entries with the size of each file as the listing gives it
// (MLSD's "size=" fact, LIST's fifth field); -1 for a folder or where the
// listing gives none. time: the file's modification time as the listing
// shows it, tagged by its form so that only times of one form are ever
// compared: "utc:YYYYMMDDHHMMSS" (MLSD's "modify=" fact, as MDTM gives it),
// "list:Mon dd hh:mm" or "list:Mon dd yyyy" (LIST's three date fields);
// "" where the listing shows none (a bare name, MLSD without "modify=").
struct ListedEntry {
  std::string name;
  std::int64_t size = -1;
  std::string time;
};
// A time of MDTM's or MLSD's form ("20261217150405", a fraction allowed) as
// ListedEntry::time holds it; "" for text of no such form.
std::string UtcTimeText(const std::string& text);
std::vector<ListedEntry> ParseListingEntries(const std::string& reply, bool mlsd);

class Session {
 public:
  explicit Session(Settings settings);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Called between polls while a command runs (the program: DoEvents).
  void SetYield(std::function<void()> yield) { yield_ = std::move(yield); }
  // Stops the running command: libcurl's progress callback refuses to go
  // on and the wait for the socket is woken, so a transfer in flight ends
  // within a poll, however slow the server. It ends as Aborted. Called from
  // inside the yield (a button) or from another thread; without a running
  // command, nothing.
  void Cancel();
  bool Running() const { return running_; }

  // The remote folder: names below the login folder, in order.
  const std::vector<std::string>& Folder() const { return folder_; }
  void SetFolder(std::vector<std::string> folder) { folder_ = std::move(folder); }

  // The current folder's entries (MLSD when the server knows it, else LIST),
  // in code page 1252 (see above). A listing over the bounds of Settings
  // fails (Failure::Other) and leaves names empty. timeoutMs: the whole
  // listing at most (0: no limit of its own).
  Result List(std::vector<std::string>& names, long timeoutMs = 0);
  // The same listing with the size of each file (ParseListingEntries).
  Result List(std::vector<ListedEntry>& entries, long timeoutMs = 0);
  // The server's name of the current folder (the 257 reply of PWD).
  Result Pwd(std::string& path);
  // Enters a folder of the current one: checked by a request on it, and
  // only then added to the folder stack.
  Result Cd(const std::string& name);
  void CdUp() { if (!folder_.empty()) folder_.pop_back(); }
  Result MkDir(const std::string& name);
  Result Delete(const std::string& name);
  Result RmDir(const std::string& name);
  // Sends a local file to ".name.part" in the current folder and renames it
  // over name: an old copy stays whole until the new one is complete. Ok
  // only when every byte of the local file went. A send cancelled in flight
  // asks the server to remove its ".name.part" (the cancel closed the
  // connection, so over a new one): a server that answers within a second
  // removes it; the note names the part as removed, or as left and why
  // (no answer, a refusal). How fast data moved before the cancel says
  // nothing of that: a slow server's buffers may be full while it answers.
  // A server that refuses the part's name (one that refuses names beginning
  // with "." for writes) gets the file under its own name instead, and so
  // does every later send of the session (PartRefusal says why; the note
  // of that send says so); an old copy is then written over as the new one
  // comes, and a send cut short leaves part of the file under its name.
  Result Send(const std::string& localPath, const std::string& name);
  // The server's refusal of a part's name that made this session send
  // under files' own names ("" while it sends through parts).
  const std::string& PartRefusal() const { return partRefusal_; }
  // The size of name in the current folder as SIZE gives it (ok: "213 N").
  // A server without SIZE answers 500-504, a missing name 550: the
  // result's replyCode tells which.
  Result Size(const std::string& name, std::int64_t& size);
  // The modification time of name as MDTM gives it, in ListedEntry::time's
  // form ("utc:..."); a reply of no such form fails.
  Result ModTime(const std::string& name, std::string& time);
  // Fetches name from the current folder into memory, never more than
  // maxBytes: a transfer that passes the bound is stopped there (the
  // result's tooLarge set, body emptied), whatever the server said of its
  // size. For a small file of the program's own kept on the server.
  Result Fetch(const std::string& name, std::string& body, std::int64_t maxBytes);
  // Fetches name into localPath (any case) through an atomic replacement;
  // a link standing there is replaced by the file, never written through.
  // The aside written meanwhile is recorded (files::ReplacingFile), so one
  // that the end of the program leaves is proved the program's later
  // (files::RemoveStaleAsides of localPath). A local write that fails names
  // the file and its cause ("disk full", "I/O error").
  Result Receive(const std::string& name, const std::string& localPath);
  // Ends the connection: QUIT on the connection open, whose answer is
  // waited for a second at most; the next command connects again. Always
  // ok (the connection is gone either way); the note tells what happened
  // when no "221" came: no connection was open (nothing was sent), or the
  // server did not answer, or what it answered.
  Result Quit();

 private:
  struct Request;
  Result Perform(Request& request);
  // Perform's steps, in their order.
  struct Transfer;
  void SetConnectionOptions(const Request& request);
  void SetWatchAndSinks(Request& request, Transfer& transfer);
  void SetCommandOptions(Request& request, Transfer& transfer);
  void RunTransfer(const Request& request, Transfer& transfer);
  void DriveTransfer(Transfer& transfer);
  void WatchTransfer(const Request& request, Transfer& transfer);
  Result TransferResult(const Request& request, Transfer& transfer);
  // Closes the connection without a word to the server (libcurl's own
  // QUIT goes only on a connection it still holds).
  void Drop();
  // Whether the connection this request opened has reached the server.
  bool NewConnectionUp();
  Result Refuse(const std::string& what);
  std::string FolderUrl() const;

  Settings settings_;
  std::vector<std::string> folder_;
  std::function<void()> yield_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> running_{false};
  // The thread libcurl runs on, kept for the session's life.
  struct Worker;
  std::unique_ptr<Worker> worker_;
  // The sockets libcurl opened for this session and has not closed yet.
  std::mutex socketsMutex_;
  std::vector<int> sockets_;
  int newSocket_ = -1;  // the first socket the running request opened, -1 when none
  friend struct SessionSockets;
  bool noMlsd_ = false;
  bool utf8Told_ = false;
  std::string partRefusal_;  // why sends go under their own names ("": through parts)  // "OPTS UTF8 ON" went on the connection now open
  void* multi_ = nullptr;
  void* easy_ = nullptr;
};

}  // namespace platform::ftp
