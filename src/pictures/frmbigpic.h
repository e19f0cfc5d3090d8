#pragma once
// The big picture window: one picture of the picture folder as large as the
// screen's work area allows, numbered labels that step through the other
// pictures of its lot set, re-encoding as a smaller JPEG, and printing of
// the picture or of several pictures of the folder, one to a page.
//
// It shows RecordEdits().BigPicFile at its first showing only: activations
// after its own dialogs keep the picture a label chose. A click on the
// picture closes it.
#include <QDialog>
#include <QImage>
#include <string>
#include <vector>

#include "pictures/logic/bigpic.h"

class QAction;
class QLabel;
class QMenuBar;

class frmBigPic : public QDialog {
  Q_OBJECT
 public:
  explicit frmBigPic(QWidget* parent = nullptr);
  ~frmBigPic() override;

  // Before exec(): the caption and BigPicFile shown. False, after the
  // picture file error, when the file cannot be shown: the window is not to
  // be opened.
  bool PrepareShowing();

  // Shows the picture with its set's labels, fitted to the work area and
  // centred. False, after the picture file error, when it cannot be shown;
  // the window keeps what it showed.
  bool ShowPicture(const std::string& path);

  void lblLotPics_Click(int n);  // n from 1
  void mnuPrint_Click();
  void mnuPrintMult_Click();
  void mnuCompress_Click();
  void mnuExit_Click();
  void mnuHelp_Click();

  // The file shown now (BigPicFile, or the set member a label chose).
  const std::string& ShownPath() const { return shown_; }
  // The picture as it is on the screen.
  const QImage& ShownImage() const { return image_; }

  QMenuBar* menuBar;
  QAction* mnuPrint;
  QAction* mnuPrintMult;
  QAction* mnuCompress;
  QAction* mnuExit;
  QAction* mnuHelp;
  QLabel* imgBig;
  // Element 0 is the hidden template; 1 to 9 the set's numbered labels.
  std::vector<QLabel*> lblLotPics;
  // 'L': the labels step through LotPicSet, 'B': BurialPicSet; 0: none.
  char PicSetKind = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  // The picture decoded once at the size it is shown; a null image (and the
  // message) when it cannot be read.
  QImage ReadFitted(const std::string& path, pictures::BigPictureFit& fit);
  // The file's picture in the image as it stands (the re-encoded copy of
  // Compress); false, after the message, when it cannot be read.
  bool ShowInPlace(const std::string& path);
  void BuildSetLabels();
  void Arrange(const pictures::BigPictureFit& fit);
  // Once the window system has put its frame round the window: fitted
  // again when the frame leaves less room than the fit was made for.
  void FitToFrame();

  std::string shown_;
  QSize roomUsed_;
  bool shownOnce_ = false;
  QImage image_;
  bool unloaded_ = false;
};

namespace pictures {

// Opens the big picture window modally on RecordEdits().BigPicFile.
void OpenBigPicture(QWidget* parent = nullptr);

// "Print &Multiples" once the choice is made: each named file of PicDir on
// a landscape page of its own (a missing file passed over, one that is no
// picture named and passed over), under the print progress box; the
// printer is in portrait afterwards. The job is the printer's
// (core::StartPrintJob).
void PrintPictureList(const std::vector<std::string>& names, QWidget* owner);

}  // namespace pictures
