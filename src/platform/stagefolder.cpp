#include "platform/stagefolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace platform::files {
namespace {

constexpr size_t kStageSuffix = 6;  // the XXXXXX of mkdtemp
constexpr const char* kReplacedSuffix = ".replaced";

// The plain files (not links) of a folder by their system names; false when
// it cannot be read (readError set, when given, to the error number) or
// holds anything else.
bool PlainFilesOnly(const std::string& sysDir, std::vector<std::string>& names, int* readError = nullptr) {
  bool plain = true;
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
    if (::unlink((sysDir + "/" + n).c_str()) != 0 && !first) first = ErrorFromErrno(errno);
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
    if (::rename(sysAside.c_str(), SystemPath(dst).c_str()) != 0) return ErrorFromErrno(errno);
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
    const int f = ::open((sys + "/" + n).c_str(), O_RDONLY | O_CLOEXEC);
    if (f < 0) return ErrorFromErrno(errno);
    const int rc = SyncFd(f, between);
    const int err = rc == 0 ? 0 : ErrorFromErrno(rc);
    ::close(f);
    if (err) return err;
    if (between) between();
  }
  const int err = SyncFolder(folder, between);
  if (!err && between) between();
  return err;
}

int SwapInStage(const std::string& stage, const std::string& target, const std::string& keepAs,
                const std::function<void()>& between) {
  const std::string dst = Resolve(target);
  const std::string parent = ParentDir(dst);
  struct stat st;
  const bool exists = ::lstat(SystemPath(dst).c_str(), &st) == 0;
  if (exists && !S_ISDIR(st.st_mode)) return kPathFileAccess;
  std::string aside;
  if (exists) {
    aside = keepAs.empty() ? ReplacedName(dst) : Resolve(keepAs);
    struct stat kt;
    if (::lstat(SystemPath(aside).c_str(), &kt) == 0) {
      // A kept copy is never written over: the caller frees its name.
      if (!keepAs.empty()) return kFileExists;
      if (!S_ISDIR(kt.st_mode)) return kPathFileAccess;
      // The folder an earlier swap had replaced and was removing when it stopped.
      if (int err = RemoveWrittenFolder(aside, between)) return err;
    }
    if (::rename(SystemPath(dst).c_str(), SystemPath(aside).c_str()) != 0) return ErrorFromErrno(errno);
  }
  if (::rename(SystemPath(stage).c_str(), SystemPath(dst).c_str()) != 0) {
    const int err = ErrorFromErrno(errno);
    if (exists) ::rename(SystemPath(aside).c_str(), SystemPath(dst).c_str());
    return err;
  }
  // The stage is in place: an error now would say target was as it was.
  (void)SyncFolder(parent, between);
  // The old content stays if it holds anything but plain files.
  if (exists && keepAs.empty()) RemoveWrittenFolder(aside, between);
  return kOk;
}

int CopyKeepingTime(const std::string& source, const std::string& target, bool* sourceFailed,
                    const std::function<void()>& between) {
  if (sourceFailed) *sourceFailed = false;
  const std::string src = Resolve(source);
  const int in = ::open(SystemPath(src).c_str(), O_RDONLY | O_CLOEXEC);
  auto readFailed = [&](int err) {
    if (sourceFailed) *sourceFailed = true;
    return err;
  };
  if (in < 0) return readFailed(ErrorFromErrno(errno));
  struct stat st;
  if (::fstat(in, &st) != 0) {
    const int err = ErrorFromErrno(errno);
    ::close(in);
    return readFailed(err);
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
