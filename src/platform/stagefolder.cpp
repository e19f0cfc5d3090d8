#include "platform/stagefolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace platform::files {

const char kFolderRecord[] = ".plotward-folder";

namespace {

constexpr size_t kStageSuffix = 6;  // the XXXXXX of mkdtemp
constexpr const char* kReplacedSuffix = ".plotward-replaced";
constexpr const char* kOwnStageMark = ".plotward-stage.";
constexpr const char* kRecordHead = "Plotward folder\n";

// A rename through the fault seam (its target the new name): 0 or the errno.
int Rename(const std::string& from, const std::string& to) { return RenameEntry(from, to); }

// The plain files (not links) of a folder by their system names; false when
// it cannot be read (readError set, when given, to the error number) or
// holds anything else.
bool PlainFilesOnly(const std::string& sysDir, std::vector<std::string>& names, int* readError = nullptr) {
  bool plain = true;
  if (const int planned = PlannedFault(FaultStep::List, FromSystemPath(sysDir).value_or(sysDir))) {
    if (readError) *readError = ErrorFromErrno(planned);
    return false;
  }
  const int err = ForEachSystemEntry(sysDir, [&](int dirFd, const char* n, unsigned char) {
    if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) return true;
    struct stat st;
    if (::fstatat(dirFd, n, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      plain = false;
      return true;
    }
    names.emplace_back(n);
    return true;
  });
  if (readError) *readError = ErrorFromErrno(err);
  return plain && !err;
}

int RemoveSystemFolder(const std::string& sysDir, const std::function<void()>& between = {}) {
  std::vector<std::string> names;
  PlainFilesOnly(sysDir, names);
  int first = 0;
  for (const std::string& n : names) {
    const int err = UnlinkSystemFile(sysDir + "/" + n);
    if (err && !first) first = ErrorFromErrno(err);
    if (between) between();
  }
  if (const int err = RemoveSystemDir(sysDir); err && !first) first = ErrorFromErrno(err);
  return first;
}

// The name a swap gives the folder it replaces while the new one takes
// its place: hidden, but no stage name, so that no removal of stale stages
// ever takes it, and fixed, so that the next run finds it.
std::string ReplacedName(const std::string& target) {
  return JoinPath(ParentDir(target), "." + FileName(target) + kReplacedSuffix);
}

bool IsOwnFolder(const std::string& sysPath) {
  struct stat st;
  return ::lstat(sysPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether entry is a name MakeOwnStage gives for name ("" any name).
bool IsOwnStageName(const std::string& entry, const std::string& name) {
  const std::string mark = kOwnStageMark;
  if (entry.size() < 2 + mark.size() + kStageSuffix || entry[0] != '.') return false;
  const size_t markAt = entry.size() - kStageSuffix - mark.size();
  if (entry.compare(markAt, mark.size(), mark) != 0) return false;
  for (size_t i = entry.size() - kStageSuffix; i < entry.size(); ++i)
    if (!IsAlnum(static_cast<unsigned char>(entry[i]))) return false;
  const std::string middle = entry.substr(1, markAt - 1);
  return name.empty() ? !middle.empty() : EqualsNoCase(middle, name);
}

// The name the record inside a folder (its system path) holds; nullopt when
// there is none this user wrote as the program writes it.
std::optional<std::string> ReadRecord(const std::string& sysDir) {
  const std::string sysRecord = sysDir + "/" + kFolderRecord;
  // A record that cannot be opened proves nothing: what it would prove is
  // left alone.
  const int fd = OpenForReading(FromSystemPath(sysRecord).value_or(sysRecord), O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && st.st_size > 0 && st.st_size < 4096) {
    text.resize(static_cast<size_t>(st.st_size));
    if (::read(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) text.clear();
  }
  ::close(fd);
  const std::string head = kRecordHead;
  if (text.size() <= head.size() + 1 || text.compare(0, head.size(), head) != 0 || text.back() != '\n') return std::nullopt;
  return text.substr(head.size(), text.size() - head.size() - 1);
}

// Writes the record naming name into folder; flushed to disk when the
// folder is about to be renamed on the strength of it (a rename that
// reached the disk without its record would leave a folder no run can
// prove its own). Through the Write step. 0 or the error.
int WriteRecord(const std::string& folder, const std::string& name, bool flush) {
  const std::string path = JoinPath(folder, kFolderRecord);
  if (const int planned = PlannedFault(FaultStep::Write, path)) return ErrorFromErrno(planned);
  int openErr = 0;
  const int fd = CreateExactFile(path, openErr);
  if (fd < 0) return openErr;
  const std::string text = kRecordHead + SystemPath(name) + "\n";
  int err = 0;
  for (size_t done = 0; done < text.size() && !err;) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno != EINTR) err = errno;
    if (w > 0) done += static_cast<size_t>(w);
  }
  if (!err && flush) {
    if (const int planned = PlannedFault(FaultStep::Flush, path)) err = planned;
    else err = SyncFd(fd);
  }
  if (::close(fd) != 0 && !err) err = errno;
  return err ? ErrorFromErrno(err) : kOk;
}

// Whether the folder (its system path) carries the record naming it as it
// stands.
bool RecordNamesIt(const std::string& sysDir) {
  const std::optional<std::string> named = ReadRecord(sysDir);
  return named && IsOwnFolder(sysDir) && *named == FileName(sysDir);
}

// Removes a folder of the program's own: its plain files, the record last,
// then the folder; one holding anything else is left whole. 0 or the first
// error.
int RemoveOwnFolder(const std::string& sysDir, const std::function<void()>& between = {}) {
  std::vector<std::string> names;
  int readErr = 0;
  if (!PlainFilesOnly(sysDir, names, &readErr)) return readErr ? readErr : kPathFileAccess;
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return (a == kFolderRecord) < (b == kFolderRecord);
  });
  for (const std::string& n : names) {
    if (const int err = UnlinkSystemFile(sysDir + "/" + n))
      return ErrorFromErrno(err);  // the record stays while anything else does
    if (between && n != kFolderRecord) between();
  }
  const int err = RemoveSystemDir(sysDir);
  return err ? ErrorFromErrno(err) : kOk;
}

}  // namespace

bool IsStageOf(const std::string& entry, const std::string& name) {
  const std::string prefix = "." + name + ".";
  if (entry.size() != prefix.size() + kStageSuffix) return false;
  if (!EqualsNoCase(entry.substr(0, prefix.size()), prefix)) return false;
  for (size_t i = prefix.size(); i < entry.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(entry[i]);
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

int PutBackReplaced(const std::string& target, const std::function<void()>& between) {
  const std::string dst = Resolve(target);
  const std::string aside = ReplacedName(dst);
  const std::string sysAside = SystemPath(aside);
  // A folder of that name the program cannot prove it set aside is the user's.
  if (!RecordNamesIt(sysAside)) return kOk;
  struct stat st;
  if (::lstat(SystemPath(dst).c_str(), &st) != 0) {
    // Stopped between its two renames: the folder set aside is the only
    // whole one under any name, and takes its name back.
    if (errno != ENOENT) return ErrorFromErrno(errno);
    if (const int err = Rename(aside, dst)) return ErrorFromErrno(err);
    if (const int err = SyncFolder(ParentDir(dst), between)) return err;
    // A record left behind names a folder that is no longer there: it
    // proves nothing, so a failure to remove it is no failure of the mend.
    (void)DropStageRecord(dst);
    return kOk;
  }
  // Stopped after the new folder was in place: the old one was on its way out.
  return RemoveOwnFolder(sysAside, between);
}

int PutBackReplacedIn(const std::string& parent) {
  const std::string sysParent = SystemPath(Resolve(parent));
  std::vector<std::string> targets;
  const std::string suffix = kReplacedSuffix;
  const int err = ForEachSystemEntry(sysParent, [&](int, const char* entry, unsigned char) {
    const std::optional<std::string> n = FromSystemPath(entry);
    if (!n || n->size() <= suffix.size() + 1 || (*n)[0] != '.' ||
        n->compare(n->size() - suffix.size(), suffix.size(), suffix) != 0)
      return true;
    targets.push_back(n->substr(1, n->size() - suffix.size() - 1));
    return true;
  });
  if (err) return ErrorFromErrno(err);
  int first = 0;
  for (const std::string& t : targets) {
    if (t == "." || t == ".." || t.find('/') != std::string::npos) continue;
    const int err = PutBackReplaced(JoinPath(Resolve(parent), t));
    if (err && !first) first = err;
  }
  return first;
}

int RemoveWrittenFolder(const std::string& folder, const std::function<void()>& between) {
  return RemoveSystemFolder(SystemPath(folder), between);
}

int HoldsPlainFilesOnly(const std::string& folder) {
  std::vector<std::string> names;
  int readErr = 0;
  const bool plain = PlainFilesOnly(SystemPath(folder), names, &readErr);
  if (readErr) return readErr;
  return plain ? kOk : kPathFileAccess;
}

int FlushFolder(const std::string& folder, const std::function<void()>& between) {
  const std::string sys = SystemPath(folder);
  std::vector<std::string> names;
  // A folder that cannot be read has files that were never flushed.
  int readErr = 0;
  PlainFilesOnly(sys, names, &readErr);
  if (readErr) return readErr;
  // A flush per file, each short: the copies already sent their bytes on
  // to the disk, so what is left is the file's own record, and the first
  // flush usually takes those of the others with it. Waiting for the whole
  // file system at once (syncfs) would also wait for whatever other
  // programs wrote, with no chance to yield in between.
  for (const std::string& n : names) {
    const std::string file = sys + "/" + n;
    if (const int planned = PlannedFault(FaultStep::Flush, FromSystemPath(file).value_or(file)))
      return ErrorFromErrno(planned);
    const int f = OpenForReading(FromSystemPath(file).value_or(file), O_NOFOLLOW);
    if (f < 0) return ErrorFromErrno(errno);
    const int rc = SyncFd(f, between);
    const int err = rc == 0 ? 0 : ErrorFromErrno(rc);
    ::close(f);
    if (err) return err;
    if (between) between();
  }
  if (const int planned = PlannedFault(FaultStep::Flush, folder)) return ErrorFromErrno(planned);
  const int err = SyncFolder(folder, between);
  if (!err && between) between();
  return err;
}

namespace {

// Stage into target's place, an existing target set aside first (aside:
// where it went, "" when there was none). On a failure target is as it
// was, or, when the old folder could not take its name back, leftAs says
// where it is.
int PutInPlace(const std::string& stage, const std::string& dst, const std::string& keepAs, std::string& aside,
               std::string* leftAs, bool* newInPlace, const std::function<void()>& between) {
  aside.clear();
  if (leftAs) leftAs->clear();
  if (newInPlace) *newInPlace = false;
  struct stat st;
  const bool exists = ::lstat(SystemPath(dst).c_str(), &st) == 0;
  if (exists && !S_ISDIR(st.st_mode)) return kPathFileAccess;
  if (exists) {
    const std::string setAside = keepAs.empty() ? ReplacedName(dst) : Resolve(keepAs);
    struct stat kt;
    if (::lstat(SystemPath(setAside).c_str(), &kt) == 0) {
      // A kept copy is never written over: the caller frees its name.
      if (!keepAs.empty()) return kFileExists;
      if (!S_ISDIR(kt.st_mode)) return kPathFileAccess;
      // The folder an earlier swap had replaced and was removing when it
      // stopped; one the program cannot prove its own stays, and so does
      // the swap, unless it is empty (a removal stopped between its record
      // and the folder itself): an empty folder holds nothing of anyone's.
      if (RecordNamesIt(SystemPath(setAside))) {
        if (int err = RemoveOwnFolder(SystemPath(setAside), between)) return err;
      } else if (RemoveSystemDir(SystemPath(setAside)) != 0) {
        return kFileExists;
      }
    }
    // The record goes in first, on disk, so that the folder set aside is
    // known as the program's own whenever the rename is.
    if (keepAs.empty())
      if (const int err = WriteRecord(dst, FileName(setAside), true)) return err;
    if (const int err = Rename(dst, setAside)) {
      (void)DropStageRecord(dst);  // names no folder there: proves nothing either way
      return ErrorFromErrno(err);
    }
    aside = setAside;
  }
  if (const int err = Rename(stage, dst)) {
    // The old folder takes its name back; when it cannot, that is said,
    // never taken for "as it was".
    if (!aside.empty()) {
      if (Rename(aside, dst) != 0) {
        if (leftAs) *leftAs = aside;
      } else {
        (void)DropStageRecord(dst);
      }
    }
    return ErrorFromErrno(err);
  }
  // The new folder's name on disk before the old folder may go: a failed
  // flush puts the old one back, as a failure of the swap.
  const int planned = PlannedFault(FaultStep::Flush, ParentDir(dst));
  if (const int err = planned ? ErrorFromErrno(planned) : SyncFolder(ParentDir(dst), between)) {
    if (Rename(dst, stage) != 0) {
      // The new folder stays in place, the old one beside it; both whole.
      // Said as it is: the old one is what a later mend removes.
      if (leftAs) *leftAs = aside;
      if (newInPlace) *newInPlace = true;
    } else if (!aside.empty()) {
      if (Rename(aside, dst) != 0) {
        if (leftAs) *leftAs = aside;
      } else {
        (void)DropStageRecord(dst);
      }
    }
    return err;
  }
  return kOk;
}

}  // namespace

int SwapInStage(const std::string& stage, const std::string& target, const std::string& keepAs,
                const std::function<void()>& between, std::string* leftAs, bool* newInPlace) {
  const std::string dst = Resolve(target);
  std::string aside;
  bool inPlace = false;
  const int err = PutInPlace(stage, dst, keepAs, aside, leftAs, &inPlace, between);
  if (newInPlace) *newInPlace = inPlace;
  if (err) {
    // The stage's record in the new folder left in place names a stage no
    // longer there: it proves nothing.
    if (inPlace) (void)DropStageRecord(dst);
    return err;
  }
  // The stage's record names a stage no longer there: it proves nothing,
  // and goes first so that the folder in place holds only its content. The
  // old content stays if it holds anything but plain files.
  (void)DropStageRecord(dst);
  if (!aside.empty() && keepAs.empty()) (void)RemoveOwnFolder(SystemPath(aside), between);
  return kOk;
}

int SwapInStageKeepingOld(const std::string& stage, const std::string& target, std::string* leftAs,
                          const std::function<void()>& between, bool* newInPlace) {
  std::string aside;
  return PutInPlace(stage, Resolve(target), "", aside, leftAs, newInPlace, between);
}

int UndoSwap(const std::string& stage, const std::string& target) {
  const std::string dst = Resolve(target);
  const std::string aside = ReplacedName(dst);
  const bool hadOld = RecordNamesIt(SystemPath(aside));
  // The new content goes back to its stage, the old folder takes its name back.
  if (const int err = Rename(dst, stage)) return ErrorFromErrno(err);
  if (hadOld) {
    if (const int err = Rename(aside, dst)) return ErrorFromErrno(err);
  }
  if (const int err = SyncFolder(ParentDir(dst))) return err;
  if (hadOld) (void)DropStageRecord(dst);  // names the aside no longer there: proves nothing
  return kOk;
}

int FinishSwap(const std::string& target, const std::function<void()>& between) {
  const std::string dst = Resolve(target);
  const std::string aside = ReplacedName(dst);
  if (RecordNamesIt(SystemPath(aside)))
    if (const int err = RemoveOwnFolder(SystemPath(aside), between)) return err;
  return DropStageRecord(dst);
}

std::string ReplacedFolder(const std::string& target) { return ReplacedName(Resolve(target)); }

int ListPlainFiles(const std::string& dir, std::vector<std::string>& names, std::int32_t& links) {
  links = 0;
  if (const int err = ListDirIfThere(dir, names)) return err;
  const std::string rdir = Resolve(dir);
  if (!IsDirectory(rdir)) return kOk;
  // The listing above follows links to tell files from folders: the names
  // that are links are taken out again, and counted.
  std::unordered_set<std::string> linked;
  if (const int planned = PlannedFault(FaultStep::List, rdir)) {
    names.clear();
    return ErrorFromErrno(planned);
  }
  const int err = ForEachSystemEntry(SystemPath(rdir), [&](int dirFd, const char* n, unsigned char) {
    if (n[0] == '.') return true;
    const std::optional<std::string> name = FromSystemPath(n);
    struct stat st;
    if (!name || ::fstatat(dirFd, n, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return true;
    linked.insert(*name);
    return true;
  });
  if (err) {
    names.clear();
    return ErrorFromErrno(err);
  }
  links = static_cast<std::int32_t>(linked.size());
  if (!linked.empty())
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& n) { return linked.count(n) > 0; }),
                names.end());
  return kOk;
}

int CopyKeepingTime(const std::string& source, const std::string& target, bool* sourceFailed,
                    const std::function<void()>& between) {
  if (sourceFailed) *sourceFailed = false;
  const std::string src = Resolve(source);
  auto readFailed = [&](int err) {
    if (sourceFailed) *sourceFailed = true;
    return err;
  };
  // Never through a link: what it names may be anything anywhere.
  const int in = OpenForReading(src, O_NOFOLLOW | O_NONBLOCK);
  if (in < 0) return readFailed(ErrorFromErrno(errno));
  struct stat st;
  const int statErr = ::fstat(in, &st) != 0 ? ErrorFromErrno(errno) : !S_ISREG(st.st_mode) ? kPathFileAccess : 0;
  if (statErr) {
    ::close(in);
    return readFailed(statErr);
  }
  ReplacingFile out;
  int err = out.Open(target, false);
  std::int64_t copied = 0;
  bool failedRead = false;
  // The file is sent on to the disk as it is copied, so the folder's
  // flush at the end finds little left to write.
  if (!err) err = out.CopyFrom(in, copied, failedRead, between ? between : [] {});
  ::close(in);
  if (err) return failedRead ? readFailed(err) : err;
  if ((err = out.Commit())) return err;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::utimensat(AT_FDCWD, SystemPath(out.Target()).c_str(), times, 0) != 0) return ErrorFromErrno(errno);
  return kOk;
}

std::string MakeOwnStage(const std::string& parent, const std::string& name, int& error) {
  const std::string dir = Resolve(parent);
  std::string sys = SystemPath(JoinPath(dir, "." + name + kOwnStageMark + "XXXXXX"));
  if (!::mkdtemp(sys.data())) {
    error = ErrorFromErrno(errno);
    return std::string();
  }
  const std::string stage = JoinPath(dir, "." + name + kOwnStageMark + sys.substr(sys.size() - kStageSuffix));
  // mkdtemp makes the folder private; a stage becomes a backup or unzip
  // folder meant to be copied elsewhere, so it gets the mode a plain mkdir
  // would give (the user's umask).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  error = ::chmod(sys.c_str(), 0777 & ~mask) == 0 ? kOk : ErrorFromErrno(errno);
  if (!error) error = WriteRecord(stage, FileName(stage), false);
  if (error) {
    // The stage just made goes with what of its record was written; the
    // failure that stopped it is what is said.
    (void)UnlinkSystemFile(sys + "/" + kFolderRecord);
    (void)RemoveSystemDir(sys);
    return std::string();
  }
  return stage;
}

bool IsOwnStage(const std::string& path, const std::string& name) {
  return IsOwnStageName(FileName(path), name) && RecordNamesIt(SystemPath(path));
}

int RemoveOwnStages(const std::string& parent, const std::string& name, int& removed) {
  removed = 0;
  const std::string dir = Resolve(parent);
  const std::string sysDir = SystemPath(dir);
  if (const int planned = PlannedFault(FaultStep::List, dir)) return ErrorFromErrno(planned);
  std::vector<std::string> stages;
  const int listErr = ForEachSystemEntry(sysDir, [&](int, const char* entry, unsigned char) {
    const std::optional<std::string> n = FromSystemPath(entry);
    if (n && IsOwnStageName(*n, name)) stages.push_back(sysDir + "/" + entry);
    return true;
  });
  if (listErr) return ErrorFromErrno(listErr);
  int first = 0;
  for (const std::string& s : stages) {
    if (!RecordNamesIt(s)) continue;  // the proof is missing: not ours to remove
    const int err = RemoveOwnFolder(s);
    if (!err) ++removed;
    else if (!first) first = err;
  }
  return first;
}

int RemoveOwnStage(const std::string& stage) { return RemoveOwnFolder(SystemPath(stage)); }

int DropStageRecord(const std::string& folder) {
  const std::string path = JoinPath(folder, kFolderRecord);
  const int err = UnlinkSystemFile(SystemPath(path));
  return err && err != ENOENT ? ErrorFromErrno(err) : kOk;
}

bool HoldsOwnStageRecord(const std::string& folder) {
  const std::string sys = SystemPath(folder);
  const std::optional<std::string> named = ReadRecord(sys);
  return named && IsOwnFolder(sys) && IsOwnStageName(*named, FileName(folder));
}

int ReturnToStage(const std::string& folder) {
  if (!HoldsOwnStageRecord(folder)) return kFileNotFound;
  const std::string stage = JoinPath(ParentDir(folder), *ReadRecord(SystemPath(folder)));
  struct stat st;
  if (::lstat(SystemPath(stage).c_str(), &st) == 0) return kFileExists;
  if (const int err = Rename(folder, stage)) return ErrorFromErrno(err);
  return SyncFolder(ParentDir(folder));
}

int CopyThroughStage(const std::string& source, const std::string& target) {
  std::string dst;
  if (const int err = ResolveChecked(target, dst)) return err;
  const std::string sysDst = SystemPath(dst);
  struct stat st;
  const bool exists = ::stat(sysDst.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return kPathFileAccess;
  // A read-only file stays read-only: renaming over it would bypass that.
  if (exists && (!(st.st_mode & S_IWUSR) || ::access(sysDst.c_str(), W_OK) != 0)) return kPermissionDenied;
  int err = 0;
  const std::string stage = MakeOwnStage(ParentDir(dst), FileName(dst), err);
  if (stage.empty()) return err;
  const std::string copy = JoinPath(stage, FileName(dst));
  // The stage goes with whatever it holds, whatever the outcome: it is this
  // run's own.
  struct Guard {
    std::string stage;
    ~Guard() { (void)RemoveOwnStage(stage); }
  } guard{stage};
  if ((err = CopyFile(source, copy))) return err;
  if (exists && ::chmod(SystemPath(copy).c_str(), st.st_mode & 07777) != 0) return ErrorFromErrno(errno);
  return RenameOver(copy, dst);
}

}  // namespace platform::files
