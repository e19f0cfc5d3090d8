#pragma once
// The backup window: the user names a folder; OK copies the database file
// and the picture folder into it (settings::RunBackup); after a new-style
// backup the OK button becomes ZIP and packs the backup folder into an
// archive beside it.
#include <string>

#include "platform/forms.h"
#include "settings/logic/backup.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;

class frmBackup : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  // database: the file copied (settings::CurrentBackupSource).
  frmBackup(settings::BackupStyle style, const std::string& database, QWidget* parent = nullptr);

  void Form_Load();
  // Once per showing: the folder box filled and focused, the instructions.
  void Form_Activate();
  void OKButton_Click();
  void CancelButton_Click();
  void cmdBrowse_Click();
  void cmdHelp_Click();
  void Form_Unload() override;

  QLabel* lblSelDrive;
  QLabel* lblProgress;
  QLabel* Label1;
  QLineEdit* txtDrive;
  QPushButton* cmdBrowse;
  QPushButton* OKButton;
  QPushButton* CancelButton;
  QPushButton* cmdHelp;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;  // ignored while the work goes on
  void reject() override;                    // Escape and the close box are Cancel

 private:
  void RunBackupStep();
  void RunZipStep();
  void SetBusy(bool busy);

  settings::BackupStyle style_;
  std::string database_;
  settings::BackupResult result_;
  bool zipMode_ = false;
  bool busy_ = false;
  bool cancelRequested_ = false;
  bool activated_ = false;
};
