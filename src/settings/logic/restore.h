#pragma once
// Listing the backups a folder holds and restoring one of them, or
// unzipping a backup archive; the texts the restore window shows.
// Widget-free: the window passes its progress label in as a hook.
//
// A restore checks the backup's database copy whole and the free space
// before it changes anything, stages the pictures beside the picture
// folder, and only then replaces the database file (the old one kept as
// NAME.cmf..keptN) and swaps the picture folder in (the old one kept as
// PICS/NAME..keptN). Kept copies are never renamed or written over; once
// the restore is complete, those beyond the newest three are removed where
// they hold exactly what a restore kept there, and the completion box names
// them, and any that hold more (the clerk's own, no longer counted). What a restore makes and records (its
// journal, stage and kept copies, and the recovery that reads them) is
// core/restorejournal.h's: a journal beside the database lets the next
// start finish or undo a restore that stopped between the two. On any
// failure the database file and the picture folder are as they were, or
// the failure says what each holds.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/stagefolder.h"

namespace settings {

enum class RestoreMode { New, Old, Unzip };

// The label over the list, and the entry preselected for the database.
std::string SelectLabel(RestoreMode mode);
std::string ExpectedEntry(RestoreMode mode, const std::string& dataBaseName);  // upper case

struct BackupListing {
  std::string folder;  // the folder the entries stand in: the chosen one, or its parent
                       // where the chosen one is itself a backup folder
  int error = 0;  // the folder could not be read
  std::string reason;
  std::vector<std::string> entries;  // in name order, then the set-aside backups below
  std::int32_t selected = 0;         // the expected entry, else the first
  // What backups that did not finish left in the folder and nothing proves
  // any more to be one whole backup of the program's: never removed,
  // renamed or hidden here, each named with what it holds. A backup folder
  // a backup set aside or staged that holds its database copy is listed
  // too, under its hidden name, so that it can be restored; an old-style
  // pair of two backups is named, and refused when chosen.
  std::vector<std::string> unfinished;
};
BackupListing ListBackups(RestoreMode mode, const std::string& folder, const std::string& dataBaseName);
// The notice naming l.unfinished, with what the clerk can do; "" when
// there is nothing to name.
std::string UnfinishedBackupsText(const BackupListing& l);

// Where the chosen entry's pieces are, and the database it restores.
struct RestorePlan {
  std::string baseName;        // B
  std::string pictureSource;   // the folder the pictures come from
  std::string databaseSource;  // the ".cbu"
  std::string archive, unzipFolder;  // unzip mode
  std::string problem;         // the refusal message; "" when usable
};
RestorePlan PlanRestore(RestoreMode mode, const std::string& folder, const std::string& entry);

// Whether a chosen entry differs from the one the open database expects.
bool NameDiffers(RestoreMode mode, const std::string& entry, const std::string& dataBaseName);

struct RestoreJob {
  RestorePlan plan;
  std::string databaseFolder;  // the open database's folder: B.cmf goes there
  std::string picsRoot;        // the picture folders' parent: B's goes there
  // The bytes free on the file system holding a folder: 0 or an error
  // number (tests plant a full disk here); empty: the system's.
  std::function<int(const std::string& folder, std::int64_t& bytes)> freeSpace;
  // Called once the backup, the journal and the free space are checked,
  // just before anything is written: a restore refused before it closes
  // nothing. false stops the restore (stopped, nothing changed).
  std::function<bool()> beforeChange;
};

struct RestoreResult {
  bool complete = false;
  bool badBackup = false;          // the database copy failed its check: nothing changed
  bool stopped = false;            // beforeChange said no: nothing changed
  std::int32_t pictures = 0;       // ".JPG" files of the backup
  std::int32_t files = 0;          // files restored into the picture folder
  std::int32_t links = 0;          // links in the backup folder, skipped
  std::string database;            // the restored database file
  std::string picDir;              // its picture folder
  std::string keptDatabase;        // the replaced file, kept as NAME.cmf..keptN ("" when none)
  std::string keptPictures;        // the replaced picture folder, kept as PICS/NAME..keptN ("" when none)
  std::vector<std::string> earlier;  // the copies kept by earlier restores that stay, newest first
  std::vector<std::string> removed;  // kept copies beyond the bound, removed once complete
  std::vector<std::string> notRemoved;  // those that could not be (with the reason)
  std::vector<std::string> changed;  // kept copies holding what the restore did not keep there: left, uncounted
  std::int64_t keptBytes = 0;        // the space the kept copies take now (-1: not found)
  std::vector<std::string> notes;  // a record set aside, or one that could not be written or removed: said
  std::vector<std::string> state;  // after a failure that could not be undone: what each file holds
  int error = 0;
  std::string reason;
  std::string file;
};

// progress: after each picture folder file, i of n; working: every few MB
// inside a large copy. The window yields at both.
RestoreResult RunRestore(const RestoreJob& job,
                         const std::function<void(std::int32_t i, std::int32_t n)>& progress = {},
                         const std::function<void()>& working = {});

// The question before a restore under another name: the file it writes
// (replaced, when there is one) and the database the program opens then.
std::string NameWarningText(const std::string& target, bool replaces, const std::string& current);
// The database file a restore of this entry writes (B.cmf in databaseFolder).
std::string RestoreTarget(const RestorePlan& plan, const std::string& databaseFolder);
std::string RestoreCompleteText(const RestoreResult& r);
std::string RestoreFailedText(const RestoreResult& r);
// With what the folder unzipped over held that no record proves the
// program's: where it went, named.
std::string UnzipCompleteText(std::int32_t files, std::int32_t pictures,
                              const platform::files::ReplacedOutcome& replaced = {});
std::string AccessErrorText(int error, const std::string& reason);

}  // namespace settings
