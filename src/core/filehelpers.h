#pragma once
// Small file and folder operations shared by the whole program. None of them
// throws: each either ignores a failure or reports it by its result, and only
// ShowFileError and KillFileWarn show a message.
//
// Text files are addressed by small file numbers chosen by the caller.
// "I" reads, "O" replaces (the new contents are written aside and renamed
// over the old file when the number is closed, so an interrupted write never
// destroys the old file), "A" appends. Written lines end in CR LF.
#include <cstdint>
#include <ctime>
#include <string>

struct stat;

namespace core {

// Whether a change made after began must leave a file or folder other times
// than the ones st holds. The system stamps a change with its coarse clock
// (CLOCK_REALTIME_COARSE), read as began before st was taken: a later change
// gets a stamp at or after began, so times strictly before it cannot come
// again. That holds where the file system keeps the stamp whole; one that
// keeps seconds (or 2 s, or 10 ms) cuts a later stamp down to the kept one
// within that step, and times whose nanoseconds are a whole number of
// milliseconds may be so cut: those are kept only 2 s after. A record of a
// file kept by its times is trusted only when this holds.
bool KeepableTimes(const struct stat& st, const struct timespec& began);

// A file as the system described it: which file it is, its size and when it
// last changed. Two descriptions that agree in all of it, nanoseconds
// included, are of one file, unchanged between them, where the first one's
// times were keepable (KeepableTimes): a change after it moves the change
// time, which no program can set.
struct FileState {
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;
  static FileState Of(const struct stat& st);
  bool operator==(const FileState&) const = default;
};

// Why a name cannot be a database's name ("" when it can), in the words of
// the reason. A database names one file of its folder (NAME.cmf), its
// picture and update folders and its background picture, so its name
// must name one entry and no other (platform::files::IsPlainName: ".."
// inside it is no path step) and hold no wildcard, which file patterns
// would read. Every database the clerk already has passes that, opens,
// saves, backs up and restores (a backup refuses before it starts what its
// restore would refuse). A new one (isNew: New) is also refused parentheses (picture names keep their
// numbers in them), a leading dot (a hidden file, as the program's own
// stages are) and an ending like the copies a restore keeps ("..kept" and
// a number, any case).
std::string DatabaseNameProblem(const std::string& name, bool isNew);

// The part before the last "/"; "C:" when the path holds no "/".
std::string GetFilePath(const std::string& path);
// The file name (after the last "/", or the whole path when it holds none)
// without its last "." and what follows; the whole name when it holds no
// "."; "Unknown" when nothing is left.
std::string GetFileBaseName(const std::string& path);

void ClearFileAttr(const std::string& path);  // makes it writable; failures ignored
// Copies source over target; with mode exactly "DELETE" then deletes the
// source. 1 when the copy succeeded, 0 on any failure (the source stays).
[[nodiscard]] int CopyOrMoveFile(const std::string& source, const std::string& target, const std::string& mode);
// 1 when the copy FAILED, 0 when it succeeded.
[[nodiscard]] int TryCopyFile(const std::string& source, const std::string& target);
void KillFile(const std::string& pathOrPattern);  // failures ignored
void KillDirectory(const std::string& folder);    // its files, then the folder; failures ignored
int KillFileWarn(const std::string& pathOrPattern);  // -1 (after the message) on failure, else 0
void DeleteJpgFiles(const std::string& folder);
int MakeDirectory(const std::string& path);  // 0, or the error number (75 when it exists)

// 0 on success, the error number on failure, -9999 for a mode other than
// "I", "O" or "A" (nothing is opened). Remembers path, mode and failure for
// ShowFileError.
[[nodiscard]] int OpenTextFile(const std::string& path, const std::string& mode, int fileNumber);
// 1 at the end of the file (nothing read; also for a number not open for
// reading); else the next line without its line end, and 0.
int ReadFileLine(int fileNumber, std::string& line);
// 0, or the error number (54 when the number is not open for writing).
int WriteFileLine(int fileNumber, const std::string& text);
// Closes a number; for a writer the file is written now: 0 or the error number.
[[nodiscard]] int CloseFileNumber(int fileNumber);
int CloseFile();       // closes number 1
void CloseAllFiles();  // at program end and between tests; pending writers are written

void ShowFileError(const std::string& text);

int FileExists(const std::string& pathOrPattern);  // -1 / 0
int DirExists(const std::string& path);            // -1 / 0; an existing file counts too

// The open-file dialog, opened in startDir: "$$CANCEL" when cancelled, else
// the chosen path made absolute (platform::files::AbsolutePath). Any other
// failure shows "!!! OPEN FILE ERROR: n !!!" and ends the program.
std::string GetOpenFileName(const std::string& title, const std::string& startDir);  // cemetery files only
std::string GetAnyFile(const std::string& title, const std::string& startDir);       // every file

}  // namespace core
