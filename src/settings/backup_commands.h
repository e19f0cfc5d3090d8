#pragma once
// The main window's backup, restore and unzip commands: what runs before
// and around the backup and restore windows. The main window calls these
// and does its own part afterwards (a restore's reload).
#include <functional>

class QWidget;

namespace settings {

// "&BackUp Database" (new style) and "Old style backup database": saves the
// changed tables, then opens the backup window on the saved file.
void BackupCommand(QWidget* parent, bool newStyle);
// "&Restore Database" and "Old style restore database": saves, asks the
// folder, opens the restore window. True when a database was restored: the
// caller then loads StartUpValues().DataBasePath again. beforeRestore runs
// once the clerk has chosen a backup and confirmed and the backup is found
// usable, just before anything changes (the caller closes the windows
// showing the open database there; false stops the restore); a refused or
// cancelled attempt never reaches it.
bool RestoreCommand(QWidget* parent, bool newStyle, const std::function<bool()>& beforeRestore = {});
// "Unzip backup zip file": asks the folder and unpacks an archive there;
// nothing is saved or loaded.
void UnzipCommand(QWidget* parent);

}  // namespace settings
