#pragma once
// The Help menu's small windows: the status page ("&About PLOTWARD
// Program"), the about box ("About Your &System") and its system
// information dialog ("&System Info...", our own: no outside program).
#include <QDialog>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The revision the about windows show.
inline constexpr const char* kProgramRevision = "32.18";

class frmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout(QWidget* parent = nullptr);
  void Form_Load();
  void cmdOK_Click();
  void cmdHelp_Click();
  void Form_Unload();
  // The status lines of this run, one a line (the first is empty).
  static std::vector<std::string> StatusLines();

  QLabel* picAbout;
  QPushButton* cmdOK;
  QPushButton* cmdHelp;

 protected:
  void done(int r) override;
};

class frmAboutPWard : public QDialog {
  Q_OBJECT
 public:
  explicit frmAboutPWard(QWidget* parent = nullptr);
  void Form_Load();
  void cmdOK_Click();
  void cmdSysInfo_Click();
  void Form_Unload();
  // Opens the system information dialog (modal).
  void StartSysInfo();

  QLabel* picIcon;
  QLabel* lblTitle;
  QLabel* lblVersion;
  QLabel* lblDescription;
  QLabel* lblDisclaimer;
  QFrame* Line1[2];
  QPushButton* cmdOK;
  QPushButton* cmdSysInfo;

 protected:
  void done(int r) override;
};

// What "&System Info..." shows: the system, the machine, the screens and
// the memory (from /proc/meminfo), one fact a line.
class dlgSysInfo : public QDialog {
  Q_OBJECT
 public:
  explicit dlgSysInfo(QWidget* parent = nullptr);
  static std::vector<std::string> InfoLines();
  QPlainTextEdit* txtInfo;
  QPushButton* cmdOK;
};

// The Help menu's entries: both modal over the parent.
void ShowAbout(QWidget* parent);
void ShowAboutSystem(QWidget* parent);
