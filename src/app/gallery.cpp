// Renders the program's windows and maps into PNG files for a person to look
// at: gallery [output folder]. Runs headless (QT_QPA_PLATFORM=offscreen).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <functional>

#include <QTemporaryDir>
#include <QTimer>

#include "app/build_share.h"
#include "core/corewindows.h"
#include "core/database.h"
#include "core/filehelpers.h"
#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/recordedits_state.h"
#include "core/selecttable.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "lots/frmOwner.h"
#include "lots/frmUpdate.h"
#include "mainwindow/frm1.h"
#include "panwindow/frmpan.h"
#include "pictures/dlgsetbigprint.h"
#include "pictures/frmAddMarker.h"
#include "pictures/frmPicShow.h"
#include "pictures/frmbigpic.h"
#include "pictures/frmpicselect.h"
#include "pictures/logic/marker_commands.h"
#include "pictures/logic/picprint.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/printjob.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/window_system.h"
#include "printing/dlgprintinfo.h"
#include "printing/frmprtreport.h"
#include "printing/logic/lotsheet.h"
#include "printing/logic/nameindex_options.h"
#include "printing/logic/page_canvas.h"
#include "render/drawmap.h"
#include "render/nameindex_state.h"
#include "settings/frmcemconfig.h"
#include "settings/frmoptadv.h"
#include "web/frmbldcemhtms.h"
#include "web/frmftp.h"
#include "windowkit/notices.h"
#include <QCheckBox>
#include <QLineEdit>
#include "pictures/frmPicMover.h"
#include "settings/frmltypechg.h"
#include "settings/frmselltype.h"
#include "settings/logic/lot_types_state.h"
#include "windowkit/typeahead.h"


namespace {

QString g_out;
int g_failures = 0;

// A picture that should have been drawn and was not: the run goes on with
// the others and ends with exit code 1.
void Failed(const std::string& why) {
  std::fprintf(stderr, "gallery: %s\n", why.c_str());
  ++g_failures;
}

void SaveImage(const QImage& picture, const QString& name) {
  const QString path = g_out + "/" + name + ".png";
  if (!picture.save(path)) Failed("cannot write " + path.toStdString());
  else std::printf("%s\n", qPrintable(path));
}

void Save(QWidget& w, const QString& name) {
  w.show();
  QApplication::processEvents();
  SaveImage(w.grab().toImage(), name);
}

// Nobody is there to answer: every message gets its first button, every
// other prompt is cancelled; each is noted on stderr.
class Unattended : public platform::CancellingPrompts {
 public:
  platform::MsgResult Message(const platform::MessageRequest& r) override {
    std::string text = r.text;
    std::replace(text.begin(), text.end(), '\r', '\n');
    std::fprintf(stderr, "gallery: message: %s\n", text.c_str());
    switch (r.buttons) {
      case platform::MsgButtons::YesNo:
      case platform::MsgButtons::YesNoCancel:
      case platform::MsgButtons::YesNoHelp: return platform::MsgResult::Yes;
      case platform::MsgButtons::RetryCancel: return platform::MsgResult::Cancel;
      default: return platform::MsgResult::OK;
    }
  }
};

// Every menu of a window's bar drawn open under its entry, one picture each.
void SaveBarMenus(QWidget& w, QMenuBar* bar, const QString& prefix) {
  for (QAction* entry : bar->actions()) {
    QMenu* menu = entry->menu();
    if (!menu || !entry->isVisible()) continue;
    menu->ensurePolished();
    menu->adjustSize();
    QPixmap shot = w.grab();
    {
      QPainter p(&shot);
      p.drawPixmap(bar->mapTo(&w, bar->actionGeometry(entry).bottomLeft()), menu->grab());
    }
    SaveImage(shot.toImage(), prefix + "-" + menu->title().remove(QChar('&')).toLower().replace(QChar(' '), QChar('-')));
  }
}

// The menus of the main window, each on its own and the "&Database" menu
// drawn open under its bar entry; developer mode on, so every menu shows.
void SaveMenus(frm1& w) {
  w.SetDevMode(-1);
  QApplication::processEvents();
  const std::pair<QMenu*, const char*> menus[] = {
      {w.mnuDatabase, "menu-database"}, {w.mnuEdit, "menu-edit"},         {w.mnuView, "menu-view"},
      {w.mnuDeveloper, "menu-developer"}, {w.mnuHelp, "menu-help"},       {w.mnuRptProps, "popup-report-properties"},
      {w.mnuPicPopup, "popup-pane"},      {w.mnuSpclPopup, "popup-special"}};
  for (const auto& [menu, name] : menus) {
    menu->ensurePolished();
    menu->adjustSize();
    SaveImage(menu->grab().toImage(), name);
  }
  QPixmap shot = w.grab();
  {
    QPainter p(&shot);
    const QRect entry = w.menuBar()->actionGeometry(w.mnuDatabase->menuAction());
    p.drawPixmap(w.menuBar()->mapTo(&w, entry.bottomLeft()), w.mnuDatabase->grab());
  }
  SaveImage(shot.toImage(), "main-window-database-menu");
  w.SetDevMode(0);
}

// Points the program's folders into root and copies the sample cemetery
// there as the database to open; false when there is no sample to copy.
bool UseSampleCopy(const std::string& root) {
  core::StartUpState& g = core::StartUpValues();
  g.WorkDir = root + "/work";
  g.PicsRoot = root + "/data/PICS";
  g.UpdateRoot = root + "/data/UPDATE";
  platform::files::MakeDir(g.WorkDir);
  g.DataBasePath = root + "/sample.cmf";
  const std::string share = app::BuildShareDir().value_or("");
  if (platform::files::CopyFile(share + "/sample.cmf", g.DataBasePath) != 0) {
    Failed("no sample.cmf in " + share);
    return false;
  }
  return true;
}

// The sample copied into root and opened under a shown main window, as most
// groups of pictures start.
bool OpenSampleUnder(frm1& main, const std::string& root) {
  if (!UseSampleCopy(root)) return false;
  main.resize(1024, 700);
  main.show();
  core::LoadDataBase(core::StartUpValues().DataBasePath);
  core::FormInitialize("");
  return true;
}

// The main window with the sample cemetery open, in folders of its own.
void SampleMainWindow() {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  core::ResetAllState();
  frm1 w;
  core::StartUpState& g = core::StartUpValues();
  if (!UseSampleCopy(root)) return;
  w.resize(1024, 700);
  w.show();
  w.PlaceBorderLines();
  core::LoadDataBase(g.DataBasePath);
  core::FormInitialize("");
  Save(w, "main-window-sample");
  SaveMenus(w);
  // The same on a larger screen.
  w.resize(1600, 1000);
  QApplication::processEvents();
  Save(w, "main-window-sample-1600");
  w.resize(1024, 700);
  QApplication::processEvents();
  // The select-table report's window, opened by "&Print Select Table...".
  w.mnuTablePrint->trigger();
  bool reportShown = false;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* report = qobject_cast<frmPrtReport*>(top);
    if (!report || !report->isVisible()) continue;
    Save(*report, "report-window-sample");
    report->mnuExit->trigger();
    reportShown = true;
  }
  if (!reportShown) Failed("the select-table report's window did not open");
  QApplication::processEvents();
  core::CloseAllFiles();
}

// Waits (through the pan window's own modal loop) until the pan window has
// drawn its map, then pictures it and its menus and closes it. Gives up after
// the given number of 10 ms rounds, so a window that never draws cannot keep
// the gallery running for ever.
void SavePanWindowOnceDrawn(int roundsLeft) {
  auto* pan = qobject_cast<frmPan*>(windowkit::ActiveModalWindow());
  if (!pan || !pan->PanDrawn) {
    if (roundsLeft > 0) {
      QTimer::singleShot(10, [roundsLeft] { SavePanWindowOnceDrawn(roundsLeft - 1); });
    } else {
      Failed("the pan window did not draw its map");
      if (pan) pan->close();
    }
    return;
  }
  Save(*pan, "pan-window-sample");
  SaveBarMenus(*pan, pan->menuBar, "pan-window-menu");
  pan->close();
}

// The lot window on lot 101 of the sample, and the record form on a burial.
void SampleLotWindow() {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  core::ResetAllState();
  frm1 main;
  if (!OpenSampleUnder(main, root)) return;
  frmOwner* w = lots::OpenLotWindow(core::FindStrucRcd("101", "LOT"));
  if (!w) {
    Failed("the lot window did not open on lot 101");
    return;
  }
  w->resize(1024, 700);
  w->LoadLot(0, 0);
  Save(*w, "lot-window-sample");
  core::TableGrid& graves = w->GridOf(lots::LotGrid::Burial);
  graves.Row = core::kFirstRecordRow + 1;
  graves.Col = core::Tables().GrvCols.DeathDate;
  core::ShowGridChanges(graves);
  QTimer::singleShot(0, [] {
    auto* f = qobject_cast<frmUpdate*>(windowkit::ActiveModalWindow());
    if (!f) {
      Failed("the record form did not open on the burial");
      return;
    }
    f->resize(1024, 700);
    Save(*f, "record-form-burial");
    f->cmdCancel_Click();
  });
  w->EditLotRow(lots::LotGrid::Burial, "");
  // Its menus with developer mode on ("Move all to new lot", "&Import
  // Pictures"), the font sizes' submenu open beside "&View".
  w->mnuPictures->setVisible(true);
  w->mnuMoveAll->setVisible(true);
  SaveBarMenus(*w, w->menuBar, "lot-window-menu");
  {
    QPixmap shot = w->grab();
    QPainter p(&shot);
    const QPoint at = w->menuBar->mapTo(w, w->menuBar->actionGeometry(w->mnuView->menuAction()).bottomLeft());
    w->mnuView->adjustSize();
    p.drawPixmap(at, w->mnuView->grab());
    w->mnuFontSize->adjustSize();
    p.drawPixmap(at + QPoint(w->mnuView->width(), w->mnuView->actionGeometry(w->mnuFontSize->menuAction()).top()),
                 w->mnuFontSize->grab());
    p.end();
    SaveImage(shot.toImage(), "lot-window-menu-view-fontsize");
  }
  w->mnuPictures->setVisible(false);
  w->mnuMoveAll->setVisible(false);
  // The pan window over lot 101, opened as "&Pan Wdw" does.
  QTimer::singleShot(0, [] { SavePanWindowOnceDrawn(500); });
  w->tmrPancall_Timer();
  w->close();
  QApplication::processEvents();
  core::CloseAllFiles();
}

// The sample cemetery's map at every detail level in screen and print
// colours, a turned block, and dimension mode.
void SampleMaps() {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  core::ResetAllState();
  core::StartUpState& startUp = core::StartUpValues();
  core::TablesState& tables = core::Tables();
  core::StructureModelState& model = core::StructureModel();
  if (!UseSampleCopy(root)) return;
  core::LoadDataBase(startUp.DataBasePath);
  core::FormInitialize("");
  // switches: the window switches of the drawing (its surface, level and
  // options are set here).
  auto draw = [&](const char* type, const char* id, const char* level, const char* options, int widthPx,
                  const std::string& name, const render::DrawRequest& switches = {}) {
    const int32_t rec = core::FindStrucRcd(id, type);
    if (rec <= 0) {
      Failed(std::string("no ") + type + "." + id + " in the sample map");
      return;
    }
    const core::StrucRcd& rc = core::StructureModel().StrucRcds[rec];
    const int heightPx = std::max(1, int(widthPx * rc.YSize / std::max(1.0f, rc.XSize)));
    platform::ImageSurface surface(widthPx, heightPx);
    // A margin of one pixel's worth each side, so the right and bottom edges
    // of the record are on the picture too.
    const float m = std::max(1.0f, rc.XSize) / float(widthPx);
    render::DrawRequest request = switches;
    request.Surface = &surface;
    request.Level = render::ParseDetailLevel(level);
    request.SetOptions(options);
    render::DrawMap(request, -m, -m, rc.XSize + m, rc.YSize + m, rec);
    SaveImage(surface.Image(), QString::fromStdString(name));
  };
  // The current lot is in block A; a grave of lot 102 is selected.
  core::SetCurrentRcd(core::FindStrucRcd("102", "LOT"));
  if (model.CurLot > 0) model.StrucRcds[model.CurLot].SearchBits = 1 << 3;
  for (const char* level : {"grv", "nam", "lot", "blk", "sec", "cem", "wc2"}) {
    draw("CEM", "1", level, "cur,sel", 1800, std::string("map-") + level + "-screen");
    draw("CEM", "1", level, "prt,cur,sel", 1800, std::string("map-") + level + "-print");
  }
  draw("BLK", "C", "grv", "cur,sel", 1000, "map-turned-block-C");
  draw("SEC", "2", "blk", "cur", 1200, "map-turned-block-C-blk");
  draw("SEC", "1", "grv", "dim", 1400, "map-dim-section-1");
  draw("SEC", "2", "blk", "dim", 1400, "map-dim-section-2-blk");
  draw("CEM", "1", "sec", "dim", 1800, "map-dim-sec");
  // Lots with their names; the chapel picture of section 1; the close-up of
  // the current lot with the line of its latest burial highlighted; the
  // picture missing.
  draw("BLK", "A", "nam", "cur,sel", 1600, "lots-nam-block-A");
  draw("SEC", "1", "nam", "cur,sel", 1800, "lots-nam-section-1-picture");
  render::DrawRequest closeUp;
  closeUp.LotCloseUpMode = true;
  for (int32_t n = model.CurLot > 0 ? model.StrucRcds[model.CurLot].FirstBurial : 0; n > 0; n = model.BurialNodes[n].NextNode)
    if (tables.GrvGrid->Text(model.BurialNodes[n].GraveRow, tables.GrvCols.Typ) == "B")
      closeUp.MapHiliteRecord = model.BurialNodes[n].GraveRow;
  draw("LOT", "102", "nam", "cur", 1000, "lot-closeup-102", closeUp);
  // Every marker symbol, in a row across block B, on screen and in print.
  if (platform::files::WriteLines(core::MarkerIndexFile("B"),
                                  {"TREE,,40,110,,", "MONU,,100,110,,", "LMARKR,,160,110,,", "SQMRK,,220,110,,",
                                   "STONE,,280,110,,", "PLAQ,,340,110,,", "STONE,MRK201-1-1.jpg,400,110,,"}) != 0)
    Failed("the marker file of block B could not be written");
  draw("BLK", "B", "grv", "cur", 1200, "markers-every-symbol-screen");
  draw("BLK", "B", "grv", "prt,cur", 1200, "markers-every-symbol-print");
  platform::files::DeleteFile(platform::files::Resolve(startUp.WorkDir + "/wchpik1.jpg"));
  draw("SEC", "1", "grv", "cur", 1200, "pik-missing-section-1");
  core::CloseAllFiles();
}

// The sample's name index page, laid out as the preview lays it out: with
// the cemetery inset at the upper right, and without an inset for section 1.
void SampleNameIndex() {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  core::ResetAllState();
  if (!UseSampleCopy(root)) return;
  core::LoadDataBase(core::StartUpValues().DataBasePath);
  core::FormInitialize("");
  core::StartUpValues().ScreenDpiX = core::StartUpValues().ScreenDpiY = 96;
  auto page = [&](const char* scopeType, const char* scopeId, int position, const char* name) {
    render::NameIndexLayout& layout = render::NameIndexPage().Layout;
    layout.IdxScopeRcd = core::FindStrucRcd(scopeId, scopeType);
    layout.IdxInsetRcd = core::FindStrucRcd("1", "CEM");
    printing::IndexOptionControls controls;
    printing::ShowIndexOptions(controls);
    controls.optPosition = position;
    controls.txtCemWidth.assign(1, '4');
    if (!printing::PrepareIndexPreview(controls, "BIG")) {
      Failed(std::string("the name index page ") + name + " could not be laid out");
      return;
    }
    const int32_t idx = core::StructureModel().IdxRcd;
    const core::StrucRcd& rc = core::StructureModel().StrucRcds[idx];
    platform::ImageSurface surface(int(rc.XSize * 2), int(rc.YSize * 2));
    render::DrawRequest request;
    request.Surface = &surface;
    request.Level = render::ParseDetailLevel("grv");
    request.MapPreviewActive = true;
    render::DrawMap(request, 0, 0, rc.XSize, rc.YSize, idx);
    SaveImage(surface.Image(), name);
  };
  page("CEM", "1", 2, "name-index-inset-upper-right");
  page("SEC", "1", 9, "name-index-section-1");
  core::CloseAllFiles();
}

// The marker window on lot 101 of the sample with the plaque of grave 3
// selected, its menus and pop-up, the same in developer mode, and the
// picture peek of the plaque's picture.
void SampleMarkerWindow() {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  core::ResetAllState();
  frm1 main;
  if (!OpenSampleUnder(main, root)) return;
  for (int dev : {0, -1}) {
    core::StartUpValues().DevMode = dev;
    core::StartUpValues().PicRetakeLogic = dev;
    core::SetCurrentRcd(core::FindStrucRcd("101", "LOT"));
    frmAddMarker w(&main);
    w.resize(1280, 800);
    w.PrepareShowing();
    w.show();
    QApplication::processEvents();
    w.DrawMarkerWdw();
    int32_t x = 0, y = 0;
    if (pictures::BlockPlaceOnMap("A", 108, 60, x, y) && w.Surface(0)) {
      platform::ImageSurface* s = w.Surface(0);
      w.picLot_MouseUp(Qt::LeftButton, Qt::NoModifier,
                       QPoint(int(s->ToPixelX(x) + 0.5), int(s->ToPixelY(y) + 0.5)));
    }
    if (w.Hit.SelMrkPicname.empty()) Failed("the marker window did not select the plaque of lot 101");
    const QString name = dev ? "marker-window-developer" : "marker-window-sample";
    Save(w, name);
    SaveBarMenus(w, w.menuBar, name + "-menu");
    w.mnuMarkerPopUp->adjustSize();
    SaveImage(w.mnuMarkerPopUp->grab().toImage(), name + "-popup");
    w.close();
  }
  core::StartUpValues().DevMode = 0;
  core::StartUpValues().PicRetakeLogic = 0;
  if (frmPicShow* peek = pictures::ShowPeekWindow(&main, "MRK101-3-1.jpg", "LEFT")) {
    QApplication::processEvents();
    SaveImage(peek->grab().toImage(), "picture-peek-sample");
    peek->close();
  }
  if (frmPicShow* peek = pictures::ShowPeekWindow(&main, "MISSING.jpg", "LEFT")) {
    QApplication::processEvents();
    SaveImage(peek->grab().toImage(), "picture-peek-not-available");
    peek->close();
  }
  QApplication::processEvents();
  core::CloseAllFiles();
}

}  // namespace

// The cemetery information and advanced options windows over the sample.
void SampleSettingsWindows() {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  core::ResetAllState();
  frm1 main;
  if (!OpenSampleUnder(main, root)) return;
  {
    frmCemConfig f(&main);
    Save(f, "cemetery-information");
    // A name typed with letters code page 1252 lacks: the note beside the box.
    QLineEdit* box = f.txtConfig[2];
    box->setFocus();
    QApplication::processEvents();  // the box's select-all on taking the focus
    box->end(false);
    for (const QChar ch : QString::fromUtf8(" \u0141ukasz Wi\u015Bniewski")) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(box, &key);
    }
    Save(f, "cemetery-information-note");
    f.ConfigChanged = false;  // a picture, not an edit to keep
    f.close();
  }
  {
    frmOptAdv f(&main);
    Save(f, "advanced-options");
    f.close();
  }
  QApplication::processEvents();
  core::CloseAllFiles();
}

// The big picture window on lot 102's picture of the sample, a set of two,
// its print size dialog and the selection of Print Multiples.
void SampleBigPicture() {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  core::ResetAllState();
  frm1 main;
  if (!OpenSampleUnder(main, root)) return;
  const std::string pics = core::Options().PicDir;
  if (platform::files::CopyFile(pics + "/L101.jpg", pics + "/L102(1).jpg") != 0)
    Failed("the sample's lot pictures are not in " + pics);
  core::RecordEdits().BigPicFile = pics + "/L102.jpg";
  {
    frmBigPic w;
    if (w.PrepareShowing())
      Save(w, "big-picture-window");
    else
      Failed("the big picture window could not show L102.jpg");
  }
  {
    pictures::PrintSize().PicShownWidth = 6000;
    pictures::PrintSize().PicShownHeight = 4500;
    dlgSetBigPrint d;
    Save(d, "picture-print-size");
  }
  {
    frmPicSelect s;
    s.PrepareShowing();
    Save(s, "picture-print-selection");
  }
  core::CloseAllFiles();
}

// The web build window over the sample, before and after a total build
// into a folder of its own, with developer mode's advanced options.
void SampleWebBuild() {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  core::ResetAllState();
  frm1 main;
  if (!UseSampleCopy(root)) return;
  if (auto share = app::BuildShareDir()) platform::SetProgramDir(*share);
  platform::SetUserDataDir(root + "/user");
  main.resize(1024, 700);
  main.show();
  core::LoadDataBase(core::StartUpValues().DataBasePath);
  core::FormInitialize("");
  platform::files::MakeDir(root + "/site");
  core::Options().WebPubDir = root + "/site";
  {
    frmBldCemHtMs w(&main);
    Save(w, "web-build-window");
    w.cmdDoLots_Click();
    Save(w, "web-build-window-built");
  }
  core::StartUpValues().DevMode = -1;
  {
    frmBldCemHtMs w(&main);
    Save(w, "web-build-window-advanced");
  }
  core::StartUpValues().DevMode = 0;
  {
    // The FTP window as it opens, then after a connect to a port where no
    // server listens, "Log All Protocol" ticked: each command's line with
    // its states under it, and the status line.
    frmFTP w(&main);
    w.resize(1024, 700);
    Save(w, "ftp-window");
    w.txtAddress->setText("127.0.0.1:1");
    w.txtUsername->setText("keeper");
    w.txtPassword->setText("password");
    w.chkLogAll->setChecked(true);
    w.cmdConnect_Click();
    Save(w, "ftp-window-no-server");
    w.close();
  }
  QApplication::processEvents();
  core::CloseAllFiles();
}

// The printed lot sheet of lot 102 of the sample, on a landscape Letter
// page, with a burial's memo longer than the burial table is wide.
void SampleLotSheet() {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  core::ResetAllState();
  if (!UseSampleCopy(root)) return;
  core::LoadDataBase(core::StartUpValues().DataBasePath);
  core::FormInitialize("");
  core::SetCurrentRcd(core::FindStrucRcd("102", "LOT"));
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const core::GrvColumns& c = core::Tables().GrvCols;
  for (int32_t r = core::kFirstRecordRow; r < grv.Rows(); ++r)
    if (grv.Text(r, c.Lot).str() == "102" && grv.Text(r, c.Typ).str() == "B") {
      grv.SetText(r, c.Memo,
                  "Stone reset in 2019 after the frost heave; the family asks that the footstone be kept level and "
                  "that the bronze vase on the north side be cleaned each spring before Memorial Day");
      break;
    }
  auto canvas = printing::PageCanvas<platform::RecordingSurface>(15120, 11520 - printing::kSheetTop);
  const printing::LotSheetRequest request;
  const printing::SheetPlan plan = printing::PlanLotSheet(request, *canvas);
  canvas->ClearCalls();
  printing::ComposeLotSheet(request, plan, 0, *canvas);
  auto page = printing::PageCanvas<platform::ImageSurface>(15120, 11520 - printing::kSheetTop);
  page->Cls();
  platform::Replay(*canvas, *page);
  SaveImage(page->Image(), "lot-sheet-long-memo");
  core::CloseAllFiles();
}

// The lot type windows on the sample (lot 101 current): the selection
// window, the dialog adding B2 from the model F, and the window with B2.
void SampleLotTypeWindows() {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  core::ResetAllState();
  if (!UseSampleCopy(root)) return;
  core::LoadDataBase(core::StartUpValues().DataBasePath);
  core::FormInitialize("");
  frmSelLType w;
  Save(w, "lot-type-window-sample");
  auto& hand = settings::LotTypeHandOver();
  hand.LtypeSelName = "F";
  hand.LtypeMode = "Add";
  {
    frmLtypeChg d(&w);
    d.show();
    d.txtName->setText("B2");
    d.txtCols->setText("2");
    d.txtCols_LostFocus();
    d.txtRows->setText("3");
    d.txtRows_LostFocus();
    d.txtGrvSizeX->setText("40");
    d.txtGrvSizeY->setText("100");
    for (size_t k = 0; k < d.txtIDs.size(); ++k) d.txtIDs[k]->setText(QString::number(k + 1));
    Save(d, "lot-type-dialog-adding-b2");
    d.cmdOK_Click();
  }
  if (core::FindStrucRcd("B2", "LTY") <= 0) Failed("the lot type dialog did not add B2");
  w.DrawLotTypes("B2");
  Save(w, "lot-type-window-b2-added");
  w.close();
  core::CloseAllFiles();
}

// The picture mover in developer mode on lot 101 of the sample with a
// camera folder of six drawn pictures: the tab "Lot" with the grave slots,
// the tab "Obituaries" and the marker map with its rings.
void SamplePictureMover() {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  core::ResetAllState();
  frm1 main;
  if (!OpenSampleUnder(main, root)) return;
  core::StartUpValues().DevMode = -1;
  const std::string camera = root + "/camera";
  platform::files::MakeDir(camera);
  const QColor colours[] = {QColor(200, 80, 60), QColor(60, 120, 200), QColor(90, 160, 90),
                            QColor(180, 170, 60), QColor(140, 90, 170), QColor(60, 160, 160)};
  for (int i = 0; i < 6; ++i) {
    QImage picture(i % 2 ? 300 : 400, i % 2 ? 400 : 300, QImage::Format_RGB32);
    picture.fill(colours[i]);
    picture.save(QString::fromStdString(camera + "/IMG_000" + std::to_string(i + 1) + ".JPG"), "JPG");
  }
  QImage lotPicture(400, 300, QImage::Format_RGB32);
  lotPicture.fill(QColor(120, 120, 200));
  lotPicture.save(QString::fromStdString(platform::files::JoinPath(core::Options().PicDir, "L101.jpg")), "JPG");
  core::Options().PicSourceDir = camera;
  core::SetCurrentRcd(core::FindStrucRcd("101", "LOT"));
  frmPicMover w(&main);
  w.resize(1600, 1000);
  w.show();
  w.PrepareShowing();
  QApplication::processEvents();
  const char* names[] = {"picture-mover-lot", "picture-mover-obituaries", "picture-mover-markers"};
  for (int tab = 0; tab < 3; ++tab) {
    w.SetTab(tab);
    QApplication::processEvents();
    Save(w, names[tab]);
  }
  SaveBarMenus(w, w.menuBar, "picture-mover-menu");
  // The lot tab on a smaller screen.
  w.resize(1024, 768);
  QApplication::processEvents();
  w.PrepareShowing();  // the panels are laid out as the window shows
  QApplication::processEvents();
  Save(w, "picture-mover-lot-1024");
  w.close();
  core::StartUpValues().DevMode = 0;
  QApplication::processEvents();
  core::CloseAllFiles();
}

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  platform::ChooseEventDispatcher();
  QApplication app(argc, argv);
  platform::UseWindowSystem();
  g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/gallery";
  QDir().mkpath(g_out);

  {
    frm1 w;
    w.resize(1024, 700);
    w.imgBgrnd->setGeometry(0, 0, w.canvas->width(), w.canvas->height());
    w.imgBgrnd->setPixmap(w.imgBgCopy);
    w.show();
    w.PlaceBorderLines();
    Save(w, "main-window-start");
  }
  platform::SetPromptHandler(std::make_unique<Unattended>());
  SampleMainWindow();
  SampleLotWindow();
  SampleMaps();
  SampleNameIndex();
  {
    dlgIntlzng d;
    d.lblIntlzng->setText("Initializing.");
    Save(d, "notice-initializing");
  }
  {
    dlgPrintInfo d;
    Save(d, "notice-printing");
  }
  {
    frmSavewarn d("Sample Hill", "sample");
    Save(d, "notice-saved");
  }
  SampleMarkerWindow();
  SampleSettingsWindows();
  SampleBigPicture();
  SampleWebBuild();
  SampleLotTypeWindows();
  SamplePictureMover();
  SampleLotSheet();
  if (g_failures > 0) std::fprintf(stderr, "gallery: %d picture(s) missing\n", g_failures);
  return g_failures > 0 ? 1 : 0;
}
