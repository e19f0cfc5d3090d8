#pragma once
// The record form: one caption and one box per shown column of the row
// under edit (EditState's Grid and Row), the Lotid box for the lot
// window's grids, and the buttons that end the edit through the core's
// record writers. It is shown modally by core::EditRecord and stays loaded
// between edits; each showing rebuilds it before it opens.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/edittypes.h"

class QMenuBar;
class QMenu;
class QAction;

class frmUpdate : public QDialog {
  Q_OBJECT
 public:
  explicit frmUpdate(QWidget* parent = nullptr);

  // Once per load: box font size 8, the colour scheme.
  void Form_Load();
  // The rebuild of one showing, before the form opens (an activation after
  // a message box must not rebuild it and lose the typing).
  void PrepareShowing();
  void BuildFields();
  void SetBoxFontSize();
  void HideRecordForm();
  // "OK" or "NOGOOD" (the failing box red, the message shown).
  std::string CheckFields(const std::string& action);

  void cmdOK_Click();
  void cmdAdd_Click();
  void cmdDelete_Click();
  void cmdCancel_Click();
  void cmdDateHelp_Click();
  void chkEnableLotID_Click();
  void mnuLower_Click();
  void mnuHigher_Click();

  // The picture areas: the lot's set ("L" + lot) and the burial id's set
  // ("OBT" + burial id), each showing one picture with numbered buttons.
  void ShowPictureAreas();
  // collected: the burial's set was just read for this showing
  // (core::LoadEditRow), so the folder is not listed for it again.
  void ShowPictureSet(QLabel* area, bool collected = false);
  void ShowPicture(QLabel* area, int32_t position);
  // "ADD" (the next free name of the set) or "UPD" (over the shown picture).
  void StorePicture(const std::string& action);
  void DeletePicture();
  void ShowBigPicture();
  // "Show Stone" (developer mode): the big picture window on the picture of
  // the marker selected last on any map.
  void mnuShowStone_Click();
  // The chosen picture file's path, or "" (cancelled, or no such file).
  std::string SelectPictureFile();
  // A right release over an area: its pop-up.
  void PictureArea_MouseUp(QLabel* area);
  std::string& TagOf(QLabel* area) { return area == imgLot ? LotTag : ObitTag; }

  // Whether the grid under edit is one of the lot window's two grids.
  bool EditingLotGrid() const;

  // Controls: index 0 is the Lotid caption and box, 1.. the field rows.
  std::vector<QLabel*> lblItem;
  std::vector<QLineEdit*> txtItem;
  QCheckBox* chkEnableLotID;
  QGroupBox* frmCommand;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
  QPushButton* cmdAdd;
  QPushButton* cmdDelete;
  QPushButton* cmdDateHelp;
  QLabel* txtError;
  QMenuBar* menuBar;
  QAction* mnuShowStone;
  QLabel* lblLotimg;
  QLabel* imgLot;
  QLabel* lblObit;
  QLabel* imgObit;
  std::vector<QPushButton*> lblLotPics, lblBlIdPics;  // numbered buttons 1..n
  QMenu* mnuImagePopUp;
  QAction* mnuShowBigPic;
  QAction* mnuAddPicture;
  QAction* mnuUpdatePicture;
  QAction* mnuDeletePicture;
  // The file (in PicDir) each area shows, "" for none; the area last
  // right-clicked.
  std::string LotTag, ObitTag;
  QLabel* PopupImage = nullptr;

  // Form state.
  std::array<int32_t, core::kEditColumns> BoxColumns{};
  int32_t FocusBox = 1;
  int FieldsChanged = 0;
  int FormShowing = 0;
  double BoxFontSize = 8;

 public:
  void reject() override;  // Esc: the Cancel button

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void UnloadBoxes();
  // Hides the pooled rows this showing did not take.
  void HideUnusedRows();
  // Every field row made so far (index 0 is the first field row): a showing
  // takes its rows from here and makes only those it lacks, so a form shown
  // again and again does not build its widgets anew each time.
  std::vector<QLabel*> labelPool_;
  std::vector<QLineEdit*> boxPool_;
  double TextWidth(const QString& text) const;
  // The widths of the short texts every showing measures to place its rows,
  // for the form's font they were measured in.
  mutable QFont widthsFont_;
  mutable std::vector<std::pair<QString, double>> widths_;
  bool filling_ = false;
  // The stand-in for a missing picture, made once for its size and font:
  // nearly every showing shows it.
  QPixmap NotAvailablePicture(QSize size);
  QPixmap notAvailable_;
  QFont notAvailableFont_;
};

namespace lots {
// The form, made on first use and kept loaded.
frmUpdate& RecordForm();
}  // namespace lots
