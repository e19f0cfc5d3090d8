#pragma once
// The form colours every window takes, and the small notice windows: the
// load progress box and the notice that confirms an explicit save. (The
// print progress box with its Cancel button is printing/dlgprintinfo.h.)
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <string>

namespace windowkit {
// Makes a fixed-size window's label show its whole text: the label and the
// window widen by what the text lacks (the window's other widgets move
// right by half of it, so they stay centred under the text), as far as the
// screen's work area lets the window grow; past that the text wraps and the
// label and window grow down (the widgets below the label moving with it).
void FitLabelToText(QWidget* window, QLabel* label);
}  // namespace windowkit

// Applies the program's colour scheme to a form; every form calls it on load.
void SetFormColors(QWidget* form);

class dlgIntlzng : public QDialog {
  Q_OBJECT
 public:
  explicit dlgIntlzng(QWidget* parent = nullptr);
  void Form_Load();
  QLabel* lblIntlzng;

 protected:
  void showEvent(QShowEvent* e) override;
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
