#pragma once
// The database file (".cmf"): a pack of named files.
//
//   magic 84848, revision, entry count N, N block counts   (32-bit, little-endian)
//   then each entry: a 20-byte name (blank-filled) and its 128-byte blocks
//   then 1 to 128 zero bytes of padding
//
// A file of L bytes takes L / 128 + 1 blocks, the tail of the last block
// filled with zero bytes; the unpack drops the zero bytes at the end of the
// last block, which gives back every file whose last byte is not zero (table
// and marker files end in a line break, pictures in the JPEG end marker).
//
// The functions here do the work and answer with a result; the Pack/Unpack
// wrappers at the bottom show the program's messages for the load and save
// roads. Paths use "/"; names are code page 1252 bytes.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace core {

inline constexpr std::int32_t kPackMagic = 84848;
inline constexpr std::int32_t kPackRevision = 5;   // written; a reader takes anything up to it
inline constexpr int kPackMaxEntries = 10000;
inline constexpr int kPackNameBytes = 20;
inline constexpr int kPackBlockBytes = 128;

// Work files of a build, in the work folder.
inline constexpr const char* kPackTempFile = "PACKTMP.TMP";  // PackTempFile
inline constexpr const char* kPackLogFile = "PACKLOG.TXT";   // PackLogFile
// The record of update files a save carried into their database but that
// could not be removed from the update folder; it lives in the folder of the
// update folders. The work folder keeps the name reserved all the same.
inline constexpr const char* kCarriedUpdatesFile = "UPDCARRIED.TXT";

// Error numbers of the pack's own failures (the rest are file errors of
// platform::files).
enum : int {
  kPackErrBadFileName = 52,    // an entry name that may not become a file here
  kPackErrPastEnd = 62,        // the file ends inside the directory or an entry
  kPackErrBadFormat = 321,     // entry count or block count out of range
};

// One file of the work folder to carry in the pack.
struct PackEntry {
  std::string name;       // as written into the pack (its case kept)
  bool required = false;  // absent or unreadable: the build fails instead of leaving it out
  // When set, this file is copied over the work-folder file just before the
  // entry is added (the sample pictures); a copy that fails while this file
  // is there fails the build, and one that is not there leaves the work
  // folder's file to be packed as it is.
  std::string fetchFrom;
};

// A structure row as the entry order needs it.
struct PackStrucRow {
  std::string type;  // "BLK", "PIK", ...
  std::string id;
};

// The eight pictures that travel with the sample database, in pack order.
const std::vector<std::string>& SamplePictures();

// The entries of a build in their order: the 14 table files (the ".txt" of
// each required), a marker file per block, the background picture, a picture
// per PIK record, and for the database named sample its eight pictures,
// fetched from samplePicDir.
std::vector<PackEntry> PackEntryOrder(const std::string& dataBaseName,
                                      const std::vector<PackStrucRow>& strucRows,
                                      const std::string& samplePicDir);

// Why a name may not be an entry of a database file of that name ("" when it
// may). The name is taken as the unpack turns it into a file name (upper-cased,
// blanks trimmed): it must be a plain file name of the work folder that is not
// one of the folder's own files (busy file, pack work files, the database's
// work copy and change log).
std::string EntryNameProblem(const std::string& name, const std::string& dataBaseName);

struct PackResult {
  int error = 0;                       // 0: the target holds the new pack
  std::string reason;                  // the failure in words
  int entryCount = 0;
  std::vector<std::int32_t> blockCounts;
  std::vector<std::string> logLines;   // PACKLOG.TXT as written
  std::vector<std::string> missing;    // optional files that were not there
  std::vector<std::string> notPacked;  // names the pack cannot carry (too long, not a file name)
  bool targetFailed = false;           // every file was read, but the target could not be replaced
  int entriesCopied = 0;               // entries copied from the last build's pack, their files unchanged
  bool ok() const { return error == 0; }
};

// Packs the work-folder files named by entries into target, in one pass
// (no PACKTMP.TMP is written; one left by an earlier build is removed). The
// target is replaced through platform::files::ReplacingFile, so a failure
// leaves the old file as it was; without flush it is a work file, not
// flushed to disk. PACKLOG.TXT is replaced by every build.
// dataBaseName decides which names are reserved in the work folder.
// keepSame: a target that already holds, byte for byte, the pack the build
// would write (compared through reads of it and of every file packed) is
// left as it is, flushed to disk with flush; the result and the log are the
// build's all the same.
// Files unchanged since the last build (by the record it made of each file
// it read and of the pack it put in place) are not read again: their
// entries are copied from that pack, which gives the same bytes.
[[nodiscard]] PackResult BuildPack(const std::string& workDir, const std::vector<PackEntry>& entries,
                                   const std::string& target, const std::string& dataBaseName, bool flush = true,
                                   bool keepSame = false);
// Drops the record of the last build: the next one reads every file.
void ForgetLastPackBuild();
// Tests: the coarse clock a build reads as it begins (nullptr: the system's).
void SetPackBuildClockForTesting(std::function<struct timespec()> clock);

// Copies a file over target the same way: aside first, flushed to disk,
// then a rename. between, when given, is called every few MB of the copy
// and between the flushes at the end (a long copy yields there).
[[nodiscard]] int ReplaceByCopy(const std::string& source, const std::string& target, std::string* reason = nullptr,
                                const std::function<void()>& between = {});

// Flushes a file that is already in place to disk; 0 or the error number.
[[nodiscard]] int FlushFile(const std::string& path);

enum class UnpackStatus { Ok, CannotOpen, NotPack, BadRevision, Invalid, WriteFailed };

struct UnpackResult {
  UnpackStatus status = UnpackStatus::Ok;
  int error = 0;
  std::string reason;
  std::int32_t revision = 0;          // as far as it was read
  std::vector<std::string> names;     // the files written, in entry order
  // The files of the work folder the unpack listed before it wrote and
  // left as they were: none of them bears an entry's name in any case.
  std::vector<std::string> others;
  bool ok() const { return status == UnpackStatus::Ok; }
};

// Checks the whole file (header, directory, sizes, every entry name) and only
// then writes each entry into workDir under its name trimmed of blanks and
// upper-cased by platform::UpperCase (the letters the folder's lookup folds:
// ASCII and the Latin-1 letters of cp1252), replacing any file
// of that name in any case. Nothing is written when a check fails;
// nothing is ever written outside workDir.
[[nodiscard]] UnpackResult UnpackFile(const std::string& cmfPath, const std::string& workDir,
                                      const std::string& dataBaseName);
// The same checks alone, writing nothing (names: the entries it holds),
// and that every table text a load reads is there: a file that passes them
// loads, unless a read of its bytes fails.
[[nodiscard]] UnpackResult CheckPackFile(const std::string& cmfPath, const std::string& dataBaseName);

// --- the load and save roads, with their messages -----------------------

// The load error message of the database load.
std::string LoadErrorText(int error, const std::string& reason, const std::string& source,
                          const std::string& step);

// Unpacks the database file into WorkDir and sets DbRevision. A file that is
// not a pack or has a newer revision ends the program with its own message;
// any other failure ends it with the load error message at step loadStep.
// Answers the names of the files written; others, when given, gets the
// work folder's other files (UnpackResult::others).
std::vector<std::string> UnpackDataBase(const std::string& path, const std::string& loadStep = "After delete",
                                        std::vector<std::string>* others = nullptr);

// Builds the work copy WorkDir + "/" + base name of target + ".cmf" (setting
// WorkCopyPath). Names that the pack cannot carry are reported once per run;
// a failed build shows what went wrong and answers false, and the previous
// work copy stays. copiedOnward: the caller copies the work copy over target
// next (flushing that copy), so the work copy itself is not flushed to disk,
// unless it is the target.
[[nodiscard]] bool PackDataBase(const std::string& target, const std::vector<PackEntry>& entries, bool copiedOnward = false);

// Builds the pack straight into the database file (written aside beside it,
// flushed and renamed over it), reporting names the pack cannot carry once
// per run as PackDataBase does. A failure is answered, not shown; the file
// is then as it was. keepSame as for BuildPack.
[[nodiscard]] PackResult PackIntoDataBase(const std::string& target, const std::vector<PackEntry>& entries,
                                          bool keepSame = false);

// The message of a failed build of the pack into destination.
void ShowPackFailure(const PackResult& r, const std::string& destination);

}  // namespace core
