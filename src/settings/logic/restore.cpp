#include "settings/logic/restore.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/filehelpers.h"
#include "core/options_state.h"
#include "core/packfile.h"
#include "core/restorejournal.h"
#include "core/startup_state.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/stagefolder.h"
#include "platform/text.h"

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
// name, and bak keeps the old bytes), else a copy. 0 or the error number.
int KeepAs(const std::string& file, const std::string& bak, std::string& reason,
           const std::function<void()>& working) {
  const std::string aside = bak + ".new";
  ::unlink(pf::SystemPath(aside).c_str());
  if (::link(pf::SystemPath(file).c_str(), pf::SystemPath(aside).c_str()) == 0) {
    if (::rename(pf::SystemPath(aside).c_str(), pf::SystemPath(bak).c_str()) == 0) {
      // The kept name is on disk before the restore renames over the old one.
      const int err = core::FlushFile(pf::ParentDir(bak));
      if (err) reason = pf::ErrorText(err);
      return err;
    }
    ::unlink(pf::SystemPath(aside).c_str());
  }
  pf::RemoveStaleAsides(bak);
  return core::ReplaceByCopy(file, bak, &reason, working);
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
  // A backup or unzip stopped between its two renames left the earlier
  // folder hidden: it takes its name back, so that the list shows it. A
  // drive that cannot be written lists what it holds all the same.
  if (mode != RestoreMode::Old) (void)pf::PutBackReplacedIn(dir);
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

RestoreResult RunRestore(const RestoreJob& job, const std::function<void(std::int32_t, std::int32_t)>& progress,
                         const std::function<void()>& working) {
  RestoreResult r;
  const RestorePlan& p = job.plan;
  r.database = pf::Resolve(pf::JoinPath(job.databaseFolder, p.baseName + ".cmf"));
  r.picDir = pf::Resolve(pf::JoinPath(job.picsRoot, p.baseName));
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
  if (struct stat st; ::lstat(pf::SystemPath(p.databaseSource).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return fail(true, pf::kPathFileAccess, "the database copy is a link, not a file of the backup", p.databaseSource);
  // Its bytes are read by the copy below, which stops the restore before
  // anything is replaced when a read fails.
  if (const core::UnpackResult u = core::CheckPackFile(p.databaseSource, p.baseName); !u.ok())
    return fail(true, u.error ? u.error : pf::kPathFileAccess, u.reason, p.databaseSource);

  // An earlier restore of this database that stopped half-way is finished
  // or undone first: its staged pictures and kept copies are its own.
  if (const core::RestoreRecovery rec = core::RecoverInterruptedRestore(r.database); !rec.problems.empty()) {
    r.state = rec.problems;
    return fail(false, pf::kPathFileAccess, "a restore that stopped half-way could not be mended",
                core::RestoreJournalPath(r.database));
  }

  // The backup's files; a link among them is skipped and counted, never
  // followed: its target may be anything anywhere. A backup folder that
  // cannot be read stops the restore before anything changes.
  std::vector<std::string> names;
  if (pf::IsDirectory(p.pictureSource)) {
    std::vector<std::string> listed;
    if (const int err = pf::ListDir(p.pictureSource, listed, "*", true))
      return fail(false, err, "the backup folder could not be listed: " + pf::ErrorText(err), p.pictureSource);
    for (const std::string& n : listed) {
      struct stat st;
      if (::lstat(pf::SystemPath(pf::JoinPath(p.pictureSource, n)).c_str(), &st) != 0) {
        const int err = pf::ErrorFromErrno(errno);
        return fail(false, err, pf::ErrorText(err), pf::JoinPath(p.pictureSource, n));
      }
      if (S_ISLNK(st.st_mode)) ++r.links;
      else if (S_ISREG(st.st_mode) && !platform::EqualsNoCase(n, p.baseName + ".cbu")) names.push_back(n);
    }
  }
  for (const std::string& n : names)
    if (EndsWithNoCase(n, ".JPG")) ++r.pictures;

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
  }

  // The journal goes first, before anything is moved or kept: from here on
  // every step is undone on a failure, and the next start finishes or
  // undoes a restore that stops half-way.
  core::RestoreJournal journal;
  journal.database = r.database;
  journal.picDir = r.picDir;
  journal.stage = stage;
  if (pf::IsFile(r.database)) {
    journal.databaseId = core::DatabaseIdentity(r.database);
    journal.keptDatabase = pf::Resolve(r.database + ".bak");
  }
  if (!stage.empty() && pf::IsDirectory(r.picDir)) journal.keptPictures = r.picDir + ".bak";
  if (int err = core::WriteRestoreJournal(journal))
    return fail(false, err, pf::ErrorText(err), core::RestoreJournalPath(r.database));

  // Undoes what was done, or says what each file holds now.
  auto undo = [&](int error, const std::string& reason, const std::string& file) {
    r.state = core::UndoRestore(journal);
    if (r.state.empty()) core::RemoveRestoreJournal(r.database);
    r.keptDatabase.clear();
    r.keptPictures.clear();
    r.movedOn.clear();
    // The undo removed the staged pictures; where it stopped short they
    // stay for the next start, which finishes the restore with them.
    stage.clear();
    return fail(false, error, reason, file);
  };

  // Earlier kept copies move a place on; none is ever written over.
  std::string reason;
  for (const std::string& kept : {journal.keptDatabase, journal.keptPictures}) {
    if (kept.empty()) continue;
    const size_t earlier = core::KeptCopies(kept).size();
    if (int err = core::ShiftKeptCopies(kept)) return undo(err, pf::ErrorText(err), kept);
    for (size_t i = 0; i < earlier; ++i) r.movedOn.push_back(core::KeptCopyName(kept, static_cast<int>(i + 1)));
  }
  if (!journal.keptDatabase.empty()) {
    if (int err = KeepAs(r.database, journal.keptDatabase, reason, working))
      return undo(err, reason, journal.keptDatabase);
    r.keptDatabase = journal.keptDatabase;
    if (working) working();
  }
  pf::RemoveStaleAsides(r.database);
  if (int err = core::ReplaceByCopy(p.databaseSource, r.database, &reason, working))
    return undo(err, reason, r.database);
  if (working) working();

  if (!stage.empty()) {
    // keepAs is free: the kept folders moved on above.
    if (int err = pf::SwapInStage(stage, r.picDir, journal.keptPictures, working))
      return undo(err, pf::ErrorText(err), r.picDir);
    stage.clear();
    r.keptPictures = journal.keptPictures;
  }
  // Both are in place; a journal that cannot go is found by the next start,
  // which then has nothing left to do.
  core::RemoveRestoreJournal(r.database);

  core::StartUpValues().DataBasePath = r.database;
  core::Options().PicDir = r.picDir;
  core::Options().PicSourceDir = r.picDir;
  r.complete = true;
  return r;
}

std::string NameWarningText() {
  return platform::CrLines({"    --- RESTORE NAME NOT SAME AS CURRENT DATABASE ---", "",
                            "This is just a warning in case you selected the wrong backup name."});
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
