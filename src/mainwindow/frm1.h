#pragma once
// The main window. It is also the start-up object: its load event runs the
// start-up, its query-unload and unload events the shut-down, and its busy
// timer keeps the second-copy stamp fresh. Windows of other subsystems reach
// it through windowkit::Navigator() (windowkit/navigation.h), never
// through this header.
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/layout.h"
#include "mainwindow/logic/frm1_commands.h"
#include "render/request.h"
#include "windowkit/logic/handback.h"
#include "windowkit/navigation.h"

class dlgPrintInfo;
class QAction;
class QMenu;
class QPushButton;
class QRubberBand;
namespace platform {
class FlexGrid;
}
namespace mainwindow {
class MainReportWindow;
}

// How a close was asked for: the window's menu, code, the system ending
// the session, or the task manager.
enum UnloadMode { vbFormControlMenu = 0, vbFormCode = 1, vbAppWindows = 2, vbAppTaskManager = 3 };

class frm1 : public QMainWindow, public windowkit::Navigation {
  Q_OBJECT
 public:
  explicit frm1(QWidget* parent = nullptr);
  ~frm1() override;

  // --- windowkit::Navigation ---
  QWidget* MainWidget() override { return this; }
  void ShowMain() override { show(); }
  void HideMain() override { hide(); }
  void RefreshMain() override { RefreshMainWindow(); }
  void Save() override { mnuDataBaseSave_Click(); }
  std::string Open(windowkit::Destination where, QWidget* parent) override;
  using windowkit::Navigation::Open;
  QWidget* ShowPicturePeek(QWidget* parent, const std::string& file) override;
  void HandBackKey(const std::string& key) override { ReadHandBackKey(key); }

  // The start-up road; ends the program (platform::ProgramEnd) where it must stop.
  void Form_Load(const std::vector<std::string>& args);
  void Form_QueryUnload(int& cancel, int unloadMode);
  void Form_Unload();
  void tmrBusy_Timer();
  // The Exit command: closes without the question.
  void mnuExit_Click();

  // The print progress box, loaded on demand and unloaded at shut-down.
  dlgPrintInfo* PrintInfoBox(bool create);
  void UnloadPrintInfoBox();

  // Controls.
  QWidget* canvas;  // client area; controls are placed on it in twips
  QTimer* tmrBusy;
  QFrame* linTop;
  QFrame* linBottom;
  QFrame* linLeft;
  QFrame* linRight;
  QLabel* imgBgrnd;
  QPixmap imgBgCopy;      // the built-in background picture
  QLabel* lblFontCheck;   // hidden font probe
  std::array<QLabel*, 3> picCmtry{};  // 0 is never shown; 1 and 2 are the map panes
  // The select table (showing core's ReportGrid) and its caption; hidden
  // until the layout places them.
  platform::FlexGrid* msfReport;
  QLabel* lblreport;
  // The map panes' captions, the select table's buttons "V", "+" and "-",
  // and the splitter; placed by the layout (mainwindow/layout.h).
  QLabel* lblSection = nullptr;
  QLabel* lblCemetery = nullptr;
  QPushButton* cmdViewCycle = nullptr;
  QPushButton* cmdPlusFont = nullptr;
  QPushButton* cmdMinusFont = nullptr;
  QWidget* picHorizSep = nullptr;
  // The controls the layout places, for mainwindow::ArrangeMainWindow.
  mainwindow::MainControls LayoutControls() const;

  // --- the database on screen ---
  // Hides the select table and the map panes with their captions.
  void HideMainMaps();
  // Lays out the select table and the map panes and draws the panes
  // (mainwindow::ArrangeMainWindow).
  void RefreshMainWindow();
  // The picture stretched over the window, or the built-in one when the
  // file cannot be read: true when the file was shown.
  bool LoadBackground(const std::string& path);
  // Opens the window a closing modal window names ("F5", "F6", "F8"):
  // each window that exists registers its opener here.
  windowkit::HandBackDispatcher HandBack;

  // Inner size of the window in twips.
  double ScaleWidth() const;
  double ScaleHeight() const;
  void PlaceBorderLines();

  // --- developer mode ---
  // On (-1) shows "Develo&per", "&Import Pictures" and the "SpclPopup" bar
  // entry and switches the picture retake flags on; 0 hides them and
  // switches the flags off. The command line's "/OPT D" asks for it.
  void SetDevMode(int on);

  // The windows other commands open. Each is the one place that opens its
  // window; those whose window hands a key back return it ("F5", "F6",
  // "F8" or "").
  void ShowLotWindow();              // frmOwner on the current lot
  std::string ShowPanWindow();       // frmPan, modal; PanReturnKey
  std::string ShowMarkerWindow();    // frmAddMarker, modal; MarkerWdwReturnKey
  std::string ShowPicMover();        // frmPicMover, modal; PicMoverReturnKey
  void ShowReportPrintWindow();      // frmPrtReport
  void ShowStatsWindow();            // frmStats, not modal
  void ShowAdvancedOptions();        // frmOptAdv, modal
  void ShowCemeteryInfo();           // frmCemConfig, modal
  void ShowAboutWindow();            // frmAbout, modal
  void ShowSystemInfoWindow();       // frmAboutPWard, modal
  void ShowNotesWindow();            // dlgVistaNotes
  void ShowWebBuilder();             // frmBldCemHtMs (after the select-all)
  void ShowFtpWindow();              // frmFTP, modal
  void ShowDeveloperOptions();       // frmOptions

  // --- menu "&Database" ---
  void mnuDataBaseOpen_Click();
  void mnuDataBaseSave_Click();
  void mnuDataBaseOpenNew_Click();
  void mnuSaveSorted_Click();
  void mnuTablePrint_Click();
  void mnuWallChart_Click();
  void mnuPrtLabels_Click();
  void mnuStats_Click();
  void mnuDataBaseBackUp_Click();
  void mnuDataBaseRestore_Click();
  void mnuUnZipBkup_Click();
  void mnuExportText_Click();
  void mnuExportCsv_Click();
  void mnuBuildWebPages_Click();
  void mnuAutoSave_Click();
  void mnuAdvancedOptions_Click();
  void mnuMarkers_Click();
  void mnuPictures_Click();
  void mnuMapEdit_Click();
  // --- menu "&Edit" ---
  void mnuFindIt_Click();
  void mnuQuickFind_Click();
  void mnuFindNext_Click();
  void mnuSelectAll_Click();
  void mnuSortIt_Click();
  void mnuLot_Click();
  // --- menu "&View" ---
  void mnuReportForm_Click();
  void mnuLotForm_Click();
  void mnuShowPan_Click();  // only starts tmrPanCall
  void mnuShowNone_Click();
  void mnuChangePic_Click();
  // --- menu "Develo&per" ---
  void mnuDoUndo_Click();
  void mnuVolumeTest_Click();    // "Repopulate "
  void mnuMergeDbases_Click();   // "Merge Databases"
  void mnuImportGrid_Click();    // "Import Grid"
  void mnuLotTypes_Click();      // "Lot Types...": the lot types, then the current lot's graves anew
  // "Convert Picture File Lvl31": asks whether it is a trial, converts (or
  // only reports) and shows the closing message.
  void mnuConvertPicFile_Click();
  void mnuLogClearTable_Click();
  void mnuClearLog_Click();
  void mnuExamineLog_Click();
  // --- menu "&Help" ---
  void mnuVistaHelp_Click();
  void mnuUsingHelp_Click();
  void mnuFormOverview_Click();
  void mnuProgramOverview_Click();
  void mnuTechnicalSupport_Click();
  void mnuChgConfig_Click();
  void mnuAbout_Click();
  void mnuAboutSystem_Click();
  // --- the special menu ---
  void menuFTP_Click();
  void mnuLoadUpdateFile_Click();
  void mnuAllowMapEdit_Click();
  void mnuBackupOldStyle_Click();
  void mnuRestoreOldStyle_Click();
  // Restore and unzip: the windows showing the open database close first;
  // a restored database is loaded again.
  bool CloseDatabaseWindows();  // false while a web build will not let them go
  void RestoreDatabase(bool newStyle);
  void mnuSetRetake_Click();
  // The select table's own commands (finddialogs/reportclicks.h): its row
  // clicks, the pop-up "Report Properties", "V", "+", "-" and Find Next
  // reach the window through this.
  std::unique_ptr<mainwindow::MainReportWindow> SelectTableCommands;
  // --- pop-up "PicPopup" ---
  void mnuGoToLot_Click();
  void mnuNeverMind_Click();
  void mnuSectionShowOpt_Click();
  void mnuMaxSize_Click();
  void mnuMinSize_Click();
  void mnuDefaultSize_Click();

  // --- mouse releases (the controls emit no clicks of their own) ---
  // pos: pixels of the pane.
  void picCmtry_MouseUp(int index, mainwindow::MouseButton button, mainwindow::HeldKeys keys, QPoint pos);
  // The two steps of a pane click before its redraw: the lot under the
  // point (pixels of pane 1 or 2) becomes current (0 when none is hit), and
  // the select table shows the current lot's first shown row (0 when it has
  // none or holds another table).
  int32_t MakeLotAtPointCurrent(int index, QPoint pos);
  int32_t ShowCurrentLotRow();
  void imgBgrnd_MouseUp(mainwindow::MouseButton button, mainwindow::HeldKeys keys);
  // The pan window opens from here only, once the command that asked for it
  // has returned.
  void tmrPancall_Timer();
  // A modal window's key: "F5" the lot window, "F8" the pan window (through
  // the timer), anything else a new layout.
  void ReadHandBackKey(const std::string& key);

  // --- the splitter ---
  void picHorizSep_MouseDown();
  // The drag's end over `target` at y pixels of the inner area: the select
  // table (or any part of it), a pane or the background take the drop.
  void EndSplitterDrag(QWidget* target, int y);
  // y in twips of the inner area; nothing but the splitter is taken.
  void DropSplitter(QWidget* source, double x, double y);

  // Shows a pop-up menu at the mouse; tests put their own in to see which.
  std::function<void(QMenu& menu)> ShowPopupMenu;

  // Menus: bar entries, their items, and the three pop-ups (hidden bar entries).
  QMenu* mnuDatabase = nullptr;
  QAction *mnuDataBaseOpen, *mnuDataBaseSave, *mnuDataBaseOpenNew, *mnuSaveSorted, *mnuTablePrint, *mnuWallChart,
      *mnuPrtLabels, *mnuStats, *mnuDataBaseBackUp, *mnuDataBaseRestore, *mnuUnZipBkup;
  QMenu* mnuExportDB = nullptr;
  QAction *mnuExportText, *mnuExportCsv, *mnuBuildWebPages, *mnuAutoSave, *mnuAdvancedOptions, *mnuMarkers,
      *mnuPictures, *mnuMapEdit;
  QMenu* mnuEdit = nullptr;
  QAction *mnuFindIt, *mnuQuickFind, *mnuFindNext, *mnuSelectAll, *mnuSortIt, *mnuLot;
  QMenu* mnuView = nullptr;
  QAction *mnuReportForm, *mnuLotForm, *mnuShowPanNN, *mnuShowNone, *mnuChangePic;
  QMenu* mnuDeveloper = nullptr;
  QAction* mnuDoUndo;
  QMenu* mnuTable = nullptr;
  QMenu* mnuLog = nullptr;
  QMenu* mnuHelp = nullptr;
  QAction *mnuVistaHelp, *mnuUsingHelp, *mnuFormOverview, *mnuProgramOverview, *mnuTechnicalSupport, *mnuChgConfig,
      *mnuAbout, *mnuAboutSystem;
  QAction* mnueXIT;
  QMenu* mnuRptProps = nullptr;
  QMenu* mnuPicPopup = nullptr;
  QAction *mnuGoToLot, *mnuShowPan, *mnuNeverMind, *mnuSectionShowOpt, *mnuMaxSize, *mnuMinSize, *mnuDefaultSize;
  QMenu* mnuSpclPopup = nullptr;
  QAction *menuFTP, *mnuLoadUpdateFile, *mnuAllowMapEdit, *mnuBackupOldStyle, *mnuRestoreOldStyle, *mnuSetRetake;
  // One-shot, 200 ms: opens the pan window.
  QTimer* tmrPanCall = nullptr;
  // The splitter's outline while it is dragged.
  QRubberBand* splitterBand = nullptr;
  // What the last pane click hit.
  render::HitResult PaneHit;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateMenus();
  dlgPrintInfo* printInfo_ = nullptr;
  bool unloaded_ = false;
};

// The one main window of the program.
frm1* MainWindow();
