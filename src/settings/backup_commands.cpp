/*
 * Sets the hand-over flags of BackupHandOver() (BackupNewStyle -1 for new, 0 for old;
 * RestoreUnzipOnly) before opening frmBackup or frmRestore. Restore and unzip first ask for a
 * folder. A restore counts as done only when the window leaves a non-blank RestoreName.
 */
#include "settings/backup_commands.h"

#include <optional>
#include <string>

#include "core/database.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "settings/frmbackup.h"
#include "settings/frmrestore.h"
#include "settings/logic/backup.h"
#include "settings/logic/backup_state.h"

namespace settings {
namespace pf = platform::files;

namespace {

// The folder the restore lists, asked where the drive letter was; "" when
// none is given (the user has been told).
std::string AskRestoreFolder() {
  BackupHandOverState& h = BackupHandOver();
  const std::optional<std::string> chosen =
      platform::Prompts().Folder("Specify restore folder", StartFolder());
  // A cancelled or blank answer ends the command with a message; otherwise the path is made
  // absolute and kept as LastFolder.
  h.RestoreDrive = chosen ? platform::Trim(*chosen) : std::string();
  if (h.RestoreDrive.empty()) {
    platform::MsgBox(platform::CrLines({"   !!! NO BACKUP FOLDER ENTERED !!!", "", "Backup process will be canceled."}));
    return std::string();
  }
  h.RestoreDrive = pf::AbsolutePath(h.RestoreDrive);
  h.LastFolder = h.RestoreDrive;
  return h.RestoreDrive;
}

bool RunRestoreWindow(QWidget* parent, RestoreMode mode, const std::function<bool()>& beforeRestore = {}) {
  BackupHandOverState& h = BackupHandOver();
  // Cleared first, so a name left by an earlier run is not taken as a restore.
  h.RestoreName.clear();
  const std::string folder = AskRestoreFolder();
  if (folder.empty()) return false;
  frmRestore window(mode, folder, parent);
  window.SetBeforeRestore(beforeRestore);
  // The window is not shown when its entries cannot be listed.
  if (!window.ListEntries()) return false;
  window.exec();
  return !platform::Trim(h.RestoreName).empty();
}

}  // namespace

void BackupCommand(QWidget* parent, bool newStyle) {
  BackupHandOver().BackupNewStyle = newStyle ? -1 : 0;
  // Saving first makes the backup hold the changes made so far.
  core::SaveIfChanged();
  const BackupSource source = CurrentBackupSource();
  // A non-empty problem is shown and no window opens.
  if (!source.problem.empty()) {
    platform::MsgBox(source.problem);
    return;
  }
  frmBackup window(newStyle ? BackupStyle::New : BackupStyle::Old, source.database, parent);
  window.exec();
}

bool RestoreCommand(QWidget* parent, bool newStyle, const std::function<bool()>& beforeRestore) {
  core::SaveIfChanged();
  BackupHandOverState& h = BackupHandOver();
  h.RestoreUnzipOnly = 0;
  h.BackupNewStyle = newStyle ? -1 : 0;
  return RunRestoreWindow(parent, newStyle ? RestoreMode::New : RestoreMode::Old, beforeRestore);
}

void UnzipCommand(QWidget* parent) {
  BackupHandOverState& h = BackupHandOver();
  h.BackupNewStyle = -1;
  h.RestoreUnzipOnly = -1;
  RunRestoreWindow(parent, RestoreMode::Unzip);
  // Cleared because an unzip restores nothing, so no later check reads its name as a restore.
  h.RestoreName.clear();
}

}  // namespace settings
