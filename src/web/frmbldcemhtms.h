#pragma once
// The web build window: the build folder and options, "Build Web
// Directory" (web::BuildWebSite), the preview, the last-upload date and
// the upload settings. Not modal: the main window stays usable beside it.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "web/logic/ftp_commands.h"
#include "web/logic/site_build.h"

class QAction;
class QCheckBox;
class QCloseEvent;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

class frmBldCemHtMs : public QDialog {
  Q_OBJECT
 public:
  explicit frmBldCemHtMs(QWidget* parent = nullptr);
  ~frmBldCemHtMs() override;

  void Form_Load();
  void cmdDoLots_Click();
  void cmdBldDirUpdate_Click();
  void cmdUpload_Click();
  void Check1_Click();
  void mnuPreview_Click();
  void mnuChangeBrowser_Click();
  void mnuViewUpdLog_Click();
  void mnuChangeLastUpdate_Click();
  void mnuGalleryConversion_Click();
  void mnuHelp_Click();

  // The settings as the build takes them.
  web::BuildSettings Snapshot() const;
  // The page writers the builds of this window run: every one; a test may
  // choose fewer.
  web::PageWriters pageWriters = web::AllPageWriters();
  bool Building() const { return building_; }
  // Stops a running build at its next yield.
  void RequestStop() { stopRequested_ = true; }
  const std::string& PubDir() const { return pubDir_; }
  // The last build of this window's life, for the upload.
  const std::optional<web::SiteBuild>& LastBuild() const { return lastBuild_; }

  bool Uploading() const { return uploading_; }
  // The counts of the uploads since this window's last build.
  const web::UploadState& Upload() const { return upload_; }

  QMenuBar* menuBar;
  QMenu *mnuFile, *mnuHelpMenu;
  QAction *mnuPreview, *mnuChangeBrowser, *mnuViewUpdLog, *mnuChangeLastUpdate, *mnuHelp;
  QAction* mnuGalleryConversion;  // developer mode only
  QLineEdit *txtBuildDir, *txtWebLastUpdate, *txtCemwidth, *txtCompression, *txtDomain, *txtUserId, *txtPassword;
  QPushButton *cmdBldDirUpdate, *cmdDoLots, *cmdUpload;
  QCheckBox *chkBuildTotal, *chkDoLotPics, *chkFunlDir, *chkMemo, *Check1, *chkPasv, *chkBldHomePage;
  QLabel *lblBuildProg, *lblUploadProg, *lblUploadLog, *lblStatus;
  QPlainTextEdit *txtProgress, *txtUploadProgress, *txtLog;
  QGroupBox* frmAdvanced;
  QLineEdit *txtFstLot, *txtLstLot;
  // "Remote Directory": the server's answer to the last PWD of an upload,
  // where the pages went; shown, never typed into.
  QLabel* lblWorkingDir;
  QListWidget* lstRemote;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void SetBuilding(bool on);
  void SetUploading(bool on);
  void HostOrUserDone(QLineEdit* box, bool& changed);
  void ShowLastUpdate();
  void ShowUploadOfStagedRest();

  std::string pubDir_;
  bool building_ = false;
  bool stopRequested_ = false;
  bool closeAfterBuild_ = false;
  bool uploading_ = false;
  web::UploadState upload_;
  bool hostChanged_ = false, userChanged_ = false;
  std::optional<web::SiteBuild> lastBuild_;
};
