#pragma once
// Backup of the open database and its picture folder into a folder the user
// names, in two layouts, and the texts the backup window shows. Widget-free:
// the window passes its progress label and its retry box in as hooks.
//
// Layouts for the folder L and the database DB:
//   new style: L/DB-bkup/DB.cbu and every file of the picture folder in
//              L/DB-bkup; optionally the archive L/DB-bkup.zip of that folder;
//   old style: L/DB.cbu and every file of the picture folder in
//              L/PLOTWARDPICS/DB.
// A backup is written into a hidden stage beside its folder and put in the
// old folder's place only once every file is on disk (the old style's
// database copy, beside the folder, goes in with it); until then, and after
// any failure, the previous backup stays as it was, or, where putting it
// back failed too, the message says what each part holds. A link in the
// picture folder is skipped and counted, never followed. What a backup
// stopped half-way left (its stage, known by the record inside it, with
// the database copy in it) goes once the next backup to that folder is
// whole in place, and its completion box says so in one line; a hidden
// folder or file of the user's of a like name is never touched. The old
// style puts its pictures in first, moves the previous database copy into
// them (hidden) and then puts its own copy in its place, so that the
// previous backup is whole somewhere at every point: a failure walks those
// steps back (or says what each place holds), and a backup stopped
// between them is undone by the next backup (and the old-style restore's
// list) before anything else; until then the old-style restore refuses it.
// Each backup leaves a record of what it wrote in its folder
// (backup_record.h): the previous backup's folder goes only while it holds
// nothing else (the clerk's files in it are carried into the new folder,
// or the folder is kept beside it, and named), and what a restart or
// another machine left is finished, put back or named from that record
// and the drive alone, never from the work folder.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace settings {

// The old style's folder of picture folders on the backup drive.
inline constexpr char kOldStylePictures[] = "PLOTWARDPICS";
// Old style: the database copy travels inside the pictures' stage under
// this hidden name, and goes in beside the picture folder only once the
// pictures are in place. While it is still inside the picture folder, that
// folder (its stage record still in it) holds this backup's pictures next
// to the previous backup's database copy: a state that pairs two backups,
// which the next backup or old-style restore undoes first.
inline constexpr char kPendingCopy[] = ".plotward-database";
// Old style: the previous backup's database copy, moved into the new
// picture folder while this backup's copy takes its name beside it, so
// that it is somewhere whole until this backup is.
inline constexpr char kPreviousCopy[] = ".plotward-previous";

enum class BackupStyle { New, Old };

struct BackupLayout {
  std::string pictureFolder;  // the folder that receives the pictures
  std::string databaseCopy;   // the ".cbu" copy of the database file
  std::string archive;        // new style: the folder's archive; old style ""
};
BackupLayout LayoutOf(BackupStyle style, const std::string& folder, const std::string& dataBaseName);

// The file a backup copies for the open database, or why there is none to
// copy: a save that did not reach the file leaves it stale. The database
// named sample is never written back; its copy is this run's work copy.
struct BackupSource {
  std::string database;
  std::string problem;  // the message to show; "" when database is set
};
BackupSource CurrentBackupSource();

// The refusal message for a folder that cannot take the backup ("" when
// it can): missing, not a folder, or not writable.
std::string CheckBackupFolder(const std::string& folder);

struct BackupJob {
  BackupStyle style = BackupStyle::New;
  std::string folder;        // L, absolute
  std::string dataBaseName;  // DB
  std::string database;      // the file copied to the ".cbu"
  std::string picDir;        // the picture folder
};

struct BackupHooks {
  // After each picture folder file: i of n copied.
  std::function<void(std::int32_t i, std::int32_t n)> progress;
  // Every few MB inside a large copy: the window yields there.
  std::function<void()> working;
  // The database copy failed: true tries again (the user may insert a
  // medium first), false gives up.
  std::function<bool(int error, const std::string& reason)> retryDatabaseCopy;
  // Old style: after each of the renames that put the pictures, the
  // previous database copy (into them) and this backup's copy in place
  // (nothing yields there): a point where a test stops the run as the
  // system would.
  std::function<void()> renamed;
};

struct BackupResult {
  bool complete = false;
  std::int32_t counted = 0;   // files of the picture folder
  std::int32_t copied = 0;    // of them, copied
  bool databaseCopied = false;
  std::int32_t links = 0;     // links in the picture folder: skipped, never followed
  std::int32_t leftovers = 0; // what backups killed half-way left in the folder, removed
  // Stages of the program's own left by such backups that now hold files it
  // did not put there: left as they are, and named.
  std::vector<std::string> kept;
  // What stood in the previous backup's folder that the previous backup
  // did not write (its record says what it wrote): carried into the new
  // backup's folder, and what could not be, with the folder it stays in.
  std::vector<std::string> carried;
  std::vector<std::string> notCarried;
  std::string keptPrevious;   // the previous backup's folder, kept beside the new one ("" when it went)
  // What earlier runs left beside the backup that no record proves the
  // program's (a folder one set aside, a stage): left as it is, and named.
  std::vector<std::string> unproven;
  bool previous = false;      // a whole earlier backup was in place (and stays after a failure)
  // After a failure whose rollback failed too: what each part holds now
  // (empty when the previous backup is as it was).
  std::vector<std::string> state;
  BackupLayout layout;
  int error = 0;
  std::string reason;
  std::string file;  // the file a failure concerns
};

BackupResult RunBackup(const BackupJob& job, const BackupHooks& hooks = {});

// Old style: a backup stopped after its pictures went in and before its
// database copy did left the two of different backups, or the previous
// pictures set aside; this puts the previous backup back whole (the
// stopped backup's stage stays for the next backup to remove and say),
// for every database in the folder L. For the old-style restore's list; 0
// or the first error.
int MendOldStyleBackups(const std::string& folder);
// Whether the old-style backup of db in L still pairs two backups, or has
// its pictures set aside (a mend that failed): such a backup is not
// restored.
bool OldStyleBackupUnfinished(const std::string& folder, const std::string& db);

// The messages of the backup window.
std::string BackupCompleteText(const BackupResult& r, BackupStyle style);
std::string BackupNotCompleteText(const BackupResult& r);
std::string DatabaseCopyRetryText(int error, const std::string& reason);
std::string ProgressText(std::int32_t i, std::int32_t n);
// The zip step's notice once the archive is whole and on disk: links
// skipped, and what a zip killed half-way had left, removed.
std::string ZipCompleteText(const std::string& archive, std::int32_t entries, std::int32_t links = 0,
                            std::int32_t leftovers = 0, const std::vector<std::string>& kept = {});
// The lines naming what a backup found beside it or in the previous
// backup's folder and left for the clerk (carried files, a kept previous
// folder, folders no record proves), after a blank line; "" when none.
std::string FoundLeftText(const BackupResult& r);
// The same for any folder replaced: folder names it as the lines do ("the
// previous backup folder"), writer what could have written its files ("a
// backup").
std::string LeftForTheClerkText(const std::vector<std::string>& carried, const std::vector<std::string>& notCarried,
                                const std::vector<std::string>& kept, const std::vector<std::string>& unproven,
                                const std::string& folder, const std::string& writer);
// The lines naming each folder an earlier run left that now holds files
// the program did not put there (left as it is), after a blank line; ""
// when there is none.
std::string KeptFoldersText(const std::vector<std::string>& kept);
// The one line saying that the last run of a command ("backup to this
// folder", "unzip into this folder", "restore of this database") did not
// finish, changed nothing, and that what it left was removed.
std::string UnfinishedLine(const std::string& command);

}  // namespace settings
