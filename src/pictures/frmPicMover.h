#pragma once
// The picture mover: a full-screen modal window in which pictures of a
// source folder are filed into the picture folder under the names the
// program reads for lots, graves, burials and markers. The left side pages
// through thumbnails of the source folder; the right side shows the current
// lot's slots by tab (lot and graves, burials, a marker map) and a map of
// the block. A thumbnail or slot dragged onto a slot or a marker files its
// picture there. It hands back "F5" (lot window), "F6" (select table),
// "F8" (pan window) or "". The arithmetic and the filing are
// pictures/logic/mover_logic.h.
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pictures/logic/mover_logic.h"
#include "platform/forms.h"
#include "render/request.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollBar;
class QTabBar;
namespace platform {
class ImageSurface;
}
namespace windowkit {
class PictureBox;
}

class frmPicMover : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  explicit frmPicMover(QWidget* parent = nullptr);
  ~frmPicMover() override;

  // What a mouse event lands on: a directory thumbnail, the lot slot, a
  // grave slot, a burial slot (index into its page), the marker map or the
  // block map.
  enum class Slot { None, Dir, Lot, Grave, Obit, Map, Block };
  struct Target {
    Slot Kind = Slot::None;
    int Index = 0;
  };

  void Form_Load();
  // The first activation's steps, run once per showing before exec().
  void PrepareShowing();
  void Form_Unload() override;

  void RefreshPicMover();
  void RefreshDirPanel();
  void SetTab(int index);  // 0 "Lot", 1 "Obituaries", 2 "Markers"

  // The full path of the picture a slot stands for ("" for none).
  std::string SlotPath(Target t) const;
  // A drag from the slot (for the marker map, from the marker at the pixel
  // of the map): false when there is no picture to drag.
  bool StartDrag(Target from, QPoint mapPixel = QPoint());
  // The drag dropped on a slot (for the marker map, at a pixel of it).
  void Drop(Target on, QPoint mapPixel = QPoint());
  // A release without a drag: the right button opens a pop-up; on the maps
  // the left one changes the lot.
  void Click(Target on, Qt::MouseButton button, QPoint pixel = QPoint());

  void mnuGetNewDir_Click();
  void mnuReportWdw_Click();
  void mnuLotwdw_Click();
  void mnuPanSWdw_Click();
  void mnuNewLot_Click();
  void mnuHelp_Click();
  void mnuExit_Click();
  void mnuShowBig_Click();
  void mnuDeletePic_Click();

  // Tests replace how a pop-up opens (QMenu::exec in the program).
  std::function<void(QMenu&)> ShowPopupMenu;

  std::string PicMoverReturnKey;
  std::string PicTabKind = "GRV";
  pictures::MoverLayout Layout;
  render::HitResult Hit;  // the marker map's last point and selected marker
  pictures::MarkerDrag Drag;
  bool Dragging = false;
  std::string PopupPicPath;
  bool PopupOnMap = false;
  std::vector<pictures::DirPicture> DirPictures;  // lstTypes
  std::vector<int32_t> ObitNodes;                 // lstObits
  int32_t RefreshCount = 0;

  QMenuBar* menuBar;
  QWidget* body;
  QGroupBox *frmImg, *frmLot, *frmGrv, *frmObit;
  QScrollBar *scrFrom, *scrObit;
  QTabBar* SSTab1;
  QLabel *imgLot, *lblLot, *lblBlkPic, *imgMarker, *imgDragger;
  windowkit::PictureBox *picPan, *picBlk;
  std::vector<QLabel*> imgImg, lblImg, imgGrv, lblGrv, imgObit, lblObitName;
  QMenu *mnuView, *mnuPicPopUp, *mnuImgPopUp;
  QAction *mnuGetNewDir, *mnuReportWdw, *mnuLotwdw, *mnuPanSWdw, *mnuNewLot, *mnuHelp, *mnuExit, *mnuShowBig,
      *mnuCopyPic, *mnuPastePic, *mnuDeletePic, *mnuImgShowBig, *mnuImgCopy;

  platform::ImageSurface* MapSurface() const { return panSurface_.get(); }
  platform::ImageSurface* BlockSurface() const { return blkSurface_.get(); }
  // The slot under a point of the window's body.
  Target TargetAt(QPoint bodyPos) const;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Arrange();
  void LayoutDirPanel();
  void ShowDirPage();
  void LayoutPanels();
  void HidePicPanels();
  void ShowLotAndGravePictures();
  void ShowBurialPictures();
  void DrawBlockMap();
  void DrawMarkerMap();
  bool LoadThumbnail(QLabel* image, const std::string& path, int32_t bw, int32_t bh);
  std::string LotId() const;
  Target TargetOf(const QObject* o) const;
  void EndDrag(QPoint bodyPos);

  std::unique_ptr<platform::ImageSurface> panSurface_, blkSurface_;
  int32_t shownLot_ = -1;
  std::vector<std::string> graveIds_;  // per grave slot
  std::vector<int32_t> obitRows_;      // per burial slot
  QPoint pressGlobal_;
  Target pressed_;
  bool pressing_ = false;
  bool leftPress_ = false;
};

namespace pictures {
// The picture mover on the current lot, modal; its hand-back key.
std::string ShowPicMover(QWidget* parent);
}  // namespace pictures
