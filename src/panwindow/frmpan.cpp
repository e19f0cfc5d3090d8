/*
 * The lot locator window: a modal dialog showing the map around the current lot, with a zoom
 * slider laid over it, and a column of up to three locator maps for the cemetery, section and
 * block. DrawPanWindow builds everything from the structure model's current records and keeps each
 * image in surfaces_ (0 the main map, 1 to 3 the locators), so a mouse release can turn pixels
 * back into map coordinates and select a lot. PrintPanWindow lays the same composition out at the
 * page's size under a title; mnuPrint_Click and AutoPrint wrap it with the print-run flags. Other
 * commands open windows through the navigator and redraw afterwards, or close the window with a
 * key in PanReturnKey, which ShowPanWindow returns.
 */
#include "panwindow/frmpan.h"

#include <QAction>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/export.h"
#include "core/find_state.h"
#include "core/markerpics.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/printer.h"
#include "core/startup_state.h"
#include "core/struccells.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/text.h"
#include "printing/logic/printrun_state.h"
#include "render/cells.h"
#include "render/drawing_state.h"
#include "render/drawmap.h"
#include "render/hittest.h"
#include "render/markers.h"
#include "render/rotation.h"
#include "windowkit/navigation.h"
#include "windowkit/picturebox.h"

namespace {
constexpr int kPanHelp = 5266;

// Every caption and title goes through this Windows-1252 conversion before reaching a widget.
QString Q(const std::string& s) { return platform::FromCp1252(s); }

// The action is added to the window as well as to its menu, and its shortcut has window context,
// so the key works while focus is in any child of this window.
QAction* Item(QWidget* owner, QMenu* menu, const char* name, const char* caption, QKeySequence key = {}) {
  QAction* a = platform::AddMenuItem(menu, name, caption, key);
  if (!key.isEmpty()) a->setShortcutContext(Qt::WindowShortcut);
  owner->addAction(a);
  return a;
}

using render::Rcd;
// Row 0 and rows past the table give an empty id, so a caption such as "Block  lots" still forms
// when no record is current.
std::string Id(int32_t row) {
  const auto& ids = core::StructureModel().StrucIds;
  return row > 0 && size_t(row) < ids.size() ? ids[size_t(row)] : std::string();
}

// The captions' own sizes: the locator title and the three map captions.
constexpr double kMaplocPoints = 8.25;
constexpr double kCaptionPoints = 9.75;

// A centred caption wider than its label loses letters at both ends: its
// font steps down (to 6 points at least) until the text fits, and takes its
// own size again where there is room.
void FitCaption(QLabel* label, double points) {
  // Each call starts again from the caption's own size and steps down by a quarter point: at 9.75
  // points it tries 9.5, 9.25 and so on, stopping at 6 even if the text still does not fit. The
  // font is set only when it differs, so an unchanged caption is not re-laid out.
  QFont f = label->font();
  f.setPointSizeF(points);
  const int room = label->width();
  while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(label->text()) > room)
    f.setPointSizeF(std::max(6.0, f.pointSizeF() - 0.25));
  if (f != label->font()) label->setFont(f);
}

// The height of a caption at its own size, in twips, whatever size it shows:
// the layout does not move when a caption shrinks.
double CaptionHeight(QLabel* label, double points) {
  // The label briefly takes its own size to read its size hint, then gets back the font it was
  // showing.
  const QFont shown = label->font();
  QFont f = shown;
  f.setPointSizeF(points);
  label->setFont(f);
  const double height = label->sizeHint().height() * platform::TwipsPerPixelY();
  label->setFont(shown);
  return height;
}

// The options of every map of the window: "xxx" means nothing to the map
// drawer; print colours while a print composes.
std::string PanOptions() { return printing::PrintRun().PrintInProgress ? "cur,prt,xxx" : "cur,xxx"; }

// The captions the drawing gives the window's labels.
struct PanCaptions {
  // True with two or more sections; the section caption and map are shown only then.
  bool sections = false;
  std::string maploc, cemetery, section, block;
};
// All four texts come from the structure model's current cemetery, section, block and lot, so they
// must be read after any change of the current record.
PanCaptions CaptionsNow() {
  const core::StructureModelState& m = core::StructureModel();
  PanCaptions c;
  c.sections = m.SectionCount >= 2;
  c.maploc = platform::UpperCase("MAP LOCATOR FOR LOT " + Id(m.CurLot));
  c.cemetery = c.sections ? "Cemetery sections" : "Cemetery blocks";
  c.section = "Section " + Id(m.CurSec) + " blocks";
  c.block = "Block " + Id(m.CurBlk) + " lots";
  return c;
}

// Sizes are clamped to one pixel, so a picture box with no room still gets a surface to draw on.
std::unique_ptr<platform::ImageSurface> NewMapSurface(int wPx, int hPx) {
  return std::make_unique<platform::ImageSurface>(std::max(1, wPx), std::max(1, hPx), platform::TwipsPerPixelX(),
                                                  platform::TwipsPerPixelY());
}

// The main map around the current lot on wPx x hPx pixels, viewHeight map
// units high, framed by a border 5 pixels wide; nullptr without a lot.
std::unique_ptr<platform::ImageSurface> DrawMainMap(int wPx, int hPx, int32_t viewHeight, int32_t hilite,
                                                    const std::string& options, render::DrawResult& drawn) {
  // The view's width follows the surface's proportions. Example: view height 400 on a 600 x 300
  // pixel surface gives width 800; with the centre at (1000, 500) the map spans (600, 300) to
  // (1400, 700). Scale is set after drawing so that FromPixelX and FromPixelY map clicks back to
  // those units.
  const core::StructureModelState& m = core::StructureModel();
  int32_t cx = 0, cy = 0;
  // No view centre or no cemetery record gives no surface; the caller then keeps its previous
  // image.
  if (!panwindow::PanViewCentre(cx, cy) || !Rcd(m.CurCem)) return nullptr;
  auto s = NewMapSurface(wPx, hPx);
  // A view height of zero or less is drawn as one unit high, which keeps the width's division and
  // the scale away from zero.
  const double v = std::max(1, viewHeight);
  const double width = std::max<double>(1, std::lround(v * s->WidthPx() / s->HeightPx()));
  const double x1 = cx - width / 2, y1 = cy - v / 2;
  render::DrawRequest request(*s, "nam", options);
  request.LotCloseUpMode = true;
  request.MapHiliteRecord = hilite;
  render::DrawMap(request, float(x1), float(y1), float(x1 + width), float(y1 + v), m.CurCem, drawn);
  s->Scale(x1, y1, x1 + width, y1 + v);
  s->SetDrawWidth(5);
  s->Line(x1, y1, x1 + width, y1 + v, platform::LineForm::Box, 0);
  s->SetDrawWidth(1);
  return s;
}

// A locator map: the record filling a box of its proportions inside the
// largest box; nullptr when the record has no size.
std::unique_ptr<platform::ImageSurface> DrawLocatorMap(int32_t record, const char* level, int32_t maxWidth,
                                                       int32_t maxHeight, const std::string& options) {
  // The record's full extent, 0 to XSize by 0 to YSize, fills a pixel surface of the size
  // LocatorSizeOf gives in twips, and the scale matches that extent, so a click converts straight
  // to the record's own coordinates.
  const core::StrucRcd* rc = Rcd(record);
  const panwindow::LocatorSize size =
      rc ? panwindow::LocatorSizeOf(maxWidth, maxHeight, rc->XSize, rc->YSize) : panwindow::LocatorSize{};
  if (!size.Shown) return nullptr;
  auto s = NewMapSurface(platform::TwipsToPxX(size.Width), platform::TwipsToPxY(size.Height));
  render::DrawRequest request(*s, level, options);
  request.LotCloseUpMode = true;
  render::DrawMap(request, 0, 0, rc->XSize, rc->YSize, record);
  s->Scale(0, 0, rc->XSize, rc->YSize);
  return s;
}
}  // namespace

// Widgets are built first, then the menus and their connections; Form_Load runs last because it
// sizes and places the widgets made here.
frmPan::frmPan(QWidget* parent) : QDialog(parent) {
  setObjectName("frmPan");
  setModal(true);
  menuBar = new QMenuBar(this);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setMenuBar(menuBar);
  body = new QWidget(this);
  lay->addWidget(body, 1);

  picPan = new windowkit::PictureBox(body);
  picPan->setObjectName("picPan");
  // The zoom frame is a child of the main picture box, so it lies over the map's top-left corner.
  frmSldr = new QGroupBox(QStringLiteral("  + <------------------- ZOOM---------------------> -"), picPan);
  frmSldr->setObjectName("frmSldr");
  frmSldr->setStyleSheet("QGroupBox { background: yellow; }");
  sldMap = new QSlider(Qt::Horizontal, frmSldr);
  sldMap->setObjectName("sldMap");
  sldMap->setRange(panwindow::kPanZoomMin, panwindow::kPanZoomMax);
  sldMap->setSingleStep(panwindow::kPanZoomSmallStep);
  sldMap->setPageStep(panwindow::kPanZoomLargeStep);
  sldMap->setTickInterval(panwindow::kPanZoomLargeStep);
  sldMap->setTracking(false);  // one drawing per move, not per step
  frmSldr->setGeometry(0, 0, 300, 50);
  sldMap->setGeometry(10, 20, 280, 24);

  lblMaploc = new QLabel(QStringLiteral("MAP LOCATOR"), body);
  lblMaploc->setObjectName("lblMaploc");
  lblMaploc->setAlignment(Qt::AlignCenter);
  QFont f = lblMaploc->font();
  f.setBold(true);
  f.setPointSizeF(kMaplocPoints);
  lblMaploc->setFont(f);
  frmLoc = new QGroupBox(QStringLiteral(" "), body);
  frmLoc->setObjectName("frmLoc");
  frmLoc->setStyleSheet("QGroupBox#frmLoc { background: yellow; }");
  QFont capFont = font();
  capFont.setBold(true);
  capFont.setPointSizeF(kCaptionPoints);
  auto caption = [&](const char* name) {
    auto* l = new QLabel(frmLoc);
    l->setObjectName(name);
    l->setFont(capFont);
    return l;
  };
  auto box = [&](const char* name) {
    auto* b = new windowkit::PictureBox(frmLoc);
    b->setObjectName(name);
    // Mouse releases on the locator boxes are routed through eventFilter to picLocator_MouseUp.
    b->installEventFilter(this);
    return b;
  };
  lblCem = caption("lblCem");
  picCemetery = box("picCemetery");
  lblSec = caption("lblSec");
  picSection = box("picSection");
  lblBlk = caption("lblBlk");
  picBlock = box("picBlock");
  picPan->installEventFilter(this);

  mnuDatabase = menuBar->addMenu("&Database");
  mnuPrint = Item(this, mnuDatabase, "mnuPrint", "&Print");
  mnuDatabase->addSeparator();
  mnuMarkers = Item(this, mnuDatabase, "mnuMarkers", "Ma&rkers", QKeySequence(Qt::CTRL | Qt::Key_K));
  mnuPictures = Item(this, mnuDatabase, "mnuPictures", "&Import Pictures", QKeySequence(Qt::CTRL | Qt::Key_I));
  mnuEdit = menuBar->addMenu("E&dit");
  mnuFind = Item(this, mnuEdit, "mnuFind", "&Find", QKeySequence(Qt::CTRL | Qt::Key_F));
  mnuQuick = Item(this, mnuEdit, "mnuQuick", "&Quick Name Find", QKeySequence(Qt::Key_F8));
  mnuEdit->addSeparator();
  mnuFindNext = Item(this, mnuEdit, "mnuFindNext", "Find &Next", QKeySequence(Qt::Key_F3));
  mnuFNextlot = Item(this, mnuEdit, "mnuFNextlot", "Find in &next Lot", QKeySequence(Qt::Key_F4));
  mnuGoToLot = Item(this, mnuEdit, "mnuGoToLot", "Find &Lot");
  mnuView = menuBar->addMenu("&View");
  mnuReportForm = Item(this, mnuView, "mnuReportForm", "&Report Wdw", QKeySequence(Qt::Key_F5));
  mnuLotForm = Item(this, mnuView, "mnuLotForm", "&Lot Wdw", QKeySequence(Qt::Key_F6));
  mnuHelpMenu = menuBar->addMenu("&Help");
  mnuHelp = Item(this, mnuHelpMenu, "mnuHelp", "&Help");
  mnuExit = menuBar->addAction("E&xit");
  mnuExit->setObjectName("mnuExit");
  PicPopUp = new QMenu("PicPopUp", this);
  PicPopUp->setObjectName("PicPopUp");
  mnuGoToLotform = Item(this, PicPopUp, "mnuGoToLotform", "Go To Lot Form");
  mnuGoToReporttform = Item(this, PicPopUp, "mnuGoToReporttform", "Go to Report Form");
  mnuNeverMind = Item(this, PicPopUp, "mnuNeverMind", "Never Mind");
  PicPopUp->addSeparator()->setObjectName("mnusepdim");
  mnuShowLotDim = Item(this, PicPopUp, "mnuShowLotDim", "Show Lot Dimensions");
  PicPopUp->addSeparator()->setObjectName("mnuSepShowPics");
  mnuShowLotPic = Item(this, PicPopUp, "mnuShowLotPic", "Show Lot Picture(s)");
  mnuShowObitPic = Item(this, PicPopUp, "mnuShowObitPic", "Show Burial  Id  Picture(s)");
  mnuShowMarkPic = Item(this, PicPopUp, "mnuShowMarkPic", "Show Marker Picture");

  // Adapts a parameterless handler to the triggered signal, dropping its checked flag.
  auto on = [this](QAction* a, void (frmPan::*fn)()) {
    connect(a, &QAction::triggered, this, [this, fn] { (this->*fn)(); });
  };
  on(mnuPrint, &frmPan::mnuPrint_Click);
  on(mnuMarkers, &frmPan::mnuMarkers_Click);
  on(mnuPictures, &frmPan::mnuPictures_Click);
  on(mnuFind, &frmPan::mnuFind_Click);
  on(mnuQuick, &frmPan::mnuQuick_Click);
  on(mnuFindNext, &frmPan::mnuFindNext_Click);
  on(mnuFNextlot, &frmPan::mnuFNextlot_Click);
  on(mnuGoToLot, &frmPan::mnuGoToLot_Click);
  on(mnuReportForm, &frmPan::mnuReportForm_Click);
  on(mnuLotForm, &frmPan::mnuLotForm_Click);
  on(mnuHelp, &frmPan::mnuHelp_Click);
  on(mnuExit, &frmPan::mnuExit_Click);
  // The pop-up's form items run the same handlers as the View menu's items.
  on(mnuGoToLotform, &frmPan::mnuLotForm_Click);
  on(mnuGoToReporttform, &frmPan::mnuReportForm_Click);
  on(mnuShowLotDim, &frmPan::mnuShowLotDim_Click);
  // Each picture item passes the file held in Popup, which the last right click on the main map
  // filled in.
  connect(mnuShowLotPic, &QAction::triggered, this,
          [this] { mnuShowPic_Click("Show Lot Picture(s)", Popup.LotPic); });
  connect(mnuShowObitPic, &QAction::triggered, this,
          [this] { mnuShowPic_Click("Show Burial  Id  Picture(s)", Popup.BurialPic); });
  connect(mnuShowMarkPic, &QAction::triggered, this,
          [this] { mnuShowPic_Click("Show Marker Picture", Popup.MarkerPic); });
  connect(sldMap, &QSlider::valueChanged, this, [this] { sldMap_Change(); });
  // Held in a member so the way the pop-up is shown can be replaced; by default it runs modally at
  // the cursor.
  ShowPopupMenu = [](QMenu& m) { m.exec(QCursor::pos()); };
  Form_Load();
}

frmPan::~frmPan() = default;

// Index 0 is the main map and 1 to 3 the locators; anything else gives nullptr.
platform::ImageSurface* frmPan::Surface(int index) const {
  return index >= 0 && index < 4 ? surfaces_[index].get() : nullptr;
}

// ArrangePanWindow ends with SetDefaultZoom, so PanViewHeight is already set when the slider is
// given it below. Signals are blocked so that setting the value does not run sldMap_Change and
// draw before the window shows. PanDrawn false leaves the first drawing to showEvent.
void frmPan::Form_Load() {
  setWindowTitle(Q(platform::UpperCase(core::Options().CemeteryName) + " Lot Locator Info"));
  // Laid out in the room a window filling the work area has inside its
  // frame, from the work area's top-left corner.
  const QRect room = platform::WorkAreaRoom(this);
  setGeometry(room);
  // The room is handed over in twips, the unit the window's layout works in.
  ArrangePanWindow(int32_t(platform::PxToTwipsX(room.width())), int32_t(platform::PxToTwipsY(room.height())));
  platform::KeepOnWorkArea(this);
  // The slider starts at the first default view; the program never moves it.
  sldMap->blockSignals(true);
  sldMap->setValue(PanViewHeight);
  sldMap->blockSignals(false);
  MapHiliteRecord = -1;
  PanReturnKey.clear();
  PanDrawn = false;
}

// The shared layout gives every position in twips, and PlaceTwips converts them to pixels. The
// locator maximum sizes are kept for DrawLocatorMap. Each locator box starts at 1 x 1 under its
// caption; DrawLocator later resizes it to the drawn image.
void frmPan::ArrangePanWindow(int32_t width, int32_t height) {
  const int32_t capHeight = int32_t(std::lround(CaptionHeight(lblMaploc, kMaplocPoints)));
  const panwindow::PanLayout l = panwindow::ArrangePanWindow(width, height, capHeight, 0, 0);
  resize(platform::TwipsToPxX(l.Width), platform::TwipsToPxY(l.Height));
  LocatorMaxWidth = l.LocatorMaxWidth;
  LocatorMaxHeight = l.LocatorMaxHeight;
  platform::PlaceTwips(picPan, l.picPanLeft, l.picPanTop, l.picPanWidth, l.picPanHeight);
  platform::PlaceTwips(frmLoc, l.frmLocLeft, l.frmLocTop, l.frmLocWidth, l.frmLocHeight);
  platform::PlaceTwips(lblMaploc, l.lblMaplocLeft, 0, l.lblMaplocWidth, capHeight);
  // Measured at the captions' own size, so a shrunken caption does not move the maps below it.
  const double capH = CaptionHeight(lblCem, kCaptionPoints);
  const int32_t tops[3] = {l.lblCemTop, l.lblSecTop, l.lblBlkTop};
  QLabel* caps[3] = {lblCem, lblSec, lblBlk};
  windowkit::PictureBox* maps[3] = {picCemetery, picSection, picBlock};
  for (int i = 0; i < 3; ++i) {
    platform::PlaceTwips(caps[i], l.lblLeft, tops[i], l.LocatorMaxWidth, capH);
    platform::PlaceTwips(maps[i], l.lblLeft, tops[i] + capH, 1, 1);
  }
  SetDefaultZoom();
}

void frmPan::SetDefaultZoom() { PanViewHeight = panwindow::DefaultPanZoomForCurrentLot(); }

// Index 0 to 2 is cemetery, section and block, and uses surface index + 1. The clickable record is
// cleared first, so a locator that draws nothing cannot be clicked. Only the section's caption
// hides with its map; the cemetery and block captions stay without a map.
void frmPan::DrawLocator(int index, int32_t record, const char* level, const std::string& options) {
  windowkit::PictureBox* maps[3] = {picCemetery, picSection, picBlock};
  QLabel* caps[3] = {lblCem, lblSec, lblBlk};
  QLabel* box = maps[index];
  locatorRecord_[index] = 0;
  auto& s = surfaces_[index + 1];
  s = DrawLocatorMap(record, level, LocatorMaxWidth, LocatorMaxHeight, options);
  box->setVisible(s != nullptr);
  caps[index]->setVisible(s != nullptr || index != 1);
  if (!s) return;
  box->resize(s->WidthPx(), s->HeightPx());
  box->setPixmap(QPixmap::fromImage(s->Image()));
  locatorRecord_[index] = record;
}

// The window is disabled while it draws, so no input arrives in the middle of a drawing. The main
// map is replaced only when it could be drawn. With fewer than two sections the section caption
// and map are hidden and made unclickable. Captions are fitted after every text is set, and the
// highlight from a find is cleared, so it shows in this one drawing only.
void frmPan::DrawPanWindow() {
  const core::StructureModelState& m = core::StructureModel();
  setEnabled(false);
  ++DrawCount;
  const PanCaptions c = CaptionsNow();
  lblMaploc->setText(Q(c.maploc));
  const std::string options = PanOptions();
  if (auto s = DrawMainMap(picPan->width(), picPan->height(), PanViewHeight, MapHiliteRecord, options, Drawn)) {
    surfaces_[0] = std::move(s);
    picPan->setPixmap(QPixmap::fromImage(surfaces_[0]->Image()));
  }
  lblCem->setText(Q(c.cemetery));
  DrawLocator(0, m.CurCem, c.sections ? "sec" : "blk", options);
  if (c.sections) {
    lblSec->setText(Q(c.section));
    DrawLocator(1, m.CurSec, "blk", options);
  } else {
    lblSec->hide();
    picSection->hide();
    locatorRecord_[1] = 0;
  }
  lblBlk->setText(Q(c.block));
  DrawLocator(2, m.CurBlk, "lot", options);
  FitCaption(lblMaploc, kMaplocPoints);
  for (QLabel* cap : {lblCem, lblSec, lblBlk}) FitCaption(cap, kCaptionPoints);
  MapHiliteRecord = -1;
  setEnabled(true);
}

// Needs a print job and a current lot, and does nothing without them. The layout is computed
// afresh at the page's width and its height less 720 twips, half an inch, for the title.
void frmPan::PrintPanWindow() {
  printing::PrintRunState& run = printing::PrintRun();
  const core::StructureModelState& m = core::StructureModel();
  if (!run.Job || !Rcd(m.CurLot)) return;
  platform::Surface& paper = run.Job->Page();
  // The window's layout at the page's size, half an inch left for the title.
  const int32_t W = core::RoundHalfEven32(run.Job->PageSize().widthTwips);
  const int32_t H = core::RoundHalfEven32(run.Job->PageSize().heightTwips - 720);
  const int32_t capHeight = int32_t(std::lround(CaptionHeight(lblMaploc, kMaplocPoints)));
  const panwindow::PanLayout l = panwindow::ArrangePanWindow(W, H, capHeight, 0, 0);
  const double capH = CaptionHeight(lblCem, kCaptionPoints);
  const PanCaptions c = CaptionsNow();
  const std::string options = PanOptions();

  // picPrint: the page composed in twips, in the window's own font.
  platform::RecordingSurface page(std::max(1, int(std::ceil(W / 15.0))), std::max(1, int(std::ceil(H / 15.0))));
  page.SetFontName(font().family().toStdString());
  // Falls back to 8.25 when the window's font has no point size, which Qt reports as -1 for a
  // pixel-sized font.
  page.SetFontSize(font().pointSizeF() > 0 ? font().pointSizeF() : 8.25);
  // Each caption bold, centred in its label by its width in the plain font.
  auto caption = [&](const std::string& text, double left, double top, double width) {
    const std::string t = platform::Trim(text);
    page.SetFontBold(false);
    page.SetCurrentX(left + (width - page.TextWidth(t)) / 2);
    page.SetCurrentY(top);
    page.SetFontBold(true);
    page.Print(t);
    page.SetFontBold(false);
  };
  // Locator positions are the frame's offset plus the caption's left within it, because here they
  // are placed on the page, not inside a frame widget.
  const double frameLeft = l.frmLocLeft, frameTop = l.frmLocTop, mapLeft = frameLeft + l.lblLeft;
  caption(c.maploc, l.lblMaplocLeft, 0, l.lblMaplocWidth);
  caption(c.cemetery, mapLeft, frameTop + l.lblCemTop, l.LocatorMaxWidth);
  if (c.sections) caption(c.section, mapLeft, frameTop + l.lblSecTop, l.LocatorMaxWidth);
  caption(c.block, mapLeft, frameTop + l.lblBlkTop, l.LocatorMaxWidth);

  // The maps at the default view, drawn off screen; the window keeps its own.
  render::DrawResult drawn;
  auto paint = [&](const std::unique_ptr<platform::ImageSurface>& s, double left, double top) {
    if (s) page.PaintPicture(s->Image(), left, top, s->Width(), s->Height());
  };
  // The main map is drawn at the default view with no highlight, into a local result, so the
  // window's Drawn and its images stay as they are.
  paint(DrawMainMap(platform::TwipsToPxX(l.picPanWidth), platform::TwipsToPxY(l.picPanHeight),
                    panwindow::DefaultPanZoomForCurrentLot(), -1, options, drawn),
        l.picPanLeft, l.picPanTop);
  // Uses the same two-section test as the captions, so the section map is printed only when its
  // caption is.
  if (m.SectionCount > 1)
    paint(DrawLocatorMap(m.CurSec, "blk", l.LocatorMaxWidth, l.LocatorMaxHeight, options), mapLeft,
          frameTop + l.lblSecTop + capH);
  paint(DrawLocatorMap(m.CurCem, c.sections ? "sec" : "blk", l.LocatorMaxWidth, l.LocatorMaxHeight, options),
        mapLeft, frameTop + l.lblCemTop + capH);
  paint(DrawLocatorMap(m.CurBlk, "lot", l.LocatorMaxWidth, l.LocatorMaxHeight, options), mapLeft,
        frameTop + l.lblBlkTop + capH);

  // The locator column's frame and its two dividing lines (the section
  // caption's line also when that caption is hidden).
  const double frameWidth = l.frmLocWidth - 100;
  page.SetDrawWidth(2);
  page.Line(frameLeft, frameTop, frameLeft + frameWidth, frameTop + l.frmLocHeight - 10, platform::LineForm::Box);
  page.Line(frameLeft, frameTop + l.lblSecTop, frameLeft + frameWidth, frameTop + l.lblSecTop);
  page.Line(frameLeft, frameTop + l.lblBlkTop, frameLeft + frameWidth, frameTop + l.lblBlkTop);
  page.SetDrawWidth(1);

  // The title over the composition, placed by its extents in the window's
  // plain font, printed bold at 14 points: it sits a little right of the
  // main map's centre, as the window's own print always has.
  const std::string title = "Lot " + Id(m.CurLot) + " and surrounding area";
  const double titleWidth = page.TextWidth(title), titleHeight = page.TextHeight(title);
  const std::string paperFont = paper.FontName();
  const double paperSize = paper.FontSize();
  const bool paperBold = paper.FontBold();
  paper.SetFontName(page.FontName());
  paper.SetFontSize(14);
  paper.SetFontBold(true);
  paper.SetCurrentX((l.picPanWidth - titleWidth) / 2);
  paper.SetCurrentY(720 - 2 * titleHeight);
  paper.Print(title);
  paper.SetFontName(paperFont);
  paper.SetFontSize(paperSize);
  paper.SetFontBold(paperBold);
  platform::Replay(page, paper, 0, 720);
  ++PrintCount;
}

// RunEnd's destructor clears the print flags and drops the job on every way out of the block, an
// exception included. PrintInProgress is set before anything draws, so PanOptions gives print
// colours. After the block the flag is false again, and the window is redrawn in screen colours at
// the default view.
void frmPan::mnuPrint_Click() {
  if (!core::CheckPrinter()) return;
  {
    // Whatever happens, the flags go back and the job does not outlive the command.
    struct RunEnd {
      ~RunEnd() {
        printing::PrintRunState& run = printing::PrintRun();
        run.PrintInProgress = false;
        run.PanAutoPrint = false;
        run.Job.reset();
      }
    } runEnd;
    printing::PrintRunState& run = printing::PrintRun();
    run.PrintInProgress = true;
    core::SetPrinterOrientation(2);  // left so afterwards
    run.Job = core::StartPrintJob("Lot " + Id(core::StructureModel().CurLot) + " locator map");
    if (run.Job) {
      PrintPanWindow();
      core::FinishPrintJob(*run.Job);
    }
  }
  // The window as before, at the default view, in screen colours.
  SetDefaultZoom();
  DrawPanWindow();
}

// Posted from showEvent for a lot run's locator page. PanAutoPrint is cleared on every path out.
// It prints only on a job already open in the print run, since PrintPanWindow returns without one,
// and the window then closes.
void frmPan::AutoPrint() {
  struct Cleared {
    ~Cleared() { printing::PrintRun().PanAutoPrint = false; }
  } cleared;
  if (!isVisible()) return;
  PrintPanWindow();
  close();
}

// mnuPictures is shown only when DevMode is -1, checked at every showing. The zero-delay timer
// lets the showing finish before the page is printed.
void frmPan::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Drawn at the first showing only: modal children coming back draw nothing.
  if (!PanDrawn) {
    PanDrawn = true;
    DrawPanWindow();
    // A lot run's locator page: printed once the window is up, then closed.
    if (printing::PrintRun().PanAutoPrint) QTimer::singleShot(0, this, [this] { AutoPrint(); });
  }
  mnuPictures->setVisible(core::StartUpValues().DevMode == -1);
}

// The slider's value becomes the view height. Tracking is off, so this runs once per move;
// SetDefaultZoom later changes the view height without moving the slider.
void frmPan::sldMap_Change() {
  PanViewHeight = sldMap->value();
  DrawPanWindow();
}

// The lot under the point becomes current. A miss keeps the current lot, but the window is still
// redrawn at the default view.
void frmPan::SelectFromLocator(int32_t record, float x, float y) {
  const int32_t lot = render::FindLotAtPoint(record, 0, x, y, Hit);
  if (lot > 0) core::SetCurrentRcd(lot);
  SetDefaultZoom();
  DrawPanWindow();
}

// Only left releases count. Pixels convert through the scale DrawLocatorMap set, to the locator's
// own record coordinates.
void frmPan::picLocator_MouseUp(int index, Qt::MouseButton button, QPoint pos) {
  if (button != Qt::LeftButton || index < 0 || index > 2) return;
  platform::ImageSurface* s = surfaces_[index + 1].get();
  if (!s || locatorRecord_[index] <= 0) return;
  SelectFromLocator(locatorRecord_[index], float(s->FromPixelX(pos.x())), float(s->FromPixelY(pos.y())));
}

// A left or middle release selects the lot under the point and recentres at the default view. A
// right release selects the lot without resetting the zoom and redraws, so Drawn's grave lines
// belong to the new lot. It then looks for the nearest marker (-99 means none) and the grave at
// the point when the point lies in the current lot, and shows only the picture items
// ComputePanPopup allows.
void frmPan::picPan_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint pos) {
  platform::ImageSurface* s = surfaces_[0].get();
  core::StructureModelState& m = core::StructureModel();
  if (!s || !Rcd(m.CurCem)) return;
  const float x = float(s->FromPixelX(pos.x())), y = float(s->FromPixelY(pos.y()));
  if (button != Qt::RightButton) {
    // Shift alone ignores the click; Shift with Ctrl or Alt counts as a plain click.
    if ((keys & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ShiftModifier) return;
    const int32_t lot = render::FindLotAtPoint(m.CurCem, 0, x, y, Hit);
    if (lot > 0) core::SetCurrentRcd(lot);
    SetDefaultZoom();
    DrawPanWindow();
    return;
  }
  const int32_t lot = render::FindLotAtPoint(m.CurCem, 0, x, y, Hit);
  if (lot > 0) core::SetCurrentRcd(lot);
  DrawPanWindow();
  const int32_t distance = render::FindNearestMarker(x, y, Hit);
  if (distance != -99) render::KeepSelectedMarker(Hit);
  float dx = 0, dy = 0;
  if (panwindow::PointInCurrentLot(x, y, dx, dy)) render::LocateGraveInLot(m.CurLot, dx, dy, Hit);
  Popup = panwindow::ComputePanPopup(distance, Hit, Drawn.MapGraveLineRows);
  mnuShowMarkPic->setVisible(Popup.Marker);
  mnuShowObitPic->setVisible(Popup.Burial);
  mnuShowLotPic->setVisible(Popup.Lot);
  ShowPopupMenu(*PicPopUp);
}

// Only mouse releases are taken, and only on the four picture boxes; they are consumed there.
// Every other event goes to the dialog.
bool frmPan::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    const QPoint p = me->position().toPoint();
    if (o == picPan) {
      picPan_MouseUp(me->button(), me->modifiers(), p);
      return true;
    }
    const QObject* maps[3] = {picCemetery, picSection, picBlock};
    for (int i = 0; i < 3; ++i) {
      if (o == maps[i]) {
        picLocator_MouseUp(i, me->button(), p);
        return true;
      }
    }
  }
  return QDialog::eventFilter(o, e);
}

// Without a match the highlight stays cleared and nothing is redrawn. A match's record is
// highlighted in the next drawing only, since DrawPanWindow clears it. nextLot is 1 for Find in
// next Lot and 0 otherwise.
void frmPan::FindAndShowLot(core::FindRequest& request, int32_t nextLot) {
  int32_t hilite = -1;
  MapHiliteRecord = -1;
  if (!panwindow::PanFindStep(request, nextLot, hilite)) return;
  MapHiliteRecord = hilite;
  DrawPanWindow();
}

void frmPan::mnuMarkers_Click() {
  // The key is not read here; the window draws only at its first showing,
  // so it is drawn again for what the marker window changed.
  windowkit::Navigator().Open(windowkit::Destination::Markers);
  DrawPanWindow();
}
void frmPan::mnuPictures_Click() {
  // The pan window takes no hand-back key; it shows the lot the mover left current.
  windowkit::Navigator().Open(windowkit::Destination::PictureMover, this);
  DrawPanWindow();
}

void frmPan::mnuFind_Click() {
  // The find context is set to "Lot" before the finder opens; the stored find is then stepped
  // once.
  core::Finds().FindContext = "Lot";
  windowkit::Navigator().Open(windowkit::Destination::Finder, this);
  FindAndShowLot(core::Finds().StoredFind, 0);
}

void frmPan::mnuQuick_Click() {
  core::Finds().FindContext = "Lot";
  windowkit::Navigator().Open(windowkit::Destination::NameFind, this);
  FindAndShowLot(core::Finds().StoredFind, 0);
}

void frmPan::mnuFindNext_Click() { FindAndShowLot(core::Finds().StoredFind, 0); }
void frmPan::mnuFNextlot_Click() { FindAndShowLot(core::Finds().StoredFind, 1); }

// Redraws only when a lot id was given; the zoom is left as it was.
void frmPan::mnuGoToLot_Click() {
  if (core::AskLotId() > 0) DrawPanWindow();
}

void frmPan::mnuReportForm_Click() {
  // The key is handed back through ShowPanWindow, and the caller acts on it after the window
  // closes.
  PanReturnKey = "F6";
  close();
}

void frmPan::mnuLotForm_Click() {
  PanReturnKey = "F5";
  close();
}

void frmPan::mnuHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, kPanHelp); }
void frmPan::mnuExit_Click() { close(); }
void frmPan::mnuShowLotDim_Click() { core::ShowDimensions(); }

// The caption argument is not used; only the file is shown.
void frmPan::mnuShowPic_Click(const std::string&, const std::string& file) { core::ShowBigPic(file); }

// Guarded so it runs once however many times done is called. It closes help and clears any
// auto-print request still pending.
void frmPan::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  platform::CloseHelp();
  // A locator page that was never printed leaves no request behind.
  printing::PrintRun().PanAutoPrint = false;
}

// QDialog's accept, reject and close all end in done, so Form_Unload runs on every way out.
void frmPan::done(int r) {
  Form_Unload();
  QDialog::done(r);
}

namespace panwindow {

// With no current lot, a pending auto-print is dropped, a message is shown and "" is returned.
// Otherwise the window runs modally and returns its key, which is empty unless a form command
// closed it.
std::string ShowPanWindow(QWidget* parent) {
  const core::StructureModelState& m = core::StructureModel();
  if (!Rcd(m.CurLot)) {
    printing::PrintRun().PanAutoPrint = false;  // no page to print
    platform::MsgBox(platform::CrLines({"No lot is chosen.", "Choose a lot on the map or in the select table first."}));
    return "";
  }
  frmPan w(parent);
  w.exec();
  return w.PanReturnKey;
}

}  // namespace panwindow
