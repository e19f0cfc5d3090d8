#pragma once
// The print size dialog of the big picture window: the paper orientation
// and the printed width and height of the shown picture in inches, kept in
// the picture's proportions, with a best fit on the page. It reads
// PrintSize().PicShownWidth/Height and leaves the size in PicPrintWidth and
// PicPrintHeight (twips), or PicPrintWidth 0 when nothing is to be printed.
// The orientation chosen stays set on the printer.
#include "platform/forms.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class dlgSetBigPrint : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  explicit dlgSetBigPrint(QWidget* parent = nullptr);
  // PicPrintWidth 0; the printer's orientation chosen; one best fit.
  void Form_Load();
  void Form_Unload() override;
  // 0 "LandScape" (orientation 2), 1 "Porteait" (orientation 1).
  void optOrient_Click(int index);
  void cmdBestFit_Click();
  // Typing in one box writes the other in the picture's proportions.
  void txtWidth_Change();
  void txtHeight_Change();
  void OKButton_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();

  QGroupBox* Frame1;
  QRadioButton* optOrient[2];
  QLabel* lblWidth;
  QLabel* lblHeight;
  QLineEdit* txtWidth;
  QLineEdit* txtHeight;
  QPushButton* OKButton;
  QPushButton* cmdBestFit;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;
};
