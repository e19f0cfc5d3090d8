#include "core/restorejournal.h"

#include <sys/stat.h>

#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/stagefolder.h"
#include "platform/text.h"

namespace core {
namespace pf = platform::files;

namespace {

// Far more than any clerk keeps; the walks over kept copies stop there.
constexpr int kMaxKeptCopies = 1000;
constexpr const char* kJournalHead = "PLOTWARD RESTORE JOURNAL";

// Whether two files hold the same bytes (the kept database is a second
// name of the old file where the file system allows it, else a copy).
bool SameContent(const std::string& a, const std::string& b) {
  if (pf::SameEntry(a, b)) return true;
  std::string x, y;
  return pf::ReadAll(a, x) == pf::kOk && pf::ReadAll(b, y) == pf::kOk && x == y;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Whether the journal describes a restore of this database, with its pieces
// where a restore puts them: nothing it names lies anywhere else.
bool Describes(const RestoreJournal& j, const std::string& database) {
  if (j.picDir.empty() || !platform::EqualsNoCase(pf::FileName(j.database), pf::FileName(database))) return false;
  // The same folder, however it was spelt then (a link to it, another case).
  if (j.database != database && !pf::SameEntry(pf::ParentDir(j.database), pf::ParentDir(database))) return false;
  if (!j.keptDatabase.empty() && !platform::EqualsNoCase(j.keptDatabase, j.database + ".bak")) return false;
  if (j.stage.empty()) return j.keptPictures.empty();
  if (pf::ParentDir(j.stage) != pf::ParentDir(j.picDir) ||
      !pf::IsStageOf(pf::FileName(j.stage), pf::FileName(j.picDir)))
    return false;
  return j.keptPictures.empty() || platform::EqualsNoCase(j.keptPictures, j.picDir + ".bak");
}

// Whether the database file still is (or is again) the one the restore
// replaced: the restore is then undone, else finished. The database is
// replaced in one rename, so it is either the old file or the backup's; it
// is missing only half-way through an undo.
bool DatabaseIsOld(const RestoreJournal& j) {
  if (!pf::IsFile(j.database)) return true;
  return !j.databaseId.empty() && DatabaseIdentity(j.database) == j.databaseId;
}

// What each file holds now, for a message after a step that failed.
std::vector<std::string> DescribeState(const RestoreJournal& j) {
  std::vector<std::string> lines;
  if (!pf::IsFile(j.database))
    lines.push_back("Database file: " + j.database + " is missing.");
  else if (DatabaseIsOld(j))
    lines.push_back("Database file: " + j.database + " holds the database as it was before the restore.");
  else
    lines.push_back("Database file: " + j.database + " holds the backup's database.");
  if (!j.keptDatabase.empty() && pf::IsFile(j.keptDatabase))
    lines.push_back("The database as it was before the restore is kept as: " + j.keptDatabase);
  const bool staged = !j.stage.empty() && pf::IsDirectory(j.stage);
  if (pf::DirExists(j.picDir) && !pf::IsDirectory(j.picDir))
    lines.push_back("Picture folder: " + j.picDir + " is a file, not a folder.");
  else if (!pf::IsDirectory(j.picDir))
    lines.push_back("Picture folder: " + j.picDir + " is missing.");
  else if (j.stage.empty() || staged)
    lines.push_back("Picture folder: " + j.picDir + " holds the pictures as they were before the restore.");
  else
    lines.push_back("Picture folder: " + j.picDir + " holds the backup's pictures.");
  if (!j.keptPictures.empty() && pf::IsDirectory(j.keptPictures))
    lines.push_back("The picture folder as it was before the restore is kept as: " + j.keptPictures);
  if (staged) lines.push_back("The backup's pictures wait in: " + j.stage);
  return lines;
}

std::vector<std::string> FailedStep(const RestoreJournal& j, const std::string& what, int err) {
  std::vector<std::string> lines = {what, "Error code: " + std::to_string(err), "Error reason: " + pf::ErrorText(err),
                                    ""};
  for (const std::string& l : DescribeState(j)) lines.push_back(l);
  return lines;
}

// Puts the staged pictures in place of the picture folder (kept under its
// kept name) where the database already is the restored one.
std::vector<std::string> FinishRestore(const RestoreJournal& j) {
  if (j.stage.empty() || !pf::IsDirectory(j.stage)) return {};  // the swap got through
  if (pf::IsDirectory(j.picDir)) {
    const std::string kept = j.keptPictures.empty() ? j.picDir + ".bak" : j.keptPictures;
    // Never over a kept copy.
    if (int err = ShiftKeptCopies(kept)) return FailedStep(j, "The kept picture folders could not be moved on.", err);
    if (int err = pf::MoveFile(j.picDir, kept))
      return FailedStep(j, "The picture folder could not be kept as " + kept + ".", err);
  }
  if (int err = pf::MoveFile(j.stage, j.picDir))
    return FailedStep(j, "The backup's pictures could not be put in place.", err);
  return {};
}

}  // namespace

std::string KeptCopyName(const std::string& newest, int place) {
  return place == 0 ? newest : newest + std::to_string(place);
}

std::vector<std::string> KeptCopies(const std::string& newest) {
  std::vector<std::string> out;
  for (int i = 0; i < kMaxKeptCopies && pf::DirExists(KeptCopyName(newest, i)); ++i) out.push_back(KeptCopyName(newest, i));
  return out;
}

int ShiftKeptCopies(const std::string& newest) {
  int free = 0;
  while (free < kMaxKeptCopies && pf::DirExists(KeptCopyName(newest, free))) ++free;
  if (free == kMaxKeptCopies) return pf::kFileExists;
  // From the oldest on, each onto a free name: a stop half-way leaves a
  // gap, never a lost copy.
  for (int i = free; i > 0; --i)
    if (int err = pf::MoveFile(KeptCopyName(newest, i - 1), KeptCopyName(newest, i))) return err;
  return pf::kOk;
}

int UnshiftKeptCopies(const std::string& newest) {
  if (pf::DirExists(newest)) return pf::kOk;
  for (int i = 1; i < kMaxKeptCopies && pf::DirExists(KeptCopyName(newest, i)); ++i)
    if (int err = pf::MoveFile(KeptCopyName(newest, i), KeptCopyName(newest, i - 1))) return err;
  return pf::kOk;
}

std::string DatabaseIdentity(const std::string& path) {
  struct stat st;
  if (::stat(pf::SystemPath(path).c_str(), &st) != 0) return std::string();
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::string RestoreJournalPath(const std::string& database) { return database + ".restoring"; }

int WriteRestoreJournal(const RestoreJournal& j) {
  for (const std::string* s : {&j.database, &j.databaseId, &j.keptDatabase, &j.picDir, &j.stage, &j.keptPictures})
    if (HasLineBreak(*s)) return pf::kPathFileAccess;
  const std::string text = std::string(kJournalHead) + "\r\ndatabase=" + j.database + "\r\ndatabaseId=" + j.databaseId + "\r\nkeptDatabase=" +
                           j.keptDatabase + "\r\npicDir=" + j.picDir + "\r\nstage=" + j.stage +
                           "\r\nkeptPictures=" + j.keptPictures + "\r\n";
  return pf::AtomicReplace(RestoreJournalPath(j.database), text);
}

int RemoveRestoreJournal(const std::string& database) {
  const std::string path = RestoreJournalPath(database);
  if (!pf::IsFile(path)) return pf::kOk;
  if (int err = pf::DeleteFile(path)) return err;
  return pf::SyncFolder(pf::ParentDir(path));
}

std::vector<std::string> UndoRestore(const RestoreJournal& j) {
  // The picture folder first: once the staged pictures are gone, a stop in
  // the middle of the database's undo can only end as old.
  if (!j.stage.empty()) {
    if (!j.keptPictures.empty()) {
      // Stopped between the swap's renames: the old folder takes its name back.
      if (!pf::DirExists(j.picDir) && pf::IsDirectory(j.keptPictures))
        if (int err = pf::MoveFile(j.keptPictures, j.picDir))
          return FailedStep(j, "The picture folder could not be put back.", err);
      if (int err = UnshiftKeptCopies(j.keptPictures))
        return FailedStep(j, "The earlier kept picture folders could not be moved back to their names.", err);
    }
    // A copy of the backup's pictures: nothing is lost with it.
    if (pf::IsDirectory(j.stage))
      if (int err = pf::RemoveWrittenFolder(j.stage))
        return FailedStep(j, "The backup's staged pictures could not be removed.", err);
  }
  if (j.keptDatabase.empty()) {
    if (pf::IsFile(j.database))
      if (int err = pf::DeleteFile(j.database))
        return FailedStep(j, "The restored database file (there was none before) could not be removed.", err);
    return {};
  }
  const bool old = pf::IsFile(j.database) && DatabaseIdentity(j.database) == j.databaseId;
  if (old) {
    // The kept name is the restore's own second name of the same file (or
    // its copy) where the keep got that far; anything else there is an
    // earlier kept copy that was not moved on yet, and stays.
    if (pf::IsFile(j.keptDatabase) && SameContent(j.database, j.keptDatabase))
      if (int err = pf::DeleteFile(j.keptDatabase))
        return FailedStep(j, "The copy " + j.keptDatabase + " made by the restore could not be removed.", err);
  } else {
    // Replaced (or removed half-way through an undo): the old file is
    // under the kept name and takes its own back.
    // The database is replaced only once it is kept, so a database file
    // with no kept one beside it is the old one, already put back (as a
    // copy, where the file system gives no second names).
    if (pf::IsFile(j.keptDatabase)) {
      if (pf::IsFile(j.database))
        if (int err = pf::DeleteFile(j.database))
          return FailedStep(j, "The restored database file could not be removed.", err);
      if (int err = pf::MoveFile(j.keptDatabase, j.database))
        return FailedStep(j, "The database file could not be put back.", err);
    } else if (!pf::IsFile(j.database)) {
      return FailedStep(j, "The database as it was before the restore is not under " + j.keptDatabase + ".",
                        pf::kFileNotFound);
    }
  }
  if (int err = UnshiftKeptCopies(j.keptDatabase))
    return FailedStep(j, "The earlier kept database files could not be moved back to their names.", err);
  return {};
}

RestoreRecovery RecoverInterruptedRestore(const std::string& database) {
  RestoreRecovery r;
  const std::string db = pf::Resolve(database);
  const std::string path = RestoreJournalPath(db);
  if (!pf::IsFile(path)) return r;
  r.found = true;
  std::vector<std::string> lines;
  if (int err = pf::ReadLines(path, lines)) {
    r.problems = {"The journal " + path + " cannot be read.", "Error code: " + std::to_string(err),
                  "Error reason: " + pf::ErrorText(err)};
    return r;
  }
  RestoreJournal& j = r.journal;
  bool headed = false;
  for (const std::string& l : lines) {
    if (l == kJournalHead) headed = true;
    const size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = l.substr(0, eq), value = l.substr(eq + 1);
    if (key == "database") j.database = value;
    else if (key == "databaseId") j.databaseId = value;
    else if (key == "keptDatabase") j.keptDatabase = value;
    else if (key == "picDir") j.picDir = value;
    else if (key == "stage") j.stage = value;
    else if (key == "keptPictures") j.keptPictures = value;
  }
  if (!headed || !Describes(j, db)) {
    r.problems = {"The journal " + path + " does not describe a restore of this database.",
                  "It was left as it is; nothing was changed."};
    return r;
  }
  // The database as it is spelt now.
  if (!j.keptDatabase.empty()) j.keptDatabase = db + j.keptDatabase.substr(j.database.size());
  j.database = db;
  r.finished = !DatabaseIsOld(j);
  r.problems = r.finished ? FinishRestore(j) : UndoRestore(j);
  if (r.problems.empty())
    if (int err = RemoveRestoreJournal(db))
      r.problems = {"The journal " + path + " could not be removed.", "Error code: " + std::to_string(err),
                    "Error reason: " + pf::ErrorText(err)};
  return r;
}

std::string RecoveryText(const RestoreRecovery& r) {
  const RestoreJournal& j = r.journal;
  if (!r.problems.empty()) {
    std::vector<std::string> lines = {"!!!!!  INTERRUPTED RESTORE NOT MENDED !!!!!", "",
                                      "A restore of this database stopped half-way, and mending it failed:", ""};
    lines.insert(lines.end(), r.problems.begin(), r.problems.end());
    lines.insert(lines.end(), {"", "It is tried again at the next start."});
    return platform::CrLines(lines);
  }
  if (r.finished) {
    std::vector<std::string> lines = {"--- INTERRUPTED RESTORE FINISHED ---", "",
                                      "A restore of this database stopped half-way; it was finished now.",
                                      "The database file and the picture folder both hold the backup.", "",
                                      "Database file: " + j.database, "Picture folder: " + j.picDir};
    if (!j.keptDatabase.empty()) lines.push_back("The replaced database file is kept as: " + j.keptDatabase);
    if (!j.stage.empty() && pf::IsDirectory(j.picDir + ".bak"))
      lines.push_back("The replaced picture folder is kept as: " + j.picDir + ".bak");
    return platform::CrLines(lines);
  }
  return platform::CrLines({"--- INTERRUPTED RESTORE UNDONE ---", "",
                            "A restore of this database stopped half-way; it was undone now.",
                            "The database file and the picture folder are as they were before it.", "",
                            "Database file: " + j.database, "Picture folder: " + j.picDir});
}

void RecoverInterruptedRestoreAndTell(const std::string& database) {
  const RestoreRecovery r = RecoverInterruptedRestore(database);
  if (!r.found) return;
  platform::MsgBox(RecoveryText(r), platform::MsgButtons::OK, "", 0,
                   r.problems.empty() ? platform::MsgIcon::Information : platform::MsgIcon::Exclamation);
}

}  // namespace core
