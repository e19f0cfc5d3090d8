#pragma once
// File access for the whole program. Nothing here throws: every operation
// answers with an error number (0 = success) in the numbering the program's
// messages have always shown (53 file not found, 70 permission denied, 75
// path/file access error, 76 path not found, 61 disk full, ...).
//
// Names inside the work, picture and update folders are matched without
// regard to case: the unpack writes upper-case entry names, the loaders ask
// for lower-case ones. Case is folded for ASCII and the Latin-1 letters of
// code page 1252 (platform::UpperCase), so "MÜLLER.JPG" finds "müller.jpg".
// Paths use "/" as the separator.
//
// Paths and names are code page 1252 bytes, like all other text of the
// program; the system's file names are UTF-8. This file is the one place
// that converts between the two:
//  - every path handed to the system goes through SystemPath (each cp1252
//    byte has a character, so this always works; ASCII passes unchanged);
//  - every name the system hands back (listings, case lookups, Match,
//    Resolve) is turned back into cp1252. A name that is not valid UTF-8
//    (or not in the shortest form), or holds a character cp1252 lacks (a
//    decomposed "u" + combining mark, Cyrillic, ...), has no cp1252
//    spelling: no path the program can build would reach it. Such entries
//    are left out, as if absent: they are never listed, matched, killed by
//    a pattern or found by a case lookup, so no mangled name ever comes
//    back that would then fail to open. They stay untouched on disk.
// Code outside this file that must call the system or a Qt file class
// itself takes its path through SystemPath / QtPath below, and a path the
// system or Qt gives it through FromSystemPath / FromQtPath.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::files {

// Error numbers used across the program.
enum : int {
  kOk = 0,
  kBadFileMode = 54,
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kDeviceIO = 57,
  kFileExists = 58,
  kDiskFull = 61,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kPathFileAccess = 75,
  kPathNotFound = 76,
};

// A cp1252 path as the system's bytes (UTF-8), for open(), stat(), std
// streams and std::filesystem.
std::string SystemPath(const std::string& cp1252Path);
// A cp1252 path for Qt's file classes (QFile, QFileInfo, QDir, QImage, QUrl).
QString QtPath(const std::string& cp1252Path);
// A path or name from the system (getenv, realpath, readdir, a compiled-in
// folder) or from Qt (QDir::tempPath, a file dialog) as cp1252; nullopt when
// it has no cp1252 spelling (see above).
std::optional<std::string> FromSystemPath(const std::string& systemPath);
std::optional<std::string> FromQtPath(const QString& path);

// Calls f(folder's descriptor, name, readdir's d_type) for every entry of a
// folder named by its system path, "." and ".." too, as readdir gives them;
// f answers false to stop. 0 or the errno of the open or of a read that
// failed part-way: readdir ends a listing the same way at its end and on a
// failed read, and only errno tells them apart.
int ForEachSystemEntry(const std::string& systemDir,
                       const std::function<bool(int dirFd, const char* name, unsigned char type)>& f);

// The message text for an error number ("File not found", ...).
std::string ErrorText(int error);
// errno -> the numbering above.
int ErrorFromErrno(int err);

// The existing entry whose last component equals the given one regardless of
// case (exact match preferred), or the path unchanged when none exists.
// A folder along the way that does not exist as spelled is looked up the
// same way, so "PICS/sample/a.jpg" finds "PICS/SAMPLE/A.JPG".
std::string Resolve(const std::string& path);
// Resolve that tells when a folder along the way could not be listed: then
// no one can say whether the name stands there in another case, and a
// caller about to write a file of that name must stop. 0 or the listing's
// error number; resolved is Resolve's answer either way. (Writes through
// ReplacingFile and MoveFile refuse such a lookup themselves.)
[[nodiscard]] int ResolveChecked(const std::string& path, std::string& resolved);
// Resolve for a walk that asks about the same files again and again (a
// drawing, about every marker file and picture of the map). While a
// ResolveRound is open, each folder's modification time is read once, and a
// path resolved before, in a folder whose time is still the one it had then,
// gets the same answer without a look at the disk: a file added, removed or
// renamed in a folder gives it a new time. Answers are kept only from
// folders whose time had settled (see FindNoCase), so two changes within
// one tick of the file system's clock cannot hide each other. Outside a
// round it is Resolve. Rounds nest; the one opened first ends it.
class ResolveRound {
 public:
  ResolveRound();
  ~ResolveRound();
  ResolveRound(const ResolveRound&) = delete;
  ResolveRound& operator=(const ResolveRound&) = delete;
};
std::string ResolveInRound(const std::string& path);
// A plain, non-hidden file at this path (no wildcards; case-insensitive).
// The check for names built from user-typed ids.
bool IsFile(const std::string& path);
bool HasWildcards(const std::string& name);

// Wildcards ("*", "?") are allowed in the last component only, matched without
// regard to case; only plain files that are not hidden (dot files) match.
// Never pass user-typed ids here as patterns: escape them or use Resolve.
bool Exists(const std::string& pathOrPattern);
std::vector<std::string> Match(const std::string& pathOrPattern);  // full paths, name order
bool DirExists(const std::string& path);  // a folder, or a file (any name that exists)
bool IsDirectory(const std::string& path);

// The size and modification time of the plain file at a path (any case,
// through a link), or nullopt when there is none.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;  // nanoseconds since 1970
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(const std::string& path);
// The stamp with the file's device and inode: a file replaced whole
// (written aside and renamed over it) differs from the one before even
// when both were written within one tick of the file system's clock.
struct FileIdentity {
  std::uint64_t device = 0, inode = 0;
  FileStamp stamp;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path);
// The same for a path exactly as spelled, with no search in another case:
// for a caller that keeps what Resolve gave and asks about that file again
// and again.
std::optional<FileIdentity> IdentityAt(const std::string& exactPath);
// IdentityAt for a caller that must tell a file it cannot read the identity
// of (an I/O error) from one that is not there: 0, or the error number
// (kFileNotFound when nothing is there, kPathFileAccess for an entry that
// is no plain file). The Stat step of the planned failures reaches it.
[[nodiscard]] int StatAt(const std::string& exactPath, FileIdentity& identity);
// The device and inode of whatever stands at a path exactly as spelled (a
// folder too; a link is itself, never what it names), without a stamp:
// for a caller that recorded which entry it made and later acts only on
// that one. nullopt when nothing is there.
std::optional<FileIdentity> EntryIdentityAt(const std::string& exactPath);
// IdentityAt(resolved) for a caller that kept what Resolve(path) gave: when
// it is certain from at most two looks that Resolve(path) still gives
// resolved, which is a plain file. That is so when resolved is the path as
// spelled and exists, and when resolved is the path with its last component
// in the spelling lowest in byte order among its cases (the upper-case names
// the unpack leaves), which exists while the path as spelled does not: no
// other spelling could be preferred to it. nullopt otherwise (the caller
// resolves the path again), and when the file is missing.
std::optional<FileIdentity> IdentityWhereResolved(const std::string& path, const std::string& resolved);
// Whether two paths, exactly as spelled and through any links, name one
// entry (the same device and inode); false when either is missing.
bool SameEntry(const std::string& a, const std::string& b);

// Deletes every match; 0 when all went, else the first failure's number
// (kFileNotFound when nothing matched, the listing's error when the folder
// could not be read).
int Kill(const std::string& pathOrPattern);
[[nodiscard]] int CopyFile(const std::string& source, const std::string& target);  // replaces target
[[nodiscard]] int MoveFile(const std::string& source, const std::string& target);  // rename, or copy + delete across devices
int DeleteFile(const std::string& path);
int MakeDir(const std::string& path);   // kPathFileAccess when it exists
int RemoveDir(const std::string& path); // empty folders only
int ClearAttributes(const std::string& path);  // makes a file or folder writable by its owner
// The unlink of a file named exactly as spelled (no lookup of its case, a
// link removed itself, never what it names): for a tree the caller made
// and names itself, deleted from several threads at once. The Delete step
// of the planned failures reaches it. 0 or an error number.
int DeleteExact(const std::string& path);
// rmdir of an empty folder named exactly as spelled, through the RemoveDir
// step. 0 or an error number.
int RemoveDirExact(const std::string& path);
// Whether the entry at a path exactly as spelled is a symbolic link.
bool IsLinkAt(const std::string& exactPath);
// A file written piece by piece (the FTP logs, a stage's record): made anew
// and empty at the path exactly as spelled, never through a link; a link
// standing there is left as it is and refused (isLink set), and so is
// anything but a plain file. The open descriptor (the caller closes it), or
// -1 with the error number in error. The Open step of the planned failures
// reaches it.
int CreateExactFile(const std::string& path, int& error, bool* isLink = nullptr);

// Names of the entries of a folder (files only unless withDirs, never
// hidden ones), in case-insensitive name order, optionally filtered by a
// wildcard pattern, into names. 0 or an error number: kPathNotFound when
// the folder is not there, else the failure of opening or reading it. A
// listing that fails leaves names empty and is never "no files": every
// caller must look at the answer.
[[nodiscard]] int ListDir(const std::string& dir, std::vector<std::string>& names,
                          const std::string& pattern = "*", bool withDirs = false);
// ListDir of a folder that may rightly be missing (a picture folder made
// with the first picture): no entry of that name at all lists as empty;
// any other failure is an error as ListDir's.
[[nodiscard]] int ListDirIfThere(const std::string& dir, std::vector<std::string>& names,
                                 const std::string& pattern = "*", bool withDirs = false);
// The names of a folder's files that keep accepts, in the same order; only
// those are sorted (a big folder searched for a few names by text). The
// answer as ListDir's.
[[nodiscard]] int ListFiles(const std::string& dir, std::vector<std::string>& names,
                            const std::function<bool(const std::string&)>& keep);
bool WildcardMatch(const std::string& pattern, const std::string& name);  // case-insensitive

// Text lines: read with CR, LF or CR LF as the line end; written with CR LF.
// A final line without a line end is still a line; an empty file has none.
[[nodiscard]] int ReadLines(const std::string& path, std::vector<std::string>& lines);
[[nodiscard]] int ReadAll(const std::string& path, std::string& bytes);
// ReadLines of a plain file at a path exactly as spelled (no search in
// another case), with the identity of the file read when it stayed the same
// throughout the read (nullopt when it was written meanwhile): for a caller
// that keeps the lines and asks IdentityAt later whether they still hold.
[[nodiscard]] int ReadLinesAt(const std::string& exactPath, std::vector<std::string>& lines, std::optional<FileIdentity>& identity);
// ReadAll into memory the caller keeps, so the bytes can stay where they
// land (a table load reads its text file straight into the grid's text,
// not zeroed first): room(n) gives a block of at least n bytes, and is
// asked again for more (the bytes read kept, as a realloc keeps them)
// should the file be longer than its size said. size: the bytes read, 0
// after an error.
[[nodiscard]] int ReadAllInto(const std::string& path, const std::function<char*(size_t)>& room, size_t& size);
// Whole-file writes through ReplacingFile (below): the old file stays whole
// until the new one is complete and on disk. flush false: a work file of
// the program, replaced whole but not flushed (ReplacingFile::Open).
[[nodiscard]] int WriteLines(const std::string& path, const std::vector<std::string>& lines);
// flushFolder false: the file is flushed, and its folder's names are left
// to the caller, who flushes them once (FlushFolderNames) and hears of a
// failure; a flush here would report a failure to no one, and the
// caller's second flush of the same folder might not hear of it again.
[[nodiscard]] int AtomicReplace(const std::string& path, const std::string& bytes, bool flush = true,
                                bool flushFolder = true);
[[nodiscard]] int AppendLines(const std::string& path, const std::vector<std::string>& lines);
// 0 when AtomicReplace could write this path now (its folder exists and is
// writable, it is not a folder nor read-only), else the error it would give.
[[nodiscard]] int CanReplace(const std::string& path);
// The file that a replacement of this path (AtomicReplace, ReplacingFile)
// would write over, opened for reading, when that replacement could go
// ahead now (CanReplace gives 0); -1 when there is no such plain file or it
// could not. A writer whose new bytes may already be there compares them
// with it and leaves the file alone when they are. The caller closes it.
[[nodiscard]] int OpenReplaceTarget(const std::string& path);
// Reads n bytes at an offset of an open file, going on after a short read;
// fewer only at the file's end. The count read, or -1 on an error.
[[nodiscard]] std::int64_t ReadFullAt(int fd, char* p, size_t n, std::int64_t at);

// A caller's own reads of files it opened here, within reach of the fault
// seam (FailStep below), each naming its file by path as the caller spelled
// it. The answers are the system's: -1 with errno set on a failure.
// Open for reading (O_RDONLY | O_CLOEXEC and flags) of a path exactly as
// spelled: the descriptor. Its step is Open.
int OpenForReading(const std::string& path, int flags = 0);
// ReadFullAt of that file. Its steps are Read and ShortRead.
std::int64_t ReadAt(int fd, char* p, size_t n, std::int64_t at, const std::string& path);
// One read from the file's offset (read(2), going on after EINTR): the
// count, 0 at its end. Its steps are Read and ShortRead.
std::int64_t ReadSome(int fd, char* p, size_t n, const std::string& path);
// Copies up to length bytes of an open file from offset onto the end of
// another open file (the kernel's copy where it can, else through a
// buffer); copied counts them, fewer when the source ends first. 0 or the
// error number; sourceFailed tells a failed read of the source from a
// failed write. Its steps are Read and ShortRead, for the source.
int CopyOnto(int sourceFd, std::int64_t offset, std::int64_t length, int targetFd, std::int64_t& copied,
             bool& sourceFailed, const std::string& sourcePath);
// fsync of a file opened here: 0 or the error number. Its step is Flush.
int FlushOpenFile(int fd, const std::string& path);
// The file name in the folder open as dirFd is to be written with whole
// new bytes, never through a link: a plain file of that name linked from
// nowhere else is opened as it is, for reading and writing, oldSize its
// bytes (written over in place: making it anew costs the file system more
// than its bytes do); anything else of that name (a link, a file linked
// from elsewhere too, a folder, a pipe) is removed and the file made anew
// (O_EXCL), oldSize 0. The descriptor. Its step is Open, its target name.
int OpenToWriteOver(int dirFd, const std::string& name, std::int64_t& oldSize);
// ftruncate of a file opened here to size bytes: 0, or -1 with errno. Its
// step is Write.
int TruncateOpenFile(int fd, std::int64_t size, const std::string& path);
// mkdir of a folder only this user may enter (0700): 0, or -1 with errno
// (EEXIST when something stands there). Its step is Write.
int MakePrivateDir(const std::string& path);
// A copy of from made new at to, exactly as spelled (never through a link,
// mode 0644) and not flushed, for scratch copies of many files; a failed
// copy leaves no file at to. 0 or the error number. Its steps are Open and
// Read for from, Write for to.
[[nodiscard]] int CopyToNewFile(const std::string& from, const std::string& to);

// The one way a file is replaced whole. The new bytes go to a hidden aside
// file in the target's own folder (".NAME.tmpXXXXXX", so the rename never
// crosses file systems); Commit flushes it to disk, renames it over the
// target and flushes the folder. Until Commit succeeds the old file stays
// exactly as it was; an aside file given up (a failed step, or destroyed
// without Commit) is removed. When a record folder is set (RecordFolderPath), the aside is
// recorded there before it is made (its folder's identity and its name),
// and once made by what no file made later at that place can have (device,
// inode and birth time; where the file system keeps no birth time, its
// size and modification time as written, recorded before the rename),
// until it has gone: the name alone proves nothing, a user's file may have
// it too, and an inode number is given to the next file. A program killed
// at any point leaves no aside without that record: hidden, it is never
// listed, matched or taken for a file of the folder, and RemoveStaleAsides
// / RemoveOwnAsidesIn / RemoveRecordedAsides clear it later (a database's
// at its next open and at its next save; the work folder's, the picture
// folder's and every other recorded one at every open). OpenExact's asides
// are not recorded unless asked (record): most are written into a tree the
// caller made and clears itself.
// The target is the existing file of any case (Resolve), reached through a
// link, so replacing a linked file keeps the link; in the private folder
// (SetPrivateFolder) a link is replaced instead, never written through. A
// replacement keeps the old file's permissions; a folder or a read-only file
// is refused. Every answer is 0 or an error number.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // flush false: a work file of the program, which is not flushed to disk;
  // the old file is removed just before the rename, since renaming over it
  // would make the file system write the new one out at once and hold up
  // the flush of a database file that follows.
  [[nodiscard]] int Open(const std::string& path, bool flush = true);
  // The same for a path written exactly as it stands: no lookup of the
  // name's case and no link followed. For a tree the caller made and names
  // itself (a staged web site), where a case lookup in a folder just
  // written to would list the folder again for every file. record: the
  // aside is recorded as Open's are, for a path in a folder of the user's
  // (a file received by FTP), whose leftover RemoveStaleAsides may remove.
  [[nodiscard]] int OpenExact(const std::string& path, bool flush = true, bool record = false);
  [[nodiscard]] int Write(const char* data, size_t size);
  // Over bytes written before (a directory filled in at the end).
  [[nodiscard]] int WriteAt(std::int64_t offset, const char* data, size_t size);
  // Appends the rest of an open file, from its offset; copied counts the
  // bytes. On a failure sourceFailed tells a failed read of the source from
  // a failed write. With between, the copy goes in pieces of a few MB, each
  // sent on to the disk while the next is copied (so the flush at Commit
  // finds little left), and between is called after each: long copies yield
  // there.
  [[nodiscard]] int CopyFrom(int sourceFd, std::int64_t& copied, bool& sourceFailed,
                             const std::function<void()>& between = {});
  // Appends length bytes of an open file from offset (its own offset left
  // alone); a source that ends before them fails as a failed read.
  [[nodiscard]] int CopyRange(int sourceFd, std::int64_t offset, std::int64_t length, bool& sourceFailed);
  // The same, naming the source by its path for the fault seam (Read and
  // ShortRead, as for ReadAt).
  [[nodiscard]] int CopyRange(int sourceFd, std::int64_t offset, std::int64_t length, bool& sourceFailed,
                const std::string& sourcePath);
  // Sends what was written so far on its way to the disk without waiting
  // for it, for a file that Commit flushes: a long file built from many
  // pieces then overlaps its writing with the disk's, and the flush at
  // Commit finds little left. Nothing for a file that is not flushed.
  void StartFlush();
  // between, when given, is called once the file is on disk, before the
  // rename and the folder's flush: each flush waits for the disk on its own.
  [[nodiscard]] int Commit(const std::function<void()>& between = {});
  // Commit flushes the file but leaves its folder's names to the caller,
  // who flushes them itself and checks that flush (AtomicReplace's
  // flushFolder).
  void LeaveFolderFlush() { flushFolder_ = false; }
  const std::string& Target() const { return target_; }  // the file replaced
  // The aside file as written so far (-1 once committed or given up), for a
  // caller that keeps a descriptor of its own (dup) to know the file it put
  // in place; nothing may be written through it but by this class.
  int Descriptor() const { return fd_; }

 private:
  int OpenTarget(bool isPrivate, bool record);
  void Discard();
  void DropRecord();
  int fd_ = -1;
  bool flush_ = true;
  bool flushFolder_ = true;
  bool keepMode_ = false;  // the target existed: its permissions carry over
  unsigned mode_ = 0;
  std::string target_;     // cp1252
  std::string aside_;      // the system's bytes
  std::string record_;     // the aside's record (system bytes), "" when none was written
  bool recordBorn_ = true; // the record holds the aside's birth time (else its size and time as written go in)
};

// fsync of an open file or folder: 0 or the errno. With between, the wait
// runs on a thread of its own and between is called every 10 ms until it
// ends: a flush waits for the disk's journal, which can take longer than a
// window may go unanswered, however little the file holds.
[[nodiscard]] int SyncFd(int fd, const std::function<void()>& between = {});
// SyncFd of a folder (its names), by its path: 0 or an error number.
[[nodiscard]] int SyncFolder(const std::string& dir, const std::function<void()>& between = {});
// SyncFolder through the Flush step of the planned failures (its target:
// the folder): for a caller whose renames are not done until their names
// are on disk. 0 or an error number.
[[nodiscard]] int FlushFolderNames(const std::string& dir);
// Writes out everything of the file system that holds path (one syncfs):
// the end of a run of unflushed writes. 0 or an error number.
[[nodiscard]] int SyncFileSystem(const std::string& path);

// A whole file of a tree the caller made and names itself (a staged web
// site), written by its exact path and not flushed: the end of
// ReplacingFile::OpenExact(path, false), Write and Commit, with the same
// aside file, lock, permissions, planned failures and answers, in as few
// system calls as an aside and a rename allow. A site build stages
// thousands of files into folders it has just made, where nearly every
// path is new: whether one is taken is learnt from the rename itself,
// which will not replace a file, and only then is the file there checked
// and replaced as ReplacingFile would. The folders' case indexes are not
// kept in step: one read before is read again when next asked.
[[nodiscard]] int StageWhole(const std::string& path, const char* data, size_t size);

// The number and the bytes of the plain files of a folder as ListDir
// lists them (through links; no hidden names), without listing them in
// order: the totals of a staged tree. 0 or the listing's error number.
[[nodiscard]] int FolderTotals(const std::string& dir, std::int64_t& files, std::int64_t& bytes);

// Removes the aside files that replacements of this file cut short left
// beside it: hidden ".NAME.tmpXXXXXX" plain files of this user, NAME being
// the file's name as a replacement finds it (any case, through a link),
// that the record of asides (see ReplacingFile) proves this program made
// there, none that a replacement going on now is writing. A file of that
// shape without the proof is left alone. The number removed.
int RemoveStaleAsides(const std::string& path);
// The same for every name in a folder (the work folder, a picture folder).
int RemoveOwnAsidesIn(const std::string& folder);
// The same for every aside the records name, wherever it is (a kept
// record's beside a database, a marker file's): the record leads, the
// aside it names goes only when the record proves it. Records that prove
// nothing of what stands at their place go too (ForgetGoneAsides). The
// number of asides removed.
int RemoveRecordedAsides();
// Every ".NAME.tmpXXXXXX" plain file of this user in a tree the caller
// made and names itself, by that name alone, proved by nothing: for a
// staged web site, whose asides StageWhole and OpenExact write unrecorded.
// Never for a folder that may hold a file of the user's.
int RemoveAsideNamedFilesIn(const std::string& folder);
// Drops the records of asides that are no longer where their record says,
// or whose place holds a file the record does not prove (a run killed
// between an aside's rename and its record's removal, a user's file made
// there since): each proves nothing any more. A record whose folder is
// not there now (on a drive not plugged in) waits for it, up to a quarter
// of a year. The number dropped.
int ForgetGoneAsides();

// The folder whose files are never written through a link (the program's
// work folder): a link there is replaced by the file written, and an append
// to a link fails. "" sets none.
void SetPrivateFolder(const std::string& folder);
// The private folder as set ("" when none is). Records go to the record
// folder (SetRecordFolder) where one is set, else here.
std::string PrivateFolderPath();

// The folder that keeps the records proving what the program set aside
// (its asides, stages and set-aside folders, a Receive's partial file):
// they must outlive a crash, and the boot after a power cut empties the
// system's temp folder, where the work folder is. The program sets a
// hidden folder of its data folder (PLOTWARD_DATA_DIR, which a restart
// keeps) at its start: made (with its parents) where missing, mode 0700,
// refused when it is a link, no folder, or another user's, closed to
// others when open to them, and locked for as long as it is set: one run
// at a time writes and sweeps there (kFileAlreadyOpen when another run
// holds it). 0 or the error number; on an error none is set. "" sets none.
// Without one, records go to the private folder (SetPrivateFolder), as an
// earlier version kept them.
[[nodiscard]] int SetRecordFolder(const std::string& folder);
// A record file of the program's (system path, never through a link) and
// its folder's names sent to the disk, past the fault seam: a record must
// be on disk before what it proves is. 0 or an error number.
int FlushRecordFile(const std::string& sysPath);
// Where new records go: the record folder, else the private folder; ""
// when neither is set (then nothing is recorded, and nothing proved).
std::string RecordFolderPath();
// Every folder that may hold records, the one new records go to first:
// the private folder too where it is another (records an earlier version
// kept in the work folder, which a restart without a power cut keeps, are
// still honoured there).
std::vector<std::string> RecordFolders();

// Path pieces with "/" as the separator.
std::string JoinPath(const std::string& dir, const std::string& name);
std::string FileName(const std::string& path);
std::string ParentDir(const std::string& path);
// Every path that comes from outside (command line, environment, dialogs) goes
// through here where it enters, so that what it names never depends on the
// working folder later. The path made absolute against the working folder,
// "." and ".." steps and doubled "/" removed by its spelling (links are not
// followed), without a trailing "/" except for "/" itself; "" stays "". When
// the working folder has no cp1252 spelling the path stays relative (tidied
// the same way): the program never changes its working folder, so it still
// names the same file.
std::string AbsolutePath(const std::string& path);

// A name that stands for one entry of a folder and no other: not empty, not
// "." or "..", no separator or control character. ".." inside a name
// ("Old..Hill") is no path step. A database's name passes this (its file,
// its picture and update folders, its background picture), and so does
// each entry of a database file or archive unpacked into a folder.
bool IsPlainName(const std::string& name);
// A name that becomes part of a file name with an id in it (burial, block
// and picture ids, picture names): IsPlainName, and no ".." anywhere.
bool IsSafeName(const std::string& name);
// An id or a name typed by the user that becomes (part of) a file name:
// IsSafeName, and no wildcards ("*", "?", "[", "]") or parentheses, which
// picture names use for their numbers ("OBT5(1).jpg").
bool IsSafeId(const std::string& id);

// What stands at a path exactly as spelled, without following a link (a
// link is Link, whatever it points at); own tells whether the entry
// belongs to this user. For callers that must not act through a link.
enum class EntryKind { None, File, Folder, Link, Other };
EntryKind KindAt(const std::string& exactPath, bool* own = nullptr);
// Renames source onto target in one step, replacing a plain file there
// (never a folder), and flushes the folder: at every moment target names
// either file. Through the Rename fault step (its target: target).
[[nodiscard]] int RenameOver(const std::string& source, const std::string& target);
// A second name newName for the plain file existing (a hard link), never
// over an existing entry (kFileExists), through the Rename fault step (its
// target: newName). unsupported is set when the file system has no second
// names (the caller copies instead).
[[nodiscard]] int LinkAs(const std::string& existing, const std::string& newName, bool* unsupported = nullptr);
// The size of the plain file at a path exactly as spelled (no link
// followed) and up to n bytes from its start and from its end. 0 or an
// error number; through the Open fault step.
[[nodiscard]] int ReadEnds(const std::string& exactPath, size_t n, std::int64_t& size, std::string& head, std::string& tail);
// The bytes free to this user on the file system holding path. 0 or an
// error number.
[[nodiscard]] int FreeSpace(const std::string& path, std::int64_t& bytes);

// --- Kills on purpose, for tests only ----------------------------------
// The making of asides and stages calls ReachKillPoint at each point where
// a kill would leave something behind (an aside recorded but not yet made,
// made but not yet identified, ...); a test's observer, called there with
// the point's name, ends its process to show what the next run finds.
// An empty observer sets none.
void SetKillPointObserver(std::function<void(const char*)> observer);
void ReachKillPoint(const char* where);

// --- Failures on purpose, for tests only -------------------------------
// A test makes a step of ReplacingFile fail as the system would (EIO,
// ENOSPC, ...), to show that the old file survives it: the nth call of the
// step from now on (1 = the next) fails once, counting only replacements of
// target when one is given (as ReplacingFile::Target names it). Each Write,
// WriteAt and CopyFrom is one write; Flush is the flush of the aside file.
// Delete is the unlink of DeleteFile and DeleteExact, Open the opening of a
// file for reading or of a log (CreateLogFile)
// (ReadAll, ReadLines, the source of CopyFile); their target is the path as
// Resolve finds it. List is the reading of a folder by ListDir and ListFiles
// (and the other listings that say so), its target the folder as Resolve
// finds it. Read fails a read of OpenForReading's files (ReadAt, ReadSome,
// CopyOnto's source); ShortRead makes such a read stop half-way, as a file
// that ends there would, its error unused; their target is the path the
// caller names, as is Open's and Flush's for those files. Stat fails
// StatAt, its target the path as the caller spells it. RemoveDir fails the
// removal of an emptied folder (RemoveDirExact, RemoveSystemDir), its target
// the folder.
// Each step keeps one planned failure; a new one replaces it.
// times: that call and the times - 1 calls after it (of the same target)
// fail, so that a step and its rollback can both fail.
enum class FaultStep { Write, Flush, Rename, Delete, Open, List, Read, ShortRead, Stat, RemoveDir };
void FailStep(FaultStep step, int nth, int error, const std::string& target = "", int times = 1);
void ClearFailures();
// Whether the step's planned failure is still to come (the road never
// reached it).
bool FailureLeft(FaultStep step);
// The errno a planned failure gives this call of a step, else 0: for the
// system calls the platform's own folder and archive work makes itself
// (stagefolder.h, zip.cpp), so that the failures above reach them too.
int PlannedFault(FaultStep step, const std::string& target);
// The system calls of the platform's own folder work on the system names a
// listing gave (stagefolder.h), each through its step: rename(2) of from to
// to (program paths; the Rename step, its target to), unlink(2) of a file
// (Delete, its target the file's program path), rmdir(2) of an empty folder
// (RemoveDir, its target the folder's program path), mkdir(2) of a folder
// with the given mode (Write, its target the folder's program path), and
// an append to an existing file never reached through a link (Write, its
// target the file's program path). 0 or the errno. A stage's records (its
// owner's in the record folder, the list of what it holds, the rename of a
// record rewritten whole) pass seam = false,
// as their first write does: a planted nth write counts the writes of the
// work itself.
int RenameEntry(const std::string& from, const std::string& to, bool seam = true);
int UnlinkSystemFile(const std::string& sysPath);
int RemoveSystemDir(const std::string& sysPath);
int MakeSystemDir(const std::string& sysPath, unsigned mode, bool seam = true);
int AppendSystemFile(const std::string& sysPath, const std::string& bytes, bool seam = true);
// open(2) of a system path with the given flags and mode, through the
// given step (its target a program path): the descriptor, or -1 with errno
// set (to the planned error where one is planned).
int OpenSystemFile(const std::string& sysPath, int flags, unsigned mode, FaultStep step, const std::string& target);

// --- Proofs by whole content ---------------------------------------------
// What a later look compares with what was written, where the identity of
// an entry alone proves nothing (an inode number is given to the next file).
// The size of the plain file at a path exactly as spelled (no link
// followed) and a 128-bit hash of all its bytes (two 64-bit stripe hashes
// of different seeds), as 32 hex digits. between, when given, is called
// after each MB (a long hash yields there). 0 or an error number; through
// the Open and Read steps of the planned failures.
[[nodiscard]] int WholeFileHash(const std::string& exactPath, std::int64_t& size, std::string& hash,
                                const std::function<void()>& between = {});
// The same hash of bytes in memory (a file fetched from elsewhere, to
// compare with the hash of the file it was made from).
std::string WholeBytesHash(const std::string& bytes);
// A digest of what the folder at a path exactly as spelled holds: every
// entry, hidden ones too, by its name, kind, device, inode, size and
// modification time (a subfolder by its own entry). Any file added,
// removed, renamed, written or made anew there changes it. leaveOut: one
// name the digest passes over (a record the caller removes later). 0 or an
// error number (the folder could not be read); through the List step.
[[nodiscard]] int FolderContentDigest(const std::string& exactDir, std::string& digest,
                                      const std::string& leaveOut = "");

}  // namespace platform::files
