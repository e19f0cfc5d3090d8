#include "core/restorejournal.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/filehelpers.h"
#include "core/packfile.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/recordfile.h"
#include "platform/stagefolder.h"
#include "platform/text.h"

namespace core {
namespace pf = platform::files;
namespace rec = platform::records;

namespace {

// What the restore writes now: records of the shared shape
// (platform/recordfile.h). The older shapes below are still read, as a
// disk may hold them from an earlier version of the program.
constexpr const char* kJournalKind = "restore-journal";
constexpr int kJournalVersion = 5;
constexpr const char* kKeptKind = "kept-copies";
constexpr int kKeptVersion = 3;
constexpr const char* kStageKind = "restore-stage";
// 3: the names of the backup's files it is filled with ("copy=" lines).
constexpr int kStageVersion = 3;
// No record of the restore's comes near these; a larger file is no record
// of its, and is never read whole.
constexpr std::size_t kJournalBound = 64 * 1024;
constexpr std::size_t kKeptBound = 4 * 1024 * 1024;
// A stage's record names every picture of the backup: 20,000 long names
// stay far below this.
constexpr std::size_t kStageBound = std::size_t(16) << 20;

constexpr const char* kJournalHead = "PLOTWARD RESTORE JOURNAL 4";
constexpr const char* kJournalHead3 = "PLOTWARD RESTORE JOURNAL 3";
constexpr const char* kJournalHead2 = "PLOTWARD RESTORE JOURNAL 2";
constexpr const char* kJournalHead1 = "PLOTWARD RESTORE JOURNAL";
constexpr const char* kRecordHead = "PLOTWARD KEPT COPIES 2";
constexpr const char* kRecordHead1 = "PLOTWARD KEPT COPIES 1";
// The record inside a restore's stage, and its first line: it repeats the
// key the journal holds, which the stage's name does not show.
constexpr const char* kStageRecord = ".plotward-restore";
constexpr const char* kStageRecordHead = "PLOTWARD RESTORE STAGE";
// Earlier versions' journals fingerprinted the restored file by its size
// and its first and last 64 KB.
constexpr size_t kFingerprintEnds = 64 * 1024;
// The numbers of kept copies stop here, whatever a folder holds.
constexpr int kMaxKeptNumber = 1000000;

std::uint32_t Fnv32(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (const char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

std::uint64_t Fnv64(const std::string& s, std::uint64_t h = 14695981039346656037ull) {
  for (const char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

std::string Hex(std::uint64_t v, int digits) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%0*llx", digits, static_cast<unsigned long long>(v));
  return buf;
}

bool AllDigits(const std::string& s) {
  if (s.empty() || s.size() > 20) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsIdentity(const std::string& s) {
  const size_t colon = s.find(':');
  return colon != std::string::npos && AllDigits(s.substr(0, colon)) && AllDigits(s.substr(colon + 1));
}

// A file's identity with its modification time ("device:inode:time").
bool IsFileIdentity(const std::string& s) {
  const size_t colon = s.rfind(':');
  return colon != std::string::npos && IsIdentity(s.substr(0, colon)) && AllDigits(s.substr(colon + 1));
}

// "number:hex", the hex of this many digits.
bool IsCountAndHex(const std::string& s, size_t digits) {
  const size_t colon = s.find(':');
  if (colon == std::string::npos || !AllDigits(s.substr(0, colon)) || s.size() != colon + 1 + digits) return false;
  for (size_t i = colon + 1; i < s.size(); ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f'))) return false;
  return true;
}
// An earlier version's fingerprint: size and a hash of the ends.
bool IsFingerprint(const std::string& s) { return IsCountAndHex(s, 16); }
// The size and hash of all of a file's bytes (DatabaseFingerprint), or a
// folder's entry count and the hash of its entries (FolderContentDigest).
bool IsWholePrint(const std::string& s) { return IsCountAndHex(s, 32); }

bool IsNumber(const std::string& s, int& n) {
  if (!AllDigits(s) || s.size() > 7 || (s.size() > 1 && s[0] == '0')) return false;
  n = std::stoi(s);
  return n <= kMaxKeptNumber;
}

constexpr size_t kTokenLength = 8;
constexpr size_t kKeyLength = 24;

bool IsToken(const std::string& s, size_t length = kTokenLength) {
  if (s.size() != length) return false;
  for (const char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// A token no earlier stage of this name is likely to have had.
std::string NewToken(size_t length = kTokenLength) {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string t;
  for (size_t i = 0; i < length; ++i) t += kLetters[random() % 36];
  return t;
}

// The lines of a file written with CR LF after every line; false when the
// bytes are not that (a line cut short, a stray line end).
bool SplitLines(const std::string& bytes, std::vector<std::string>& lines) {
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) return false;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = bytes.find("\r\n", at);
    const std::string line = bytes.substr(at, end - at);
    if (line.find_first_of("\r\n") != std::string::npos) return false;
    lines.push_back(line);
    at = end + 2;
  }
  return true;
}

// The value of "key=value", when the line is that.
bool Value(const std::string& line, const char* key, std::string& value) {
  const std::string k = std::string(key) + "=";
  if (line.compare(0, k.size(), k) != 0) return false;
  value = line.substr(k.size());
  return true;
}

bool Flag(const std::string& line, const char* key, bool& flag) {
  std::string v;
  if (!Value(line, key, v) || (v != "0" && v != "1")) return false;
  flag = v == "1";
  return true;
}

// A body whose last line is "end=" and the checksum of the lines before it.
bool ChecksumHolds(const std::string& bytes, const std::vector<std::string>& lines) {
  std::string end;
  if (lines.empty() || !Value(lines.back(), "end", end)) return false;
  const std::string body = bytes.substr(0, bytes.size() - lines.back().size() - 2);
  return end == Hex(Fnv32(body), 8);
}

// A journal of the given number of lines whose checksum holds; otherwise
// false with the reason.
bool WholeAndUndamaged(const std::string& bytes, const std::vector<std::string>& lines, size_t count,
                       std::string& problem) {
  if (lines.size() != count) {
    problem = "The journal is not whole: its first or end line is missing.";
    return false;
  }
  if (!ChecksumHolds(bytes, lines)) {
    problem = "The journal is damaged: its checksum does not match.";
    return false;
  }
  return true;
}

// --- journals of earlier versions -----------------------------------------

// The first version: six lines of paths, written whole by an atomic
// replace. Only what it says happened is taken from it, only where its
// paths agree with where that restore put things, and only with every
// fact: without the replaced file's identity it could take any database
// for the restored one.
bool ParseJournal1(const std::vector<std::string>& lines, const std::string& database, RestoreJournal& j,
                   std::string& problem) {
  static const char* keys[] = {"database", "databaseId", "keptDatabase", "picDir", "stage", "keptPictures"};
  std::string v[6];
  if (lines.size() != 7 || lines[0] != kJournalHead1) {
    problem = "The journal is not whole.";
    return false;
  }
  for (int i = 0; i < 6; ++i)
    if (!Value(lines[i + 1], keys[i], v[i])) {
      problem = "The journal is not whole: its line \"" + std::string(keys[i]) + "\" is missing.";
      return false;
    }
  const std::string& db = v[0];
  const std::string& id = v[1];
  const std::string& kept = v[2];
  const std::string& pics = v[3];
  const std::string& stage = v[4];
  const std::string& keptPics = v[5];
  if (id.empty() || kept.empty()) {
    problem = "The journal lacks a fact: the identity of the database file the restore replaced.";
    return false;
  }
  const std::string name = GetFileBaseName(database);
  const bool consistent =
      platform::EqualsNoCase(pf::FileName(db), pf::FileName(database)) && IsIdentity(id) &&
      platform::EqualsNoCase(kept, db + ".bak") && platform::EqualsNoCase(pf::FileName(pics), name) &&
      (stage.empty() ? keptPics.empty()
                     : pf::ParentDir(stage) == pf::ParentDir(pics) && pf::IsStageOf(pf::FileName(stage), name)) &&
      (keptPics.empty() || keptPics == pics + ".bak");
  if (!consistent) {
    problem = "The journal does not describe a restore of this database.";
    return false;
  }
  j = RestoreJournal{};
  j.version = 1;
  j.hadDatabase = true;
  j.databaseId = id;
  j.staged = !stage.empty();
  j.hadPictures = !keptPics.empty();
  j.stageName = pf::FileName(stage);
  j.swapping = true;
  return true;
}

bool ParseJournal2(const std::string& bytes, const std::vector<std::string>& lines, RestoreJournal& j,
                   std::string& problem) {
  if (!WholeAndUndamaged(bytes, lines, 7, problem)) return false;
  RestoreJournal r;
  r.version = 2;
  r.swapping = true;
  if (!Value(lines[1], "databaseId", r.databaseId) || !Value(lines[2], "restored", r.restoredPrint) ||
      !Flag(lines[3], "staged", r.staged) || !Flag(lines[4], "keptPictures", r.hadPictures) ||
      !Flag(lines[5], "undo", r.undoing) || !(r.databaseId.empty() || IsIdentity(r.databaseId)) ||
      !IsFingerprint(r.restoredPrint) || (r.hadPictures && !r.staged)) {
    problem = "The journal does not describe a restore.";
    return false;
  }
  r.hadDatabase = !r.databaseId.empty();
  j = r;
  return true;
}

// The third version: as now, without the stage's key or the content of the
// stage and of the kept picture folder, its restored file fingerprinted by
// its ends.
bool ParseJournal3(const std::string& bytes, const std::vector<std::string>& lines, RestoreJournal& j,
                   std::string& problem) {
  if (!WholeAndUndamaged(bytes, lines, 13, problem)) return false;
  RestoreJournal r;
  r.version = 3;
  std::string kept;
  const bool read = Flag(lines[1], "hadDatabase", r.hadDatabase) && Value(lines[2], "databaseId", r.databaseId) &&
                    Value(lines[3], "restored", r.restoredPrint) && Flag(lines[4], "staged", r.staged) &&
                    Value(lines[5], "stage", r.stageToken) && Value(lines[6], "stageId", r.stageId) &&
                    Flag(lines[7], "hadPictures", r.hadPictures) && Value(lines[8], "picturesId", r.picturesId) &&
                    Value(lines[9], "kept", kept) && IsNumber(kept, r.kept) && Flag(lines[10], "swap", r.swapping) &&
                    Flag(lines[11], "undo", r.undoing);
  const bool consistent =
      read && r.hadDatabase == !r.databaseId.empty() && (r.databaseId.empty() || IsFileIdentity(r.databaseId)) &&
      IsFingerprint(r.restoredPrint) && r.staged == IsToken(r.stageToken) && (r.staged || r.stageToken.empty()) &&
      (r.staged || (r.stageId.empty() && !r.hadPictures)) &&
      (r.stageId.empty() || IsIdentity(r.stageId)) && r.hadPictures == !r.picturesId.empty() &&
      (r.picturesId.empty() || IsIdentity(r.picturesId)) && (!r.swapping || r.kept >= 1) &&
      (r.swapping || (r.kept == 0 && !r.hadPictures && !r.undoing)) && (!r.swapping || !r.staged || !r.stageId.empty());
  if (!consistent) {
    problem = read ? "The journal lacks a fact, or its facts do not agree." : "The journal does not describe a restore.";
    return false;
  }
  j = r;
  return true;
}

// --- places and proofs -----------------------------------------------------

// The names an earlier version gave its kept copies and its stage, taken
// only while its journal stands.
std::string KeptDatabaseOf(const RestorePlaces& p, const RestoreJournal& j) {
  return j.version >= 3 ? p.KeptDatabase(j.kept) : p.database + ".bak";
}
std::string KeptPicturesOf(const RestorePlaces& p, const RestoreJournal& j) {
  return j.version >= 3 ? p.KeptPictures(j.kept) : p.picDir + ".bak";
}
std::string StageOf(const RestorePlaces& p, const RestoreJournal& j) {
  if (j.version >= 3) return j.stageToken.empty() ? std::string() : p.StageOf(j.stageToken);
  const std::string root = pf::ParentDir(p.picDir);
  if (j.version == 2) return pf::JoinPath(root, "." + pf::FileName(p.picDir) + ".restore");
  return j.stageName.empty() ? std::string() : pf::JoinPath(root, j.stageName);
}

// The identity of a plain file at a path exactly as spelled ("" for a link
// or anything else): its device, inode and modification time, which no
// rename or second name changes. The time tells a file made anew in an
// inode freed a moment before (a kept copy deleted and another file put
// under its name) from the one recorded.
std::string FileIdOf(const std::string& path) {
  if (pf::KindAt(path) != pf::EntryKind::File) return std::string();
  const std::optional<pf::FileIdentity> id = pf::IdentityAt(path);
  if (!id) return std::string();
  return std::to_string(id->device) + ":" + std::to_string(id->inode) + ":" + std::to_string(id->stamp.modifiedNs);
}
// The identity the journal's version recorded for a file (the earlier
// versions: device and inode).
std::string FileIdOf(const std::string& path, const RestoreJournal& j) {
  if (j.version >= 3) return FileIdOf(path);
  return pf::KindAt(path) == pf::EntryKind::File ? DatabaseIdentity(path) : std::string();
}
// The identity of a folder of this user ("" for a link or anything else).
std::string FolderIdOf(const std::string& path) {
  bool own = false;
  if (pf::KindAt(path, &own) != pf::EntryKind::Folder || !own) return std::string();
  const std::optional<pf::FileIdentity> id = pf::EntryIdentityAt(path);
  return id ? std::to_string(id->device) + ":" + std::to_string(id->inode) : std::string();
}

// The stage's record: the journal's key, then the names of the files the
// stage is to be filled with, so that a removal takes those alone (a file
// the clerk put into it stays, and the stage with it).
// Without the names (a caller that did not tell them), the record is of
// the shape before them, which proves the stage's every file of this
// user.
rec::Record StageRecordOf(const std::string& key, const std::vector<std::string>* copies) {
  rec::Record r{kStageKind, copies ? kStageVersion : 2, {"key=" + key}};
  if (copies)
    for (const std::string& c : *copies) r.lines.push_back("copy=" + rec::Encode(c));
  return r;
}

// The key the stage's record in a folder holds, in either of its shapes
// (the shared record, or an earlier version's two CR LF lines); "" when
// the folder holds no such record, or one cannot be read. copies, when
// given, receives the names it was to be filled with, and copiesKnown
// whether the record says (an earlier version's does not).
std::string StageRecordKey(const std::string& folder, std::vector<std::string>* copies = nullptr,
                           bool* copiesKnown = nullptr) {
  if (copiesKnown) *copiesKnown = false;
  const std::string record = pf::JoinPath(folder, kStageRecord);
  if (pf::KindAt(record) != pf::EntryKind::File) return std::string();
  std::string bytes;
  if (rec::ReadBytes(record, kStageBound, bytes) != rec::RecordProblem::None) return std::string();
  std::string key;
  if (rec::HasHead(bytes, kStageKind)) {
    rec::Record r;
    if (rec::Parse(bytes, kStageKind, kStageVersion, r) != rec::RecordProblem::None || r.lines.empty() ||
        (r.version < 3 && r.lines.size() != 1) || !Value(r.lines[0], "key", key))
      return std::string();
    std::vector<std::string> names;
    for (size_t i = 1; i < r.lines.size(); ++i) {
      std::string encoded, name;
      if (!Value(r.lines[i], "copy", encoded) || !rec::Decode(encoded, name) || !pf::IsPlainName(name))
        return std::string();
      names.push_back(std::move(name));
    }
    if (copies) *copies = std::move(names);
    if (copiesKnown) *copiesKnown = r.version >= 3;
  } else {
    const std::string head = std::string(kStageRecordHead) + "\r\nkey=";
    if (bytes.size() != head.size() + kKeyLength + 2 || bytes.compare(0, head.size(), head) != 0 ||
        bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
      return std::string();
    key = bytes.substr(head.size(), kKeyLength);
  }
  return IsToken(key, kKeyLength) ? key : std::string();
}

// Whether the folder holds the stage's record with this key.
bool StageKeyHolds(const std::string& folder, const std::string& key) {
  return !key.empty() && StageRecordKey(folder) == key;
}

// What a stage holds besides its record, which a completed restore
// removes from the picture folder before its journal.
int StageSum(const std::string& folder, std::string& sum) {
  return pf::FolderContentDigest(folder, sum, kStageRecord);
}

// Whether the folder at path is this restore's stage as its journal
// recorded it: the identity it had when made (a number the next folder
// may be given) and the record inside repeating the journal's key. That
// is enough to remove it (a copy of the backup's pictures, which its
// removal empties with the record last). whole: to put it in place, or
// take it for the picture folder, it must also hold exactly what it held
// when the swap began. swapped: the folder took the picture folder's
// place, and a completed restore may have removed its record already
// (the journal goes after it); what it holds proves it then. An earlier
// version recorded the identity alone.
bool IsJournalsStage(const std::string& path, const RestoreJournal& j, bool whole, bool swapped = false) {
  if (j.stageId.empty() || FolderIdOf(path) != j.stageId) return false;
  if (j.version < 4) return true;
  const bool keyHolds = StageKeyHolds(path, j.stageKey);
  if (!whole || j.stageSum.empty()) return keyHolds;
  std::string sum;
  if (StageSum(path, sum) != pf::kOk || sum != j.stageSum) return false;
  return keyHolds || (swapped && pf::KindAt(pf::JoinPath(path, kStageRecord)) == pf::EntryKind::None);
}

bool StageHere(const RestorePlaces& p, const RestoreJournal& j, bool whole = false) {
  const std::string stage = StageOf(p, j);
  return !stage.empty() && IsJournalsStage(stage, j, whole);
}

// The stage at its own name again after an undo took it out of the
// picture folder's place: its record may have gone while it stood there
// (a completed restore of another database of this name removes a record
// left in the picture folder), and what it holds proves it then.
bool StageBack(const RestorePlaces& p, const RestoreJournal& j) {
  const std::string stage = StageOf(p, j);
  return StageHere(p, j) || (!stage.empty() && IsJournalsStage(stage, j, true, true));
}

// Whether a name in a stage is one of the (sorted) names it was to be
// filled with, or the aside a copy of one cut short left (".NAME.tmp" and
// six letters or digits, ReplacingFile's).
bool IsStagedName(const std::string& n, const std::vector<std::string>& copies) {
  if (std::binary_search(copies.begin(), copies.end(), n)) return true;
  constexpr size_t kTail = 6;
  const size_t tmp = n.size() >= 4 + kTail ? n.size() - 4 - kTail : 0;
  if (n.size() <= 1 + 4 + kTail || n[0] != '.' || n.compare(tmp, 4, ".tmp") != 0) return false;
  for (size_t i = n.size() - kTail; i < n.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(n[i]);
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return std::binary_search(copies.begin(), copies.end(), n.substr(1, tmp - 1));
}

// What in a stage its record does not name as a file it was to be
// filled with (shown as names, bytes without a cp1252 spelling as
// NameAsShown shows them): the clerk's, never removed. Empty for a
// record of an earlier version, which names none. 0 or the listing's
// error.
int NotStagedIn(const std::string& stage, std::vector<std::string>& others) {
  std::vector<std::string> copies;
  bool known = false;
  (void)StageRecordKey(stage, &copies, &known);
  if (!known) return pf::kOk;
  std::sort(copies.begin(), copies.end());
  if (const int planned = pf::PlannedFault(pf::FaultStep::List, stage)) return pf::ErrorFromErrno(planned);
  const int listed = pf::ForEachSystemEntry(pf::SystemPath(stage), [&](int, const char* entry, unsigned char) {
    const std::string e = entry;
    if (e == "." || e == ".." || e == kStageRecord) return true;
    const std::optional<std::string> n = pf::FromSystemPath(e);
    if (!n || !IsStagedName(*n, copies)) others.push_back(pf::NameAsShown(e));
    return true;
  });
  std::sort(others.begin(), others.end());
  return listed ? pf::ErrorFromErrno(listed) : pf::kOk;
}

// Removes a stage StageHere proved: its files (the pictures and what a
// copy cut short left), then its record, then itself, so that a removal
// stopped half-way leaves the record that proves the rest. A subfolder
// inside stops it there. Where its record names the files it was to be
// filled with, those alone go: anything else (a file the clerk put into
// it) stays, with the record and the folder, and left is set. 0 or the
// first error.
int RemoveStageFolder(const std::string& stage, bool* left = nullptr) {
  if (left) *left = false;
  if (const int planned = pf::PlannedFault(pf::FaultStep::List, stage)) return pf::ErrorFromErrno(planned);
  std::vector<std::string> copies;
  bool copiesKnown = false;
  (void)StageRecordKey(stage, &copies, &copiesKnown);
  // Asides of copies a kill cut short, where their records prove them.
  if (copiesKnown) (void)pf::RemoveOwnAsidesIn(stage);
  std::sort(copies.begin(), copies.end());
  std::vector<std::string> names;
  bool unnamed = false, others = false;
  const int listed = pf::ForEachSystemEntry(pf::SystemPath(stage), [&](int, const char* entry, unsigned char) {
    const std::string e = entry;
    if (e == "." || e == ".." || e == kStageRecord) return true;
    const std::optional<std::string> n = pf::FromSystemPath(e);
    if (copiesKnown && (!n || !IsStagedName(*n, copies))) others = true;
    else if (n) names.push_back(*n);
    else unnamed = true;
    return true;
  });
  if (listed) return pf::ErrorFromErrno(listed);
  if (unnamed) return pf::kPathFileAccess;
  if (others) {
    for (const std::string& n : names) {
      const std::string file = pf::JoinPath(stage, n);
      if (pf::KindAt(file) != pf::EntryKind::File) continue;
      if (const int err = pf::DeleteExact(file)) return err;
    }
    if (left) *left = true;
    return pf::kOk;
  }
  names.push_back(kStageRecord);
  for (const std::string& n : names) {
    const std::string file = pf::JoinPath(stage, n);
    const pf::EntryKind kind = pf::KindAt(file);
    if (kind == pf::EntryKind::None && n == kStageRecord) continue;
    if (kind != pf::EntryKind::File) return pf::kPathFileAccess;
    if (const int err = pf::DeleteExact(file)) return err;
  }
  pf::ReachKillPoint("restore stage emptied");
  return pf::RemoveDirExact(stage);
}

// An earlier version's fingerprint: the size and a hash of the first and
// last 64 KB.
std::string EndsFingerprint(const std::string& path) {
  std::int64_t size = 0;
  std::string head, tail;
  if (pf::ReadEnds(path, kFingerprintEnds, size, head, tail) != pf::kOk) return std::string();
  return std::to_string(size) + ":" + Hex(Fnv64(tail, Fnv64(head)), 16);
}

// Whether the file at path is the restored one, by the journal's print of
// it: every byte (its size is looked at first, so a file of another size
// is never read).
bool RestoredPrintHolds(const std::string& path, const RestoreJournal& j) {
  if (j.version < 4) return EndsFingerprint(path) == j.restoredPrint;
  const std::optional<pf::FileIdentity> id = pf::IdentityAt(path);
  if (!id || j.restoredPrint.compare(0, j.restoredPrint.find(':'), std::to_string(id->stamp.size)) != 0) return false;
  return DatabaseFingerprint(path) == j.restoredPrint;
}

enum class DbStand { Old, OldAside, Restored, Neither };

// Whether the database file still is (or is again) the one the restore
// replaced, set aside under its kept name, or the restored one. The
// database is replaced in one rename, so it is one or the other; a file
// that is neither (the folder was copied to another disk with its journal)
// tells nothing.
DbStand DatabaseStand(const RestorePlaces& p, const RestoreJournal& j) {
  const pf::EntryKind kind = pf::KindAt(p.database);
  if (kind == pf::EntryKind::None) {
    if (!j.hadDatabase) return DbStand::Old;
    return FileIdOf(KeptDatabaseOf(p, j), j) == j.databaseId ? DbStand::OldAside : DbStand::Neither;
  }
  if (kind != pf::EntryKind::File) return DbStand::Neither;
  const std::string id = FileIdOf(p.database, j);
  if (j.hadDatabase && id == j.databaseId) return DbStand::Old;
  if (!j.restoredPrint.empty()) return RestoredPrintHolds(p.database, j) ? DbStand::Restored : DbStand::Neither;
  // The first version kept no fingerprint: the file is the restored one
  // where the replaced one is kept beside it.
  return FileIdOf(KeptDatabaseOf(p, j), j) == j.databaseId ? DbStand::Restored : DbStand::Neither;
}

// Either: an earlier version's journal, its stage gone and the picture
// folder there; that version recorded no identity that tells which, so the
// database's stand decides.
enum class PicStand { Old, Between, Restored, Either, Unknown };

PicStand PicturesStand(const RestorePlaces& p, const RestoreJournal& j) {
  // Before the swap began the picture folder was not touched.
  if (!j.staged || !j.swapping) return PicStand::Old;
  const std::string picId = FolderIdOf(p.picDir);
  const bool missing = pf::KindAt(p.picDir) == pf::EntryKind::None;
  if (IsJournalsStage(p.picDir, j, true, true)) return PicStand::Restored;
  if (j.version >= 3) {
    if (j.hadPictures) {
      if (!picId.empty() && picId == j.picturesId) return PicStand::Old;
      if (missing && FolderIdOf(KeptPicturesOf(p, j)) == j.picturesId) return PicStand::Between;
    } else if (missing) {
      return PicStand::Old;
    }
    return PicStand::Unknown;
  }
  if (StageHere(p, j)) {
    if (!picId.empty()) return PicStand::Old;
    if (missing && !j.hadPictures) return PicStand::Old;
    if (missing && !FolderIdOf(KeptPicturesOf(p, j)).empty()) return PicStand::Between;
    return PicStand::Unknown;
  }
  return picId.empty() ? PicStand::Unknown : PicStand::Either;
}

// Whether the folder the restore made for its stage still stands at the
// stage's name: the folder of the identity the journal recorded, or, before
// that was recorded, the folder at the name whose token the journal held
// before the stage was made. Proven or not by what it holds, the journal
// names it, and goes only once it has gone: a stage emptied by a removal
// stopped before its last step, or one whose record was never written
// whole, is found again by the journal and by nothing else. An earlier
// version's stage, named without a token, is known by its name alone and
// is never taken on that.
bool JournalsStageStands(const RestorePlaces& p, const RestoreJournal& j) {
  if (j.version < 3 || !j.staged) return false;
  const std::string stage = StageOf(p, j);
  if (stage.empty()) return false;
  const std::string id = FolderIdOf(stage);
  return !id.empty() && (j.stageId.empty() || id == j.stageId);
}

// What each file holds now, for a message after a step that failed or a
// recovery that could not be proven.
std::vector<std::string> DescribeState(const RestorePlaces& p, const RestoreJournal& j) {
  std::vector<std::string> lines;
  const DbStand db = DatabaseStand(p, j);
  const std::string keptDb = KeptDatabaseOf(p, j);
  const bool dbMissing = pf::KindAt(p.database) == pf::EntryKind::None;
  switch (db) {
    case DbStand::Old:
      lines.push_back(dbMissing ? "Database file: " + p.database + " is not there, as before the restore."
                                : "Database file: " + p.database + " holds the database as it was before the restore.");
      break;
    case DbStand::OldAside:
      lines.push_back("Database file: " + p.database + " is missing; the database as it was before the restore is " +
                      keptDb + ".");
      break;
    case DbStand::Restored:
      // An earlier version's journal knew the restored file by its size
      // and its ends (or, the first, by the replaced one kept beside it):
      // a file edited in between since passes, and the box says so.
      if (j.version >= 4)
        lines.push_back("Database file: " + p.database + " holds the backup's database.");
      else
        lines.insert(lines.end(),
                     {"Database file: " + p.database + (j.restoredPrint.empty()
                                                            ? " is not the database the restore replaced;"
                                                            : " begins and ends as the backup's database, with its size;"),
                      "the journal, of an earlier version, cannot tell whether it is the backup's database or was",
                      "edited since the restore stopped."});
      if (j.hadDatabase && FileIdOf(keptDb, j) == j.databaseId)
        lines.push_back("The database as it was before the restore is kept as: " + keptDb);
      break;
    case DbStand::Neither:
      lines.push_back(dbMissing ? "Database file: " + p.database + " is missing."
                                : "Database file: " + p.database +
                                      " holds neither the database the restore replaced nor the backup's.");
      if (j.hadDatabase && FileIdOf(keptDb, j) == j.databaseId)
        lines.push_back("The database as it was before the restore is kept as: " + keptDb);
      break;
  }
  const std::string keptPics = KeptPicturesOf(p, j);
  PicStand pics = PicturesStand(p, j);
  if (pics == PicStand::Either) pics = db == DbStand::Restored ? PicStand::Restored : PicStand::Old;
  const bool picsMissing = pf::KindAt(p.picDir) == pf::EntryKind::None;
  switch (pics) {
    case PicStand::Old:
      lines.push_back(picsMissing ? "Picture folder: " + p.picDir + " is not there, as before the restore."
                                  : "Picture folder: " + p.picDir + " holds the pictures as they were before the restore.");
      break;
    case PicStand::Between:
      lines.push_back("Picture folder: " + p.picDir + " is missing; the picture folder as it was before the restore is " +
                      keptPics + ".");
      break;
    case PicStand::Restored:
      lines.push_back("Picture folder: " + p.picDir + " holds the backup's pictures.");
      if (j.hadPictures && ((j.version >= 3 && FolderIdOf(keptPics) == j.picturesId) ||
                            (j.version < 3 && !FolderIdOf(keptPics).empty())))
        lines.push_back("The picture folder as it was before the restore is kept as: " + keptPics);
      break;
    default:
      lines.push_back(picsMissing ? "Picture folder: " + p.picDir + " is missing."
                                  : "Picture folder: " + p.picDir +
                                        " is neither the folder the restore replaced nor the backup's pictures.");
      break;
  }
  if (StageHere(p, j))
    lines.push_back("The backup's pictures wait in: " + StageOf(p, j));
  else if (JournalsStageStands(p, j))
    lines.push_back("The folder the restore made for the backup's pictures is left as it is: " + StageOf(p, j));
  return lines;
}

std::vector<std::string> FailedStep(const RestorePlaces& p, const RestoreJournal& j, const std::string& what,
                                    int err) {
  std::vector<std::string> lines = {what, "Error code: " + std::to_string(err), "Error reason: " + pf::ErrorText(err),
                                    ""};
  for (const std::string& l : DescribeState(p, j)) lines.push_back(l);
  return lines;
}

std::vector<std::string> NotProven(const RestorePlaces& p, const RestoreJournal& j, const std::string& what) {
  std::vector<std::string> lines = {what, ""};
  for (const std::string& l : DescribeState(p, j)) lines.push_back(l);
  return lines;
}

// The restore's stage, left because it holds what the restore cannot prove
// it put there (a file added since, or what a write of its record stopped
// half-way left without its record of asides): named with what to do; its
// journal stays and names it again until it has gone.
std::vector<std::string> StageLeft(const RestorePlaces& p, const RestoreJournal& j) {
  std::vector<std::string> lines = NotProven(
      p, j, "The folder the restore made for the backup's pictures holds files the restore cannot prove it put there.");
  std::vector<std::string> others;
  if (NotStagedIn(StageOf(p, j), others) == pf::kOk && !others.empty()) {
    std::string names;
    for (const std::string& n : others) names += (names.empty() ? "" : ", ") + n;
    lines.insert(lines.end(), {"", "Files not from the backup, left as they are: " + names});
  }
  lines.insert(lines.end(), {"", "Look at the files in " + StageOf(p, j) + ", keep any you want elsewhere, and",
                             "remove that folder: the next open of the database then removes the journal " +
                                 p.journal + "."});
  return lines;
}

constexpr const char* kDatabaseChanged =
    "The database file was changed since the restore stopped: it is neither the one the restore replaced nor "
    "the backup's.";

// A recovery that found a half changed since its journal was written: it
// is left as it is, with what each holds and what the clerk can do.
std::vector<std::string> ChangedSince(const RestorePlaces& p, const RestoreJournal& j, const std::string& what) {
  std::vector<std::string> lines = NotProven(p, j, what);
  lines.insert(lines.end(),
               {"", "Nothing of it is replaced, moved or removed while it is so. To keep the database file and the",
                "picture folder as they are now, remove the journal " + p.journal + ";",
                "the copies and pictures named above stay where they are, for you to keep or remove."});
  return lines;
}

std::vector<std::string> JournalError(const std::string& what, const std::string& path, int err) {
  return {"The journal " + path + " " + what + ".", "Error code: " + std::to_string(err),
          "Error reason: " + pf::ErrorText(err)};
}

// Whether a folder holds a restore stage's record of any key: the stages
// of restores of this name elsewhere, whose journals this one cannot read.
bool HoldsStageRecord(const std::string& folder) { return !StageRecordKey(folder).empty(); }

// The first stage of a restore of this picture folder in its parent, of
// any token, that holds a stage's record ("" when none): a folder of that
// name without one is no restore's and is left alone. 0 or the listing's
// error.
int OtherStage(const RestorePlaces& p, std::string& found) {
  found.clear();
  const std::string root = pf::ParentDir(p.picDir);
  const std::string prefix = "." + pf::FileName(p.picDir) + "..stage-";
  if (const int planned = pf::PlannedFault(pf::FaultStep::List, root)) return pf::ErrorFromErrno(planned);
  std::vector<std::string> named;
  const int err = pf::ForEachSystemEntry(pf::SystemPath(root), [&](int, const char* entry, unsigned char) {
    const std::optional<std::string> n = pf::FromSystemPath(entry);
    if (n && n->size() > prefix.size() && platform::EqualsNoCase(n->substr(0, prefix.size()), prefix))
      named.push_back(pf::JoinPath(root, *n));
    return true;
  });
  if (err) return pf::ErrorFromErrno(err);
  for (const std::string& n : named)
    if (pf::KindAt(n) == pf::EntryKind::Folder && HoldsStageRecord(n)) {
      found = n;
      break;
    }
  return pf::kOk;
}

// --- the record of kept copies ---------------------------------------------

struct RecordEntry {
  int number = 0;
  bool folder = false;
  std::string id;
  // What it held when kept: a folder's content digest, a database copy's
  // size and hash of all its bytes (DatabaseFingerprint). "" where an
  // earlier version recorded none: nothing then proves the copy unchanged.
  std::string sum;
};

// One entry's line, in every version: "database=N ID [SUM]" or
// "pictures=N ID [SUM]". A database copy's SUM was first recorded by the
// third version. false when the line is not one.
bool ParseKeptLine(const std::string& line, int version, RecordEntry& e) {
  std::string v;
  if (Value(line, "database", v)) e.folder = false;
  else if (Value(line, "pictures", v)) e.folder = true;
  else return false;
  const size_t space = v.find(' ');
  if (space == std::string::npos || !IsNumber(v.substr(0, space), e.number) || e.number < 1) return false;
  e.id = v.substr(space + 1);
  if (const size_t second = e.id.find(' '); second != std::string::npos && (e.folder || version >= 3)) {
    e.sum = e.id.substr(second + 1);
    e.id.resize(second);
    if (!IsWholePrint(e.sum)) return false;
  }
  return e.folder ? IsIdentity(e.id) : IsFileIdentity(e.id);
}

// 0 with the entries (none when there is no record), or the error and why;
// damaged: the record is there but is not one this program wrote whole
// (kPathFileAccess), as against one that could not be read. Read in its
// shared shape (now) or in the CR LF shape of the first two versions.
int ReadKeptRecord(const RestorePlaces& p, std::vector<RecordEntry>& entries, std::string& problem,
                   bool* damaged = nullptr) {
  entries.clear();
  if (damaged) *damaged = false;
  const std::string notOurs = "The record of kept copies " + p.keptRecord + " is not one this program wrote, or it is damaged.";
  auto refuse = [&](const std::string& why) {
    problem = why;
    entries.clear();
    if (damaged) *damaged = true;
    return pf::kPathFileAccess;
  };
  const pf::EntryKind kind = pf::KindAt(p.keptRecord);
  if (kind == pf::EntryKind::None) return pf::kOk;
  if (kind != pf::EntryKind::File) return refuse("The record of kept copies " + p.keptRecord + " is not a plain file.");
  std::string bytes;
  int readError = 0;
  if (const rec::RecordProblem read = rec::ReadBytes(p.keptRecord, kKeptBound, bytes, &readError);
      read == rec::RecordProblem::TooLarge) {
    return refuse(notOurs);
  } else if (read != rec::RecordProblem::None) {
    const int err = readError ? readError : pf::kFileNotFound;
    problem = "The record of kept copies " + p.keptRecord + " cannot be read: " + pf::ErrorText(err);
    return err;
  }
  std::vector<std::string> lines;
  int version = 0;
  if (rec::HasHead(bytes, kKeptKind)) {
    rec::Record r;
    const rec::RecordProblem why = rec::Parse(bytes, kKeptKind, kKeptVersion, r);
    if (why != rec::RecordProblem::None) return refuse(notOurs + " It is " + rec::ProblemText(why) + ".");
    if (r.version != kKeptVersion) return refuse(notOurs);
    version = r.version;
    lines = std::move(r.lines);
  } else {
    if (!SplitLines(bytes, lines) || lines.size() < 2 || (lines[0] != kRecordHead && lines[0] != kRecordHead1) ||
        !ChecksumHolds(bytes, lines))
      return refuse(notOurs);
    version = lines[0] == kRecordHead ? 2 : 1;
    lines = std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
  }
  for (const std::string& line : lines) {
    RecordEntry e;
    if (!ParseKeptLine(line, version, e)) return refuse(notOurs);
    entries.push_back(e);
  }
  return pf::kOk;
}

int WriteKeptRecord(const RestorePlaces& p, const std::vector<RecordEntry>& entries) {
  rec::Record r{kKeptKind, kKeptVersion, {}};
  for (const RecordEntry& e : entries)
    r.lines.push_back(std::string(e.folder ? "pictures=" : "database=") + std::to_string(e.number) + " " + e.id +
                      (e.sum.empty() ? std::string() : " " + e.sum));
  return rec::Write(p.keptRecord, r);
}

// Sets a damaged or foreign record of kept copies aside under the first
// free NAME.cmf..kept.asideN, so that a restore goes on without it; the
// copies it listed are no longer counted or removed by any restore. 0 with
// the line the box says, or the error.
int SetKeptRecordAside(const RestorePlaces& p, const std::string& problem, std::string& said) {
  std::string aside;
  for (int n = 1; n < kMaxKeptNumber && aside.empty(); ++n)
    if (pf::KindAt(p.keptRecord + ".aside" + std::to_string(n)) == pf::EntryKind::None)
      aside = p.keptRecord + ".aside" + std::to_string(n);
  if (aside.empty()) return pf::kFileExists;
  if (const int err = pf::MoveFile(p.keptRecord, aside)) return err;
  if (const int err = pf::FlushFolderNames(pf::ParentDir(p.keptRecord))) return err;
  said = problem + " It was set aside as " + aside +
         ", and the restore went on without it: the copies it listed are no longer counted or removed by a "
         "restore; remove those you no longer need by hand.";
  return pf::kOk;
}

std::string PathOf(const RestorePlaces& p, const RecordEntry& e) {
  return e.folder ? p.KeptPictures(e.number) : p.KeptDatabase(e.number);
}

// Whether the entry at the copy's name is the one recorded (identity
// only: cheap, but an inode number and a time can be had again).
bool Proven(const RestorePlaces& p, const RecordEntry& e) {
  const std::string path = PathOf(p, e);
  return (e.folder ? FolderIdOf(path) : FileIdOf(path)) == e.id;
}

// Whether the copy still holds what it held when kept: its identity and
// its whole content as recorded (a folder's every entry, a file's size and
// every byte). A file made at a kept name in a freed inode with its time
// set back passes the identity, never the content. 0 with holds, or the
// error reading it; an entry with no content recorded never holds.
int HoldsAsKept(const RestorePlaces& p, const RecordEntry& e, bool& holds) {
  holds = false;
  if (e.sum.empty() || !Proven(p, e)) return pf::kOk;
  const std::string path = PathOf(p, e);
  std::string now;
  if (e.folder) {
    if (const int err = pf::FolderContentDigest(path, now)) return err;
  } else {
    // A copy of another size is never read.
    const std::optional<pf::FileStamp> st = pf::StampOf(path);
    if (!st) return pf::kFileNotFound;
    if (e.sum.compare(0, e.sum.find(':'), std::to_string(st->size)) != 0) return pf::kOk;
    std::int64_t size = 0;
    std::string hash;
    if (const int err = pf::WholeFileHash(path, size, hash)) return err;
    now = std::to_string(size) + ":" + hash;
  }
  holds = now == e.sum;
  return pf::kOk;
}

// The next number free under both kept names, past every recorded one: a
// number is never given twice while its record stands.
int NextKeptNumber(const RestorePlaces& p, const std::vector<RecordEntry>& entries) {
  int n = 1;
  for (const RecordEntry& e : entries) n = std::max(n, e.number + 1);
  while (n < kMaxKeptNumber && (pf::KindAt(p.KeptDatabase(n)) != pf::EntryKind::None ||
                                pf::KindAt(p.KeptPictures(n)) != pf::EntryKind::None))
    ++n;
  return n;
}

// Adds these kept copies to the record, each only where it stands as
// recorded. 0 or the error (problem set).
int RecordKeptCopies(const RestorePlaces& p, const std::vector<RecordEntry>& made, std::string& problem) {
  std::vector<RecordEntry> entries;
  if (const int err = ReadKeptRecord(p, entries, problem)) return err;
  bool added = false;
  for (RecordEntry m : made) {
    if (!Proven(p, m)) continue;
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const RecordEntry& e) { return e.number == m.number && e.folder == m.folder; }))
      continue;
    // The kept database copy's whole content, read now that it stands
    // under its kept name as the journal recorded it: the limit removes
    // it later only while it holds exactly that. One that cannot be read
    // is recorded without it, and is never removed by the limit.
    if (!m.folder && m.sum.empty()) m.sum = DatabaseFingerprint(PathOf(p, m));
    entries.push_back(m);
    added = true;
  }
  if (!added) return pf::kOk;
  if (const int err = WriteKeptRecord(p, entries)) {
    problem = "The kept copies could not be recorded in " + p.keptRecord + ": " + pf::ErrorText(err);
    return err;
  }
  return pf::kOk;
}

// This restore's kept copies as the journal describes them.
std::vector<RecordEntry> MadeBy(const RestoreJournal& j) {
  std::vector<RecordEntry> made;
  if (j.version < 3 || j.kept < 1) return made;
  if (j.hadDatabase) made.push_back({j.kept, false, j.databaseId, ""});
  if (j.staged && j.hadPictures) made.push_back({j.kept, true, j.picturesId, j.picturesSum});
  return made;
}

// Removes the oldest kept copies beyond the bound of each kind. Only what
// the record proves is counted or removed; a copy that cannot be removed
// (a folder holding more than files, a failure) is said, stays recorded
// for the next try and counts toward nothing.
void BoundKeptCopies(const RestorePlaces& p, int newest, RestoreCompletion& c) {
  std::vector<RecordEntry> entries;
  std::string problem;
  if (ReadKeptRecord(p, entries, problem)) {
    c.notes.push_back(problem);
    return;
  }
  std::vector<RecordEntry> keep;
  bool changed = false;
  for (const bool folder : {false, true}) {
    std::vector<RecordEntry> proven;
    for (const RecordEntry& e : entries) {
      if (e.folder != folder) continue;
      const std::string path = PathOf(p, e);
      bool holds = false;
      if (const int err = HoldsAsKept(p, e, holds)) {
        // Not known either way: it stays recorded, and counts for nothing now.
        c.notRemoved.push_back(path + " (it could not be read: " + pf::ErrorText(err) + ")");
        keep.push_back(e);
        continue;
      }
      if (holds) {
        proven.push_back(e);
        continue;
      }
      changed = true;
      if (Proven(p, e) && e.sum.empty()) {
        // Kept by an earlier version, which did not record what it held:
        // nothing proves it is still only that. Named once, no longer counted.
        c.notRemoved.push_back(path + " (an earlier version kept it without recording what it held: it stays, no "
                                      "longer counted; remove it by hand when no longer needed)");
        continue;
      }
      // No longer the copy made: not ours, never touched again. Where
      // something stands at its name (the copy with the clerk's picture
      // added, the clerk's own file in its place), it is named once.
      if (pf::KindAt(path) != pf::EntryKind::None) c.changed.push_back(path);
    }
    std::stable_sort(proven.begin(), proven.end(),
                     [](const RecordEntry& a, const RecordEntry& b) { return a.number > b.number; });
    // The oldest first, so that a stop half-way leaves the newest ones.
    for (size_t i = proven.size(); i-- > 0;) {
      const RecordEntry& e = proven[i];
      const std::string path = PathOf(p, e);
      if (i < static_cast<size_t>(kKeptCopiesBound)) {
        keep.push_back(e);
        if (e.number != newest) c.earlier.push_back(path);
        continue;
      }
      int err = folder ? pf::HoldsPlainFilesOnly(path) : pf::kOk;
      if (!err) err = folder ? pf::RemoveWrittenFolder(path) : pf::DeleteFile(path);
      if (err) {
        c.notRemoved.push_back(path + " (" +
                               (err == pf::kPathFileAccess && folder ? std::string("it holds more than the files kept")
                                                                      : pf::ErrorText(err)) +
                               ")");
        keep.push_back(e);
        continue;
      }
      c.removed.push_back(path);
      changed = true;
    }
  }
  std::stable_sort(c.earlier.begin(), c.earlier.end(), [&](const std::string& a, const std::string& b) {
    // newest first: the numbers are the ends of the names
    auto num = [](const std::string& s) {
      const size_t at = s.find_last_not_of("0123456789");
      return std::stoi(s.substr(at + 1));
    };
    return num(a) > num(b);
  });
  if (changed)
    if (const int err = WriteKeptRecord(p, keep))
      c.notes.push_back("The record of kept copies " + p.keptRecord + " could not be written: " + pf::ErrorText(err));
  c.keptBytes = 0;
  for (const RecordEntry& e : keep) {
    if (!Proven(p, e)) continue;
    const std::string path = PathOf(p, e);
    if (e.folder) {
      std::int64_t files = 0, bytes = 0;
      if (pf::FolderTotals(path, files, bytes) != pf::kOk) {
        c.keptBytes = -1;
        return;
      }
      c.keptBytes += bytes;
    } else if (const auto st = pf::StampOf(path)) {
      c.keptBytes += st->size;
    }
  }
}

// --- undo and finish ---------------------------------------------------------

// The stage of a restore that stopped before its swap: a copy of the
// backup's pictures, nothing of the clerk's. Removed where it is the
// journal's (StageHere); where it was made and its record or identity not
// yet written, only while still empty (an rmdir takes nothing else), and
// only the folder of the journal's identity where that was recorded. A
// write of its record stopped before its rename leaves that write's aside
// in it, which goes first where the record of asides proves it. 0 or the
// error; removed: one went. A stage still standing after this holds what
// nothing proves the restore's (JournalsStageStands): the caller keeps the
// journal that names it.
int RemoveUnswappedStage(const RestorePlaces& p, const RestoreJournal& j, bool& removed) {
  removed = false;
  const std::string stage = StageOf(p, j);
  if (stage.empty() || FolderIdOf(stage).empty()) return pf::kOk;
  if (StageHere(p, j)) {
    bool left = false;
    if (const int err = RemoveStageFolder(stage, &left)) return err;
    removed = !left;
  } else if (j.stageId.empty() || FolderIdOf(stage) == j.stageId) {
    if (!j.stageId.empty()) (void)pf::RemoveOwnAsidesIn(stage);
    removed = pf::RemoveDir(stage) == pf::kOk;
  }
  return pf::kOk;
}

// The stage's record, carried into the picture folder by the swap, goes
// once both halves are in place and before the journal: only the file
// holding this restore's key. What the folder holds besides it still
// proves the folder (IsJournalsStage), should the journal outlive it.
void RemoveStageRecord(const RestorePlaces& p, const RestoreJournal& j) {
  if (j.version < 4 || !j.staged || !StageKeyHolds(p.picDir, j.stageKey)) return;
  // A record that cannot be removed is a small hidden file no later
  // restore takes for its own: the restore is complete either way, and
  // the next open removes it (RemoveLeftStageRecord).
  (void)pf::DeleteExact(pf::JoinPath(p.picDir, kStageRecord));
}

// A stage's record left in the picture folder with no journal beside the
// database: the restore that brought it completed (a failed removal of
// the record, then the journal's) or was given up, and the record proves
// nothing any more; it is the program's own file (its shape and key say
// so), never the clerk's. Removed; where that fails too, the next open
// tries again. A journal of another database of this name that still
// needs it proves its stage by what the stage holds (IsJournalsStage).
void RemoveLeftStageRecord(const RestorePlaces& p) {
  if (!HoldsStageRecord(p.picDir)) return;
  if (pf::DeleteExact(pf::JoinPath(p.picDir, kStageRecord)) == pf::kOk)
    (void)pf::FlushFolderNames(p.picDir);
}

// Puts the database file and the picture folder back as they were before
// the restore and removes its stage, each step only on what the journal's
// identities prove; then checks that both are back. The database goes back
// first, in one rename, so that a stop anywhere after it is undone again,
// never finished. writtenId: a database file the running restore wrote
// where there was none (only it knows it; the recovery never deletes a
// database file). Empty when both are back, else what went wrong and
// what each file holds now. changed: something was moved.
std::vector<std::string> UndoRestore(const RestorePlaces& p, const RestoreJournal& j, const std::string& writtenId,
                                     bool& changed) {
  const std::string dbFolder = pf::ParentDir(p.database);
  const std::string keptDb = KeptDatabaseOf(p, j);
  switch (DatabaseStand(p, j)) {
    case DbStand::Old:
      // The kept name is the restore's own second name of the same file
      // where the keep got that far.
      if (j.hadDatabase && FileIdOf(keptDb, j) == j.databaseId) {
        if (int err = pf::DeleteFile(keptDb))
          return FailedStep(p, j, "The second name " + keptDb + " made by the restore could not be removed.", err);
        changed = true;
      }
      break;
    case DbStand::OldAside:
      if (int err = pf::RenameOver(keptDb, p.database))
        return FailedStep(p, j, "The database file could not be put back.", err);
      changed = true;
      break;
    case DbStand::Restored:
      // An earlier version proved the restored file by its ends alone: a
      // file edited in its middle since would pass, so it is never put
      // back over on that.
      if (j.version < 4)
        return ChangedSince(p, j, "The restore was being undone, but its journal, of an earlier version, can not "
                                  "prove that the database file was not changed since.");
      if (j.hadDatabase) {
        if (FileIdOf(keptDb, j) != j.databaseId)
          return NotProven(p, j, "The database as it was before the restore is not under " + keptDb + ".");
        if (int err = pf::RenameOver(keptDb, p.database))
          return FailedStep(p, j, "The database file could not be put back.", err);
      } else {
        if (writtenId.empty() || FileIdOf(p.database) != writtenId)
          return NotProven(p, j, "There was no database file before the restore; the restored one is left as it is.");
        if (int err = pf::DeleteFile(p.database))
          return FailedStep(p, j, "The restored database file (there was none before) could not be removed.", err);
      }
      changed = true;
      break;
    case DbStand::Neither:
      return ChangedSince(p, j, kDatabaseChanged);
  }
  if (changed)
    if (int err = pf::FlushFolderNames(dbFolder))
      return FailedStep(p, j, "The database's folder could not be flushed to disk.", err);

  if (j.staged) {
    const std::string stage = StageOf(p, j);
    const std::string keptPics = KeptPicturesOf(p, j);
    bool moved = false;
    switch (PicturesStand(p, j)) {
      case PicStand::Old:
      case PicStand::Either: break;
      case PicStand::Between:
        if (int err = pf::MoveFile(keptPics, p.picDir))
          return FailedStep(p, j, "The picture folder could not be put back.", err);
        moved = true;
        break;
      case PicStand::Restored:
        if (j.hadPictures && FolderIdOf(keptPics) != j.picturesId)
          return NotProven(p, j, "The picture folder as it was before the restore is not under " + keptPics + ".");
        if (pf::KindAt(stage) != pf::EntryKind::None)
          return NotProven(p, j, "Something the restore did not make stands at " + stage + ".");
        if (int err = pf::MoveFile(p.picDir, stage))
          return FailedStep(p, j, "The backup's pictures could not be moved out of the picture folder.", err);
        moved = true;
        if (j.hadPictures)
          if (int err = pf::MoveFile(keptPics, p.picDir))
            return FailedStep(p, j, "The picture folder could not be put back.", err);
        break;
      case PicStand::Unknown:
        return ChangedSince(p, j, "The picture folder is neither the one the restore replaced nor the backup's pictures.");
    }
    if (moved) {
      changed = true;
      if (int err = pf::FlushFolderNames(pf::ParentDir(p.picDir)))
        return FailedStep(p, j, "The picture folders' folder could not be flushed to disk.", err);
    }
    // A copy of the backup's pictures: nothing is lost with it.
    if (StageBack(p, j)) {
      if (int err = RemoveStageFolder(stage))
        return FailedStep(p, j, "The backup's staged pictures could not be removed.", err);
      changed = true;
    } else if (JournalsStageStands(p, j) && !j.stageId.empty() && pf::RemoveDir(stage) == pf::kOk) {
      // Emptied by a removal stopped before its last step, its record gone
      // with the rest: the folder of the journal's identity goes while
      // empty, as an rmdir takes nothing else.
      changed = true;
    }
  }
  // Both halves, seen again.
  const PicStand pics = PicturesStand(p, j);
  if (DatabaseStand(p, j) != DbStand::Old || !(pics == PicStand::Old || pics == PicStand::Either) ||
      (j.staged && StageBack(p, j)))
    return NotProven(p, j, "The restore could not be undone whole.");
  if (JournalsStageStands(p, j)) return StageLeft(p, j);
  return {};
}

// Puts the staged pictures in place of the picture folder (kept under its
// kept name) where the database already is the restored one, then checks
// that both hold the backup and records the kept copies. Empty when both
// do, else what went wrong and what each file holds now.
std::vector<std::string> FinishRestore(const RestorePlaces& p, RestoreJournal& j, bool& changed,
                                       std::vector<std::string>& notes, std::string& keptPictures) {
  std::vector<RecordEntry> made = MadeBy(j);
  if (j.staged) {
    const std::string stage = StageOf(p, j);
    const PicStand pics = PicturesStand(p, j);
    if (pics == PicStand::Unknown)
      return ChangedSince(p, j, "The picture folder is neither the one the restore replaced nor the backup's pictures.");
    if ((pics == PicStand::Old || pics == PicStand::Between) && !StageHere(p, j, true))
      return ChangedSince(p, j, "The backup's pictures are not where the restore staged them, or were changed there.");
    if (pics == PicStand::Old && pf::KindAt(p.picDir) != pf::EntryKind::None) {
      std::string sum;
      if (j.version >= 4 && (pf::FolderContentDigest(p.picDir, sum) != pf::kOk || sum != j.picturesSum))
        return ChangedSince(p, j, "The picture folder was changed since the restore stopped (a picture added, removed "
                                  "or changed), or it could not be read.");
      std::string kept = KeptPicturesOf(p, j);
      if (j.version < 3) {
        // An earlier version's copies are never renamed: the folder takes
        // a kept name of this version, and the record proves it.
        std::vector<RecordEntry> entries;
        std::string problem;
        if (const int err = ReadKeptRecord(p, entries, problem)) return NotProven(p, j, problem + " " + pf::ErrorText(err));
        const int n = NextKeptNumber(p, entries);
        kept = p.KeptPictures(n);
        if (pf::FolderContentDigest(p.picDir, sum) != pf::kOk)
          return NotProven(p, j, "The picture folder could not be read.");
        made.push_back({n, true, FolderIdOf(p.picDir), sum});
      }
      if (pf::KindAt(kept) != pf::EntryKind::None)
        return NotProven(p, j, "Something the restore did not make stands at " + kept + ".");
      if (int err = pf::MoveFile(p.picDir, kept))
        return FailedStep(p, j, "The picture folder could not be kept as " + kept + ".", err);
      changed = true;
      keptPictures = kept;
    }
    if (pics == PicStand::Old || pics == PicStand::Between) {
      if (int err = pf::MoveFile(stage, p.picDir))
        return FailedStep(p, j, "The backup's pictures could not be put in place.", err);
      changed = true;
      if (int err = pf::FlushFolderNames(pf::ParentDir(p.picDir)))
        return FailedStep(p, j, "The picture folders' folder could not be flushed to disk.", err);
    }
  }
  const PicStand pics = PicturesStand(p, j);
  if (DatabaseStand(p, j) != DbStand::Restored || !(pics == PicStand::Restored || pics == PicStand::Either || !j.staged))
    return NotProven(p, j, "The restore could not be finished whole.");
  if (keptPictures.empty() && j.hadPictures) {
    const std::string kept = KeptPicturesOf(p, j);
    if (j.version >= 3 ? FolderIdOf(kept) == j.picturesId : !FolderIdOf(kept).empty()) keptPictures = kept;
  }
  std::string problem;
  if (RecordKeptCopies(p, made, problem)) notes.push_back(problem);
  return {};
}

}  // namespace

std::string RestorePlaces::KeptDatabase(int number) const { return database + "..kept" + std::to_string(number); }
std::string RestorePlaces::KeptPictures(int number) const { return picDir + "..kept" + std::to_string(number); }
std::string RestorePlaces::StageOf(const std::string& token) const {
  return pf::JoinPath(pf::ParentDir(picDir), "." + pf::FileName(picDir) + "..stage-" + token);
}

RestorePlaces PlacesOf(const std::string& database, const std::string& picsRoot) {
  RestorePlaces p;
  p.database = pf::Resolve(database);
  p.journal = RestoreJournalPath(p.database);
  p.keptRecord = p.database + "..kept";
  p.picDir = pf::Resolve(pf::JoinPath(picsRoot, GetFileBaseName(p.database)));
  return p;
}

std::string DatabaseIdentity(const std::string& path) {
  const std::optional<pf::FileIdentity> id = pf::IdentityAt(path);
  if (!id) return std::string();
  return std::to_string(id->device) + ":" + std::to_string(id->inode);
}

std::string DatabaseFingerprint(const std::string& path, const std::function<void()>& working) {
  std::int64_t size = 0;
  std::string hash;
  if (pf::WholeFileHash(path, size, hash, working) != pf::kOk) return std::string();
  return std::to_string(size) + ":" + hash;
}

std::string RestoreJournalPath(const std::string& database) { return database + ".restoring"; }

namespace {

// The journal's facts, one "key=value" line each, in this order: what the
// fourth version wrote between its head and end lines, and what the
// record of the fifth holds.
std::vector<std::string> JournalFacts(const RestoreJournal& j) {
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  return {"hadDatabase=" + flag(j.hadDatabase), "databaseId=" + j.databaseId, "restored=" + j.restoredPrint,
          "staged=" + flag(j.staged),           "stage=" + j.stageToken,       "stageKey=" + j.stageKey,
          "stageId=" + j.stageId,               "stageSum=" + j.stageSum,      "hadPictures=" + flag(j.hadPictures),
          "picturesId=" + j.picturesId,         "picturesSum=" + j.picturesSum, "kept=" + std::to_string(j.kept),
          "swap=" + flag(j.swapping),           "undo=" + flag(j.undoing)};
}
constexpr size_t kJournalFacts = 14;

// The facts of a journal of the fourth or fifth version (lines: exactly
// the facts, in JournalFacts' order), each where the others say it must
// be; false with the reason otherwise.
bool ParseJournalFacts(const std::vector<std::string>& lines, int version, RestoreJournal& j, std::string& problem) {
  if (lines.size() != kJournalFacts) {
    problem = "The journal does not describe a restore.";
    return false;
  }
  RestoreJournal r;
  r.version = version;
  std::string kept;
  const bool read = Flag(lines[0], "hadDatabase", r.hadDatabase) && Value(lines[1], "databaseId", r.databaseId) &&
                    Value(lines[2], "restored", r.restoredPrint) && Flag(lines[3], "staged", r.staged) &&
                    Value(lines[4], "stage", r.stageToken) && Value(lines[5], "stageKey", r.stageKey) &&
                    Value(lines[6], "stageId", r.stageId) && Value(lines[7], "stageSum", r.stageSum) &&
                    Flag(lines[8], "hadPictures", r.hadPictures) && Value(lines[9], "picturesId", r.picturesId) &&
                    Value(lines[10], "picturesSum", r.picturesSum) && Value(lines[11], "kept", kept) &&
                    IsNumber(kept, r.kept) && Flag(lines[12], "swap", r.swapping) && Flag(lines[13], "undo", r.undoing);
  // Every fact there, and each where the others say it must be: once the
  // swap began, the stage's and the kept picture folder's content are
  // recorded as well as their identities.
  const bool consistent =
      read && r.hadDatabase == !r.databaseId.empty() && (r.databaseId.empty() || IsFileIdentity(r.databaseId)) &&
      IsWholePrint(r.restoredPrint) && r.staged == IsToken(r.stageToken) && r.staged == IsToken(r.stageKey, kKeyLength) &&
      (r.staged || (r.stageToken.empty() && r.stageKey.empty())) &&
      (r.staged || (r.stageId.empty() && !r.hadPictures)) && (r.stageId.empty() || IsIdentity(r.stageId)) &&
      (r.stageSum.empty() || (IsWholePrint(r.stageSum) && !r.stageId.empty())) &&
      r.hadPictures == !r.picturesId.empty() && (r.picturesId.empty() || IsIdentity(r.picturesId)) &&
      r.hadPictures == !r.picturesSum.empty() && (r.picturesSum.empty() || IsWholePrint(r.picturesSum)) &&
      (!r.swapping || r.kept >= 1) && (r.swapping || (r.kept == 0 && !r.hadPictures && !r.undoing && r.stageSum.empty())) &&
      (!r.swapping || !r.staged || (!r.stageId.empty() && !r.stageSum.empty()));
  if (!consistent) {
    problem = read ? "The journal lacks a fact, or its facts do not agree." : "The journal does not describe a restore.";
    return false;
  }
  j = r;
  return true;
}

}  // namespace

std::string FormatRestoreJournal(const RestoreJournal& j) {
  std::string bytes;
  // Every fact is digits, letters and colons: a line always fits.
  if (!rec::Format(rec::Record{kJournalKind, kJournalVersion, JournalFacts(j)}, bytes)) return std::string();
  return bytes;
}

bool ParseRestoreJournal(const std::string& bytes, const std::string& database, RestoreJournal& j,
                         std::string& problem) {
  if (rec::HasHead(bytes, kJournalKind)) {
    rec::Record r;
    const rec::RecordProblem why = rec::Parse(bytes, kJournalKind, kJournalVersion, r);
    if (why != rec::RecordProblem::None) {
      problem = "The journal is " + rec::ProblemText(why) + ".";
      return false;
    }
    // Versions up to the fourth were never written in this shape.
    if (r.version != kJournalVersion) {
      problem = "The journal does not describe a restore.";
      return false;
    }
    return ParseJournalFacts(r.lines, r.version, j, problem);
  }
  std::vector<std::string> lines;
  if (!SplitLines(bytes, lines)) {
    problem = "The journal is not whole: its last line is cut short.";
    return false;
  }
  if (lines[0] == kJournalHead1) return ParseJournal1(lines, database, j, problem);
  if (lines[0] == kJournalHead2) return ParseJournal2(bytes, lines, j, problem);
  if (lines[0] == kJournalHead3) return ParseJournal3(bytes, lines, j, problem);
  if (lines[0] != kJournalHead) {
    problem = "The journal is not whole: its first or end line is missing.";
    return false;
  }
  if (!WholeAndUndamaged(bytes, lines, kJournalFacts + 2, problem)) return false;
  return ParseJournalFacts(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), 4, j, problem);
}

int WriteRestoreJournal(const std::string& database, const RestoreJournal& j) {
  return rec::Write(RestoreJournalPath(database), rec::Record{kJournalKind, kJournalVersion, JournalFacts(j)});
}

int RemoveRestoreJournal(const std::string& database) {
  const std::string path = RestoreJournalPath(database);
  if (pf::KindAt(path) == pf::EntryKind::None) return pf::kOk;
  if (int err = pf::DeleteFile(path)) return err;
  return pf::FlushFolderNames(pf::ParentDir(path));
}

int ProvenKeptCopies(const RestorePlaces& p, std::vector<KeptCopy>& copies, std::string* problem) {
  copies.clear();
  std::vector<RecordEntry> entries;
  std::string why;
  if (const int err = ReadKeptRecord(p, entries, why)) {
    if (problem) *problem = why;
    return err;
  }
  for (const RecordEntry& e : entries) {
    bool holds = false;
    if (HoldsAsKept(p, e, holds) == pf::kOk && holds) copies.push_back({e.number, e.folder, PathOf(p, e)});
  }
  std::stable_sort(copies.begin(), copies.end(), [](const KeptCopy& a, const KeptCopy& b) { return a.number > b.number; });
  return pf::kOk;
}

// --- the running restore -----------------------------------------------------

RestoreRun::RestoreRun(const std::string& database, const std::string& picsRoot) : p_(PlacesOf(database, picsRoot)) {}

bool RestoreRun::Record(RestoreStepFailure& f) {
  if (const int err = WriteRestoreJournal(p_.database, j_)) {
    f = {err, pf::ErrorText(err), p_.journal};
    return false;
  }
  return true;
}

bool RestoreRun::Begin(const std::string& restoredPrint, bool withPictures, RestoreStepFailure& f) {
  j_ = RestoreJournal{};
  const pf::EntryKind kind = pf::KindAt(p_.database);
  if (kind != pf::EntryKind::None && kind != pf::EntryKind::File) {
    f = {pf::kPathFileAccess, "the database file's name holds something that is not a plain file", p_.database};
    return false;
  }
  j_.hadDatabase = kind == pf::EntryKind::File;
  if (j_.hadDatabase && (j_.databaseId = FileIdOf(p_.database)).empty()) {
    f = {pf::kDeviceIO, pf::ErrorText(pf::kDeviceIO), p_.database};
    return false;
  }
  j_.restoredPrint = restoredPrint;
  j_.staged = withPictures;
  // Drawn and journalled before the stage is made: a stage of this name is
  // this restore's, and no other restore's (another database of this name
  // in another folder) is ever taken for it.
  if (withPictures) {
    j_.stageToken = NewToken();
    j_.stageKey = NewToken(kKeyLength);
  }
  // The kept copies are numbered from their record: one that cannot be
  // read stops the restore before anything is made. One that is damaged
  // or not this program's is set aside, said, and the restore goes on.
  std::vector<RecordEntry> entries;
  std::string problem;
  bool damaged = false;
  if (const int err = ReadKeptRecord(p_, entries, problem, &damaged)) {
    std::string said;
    const int aside = damaged ? SetKeptRecordAside(p_, problem, said) : err;
    if (aside) {
      f = {aside, damaged ? problem + " It could not be set aside: " + pf::ErrorText(aside) : problem, p_.keptRecord};
      return false;
    }
    notes_.push_back(said);
  }
  if (pf::KindAt(p_.journal) != pf::EntryKind::None) {
    f = {pf::kFileExists, "a journal is there already", p_.journal};
    return false;
  }
  return Record(f);
}

bool RestoreRun::MakeStage(RestoreStepFailure& f, const std::vector<std::string>* copies) {
  const std::string stage = Stage();
  const std::string root = pf::ParentDir(stage);
  if (!pf::IsDirectory(root))
    if (const int err = pf::MakeDir(root)) {
      f = {err, pf::ErrorText(err), root};
      return false;
    }
  // A stage of another restore onto this picture folder (a database of
  // this name in another folder shares it) means that restore stopped
  // half-way: its own database's open mends it, and until then no restore
  // swaps the folder it may yet put back.
  std::string other;
  if (const int err = OtherStage(p_, other)) {
    f = {err, "the picture folders' folder could not be read: " + pf::ErrorText(err), root};
    return false;
  }
  if (!other.empty()) {
    f = {pf::kFileExists,
         "this folder holds pictures a restore of a database named " + pf::FileName(p_.picDir) +
             " staged, and no journal beside this database names it. Either a database of this name in another "
             "folder has a restore that stopped half-way (open that database: its open finishes or undoes it), or "
             "that restore's journal is gone. If no other database of this name is being restored, look at the "
             "pictures in the folder, keep any you want elsewhere, remove the folder, and restore again",
         other};
    return false;
  }
  if (const int err = pf::MakeDir(stage)) {
    f = {err, pf::ErrorText(err), stage};
    return false;
  }
  pf::ReachKillPoint("restore stage made");
  j_.stageId = FolderIdOf(stage);
  if (j_.stageId.empty() || !Record(f)) {
    // Made a moment ago and still empty: nothing is lost with it.
    (void)pf::RemoveDir(stage);
    j_.stageId.clear();
    if (!f.error) f = {pf::kDeviceIO, pf::ErrorText(pf::kDeviceIO), stage};
    return false;
  }
  pf::ReachKillPoint("restore stage identified");
  // The record that repeats the journal's key: a folder made later in the
  // same inode, or given this name by hand, does not hold it.
  if (const int err = rec::Write(pf::JoinPath(stage, kStageRecord), StageRecordOf(j_.stageKey, copies))) {
    f = {err, pf::ErrorText(err), pf::JoinPath(stage, kStageRecord)};
    return false;  // the stage goes with Abandon, as after a failed copy
  }
  return true;
}

std::vector<std::string> RestoreRun::Abandon() {
  bool removed = false;
  if (const int err = RemoveUnswappedStage(p_, j_, removed)) {
    std::vector<std::string> lines = FailedStep(p_, j_, "The backup's staged pictures could not be removed.", err);
    lines.insert(lines.end(), {"", "The next open of the database removes them."});
    return lines;
  }
  // The journal names a stage it cannot remove, and stays while it does.
  if (JournalsStageStands(p_, j_)) return StageLeft(p_, j_);
  if (const int err = RemoveRestoreJournal(p_.database))
    return {"The database file and the picture folder are as they were.",
            "The journal " + p_.journal + " could not be removed (" + pf::ErrorText(err) +
                "): the next open of the database removes it."};
  return {};
}

bool RestoreRun::BeginSwap(RestoreStepFailure& f) {
  std::vector<RecordEntry> entries;
  std::string problem;
  if (const int err = ReadKeptRecord(p_, entries, problem)) {
    f = {err, problem, p_.keptRecord};
    return false;
  }
  j_.kept = NextKeptNumber(p_, entries);
  if (j_.kept >= kMaxKeptNumber) {
    f = {pf::kFileExists, "no number is free for the kept copies", p_.KeptDatabase(j_.kept)};
    return false;
  }
  if (j_.staged) {
    bool own = false;
    const pf::EntryKind kind = pf::KindAt(p_.picDir, &own);
    if (kind != pf::EntryKind::None && (kind != pf::EntryKind::Folder || !own)) {
      f = {pf::kPathFileAccess, "the picture folder is not a folder of this user", p_.picDir};
      return false;
    }
    j_.hadPictures = kind == pf::EntryKind::Folder;
    j_.picturesId = j_.hadPictures ? FolderIdOf(p_.picDir) : std::string();
    // What each holds now, staged and flushed: the recovery moves or
    // removes either only while it still holds exactly that, and a kept
    // folder is removed later only while it does.
    std::string stageSum, picturesSum;
    if (const int err = StageSum(Stage(), stageSum)) {
      f = {err, pf::ErrorText(err), Stage()};
      return false;
    }
    if (j_.hadPictures)
      if (const int err = pf::FolderContentDigest(p_.picDir, picturesSum)) {
        f = {err, pf::ErrorText(err), p_.picDir};
        return false;
      }
    j_.stageSum = stageSum;
    j_.picturesSum = picturesSum;
    // The stage's name on disk before anything is swapped: a power cut
    // after the database went in would otherwise leave it without the
    // pictures the journal pairs it with, and nothing to finish with.
    if (const int err = pf::FlushFolderNames(pf::ParentDir(Stage()))) {
      f = {err, pf::ErrorText(err), pf::ParentDir(Stage())};
      return false;
    }
  }
  j_.swapping = true;
  return Record(f);
}

bool RestoreRun::KeepDatabase(RestoreStepFailure& f) {
  if (!j_.hadDatabase) return true;
  const std::string kept = p_.KeptDatabase(j_.kept);
  bool unsupported = false;
  int err = pf::LinkAs(p_.database, kept, &unsupported);
  // Without second names the file itself moves to its kept name: the
  // database is missing until the copy below takes its place, and the next
  // start puts the kept one back, which keeps its identity.
  if (err && unsupported) err = pf::MoveFile(p_.database, kept);
  if (!err) err = pf::FlushFolderNames(pf::ParentDir(p_.database));
  if (err) f = {err, pf::ErrorText(err), kept};
  return !err;
}

bool RestoreRun::ReplaceDatabase(const std::string& source, RestoreStepFailure& f,
                                 const std::function<void()>& working) {
  std::string reason;
  int err = ReplaceByCopy(source, p_.database, &reason, working);
  if (!j_.hadDatabase) writtenId_ = FileIdOf(p_.database);
  if (!err && (err = pf::FlushFolderNames(pf::ParentDir(p_.database)))) reason = pf::ErrorText(err);
  if (err) f = {err, reason.empty() ? pf::ErrorText(err) : reason, p_.database};
  return !err;
}

bool RestoreRun::SwapPictures(RestoreStepFailure& f) {
  if (!j_.staged) return true;
  int err = 0;
  if (j_.hadPictures && (err = pf::MoveFile(p_.picDir, p_.KeptPictures(j_.kept)))) {
    f = {err, pf::ErrorText(err), p_.picDir};
    return false;
  }
  if ((err = pf::MoveFile(Stage(), p_.picDir)) || (err = pf::FlushFolderNames(pf::ParentDir(p_.picDir)))) {
    f = {err, pf::ErrorText(err), p_.picDir};
    return false;
  }
  return true;
}

std::vector<std::string> RestoreRun::Undo() {
  // Recorded first: where the undo stops short, the next start goes on
  // undoing, as the failure box says, instead of finishing.
  j_.undoing = true;
  const int journalError = WriteRestoreJournal(p_.database, j_);
  bool changed = false;
  std::vector<std::string> lines = UndoRestore(p_, j_, writtenId_, changed);
  if (lines.empty()) {
    if (const int err = RemoveRestoreJournal(p_.database))
      return {"The database file and the picture folder are as they were.",
              "The journal " + p_.journal + " could not be removed (" + pf::ErrorText(err) +
                  "): the next open of the database finds both as they were and removes it."};
    return lines;
  }
  lines.push_back("");
  if (!journalError)
    lines.push_back("At the next start the restore is undone.");
  else
    lines.push_back("The undo could not be recorded in the journal (" + pf::ErrorText(journalError) +
                    "): at the next start the restore is finished where the database file holds the backup's "
                    "database, and undone where it holds the old one.");
  return lines;
}

RestoreCompletion RestoreRun::Complete() {
  RestoreCompletion c;
  if (j_.hadDatabase) c.keptDatabase = p_.KeptDatabase(j_.kept);
  if (j_.staged && j_.hadPictures) c.keptPictures = p_.KeptPictures(j_.kept);
  // The kept copies are recorded before the journal goes: until then the
  // journal proves them.
  std::string problem;
  if (RecordKeptCopies(p_, MadeBy(j_), problem)) {
    c.notes.push_back(problem + "; the journal stays, and the next open of the database records them.");
    return c;
  }
  RemoveStageRecord(p_, j_);
  if (const int err = RemoveRestoreJournal(p_.database))
    c.notes.push_back("The journal " + p_.journal + " could not be removed (" + pf::ErrorText(err) +
                      "): the next open of the database finds the restore finished and removes it.");
  BoundKeptCopies(p_, j_.kept, c);
  c.notes.insert(c.notes.begin(), notes_.begin(), notes_.end());
  return c;
}

// --- the recovery --------------------------------------------------------------

RestoreRecovery RecoverInterruptedRestore(const std::string& database, const std::string& picsRoot) {
  RestoreRecovery r;
  r.places = PlacesOf(database, picsRoot);
  const RestorePlaces& p = r.places;
  const std::string& path = p.journal;
  const pf::EntryKind kind = pf::KindAt(path);
  if (kind == pf::EntryKind::None) {
    RemoveLeftStageRecord(p);
    return r;
  }
  r.found = true;
  r.unusable = true;  // until read whole
  if (kind != pf::EntryKind::File) {
    r.problems = {"The journal " + path + " is not a plain file."};
    return r;
  }
  std::string bytes;
  int readError = 0;
  if (const rec::RecordProblem read = rec::ReadBytes(path, kJournalBound, bytes, &readError);
      read == rec::RecordProblem::TooLarge) {
    r.problems = {"The journal " + path + " is larger than any journal the program writes."};
    return r;
  } else if (read != rec::RecordProblem::None) {
    r.problems = JournalError("cannot be read", path, readError ? readError : pf::kFileNotFound);
    return r;
  }
  std::string problem;
  if (!ParseRestoreJournal(bytes, p.database, r.journal, problem)) {
    r.problems = {problem};
    return r;
  }
  r.unusable = false;
  RestoreJournal& j = r.journal;
  // An earlier version recorded no identity of its stage: its name is
  // taken while its journal stands, never a link nor another user's.
  if (j.version < 3 && j.staged) j.stageId = FolderIdOf(StageOf(p, j));

  if (!j.swapping) {
    // Stopped while it staged the pictures: nothing of the database's was
    // changed; the stage it made (its identity recorded) goes.
    r.abandoned = true;
    if (int err = RemoveUnswappedStage(p, j, r.removedLeft)) {
      r.problems = FailedStep(p, j, "The backup's staged pictures could not be removed.", err);
      r.changed = true;
      return r;
    }
    if (JournalsStageStands(p, j)) {
      r.problems = StageLeft(p, j);
      return r;
    }
  } else {
    const DbStand db = DatabaseStand(p, j);
    const PicStand pics = PicturesStand(p, j);
    // A copy of the folder with its journal holds a new database file and
    // no file the restore kept; where the replaced file is still kept
    // beside it, this is the folder the restore ran in, and the database
    // was changed since.
    const bool keptBeside = j.hadDatabase && FileIdOf(KeptDatabaseOf(p, j), j) == j.databaseId;
    if (db == DbStand::Neither && !j.undoing && !keptBeside && (pics == PicStand::Old || pics == PicStand::Either)) {
      r.cleared = true;
    } else if (j.undoing || db == DbStand::Old || db == DbStand::OldAside) {
      r.problems = UndoRestore(p, j, "", r.changed);
      r.undone = r.problems.empty();
    } else if (db == DbStand::Restored) {
      r.problems = FinishRestore(p, j, r.changed, r.notes, r.keptPictures);
      r.finished = r.problems.empty();
      if (r.finished && j.hadDatabase && FileIdOf(KeptDatabaseOf(p, j), j) == j.databaseId)
        r.keptDatabase = KeptDatabaseOf(p, j);
    } else {
      r.problems = ChangedSince(p, j, kDatabaseChanged);
    }
  }
  if (r.problems.empty()) {
    if (r.finished) RemoveStageRecord(p, j);
    if (int err = RemoveRestoreJournal(p.database)) r.problems = JournalError("could not be removed", path, err);
  }
  return r;
}

std::string RecoveryText(const RestoreRecovery& r) {
  const RestorePlaces& p = r.places;
  const std::string& journal = p.journal;
  if (r.unusable) {
    std::vector<std::string> lines = {"!!!!!  RESTORE JOURNAL NOT USABLE !!!!!", "",
                                      "A restore of this database stopped half-way, but its journal",
                                      journal, "can not be followed:"};
    lines.insert(lines.end(), r.problems.begin(), r.problems.end());
    lines.insert(lines.end(), {"", "It was left as it is, and nothing was changed.",
                               "Look at the database file and its picture folder; once they are as wanted,",
                               "remove the journal file. No restore onto this database runs while it is there.",
                               "", "Database file: " + p.database, "Picture folder: " + p.picDir});
    return platform::CrLines(lines);
  }
  if (!r.problems.empty()) {
    std::vector<std::string> lines = {"!!!!!  INTERRUPTED RESTORE NOT MENDED !!!!!", "",
                                      "A restore of this database stopped half-way, and it could not be mended:", ""};
    lines.insert(lines.end(), r.problems.begin(), r.problems.end());
    lines.push_back("");
    if (r.changed)
      lines.push_back("It is tried again at the next start.");
    else
      lines.insert(lines.end(), {"Nothing was changed. It is tried again at the next start; no restore onto this",
                                 "database runs while its journal " + journal + " is there."});
    return platform::CrLines(lines);
  }
  if (r.abandoned)
    return r.removedLeft ? "The last restore of this database did not finish; nothing was changed, and what it left "
                           "behind was removed."
                         : "The last restore of this database did not finish; nothing was changed.";
  if (r.cleared)
    return platform::CrLines({"--- INTERRUPTED RESTORE JOURNAL CLEARED ---", "",
                              "A restore of this database stopped half-way, but the database file is neither",
                              "the one it replaced nor the one it restored (the folder was copied or moved",
                              "since). Nothing was changed; the journal was removed.", "",
                              "Database file: " + p.database, "Picture folder: " + p.picDir});
  if (r.finished) {
    std::vector<std::string> lines = {"--- INTERRUPTED RESTORE FINISHED ---", "",
                                      "A restore of this database stopped half-way; it was finished now."};
    if (r.journal.version >= 4)
      lines.push_back("The database file and the picture folder both hold the backup.");
    else
      // An earlier version's journal knew the restored file by its size and
      // ends, or by the replaced one kept beside it: said as that.
      lines.insert(lines.end(),
                   {std::string(r.journal.staged ? "The picture folder holds the backup's pictures. " : "") +
                        (r.journal.restoredPrint.empty()
                             ? "The database file is not the one the restore replaced;"
                             : "The database file begins and ends as the backup's database, with its size;"),
                    "the journal, of an earlier version, cannot tell whether it is the backup's database or was",
                    "edited since the restore stopped."});
    lines.insert(lines.end(), {"", "Database file: " + p.database, "Picture folder: " + p.picDir});
    if (!r.keptDatabase.empty()) lines.push_back("The replaced database file is kept as: " + r.keptDatabase);
    if (!r.keptPictures.empty()) lines.push_back("The replaced picture folder is kept as: " + r.keptPictures);
    if (!r.notes.empty()) {
      lines.push_back("");
      lines.insert(lines.end(), r.notes.begin(), r.notes.end());
    }
    return platform::CrLines(lines);
  }
  return platform::CrLines({"--- INTERRUPTED RESTORE UNDONE ---", "",
                            "A restore of this database stopped half-way; it was undone now.",
                            "The database file and the picture folder are as they were before it.", "",
                            "Database file: " + p.database, "Picture folder: " + p.picDir});
}

void RecoverInterruptedRestoreAndTell(const std::string& database, const std::string& picsRoot) {
  const RestoreRecovery r = RecoverInterruptedRestore(database, picsRoot);
  if (!r.found) return;
  const bool fine = r.problems.empty() && !r.unusable;
  platform::MsgBox(RecoveryText(r), platform::MsgButtons::OK, "", 0,
                   fine ? platform::MsgIcon::Information : platform::MsgIcon::Exclamation);
}

}  // namespace core
