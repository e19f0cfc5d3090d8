#pragma once
// The FTP window: a small FTP client for looking after the server by hand.
// Local folders and files on the left, the remote folder on the right; it
// connects, lists, enters folders, makes, deletes, sends and receives, and
// logs every command to its own log file and on screen.
#include <string>

#include "platform/forms.h"
#include "web/logic/ftp_client.h"

class QCheckBox;
class QCloseEvent;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

class frmFTP : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  explicit frmFTP(QWidget* parent = nullptr);
  ~frmFTP() override;

  void Form_Load();
  void Form_Unload() override;
  void cmdConnect_Click();
  void cmdSend_Click();
  void cmdReceive_Click();
  void cmdMkDir_Click();
  void cmdDelete_Click();
  void cmdUponelevel_Click();
  void cmdReadLog_Click();
  void cmdCancel_Click();
  void lstRemote_DblClick(QListWidgetItem* item);
  void chkSecure_Click();

  // The local folder the file list shows, and choosing another.
  std::string LocalFolder() const;
  void SetLocalFolder(const std::string& folder);
  const web::FtpClient& Client() const { return client_; }

  QLineEdit* txtAddress;
  QLineEdit* txtUsername;
  QLineEdit* txtPassword;
  QCheckBox* chkSecure;
  QLabel* lblClearText;
  QTreeView* dirList;
  QListView* filList;
  QListWidget* lstRemote;
  QLabel* lblRemoteDirectory;
  QPlainTextEdit* txtLog;
  QCheckBox* chkLogAll;
  QLabel* lblStatus;
  QPushButton* cmdConnect;
  QPushButton* cmdDelete;
  QPushButton* cmdMkDir;
  QPushButton* cmdUponelevel;
  QPushButton* cmdReceive;
  QPushButton* cmdSend;
  QPushButton* cmdReadLog;
  QPushButton* cmdCancel;

 protected:
  void reject() override;  // Escape: cancels a running command first
  void closeEvent(QCloseEvent* e) override;

 private:
  // Runs one command with the buttons off, then shows its outcome.
  template <class F>
  void Busy(F&& command);
  void ShowRemote();
  void ShowFtpStatus();
  void EnableCommands();
  std::string LogPath() const;

  web::FtpClient client_;
  QFileSystemModel* dirModel_;
  QFileSystemModel* fileModel_;
  bool busy_ = false;
};

namespace web {
// Opens the FTP window modally (the main window's special menu).
void ShowFtpWindow(QWidget* parent);
// At the program's start (and the FTP window's opening): what an FTP
// receive cut short by the end of the last run left beside its file is
// removed where the record of asides proves it the program's, and said in
// one box (RemoveUnfinishedReceives).
void RemoveUnfinishedFtpReceives();
// Where a Receive records the file it is writing: kFtpReceivingName in the
// record folder that a restart keeps (files::RecordFolderPath), else in the
// work folder ("" when there is neither).
std::string FtpReceivingRecord();
}  // namespace web
