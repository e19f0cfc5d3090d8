/*
 * This is the main window. It builds a canvas holding a background picture, three pane boxes, the
 * select table grid and four border lines, plus the menu bar. It routes menu commands, hand-back
 * keys and mouse releases to the subsystems. After construction, Form_Load must run: it reads the
 * startup values, asks until a database path is set, and loads that database. Layout goes through
 * RefreshMainWindow, which places the border lines again after arranging so they stay on top. A
 * single static pointer makes the window reachable through MainWindow(). The panes, background and
 * separator emit no clicks, so their mouse events are read in eventFilter.
 */
#include "frm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>
#include <cmath>

#include "core/database.h"
#include "core/database_state.h"
#include "core/export.h"
#include "core/filehelpers.h"
#include "core/find_state.h"
#include "core/options_state.h"
#include "core/printer.h"
#include "core/searchset.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup.h"
#include "core/startup_state.h"
#include "core/struccells.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "core/undolog.h"
#include "finddialogs/frmerrcheck.h"
#include "finddialogs/frmfinder.h"
#include "finddialogs/frmnamefind.h"
#include "finddialogs/frmsrchcmts.h"
#include "finddialogs/reportclicks.h"
#include "lots/frmOwner.h"
#include "mainwindow/coreui.h"
#include "mainwindow/dlgvistanotes.h"
#include "mainwindow/frmabout.h"
#include "mainwindow/frmoptions.h"
#include "mainwindow/frmsort.h"
#include "mainwindow/frmstats.h"
#include "mainwindow/layout.h"
#include "mainwindow/logic/dbcommands.h"
#include "mainwindow/logic/devtools.h"
#include "mainwindow/reportmenu.h"
#include "mapeditor/frmMapEdit.h"
#include "panwindow/frmpan.h"
#include "pictures/frmAddMarker.h"
#include "pictures/frmPicMover.h"
#include "pictures/frmPicShow.h"
#include "pictures/logic/marker_tools.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/flexgrid.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/program.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/text.h"
#include "printing/dlgprintinfo.h"
#include "printing/frmlabels.h"
#include "printing/frmprevue.h"
#include "printing/frmprtreport.h"
#include "printing/lotprint.h"
#include "render/hittest.h"
#include "settings/backup_commands.h"
#include "settings/frmcemconfig.h"
#include "settings/frmoptadv.h"
#include "settings/frmselltype.h"
#include "settings/logic/csvimport_commands.h"
#include "web/frmftp.h"
#include "web/web_commands.h"
#include "windowkit/notices.h"
#include "windowkit/picturebox.h"
#include "windowkit/typeahead.h"

using mainwindow::BackgroundAction;
using mainwindow::HeldKeys;
using mainwindow::MouseButton;
using mainwindow::PaneClickAction;

namespace {
// The pointer is set by the constructor and cleared by the destructor only while it still names
// that window, so MainWindow() returns nullptr before construction and after destruction.
frm1*& Instance() {
  static frm1* w = nullptr;
  return w;
}

// The built-in background picture: a quiet green field, darker at the foot.
QPixmap BuiltInBackground() {
  // A 640 by 480 pixmap with a vertical gradient. imgBgrnd scales it to the canvas. It is shown at
  // Form_Load and again whenever LoadBackground cannot load a file.
  QPixmap pm(640, 480);
  QPainter p(&pm);
  QLinearGradient g(0, 0, 0, 480);
  g.setColorAt(0, QColor(214, 236, 214));
  g.setColorAt(1, QColor(120, 170, 128));
  p.fillRect(pm.rect(), g);
  return pm;
}

QFrame* BorderLine(QWidget* parent, const char* name) {
  // The line is black, has no frame, and stays hidden until PlaceBorderLines gives it its place
  // and shows it.
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setFrameShape(QFrame::NoFrame);
  platform::SetBackColor(f, 0x000000);
  f->hide();
  return f;
}

MouseButton ButtonOf(Qt::MouseButton b) {
  if (b == Qt::LeftButton) return MouseButton::Left;
  if (b == Qt::RightButton) return MouseButton::Right;
  // Every button other than left and right, including extra side buttons, counts as Middle.
  return MouseButton::Middle;
}

HeldKeys KeysOf(Qt::KeyboardModifiers m) {
  // The flags fill HeldKeys in the order shift, control, alt.
  return HeldKeys{m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier)};
}

// An item whose command needs nothing of the main window.
template <class Command>
QAction* PlainItem(QMenu* menu, const char* name, const char* caption, Command command) {
  QAction* a = platform::AddMenuItem(menu, name, caption);
  // The command is copied into the slot and called with no arguments. The action itself is the
  // connection's context, so the connection goes away with the action.
  QObject::connect(a, &QAction::triggered, a, [command] { command(); });
  return a;
}

QMenu* SubMenu(QMenu* parent, const char* name, const char* caption) {
  QMenu* m = parent->addMenu(platform::FromCp1252(caption));
  m->setObjectName(name);
  // The submenu and its menu action carry the same name, so a lookup by name finds either one.
  m->menuAction()->setObjectName(name);
  return m;
}

QMenu* BarMenu(QMenuBar* bar, const char* name, const char* caption) {
  QMenu* m = bar->addMenu(platform::FromCp1252(caption));
  // Unlike SubMenu, only the menu is named, not its bar action.
  m->setObjectName(name);
  return m;
}

// A missing widget counts as 0 twips tall.
double TwipsOfHeight(const QWidget* w) { return w ? platform::PxToTwipsY(w->height()) : 0; }
}  // namespace

frm1* MainWindow() { return Instance(); }

frm1::frm1(QWidget* parent) : QMainWindow(parent) {
  // The window is registered first, so anything that reaches MainWindow() during the rest of
  // construction finds it.
  Instance() = this;
  windowkit::SetNavigator(this);
  // A command's key is told from its menu click: keys typed behind Ctrl+F
  // go into the find window.
  windowkit::WatchCommandKeys();
  // The core reaches these windows through this implementation only.
  core::SetWindows(NewQtCoreWindows());
  // Printing reaches the lot window through what is put in here: the map
  // preview shows it again when it closes, a lot print holds it still and
  // shows its lot again afterwards.
  printing::SetPreviewCaller("OWN", [] { return static_cast<QWidget*>(lots::LotWindow()); });
  // The first callback returns the lot window, or null. The second reloads the highlighted record
  // into the lot window only if one is open.
  printing::SetLotWindowAccess({[] { return static_cast<QWidget*>(lots::LotWindow()); }, [] {
                                  if (frmOwner* w = lots::LotWindow()) w->LoadLot(w->LotHiliteRecord, 0);
                                }});
  setObjectName("frm1");
  setWindowTitle("PLOT WARD ");
  canvas = new QWidget(this);
  canvas->setObjectName("canvas");
  setCentralWidget(canvas);

  imgBgrnd = new windowkit::PictureBox(canvas);
  imgBgrnd->setObjectName("imgBgrnd");
  imgBgrnd->setScaledContents(true);
  // The built-in picture is kept so LoadBackground can fall back to it.
  imgBgCopy = BuiltInBackground();

  tmrBusy = new QTimer(this);
  tmrBusy->setObjectName("tmrBusy");
  // Every 2000 ms the busy file is written again. Form_Load starts the timer and Form_Unload stops
  // it.
  tmrBusy->setInterval(2000);
  connect(tmrBusy, &QTimer::timeout, this, [this] { tmrBusy_Timer(); });

  linTop = BorderLine(canvas, "linTop");
  linBottom = BorderLine(canvas, "linBottom");
  linLeft = BorderLine(canvas, "linLeft");
  linRight = BorderLine(canvas, "linRight");

  lblFontCheck = new QLabel(canvas);
  lblFontCheck->setObjectName("lblFontCheck");
  lblFontCheck->hide();

  // This hand-back target brings the main window forward and lays it out again.
  HandBack.Register(windowkit::HandBackTarget::SelectTable, [this] {
    activateWindow();
    RefreshMainWindow();
  });

  // All three panes are created hidden with white backgrounds. Only panes 1 and 2 get the event
  // filter below, so releases on pane 0 are not read here.
  for (int i = 0; i < 3; ++i) {
    picCmtry[i] = new windowkit::PictureBox(canvas);
    picCmtry[i]->setObjectName(QString("picCmtry(%1)").arg(i));
    picCmtry[i]->hide();
    platform::SetBackColor(picCmtry[i], 0xFFFFFF);
  }

  msfReport = new platform::FlexGrid(canvas);
  msfReport->setObjectName("msfReport");
  // The select table takes the keys once it is clicked (or given them by a
  // command), not because the window was activated: the window opens
  // with nothing focused, whenever the window system activates it.
  msfReport->setFocusPolicy(Qt::ClickFocus);
  msfReport->hide();
  // The core's report grid draws into this FlexGrid. The destructor detaches it only if this grid
  // is still the attached one.
  core::AttachGridControl(core::SelectTable().ReportGrid, msfReport);
  lblreport = new QLabel("SELECT TABLE", canvas);
  lblreport->setObjectName("lblreport");
  lblreport->setAlignment(Qt::AlignCenter);
  QFont bold = lblreport->font();
  bold.setPointSize(12);
  bold.setBold(true);
  lblreport->setFont(bold);
  lblreport->setTextFormat(Qt::PlainText);  // its text comes from the data
  lblreport->hide();
  {
    // CreateLayoutControls builds the layout labels, buttons and separator into c. Their pointers
    // are copied into the members afterwards.
    mainwindow::MainControls c = LayoutControls();
    mainwindow::CreateLayoutControls(c);
    lblSection = c.lblSection;
    lblCemetery = c.lblCemetery;
    cmdViewCycle = c.cmdViewCycle;
    cmdPlusFont = c.cmdPlusFont;
    cmdMinusFont = c.cmdMinusFont;
    picHorizSep = c.picHorizSep;
  }

  tmrPanCall = new QTimer(this);
  tmrPanCall->setObjectName("tmrPanCall");
  tmrPanCall->setSingleShot(true);
  // The pan window opens 200 ms later from the event loop, not inside the menu or mouse handler
  // that asked for it. A second request within that time restarts the wait.
  tmrPanCall->setInterval(200);
  connect(tmrPanCall, &QTimer::timeout, this, [this] { tmrPancall_Timer(); });
  HandBack.Register(windowkit::HandBackTarget::LotWindow, [this] { mnuLotForm_Click(); });
  HandBack.Register(windowkit::HandBackTarget::PanWindow, [this] { mnuShowPan_Click(); });

  // This is a replaceable member. The default runs the menu at the cursor and returns once the
  // menu closes.
  ShowPopupMenu = [](QMenu& menu) { menu.exec(QCursor::pos()); };
  // The menus must exist before SelectTableCommands, which is given mnuRptProps.
  CreateMenus();
  // The select table's clicks, pop-up and buttons are its own commands; the
  // window lays out through RefreshMainWindow so the border lines stay on top.
  SelectTableCommands = std::make_unique<mainwindow::MainReportWindow>(
      [this] { return LayoutControls(); }, mnuRptProps, [this] { RefreshMainWindow(); });
  mainwindow::FillReportPropertiesMenu(mnuRptProps, *SelectTableCommands);
  mainwindow::AttachReportClicks(msfReport, *SelectTableCommands);
  // The button slots capture this reference, which stays valid as long as the window owns
  // SelectTableCommands.
  finddialogs::ReportWindow& report = *SelectTableCommands;
  connect(cmdViewCycle, &QPushButton::clicked, this, [&report] { finddialogs::cmdViewCycle_Click(report); });
  connect(cmdPlusFont, &QPushButton::clicked, this, [&report] { finddialogs::mnuReportFontBigger_Click(report); });
  connect(cmdMinusFont, &QPushButton::clicked, this, [&report] { finddialogs::mnuReportFontSmaller_Click(report); });
  // The controls emit no clicks: their mouse releases are read here.
  for (QObject* o : std::initializer_list<QObject*>{picCmtry[1], picCmtry[2], imgBgrnd, picHorizSep})
    o->installEventFilter(this);
}

void frm1::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("menuBar");

  mnuDatabase = BarMenu(bar, "mnuDatabase", "&Database");
  // The member items pass this window and a frm1 slot. Some also pass a shortcut.
  mnuDataBaseOpen = platform::AddMenuItem(this, mnuDatabase, "mnuDataBaseOpen", "&Open ", &frm1::mnuDataBaseOpen_Click, Qt::CTRL | Qt::Key_O);
  mnuDataBaseSave = platform::AddMenuItem(this, mnuDatabase, "mnuDataBaseSave", "&Save", &frm1::mnuDataBaseSave_Click, Qt::CTRL | Qt::Key_S);
  mnuDataBaseOpenNew =
      platform::AddMenuItem(this, mnuDatabase, "mnuDataBaseOpenNew", "&New", &frm1::mnuDataBaseOpenNew_Click, Qt::CTRL | Qt::Key_N);
  mnuSaveSorted = platform::AddMenuItem(this, mnuDatabase, "mnuSaveSorted", "Save in Sorted order", &frm1::mnuSaveSorted_Click);
  mnuDatabase->addSeparator();
  mnuTablePrint = platform::AddMenuItem(this, mnuDatabase, "mnuTablePrint", "&Print Select Table...", &frm1::mnuTablePrint_Click,
                       Qt::CTRL | Qt::Key_P);
  mnuWallChart = platform::AddMenuItem(this, mnuDatabase, "mnuWallChart", "Print &Map  ", &frm1::mnuWallChart_Click, Qt::CTRL | Qt::Key_M);
  mnuPrtLabels = platform::AddMenuItem(this, mnuDatabase, "mnuPrtLabels", "Print &Labels", &frm1::mnuPrtLabels_Click);
  mnuStats = platform::AddMenuItem(this, mnuDatabase, "mnuStats", "Sta&tistics", &frm1::mnuStats_Click);
  mnuDatabase->addSeparator();
  mnuDataBaseBackUp = platform::AddMenuItem(this, mnuDatabase, "mnuDataBaseBackUp", "&BackUp Database", &frm1::mnuDataBaseBackUp_Click);
  mnuDataBaseRestore =
      platform::AddMenuItem(this, mnuDatabase, "mnuDataBaseRestore", "&Restore Database", &frm1::mnuDataBaseRestore_Click);
  mnuUnZipBkup = platform::AddMenuItem(this, mnuDatabase, "mnuUnZipBkup", "Unzip backup zip file", &frm1::mnuUnZipBkup_Click);
  mnuExportDB = SubMenu(mnuDatabase, "mnuExportDB", "Export Database");
  mnuExportText = platform::AddMenuItem(this, mnuExportDB, "mnuExportText", "Text file format(.txt)", &frm1::mnuExportText_Click);
  mnuExportCsv = platform::AddMenuItem(this, mnuExportDB, "mnuExportCsv", "Xcel file format(.csv)", &frm1::mnuExportCsv_Click);
  mnuBuildWebPages = platform::AddMenuItem(this, mnuDatabase, "mnuBuildWebPages", "Publish to Web", &frm1::mnuBuildWebPages_Click);
  mnuDatabase->addSeparator();
  mnuAutoSave = platform::AddMenuItem(this, mnuDatabase, "mnuAutoSave", "Auto &Save &Limit", &frm1::mnuAutoSave_Click);
  mnuAdvancedOptions = platform::AddMenuItem(this, mnuDatabase, "mnuAdvancedOptions", "&Options", &frm1::mnuAdvancedOptions_Click);
  mnuMarkers = platform::AddMenuItem(this, mnuDatabase, "mnuMarkers", "Mar&kers", &frm1::mnuMarkers_Click, Qt::CTRL | Qt::Key_K);
  mnuPictures = platform::AddMenuItem(this, mnuDatabase, "mnuPictures", "&Import Pictures", &frm1::mnuPictures_Click, Qt::CTRL | Qt::Key_I);
  mnuMapEdit = platform::AddMenuItem(this, mnuDatabase, "mnuMapEdit", "Map &Edit", &frm1::mnuMapEdit_Click);
  // Both items stay hidden until SetDevMode shows Import Pictures and Allow Map Editing shows Map
  // Edit.
  mnuPictures->setVisible(false);
  mnuMapEdit->setVisible(false);

  mnuEdit = BarMenu(bar, "mnuEdit", "&Edit");
  mnuFindIt = platform::AddMenuItem(this, mnuEdit, "mnuFindIt", "&Find...", &frm1::mnuFindIt_Click, Qt::CTRL | Qt::Key_F);
  mnuQuickFind = platform::AddMenuItem(this, mnuEdit, "mnuQuickFind", "&Quick Name Find", &frm1::mnuQuickFind_Click, Qt::Key_F8);
  mnuFindNext = platform::AddMenuItem(this, mnuEdit, "mnuFindNext", "Find &Next", &frm1::mnuFindNext_Click, Qt::Key_F3);
  mnuEdit->addSeparator();
  mnuSelectAll = platform::AddMenuItem(this, mnuEdit, "mnuSelectAll", "Select &All", &frm1::mnuSelectAll_Click);
  mnuSortIt = platform::AddMenuItem(this, mnuEdit, "mnuSortIt", "&Sort...", &frm1::mnuSortIt_Click);
  mnuLot = platform::AddMenuItem(this, mnuEdit, "mnuLot", "&Find Lot", &frm1::mnuLot_Click, Qt::CTRL | Qt::Key_L);

  mnuView = BarMenu(bar, "mnuView", "&View");
  mnuReportForm = platform::AddMenuItem(this, mnuView, "mnuReportForm", "&Report Wdw", &frm1::mnuReportForm_Click, Qt::Key_F5);
  mnuLotForm = platform::AddMenuItem(this, mnuView, "mnuLotForm", "&Lot Wdw", &frm1::mnuLotForm_Click, Qt::Key_F6);
  mnuShowPanNN = platform::AddMenuItem(this, mnuView, "mnuShowPanNN", "Pan Widw", &frm1::mnuShowPan_Click, Qt::Key_F7);
  mnuView->addSeparator();
  mnuShowNone = platform::AddMenuItem(this, mnuView, "mnuShowNone", "Show background Picture Only", &frm1::mnuShowNone_Click,
                     Qt::CTRL | Qt::Key_F6);
  mnuChangePic = platform::AddMenuItem(this, mnuView, "mnuChangePic", "Update Background Picture", &frm1::mnuChangePic_Click);

  mnuDeveloper = BarMenu(bar, "mnuDeveloper", "Develo&per");
  mnuDoUndo = platform::AddMenuItem(this, mnuDeveloper, "mnuDoUndo", "&Undo", &frm1::mnuDoUndo_Click, Qt::CTRL | Qt::Key_Z);
  mnuDoUndo->setEnabled(false);
  mnuTable = SubMenu(mnuDeveloper, "mnuTable", "&Table Stuff");
  // These items call mainwindow functions directly, without going through the window.
  PlainItem(mnuTable, "mnuTableOpen", "&Open Existing Table", &mainwindow::OpenExistingTable);
  PlainItem(mnuTable, "mnuTableOpenNew", "Open &New Table", &mainwindow::OpenNewTable);
  PlainItem(mnuTable, "mnuTableSaveAs", "Save Table &As", &mainwindow::SaveTableAs);
  PlainItem(mnuTable, "mnuGridShowAllcols", "Show &Fixed Cols/Rows", &mainwindow::ShowFixedColsRows);
  PlainItem(mnuTable, "mnuGridDeleteCols", "Delete Col", &mainwindow::DeleteCol);
  PlainItem(mnuTable, "mnuInsertCols", "Insert  Col Before", &mainwindow::InsertColBefore);
  PlainItem(mnuTable, "mnuAddCols", "Insert Col After", &mainwindow::InsertColAfter);
  PlainItem(mnuTable, "mnuDeleteSel", "Delete all selected records", &mainwindow::DeleteAllSelected);
  PlainItem(mnuTable, "mnuClearGrvTable", "Clear Grv Own and Cmt tables", &mainwindow::ClearGrvTables);
  platform::AddMenuItem(this, mnuTable, "mnuLotTypes", "Lot Types...", &frm1::mnuLotTypes_Click);
  platform::AddMenuItem(this, mnuTable, "mnuVolumeTest", "Repopulate ", &frm1::mnuVolumeTest_Click);
  platform::AddMenuItem(this, mnuTable, "mnuMergeDbases", "Merge Databases", &frm1::mnuMergeDbases_Click);
  platform::AddMenuItem(this, mnuTable, "mnuImportGrid", "Import Grid", &frm1::mnuImportGrid_Click);
  platform::AddMenuItem(this, mnuDeveloper, "mnuDeveloperOptions", "Developer Options", &frm1::ShowDeveloperOptions);
  mnuLog = SubMenu(mnuDeveloper, "mnuLog", "&Log");
  platform::AddMenuItem(this, mnuLog, "mnuLogClearTable", "&Purge Log Table", &frm1::mnuLogClearTable_Click);
  platform::AddMenuItem(this, mnuLog, "mnuClearLog", "&Clear Log File", &frm1::mnuClearLog_Click);
  platform::AddMenuItem(this, mnuLog, "mnuExamineLog", "&Examine Log File", &frm1::mnuExamineLog_Click, Qt::CTRL | Qt::Key_E);
  PlainItem(mnuDeveloper, "mnuSaveMap", "Save Map to Plotward/temp/map.txt", [] { mainwindow::SaveMapCopy(); });
  platform::AddMenuItem(this, mnuDeveloper, "mnuConvertPicFile", "Convert Picture File Lvl31",
                        &frm1::mnuConvertPicFile_Click);
  PlainItem(mnuDeveloper, "mnuVfyPicFile", "Verify Picture File", [] { mainwindow::VerifyPictureFile(); });

  mnuHelp = BarMenu(bar, "mnuHelp", "&Help");
  mnuVistaHelp = platform::AddMenuItem(this, mnuHelp, "mnuVistaHelp", "Program Notes", &frm1::mnuVistaHelp_Click);
  mnuUsingHelp = platform::AddMenuItem(this, mnuHelp, "mnuUsingHelp", "&Using Help", &frm1::mnuUsingHelp_Click, Qt::CTRL | Qt::Key_H);
  mnuFormOverview = platform::AddMenuItem(this, mnuHelp, "mnuFormOverview", "&Form Overview", &frm1::mnuFormOverview_Click, Qt::Key_F1);
  mnuProgramOverview =
      platform::AddMenuItem(this, mnuHelp, "mnuProgramOverview", "&Program Overview", &frm1::mnuProgramOverview_Click, Qt::Key_F2);
  mnuTechnicalSupport = platform::AddMenuItem(this, mnuHelp, "mnuTechnicalSupport", "&Technical Support", &frm1::mnuTechnicalSupport_Click);
  mnuHelp->addSeparator();
  mnuChgConfig = platform::AddMenuItem(this, mnuHelp, "mnuChgConfig", "&About Cemname Cemetery", &frm1::mnuChgConfig_Click);
  mnuAbout = platform::AddMenuItem(this, mnuHelp, "mnuAbout", "&About PLOTWARD Program", &frm1::mnuAbout_Click);
  mnuAboutSystem = platform::AddMenuItem(this, mnuHelp, "mnuAboutSystem", "About Your &System", &frm1::mnuAboutSystem_Click);

  // Exit is an action placed straight on the bar rather than in a menu.
  mnueXIT = bar->addAction("E&xit");
  mnueXIT->setObjectName("mnueXIT");
  connect(mnueXIT, &QAction::triggered, this, [this] { mnuExit_Click(); });

  // The pop-ups are bar entries that never show there (the special menu
  // does in developer mode).
  mnuRptProps = BarMenu(bar, "mnuRptProps", "Report Properties");  // filled with the select table's commands

  mnuPicPopup = BarMenu(bar, "mnuPicPopup", "PicPopup");
  mnuGoToLot = platform::AddMenuItem(this, mnuPicPopup, "mnuGoToLot", "Go to &Lot Form", &frm1::mnuGoToLot_Click);
  mnuShowPan = platform::AddMenuItem(this, mnuPicPopup, "mnuShowPan", "Go to &Pan Form", &frm1::mnuShowPan_Click);
  mnuNeverMind = platform::AddMenuItem(this, mnuPicPopup, "mnuNeverMind", "&Never Mind", &frm1::mnuNeverMind_Click);
  mnuPicPopup->addSeparator();
  mnuSectionShowOpt = platform::AddMenuItem(this, mnuPicPopup, "mnuSectionShowOpt", "&Show By Section", &frm1::mnuSectionShowOpt_Click);
  mnuPicPopup->addSeparator();
  mnuMaxSize = platform::AddMenuItem(this, mnuPicPopup, "mnuMaxSize", "&Biggest Size", &frm1::mnuMaxSize_Click);
  mnuMinSize = platform::AddMenuItem(this, mnuPicPopup, "mnuMinSize", "&Smallest Size", &frm1::mnuMinSize_Click);
  mnuDefaultSize = platform::AddMenuItem(this, mnuPicPopup, "mnuDefaultSize", "&Default Size", &frm1::mnuDefaultSize_Click);

  mnuSpclPopup = BarMenu(bar, "mnuSpclPopup", "SpclPopup");
  menuFTP = platform::AddMenuItem(this, mnuSpclPopup, "menuFTP", "FTP", &frm1::menuFTP_Click);
  mnuLoadUpdateFile = platform::AddMenuItem(this, mnuSpclPopup, "mnuLoadUpdateFile", "Load Update File", &frm1::mnuLoadUpdateFile_Click);
  mnuAllowMapEdit = platform::AddMenuItem(this, mnuSpclPopup, "mnuAllowMapEdit", "Allow Map Editing", &frm1::mnuAllowMapEdit_Click);
  mnuBackupOldStyle =
      platform::AddMenuItem(this, mnuSpclPopup, "mnuBackupOldStyle", "Old style backup database", &frm1::mnuBackupOldStyle_Click);
  mnuRestoreOldStyle =
      platform::AddMenuItem(this, mnuSpclPopup, "mnuRestoreOldStyle", "Old style restore database", &frm1::mnuRestoreOldStyle_Click);
  mnuSetRetake = platform::AddMenuItem(this, mnuSpclPopup, "mnuSetRetake", "Allow Pic Retake Logic", &frm1::mnuSetRetake_Click);

  // Hiding the bar entries leaves the menus usable through ShowPopupMenu. SetDevMode shows the
  // developer and special entries again.
  mnuRptProps->menuAction()->setVisible(false);
  mnuPicPopup->menuAction()->setVisible(false);
  mnuSpclPopup->menuAction()->setVisible(false);
  mnuDeveloper->menuAction()->setVisible(false);
}

frm1::~frm1() {
  // The grid is detached only if it is still this window's grid, and the instance and navigator
  // are cleared only if this window is the registered one.
  if (core::GridControlOf(core::SelectTable().ReportGrid) == msfReport) core::DetachGridControl(core::SelectTable().ReportGrid);
  if (Instance() == this) {
    Instance() = nullptr;
    windowkit::SetNavigator(nullptr);
  }
}

// Both scale values are the canvas size in twips.
double frm1::ScaleWidth() const { return platform::PxToTwipsX(canvas->width()); }
double frm1::ScaleHeight() const { return platform::PxToTwipsY(canvas->height()); }

void frm1::Form_Load(const std::vector<std::string>& args) {
  core::StartUpState& g = core::StartUpValues();
  // Defaults are set first, so the command line can override them.
  core::InitStartupValues();
  core::ProcessCommandLine(args);  // ends the program on a second copy
  tmrBusy->start();
  // Developer mode is applied from g.DevMode after the command line has been read. Any nonzero
  // value becomes -1.
  SetDevMode(g.DevMode);

  // The whole work area of the screen, frame counted.
  platform::FillWorkArea(this);
  // The background is sized after FillWorkArea gives the canvas its size, and is lowered behind
  // every other control.
  imgBgrnd->setGeometry(0, 0, canvas->width(), canvas->height());
  imgBgrnd->setPixmap(imgBgCopy);
  imgBgrnd->lower();
  show();

  g.LabelTemplate = core::kDefaultLabelTemplate;
  platform::DoEvents();

  // With no database yet the dialog opens in the folder the program was
  // started in.
  const std::string startDir = platform::files::AbsolutePath(".");
  // A path already set before this point skips the dialog. An empty answer asks again, and
  // "$$CANCEL" ends the program.
  while (g.DataBasePath.empty()) {
    g.DataBasePath = core::GetOpenFileName("Select cemetery file", startDir);
    if (g.DataBasePath == "$$CANCEL") platform::EndProgram(0, "no database chosen");
  }
  platform::DoEvents();
  raise();
  activateWindow();

  // Both values are in twips. PlaceBorderLines reads the line width.
  g.LayoutMargin = 120;
  g.LayoutLineWidth = 60;
  PlaceBorderLines();

  // What an FTP receive cut short by the end of the last run left: before
  // the open, whose clean-up of every recorded aside would remove it too
  // but could only call it an unfinished write.
  web::RemoveUnfinishedFtpReceives();
  // The database is loaded only after a path is certain, and FormInitialize follows the load.
  core::LoadDataBase(g.DataBasePath);
  core::FormInitialize("Initializing.");

  // The quick name find comes last, once the database and select table commands exist.
  finddialogs::QuickNameFindAtStartUp(this, *SelectTableCommands);
}

void frm1::PlaceBorderLines() {
  const double w = core::StartUpValues().LayoutLineWidth;
  // Example: a width of 60 twips at 15 twips per pixel gives bw = max(1, lround(4)) = 4 px. If
  // half comes to 2 px, the top line spans y from 0 to 4.
  const int bw = std::max(1, int(std::lround(w / platform::TwipsPerPixelY())));
  const int W = canvas->width();
  const int H = canvas->height();
  const int half = platform::TwipsToPxY(w / 2);
  // each line is centred on its design position, w/2 inside the edge
  linTop->setGeometry(0, half - bw / 2, W, bw);
  linBottom->setGeometry(0, H - half - bw / 2, W, bw);
  // The side lines stop half a line width short of the bottom edge.
  linLeft->setGeometry(half - bw / 2, 0, bw, H - half);
  linRight->setGeometry(W - half - bw / 2, 0, bw, H - half);
  for (QFrame* f : {linTop, linBottom, linLeft, linRight}) f->show();
  // The lines are raised one after another above every other child of the canvas.
  platform::RaiseInTurn({linTop, linBottom, linLeft, linRight});
}

void frm1::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  // The background follows the canvas. The border lines and layout are redone only if they are
  // already showing, so resizes before Form_Load leave them alone.
  imgBgrnd->setGeometry(0, 0, canvas->width(), canvas->height());
  if (linTop->isVisible()) PlaceBorderLines();
  if (msfReport->isVisible()) RefreshMainWindow();
}

mainwindow::MainControls frm1::LayoutControls() const {
  mainwindow::MainControls c;
  c.form = canvas;
  c.msfReport = msfReport;
  c.lblreport = lblreport;
  c.lblSection = lblSection;
  c.lblCemetery = lblCemetery;
  c.cmdViewCycle = cmdViewCycle;
  c.cmdPlusFont = cmdPlusFont;
  c.cmdMinusFont = cmdMinusFont;
  c.picHorizSep = picHorizSep;
  c.picCmtry = picCmtry;
  // The border lines are listed in onTop only once they are shown.
  if (linTop->isVisible()) c.onTop = {linTop, linBottom, linLeft, linRight};
  return c;
}

void frm1::HideMainMaps() { mainwindow::HideMainMaps(LayoutControls()); }

void frm1::RefreshMainWindow() {
  mainwindow::ArrangeMainWindow(LayoutControls());
  // The border lines stay on top of everything placed inside them.
  if (linTop->isVisible()) PlaceBorderLines();
}

// If the file fails to load or gives an empty image, the built-in picture is shown and false is
// returned. Either way the background fills the canvas, is lowered and shown.
bool frm1::LoadBackground(const std::string& path) {
  QPixmap picture;
  const bool loaded = picture.load(platform::files::QtPath(path)) && !picture.isNull();
  imgBgrnd->setPixmap(loaded ? picture : imgBgCopy);
  imgBgrnd->setGeometry(0, 0, canvas->width(), canvas->height());
  imgBgrnd->lower();
  imgBgrnd->show();
  return loaded;
}

void frm1::tmrBusy_Timer() {
  // A failed stamp is not worth a message every two seconds; the lock on the
  // work folder still keeps a second copy out.
  core::WriteBusyFile();
}

void frm1::Form_QueryUnload(int& cancel, int unloadMode) {
  // Only a close from the window's control menu asks. Every other mode leaves cancel untouched.
  if (unloadMode != vbFormControlMenu) return;
  const auto answer = platform::MsgBox(
      platform::CrLines({"       !!! PROGRAM TERMINATION CHECK !!!", "",
                         "do you really want to terminate the program?"}),
      platform::MsgButtons::YesNo);
  // Any answer other than Yes cancels, with cancel set to -1.
  if (answer != platform::MsgResult::Yes) cancel = -1;
}

void frm1::Form_Unload() {
  // The guard makes a second call, such as from closeEvent after Exit, do nothing.
  if (unloaded_) return;
  unloaded_ = true;
  core::SaveIfChanged();
  UnloadPrintInfoBox();
  platform::CloseHelp();
  // The timer stops before the busy file is deleted, so no later timeout writes the file again.
  tmrBusy->stop();
  core::DeleteBusyFile();
  core::ReleaseWorkDirLock();
  platform::EndProgram(0, "program closed");
}

void frm1::mnuExit_Click() {
  int cancel = 0;
  // Called with vbFormCode, Form_QueryUnload asks nothing, so Exit unloads without confirmation.
  Form_QueryUnload(cancel, vbFormCode);
  if (!cancel) Form_Unload();
}

void frm1::closeEvent(QCloseEvent* e) {
  // After unload, any further close is accepted at once.
  if (unloaded_) {
    e->accept();
    return;
  }
  int cancel = 0;
  // A close from the window system (spontaneous) asks for confirmation. A close() from code does
  // not.
  Form_QueryUnload(cancel, e->spontaneous() ? vbFormControlMenu : vbFormCode);
  if (cancel) {
    e->ignore();
    return;
  }
  e->accept();
  Form_Unload();
}

dlgPrintInfo* frm1::PrintInfoBox(bool create) {
  // The box is created only when asked with create true; otherwise this returns null until then.
  // UnloadPrintInfoBox deletes it.
  if (!printInfo_ && create) printInfo_ = new dlgPrintInfo(this);
  return printInfo_;
}

void frm1::UnloadPrintInfoBox() {
  delete printInfo_;
  printInfo_ = nullptr;
}

// ---------------------------------------------------------------------------
// Developer mode and the windows not built yet

void frm1::SetDevMode(int on) {
  core::StartUpState& g = core::StartUpValues();
  // Any nonzero value stores -1. PicRetakeLogic is reset to follow the new mode.
  g.DevMode = on ? -1 : 0;
  g.PicRetakeLogic = g.DevMode;
  mnuDeveloper->menuAction()->setVisible(on != 0);
  mnuPictures->setVisible(on != 0);
  mnuSpclPopup->menuAction()->setVisible(on != 0);
}

void frm1::ShowLotWindow() { lots::OpenLotWindow(0); }
std::string frm1::ShowPanWindow() { return panwindow::ShowPanWindow(this); }
std::string frm1::ShowMarkerWindow() { return pictures::ShowMarkerWindow(this); }
std::string frm1::ShowPicMover() { return pictures::ShowPicMover(this); }
void frm1::ShowReportPrintWindow() { printing::OpenReportPrintWindow(); }
void frm1::ShowStatsWindow() { ::ShowStatistics(this); }
void frm1::ShowAdvancedOptions() { settings::ShowAdvancedOptions(this); }
void frm1::ShowCemeteryInfo() { settings::ShowCemeteryInfo(this); }
void frm1::ShowAboutWindow() { ::ShowAbout(this); }
void frm1::ShowSystemInfoWindow() { ::ShowAboutSystem(this); }
void frm1::ShowNotesWindow() { ::ShowProgramNotes(this); }
void frm1::ShowWebBuilder() { web::OpenWebBuilder(this); }
void frm1::ShowFtpWindow() { web::ShowFtpWindow(this); }
void frm1::ShowDeveloperOptions() { ::ShowDeveloperOptions(this); }

// Only the pan, marker and picture mover windows return a hand-back key; every other destination
// returns an empty string. Several destinations ignore parent.
std::string frm1::Open(windowkit::Destination where, QWidget* parent) {
  using windowkit::Destination;
  // A window asked for by another one opens over it, as that one's own.
  QWidget* over = parent ? parent : this;
  switch (where) {
    case Destination::LotWindow: ShowLotWindow(); break;
    case Destination::PanWindow: return panwindow::ShowPanWindow(over);
    case Destination::Markers: return pictures::ShowMarkerWindow(over);
    case Destination::PictureMover: return pictures::ShowPicMover(over);
    case Destination::ReportPrint: ShowReportPrintWindow(); break;
    case Destination::Labels: printing::OpenLabelsWindow(); break;
    case Destination::Statistics: ShowStatsWindow(); break;
    case Destination::AdvancedOptions: settings::ShowAdvancedOptions(over); break;
    case Destination::CemeteryInfo: settings::ShowCemeteryInfo(over); break;
    case Destination::WebBuilder: ShowWebBuilder(); break;
    case Destination::Ftp: ShowFtpWindow(); break;
    case Destination::Backup: mnuDataBaseBackUp_Click(); break;
    case Destination::Restore: mnuDataBaseRestore_Click(); break;
    case Destination::UnzipBackup: mnuUnZipBkup_Click(); break;
    case Destination::DeveloperOptions: ShowDeveloperOptions(); break;
    case Destination::About: ShowAboutWindow(); break;
    case Destination::SystemInfo: ShowSystemInfoWindow(); break;
    case Destination::Notes: ShowNotesWindow(); break;
    case Destination::Finder: finddialogs::ShowFinder(over); break;
    case Destination::NameFind: finddialogs::ShowNameFind(over); break;
    case Destination::CommentSearch: finddialogs::ShowCommentSearch(over); break;
    case Destination::ErrorCheck: finddialogs::ShowErrorCheckOptions(over); break;
    case Destination::LotPrint: printing::PrintLotCommand(over); break;
    case Destination::BlankLotForm: printing::PrintBlankFormCommand(over); break;
    case Destination::MultipleLotPrint: printing::PrintMultipleLotsCommand(over); break;
  }
  return std::string();
}

QWidget* frm1::ShowPicturePeek(QWidget* parent, const std::string& file) {
  // Without a parent the peek window opens over the main window.
  return pictures::ShowPeekWindow(parent ? parent : this, file, "LEFT");
}

// ---------------------------------------------------------------------------
// Menu "&Database"

void frm1::mnuDataBaseOpen_Click() {
  // The web build window's folders and settings name the open database.
  if (!web::CloseWebBuilder()) return;
  // The open goes ahead only if the web builder window agreed to close.
  core::OpenCemeteryFile();
}

void frm1::mnuDataBaseSave_Click() {
  core::TablesState& tables = core::Tables();
  int& notice = core::DatabaseFile().ShowSaveNotice;
  // Every explicit save writes the grave table and packs the file, and says so.
  if (tables.GrvGrid) core::MarkTableChanged(*tables.GrvGrid);
  notice = -1;
  // The Reset guard puts the notice flag back to 0 when the method returns or throws, so only this
  // save shows the notice.
  struct Reset {
    int& n;
    ~Reset() { n = 0; }
  } reset{notice};
  core::SaveIfChanged();
}

void frm1::mnuDataBaseOpenNew_Click() {
  // The windows showing the old database close before its tables go.
  if (!web::CloseWebBuilder()) return;
  printing::UnloadMapPreview();
  lots::CloseLotWindow();
  mainwindow::NewDatabase();
}
void frm1::mnuSaveSorted_Click() { mainwindow::SaveSorted(); }

void frm1::mnuTablePrint_Click() {
  // The window is laid out first when the select table is hidden.
  if (msfReport->isHidden()) RefreshMainWindow();
  if (core::Options().SiteKind == "CAMPGROUND") platform::MsgBox("Do not forget to select only owners for campground.");
  ShowReportPrintWindow();
}

void frm1::mnuWallChart_Click() { core::ShowPrintPreview("CEM", "1", "SEL"); }

void frm1::mnuPrtLabels_Click() {
  if (msfReport->isHidden()) RefreshMainWindow();
  printing::OpenLabelsWindow();  // the tickets for "FARDALE"
}

void frm1::mnuStats_Click() { ShowStatsWindow(); }
// true chooses the new-style backup; the special menu's old-style item passes false.
void frm1::mnuDataBaseBackUp_Click() { settings::BackupCommand(this, true); }
void frm1::mnuDataBaseRestore_Click() { RestoreDatabase(true); }
void frm1::mnuUnZipBkup_Click() {
  // An unzip writes a backup folder and leaves the open database as it is:
  // the windows showing it stay.
  settings::UnzipCommand(this);
}

bool frm1::CloseDatabaseWindows() {
  // The windows showing the open database close before a restore may
  // replace it, as before "&New".
  if (!web::CloseWebBuilder()) return false;
  printing::UnloadMapPreview();
  lots::CloseLotWindow();
  return true;
}

void frm1::RestoreDatabase(bool newStyle) {
  // The windows showing the open database close only once a restore is
  // chosen, confirmed and found usable: a refused or cancelled attempt
  // closes nothing.
  // Whatever they saved as they closed is saved before the restore keeps
  // the file.
  if (!settings::RestoreCommand(this, newStyle, [this] {
        // RestoreCommand runs this callback before restoring. A false result stops the restore.
        if (!CloseDatabaseWindows()) return false;
        core::SaveIfChanged();
        return true;
      }))
    return;
  // After a restore the database at the same path is loaded and initialized again, then laid out.
  core::LoadDataBase(core::StartUpValues().DataBasePath);
  core::FormInitialize("Initializing.");
  RefreshMainWindow();
}
void frm1::mnuExportText_Click() { core::ExportDatabase("TXT"); }
void frm1::mnuExportCsv_Click() { core::ExportDatabase("XCL"); }
void frm1::mnuBuildWebPages_Click() {
  // The web pages are made from the whole grave table with its burial
  // columns, shown as such in the select table beside the window.
  if (msfReport->isHidden()) RefreshMainWindow();
  mnuSelectAll_Click();
  finddialogs::ShowReportColumns(*SelectTableCommands, "B");
  ShowWebBuilder();
}
void frm1::mnuAutoSave_Click() { core::SetAutoSaveLimit(); }

void frm1::mnuAdvancedOptions_Click() {
  // The window is laid out again in case the options changed what it shows.
  ShowAdvancedOptions();
  RefreshMainWindow();
}

// The marker window's closing key decides what opens next.
void frm1::mnuMarkers_Click() { ReadHandBackKey(ShowMarkerWindow()); }
void frm1::mnuPictures_Click() { ReadHandBackKey(ShowPicMover()); }

// The editor saves the changed tables and loads the database again with the edited map.
void frm1::mnuMapEdit_Click() { mapeditor::MapEditCommand(this); }

// ---------------------------------------------------------------------------
// Menu "&Edit"

void frm1::mnuFindIt_Click() { finddialogs::RunFindCommand(this, *SelectTableCommands); }
void frm1::mnuQuickFind_Click() { finddialogs::RunQuickNameFindCommand(this, *SelectTableCommands); }
void frm1::mnuFindNext_Click() { finddialogs::FndNext(*SelectTableCommands, core::Finds().StoredFind); }

void frm1::mnuSelectAll_Click() {
  core::TableGrid& report = core::SelectTable().ReportGrid;
  // The table named by the report's rows is found again. Copying all its rows back over the report
  // shows the whole table. An empty report or an unknown name copies nothing, and so does a source
  // that is the report itself. Either way the window is laid out.
  const std::string name = report.Rows() > 0 ? core::GetTableName(report) : std::string();
  const core::TableGrid* source = name.empty() ? nullptr : core::FindTableGrid(name);
  if (source && source != &report) {
    core::CopyGridTable(*source, report, "ALL", 0);
    // Only the grave table gets a search set built from the whole copy.
    if (name == "grv") core::BuildSearchSetOfWholeCopy(report);
  }
  RefreshMainWindow();
}

void frm1::mnuSortIt_Click() {
  if (msfReport->isHidden()) RefreshMainWindow();
  RunSortCommand(this);
}

void frm1::mnuLot_Click() {
  core::AskLotId();
  mnuLotForm_Click();  // on the current lot, whatever the answer was
}

// ---------------------------------------------------------------------------
// Menu "&View"

void frm1::mnuReportForm_Click() { RefreshMainWindow(); }

void frm1::mnuLotForm_Click() {
  core::TableGrid& report = core::SelectTable().ReportGrid;
  core::TableGrid* grv = core::Tables().GrvGrid;
  // The lot window walks the select table's grave rows.
  if (grv && (report.Rows() == 0 || core::GetTableName(report) != "grv")) {
    core::CopyGridTable(*grv, report, "ALL", 0);
    core::BuildSearchSet(report);
  }
  ShowLotWindow();
}

// Opening waits for tmrPanCall.
void frm1::mnuShowPan_Click() { tmrPanCall->start(); }
void frm1::mnuShowNone_Click() { HideMainMaps(); }
void frm1::mnuChangePic_Click() { mainwindow::ChangeBackgroundPicture(ScaleHeight(), ScaleWidth()); }

void frm1::tmrPancall_Timer() {
  tmrPanCall->stop();
  const std::string key = ShowPanWindow();
  // "F5" from the pan window opens the lot window; any other key lays the main window out again.
  if (key == "F5")
    mnuLotForm_Click();
  else
    RefreshMainWindow();
}

void frm1::ReadHandBackKey(const std::string& key) {
  // "F6" and every key that names no window lay the window out again.
  if (!HandBack.Open(key)) RefreshMainWindow();
}

// ---------------------------------------------------------------------------
// Menu "Develo&per"

void frm1::mnuDoUndo_Click() { mainwindow::DoUndo(); }

void frm1::mnuVolumeTest_Click() { settings::VolumeTest(); }

void frm1::mnuConvertPicFile_Click() {
  const bool trial = platform::MsgBox(pictures::ConvertPicFileQuestion(), platform::MsgButtons::YesNo) ==
                     platform::MsgResult::Yes;
  // Yes runs a trial with kWhatIf. No converts with kAttPic. The outcome message is shown either
  // way.
  const pictures::ConversionOutcome o = pictures::ConvertMarkerPics(trial ? pictures::kWhatIf : pictures::kAttPic);
  platform::MsgBox(o.Message);
  // The panes show which markers have pictures.
  if (!trial) RefreshMainWindow();
}

void frm1::mnuLotTypes_Click() {
  settings::ShowLotTypeWindow(this);
  // The layout is refreshed before the current lot's graves are reloaded.
  RefreshMainWindow();
  // The current lot may have another type, or its type other graves; the
  // panes' drawing leaves the layout of the last lot it drew.
  core::LoadLotGraves(core::StructureModel().CurLot);
}

// Merge and grid import share one importer, told apart by the mode string.
void frm1::mnuMergeDbases_Click() { settings::ImportCsvFile(settings::kMergeMode); }

void frm1::mnuImportGrid_Click() { settings::ImportCsvFile(""); }

void frm1::mnuLogClearTable_Click() { mainwindow::PurgeLogTable(); }

void frm1::mnuClearLog_Click() { mainwindow::ClearLogFile(); }

void frm1::mnuExamineLog_Click() { mainwindow::ExamineLogFile(); }

// ---------------------------------------------------------------------------
// Menu "&Help"

namespace {
void Help(int context) {
  const std::string& folder = core::StartUpValues().HelpFile;
  // With no help folder set, the default help is opened with the context alone.
  if (folder.empty())
    platform::ShowHelp(context);
  else
    platform::ShowHelp(folder, context);
}
}  // namespace

void frm1::mnuVistaHelp_Click() { ShowNotesWindow(); }
void frm1::mnuUsingHelp_Click() { Help(102); }
void frm1::mnuFormOverview_Click() { Help(5100); }
void frm1::mnuProgramOverview_Click() { Help(0); }  // the contents page
void frm1::mnuTechnicalSupport_Click() { Help(140); }
void frm1::mnuChgConfig_Click() { ShowCemeteryInfo(); }
void frm1::mnuAbout_Click() { ShowAboutWindow(); }
void frm1::mnuAboutSystem_Click() { ShowSystemInfoWindow(); }

// ---------------------------------------------------------------------------
// The special menu

void frm1::menuFTP_Click() { ShowFtpWindow(); }
void frm1::mnuLoadUpdateFile_Click() { core::LoadUpdateFile(); }
void frm1::mnuAllowMapEdit_Click() { mnuMapEdit->setVisible(true); }
void frm1::mnuBackupOldStyle_Click() { settings::BackupCommand(this, false); }
void frm1::mnuRestoreOldStyle_Click() { RestoreDatabase(false); }

void frm1::mnuSetRetake_Click() {
  int& flag = core::StartUpValues().PicRetakeLogic;
  // -1 turns the flag off silently. Any other value turns it on to -1 and shows the explanation.
  if (flag == -1) {
    flag = 0;
    return;
  }
  flag = -1;
  platform::MsgBox(mainwindow::RetakeLogicText());
}

// ---------------------------------------------------------------------------
// The pane pop-up

void frm1::mnuGoToLot_Click() { mnuLotForm_Click(); }
void frm1::mnuNeverMind_Click() { RefreshMainWindow(); }

void frm1::mnuSectionShowOpt_Click() {
  int& whole = core::StructureModel().WholeCemeteryView;
  // The caption names the view the next click gives, and PaneHitRecord also reads it. "Show By
  // Section" sets WholeCemeteryView to 0; any other caption sets it to -1.
  if (mnuSectionShowOpt->text() != "Show By Section") {
    whole = -1;
    mnuSectionShowOpt->setText("Show By Section");
  } else {
    whole = 0;
    mnuSectionShowOpt->setText("Show Whole Cemetery");
  }
  RefreshMainWindow();
}

void frm1::mnuMaxSize_Click() {
  // The three size items store 0.1, 0.9 and 0.45 as the split ratio, then lay out again.
  core::Options().SplitRatio = 0.1;
  RefreshMainWindow();
}

void frm1::mnuMinSize_Click() {
  core::Options().SplitRatio = 0.9;
  RefreshMainWindow();
}

void frm1::mnuDefaultSize_Click() {
  core::Options().SplitRatio = 0.45;
  RefreshMainWindow();
}

// ---------------------------------------------------------------------------
// Mouse releases

int32_t frm1::MakeLotAtPointCurrent(int index, QPoint pos) {
  platform::ImageSurface* surface = mainwindow::PaneSurface(index);
  // A pane with no surface, or no record under it, gives 0.
  if (!surface) return 0;
  core::StructureModelState& model = core::StructureModel();
  const int32_t record = mainwindow::PaneHitRecord(index, mnuSectionShowOpt->isVisible(),
                                                   platform::ToCp1252(mnuSectionShowOpt->text()), model.PaneRcds);
  if (record <= 0) return 0;
  // The click is changed from pixels to the surface's own coordinates before the hit test.
  const int32_t lot = render::FindLotAtPoint(record, 0, float(surface->FromPixelX(pos.x())),
                                             float(surface->FromPixelY(pos.y())), PaneHit);
  // Only a positive lot becomes current. Otherwise the current lot stays as it was.
  if (lot > 0) core::SetCurrentRcd(lot);
  return lot;
}

int32_t frm1::ShowCurrentLotRow() {
  const core::StructureModelState& model = core::StructureModel();
  core::TableGrid& report = core::SelectTable().ReportGrid;
  const int32_t lotCol = core::Tables().GrvCols.Lot;
  const int32_t cur = model.CurLot;
  // Index 0, a negative lot and any index past StrucIds give an empty id, so the method returns 0
  // and nothing scrolls.
  const std::string id = cur > 0 && size_t(cur) < model.StrucIds.size() ? model.StrucIds[size_t(cur)] : "";
  const int32_t row = id.empty() ? 0 : mainwindow::FirstShownLotRow(report, lotCol, id);
  if (row > 0) core::ScrollToCell(report, row, lotCol);
  return row;
}

void frm1::picCmtry_MouseUp(int index, MouseButton button, HeldKeys keys, QPoint pos) {
  // A click on a pane with nothing drawn is ignored whatever the button.
  if (!mainwindow::PaneSurface(index)) return;
  // Whatever the button, the lot under the mouse is current first.
  MakeLotAtPointCurrent(index, pos);
  switch (mainwindow::PaneClickActionOf(button, keys)) {
    case PaneClickAction::PopUp: ShowPopupMenu(*mnuPicPopup); return;
    case PaneClickAction::PanWindow: mnuShowPan_Click(); return;
    case PaneClickAction::LotWindow: mnuLotForm_Click(); return;
    case PaneClickAction::ScrollAndRedraw:
      ShowCurrentLotRow();
      RefreshMainWindow();
      return;
  }
}

void frm1::imgBgrnd_MouseUp(MouseButton button, HeldKeys keys) {
  // Whether the select table is showing is passed along, so the same click can map to different
  // actions.
  switch (mainwindow::BackgroundActionOf(button, keys, !msfReport->isHidden())) {
    case BackgroundAction::SpecialMenu: ShowPopupMenu(*mnuSpclPopup); return;
    case BackgroundAction::GettingAround: platform::MsgBox(mainwindow::GettingAroundText()); return;
    case BackgroundAction::Nothing: return;
  }
}

bool frm1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Events other than press, release and move go to the base filter.
  if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonPress && type != QEvent::MouseMove)
    return QMainWindow::eventFilter(watched, event);
  auto* e = static_cast<QMouseEvent*>(event);
  if (watched == picHorizSep) {
    if (type == QEvent::MouseButtonPress) {
      // A press on the separator starts the drag and is consumed.
      picHorizSep_MouseDown();
      return true;
    }
    // Without a drag under way, moves and releases on the separator pass through.
    if (!splitterBand || splitterBand->isHidden()) return false;
    // The grabbed mouse reports in separator coordinates, which are mapped to the canvas.
    const QPoint at = picHorizSep->mapTo(canvas, e->position().toPoint());
    if (type == QEvent::MouseMove) {
      // The band is centred on the cursor's height.
      splitterBand->move(0, at.y() - splitterBand->height() / 2);
      return true;
    }
    picHorizSep->releaseMouse();
    splitterBand->hide();
    // The widget under the release point decides whether the drop counts.
    EndSplitterDrag(canvas->childAt(at), at.y());
    return true;
  }
  // The panes and background react only on release; presses and moves pass on.
  if (type != QEvent::MouseButtonRelease) return false;
  const MouseButton button = ButtonOf(e->button());
  const HeldKeys keys = KeysOf(e->modifiers());
  if (watched == picCmtry[1] || watched == picCmtry[2]) {
    picCmtry_MouseUp(watched == picCmtry[1] ? 1 : 2, button, keys, e->position().toPoint());
    return true;
  }
  if (watched == imgBgrnd) {
    imgBgrnd_MouseUp(button, keys);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The splitter

void frm1::picHorizSep_MouseDown() {
  // The band is created on the first drag and reused after that.
  if (!splitterBand) {
    splitterBand = new QRubberBand(QRubberBand::Line, canvas);
    splitterBand->setObjectName("splitterBand");
  }
  // The band spans the canvas at the separator and is at least 2 px tall.
  splitterBand->setGeometry(0, picHorizSep->y(), canvas->width(), std::max(2, picHorizSep->height()));
  splitterBand->show();
  splitterBand->raise();
  // Grabbing keeps moves and the release coming to the separator even outside it.
  picHorizSep->grabMouse();
}

void frm1::EndSplitterDrag(QWidget* target, int y) {
  // A drop counts only on the select table or a child of it, pane 1, pane 2 or the background. A
  // null target or any other widget leaves the ratio as it was.
  const bool taken = target && (target == msfReport || msfReport->isAncestorOf(target) || target == picCmtry[1] ||
                                target == picCmtry[2] || target == imgBgrnd);
  if (taken) DropSplitter(picHorizSep, 0, platform::PxToTwipsY(y));
}

void frm1::DropSplitter(QWidget* source, double, double y) {
  // The x coordinate is ignored, and only the separator as source is accepted.
  if (!source || source != picHorizSep) return;
  const std::optional<double> ratio =
      mainwindow::SplitRatioForDrop(y, ScaleHeight(), core::StartUpValues().LayoutMargin, TwipsOfHeight(lblreport),
                                    TwipsOfHeight(lblSection));
  // When SplitRatioForDrop gives no ratio, the split and layout stay as they were.
  if (!ratio) return;
  core::Options().SplitRatio = *ratio;
  RefreshMainWindow();
}
