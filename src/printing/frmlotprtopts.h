#pragma once
// The lot print options: what a lot print run prints for each lot, the
// lot information sheet and an extra locator map page. OK refuses to close
// with neither ticked; the run goes ahead only after OK
// (PrintRun().PrtOptsCancelled false).
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class frmLotPrtOpts : public QDialog {
  Q_OBJECT
 public:
  explicit frmLotPrtOpts(QWidget* parent = nullptr);
  // PrtOptsCancelled set; the boxes as designed.
  void Form_Load();
  void OK_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();

  QLabel* lblInfo;
  QCheckBox* chkLotInfo;
  QCheckBox* chkSepLoc;
  QPushButton* OK;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;

 protected:
  void done(int r) override;

 private:
  bool helpOpened_ = false;
};
