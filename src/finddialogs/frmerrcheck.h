#pragma once
// The error-check options: which of the six record checks the lot window's
// error search applies. Every box is ticked when the dialog opens; closing
// it, by "OK", the close box or Escape, sets each check from its box.
#include <QDialog>
#include <array>

#include "platform/forms.h"

class QCheckBox;
class QLabel;
class QPushButton;

class frmErrCheck : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  explicit frmErrCheck(QWidget* parent = nullptr);
  void Form_Load();
  void cmdOK_Click();
  void cndSetall_Click();
  void cmdClrAll_Click();
  // Every way of closing: each record check on (-1) when its box is
  // ticked, off (0) when it is clear.
  void Form_Unload() override;

  QLabel* kblErrcheck;
  QCheckBox* chkBadLot;
  QCheckBox* chkBadGraveID;
  QCheckBox* chkBadGrvAmt;
  QCheckBox* chkBadDate;
  QCheckBox* chkMultiOwnerw;
  QCheckBox* chkDupRecord;
  QPushButton* cmdOK;
  QPushButton* cndSetall;
  QPushButton* cmdClrAll;

 private:
  void SetAllErrorChecks(bool on);
  std::array<QCheckBox*, 6> Boxes() const;
};

namespace finddialogs {

// The error-check options, modal.
void ShowErrorCheckOptions(QWidget* parent);

}  // namespace finddialogs
