#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "asiderecords.h"
#include "text.h"

namespace platform::files {
namespace {

// --- code page 1252 <-> UTF-8, byte by byte --------------------------------
// Built once from text.cpp's table, so the two conversions can never differ.
struct Cp1252Tables {
  char32_t unicode[256];   // the character of each byte
  char utf8[256][4];       // its UTF-8 bytes
  unsigned char utf8Len[256];
  Cp1252Tables() {
    for (int b = 0; b < 256; ++b) {
      char32_t u = FromCp1252(std::string(1, char(b))).at(0).unicode();
      unicode[b] = u;
      if (u < 0x80) {
        utf8[b][0] = char(u);
        utf8Len[b] = 1;
      } else if (u < 0x800) {
        utf8[b][0] = char(0xC0 | (u >> 6));
        utf8[b][1] = char(0x80 | (u & 0x3F));
        utf8Len[b] = 2;
      } else {
        utf8[b][0] = char(0xE0 | (u >> 12));
        utf8[b][1] = char(0x80 | ((u >> 6) & 0x3F));
        utf8[b][2] = char(0x80 | (u & 0x3F));
        utf8Len[b] = 3;
      }
    }
  }
  // The cp1252 byte of a character; -1 when the code page lacks it.
  int Byte(char32_t u) const {
    if (u < 0x100 && unicode[u] == u) return int(u);
    for (int b = 0x80; b < 0xA0; ++b)
      if (unicode[b] == u) return b;
    return -1;
  }
};

const Cp1252Tables& Tables() {
  static const Cp1252Tables t;
  return t;
}

bool AllAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Case folding of cp1252 names: ASCII and the Latin-1 letters, the same
// letters platform::UpperCase/LowerCase change. Folded to lower case so the
// name order of plain ASCII names stays as it always was.
struct FoldTable {
  char lower[256];
  FoldTable() {
    for (int b = 0; b < 256; ++b) lower[b] = LowerCase(std::string(1, char(b)))[0];
  }
};

char Fold(char c) {
  static const FoldTable t;
  return t.lower[static_cast<unsigned char>(c)];
}

bool Hidden(std::string_view name) { return !name.empty() && name[0] == '.'; }

bool StatOk(const std::string& path, struct stat& st) { return ::stat(SystemPath(path).c_str(), &st) == 0; }
bool LstatOk(const std::string& path, struct stat& st) { return ::lstat(SystemPath(path).c_str(), &st) == 0; }
bool LexistsRaw(const std::string& path) {
  struct stat st;
  return LstatOk(path, st);
}

std::string DirForOpen(const std::string& dir) { return dir.empty() ? std::string(".") : dir; }

// The planned errno for this call of a step (tests), else 0; below.
int PlannedError(FaultStep step, const std::string& target);

// A listing's failure as an error number: a folder that is not there (or
// is a file) is "Path not found", anything else as the system said.
int ListingError(int err) {
  if (err == 0) return kOk;
  if (err == ENOENT || err == ENOTDIR) return kPathNotFound;
  return ErrorFromErrno(err);
}

}  // namespace

int ForEachSystemEntry(const std::string& systemDir,
                       const std::function<bool(int dirFd, const char* name, unsigned char type)>& f) {
  DIR* d = ::opendir(systemDir.c_str());
  if (!d) return errno;
  int err = 0;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) {
      err = errno;
      break;
    }
    if (!f(::dirfd(d), e->d_name, e->d_type)) break;
  }
  ::closedir(d);
  return err;
}

namespace {

// Calls f(name, isDir, isFile) for every entry but "." and "..", with its
// name in cp1252. Entries whose names have no cp1252 spelling are skipped:
// no path of the program could open them (see files.h).
template <class F>
int ForEachEntry(const std::string& dir, F f) {
  const std::string sysDir = SystemPath(DirForOpen(dir));
  return ForEachSystemEntry(sysDir, [&](int, const char* n, unsigned char type) {
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) return true;
    std::optional<std::string> name = FromSystemPath(n);
    if (!name) return true;
    bool isDir = false, isFile = false;
    if (type == DT_DIR) {
      isDir = true;
    } else if (type == DT_REG) {
      isFile = true;
    } else {  // links and file systems that do not tell: ask
      struct stat st;
      if (::stat(JoinPath(sysDir, n).c_str(), &st) == 0) {
        isDir = S_ISDIR(st.st_mode);
        isFile = S_ISREG(st.st_mode);
      }
    }
    return f(*name, isDir, isFile);
  });
}

std::string FoldName(std::string_view n) {
  std::string f(n);
  for (char& c : f) c = Fold(c);
  return f;
}

// The failure of the last case lookup (FindNoCase) that could not list its
// folder on this thread, else 0: a writer that looked its file up then
// cannot know whether the name stands in the folder in another case, and
// must not write a second spelling beside it.
thread_local int gCaseLookupError = 0;

// Case-insensitive name order; names equal but for case keep byte order so
// the order never depends on how the folder happened to list them. Each
// name is folded once, not at every comparison: a folder of 20,000
// pictures took 18 ms to sort folding as it compared.
void SortNames(std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& n : names) {
    std::string folded = FoldName(n);
    keyed.emplace_back(std::move(folded), std::move(n));
  }
  // Folded bytes compared as unsigned, a name before the longer ones it
  // begins, then the names' own bytes.
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

// Folded name -> the entry's real name, for one folder. Loaders ask for many
// names of a large folder (tables, thousands of pictures) in another case
// than the unpack wrote them, so a folder is read once and then looked up.
// The program's own creates, renames and deletes through this file keep an
// index in step (FolderChange below); any other change shows by the
// folder's modification time, and the index is read again.
struct DirIndex {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime {};   // the folder's time the names are right for
  struct timespec knownAt {}; // when they were last known right
  std::unordered_map<std::string, std::string> names;
  std::unordered_set<std::string> several;  // folded names spelled more than one way
};

constexpr std::int64_t kSecondNs = 1'000'000'000;

std::int64_t Nanoseconds(const struct timespec& t) { return std::int64_t(t.tv_sec) * kSecondNs + t.tv_nsec; }

// Names known at a moment clearly after the folder's last change hold until
// its time moves. Known sooner, a change by someone else in the same tick
// of the file system's clock would leave the time as it was: such an index
// answers only what the disk confirms. The coarsest tick a file system the
// program writes to stamps is FAT's two seconds; the rest is the margin
// by which the kernel's stamping clock may trail the one read here.
bool Settled(const struct timespec& mtime, const struct timespec& knownAt) {
  return Nanoseconds(knownAt) - Nanoseconds(mtime) >= 2 * kSecondNs + kSecondNs / 10;
}

// A folder time that may come from a coarse clock: whole seconds (ext3,
// ext4 with small inodes, FAT's two seconds) or hundredths (exFAT). Within such a tick another process's change leaves
// the time as it was, for up to two seconds. A time with finer parts is
// stamped from the kernel's clock, whose tick is a few milliseconds.
bool CoarseTime(const struct timespec& t) { return t.tv_nsec % 10'000'000 == 0; }

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

struct timespec Now() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

void AddName(DirIndex& idx, const std::string& n) {
  auto [it, added] = idx.names.try_emplace(FoldName(n), n);
  if (added || it->second == n) return;
  idx.several.insert(it->first);
  if (n < it->second) it->second = n;
}

// Calls f(name) with the cp1252 name of every entry of dir but "." and
// "..", as ForEachEntry does, without asking what each entry is: the case
// index needs names alone, and a file system that does not tell an
// entry's kind in its listing would cost a look at every entry.
template <class F>
int ForEachName(const std::string& dir, F f) {
  return ForEachSystemEntry(SystemPath(DirForOpen(dir)), [&](int, const char* n, unsigned char) {
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) return true;
    if (std::optional<std::string> name = FromSystemPath(n)) f(*name);
    return true;
  });
}

// Whether a system name spells the folded key in any case. An ASCII name
// is compared as it stands (its bytes are its cp1252 bytes); only another
// is converted.
bool SpellsKey(const char* n, std::string_view key) {
  size_t i = 0;
  for (; n[i] != 0; ++i) {
    const unsigned char c = static_cast<unsigned char>(n[i]);
    if (c >= 0x80) break;
    if (i >= key.size() || Fold(char(c)) != key[i]) return false;
  }
  if (n[i] == 0) return i == key.size();
  const std::optional<std::string> name = FromSystemPath(n);
  return name && FoldName(*name) == key;
}

// The spellings of the folded key that dir holds now, read from the disk,
// into the index, without building the index again: one pass over the
// folder's names that only compares them. The lowest spelling found, ""
// when none; err: a failed reading.
std::string ScanForKey(const std::string& dir, const std::string& key, DirIndex& idx, int& err) {
  std::vector<std::string> found;
  err = PlannedError(FaultStep::List, dir);
  if (!err) err = ForEachSystemEntry(SystemPath(DirForOpen(dir)), [&](int, const char* n, unsigned char) {
    if (SpellsKey(n, key))
      if (std::optional<std::string> name = FromSystemPath(n)) found.push_back(std::move(*name));
    return true;
  });
  if (err || found.empty()) return "";
  for (const std::string& n : found) AddName(idx, n);
  return idx.names[key];
}

std::mutex gIndexLock;
std::list<DirIndex> gIndexes;  // most recently used first
constexpr size_t kMaxIndexes = 8;

std::list<DirIndex>::iterator IndexOf(dev_t dev, ino_t ino) {
  return std::find_if(gIndexes.begin(), gIndexes.end(),
                      [&](const DirIndex& i) { return i.dev == dev && i.ino == ino; });
}

// The entry of dir whose name equals name regardless of case; "" when none.
// Among several, the lowest in byte order.
std::string FindNoCase(const std::string& dir, const std::string& name) {
  const struct timespec now = Now();
  struct stat st;
  if (!StatOk(DirForOpen(dir), st) || !S_ISDIR(st.st_mode)) return "";
  const std::string key = FoldName(name);
  std::lock_guard<std::mutex> lock(gIndexLock);
  auto it = IndexOf(st.st_dev, st.st_ino);
  if (it != gIndexes.end()) {
    bool keep = SameTime(it->mtime, st.st_mtim);
    if (keep && !Settled(it->mtime, it->knownAt)) {
      // Once the folder's time has settled it is read once more; until
      // then the answer is checked against the disk. A name found must
      // still stand. A name not found may have been made since in another
      // case: where the folder's clock is coarse that leaves its time as
      // it was for long enough to matter (a first start's tables made and
      // read within a second), so the folder is read again for that name.
      if (Settled(it->mtime, now)) {
        keep = false;
      } else {
        auto f = it->names.find(key);
        if (f != it->names.end()) {
          keep = LexistsRaw(JoinPath(dir, f->second));
        } else if (!CoarseTime(it->mtime)) {
          keep = !LexistsRaw(JoinPath(dir, name));
        } else {
          // Only this name is looked for: a folder of thousands of
          // pictures, a copy into it and a look for the next free name
          // would otherwise build the index again at every copy.
          int err = 0;
          std::string found = ScanForKey(dir, key, *it, err);
          if (err) {
            gIndexes.erase(it);
            gCaseLookupError = err;
            return "";
          }
          gIndexes.splice(gIndexes.begin(), gIndexes, it);
          return found;
        }
      }
    }
    if (!keep) {
      gIndexes.erase(it);
      it = gIndexes.end();
    }
  }
  if (it == gIndexes.end()) {
    DirIndex idx;
    idx.dev = st.st_dev;
    idx.ino = st.st_ino;
    idx.mtime = st.st_mtim;
    idx.knownAt = now;
    int err = PlannedError(FaultStep::List, dir);
    if (!err) err = ForEachName(dir, [&](const std::string& n) { AddName(idx, n); });
    if (err) {
      // Nothing is known of the folder's names: no index is kept, and the
      // name stands as asked.
      gCaseLookupError = err;
      return "";
    }
    gIndexes.push_front(std::move(idx));
    if (gIndexes.size() > kMaxIndexes) gIndexes.pop_back();
  } else {
    gIndexes.splice(gIndexes.begin(), gIndexes, it);
  }
  const DirIndex& idx = gIndexes.front();
  auto f = idx.names.find(key);
  return f == idx.names.end() ? std::string() : f->second;
}

// One change of a folder's entries by this program, noted in the folder's
// index: made before the change (the index must be right just before it),
// told what was added and removed, applied when it ends. A change it is not
// told of, or one to an index that was already behind, drops the index.
class FolderChange {
 public:
  explicit FolderChange(const std::string& dir) : dir_(DirForOpen(dir)) {
    struct stat st;
    had_ = StatOk(dir_, st) && S_ISDIR(st.st_mode);
    if (had_) {
      dev_ = st.st_dev;
      ino_ = st.st_ino;
      before_ = st.st_mtim;
    }
  }
  ~FolderChange() {
    if (!had_) return;
    struct stat st;
    const bool still = StatOk(dir_, st) && st.st_dev == dev_ && st.st_ino == ino_;
    std::lock_guard<std::mutex> lock(gIndexLock);
    auto it = IndexOf(dev_, ino_);
    if (it == gIndexes.end()) return;
    // A change within one tick of the clock may leave the time as it was:
    // what was noted is applied all the same.
    if (changes_.empty() && still && SameTime(st.st_mtim, before_)) return;
    bool keep = still && SameTime(it->mtime, before_) && !changes_.empty();
    for (const auto& [added, name] : changes_) {
      if (!keep) break;
      if (added) {
        AddName(*it, name);
        continue;
      }
      const std::string key = FoldName(name);
      auto f = it->names.find(key);
      if (f == it->names.end()) continue;
      // Another spelling may stay behind: only a new reading knows.
      if (it->several.count(key) || f->second != name) keep = false;
      else it->names.erase(f);
    }
    if (!keep) {
      gIndexes.erase(it);
      return;
    }
    // A time that did not move leaves the index known as of its last
    // reading: a change by someone else since, in the same tick, may be
    // missing from it, and the tick has not become any older.
    if (SameTime(it->mtime, st.st_mtim)) return;
    it->mtime = st.st_mtim;
    it->knownAt = Now();
  }
  FolderChange(const FolderChange&) = delete;
  FolderChange& operator=(const FolderChange&) = delete;

  void Added(const std::string& name) { changes_.emplace_back(true, name); }
  void Removed(const std::string& name) { changes_.emplace_back(false, name); }
  bool SameFolder(const FolderChange& other) const {
    return had_ && other.had_ && dev_ == other.dev_ && ino_ == other.ino_;
  }

 private:
  std::string dir_;
  bool had_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  struct timespec before_ {};
  std::vector<std::pair<bool, std::string>> changes_;
};

// Windows ignored trailing spaces of a search pattern ("*  " is "*").
std::string PatternOf(const std::string& last) {
  size_t e = last.find_last_not_of(' ');
  return e == std::string::npos ? last : last.substr(0, e + 1);
}

// Error number for a failed access to path: a missing file in a missing
// folder is "Path not found", told apart from "File not found".
int ErrorFor(int err, const std::string& path) {
  if (err == ENOENT) {
    std::string parent = ParentDir(path);
    if (!parent.empty() && !IsDirectory(parent)) return kPathNotFound;
    return kFileNotFound;
  }
  return ErrorFromErrno(err);
}

int WriteAllFd(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= size_t(w);
  }
  return 0;
}

// Reads the whole file open at fd into memory room(n) gives: a block of at
// least n bytes, asked again for more (the bytes read kept) should the file
// be longer than its size said. known, when given, is its fstat already
// made.
int ReadFdInto(int fd, const std::function<char*(size_t)>& room, size_t& size, const struct stat* known = nullptr) {
  size = 0;
  struct stat st;
  if (known) st = *known;
  else if (::fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // One byte more than the size, so the end shows without asking for more.
  size_t want = size_t(st.st_size > 0 ? st.st_size : 0) + 1;
  char* p = room(want);
  size_t have = 0;
  for (;;) {
    if (have == want) {
      want = want < 4096 ? 4096 : want * 2;
      p = room(want);
    }
    ssize_t r = ::read(fd, p + have, want - have);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) break;
    have += size_t(r);
  }
  size = have;
  return 0;
}

// A string as the memory a whole-file read fills: sized to what is asked.
std::function<char*(size_t)> StringRoom(std::string& s) {
  return [&s](size_t n) {
    s.resize(n);
    return s.data();
  };
}

// ReadFdInto a string.
int ReadFd(int fd, std::string& out, const struct stat* known = nullptr) {
  out.clear();
  size_t have = 0;
  const int err = ReadFdInto(fd, StringRoom(out), have, known);
  out.resize(have);
  return err;
}

// --- the private folder and planned failures -------------------------------

struct FolderId {
  bool set = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string sysPath;  // as SetPrivateFolder was given it, the system's bytes
};
std::mutex gPrivateLock;
FolderId gPrivate;

// Whether the file lies directly in the private folder. Compared by the
// folder's identity, so any spelling of its path counts.
bool InPrivateFolder(const std::string& file) {
  FolderId id;
  {
    std::lock_guard<std::mutex> lock(gPrivateLock);
    id = gPrivate;
  }
  if (!id.set) return false;
  struct stat st;
  return StatOk(DirForOpen(ParentDir(file)), st) && st.st_dev == id.dev && st.st_ino == id.ino;
}

struct PlannedFailure {
  int left = 0;  // calls until it fails; 0: none planned
  int error = 0;
  std::string target;
  int times = 1;  // calls that fail in a row from there
};
std::mutex gFailureLock;
PlannedFailure gFailures[int(FaultStep::RemoveDir) + 1];
std::atomic<int> gFailuresPlanned{0};

// The planned errno for this call of the step, else 0.
int PlannedError(FaultStep step, const std::string& target) {
  if (gFailuresPlanned.load(std::memory_order_relaxed) == 0) return 0;
  std::lock_guard<std::mutex> lock(gFailureLock);
  PlannedFailure& f = gFailures[int(step)];
  if (f.left <= 0 || (!f.target.empty() && f.target != target)) return 0;
  if (--f.left > 0) return 0;
  if (--f.times > 0) {
    f.left = 1;  // the next call of the step fails too
    return f.error;
  }
  --gFailuresPlanned;
  return f.error;
}

// The file a write should land in: through a link to the file it names, so
// replacing a linked file keeps the link. A link into a place that has no
// cp1252 spelling is refused rather than replaced by a plain file. In the
// private folder the link itself is the target.
int WriteTarget(const std::string& path, std::string& target, bool* isPrivate = nullptr) {
  if (const int err = ResolveChecked(path, target)) return err;
  const bool priv = InPrivateFolder(target);
  if (isPrivate) *isPrivate = priv;
  struct stat st;
  if (!priv && LstatOk(target, st) && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(SystemPath(target).c_str(), nullptr)) {
      std::optional<std::string> r = FromSystemPath(real);
      std::free(real);
      if (!r) return kPathFileAccess;
      target = *r;
    }
  }
  return kOk;
}

// The write target as it stands: false when absent, and in the private
// folder when a link (which the write replaces).
bool TargetStat(const std::string& target, bool isPrivate, struct stat& st) {
  if (!isPrivate) return StatOk(target, st);
  return LstatOk(target, st) && !S_ISLNK(st.st_mode);
}

// A file whose owner may not write it is read-only for everyone here, the
// super-user included, as the read-only attribute was.
int WritableFile(const std::string& path, const struct stat& st) {
  if (!(st.st_mode & S_IWUSR)) return kPermissionDenied;
  if (::access(SystemPath(path).c_str(), W_OK) != 0) return ErrorFor(errno, path);
  return kOk;
}

// What the aside files of ReplacingFile are called: "." + NAME + kAsideMark
// + six letters or digits (mkstemp's).
constexpr std::string_view kAsideMark = ".tmp";
constexpr size_t kAsideRandom = 6;

bool IsAsideName(std::string_view n, std::string_view name) {
  const size_t tail = kAsideMark.size() + kAsideRandom;
  if (n.size() < 2 + tail || n[0] != '.') return false;
  if (n.substr(n.size() - tail, kAsideMark.size()) != kAsideMark) return false;
  for (char c : n.substr(n.size() - kAsideRandom))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  std::string_view middle = n.substr(1, n.size() - 1 - tail);
  return name.empty() ? !middle.empty() : middle == name;
}

// --- points a kill is tried at, for tests -----------------------------------

std::mutex gPointLock;
std::function<void(const char*)> gPointObserver;
std::atomic<bool> gPointObserved{false};

// The six letters or digits of an aside's name, as mkstemp picks them: from
// a generator of this thread's own, the create refusing a name taken.
void RandomAsideLetters(char* out) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::uint64_t state = [] {
    struct timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    int local = 0;
    return std::uint64_t(t.tv_nsec) ^ (std::uint64_t(t.tv_sec) << 30) ^ (std::uint64_t(::getpid()) << 40) ^
           std::uint64_t(reinterpret_cast<std::uintptr_t>(&local));
  }();
  for (size_t i = 0; i < kAsideRandom; ++i) {
    // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    out[i] = kLetters[(z ^ (z >> 31)) % (sizeof kLetters - 1)];
  }
}

// --- the record folder and the records of asides -----------------------------
//
// What a record says and proves is asiderecords.h's; here they are made,
// read and removed. The records live in the record folder (SetRecordFolder:
// the program's data folder, which a restart keeps), else in the private
// folder; records an earlier version kept in the private folder are still
// read there. A record is never needed for the aside to work: one that
// cannot be written leaves an aside that a kill would leave unproved, never
// a failed write. With neither folder set (a tool, a test) no aside is
// recorded.
using aside_records::kAsideRecords;

struct RecordFolderState {
  std::string sysPath;  // "" when none is set
  int lockFd = -1;      // held while set: one run at a time writes and sweeps there
};
RecordFolderState gRecordFolder;  // under gPrivateLock

// The records this process is writing now (system paths): a sweep in
// another thread takes none of them for cut short or for one whose aside
// has gone.
std::mutex gWritingLock;
std::unordered_set<std::string> gWriting;

void NoteWriting(const std::string& record, bool writing) {
  std::lock_guard<std::mutex> lock(gWritingLock);
  if (writing) gWriting.insert(record);
  else gWriting.erase(record);
}

bool BeingWritten(const std::string& record) {
  std::lock_guard<std::mutex> lock(gWritingLock);
  return gWriting.count(record) > 0;
}

// The folders that may hold records (system bytes): the one new records go
// to first, then the private folder where it is another.
std::vector<std::string> RecordRoots() {
  std::lock_guard<std::mutex> lock(gPrivateLock);
  std::vector<std::string> roots;
  if (!gRecordFolder.sysPath.empty()) roots.push_back(gRecordFolder.sysPath);
  if (gPrivate.set && (roots.empty() || roots[0] != gPrivate.sysPath)) roots.push_back(gPrivate.sysPath);
  return roots;
}

// The folder new records of asides go to (system bytes), "" when none.
std::string AsideRecordFolder() {
  const std::vector<std::string> roots = RecordRoots();
  return roots.empty() ? std::string() : roots[0] + "/" + kAsideRecords;
}

// Whether the folder of the records is this user's own folder (never a
// link); made when make is set and it is not there.
bool AsideRecordFolderReady(const std::string& folder, bool make) {
  if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat rs;
  return ::lstat(folder.c_str(), &rs) == 0 && S_ISDIR(rs.st_mode) && rs.st_uid == ::geteuid();
}

// A record as read.
struct AsideRecord {
  std::string file;  // the record's system path
  aside_records::Facts facts;
};

// The record file of this user at sysRecord, by its shape.
aside_records::Shape ReadAsideRecord(const std::string& sysRecord, AsideRecord& out) {
  using aside_records::Shape;
  const int fd = ::open(sysRecord.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Shape::Other;
  std::string text;
  struct stat st;
  Shape shape = Shape::Other;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size < 16384) {
    text.resize(static_cast<size_t>(st.st_size));
    if (ReadFullAt(fd, text.data(), text.size(), 0) == std::int64_t(text.size())) {
      out.file = sysRecord;
      shape = aside_records::Parse(text, out.facts);
      out.facts.madeNs = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
  }
  ::close(fd);
  return shape;
}

// Every whole record of the folder (its system path), in no order; false
// when it could not be listed. A record cut short or damaged proves
// nothing and stands for no aside (a record is whole before its aside is
// made, and a new one replaces it whole): it goes, unless this process is
// writing it now; so does a hidden rewrite of a record a kill stopped
// before its rename (the record it was to replace is whole). The folder
// is the program's own, made for these records alone.
bool ReadAsideRecords(const std::string& folder, std::vector<AsideRecord>& records) {
  using aside_records::Shape;
  std::vector<std::string> names, rewrites;
  const int err = ForEachSystemEntry(folder, [&](int, const char* n, unsigned char) {
    if (n[0] != '.') names.emplace_back(n);
    else if (std::strcmp(n, ".") != 0 && std::strcmp(n, "..") != 0) rewrites.emplace_back(n);
    return true;
  });
  if (err) return false;
  for (const std::string& n : names) {
    AsideRecord r;
    const std::string file = folder + "/" + n;
    const Shape shape = ReadAsideRecord(file, r);
    if (shape == Shape::Whole) records.push_back(std::move(r));
    else if ((shape == Shape::CutShort || shape == Shape::Damaged) && !BeingWritten(file)) ::unlink(file.c_str());
  }
  for (const std::string& n : rewrites) {
    const std::string file = folder + "/" + n;
    struct stat st;
    if (!BeingWritten(file) && ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlink(file.c_str());
  }
  return true;
}

// Every whole record of every record folder; false when a folder that is
// there could not be listed.
bool ReadAllAsideRecords(std::vector<AsideRecord>& records) {
  bool ok = true;
  for (const std::string& root : RecordRoots()) {
    const std::string folder = root + "/" + kAsideRecords;
    if (!AsideRecordFolderReady(folder, false)) continue;
    if (!ReadAsideRecords(folder, records)) ok = false;
  }
  return ok;
}

// Whether the record stands for the entry sysName, whose statx is sx, of
// the folder whose identity is dir.
bool RecordProves(const AsideRecord& r, const struct stat& dir, const std::string& sysName, const struct statx& sx) {
  return aside_records::Proves(r.facts, aside_records::IdName(dir.st_dev, dir.st_ino), sysName, sx);
}

bool StatxFd(int fd, struct statx& sx) {
  return ::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0;
}

// Writes text whole into a new file at sysPath (O_EXCL, never through a
// link, mode 0600); a kill may come once its first line is written. 0 or
// the errno (EEXIST when the name is taken); a failed write leaves no file.
int WriteNewRecordFile(const std::string& sysPath, const std::string& text) {
  const int fd = ::open(sysPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  const size_t head = std::min(text.size(), text.find('\n') + 1);
  int err = WriteAllFd(fd, text.data(), head);
  if (!err) ReachKillPoint("aside record begun");
  if (!err) err = WriteAllFd(fd, text.data() + head, text.size() - head);
  if (::close(fd) != 0 && !err) err = errno;
  if (err) ::unlink(sysPath.c_str());
  return err;
}

// Adds the aside's "file" or "written" line to its record: the record
// written whole beside it and renamed over it, so that a kill leaves the
// record as it was. false when it could not.
bool AddToRecord(const std::string& record, const std::string& line) {
  AsideRecord r;
  if (ReadAsideRecord(record, r) != aside_records::Shape::Whole) return false;
  if (line.rfind("file ", 0) == 0) r.facts.fileLine = line;
  else r.facts.writtenLine = line;
  const std::string rewrite = ParentDir(record) + "/." + FileName(record) + ".new";
  NoteWriting(rewrite, true);
  ::unlink(rewrite.c_str());
  bool ok = WriteNewRecordFile(rewrite, aside_records::Text(r.facts)) == 0;
  if (ok && ::rename(rewrite.c_str(), record.c_str()) != 0) {
    ::unlink(rewrite.c_str());
    ok = false;
  }
  NoteWriting(rewrite, false);
  return ok;
}

// Writes the record of an aside about to be made at sysAside, in the folder
// whose identity is dir: the record's system path, "" when none could be
// written. The record counts as being written (NoteWriting) until the
// caller says otherwise.
std::string NewAsideRecord(const std::string& folder, const struct stat& dir, const std::string& sysAside) {
  aside_records::Facts facts;
  facts.folder = aside_records::IdName(dir.st_dev, dir.st_ino);
  facts.name = FileName(sysAside);
  facts.path = sysAside;
  const std::string text = aside_records::Text(facts);
  char letters[2 * kAsideRandom + 1] = {};
  for (int tries = 0; tries < 16; ++tries) {
    RandomAsideLetters(letters);
    RandomAsideLetters(letters + kAsideRandom);
    const std::string record = folder + "/" + letters;
    NoteWriting(record, true);
    const int err = WriteNewRecordFile(record, text);
    if (!err) return record;
    NoteWriting(record, false);
    if (err != EEXIST) return std::string();
  }
  return std::string();
}

// Makes the aside from the template sysAside (its last six letters picked
// here, O_EXCL, mode 0600), recorded first when a record folder is set
// and record is asked: the descriptor, or -1 with errno; record holds the
// record's system path ("" when none was written).
int MakeAside(std::string& sysAside, bool wantRecord, std::string& record, bool& recordBorn) {
  record.clear();
  recordBorn = true;
  const std::string folder = wantRecord ? AsideRecordFolder() : std::string();
  struct stat ds;
  const bool recording = !folder.empty() && AsideRecordFolderReady(folder, true) &&
                         ::stat(DirForOpen(ParentDir(sysAside)).c_str(), &ds) == 0;
  char* letters = sysAside.data() + sysAside.size() - kAsideRandom;
  for (int tries = 0; tries < 100; ++tries) {
    RandomAsideLetters(letters);
    // The record first: a kill at any moment after the aside exists finds
    // it recorded.
    std::string rec = recording ? NewAsideRecord(folder, ds, sysAside) : std::string();
    ReachKillPoint("aside recorded");
    const int fd = ::open(sysAside.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int err = errno;
      if (!rec.empty()) {
        ::unlink(rec.c_str());
        NoteWriting(rec, false);
      }
      if (err == EEXIST) continue;
      errno = err;
      return -1;
    }
    ReachKillPoint("aside made");
    struct statx sx;
    if (!rec.empty() && !(StatxFd(fd, sx) && AddToRecord(rec, aside_records::FileLine(sx)))) {
      // Known by nothing but its name from now on: unrecorded.
      ::unlink(rec.c_str());
      NoteWriting(rec, false);
      rec.clear();
    }
    if (!rec.empty()) {
      recordBorn = (sx.stx_mask & STATX_BTIME) != 0;
      NoteWriting(rec, false);
    }
    record = std::move(rec);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

// Looks at each record: an aside it proves that no replacement is writing
// now is removed (when remove is set) with its record; a record whose
// aside is not there, or which proves nothing of what stands there now, is
// dropped. removed and dropped count them.
// Whether a record made at madeNs has waited long enough for its folder
// to come back: a quarter of a year.
bool RecordOutlived(std::int64_t madeNs) {
  constexpr std::int64_t kWaitNs = std::int64_t(91) * 24 * 3600 * 1'000'000'000;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec - madeNs > kWaitNs;
}

void SweepAsideRecords(bool remove, int& removed, int& dropped) {
  removed = dropped = 0;
  std::vector<AsideRecord> records;
  ReadAllAsideRecords(records);
  for (const AsideRecord& ar : records) {
    const aside_records::Facts& r = ar.facts;
    if (BeingWritten(ar.file)) continue;
    if (r.name.empty() || r.name.find('/') != std::string::npos || FileName(r.path) != r.name) continue;
    const std::string sysDir = DirForOpen(ParentDir(r.path));
    const int dirFd = ::open(sysDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
      // A folder not there now may be on a drive not mounted now (a USB
      // backup drive): its record waits for the drive, so the aside there
      // is still proved when it comes back. Only a record older than any
      // absence of a drive is dropped, so records of folders removed for
      // good do not pile up. One that cannot be opened keeps its record.
      if ((errno == ENOENT || errno == ENOTDIR) && RecordOutlived(r.madeNs) && ::unlink(ar.file.c_str()) == 0)
        ++dropped;
      continue;
    }
    struct stat ds;
    const int fd = ::openat(dirFd, r.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int openErr = fd < 0 ? errno : 0;
    struct statx sx;
    if (fd < 0) {
      if ((openErr == ENOENT || openErr == ELOOP) && ::unlink(ar.file.c_str()) == 0) ++dropped;
    } else if (::fstat(dirFd, &ds) == 0 && StatxFd(fd, sx)) {
      if (!RecordProves(ar, ds, r.name, sx)) {
        // What stands there is not the aside the record was made for.
        if (::unlink(ar.file.c_str()) == 0) ++dropped;
      } else if (remove && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // A lock that cannot be had: a replacement is writing it now.
        FolderChange change(FromSystemPath(sysDir).value_or(sysDir));
        if (::unlinkat(dirFd, r.name.c_str(), 0) == 0) {
          ++removed;
          ::unlink(ar.file.c_str());
          if (std::optional<std::string> cp = FromSystemPath(r.name)) change.Removed(*cp);
        }
      }
    }
    if (fd >= 0) ::close(fd);
    ::close(dirFd);
  }
}

// Removes the stale aside files of the named file ("": of any file) in a
// folder: those a record proves the program's when proof is asked, else
// every plain file of this user of that shape (a tree the caller made).
int RemoveAsides(const std::string& folder, const std::string& name, bool proof) {
  const std::string sysDir = SystemPath(DirForOpen(folder));
  const std::string sysName = SystemPath(name);
  std::vector<AsideRecord> records;
  // Nothing can be proved without the records.
  if (proof && (!ReadAllAsideRecords(records) || records.empty())) return 0;
  std::vector<std::string> found;
  // A clean-up of what earlier runs left: a folder that cannot be listed
  // leaves them for the next one.
  (void)ForEachSystemEntry(sysDir, [&](int, const char* n, unsigned char) {
    if (IsAsideName(n, sysName)) found.emplace_back(n);
    return true;
  });
  if (found.empty()) return 0;
  const int dirFd = ::open(sysDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 0;
  struct stat ds;
  if (::fstat(dirFd, &ds) != 0) {
    ::close(dirFd);
    return 0;
  }
  int removed = 0;
  FolderChange change(folder);
  for (const std::string& n : found) {
    const int fd = ::openat(dirFd, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct statx sx;
    const AsideRecord* proved = nullptr;
    bool ok = StatxFd(fd, sx) && S_ISREG(sx.stx_mode) && sx.stx_uid == ::geteuid();
    if (ok && proof) {
      for (const AsideRecord& r : records)
        if (!BeingWritten(r.file) && RecordProves(r, ds, n, sx)) proved = &r;
      ok = proved != nullptr;
    }
    // A lock that cannot be had: a replacement is writing it now.
    if (ok && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(dirFd, n.c_str(), 0) == 0) {
      ++removed;
      if (proved) ::unlink(proved->file.c_str());
      if (std::optional<std::string> cp = FromSystemPath(n)) change.Removed(*cp);
    }
    ::close(fd);
  }
  ::close(dirFd);
  return removed;
}

// The aside file of a replacement, created or removed (the system's bytes).
void NoteAside(FolderChange& change, const std::string& aside, bool added) {
  std::optional<std::string> name = FromSystemPath(FileName(aside));
  if (!name) return;
  if (added) change.Added(*name);
  else change.Removed(*name);
}

int ErrorOfReplace(int err) { return err == ENOENT ? kPathNotFound : ErrorFromErrno(err); }

int ReplaceWhole(const std::string& path, const char* data, size_t size, bool flush = true,
                 bool flushFolder = true) {
  ReplacingFile f;
  if (int err = f.Open(path, flush)) return err;
  if (!flushFolder) f.LeaveFolderFlush();
  if (int err = f.Write(data, size)) return err;
  return f.Commit();
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  size_t n = 0;
  for (const auto& l : lines) n += l.size() + 2;
  std::string s;
  s.reserve(n);
  for (const auto& l : lines) {
    s += l;
    s += "\r\n";
  }
  return s;
}

}  // namespace

std::string ErrorText(int error) {
  switch (error) {
    case 0: return "";
    case 52: return "Bad file name or number";
    case kFileNotFound: return "File not found";
    case kBadFileMode: return "Bad file mode";
    case kFileAlreadyOpen: return "File already open";
    case kDeviceIO: return "Device I/O error";
    case kFileExists: return "File already exists";
    case kDiskFull: return "Disk full";
    case 62: return "Input past end of file";
    case kTooManyFiles: return "Too many files";
    case 68: return "Device unavailable";
    case kPermissionDenied: return "Permission denied";
    case 71: return "Disk not ready";
    case 74: return "Can't rename with different drive";
    case kPathFileAccess: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Application-defined or object-defined error";
  }
}

int ErrorFromErrno(int err) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY: return kPermissionDenied;
    case EEXIST: return kFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case EIO: return kDeviceIO;
    default: return kPathFileAccess;  // EISDIR, ENOTEMPTY, ENAMETOOLONG, ELOOP, EINVAL ...
  }
}

std::string SystemPath(const std::string& cp1252Path) {
  if (AllAscii(cp1252Path)) return cp1252Path;
  const Cp1252Tables& t = Tables();
  std::string out;
  out.reserve(cp1252Path.size() * 2);
  for (unsigned char c : cp1252Path) out.append(t.utf8[c], t.utf8Len[c]);
  return out;
}

QString QtPath(const std::string& cp1252Path) {
  // Qt hands file names to the system as UTF-8, the same bytes as SystemPath.
  return FromCp1252(cp1252Path);
}

std::optional<std::string> FromSystemPath(const std::string& systemPath) {
  if (AllAscii(systemPath)) return systemPath;
  const Cp1252Tables& t = Tables();
  std::string out;
  out.reserve(systemPath.size());
  const size_t n = systemPath.size();
  auto cont = [&](size_t i) { return i < n && (static_cast<unsigned char>(systemPath[i]) & 0xC0) == 0x80; };
  for (size_t i = 0; i < n;) {
    unsigned char c = static_cast<unsigned char>(systemPath[i]);
    char32_t u;
    if (c < 0x80) {
      out.push_back(char(c));
      ++i;
      continue;
    }
    // Every character of cp1252 takes two or three UTF-8 bytes; longer
    // sequences, stray continuation bytes and overlong forms have no byte.
    if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
      u = char32_t(c & 0x1F) << 6 | (static_cast<unsigned char>(systemPath[i + 1]) & 0x3F);
      i += 2;
    } else if ((c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
      u = char32_t(c & 0x0F) << 12 | char32_t(static_cast<unsigned char>(systemPath[i + 1]) & 0x3F) << 6 |
          (static_cast<unsigned char>(systemPath[i + 2]) & 0x3F);
      if (u < 0x800) return std::nullopt;
      i += 3;
    } else {
      return std::nullopt;
    }
    int b = t.Byte(u);
    if (b < 0) return std::nullopt;
    out.push_back(char(b));
  }
  return out;
}

std::optional<std::string> FromQtPath(const QString& path) {
  std::string s = ToCp1252(path);
  if (FromCp1252(s) != path) return std::nullopt;  // a character became "?"
  return s;
}

bool HasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

std::string Resolve(const std::string& path) {
  if (path.empty() || LexistsRaw(path)) return path;
  std::string parent = ParentDir(path);
  std::string name = FileName(path);
  if (name.empty()) return path;
  std::string dir = parent;
  if (!parent.empty() && parent != "/" && !LexistsRaw(parent)) {
    dir = Resolve(parent);
    if (dir == parent) return path;  // the folder is missing in any case
  }
  std::string found = FindNoCase(dir, name);
  if (found.empty()) return dir == parent ? path : JoinPath(dir, name);
  return JoinPath(dir, found);
}

namespace {

struct KeptResolve {
  std::string resolved;
  struct timespec folderTime {};
};
// A folder as a round found it.
struct RoundFolder {
  std::optional<struct timespec> time;  // its time as first read; nullopt: no such folder
  int asked = 0;                        // names resolved on the disk in the round
  // Its names, read once in the round after many were asked for (a drawing
  // asks for every marker file and picture of the map, in a folder whose
  // answers may not be kept: one written to in the last moments): each
  // spelling, and the folded forms as FindNoCase keeps them.
  bool listed = false;
  bool unlisted = false;  // the listing failed: each name is resolved on its own
  std::unordered_set<std::string> spellings;
  DirIndex folded;
};
struct ResolveRoundState {
  int depth = 0;
  std::unordered_map<std::string, RoundFolder> folders;
  // Answers kept across rounds, by the path asked.
  std::unordered_map<std::string, KeptResolve> kept;
};
// Only the thread that draws opens rounds; other threads resolve plainly.
thread_local ResolveRoundState gRound;
// Far more than the files of one cemetery's map.
constexpr size_t kMaxKeptResolves = 16384;
// Names of one folder a round resolves on the disk before it lists the
// folder: a listing costs about as much as this many looks.
constexpr int kListAfter = 32;

// Resolve from the round's listing of the path's folder, which exists as
// spelled: the name as spelled, else the lowest spelling of it in another
// case, else the path unchanged.
std::string ResolveFromListing(RoundFolder& folder, const std::string& dir, const std::string& path) {
  if (!folder.listed) {
    folder.listed = true;
    const int err = ForEachName(dir, [&](const std::string& n) {
      folder.spellings.insert(n);
      AddName(folder.folded, n);
    });
    // A listing cut short is no answer that a name is absent.
    if (err) {
      folder.unlisted = true;
      folder.spellings.clear();
      folder.folded = DirIndex();
    }
  }
  if (folder.unlisted) return Resolve(path);
  const std::string name = FileName(path);
  if (name.empty() || folder.spellings.count(name)) return path;
  const auto found = folder.folded.names.find(FoldName(name));
  return found == folder.folded.names.end() ? path : JoinPath(dir, found->second);
}

}  // namespace

ResolveRound::ResolveRound() { ++gRound.depth; }

ResolveRound::~ResolveRound() {
  if (--gRound.depth <= 0) {
    gRound.depth = 0;
    gRound.folders.clear();
  }
}

std::string ResolveInRound(const std::string& path) {
  if (gRound.depth <= 0 || path.empty()) return Resolve(path);
  const std::string dir = ParentDir(path);
  auto folder = gRound.folders.find(dir);
  if (folder == gRound.folders.end()) {
    struct stat st;
    RoundFolder found;
    if (StatOk(DirForOpen(dir), st) && S_ISDIR(st.st_mode)) found.time = st.st_mtim;
    folder = gRound.folders.emplace(dir, std::move(found)).first;
  }
  // A folder missing as spelled is found by Resolve in another case: its
  // answers depend on more than this folder.
  RoundFolder& f = folder->second;
  if (!f.time) return Resolve(path);
  const struct timespec time = *f.time;
  const auto it = gRound.kept.find(path);
  if (it != gRound.kept.end() && SameTime(it->second.folderTime, time)) return it->second.resolved;
  std::string resolved = f.listed || ++f.asked > kListAfter ? ResolveFromListing(f, dir, path) : Resolve(path);
  if (Settled(time, Now())) {
    if (gRound.kept.size() >= kMaxKeptResolves && it == gRound.kept.end()) gRound.kept.clear();
    gRound.kept[path] = KeptResolve{resolved, time};
  } else if (it != gRound.kept.end()) {
    gRound.kept.erase(it);
  }
  return resolved;
}

int ResolveChecked(const std::string& path, std::string& resolved) {
  gCaseLookupError = 0;
  resolved = Resolve(path);
  const int err = gCaseLookupError;
  gCaseLookupError = 0;
  return ListingError(err);
}

bool IsFile(const std::string& path) {
  std::string p = Resolve(path);
  struct stat st;
  return !Hidden(FileName(p)) && StatOk(p, st) && S_ISREG(st.st_mode);
}

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  if (pattern == "*" || pattern == "*.*") return true;
  size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {
// Match with the listing's error number (0 when the folder was read).
int MatchInto(const std::string& pathOrPattern, std::vector<std::string>& out) {
  out.clear();
  std::string name = FileName(pathOrPattern);
  if (!HasWildcards(name)) {
    std::string p = Resolve(pathOrPattern);
    if (IsFile(p)) out.push_back(p);
    return kOk;
  }
  std::string dir = ParentDir(pathOrPattern);
  std::string rdir = dir.empty() ? dir : Resolve(dir);
  std::string pat = PatternOf(name);
  std::vector<std::string> names;
  int err = PlannedError(FaultStep::List, rdir);
  if (!err) err = ForEachEntry(rdir, [&](const std::string& n, bool, bool isFile) {
    if (isFile && !Hidden(n) && WildcardMatch(pat, n)) names.push_back(n);
    return true;
  });
  if (err) return ListingError(err);
  SortNames(names);
  out.reserve(names.size());
  for (const auto& n : names) out.push_back(JoinPath(rdir, n));
  return kOk;
}
}  // namespace

std::vector<std::string> Match(const std::string& pathOrPattern) {
  std::vector<std::string> out;
  if (MatchInto(pathOrPattern, out)) out.clear();
  return out;
}

bool Exists(const std::string& pathOrPattern) {
  std::string name = FileName(pathOrPattern);
  if (!HasWildcards(name)) return IsFile(pathOrPattern);
  std::string dir = ParentDir(pathOrPattern);
  std::string pat = PatternOf(name);
  bool any = false;
  ForEachEntry(dir.empty() ? dir : Resolve(dir), [&](const std::string& n, bool, bool isFile) {
    any = isFile && !Hidden(n) && WildcardMatch(pat, n);
    return !any;
  });
  return any;
}

bool DirExists(const std::string& path) {
  if (path.empty()) return false;
  std::string name = FileName(path);
  if (HasWildcards(name)) {
    std::string dir = ParentDir(path);
    std::string pat = PatternOf(name);
    bool any = false;
    ForEachEntry(dir.empty() ? dir : Resolve(dir), [&](const std::string& n, bool isDir, bool isFile) {
      any = (isDir || isFile) && !Hidden(n) && WildcardMatch(pat, n);
      return !any;
    });
    return any;
  }
  struct stat st;
  return StatOk(Resolve(path), st);
}

bool IsDirectory(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  return StatOk(Resolve(path), st) && S_ISDIR(st.st_mode);
}

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat st;
  if (path.empty() || !StatOk(Resolve(path), st) || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{static_cast<std::int64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

namespace {
std::optional<FileIdentity> IdentityFromStat(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      FileStamp{static_cast<std::int64_t>(st.st_size),
                                static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec}};
}
}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st;
  // The path as spelled first: a file found so is the one Resolve finds, and
  // a drawing asks this of every picture it shows.
  if (path.empty() || !(StatOk(path, st) || StatOk(Resolve(path), st))) return std::nullopt;
  return IdentityFromStat(st);
}

std::optional<FileIdentity> IdentityAt(const std::string& exactPath) {
  struct stat st;
  if (exactPath.empty() || !StatOk(exactPath, st)) return std::nullopt;
  return IdentityFromStat(st);
}

int StatAt(const std::string& exactPath, FileIdentity& identity) {
  if (exactPath.empty()) return kFileNotFound;
  if (const int planned = PlannedError(FaultStep::Stat, exactPath)) return ErrorFor(planned, exactPath);
  struct stat st;
  if (!StatOk(exactPath, st)) return ErrorFor(errno, exactPath);
  const std::optional<FileIdentity> id = IdentityFromStat(st);
  if (!id) return kPathFileAccess;
  identity = *id;
  return kOk;
}

std::optional<FileIdentity> EntryIdentityAt(const std::string& exactPath) {
  struct stat st;
  if (exactPath.empty() || !LstatOk(exactPath, st)) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), FileStamp{}};
}

namespace {
// The spelling of each byte lowest in byte order among those that fold as
// it does: of all spellings of a name, the one made of these is the one
// FindNoCase would prefer.
struct LowestSpellingTable {
  char lowest[256];
  LowestSpellingTable() {
    for (int b = 255; b >= 0; --b) lowest[b] = char(b);
    for (int b = 0; b < 256; ++b)
      for (int o = 0; o < b; ++o)
        if (Fold(char(o)) == Fold(char(b))) {
          lowest[b] = char(o);
          break;
        }
  }
};
}  // namespace

bool SameEntry(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return StatOk(a, sa) && StatOk(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<FileIdentity> IdentityWhereResolved(const std::string& path, const std::string& resolved) {
  if (path.empty() || resolved.size() != path.size()) return std::nullopt;
  if (resolved != path) {
    // The same folder as spelled, and a name in another case that no other
    // spelling of it can come before; the name as spelled, preferred to any
    // other, must not exist.
    static const LowestSpellingTable table;
    const size_t slash = path.rfind('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    if (nameAt >= path.size() || path.compare(0, nameAt, resolved, 0, nameAt) != 0) return std::nullopt;
    for (size_t i = nameAt; i < path.size(); ++i)
      if (resolved[i] != table.lowest[static_cast<unsigned char>(path[i])]) return std::nullopt;
    if (LexistsRaw(path)) return std::nullopt;
  }
  return IdentityAt(resolved);
}

int Kill(const std::string& pathOrPattern) {
  std::vector<std::string> all;
  // A folder that cannot be read is not one without matches.
  if (const int err = MatchInto(pathOrPattern, all); err && err != kPathNotFound) return err;
  if (all.empty()) {
    std::string dir = ParentDir(pathOrPattern);
    return (!dir.empty() && !IsDirectory(dir)) ? kPathNotFound : kFileNotFound;
  }
  int first = kOk;
  FolderChange change(ParentDir(all.front()));
  for (const auto& p : all) {
    if (::unlink(SystemPath(p).c_str()) == 0) change.Removed(FileName(p));
    else if (first == kOk) first = ErrorFor(errno, p);
  }
  return first;
}

int CopyFile(const std::string& source, const std::string& target) {
  std::string src = Resolve(source);
  if (const int planned = PlannedError(FaultStep::Open, src)) return ErrorFromErrno(planned);
  int fd = ::open(SystemPath(src).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrorFor(errno, src);
  std::string bytes;
  int err = ReadFd(fd, bytes);
  ::close(fd);
  if (err) return ErrorFromErrno(err);
  return ReplaceWhole(target, bytes.data(), bytes.size());
}

int MoveFile(const std::string& source, const std::string& target) {
  std::string src = Resolve(source);
  struct stat ss, ts;
  if (!LstatOk(src, ss)) return ErrorFor(errno, src);
  std::string dst;
  if (const int err = ResolveChecked(target, dst)) return err;
  if (LstatOk(dst, ts)) {
    // Only a change of case of the same entry may land on an existing name.
    if (ts.st_dev != ss.st_dev || ts.st_ino != ss.st_ino) return kFileExists;
    dst = target;
  }
  // A planned Rename failure (tests) stops a move too; its target is the new name.
  if (const int planned = PlannedError(FaultStep::Rename, dst)) return ErrorFor(planned, dst);
  {
    FolderChange from(ParentDir(src));
    std::optional<FolderChange> other;
    other.emplace(ParentDir(dst));
    if (other->SameFolder(from)) other.reset();  // one change of one folder
    FolderChange& into = other ? *other : from;
    if (::rename(SystemPath(src).c_str(), SystemPath(dst).c_str()) == 0) {
      from.Removed(FileName(src));
      into.Added(FileName(dst));
      // The file has its new name: an error would say it had not. A folder
      // whose names cannot reach the disk fails the next write there too.
      (void)SyncFolder(ParentDir(dst));
      return kOk;
    }
  }
  if (errno != EXDEV) return ErrorFor(errno, dst);
  if (!S_ISREG(ss.st_mode)) return kPathFileAccess;
  int err = CopyFile(src, dst);
  if (err) return err;
  FolderChange change(ParentDir(src));
  if (::unlink(SystemPath(src).c_str()) != 0) return ErrorFor(errno, src);
  change.Removed(FileName(src));
  return kOk;
}

int DeleteFile(const std::string& path) {
  std::string p = Resolve(path);
  struct stat st;
  if (!LstatOk(p, st)) return ErrorFor(errno, p);
  if (S_ISDIR(st.st_mode)) return kPathFileAccess;
  if (const int planned = PlannedError(FaultStep::Delete, p)) return ErrorFromErrno(planned);
  FolderChange change(ParentDir(p));
  if (::unlink(SystemPath(p).c_str()) != 0) return ErrorFor(errno, p);
  change.Removed(FileName(p));
  return kOk;
}

int DeleteExact(const std::string& path) {
  if (const int planned = PlannedError(FaultStep::Delete, path)) return ErrorFromErrno(planned);
  if (::unlink(SystemPath(path).c_str()) != 0) return ErrorFor(errno, path);
  return kOk;
}

int RemoveDirExact(const std::string& path) {
  if (const int planned = PlannedError(FaultStep::RemoveDir, path)) return ErrorFromErrno(planned);
  if (::rmdir(SystemPath(path).c_str()) != 0) return errno == ENOENT ? kPathNotFound : ErrorFromErrno(errno);
  return kOk;
}

bool IsLinkAt(const std::string& exactPath) {
  struct stat st;
  return LstatOk(exactPath, st) && S_ISLNK(st.st_mode);
}

int CreateExactFile(const std::string& path, int& error, bool* isLink) {
  if (isLink) *isLink = false;
  if (const int planned = PlannedError(FaultStep::Open, path)) {
    error = ErrorFor(planned, path);
    return -1;
  }
  const int fd = ::open(SystemPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    if (isLink) *isLink = err == ELOOP;
    error = ErrorFor(err, path);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A pipe or a device standing there is no log.
    ::close(fd);
    error = kPathFileAccess;
    return -1;
  }
  error = kOk;
  return fd;
}

int MakeDir(const std::string& path) {
  if (path.empty()) return kPathNotFound;
  std::string p = Resolve(path);
  if (LexistsRaw(p)) return kPathFileAccess;
  FolderChange change(ParentDir(p));
  if (::mkdir(SystemPath(p).c_str(), 0777) != 0) {
    if (errno == EEXIST) return kPathFileAccess;
    return errno == ENOENT ? kPathNotFound : ErrorFromErrno(errno);
  }
  change.Added(FileName(p));
  return kOk;
}

int RemoveDir(const std::string& path) {
  std::string p = Resolve(path);
  FolderChange change(ParentDir(p));
  if (::rmdir(SystemPath(p).c_str()) != 0) {
    if (errno == ENOENT) return kPathNotFound;
    return ErrorFromErrno(errno);
  }
  change.Removed(FileName(p));
  return kOk;
}

int ClearAttributes(const std::string& path) {
  std::string p = Resolve(path);
  struct stat st;
  if (!StatOk(p, st)) return ErrorFor(errno, p);
  mode_t add = S_IRUSR | S_IWUSR | (S_ISDIR(st.st_mode) ? S_IXUSR : 0);
  if ((st.st_mode & add) == add) return kOk;
  if (::chmod(SystemPath(p).c_str(), (st.st_mode & 07777) | add) != 0) return ErrorFor(errno, p);
  return kOk;
}

namespace {
template <class Keep>
int ListInto(const std::string& dir, std::vector<std::string>& names, Keep keep) {
  names.clear();
  const std::string rdir = dir.empty() ? dir : Resolve(dir);
  int err = PlannedError(FaultStep::List, rdir);
  if (!err) err = ForEachEntry(rdir, [&](const std::string& n, bool isDir, bool isFile) {
    if (!Hidden(n) && keep(n, isDir, isFile)) names.push_back(n);
    return true;
  });
  if (err) {
    names.clear();
    return ListingError(err);
  }
  SortNames(names);
  return kOk;
}
}  // namespace

int ListDir(const std::string& dir, std::vector<std::string>& names, const std::string& pattern, bool withDirs) {
  const std::string pat = PatternOf(pattern);
  return ListInto(dir, names, [&](const std::string& n, bool isDir, bool isFile) {
    return (isFile || (withDirs && isDir)) && WildcardMatch(pat, n);
  });
}

int ListDirIfThere(const std::string& dir, std::vector<std::string>& names, const std::string& pattern,
                   bool withDirs) {
  const int err = ListDir(dir, names, pattern, withDirs);
  if (err == kPathNotFound && (dir.empty() || !LexistsRaw(Resolve(dir)))) return kOk;
  return err;
}

int ListFiles(const std::string& dir, std::vector<std::string>& names,
              const std::function<bool(const std::string&)>& keep) {
  return ListInto(dir, names, [&](const std::string& n, bool, bool isFile) { return isFile && keep(n); });
}

int ReadAllInto(const std::string& path, const std::function<char*(size_t)>& room, size_t& size) {
  size = 0;
  std::string p = Resolve(path);
  if (const int planned = PlannedError(FaultStep::Open, p)) return ErrorFor(planned, p);
  int fd = ::open(SystemPath(p).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrorFor(errno, p);
  int err = ReadFdInto(fd, room, size);
  ::close(fd);
  if (err) {
    size = 0;
    return ErrorFromErrno(err);
  }
  return kOk;
}

int ReadAll(const std::string& path, std::string& bytes) {
  bytes.clear();
  size_t size = 0;
  const int err = ReadAllInto(path, StringRoom(bytes), size);
  bytes.resize(size);
  return err;
}

namespace {
// The lines of a file's bytes, as ReadLines gives them.
void SplitLines(const std::string& bytes, std::vector<std::string>& lines) {
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  size_t count = 0;
  for (const char* q = p; q < end; ++q) count += (*q == '\n');
  lines.reserve(count + 1);
  while (p < end) {
    const char* q = p;
    while (q < end && *q != '\r' && *q != '\n') ++q;
    lines.emplace_back(p, size_t(q - p));
    if (q < end) {
      if (*q == '\r' && q + 1 < end && q[1] == '\n') ++q;  // CR LF is one line end
      ++q;
    }
    p = q;
  }
}
}  // namespace

int ReadLines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  std::string bytes;
  int err = ReadAll(path, bytes);
  if (err) return err;
  SplitLines(bytes, lines);
  return kOk;
}

int ReadLinesAt(const std::string& exactPath, std::vector<std::string>& lines, std::optional<FileIdentity>& identity) {
  lines.clear();
  identity.reset();
  if (exactPath.empty()) return kFileNotFound;
  if (const int planned = PlannedError(FaultStep::Open, exactPath)) return ErrorFor(planned, exactPath);
  // Without waiting: a pipe of that name is no file to read.
  const int fd = ::open(SystemPath(exactPath).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ErrorFor(errno, exactPath);
  struct stat before, after;
  std::string bytes;
  int err = ::fstat(fd, &before) != 0 ? errno : !S_ISREG(before.st_mode) ? EISDIR : ReadFd(fd, bytes, &before);
  if (!err && ::fstat(fd, &after) != 0) err = errno;
  ::close(fd);
  if (err) return ErrorFromErrno(err);
  SplitLines(bytes, lines);
  // The file read is the one open throughout: one written while it was read
  // shows a new size or time.
  const std::optional<FileIdentity> a = IdentityFromStat(before);
  if (a && a == IdentityFromStat(after)) identity = a;
  return kOk;
}

int WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string s = JoinCrLf(lines);
  return ReplaceWhole(path, s.data(), s.size());
}

int AtomicReplace(const std::string& path, const std::string& bytes, bool flush, bool flushFolder) {
  return ReplaceWhole(path, bytes.data(), bytes.size(), flush, flushFolder);
}

int CanReplace(const std::string& path) {
  std::string target;
  bool isPrivate = false;
  if (int err = WriteTarget(path, target, &isPrivate)) return err;
  struct stat st;
  if (TargetStat(target, isPrivate, st)) {
    if (S_ISDIR(st.st_mode)) return kPathFileAccess;
    if (int err = WritableFile(target, st)) return err;
  }
  std::string dir = ParentDir(target);
  if (!dir.empty() && !IsDirectory(dir)) return kPathNotFound;
  if (::access(SystemPath(DirForOpen(dir)).c_str(), W_OK | X_OK) != 0) return ErrorFromErrno(errno);
  return kOk;
}

int OpenReplaceTarget(const std::string& path) {
  if (CanReplace(path) != kOk) return -1;
  std::string target;
  bool isPrivate = false;
  if (WriteTarget(path, target, &isPrivate) != kOk) return -1;
  struct stat st;
  if (!TargetStat(target, isPrivate, st) || !S_ISREG(st.st_mode)) return -1;
  // In the private folder a link is no target (it is replaced, not written
  // through): the file opened must be the one looked at.
  const int fd = ::open(SystemPath(target).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (isPrivate ? O_NOFOLLOW : 0));
  if (fd < 0) return -1;
  struct stat now;
  if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::int64_t ReadFullAt(int fd, char* p, size_t n, std::int64_t at) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, p + got, n - got, off_t(at) + off_t(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += size_t(r);
  }
  return std::int64_t(got);
}

int OpenForReading(const std::string& path, int flags) {
  if (const int planned = PlannedError(FaultStep::Open, path)) {
    errno = planned;
    return -1;
  }
  return ::open(SystemPath(path).c_str(), O_RDONLY | O_CLOEXEC | flags);
}

namespace {
// How much of n a read of path may give now: 0 with errno set for a planned
// failure, half for a planned short read, else n.
size_t PlannedReadLength(size_t n, const std::string& path, bool& failed) {
  failed = false;
  if (const int planned = PlannedError(FaultStep::Read, path)) {
    errno = planned;
    failed = true;
    return 0;
  }
  if (PlannedError(FaultStep::ShortRead, path)) return n / 2;
  return n;
}
}  // namespace

std::int64_t ReadAt(int fd, char* p, size_t n, std::int64_t at, const std::string& path) {
  bool failed = false;
  const size_t allowed = PlannedReadLength(n, path, failed);
  if (failed) return -1;
  return ReadFullAt(fd, p, allowed, at);
}

std::int64_t ReadSome(int fd, char* p, size_t n, const std::string& path) {
  bool failed = false;
  const size_t allowed = PlannedReadLength(n, path, failed);
  if (failed) return -1;
  for (;;) {
    const ssize_t got = ::read(fd, p, allowed);
    if (got < 0 && errno == EINTR) continue;
    return std::int64_t(got);
  }
}

int CopyOnto(int sourceFd, std::int64_t offset, std::int64_t length, int targetFd, std::int64_t& copied,
             bool& sourceFailed, const std::string& sourcePath) {
  copied = 0;
  sourceFailed = false;
  bool failed = false;
  const std::int64_t allowed =
      length > 0 ? std::int64_t(PlannedReadLength(size_t(length), sourcePath, failed)) : 0;
  if (failed) {
    sourceFailed = true;
    return ErrorFromErrno(errno);
  }
  while (copied < allowed) {
    loff_t from = loff_t(offset + copied);
    const ssize_t n = ::copy_file_range(sourceFd, &from, targetFd, nullptr, size_t(allowed - copied), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    copied += n;
  }
  // The rest through a buffer: another file system, a special file, or a
  // failure, which the buffer's reads and writes tell apart.
  std::vector<char> buf(copied < allowed ? size_t(std::min<std::int64_t>(allowed - copied, 64 * 1024)) : 0);
  while (copied < allowed) {
    const size_t want = size_t(std::min<std::int64_t>(allowed - copied, std::int64_t(buf.size())));
    const std::int64_t got = ReadFullAt(sourceFd, buf.data(), want, offset + copied);
    if (got < 0) {
      sourceFailed = true;
      return ErrorFromErrno(errno);
    }
    if (got == 0) break;
    if (const int err = WriteAllFd(targetFd, buf.data(), size_t(got))) return ErrorFromErrno(err);
    copied += got;
  }
  return kOk;
}

int FlushOpenFile(int fd, const std::string& path) {
  int err = PlannedError(FaultStep::Flush, path);
  if (!err && ::fsync(fd) != 0) err = errno;
  return err ? ErrorFromErrno(err) : kOk;
}

int OpenToWriteOver(int dirFd, const std::string& name, std::int64_t& oldSize) {
  oldSize = 0;
  if (const int planned = PlannedError(FaultStep::Open, name)) {
    errno = planned;
    return -1;
  }
  const std::string native = SystemPath(name);
  // Opened without following a link and without waiting on a pipe; what
  // it opens is written to only when it is a plain file linked from
  // nowhere else (a look before the open would cost as much again for
  // every file of a folder of hundreds). Opened for reading too: a caller
  // may leave a file alone that already holds its bytes.
  const int fd = ::openat(dirFd, native.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    struct stat now;
    if (::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_nlink == 1) {
      oldSize = std::int64_t(now.st_size);
      return fd;
    }
    ::close(fd);
  } else if (errno == ENOENT) {
    return ::openat(dirFd, native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  if (::unlinkat(dirFd, native.c_str(), 0) != 0 && errno != ENOENT) return -1;
  return ::openat(dirFd, native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int TruncateOpenFile(int fd, std::int64_t size, const std::string& path) {
  if (const int planned = PlannedError(FaultStep::Write, path)) {
    errno = planned;
    return -1;
  }
  return ::ftruncate(fd, off_t(size));
}

int MakePrivateDir(const std::string& path) {
  if (const int planned = PlannedError(FaultStep::Write, path)) {
    errno = planned;
    return -1;
  }
  return ::mkdir(SystemPath(path).c_str(), 0700);
}

int CopyToNewFile(const std::string& from, const std::string& to) {
  const int in = OpenForReading(from);
  if (in < 0) return ErrorFromErrno(errno);
  const std::string target = SystemPath(to);
  int err = PlannedError(FaultStep::Open, to);
  const int out = err ? -1 : ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (!err && out < 0) err = errno;
  std::vector<char> buffer(err == 0 ? 1 << 16 : 0);
  while (err == 0) {
    const std::int64_t n = ReadSome(in, buffer.data(), buffer.size(), from);
    if (n <= 0) {
      err = n < 0 ? errno : 0;
      break;
    }
    if (const int planned = PlannedError(FaultStep::Write, to)) err = planned;
    for (std::int64_t done = 0; done < n && err == 0;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno != EINTR) err = errno;
      if (w > 0) done += w;
    }
  }
  ::close(in);
  if (out >= 0 && ::close(out) != 0 && err == 0) err = errno;
  if (err != 0 && out >= 0) ::unlink(target.c_str());
  return err == 0 ? kOk : ErrorFromErrno(err);
}

int AppendLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string p;
  bool isPrivate = false;
  if (int err = WriteTarget(path, p, &isPrivate)) return err;
  struct stat st;
  if (TargetStat(p, isPrivate, st) && S_ISREG(st.st_mode))
    if (int err = WritableFile(p, st)) return err;
  const int noFollow = isPrivate ? O_NOFOLLOW : 0;
  int fd = -1;
  {
    FolderChange change(ParentDir(p));
    fd = ::open(SystemPath(p).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | noFollow, 0666);
    if (fd >= 0) change.Added(FileName(p));
  }
  if (fd < 0) return ErrorFor(errno, p);
  std::string s = JoinCrLf(lines);
  int err = WriteAllFd(fd, s.data(), s.size());
  if (::close(fd) != 0 && !err) err = errno;
  return err ? ErrorFromErrno(err) : kOk;
}

// --- ReplacingFile -------------------------------------------------------------

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!aside_.empty()) {
    FolderChange change(ParentDir(target_));
    if (::unlink(aside_.c_str()) == 0) NoteAside(change, aside_, false);
  }
  aside_.clear();
  DropRecord();
}

void ReplacingFile::DropRecord() {
  // After the aside has gone: a record without its aside proves nothing
  // (ForgetGoneAsides clears one a kill left), an aside without its record
  // would be left alone for good.
  if (!record_.empty()) ::unlink(record_.c_str());
  record_.clear();
}

int ReplacingFile::Open(const std::string& path, bool flush) {
  Discard();
  flush_ = flush;
  flushFolder_ = true;
  bool isPrivate = false;
  if (int err = WriteTarget(path, target_, &isPrivate)) return err;
  return OpenTarget(isPrivate, true);
}

int ReplacingFile::OpenExact(const std::string& path, bool flush, bool record) {
  Discard();
  flush_ = flush;
  flushFolder_ = true;
  target_ = path;
  return OpenTarget(InPrivateFolder(target_), record);
}

namespace {

// The process's file creation mask, read once: reading it means setting it,
// which is no step to take for every file written.
mode_t CreationMask() {
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return mask;
}

}  // namespace

int ReplacingFile::OpenTarget(bool isPrivate, bool record) {
  struct stat st;
  keepMode_ = TargetStat(target_, isPrivate, st);
  if (keepMode_) {
    if (S_ISDIR(st.st_mode)) return kPathFileAccess;
    // A read-only file stays read-only: renaming over it would bypass that.
    if (int err = WritableFile(target_, st)) return err;
    mode_ = st.st_mode & 07777;
  } else {
    // The permissions a plain create would give.
    mode_ = 0666 & ~CreationMask();
  }
  const std::string dir = ParentDir(target_);
  const std::string asideName = JoinPath(dir, "." + FileName(target_) + std::string(kAsideMark) + "XXXXXX");
  std::string aside = SystemPath(asideName);  // the system's bytes from here on
  FolderChange change(dir);
  const int fd = MakeAside(aside, record, record_, recordBorn_);
  if (fd < 0) {
    // A missing folder, or a file in its place, is told apart only when the
    // create fails: a site build stages thousands of files into folders it made.
    const int err = errno;
    if ((err == ENOENT || err == ENOTDIR) && !dir.empty() && !IsDirectory(dir)) return kPathNotFound;
    return ErrorFor(err, asideName);
  }
  fd_ = fd;
  aside_ = std::move(aside);
  NoteAside(change, aside_, true);
  // Held until the rename: RemoveStaleAsides leaves a locked file alone.
  ::flock(fd_, LOCK_EX);
  return kOk;
}

int ReplacingFile::Write(const char* data, size_t size) {
  if (fd_ < 0) return kBadFileMode;
  int err = PlannedError(FaultStep::Write, target_);
  if (!err) err = WriteAllFd(fd_, data, size);
  if (!err) return kOk;
  Discard();
  return ErrorOfReplace(err);
}

int ReplacingFile::WriteAt(std::int64_t offset, const char* data, size_t size) {
  if (fd_ < 0) return kBadFileMode;
  int err = PlannedError(FaultStep::Write, target_);
  while (!err && size > 0) {
    const ssize_t w = ::pwrite(fd_, data, size, off_t(offset));
    if (w < 0) {
      if (errno != EINTR) err = errno;
      continue;
    }
    data += w;
    size -= size_t(w);
    offset += w;
  }
  if (!err) return kOk;
  Discard();
  return ErrorOfReplace(err);
}

int ReplacingFile::CopyFrom(int sourceFd, std::int64_t& copied, bool& sourceFailed,
                            const std::function<void()>& between) {
  copied = 0;
  sourceFailed = false;
  if (fd_ < 0) return kBadFileMode;
  int err = PlannedError(FaultStep::Write, target_);
  // Small enough that copying one piece stays well inside a yield's
  // interval on a busy machine.
  constexpr size_t kPiece = size_t(2) << 20;
  std::int64_t sent = 0;  // the bytes already waited for on their way to the disk
  auto piece = [&] {
    if (!between) return;
    ::sync_file_range(fd_, sent, copied - sent, SYNC_FILE_RANGE_WRITE);
    // The piece before this one is waited for now, in a short wait of its
    // own, instead of all of them at the flush.
    if (copied - sent > std::int64_t(kPiece)) {
      const std::int64_t upTo = copied - std::int64_t(kPiece);
      ::sync_file_range(fd_, sent, upTo - sent,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      sent = upTo;
    }
    between();
  };
  // The rest waited for in pieces too, so the flush at Commit has only the
  // file's own records left to write. A file that Commit does not flush
  // (the caller flushes it later) leaves its last piece on its way: a small
  // file copied among many is not waited for twice.
  const std::int64_t leftOnItsWay = flush_ ? 0 : std::int64_t(kPiece);
  auto drained = [&] {
    while (between && copied - sent > leftOnItsWay) {
      const std::int64_t upTo = std::min(copied, sent + std::int64_t(kPiece));
      ::sync_file_range(fd_, sent, upTo - sent,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      sent = upTo;
      between();
    }
    return kOk;
  };
  // The kernel copies between the files itself where it can, so the bytes
  // need not pass through this program; otherwise, and to find out which
  // side failed when the kernel copy fails, they go through a buffer.
  bool plain = err != 0;
  while (!plain) {
    const ssize_t n = ::copy_file_range(sourceFd, nullptr, fd_, nullptr, between ? kPiece : size_t(1) << 30, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return drained();
    if (n < 0) {
      plain = true;  // another file system, a special file, or a failure
    } else {
      copied += n;
      piece();
    }
  }
  std::vector<char> buf(err ? 0 : 64 * 1024);
  while (!err) {
    ssize_t got = ::read(sourceFd, buf.data(), buf.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      err = errno;
      sourceFailed = true;
      break;
    }
    if (got == 0) return drained();
    err = WriteAllFd(fd_, buf.data(), size_t(got));
    if (!err) {
      const std::int64_t before = copied;
      copied += got;
      if (before / std::int64_t(kPiece) != copied / std::int64_t(kPiece)) piece();
    }
  }
  Discard();
  return sourceFailed ? ErrorFromErrno(err) : ErrorOfReplace(err);
}

int ReplacingFile::CopyRange(int sourceFd, std::int64_t offset, std::int64_t length, bool& sourceFailed) {
  sourceFailed = false;
  if (fd_ < 0) return kBadFileMode;
  int err = PlannedError(FaultStep::Write, target_);
  // The kernel copies where it can; the rest goes through a buffer, which
  // also tells a failed read from a failed write.
  while (!err && length > 0) {
    loff_t from = loff_t(offset);
    const ssize_t n = ::copy_file_range(sourceFd, &from, fd_, nullptr, size_t(length), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    offset += n;
    length -= n;
  }
  std::vector<char> buf(err || length == 0 ? 0 : size_t(std::min<std::int64_t>(length, 64 * 1024)));
  while (!err && length > 0) {
    const ssize_t got = ::pread(sourceFd, buf.data(), size_t(std::min<std::int64_t>(length, std::int64_t(buf.size()))),
                                off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      err = got < 0 ? errno : EIO;  // the source ends before the bytes asked for
      sourceFailed = true;
      break;
    }
    err = WriteAllFd(fd_, buf.data(), size_t(got));
    offset += got;
    length -= got;
  }
  if (!err) return kOk;
  Discard();
  return sourceFailed ? ErrorFromErrno(err) : ErrorOfReplace(err);
}

int ReplacingFile::CopyRange(int sourceFd, std::int64_t offset, std::int64_t length, bool& sourceFailed,
                            const std::string& sourcePath) {
  sourceFailed = false;
  if (fd_ < 0) return kBadFileMode;
  bool failed = false;
  const std::int64_t allowed =
      length > 0 ? std::int64_t(PlannedReadLength(size_t(length), sourcePath, failed)) : length;
  if (!failed && allowed == length) return CopyRange(sourceFd, offset, length, sourceFailed);
  int err = errno;
  if (!failed) {
    // A short read: the bytes up to it go in, then the source ends.
    if (const int n = CopyRange(sourceFd, offset, allowed, sourceFailed)) return n;
    err = EIO;
  }
  sourceFailed = true;
  Discard();
  return ErrorFromErrno(err);
}

void ReplacingFile::StartFlush() {
  if (fd_ >= 0 && flush_) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int SyncFd(int fd, const std::function<void()>& between) {
  auto flush = [fd] { return ::fsync(fd) == 0 ? 0 : errno; };
  if (!between) return flush();
  std::future<int> done;
  try {
    done = std::async(std::launch::async, flush);
  } catch (const std::system_error&) {
    return flush();  // no thread to be had: waited for here
  }
  // The descriptor stays open until the flush ends: the future's end waits
  // for it even when between throws.
  while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) between();
  return done.get();
}

int SyncFolder(const std::string& dir, const std::function<void()>& between) {
  const int fd = ::open(SystemPath(DirForOpen(dir)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  const int rc = SyncFd(fd, between);
  ::close(fd);
  return rc == 0 ? 0 : ErrorFromErrno(rc);
}

int FlushFolderNames(const std::string& dir) {
  if (const int planned = PlannedError(FaultStep::Flush, dir)) return ErrorFromErrno(planned);
  return SyncFolder(dir);
}

int SyncFileSystem(const std::string& path) {
  const int fd = ::open(SystemPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrorFor(errno, path);
  const int err = ::syncfs(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err ? ErrorFromErrno(err) : kOk;
}

namespace {
// A replaced file of this size or more lets go of its blocks in the
// background.
constexpr off_t kLargeReplacedFile = off_t(8) << 20;

// The file a rename is about to replace, held open when it is large: the
// system then frees its pages and blocks when the last descriptor closes,
// not inside the rename, and ReleaseInBackground closes it on a thread of
// its own, so the save does not wait for it. -1 for a small or missing file.
int HoldLargeTarget(const std::string& target) {
  const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size >= kLargeReplacedFile)
    return fd;
  ::close(fd);
  return -1;
}

void ReleaseInBackground(int fd) {
  if (fd < 0) return;
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (const std::system_error&) {
    ::close(fd);  // no thread to be had: freed here instead
  }
}
}  // namespace

int ReplacingFile::Commit(const std::function<void()>& between) {
  if (fd_ < 0) return kBadFileMode;
  int err = ::fchmod(fd_, mode_) == 0 ? 0 : errno;
  // The record on disk before the aside is: a power cut must never leave a
  // whole aside whose record the disk never got. A record that cannot be
  // flushed is no failure of the write (see MakeAside).
  if (!err && flush_ && !record_.empty()) (void)FlushRecordFile(record_);
  if (!err && flush_) {
    err = PlannedError(FaultStep::Flush, target_);
    if (!err) err = SyncFd(fd_, between);
    if (!err && between) between();
  }
  // Where the file system keeps no birth time, the aside is known by its
  // size and time as written: recorded now that it is whole.
  struct statx sx;
  if (!err && !record_.empty() && !recordBorn_ && !(StatxFd(fd_, sx) && AddToRecord(record_, aside_records::WrittenLine(sx))))
    DropRecord();
  if (!err) ReachKillPoint("aside written");
  const std::string target = SystemPath(target_);
  {
    FolderChange change(ParentDir(target_));
    // Only a target there when the file was opened is removed first.
    if (!err && !flush_ && keepMode_) {
      if (::unlink(target.c_str()) == 0) change.Removed(FileName(target_));
      else if (errno != ENOENT) err = errno;
    }
    if (!err) err = PlannedError(FaultStep::Rename, target_);
    const int held = !err && flush_ ? HoldLargeTarget(target) : -1;
    if (!err && ::rename(aside_.c_str(), target.c_str()) != 0) err = errno;
    if (held >= 0 && err) ::close(held);
    if (!err) {
      ReleaseInBackground(held);
      NoteAside(change, aside_, false);
      change.Added(FileName(target_));
    }
  }
  if (err) {
    Discard();
    return ErrorOfReplace(err);
  }
  // The file is in place (and flushed, where asked): closing it only lets
  // go of the lock.
  ::close(fd_);
  fd_ = -1;
  aside_.clear();
  ReachKillPoint("aside in place");
  DropRecord();
  // The new file is in place and on disk: an error now would say the old
  // one was still there. A folder whose names cannot reach the disk fails
  // the next write there too.
  if (flush_ && flushFolder_) (void)SyncFolder(ParentDir(target_), between);
  return kOk;
}

namespace {

// The staged file's aside, written and not yet renamed.
struct StagedAside {
  int fd = -1;
  std::string path;  // the system's bytes
  ~StagedAside() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
  void Placed() {
    ::close(fd);
    fd = -1;
    path.clear();
  }
};

// The target was there at the rename (or the rename cannot refuse to
// replace): replaced as ReplacingFile::OpenExact's Commit does, its
// permissions kept, a folder or a read-only file refused, the old file
// removed first (renaming over it would write the new one out at once).
int ReplaceStagedTarget(StagedAside& aside, const std::string& path, const std::string& target) {
  struct stat st;
  if (TargetStat(path, InPrivateFolder(path), st)) {
    if (S_ISDIR(st.st_mode)) return kPathFileAccess;
    if (int err = WritableFile(path, st)) return err;
    if (::fchmod(aside.fd, st.st_mode & 07777) != 0) return ErrorOfReplace(errno);
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) return ErrorOfReplace(errno);
  }
  if (::rename(aside.path.c_str(), target.c_str()) != 0) return ErrorOfReplace(errno);
  aside.Placed();
  return kOk;
}

}  // namespace

int StageWhole(const std::string& path, const char* data, size_t size) {
  const std::string dir = ParentDir(path);
  const std::string asideName = JoinPath(dir, "." + FileName(path) + std::string(kAsideMark) + "XXXXXX");
  StagedAside aside;
  std::string name = SystemPath(asideName);
  char* letters = name.data() + name.size() - kAsideRandom;
  for (int tries = 0; aside.fd < 0 && tries < 100; ++tries) {
    RandomAsideLetters(letters);
    aside.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (aside.fd < 0 && errno != EEXIST) break;
  }
  if (aside.fd < 0) {
    // A missing folder, or a file in its place, is told apart only when the
    // create fails.
    const int err = errno;
    if ((err == ENOENT || err == ENOTDIR) && !dir.empty() && !IsDirectory(dir)) return kPathNotFound;
    return ErrorFor(err, asideName);
  }
  aside.path = std::move(name);
  // Held until the rename: RemoveStaleAsides leaves a locked file alone.
  ::flock(aside.fd, LOCK_EX);
  int err = PlannedError(FaultStep::Write, path);
  if (!err) err = WriteAllFd(aside.fd, data, size);
  // The permissions a plain create would give, set on the file itself as
  // ReplacingFile does (a folder's default access list notwithstanding).
  if (!err && ::fchmod(aside.fd, 0666 & ~CreationMask()) != 0) err = errno;
  if (!err) err = PlannedError(FaultStep::Rename, path);
  if (err) return ErrorOfReplace(err);
  const std::string target = SystemPath(path);
  if (::renameat2(AT_FDCWD, aside.path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    aside.Placed();
    return kOk;
  }
  err = errno;
  // EINVAL: a file system that cannot refuse to replace.
  if (err == EEXIST || err == EINVAL || err == ENOSYS) return ReplaceStagedTarget(aside, path, target);
  return ErrorOfReplace(err);
}

int FolderTotals(const std::string& dir, std::int64_t& files, std::int64_t& bytes) {
  files = 0;
  bytes = 0;
  const std::string rdir = dir.empty() ? dir : Resolve(dir);
  if (const int planned = PlannedError(FaultStep::List, rdir)) return ListingError(planned);
  const int err = ForEachSystemEntry(SystemPath(DirForOpen(rdir)), [&](int dirFd, const char* n, unsigned char) {
    if (Hidden(n) || !FromSystemPath(n)) return true;
    struct stat st;
    if (::fstatat(dirFd, n, &st, 0) == 0 && S_ISREG(st.st_mode)) {
      ++files;
      bytes += std::int64_t(st.st_size);
    }
    return true;
  });
  if (err) {
    files = 0;
    bytes = 0;
  }
  return ListingError(err);
}

int RemoveStaleAsides(const std::string& path) {
  std::string target;
  if (WriteTarget(path, target) != kOk || FileName(target).empty()) return 0;
  return RemoveAsides(ParentDir(target), FileName(target), true);
}

int RemoveOwnAsidesIn(const std::string& folder) {
  return RemoveAsides(folder.empty() ? folder : Resolve(folder), "", true);
}

int RemoveAsideNamedFilesIn(const std::string& folder) {
  return RemoveAsides(folder.empty() ? folder : Resolve(folder), "", false);
}

int RemoveRecordedAsides() {
  int removed = 0, dropped = 0;
  SweepAsideRecords(true, removed, dropped);
  return removed;
}

int ForgetGoneAsides() {
  int removed = 0, dropped = 0;
  SweepAsideRecords(false, removed, dropped);
  return dropped;
}

void SetKillPointObserver(std::function<void(const char*)> observer) {
  std::lock_guard<std::mutex> lock(gPointLock);
  gPointObserved = bool(observer);
  gPointObserver = std::move(observer);
}

void ReachKillPoint(const char* where) {
  if (!gPointObserved.load(std::memory_order_relaxed)) return;
  std::function<void(const char*)> observer;
  {
    std::lock_guard<std::mutex> lock(gPointLock);
    observer = gPointObserver;
  }
  if (observer) observer(where);
}

std::string PrivateFolderPath() {
  std::lock_guard<std::mutex> lock(gPrivateLock);
  if (!gPrivate.set) return std::string();
  return FromSystemPath(gPrivate.sysPath).value_or(std::string());
}

std::string RecordFolderPath() {
  const std::vector<std::string> roots = RecordRoots();
  return roots.empty() ? std::string() : FromSystemPath(roots[0]).value_or(std::string());
}

std::vector<std::string> RecordFolders() {
  std::vector<std::string> out;
  for (const std::string& root : RecordRoots())
    if (std::optional<std::string> r = FromSystemPath(root)) out.push_back(*r);
  return out;
}

namespace {

// The record folder made ready and locked: 0 or the error number.
int OpenRecordFolder(const std::string& folder, RecordFolderState& next) {
  {
    const std::string sys = SystemPath(folder);
    // Its parents as a plain mkdir makes them (the data folder on a first
    // run), the folder itself this user's alone.
    for (size_t at = sys.find('/', 1); at != std::string::npos; at = sys.find('/', at + 1))
      if (::mkdir(sys.substr(0, at).c_str(), 0777) != 0 && errno != EEXIST) return ErrorFor(errno, folder);
    if (::mkdir(sys.c_str(), 0700) != 0 && errno != EEXIST) return ErrorFor(errno, folder);
    const int fd = ::open(sys.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP || errno == ENOTDIR ? kPathFileAccess : ErrorFor(errno, folder);
    struct stat st;
    int err = ::fstat(fd, &st) != 0 ? ErrorFromErrno(errno) : st.st_uid != ::geteuid() ? kPermissionDenied : kOk;
    // Open to others, it could hold what they put there: closed first.
    if (!err && (st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) err = ErrorFromErrno(errno);
    // One run at a time writes and sweeps the records there.
    if (!err && ::flock(fd, LOCK_EX | LOCK_NB) != 0) err = errno == EWOULDBLOCK ? kFileAlreadyOpen : ErrorFromErrno(errno);
    if (err) {
      ::close(fd);
      return err;
    }
    next.sysPath = sys;
    next.lockFd = fd;
  }
  return kOk;
}

}  // namespace

int FlushRecordFile(const std::string& sysPath) {
  const int fd = ::open(sysPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  const int dirFd = ::open(DirForOpen(ParentDir(sysPath)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return err ? ErrorFromErrno(err) : ErrorFromErrno(errno);
  if (::fsync(dirFd) != 0 && !err) err = errno;
  ::close(dirFd);
  return err ? ErrorFromErrno(err) : kOk;
}

int SetRecordFolder(const std::string& folder) {
  RecordFolderState next;
  const int error = folder.empty() ? kOk : OpenRecordFolder(folder, next);
  int old = -1;
  {
    std::lock_guard<std::mutex> lock(gPrivateLock);
    old = gRecordFolder.lockFd;
    gRecordFolder = next;
  }
  if (old >= 0) ::close(old);
  return error;
}

void SetPrivateFolder(const std::string& folder) {
  FolderId id;
  struct stat st;
  if (!folder.empty() && StatOk(folder, st) && S_ISDIR(st.st_mode)) id = {true, st.st_dev, st.st_ino, SystemPath(folder)};
  std::lock_guard<std::mutex> lock(gPrivateLock);
  gPrivate = id;
}

EntryKind KindAt(const std::string& exactPath, bool* own) {
  struct stat st;
  if (own) *own = false;
  if (exactPath.empty() || !LstatOk(exactPath, st)) return EntryKind::None;
  if (own) *own = st.st_uid == ::getuid();
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  if (S_ISREG(st.st_mode)) return EntryKind::File;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

int RenameOver(const std::string& source, const std::string& target) {
  struct stat st;
  if (!LstatOk(source, st)) return ErrorFor(errno, source);
  if (LstatOk(target, st) && S_ISDIR(st.st_mode)) return kPathFileAccess;
  if (const int planned = PlannedError(FaultStep::Rename, target)) return ErrorFor(planned, target);
  {
    FolderChange from(ParentDir(source));
    std::optional<FolderChange> other;
    other.emplace(ParentDir(target));
    if (other->SameFolder(from)) other.reset();
    FolderChange& into = other ? *other : from;
    if (::rename(SystemPath(source).c_str(), SystemPath(target).c_str()) != 0) return ErrorFor(errno, target);
    from.Removed(FileName(source));
    into.Added(FileName(target));
  }
  return SyncFolder(ParentDir(target));
}

int LinkAs(const std::string& existing, const std::string& newName, bool* unsupported) {
  if (unsupported) *unsupported = false;
  struct stat st;
  if (!LstatOk(existing, st)) return ErrorFor(errno, existing);
  if (!S_ISREG(st.st_mode)) return kPathFileAccess;
  if (LexistsRaw(newName)) return kFileExists;
  if (const int planned = PlannedError(FaultStep::Rename, newName)) return ErrorFor(planned, newName);
  {
    FolderChange into(ParentDir(newName));
    if (::link(SystemPath(existing).c_str(), SystemPath(newName).c_str()) != 0) {
      const int err = errno;
      if (unsupported) *unsupported = err == EPERM || err == EXDEV || err == ENOTSUP || err == EMLINK;
      return err == EEXIST ? kFileExists : ErrorFor(err, newName);
    }
    into.Added(FileName(newName));
  }
  return SyncFolder(ParentDir(newName));
}

int ReadEnds(const std::string& exactPath, size_t n, std::int64_t& size, std::string& head, std::string& tail) {
  size = 0;
  head.clear();
  tail.clear();
  if (const int planned = PlannedError(FaultStep::Open, exactPath)) return ErrorFor(planned, exactPath);
  const int fd = ::open(SystemPath(exactPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ELOOP ? kPathFileAccess : ErrorFor(errno, exactPath);
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) err = ErrorFromErrno(errno);
  else if (!S_ISREG(st.st_mode)) err = kPathFileAccess;
  if (!err) {
    size = st.st_size;
    const size_t first = static_cast<size_t>(std::min<std::int64_t>(size, static_cast<std::int64_t>(n)));
    head.resize(first);
    tail.resize(first);
    if (ReadFullAt(fd, head.data(), first, 0) != static_cast<std::int64_t>(first) ||
        ReadFullAt(fd, tail.data(), first, size - static_cast<std::int64_t>(first)) != static_cast<std::int64_t>(first))
      err = kDeviceIO;
  }
  ::close(fd);
  return err;
}

int FreeSpace(const std::string& path, std::int64_t& bytes) {
  bytes = 0;
  struct statvfs vs;
  if (::statvfs(SystemPath(DirForOpen(path)).c_str(), &vs) != 0) return ErrorFor(errno, path);
  bytes = static_cast<std::int64_t>(vs.f_bavail) * static_cast<std::int64_t>(vs.f_frsize);
  return kOk;
}

bool FailureLeft(FaultStep step) {
  std::lock_guard<std::mutex> lock(gFailureLock);
  return gFailures[int(step)].left > 0;
}

void FailStep(FaultStep step, int nth, int error, const std::string& target, int times) {
  std::lock_guard<std::mutex> lock(gFailureLock);
  PlannedFailure& f = gFailures[int(step)];
  if (f.left > 0) --gFailuresPlanned;
  f = {nth > 0 ? nth : 0, error, target, times > 1 ? times : 1};
  if (f.left > 0) ++gFailuresPlanned;
}

int RenameEntry(const std::string& from, const std::string& to, bool seam) {
  if (const int planned = seam ? PlannedError(FaultStep::Rename, to) : 0) return planned;
  return ::rename(SystemPath(from).c_str(), SystemPath(to).c_str()) == 0 ? 0 : errno;
}

int UnlinkSystemFile(const std::string& sysPath) {
  if (const int planned = PlannedError(FaultStep::Delete, FromSystemPath(sysPath).value_or(sysPath))) return planned;
  return ::unlink(sysPath.c_str()) == 0 ? 0 : errno;
}

int RemoveSystemDir(const std::string& sysPath) {
  if (const int planned = PlannedError(FaultStep::RemoveDir, FromSystemPath(sysPath).value_or(sysPath)))
    return planned;
  return ::rmdir(sysPath.c_str()) == 0 ? 0 : errno;
}

int MakeSystemDir(const std::string& sysPath, unsigned mode, bool seam) {
  if (const int planned = !seam ? 0 : PlannedError(FaultStep::Write, FromSystemPath(sysPath).value_or(sysPath))) return planned;
  return ::mkdir(sysPath.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int OpenSystemFile(const std::string& sysPath, int flags, unsigned mode, FaultStep step, const std::string& target) {
  if (const int planned = PlannedError(step, target)) {
    errno = planned;
    return -1;
  }
  return ::open(sysPath.c_str(), flags, static_cast<mode_t>(mode));
}

int AppendSystemFile(const std::string& sysPath, const std::string& bytes, bool seam) {
  if (const int planned = !seam ? 0 : PlannedError(FaultStep::Write, FromSystemPath(sysPath).value_or(sysPath))) return planned;
  const int fd = ::open(sysPath.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = WriteAllFd(fd, bytes.data(), bytes.size());
  if (::close(fd) != 0 && !err) err = errno;
  return err;
}

int PlannedFault(FaultStep step, const std::string& target) { return PlannedError(step, target); }

void ClearFailures() {
  std::lock_guard<std::mutex> lock(gFailureLock);
  for (PlannedFailure& f : gFailures) f = {};
  gFailuresPlanned = 0;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  size_t b = name.find_first_not_of('/');
  std::string rest = b == std::string::npos ? std::string() : name.substr(b);
  return dir.back() == '/' ? dir + rest : dir + "/" + rest;
}

std::string FileName(const std::string& path) {
  size_t s = path.rfind('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}

std::string ParentDir(const std::string& path) {
  size_t s = path.rfind('/');
  if (s == std::string::npos) return "";
  if (s == 0) return "/";
  return path.substr(0, s);
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  namespace fs = std::filesystem;
  const fs::path given(SystemPath(path));
  std::error_code ec;
  const fs::path absolute = fs::absolute(given, ec);
  std::optional<std::string> out;
  if (!ec) out = FromSystemPath(absolute.lexically_normal().string());
  if (!out) out = FromSystemPath(given.lexically_normal().string());
  std::string p = out.value_or(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

bool IsSafeName(const std::string& name) { return IsPlainName(name) && name.find("..") == std::string::npos; }

bool IsSafeId(const std::string& id) {
  // An id ending in "." would meet the "." of the extension put after it
  // ("OBT12." + ".jpg"), and that name is refused.
  return IsSafeName(id) && id.back() != '.' && id.find_first_of("*?[]()") == std::string::npos;
}

// --- Proofs by whole content ---------------------------------------------

namespace {

// A 64-bit hash of a stream of bytes in 32-byte stripes, four lanes of
// multiply and rotate (the xxHash64 scheme): several GB a second, so that
// hashing a whole database costs little beside reading it. Two seeds over
// the same bytes give the 128 bits a proof keeps.
class StripeHash {
 public:
  explicit StripeHash(std::uint64_t seed)
      : seed_(seed), v_{seed + kP1 + kP2, seed + kP2, seed, seed - kP1} {}
  void Add(const char* p, size_t n) {
    total_ += n;
    if (fill_ + n < sizeof buf_) {
      std::memcpy(buf_ + fill_, p, n);
      fill_ += n;
      return;
    }
    if (fill_ > 0) {
      const size_t take = sizeof buf_ - fill_;
      std::memcpy(buf_ + fill_, p, take);
      Stripe(buf_);
      p += take;
      n -= take;
      fill_ = 0;
    }
    for (; n >= sizeof buf_; p += sizeof buf_, n -= sizeof buf_) Stripe(p);
    std::memcpy(buf_, p, n);
    fill_ = n;
  }
  std::uint64_t Result() const {
    std::uint64_t h = total_ >= sizeof buf_ ? Rotl(v_[0], 1) + Rotl(v_[1], 7) + Rotl(v_[2], 12) + Rotl(v_[3], 18)
                                            : seed_ + kP5;
    if (total_ >= sizeof buf_)
      for (const std::uint64_t v : v_) h = (h ^ Round(0, v)) * kP1 + kP4;
    h += total_;
    const char* p = buf_;
    size_t n = fill_;
    for (; n >= 8; p += 8, n -= 8) h = Rotl(h ^ Round(0, Load<std::uint64_t>(p)), 27) * kP1 + kP4;
    if (n >= 4) {
      h = Rotl(h ^ (std::uint64_t(Load<std::uint32_t>(p)) * kP1), 23) * kP2 + kP3;
      p += 4;
      n -= 4;
    }
    for (; n > 0; ++p, --n) h = Rotl(h ^ (std::uint64_t(static_cast<unsigned char>(*p)) * kP5), 11) * kP1;
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return h;
  }

 private:
  static constexpr std::uint64_t kP1 = 11400714785074694791ull, kP2 = 14029467366897019727ull,
                                 kP3 = 1609587929392839161ull, kP4 = 9650029242287828579ull,
                                 kP5 = 2870177450012600261ull;
  static std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
  static std::uint64_t Round(std::uint64_t acc, std::uint64_t input) { return Rotl(acc + input * kP2, 31) * kP1; }
  template <typename T>
  static T Load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  void Stripe(const char* p) {
    for (int i = 0; i < 4; ++i) v_[i] = Round(v_[i], Load<std::uint64_t>(p + 8 * i));
  }
  std::uint64_t seed_;
  std::uint64_t v_[4];
  std::uint64_t total_ = 0;
  char buf_[32] = {};
  size_t fill_ = 0;
};

// Two stripe hashes of one stream, as 32 hex digits.
class WholeHash {
 public:
  void Add(const char* p, size_t n) {
    a_.Add(p, n);
    b_.Add(p, n);
  }
  std::string Hex() const {
    char out[33];
    std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(a_.Result()),
                  static_cast<unsigned long long>(b_.Result()));
    return out;
  }

 private:
  StripeHash a_{0}, b_{0x9e3779b97f4a7c15ull};
};

}  // namespace

int WholeFileHash(const std::string& exactPath, std::int64_t& size, std::string& hash,
                  const std::function<void()>& between) {
  size = 0;
  hash.clear();
  const int fd = OpenForReading(exactPath, O_NOFOLLOW);
  if (fd < 0) return errno == ELOOP ? kPathFileAccess : ErrorFor(errno, exactPath);
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) err = ErrorFromErrno(errno);
  else if (!S_ISREG(st.st_mode)) err = kPathFileAccess;
  WholeHash h;
  std::vector<char> buf(err ? 0 : 1 << 20);
  while (!err) {
    const std::int64_t got = ReadSome(fd, buf.data(), buf.size(), exactPath);
    if (got < 0) err = ErrorFromErrno(errno);
    if (got <= 0) break;
    h.Add(buf.data(), size_t(got));
    size += got;
    if (between) between();
  }
  ::close(fd);
  if (err) {
    size = 0;
    return err;
  }
  hash = h.Hex();
  return kOk;
}

std::string WholeBytesHash(const std::string& bytes) {
  WholeHash h;
  h.Add(bytes.data(), bytes.size());
  return h.Hex();
}

int FolderContentDigest(const std::string& exactDir, std::string& digest, const std::string& leaveOut) {
  digest.clear();
  if (const int planned = PlannedError(FaultStep::List, exactDir)) return ListingError(planned);
  struct Entry {
    std::string name;
    std::string facts;
  };
  std::vector<Entry> entries;
  int statErr = 0;
  const int err = ForEachSystemEntry(SystemPath(exactDir), [&](int dirFd, const char* name, unsigned char) {
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return true;
    if (!leaveOut.empty() && SystemPath(leaveOut) == name) return true;
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      statErr = errno;
      return false;
    }
    char facts[160];
    std::snprintf(facts, sizeof facts, "%o %llu %llu %lld %lld.%09ld", unsigned(st.st_mode & S_IFMT),
                  static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                  static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                  static_cast<long>(st.st_mtim.tv_nsec));
    entries.push_back({name, facts});
    return true;
  });
  if (err) return ListingError(err);
  if (statErr) return ErrorFromErrno(statErr);
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  WholeHash h;
  for (const Entry& e : entries) {
    // Each part with its length: no two listings give the same bytes.
    const std::string line = std::to_string(e.name.size()) + ":" + e.name + " " + e.facts + "\n";
    h.Add(line.data(), line.size());
  }
  digest = std::to_string(entries.size()) + ":" + h.Hex();
  return kOk;
}

}  // namespace platform::files
