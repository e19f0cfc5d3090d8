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

ssize_t PReadFull(int fd, char* p, size_t n, off_t at) {
  return ssize_t(pf::ReadFullAt(fd, p, n, std::int64_t(at)));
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
    target_.Reset(pf::OpenReplaceTarget(target));
    struct stat st;
    if (!target_.ok() || ::fstat(target_.get(), &st) != 0) return Stop();
    char head[12];
    if (PReadFull(target_.get(), head, sizeof head, 0) != ssize_t(sizeof head) || GetI32(head) != kPackMagic ||
        GetI32(head + 4) != kPackRevision)
      return Stop();
    const std::int32_t count = GetI32(head + 8);
    if (count < 0 || count > kPackMaxEntries) return Stop();
    std::vector<char> dir(4 * size_t(count));
    if (PReadFull(target_.get(), dir.data(), dir.size(), 12) != ssize_t(dir.size())) return Stop();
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
  // for reading (read from its start, its offset left alone).
  void Next(const std::string& name, int fd) {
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
      const ssize_t got = PReadFull(fd, mine_.data(), size_t(room), 0);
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
      const ssize_t got = PReadFull(fd, mine_.data(), mine_.size(), off_t(length));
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
    return !flush || ::fsync(target_.get()) == 0;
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
    const ssize_t got = PReadFull(target_.get(), window_.data(), want, off_t(at));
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
  Fd f(::open(pf::SystemPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!f.ok() || ::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode) || std::int64_t(st.st_size) != std::int64_t(bytes.size()))
    return false;
  std::string onDisk(bytes.size() + 1, '\0');
  const ssize_t got = PReadFull(f.get(), onDisk.data(), onDisk.size(), 0);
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
  if (n == "." || n.find("..") != std::string::npos) return "the name points to a folder";
  if (!pf::IsSafeName(n)) return "the name is not a plain file name";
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

PackResult BuildPack(const std::string& workDir, const std::vector<PackEntry>& entries,
                     const std::string& target, const std::string& dataBaseName, bool flush, bool keepSame) {
  PackResult r;
  r.logLines = {"File\tStatus", ""};
  const struct timespec began = BuildBegan();
  // The record this build makes, put in place of the last one when the
  // new pack is; any other end of the build drops the last one.
  LastBuild built;
  bool recorded = false;

  // A failure always carries a reason; "" means the build is complete.
  auto finish = [&](int error, const std::string& reason) {
    if (!recorded) LastBuildRecord() = LastBuild{};
    if (!reason.empty()) {
      if (error == 0) error = pf::kPathFileAccess;
      r.error = error;
      r.reason = reason;
      r.logLines.push_back("");
      r.logLines.push_back("Build of Pack file failed: " + reason);
    } else {
      r.logLines.push_back("");
      r.logLines.push_back("Build of Pack file complete");
    }
    std::string log;
    for (const std::string& line : r.logLines) log += line + "\r\n";
    // A work file of the build: replaced whole, not flushed; a log that
    // cannot be written does not fail the pack. One that holds these very
    // bytes already (a save after an edit logs what the last one did) is
    // left alone: making a file anew costs the file system more than
    // reading it.
    const std::string logPath = pf::Resolve(pf::JoinPath(workDir, kPackLogFile));
    if (!FileHolds(logPath, log)) (void)pf::AtomicReplace(logPath, log, /*flush=*/false);
    // Every road out of the build ends here: the result moves out whole.
    return std::move(r);
  };


  // First which files go in, as the directory at the head of the file needs
  // their number; a build that cannot be complete stops here, before any
  // byte is written.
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
  std::vector<Planned> plan;
  plan.reserve(entries.size());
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
  std::unordered_map<std::string, std::string> folded;
  std::vector<std::string> listed;
  if (const int err = pf::ListDir(workDir, listed, "*", true))
    return finish(err, "the work folder " + workDir + " could not be listed: " + pf::ErrorText(err));
  folded.reserve(listed.size());
  for (const std::string& n : listed) {
    // The entries are written straight behind the directory, in one pass,
    // so no PACKTMP.TMP is needed; one that an earlier build left still
    // goes (a folder of that name stays, as DeleteFile leaves folders).
    if (SameName(n, kPackTempFile) && pf::DeleteFile(pf::JoinPath(workDir, n)) == pf::kOk) continue;
    auto [it, added] = folded.try_emplace(platform::UpperCase(n), n);
    if (!added && n < it->second) it->second = n;
  }
  std::unordered_set<std::string> present;
  present.reserve(listed.size() + 16);
  if (const int err = SystemNames(workDir, present))
    return finish(err, "the work folder " + workDir + " could not be listed: " + pf::ErrorText(err));
  auto inWorkDir = [&](const std::string& name) {
    const std::string path = pf::JoinPath(workDir, name);
    const std::string system = pf::SystemPath(path);
    if (present.count(system.substr(system.rfind('/') + 1))) return path;
    auto it = folded.find(platform::UpperCase(name));
    if (it != folded.end()) return pf::JoinPath(workDir, it->second);
    return pf::Resolve(path);
  };
  // With keepSame every file is held against the target's pack as it is
  // opened here, so that each is opened once.
  PackComparison same;
  const bool comparing = keepSame && same.Start(target);
  // The pack the last build made, held open for its entries' bytes while it
  // is still that very file. (A build that compares reads every file anyway.)
  Fd previous;
  const LastBuild* last = nullptr;
  if (!comparing && !LastBuildRecord().files.empty() && LastBuildRecord().workDir == workDir) {
    const LastBuild& l = LastBuildRecord();
    previous.Reset(::open(pf::SystemPath(l.pack).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (previous.ok() && ::fstat(previous.get(), &st) == 0 && S_ISREG(st.st_mode) && FileState::Of(st) == l.identity)
      last = &l;
    else
      previous.Close();
  }
  built.workDir = workDir;
  built.files.reserve(entries.size());
  // The files are looked at by their names in the folder, held open: a
  // look by the whole path walks every folder above it again.
  Fd folder;
  if (last) folder.Reset(::open(pf::SystemPath(workDir).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const std::string inFolder = workDir + "/";
  auto describe = [&](const std::string& path, struct stat& st) {
    if (folder.ok() && path.size() > inFolder.size() && path.compare(0, inFolder.size(), inFolder) == 0 &&
        path.find('/', inFolder.size()) == std::string::npos)
      return ::fstatat(folder.get(), pf::SystemPath(path.substr(inFolder.size())).c_str(), &st, 0) == 0;
    return ::stat(pf::SystemPath(path).c_str(), &st) == 0;
  };
  int count = 0;
  // A quarter of the descriptors the process may have, at most 1024: the
  // rest of the files are opened again for their copy.
  size_t keepOpen = 0;
  if (struct rlimit lim; ::getrlimit(RLIMIT_NOFILE, &lim) == 0)
    keepOpen = size_t(std::min<rlim_t>(lim.rlim_cur / 4, 1024));
  auto failAt = [&](int error, const std::string& reason) {
    // The log lists the entries before the one that failed, as if packed.
    for (const Planned& p : plan) {
      if (p.kind == Kind::Pack) r.logLines.push_back(p.entry->name + "\tComplete");
      if (p.kind == Kind::Missing) r.logLines.push_back(p.entry->name + "\t*Missing*");
      if (p.kind == Kind::NotPacked) r.logLines.push_back(p.entry->name + "\t*Not packed: " + p.why + "*");
    }
    return finish(error, reason);
  };
  for (const PackEntry& e : entries) {
    const std::string why = NotPackedWhy(e.name, dataBaseName);
    if (!why.empty()) {
      if (e.required) return failAt(kPackErrBadFileName, e.name + " cannot be packed: " + why);
      plan.push_back({&e, Kind::NotPacked, {}, why, {}, nullptr});
      continue;
    }
    // A file fetched from elsewhere that is there but cannot be fetched fails
    // the build: the work folder's copy may be older or missing.
    if (const int n = e.fetchFrom.empty() ? 0 : pf::CopyFile(e.fetchFrom, pf::Resolve(pf::JoinPath(workDir, e.name)));
        n && pf::IsFile(e.fetchFrom))
      return failAt(n, "cannot copy " + e.fetchFrom + ": " + pf::ErrorText(n));
    std::string source = e.fetchFrom.empty() ? inWorkDir(e.name) : pf::Resolve(pf::JoinPath(workDir, e.name));
    if (last) {
      const auto was = last->files.find(e.name);
      struct stat st;
      if (was != last->files.end() && was->second.source == source &&
          describe(source, st) && S_ISREG(st.st_mode) &&
          FileState::Of(st) == was->second.identity) {
        if (count >= kPackMaxEntries) return failAt(kPackErrBadFormat, "a database file holds at most 10000 files");
        ++count;
        plan.push_back({&e, Kind::Pack, std::move(source), {}, {}, &was->second});
        continue;
      }
    }
    Fd in(::open(pf::SystemPath(source).c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.ok()) {
      int err = errno;
      if (err == ENOENT && !e.required) {
        plan.push_back({&e, Kind::Missing, {}, {}, {}, nullptr});
        continue;
      }
      int n = pf::ErrorFromErrno(err);
      return failAt(n, "cannot open " + source + ": " + pf::ErrorText(n));
    }
    if (count >= kPackMaxEntries) return failAt(kPackErrBadFormat, "a database file holds at most 10000 files");
    ++count;
    if (comparing) same.Next(e.name, in.get());
    plan.push_back({&e, Kind::Pack, std::move(source), {}, {}, nullptr});
    if (size_t(count) <= keepOpen) plan.back().open = std::make_unique<Fd>(in.Release());
  }

  // The log's line of an entry that is not packed.
  auto notePassedOver = [&](const Planned& p) {
    const PackEntry& e = *p.entry;
    if (p.kind == Kind::Missing) {
      r.logLines.push_back(e.name + "\t*Missing*");
      r.missing.push_back(e.name);
    } else {
      r.logLines.push_back(e.name + "\t*Not packed: " + p.why + "*");
      r.notPacked.push_back(e.name);
    }
  };

  if (comparing && same.Holds(flush)) {
    size_t k = 0;
    for (const Planned& p : plan) {
      if (p.kind != Kind::Pack) {
        notePassedOver(p);
        continue;
      }
      r.blockCounts.push_back(same.Blocks()[k++]);
      ++r.entryCount;
      r.logLines.push_back(p.entry->name + "\tComplete");
    }
    return finish(0, "");
  }

  pf::ReplacingFile out;
  auto writeFailed = [&](int n) {
    r.targetFailed = true;
    return finish(n, "cannot write " + target + ": " + pf::ErrorText(n));
  };
  if (int n = out.Open(target, flush)) return writeFailed(n);
  // The block counts are known once each file is copied; the directory is
  // written over these zero bytes at the end.
  std::vector<char> head(size_t(12 + 4 * count), '\0');
  PutI32(head.data(), kPackMagic);
  PutI32(head.data() + 4, kPackRevision);
  PutI32(head.data() + 8, count);
  if (int n = out.Write(head.data(), head.size())) return writeFailed(n);

  const char zeros[kPackBlockBytes] = {};
  std::int64_t entriesSize = 0;
  // The pack goes to the disk while it is built, a few MB at a time.
  constexpr std::int64_t kFlushPiece = std::int64_t(4) << 20;
  std::int64_t unsent = 0;
  // Names, fills and small files are gathered and written a large piece at
  // a time: most of a pack's files are a few KB, and a write for each name,
  // file and fill cost more than their bytes. A file that runs past a
  // small one's size is copied on by the kernel.
  constexpr size_t kBatch = size_t(1) << 20;
  constexpr size_t kSmallFile = 64 * 1024;
  // Left unfilled: a build that copies most entries from the last pack
  // touches little of it.
  const std::unique_ptr<char[]> buffer(new char[kBatch]);
  char* const batchBytes = buffer.get();
  size_t batched = 0;
  auto sendBatch = [&] {
    const size_t n = batched;
    batched = 0;
    return n ? out.Write(batchBytes, n) : 0;
  };
  // Entries copied from the previous pack go in runs of those that lie one
  // after another there, each run after the batch before it.
  std::int64_t runFrom = 0, runBytes = 0;
  bool runReadFailed = false;
  auto sendRun = [&] {
    if (runBytes == 0) return sendBatch();
    if (int n = sendBatch()) return n;
    const std::int64_t bytes = runBytes;
    runBytes = 0;
    return out.CopyRange(previous.get(), runFrom, bytes, runReadFailed);
  };
  auto runFailed = [&](int n) {
    if (!runReadFailed) return writeFailed(n);
    return finish(n, "cannot read " + LastBuildRecord().pack + ": " + pf::ErrorText(n));
  };
  for (Planned& p : plan) {
    const PackEntry& e = *p.entry;
    if (p.kind != Kind::Pack) {
      notePassedOver(p);
      continue;
    }
    const std::int64_t entryAt = std::int64_t(head.size()) + entriesSize;
    if (p.copied) {
      const BuiltFile& was = *p.copied;
      if (runBytes > 0 && runFrom + runBytes == was.at) {
        runBytes += was.Bytes();
      } else {
        if (int n = sendRun()) return runFailed(n);
        runFrom = was.at;
        runBytes = was.Bytes();
      }
      entriesSize += was.Bytes();
      unsent += was.Bytes();
      if (unsent >= kFlushPiece) {
        if (int n = sendRun()) return runFailed(n);
        out.StartFlush();
        unsent = 0;
      }
      built.files[e.name] = {was.source, was.identity, entryAt, was.blocks};
      r.blockCounts.push_back(was.blocks);
      ++r.entryCount;
      ++r.entriesCopied;
      r.logLines.push_back(e.name + "\tComplete");
      continue;
    }
    if (int n = sendRun()) return runFailed(n);
    Fd in(p.open ? p.open->Release() : ::open(pf::SystemPath(p.source).c_str(), O_RDONLY | O_CLOEXEC));
    p.open.reset();
    if (!in.ok()) {
      int n = LastError();
      return finish(n, "cannot open " + p.source + ": " + pf::ErrorText(n));
    }
    // Described before it is read: a change after this moves its times.
    struct stat described;
    const bool recordable =
        ::fstat(in.get(), &described) == 0 && S_ISREG(described.st_mode) && KeepableTimes(described, began);
    if (kBatch - batched < kPackNameBytes + kSmallFile + kPackBlockBytes)
      if (int n = sendBatch()) return writeFailed(n);
    std::memset(batchBytes + batched, ' ', kPackNameBytes);
    std::memcpy(batchBytes + batched, e.name.data(), e.name.size());
    batched += kPackNameBytes;

    // Up to a small file's size into the batch; a read that gives nothing
    // ends the file.
    std::int64_t length = 0;
    bool atEnd = false;
    while (length < std::int64_t(kSmallFile)) {
      const ssize_t got = ::read(in.get(), batchBytes + batched, kSmallFile - size_t(length));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        int n = LastError();
        return finish(n, "cannot read " + p.source + ": " + pf::ErrorText(n));
      }
      if (got == 0) {
        atEnd = true;
        break;
      }
      batched += size_t(got);
      length += got;
    }
    if (!atEnd) {
      // A large file: the rest copied from where the reads stopped.
      if (int n = sendBatch()) return writeFailed(n);
      std::int64_t rest = 0;
      bool readFailed = false;
      if (int n = out.CopyFrom(in.get(), rest, readFailed)) {
        if (readFailed) return finish(n, "cannot read " + p.source + ": " + pf::ErrorText(n));
        return writeFailed(n);
      }
      length += rest;
    }
    // The last block is always written, partly or wholly of zero bytes.
    const int fill = kPackBlockBytes - int(length % kPackBlockBytes);
    std::memcpy(batchBytes + batched, zeros, size_t(fill));
    batched += size_t(fill);
    const std::int64_t blocks = length / kPackBlockBytes + 1;
    if (blocks > INT32_MAX) return finish(kPackErrBadFormat, e.name + " is too large for a database file");
    entriesSize += kPackNameBytes + blocks * kPackBlockBytes;
    unsent += kPackNameBytes + blocks * kPackBlockBytes;
    if (unsent >= kFlushPiece) {
      if (int n = sendBatch()) return writeFailed(n);
      out.StartFlush();
      unsent = 0;
    }
    r.blockCounts.push_back(std::int32_t(blocks));
    ++r.entryCount;
    r.logLines.push_back(e.name + "\tComplete");
    if (recordable && length == std::int64_t(described.st_size))
      built.files[e.name] = {p.source, FileState::Of(described), entryAt, std::int32_t(blocks)};
  }

  // The entries are closed off like one more file by the block rule: 1 to
  // 128 zero bytes.
  const int padding = kPackBlockBytes - int(entriesSize % kPackBlockBytes);
  if (int n = sendRun()) return runFailed(n);
  if (int n = out.Write(zeros, size_t(padding))) return writeFailed(n);
  for (int i = 0; i < count; ++i) PutI32(head.data() + 12 + 4 * i, r.blockCounts[size_t(i)]);
  if (count > 0)
    if (int n = out.WriteAt(12, head.data() + 12, size_t(4 * count))) return writeFailed(n);
  // The new pack as put in place is described through a descriptor of its
  // own: the name may be another file by the time it is looked at.
  Fd placed(::dup(out.Descriptor()));
  // Let go of the last pack before the rename replaces it: its pages and
  // blocks are then freed as the replacement frees them (a large file's in
  // the background), not when this build closes it.
  previous.Close();
  if (int n = out.Commit()) return writeFailed(n);
  struct stat st;
  if (placed.ok() && ::fstat(placed.get(), &st) == 0 && S_ISREG(st.st_mode) && !built.files.empty()) {
    built.pack = out.Target();
    built.identity = FileState::Of(st);
    LastBuildRecord() = std::move(built);
    recorded = true;
  }
  return finish(0, "");
}

int ReplaceByCopy(const std::string& source, const std::string& target, std::string* reason,
                  const std::function<void()>& between) {
  auto fail = [&](int n, const std::string& what) {
    if (reason) *reason = what + ": " + pf::ErrorText(n);
    return n;
  };
  Fd in(::open(pf::SystemPath(source).c_str(), O_RDONLY | O_CLOEXEC));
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
  Fd f(::open(pf::SystemPath(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!f.ok() || ::fsync(f.get()) != 0) return LastError();
  return 0;
}

namespace {
// The file an entry is unpacked into. A plain file of that name is written
// over in place: removing it and making it anew costs the file system much
// more than its bytes do when a database of hundreds of files is opened
// again. Anything else of that name (a link, a file linked from elsewhere
// too, a folder, a pipe) is removed and the file made anew, with O_EXCL, so
// the unpack never writes through a link out of the folder. oldSize gets
// the bytes the file holds as opened (0 for a new one).
int OpenUnpacked(int dir, const std::string& native, std::int64_t& oldSize) {
  oldSize = 0;
  // Opened without following a link and without waiting on a pipe; what
  // it opens is written to only when it is a plain file linked from
  // nowhere else (a look before the open would cost as much again for
  // every file of a database of hundreds). Opened for reading too: a small
  // file that already holds the entry's bytes is left as it is.
  const int fd = ::openat(dir, native.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    struct stat now;
    if (::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_nlink == 1) {
      oldSize = std::int64_t(now.st_size);
      return fd;
    }
    ::close(fd);
  } else if (errno == ENOENT) {
    return ::openat(dir, native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  if (::unlinkat(dir, native.c_str(), 0) != 0 && errno != ENOENT) return -1;
  return ::openat(dir, native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// The entries lie one after another, so the unpack reads the pack a large
// piece at a time and takes each small entry's bytes from the piece in hand.
constexpr size_t kUnpackWindow = 1024 * 1024;
// Larger entries (pictures, a big table) are read on their own.
constexpr std::int64_t kWindowedEntry = 64 * 1024;
class PackWindow {
 public:
  explicit PackWindow(int fd) : fd_(fd) {}
  // The pack's bytes from at, n of them (n at most kUnpackWindow), or
  // nullptr when the file has fewer or a read failed (Error() tells which).
  // A read takes the bytes up to until as well (at most kUnpackWindow in
  // all): the caller knows how far the small entries run from there, and
  // the large ones past them are read on their own.
  const char* Bytes(std::int64_t at, size_t n, std::int64_t until) {
    if (at >= at_ && at + std::int64_t(n) <= at_ + length_) return bytes_.get() + (at - at_);
    if (!bytes_) bytes_ = std::make_unique_for_overwrite<char[]>(kUnpackWindow);
    const size_t want = std::max(n, size_t(std::clamp<std::int64_t>(until - at, 0, std::int64_t(kUnpackWindow))));
    const ssize_t got = PReadFull(fd_, bytes_.get(), want, off_t(at));
    at_ = at;
    length_ = std::max<ssize_t>(got, 0);
    error_ = got < 0 ? LastError() : 0;
    return got >= 0 && size_t(got) >= n ? bytes_.get() : nullptr;
  }
  int Error() const { return error_; }

 private:
  int fd_;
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

UnpackResult Unpack(const std::string& cmfPath, const std::string& workDir, const std::string& dataBaseName,
                    bool write) {
  UnpackResult r;
  auto refuse = [&](UnpackStatus s, int error, const std::string& reason) {
    if (write) ForgetUnpackedTableTexts();
    r.status = s;
    r.error = error;
    r.reason = reason;
    r.names.clear();
    r.others.clear();
    return r;
  };

  Fd f(::open(pf::SystemPath(cmfPath).c_str(), O_RDONLY | O_CLOEXEC));
  if (!f.ok()) {
    int n = LastError();
    return refuse(UnpackStatus::CannotOpen, n, pf::ErrorText(n));
  }
  struct stat st;
  if (::fstat(f.get(), &st) != 0) {
    int n = LastError();
    return refuse(UnpackStatus::CannotOpen, n, pf::ErrorText(n));
  }
  const std::int64_t size = st.st_size;

  // --- every check first: nothing is written until the whole file is known good
  char head[12];
  ssize_t got = PReadFull(f.get(), head, sizeof head, 0);
  if (got < 0) {
    int n = LastError();
    return refuse(UnpackStatus::Invalid, n, pf::ErrorText(n));
  }
  if (got < 4 || GetI32(head) != kPackMagic) return refuse(UnpackStatus::NotPack, 0, "not a database file");
  if (got < 8)
    return refuse(UnpackStatus::Invalid, kPackErrPastEnd, "the database file ends inside its header");
  r.revision = GetI32(head + 4);
  if (r.revision > kPackRevision)
    return refuse(UnpackStatus::BadRevision, 0, "revision " + std::to_string(r.revision));
  if (got < 12)
    return refuse(UnpackStatus::Invalid, kPackErrPastEnd, "the database file ends inside its header");
  const std::int32_t count = GetI32(head + 8);
  if (count < 0 || count > kPackMaxEntries)
    return refuse(UnpackStatus::Invalid, kPackErrBadFormat,
                  "the database file lists " + std::to_string(count) + " files; it can hold 0 to 10000");

  std::vector<char> dir(4 * static_cast<size_t>(count));
  if (count > 0 && PReadFull(f.get(), dir.data(), dir.size(), 12) != ssize_t(dir.size()))
    return refuse(UnpackStatus::Invalid, kPackErrPastEnd, "the database file ends inside its list of files");

  struct Entry {
    std::string name;
    std::int64_t offset;  // of its first block
    std::int32_t blocks;
  };
  std::vector<Entry> entries(static_cast<size_t>(count));
  std::int64_t at = 12 + 4 * std::int64_t(count);
  // The names lie between the entries: read through the window, most of
  // them come from a piece already in hand, not from a read of 20 bytes each.
  PackWindow window(f.get());
  const std::vector<std::int64_t> runEnd = WindowRuns(dir, count);
  for (std::int32_t i = 0; i < count; ++i) {
    Entry& e = entries[size_t(i)];
    e.blocks = GetI32(dir.data() + 4 * i);
    if (e.blocks < 0)
      return refuse(UnpackStatus::Invalid, kPackErrBadFormat,
                    "file " + std::to_string(i + 1) + " of the database file has a negative block count");
    const char* name = at + kPackNameBytes > size ? nullptr : window.Bytes(at, kPackNameBytes, runEnd[size_t(i)]);
    if (!name)
      return refuse(UnpackStatus::Invalid, kPackErrPastEnd,
                    "the database file ends before file " + std::to_string(i + 1) + " of " + std::to_string(count));
    e.name = UnpackedName(std::string(name, kPackNameBytes));
    e.offset = at + kPackNameBytes;
    at = e.offset + std::int64_t(e.blocks) * kPackBlockBytes;
    if (at > size)
      return refuse(UnpackStatus::Invalid, kPackErrPastEnd,
                    "the database file ends inside " + Printable(e.name) + " (file " + std::to_string(i + 1) +
                        " of " + std::to_string(count) + ")");
    const std::string why = EntryNameProblem(e.name, dataBaseName);
    if (!why.empty())
      return refuse(UnpackStatus::Invalid, kPackErrBadFileName,
                    "the database file holds a file named \"" + Printable(e.name) + "\" that cannot be unpacked: " +
                        why);
  }

  if (!write) {
    for (const Entry& e : entries) r.names.push_back(e.name);
    return r;
  }

  // --- the entries, each replacing the work folder's file of that name in any case
  // The texts an earlier unpack kept are of files about to be written over.
  ForgetUnpackedTableTexts();
  // Every other spelling of an entry's name goes before it is written: a
  // folder that cannot be read would leave them beside it.
  std::unordered_map<std::string, std::vector<std::string>> present;
  std::vector<std::string> listed;
  if (const int err = pf::ListDir(workDir, listed))
    return refuse(UnpackStatus::WriteFailed, err,
                  "cannot list the work folder " + workDir + ": " + pf::ErrorText(err));
  for (const std::string& n : listed) present[platform::UpperCase(n)].push_back(n);
  // Every entry is opened in the folder just listed, by its name alone:
  // the folder's path is not looked up again for each of hundreds of files.
  Fd folder(::open(pf::SystemPath(workDir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.ok()) {
    const int err = LastError();
    return refuse(UnpackStatus::WriteFailed, err, "cannot list the work folder " + workDir + ": " + pf::ErrorText(err));
  }

  const std::unique_ptr<char[]> buf = std::make_unique_for_overwrite<char[]>(kCopyBuffer);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const std::string path = pf::JoinPath(workDir, e.name);
    const std::string native = pf::SystemPath(e.name);
    auto writeFailed = [&](int n) {
      return refuse(UnpackStatus::WriteFailed, n, "cannot write " + path + ": " + pf::ErrorText(n));
    };
    auto it = present.find(e.name);
    if (it != present.end()) {
      for (const std::string& old : it->second)
        if (old != e.name) pf::DeleteFile(pf::JoinPath(workDir, old));
      present.erase(it);
    }
    std::int64_t oldSize = 0;
    Fd out(OpenUnpacked(folder.get(), native, oldSize));
    if (!out.ok()) return writeFailed(LastError());

    std::int64_t whole = e.blocks > 0 ? std::int64_t(e.blocks - 1) * kPackBlockBytes : 0;
    const std::int64_t room = std::int64_t(e.blocks) * kPackBlockBytes;
    // A table's text is parsed by the load that follows: its bytes are kept
    // for it, which spares reading the file just written back.
    const bool tableText = IsTableText(e.name);
    std::unique_ptr<char[]> kept;
    if (e.blocks > 0 && (room <= kWindowedEntry || tableText)) {
      // A small entry (most are: marker files, tables) comes from the window
      // of the pack read ahead and goes out in one write: a copy by the
      // kernel and a read of its last block cost more than its bytes. A
      // table's text of any size is read whole and written from memory.
      const char* bytes = nullptr;
      if (room <= kWindowedEntry) {
        bytes = window.Bytes(e.offset, size_t(room), runEnd[i]);
        if (!bytes) {
          int err = window.Error() ? window.Error() : int(kPackErrPastEnd);
          return refuse(UnpackStatus::Invalid, err, "cannot read " + cmfPath + ": " + pf::ErrorText(err));
        }
      } else {
        kept = std::make_unique_for_overwrite<char[]>(size_t(room));
        const ssize_t n = PReadFull(f.get(), kept.get(), size_t(room), off_t(e.offset));
        if (n != ssize_t(room)) {
          int err = n < 0 ? LastError() : int(kPackErrPastEnd);
          return refuse(UnpackStatus::Invalid, err, "cannot read " + cmfPath + ": " + pf::ErrorText(err));
        }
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
                        PReadFull(out.get(), buf.get(), size_t(whole), 0) == ssize_t(whole) &&
                        std::memcmp(buf.get(), bytes, size_t(whole)) == 0;
      if (!same && whole > 0 && !WriteAll(out.get(), bytes, size_t(whole))) return writeFailed(LastError());
      if (tableText && !kept) {
        kept = std::make_unique_for_overwrite<char[]>(size_t(whole));
        std::memcpy(kept.get(), bytes, size_t(whole));
      }
    } else {
      // The kernel copies the whole blocks itself where it can, so the bytes
      // need not pass through this program; where it cannot (another file
      // system, a failure), the rest goes through the buffer, which also
      // tells a failed read from a failed write.
      std::int64_t done = 0;
      while (done < whole) {
        loff_t from = loff_t(e.offset + done);
        const ssize_t n = ::copy_file_range(f.get(), &from, out.get(), nullptr, size_t(whole - done), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
      }
      while (done < whole) {
        size_t want = size_t(std::min<std::int64_t>(std::int64_t(kCopyBuffer), whole - done));
        ssize_t n = PReadFull(f.get(), buf.get(), want, off_t(e.offset + done));
        if (n != ssize_t(want)) {
          int err = n < 0 ? LastError() : int(kPackErrPastEnd);
          return refuse(UnpackStatus::Invalid, err, "cannot read " + cmfPath + ": " + pf::ErrorText(err));
        }
        if (!WriteAll(out.get(), buf.get(), want)) return writeFailed(LastError());
        done += std::int64_t(want);
      }
      if (e.blocks > 0) {
        // The file's length is not recorded: it ends at the last byte of its
        // last block that is not zero.
        ssize_t n = PReadFull(f.get(), buf.get(), kPackBlockBytes, off_t(e.offset + whole));
        if (n != kPackBlockBytes) {
          int err = n < 0 ? LastError() : int(kPackErrPastEnd);
          return refuse(UnpackStatus::Invalid, err, "cannot read " + cmfPath + ": " + pf::ErrorText(err));
        }
        size_t keep = kPackBlockBytes;
        while (keep > 0 && buf[keep - 1] == 0) --keep;
        if (keep > 0 && !WriteAll(out.get(), buf.get(), keep)) return writeFailed(LastError());
        whole += std::int64_t(keep);
      }
    }
    // A file written over in place loses what its former bytes ran past the
    // new ones (a file no longer than them has nothing to lose).
    if (oldSize > whole && ::ftruncate(out.get(), off_t(whole)) != 0) return writeFailed(LastError());
    if (kept) {
      // As the file stands now that it holds them: the load takes the bytes
      // only from a file still so.
      struct stat written;
      if (::fstat(out.get(), &written) == 0) KeepUnpackedTableText(written, std::move(kept), size_t(whole));
    }
    if (out.Close() != 0) return writeFailed(LastError());
    r.names.push_back(e.name);
  }
  // What the listing showed that no entry took (each entry dropped its own
  // name and every other spelling of it above).
  for (auto& [upper, spellings] : present)
    for (std::string& n : spellings) r.others.push_back(std::move(n));
  return r;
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
