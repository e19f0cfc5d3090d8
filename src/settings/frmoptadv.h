#pragma once
// The advanced options window: the largest heights of the map's ids and
// names, the map font (chosen by a click on its sample), the window shown
// after a load, the dimension format, the year in lot pictures, bold grave
// names and the grave columns the select table hides. OK stores them all;
// Cancel (or Esc, or the close box) changes nothing.
#include <string>

#include "platform/forms.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmOptAdv : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  explicit frmOptAdv(QWidget* parent = nullptr);

  void Form_Load();
  // Fills the controls from the option variables, once per showing.
  void Form_Activate();
  void picFont_MouseUp();
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void Form_Unload() override;
  // Draws "Change Map/Index Font" in the family, centred in the sample.
  void ShowMapFontSample(const std::string& family);
  // The family of the sample (the map font OK stores).
  const std::string& SampleFont() const { return sampleFont_; }

  bool OptionsShown = false;

  QLabel* lblHeading;
  QLineEdit* txtSecIDHeight;
  QLineEdit* txtBlkIDHeight;
  QLineEdit* txtLotIdHeight;
  QLineEdit* txtNameHeight;
  QLabel* picFont;
  QGroupBox* fraOpening;
  QRadioButton* optOpenToPic;
  QRadioButton* optOpenToRep;
  QRadioButton* optOpenToLot;
  QGroupBox* fraDimFmt;
  QRadioButton* optDimFmt0;
  QRadioButton* optDimFmt1;
  QCheckBox* chkYrInLot;
  QCheckBox* chkGrvNamBold;
  QGroupBox* fraHideCols;
  QCheckBox* chkHideAge;
  QCheckBox* chkHideMemo;
  QCheckBox* chkHideFunlDir;
  QCheckBox* chkHideBlId;
  QCheckBox* chkHideBlDate;
  QCheckBox* chkHidePurchDate;
  QCheckBox* chkHidePurchPrice;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::string sampleFont_;
};

namespace settings {
// Opens the window modally over the open database.
void ShowAdvancedOptions(QWidget* parent);
}  // namespace settings
