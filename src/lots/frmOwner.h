#pragma once
// The lot window: the current lot's owners, contacts and reservations
// (msfLotOwner) and its burials (msfGraves), each a copy of the grave table
// grid, with the comment frame and the four location map frames. It hides
// the main window while it is open and shows it again when it closes.
// Clicking a row opens the record form on it; the lot then loads again.
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/find_state.h"
#include "core/tablegrid.h"
#include "lots/logic/lot_layout.h"
#include "lots/logic/lot_rows.h"
#include "render/drawing_state.h"
#include "render/request.h"

namespace platform {
class FlexGrid;
class ImageSurface;
}
class QTimer;

class frmOwner : public QWidget {
  Q_OBJECT
 public:
  explicit frmOwner(QWidget* parent = nullptr);
  ~frmOwner() override;

  // Opening: the work area, the caption, the main window hidden, the grids
  // prepared, all record checks on, the current lot loaded.
  void Form_Load();
  // Closing: the main window shown, laid out and its select table refreshed.
  void Form_Unload();

  // Shows the current lot again: both grids filled from its burial list and
  // sorted by grave, every row checked (LoadFromFind 0), the window laid
  // out, the row of record hiliteno highlighted or the last failing row
  // painted with its message. LoadFromFind 1: after a find stopped at a row
  // in error (the rows are not checked again).
  void LoadLot(int32_t hiliteno, int32_t LoadFromFind);

  // The window's geometry for a drawing area and font size, and the layout
  // of the loaded grids (called by LoadLot).
  void SetupLotWindow(double width, double height, double fontSize);
  void LayoutLotWindow();
  // A bar dropped at (x, y) twips of the window: new percentages, lot reloaded.
  void DropLotSplitter(lots::LotBar bar, double x, double y);

  // A left-button release on a grid opens the record form on its current row.
  void msfLotOwner_MouseUp(Qt::MouseButton button);
  void msfGraves_MouseUp(Qt::MouseButton button);
  void EditLotRow(lots::LotGrid which, const std::string& presetGrave);

  // The current lot's comment into the box (the window's own change: nothing
  // is stored), and the lot whose comment the box shows.
  void LoadLotComments();
  const std::string& CommentLot() const { return commentLot_; }
  // A change the user made in the comment box: stored at once.
  void txtComments_Change();

  // The four maps: the lot with its names, its block, section and cemetery.
  enum MapIndex { LotMap = 0, BlockMap = 1, SectionMap = 2, CemeteryMap = 3 };
  void DrawLotMaps();
  // "Go to Pan Form" of the lot map's pop-up and "&Pan Wdw": only starts
  // tmrPancall, so that the menu closes before the pan window opens.
  void GoToPanForm();
  // The timer's event: the pan window, modal; its "F6" closes this window,
  // anything else loads the lot the pan window left current.
  void tmrPancall_Timer();
  // One location map in its frame, its picture fitted below the caption.
  // The frame is shown unless shown is false; the caption shows
  // shownCaption when given (its width is caption's).
  void DrawLocationMap(MapIndex which, int32_t record, const std::string& caption,
                       const std::string& detail, const std::string& options, bool shown = true,
                       const std::optional<std::string>& shownCaption = std::nullopt);
  // The lot loaded again, then one location map over the window's regions.
  void EnlargeLocationMap(MapIndex which, const std::string& prefix, const std::string& detail);
  // A map click in map units of the record the map shows.
  void SelectLotAtPoint(int32_t record, float x, float y);
  void LocationMap_MouseUp(MapIndex which, Qt::MouseButton button, QPoint pos);
  void picLot_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint pos);
  void picLot_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint pos);
  // The surface a map was drawn on last (nullptr before) and its record.
  platform::ImageSurface* MapSurface(MapIndex which) const { return mapSurfaces_[which].get(); }
  int32_t MapRecord(MapIndex which) const { return mapRecords_[which]; }
  // Which grave-table row stands on which name line of the lot map.
  const render::GraveLineRows& GraveCellRows() const { return lotDraw_.MapGraveLineRows; }
  // The hit results of the last click on a map.
  const render::HitResult& MapHit() const { return mapHit_; }

  // The grid copies behind the two grid controls (LotRecordView).
  core::TableGrid& GridOf(lots::LotGrid which) {
    return which == lots::LotGrid::Burial ? graveRows_ : ownerRows_;
  }
  platform::FlexGrid* ControlOf(lots::LotGrid which) {
    return which == lots::LotGrid::Burial ? msfGraves : msfLotOwner;
  }

  // Inner size (below the menu bar) in twips.
  double ScaleWidth() const;
  double ScaleHeight() const;

  // --- finds (menu "&Edit") ---
  // One find step of StoredFind with NextLot nextLot: a hit's lot is loaded
  // with the hit highlighted (a grave-table row) or selected in the comment
  // box (a comment match).
  void RunLotFind(int32_t nextLot);
  void mnuFind_Click();
  void mnuQuickFind_Click();
  void mnuFindComments_Click();
  void mnuFindNext_Click();
  void mnuFindNextLot_Click();
  void mnuFindErrors_Click();
  void mnuFindLot_Click();
  // --- the other commands ---
  void mnuSave_Click();
  void mnuAutoSave_Click();
  void mnuMapPrint_Click();
  void mnuOptions_Click();
  void mnuMarkers_Click();
  void mnuPictures_Click();
  void mnuUndo_Click();
  void mnuReportWdw_Click();
  void mnuShowSelGraves_Click();
  void SetLotFontSize(double size);
  void mnuMoveAll_Click();
  void mnuFormOverview_Click();
  void mnuProgramOverview_Click();
  // A modal window's hand-back key: "F6" closes this window (the main
  // window shown first), "F8" starts the pan window's timer, anything else
  // loads the lot again with the highlight hiliteno.
  void ReadHandBackKey(const std::string& key, int32_t hiliteno);
  // The window's Undo command on or off (UndoEnabled and the menu item).
  void SetUndoEnabled(bool on);

  // The menu bar over the window's drawing area, and the area itself: the
  // layout places every control on it in twips.
  QMenuBar* menuBar;
  QWidget* canvas;
  QMenu *mnuDataBase, *mnuEdit, *mnuView, *mnuFontSize, *mnuHelp;
  QAction *mnuSave, *mnuAutoSave, *mnuPrintLot, *mnuPrintBlank, *mnuPrintMulti, *mnuMapPrint, *mnuOptions,
      *mnuMarkers, *mnuPictures;
  QAction *mnuUndo, *mnuFind, *mnuQuickFind, *mnuFindComments, *mnuFindNext, *mnuFindNextLot, *mnuFindErrors,
      *mnuFindLot;
  QAction *mnuReportWdw, *mnuPanWdw, *mnuShowSelGraves, *mnuFontLower, *mnuFontHigher, *mnuFontDefault;
  QAction *mnuMoveAll, *mnuFormOverview, *mnuProgramOverview, *mnuExit;
  // One-shot, 200 ms: opens the pan window.
  QTimer* tmrPancall;

  // Controls.
  platform::FlexGrid* msfLotOwner;
  platform::FlexGrid* msfGraves;
  QLabel* lblLotOwnerInfo;
  QLabel* lblLot;
  QLabel* lblBurialPlots;
  QFrame* fraComFrame;
  QLabel* lblComments;
  QPlainTextEdit* txtComments;
  QFrame* fraLotPic;
  QLabel* picLot;
  QLabel* lblDir0;  // lblDir(0), the compass over the lot picture
  QFrame* fraCemetery;
  QFrame* fraSection;
  QFrame* fraBlock;
  QLabel* lblCempic;
  QLabel* lblSecPic;
  QLabel* lblBlkPic;
  QLabel* picCemetery;
  QLabel* picSection;
  QLabel* picBlock;
  // The lot map's pop-up and its items.
  QMenu* mnuLotPopUp;
  QAction* mnuGoToLot;
  QAction* mnuGoToPan;
  QAction* mnuGoToReport;
  QAction* mnuNeverMind;
  QAction* mnuShowLotDim;
  QAction* mnuShowLotPic;
  QAction* mnuShowMarkPic;
  QAction* mnuShowObitPic;
  // The picture files the pop-up's items show (names in PicDir).
  std::string PopupLotPic, PopupBurialPic, PopupMarkerPic;
  QWidget* picR1R2Sep;
  QWidget* picR2R3Sep;
  QWidget* picR3R5Sep;
  QFrame* linTop;
  QFrame* linBottom;
  QFrame* linLeft;
  QFrame* linRight;

  // Form-level state.
  lots::LotLayout LotLayout;
  int32_t LotHiliteRecord = 0;
  int32_t LotHiliteCol = 0;
  lots::LotGrid LotHiliteGrid = lots::LotGrid::Owner;
  bool LotHiliteGridSet = false;  // none until a find or an edit names one
  int32_t UndoLot = 0;
  bool UndoEnabled = false;  // the window's Undo command
  // The last error painted by LoadLot: grid, record number and message.
  struct ErrorRow {
    lots::LotGrid grid = lots::LotGrid::Owner;
    int32_t record = 0;
    std::string text;
  } LastError;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  lots::LotLayoutInput LayoutInput() const;
  // The width in pixels of a text in a font, kept: every load measures the
  // same few captions again.
  int TextAdvance(const QFont& font, const QString& text) const;
  struct Advance {
    QFont font;
    QString text;
    int px = 0;
  };
  mutable std::vector<Advance> advances_;
  void CreateMenus();
  void EmptyGrid(core::TableGrid& g);
  void HighlightLotRow(lots::LotGrid which);
  // After a comment search: the match selected in the comment box.
  void SelectCommentMatch();
  void PaintErrorRow(lots::LotGrid which, int32_t record);
  void PlaceFrameLines();
  // During a load the map frames, their captions and pictures take their
  // geometry, and the raised controls their stacking, once at its end
  // (ReleaseHeld): a frame laid out and then fitted to its map does not move
  // there and back, which would repaint everything under both places.
  void PlaceMapPart(QWidget* w, const QRect& r);
  void PlaceMapPart(QWidget* w, const lots::TwipRect& r);
  QRect GeometryOf(const QWidget* w) const;
  void Raise(QWidget* w);
  void ReleaseHeld();
  bool holding_ = false;
  std::vector<std::pair<QWidget*, QRect>> heldGeometry_;
  std::vector<QWidget*> heldRaises_;
  // The picture each map's label was given last, and that pixmap's key.
  std::array<QImage, 4> shownImages_;
  std::array<qint64, 4> shownKeys_{};

  core::TableGrid ownerRows_, graveRows_;
  std::string commentLot_;
  bool commentPlaceholder_ = false;  // the box shows "--NO COMMENTS--": typing replaces it
  // The picture peek shown while Shift and the left button are held on the
  // lot map; closed by the release, by the window losing focus or closing.
  QPointer<QWidget> peek_;  // the picture peek while the button is held
  void ClosePeek();
  std::array<std::unique_ptr<platform::ImageSurface>, 4> mapSurfaces_;
  std::array<int32_t, 4> mapRecords_{};
  render::DrawResult lotDraw_;
  render::HitResult mapHit_;
  // Draws a record on a map's surface and shows it in the map's picture.
  void PaintMap(MapIndex which, int32_t record, const std::string& detail,
                const std::string& options);
  QLabel* MapPicture(MapIndex which) const;
  QLabel* MapCaption(MapIndex which) const;
  QFrame* MapFrameOf(MapIndex which) const;
  // A point on the lot map in the cemetery's coordinates.
  render::MapPoint LotPointToCemetery(float x, float y) const;
  double areaWidth_ = 0, areaHeight_ = 0;
  bool loading_ = false;
  bool unloaded_ = false;
  bool setUp_ = false;
  QPoint dragStart_;
};

namespace lots {

// The one lot window while it is open, else nullptr.
frmOwner* LotWindow();

// Opens the lot window on a lot (a struc row; 0 keeps the current lot), or
// loads that lot in the window already open. No current lot: a message and
// no window (nullptr).
frmOwner* OpenLotWindow(int32_t lotRow = 0);

// Closes the lot window when it is open (the main window's New database).
void CloseLotWindow();

}  // namespace lots
