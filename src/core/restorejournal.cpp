#include "core/restorejournal.h"

#include <cstdio>

#include "core/filehelpers.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/stagefolder.h"
#include "platform/text.h"

namespace core {
namespace pf = platform::files;

namespace {

// The walks over kept copies stop here, whatever a folder holds.
constexpr int kMaxKeptCopies = 1000;
constexpr const char* kJournalHead = "PLOTWARD RESTORE JOURNAL 2";
constexpr const char* kOldJournalHead = "PLOTWARD RESTORE JOURNAL";
constexpr size_t kFingerprintEnds = 64 * 1024;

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
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsIdentity(const std::string& s) {
  const size_t colon = s.find(':');
  return colon != std::string::npos && AllDigits(s.substr(0, colon)) && AllDigits(s.substr(colon + 1));
}

bool IsFingerprint(const std::string& s) {
  const size_t colon = s.find(':');
  if (colon == std::string::npos || !AllDigits(s.substr(0, colon)) || s.size() != colon + 17) return false;
  for (size_t i = colon + 1; i < s.size(); ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f'))) return false;
  return true;
}

// The lines of a journal written with CR LF after every line; false when
// the bytes are not that (a line cut short, a stray line end).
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

// A journal of the first version: six lines of paths, written whole by an
// atomic replace. Only what it says happened is taken from it, and only
// where its paths agree with where that restore put things.
bool ParseOldJournal(const std::vector<std::string>& lines, const std::string& database, RestoreJournal& j,
                     std::string& problem) {
  static const char* keys[] = {"database", "databaseId", "keptDatabase", "picDir", "stage", "keptPictures"};
  std::string v[6];
  if (lines.size() != 7 || lines[0] != kOldJournalHead) {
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
  const std::string name = GetFileBaseName(database);
  const bool consistent =
      platform::EqualsNoCase(pf::FileName(db), pf::FileName(database)) && (id.empty() || IsIdentity(id)) &&
      id.empty() == kept.empty() && (kept.empty() || platform::EqualsNoCase(kept, db + ".bak")) &&
      platform::EqualsNoCase(pf::FileName(pics), name) &&
      (stage.empty() ? keptPics.empty()
                     : pf::ParentDir(stage) == pf::ParentDir(pics) && pf::IsStageOf(pf::FileName(stage), name)) &&
      (keptPics.empty() || keptPics == pics + ".bak");
  if (!consistent) {
    problem = "The journal does not describe a restore of this database.";
    return false;
  }
  j = RestoreJournal{};
  j.version = 1;
  j.databaseId = id;
  j.staged = !stage.empty();
  j.keptPictures = !keptPics.empty();
  j.stageName = pf::FileName(stage);
  return true;
}

std::string StageOf(const RestorePlaces& p, const RestoreJournal& j) {
  if (!j.staged) return std::string();
  return j.version >= 2 ? p.stage : pf::JoinPath(pf::ParentDir(p.picDir), j.stageName);
}

bool IsPlainFile(const std::string& path) { return pf::KindAt(path) == pf::EntryKind::File; }

bool IsOwnFolder(const std::string& path) {
  bool own = false;
  return pf::KindAt(path, &own) == pf::EntryKind::Folder && own;
}

enum class Stand { Old, Restored, Neither };

// Whether the database file still is (or is again) the one the restore
// replaced, or the restored one. The database is replaced in one rename,
// so it is one or the other; a file that is neither (the folder was copied
// or moved to another disk with its journal) tells nothing.
Stand StandOf(const RestorePlaces& p, const RestoreJournal& j) {
  const std::string id = DatabaseIdentity(p.database);
  if (id.empty()) return Stand::Old;  // missing: the undo puts the kept one back
  if (!j.databaseId.empty() && id == j.databaseId) return Stand::Old;
  if (j.version >= 2) return DatabaseFingerprint(p.database) == j.restoredPrint ? Stand::Restored : Stand::Neither;
  if (j.databaseId.empty() || DatabaseIdentity(p.keptDatabase) == j.databaseId) return Stand::Restored;
  return Stand::Neither;
}

// What each file holds now, for a message after a step that failed.
std::vector<std::string> DescribeState(const RestorePlaces& p, const RestoreJournal& j) {
  std::vector<std::string> lines;
  const std::string stage = StageOf(p, j);
  const Stand stand = StandOf(p, j);
  if (!pf::IsFile(p.database))
    lines.push_back("Database file: " + p.database + " is missing.");
  else if (stand == Stand::Old)
    lines.push_back("Database file: " + p.database + " holds the database as it was before the restore.");
  else
    lines.push_back("Database file: " + p.database + " holds the backup's database.");
  if (!j.databaseId.empty() && IsPlainFile(p.keptDatabase))
    lines.push_back("The database as it was before the restore is kept as: " + p.keptDatabase);
  const bool staged = !stage.empty() && IsOwnFolder(stage);
  const pf::EntryKind pics = pf::KindAt(p.picDir);
  if (pics == pf::EntryKind::None)
    lines.push_back("Picture folder: " + p.picDir + " is missing.");
  else if (pics != pf::EntryKind::Folder)
    lines.push_back("Picture folder: " + p.picDir + " is not a folder.");
  else if (!j.staged || staged)
    lines.push_back("Picture folder: " + p.picDir + " holds the pictures as they were before the restore.");
  else
    lines.push_back("Picture folder: " + p.picDir + " holds the backup's pictures.");
  if (j.keptPictures && IsOwnFolder(p.keptPictures))
    lines.push_back("The picture folder as it was before the restore is kept as: " + p.keptPictures);
  if (staged) lines.push_back("The backup's pictures wait in: " + stage);
  return lines;
}

std::vector<std::string> FailedStep(const RestorePlaces& p, const RestoreJournal& j, const std::string& what,
                                    int err) {
  std::vector<std::string> lines = {what, "Error code: " + std::to_string(err), "Error reason: " + pf::ErrorText(err),
                                    ""};
  for (const std::string& l : DescribeState(p, j)) lines.push_back(l);
  return lines;
}

// Puts the staged pictures in place of the picture folder (kept under its
// kept name) where the database already is the restored one. left is set
// when there are no staged pictures of this program's to put in place.
std::vector<std::string> FinishRestore(const RestorePlaces& p, const RestoreJournal& j, bool& left) {
  const std::string stage = StageOf(p, j);
  if (stage.empty() || pf::KindAt(stage) == pf::EntryKind::None) return {};  // the swap got through
  if (!IsOwnFolder(stage)) {
    // A link or someone else's: never followed nor moved in.
    left = true;
    return {};
  }
  const pf::EntryKind pics = pf::KindAt(p.picDir);
  if (pics != pf::EntryKind::None && pics != pf::EntryKind::Folder) {
    left = true;
    return {};
  }
  if (pics == pf::EntryKind::Folder) {
    // Never over a kept copy.
    if (int err = ShiftKeptCopies(p.keptPictures))
      return FailedStep(p, j, "The kept picture folders could not be moved on.", err);
    if (int err = pf::MoveFile(p.picDir, p.keptPictures))
      return FailedStep(p, j, "The picture folder could not be kept as " + p.keptPictures + ".", err);
  }
  if (int err = pf::MoveFile(stage, p.picDir))
    return FailedStep(p, j, "The backup's pictures could not be put in place.", err);
  return {};
}

std::vector<std::string> JournalError(const std::string& what, const std::string& path, int err) {
  return {"The journal " + path + " " + what + ".", "Error code: " + std::to_string(err),
          "Error reason: " + pf::ErrorText(err)};
}

}  // namespace

std::string KeptCopyName(const std::string& newest, int place) {
  return place == 0 ? newest : newest + std::to_string(place);
}

std::vector<std::string> KeptCopies(const std::string& newest) {
  std::vector<std::string> out;
  for (int i = 0; i < kMaxKeptCopies && pf::KindAt(KeptCopyName(newest, i)) != pf::EntryKind::None; ++i)
    out.push_back(KeptCopyName(newest, i));
  return out;
}

int ShiftKeptCopies(const std::string& newest) {
  int free = 0;
  while (free < kMaxKeptCopies && pf::KindAt(KeptCopyName(newest, free)) != pf::EntryKind::None) ++free;
  if (free == kMaxKeptCopies) return pf::kFileExists;
  // From the oldest on, each onto a free name: a stop half-way leaves a
  // gap, never a lost copy.
  for (int i = free; i > 0; --i)
    if (int err = pf::MoveFile(KeptCopyName(newest, i - 1), KeptCopyName(newest, i))) return err;
  return pf::kOk;
}

int UnshiftKeptCopies(const std::string& newest) {
  if (pf::KindAt(newest) != pf::EntryKind::None) return pf::kOk;
  for (int i = 1; i < kMaxKeptCopies && pf::KindAt(KeptCopyName(newest, i)) != pf::EntryKind::None; ++i)
    if (int err = pf::MoveFile(KeptCopyName(newest, i), KeptCopyName(newest, i - 1))) return err;
  return pf::kOk;
}

RestorePlaces PlacesOf(const std::string& database, const std::string& picsRoot) {
  RestorePlaces p;
  p.database = pf::Resolve(database);
  p.keptDatabase = p.database + ".bak";
  p.picDir = pf::Resolve(pf::JoinPath(picsRoot, GetFileBaseName(p.database)));
  p.keptPictures = p.picDir + ".bak";
  p.stage = pf::JoinPath(pf::ParentDir(p.picDir), "." + pf::FileName(p.picDir) + ".restore");
  return p;
}

std::string DatabaseIdentity(const std::string& path) {
  const std::optional<pf::FileIdentity> id = pf::IdentityAt(path);
  if (!id) return std::string();
  return std::to_string(id->device) + ":" + std::to_string(id->inode);
}

std::string DatabaseFingerprint(const std::string& path) {
  std::int64_t size = 0;
  std::string head, tail;
  if (pf::ReadEnds(path, kFingerprintEnds, size, head, tail) != pf::kOk) return std::string();
  return std::to_string(size) + ":" + Hex(Fnv64(tail, Fnv64(head)), 16);
}

std::string RestoreJournalPath(const std::string& database) { return database + ".restoring"; }

std::string FormatRestoreJournal(const RestoreJournal& j) {
  const std::string body = std::string(kJournalHead) + "\r\ndatabaseId=" + j.databaseId + "\r\nrestored=" +
                           j.restoredPrint + "\r\nstaged=" + (j.staged ? "1" : "0") +
                           "\r\nkeptPictures=" + (j.keptPictures ? "1" : "0") +
                           "\r\nundo=" + (j.undoing ? "1" : "0") + "\r\n";
  return body + "end=" + Hex(Fnv32(body), 8) + "\r\n";
}

bool ParseRestoreJournal(const std::string& bytes, const std::string& database, RestoreJournal& j,
                         std::string& problem) {
  std::vector<std::string> lines;
  if (!SplitLines(bytes, lines)) {
    problem = "The journal is not whole: its last line is cut short.";
    return false;
  }
  if (lines[0] == kOldJournalHead) return ParseOldJournal(lines, database, j, problem);
  std::string end;
  if (lines.size() != 7 || lines[0] != kJournalHead || !Value(lines[6], "end", end)) {
    problem = "The journal is not whole: its first or end line is missing.";
    return false;
  }
  const std::string body = bytes.substr(0, bytes.size() - lines[6].size() - 2);
  if (end != Hex(Fnv32(body), 8)) {
    problem = "The journal is damaged: its checksum does not match.";
    return false;
  }
  RestoreJournal r;
  if (!Value(lines[1], "databaseId", r.databaseId) || !Value(lines[2], "restored", r.restoredPrint) ||
      !Flag(lines[3], "staged", r.staged) || !Flag(lines[4], "keptPictures", r.keptPictures) ||
      !Flag(lines[5], "undo", r.undoing) ||
      !(r.databaseId.empty() || IsIdentity(r.databaseId)) || !IsFingerprint(r.restoredPrint) ||
      (r.keptPictures && !r.staged)) {
    problem = "The journal does not describe a restore.";
    return false;
  }
  j = r;
  return true;
}

int WriteRestoreJournal(const std::string& database, const RestoreJournal& j) {
  return pf::AtomicReplace(RestoreJournalPath(database), FormatRestoreJournal(j));
}

int RemoveRestoreJournal(const std::string& database) {
  const std::string path = RestoreJournalPath(database);
  if (pf::KindAt(path) == pf::EntryKind::None) return pf::kOk;
  if (int err = pf::DeleteFile(path)) return err;
  return pf::SyncFolder(pf::ParentDir(path));
}

std::vector<std::string> UndoRestore(const RestorePlaces& p, const RestoreJournal& j, const std::string& writtenId) {
  // The database first, in one step: once it is the old one again, a stop
  // anywhere later is undone again at the next start, never finished with
  // part of the pictures.
  const std::string id = DatabaseIdentity(p.database);
  if (!j.databaseId.empty()) {
    if (id == j.databaseId) {
      // The kept name is the restore's own second name of the same file
      // where the keep got that far; anything else there is an earlier
      // kept copy that was not moved on yet, and stays.
      if (IsPlainFile(p.keptDatabase) && pf::SameEntry(p.database, p.keptDatabase))
        if (int err = pf::DeleteFile(p.keptDatabase))
          return FailedStep(p, j, "The second name " + p.keptDatabase + " made by the restore could not be removed.",
                            err);
    } else if (IsPlainFile(p.keptDatabase) && (!id.empty() || DatabaseIdentity(p.keptDatabase) == j.databaseId)) {
      // Replaced: the database is replaced only once it is kept, so the
      // kept name holds the old file, which takes its name back over the
      // restored one in one rename.
      if (int err = pf::RenameOver(p.keptDatabase, p.database))
        return FailedStep(p, j, "The database file could not be put back.", err);
    } else if (id.empty()) {
      return FailedStep(p, j, "The database as it was before the restore is not under " + p.keptDatabase + ".",
                        pf::kFileNotFound);
    }
    if (int err = UnshiftKeptCopies(p.keptDatabase))
      return FailedStep(p, j, "The earlier kept database files could not be moved back to their names.", err);
  } else if (!writtenId.empty() && id == writtenId) {
    // The running restore's own file, where there was none before.
    if (int err = pf::DeleteFile(p.database))
      return FailedStep(p, j, "The restored database file (there was none before) could not be removed.", err);
  }
  if (j.keptPictures) {
    // Stopped between the swap's renames: the old folder takes its name back.
    if (pf::KindAt(p.picDir) == pf::EntryKind::None && IsOwnFolder(p.keptPictures))
      if (int err = pf::MoveFile(p.keptPictures, p.picDir))
        return FailedStep(p, j, "The picture folder could not be put back.", err);
    if (int err = UnshiftKeptCopies(p.keptPictures))
      return FailedStep(p, j, "The earlier kept picture folders could not be moved back to their names.", err);
  }
  // A copy of the backup's pictures: nothing is lost with it. A link
  // standing there is not followed.
  const std::string stage = StageOf(p, j);
  if (!stage.empty() && IsOwnFolder(stage))
    if (int err = pf::RemoveWrittenFolder(stage))
      return FailedStep(p, j, "The backup's staged pictures could not be removed.", err);
  return {};
}

RestoreRecovery RecoverInterruptedRestore(const std::string& database, const std::string& picsRoot) {
  RestoreRecovery r;
  r.places = PlacesOf(database, picsRoot);
  const RestorePlaces& p = r.places;
  const std::string path = RestoreJournalPath(p.database);
  const pf::EntryKind kind = pf::KindAt(path);
  if (kind == pf::EntryKind::None) return r;
  r.found = true;
  r.unusable = true;  // until read whole
  if (kind != pf::EntryKind::File) {
    r.problems = {"The journal " + path + " is not a plain file."};
    return r;
  }
  std::string bytes;
  if (int err = pf::ReadAll(path, bytes)) {
    r.problems = JournalError("cannot be read", path, err);
    return r;
  }
  std::string problem;
  if (!ParseRestoreJournal(bytes, p.database, r.journal, problem)) {
    r.problems = {problem};
    return r;
  }
  r.unusable = false;
  const RestoreJournal& j = r.journal;
  switch (StandOf(p, j)) {
    case Stand::Neither: r.cleared = true; break;
    case Stand::Restored:
      // A restore that failed and was being undone is undone, as it said.
      if (j.undoing) {
        r.problems = UndoRestore(p, j);
        break;
      }
      r.finished = true;
      r.problems = FinishRestore(p, j, r.picturesLeft);
      break;
    case Stand::Old: r.problems = UndoRestore(p, j); break;
  }
  if (r.problems.empty())
    if (int err = RemoveRestoreJournal(p.database)) r.problems = JournalError("could not be removed", path, err);
  return r;
}

std::string RecoveryText(const RestoreRecovery& r) {
  const RestorePlaces& p = r.places;
  const std::string journal = RestoreJournalPath(p.database);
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
                                      "A restore of this database stopped half-way, and mending it failed:", ""};
    lines.insert(lines.end(), r.problems.begin(), r.problems.end());
    lines.insert(lines.end(), {"", "It is tried again at the next start."});
    return platform::CrLines(lines);
  }
  if (r.cleared)
    return platform::CrLines({"--- INTERRUPTED RESTORE JOURNAL CLEARED ---", "",
                              "A restore of this database stopped half-way, but the database file is neither",
                              "the one it replaced nor the one it restored (the folder was copied or moved",
                              "since). Nothing was changed; the journal was removed.", "",
                              "Database file: " + p.database, "Picture folder: " + p.picDir});
  if (r.finished) {
    std::vector<std::string> lines = {"--- INTERRUPTED RESTORE FINISHED ---", "",
                                      "A restore of this database stopped half-way; it was finished now."};
    if (r.picturesLeft)
      lines.insert(lines.end(), {"The database file holds the backup. The backup's pictures were not there as",
                                 "staged, so the picture folder was left as it is."});
    else
      lines.push_back("The database file and the picture folder both hold the backup.");
    lines.insert(lines.end(), {"", "Database file: " + p.database, "Picture folder: " + p.picDir});
    if (!r.journal.databaseId.empty() && IsPlainFile(p.keptDatabase))
      lines.push_back("The replaced database file is kept as: " + p.keptDatabase);
    if (r.journal.keptPictures && !r.picturesLeft && IsOwnFolder(p.keptPictures))
      lines.push_back("The replaced picture folder is kept as: " + p.keptPictures);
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
