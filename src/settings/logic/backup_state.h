#pragma once
// The backup and restore hand-over values: what the main window's commands
// set before the backup and restore windows open, what the restore window
// hands back, and the folder last used in this run.
#include <string>

namespace settings {

struct BackupHandOverState {
  int BackupNewStyle = -1;      // -1 new-style layout, 0 old style
  std::string RestoreDrive;     // the folder the restore lists
  int RestoreUnzipOnly = 0;     // -1: only unzip an archive
  std::string RestoreName;      // the entry restored; "" when nothing was
  // The folder the backup and restore windows last used in this run; the
  // next one starts there. Not kept between runs.
  std::string LastFolder;

  void reset() { *this = BackupHandOverState(); }
};

BackupHandOverState& BackupHandOver();

// Where a folder prompt of the backup or restore starts: this run's last
// folder, else the removable media folders of the user, else home.
std::string StartFolder();

}  // namespace settings
