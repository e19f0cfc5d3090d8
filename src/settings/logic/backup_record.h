#pragma once
// The record a backup writes into the folder it fills (hidden, so neither
// a restore nor a zip takes it): what that backup wrote there, each file
// by its name, size and a hash of all its bytes, and, for the old style,
// the database copy that goes in beside the folder and the one it
// replaces. What a later backup, or the old-style restore's list, decides
// about a backup folder on a drive is decided from this record and what
// the drive holds now: the drive may have been written by another user or
// machine, and the work folder is emptied by every restart.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/recordfile.h"
#include "platform/stagefolder.h"

namespace settings {

// The record's name inside the backup folder.
extern const char kBackupRecord[];

struct BackupRecordFile {
  std::string name;
  std::int64_t size = 0;
  std::string hash;  // platform::files::WholeFileHash's
};

struct BackupRecord {
  std::vector<BackupRecordFile> files;  // what the backup wrote into its folder
  // Old style: this backup's database copy (size -1: none recorded), and
  // the copy it replaces beside the folder (size -1: there was none).
  BackupRecordFile database{"", -1, ""};
  BackupRecordFile previous{"", -1, ""};
};

// The record of a folder's plain files as they stand (hidden names left
// out), each hashed; between is called after each file. 0 or the error.
int RecordFolderFiles(const std::string& folder, BackupRecord& record, const std::function<void()>& between = {});
// The size and hash of one file exactly as spelled; 0 or the error.
int HashFile(const std::string& path, BackupRecordFile& file, const std::function<void()>& between = {});
// Writes the record into the folder, whole (through the files layer).
int WriteBackupRecord(const std::string& folder, const BackupRecord& record);
// The folder's record; the problem otherwise (Missing when there is none).
platform::records::RecordProblem ReadBackupRecord(const std::string& folder, BackupRecord& record);

// Whether the file exactly as spelled is the one recorded: same size and
// the same bytes (hashed). A file that cannot be read is not.
bool IsRecordedFile(const std::string& path, const BackupRecordFile& recorded,
                    const std::function<void()>& between = {});

// The entries of a folder this record does not prove the backup's: every
// entry but the records and the files it lists whose bytes are still what
// it wrote (a file changed since is the clerk's). Names are compared as
// the bytes on disk: an entry whose name has no cp1252 spelling is never
// the backup's, and is listed as shown (platform::files::NameAsShown) in
// unspelled when given (no path reaches it: it is never moved), else in
// names. 0 or the listing's error.
int EntriesNotWritten(const std::string& folder, const BackupRecord& record, std::vector<std::string>& names,
                      const std::function<void()>& between = {}, std::vector<std::string>* unspelled = nullptr);

// What a swap that replaces a backup folder may take with it (see
// platform::files::SettleReplaced): the folder's backup record itself and
// each file it lists whose bytes are still the ones recorded. Each
// folder's record is read once.
platform::files::WrittenProof BackupRecordProof(const std::function<void()>& between = {});

// Removes a backup folder its own record proves holds nothing but what
// the backup wrote (and the program's records): the files, the records
// last, then the folder. One holding anything else, or without a whole
// record, stays whole: kPathFileAccess. 0 or the first error.
int RemoveRecordedBackup(const std::string& folder, const std::function<void()>& between = {});

}  // namespace settings
