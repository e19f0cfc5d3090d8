#include "settings/logic/backup.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/packfile.h"
#include "core/startup_state.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/stagefolder.h"
#include "platform/text.h"
#include "settings/logic/backup_record.h"

namespace settings {
namespace pf = platform::files;

namespace {


// The places of an old-style backup of one database.
struct OldStylePlaces {
  std::string pictures;      // L/PLOTWARDPICS/DB
  std::string databaseCopy;  // L/DB.cbu
  std::string pending;       // this backup's copy inside its pictures, until it goes in
  std::string previous;      // the previous backup's copy inside them, while this one goes in
  std::string aside;         // the previous backup's pictures, set aside
};

OldStylePlaces PlacesOf(const BackupLayout& l) {
  return {l.pictureFolder, l.databaseCopy, pf::JoinPath(l.pictureFolder, kPendingCopy),
          pf::JoinPath(l.pictureFolder, kPreviousCopy), pf::ReplacedFolder(l.pictureFolder)};
}

bool IsFileAt(const std::string& path) { return pf::KindAt(path) == pf::EntryKind::File; }

// Whether an entry is named as the stages of a backup into name are
// (".NAME.plotward-stage." and six letters or digits): what such a name
// holds is only ever named, never taken on the strength of its name.
bool IsStageName(const std::string& entry, const std::string& name) {
  const std::string mark = pf::kOwnStageMark;
  constexpr size_t kTail = pf::kOwnStageLetters;
  if (entry.size() != 1 + name.size() + mark.size() + kTail || entry[0] != '.') return false;
  if (platform::UpperCase(entry.substr(1, name.size())) != platform::UpperCase(name)) return false;
  if (entry.compare(1 + name.size(), mark.size(), mark) != 0) return false;
  return std::all_of(entry.end() - kTail, entry.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// Whether an old-style picture folder is a stage that went in without its
// database copy yet (see kPendingCopy).
bool PendingOldStyle(const OldStylePlaces& at) {
  return pf::HoldsOwnStageRecord(at.pictures) && IsFileAt(at.pending);
}

// A rename inside the backup folder, then the names of both folders it
// touched on disk (target's first): a failed flush leaves the rename in
// doubt, and is a failure. 0 or the error.
int MoveAndFlush(const std::string& from, const std::string& to) {
  if (const int err = pf::RenameEntry(from, to)) return pf::ErrorFromErrno(err);
  if (const int err = pf::FlushFolderNames(pf::ParentDir(to))) return err;
  if (pf::ParentDir(from) == pf::ParentDir(to)) return 0;
  return pf::FlushFolderNames(pf::ParentDir(from));
}

// Mends what an old-style backup stopped half-way left, so that the two
// places in use hold one backup: where its database copy did not go in,
// the previous copy takes its name back and its pictures go back to being
// its stage (which RemoveOwnStages then takes); where it did, the previous
// copy goes. Then the previous pictures, set aside, take their name back
// or go (PutBackReplaced). 0 or the error, with nothing further done.
// Old style, decided from the drive alone (the records that prove a stage
// are gone after a restart, or the drive was written on another machine):
// the record in the picture folder in place says which database copy goes
// with its pictures, and which one that backup replaced. Where this
// backup's own copy is still inside its pictures, the backup is whole
// there and is finished: the copy in place, when its bytes are the one
// the record says it replaced, moves in beside them, and this backup's
// copy takes its name. Once the two in place are of one backup, the
// replaced copy (by its bytes) goes, and so does the previous backup's
// pictures set aside, where their own record proves they hold nothing
// else. Where nothing is in place but those pictures set aside, they take
// their name back when their record pairs them with the copy in place.
// Anything the records do not prove stays as it is (the restore refuses a
// pair they do not match; the next backup names what stays). 0 or the
// error of a rename.
int MendOldStyleByRecord(const OldStylePlaces& at, const std::function<void()>& between) {
  if (pf::KindAt(at.pictures) == pf::EntryKind::None) {
    BackupRecord aside;
    if (pf::KindAt(at.aside) != pf::EntryKind::Folder ||
        ReadBackupRecord(at.aside, aside) != platform::records::RecordProblem::None ||
        !IsRecordedFile(at.databaseCopy, aside.database, between))
      return 0;
    if (const int err = MoveAndFlush(at.aside, at.pictures)) return err;
    (void)pf::DropStageRecord(at.pictures);  // names the folder it no longer is
    return 0;
  }
  BackupRecord inPlace;
  if (pf::KindAt(at.pictures) != pf::EntryKind::Folder ||
      ReadBackupRecord(at.pictures, inPlace) != platform::records::RecordProblem::None || inPlace.database.size < 0)
    return 0;
  if (IsRecordedFile(at.pending, inPlace.database, between)) {
    if (pf::KindAt(at.databaseCopy) != pf::EntryKind::None) {
      if (pf::KindAt(at.previous) != pf::EntryKind::None || !IsRecordedFile(at.databaseCopy, inPlace.previous, between))
        return 0;
      if (const int err = MoveAndFlush(at.databaseCopy, at.previous)) return err;
    }
    if (const int err = MoveAndFlush(at.pending, at.databaseCopy)) return err;
  }
  if (!IsRecordedFile(at.databaseCopy, inPlace.database, between)) return 0;
  if (IsRecordedFile(at.previous, inPlace.previous, between)) (void)pf::DeleteFile(at.previous);
  (void)pf::DropStageRecord(at.pictures);
  if (pf::KindAt(at.aside) == pf::EntryKind::Folder && RemoveRecordedBackup(at.aside, between) == 0)
    (void)pf::FlushFolderNames(pf::ParentDir(at.aside));
  return 0;
}

// What the clerk had put among the previous backup's files, as a backup
// that goes on finds it.
struct NotWrittenFound {
  std::vector<std::string> carried, notCarried;
  std::string kept;
  std::vector<std::string> alsoKept;  // earlier folders kept the same way
  std::vector<std::pair<std::string, std::string>> movedAside;
};

// What a swap or its mend did with the folder it replaced, added to what
// the backup says it found.
void SettledInto(const pf::ReplacedOutcome& settled, NotWrittenFound& found) {
  found.carried.insert(found.carried.end(), settled.carried.begin(), settled.carried.end());
  found.notCarried.insert(found.notCarried.end(), settled.notCarried.begin(), settled.notCarried.end());
  for (const std::string& kept : settled.kept) {
    if (!found.kept.empty()) found.alsoKept.push_back(found.kept);
    found.kept = kept;
  }
  found.movedAside.insert(found.movedAside.end(), settled.movedAside.begin(), settled.movedAside.end());
}

// The previous backup's folder, set aside while the new one is in place,
// is about to go. What in it its own backup record does not prove that
// backup wrote (a clerk's list, a picture changed there) is carried into
// the new folder where its name is free; what cannot be stays with it,
// under a name of its own beside the new one ("NAME-previous"), which no
// removal takes. A folder without that record is left to the stage's
// records (which prove it or leave it), unless this run set it aside
// itself: then nothing proves what in it a backup wrote, and it is kept
// whole. Said in found, when given. A failure leaves the set-aside folder
// as it is: its removal then finds it holds more than it may.
void KeepWhatItDidNotWrite(const std::string& aside, const std::string& inPlace, bool setAsideNow,
                           const std::function<void()>& between, NotWrittenFound* found = nullptr) {
  if (pf::KindAt(aside) != pf::EntryKind::Folder || pf::KindAt(inPlace) != pf::EntryKind::Folder) return;
  BackupRecord record;
  const bool recorded = ReadBackupRecord(aside, record) == platform::records::RecordProblem::None;
  if (!recorded && !setAsideNow) return;
  std::vector<std::string> notWritten, left;
  if (recorded) {
    if (EntriesNotWritten(aside, record, notWritten, between, &left) != 0 || (notWritten.empty() && left.empty()))
      return;
  }
  const OldStylePlaces at{inPlace, "", "", "", aside};
  std::vector<std::string> carried;
  for (const std::string& n : notWritten) {
    if (pf::NameTaken(at.pictures, n) || pf::RenameEntry(pf::JoinPath(at.aside, n), pf::JoinPath(at.pictures, n)) != 0)
      left.push_back(n);
    else
      carried.push_back(n);
  }
  if (!carried.empty()) {
    (void)pf::FlushFolderNames(at.pictures);
    (void)pf::FlushFolderNames(at.aside);
  }
  std::string kept;
  if (!recorded || !left.empty()) {
    kept = pf::FreeKeptName(at.pictures);
    if (kept.empty() || MoveAndFlush(at.aside, kept) != 0) {
      kept.clear();
    } else {
      (void)pf::DropStageRecord(kept);  // names the folder it no longer is
    }
  }
  if (found) {
    found->carried.insert(found->carried.end(), carried.begin(), carried.end());
    found->notCarried.insert(found->notCarried.end(), left.begin(), left.end());
    if (!kept.empty()) found->kept = kept;
  }
}

int MendOldStyle(const OldStylePlaces& at, const std::function<void()>& between = {},
                 NotWrittenFound* found = nullptr) {
  if (!pf::HoldsOwnStageRecord(at.pictures))
    if (const int err = MendOldStyleByRecord(at, between)) return err;
  if (pf::HoldsOwnStageRecord(at.pictures)) {
    // A rename between the two folders whose target's names reached the
    // disk and whose source's did not (a power cut between their flushes)
    // leaves one file under both names: the one it was leaving goes.
    for (const std::string& left : {at.pending, at.previous})
      if (IsFileAt(left) && pf::SameEntry(left, at.databaseCopy)) {
        if (const int err = pf::DeleteFile(left)) return err;
        if (const int err = pf::FlushFolderNames(at.pictures)) return err;
      }
    const bool previous = IsFileAt(at.previous);
    if (!IsFileAt(at.pending)) {
      if (previous)
        if (const int err = pf::DeleteFile(at.previous)) return err;
    } else {
      if (previous) {
        // A file under the copy's name beside a kept one: neither is taken.
        if (pf::KindAt(at.databaseCopy) != pf::EntryKind::None) return pf::kFileExists;
        if (const int err = MoveAndFlush(at.previous, at.databaseCopy)) return err;
      }
      if (const int err = pf::ReturnToStage(at.pictures)) return err;
    }
  }
  // The previous pictures go below where new ones are in place: the
  // clerk's files among them first go, or stay, elsewhere.
  KeepWhatItDidNotWrite(at.aside, at.pictures, false, between, found);
  pf::ReplacedOutcome settled;
  const int err = pf::PutBackReplaced(at.pictures, between, &settled, BackupRecordProof(between));
  if (found) SettledInto(settled, *found);
  if (err) return err;
  // What the stage's records no longer prove (a removal of the previous
  // pictures stopped after their stage record went) their backup record
  // still may.
  return MendOldStyleByRecord(at, between);
}

// After a failed way back: what each place of an old-style backup holds,
// as the disk shows it, and what the next backup does with it.
std::vector<std::string> OldStyleState(const OldStylePlaces& at, int undo) {
  const bool ours = pf::HoldsOwnStageRecord(at.pictures);
  const bool pending = IsFileAt(at.pending);
  const bool whole = ours && !pending && IsFileAt(at.databaseCopy);
  std::vector<std::string> lines = {"Putting the previous backup back failed too (" + pf::ErrorText(undo) + "):"};
  if (ours) lines.push_back(at.pictures + " holds this backup's pictures,");
  else if (pf::IsDirectory(at.pictures)) lines.push_back(at.pictures + " holds the previous backup's pictures,");
  else lines.push_back(at.pictures + " is missing,");
  if (pf::IsDirectory(at.aside)) lines.push_back("the previous backup's pictures are in " + at.aside + ",");
  if (!IsFileAt(at.databaseCopy))
    lines.push_back(IsFileAt(at.previous) ? at.databaseCopy + " is missing: the previous backup's database copy is in " +
                                                at.previous + "."
                                          : "and there is no database copy " + at.databaseCopy + ".");
  else if (whole)
    lines.push_back("and " + at.databaseCopy + " holds this backup's database copy; the previous one is in " +
                    at.previous + ".");
  else
    lines.push_back("but " + at.databaseCopy + " is still the previous backup's database copy.");
  lines.push_back(whole ? "This backup is whole, but the disk did not confirm it; the next backup to this folder "
                          "removes the previous one."
                        : "The next backup to this folder, or the old style restore's list, puts the previous backup "
                          "back first; until then the old style restore refuses it.");
  return lines;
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
  // A name the restore could not take is said now, never after COMPLETE.
  if (const std::string why = core::DatabaseNameProblem(db.DataBaseName, false); !why.empty()) {
    s.problem = platform::CrLines({"!!!!!  BACKUP NOT STARTED !!!!!", "",
                                   "The database name \"" + db.DataBaseName + "\" " + why + ":",
                                   "a restore could not use a backup of it. Nothing was written."});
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

namespace {

// One backup, step by step. Each step sets the result's failure and
// answers false where the run stops; the stage this run made goes with it
// unless a step keeps it (a stage in place, or one a message names).
class BackupRun {
 public:
  BackupRun(const BackupJob& job, const BackupHooks& hooks) : job_(job), hooks_(hooks) {
    r_.layout = LayoutOf(job.style, job.folder, job.dataBaseName);
    pictureParent_ = pf::ParentDir(r_.layout.pictureFolder);
    stageName_ = pf::FileName(r_.layout.pictureFolder);
  }
  ~BackupRun() {
    // One that stays is removed by the next backup, which finds its record.
    if (!stage_.empty() && !keepStage_) (void)pf::RemoveOwnStage(stage_);
  }

  BackupResult Run() {
    const bool old = job_.style == BackupStyle::Old;
    if (!CheckFolder() || !MendEarlierRuns() || !MakeStage() || !CopyPictures() || !CopyDatabase() ||
        !RecordWhatWasWritten() || !FlushStage() || !(old ? PutInOldStyle() : PutInNewStyle())) {
      NameUnproven();
      return r_;
    }
    r_.databaseCopied = true;
    r_.complete = true;
    keepStage_ = true;
    RemoveLeftovers();
    NameUnproven();
    return r_;
  }

 private:
  bool Fail(int error, const std::string& reason, const std::string& file) {
    r_.error = error;
    r_.reason = reason;
    r_.file = file;
    return false;
  }
  bool Fail(int error, const std::string& file) { return Fail(error, pf::ErrorText(error), file); }
  void Renamed() const {
    if (hooks_.renamed) hooks_.renamed();
  }

  bool CheckFolder() {
    if (const std::string refusal = CheckBackupFolder(job_.folder); !refusal.empty())
      return Fail(pf::kPathNotFound, "the folder cannot take the backup", job_.folder);
    if (job_.style == BackupStyle::Old && !pf::IsDirectory(pictureParent_))
      if (const int err = pf::MakeDir(pictureParent_)) return Fail(err, pictureParent_);
    return true;
  }

  // A backup stopped half-way left the earlier one set aside, or (old
  // style) its pictures in place without its database copy: the earlier
  // backup takes its place back before anything else, so that it stays
  // restorable whatever becomes of this one. The stages earlier runs left
  // go only once this backup is whole in place: one of them may hold the
  // only whole copy of a newer backup.
  bool MendEarlierRuns() {
    NotWrittenFound found;
    const std::string& target = r_.layout.pictureFolder;
    if (job_.style == BackupStyle::New)
      KeepWhatItDidNotWrite(pf::ReplacedFolder(target), target, false, hooks_.working, &found);
    int err = 0;
    if (job_.style == BackupStyle::Old) {
      err = MendOldStyle(PlacesOf(r_.layout), hooks_.working, &found);
    } else {
      pf::ReplacedOutcome settled;
      err = pf::PutBackReplaced(target, hooks_.working, &settled, BackupRecordProof(hooks_.working));
      SettledInto(settled, found);
    }
    Say(found);
    if (!err && job_.style == BackupStyle::New) err = PutBackRecordedAside();
    if (err) {
      // Old style: a file under the database copy's name beside a kept one.
      if (err == pf::kFileExists && job_.style == BackupStyle::Old) return Fail(err, r_.layout.databaseCopy);
      const std::string aside = pf::ReplacedFolder(r_.layout.pictureFolder);
      if (pf::KindAt(aside) != pf::EntryKind::Folder) return Fail(err, r_.layout.pictureFolder);
      SayAsideNotMended(err, aside);
      return Fail(err, aside);
    }
    r_.previous = pf::IsDirectory(r_.layout.pictureFolder);
    return true;
  }

  void Say(const NotWrittenFound& found) {
    r_.carried.insert(r_.carried.end(), found.carried.begin(), found.carried.end());
    r_.notCarried.insert(r_.notCarried.end(), found.notCarried.begin(), found.notCarried.end());
    r_.kept.insert(r_.kept.end(), found.alsoKept.begin(), found.alsoKept.end());
    if (!found.kept.empty()) {
      if (!r_.keptPrevious.empty()) r_.kept.push_back(r_.keptPrevious);
      r_.keptPrevious = found.kept;
    }
    for (const auto& [from, to] : found.movedAside)
      r_.unproven.push_back(from + " was in this backup's way: it was moved, as it is, to " + to + ".");
  }
  void Say(const pf::ReplacedOutcome& settled) {
    NotWrittenFound found;
    SettledInto(settled, found);
    Say(found);
  }

  // New style: a backup stopped between its two renames, whose stage's
  // records the restart after it took, left the previous backup set aside
  // with nothing under its name. Where that folder's own backup record
  // proves it holds a whole backup and nothing else, it takes its name
  // back (a rename into a free name: nothing is lost whatever it is);
  // otherwise it stays, and is named once this backup is done. 0 or the
  // rename's error.
  int PutBackRecordedAside() {
    const std::string& target = r_.layout.pictureFolder;
    const std::string aside = pf::ReplacedFolder(target);
    if (pf::KindAt(target) != pf::EntryKind::None || pf::KindAt(aside) != pf::EntryKind::Folder) return 0;
    BackupRecord record;
    if (ReadBackupRecord(aside, record) != platform::records::RecordProblem::None) return 0;
    const std::string copy = job_.dataBaseName + ".cbu";
    if (std::none_of(record.files.begin(), record.files.end(),
                     [&](const BackupRecordFile& f) { return f.name == copy; }))
      return 0;
    std::vector<std::string> others;
    if (EntriesNotWritten(aside, record, others, hooks_.working) != 0 || !others.empty()) return 0;
    for (const BackupRecordFile& f : record.files)
      if (pf::KindAt(pf::JoinPath(aside, f.name)) != pf::EntryKind::File) return 0;  // not whole
    if (const int err = MoveAndFlush(aside, target)) return err;
    (void)pf::DropStageRecord(target);  // names the folder it no longer is
    return 0;
  }

  // A folder an earlier backup set aside could neither take its name back
  // nor go: each folder is said with the backup it holds.
  void SayAsideNotMended(int err, const std::string& aside) {
    const bool old = job_.style == BackupStyle::Old;
    const std::string& pictures = r_.layout.pictureFolder;
    // Old style: pictures in place that still pair with the previous
    // database copy are said as the old style's own state.
    if (old && PendingOldStyle(PlacesOf(r_.layout))) {
      r_.state = OldStyleState(PlacesOf(r_.layout), err);
      return;
    }
    if (!pf::IsDirectory(pictures)) {
      r_.state = {old ? "The previous backup's pictures could not be put back under their name: they are in " + aside +
                            ", and " + pictures + " is missing."
                      : "The previous backup could not be put back under its name: it is in " + aside + ", and " +
                            pictures + " is missing.",
                  "The next backup to this folder tries again."};
      return;
    }
    r_.state = {pictures + (old ? " holds the last backup's pictures;" : " holds the last backup;"),
                aside + (old ? " holds the pictures of the backup before it," : " holds the backup before it,") +
                    " set aside by a backup that did not finish."};
    if (err == pf::kPathFileAccess)
      r_.state.push_back("It was left as it is: it holds files this program did not put there. Move those files "
                         "out of it, then back up again.");
    else
      r_.state.push_back("It could not be removed; the next backup to this folder tries again.");
  }

  bool MakeStage() {
    int err = 0;
    stage_ = pf::MakeOwnStage(pictureParent_, stageName_, err);
    return !stage_.empty() || Fail(err, pictureParent_);
  }

  // A picture folder that is not there holds no pictures; one that cannot
  // be read stops the backup before the previous one is touched. A link in
  // it is skipped and counted, never followed: what it names may be
  // anything anywhere, or nothing that can be read.
  bool CopyPictures() {
    std::vector<std::string> names;
    if (const int err = pf::ListPlainFiles(job_.picDir, names, r_.links))
      return Fail(err, "the picture folder could not be listed: " + pf::ErrorText(err), job_.picDir);
    r_.counted = static_cast<std::int32_t>(names.size());
    // What the stage is to hold, named before the first copy: a run stopped
    // part-way leaves a stage whose removal takes only these, never a file
    // the clerk put into it meanwhile.
    std::vector<std::string> copies = names;
    copies.push_back(job_.style == BackupStyle::New ? job_.dataBaseName + ".cbu" : std::string(kPendingCopy));
    copies.push_back(kBackupRecord);
    if (const int err = pf::RecordStageCopies(stage_, copies)) return Fail(err, r_.layout.pictureFolder);
    for (const std::string& name : names) {
      bool readFailed = false;
      const std::string source = pf::JoinPath(job_.picDir, name);
      if (const int err = pf::CopyKeepingTime(source, pf::JoinPath(stage_, name), &readFailed, hooks_.working))
        return Fail(err, readFailed ? source : pf::JoinPath(r_.layout.pictureFolder, name));
      ++r_.copied;
      if (hooks_.progress) hooks_.progress(r_.copied, r_.counted);
    }
    return true;
  }

  // The database copy, inside the stage: under its own name (new style),
  // or hidden (old style) until it goes in beside the pictures' folder
  // once they are in place, so that the two always belong to one backup.
  bool CopyDatabase() {
    const std::string target = pf::JoinPath(
        stage_, job_.style == BackupStyle::New ? job_.dataBaseName + ".cbu" : std::string(kPendingCopy));
    for (;;) {
      std::string reason;
      const int err = core::ReplaceByCopy(pf::Resolve(job_.database), target, &reason, hooks_.working);
      if (!err) break;
      if (!hooks_.retryDatabaseCopy || !hooks_.retryDatabaseCopy(err, reason))
        return Fail(err, reason, r_.layout.databaseCopy);
    }
    if (hooks_.working) hooks_.working();
    return true;
  }

  // The backup's record of what it wrote, in its stage before the flush
  // (so that it goes in with it): every file by its bytes, and for the old
  // style the database copy that goes in beside the folder and the one it
  // replaces there. What a later run decides about this folder is decided
  // from it and the drive, never from the work folder.
  bool RecordWhatWasWritten() {
    BackupRecord record;
    if (const int err = RecordFolderFiles(stage_, record, hooks_.working)) return Fail(err, r_.layout.pictureFolder);
    if (job_.style == BackupStyle::Old) {
      if (const int err = HashFile(pf::JoinPath(stage_, kPendingCopy), record.database, hooks_.working))
        return Fail(err, r_.layout.databaseCopy);
      // A copy in place that cannot be read is left unrecorded: nothing
      // later takes it for the previous one.
      if (IsFileAt(r_.layout.databaseCopy) && HashFile(r_.layout.databaseCopy, record.previous, hooks_.working) != 0)
        record.previous = {"", -1, ""};
    }
    if (const int err = WriteBackupRecord(stage_, record)) return Fail(err, r_.layout.pictureFolder);
    return true;
  }

  bool FlushStage() {
    const int err = pf::FlushFolder(stage_, hooks_.working);
    return !err || Fail(err, r_.layout.pictureFolder);
  }

  // The previous backup's pictures could not take their name back: said
  // as it is, never "kept as it was". Where this backup could not leave
  // their name either, it holds it, and each folder is said with what it
  // holds: the new style's next backup then removes the previous
  // pictures, the old style's puts them back (its database copy never
  // went in beside these).
  void SayPicturesNotBack(const std::string& leftAs, bool newInPlace) {
    if (!newInPlace)
      r_.state = {"The previous backup's pictures could not be put back under their name:",
                  "they are in " + leftAs + ".", "The next backup to this folder puts them back first."};
    else if (job_.style == BackupStyle::New)
      r_.state = {r_.layout.pictureFolder + " holds this backup, but the disk did not confirm its name;",
                  "the previous backup's pictures are in " + leftAs + ".",
                  "The next backup to this folder removes them."};
    else
      r_.state = {r_.layout.pictureFolder + " holds this backup's pictures, but the disk did not confirm its name,",
                  "and " + r_.layout.databaseCopy + " is still the previous backup's database copy;",
                  "the previous backup's pictures are in " + leftAs + ".",
                  "The next backup to this folder puts them back first."};
  }

  // The previous backup's folder goes only while it holds nothing but
  // what that backup wrote (its record says what, by the bytes): anything
  // else in it (a clerk's list, a picture changed there), or a folder
  // without that record, or one under the name the swap sets the old
  // folder aside as that no record proves, and the old folder is kept
  // whole beside the new one under a name of its own; what in it is not
  // the previous backup's is then carried into the new folder, and the
  // kept folder goes once it holds only what the previous backup wrote.
  bool PutInNewStyle() {
    const std::string& target = r_.layout.pictureFolder;
    std::vector<std::string> notWritten, unspelled;
    bool keepOld = false, recorded = false;
    if (pf::KindAt(target) == pf::EntryKind::Folder) {
      BackupRecord previous;
      recorded = ReadBackupRecord(target, previous) == platform::records::RecordProblem::None;
      if (recorded) {
        if (const int err = EntriesNotWritten(target, previous, notWritten, hooks_.working, &unspelled))
          return Fail(err, target);
        keepOld = !notWritten.empty() || !unspelled.empty();
      } else {
        keepOld = true;
      }
      if (pf::KindAt(pf::ReplacedFolder(target)) != pf::EntryKind::None) keepOld = true;
    }
    std::string keepAs;
    if (keepOld) {
      keepAs = pf::FreeKeptName(target);
      if (keepAs.empty()) return Fail(pf::kFileExists, target + "-previous");
    }
    std::string leftAs;
    bool newInPlace = false;
    pf::ReplacedOutcome settled;
    const int err = pf::SwapInStage(stage_, target, keepAs, hooks_.working, &leftAs, &newInPlace, &settled,
                                    BackupRecordProof(hooks_.working));
    Say(settled);
    if (err) {
      if (!leftAs.empty()) SayPicturesNotBack(leftAs, newInPlace);
      return Fail(err, err == pf::kFileExists && !settled.inTheWay.empty() ? settled.inTheWay : target);
    }
    keepStage_ = true;  // in place: no stage any more
    if (keepOld) CarryOut(keepAs, recorded, notWritten, unspelled);
    return true;
  }

  // The previous backup's folder, kept whole as kept: what in it the
  // previous backup did not write goes into the new folder where its name
  // is free; then, when it holds nothing but what that backup wrote, it
  // goes. What stays is named.
  void CarryOut(const std::string& kept, bool recorded, const std::vector<std::string>& notWritten,
                const std::vector<std::string>& unspelled) {
    const std::string& target = r_.layout.pictureFolder;
    // A folder the mend of an earlier run kept stays named beside this one.
    const std::string earlier = r_.keptPrevious;
    if (!earlier.empty()) r_.kept.push_back(earlier);
    r_.keptPrevious = kept;
    if (!recorded) return;  // nothing proves what in it is the previous backup's
    // A name with no spelling here no path reaches: it stays, named.
    r_.notCarried.insert(r_.notCarried.end(), unspelled.begin(), unspelled.end());
    bool moved = false, allCarried = unspelled.empty();
    for (const std::string& n : notWritten) {
      if (pf::NameTaken(target, n) || pf::RenameEntry(pf::JoinPath(kept, n), pf::JoinPath(target, n)) != 0) {
        r_.notCarried.push_back(n);
        allCarried = false;
        continue;
      }
      moved = true;
      r_.carried.push_back(n);
    }
    // A carried file whose move the disk did not confirm is in one of the
    // two folders, named either way.
    if (moved) {
      (void)pf::FlushFolderNames(target);
      (void)pf::FlushFolderNames(kept);
    }
    if (allCarried && RemoveRecordedBackup(kept, hooks_.working) == 0) {
      (void)pf::FlushFolderNames(pf::ParentDir(kept));
      r_.keptPrevious = earlier;
      if (!earlier.empty()) r_.kept.pop_back();
    }
  }

  // The pictures go in first, the previous database copy then moves into
  // their folder (hidden, beside this backup's copy), and this backup's
  // copy takes its name: at every point the previous backup is whole
  // somewhere the next backup or old-style restore finds it, and nothing
  // in place pairs the two backups unnoticed. Between these renames
  // nothing yields (every file is on disk already); a run the system stops
  // there is mended by MendOldStyleBackup.
  bool PutInOldStyle() {
    const OldStylePlaces at = PlacesOf(r_.layout);
    std::string leftAs;
    bool newInPlace = false;
    pf::ReplacedOutcome settled;
    const int swapErr = pf::SwapInStageKeepingOld(stage_, at.pictures, &leftAs, {}, &newInPlace, &settled);
    Say(settled);
    if (swapErr) {
      if (!leftAs.empty()) SayPicturesNotBack(leftAs, newInPlace);
      return Fail(swapErr, swapErr == pf::kFileExists && !settled.inTheWay.empty() ? settled.inTheWay : at.pictures);
    }
    Renamed();
    if (pf::KindAt(at.databaseCopy) == pf::EntryKind::File) {
      if (const int err = MoveAndFlush(at.databaseCopy, at.previous)) return WayBack(err, at.databaseCopy);
      Renamed();
    }
    if (const int err = MoveAndFlush(at.pending, at.databaseCopy)) return WayBack(err, at.databaseCopy);
    Renamed();
    // The backup is whole in place; the previous one only costs room when
    // it cannot be removed now (the next backup removes it).
    (void)pf::DeleteFile(at.previous);
    NotWrittenFound found;
    KeepWhatItDidNotWrite(at.aside, at.pictures, true, hooks_.working, &found);
    Say(found);
    // The previous pictures go by their own backup record where they have
    // one, which goes last: a removal stopped half-way, and a restart
    // after it, leave a folder that record still proves.
    if (pf::KindAt(at.aside) == pf::EntryKind::Folder && RemoveRecordedBackup(at.aside, hooks_.working) == 0)
      (void)pf::FlushFolderNames(pf::ParentDir(at.aside));
    // What a later mend can still prove stays for it when this fails.
    pf::ReplacedOutcome finished;
    (void)pf::FinishSwap(at.pictures, hooks_.working, &finished, BackupRecordProof(hooks_.working));
    Say(finished);
    keepStage_ = true;
    return true;
  }

  // Old style: what went in goes back out, the previous backup back in
  // place, as far as the renames allow; where they stop, the message says
  // what each place holds.
  bool WayBack(int error, const std::string& file) {
    const OldStylePlaces at = PlacesOf(r_.layout);
    int undo = 0;
    if (pf::KindAt(at.pending) == pf::EntryKind::None) undo = MoveAndFlush(at.databaseCopy, at.pending);
    if (!undo && pf::KindAt(at.previous) == pf::EntryKind::File) undo = MoveAndFlush(at.previous, at.databaseCopy);
    if (!undo) undo = pf::UndoSwap(stage_, at.pictures);
    if (undo) {
      keepStage_ = true;  // whatever holds this backup's pictures stays where the message says
      r_.state = OldStyleState(at, undo);
    }
    return Fail(error, file);
  }

  // What earlier runs left beside the backup and still stands once the
  // records have removed or mended all they prove the program's: a folder
  // set aside under the swap's name, stages of this backup's name (not
  // this run's, not those already named as holding the clerk's files),
  // and, old style, a database copy left hidden in the picture folder.
  // None is removed (another machine, or a restart that lost the records,
  // may have left it); each is named with what to do. A listing that
  // fails is said as such.
  void NameUnproven() {
    const std::string& target = r_.layout.pictureFolder;
    const std::string said = platform::CrLines(r_.state) + r_.file;
    auto saidAlready = [&](const std::string& path) {
      return said.find(path) != std::string::npos ||
             std::find(r_.kept.begin(), r_.kept.end(), path) != r_.kept.end();
    };
    const std::string aside = pf::ReplacedFolder(target);
    if (pf::KindAt(aside) != pf::EntryKind::None && !saidAlready(aside))
      r_.unproven.push_back(aside + " was set aside by a backup that did not finish, and may hold an earlier backup.");
    std::vector<std::string> stages, keptBeside;
    const std::string keptMark = stageName_ + "-previous";
    const int listErr = pf::ForEachSystemEntry(pf::SystemPath(pictureParent_), [&](int, const char* n, unsigned char) {
      const std::optional<std::string> name = pf::FromSystemPath(n);
      if (name && (pf::IsStageOf(*name, stageName_) || IsStageName(*name, stageName_)))
        stages.push_back(pf::JoinPath(pictureParent_, *name));
      else if (name && name->compare(0, keptMark.size(), keptMark) == 0 &&
               (name->size() == keptMark.size() || (*name)[keptMark.size()] == '-'))
        keptBeside.push_back(pf::JoinPath(pictureParent_, *name));
      return true;
    });
    if (listErr)
      r_.unproven.push_back(pictureParent_ + " could not be looked through for what earlier backups left (" +
                            pf::ErrorText(pf::ErrorFromErrno(listErr)) + ").");
    std::stable_sort(stages.begin(), stages.end());
    for (const std::string& stage : stages)
      if (stage != stage_ && !saidAlready(stage))
        r_.unproven.push_back(stage + " was written by a backup that did not finish, and may hold a whole backup.");
    // Folders an earlier backup kept beside this one (one a backup stopped
    // between its renames left is named nowhere else).
    std::stable_sort(keptBeside.begin(), keptBeside.end());
    for (const std::string& kept : keptBeside)
      if (kept != r_.keptPrevious && !saidAlready(kept) && pf::KindAt(kept) == pf::EntryKind::Folder &&
          std::none_of(r_.unproven.begin(), r_.unproven.end(),
                       [&](const std::string& line) { return line.find(" to " + kept + ".") != std::string::npos; }))
        r_.unproven.push_back(kept + " is a folder an earlier backup kept beside this one: it holds what no record "
                              "proves a backup wrote.");
    if (job_.style == BackupStyle::Old && r_.state.empty()) {
      const OldStylePlaces at = PlacesOf(r_.layout);
      for (const std::string& copy : {at.pending, at.previous})
        if (pf::KindAt(copy) != pf::EntryKind::None)
          r_.unproven.push_back(copy + " is a database copy a backup that did not finish left there.");
    }
  }

  // What backups stopped half-way left, known by their records. One that
  // cannot be looked for now is looked for by the next backup.
  void RemoveLeftovers() {
    int removed = 0;
    (void)pf::RemoveOwnStages(pictureParent_, stageName_, removed, &r_.kept);
    r_.leftovers += removed;
  }

  const BackupJob& job_;
  const BackupHooks& hooks_;
  BackupResult r_;
  std::string pictureParent_, stageName_, stage_;
  bool keepStage_ = false;
};

}  // namespace

BackupResult RunBackup(const BackupJob& job, const BackupHooks& hooks) { return BackupRun(job, hooks).Run(); }

int MendOldStyleBackups(const std::string& folder) {
  const std::string pictures = pf::Resolve(pf::JoinPath(folder, kOldStylePictures));
  if (!pf::IsDirectory(pictures)) return 0;
  // The databases with a picture folder there, and those whose picture
  // folder a backup stopped between its two renames left set aside (its
  // hidden name is the swap's, read off ReplacedFolder).
  const std::string probe = pf::FileName(pf::ReplacedFolder(pf::JoinPath(pictures, "|")));
  const size_t bar = probe.find('|');
  const std::string before = probe.substr(0, bar), after = probe.substr(bar + 1);
  std::vector<std::string> names;
  const int listErr = pf::ForEachSystemEntry(pf::SystemPath(pictures), [&](int, const char* n, unsigned char) {
    const std::optional<std::string> name = pf::FromSystemPath(n);
    if (!name || name->empty()) return true;
    if ((*name)[0] != '.') {
      names.push_back(*name);
    } else if (name->size() > before.size() + after.size() && name->compare(0, before.size(), before) == 0 &&
               name->compare(name->size() - after.size(), after.size(), after) == 0) {
      const std::string target = name->substr(before.size(), name->size() - before.size() - after.size());
      if (pf::IsPlainName(target)) names.push_back(target);
    }
    return true;
  });
  if (listErr) return pf::ErrorFromErrno(listErr);
  std::stable_sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  int first = 0;
  for (const std::string& n : names) {
    BackupLayout l;
    l.pictureFolder = pf::JoinPath(pictures, n);
    l.databaseCopy = pf::Resolve(pf::JoinPath(folder, n + ".cbu"));
    if (const int err = MendOldStyle(PlacesOf(l)); err && !first) first = err;
  }
  return first;
}

bool OldStyleBackupUnfinished(const std::string& folder, const std::string& db) {
  const OldStylePlaces at = PlacesOf(LayoutOf(BackupStyle::Old, folder, db));
  // This backup's pictures without its database copy, or the previous
  // pictures set aside without anything in their place; or pictures whose
  // backup's record names a database copy other than the one in place (a
  // backup stopped on another machine, or before a restart, that the mend
  // could not finish).
  if (PendingOldStyle(at) ||
      (pf::KindAt(at.pictures) == pf::EntryKind::None && pf::KindAt(at.aside) == pf::EntryKind::Folder))
    return true;
  BackupRecord inPlace;
  return pf::KindAt(at.pictures) == pf::EntryKind::Folder &&
         ReadBackupRecord(at.pictures, inPlace) == platform::records::RecordProblem::None &&
         inPlace.database.size >= 0 && !IsRecordedFile(at.databaseCopy, inPlace.database);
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
  return text + KeptFoldersText(r.kept) + FoundLeftText(r);
}

std::string BackupNotCompleteText(const BackupResult& r) {
  // A name taken: what stands there, and what to do.
  const std::string inTheWay =
      r.error == pf::kFileExists
          ? "\r\nSomething already stands at " + r.file + " (and at each name a folder is kept under beside it): "
            "move it elsewhere or rename it, then back up again."
          : std::string();
  return platform::CrLines({"!!!!!  BACKUP NOT COMPLETE !!!!!", "", "Backup folder is: " + r.layout.pictureFolder,
                            std::to_string(r.copied) + " of " + std::to_string(r.counted) + " files copied",
                            "File: " + r.file, ErrorLines(r.error, r.reason) + inTheWay, "",
                            !r.state.empty() ? platform::CrLines(r.state)
                            : r.previous     ? "The previous backup was kept as it was."
                                             : "There was no previous backup in that folder."}) +
         FoundLeftText(r);
}

std::string DatabaseCopyRetryText(int error, const std::string& reason) {
  return platform::CrLines({"!!!!!  ERROR WRITING BACKUP FILE !!!!!", "", ErrorLines(error, reason)});
}

std::string ProgressText(std::int32_t i, std::int32_t n) {
  return std::to_string(i) + " of " + std::to_string(n) + " pictures transferred";
}

std::string LeftForTheClerkText(const std::vector<std::string>& carried, const std::vector<std::string>& notCarried,
                                const std::vector<std::string>& kept, const std::vector<std::string>& unproven,
                                const std::string& folder, const std::string& writer) {
  auto names = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& n : list) text += (text.empty() ? "" : ", ") + n;
    return text;
  };
  std::string text;
  auto section = [&](const std::vector<std::string>& lines) {
    text += "\r\n";
    for (const std::string& line : lines) text += "\r\n" + line;
  };
  if (!carried.empty())
    section({"These files in " + folder + " were not written by " + writer + ", and were moved into the new one: " +
             names(carried)});
  if (!kept.empty())
    section({notCarried.empty() ? "The " + folder.substr(folder.find(' ') + 1) + " holds what no record proves " +
                                      writer + " wrote."
                                : "These files in " + folder + " were not written by " + writer +
                                      " and could not be moved into the new one: " + names(notCarried),
             kept.size() == 1 ? "It was kept as it is, as " + kept[0] +
                                    ". Move out what you want to keep, then remove that folder."
                              : "They were kept as they are, as " + names(kept) +
                                    ". Move out what you want to keep, then remove those folders."});
  if (!unproven.empty()) {
    std::vector<std::string> lines = unproven;
    lines.push_back(unproven.size() == 1 ? "No record proves it this program's, so it was left as it is."
                                         : "No record proves them this program's, so they were left as they are.");
    lines.push_back("Look through what is named, move out what you want to keep, then remove it.");
    section(lines);
  }
  return text;
}

std::string FoundLeftText(const BackupResult& r) {
  return LeftForTheClerkText(r.carried, r.notCarried,
                             r.keptPrevious.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{r.keptPrevious},
                             r.unproven, "the previous backup folder", "a backup");
}

std::string KeptFoldersText(const std::vector<std::string>& kept) {
  std::string text;
  for (const std::string& folder : kept)
    text += (text.empty() ? "\r\n\r\n" : "\r\n") + folder +
            " was left as it is: it holds files this program did not put there.";
  return text;
}

std::string ZipCompleteText(const std::string& archive, std::int32_t entries, std::int32_t links,
                            std::int32_t leftovers, const std::vector<std::string>& kept) {
  std::string text =
      "--- ZIP COMPLETE ---\r\n\r\nZip file: " + archive + "\r\n" + std::to_string(entries) + " files in it";
  if (links > 0) text += "\r\n" + std::to_string(links) + " links in the folder were skipped, not zipped";
  if (leftovers > 0) text += "\r\n\r\n" + UnfinishedLine("zip of this folder");
  return text + KeptFoldersText(kept);
}

}  // namespace settings
