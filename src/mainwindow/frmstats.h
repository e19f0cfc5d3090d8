#pragma once
// The statistics window: the counts of the records the select table shows,
// per block, section and the current cemetery, written to the statistics
// file and shown from it. Not modal; it counts again each time it becomes
// the active window after another window of the program was.
#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QWindow;

class frmStats : public QDialog {
  Q_OBJECT
 public:
  explicit frmStats(QWidget* parent = nullptr);
  void Form_Load();
  // Counts and shows, unless the window became active again from one of its
  // own boxes or its help; after the file error the window closes.
  void Form_Activate();
  void cmdPrint_Click();
  void cmdOK_Click();
  void cmdHelp_Click();
  void Form_Unload();
  // Another window took the focus: a window of the program that is not one
  // of this window's own boxes (nor the help it opened) makes the next
  // activation count again.
  void OtherWindowActivated(QWindow* w);
  // The statistics are counted at the next activation.
  bool RecountPending() const { return recount_; }
  // Times the statistics were counted (for the window's own checks).
  int Recounts() const { return recounts_; }

  QPlainTextEdit* txtStats;
  QPushButton* cmdPrint;
  QPushButton* cmdOK;
  QPushButton* cmdHelp;

 protected:
  void changeEvent(QEvent* e) override;
  void done(int r) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void ShowStatsFile(const std::string& text);
  bool recount_ = true;
  bool helpAsked_ = false;
  bool closing_ = false;
  bool unloaded_ = false;
  int recounts_ = 0;
};

// The main window's "Sta&tistics": the one statistics window, made when
// needed, shown and brought forward.
frmStats* ShowStatistics(QWidget* mainWindow);
