#pragma once
// The site upload: the staged web site (the site folder and its four
// folders) goes to the server folder by folder; each file is deleted from
// the stage once it has been sent whole, so what stays staged is exactly
// what the next upload ("Upload files not sent") has to send.
//
// Once every file is sent, the upload lists the remote site and says "all
// files were sent" only when it shows every file of the build with the
// size sent (asked by name where the listing shows none); it keeps a record
// there of what it sent (see PublishedRecord), and only what that record
// shows, whose bytes fetched from the server are the ones recorded, is
// ever deleted from the server.
//
// Widget-free: the window that starts an upload gives the settings, shows
// what the callbacks hand it and keeps the UploadState between uploads.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "web/logic/ftp_commands.h"
#include "web/logic/site_build.h"

namespace web {

// The staged tree and its marker are the build's (web/logic/site_build.h).

// The names the site writes into each of its folders (kind: "" for the
// site folder, "lots", "dsppics", "pics", "misc"), and the ".NAME.part"
// files a cut-short send leaves. A name proves nothing: the clean-up
// deletes only what the upload's record shows it put there (kPublishedName),
// and of that only names of these shapes.
bool IsSiteFileName(const std::string& folderKind, const std::string& name);

// Whether the first upload's clean-up may delete a remote site file the
// build did not stage: after a build of a lot range, never a page of a lot
// outside the range, nor a picture or picture page.
bool CleanUpMayDelete(const SiteMarker& marker, const std::string& folderKind, const std::string& name);

// A file as the server shows it: its size (-1 where not shown) and its
// modification time in platform::ftp::ListedEntry::time's tagged form (""
// where not shown). Neither proves what the file holds: a server's clock
// moves (daylight saving, a clock set back), a listing shows minutes or,
// after six months, only the day, and an edit may keep the size.
struct ShownFile {
  std::int64_t size = -1;
  std::string time;
  bool operator==(const ShownFile&) const = default;
};
using ShownFiles = std::map<std::string, ShownFile>;

// Bytes an upload of this site put at a path, or was about to put there
// (sending: recorded before the sends, by an upload that may have been cut
// short before it sent them): their count and the hash of all of them
// (platform::files::WholeFileHash's, the program's proof by content). An
// earlier version's record holds no hash, only the size and the time the
// server showed (time): such an entry proves nothing of the bytes, and
// its file is never deleted.
struct RecordedFile {
  std::int64_t size = -1;
  std::string hash;
  std::string time;
  bool sending = false;
  bool operator==(const RecordedFile&) const = default;
};
// Each path's recorded contents: any of them is this site's (more than one
// where an upload was cut short while it replaced the file).
using RecordedFiles = std::map<std::string, std::vector<RecordedFile>>;

// The hash of bytes as the record keeps it (platform::files::WholeBytesHash).
std::string BytesHash(const std::string& bytes);

struct UploadSettings {
  std::string webHome;         // "host[:port][/folder...]", a scheme allowed
  std::string user;
  std::string password;        // never stored, never logged
  bool passive = true;
  bool secure = false;         // FTPS
  bool buildTotalBox = false;  // "Build Total Web" ticked at upload time
  std::string siteFolder;      // WebRootDir
  std::string siteName;        // WebRootName, the remote folder
  std::string logPath;         // WorkDir + "/WebUploadLog.txt"
  // A command during which the server says nothing for this long ends as
  // stalled (see platform::ftp::Settings).
  long stallTimeoutMs = 20000;
};

// The messages of the upload button's checks; "" when all three are filled
// and none holds a control character. field: 0 host, 1 user, 2 password.
std::string CheckUploadFields(const UploadSettings& s, int& field);

struct UploadOutcome {
  bool started = false;        // false: refused before connecting (message says why)
  int field = -1;              // the box the refusal names (CheckUploadFields), else -1
  bool complete = false;
  std::string message;         // the end message
  std::string newLastUpdate;   // WebLastUpdate after a complete upload
};

class SiteUpload {
 public:
  SiteUpload(UploadState& state, UploadSettings settings);
  ~SiteUpload();

  // Called between polls of a running command (the program: DoEvents).
  std::function<void()> yield;
  // Waits before another attempt of a lost connection; false when aborted.
  std::function<bool(double)> wait;
  // A message box (OK) for the user.
  std::function<void(const std::string&)> message;
  // The progress box, the on-screen log and the status line changed.
  std::function<void(const std::string&)> onProgress;
  std::function<void(const std::string&)> onLog;
  std::function<void(const std::string&)> onStatus;

  // The upload from start to end message: refuses an unfinished build,
  // sends, quits, and tells whether everything went.
  UploadOutcome Run();
  // Abort (the button) or close (the window) while it runs: the command
  // now running is cancelled and the upload unwinds.
  void Abort(bool byUser, bool closeRequested = false);

  std::string ProgressText() const;
  const FtpLog& Log() const { return log_; }
  std::int64_t SiteFileCount() const { return siteFiles_; }

 private:
  // The steps of Run: the checks before anything is sent (false: out says
  // why), the session, and the outcome once the upload has ended.
  bool CheckBeforeStart(UploadOutcome& out);
  void OpenSession(const std::string& host);
  void EndOutcome(UploadOutcome& out);
  // The end box of an upload the server was seen to hold whole: what was
  // sent, removed and kept; of one whose server lacks files that were sent.
  std::string CompleteMessage() const;
  std::string MissingMessage() const;
  // Of one whose server does not show every file it was sent whole.
  std::string UnconfirmedMessage() const;
  // The steps of RunUpload.
  void RunUpload();
  void ForgetLastUpload();
  // Once every file was sent: what the server holds, its record, and the
  // clean-up.
  void LookAtTheServer();
  void DecideCleanUp();
  bool ConnectUploadHost();
  bool EnterRemoteFolder(const std::string& name);
  void SendFolder(const std::string& localFolder, const std::string& kind);
  void SayKeptAfterSend();
  // Records in the marker where the files go, before the first send; false
  // (said, the upload stopped) when the marker cannot be written.
  bool RecordDestination();
  // Reads the record of what uploads of this site put at this destination,
  // asked for by its name within kPublishedMaxBytes (the server's copy,
  // trusted only when its check matches the token kept here for this
  // place); recordState_ and recordWhy_ say what became of it.
  void ReadPublishedRecord();
  // Before the first send: the hash of every staged file (hashes_), and a
  // record that adds them, as about to be sent, to what the trusted record
  // holds, so that an upload cut short at any point still knows which
  // bytes it may have put there. A record that cannot be kept there
  // (recordUnkept_ says why) stops no send; nothing is deleted then.
  void HashStaged();
  void RecordSending();
  // Lists every folder of the remote site, with sizes, into remote_; false
  // (said) when one of them cannot be listed.
  bool ListRemoteSite();
  // Finds every file of the build and every file this upload sent among
  // the listed ones (as the server compares names): seen_, missing_, and
  // what the server does not show whole (unsized_, otherSize_).
  void CheckRemoteSite();
  // Asks SIZE and MDTM of the paths (as the server spells them) whose
  // listing did not show them, folder by folder, into remote_; a server
  // that does not know a command is not asked it again.
  // Returns the paths whose size SIZE gave.
  std::set<std::string> AskServer(const std::set<std::string>& sizes, const std::set<std::string>& times);
  // Sends the record of what this site has on the server now: what the
  // trusted record listed and is still there unchanged, and what was seen.
  // said: a failure is told in a box of its own (else only in why).
  bool WritePublishedRecord(const RecordedFiles& files, bool said = true, std::string* why = nullptr);
  // What this site has on the server once every file was seen there: the
  // files of the build as sent, and what the trusted record holds of the
  // rest, less what was proven changed or is gone.
  RecordedFiles RecordAfterSend() const;
  // Fetches each path (as the server spells it), within the largest size
  // recorded for it, and compares its bytes with the record's: those that
  // match go into proven_, those that do not into keptChanged_, those that
  // cannot be fetched into keptUnproven_.
  void ProveBytes(const std::vector<std::string>& paths);
  // The end box's words on the record and the files kept.
  std::string RecordText() const;
  // The end box's words on part names the server refused ("" when none).
  std::string PartNamesText() const;
  // Whether name is gone from the current remote folder, asked of a server
  // still answering (quietMs: its silence at the abort); nullopt when not known.
  std::optional<bool> AskDeleted(const std::string& name, std::int64_t quietMs);
  // After an upload that sent every file of a total build and saw them on
  // the server: the files the record shows an upload of this site put
  // there, that the build no longer has, go, once per build.
  void CleanUpRemote();
  // What the clean-up may delete (stale_): only what the record holds and
  // whose bytes, fetched, are what it holds; and what it keeps as not the
  // program's, changed since, recorded without a hash, or named as a file
  // of the build but for case.
  void ChooseStale();
  // Deletes them; the count of what went (asked of the server after an abort).
  size_t DeleteStale(const std::vector<std::pair<std::string, std::vector<std::string>>>& doomed, size_t total);
  void ShowProgress();
  void ShowLog();
  void CountStaged();

  UploadState& state_;
  UploadSettings settings_;
  FtpLog log_;
  std::unique_ptr<platform::ftp::Session> session_;
  std::unique_ptr<FtpCommands> commands_;
  std::optional<SiteMarker> marker_;
  std::optional<BuiltFiles> built_;  // the build's list of what it wrote
  BuiltFilesState builtState_ = BuiltFilesState::None;
  std::string destination_;          // UploadDestination of the settings
  std::set<std::string> sentNow_;    // what this upload tried to send ("lots/lot-7.htm")
  // The staged files' bytes as hashed before the sends (sending set), by
  // path; the stamp each had then, so a file changed since is hashed again.
  std::map<std::string, RecordedFile> hashes_;
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> hashedStamps_;
  BuiltFiles sentSizes_;             // what it sent whole, with the sizes sent
  std::vector<std::string> links_;   // links met in the stage, each named once
  bool cleanUp_ = false;
  bool allSent_ = false;             // every file of the build was sent and is seen on the server
  // Files sent whose staged copy could not be deleted, and why the first not.
  std::vector<std::string> keptAfterSend_;
  std::string firstKeptError_;
  std::int64_t siteFiles_ = 0, siteBytes_ = 0;
  std::int32_t failedSends_ = 0;
  std::int32_t refusedSends_ = 0;   // of them, refused for their names
  bool otherSendFailure_ = false;   // a send failed for another reason
  // The record of what uploads of this site put here: trusted only when it
  // repeats the token kept beside the site folder for this destination.
  std::string token_;                // that token ("" when none is kept yet)
  std::optional<RecordedFiles> record_;  // the trusted record's files
  // What became of the record: none there (a first upload here), trusted,
  // not trusted (replaced by a record of this site's own), or blocked (it
  // could not be read or is not this program's to replace: none is
  // written, nothing deleted). recordWhy_ says why, in the box's words.
  enum class RecordState { None, Trusted, Untrusted, Blocked };
  RecordState recordState_ = RecordState::None;
  std::string recordWhy_;
  // This upload replaced the record with one of its own (token_ is its).
  bool recordWritten_ = false;
  // Why the record could not be kept on the server ("" when it could): the
  // site is sent all the same, and nothing is deleted.
  std::string recordUnkept_;
  // The server's refusal of the record's own send ("" when none came), and
  // of the part names of the sends, which then went under their own names.
  std::string recordRefusal_, partRefusal_;
  // What the server holds (by path under the site folder, as it spells
  // it), and what of the build it was seen to hold or lack.
  std::optional<ShownFiles> remote_;
  std::string unlistedFolder_;       // the remote folder that could not be listed
  // The build's files seen whole, as the server spells them, each with the
  // path of the build it is (the same but for case on a server that folds).
  ShownFiles seen_;
  std::map<std::string, std::string> seenAs_;
  std::vector<std::string> missing_;
  // Files of the build the server lists with no size, or with a size that
  // is not the one sent, and did not give one by SIZE either.
  std::vector<std::string> unsized_, otherSize_;
  std::string otherSizeExample_;
  bool noSize_ = false, noModTime_ = false;  // the server does not know SIZE, MDTM
  // The end box's account of the server.
  std::int64_t removed_ = 0;
  bool cleanedUpNow_ = false;
  std::string deleteNotKnown_;       // a delete cut short by Abort whose end is not known
  size_t notDeleted_ = 0;            // stale files left by an Abort or a refusal
  std::vector<std::string> keptNotOurs_, keptChanged_, keptCase_, keptNoHash_, keptUnproven_;
  std::string firstUnproven_;        // the server's answer to the first fetch that failed
  // Stale files whose bytes were fetched and are the record's: the one
  // content of each that matched.
  std::map<std::string, RecordedFile> proven_;
  std::set<std::string> changed_;    // recorded files proven changed since
  std::vector<std::pair<std::string, std::vector<std::string>>> stale_;  // by folder
  size_t staleCount_ = 0;
};


// The record an upload keeps in the remote site folder: the files uploads
// of this site put at this destination (or were about to, written before
// the sends), each with the size and the hash of its bytes. It stands
// where every visitor of the site may read it, so it names no login, host
// or folder: it carries only a check of the destination keyed by a token
// (DestinationCheck); the hashes are of pages any visitor can fetch. The token
// and the destination stay beside the site folder (kUploadTokensName), one
// token per destination: a record copied with its folder to another place,
// or written by another copy of the program, matches no token kept here
// and proves nothing.
inline constexpr const char* kPublishedName = ".plotward-published";
inline constexpr const char* kUploadTokensName = ".plotward-uploads";
// The largest record asked for: a site's list of its own files is far
// smaller; a larger one is refused before it is fetched, and a fetch is
// stopped there whatever the server said of its size.
inline constexpr std::int64_t kPublishedMaxBytes = std::int64_t(8) << 20;
struct PublishedRecord {
  std::string check;  // DestinationCheck of the token and the destination
  RecordedFiles files;
};
// HMAC-SHA-256 of the destination keyed by the token, in hex.
std::string DestinationCheck(const std::string& token, const std::string& destination);
// The record's bytes (platform::records, kind "site-upload").
std::string PublishedRecordBytes(const PublishedRecord& record);
// nullopt for bytes that are not a whole record (cut short, damaged, of an
// earlier shape, a name outside the site's folders); why says which.
std::optional<PublishedRecord> ParsePublishedRecord(const std::string& bytes, std::string* why = nullptr);

// The site folder's staged files that are still to be sent (dot files
// aside), over the site folder and its four folders; -1 when one of them
// could not be listed or the tree holds a link.
std::int64_t StagedFileCount(const std::string& siteFolder, std::int64_t* bytes = nullptr);
// The refusal of a staged tree that holds a link (naming it); "" when none.
std::string StagedLinkText(const std::string& siteFolder);

// Where an upload with these settings sends the site, as the marker records
// it: "user@host:port/folder.../site" (port 21 when none is typed; never
// the password). "" for a host that cannot be read.
std::string UploadDestination(const UploadSettings& s);
// The refusal of an upload to another place than the one the files of the
// build that left the stage (gone; -1 when not known how many) went to
// (sentTo, "" when unrecorded).
std::string ResendElsewhereText(const std::string& sentTo, const std::string& destination, std::int64_t gone);

// The end message of an upload that did not send everything: aborted by
// the user or incomplete, the first failure's reason (when one came) and
// how many staged files are left (links counted among them).
// links: links found in the stage, each named as not sent; with one, the
// advice is a new build, since every upload refuses a stage holding a link.
// namesRefused: every file not sent was refused for its name, and
// the upload went on to its end: the advice says what to change first,
// since the same files sent again meet the same refusal.
std::string EndMessage(bool userAbort, const std::string& firstFailure, std::int64_t notSent,
                       const std::vector<std::string>& links = {}, bool namesRefused = false);

// The upload button's caption when the build window opens over a finished
// build that still holds files: "Upload files not sent"; "" otherwise.
std::string UploadCaptionAtOpen(const std::string& siteFolder);

}  // namespace web
