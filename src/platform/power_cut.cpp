// The power-cut mode of the fault seam (files.h, "Power cuts on purpose").
// What is on disk is kept by entry: each folder's names (name -> device
// and inode) as of its last flush, each file's bytes and time as of its
// last flush. Every file on disk has a second name in the holding folder,
// so a name removed or renamed over since still leads to its inode, and a
// folder removed while the mode is on is moved there instead, so it can
// come back as itself. The cut then moves every name that is not on disk
// into the holding folder, puts back every name that is, and writes back
// the bytes and times.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files.h"
#include "platform/power_cut_seam.h"

namespace platform::files {
namespace {

// Bounds of every walk: a test's tree is far smaller.
constexpr int kMaxDepth = 64;
constexpr std::int64_t kMaxEntries = 200000;

struct Key {
  std::uint64_t dev = 0, ino = 0;
  auto operator<=>(const Key&) const = default;
};
Key KeyOf(const struct stat& st) { return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}; }

enum class Kind { File, Folder, Other };
Kind KindOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  return S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
}

struct Named {
  Key key;
  Kind kind = Kind::File;
  bool operator==(const Named&) const = default;
};
struct FolderOnDisk {
  std::map<std::string, Named> names;
  struct timespec modified {};
};
struct FileOnDisk {
  std::string bytes;
  bool known = true;  // false: its bytes could not be read (left as they are)
  struct timespec modified {};
};

struct Mode {
  bool on = false;
  std::vector<std::string> roots;  // system paths
  std::string holding;             // system path
  int holdingFd = -1;
  int cutAtFlush = 0;
  int flushes = 0;
  std::int64_t seen = 0;  // entries walked, against kMaxEntries
  std::function<void()> then;
  std::map<Key, FolderOnDisk> folders;
  std::map<Key, FileOnDisk> files;
  std::int64_t serial = 0;  // names in the holding folder
};
std::mutex gLock;
std::atomic<bool> gOn{false};
Mode gMode;

std::string HeldName(const Key& k) { return "h" + std::to_string(k.dev) + "-" + std::to_string(k.ino); }
// A name free in the holding folder (an earlier cut's may hold names).
std::string SpareName(Mode& m) {
  for (;;) {
    std::string n = "p" + std::to_string(++m.serial);
    struct stat st;
    if (::fstatat(m.holdingFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || m.serial > kMaxEntries * 16) return n;
  }
}

// The names of a folder open at fd, "." and ".." left out; false when it
// could not be read to its end.
bool NamesIn(int fd, std::vector<std::string>& names) {
  const int dup = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dup < 0) return false;
  DIR* d = ::fdopendir(dup);
  if (!d) {
    ::close(dup);
    return false;
  }
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
    errno = 0;
  }
  const bool ok = errno == 0;
  ::closedir(d);
  return ok;
}

bool ReadWhole(int fd, std::string& bytes) {
  bytes.clear();
  char buf[65536];
  for (std::int64_t at = 0;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, off_t(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    bytes.append(buf, size_t(n));
    at += n;
  }
}

// The bytes and time of the file open at fd as they stand now (a
// descriptor opened for writing only is opened again to read).
FileOnDisk FileNow(int fd) {
  FileOnDisk f;
  struct stat st;
  if (::fstat(fd, &st) == 0) f.modified = st.st_mtim;
  const std::string again = "/proc/self/fd/" + std::to_string(fd);
  const int rd = ::open(again.c_str(), O_RDONLY | O_CLOEXEC);
  f.known = rd >= 0 && ReadWhole(rd, f.bytes);
  if (rd >= 0) ::close(rd);
  return f;
}

// A second name in the holding folder for the entry name of the folder at
// dirFd (a file or a link), so that it outlives its own name.
void Hold(Mode& m, int dirFd, const std::string& name, const Key& key) {
  (void)::linkat(dirFd, name.c_str(), m.holdingFd, HeldName(key).c_str(), 0);
}

// The names of the folder at fd (of key) are on disk as they stand; with
// deep, so is everything under it (the start, a syncfs). A file named
// there that was never flushed is on disk empty, a folder with no names.
bool TakeFolder(Mode& m, int fd, const Key& key, bool deep, int depth) {
  if (depth > kMaxDepth) return false;
  std::vector<std::string> names;
  if (!NamesIn(fd, names)) return false;
  FolderOnDisk now;
  struct stat self;
  if (::fstat(fd, &self) == 0) now.modified = self.st_mtim;
  bool ok = true;
  for (const std::string& n : names) {
    if (++m.seen > kMaxEntries) return false;
    struct stat st;
    if (::fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      continue;
    }
    const Named entry{KeyOf(st), KindOf(st)};
    now.names[n] = entry;
    if (entry.kind == Kind::Folder) {
      if (!deep) {
        if (!m.folders.count(entry.key)) m.folders[entry.key] = FolderOnDisk{{}, st.st_mtim};
        continue;
      }
      const int sub = ::openat(fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) {
        ok = false;
        continue;
      }
      ok = TakeFolder(m, sub, entry.key, true, depth + 1) && ok;
      ::close(sub);
      continue;
    }
    Hold(m, fd, n, entry.key);
    if (entry.kind != Kind::File) continue;
    if (deep) {
      const int rd = ::openat(fd, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      FileOnDisk f;
      f.modified = st.st_mtim;
      f.known = rd >= 0 && ReadWhole(rd, f.bytes);
      if (rd >= 0) ::close(rd);
      m.files[entry.key] = std::move(f);
    } else if (!m.files.count(entry.key)) {
      m.files[entry.key] = FileOnDisk{"", true, st.st_mtim};
    }
  }
  m.folders[key] = std::move(now);
  return ok;
}

bool TakeRoots(Mode& m) {
  bool ok = true;
  for (const std::string& root : m.roots) {
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      if (fd >= 0) ::close(fd);
      return false;
    }
    ok = TakeFolder(m, fd, KeyOf(st), true, 0) && ok;
    ::close(fd);
  }
  return ok;
}

// --- The cut -------------------------------------------------------------

// Every name under the folder at fd that is not on disk goes to the
// holding folder (with what it holds, looked at in turn there).
void MoveOutWhatIsNotOnDisk(Mode& m, int fd, const Key& key, std::set<Key>& walked, int depth, int& lost) {
  if (depth > kMaxDepth || !walked.insert(key).second) return;
  std::vector<std::string> names;
  if (!NamesIn(fd, names)) {
    ++lost;
    return;
  }
  const auto onDisk = m.folders.find(key);
  for (const std::string& n : names) {
    if (++m.seen > kMaxEntries) {
      ++lost;
      return;
    }
    struct stat st;
    if (::fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ++lost;
      continue;
    }
    const Named entry{KeyOf(st), KindOf(st)};
    bool stays = false;
    if (onDisk != m.folders.end()) {
      const auto it = onDisk->second.names.find(n);
      stays = it != onDisk->second.names.end() && it->second == entry;
    }
    if (stays) {
      if (entry.kind != Kind::Folder) continue;
      const int sub = ::openat(fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) {
        ++lost;
        continue;
      }
      MoveOutWhatIsNotOnDisk(m, sub, entry.key, walked, depth + 1, lost);
      ::close(sub);
      continue;
    }
    const std::string spare = SpareName(m);
    if (::renameat(fd, n.c_str(), m.holdingFd, spare.c_str()) != 0) {
      ++lost;
      continue;
    }
    if (entry.kind != Kind::Folder) continue;
    // A folder that is not on disk here may hold names that are (a folder
    // renamed into a new one); they go out too, to be put back below.
    const int sub = ::openat(m.holdingFd, spare.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      ++lost;
      continue;
    }
    MoveOutWhatIsNotOnDisk(m, sub, entry.key, walked, depth + 1, lost);
    ::close(sub);
  }
}

// The name of the folder of key among the holding folder's own names.
std::optional<std::string> HeldFolder(Mode& m, const Key& key) {
  std::vector<std::string> names;
  if (!NamesIn(m.holdingFd, names)) return std::nullopt;
  for (const std::string& n : names) {
    struct stat st;
    if (::fstatat(m.holdingFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        KeyOf(st) == key)
      return n;
  }
  return std::nullopt;
}

// Every name on disk under the folder at fd put back where it was, the
// folder's time last.
void PutBackWhatIsOnDisk(Mode& m, int fd, const Key& key, int depth, int& lost) {
  const auto onDisk = m.folders.find(key);
  if (depth > kMaxDepth || onDisk == m.folders.end()) return;
  for (const auto& [name, entry] : onDisk->second.names) {
    struct stat st;
    const bool there = ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!there) {
      if (entry.kind != Kind::Folder) {
        if (::linkat(m.holdingFd, HeldName(entry.key).c_str(), fd, name.c_str(), 0) != 0) ++lost;
        continue;
      }
      const std::optional<std::string> held = HeldFolder(m, entry.key);
      if (!held || ::renameat(m.holdingFd, held->c_str(), fd, name.c_str()) != 0) {
        ++lost;
        continue;
      }
    } else if (KeyOf(st) != entry.key) {
      ++lost;
      continue;
    }
    if (entry.kind != Kind::Folder) continue;
    const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      ++lost;
      continue;
    }
    PutBackWhatIsOnDisk(m, sub, entry.key, depth + 1, lost);
    ::close(sub);
  }
  const struct timespec times[2] = {{0, UTIME_OMIT}, onDisk->second.modified};
  if (::futimens(fd, times) != 0) ++lost;
}

// Each file's bytes and time as its last flush left them.
void PutBackBytes(Mode& m, int& lost) {
  for (const auto& [key, file] : m.files) {
    if (!file.known) continue;
    const int fd = ::openat(m.holdingFd, HeldName(key).c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;  // never named on disk: nothing to put back
    std::string now;
    if (!ReadWhole(fd, now)) {
      ++lost;
    } else if (now != file.bytes) {
      if (::ftruncate(fd, 0) != 0 ||
          ::pwrite(fd, file.bytes.data(), file.bytes.size(), 0) != ssize_t(file.bytes.size()))
        ++lost;
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, file.modified};
    if (::futimens(fd, times) != 0) ++lost;
    ::close(fd);
  }
}

int Cut(Mode& m) {
  int lost = 0;
  std::set<Key> walked;
  std::vector<std::pair<int, Key>> roots;
  for (const std::string& root : m.roots) {
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      if (fd >= 0) ::close(fd);
      ++lost;
      continue;
    }
    roots.emplace_back(fd, KeyOf(st));
  }
  m.seen = 0;
  for (const auto& [fd, key] : roots) MoveOutWhatIsNotOnDisk(m, fd, key, walked, 0, lost);
  // What a removal moved aside stays in the holding folder, below roots.
  for (const auto& [fd, key] : roots) PutBackWhatIsOnDisk(m, fd, key, 0, lost);
  PutBackBytes(m, lost);
  for (const auto& r : roots) ::close(r.first);
  return lost;
}

void End(Mode& m) {
  if (m.holdingFd >= 0) ::close(m.holdingFd);
  m = Mode{};
  gOn.store(false);
}

}  // namespace

namespace {
std::atomic<bool> gNoBirthTimes{false};
void WholeSeconds(struct statx_timestamp& t) { t.tv_nsec = 0; }
}  // namespace

void FakeNoBirthTimes(bool on) { gNoBirthTimes.store(on); }

void AsFakedFileSystem(struct statx& sx) {
  if (!gNoBirthTimes.load()) return;
  sx.stx_mask &= ~unsigned(STATX_BTIME);
  sx.stx_btime = {};
  WholeSeconds(sx.stx_atime);
  WholeSeconds(sx.stx_mtime);
  WholeSeconds(sx.stx_ctime);
}

void AsFakedFileSystem(struct timespec& t) {
  if (gNoBirthTimes.load()) t.tv_nsec = 0;
}

int StartPowerCutMode(const PowerCutPlan& plan) {
  std::lock_guard<std::mutex> lock(gLock);
  End(gMode);
  Mode& m = gMode;
  for (const std::string& r : plan.roots) m.roots.push_back(SystemPath(AbsolutePath(r)));
  m.holding = SystemPath(AbsolutePath(plan.holding));
  m.holdingFd = ::open(m.holding.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (m.holdingFd < 0) {
    const int err = ErrorFromErrno(errno);
    End(m);
    return err;
  }
  if (!TakeRoots(m)) {
    End(m);
    return kPathFileAccess;
  }
  m.cutAtFlush = plan.cutAtFlush;
  m.then = plan.then;
  m.on = true;
  gOn.store(true);
  return kOk;
}

int CutPower() {
  std::lock_guard<std::mutex> lock(gLock);
  if (!gMode.on) return 0;
  const int lost = Cut(gMode);
  End(gMode);
  return lost;
}

void EndPowerCutMode() {
  std::lock_guard<std::mutex> lock(gLock);
  End(gMode);
}

int PowerCutFlushes() {
  std::lock_guard<std::mutex> lock(gLock);
  return gMode.flushes;
}

namespace power_cut {

bool BeforeFlush(int) {
  if (!gOn.load()) return false;
  std::function<void()> then;
  {
    std::lock_guard<std::mutex> lock(gLock);
    if (!gMode.on) return false;
    if (++gMode.flushes != gMode.cutAtFlush) return true;
    then = gMode.then;
    (void)Cut(gMode);
    End(gMode);
  }
  if (then) then();
  return false;
}

void AfterFlush(int fd) {
  if (!gOn.load()) return;
  std::lock_guard<std::mutex> lock(gLock);
  if (!gMode.on) return;
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    gMode.seen = 0;
    (void)TakeFolder(gMode, fd, KeyOf(st), false, 0);
  } else if (S_ISREG(st.st_mode)) {
    gMode.files[KeyOf(st)] = FileNow(fd);
  }
}

bool BeforeSyncAll(int fd) { return BeforeFlush(fd); }

void AfterSyncAll() {
  if (!gOn.load()) return;
  std::lock_guard<std::mutex> lock(gLock);
  if (!gMode.on) return;
  gMode.seen = 0;
  (void)TakeRoots(gMode);
}

bool RemoveFolder(const char* sysPath, int& err) {
  if (!gOn.load()) return false;
  std::lock_guard<std::mutex> lock(gLock);
  if (!gMode.on) return false;
  struct stat st;
  if (::lstat(sysPath, &st) != 0 || !S_ISDIR(st.st_mode)) return false;  // rmdir's own answer
  const int fd = ::open(sysPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<std::string> names;
  const bool listed = NamesIn(fd, names);
  ::close(fd);
  if (!listed) return false;
  if (!names.empty()) {
    err = ENOTEMPTY;
    return true;
  }
  err = ::renameat(AT_FDCWD, sysPath, gMode.holdingFd, SpareName(gMode).c_str()) == 0 ? 0 : errno;
  return true;
}

}  // namespace power_cut
}  // namespace platform::files
