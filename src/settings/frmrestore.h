#pragma once
// The restore window: lists the backups of one mode in a folder and
// restores the chosen one (settings::RunRestore), or unpacks a backup
// archive beside it. RestoreName (settings::BackupHandOver) tells the
// caller whether a database was restored.
#include <functional>
#include <string>

#include "platform/forms.h"
#include "settings/logic/restore.h"

class QCloseEvent;
class QLabel;
class QListWidget;
class QPushButton;

class frmRestore : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  frmRestore(settings::RestoreMode mode, const std::string& folder, QWidget* parent = nullptr);

  void Form_Load();
  // Lists the folder, asking again while the user answers Retry; false
  // when there is nothing to choose from (the window is not shown then).
  bool ListEntries();
  void CMDok_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void Form_Unload() override;
  // Runs once a restore is chosen, confirmed and checked, just before
  // anything changes; false stops it (nothing restored).
  void SetBeforeRestore(std::function<bool()> f) { beforeRestore_ = std::move(f); }

  QLabel* lblSelect;
  QListWidget* lstFiles;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;
  QLabel* lblProgress;

 protected:
  void closeEvent(QCloseEvent* e) override;  // ignored while the work goes on
  void reject() override;                    // Escape and the close box are Cancel

 private:
  void Unzip(const settings::RestorePlan& plan);
  void Restore(const std::string& entry, const settings::RestorePlan& plan);
  void SetBusy(bool busy);

  settings::RestoreMode mode_;
  std::string folder_;
  std::function<bool()> beforeRestore_;
  bool busy_ = false;
};
