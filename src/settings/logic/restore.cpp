#include "settings/logic/restore.h"

#include <cstdio>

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

// Keeps the file as bak: a second name for the same bytes where the file
// system allows it (the restore then renames the new file over the old
// name, and bak keeps the old bytes), else a copy. bak is free: the kept
// copies moved on. 0 or the error number.
int KeepAs(const std::string& file, const std::string& bak, std::string& reason,
           const std::function<void()>& working) {
  bool unsupported = false;
  const int err = pf::LinkAs(file, bak, &unsupported);
  if (!err || !unsupported) {
    if (err) reason = pf::ErrorText(err);
    return err;
  }
  pf::RemoveStaleAsides(bak);
  return core::ReplaceByCopy(file, bak, &reason, working);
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

// Removes the kept copies of newest beyond the bound, the oldest first, so
// that a stop half-way leaves the newest ones in order.
void RemoveBeyondBound(const std::string& newest, bool folders, RestoreResult& r) {
  const std::vector<std::string> kept = core::KeptCopies(newest);
  for (size_t i = kept.size(); i-- > static_cast<size_t>(core::kKeptCopiesBound);) {
    bool own = false;
    const pf::EntryKind kind = pf::KindAt(kept[i], &own);
    int err = pf::kPathFileAccess;
    if (folders && kind == pf::EntryKind::Folder && own) err = pf::RemoveWrittenFolder(kept[i]);
    else if (!folders && kind == pf::EntryKind::File) err = pf::DeleteFile(kept[i]);
    if (err) {
      r.notRemoved.push_back(kept[i] + " (" + pf::ErrorText(err) + ")");
      break;  // the newer ones stay, in order
    }
    r.removed.push_back(kept[i]);
  }
}

// The bytes the kept copies of newest take; -1 when a kept folder could
// not be listed (no figure is better than a wrong one).
std::int64_t KeptBytes(const std::string& newest, bool folders) {
  std::int64_t total = 0;
  for (const std::string& k : core::KeptCopies(newest)) {
    if (folders) {
      std::int64_t files = 0, bytes = 0;
      if (pf::KindAt(k) != pf::EntryKind::Folder) continue;
      if (pf::FolderTotals(k, files, bytes) != pf::kOk) return -1;
      total += bytes;
    } else if (pf::KindAt(k) == pf::EntryKind::File) {
      if (const auto st = pf::StampOf(k)) total += st->size;
    }
  }
  return total;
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
    const std::string name = pf::FileName(dir);
    if (name.size() > 5 && EndsWithNoCase(name, "-bkup") && !pf::ParentDir(dir).empty() &&
        pf::KindAt(pf::Resolve(pf::JoinPath(dir, name.substr(0, name.size() - 5) + ".cbu"))) == pf::EntryKind::File) {
      l.folder = pf::ParentDir(dir);
      l.entries = {name};
      return l;
    }
  }
  // A backup or unzip stopped between its two renames left the earlier
  // folder hidden: it takes its name back, so that the list shows it. A
  // drive that cannot be written lists what it holds all the same.
  if (mode != RestoreMode::Old) (void)pf::PutBackReplacedIn(dir);
  // An old-style backup stopped between its pictures and its database copy
  // gets its previous pictures back, so that the pair listed is of one
  // backup (one this cannot mend is refused when chosen).
  else (void)MendOldStyleBackups(dir);
  // Hidden stages are never listed. A folder that cannot be read is an
  // error, not a folder without backups.
  if ((l.error = pf::ListDir(dir, l.entries, std::string("*") + Suffix(mode), mode == RestoreMode::New))) {
    l.reason = pf::ErrorText(l.error);
    return l;
  }
  const std::string expected = ExpectedEntry(mode, db);
  for (size_t i = 0; i < l.entries.size(); ++i)
    if (platform::UpperCase(l.entries[i]) == expected) {
      l.selected = static_cast<std::int32_t>(i);
      break;
    }
  return l;
}

bool NameDiffers(RestoreMode mode, const std::string& entry, const std::string& db) {
  return platform::UpperCase(entry) != ExpectedEntry(mode, db);
}

RestorePlan PlanRestore(RestoreMode mode, const std::string& folder, const std::string& entry) {
  RestorePlan p;
  const std::string dir = pf::Resolve(folder);
  switch (mode) {
    case RestoreMode::New:
      p.baseName = entry.size() >= 5 ? entry.substr(0, entry.size() - 5) : std::string();
      p.pictureSource = pf::Resolve(pf::JoinPath(dir, entry));
      p.databaseSource = pf::Resolve(pf::JoinPath(p.pictureSource, p.baseName + ".cbu"));
      break;
    case RestoreMode::Old: {
      const size_t dot = entry.rfind('.');
      p.baseName = dot == std::string::npos ? entry : entry.substr(0, dot);
      p.pictureSource = pf::Resolve(pf::JoinPath(pf::JoinPath(dir, "PLOTWARDPICS"), p.baseName));
      p.databaseSource = pf::Resolve(pf::JoinPath(dir, entry));
      if (OldStyleBackupUnfinished(dir, p.baseName)) {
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
  // alone would make the picture folder the pictures' root.
  if (!pf::IsSafeName(p.baseName) || !pf::IsSafeId(p.baseName))
    p.problem = platform::CrLines({"!!! BACKUP NAME NOT USABLE !!!", "", "Backup: " + entry,
                                   "A database name can not be empty or hold folders, wildcards or parentheses.",
                                   "Nothing was restored."});
  return p;
}

std::string RestoreTarget(const RestorePlan& plan, const std::string& databaseFolder) {
  return pf::Resolve(pf::JoinPath(databaseFolder, plan.baseName + ".cmf"));
}

RestoreResult RunRestore(const RestoreJob& job, const std::function<void(std::int32_t, std::int32_t)>& progress,
                         const std::function<void()>& working) {
  RestoreResult r;
  const RestorePlan& p = job.plan;
  r.database = RestoreTarget(p, job.databaseFolder);
  const core::RestorePlaces places = core::PlacesOf(r.database, job.picsRoot);
  r.picDir = places.picDir;
  auto fail = [&](bool bad, int error, const std::string& reason, const std::string& file) {
    r.badBackup = bad;
    r.error = error;
    r.reason = reason;
    r.file = file;
    return r;
  };
  if (!p.problem.empty()) return fail(true, pf::kPathFileAccess, p.problem, p.databaseSource);
  if (pf::SameEntry(p.pictureSource, r.picDir))
    return fail(true, pf::kPathFileAccess, "the backup folder is the picture folder itself", p.pictureSource);

  // The database copy is checked whole before anything changes: loading a
  // bad one would end the program.
  if (!pf::IsFile(p.databaseSource))
    return fail(true, pf::kFileNotFound, pf::ErrorText(pf::kFileNotFound), p.databaseSource);
  if (pf::KindAt(p.databaseSource) != pf::EntryKind::File)
    return fail(true, pf::kPathFileAccess, "the database copy is a link, not a file of the backup", p.databaseSource);
  // Its bytes are read by the copy below, which stops the restore before
  // anything is replaced when a read fails.
  if (const core::UnpackResult u = core::CheckPackFile(p.databaseSource, p.baseName); !u.ok())
    return fail(true, u.error ? u.error : pf::kPathFileAccess, u.reason, p.databaseSource);

  // An earlier restore of this database that stopped half-way is finished
  // or undone first: its staged pictures and kept copies are its own.
  if (const core::RestoreRecovery rec = core::RecoverInterruptedRestore(r.database, job.picsRoot);
      rec.unusable || !rec.problems.empty()) {
    r.state = {core::RecoveryText(rec)};
    return fail(false, pf::kPathFileAccess,
                rec.unusable ? "the journal of a restore that stopped half-way can not be followed"
                             : "a restore that stopped half-way could not be mended",
                core::RestoreJournalPath(r.database));
  }

  // The backup's files; a link among them is skipped and counted, never
  // followed: its target may be anything anywhere. A backup folder that
  // cannot be read stops the restore before anything changes.
  std::vector<std::string> names;
  std::int64_t pictureBytes = 0;
  if (pf::IsDirectory(p.pictureSource)) {
    std::vector<std::string> listed;
    if (const int err = pf::ListDir(p.pictureSource, listed, "*", true))
      return fail(false, err, "the backup folder could not be listed: " + pf::ErrorText(err), p.pictureSource);
    for (const std::string& n : listed) {
      const std::string path = pf::JoinPath(p.pictureSource, n);
      const pf::EntryKind kind = pf::KindAt(path);
      if (kind == pf::EntryKind::None) return fail(false, pf::kFileNotFound, pf::ErrorText(pf::kFileNotFound), path);
      if (kind == pf::EntryKind::Link) ++r.links;
      else if (kind == pf::EntryKind::File && !platform::EqualsNoCase(n, p.baseName + ".cbu")) {
        names.push_back(n);
        if (const auto st = pf::StampOf(path)) pictureBytes += st->size;
      }
    }
  }
  for (const std::string& n : names)
    if (EndsWithNoCase(n, ".JPG")) ++r.pictures;

  // Room for the staged pictures and the database copy, checked before
  // the stage is copied: a full disk is found before anything is written.
  std::int64_t databaseBytes = 0;
  if (const auto st = pf::StampOf(p.databaseSource)) databaseBytes = st->size;
  const auto freeSpace = job.freeSpace ? job.freeSpace : [](const std::string& f, std::int64_t& b) {
    return pf::FreeSpace(f, b);
  };
  // Each folder needs room for all of it where both share a disk.
  for (const auto& [folder, need] : {std::pair{job.picsRoot, (r.pictures > 0 ? pictureBytes : 0) + databaseBytes},
                                     std::pair{job.databaseFolder, databaseBytes}}) {
    std::int64_t free = 0;
    if (const int err = freeSpace(pf::IsDirectory(folder) ? folder : pf::ParentDir(folder), free))
      return fail(false, err, "the free space could not be found: " + pf::ErrorText(err), folder);
    if (free < need + kSpareBytes)
      return fail(false, pf::kDiskFull,
                  "not enough free space: the restore needs " + SizeText(need + kSpareBytes) + ", and only " +
                      SizeText(free) + " are free",
                  folder);
  }

  if (job.beforeChange && !job.beforeChange()) {
    r.stopped = true;
    return r;
  }

  // A backup without pictures leaves the picture folder as it is.
  std::string stage;
  struct StageGuard {
    std::string* path;
    ~StageGuard() {
      if (!path->empty()) pf::RemoveWrittenFolder(*path);
    }
  } guard{&stage};
  if (r.pictures > 0) {
    int err = 0;
    if (!pf::IsDirectory(job.picsRoot) && (err = pf::MakeDir(job.picsRoot)))
      return fail(false, err, pf::ErrorText(err), job.picsRoot);
    const pf::EntryKind pics = pf::KindAt(r.picDir);
    if (pics != pf::EntryKind::None && pics != pf::EntryKind::Folder)
      return fail(false, pf::kPathFileAccess, "the picture folder is not a folder", r.picDir);
    pf::RemoveStaleStages(job.picsRoot, pf::FileName(r.picDir));
    stage = pf::MakeStage(job.picsRoot, pf::FileName(r.picDir), err);
    if (stage.empty()) return fail(false, err, pf::ErrorText(err), job.picsRoot);
    const auto n = static_cast<std::int32_t>(names.size());
    for (const std::string& name : names) {
      bool readFailed = false;
      const std::string source = pf::JoinPath(p.pictureSource, name);
      if ((err = pf::CopyKeepingTime(source, pf::JoinPath(stage, name), &readFailed, working)))
        return fail(false, err, pf::ErrorText(err), readFailed ? source : pf::JoinPath(r.picDir, name));
      ++r.files;
      if (progress) progress(r.files, n);
    }
    if ((err = pf::FlushFolder(stage, working))) return fail(false, err, pf::ErrorText(err), r.picDir);
    // Whole: it takes the stage's own name, the one the journal's readers
    // derive. One left by a restore that stopped before its journal is
    // written goes first; anything else there is not this program's.
    bool own = false;
    const pf::EntryKind there = pf::KindAt(places.stage, &own);
    if (there == pf::EntryKind::Folder && own) {
      if ((err = pf::RemoveWrittenFolder(places.stage))) return fail(false, err, pf::ErrorText(err), places.stage);
    } else if (there != pf::EntryKind::None) {
      return fail(false, pf::kFileExists, "something of the stage's name is in the way", places.stage);
    }
    if ((err = pf::MoveFile(stage, places.stage))) return fail(false, err, pf::ErrorText(err), places.stage);
    stage = places.stage;
  }

  // The journal goes first, before anything is moved or kept: from here on
  // every step is undone on a failure, and the next start finishes or
  // undoes a restore that stops half-way.
  core::RestoreJournal journal;
  journal.restoredPrint = core::DatabaseFingerprint(p.databaseSource);
  if (journal.restoredPrint.empty())
    return fail(true, pf::kDeviceIO, pf::ErrorText(pf::kDeviceIO), p.databaseSource);
  journal.staged = !stage.empty();
  const bool hadDatabase = pf::KindAt(r.database) != pf::EntryKind::None;
  if (hadDatabase) journal.databaseId = core::DatabaseIdentity(r.database);
  journal.keptPictures = journal.staged && pf::KindAt(r.picDir) == pf::EntryKind::Folder;
  if (int err = core::WriteRestoreJournal(r.database, journal))
    return fail(false, err, pf::ErrorText(err), core::RestoreJournalPath(r.database));
  std::string writtenId;

  // Undoes what was done, or says what each file holds now.
  auto undo = [&](int error, const std::string& reason, const std::string& file) {
    // Recorded first: where the undo stops short, the next start goes on
    // undoing, as the failure box says, instead of finishing.
    journal.undoing = true;
    (void)core::WriteRestoreJournal(r.database, journal);
    r.state = core::UndoRestore(places, journal, writtenId);
    if (r.state.empty()) core::RemoveRestoreJournal(r.database);
    r.keptDatabase.clear();
    r.keptPictures.clear();
    r.movedOn.clear();
    // The undo removed the staged pictures; where it stopped short they
    // stay for the next start, which undoes the restore.
    stage.clear();
    return fail(false, error, reason, file);
  };

  // Earlier kept copies move a place on; none is ever written over.
  std::string reason;
  for (const auto& [kept, used] : {std::pair{places.keptDatabase, !journal.databaseId.empty()},
                                   std::pair{places.keptPictures, journal.keptPictures}}) {
    if (!used) continue;
    const size_t earlier = core::KeptCopies(kept).size();
    if (int err = core::ShiftKeptCopies(kept)) return undo(err, pf::ErrorText(err), kept);
    for (size_t i = 0; i < earlier; ++i) r.movedOn.push_back(core::KeptCopyName(kept, static_cast<int>(i + 1)));
  }
  if (!journal.databaseId.empty()) {
    if (int err = KeepAs(r.database, places.keptDatabase, reason, working))
      return undo(err, reason, places.keptDatabase);
    r.keptDatabase = places.keptDatabase;
    if (working) working();
  }
  pf::RemoveStaleAsides(r.database);
  if (int err = core::ReplaceByCopy(p.databaseSource, r.database, &reason, working)) {
    if (!hadDatabase) writtenId = core::DatabaseIdentity(r.database);
    return undo(err, reason, r.database);
  }
  if (!hadDatabase) writtenId = core::DatabaseIdentity(r.database);
  if (working) working();

  if (!stage.empty()) {
    // Two renames, each undone on a failure: the old folder under its
    // kept name (free: the kept folders moved on above), the stage in its
    // place.
    if (journal.keptPictures)
      if (int err = pf::MoveFile(r.picDir, places.keptPictures)) return undo(err, pf::ErrorText(err), r.picDir);
    if (int err = pf::MoveFile(stage, r.picDir)) return undo(err, pf::ErrorText(err), r.picDir);
    stage.clear();
    if (journal.keptPictures) r.keptPictures = places.keptPictures;
  }
  // Both are in place; a journal that cannot go is found by the next start,
  // which then has nothing left to do.
  core::RemoveRestoreJournal(r.database);

  core::StartUpValues().DataBasePath = r.database;
  core::Options().PicDir = r.picDir;
  core::Options().PicSourceDir = r.picDir;
  r.complete = true;

  // Complete: only now do the oldest kept copies beyond the bound go.
  RemoveBeyondBound(places.keptDatabase, false, r);
  RemoveBeyondBound(places.keptPictures, true, r);
  const std::int64_t files = KeptBytes(places.keptDatabase, false), folders = KeptBytes(places.keptPictures, true);
  r.keptBytes = folders < 0 ? -1 : files + folders;
  for (const std::string& gone : r.removed)
    std::erase(r.movedOn, gone);
  return r;
}

std::string NameWarningText(const std::string& target, bool replaces, const std::string& current) {
  std::vector<std::string> lines = {"    --- RESTORE NAME NOT SAME AS CURRENT DATABASE ---", "",
                                    "This is just a warning in case you selected the wrong backup name.", "",
                                    "The restore writes the database file: " + target};
  lines.push_back(replaces ? "It replaces the file of that name there (kept as " + target + ".bak)."
                           : "No file of that name is there yet.");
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
  if (!r.movedOn.empty()) {
    text += "\r\n\r\nThe copies kept by earlier restores moved a place on (the higher the number, the older):";
    for (const std::string& m : r.movedOn) text += "\r\n" + m;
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
  if (r.keptBytes > 0) text += "\r\n\r\nKept copies take " + SizeText(r.keptBytes) + ".";
  if (r.keptBytes < 0) text += "\r\n\r\nThe space the kept copies take could not be found (a folder could not be listed).";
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
  return platform::CrLines(lines);
}

std::string UnzipCompleteText(std::int32_t files, std::int32_t pictures) {
  return "Unzip complete\r\n" + std::to_string(files) + " files were unzipped (" + std::to_string(pictures) +
         " .JPG pictures)";
}

std::string AccessErrorText(int error, const std::string& reason) {
  return platform::CrLines({"!!!!!  ERROR ACCESSING BACKUP DRIVE !!!!!", "", "Error code: " + std::to_string(error),
                            "Error reason: " + reason, "", "You may not have the disk inserted.",
                            "If so insert disc and hit retry."});
}

}  // namespace settings
