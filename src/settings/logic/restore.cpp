#include "settings/logic/restore.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/filehelpers.h"
#include "core/options_state.h"
#include "core/packfile.h"
#include "core/restorejournal.h"
#include "core/startup_state.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/stagefolder.h"
#include "platform/text.h"
#include "settings/logic/backup.h"
#include "settings/logic/backup_record.h"

namespace settings {
namespace pf = platform::files;

namespace {

bool EndsWithNoCase(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && platform::EqualsNoCase(s.substr(s.size() - end.size()), end);
}

const char* Suffix(RestoreMode mode) {
  switch (mode) {
    case RestoreMode::New: return "-bkup";
    case RestoreMode::Old: return ".cbu";
    case RestoreMode::Unzip: return "-bkup.zip";
  }
  return "";
}

std::string SizeText(std::int64_t bytes) {
  const double kb = 1024.0;
  char buf[32];
  if (bytes >= kb * kb * kb) std::snprintf(buf, sizeof buf, "%.1f GB", bytes / (kb * kb * kb));
  else if (bytes >= kb * kb) std::snprintf(buf, sizeof buf, "%.1f MB", bytes / (kb * kb));
  else if (bytes >= kb) std::snprintf(buf, sizeof buf, "%.0f KB", bytes / kb);
  else std::snprintf(buf, sizeof buf, "%lld bytes", static_cast<long long>(bytes));
  return buf;
}

// Room left over beyond what a restore writes, so that it never fills the
// disk to the last byte.
constexpr std::int64_t kSpareBytes = std::int64_t(1) << 20;

// The hidden names a backup gives what it sets aside and what it stages
// (platform/stagefolder.h); the old style's hidden database copies are
// backup.h's.
constexpr std::string_view kReplacedMark = pf::kReplacedSuffix;
constexpr std::string_view kStageMark = pf::kOwnStageMark;
constexpr size_t kStageSuffix = pf::kOwnStageLetters;

// The folder name a hidden folder set aside or staged by a backup stands
// for (".hill-bkup.plotward-replaced" -> "hill-bkup"), "" for any other
// name. stage: it is a stage.
std::string SetAsideFor(const std::string& entry, bool& stage) {
  stage = false;
  if (entry.size() < 2 || entry[0] != '.') return std::string();
  const std::string_view e = entry;
  if (e.size() > kReplacedMark.size() + 1 && e.substr(e.size() - kReplacedMark.size()) == kReplacedMark)
    return entry.substr(1, e.size() - kReplacedMark.size() - 1);
  const size_t tail = kStageMark.size() + kStageSuffix;
  if (e.size() > tail + 1 && e.substr(e.size() - tail, kStageMark.size()) == kStageMark) {
    for (const char c : e.substr(e.size() - kStageSuffix))
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return std::string();
    stage = true;
    return entry.substr(1, e.size() - tail - 1);
  }
  return std::string();
}

// The backup folder a folder a backup kept beside it stands for
// ("hill-bkup-previous", "hill-bkup-previous-2" -> "hill-bkup"; see
// platform::files::FreeKeptName), "" for any other name.
std::string KeptFor(const std::string& entry) {
  const std::string mark = "-bkup-previous";
  size_t at = entry.size() > mark.size() ? entry.rfind(mark) : std::string::npos;
  if (at == std::string::npos || at == 0) return std::string();
  const std::string tail = entry.substr(at + mark.size());
  if (!tail.empty()) {
    if (tail.size() < 2 || tail.size() > 4 || tail[0] != '-' || tail[1] == '0') return std::string();
    for (size_t i = 1; i < tail.size(); ++i)
      if (tail[i] < '0' || tail[i] > '9') return std::string();
  }
  return entry.substr(0, at + 5);
}

// The folder name a listed entry stands for: a set-aside backup's hidden
// name, and a kept previous folder's name, are its backup folder's.
std::string ListedFolderName(const std::string& entry) {
  bool stage = false;
  const std::string name = SetAsideFor(entry, stage);
  if (!name.empty()) return name;
  const std::string kept = KeptFor(entry);
  return kept.empty() ? entry : kept;
}

// Folders a backup kept beside its backup folder ("NAME-bkup-previous")
// that hold a database copy: listed, so that the backup in one can be
// restored, and named with what they are.
int ListKeptBackups(const std::string& dir, BackupListing& l) {
  std::vector<std::string> folders;
  if (const int err = pf::ListDir(dir, folders, "*-bkup-previous*", true)) return err;
  for (const std::string& n : folders) {
    const std::string name = KeptFor(n);
    if (name.empty() || pf::KindAt(pf::JoinPath(dir, n)) != pf::EntryKind::Folder) continue;
    const std::string base = name.substr(0, name.size() - 5);
    if (!pf::IsPlainName(base) ||
        pf::KindAt(pf::Resolve(pf::JoinPath(pf::JoinPath(dir, n), base + ".cbu"))) != pf::EntryKind::File)
      continue;
    l.entries.push_back(n);
    l.unfinished.push_back(pf::JoinPath(dir, n) + " is a folder a backup kept beside " + name +
                           ": it held what no record proves a backup wrote, or a backup that did not finish set it "
                           "aside. It is listed as " + n + "; its database copy is checked whole when it is "
                           "restored. Move out what you want to keep, then remove it.");
  }
  return pf::kOk;
}

// The hidden entries of a folder by name; 0 or the listing's error.
int HiddenEntries(const std::string& dir, std::vector<std::string>& names) {
  const int err = pf::ForEachSystemEntry(pf::SystemPath(dir), [&](int, const char* entry, unsigned char) {
    const std::optional<std::string> n = pf::FromSystemPath(entry);
    if (n && n->size() > 2 && (*n)[0] == '.' && *n != "..") names.push_back(*n);
    return true;
  });
  if (err) return pf::ErrorFromErrno(err);
  std::stable_sort(names.begin(), names.end());
  return pf::kOk;
}

// New style: a backup folder a backup set aside (the previous backup,
// whole) or staged (the new one, stopped before it took its place) that
// holds its database copy is listed under its hidden name and named. A
// record that proved it the program's, and let the backup put it back,
// may be gone (it lived in the work folder a restart empties): what it
// holds is there all the same. 0 or the listing's error.
int ListSetAsideBackups(const std::string& dir, BackupListing& l) {
  std::vector<std::string> hidden;
  if (const int err = HiddenEntries(dir, hidden)) return err;
  for (const std::string& n : hidden) {
    bool stage = false;
    const std::string name = SetAsideFor(n, stage);
    if (name.empty()) {
      // The backup of a database whose name starts with a dot (".hill.cmf"
      // opens and backs up): hidden by its name alone, listed all the same.
      const std::string base = n.size() > 5 && EndsWithNoCase(n, "-bkup") ? n.substr(0, n.size() - 5) : std::string();
      if (!base.empty() && core::DatabaseNameProblem(base, false).empty() &&
          pf::KindAt(pf::JoinPath(dir, n)) == pf::EntryKind::Folder &&
          pf::KindAt(pf::Resolve(pf::JoinPath(pf::JoinPath(dir, n), base + ".cbu"))) == pf::EntryKind::File)
        l.entries.push_back(n);
      continue;
    }
    if (name.size() <= 5 || !EndsWithNoCase(name, "-bkup")) continue;
    const std::string base = name.substr(0, name.size() - 5);
    const std::string folder = pf::JoinPath(dir, n);
    if (!pf::IsPlainName(base) || pf::KindAt(folder) != pf::EntryKind::Folder ||
        pf::KindAt(pf::Resolve(pf::JoinPath(folder, base + ".cbu"))) != pf::EntryKind::File)
      continue;
    l.entries.push_back(n);
    l.unfinished.push_back(
        folder +
        (stage ? " holds a backup of " + base + " that stopped before it took the place of " + name + "."
               : " holds a whole backup of " + base + " that a later backup set aside and did not finish replacing.") +
        " It is listed as " + n + "; its database copy is checked whole when it is restored.");
  }
  return pf::kOk;
}

// The zip of a backup of a database whose name starts with a dot
// (".hill-bkup.zip"): hidden by its name alone, listed as the folder
// backup is. A plain file of a name a database can have; a stage or a
// temporary file has another ending.
int ListHiddenZips(const std::string& dir, BackupListing& l) {
  std::vector<std::string> hidden;
  if (const int err = HiddenEntries(dir, hidden)) return err;
  const std::string suffix = Suffix(RestoreMode::Unzip);
  for (const std::string& n : hidden) {
    if (n.size() <= suffix.size() || !EndsWithNoCase(n, suffix)) continue;
    const std::string base = n.substr(0, n.size() - suffix.size());
    if (core::DatabaseNameProblem(base, false).empty() && pf::KindAt(pf::JoinPath(dir, n)) == pf::EntryKind::File)
      l.entries.push_back(n);
  }
  return pf::kOk;
}

// Old style: where the picture folder and the database copy of db are
// not proven one backup by what stands there: this backup's database copy
// still inside its pictures (beside the previous backup's copy, or with
// none), or the previous pictures set aside with nothing in their place.
// Once this backup's copy went in (nothing pending), the pair is this
// backup's, and what it set aside is only named. lines: each place
// named; false when nothing of an unfinished backup is there.
bool OldStyleLeftovers(const std::string& dir, const std::string& db, bool& pairUnproven,
                       std::vector<std::string>& lines) {
  const std::string root = pf::Resolve(pf::JoinPath(dir, kOldStylePictures));
  const std::string pictures = pf::Resolve(pf::JoinPath(root, db));
  const std::string copy = pf::Resolve(pf::JoinPath(dir, db + ".cbu"));
  const std::string pending = pf::JoinPath(pictures, kPendingCopy);
  const std::string previous = pf::JoinPath(pictures, kPreviousCopy);
  const std::string aside = pf::ReplacedFolder(pictures);
  const bool picturesThere = pf::KindAt(pictures) == pf::EntryKind::Folder;
  const bool hasPending = picturesThere && pf::KindAt(pending) == pf::EntryKind::File;
  const bool hasPrevious = picturesThere && pf::KindAt(previous) == pf::EntryKind::File;
  const bool hasAside = pf::KindAt(aside) == pf::EntryKind::Folder;
  const bool hasCopy = pf::KindAt(copy) == pf::EntryKind::File;
  pairUnproven = hasPending || (hasAside && !picturesThere);
  lines.clear();
  if (!hasPending && !hasPrevious && !hasAside) return false;
  lines.push_back("The old style backup of " + db + " did not finish:");
  if (hasPending) {
    lines.push_back(pictures + " holds its pictures, and " + pending + " its database copy, which did not go in;");
    if (hasCopy) lines.push_back(copy + " is the database copy of the backup before it;");
  } else if (picturesThere) {
    lines.push_back(pictures + (hasCopy ? " holds its pictures, and " + copy + " its database copy;"
                                        : " holds its pictures; its database copy is not there;"));
  } else {
    lines.push_back(pictures + " is not there;");
    if (hasCopy) lines.push_back(copy + " is the database copy of the backup before it;");
  }
  if (hasPrevious) lines.push_back(previous + " is the database copy of the backup before it;");
  if (hasAside) lines.push_back(aside + " holds the pictures of the backup before it.");
  if (!pairUnproven)
    lines.push_back("Its pictures and database copy are restored together; what the backup before it left stays as "
                    "it is, for you to keep or remove.");
  else if (hasPending)
    lines.push_back("Its pictures and a database copy of another backup are never restored together. To restore it, "
                    "move " + pending + " to " + copy + " by hand (keep a file already there elsewhere first, if you "
                    "want it); or restore from another backup.");
  else
    lines.push_back("Its pictures and a database copy of another backup are never restored together: restore from "
                    "another backup, or move the pictures of the backup before it back to " + pictures + " by hand.");
  return true;
}

// Old style: the database copies of databases whose names start with a
// dot (".hill.cbu"), hidden by their names alone, listed all the same. 0
// or the listing's error.
int ListHiddenDatabaseCopies(const std::string& dir, BackupListing& l) {
  std::vector<std::string> hidden;
  if (const int err = HiddenEntries(dir, hidden)) return err;
  for (const std::string& n : hidden) {
    const std::string base = n.size() > 4 && EndsWithNoCase(n, ".cbu") ? n.substr(0, n.size() - 4) : std::string();
    if (!base.empty() && core::DatabaseNameProblem(base, false).empty() &&
        pf::KindAt(pf::JoinPath(dir, n)) == pf::EntryKind::File)
      l.entries.push_back(n);
  }
  return pf::kOk;
}

// Every old-style backup in dir that did not finish, named. 0 or the
// listing's error.
int ListOldStyleLeftovers(const std::string& dir, BackupListing& l) {
  const std::string root = pf::Resolve(pf::JoinPath(dir, kOldStylePictures));
  if (!pf::IsDirectory(root)) return pf::kOk;
  std::vector<std::string> names;
  const int err = pf::ForEachSystemEntry(pf::SystemPath(root), [&](int, const char* entry, unsigned char) {
    const std::optional<std::string> n = pf::FromSystemPath(entry);
    if (!n || n->empty() || *n == "." || *n == "..") return true;
    bool stage = false;
    std::string name = (*n)[0] == '.' ? SetAsideFor(*n, stage) : *n;
    if (name.empty()) name = *n;  // a database whose name starts with a dot
    if (!stage && pf::IsPlainName(name)) names.push_back(name);
    return true;
  });
  if (err) return pf::ErrorFromErrno(err);
  std::stable_sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& db : names) {
    bool unproven = false;
    std::vector<std::string> lines;
    if (OldStyleLeftovers(dir, db, unproven, lines)) l.unfinished.push_back(platform::CrLines(lines));
  }
  return pf::kOk;
}

}  // namespace

std::string SelectLabel(RestoreMode mode) {
  switch (mode) {
    case RestoreMode::New: return "Select backup directory";
    case RestoreMode::Old: return "Select backup file";
    case RestoreMode::Unzip: return "Select zip file";
  }
  return "";
}

std::string ExpectedEntry(RestoreMode mode, const std::string& db) { return platform::UpperCase(db + Suffix(mode)); }

BackupListing ListBackups(RestoreMode mode, const std::string& folder, const std::string& db) {
  BackupListing l;
  const std::string dir = pf::Resolve(folder);
  l.folder = dir;
  // The backup folder itself (NAME-bkup, holding NAME.cbu) was chosen: it
  // is listed as it stands in its parent, the one entry.
  if (mode == RestoreMode::New) {
    const std::string chosen = pf::FileName(dir);
    const std::string name = ListedFolderName(chosen);
    if (name.size() > 5 && EndsWithNoCase(name, "-bkup") && !pf::ParentDir(dir).empty() &&
        pf::KindAt(pf::Resolve(pf::JoinPath(dir, name.substr(0, name.size() - 5) + ".cbu"))) == pf::EntryKind::File) {
      l.folder = pf::ParentDir(dir);
      l.entries = {chosen};
      if (chosen != name)
        l.unfinished.push_back(dir + " is a folder a backup kept beside " + name +
                               ": it held what no record proves a backup wrote, or a backup that did not finish set "
                               "it aside. Its database copy is checked whole when it is restored.");
      return l;
    }
  }
  // A backup or unzip stopped between its two renames left the earlier
  // folder hidden: it takes its name back, so that the list shows it. A
  // drive that cannot be written lists what it holds all the same.
  // What the folder set aside held that no record proves a backup wrote
  // stays, and is named.
  pf::ReplacedOutcome settled;
  if (mode != RestoreMode::Old) (void)pf::PutBackReplacedIn(dir, &settled, BackupRecordProof());
  // An old-style backup stopped between its pictures and its database copy
  // gets the previous backup back whole, its pictures set aside included,
  // so that the pair listed is of one backup (one this cannot mend is
  // named, and refused when chosen).
  else (void)MendOldStyleBackups(dir);
  // Hidden stages are not listed as backups of their own, but what a
  // backup that did not finish set aside is listed or named. A folder that
  // cannot be read is an error, not a folder without backups.
  l.error = pf::ListDir(dir, l.entries, std::string("*") + Suffix(mode), mode == RestoreMode::New);
  if (!l.error && mode == RestoreMode::New) l.error = ListSetAsideBackups(dir, l);
  if (!l.error && mode == RestoreMode::Unzip) l.error = ListHiddenZips(dir, l);
  if (!l.error && mode == RestoreMode::New) l.error = ListKeptBackups(dir, l);
  if (!l.error && mode == RestoreMode::Old) l.error = ListHiddenDatabaseCopies(dir, l);
  if (!l.error && mode == RestoreMode::Old) l.error = ListOldStyleLeftovers(dir, l);
  if (l.error) {
    l.entries.clear();
    l.unfinished.clear();
    l.reason = pf::ErrorText(l.error);
    return l;
  }
  if (!settled.carried.empty())
    l.unfinished.push_back("A folder a backup set aside held files no record proves a backup wrote; they were moved, "
                           "as they are, into the backup folder of their name: " +
                           [&] {
                             std::string names;
                             for (const std::string& n : settled.carried) names += (names.empty() ? "" : ", ") + n;
                             return names;
                           }());
  for (const std::string& kept : settled.kept)
    l.unfinished.push_back(kept + " is a folder a backup set aside; it holds files no record proves a backup "
                           "wrote, and was kept as it is under that name.");
  const std::string expected = ExpectedEntry(mode, db);
  for (size_t i = 0; i < l.entries.size(); ++i)
    if (platform::UpperCase(l.entries[i]) == expected) {
      l.selected = static_cast<std::int32_t>(i);
      break;
    }
  return l;
}

std::string UnfinishedBackupsText(const BackupListing& l) {
  if (l.unfinished.empty()) return std::string();
  std::vector<std::string> lines = {"--- BACKUPS THAT DID NOT FINISH ---", "",
                                    "A backup to this folder stopped before it was done, and left:"};
  for (const std::string& u : l.unfinished) lines.insert(lines.end(), {"", u});
  lines.insert(lines.end(), {"", "Nothing of it was removed or renamed. Look at what each holds, keep what you need "
                                 "elsewhere, and remove the rest by hand."});
  return platform::CrLines(lines);
}

bool NameDiffers(RestoreMode mode, const std::string& entry, const std::string& db) {
  return platform::UpperCase(mode == RestoreMode::New ? ListedFolderName(entry) : entry) != ExpectedEntry(mode, db);
}

RestorePlan PlanRestore(RestoreMode mode, const std::string& folder, const std::string& entry) {
  RestorePlan p;
  const std::string dir = pf::Resolve(folder);
  switch (mode) {
    case RestoreMode::New: {
      // A backup folder set aside is restored from where it stands.
      const std::string name = ListedFolderName(entry);
      p.baseName = name.size() >= 5 ? name.substr(0, name.size() - 5) : std::string();
      p.pictureSource = pf::Resolve(pf::JoinPath(dir, entry));
      p.databaseSource = pf::Resolve(pf::JoinPath(p.pictureSource, p.baseName + ".cbu"));
      break;
    }
    case RestoreMode::Old: {
      const size_t dot = entry.rfind('.');
      p.baseName = dot == std::string::npos ? entry : entry.substr(0, dot);
      p.pictureSource = pf::Resolve(pf::JoinPath(pf::JoinPath(dir, kOldStylePictures), p.baseName));
      p.databaseSource = pf::Resolve(pf::JoinPath(dir, entry));
      bool unproven = false;
      std::vector<std::string> left;
      (void)OldStyleLeftovers(dir, p.baseName, unproven, left);
      if (unproven || OldStyleBackupUnfinished(dir, p.baseName)) {
        p.problem = platform::CrLines({"!!! BACKUP NOT USABLE !!!", "", "Backup: " + entry,
                                       "The backup that wrote it did not finish: its pictures and its database",
                                       "copy are of two backups. Nothing was restored."});
        return p;
      }
      break;
    }
    case RestoreMode::Unzip:
      p.archive = pf::Resolve(pf::JoinPath(dir, entry));
      p.unzipFolder = p.archive.substr(0, p.archive.size() >= 4 ? p.archive.size() - 4 : 0);
      if (!EndsWithNoCase(entry, ".zip") || entry.size() <= 4)
        p.problem = "!!! NOT A BACKUP ZIP FILE !!!\r\rFile: " + p.archive;
      return p;
  }
  // The name becomes the database file's and the picture folder's: "-bkup"
  // alone would make the picture folder the pictures' root. Every name a
  // database can have is taken (the backup refuses the others before it
  // starts), ".." inside it too.
  if (const std::string why = core::DatabaseNameProblem(p.baseName, false); !why.empty())
    p.problem = platform::CrLines({"!!! BACKUP NAME NOT USABLE !!!", "", "Backup: " + entry,
                                   "The database name \"" + p.baseName + "\" " + why + ".", "Nothing was restored."});
  return p;
}

std::string RestoreTarget(const RestorePlan& plan, const std::string& databaseFolder) {
  return pf::Resolve(pf::JoinPath(databaseFolder, plan.baseName + ".cmf"));
}

namespace {

// The backup's picture folder files, as the restore copies them.
struct BackupFiles {
  std::vector<std::string> names;  // plain files, the database copy left out
  std::int64_t pictureBytes = 0;
  std::int64_t databaseBytes = 0;
};

// Sets the failure on r; false, for the caller to return.
bool Fail(RestoreResult& r, bool bad, int error, const std::string& reason, const std::string& file) {
  r.badBackup = bad;
  r.error = error;
  r.reason = reason;
  r.file = file;
  return false;
}

bool Fail(RestoreResult& r, const core::RestoreStepFailure& f) { return Fail(r, false, f.error, f.reason, f.file); }

// The database copy is checked whole before anything changes: loading a
// bad one would end the program.
bool CheckBackup(const RestorePlan& p, RestoreResult& r) {
  if (!p.problem.empty()) return Fail(r, true, pf::kPathFileAccess, p.problem, p.databaseSource);
  if (pf::SameEntry(p.pictureSource, r.picDir))
    return Fail(r, true, pf::kPathFileAccess, "the backup folder is the picture folder itself", p.pictureSource);
  // Looked at as spelled, so that the copy of a database whose name starts
  // with a dot is found like any other.
  const pf::EntryKind kind = pf::KindAt(p.databaseSource);
  if (kind == pf::EntryKind::None)
    return Fail(r, true, pf::kFileNotFound, pf::ErrorText(pf::kFileNotFound), p.databaseSource);
  if (kind != pf::EntryKind::File)
    return Fail(r, true, pf::kPathFileAccess, "the database copy is a link, not a file of the backup", p.databaseSource);
  // Its bytes are read by the copy below, which stops the restore before
  // anything is replaced when a read fails.
  if (const core::UnpackResult u = core::CheckPackFile(p.databaseSource, p.baseName); !u.ok())
    return Fail(r, true, u.error ? u.error : pf::kPathFileAccess, u.reason, p.databaseSource);
  return true;
}

// An earlier restore of this database that stopped half-way is finished
// or undone first: its stage and kept copies are its own.
bool MendEarlierRestore(const RestoreJob& job, RestoreResult& r) {
  const core::RestoreRecovery rec = core::RecoverInterruptedRestore(r.database, job.picsRoot);
  if (!rec.unusable && rec.problems.empty()) return true;
  r.state = {core::RecoveryText(rec)};
  return Fail(r, false, pf::kPathFileAccess,
              rec.unusable ? "the journal of a restore that stopped half-way can not be followed"
                           : "a restore that stopped half-way could not be mended",
              core::RestoreJournalPath(r.database));
}

// The backup's files; a link among them is skipped and counted, never
// followed: its target may be anything anywhere. A backup folder that
// cannot be read stops the restore before anything changes.
bool ListBackupFiles(const RestorePlan& p, BackupFiles& files, RestoreResult& r) {
  if (pf::IsDirectory(p.pictureSource)) {
    std::vector<std::string> listed;
    if (const int err = pf::ListDir(p.pictureSource, listed, "*", true))
      return Fail(r, false, err, "the backup folder could not be listed: " + pf::ErrorText(err), p.pictureSource);
    for (const std::string& n : listed) {
      const std::string path = pf::JoinPath(p.pictureSource, n);
      const pf::EntryKind kind = pf::KindAt(path);
      if (kind == pf::EntryKind::None) return Fail(r, false, pf::kFileNotFound, pf::ErrorText(pf::kFileNotFound), path);
      if (kind == pf::EntryKind::Link) ++r.links;
      else if (kind == pf::EntryKind::File && !platform::EqualsNoCase(n, p.baseName + ".cbu")) {
        files.names.push_back(n);
        if (const auto st = pf::StampOf(path)) files.pictureBytes += st->size;
      }
    }
  }
  for (const std::string& n : files.names)
    if (EndsWithNoCase(n, ".JPG")) ++r.pictures;
  if (const auto st = pf::StampOf(p.databaseSource)) files.databaseBytes = st->size;
  return true;
}

// Room for the staged pictures and the database copy, checked before the
// stage is copied: a full disk is found before anything is written. Each
// folder needs room for all of it where both share a disk.
bool CheckFreeSpace(const RestoreJob& job, const BackupFiles& files, RestoreResult& r) {
  const auto freeSpace = job.freeSpace ? job.freeSpace : [](const std::string& f, std::int64_t& b) {
    return pf::FreeSpace(f, b);
  };
  for (const auto& [folder, need] :
       {std::pair{job.picsRoot, (r.pictures > 0 ? files.pictureBytes : 0) + files.databaseBytes},
        std::pair{job.databaseFolder, files.databaseBytes}}) {
    std::int64_t free = 0;
    if (const int err = freeSpace(pf::IsDirectory(folder) ? folder : pf::ParentDir(folder), free))
      return Fail(r, false, err, "the free space could not be found: " + pf::ErrorText(err), folder);
    if (free < need + kSpareBytes)
      return Fail(r, false, pf::kDiskFull,
                  "not enough free space: the restore needs " + SizeText(need + kSpareBytes) + ", and only " +
                      SizeText(free) + " are free",
                  folder);
  }
  return true;
}

// The journal's first facts, then the backup's pictures copied into the
// stage and flushed. A backup without pictures leaves the picture folder
// as it is, and stages nothing. A failure removes what was made.
bool StagePictures(const RestoreJob& job, const BackupFiles& files, core::RestoreRun& run, RestoreResult& r,
                   const std::function<void(std::int32_t, std::int32_t)>& progress,
                   const std::function<void()>& working) {
  const std::string print = core::DatabaseFingerprint(job.plan.databaseSource, working);
  if (print.empty()) return Fail(r, true, pf::kDeviceIO, pf::ErrorText(pf::kDeviceIO), job.plan.databaseSource);
  core::RestoreStepFailure f;
  if (!run.Begin(print, r.pictures > 0, f)) return Fail(r, f);
  if (working) working();
  auto abandon = [&](const core::RestoreStepFailure& failure) {
    r.state = run.Abandon();
    return Fail(r, failure);
  };
  if (r.pictures == 0) return true;
  if (!run.MakeStage(f, &files.names)) return abandon(f);
  if (working) working();
  const auto n = static_cast<std::int32_t>(files.names.size());
  for (const std::string& name : files.names) {
    bool readFailed = false;
    const std::string source = pf::JoinPath(job.plan.pictureSource, name);
    if (const int err = pf::CopyKeepingTime(source, pf::JoinPath(run.Stage(), name), &readFailed, working))
      return abandon({err, pf::ErrorText(err), readFailed ? source : pf::JoinPath(r.picDir, name)});
    ++r.files;
    if (progress) progress(r.files, n);
  }
  if (const int err = pf::FlushFolder(run.Stage(), working)) return abandon({err, pf::ErrorText(err), r.picDir});
  return true;
}

// The swap, each step recorded before it is taken: the replaced database
// kept, the backup's copied in its place, the picture folder kept and the
// stage put in its place. A failure undoes every step, or says what each
// file holds now.
bool SwapIn(const RestoreJob& job, core::RestoreRun& run, RestoreResult& r, const std::function<void()>& working) {
  core::RestoreStepFailure f;
  if (!run.BeginSwap(f)) {
    r.state = run.Abandon();
    return Fail(r, f);
  }
  auto step = [&](bool done) {
    if (done && working) working();
    return done;
  };
  if (step(true) && step(run.KeepDatabase(f)) && step(run.ReplaceDatabase(job.plan.databaseSource, f, working)) &&
      run.SwapPictures(f))
    return true;
  r.state = run.Undo();
  return Fail(r, f);
}

}  // namespace

RestoreResult RunRestore(const RestoreJob& job, const std::function<void(std::int32_t, std::int32_t)>& progress,
                         const std::function<void()>& working) {
  RestoreResult r;
  r.database = RestoreTarget(job.plan, job.databaseFolder);
  core::RestoreRun run(r.database, job.picsRoot);
  r.picDir = run.Places().picDir;
  BackupFiles files;
  if (!CheckBackup(job.plan, r) || !MendEarlierRestore(job, r) || !ListBackupFiles(job.plan, files, r) ||
      !CheckFreeSpace(job, files, r))
    return r;
  if (job.beforeChange && !job.beforeChange()) {
    r.stopped = true;
    return r;
  }
  if (!StagePictures(job, files, run, r, progress, working) || !SwapIn(job, run, r, working)) {
    r.notes = run.Notes();
    return r;
  }
  if (working) working();

  core::StartUpValues().DataBasePath = r.database;
  core::Options().PicDir = r.picDir;
  core::Options().PicSourceDir = r.picDir;
  r.complete = true;
  // Complete: only now do the oldest kept copies beyond the bound go.
  const core::RestoreCompletion c = run.Complete();
  r.keptDatabase = c.keptDatabase;
  r.keptPictures = c.keptPictures;
  r.earlier = c.earlier;
  r.removed = c.removed;
  r.notRemoved = c.notRemoved;
  r.changed = c.changed;
  r.keptBytes = c.keptBytes;
  r.notes = c.notes;
  return r;
}

std::string NameWarningText(const std::string& target, bool replaces, const std::string& current) {
  std::vector<std::string> lines = {"    --- RESTORE NAME NOT SAME AS CURRENT DATABASE ---", "",
                                    "This is just a warning in case you selected the wrong backup name.", "",
                                    "The restore writes the database file: " + target};
  lines.push_back(replaces ? "It replaces the file of that name there (the replaced file is kept beside it;"
                           : "No file of that name is there yet.");
  if (replaces) lines.push_back("the box at the end names it).");
  lines.push_back("The program then opens that database in place of " + current + ".");
  return platform::CrLines(lines);
}

std::string RestoreCompleteText(const RestoreResult& r) {
  std::string text = "--- DATABASE RESTORE COMPLETE ---";
  if (r.pictures > 0) text += "\r\n\r\n" + std::to_string(r.pictures) + " pictures were restored";
  if (r.links > 0)
    text += "\r\n\r\n" + std::to_string(r.links) + " links in the backup folder were skipped, not restored";
  if (!r.keptDatabase.empty()) text += "\r\n\r\nThe replaced database file is kept as: " + r.keptDatabase;
  if (!r.keptPictures.empty()) text += "\r\nThe replaced picture folder is kept as: " + r.keptPictures;
  if (!r.earlier.empty()) {
    text += "\r\n\r\nThe copies kept by earlier restores (the higher the number, the newer):";
    for (const std::string& m : r.earlier) text += "\r\n" + m;
  }
  if (!r.removed.empty()) {
    text += "\r\n\r\nOnly the newest " + std::to_string(core::kKeptCopiesBound) +
            " kept copies of each are kept; these older ones were removed:";
    for (const std::string& m : r.removed) text += "\r\n" + m;
  }
  if (!r.notRemoved.empty()) {
    text += "\r\n\r\nThese older kept copies could not be removed:";
    for (const std::string& m : r.notRemoved) text += "\r\n" + m;
  }
  if (!r.changed.empty()) {
    text += "\r\n\r\nThese copies hold what the restore did not keep there (something was added, removed or "
            "changed since); they stay as they are, are no longer counted as kept copies, and are yours to keep "
            "or remove:";
    for (const std::string& m : r.changed) text += "\r\n" + m;
  }
  if (r.keptBytes > 0) text += "\r\n\r\nKept copies take " + SizeText(r.keptBytes) + ".";
  if (r.keptBytes < 0) text += "\r\n\r\nThe space the kept copies take could not be found (a folder could not be listed).";
  if (!r.notes.empty()) {
    text += "\r\n";
    for (const std::string& n : r.notes) text += "\r\n" + n;
  }
  text += "\r\n\r\nDatabase now open: " + r.database;
  return text;
}

std::string RestoreFailedText(const RestoreResult& r) {
  if (r.badBackup)
    return platform::CrLines({"!!!!!  BACKUP NOT USABLE !!!!!", "", "File: " + r.file, "Error reason: " + r.reason,
                              "", "Nothing was restored."});
  std::vector<std::string> lines = {"!!!!!  RESTORE NOT COMPLETE !!!!!", "", "File: " + r.file,
                                    "Error code: " + std::to_string(r.error), "Error reason: " + r.reason, ""};
  if (r.state.empty()) {
    lines.push_back("The database file and the picture folder are as they were.");
  } else {
    // Putting things back failed too: what each file holds now.
    lines.insert(lines.end(), r.state.begin(), r.state.end());
  }
  if (!r.notes.empty()) {
    lines.push_back("");
    lines.insert(lines.end(), r.notes.begin(), r.notes.end());
  }
  return platform::CrLines(lines);
}

std::string UnzipCompleteText(std::int32_t files, std::int32_t pictures, const pf::ReplacedOutcome& replaced) {
  std::vector<std::string> unproven;
  for (const auto& [from, to] : replaced.movedAside)
    unproven.push_back(from + " was in this unzip's way: it was moved, as it is, to " + to + ".");
  return "Unzip complete\r\n" + std::to_string(files) + " files were unzipped (" + std::to_string(pictures) +
         " .JPG pictures)" +
         LeftForTheClerkText(replaced.carried, replaced.notCarried, replaced.kept, unproven,
                             "the folder unzipped over", "this program");
}

std::string AccessErrorText(int error, const std::string& reason) {
  return platform::CrLines({"!!!!!  ERROR ACCESSING BACKUP DRIVE !!!!!", "", "Error code: " + std::to_string(error),
                            "Error reason: " + reason, "", "You may not have the disk inserted.",
                            "If so insert disc and hit retry."});
}

}  // namespace settings
