#pragma once
// The form colours every window takes, and the small notice windows: the
// load progress box and the notice that confirms an explicit save. (The
// print progress box with its Cancel button is printing/dlgprintinfo.h.)
#include <QDialog>
#include <QLabel>
#include <QPushButton>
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
// modal and never taking the keyboard; OK (a click) closes it.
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

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  std::string cemeteryName_, dataBaseName_;
  bool activated_ = false;
};
