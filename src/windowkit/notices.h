#pragma once
// The form colours every window takes, and the small notice windows: the
// load progress box and the notice that confirms an explicit save. (The
// print progress box with its Cancel button is printing/dlgprintinfo.h.)
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <string>

// Applies the program's colour scheme to a form; every form calls it on load.
void SetFormColors(QWidget* form);

class dlgIntlzng : public QDialog {
  Q_OBJECT
 public:
  explicit dlgIntlzng(QWidget* parent = nullptr);
  void Form_Load();
  QLabel* lblIntlzng;
};

// The notice that confirms an explicit save: shown beside the work, never
// modal and never taking the keyboard; OK (a click) closes it. It only
// reports, so it goes by itself after kNoticeMs, and at once on a key typed
// anywhere, a click outside it, or another window shown; it stands where it
// covers the fewest other windows (beside the window it reports for where
// the screen has room). The key or click that takes it away goes on to
// where it was aimed.
class frmSavewarn : public QDialog {
  Q_OBJECT
 public:
  frmSavewarn(const std::string& cemeteryName, const std::string& dataBaseName,
              QWidget* parent = nullptr);
  void Form_Load();
  void Form_Activate();
  void CMDok_Click();
  void cmdHelp_Click();
  void Form_Unload();
  QLabel* lblSave;
  QPushButton* cmdOK;
  QPushButton* cmdHelp;
  static constexpr int kNoticeMs = 4000;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void done(int r) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Where it covers the least of the other windows shown.
  void StandAside();

  std::string cemeteryName_, dataBaseName_;
  bool activated_ = false;
  QTimer* timer_ = nullptr;
};
