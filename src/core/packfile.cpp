#include "core/packfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/markerpics.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/tablefiles.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {
namespace {
namespace pf = platform::files;

constexpr const char* kBusyFile = "BusyBusyBusy";
constexpr size_t kCopyBuffer = 64 * 1024;  // the unpack's reads: a multiple of the block size

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Gives the descriptor up to the caller, who closes it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  int Close() {
    int rc = 0;
    if (fd_ >= 0) rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_ = -1;
};

int LastError() { return pf::ErrorFromErrno(errno); }

// The unpack's writes into the files it made itself.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Every read of a file goes through platform::files, naming the file, so
// the fault seam reaches it.
ssize_t PReadFull(int fd, char* p, size_t n, off_t at, const std::string& path) {
  return ssize_t(pf::ReadAt(fd, p, n, std::int64_t(at), path));
}

void PutI32(char* p, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = char((u >> (8 * i)) & 0xFF);
}

std::int32_t GetI32(const char* p) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= std::uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
  return static_cast<std::int32_t>(u);
}

// Names in the work folder are matched by folding the letters UpperCase
// changes (ASCII and the Latin-1 letters of cp1252), so the unpack
// upper-cases exactly those: whatever case a loader asks for, the folder's
// lookup finds the file.
bool SameName(const std::string& a, const std::string& b) { return platform::EqualsNoCase(a, b); }

// The name as the unpack turns it into a file name.
std::string UnpackedName(const std::string& raw) { return platform::Trim(platform::UpperCase(raw)); }

// Control characters shown as "?" so a message can quote any name.
std::string Printable(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return r;
}

std::string NotPackedWhy(const std::string& name, const std::string& dataBaseName) {
  if (int(name.size()) > kPackNameBytes) return "longer than 20 characters";
  return EntryNameProblem(name, dataBaseName);
}

// The names, as the system spells them, of every entry of a folder,
// whatever it is (hidden ones, links and pipes too): what a look at one of
// them by its own name would find.
// 0 or the error number of a listing that failed (names then partial).
int SystemNames(const std::string& dir, std::unordered_set<std::string>& names) {
  return pf::ErrorFromErrno(pf::ForEachSystemEntry(pf::SystemPath(dir), [&](int, const char* n, unsigned char) {
    names.insert(n);
    return true;
  }));
}

// Holds the files a build packs against the pack that its target holds
// already, one after the other as the build opens them: the header and the
// block counts, then every name, every file's bytes, its zero fill and the
// closing padding, each compared through reads of both files (nothing is
// taken from names, sizes or times). A target that a replacement could not
// write now (a folder, a read-only file) never holds the pack, so the build
// then fails on it as it would have.
class PackComparison {
 public:
  // False when the target cannot hold a pack of these entries; nothing more
  // is compared then.
  bool Start(const std::string& target) {
    targetPath_ = target;
    target_.Reset(pf::OpenReplaceTarget(target));
    struct stat st;
    if (!target_.ok() || ::fstat(target_.get(), &st) != 0) return Stop();
    char head[12];
    if (PReadFull(target_.get(), head, sizeof head, 0, targetPath_) != ssize_t(sizeof head) ||
        GetI32(head) != kPackMagic ||
        GetI32(head + 4) != kPackRevision)
      return Stop();
    const std::int32_t count = GetI32(head + 8);
    if (count < 0 || count > kPackMaxEntries) return Stop();
    std::vector<char> dir(4 * size_t(count));
    if (PReadFull(target_.get(), dir.data(), dir.size(), 12, targetPath_) != ssize_t(dir.size())) return Stop();
    // The block counts must lay the entries out over the whole file.
    std::int64_t entriesSize = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t b = GetI32(dir.data() + 4 * i);
      if (b <= 0) return Stop();  // a build writes at least one block
      blocks_.push_back(b);
      entriesSize += kPackNameBytes + std::int64_t(b) * kPackBlockBytes;
    }
    at_ = 12 + 4 * std::int64_t(count);
    const int padding = kPackBlockBytes - int(entriesSize % kPackBlockBytes);
    if (at_ + entriesSize + padding != st.st_size) return Stop();
    mine_.resize(kPiece);
    alive_ = true;
    return true;
  }

  // The next file the build packs, under its name in the pack; fd is open
  // for reading (read from its start, its offset left alone) on source.
  void Next(const std::string& name, int fd, const std::string& source) {
    if (!alive_) return;
    if (next_ >= blocks_.size() || name.size() > size_t(kPackNameBytes)) {
      Stop();
      return;
    }
    char padded[kPackNameBytes];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, name.data(), name.size());
    const char* theirName = Theirs(at_, sizeof padded);
    if (!theirName || std::memcmp(theirName, padded, sizeof padded) != 0) {
      Stop();
      return;
    }
    at_ += kPackNameBytes;
    // The file's bytes, then its fill: 1 to 128 zero bytes up to the end of
    // its last block.
    const std::int64_t room = std::int64_t(blocks_[next_]) * kPackBlockBytes;
    if (room <= std::int64_t(kPiece)) {
      // A small file in one read of each side: most of a pack's files are
      // small, and their reads cost more than their bytes.
      const ssize_t got = PReadFull(fd, mine_.data(), size_t(room), 0, source);
      const char* theirs = nullptr;
      if (got < 0 || got >= room || got / kPackBlockBytes + 1 != blocks_[next_] ||
          !(theirs = Theirs(at_, size_t(room))) || std::memcmp(mine_.data(), theirs, size_t(got)) != 0 ||
          !AllZero(theirs + got, size_t(room - got))) {
        Stop();
        return;
      }
      at_ += room;
      ++next_;
      return;
    }
    std::int64_t length = 0;
    for (;;) {
      const ssize_t got = PReadFull(fd, mine_.data(), mine_.size(), off_t(length), source);
      const char* theirs = nullptr;
      if (got < 0 || length + got >= room || !(theirs = Theirs(at_ + length, size_t(got))) ||
          std::memcmp(mine_.data(), theirs, size_t(got)) != 0) {
        Stop();
        return;
      }
      length += got;
      if (size_t(got) < mine_.size()) break;
    }
    if (length / kPackBlockBytes + 1 != blocks_[next_] || !Zeros(at_ + length, room - length)) {
      Stop();
      return;
    }
    at_ += room;
    ++next_;
  }

  // Whether the target holds the pack of the files given: all of them
  // matched, they are all it holds, and its padding is zero. With flush the
  // file is flushed to disk, as a build would leave it.
  bool Holds(bool flush) {
    if (!alive_ || next_ != blocks_.size()) return false;
    struct stat st;
    if (::fstat(target_.get(), &st) != 0 || !Zeros(at_, st.st_size - at_)) return false;
    return !flush || pf::FlushOpenFile(target_.get(), targetPath_) == 0;
  }

  const std::vector<std::int32_t>& Blocks() const { return blocks_; }

 private:
  static constexpr size_t kPiece = 256 * 1024;
  static constexpr size_t kWindow = 1024 * 1024;

  // The target's bytes from at, n of them (nullptr when it has fewer). The
  // comparison walks the target from its start to its end and most files
  // are small, so the target is read a window at a time: one read then
  // serves the names and bytes of many files.
  const char* Theirs(std::int64_t at, size_t n) {
    if (at >= windowAt_ && at + std::int64_t(n) <= windowAt_ + windowLength_)
      return window_.data() + (at - windowAt_);
    const size_t want = std::max(n, kWindow);
    if (window_.size() < want) window_.resize(want);
    const ssize_t got = PReadFull(target_.get(), window_.data(), want, off_t(at), targetPath_);
    windowAt_ = at;
    windowLength_ = std::max<ssize_t>(got, 0);
    return got >= 0 && size_t(got) >= n ? window_.data() : nullptr;
  }

  bool Stop() {
    alive_ = false;
    target_.Close();
    return false;
  }

  static bool AllZero(const char* p, size_t n) {
    for (size_t k = 0; k < n; ++k)
      if (p[k] != 0) return false;
    return true;
  }

  // Whether the target's bytes there are all zero.
  bool Zeros(std::int64_t at, std::int64_t n) {
    while (n > 0) {
      const size_t want = size_t(std::min<std::int64_t>(n, std::int64_t(kPiece)));
      const char* theirs = Theirs(at, want);
      if (!theirs || !AllZero(theirs, want)) return false;
      at += std::int64_t(want);
      n -= std::int64_t(want);
    }
    return true;
  }

  std::string targetPath_;
  Fd target_;
  bool alive_ = false;
  std::vector<std::int32_t> blocks_;
  size_t next_ = 0;      // the entry of the target the next file is held against
  std::int64_t at_ = 0;  // where that entry's name lies
  std::vector<char> mine_;
  std::vector<char> window_;  // the target's bytes from windowAt_, windowLength_ of them
  std::int64_t windowAt_ = 0, windowLength_ = 0;
};

// Whether the plain file at path holds exactly these bytes (read and
// compared; a link, a folder or a failed read holds nothing).
bool FileHolds(const std::string& path, const std::string& bytes) {
  Fd f(pf::OpenForReading(path, O_NOFOLLOW | O_NONBLOCK));
  struct stat st;
  if (!f.ok() || ::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode) || std::int64_t(st.st_size) != std::int64_t(bytes.size()))
    return false;
  std::string onDisk(bytes.size() + 1, '\0');
  const ssize_t got = PReadFull(f.get(), onDisk.data(), onDisk.size(), 0, path);
  return got == ssize_t(bytes.size()) && std::memcmp(onDisk.data(), bytes.data(), bytes.size()) == 0;
}

}  // namespace

const std::vector<std::string>& SamplePictures() {
  static const std::vector<std::string> pics = {"OBT102-4.jpg",   "OBT102-5.jpg",   "OBT102-6.jpg",
                                                "MRK101-3-1.jpg", "MRK101-4-1.jpg", "MRK103-1-1.jpg",
                                                "L101.jpg",       "L102.jpg"};
  return pics;
}

namespace {
// The tables every database carries; the load reads each one's text.
constexpr const char* kTableNames[] = {"grv", "map", "config", "struc", "owners", "lotcom", "log"};

// Whether an unpacked name (upper case) is the text file of one of them.
bool IsTableText(const std::string& unpacked) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> v;
    for (const char* t : kTableNames) v.push_back(platform::UpperCase(std::string(t) + ".txt"));
    return v;
  }();
  return std::find(texts.begin(), texts.end(), unpacked) != texts.end();
}
}  // namespace

std::vector<PackEntry> PackEntryOrder(const std::string& dataBaseName,
                                      const std::vector<PackStrucRow>& strucRows,
                                      const std::string& samplePicDir) {
  std::vector<PackEntry> out;
  // The program cannot open a database without its table texts, so a build
  // that lacks one must fail rather than drop the table; an ".att" may be
  // absent (the loader then takes default titles).
  for (const char* t : kTableNames) {
    out.push_back({std::string(t) + ".txt", true, {}});
    out.push_back({std::string(t) + ".att", false, {}});
  }
  for (const PackStrucRow& r : strucRows)
    if (platform::UpperCase(r.type) == "BLK") out.push_back({"mrk-" + platform::Trim(r.id) + ".TXT", false, {}});
  out.push_back({dataBaseName + ".jpg", false, {}});
  for (const PackStrucRow& r : strucRows)
    if (r.type == "PIK") out.push_back({"wchpik" + platform::Trim(r.id) + ".jpg", false, {}});
  if (platform::UpperCase(dataBaseName) == "SAMPLE")
    for (const std::string& p : SamplePictures())
      out.push_back({p, false, samplePicDir.empty() ? std::string() : pf::JoinPath(samplePicDir, p)});
  return out;
}

std::string EntryNameProblem(const std::string& name, const std::string& dataBaseName) {
  const std::string n = UnpackedName(name);
  if (n.empty()) return "the name is empty";
  for (char c : n)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return "the name holds a control character";
  if (n.find('/') != std::string::npos || n.find('\\') != std::string::npos)
    return "the name holds a folder separator";
  // ".." inside a name ("OLD..HILL.JPG", the background of a database of
  // that name) is no path step; only the whole name is.
  if (n == "." || n == "..") return "the name points to a folder";
  if (!pf::IsPlainName(n)) return "the name is not a plain file name";
  for (const std::string& reserved :
       {std::string(kBusyFile), std::string(kPackTempFile), std::string(kPackLogFile),
        std::string(kCarriedUpdatesFile), dataBaseName + ".cmf", dataBaseName + ".log"})
    if (SameName(n, reserved)) return "the work folder keeps a file of its own under that name";
  return "";
}

namespace {

// What the last build put where. A save after one edit changes one or two
// files of hundreds, so the next build copies the entries of the others
// straight from that pack, in runs, instead of opening and reading every
// file again. A file's entry is copied only when
//   - that build read the file right after describing it, its times were
//     keepable against the coarse clock read when the build began, and it
//     read as many bytes as the description said;
//   - the file found now by the same path is described the same;
//   - the pack that build made is still the very file it put in place
//     (device, inode, size and times the same).
// Anything else (a file new, removed, renamed or changed, a pack replaced
// or written to) is read from the work folder as ever. The record lives as
// long as the program and goes with a failed build; the bytes of the pack
// are those a build reading every file makes.
struct BuiltFile {
  std::string source;    // the path read
  FileState identity;     // as described before it was read
  std::int64_t at = 0;   // where its name lies in the pack
  std::int32_t blocks = 0;
  std::int64_t Bytes() const { return kPackNameBytes + std::int64_t(blocks) * kPackBlockBytes; }
};
struct LastBuild {
  std::string workDir;
  std::string pack;      // the pack put in place (as ReplacingFile named it)
  FileState identity;     // the pack, as described once in place
  std::unordered_map<std::string, BuiltFile> files;  // by the name packed
};
LastBuild& LastBuildRecord() {
  static LastBuild record;
  return record;
}

std::function<struct timespec()>& BuildClock() {
  static std::function<struct timespec()> clock;
  return clock;
}

const StateResetRegistration kResetLastBuild([] {
  LastBuildRecord() = LastBuild{};
  BuildClock() = nullptr;
});

// The coarse clock the system stamps changes with, read as a build begins.
struct timespec BuildBegan() {
  if (BuildClock()) return BuildClock()();
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &t);
  return t;
}

}  // namespace

void SetPackBuildClockForTesting(std::function<struct timespec()> clock) { BuildClock() = std::move(clock); }

void ForgetLastPackBuild() { LastBuildRecord() = LastBuild{}; }

namespace {

// One build of a pack, in its steps:
//   list    the work folder, once, for the names of its files;
//   plan    which files go in and from where: the directory at the head of
//           the file needs their number, so a build that cannot be complete
//           stops here, before any byte is written; with keepSame each file
//           is held against the target's pack as it is opened;
//   reuse   the entries of files unchanged since the last build, taken from
//           the pack that build put in place;
//   batch   the new pack written aside: names, fills and small files
//           gathered into large writes, reused entries copied in runs;
//   record  the pack put in place and what went where, for the next build.
// Every road out ends in Finish, which writes the log and answers.
class PackBuild {
 public:
  PackBuild(const std::string& workDir, const std::vector<PackEntry>& entries, const std::string& target,
            const std::string& dataBaseName, bool flush, bool keepSame)
      : workDir_(workDir), entries_(entries), target_(target), dataBaseName_(dataBaseName), flush_(flush),
        keepSame_(keepSame) {
    r_.logLines = {"File\tStatus", ""};
    began_ = BuildBegan();
  }

  PackResult Run() {
    if (ListWorkFolder()) {
      StartReuse();
      if (Plan()) {
        if (comparing_ && same_.Holds(flush_))
          KeepTarget();
        else if (WriteEntries())
          Record();
      }
    }
    return Finish();
  }

 private:
  enum class Kind { Pack, Missing, NotPacked };
  struct Planned {
    const PackEntry* entry;
    Kind kind;
    std::string source;
    std::string why;
    // The file as the plan opened it, kept open for the copy below when the
    // process can spare the descriptor: opening every file twice was a
    // tenth of a save of a pack of many small files.
    std::unique_ptr<Fd> open;
    // The entry as the last build packed it, when its file is unchanged
    // since: copied from that pack.
    const BuiltFile* copied = nullptr;
  };

  // Names, fills and small files are gathered and written a large piece at
  // a time: most of a pack's files are a few KB, and a write for each name,
  // file and fill cost more than their bytes. A file that runs past a
  // small one's size is copied on by the kernel.
  static constexpr size_t kBatch = size_t(1) << 20;
  static constexpr size_t kSmallFile = 64 * 1024;
  // The pack goes to the disk while it is built, a few MB at a time.
  static constexpr std::int64_t kFlushPiece = std::int64_t(4) << 20;

  // --- failures: each carries a reason; none means the build is complete
  bool Fail(int error, const std::string& reason) {
    error_ = error;
    reason_ = reason;
    return false;
  }
  // A failure while planning: the log lists the entries before the one
  // that failed, as if packed.
  bool FailAt(int error, const std::string& reason) {
    for (const Planned& p : plan_) {
      if (p.kind == Kind::Pack) r_.logLines.push_back(p.entry->name + "\tComplete");
      if (p.kind == Kind::Missing) r_.logLines.push_back(p.entry->name + "\t*Missing*");
      if (p.kind == Kind::NotPacked) r_.logLines.push_back(p.entry->name + "\t*Not packed: " + p.why + "*");
    }
    return Fail(error, reason);
  }
  bool WriteFailed(int n) {
    r_.targetFailed = true;
    return Fail(n, "cannot write " + target_ + ": " + pf::ErrorText(n));
  }
  bool ReadFailed(int n, const std::string& source) {
    return Fail(n, "cannot read " + source + ": " + pf::ErrorText(n));
  }
  // A run copied from the last pack fails on its read or on the write.
  bool RunFailed(int n) {
    if (!runReadFailed_) return WriteFailed(n);
    return ReadFailed(n, LastBuildRecord().pack);
  }

  PackResult Finish() {
    if (!recorded_) LastBuildRecord() = LastBuild{};
    if (!reason_.empty()) {
      r_.error = error_ == 0 ? int(pf::kPathFileAccess) : error_;
      r_.reason = reason_;
      r_.logLines.push_back("");
      r_.logLines.push_back("Build of Pack file failed: " + reason_);
    } else {
      r_.logLines.push_back("");
      r_.logLines.push_back("Build of Pack file complete");
    }
    std::string log;
    for (const std::string& line : r_.logLines) log += line + "\r\n";
    // A work file of the build: replaced whole, not flushed; a log that
    // cannot be written does not fail the pack. One that holds these very
    // bytes already (a save after an edit logs what the last one did) is
    // left alone: making a file anew costs the file system more than
    // reading it.
    const std::string logPath = pf::Resolve(pf::JoinPath(workDir_, kPackLogFile));
    if (!FileHolds(logPath, log)) (void)pf::AtomicReplace(logPath, log, /*flush=*/false);
    return std::move(r_);
  }

  // --- list
  // The entries are looked up in one listing of the folder: the folder has
  // just been written, so the general lookup (which trusts only a folder
  // left alone for a while) would read the whole folder for every entry.
  // The listing gives the same answer: the name itself when it is there,
  // else the lowest name that differs only in case; a name it does not show
  // (not a plain file or folder) goes to the general lookup. Whether the
  // name itself is there is told by the folder's names of every kind, read
  // once: a large database's entries are mostly marker files and pictures
  // it does not have, and a look for each, by name, costs more than the
  // whole listing.
  // A work folder that cannot be read would make every file look missing.
  bool ListWorkFolder() {
    std::vector<std::string> listed;
    if (const int err = pf::ListDir(workDir_, listed, "*", true))
      return Fail(err, "the work folder " + workDir_ + " could not be listed: " + pf::ErrorText(err));
    folded_.reserve(listed.size());
    for (const std::string& n : listed) {
      // The entries are written straight behind the directory, in one pass,
      // so no PACKTMP.TMP is needed; one that an earlier build left still
      // goes (a folder of that name stays, as DeleteFile leaves folders).
      if (SameName(n, kPackTempFile) && pf::DeleteFile(pf::JoinPath(workDir_, n)) == pf::kOk) continue;
      auto [it, added] = folded_.try_emplace(platform::UpperCase(n), n);
      if (!added && n < it->second) it->second = n;
    }
    present_.reserve(listed.size() + 16);
    if (const int err = SystemNames(workDir_, present_))
      return Fail(err, "the work folder " + workDir_ + " could not be listed: " + pf::ErrorText(err));
    return true;
  }

  // The path of an entry's file as the folder's lookup finds it.
  std::string InWorkDir(const std::string& name) const {
    const std::string path = pf::JoinPath(workDir_, name);
    const std::string system = pf::SystemPath(path);
    if (present_.count(system.substr(system.rfind('/') + 1))) return path;
    auto it = folded_.find(platform::UpperCase(name));
    if (it != folded_.end()) return pf::JoinPath(workDir_, it->second);
    return pf::Resolve(path);
  }

  // --- reuse: what the last build left that this one may copy
  void StartReuse() {
    // With keepSame every file is held against the target's pack as it is
    // opened by the plan, so that each is opened once.
    comparing_ = keepSame_ && same_.Start(target_);
    // The pack the last build made, held open for its entries' bytes while
    // it is still that very file. (A build that compares reads every file
    // anyway.)
    if (!comparing_ && !LastBuildRecord().files.empty() && LastBuildRecord().workDir == workDir_) {
      const LastBuild& l = LastBuildRecord();
      previous_.Reset(pf::OpenForReading(l.pack, O_NOFOLLOW));
      struct stat st;
      if (previous_.ok() && ::fstat(previous_.get(), &st) == 0 && S_ISREG(st.st_mode) &&
          FileState::Of(st) == l.identity)
        last_ = &l;
      else
        previous_.Close();
    }
    built_.workDir = workDir_;
    built_.files.reserve(entries_.size());
    // The files are looked at by their names in the folder, held open: a
    // look by the whole path walks every folder above it again.
    if (last_) folder_.Reset(pf::OpenForReading(workDir_, O_PATH | O_DIRECTORY));
    inFolder_ = workDir_ + "/";
  }

  bool Describe(const std::string& path, struct stat& st) const {
    if (folder_.ok() && path.size() > inFolder_.size() && path.compare(0, inFolder_.size(), inFolder_) == 0 &&
        path.find('/', inFolder_.size()) == std::string::npos)
      return ::fstatat(folder_.get(), pf::SystemPath(path.substr(inFolder_.size())).c_str(), &st, 0) == 0;
    return ::stat(pf::SystemPath(path).c_str(), &st) == 0;
  }

  // The last build's entry of this file when the file is unchanged since.
  const BuiltFile* Reusable(const PackEntry& e, const std::string& source) const {
    if (!last_) return nullptr;
    const auto was = last_->files.find(e.name);
    struct stat st;
    if (was != last_->files.end() && was->second.source == source && Describe(source, st) &&
        S_ISREG(st.st_mode) && FileState::Of(st) == was->second.identity)
      return &was->second;
    return nullptr;
  }

  // --- plan
  bool Plan() {
    plan_.reserve(entries_.size());
    // A quarter of the descriptors the process may have, at most 1024: the
    // rest of the files are opened again for their copy.
    size_t keepOpen = 0;
    if (struct rlimit lim; ::getrlimit(RLIMIT_NOFILE, &lim) == 0)
      keepOpen = size_t(std::min<rlim_t>(lim.rlim_cur / 4, 1024));
    for (const PackEntry& e : entries_)
      if (!PlanEntry(e, keepOpen)) return false;
    return true;
  }

  bool CountOne() {
    if (count_ >= kPackMaxEntries) return FailAt(kPackErrBadFormat, "a database file holds at most 10000 files");
    ++count_;
    return true;
  }

  bool PlanEntry(const PackEntry& e, size_t keepOpen) {
    const std::string why = NotPackedWhy(e.name, dataBaseName_);
    if (!why.empty()) {
      if (e.required) return FailAt(kPackErrBadFileName, e.name + " cannot be packed: " + why);
      plan_.push_back({&e, Kind::NotPacked, {}, why, {}, nullptr});
      return true;
    }
    // A file fetched from elsewhere that is there but cannot be fetched fails
    // the build: the work folder's copy may be older or missing.
    if (const int n = e.fetchFrom.empty() ? 0 : pf::CopyFile(e.fetchFrom, pf::Resolve(pf::JoinPath(workDir_, e.name)));
        n && pf::IsFile(e.fetchFrom))
      return FailAt(n, "cannot copy " + e.fetchFrom + ": " + pf::ErrorText(n));
    std::string source = e.fetchFrom.empty() ? InWorkDir(e.name) : pf::Resolve(pf::JoinPath(workDir_, e.name));
    if (const BuiltFile* was = Reusable(e, source)) {
      if (!CountOne()) return false;
      plan_.push_back({&e, Kind::Pack, std::move(source), {}, {}, was});
      return true;
    }
    Fd in(pf::OpenForReading(source));
    if (!in.ok()) {
      int err = errno;
      if (err == ENOENT && !e.required) {
        plan_.push_back({&e, Kind::Missing, {}, {}, {}, nullptr});
        return true;
      }
      int n = pf::ErrorFromErrno(err);
      return FailAt(n, "cannot open " + source + ": " + pf::ErrorText(n));
    }
    if (!CountOne()) return false;
    if (comparing_) same_.Next(e.name, in.get(), source);
    plan_.push_back({&e, Kind::Pack, std::move(source), {}, {}, nullptr});
    if (size_t(count_) <= keepOpen) plan_.back().open = std::make_unique<Fd>(in.Release());
    return true;
  }

  // The log's line of an entry that is not packed.
  void NotePassedOver(const Planned& p) {
    const PackEntry& e = *p.entry;
    if (p.kind == Kind::Missing) {
      r_.logLines.push_back(e.name + "\t*Missing*");
      r_.missing.push_back(e.name);
    } else {
      r_.logLines.push_back(e.name + "\t*Not packed: " + p.why + "*");
      r_.notPacked.push_back(e.name);
    }
  }

  // The target holds the very pack this build would write: it stays.
  void KeepTarget() {
    size_t k = 0;
    for (const Planned& p : plan_) {
      if (p.kind != Kind::Pack) {
        NotePassedOver(p);
        continue;
      }
      r_.blockCounts.push_back(same_.Blocks()[k++]);
      ++r_.entryCount;
      r_.logLines.push_back(p.entry->name + "\tComplete");
    }
  }

  // --- batch
  int SendBatch() {
    const size_t n = batched_;
    batched_ = 0;
    return n ? out_.Write(batch_.get(), n) : 0;
  }
  // Entries copied from the previous pack go in runs of those that lie one
  // after another there, each run after the batch before it.
  int SendRun() {
    if (runBytes_ == 0) return SendBatch();
    if (int n = SendBatch()) return n;
    const std::int64_t bytes = runBytes_;
    runBytes_ = 0;
    return out_.CopyRange(previous_.get(), runFrom_, bytes, runReadFailed_, LastBuildRecord().pack);
  }

  bool WriteEntries() {
    if (int n = out_.Open(target_, flush_)) return WriteFailed(n);
    // The block counts are known once each file is copied; the directory is
    // written over these zero bytes at the end.
    head_.assign(size_t(12 + 4 * count_), '\0');
    PutI32(head_.data(), kPackMagic);
    PutI32(head_.data() + 4, kPackRevision);
    PutI32(head_.data() + 8, count_);
    if (int n = out_.Write(head_.data(), head_.size())) return WriteFailed(n);
    // Left unfilled: a build that copies most entries from the last pack
    // touches little of it.
    batch_.reset(new char[kBatch]);
    for (Planned& p : plan_) {
      if (p.kind != Kind::Pack) {
        NotePassedOver(p);
        continue;
      }
      if (!(p.copied ? AddReused(p) : AddRead(p))) return false;
    }
    // The entries are closed off like one more file by the block rule: 1 to
    // 128 zero bytes.
    const int padding = kPackBlockBytes - int(entriesSize_ % kPackBlockBytes);
    if (int n = SendRun()) return RunFailed(n);
    if (int n = out_.Write(kZeros, size_t(padding))) return WriteFailed(n);
    for (int i = 0; i < count_; ++i) PutI32(head_.data() + 12 + 4 * i, r_.blockCounts[size_t(i)]);
    if (count_ > 0)
      if (int n = out_.WriteAt(12, head_.data() + 12, size_t(4 * count_))) return WriteFailed(n);
    return true;
  }

  // Where the next entry's name lies in the new pack.
  std::int64_t EntryAt() const { return std::int64_t(head_.size()) + entriesSize_; }

  // An entry copied from the last pack, joined to the run before it when it
  // lies right behind it there.
  bool AddReused(const Planned& p) {
    const PackEntry& e = *p.entry;
    const std::int64_t entryAt = EntryAt();
    const BuiltFile& was = *p.copied;
    if (runBytes_ > 0 && runFrom_ + runBytes_ == was.at) {
      runBytes_ += was.Bytes();
    } else {
      if (int n = SendRun()) return RunFailed(n);
      runFrom_ = was.at;
      runBytes_ = was.Bytes();
    }
    entriesSize_ += was.Bytes();
    unsent_ += was.Bytes();
    if (unsent_ >= kFlushPiece) {
      if (int n = SendRun()) return RunFailed(n);
      out_.StartFlush();
      unsent_ = 0;
    }
    built_.files[e.name] = {was.source, was.identity, entryAt, was.blocks};
    r_.blockCounts.push_back(was.blocks);
    ++r_.entryCount;
    ++r_.entriesCopied;
    r_.logLines.push_back(e.name + "\tComplete");
    return true;
  }

  // An entry read from its file: its name and up to a small file's size of
  // its bytes into the batch, the rest of a large file copied on.
  bool AddRead(Planned& p) {
    const PackEntry& e = *p.entry;
    const std::int64_t entryAt = EntryAt();
    if (int n = SendRun()) return RunFailed(n);
    Fd in(p.open ? p.open->Release() : pf::OpenForReading(p.source));
    p.open.reset();
    if (!in.ok()) {
      int n = LastError();
      return Fail(n, "cannot open " + p.source + ": " + pf::ErrorText(n));
    }
    // Described before it is read: a change after this moves its times.
    struct stat described;
    const bool recordable =
        ::fstat(in.get(), &described) == 0 && S_ISREG(described.st_mode) && KeepableTimes(described, began_);
    if (kBatch - batched_ < kPackNameBytes + kSmallFile + kPackBlockBytes)
      if (int n = SendBatch()) return WriteFailed(n);
    char* const batch = batch_.get();
    std::memset(batch + batched_, ' ', kPackNameBytes);
    std::memcpy(batch + batched_, e.name.data(), e.name.size());
    batched_ += kPackNameBytes;

    // Up to a small file's size into the batch; a read that gives nothing
    // ends the file.
    std::int64_t length = 0;
    bool atEnd = false;
    while (length < std::int64_t(kSmallFile)) {
      const std::int64_t got = pf::ReadSome(in.get(), batch + batched_, kSmallFile - size_t(length), p.source);
      if (got < 0) return ReadFailed(LastError(), p.source);
      if (got == 0) {
        atEnd = true;
        break;
      }
      batched_ += size_t(got);
      length += got;
    }
    if (!atEnd) {
      // A large file: the rest copied from where the reads stopped.
      if (int n = SendBatch()) return WriteFailed(n);
      std::int64_t rest = 0;
      bool readFailed = false;
      if (int n = out_.CopyFrom(in.get(), rest, readFailed)) {
        if (readFailed) return ReadFailed(n, p.source);
        return WriteFailed(n);
      }
      length += rest;
    }
    // The last block is always written, partly or wholly of zero bytes.
    const int fill = kPackBlockBytes - int(length % kPackBlockBytes);
    std::memcpy(batch + batched_, kZeros, size_t(fill));
    batched_ += size_t(fill);
    const std::int64_t blocks = length / kPackBlockBytes + 1;
    if (blocks > INT32_MAX) return Fail(kPackErrBadFormat, e.name + " is too large for a database file");
    entriesSize_ += kPackNameBytes + blocks * kPackBlockBytes;
    unsent_ += kPackNameBytes + blocks * kPackBlockBytes;
    if (unsent_ >= kFlushPiece) {
      if (int n = SendBatch()) return WriteFailed(n);
      out_.StartFlush();
      unsent_ = 0;
    }
    r_.blockCounts.push_back(std::int32_t(blocks));
    ++r_.entryCount;
    r_.logLines.push_back(e.name + "\tComplete");
    if (recordable && length == std::int64_t(described.st_size))
      built_.files[e.name] = {p.source, FileState::Of(described), entryAt, std::int32_t(blocks)};
    return true;
  }

  // --- record
  bool Record() {
    // The new pack as put in place is described through a descriptor of its
    // own: the name may be another file by the time it is looked at.
    Fd placed(::dup(out_.Descriptor()));
    // Let go of the last pack before the rename replaces it: its pages and
    // blocks are then freed as the replacement frees them (a large file's in
    // the background), not when this build closes it.
    previous_.Close();
    if (int n = out_.Commit()) return WriteFailed(n);
    struct stat st;
    if (placed.ok() && ::fstat(placed.get(), &st) == 0 && S_ISREG(st.st_mode) && !built_.files.empty()) {
      built_.pack = out_.Target();
      built_.identity = FileState::Of(st);
      LastBuildRecord() = std::move(built_);
      recorded_ = true;
    }
    return true;
  }

  static constexpr char kZeros[kPackBlockBytes] = {};

  const std::string& workDir_;
  const std::vector<PackEntry>& entries_;
  const std::string& target_;
  const std::string& dataBaseName_;
  const bool flush_, keepSame_;
  struct timespec began_ {};
  PackResult r_;
  int error_ = 0;
  std::string reason_;
  // The record this build makes, put in place of the last one when the new
  // pack is; any other end of the build drops the last one.
  LastBuild built_;
  bool recorded_ = false;

  std::unordered_map<std::string, std::string> folded_;  // upper-cased name -> its spelling
  std::unordered_set<std::string> present_;              // the folder's names as the system spells them

  PackComparison same_;
  bool comparing_ = false;
  Fd previous_;                      // the last build's pack, while still that file
  const LastBuild* last_ = nullptr;  // its record then
  Fd folder_;                        // the work folder, for looks by name
  std::string inFolder_;

  std::vector<Planned> plan_;
  int count_ = 0;

  pf::ReplacingFile out_;
  std::vector<char> head_;
  std::unique_ptr<char[]> batch_;
  size_t batched_ = 0;
  std::int64_t entriesSize_ = 0;
  std::int64_t unsent_ = 0;
  std::int64_t runFrom_ = 0, runBytes_ = 0;
  bool runReadFailed_ = false;
};

}  // namespace

PackResult BuildPack(const std::string& workDir, const std::vector<PackEntry>& entries,
                     const std::string& target, const std::string& dataBaseName, bool flush, bool keepSame) {
  return PackBuild(workDir, entries, target, dataBaseName, flush, keepSame).Run();
}

int ReplaceByCopy(const std::string& source, const std::string& target, std::string* reason,
                  const std::function<void()>& between) {
  auto fail = [&](int n, const std::string& what) {
    if (reason) *reason = what + ": " + pf::ErrorText(n);
    return n;
  };
  Fd in(pf::OpenForReading(source));
  if (!in.ok()) return fail(LastError(), "cannot open " + source);
  pf::ReplacingFile out;
  if (int n = out.Open(target)) return fail(n, "cannot write " + target);
  std::int64_t copied = 0;
  bool readFailed = false;
  if (int n = out.CopyFrom(in.get(), copied, readFailed, between))
    return fail(n, (readFailed ? "cannot read " : "cannot write ") + (readFailed ? source : target));
  if (int n = out.Commit(between)) return fail(n, "cannot write " + target);
  if (reason) reason->clear();
  return 0;
}

int FlushFile(const std::string& path) {
  Fd f(pf::OpenForReading(path));
  if (!f.ok()) return LastError();
  return pf::FlushOpenFile(f.get(), path);
}

namespace {
// The entries lie one after another, so the unpack reads the pack a large
// piece at a time and takes each small entry's bytes from the piece in hand.
constexpr size_t kUnpackWindow = 1024 * 1024;
// Larger entries (pictures, a big table) are read on their own.
constexpr std::int64_t kWindowedEntry = 64 * 1024;
class PackWindow {
 public:
  PackWindow(int fd, const std::string& path) : fd_(fd), path_(path) {}
  // The pack's bytes from at, n of them (n at most kUnpackWindow), or
  // nullptr when the file has fewer or a read failed (Error() tells which).
  // A read takes the bytes up to until as well (at most kUnpackWindow in
  // all): the caller knows how far the small entries run from there, and
  // the large ones past them are read on their own.
  const char* Bytes(std::int64_t at, size_t n, std::int64_t until) {
    if (at >= at_ && at + std::int64_t(n) <= at_ + length_) return bytes_.get() + (at - at_);
    if (!bytes_) bytes_ = std::make_unique_for_overwrite<char[]>(kUnpackWindow);
    const size_t want = std::max(n, size_t(std::clamp<std::int64_t>(until - at, 0, std::int64_t(kUnpackWindow))));
    const ssize_t got = PReadFull(fd_, bytes_.get(), want, off_t(at), path_);
    at_ = at;
    length_ = std::max<ssize_t>(got, 0);
    error_ = got < 0 ? LastError() : 0;
    return got >= 0 && size_t(got) >= n ? bytes_.get() : nullptr;
  }
  int Error() const { return error_; }

 private:
  int fd_;
  std::string path_;
  std::unique_ptr<char[]> bytes_;
  std::int64_t at_ = 0, length_ = 0;
  int error_ = 0;
};

// How far the pieces of the pack the window reads from each entry's name
// should reach: a small entry's run goes on through the small entries after
// it and the name of the large one that ends it; a large entry's name is
// read alone. Only the block counts are needed, so this is known before any
// name is read; a count the checks refuse ends the runs there.
std::vector<std::int64_t> WindowRuns(const std::vector<char>& dir, std::int32_t count) {
  std::vector<std::int64_t> nameAt(size_t(count), 0), runEnd(size_t(count), 0);
  std::vector<bool> small(size_t(count), false);
  std::int64_t at = 12 + 4 * std::int64_t(count);
  std::int32_t known = 0;
  for (; known < count; ++known) {
    const std::int32_t blocks = GetI32(dir.data() + 4 * known);
    if (blocks < 0) break;
    nameAt[size_t(known)] = at;
    small[size_t(known)] = std::int64_t(blocks) * kPackBlockBytes <= kWindowedEntry;
    at += kPackNameBytes + std::int64_t(blocks) * kPackBlockBytes;
  }
  for (std::int32_t i = known - 1; i >= 0; --i) {
    const size_t k = size_t(i);
    if (!small[k])
      runEnd[k] = nameAt[k] + kPackNameBytes;
    else
      runEnd[k] = i + 1 < known ? runEnd[k + 1] : at;
  }
  return runEnd;
}

// One unpack of a pack (or its check alone), in its steps:
//   list    the header, the directory and every entry's name and extent,
//           each checked: nothing is written until the whole file is known
//           good;
//   stage   the work folder listed for every spelling of the entries'
//           names, and held open;
//   write   each entry, replacing the work folder's file of its name in
//           any case;
//   report  the files the listing showed that no entry took.
class Unpacking {
 public:
  Unpacking(const std::string& cmfPath, const std::string& workDir, const std::string& dataBaseName, bool write)
      : cmfPath_(cmfPath), workDir_(workDir), dataBaseName_(dataBaseName), write_(write) {}

  UnpackResult Run() {
    if (List()) {
      if (!write_)
        for (const Entry& e : entries_) r_.names.push_back(e.name);
      else if (Stage() && WriteEntries())
        Report();
    }
    return std::move(r_);
  }

 private:
  struct Entry {
    std::string name;
    std::int64_t offset;  // of its first block
    std::int32_t blocks;
  };

  bool Refuse(UnpackStatus s, int error, const std::string& reason) {
    if (write_) ForgetUnpackedTableTexts();
    r_.status = s;
    r_.error = error;
    r_.reason = reason;
    r_.names.clear();
    r_.others.clear();
    return false;
  }
  bool ReadFailed(int err) {
    return Refuse(UnpackStatus::Invalid, err, "cannot read " + cmfPath_ + ": " + pf::ErrorText(err));
  }

  // --- list
  bool List() { return OpenPack() && ReadHeader() && ReadNames(); }

  bool OpenPack() {
    f_.Reset(pf::OpenForReading(cmfPath_));
    if (!f_.ok()) {
      int n = LastError();
      return Refuse(UnpackStatus::CannotOpen, n, pf::ErrorText(n));
    }
    struct stat st;
    if (::fstat(f_.get(), &st) != 0) {
      int n = LastError();
      return Refuse(UnpackStatus::CannotOpen, n, pf::ErrorText(n));
    }
    size_ = st.st_size;
    return true;
  }

  bool ReadHeader() {
    char head[12];
    ssize_t got = PReadFull(f_.get(), head, sizeof head, 0, cmfPath_);
    if (got < 0) {
      int n = LastError();
      return Refuse(UnpackStatus::Invalid, n, pf::ErrorText(n));
    }
    if (got < 4 || GetI32(head) != kPackMagic) return Refuse(UnpackStatus::NotPack, 0, "not a database file");
    if (got < 8)
      return Refuse(UnpackStatus::Invalid, kPackErrPastEnd, "the database file ends inside its header");
    r_.revision = GetI32(head + 4);
    if (r_.revision > kPackRevision)
      return Refuse(UnpackStatus::BadRevision, 0, "revision " + std::to_string(r_.revision));
    if (got < 12)
      return Refuse(UnpackStatus::Invalid, kPackErrPastEnd, "the database file ends inside its header");
    count_ = GetI32(head + 8);
    if (count_ < 0 || count_ > kPackMaxEntries)
      return Refuse(UnpackStatus::Invalid, kPackErrBadFormat,
                    "the database file lists " + std::to_string(count_) + " files; it can hold 0 to 10000");
    dir_.resize(4 * static_cast<size_t>(count_));
    if (count_ > 0 && PReadFull(f_.get(), dir_.data(), dir_.size(), 12, cmfPath_) != ssize_t(dir_.size()))
      return Refuse(UnpackStatus::Invalid, kPackErrPastEnd, "the database file ends inside its list of files");
    return true;
  }

  bool ReadNames() {
    entries_.resize(static_cast<size_t>(count_));
    std::int64_t at = 12 + 4 * std::int64_t(count_);
    // The names lie between the entries: read through the window, most of
    // them come from a piece already in hand, not from a read of 20 bytes each.
    window_ = PackWindow(f_.get(), cmfPath_);
    runEnd_ = WindowRuns(dir_, count_);
    for (std::int32_t i = 0; i < count_; ++i) {
      Entry& e = entries_[size_t(i)];
      e.blocks = GetI32(dir_.data() + 4 * i);
      if (e.blocks < 0)
        return Refuse(UnpackStatus::Invalid, kPackErrBadFormat,
                      "file " + std::to_string(i + 1) + " of the database file has a negative block count");
      const char* name =
          at + kPackNameBytes > size_ ? nullptr : window_.Bytes(at, kPackNameBytes, runEnd_[size_t(i)]);
      if (!name)
        return Refuse(UnpackStatus::Invalid, kPackErrPastEnd,
                      "the database file ends before file " + std::to_string(i + 1) + " of " +
                          std::to_string(count_));
      e.name = UnpackedName(std::string(name, kPackNameBytes));
      e.offset = at + kPackNameBytes;
      at = e.offset + std::int64_t(e.blocks) * kPackBlockBytes;
      if (at > size_)
        return Refuse(UnpackStatus::Invalid, kPackErrPastEnd,
                      "the database file ends inside " + Printable(e.name) + " (file " + std::to_string(i + 1) +
                          " of " + std::to_string(count_) + ")");
      const std::string why = EntryNameProblem(e.name, dataBaseName_);
      if (!why.empty())
        return Refuse(UnpackStatus::Invalid, kPackErrBadFileName,
                      "the database file holds a file named \"" + Printable(e.name) +
                          "\" that cannot be unpacked: " + why);
    }
    return true;
  }

  // --- stage
  bool Stage() {
    // The texts an earlier unpack kept are of files about to be written over.
    ForgetUnpackedTableTexts();
    // Every other spelling of an entry's name goes before it is written: a
    // folder that cannot be read would leave them beside it.
    std::vector<std::string> listed;
    if (const int err = pf::ListDir(workDir_, listed))
      return Refuse(UnpackStatus::WriteFailed, err,
                    "cannot list the work folder " + workDir_ + ": " + pf::ErrorText(err));
    for (const std::string& n : listed) present_[platform::UpperCase(n)].push_back(n);
    // Every entry is opened in the folder just listed, by its name alone:
    // the folder's path is not looked up again for each of hundreds of files.
    folder_.Reset(pf::OpenForReading(workDir_, O_DIRECTORY));
    if (!folder_.ok()) {
      const int err = LastError();
      return Refuse(UnpackStatus::WriteFailed, err,
                    "cannot list the work folder " + workDir_ + ": " + pf::ErrorText(err));
    }
    return true;
  }

  // --- write
  bool WriteEntries() {
    buf_ = std::make_unique_for_overwrite<char[]>(kCopyBuffer);
    for (size_t i = 0; i < entries_.size(); ++i)
      if (!WriteEntry(i)) return false;
    return true;
  }

  bool WriteEntry(size_t i) {
    const Entry& e = entries_[i];
    path_ = pf::JoinPath(workDir_, e.name);
    auto it = present_.find(e.name);
    if (it != present_.end()) {
      for (const std::string& old : it->second)
        if (old != e.name) pf::DeleteFile(pf::JoinPath(workDir_, old));
      present_.erase(it);
    }
    std::int64_t oldSize = 0;
    // Written over in place when a plain file of that name stands there;
    // never through a link out of the folder.
    Fd out(pf::OpenToWriteOver(folder_.get(), e.name, oldSize));
    if (!out.ok()) return WriteFailed(LastError());

    std::int64_t whole = 0;
    // A table's text is parsed by the load that follows: its bytes are kept
    // for it, which spares reading the file just written back.
    const bool tableText = IsTableText(e.name);
    std::unique_ptr<char[]> kept;
    const std::int64_t room = std::int64_t(e.blocks) * kPackBlockBytes;
    if (e.blocks > 0 && (room <= kWindowedEntry || tableText)) {
      if (!WriteFromMemory(i, out.get(), oldSize, tableText, kept, whole)) return false;
    } else if (!CopyOn(e, out.get(), whole)) {
      return false;
    }
    // A file written over in place loses what its former bytes ran past the
    // new ones (a file no longer than them has nothing to lose).
    if (oldSize > whole && pf::TruncateOpenFile(out.get(), whole, e.name) != 0) return WriteFailed(LastError());
    if (kept) {
      // As the file stands now that it holds them: the load takes the bytes
      // only from a file still so.
      struct stat written;
      if (::fstat(out.get(), &written) == 0) KeepUnpackedTableText(written, std::move(kept), size_t(whole));
    }
    if (out.Close() != 0) return WriteFailed(LastError());
    r_.names.push_back(e.name);
    return true;
  }

  bool WriteFailed(int n) {
    return Refuse(UnpackStatus::WriteFailed, n, "cannot write " + path_ + ": " + pf::ErrorText(n));
  }

  // A small entry (most are: marker files, tables) comes from the window
  // of the pack read ahead and goes out in one write: a copy by the
  // kernel and a read of its last block cost more than its bytes. A
  // table's text of any size is read whole and written from memory, and
  // kept for the load. whole gets the file's length.
  bool WriteFromMemory(size_t i, int out, std::int64_t oldSize, bool tableText, std::unique_ptr<char[]>& kept,
                       std::int64_t& whole) {
    const Entry& e = entries_[i];
    const std::int64_t room = std::int64_t(e.blocks) * kPackBlockBytes;
    whole = std::int64_t(e.blocks - 1) * kPackBlockBytes;
    const char* bytes = nullptr;
    if (room <= kWindowedEntry) {
      bytes = window_.Bytes(e.offset, size_t(room), runEnd_[i]);
      if (!bytes) return ReadFailed(window_.Error() ? window_.Error() : int(kPackErrPastEnd));
    } else {
      kept = std::make_unique_for_overwrite<char[]>(size_t(room));
      const ssize_t n = PReadFull(f_.get(), kept.get(), size_t(room), off_t(e.offset), cmfPath_);
      if (n != ssize_t(room)) return ReadFailed(n < 0 ? LastError() : int(kPackErrPastEnd));
      bytes = kept.get();
    }
    // The file's length is not recorded: it ends at the last byte of its
    // last block that is not zero.
    size_t keep = kPackBlockBytes;
    const char* last = bytes + whole;
    while (keep > 0 && last[keep - 1] == 0) --keep;
    whole += std::int64_t(keep);
    // A database opened again finds most of its small files in the work
    // folder as its pack holds them: a read and a comparison cost much
    // less than a write of the same bytes, which the file system must
    // then keep and write out again. What the file holds afterwards is
    // the entry's bytes either way.
    const bool same = whole > 0 && oldSize == whole && size_t(whole) <= kCopyBuffer &&
                      PReadFull(out, buf_.get(), size_t(whole), 0, path_) == ssize_t(whole) &&
                      std::memcmp(buf_.get(), bytes, size_t(whole)) == 0;
    if (!same && whole > 0 && !WriteAll(out, bytes, size_t(whole))) return WriteFailed(LastError());
    if (tableText && !kept) {
      kept = std::make_unique_for_overwrite<char[]>(size_t(whole));
      std::memcpy(kept.get(), bytes, size_t(whole));
    }
    return true;
  }

  // A large entry: its whole blocks copied on by the kernel where it can
  // (platform::files::CopyOnto), so the bytes need not pass through this
  // program, then its last block read to find where the file ends. whole
  // gets the file's length.
  bool CopyOn(const Entry& e, int out, std::int64_t& whole) {
    whole = e.blocks > 0 ? std::int64_t(e.blocks - 1) * kPackBlockBytes : 0;
    std::int64_t copied = 0;
    bool readFailed = false;
    if (const int err = pf::CopyOnto(f_.get(), e.offset, whole, out, copied, readFailed, cmfPath_))
      return readFailed ? ReadFailed(err) : WriteFailed(err);
    if (copied != whole) return ReadFailed(kPackErrPastEnd);
    if (e.blocks > 0) {
      // The file's length is not recorded: it ends at the last byte of its
      // last block that is not zero.
      ssize_t n = PReadFull(f_.get(), buf_.get(), kPackBlockBytes, off_t(e.offset + whole), cmfPath_);
      if (n != kPackBlockBytes) return ReadFailed(n < 0 ? LastError() : int(kPackErrPastEnd));
      size_t keep = kPackBlockBytes;
      while (keep > 0 && buf_[keep - 1] == 0) --keep;
      if (keep > 0 && !WriteAll(out, buf_.get(), keep)) return WriteFailed(LastError());
      whole += std::int64_t(keep);
    }
    return true;
  }

  // --- report
  // What the listing showed that no entry took (each entry dropped its own
  // name and every other spelling of it as it was written).
  void Report() {
    for (auto& [upper, spellings] : present_)
      for (std::string& n : spellings) r_.others.push_back(std::move(n));
  }

  const std::string& cmfPath_;
  const std::string& workDir_;
  const std::string& dataBaseName_;
  const bool write_;
  UnpackResult r_;

  Fd f_;
  std::int64_t size_ = 0;
  std::int32_t count_ = 0;
  std::vector<char> dir_;
  std::vector<Entry> entries_;
  PackWindow window_{-1, std::string()};
  std::vector<std::int64_t> runEnd_;

  std::unordered_map<std::string, std::vector<std::string>> present_;
  Fd folder_;
  std::unique_ptr<char[]> buf_;
  std::string path_;  // of the entry being written
};

UnpackResult Unpack(const std::string& cmfPath, const std::string& workDir, const std::string& dataBaseName,
                    bool write) {
  return Unpacking(cmfPath, workDir, dataBaseName, write).Run();
}
}  // namespace

UnpackResult UnpackFile(const std::string& cmfPath, const std::string& workDir,
                        const std::string& dataBaseName) {
  return Unpack(cmfPath, workDir, dataBaseName, true);
}

UnpackResult CheckPackFile(const std::string& cmfPath, const std::string& dataBaseName) {
  UnpackResult r = Unpack(cmfPath, std::string(), dataBaseName, false);
  if (!r.ok()) return r;
  // A pack without one of the table texts unpacks, but the load of the
  // database then ends the program at every start.
  for (const char* t : kTableNames) {
    const std::string table = std::string(t) + ".txt";
    if (std::none_of(r.names.begin(), r.names.end(), [&](const std::string& n) { return SameName(n, table); })) {
      r.status = UnpackStatus::Invalid;
      r.error = kPackErrBadFormat;
      r.reason = "the database file holds no " + table + ": the program cannot open a database without it";
      r.names.clear();
      return r;
    }
  }
  return r;
}

std::string LoadErrorText(int error, const std::string& reason, const std::string& source,
                          const std::string& step) {
  return platform::CrLines({"!!!!!  ERROR LOADDATABASE !!!!!", "", "Error code: " + std::to_string(error),
                            "Error reason: " + reason, "Error Source: " + source, "Error step: " + step,
                            "Contact PLOTWARD support"});
}

std::vector<std::string> UnpackDataBase(const std::string& path, const std::string& loadStep,
                                        std::vector<std::string>* others) {
  StartUpState& startUp = StartUpValues();
  DatabaseFileState& dbFile = DatabaseFile();
  dbFile.DbRevision = 0;
  UnpackResult r = UnpackFile(path, startUp.WorkDir, GetFileBaseName(path));
  // The unpack wrote the marker files over those in place.
  ForgetKeptMarkerFiles();
  // And the table files: a save must not copy rows from a file it did not write.
  ForgetTableFileMaps();
  dbFile.DbRevision = r.revision;
  switch (r.status) {
    case UnpackStatus::Ok:
      if (others) *others = std::move(r.others);
      return std::move(r.names);
    case UnpackStatus::NotPack:
      platform::MsgBox(platform::CrLines({"!!! DATABASE NOT CEMETERY FILE FORMAT !!!", "Program will terminate"}));
      platform::EndProgram(1, "database file not a pack");
    case UnpackStatus::BadRevision:
      platform::MsgBox(platform::CrLines({"!!! UNSUPPORTED DATABASE REVISION LEVEL !!!", "",
                                          "Input  file revison level: " + std::to_string(r.revision),
                                          "Output file revison level: " + std::to_string(kPackRevision),
                                          "Program will terminate"}));
      platform::EndProgram(1, "unsupported database revision");
    default:
      platform::MsgBox(LoadErrorText(r.error, r.reason, "Plotward", loadStep));
      platform::EndProgram(1, "database load failed");
  }
}

namespace {

// Names the pack could not carry, each said once per run.
void ReportNotPacked(const PackResult& r, const std::string& base) {
  DatabaseFileState& dbFile = DatabaseFile();
  std::vector<std::string> fresh;
  for (const std::string& n : r.notPacked) {
    const std::string key = "|" + n + "|";
    if (dbFile.PackNamesWarned.find(key) != std::string::npos) continue;
    dbFile.PackNamesWarned += key;
    fresh.push_back(n + "  (" + NotPackedWhy(n, base) + ")");
  }
  if (fresh.empty()) return;
  std::vector<std::string> lines = {"!!! FILES LEFT OUT OF THE DATABASE FILE !!!", "",
                                    "The database file keeps file names of at most 20 characters",
                                    "that name a plain file; these files are not saved in it:", ""};
  lines.insert(lines.end(), fresh.begin(), fresh.end());
  lines.insert(lines.end(), {"", "Give the block or picture a shorter id to keep its file."});
  platform::MsgBox(platform::CrLines(lines), platform::MsgButtons::OK, "", 0,
                   platform::MsgIcon::Exclamation);
}

}  // namespace

void ShowPackFailure(const PackResult& r, const std::string& destination) {
  platform::MsgBox(
      platform::CrLines({"!!!!!  UNABLE TO BUILD DATABASE FILE !!!!!", "",
                         "Destination file: " + destination,
                         "Error code: " + std::to_string(r.error), "Error reason: " + r.reason, "",
                         "The database file was not changed; the changes",
                         "are still in the work folder " + StartUpValues().WorkDir}),
      platform::MsgButtons::OK, "", 0, platform::MsgIcon::Critical);
}

bool PackDataBase(const std::string& target, const std::vector<PackEntry>& entries,
                  bool copiedOnward) {
  StartUpState& startUp = StartUpValues();
  DatabaseFileState& dbFile = DatabaseFile();
  const std::string base = GetFileBaseName(target);
  // The work copy of another letter case is replaced in its own case.
  dbFile.WorkCopyPath = pf::Resolve(pf::JoinPath(startUp.WorkDir, base + ".cmf"));
  const bool flush =
      !copiedOnward || platform::UpperCase(target) == platform::UpperCase(dbFile.WorkCopyPath);
  const PackResult r = BuildPack(startUp.WorkDir, entries, dbFile.WorkCopyPath, base, flush);
  ReportNotPacked(r, base);
  if (!r.ok()) {
    ShowPackFailure(r, dbFile.WorkCopyPath);
    return false;
  }
  return true;
}

PackResult PackIntoDataBase(const std::string& target, const std::vector<PackEntry>& entries, bool keepSame) {
  const std::string base = GetFileBaseName(target);
  PackResult r = BuildPack(StartUpValues().WorkDir, entries, target, base, true, keepSame);
  ReportNotPacked(r, base);
  return r;
}

}  // namespace core
