#include "platform/stagefolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace platform::files {
namespace {

constexpr size_t kStageSuffix = 6;  // the XXXXXX of mkdtemp
constexpr const char* kReplacedSuffix = ".replaced";

// A rename through the fault seam (its target the new name): 0 or the errno.
int Rename(const std::string& from, const std::string& to) {
  if (const int planned = PlannedFault(FaultStep::Rename, to)) return planned;
  return ::rename(SystemPath(from).c_str(), SystemPath(to).c_str()) == 0 ? 0 : errno;
}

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
    const std::string file = sysDir + "/" + n;
    int err = PlannedFault(FaultStep::Delete, FromSystemPath(file).value_or(file));
    if (!err && ::unlink(file.c_str()) != 0) err = errno;
    if (err && !first) first = ErrorFromErrno(err);
    if (between) between();
  }
  if (::rmdir(sysDir.c_str()) != 0 && !first) first = ErrorFromErrno(errno);
  return first;
}

std::string NewStageName(const std::string& parent, const std::string& name, int& error) {
  std::string sys = SystemPath(JoinPath(parent, "." + name + ".XXXXXX"));
  if (!::mkdtemp(sys.data())) {
    error = ErrorFromErrno(errno);
    return std::string();
  }
  error = 0;
  return JoinPath(parent, "." + name + "." + sys.substr(sys.size() - kStageSuffix));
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

}  // namespace

std::string MakeStage(const std::string& parent, const std::string& name, int& error) {
  const std::string stage = NewStageName(Resolve(parent), name, error);
  if (stage.empty()) return stage;
  // mkdtemp makes the folder private; a stage becomes a backup or unzip
  // folder meant to be copied elsewhere, so it gets the mode a plain
  // mkdir would give (the user's umask).
  // Read once: reading the mask means setting it.
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  if (::chmod(SystemPath(stage).c_str(), 0777 & ~mask) != 0) {
    error = ErrorFromErrno(errno);
    ::rmdir(SystemPath(stage).c_str());
    return std::string();
  }
  return stage;
}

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

int RemoveStaleStages(const std::string& parent, const std::string& name) {
  const std::string sysParent = SystemPath(Resolve(parent));
  std::vector<std::string> stages;
  // A parent that cannot be read has no stage this run can find.
  if (PlannedFault(FaultStep::List, Resolve(parent))) return 0;
  (void)ForEachSystemEntry(sysParent, [&](int dirFd, const char* entry, unsigned char) {
    const std::optional<std::string> n = FromSystemPath(entry);
    if (!n || !IsStageOf(*n, name)) return true;
    struct stat st;
    if (::fstatat(dirFd, entry, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return true;
    stages.push_back(sysParent + "/" + entry);
    return true;
  });
  int removed = 0;
  for (const std::string& s : stages) {
    std::vector<std::string> names;
    if (!PlainFilesOnly(s, names)) continue;  // something this program never writes: left alone
    if (RemoveSystemFolder(s) == 0) ++removed;
  }
  return removed;
}

int PutBackReplaced(const std::string& target, const std::function<void()>& between) {
  const std::string dst = Resolve(target);
  const std::string aside = ReplacedName(dst);
  const std::string sysAside = SystemPath(aside);
  if (!IsOwnFolder(sysAside)) return kOk;
  struct stat st;
  if (::lstat(SystemPath(dst).c_str(), &st) != 0) {
    // Stopped between its two renames: the folder set aside is the only
    // whole one under any name, and takes its name back.
    if (errno != ENOENT) return ErrorFromErrno(errno);
    if (const int err = Rename(aside, dst)) return ErrorFromErrno(err);
    return SyncFolder(ParentDir(dst), between);
  }
  // Stopped after the new folder was in place: the old one was on its way out.
  return RemoveWrittenFolder(aside, between);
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
    const int f = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
               std::string* leftAs, const std::function<void()>& between) {
  aside.clear();
  if (leftAs) leftAs->clear();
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
      // The folder an earlier swap had replaced and was removing when it stopped.
      if (int err = RemoveWrittenFolder(setAside, between)) return err;
    }
    if (const int err = Rename(dst, setAside)) return ErrorFromErrno(err);
    aside = setAside;
  }
  if (const int err = Rename(stage, dst)) {
    // The old folder takes its name back; when it cannot, that is said,
    // never taken for "as it was".
    if (!aside.empty() && Rename(aside, dst) != 0 && leftAs) *leftAs = aside;
    return ErrorFromErrno(err);
  }
  // The stage is in place: an error now would say target was as it was.
  (void)SyncFolder(ParentDir(dst), between);
  return kOk;
}

}  // namespace

int SwapInStage(const std::string& stage, const std::string& target, const std::string& keepAs,
                const std::function<void()>& between, std::string* leftAs) {
  const std::string dst = Resolve(target);
  std::string aside;
  if (const int err = PutInPlace(stage, dst, keepAs, aside, leftAs, between)) return err;
  // The old content stays if it holds anything but plain files.
  if (!aside.empty() && keepAs.empty()) RemoveWrittenFolder(aside, between);
  return kOk;
}

int SwapInStageKeepingOld(const std::string& stage, const std::string& target, std::string* leftAs,
                          const std::function<void()>& between) {
  std::string aside;
  return PutInPlace(stage, Resolve(target), "", aside, leftAs, between);
}

int UndoSwap(const std::string& stage, const std::string& target) {
  const std::string dst = Resolve(target);
  const std::string aside = ReplacedName(dst);
  struct stat st;
  const bool hadOld = ::lstat(SystemPath(aside).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  // The new content goes back to its stage, the old folder takes its name back.
  if (const int err = Rename(dst, stage)) return ErrorFromErrno(err);
  if (hadOld) {
    if (const int err = Rename(aside, dst)) return ErrorFromErrno(err);
  }
  return SyncFolder(ParentDir(dst));
}

int FinishSwap(const std::string& target, const std::function<void()>& between) {
  const std::string aside = ReplacedName(Resolve(target));
  if (!IsOwnFolder(SystemPath(aside))) return kOk;
  return RemoveWrittenFolder(aside, between);
}

std::string ReplacedFolder(const std::string& target) { return ReplacedName(Resolve(target)); }

int RemoveStaleTempFiles(const std::string& parent, const std::string& name) {
  const std::string dir = Resolve(parent);
  const std::string sysDir = SystemPath(dir);
  if (PlannedFault(FaultStep::List, dir)) return 0;
  std::vector<std::string> found;
  (void)ForEachSystemEntry(sysDir, [&](int dirFd, const char* entry, unsigned char) {
    const std::optional<std::string> n = FromSystemPath(entry);
    if (!n || n->size() != name.size() + 1 + kStageSuffix || n->compare(0, name.size(), name) != 0 ||
        (*n)[name.size()] != '.')
      return true;
    for (size_t i = name.size() + 1; i < n->size(); ++i) {
      const unsigned char c = static_cast<unsigned char>((*n)[i]);
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return true;
    }
    struct stat st;
    // A plain file of this user, never a link, linked from nowhere else, and
    // private as mkstemp makes it: a file the user named so and copied
    // there has the usual permissions.
    if (::fstatat(dirFd, entry, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
        st.st_nlink != 1 || (st.st_mode & 07777) != 0600)
      return true;
    found.push_back(*n);
    return true;
  });
  int removed = 0;
  for (const std::string& n : found) {
    const std::string file = JoinPath(dir, n);
    if (PlannedFault(FaultStep::Delete, file) == 0 && ::unlink(SystemPath(file).c_str()) == 0) ++removed;
  }
  return removed;
}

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
  if (const int planned = PlannedFault(FaultStep::Open, src)) return readFailed(ErrorFromErrno(planned));
  // Never through a link: what it names may be anything anywhere.
  const int in = ::open(SystemPath(src).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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

}  // namespace platform::files
