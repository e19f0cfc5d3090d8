#pragma once
// The map preview: one map of the cemetery as it will print, cut into
// printer pages shown as thumbnails; the user picks the map and its detail,
// sets its printed size, selects pages, measures distances, looks at a spot
// at its printed size, changes the header and prints the selected pages.
// One modeless window at a time, opened by ShowMapPreview on the request of
// core::ShowPrintPreview; its caller's window is hidden while it is open.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRectF>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/corewindows.h"
#include "core/structypes.h"
#include "platform/surface.h"
#include "printing/logic/nameindex_options.h"

class QAction;
class QMenu;
class dlgPrintInfo;

namespace printing {

// An image surface shown by a label: Refresh puts the drawing on screen.
class LabelSurface : public platform::ImageSurface {
 public:
  LabelSurface(QLabel* label, int widthPx, int heightPx);
  void Refresh() override;

 private:
  QLabel* label_;
};

// The map units a thumbnail or the full-size view shows.
struct ViewScale {
  double left = 0, top = 0, width = 1, height = 1;
  int widthPx = 1, heightPx = 1;
  double X(int px) const { return left + px * width / widthPx; }
  double Y(int py) const { return top + py * height / heightPx; }
};

}  // namespace printing

class QElapsedTimer;

class frmPrevue : public QMainWindow {
  Q_OBJECT
 public:
  explicit frmPrevue(QWidget* parent = nullptr);
  ~frmPrevue() override;

  // The load: places and shows the window, hides the caller, chooses the
  // requested map and builds it.
  void Form_Load();
  void Form_Activate();
  void Form_Unload();

  // --- the map choice ---
  void SelectMapType(std::string type, std::string id);
  // The name index of a cemetery, section or block (the default id's record
  // for "CEM"; the others ask): its scope and inset, then the index.
  void ChooseIndexTarget(const std::string& type, const std::string& defaultId);
  // --- the name index ---
  // Lays the index out from the options in fraNameIdx and builds it: mode
  // "BIG" at its own size, any other fitted to one page.
  void PreviewIndex(const std::string& mode);
  // Whether the name index is the previewed record.
  bool IndexPreviewed() const;
  // --- the page grid and the thumbnails ---
  void BuildPreview();
  // Draws the page at (originX, originY), pageW x pageH map units, over the
  // whole target in tiles: each tile drawn by DrawMap into picPrtCpy and
  // painted at its place.
  void RenderPreviewPage(platform::Surface& target, double originX, double originY, double pageW, double pageH);
  void PrintSelectedPages();
  // --- clicks, distances, the full-size view ---
  void ShowDistances(double x, double y);
  void ShowActualSizeView(int32_t page, double x, double y);
  void PageMouseUp(int32_t page, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, double x, double y);
  void BigMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, double x, double y);
  bool PageSelected(int32_t page) const;
  // Pages of the last build, their thumbnails' map units.
  const printing::ViewScale& PageView(int32_t page) const { return views_.at(size_t(page)); }
  const printing::ViewScale& BigView() const { return bigView_; }

  // Events of the controls.
  void opt_Click();  // the detail options, chkDimen, chkShowHiLite
  void cmdBestFit_Click();
  void cmdOnePagePrevu_Click();
  void cmdFullSizePrevu_Click();
  void cmdPSetup_Click();
  void cmdPrint_Click();
  void cmdHeader_Click();
  void Command1_Click();
  void mnuAdvOptions_Click();
  void optPosition_Click(int index);
  void chkNamTyp_Click();
  void txtCemWidth_Change();
  void txtCemHeight_Change();

  // Controls.
  QMenu* mnuMapType;
  QAction *mmuCemMap, *mnuSectionMap, *mnuBlockMap, *mnuLotMap, *mnuBigMap;
  QMenu* mnuNamIdxType;
  QAction *mnuIdxTypeCeM, *mnuIdxTypeSec, *mnuIdxTypeBlk;
  QMenu* mnuOptions;
  QAction* mnuAdvOptions;
  QMenu* mnuHelp;
  QAction *mnuFormHelp, *mnuProgHelp, *mnuExit;
  QWidget* canvas;
  QGroupBox* fraCemOpt;
  QCheckBox *chkShowHiLite, *chkDimen;
  QGroupBox* frmLowlEVEL;
  QRadioButton *optSections, *optBlocks, *optLots, *optGraves, *optNames;
  QPushButton* cmdHeader;
  QLabel *lblPicWidth, *lblPicHeight;
  QLineEdit *txtCemWidth, *txtCemHeight;
  QPushButton *cmdBestFit, *cmdOnePagePrevu, *cmdFullSizePrevu, *cmdPSetup, *cmdPrint, *Command1;
  QGroupBox* fraNameIdx;
  QRadioButton *optFmt0, *optFmt1;
  QLabel* lblIdxBlanks;
  QLineEdit* txtIdxBlanks;
  QGroupBox* fraIdxPos;
  std::array<QRadioButton*, 10> optPosition{};  // UL, UM, UR, ML, MM, MR, LL, LM, LR, No cemetery
  QLabel *lblIdxWid, *lblIdxHgt;
  QLineEdit *txtIdxWid, *txtIdxHgt;
  QGroupBox* fraNamTyp;
  std::array<QCheckBox*, 4> chkNamTyp{};  // Burials, Owners, Reserved, Contacts
  QGroupBox* fraPrevue;
  QLabel *picOuterInfo, *picSidePic;
  std::vector<QLabel*> picPvw;    // 0 is the hidden template
  std::vector<QLabel*> lblPageNo;
  QGroupBox* fraDistance;
  QLabel *lblOrigin, *lblMousePos;
  QGroupBox* fraBig;
  QLabel* picBig;
  platform::ImageSurface picPrtCpy;

  // Window values.
  int PrintOrientation = 1;
  int StripSize = 0;
  int LabelGap = 0;
  int SizeSyncOn = 0;
  double DistOriginX = 0, DistOriginY = 0;
  int32_t PagesPrinted = 0;
  double PrintPageWidth = 11520, PrintPageHeight = 15120;  // the printable page in twips
  // Runs after each page a build or print drew (tests cancel from here).
  std::function<void(int32_t page)> PageDrawn;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The index options between fraNameIdx and their one copy.
  void ReadIndexControls();
  void WriteIndexControls();
  void SetPageSelected(int32_t page, bool on);
  void EnsurePage(size_t n);
  void DrawStrips();
  QWidget* Caller() const;
  void Progress(const std::string& text);
  void EndProgress();
  // Whether a build shows its progress box before its next page.
  static bool LongBuild(const QElapsedTimer& build);
  void SetBusy(bool busy);

  bool activated_ = false;
  bool busy_ = false;  // a build or a print runs: no second one starts
  bool unloaded_ = false;
  std::vector<printing::ViewScale> views_;
  std::vector<QRectF> thumbs_;  // each page's thumbnail in twips within fraPrevue
  printing::ViewScale bigView_;
  std::unique_ptr<platform::ImageSurface> progressArea_;
  QLabel* progressLabel_ = nullptr;
  dlgPrintInfo* progress_ = nullptr;
  // The header and index records as the structure had them before the
  // preview rewrote them; put back at the unload.
  struct SavedRecord {
    int32_t row = 0;
    core::StrucRcd rcd;
  };
  std::vector<SavedRecord> saved_;
  std::string caller_;
  // The index options as the widget-free logic reads and marks them.
  printing::IndexOptionControls indexOptions_;
};

// The header dialog: the header text and the height of the band above a
// section, block or lot map.
class frmPrevuHdr : public QDialog {
  Q_OBJECT
 public:
  explicit frmPrevuHdr(QWidget* parent = nullptr);
  void Form_Load();
  void CMDok_Click();
  QLabel *lblHdr, *lblSize, *lblCrrtHt;
  QLineEdit *txtHeader, *txtSize;
  QPushButton *CMDok, *cmdCancel;

 private:
  int32_t memberHeight_ = 0;
};

namespace printing {

// Opens the map preview on the request of core::ShowPrintPreview (the one
// window, made when none is open). The program's way in: the printing part
// of core::CoreWindows calls it.
void ShowMapPreview();
// The open preview, or nullptr.
frmPrevue* MapPreviewWindow();
// Closes the preview as its Exit does (the main window's New command).
void UnloadMapPreview();

}  // namespace printing

// The printing part of core::CoreWindows (mainwindow/coreui.h): the map preview.
std::unique_ptr<core::CoreWindows> NewPrintingHooks();
