#pragma once
// The pan window: the map around the current lot at an adjustable zoom,
// beside three locator maps (cemetery, section, block). Clicks pick lots,
// finds go lot by lot, the right click offers the pictures under the mouse,
// and it hands back "F5" (lot window), "F6" (select table) or "" on closing.
// The arithmetic and the decisions are panwindow/logic/pan_logic.h.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "panwindow/logic/pan_logic.h"
#include "render/request.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QSlider;
namespace platform {
class ImageSurface;
}
namespace windowkit {
class PictureBox;
}

class frmPan : public QDialog {
  Q_OBJECT
 public:
  explicit frmPan(QWidget* parent = nullptr);
  ~frmPan() override;

  void Form_Load();
  void Form_Unload();
  void ArrangePanWindow(int32_t width, int32_t height);
  void SetDefaultZoom();
  void DrawPanWindow();
  void FindAndShowLot(core::FindRequest& request, int32_t nextLot);
  void SelectFromLocator(int32_t record, float x, float y);
  void sldMap_Change();
  // Mouse releases at a pixel of a map; the main map's Shift alone does nothing.
  void picPan_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint pos);
  void picLocator_MouseUp(int index, Qt::MouseButton button, QPoint pos);  // 0 cemetery, 1 section, 2 block

  void mnuMarkers_Click();
  void mnuPictures_Click();
  void mnuFind_Click();
  void mnuQuick_Click();
  void mnuFindNext_Click();
  void mnuFNextlot_Click();
  void mnuGoToLot_Click();
  void mnuReportForm_Click();
  void mnuLotForm_Click();
  void mnuHelp_Click();
  void mnuExit_Click();
  void mnuShowLotDim_Click();
  // The pop-up's picture items: the big picture window on the file.
  void mnuShowPic_Click(const std::string& caption, const std::string& file);
  // "&Print": the window's page in a print job of its own, landscape; the
  // window shows the default zoom afterwards.
  void mnuPrint_Click();
  // Composes the window's page off screen, laid out for the page of the
  // running print job (printing::PrintRun().Job) and drawn in print colours
  // while PrintInProgress, onto that job's current page under the title
  // "Lot <id> and surrounding area". The window stays as shown. Without a
  // job (or a current lot) nothing is drawn.
  void PrintPanWindow();

  // Tests replace how the pop-up opens (QMenu::exec in the program).
  std::function<void(QMenu&)> ShowPopupMenu;

  std::string PanReturnKey;
  int32_t PrintCount = 0;  // pages composed so far
  int32_t PanViewHeight = 600;
  int32_t LocatorMaxWidth = 0, LocatorMaxHeight = 0;
  bool PanDrawn = false;
  int32_t MapHiliteRecord = -1;
  int32_t DrawCount = 0;  // drawings of the window so far
  panwindow::PanPopupItems Popup;
  render::DrawResult Drawn;  // the name-line rows of the current lot, kept between drawings
  render::HitResult Hit;

  QMenuBar* menuBar;
  QWidget* body;
  windowkit::PictureBox* picPan;
  QGroupBox* frmSldr;
  QSlider* sldMap;
  QLabel* lblMaploc;
  QGroupBox* frmLoc;
  QLabel *lblCem, *lblSec, *lblBlk;
  windowkit::PictureBox *picCemetery, *picSection, *picBlock;
  QMenu *mnuDatabase, *mnuEdit, *mnuView, *mnuHelpMenu, *PicPopUp;
  QAction *mnuPrint, *mnuMarkers, *mnuPictures, *mnuFind, *mnuQuick, *mnuFindNext, *mnuFNextlot, *mnuGoToLot,
      *mnuReportForm, *mnuLotForm, *mnuHelp, *mnuExit, *mnuGoToLotform, *mnuGoToReporttform, *mnuNeverMind,
      *mnuShowLotDim, *mnuShowLotPic, *mnuShowObitPic, *mnuShowMarkPic;

  platform::ImageSurface* Surface(int index) const;  // 0 main map, 1-3 cemetery, section, block locators

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void DrawLocator(int index, int32_t record, const char* level, const std::string& options);
  // The auto-print run of a lot run, once the window is shown: the page,
  // then the window closes.
  void AutoPrint();
  std::unique_ptr<platform::ImageSurface> surfaces_[4];
  int32_t locatorRecord_[3] = {0, 0, 0};
  bool unloaded_ = false;
};

namespace panwindow {
// The pan window, modal; its hand-back key. Without a current lot it says so
// and returns "". With printing::PrintRun().PanAutoPrint set (a lot run's
// locator page) it prints its page onto the run's job as soon as it is
// shown and closes; PanAutoPrint is false afterwards.
std::string ShowPanWindow(QWidget* parent);
}
