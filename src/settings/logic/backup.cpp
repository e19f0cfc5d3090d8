#include "settings/logic/backup.h"

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "core/database_state.h"
#include "core/packfile.h"
#include "core/startup_state.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/stagefolder.h"
#include "platform/text.h"

namespace settings {
namespace pf = platform::files;

namespace {

constexpr const char* kOldStylePictures = "PLOTWARDPICS";
// Old style: the database copy travels inside the pictures' stage under
// this hidden name, and goes in beside the picture folder only once the
// pictures are in place. While it is still inside the picture folder, that
// folder (its stage record still in it) holds this backup's pictures next
// to the previous backup's database copy: the one state that pairs two
// backups, and the one the next backup or old-style restore undoes first.
constexpr const char* kPendingCopy = ".plotward-database";

// Whether an old-style picture folder is a stage that went in without its
// database copy yet (see kPendingCopy).
bool PendingOldStyle(const std::string& pictureFolder) {
  return pf::HoldsOwnStageRecord(pictureFolder) &&
         pf::KindAt(pf::JoinPath(pictureFolder, kPendingCopy)) == pf::EntryKind::File;
}

// Undoes such a folder: back to being its stage (which RemoveOwnStages
// then takes), the previous pictures back under their name. 0 or the error.
int MendOldStyle(const std::string& pictureFolder, const std::function<void()>& between = {}) {
  if (!PendingOldStyle(pictureFolder)) return 0;
  if (const int err = pf::ReturnToStage(pictureFolder)) return err;
  return pf::PutBackReplaced(pictureFolder, between);
}

std::string ErrorLines(int error, const std::string& reason) {
  return platform::CrLines({"Error code: " + std::to_string(error), "Error reason: " + reason});
}

}  // namespace

BackupLayout LayoutOf(BackupStyle style, const std::string& folder, const std::string& db) {
  BackupLayout l;
  if (style == BackupStyle::New) {
    // An existing folder of another case is the one replaced.
    l.pictureFolder = pf::Resolve(pf::JoinPath(folder, db + "-bkup"));
    l.databaseCopy = pf::JoinPath(l.pictureFolder, db + ".cbu");
    l.archive = l.pictureFolder + ".zip";
  } else {
    l.pictureFolder = pf::Resolve(pf::JoinPath(pf::JoinPath(folder, kOldStylePictures), db));
    l.databaseCopy = pf::Resolve(pf::JoinPath(folder, db + ".cbu"));
  }
  return l;
}

BackupSource CurrentBackupSource() {
  BackupSource s;
  const core::DatabaseFileState& db = core::DatabaseFile();
  const std::string& path = core::StartUpValues().DataBasePath;
  if (path.empty()) {
    s.problem = "No database is open: nothing to back up.";
    return s;
  }
  if (db.SavePending) {
    s.problem = platform::CrLines({"!!!!!  BACKUP NOT STARTED !!!!!", "",
                                   "The last save did not reach the database file:", path,
                                   "A backup now would hold older data. Nothing was written."});
    return s;
  }
  const bool sample = platform::UpperCase(db.DataBaseName) == "SAMPLE";
  if (sample && !db.WorkCopyPath.empty() && pf::IsFile(db.WorkCopyPath))
    s.database = db.WorkCopyPath;
  else
    s.database = path;
  return s;
}

std::string CheckBackupFolder(const std::string& folder) {
  std::string why;
  if (folder.empty())
    why = "No folder given.";
  else if (!pf::IsDirectory(folder))
    why = pf::ErrorText(pf::kPathNotFound);
  else if (int err = pf::CanReplace(pf::JoinPath(folder, ".plotward-backup-probe")))
    why = pf::ErrorText(err);
  if (why.empty()) return why;
  return platform::CrLines({"!!! BACKUP FOLDER NOT USABLE !!!", "", "Folder: " + folder, "Error reason: " + why,
                            "", "Nothing was written."});
}

BackupResult RunBackup(const BackupJob& job, const BackupHooks& hooks) {
  BackupResult r;
  r.layout = LayoutOf(job.style, job.folder, job.dataBaseName);
  auto fail = [&](int error, const std::string& reason, const std::string& file) {
    r.error = error;
    r.reason = reason;
    r.file = file;
    return r;
  };
  if (const std::string refusal = CheckBackupFolder(job.folder); !refusal.empty())
    return fail(pf::kPathNotFound, "the folder cannot take the backup", job.folder);

  const std::string pictureParent = pf::ParentDir(r.layout.pictureFolder);
  if (job.style == BackupStyle::Old && !pf::IsDirectory(pictureParent)) {
    if (int err = pf::MakeDir(pictureParent)) return fail(err, pf::ErrorText(err), pictureParent);
  }
  const std::string stageName = pf::FileName(r.layout.pictureFolder);
  // A backup stopped between its two renames left the earlier one set
  // aside: it takes its name back before anything else, so that it stays
  // restorable whatever becomes of this one. The stages earlier runs left
  // go only once this backup is whole in place: one of them may hold the
  // only whole copy of a newer backup.
  // An old-style backup stopped between its pictures and its database
  // copy is undone first, so that the two in place are of one backup.
  if (job.style == BackupStyle::Old)
    if (int e = MendOldStyle(r.layout.pictureFolder, hooks.working))
      return fail(e, pf::ErrorText(e), r.layout.pictureFolder);
  if (int e = pf::PutBackReplaced(r.layout.pictureFolder, hooks.working))
    return fail(e, pf::ErrorText(e), r.layout.pictureFolder);
  r.previous = pf::IsDirectory(r.layout.pictureFolder);
  int err = 0;
  const std::string stage = pf::MakeOwnStage(pictureParent, stageName, err);
  if (stage.empty()) return fail(err, pf::ErrorText(err), pictureParent);
  struct StageGuard {
    std::string path;
    bool keep = false;
    ~StageGuard() {
      // One that stays is removed by the next backup, which finds its record.
      if (!keep) (void)pf::RemoveOwnStage(path);
    }
  } guard{stage};

  // A picture folder that is not there holds no pictures; one that cannot
  // be read stops the backup before the previous one is touched. A link in
  // it is skipped and counted, never followed: what it names may be
  // anything anywhere, or nothing that can be read.
  std::vector<std::string> names;
  if (const int listErr = pf::ListPlainFiles(job.picDir, names, r.links))
    return fail(listErr, "the picture folder could not be listed: " + pf::ErrorText(listErr), job.picDir);
  r.counted = static_cast<std::int32_t>(names.size());
  for (const std::string& name : names) {
    bool readFailed = false;
    const std::string source = pf::JoinPath(job.picDir, name);
    if ((err = pf::CopyKeepingTime(source, pf::JoinPath(stage, name), &readFailed, hooks.working)))
      return fail(err, pf::ErrorText(err), readFailed ? source : pf::JoinPath(r.layout.pictureFolder, name));
    ++r.copied;
    if (hooks.progress) hooks.progress(r.copied, r.counted);
  }

  // The database copy, inside the stage: under its own name (new style),
  // or hidden (old style) until it goes in beside the pictures' folder
  // once they are in place, so that the two always belong to one backup.
  const std::string cbuTarget = pf::JoinPath(stage, job.style == BackupStyle::New ? job.dataBaseName + ".cbu"
                                                                                  : std::string(kPendingCopy));
  for (;;) {
    std::string reason;
    err = core::ReplaceByCopy(pf::Resolve(job.database), cbuTarget, &reason, hooks.working);
    if (!err) break;
    if (!hooks.retryDatabaseCopy || !hooks.retryDatabaseCopy(err, reason))
      return fail(err, reason, r.layout.databaseCopy);
  }
  if (hooks.working) hooks.working();

  if ((err = pf::FlushFolder(stage, hooks.working))) return fail(err, pf::ErrorText(err), r.layout.pictureFolder);
  std::string leftAs;
  bool newInPlace = false;
  auto notBack = [&] {
    // The previous backup's pictures could not take their name back: said
    // as it is, never "kept as it was". Where this backup could not leave
    // their name either, it holds it, and each folder is said with what it
    // holds: the new style's next backup then removes the previous
    // pictures, the old style's puts them back (its database copy never
    // went in beside these).
    if (!newInPlace)
      r.state = {"The previous backup's pictures could not be put back under their name:",
                 "they are in " + leftAs + ".",
                 "The next backup to this folder puts them back first."};
    else if (job.style == BackupStyle::New)
      r.state = {r.layout.pictureFolder + " holds this backup, but the disk did not confirm its name;",
                 "the previous backup's pictures are in " + leftAs + ".",
                 "The next backup to this folder removes them."};
    else
      r.state = {r.layout.pictureFolder + " holds this backup's pictures, but the disk did not confirm its name,",
                 "and " + r.layout.databaseCopy + " is still the previous backup's database copy;",
                 "the previous backup's pictures are in " + leftAs + ".",
                 "The next backup to this folder puts them back first."};
  };
  if (job.style == BackupStyle::New) {
    if ((err = pf::SwapInStage(stage, r.layout.pictureFolder, "", hooks.working, &leftAs, &newInPlace))) {
      if (!leftAs.empty()) notBack();
      return fail(err, pf::ErrorText(err), r.layout.pictureFolder);
    }
  } else {
    // Between the pictures' swap and the database copy's rename nothing
    // yields (both files are on disk already). A run stopped there by the
    // system leaves the copy inside the picture folder, where the next
    // backup or old-style restore finds it and undoes the pictures' swap.
    if ((err = pf::SwapInStageKeepingOld(stage, r.layout.pictureFolder, &leftAs, {}, &newInPlace))) {
      if (!leftAs.empty()) notBack();
      return fail(err, pf::ErrorText(err), r.layout.pictureFolder);
    }
    if (hooks.renamed) hooks.renamed();
    if ((err = pf::RenameOver(pf::JoinPath(r.layout.pictureFolder, kPendingCopy), r.layout.databaseCopy))) {
      // The database copy did not go in: the pictures go back out.
      if (const int undo = pf::UndoSwap(stage, r.layout.pictureFolder)) {
        guard.keep = true;  // whatever holds this backup's pictures now stays where the message says
        const std::string aside = pf::ReplacedFolder(r.layout.pictureFolder);
        if (pf::IsDirectory(r.layout.pictureFolder))
          r.state = {"The pictures could not be put back (" + pf::ErrorText(undo) + "):",
                     r.layout.pictureFolder + " holds this backup's pictures,",
                     "but " + r.layout.databaseCopy + " is still the previous backup's database copy."};
        else
          r.state = {"The previous backup's pictures could not be put back under their name (" +
                         pf::ErrorText(undo) + "):",
                     "they are in " + aside + ".", "The next backup to this folder puts them back first."};
      }
      return fail(err, pf::ErrorText(err), r.layout.databaseCopy);
    }
    if (hooks.renamed) hooks.renamed();
    // The backup is whole in place; the previous pictures, set aside, only
    // cost room when they cannot be removed (the next backup removes them).
    (void)pf::FinishSwap(r.layout.pictureFolder, hooks.working);
  }
  r.databaseCopied = true;
  guard.keep = true;
  r.complete = true;
  // What backups stopped half-way left, known by their records. One that
  // cannot be looked for now is looked for by the next backup.
  int removed = 0;
  (void)pf::RemoveOwnStages(pictureParent, stageName, removed);
  r.leftovers += removed;
  return r;
}

int MendOldStyleBackups(const std::string& folder) {
  const std::string pictures = pf::Resolve(pf::JoinPath(folder, kOldStylePictures));
  if (!pf::IsDirectory(pictures)) return 0;
  std::vector<std::string> names;
  const int listErr = pf::ForEachSystemEntry(pf::SystemPath(pictures), [&](int, const char* n, unsigned char) {
    const std::optional<std::string> name = pf::FromSystemPath(n);
    if (name && !name->empty() && (*name)[0] != '.') names.push_back(*name);
    return true;
  });
  if (listErr) return pf::ErrorFromErrno(listErr);
  int first = 0;
  for (const std::string& n : names)
    if (const int err = MendOldStyle(pf::JoinPath(pictures, n)); err && !first) first = err;
  return first;
}

bool OldStyleBackupUnfinished(const std::string& folder, const std::string& db) {
  return PendingOldStyle(LayoutOf(BackupStyle::Old, folder, db).pictureFolder);
}

std::string UnfinishedLine(const std::string& command) {
  return "The last " + command + " did not finish; nothing was changed, and what it left behind was removed.";
}

std::string BackupCompleteText(const BackupResult& r, BackupStyle style) {
  std::string text = "---  BACKUP COMPLETE ---\r\r";
  text += style == BackupStyle::New ? "Backup folder is: " + r.layout.pictureFolder
                                    : "Database written to: " + r.layout.databaseCopy;
  if (r.counted > 0) text += "\r\n\r\n" + std::to_string(r.counted) + " pictures backed up";
  if (r.links > 0)
    text += "\r\n\r\n" + std::to_string(r.links) + " links in the picture folder were skipped, not backed up";
  if (r.leftovers > 0) text += "\r\n\r\n" + UnfinishedLine("backup to this folder");
  return text;
}

std::string BackupNotCompleteText(const BackupResult& r) {
  return platform::CrLines({"!!!!!  BACKUP NOT COMPLETE !!!!!", "", "Backup folder is: " + r.layout.pictureFolder,
                            std::to_string(r.copied) + " of " + std::to_string(r.counted) + " files copied",
                            "File: " + r.file, ErrorLines(r.error, r.reason), "",
                            !r.state.empty() ? platform::CrLines(r.state)
                            : r.previous     ? "The previous backup was kept as it was."
                                             : "There was no previous backup in that folder."});
}

std::string DatabaseCopyRetryText(int error, const std::string& reason) {
  return platform::CrLines({"!!!!!  ERROR WRITING BACKUP FILE !!!!!", "", ErrorLines(error, reason)});
}

std::string ProgressText(std::int32_t i, std::int32_t n) {
  return std::to_string(i) + " of " + std::to_string(n) + " pictures transferred";
}

std::string ZipCompleteText(const std::string& archive, std::int32_t entries, std::int32_t links,
                            std::int32_t leftovers) {
  std::string text =
      "--- ZIP COMPLETE ---\r\n\r\nZip file: " + archive + "\r\n" + std::to_string(entries) + " files in it";
  if (links > 0) text += "\r\n" + std::to_string(links) + " links in the folder were skipped, not zipped";
  if (leftovers > 0) text += "\r\n\r\n" + UnfinishedLine("zip of this folder");
  return text;
}

}  // namespace settings
