#pragma once
// The marker window: a close-up of the current lot with every marker around
// it, the cemetery, section and block thumbnails to move about, a palette of
// marker types to drag onto the close-up, the selected marker under a red
// ring and a red drag box, and a preview of its picture. Modal; it hands
// back "F5" (lot window), "F6" (select table), "F8" (pan window) or "".
// What the commands do to the markers is pictures/logic/marker_commands.h,
// the layout pictures/logic/marker_layout.h.
#include <QPoint>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pictures/logic/marker_commands.h"
#include "pictures/logic/marker_layout.h"
#include "platform/forms.h"
#include "render/request.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
namespace platform {
class ImageSurface;
}
namespace windowkit {
class PictureBox;
}

class frmAddMarker : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  explicit frmAddMarker(QWidget* parent = nullptr);
  ~frmAddMarker() override;

  void Form_Load();
  // The first activation's steps, run once per showing before exec():
  // the menus shown by mode, nothing selected, the window drawn.
  void PrepareShowing();
  void Form_Unload() override;
  void DrawMarkerWdw();
  void ShowSelMarker();
  void ShowMarkerPic(const std::string& picname);

  // Mouse actions, in pixels of the control named.
  void picLot_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint pos);
  void Thumbnail_MouseUp(int index, Qt::MouseButton button, QPoint pos);  // 0 cemetery, 1 section, 2 block
  // A drag released at a point of the window's body: on the lot view a drop,
  // on the drag box a small move (by the drag box) or nothing (a palette item).
  void DropAt(QPoint bodyPos);
  // A palette item (index into pictures::MarkerPalette) or the drag box (-1)
  // dropped on the lot view at a pixel of it.
  void picLot_DragDrop(int source, QPoint pos);
  // The drag box dropped on itself at a pixel of it.
  void picStnDrag_DragDrop(QPoint pos);

  void mnuReport_Click();
  void mnuLot_Click();
  void mnuPan_Click();
  void mnGoToLot_Click();
  void mnuAlignLeft_Click();
  void mnuAlignRught_Click();
  void mnuNudgeDown_Click();
  void mnuNudgeUp_Click();
  void mnuNudgeLeft_Click();
  void mnuNudgeRight_Click();
  void mnuHelp_Click();
  void mnuExit_Click();
  void mnuShowBiggy_Click();
  void mnuDelMark_Click();
  void mnusetretake_Click();
  void mnuDeletePic_Click();
  void mnuAddPicture_Click();
  void mnuClearRef_Click();
  // "AddMultiples" (developer mode): the mass load from the selected marker.
  void mnuAddMultiples_Click();
  // The picture file dialog ("NOSCAN"); the chosen path, absolute, or ""
  // when cancelled. "SCAN" chooses nothing: there is no scanner.
  std::string GetMarkerPicFile(const std::string& mode);
  // The three type items: "MONU", "PLAQ", and "STONE" for the head stone.
  void ChangeMarkerType(const std::string& type);

  // Tests replace how the marker pop-up opens (QMenu::exec in the program).
  std::function<void(QMenu&)> ShowPopupMenu;

  std::string MarkerWdwReturnKey;
  int32_t DrawCount = 0;  // drawings of the window so far
  pictures::MarkerLayout Layout;
  render::HitResult Hit;  // the last located point and the selected marker
  double ViewLeft = 0, ViewTop = 0, ViewRight = 0, ViewBottom = 0;  // the lot view's scale
  QPoint GrabPoint;       // where the left button went down on the drag box

  QMenuBar* menuBar;
  QWidget* body;
  QGroupBox* frmMarkers;
  std::array<QLabel*, pictures::kPaletteItems> PaletteBoxes{};
  std::array<QLabel*, pictures::kPaletteItems> PaletteLabels{};
  QLabel *lblLot, *lblCem, *lblsec, *lblBlk;
  windowkit::PictureBox *picLot, *picCem, *picSec, *picBlk;
  QLabel* picStnDrag;
  QLabel* imgMrk;
  QMenu *mnuView, *mnuEdit, *mnuNudge, *mnuMarkerPopUp, *mnuMrkPicPopUP;
  QAction *mnuReport, *mnuLot, *mnuPan, *mnGoToLot, *mnuAlignLeft, *mnuAlignRught, *mnuNudgeDown, *mnuNudgeUp,
      *mnuNudgeLeft, *mnuNudgeRight, *mnusetretake, *mnuHelp, *mnuExit, *mnuAddMultiples, *mnuClearRef,
      *mnuShowBiggy, *mnuDelMark, *mnuAddPicture, *mnuAddPicScan, *mnuDeletePic, *mnuChgToMon, *mnuChgToPlaque,
      *mnuChgToHead, *mnuShowBigPic;

  platform::ImageSurface* Surface(int index) const;  // 0 lot view, 1-3 cemetery, section, block

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Arrange();
  void DrawMarkerPalette();
  void DrawThumbnail(int index, int32_t record, const char* level, const pictures::ThumbBox& box);
  void Redraw();
  // A redraw after the current event has returned, for the menu commands
  // that change a whole block: the menu has closed and its events have run
  // by then, and several requests before it make one drawing.
  void QueueRedraw();
  bool redrawQueued_ = false;
  std::unique_ptr<platform::ImageSurface> surfaces_[4];
  int32_t thumbRecord_[3] = {0, 0, 0};
  // The drag in progress: the source (a palette index, -1 the drag box,
  // -2 none) and where it started on the screen.
  int dragSource_ = -2;
  QPoint dragStart_;
  bool dragging_ = false;
};

// A marker symbol drawn into a box w x h twips (made w + 40 by h + 40), as
// the palette and the drag box show it; red ground for the drag box.
QImage MarkerSymbolImage(const std::string& type, int32_t w, int32_t h, bool dragBox);

namespace pictures {
// The marker window on the current lot, modal; its hand-back key. Without
// a current lot it says so and returns "".
std::string ShowMarkerWindow(QWidget* parent);
}
