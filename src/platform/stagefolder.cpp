#include "platform/stagefolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/power_cut_seam.h"
#include "platform/recordfile.h"
#include "platform/text.h"

namespace platform::files {

const char kFolderRecord[] = ".plotward-folder";

namespace {

constexpr size_t kStageSuffix = kOwnStageLetters;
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

// --- the records that prove a folder the program's -------------------------
//
// A folder's own record (kFolderRecord inside it) names the folder, holds
// a random token, and the folder's identity: its device and inode with its
// birth time, which a copy of the folder, or a folder made later that is
// given the same inode number, cannot have. Where a record folder is set
// (files.h: RecordFolderPath, in the program's data folder, which a restart
// keeps), the token is also the name of the owner's record there
// (kFolderOwners), written before the folder is made or named and
// repeating the folder's name and identity: a record copied in from
// elsewhere, or one that only names itself, has no owner. A stage told
// what it is to copy (RecordStageCopies) lists those names before the
// copying starts; once the program has put its files into a stage
// (FlushFolder), and when it sets a folder aside, the record also lists
// what the folder holds, each file by its identity and birth: a folder is
// removed only while it holds nothing but those (or, for a stage still
// being filled, files of the names it was copying made in it since; where
// it was told no names, as a stage of an earlier version was, files made
// in it since).
//
// Both are platform::records records. A folder's own, kind "folder",
// version 2: "name <name>", "token <token>", "folder <identity>", then
// "copies" and a "copy <name>" line per name it is to copy, then "listed"
// and a "held <name>TAB<identity>" line per file it holds (names encoded).
// An owner's, kind "folder-owner", version 1: "parent <identity>",
// "name <name>", and once the folder is made "folder <identity>". A
// record is written whole at a new name, or written whole beside itself
// and renamed over (kRecordRewrite inside a folder, ".new" after an
// owner's token): a kill leaves it as it was, or cut short before what it
// stands for was made. The shapes an earlier version wrote (a head line
// and lines appended as they came) are still read.
constexpr const char* kFolderOwners = ".plotward-folders";
constexpr const char* kOldRecordHead = "Plotward folder\n";
constexpr const char* kOldOwnerHead = "Plotward folder owner\n";
constexpr std::string_view kRecordKind = "folder";
constexpr int kRecordVersion = 2;
constexpr std::string_view kOwnerKind = "folder-owner";
constexpr int kOwnerVersion = 1;
constexpr const char* kRecordRewrite = ".plotward-folder.new";
constexpr const char* kOwnerRewrite = ".new";
constexpr std::int64_t kMadeWithinNs = 2'000'000'000;
constexpr std::int64_t kClockSlackNs = 10'000'000;

// Whether a name in a folder is one of its record's files.
bool IsRecordFile(const std::string& n) { return n == kFolderRecord || n == kRecordRewrite; }

std::int64_t Ns(const struct statx_timestamp& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool StatxAt(const std::string& sysPath, struct statx& sx) {
  if (::statx(AT_FDCWD, sysPath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  AsFakedFileSystem(sx);
  return true;
}

// An entry's identity and birth as the records write it (the birth "-"
// where the file system keeps none: there the owner's token is the proof).
std::string IdentityText(const struct statx& sx) {
  char buf[96];
  if (sx.stx_mask & STATX_BTIME)
    std::snprintf(buf, sizeof buf, "%x:%x-%llx %lld", sx.stx_dev_major, sx.stx_dev_minor,
                  static_cast<unsigned long long>(sx.stx_ino), static_cast<long long>(Ns(sx.stx_btime)));
  else
    std::snprintf(buf, sizeof buf, "%x:%x-%llx -", sx.stx_dev_major, sx.stx_dev_minor,
                  static_cast<unsigned long long>(sx.stx_ino));
  return buf;
}

std::string RecordedIdentity(const std::string& sysPath) {
  struct statx sx;
  return StatxAt(sysPath, sx) ? IdentityText(sx) : std::string();
}

// The parent's identity, by which an owner's record knows where its
// folder was to be made.
std::string ParentIdentity(const std::string& sysParent) {
  struct stat st;
  if (::stat(sysParent.empty() ? "." : sysParent.c_str(), &st) != 0) return std::string();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return buf;
}

std::string NewToken() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::string();
    }
    got += size_t(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

bool IsToken(const std::string& t) {
  if (t.size() != 32) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The folder new owners' records go to (system bytes); "" when no record
// folder is set.
std::string OwnerFolder() {
  const std::string root = RecordFolderPath();
  return root.empty() ? std::string() : SystemPath(JoinPath(root, kFolderOwners));
}

// Every folder owners' records may be in, the one new ones go to first.
std::vector<std::string> OwnerFolders() {
  std::vector<std::string> out;
  for (const std::string& root : RecordFolders()) out.push_back(SystemPath(JoinPath(root, kFolderOwners)));
  return out;
}

// A small text file of this user's, read whole (never through a link);
// nullopt when there is none or it cannot be read (an empty file is ""). mtimeNs: when it was
// last written.
std::optional<std::string> ReadSmallFile(const std::string& sysPath, std::int64_t* mtimeNs = nullptr) {
  // A record that cannot be opened proves nothing: what it would prove is
  // left alone.
  const int fd = OpenForReading(FromSystemPath(sysPath).value_or(sysPath), O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::string text;
  bool ok = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && st.st_size < (1 << 24)) {
    text.resize(static_cast<size_t>(st.st_size));
    ok = ReadFullAt(fd, text.data(), text.size(), 0) == std::int64_t(text.size());
    if (mtimeNs) *mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return text;
}

// Whole lines of a text after its head; false when it does not start with
// it or its last line is cut short (unless cutOff: then that line is left
// out, as never written).
bool LinesAfter(const std::string& text, const std::string& head, std::vector<std::string>& lines,
                bool cutOff = false) {
  if (text.empty() || text.compare(0, head.size(), head) != 0 || (text.back() != '\n' && !cutOff)) return false;
  for (size_t at = head.size(); at < text.size();) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

// Whether a record's bytes are a write of that kind stopped part-way (no
// bytes at all, part of its head, or no whole end line).
bool CutShort(const std::string& text, std::string_view kind, int version, const char* oldHead) {
  if (text.empty()) return true;
  std::string head;
  records::Format(records::Record{std::string(kind), version, {}}, head);
  head.resize(head.find('\n') + 1);
  const std::string old = oldHead;
  if (text.size() < head.size() && head.compare(0, text.size(), text) == 0) return true;
  if (text.size() < old.size() && old.compare(0, text.size(), text) == 0) return true;
  records::Record r;
  return records::Parse(text, kind, version, r) == records::RecordProblem::CutShort;
}

bool After(const std::string& line, std::string_view word, std::string& rest) {
  if (line.compare(0, word.size(), word) != 0) return false;
  rest = line.substr(word.size());
  return true;
}

// A folder's own record as read.
struct FolderRecord {
  std::string name;      // the folder's name it was written for (system bytes)
  std::string token;
  std::string identity;  // the folder's, as IdentityText
  bool copiesKnown = false;         // told what it is to copy
  std::vector<std::string> copies;  // those names (system bytes)
  bool listed = false;   // what the folder holds was recorded
  std::vector<std::pair<std::string, std::string>> holds;  // name, identity
};

// The shape an earlier version wrote: its name, token and identity, then
// any number of lists of what the folder holds ("holds", a line per file,
// "end"), the last whole one counting.
std::optional<FolderRecord> ParseOldRecord(const std::string& text) {
  std::vector<std::string> lines;
  if (!LinesAfter(text, kOldRecordHead, lines, true) || lines.size() < 3) return std::nullopt;
  FolderRecord r;
  r.name = lines[0];
  if (lines[1].rfind("token ", 0) != 0 || lines[2].rfind("folder ", 0) != 0) return std::nullopt;
  r.token = lines[1].substr(6);
  r.identity = lines[2].substr(7);
  if (r.name.empty() || !IsToken(r.token) || r.identity.empty()) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> list;
  bool inList = false;
  for (size_t i = 3; i < lines.size(); ++i) {
    if (!inList) {
      if (lines[i] != "holds") return std::nullopt;
      inList = true;
      list.clear();
    } else if (lines[i] == "end") {
      inList = false;
      r.listed = true;
      r.holds = list;
    } else {
      const size_t tab = lines[i].find('\t');
      if (tab == std::string::npos || tab == 0) return std::nullopt;
      list.emplace_back(lines[i].substr(0, tab), lines[i].substr(tab + 1));
    }
  }
  return r;
}

std::optional<FolderRecord> ParseRecord(const std::string& text) {
  if (text.rfind(kOldRecordHead, 0) == 0) return ParseOldRecord(text);
  records::Record rec;
  if (records::Parse(text, kRecordKind, kRecordVersion, rec) != records::RecordProblem::None || rec.lines.size() < 3)
    return std::nullopt;
  FolderRecord r;
  std::string rest;
  if (!After(rec.lines[0], "name ", rest) || !records::Decode(rest, r.name)) return std::nullopt;
  if (!After(rec.lines[1], "token ", r.token) || !After(rec.lines[2], "folder ", r.identity)) return std::nullopt;
  if (r.name.empty() || !IsToken(r.token) || r.identity.empty()) return std::nullopt;
  for (size_t i = 3; i < rec.lines.size(); ++i) {
    const std::string& line = rec.lines[i];
    std::string name;
    if (line == "copies" && !r.copiesKnown && !r.listed) {
      r.copiesKnown = true;
    } else if (line == "listed" && !r.listed) {
      r.listed = true;
    } else if (After(line, "copy ", rest) && r.copiesKnown && !r.listed && records::Decode(rest, name)) {
      r.copies.push_back(std::move(name));
    } else if (After(line, "held ", rest) && r.listed) {
      const size_t tab = rest.find('\t');
      if (tab == std::string::npos || tab == 0 || !records::Decode(rest.substr(0, tab), name)) return std::nullopt;
      r.holds.emplace_back(std::move(name), rest.substr(tab + 1));
    } else {
      return std::nullopt;
    }
  }
  return r;
}

std::optional<FolderRecord> ReadRecord(const std::string& sysDir) {
  const std::optional<std::string> text = ReadSmallFile(sysDir + "/" + kFolderRecord);
  if (!text) return std::nullopt;
  return ParseRecord(*text);
}

// The bytes of a folder's own record.
std::string RecordText(const FolderRecord& f) {
  records::Record r;
  r.kind = std::string(kRecordKind);
  r.version = kRecordVersion;
  r.lines = {"name " + records::Encode(f.name), "token " + f.token, "folder " + f.identity};
  if (f.copiesKnown) {
    r.lines.emplace_back("copies");
    for (const std::string& n : f.copies) r.lines.push_back("copy " + records::Encode(n));
  }
  if (f.listed) {
    r.lines.emplace_back("listed");
    for (const auto& [n, id] : f.holds) r.lines.push_back("held " + records::Encode(n) + "\t" + id);
  }
  std::string bytes;
  records::Format(r, bytes);  // every line is encoded or made of digits and letters
  return bytes;
}

// An owner's record: the parent's identity and the folder's name, then,
// once the folder is made, its identity.
struct OwnerRecord {
  std::string file;  // its system path
  std::string parent, name, identity;
  std::int64_t writtenNs = 0;
};

std::optional<OwnerRecord> ReadOwner(const std::string& sysFile, bool* cutShort = nullptr) {
  if (cutShort) *cutShort = false;
  OwnerRecord o;
  const std::optional<std::string> text = ReadSmallFile(sysFile, &o.writtenNs);
  if (!text) return std::nullopt;
  o.file = sysFile;
  if (text->rfind(kOldOwnerHead, 0) == 0) {
    std::vector<std::string> lines;
    // Its identity was appended once the folder was made: a kill while that
    // line was written left the record as it was before.
    if (!LinesAfter(*text, kOldOwnerHead, lines, true) || lines.size() > 3) return std::nullopt;
    // Its first write stopped before the folder was made.
    if (lines.size() < 2) {
      if (cutShort) *cutShort = true;
      return std::nullopt;
    }
    o.parent = lines[0];
    o.name = lines[1];
    if (lines.size() == 3 && !After(lines[2], "folder ", o.identity)) return std::nullopt;
    return o;
  }
  records::Record rec;
  if (records::Parse(*text, kOwnerKind, kOwnerVersion, rec) != records::RecordProblem::None) {
    if (cutShort) *cutShort = CutShort(*text, kOwnerKind, kOwnerVersion, kOldOwnerHead);
    return std::nullopt;
  }
  std::string rest;
  if (rec.lines.size() < 2 || rec.lines.size() > 3 || !After(rec.lines[0], "parent ", o.parent) ||
      !After(rec.lines[1], "name ", rest) || !records::Decode(rest, o.name))
    return std::nullopt;
  if (rec.lines.size() == 3 && !After(rec.lines[2], "folder ", o.identity)) return std::nullopt;
  return o;
}

std::string OwnerText(const OwnerRecord& o) {
  records::Record r;
  r.kind = std::string(kOwnerKind);
  r.version = kOwnerVersion;
  r.lines = {"parent " + o.parent, "name " + records::Encode(o.name)};
  if (!o.identity.empty()) r.lines.push_back("folder " + o.identity);
  std::string bytes;
  records::Format(r, bytes);
  return bytes;
}

// Writes text into a new file exactly at sysPath (never through a link), on
// disk when flush is set: through the Write and Flush steps (their target
// the file) when seam is set; an owner's record in the record folder, like
// the records of asides, is not. 0 or the error.
int WriteSmallFile(const std::string& sysPath, const std::string& text, bool flush, bool seam = true) {
  const std::string path = FromSystemPath(sysPath).value_or(sysPath);
  if (const int planned = seam ? PlannedFault(FaultStep::Write, path) : 0) return ErrorFromErrno(planned);
  int openErr = 0;
  const int fd = CreateExactFile(path, openErr);
  if (fd < 0) return openErr;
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

// Writes a record whole beside itself (at rewrite) and renames it over
// sysPath: a kill leaves the record as it was. The rename passes the fault
// seam by, as the record's first write does. 0 or the error.
int RewriteSmallFile(const std::string& sysPath, const std::string& sysRewrite, const std::string& text, bool flush) {
  if (const int err = WriteSmallFile(sysRewrite, text, flush, false)) {
    (void)UnlinkSystemFile(sysRewrite);
    return err;
  }
  if (const int err = RenameEntry(FromSystemPath(sysRewrite).value_or(sysRewrite),
                                  FromSystemPath(sysPath).value_or(sysPath), false)) {
    (void)UnlinkSystemFile(sysRewrite);
    return ErrorFromErrno(err);
  }
  return kOk;
}

// Writes the owner's record of a folder about to be made or named name in
// the parent (system paths): the token ("" with no record folder set, and
// then no record), or the error.
int WriteOwner(const std::string& sysParent, const std::string& sysName, const std::string& identity,
               std::string& token) {
  token = NewToken();
  if (token.empty()) return kDeviceIO;
  OwnerRecord o;
  o.parent = ParentIdentity(sysParent);
  o.name = sysName;
  o.identity = identity;
  // A record folder that cannot take it any more (the data folder made
  // read-only or full since the start) gives way to the private folder, as
  // at a start that could not have it, rather than stop the work with a
  // failure that would name the folder being made.
  for (int tries = 0;; ++tries) {
    const std::string owners = OwnerFolder();
    if (owners.empty()) return kOk;
    const std::string file = owners + "/" + token;
    int err = MakeSystemDir(owners, 0700, false);
    err = err && err != EEXIST ? ErrorFromErrno(err) : WriteSmallFile(file, OwnerText(o), false, false);
    // On disk before the folder it proves is made: a flush of the folder
    // that will hold it (the swap's, an archive's rename beside it) may take
    // its name to the disk at any moment after.
    if (!err && (err = FlushRecordFile(file)) != 0) (void)UnlinkSystemFile(file);
    if (!err || tries > 0 || !FallBackFromRecordFolder()) return err;
  }
}

// The owner's record of a token, wherever it is; nullopt when there is none.
std::optional<OwnerRecord> OwnerOf(const std::string& token) {
  if (!IsToken(token)) return std::nullopt;
  for (const std::string& owners : OwnerFolders())
    if (std::optional<OwnerRecord> o = ReadOwner(owners + "/" + token)) return o;
  return std::nullopt;
}

// Adds the identity of the folder just made to its owner's record: a kill
// while it is written leaves the record as it was before. 0 or the error.
int OwnerMade(const std::string& token, const std::string& identity) {
  const std::string owners = OwnerFolder();
  if (owners.empty()) return kOk;
  std::optional<OwnerRecord> o = ReadOwner(owners + "/" + token);
  if (!o) return kFileNotFound;
  o->identity = identity;
  // On disk before the folder's name can be: where the file system keeps
  // no birth time, nothing else tells an empty folder of the program's,
  // which a power cut may leave, from one made by anyone since.
  const std::string file = owners + "/" + token;
  if (const int err = RewriteSmallFile(file, file + kOwnerRewrite, OwnerText(*o), false)) return err;
  return FlushRecordFile(file);
}

// The names of a folder (its system path) on disk: a removal there must
// be, before the record that proved what was removed goes, or a power cut
// brings it back with nothing to prove it. 0 or an error number.
int FlushNamesOf(const std::string& sysDir) { return SyncFolder(FromSystemPath(sysDir).value_or(sysDir)); }

void DropOwner(const std::string& token) {
  if (!IsToken(token)) return;
  for (const std::string& owners : OwnerFolders()) {
    const std::string file = owners + "/" + token;
    struct stat st;
    if (::lstat(file.c_str(), &st) == 0) (void)UnlinkSystemFile(file);
  }
}

// Whether the folder (its system path) is this user's own folder.
bool IsOwnFolder(const std::string& sysPath) {
  struct stat st;
  return ::lstat(sysPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The folder's record when it proves the folder the program's: written for
// the folder as it stands (its identity), under the name named (its own
// when "", or any when named is null), and repeated by its owner's record
// where a record folder is set.
std::optional<FolderRecord> Proof(const std::string& sysDir, const std::string* named) {
  if (!IsOwnFolder(sysDir)) return std::nullopt;
  std::optional<FolderRecord> r = ReadRecord(sysDir);
  if (!r || r->identity != RecordedIdentity(sysDir)) return std::nullopt;
  if (named && r->name != (named->empty() ? FileName(sysDir) : *named)) return std::nullopt;
  if (!OwnerFolder().empty()) {
    const std::optional<OwnerRecord> o = OwnerOf(r->token);
    if (!o || o->name != r->name || o->identity != r->identity) return std::nullopt;
  }
  return r;
}

// Whether the folder (its system path) carries the record naming it as it
// stands, proved as Proof says.
bool RecordNamesIt(const std::string& sysDir) {
  const std::string own;
  return Proof(sysDir, &own).has_value();
}

// What a folder holds besides its record, by name and identity; false when
// it cannot be listed or holds anything but plain files (unless
// plainAmongOthers: then its plain files alone, for a folder set aside
// that holds a clerk's subfolder, which no removal takes).
bool ListHeld(const std::string& sysDir, std::vector<std::pair<std::string, std::string>>& holds, int* readError,
              bool plainAmongOthers = false) {
  std::vector<std::string> names;
  int err = 0;
  const bool plain = PlainFilesOnly(sysDir, names, &err);
  if (readError) *readError = err;
  if (err || (!plain && !plainAmongOthers)) return false;
  std::sort(names.begin(), names.end());
  for (const std::string& n : names)
    if (!IsRecordFile(n)) holds.emplace_back(n, RecordedIdentity(sysDir + "/" + n));
  return true;
}

// Writes the folder's record naming name (system bytes) into the folder
// (cp1252 path), with a new token and its owner's record first, so that a
// kill at any point leaves the folder known or unchanged; with what it
// holds when listHolds. Flushed to disk when flush is set (a folder about
// to be renamed on the strength of it). Through the Write step. 0 or the
// error.
int WriteRecord(const std::string& folder, const std::string& name, bool flush, bool listHolds = false) {
  const std::string sys = SystemPath(folder);
  FolderRecord r;
  r.identity = RecordedIdentity(sys);
  if (r.identity.empty()) return kPathNotFound;
  int readErr = 0;
  if (listHolds && !ListHeld(sys, r.holds, &readErr, true)) return readErr ? readErr : kPathFileAccess;
  r.listed = listHolds;
  r.name = SystemPath(name);
  if (const int err = WriteOwner(ParentDir(sys), r.name, r.identity, r.token)) return err;
  int err = WriteSmallFile(sys + "/" + kFolderRecord, RecordText(r), flush);
  // Its name in the folder on disk too: the rename that follows may reach
  // the disk before a flush of this folder would.
  if (!err && flush) err = FlushNamesOf(sys);
  if (err) DropOwner(r.token);
  return err;
}

// Rewrites a stage's record with what change adds to it (the names it is
// to copy, what it holds now): written whole beside it and renamed over
// it, so that a kill leaves the record as it was. Nothing for a folder that
// is no stage of the program's own. 0 or the error.
int ChangeRecord(const std::string& folder, const std::function<int(const std::string&, FolderRecord&)>& change) {
  const std::string sys = SystemPath(folder);
  std::optional<FolderRecord> r = Proof(sys, nullptr);
  if (!r) return kOk;
  if (const int err = change(sys, *r)) return err;
  return RewriteSmallFile(sys + "/" + kFolderRecord, sys + "/" + kRecordRewrite, RecordText(*r), false);
}

// The owner's record of a proved folder on disk, as far as it goes.
void FlushOwnerOf(const std::string& sysDir) {
  const std::string owners = OwnerFolder();
  if (owners.empty()) return;
  if (const std::optional<FolderRecord> r = ReadRecord(sysDir); r && IsToken(r->token))
    (void)FlushRecordFile(owners + "/" + r->token);
}

// Adds to a stage's record the list of what it holds now (the files the
// program put there).
int ListInRecord(const std::string& folder) {
  return ChangeRecord(folder, [](const std::string& sys, FolderRecord& r) {
    r.holds.clear();
    int readErr = 0;
    if (!ListHeld(sys, r.holds, &readErr)) return readErr ? readErr : kPathFileAccess;
    r.listed = true;
    return 0;
  });
}

// Whether a name in a stage is one it was to copy, or the temporary file
// of one as it was written: the aside of a replacement (".NAME.tmpXXXXXX",
// ReplacingFile's), or a file of a pattern the caller named as its own
// ("NAME.XXXXXX": a library's temporary file, six letters or digits in
// place of the X's).
bool IsCopyOrItsTemporary(const std::string& n, const std::vector<std::string>& copies) {
  auto random = [&](size_t from) {
    if (n.size() != from + kStageSuffix) return false;
    for (size_t i = from; i < n.size(); ++i)
      if (!IsAlnum(static_cast<unsigned char>(n[i]))) return false;
    return true;
  };
  const std::string pattern(kStageSuffix, 'X');
  for (const std::string& c : copies) {
    if (n == c) return true;
    if (c.size() > kStageSuffix && c.compare(c.size() - kStageSuffix, kStageSuffix, pattern) == 0 &&
        n.compare(0, c.size() - kStageSuffix, c, 0, c.size() - kStageSuffix) == 0 && random(c.size() - kStageSuffix))
      return true;
    if (n.size() > c.size() + 5 && n[0] == '.' && n.compare(1, c.size(), c) == 0 &&
        n.compare(c.size() + 1, 4, ".tmp") == 0 && random(c.size() + 5))
      return true;
  }
  return false;
}

// Whether everything in a proved folder is what its record allows there:
// the files it lists, by identity (a removal stopped half-way leaves
// fewer), or, for a stage whose files were never listed, plain files of
// this user made in it since it was made, of a name it was copying where
// it was told those; its record's own files. A folder that cannot be
// listed allows nothing.
bool HoldsOnlyItsOwn(const std::string& sysDir, const FolderRecord& r, int* readError) {
  std::vector<std::pair<std::string, std::string>> now;
  if (!ListHeld(sysDir, now, readError)) return false;
  std::int64_t born = 0;
  if (!r.listed) {
    const size_t space = r.identity.rfind(' ');
    if (r.identity.compare(space + 1, std::string::npos, "-") == 0) return now.empty();
    born = std::strtoll(r.identity.c_str() + space + 1, nullptr, 10);
  }
  for (const auto& [n, id] : now) {
    if (r.listed) {
      if (std::find(r.holds.begin(), r.holds.end(), std::make_pair(n, id)) == r.holds.end()) return false;
      continue;
    }
    if (r.copiesKnown && !IsCopyOrItsTemporary(n, r.copies)) return false;
    struct statx sx;
    if (!StatxAt(sysDir + "/" + n, sx) || sx.stx_uid != ::getuid() || !(sx.stx_mask & STATX_BTIME) ||
        Ns(sx.stx_btime) < born)
      return false;
  }
  return true;
}

// Removes a folder of the program's own: its plain files, the record last,
// then the folder. With check, only while it holds what its record allows
// (see HoldsOnlyItsOwn); otherwise it is left whole (kPathFileAccess). 0
// or the first error.
int RemoveOwnFolder(const std::string& sysDir, const std::function<void()>& between = {}, bool check = true) {
  std::optional<FolderRecord> r = ReadRecord(sysDir);
  int readErr = 0;
  if (check && (!r || !HoldsOnlyItsOwn(sysDir, *r, &readErr))) return readErr ? readErr : kPathFileAccess;
  std::vector<std::string> names;
  if (!PlainFilesOnly(sysDir, names, &readErr)) return readErr ? readErr : kPathFileAccess;
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return (a == kFolderRecord) < (b == kFolderRecord);
  });
  for (const std::string& n : names) {
    if (const int err = UnlinkSystemFile(sysDir + "/" + n))
      return ErrorFromErrno(err);  // the record stays while anything else does
    if (between && !IsRecordFile(n)) between();
  }
  ReachKillPoint("stage emptied");
  const int err = RemoveSystemDir(sysDir);
  if (err) return ErrorFromErrno(err);
  if (r && FlushNamesOf(ParentDir(sysDir)) == 0) DropOwner(r->token);
  return kOk;
}

// Whether two files hold the same bytes, each by its exact name: the
// size first, then a hash of all of each. A file that cannot be read
// matches nothing.
bool SameBytes(const std::string& a, const std::string& b, const std::function<void()>& between) {
  if (KindAt(a) != EntryKind::File || KindAt(b) != EntryKind::File) return false;
  std::int64_t sizeA = 0, sizeB = 0;
  std::string hashA, hashB;
  return WholeFileHash(a, sizeA, hashA, between) == 0 && WholeFileHash(b, sizeB, hashB, between) == 0 &&
         sizeA == sizeB && hashA == hashB;
}

// A folder in the way of a swap under the swap's hidden name that no
// record proves the program's: kept whole under a free name beside the
// target, said in settled. 0 or the error (kFileExists: no free name).
int MoveUnprovenAside(const std::string& setAside, const std::string& dst, ReplacedOutcome* settled) {
  const std::string keep = FreeKeptName(dst);
  if (keep.empty()) {
    if (settled) settled->inTheWay = setAside;
    return kFileExists;
  }
  if (const int err = Rename(setAside, keep)) return ErrorFromErrno(err);
  if (const int err = FlushFolderNames(ParentDir(dst))) return err;
  if (settled) settled->movedAside.emplace_back(setAside, keep);
  return kOk;
}

}  // namespace

std::string FreeKeptName(const std::string& target) {
  for (int i = 1; i <= 100; ++i) {
    const std::string name = target + "-previous" + (i == 1 ? std::string() : "-" + std::to_string(i));
    if (Resolve(name) == name && KindAt(name) == EntryKind::None) return name;
  }
  return "";
}

bool NameTaken(const std::string& folder, const std::string& name) {
  const std::string path = JoinPath(folder, name);
  return KindAt(path) != EntryKind::None || Resolve(path) != path;
}

std::string NameAsShown(const std::string& systemName) {
  if (const std::optional<std::string> n = FromSystemPath(systemName)) return *n;
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const unsigned char c : systemName) {
    if (c < 0x80) {
      shown.push_back(char(c));
    } else {
      shown += '<';
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
      shown += '>';
    }
  }
  return shown;
}

int SettleReplaced(const std::string& aside, const std::string& target, const WrittenProof& written,
                   ReplacedOutcome& out, const std::function<void()>& between) {
  const std::string sysAside = SystemPath(aside);
  if (const int planned = PlannedFault(FaultStep::List, aside)) return ErrorFromErrno(planned);
  std::vector<std::pair<std::string, bool>> entries;  // system name, a plain file
  const int listErr = ForEachSystemEntry(sysAside, [&](int dirFd, const char* n, unsigned char) {
    if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) return true;
    struct stat st;
    entries.emplace_back(n, ::fstatat(dirFd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode));
    return true;
  });
  if (listErr) return ErrorFromErrno(listErr);
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> proven, records;
  bool carried = false;
  const size_t notCarriedBefore = out.notCarried.size();
  for (const auto& [n, plain] : entries) {
    if (IsRecordFile(n)) {
      records.push_back(n);
      continue;
    }
    // Compared as the bytes on disk: a name with no cp1252 spelling is no
    // name the program ever wrote, whatever spelling it resembles.
    const std::optional<std::string> spelled = FromSystemPath(n);
    if (spelled && plain &&
        ((written && written(aside, *spelled)) ||
         SameBytes(JoinPath(aside, *spelled), JoinPath(target, *spelled), between))) {
      proven.push_back(n);
      continue;
    }
    if (spelled && !NameTaken(target, *spelled) && Rename(JoinPath(aside, *spelled), JoinPath(target, *spelled)) == 0) {
      out.carried.push_back(*spelled);
      carried = true;
      continue;
    }
    out.notCarried.push_back(NameAsShown(n));
  }
  // The carried files' new names on disk before anything of the old
  // folder goes; one whose move the disk did not confirm is in one of the
  // two folders, named either way, and the old folder stays.
  if (carried) {
    if (const int err = FlushFolderNames(target)) return err;
    if (const int err = FlushFolderNames(aside)) return err;
  }
  if (out.notCarried.size() == notCarriedBefore) {
    // Only what is proved: a file put in since stays, and the folder with
    // it. Hidden files last (a caller's record, such as a backup's, is
    // what proves the rest after a kill), the folder's own record the very
    // last.
    std::stable_sort(proven.begin(), proven.end(),
                     [](const std::string& a, const std::string& b) { return (a[0] == '.') < (b[0] == '.'); });
    for (const std::string& n : proven) {
      if (const int err = UnlinkSystemFile(sysAside + "/" + n)) return ErrorFromErrno(err);
      if (between) between();
    }
    // Each removal on disk before the record that proves what is left
    // goes; the folder's removal on disk before its owner's record goes.
    if (!proven.empty())
      if (const int err = FlushFolderNames(aside)) return err;
    const std::optional<FolderRecord> r = ReadRecord(sysAside);
    std::stable_sort(records.begin(), records.end(), [](const std::string& a, const std::string& b) {
      return (a == kFolderRecord) < (b == kFolderRecord);
    });
    for (const std::string& n : records)
      if (const int err = UnlinkSystemFile(sysAside + "/" + n)) return ErrorFromErrno(err);
    ReachKillPoint("stage emptied");
    if (const int err = RemoveSystemDir(sysAside)) return ErrorFromErrno(err);
    if (const int err = FlushFolderNames(ParentDir(aside))) return err;
    if (r) DropOwner(r->token);
    return kOk;
  }
  const std::string keep = FreeKeptName(target);
  if (keep.empty()) {
    out.inTheWay = target + "-previous";
    return kFileExists;
  }
  if (const int err = Rename(aside, keep)) return ErrorFromErrno(err);
  out.kept.push_back(keep);
  // Its record names the folder it no longer is, and goes once the new
  // name is on disk.
  if (const int err = FlushFolderNames(ParentDir(keep))) return err;
  (void)DropStageRecord(keep);
  return kOk;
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

int PutBackReplaced(const std::string& target, const std::function<void()>& between, ReplacedOutcome* settled,
                    const WrittenProof& written) {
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
  // Stopped after the new folder was in place: the old one was on its way
  // out, and goes as far as it is proved the program's.
  ReplacedOutcome own;
  return SettleReplaced(aside, dst, written, settled ? *settled : own, between);
}

int PutBackReplacedIn(const std::string& parent, ReplacedOutcome* settled, const WrittenProof& written) {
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
    const int err = PutBackReplaced(JoinPath(Resolve(parent), t), {}, settled, written);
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
  // A stage of the program's own is complete now: its record says what it
  // holds, and is flushed with it; its owner's record first, which a
  // power cut must not take while the stage stays.
  if (const int err = ListInRecord(folder)) return err;
  FlushOwnerOf(SystemPath(folder));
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
               std::string* leftAs, bool* newInPlace, const std::function<void()>& between,
               ReplacedOutcome* settled) {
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
      if (!keepAs.empty()) {
        if (settled) settled->inTheWay = setAside;
        return kFileExists;
      }
      if (!S_ISDIR(kt.st_mode)) return kPathFileAccess;
      // The folder an earlier swap had replaced and was removing when it
      // stopped goes as far as it is proved the program's (what it holds
      // of anyone else's goes on with the folder in place). One the
      // program cannot prove its own is kept whole under a free name,
      // unless it is empty (a removal stopped between its record and the
      // folder itself): an empty folder holds nothing of anyone's.
      ReplacedOutcome own;
      ReplacedOutcome& out = settled ? *settled : own;
      if (RecordNamesIt(SystemPath(setAside))) {
        if (const int err = SettleReplaced(setAside, dst, {}, out, between)) return err;
      } else if (RemoveSystemDir(SystemPath(setAside)) != 0) {
        if (const int err = MoveUnprovenAside(setAside, dst, settled)) return err;
      }
    }
    // The record goes in first, on disk, so that the folder set aside is
    // known as the program's own whenever the rename is.
    // With what it holds now: it is removed later only while it holds
    // nothing else.
    if (keepAs.empty())
      if (const int err = WriteRecord(dst, FileName(setAside), true, true)) return err;
    if (const int err = Rename(dst, setAside)) {
      (void)DropStageRecord(dst);  // names no folder there: proves nothing either way
      return ErrorFromErrno(err);
    }
    aside = setAside;
    ReachKillPoint("folder set aside");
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
  ReachKillPoint("stage in place");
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
                const std::function<void()>& between, std::string* leftAs, bool* newInPlace,
                ReplacedOutcome* settled, const WrittenProof& written) {
  const std::string dst = Resolve(target);
  std::string aside;
  bool inPlace = false;
  const int err = PutInPlace(stage, dst, keepAs, aside, leftAs, &inPlace, between, settled);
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
  ReplacedOutcome own;
  // One that cannot go now is proved the program's still, and goes with
  // the next run's mend (PutBackReplaced).
  if (!aside.empty() && keepAs.empty()) (void)SettleReplaced(aside, dst, written, settled ? *settled : own, between);
  return kOk;
}

int SwapInStageKeepingOld(const std::string& stage, const std::string& target, std::string* leftAs,
                          const std::function<void()>& between, bool* newInPlace, ReplacedOutcome* settled) {
  std::string aside;
  return PutInPlace(stage, Resolve(target), "", aside, leftAs, newInPlace, between, settled);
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

int FinishSwap(const std::string& target, const std::function<void()>& between, ReplacedOutcome* settled,
               const WrittenProof& written) {
  const std::string dst = Resolve(target);
  const std::string aside = ReplacedName(dst);
  ReplacedOutcome own;
  if (RecordNamesIt(SystemPath(aside)))
    if (const int err = SettleReplaced(aside, dst, written, settled ? *settled : own, between)) return err;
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

std::string MakeOwnStage(const std::string& parent, const std::string& name, int& error,
                         const std::vector<std::string>* copies) {
  const std::string dir = Resolve(parent);
  const std::string sysDir = SystemPath(dir);
  for (int tries = 0; tries < 100; ++tries) {
    const std::string letters = NewToken().substr(0, kStageSuffix);
    if (letters.size() != kStageSuffix) {
      error = kDeviceIO;
      return std::string();
    }
    const std::string stage = JoinPath(dir, "." + name + kOwnStageMark + letters);
    const std::string sys = SystemPath(stage);
    // The owner's record first: a kill at any moment after the folder
    // exists finds it owned.
    std::string token;
    if ((error = WriteOwner(sysDir, FileName(sys), "", token))) return std::string();
    ReachKillPoint("stage owned");
    if (const int err = MakeSystemDir(sys, 0700)) {
      DropOwner(token);
      if (err == EEXIST) continue;
      error = ErrorFromErrno(err);
      return std::string();
    }
    ReachKillPoint("stage made");
    // Made private first, so that nothing of anyone else's gets in before
    // its record; a stage becomes a backup or unzip folder meant to be
    // copied elsewhere, so it then gets the mode a plain mkdir would give
    // (the user's umask).
    const std::string identity = RecordedIdentity(sys);
    error = identity.empty() ? kPathNotFound : OwnerMade(token, identity);
    if (!error) ReachKillPoint("stage identified");
    if (!error) {
      FolderRecord r;
      r.name = FileName(sys);
      r.token = token;
      r.identity = identity;
      if (copies) {
        r.copiesKnown = true;
        for (const std::string& c : *copies) r.copies.push_back(SystemPath(c));
      }
      error = WriteSmallFile(sys + "/" + kFolderRecord, RecordText(r), false);
    }
    if (!error) ReachKillPoint("stage recorded");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (!error && ::chmod(sys.c_str(), 0777 & ~mask) != 0) error = ErrorFromErrno(errno);
    if (error) {
      // The stage just made goes with what of its record was written; the
      // failure that stopped it is what is said.
      (void)UnlinkSystemFile(sys + "/" + kFolderRecord);
      (void)UnlinkSystemFile(sys + "/" + kRecordRewrite);
      (void)RemoveSystemDir(sys);
      DropOwner(token);
      return std::string();
    }
    return stage;
  }
  error = kFileExists;
  return std::string();
}

bool IsOwnStage(const std::string& path, const std::string& name) {
  return IsOwnStageName(FileName(path), name) && RecordNamesIt(SystemPath(path));
}

int RecordStageCopies(const std::string& stage, const std::vector<std::string>& names) {
  return ChangeRecord(stage, [&](const std::string&, FolderRecord& r) {
    if (r.listed) return 0;  // what it holds is known already
    if (!r.copiesKnown) r.copies.clear();
    r.copiesKnown = true;
    for (const std::string& n : names) r.copies.push_back(SystemPath(n));
    return 0;
  });
}

namespace {

// Whether the folder holds nothing but its record's own files (or
// nothing): all a stage a kill stopped before its record was whole can
// hold.
bool HoldsOnlyRecordFiles(const std::string& sysDir) {
  std::vector<std::string> names;
  if (!PlainFilesOnly(sysDir, names)) return false;
  for (const std::string& n : names)
    if (!IsRecordFile(n)) return false;
  return true;
}

// The stages of that name ("" any) in the parent (its system path) that a
// kill stopped between their owner's record and their own: each owner's
// record of a stage there whose own record is not whole names a folder
// that is this one by its identity, or, where the kill came before that
// was added, one made within moments of the owner's record, holding
// nothing but what of its record was written. Those go with their owner's
// record; an owner's record of a stage never made goes alone.
int RemoveUnrecordedStages(const std::string& sysDir, const std::string& name, int& removed) {
  const std::string parentId = ParentIdentity(sysDir);
  std::vector<OwnerRecord> found;
  for (const std::string& owners : OwnerFolders()) {
    std::vector<std::string> stale;
    const int listErr = ForEachSystemEntry(owners, [&](int, const char* n, unsigned char) {
      const std::string entry = n;
      const std::string rewrite = kOwnerRewrite;
      // A rewrite a kill stopped before its rename: the record it was to
      // replace stands as it was.
      if (entry.size() > rewrite.size() && entry.compare(entry.size() - rewrite.size(), rewrite.size(), rewrite) == 0 &&
          IsToken(entry.substr(0, entry.size() - rewrite.size()))) {
        stale.push_back(owners + "/" + entry);
        return true;
      }
      if (!IsToken(entry)) return true;
      bool cut = false;
      std::optional<OwnerRecord> o = ReadOwner(owners + "/" + entry, &cut);
      // Cut short while its first write went: its folder was never made.
      if (cut) stale.push_back(owners + "/" + entry);
      if (o && o->parent == parentId && IsOwnStageName(FromSystemPath(o->name).value_or(""), name))
        found.push_back(std::move(*o));
      return true;
    });
    if (listErr && listErr != ENOENT) return ErrorFromErrno(listErr);
    for (const std::string& f : stale) (void)UnlinkSystemFile(f);
  }
  int first = 0;
  for (const OwnerRecord& o : found) {
    const std::string sysStage = sysDir + "/" + o.name;
    struct statx sx;
    if (!StatxAt(sysStage, sx)) {
      // Never made, or made and taken away since: a pending record stands
      // for nothing. One that knew its folder may still be the owner of a
      // stage now under another name (swapped in), and stays.
      if (errno == ENOENT && o.identity.empty()) (void)UnlinkSystemFile(o.file);
      continue;
    }
    if (ReadRecord(sysStage)) continue;  // known by its own record, or not the program's
    const bool same = o.identity.empty()
                          ? (sx.stx_mask & STATX_BTIME) && Ns(sx.stx_btime) >= o.writtenNs - kClockSlackNs &&
                                Ns(sx.stx_btime) <= o.writtenNs + kMadeWithinNs
                          : IdentityText(sx) == o.identity;
    if (!same || !S_ISDIR(sx.stx_mode) || sx.stx_uid != ::getuid() || !HoldsOnlyRecordFiles(sysStage)) continue;
    int err = 0;
    for (const char* f : {kRecordRewrite, static_cast<const char*>(kFolderRecord)})
      if (const int e = UnlinkSystemFile(sysStage + "/" + f); e && e != ENOENT && !err) err = ErrorFromErrno(e);
    if (!err)
      if (const int e = RemoveSystemDir(sysStage)) err = ErrorFromErrno(e);
    if (err) {
      if (!first) first = err;
      continue;
    }
    (void)UnlinkSystemFile(o.file);
    ++removed;
  }
  return first;
}

}  // namespace

int RemoveOwnStages(const std::string& parent, const std::string& name, int& removed,
                    std::vector<std::string>* kept) {
  removed = 0;
  if (kept) kept->clear();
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
    // One holding what the program did not put there stays, and is named.
    if (err == kPathFileAccess && kept) kept->push_back(FromSystemPath(s).value_or(s));
  }
  if (const int err = RemoveUnrecordedStages(sysDir, name, removed); err && !first) first = err;
  return first;
}

int RemoveOwnStage(const std::string& stage) { return RemoveOwnFolder(SystemPath(stage), {}, false); }

int DropStageRecord(const std::string& folder) {
  const std::string sys = SystemPath(folder);
  const std::optional<FolderRecord> r = ReadRecord(sys);
  const int err = UnlinkSystemFile(sys + "/" + kFolderRecord);
  if (err && err != ENOENT) return ErrorFromErrno(err);
  // The owner's record goes after the folder's is gone on disk: a record
  // without its owner proves nothing, an owner without its record stands
  // for nothing.
  if (r && (!err || err == ENOENT) && FlushNamesOf(sys) == 0) DropOwner(r->token);
  return kOk;
}

bool HoldsOwnStageRecord(const std::string& folder) {
  const std::string sys = SystemPath(folder);
  const std::optional<FolderRecord> r = Proof(sys, nullptr);
  return r && IsOwnStageName(FromSystemPath(r->name).value_or(""), FileName(folder));
}

int ReturnToStage(const std::string& folder) {
  if (!HoldsOwnStageRecord(folder)) return kFileNotFound;
  const std::optional<FolderRecord> r = ReadRecord(SystemPath(folder));
  if (!r) return kFileNotFound;
  const std::string stage = JoinPath(ParentDir(folder), FromSystemPath(r->name).value_or(""));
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
