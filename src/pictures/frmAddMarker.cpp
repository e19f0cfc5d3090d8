/*
 * Places and edits grave markers on the current lot in a modal window. It shows a palette of
 * marker symbols, a close-up map of the lot, thumbnail maps of the cemetery, section and block,
 * and a preview of the selected marker's picture. The mouse events of the palette boxes, maps,
 * drag box and preview all reach eventFilter, which turns presses, moves and releases into clicks,
 * drags and drops. Those, like the menu items, call the pictures:: marker tools on the shared
 * selection Hit and then redraw. DrawMarkerWdw works out the layout from the body's size, draws
 * every map onto fresh surfaces, and ends in ShowSelMarker, which places the drag box, the ring
 * and the preview. A menu choice that leads to another window sets MarkerWdwReturnKey and closes,
 * and ShowMarkerWindow hands that key back.
 */
#include "pictures/frmAddMarker.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/searchset.h"
#include "core/startup_state.h"
#include "core/struccells.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "panwindow/logic/pan_logic.h"
#include "pictures/logic/marker_tools.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/pictures.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/text.h"
#include "render/cells.h"
#include "render/drawmap.h"
#include "windowkit/logic/captions.h"
#include "windowkit/notices.h"
#include "windowkit/picturebox.h"

namespace {
namespace pf = platform::files;

constexpr int kMarkerHelp = 9010;
constexpr unsigned kPaletteColor = 0xA096FA;  // RGB(250, 150, 160) as 0x00BBGGRR
constexpr unsigned kRed = 0x0000FF;
// The palette: its frame, and each item's symbol box as designed.
constexpr int32_t kPaletteWidth = 1800;
constexpr int32_t kSymbolWidth = 255, kSymbolHeight = 495;
// Items are 660 twips apart, more than the 535-twip symbol box, so the boxes never overlap.
constexpr int32_t kItemTop = 300, kItemStep = 660;
constexpr int32_t kLabelHeight = 300;

// Converts the program's Windows-1252 text for Qt widgets.
QString Q(const std::string& s) { return platform::FromCp1252(s); }

// The notice for pop-up items that have no action of their own.
void NotAvailableYet(const std::string& caption) {
  platform::MsgBox(windowkit::PlainCaption(caption) + " is not available yet.");
}

using render::Rcd;
// Row 0 and any row outside StrucIds give an empty id, so a caption then reads, for example,
// "Section " with nothing after it.
std::string Id(int32_t row) {
  const auto& ids = core::StructureModel().StrucIds;
  return row > 0 && size_t(row) < ids.size() ? ids[size_t(row)] : std::string();
}

bool DevMode() { return core::StartUpValues().DevMode != 0; }

// At least one pixel each way even for a zero twip size; the surface is given the screen's twips
// per pixel, so its scale can convert back.
std::unique_ptr<platform::ImageSurface> NewSurface(int32_t widthTwips, int32_t heightTwips) {
  return std::make_unique<platform::ImageSurface>(std::max(1, platform::TwipsToPxX(widthTwips)),
                                                  std::max(1, platform::TwipsToPxY(heightTwips)),
                                                  platform::TwipsPerPixelX(), platform::TwipsPerPixelY());
}

// The request of every map of the window.
render::DrawRequest Request(platform::Surface& s, const char* level) {
  // Every map of this window draws with LotCloseUpMode on and PicRetakeLogic taken from the
  // start-up values; only the surface and level differ.
  render::DrawRequest r(s, level, "cur");
  r.LotCloseUpMode = true;
  r.PicRetakeLogic = core::StartUpValues().PicRetakeLogic != 0;
  return r;
}

}  // namespace

// Draws one marker symbol of w x h twips on a surface 40 twips larger each way, scaled so the
// symbol fills 0..w by 0..h inside a 20-twip margin. Palette symbols come back on the palette
// colour. A drag box comes back as ARGB, with its red background made transparent and a red frame
// added.
QImage MarkerSymbolImage(const std::string& type, int32_t w, int32_t h, bool dragBox) {
  // Sizes below 1 are raised to 1, so the surface and its scale always have some extent.
  w = std::max<int32_t>(1, w);
  h = std::max<int32_t>(1, h);
  platform::ImageSurface s(std::max(1, platform::TwipsToPxX(w + 40)), std::max(1, platform::TwipsToPxY(h + 40)),
                           platform::TwipsPerPixelX(), platform::TwipsPerPixelY());
  // In twips, the symbol area centred in the box.
  s.Scale(-20, -20, w + 20, h + 20);
  // Back colour and fill colour are the same, so filled shapes keep the background colour unless a
  // branch changes the fill.
  s.SetBackColor(dragBox ? kRed : kPaletteColor);
  s.SetFillColor(dragBox ? kRed : kPaletteColor);
  s.Cls();
  s.SetForeColor(0);
  s.SetDrawWidth(2);
  s.SetFillStyle(1);
  // Round symbols use half the width as their radius, so they span the full width; in the 255 x
  // 495 palette box this leaves room above and below.
  const double cx = w / 2.0, cy = h / 2.0;
  // An unknown type draws only the background.
  if (type == "TREE") {
    s.Circle(cx, cy, cx);
    s.Line(0, cy, w, cy);
    s.Line(cx, cy - cx, cx, cy + cx);
  } else if (type == "MONU") {
    s.Line(0, 0, w, h, platform::LineForm::Box);
    s.Circle(cx, cy, cx);
  } else if (type == "SQMRK") {
    // The filled square mark covers the middle half of the height, from h/4 to 3h/4.
    s.Line(0, h / 4.0, w, h * 3 / 4.0, platform::LineForm::BoxFill, 0);
  } else if (type == "LMARKR") {
    // LMARKR fills its circle in colour 0 with fill style 0 and then restores style 1 for any
    // later shape.
    s.SetFillColor(0);
    s.SetFillStyle(0);
    s.Circle(cx, cy, cx);
    s.SetFillStyle(1);
  } else if (type == "STONE") {
    s.Line(0, 0, w, h, platform::LineForm::Box);
  } else if (type == "PLAQ") {
    s.Line(0, 0, w, h, platform::LineForm::Box);
    s.Line(0, h / 3.0, w, h / 3.0);
    s.Line(cx, 0, cx, h);
    s.Line(0, 0, cx, h);
    s.Line(w, 0, cx, h);
  }
  if (!dragBox) return s.Image();
  // The drag box lets the map show through its red, so the selected
  // marker's own symbol stays in sight under it; a red frame marks the box.
  QImage box = s.Image().convertToFormat(QImage::Format_ARGB32);
  // No shape is drawn in the 20-twip margin, so the corner pixel gives the red as actually
  // rendered.
  const QRgb red = box.pixel(0, 0);
  for (int y = 0; y < box.height(); ++y)
    for (int x = 0; x < box.width(); ++x)
      if (box.pixel(x, y) == red) box.setPixel(x, y, qRgba(0, 0, 0, 0));
  QPainter frame(&box);
  frame.setPen(QPen(QColor(255, 0, 0), 2));
  // The rectangle is inset by one pixel, so the 2-pixel pen stays inside the image.
  frame.drawRect(QRectF(box.rect()).adjusted(1, 1, -1, -1));
  return box;
}

// Builds the widgets and menus, routes the mouse of the palette boxes, maps, drag box and preview
// through eventFilter, and ends with Form_Load; the maps are first drawn by PrepareShowing.
frmAddMarker::frmAddMarker(QWidget* parent) : platform::UnloadOnceDialog(parent) {
  setObjectName("frmAddMarker");
  setModal(true);
  setWindowTitle("Markers");
  menuBar = new QMenuBar(this);
  menuBar->setObjectName("menuBar");
  body = new QWidget(this);
  body->setObjectName("body");

  frmMarkers = new QGroupBox(QStringLiteral("Markers"), body);
  frmMarkers->setObjectName("frmMarkers");
  const auto& palette = pictures::MarkerPalette();
  // Each palette item gets a symbol box, named after its Control and recognised in eventFilter by
  // its pointer, and a word-wrapped label beside it.
  for (int i = 0; i < pictures::kPaletteItems; ++i) {
    auto* box = new QLabel(frmMarkers);
    box->setObjectName(palette[size_t(i)].Control);
    box->installEventFilter(this);
    box->setCursor(Qt::OpenHandCursor);
    auto* label = new QLabel(Q(platform::Trim(palette[size_t(i)].Label)), frmMarkers);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    PaletteBoxes[size_t(i)] = box;
    PaletteLabels[size_t(i)] = label;
  }
  auto caption = [&](const char* name) {
    auto* l = new QLabel(body);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    return l;
  };
  auto map = [&](const char* name) {
    auto* b = new windowkit::PictureBox(body);
    b->setObjectName(name);
    b->installEventFilter(this);
    return b;
  };
  lblLot = caption("lblLot");
  picLot = map("picLot");
  lblCem = caption("lblCem");
  picCem = map("picCem");
  lblsec = caption("lblsec");
  picSec = map("picSec");
  lblBlk = caption("lblBlk");
  picBlk = map("picBlk");
  lblCem->setText("Cemetery");
  // The drag box and the preview start hidden; ShowSelMarker shows them only for a selection
  // inside the view.
  picStnDrag = new QLabel(body);
  picStnDrag->setObjectName("picStnDrag");
  picStnDrag->installEventFilter(this);
  picStnDrag->setCursor(Qt::SizeAllCursor);
  picStnDrag->hide();
  imgMrk = new QLabel(body);
  imgMrk->setObjectName("imgMrk");
  imgMrk->installEventFilter(this);
  imgMrk->hide();

  using W = frmAddMarker;
  mnuView = menuBar->addMenu("&View");
  // The F keys here are shortcuts; the key handed back on closing is set by each handler, e.g. the
  // Report item hands back "F6".
  mnuReport = platform::AddMenuItem(this, mnuView, "mnuReport", "&Report Wdw", &W::mnuReport_Click, Qt::Key_F5);
  mnuLot = platform::AddMenuItem(this, mnuView, "mnuLot", "&Lot Wdw", &W::mnuLot_Click, Qt::Key_F6);
  mnuPan = platform::AddMenuItem(this, mnuView, "mnuPan", "&Pan Wdw", &W::mnuPan_Click, Qt::Key_F7);
  mnuEdit = menuBar->addMenu("&Edit");
  mnGoToLot = platform::AddMenuItem(this, mnuEdit, "mnGoToLot", "Find  &Lot", &W::mnGoToLot_Click, Qt::CTRL | Qt::Key_L);
  mnuNudge = menuBar->addMenu("Nudge Marker");
  mnuAlignLeft = platform::AddMenuItem(this, mnuNudge, "mnuAlignLeft", "Align to Left side of grave + 6",
                                       &W::mnuAlignLeft_Click, Qt::CTRL | Qt::Key_Q);
  mnuAlignRught = platform::AddMenuItem(this, mnuNudge, "mnuAlignRught", "Align to right side of grave - 6",
                                        &W::mnuAlignRught_Click, Qt::CTRL | Qt::Key_E);
  mnuNudgeDown = platform::AddMenuItem(this, mnuNudge, "mnuNudgeDown", "Nudge Down 3 inches", &W::mnuNudgeDown_Click,
                                       Qt::CTRL | Qt::Key_Z);
  mnuNudgeUp = platform::AddMenuItem(this, mnuNudge, "mnuNudgeUp", "Nudge Up 3 inches", &W::mnuNudgeUp_Click,
                                     Qt::CTRL | Qt::Key_W);
  mnuNudgeLeft = platform::AddMenuItem(this, mnuNudge, "mnuNudgeLeft", "Nudge Left 3 inches", &W::mnuNudgeLeft_Click,
                                       Qt::CTRL | Qt::Key_A);
  mnuNudgeRight = platform::AddMenuItem(this, mnuNudge, "mnuNudgeRight", "Nudge Right  3 inches",
                                        &W::mnuNudgeRight_Click, Qt::CTRL | Qt::Key_S);
  // This item is made without a handler and connected on the next line, to mnusetretake_Click,
  // which checks the retake option again.
  mnusetretake = platform::AddMenuItem(mnuNudge, "mnusetretake", "Set for  retake", Qt::Key_F3);
  connect(mnusetretake, &QAction::triggered, this, [this] { mnusetretake_Click(); });
  auto barItem = [&](const char* name, const char* text) {
    QAction* a = menuBar->addAction(Q(text));
    a->setObjectName(name);
    return a;
  };
  mnuHelp = barItem("mnuHelp", "&Help");
  connect(mnuHelp, &QAction::triggered, this, [this] { mnuHelp_Click(); });
  mnuExit = barItem("mnuExit", "E&xit");
  connect(mnuExit, &QAction::triggered, this, [this] { mnuExit_Click(); });
  // AddMultiples and Clear Marker Ref Files sit on the bar itself; PrepareShowing shows them only
  // in development mode.
  mnuAddMultiples = barItem("mnuAddMultiples", "AddMultiples");
  connect(mnuAddMultiples, &QAction::triggered, this, [this] { mnuAddMultiples_Click(); });
  mnuClearRef = barItem("mnuClearRef", "Clear Marker Ref Files");
  connect(mnuClearRef, &QAction::triggered, this, [this] { mnuClearRef_Click(); });
  // Every shortcut reaches the window wherever its focus is.
  for (QMenu* m : {mnuView, mnuEdit, mnuNudge}) addActions(m->actions());

  // The two pop-ups are not on the bar; eventFilter opens mnuMarkerPopUp on a right press of the
  // drag box.
  mnuMarkerPopUp = new QMenu(Q("Marke rPop Up"), this);
  mnuMarkerPopUp->setObjectName("mnuMarkerPopUp");
  mnuShowBiggy = platform::AddMenuItem(this, mnuMarkerPopUp, "mnuShowBiggy", "Show Big Picture", &W::mnuShowBiggy_Click);
  mnuDelMark = platform::AddMenuItem(this, mnuMarkerPopUp, "mnuDelMark", "Delete Marker", &W::mnuDelMark_Click);
  // An item made with later shows the "not available yet" notice under its trimmed caption.
  auto later = [&](const char* name, const char* text) {
    QAction* a = platform::AddMenuItem(mnuMarkerPopUp, name, text);
    const std::string caption = text;
    connect(a, &QAction::triggered, this, [caption] { NotAvailableYet(platform::Trim(caption)); });
    return a;
  };
  mnuAddPicture =
      platform::AddMenuItem(this, mnuMarkerPopUp, "mnuAddPicture", "Add/Update Picture ", &W::mnuAddPicture_Click);
  mnuAddPicScan = later("mnuAddPicScan", "Add/Update Picture from scanner");
  mnuAddPicScan->setVisible(false);
  mnuDeletePic = platform::AddMenuItem(this, mnuMarkerPopUp, "mnuDeletePic", "Delete Picture", &W::mnuDeletePic_Click);
  // Form_Load shows the three marker type changes only in development mode.
  mnuChgToMon = platform::AddMenuItem(mnuMarkerPopUp, "mnuChgToMon", "Change marker type to Monument");
  connect(mnuChgToMon, &QAction::triggered, this, [this] { ChangeMarkerType("MONU"); });
  mnuChgToPlaque = platform::AddMenuItem(mnuMarkerPopUp, "mnuChgToPlaque", "Change marker type to Plaque");
  connect(mnuChgToPlaque, &QAction::triggered, this, [this] { ChangeMarkerType("PLAQ"); });
  mnuChgToHead = platform::AddMenuItem(mnuMarkerPopUp, "mnuChgToHead", "Change marker type to Head Stone");
  connect(mnuChgToHead, &QAction::triggered, this, [this] { ChangeMarkerType("STONE"); });
  mnuMrkPicPopUP = new QMenu(Q("MrkPicPopUp"), this);
  mnuMrkPicPopUP->setObjectName("mnuMrkPicPopUP");
  // The Show Big Picture items of both pop-ups run the same handler, on the selected marker's
  // picture.
  mnuShowBigPic = platform::AddMenuItem(this, mnuMrkPicPopUP, "mnuShowBigPic", "Show Big Picture",
                                        &W::mnuShowBiggy_Click);
  // By default a pop-up opens with QMenu::exec at the mouse cursor and returns once it is closed.
  ShowPopupMenu = [](QMenu& m) { m.exec(QCursor::pos()); };
  Form_Load();
}

frmAddMarker::~frmAddMarker() = default;

// Index 0 is the lot map and 1 to 3 are the cemetery, section and block thumbnails; an index out
// of range or a surface not drawn gives null.
platform::ImageSurface* frmAddMarker::Surface(int index) const {
  return index >= 0 && index < 4 ? surfaces_[index].get() : nullptr;
}

void frmAddMarker::Form_Load() {
  SetFormColors(this);
  // Cleared here, so a window closed by Exit or by its frame hands back "".
  MarkerWdwReturnKey.clear();
  const core::OptionsState& o = core::Options();
  setWindowTitle(Q(o.CemeteryName + " " + o.SiteKind + " Marker Add"));
  // The room a window filling the work area has inside its frame.
  setGeometry(platform::WorkAreaRoom(this));
  // The window first takes the whole work area's room and is then kept on the work area.
  platform::KeepOnWorkArea(this);
  Arrange();
  const bool dev = DevMode();
  for (QAction* a : {mnuChgToMon, mnuChgToPlaque, mnuChgToHead}) a->setVisible(dev);
  DrawMarkerPalette();
}

// Places only the menu bar, body, palette and preview; DrawMarkerWdw places the maps and their
// captions from the computed layout.
void frmAddMarker::Arrange() {
  const int menuHeight = menuBar->sizeHint().height();
  menuBar->setGeometry(0, 0, width(), menuHeight);
  body->setGeometry(0, menuHeight, width(), std::max(1, height() - menuHeight));
  platform::SetBackColor(frmMarkers, kPaletteColor);
  // With n palette items the frame is 300 + 660n twips high, and item i's top is 300 + 660i.
  const int32_t paletteHeight = kItemTop + pictures::kPaletteItems * kItemStep;
  platform::PlaceTwips(frmMarkers, 100, 100, kPaletteWidth, paletteHeight);
  for (int i = 0; i < pictures::kPaletteItems; ++i) {
    const int32_t top = kItemTop + i * kItemStep;
    // Each box is the symbol plus the 40-twip margin that MarkerSymbolImage adds, so the pixmap
    // fits it exactly.
    platform::PlaceTwips(PaletteBoxes[size_t(i)], 90, top, kSymbolWidth + 40, kSymbolHeight + 40);
    platform::PlaceTwips(PaletteLabels[size_t(i)], 460, top, kPaletteWidth - 520, kSymbolHeight + 40);
  }
  // The preview under the palette.
  imgMrk->move(platform::TwipsToPxX(100), platform::TwipsToPxY(100 + paletteHeight + 200));
}

void frmAddMarker::DrawMarkerPalette() {
  const auto& palette = pictures::MarkerPalette();
  for (int i = 0; i < pictures::kPaletteItems; ++i) {
    PaletteBoxes[size_t(i)]->setPixmap(
        QPixmap::fromImage(MarkerSymbolImage(palette[size_t(i)].Type, kSymbolWidth, kSymbolHeight, false)));
  }
}

// Runs once before exec: shows or hides the development and retake items, clears any selection and
// draws the whole window, so the window is drawn before it first shows.
void frmAddMarker::PrepareShowing() {
  const bool dev = DevMode();
  mnuClearRef->setVisible(dev);
  mnuAddMultiples->setVisible(dev);
  mnusetretake->setVisible(core::StartUpValues().PicRetakeLogic != 0);
  pictures::Deselect(Hit);
  DrawMarkerWdw();
}

void frmAddMarker::Form_Unload() { platform::CloseHelp(); }

// Draws the cemetery, section or block thumbnail (index 0 to 2) into surfaces_[index + 1], with
// its caption above it, and records the record it shows for clicks.
void frmAddMarker::DrawThumbnail(int index, int32_t record, const char* level, const pictures::ThumbBox& box) {
  windowkit::PictureBox* maps[3] = {picCem, picSec, picBlk};
  QLabel* caps[3] = {lblCem, lblsec, lblBlk};
  const int32_t tops[3] = {Layout.lblCemTop, Layout.lblSecTop, Layout.lblBlkTop};
  platform::PlaceTwips(caps[index], Layout.ThumbLeft, tops[index], Layout.ThumbSide, kLabelHeight);
  auto& s = surfaces_[index + 1];
  // Cleared first, so a thumbnail that cannot be drawn ignores clicks in Thumbnail_MouseUp.
  thumbRecord_[index] = 0;
  const core::StrucRcd* rc = Rcd(record);
  // A record without a size leaves its thumbnail empty.
  if (!rc || !box.Shown) {
    s.reset();
    maps[index]->clear();
    // The empty thumbnail still keeps its square place under the caption.
    platform::PlaceTwips(maps[index], Layout.ThumbLeft, tops[index] + kLabelHeight, Layout.ThumbSide,
                         Layout.ThumbSide);
    return;
  }
  // The surface takes the layout's size; the map is drawn over the record's whole extent from 0,0,
  // and Scale then sets those same record coordinates, so a click's pixels convert back to map
  // units.
  s = NewSurface(box.Width, box.Height);
  render::DrawMap(Request(*s, level), 0, 0, rc->XSize, rc->YSize, record);
  s->Scale(0, 0, rc->XSize, rc->YSize);
  // The widget is sized from the surface's pixels, so it matches the image exactly.
  maps[index]->setGeometry(platform::TwipsToPxX(Layout.ThumbLeft), platform::TwipsToPxY(tops[index] + kLabelHeight),
                           s->WidthPx(), s->HeightPx());
  maps[index]->setPixmap(QPixmap::fromImage(s->Image()));
  thumbRecord_[index] = record;
}

void frmAddMarker::DrawMarkerWdw() {
  const core::StructureModelState& m = core::StructureModel();
  // Without a current lot nothing is drawn, and the previous drawing stays.
  if (!Rcd(m.CurLot)) return;
  // Loading the lot's graves first gives LotGraveGrid.CellWidth for the layout.
  core::LoadLotGraves(m.CurLot);
  pictures::MarkerLayoutInput in;
  // The layout works in twips, converted from the body's pixel size.
  in.WindowWidth = int32_t(std::lround(platform::PxToTwipsX(body->width())));
  in.WindowHeight = int32_t(std::lround(platform::PxToTwipsY(body->height())));
  in.PaletteWidth = kPaletteWidth;
  in.LabelHeight = kLabelHeight;
  in.DevMode = DevMode();
  in.CellWidth = m.LotGraveGrid.CellWidth;
  // A missing record leaves its width and height at the input's defaults.
  if (const core::StrucRcd* r = Rcd(m.CurCem)) in.CemWidth = r->XSize, in.CemHeight = r->YSize;
  if (const core::StrucRcd* r = Rcd(m.CurSec)) in.SecWidth = r->XSize, in.SecHeight = r->YSize;
  if (const core::StrucRcd* r = Rcd(m.CurBlk)) in.BlkWidth = r->XSize, in.BlkHeight = r->YSize;
  Layout = pictures::ComputeMarkerLayout(in);
  platform::PlaceTwips(lblLot, Layout.lblLotLeft, 0, Layout.picLotWidth, kLabelHeight);
  platform::PlaceTwips(picLot, Layout.picLotLeft, Layout.picLotTop, Layout.picLotWidth, Layout.picLotHeight);

  // No event runs while the maps are drawn (nothing here lets them run), so
  // no command can reach a half-drawn window; one repaint follows the new
  // maps once the caller has returned to the event loop.
  DrawThumbnail(0, m.CurCem, "sec", Layout.Cem);
  // Each thumbnail gets the level name of the structure below it: "sec" for the cemetery, "blk"
  // for the section, "lot" for the block.
  DrawThumbnail(1, m.CurSec, "blk", Layout.Sec);
  lblsec->setText(Q("Section " + Id(m.CurSec)));
  DrawThumbnail(2, m.CurBlk, "lot", Layout.Blk);
  lblBlk->setText(Q("Block " + Id(m.CurBlk)));
  lblLot->setText(Q("Lot " + Id(m.CurLot)));

  // The view is a Layout.W x Layout.H box centred on the lot; e.g. centre 5000,3000 with W 400 and
  // H 300 gives left 4800, top 2850, right 5200, bottom 3150.
  int32_t cx = 0, cy = 0;
  panwindow::PanViewCentre(cx, cy);
  ViewLeft = cx - Layout.W / 2.0;
  ViewTop = cy - Layout.H / 2.0;
  ViewRight = ViewLeft + Layout.W;
  ViewBottom = ViewTop + Layout.H;
  auto& s = surfaces_[0];
  // The lot map's surface takes picLot's pixel size as just placed, not the layout's twips.
  s = std::make_unique<platform::ImageSurface>(std::max(1, picLot->width()), std::max(1, picLot->height()),
                                               platform::TwipsPerPixelX(), platform::TwipsPerPixelY());
  // The map of the current cemetery is drawn within the view box only, and Scale then sets the
  // same box for converting clicks.
  render::DrawMap(Request(*s, "nam"), float(ViewLeft), float(ViewTop), float(ViewRight), float(ViewBottom), m.CurCem);
  s->Scale(ViewLeft, ViewTop, ViewRight, ViewBottom);
  s->SetDrawWidth(5);
  // A frame 5 wide in colour 0 along the view's edge.
  s->Line(ViewLeft, ViewTop, ViewRight, ViewBottom, platform::LineForm::Box, 0);
  s->SetDrawWidth(1);
  ++DrawCount;
  // ShowSelMarker puts the finished image on picLot, with or without the selection ring.
  ShowSelMarker();
}

void frmAddMarker::ShowSelMarker() {
  picStnDrag->hide();
  platform::ImageSurface* s = surfaces_[0].get();
  // A selection outside the view, or no lot map at all, is cleared, so later menu actions find
  // nothing selected.
  if (!s || !pictures::SelectionInView(Hit, ViewLeft, ViewTop, ViewRight, ViewBottom)) {
    pictures::Deselect(Hit);
    imgMrk->hide();
    if (s) picLot->setPixmap(QPixmap::fromImage(s->Image()));
    return;
  }
  // The drag box is centred on the marker's map point, converted to pixels and offset by picLot's
  // place, since both widgets are children of the body.
  const QImage symbol = MarkerSymbolImage(Hit.SelMrkTyp, Layout.DragWidth, Layout.DragHeight, true);
  picStnDrag->setPixmap(QPixmap::fromImage(symbol));
  // The map shows through the box, whatever colours the form was given.
  picStnDrag->setAutoFillBackground(false);
  picStnDrag->resize(symbol.size());
  const int left = picLot->x() + int(std::lround(s->ToPixelX(Hit.SelMrkMapX))) - symbol.width() / 2;
  const int top = picLot->y() + int(std::lround(s->ToPixelY(Hit.SelMrkMapY))) - symbol.height() / 2;
  picStnDrag->move(left, top);
  s->SetForeColor(kRed);
  s->SetDrawWidth(3);
  // The ring is drawn onto the surface itself, so it stays until the next DrawMarkerWdw makes a
  // new surface.
  s->Circle(Hit.SelMrkMapX, Hit.SelMrkMapY, 19.2);
  s->SetForeColor(0);
  s->SetDrawWidth(1);
  picLot->setPixmap(QPixmap::fromImage(s->Image()));
  picStnDrag->show();
  // Raised so it stays above picLot, which shares its parent.
  picStnDrag->raise();
  ShowMarkerPic(Hit.SelMrkPicname);
}

void frmAddMarker::ShowMarkerPic(const std::string& picname) {
  imgMrk->hide();
  // Only a picture name of the picture folder is read: nothing outside it.
  if (picname.empty() || !core::PictureNameOk(picname)) return;
  const std::string path = pf::JoinPath(core::Options().PicDir, picname);
  if (!pf::IsFile(path)) return;
  // The limit passed to ComputePreviewSize is the palette's width, three times that in development
  // mode.
  const int m = platform::TwipsToPxX(kPaletteWidth * (DevMode() ? 3 : 1));
  const QSize size = platform::pictures::ReadPictureSize(path);
  const pictures::PreviewSize p = pictures::ComputePreviewSize(m, size.width(), size.height());
  if (!p.Shown) return;
  // The picture is read at the preview size and scaled only when the reader returns some other
  // size.
  const QImage picture = platform::pictures::ReadPicture(path, QSize(p.Width, p.Height));
  if (picture.isNull()) return;
  imgMrk->setPixmap(QPixmap::fromImage(
      picture.size() == QSize(p.Width, p.Height) ? picture
                                                 : picture.scaled(p.Width, p.Height, Qt::IgnoreAspectRatio,
                                                                  Qt::SmoothTransformation)));
  imgMrk->resize(p.Width, p.Height);
  imgMrk->show();
}

void frmAddMarker::Redraw() { DrawMarkerWdw(); }

void frmAddMarker::QueueRedraw() {
  // Requests made before the event loop runs again collapse into one drawing.
  if (redrawQueued_) return;
  redrawQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    redrawQueued_ = false;
    DrawMarkerWdw();
  });
}

void frmAddMarker::picLot_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint pos) {
  platform::ImageSurface* s = surfaces_[0].get();
  if (button != Qt::LeftButton || !s) return;
  const float x = float(s->FromPixelX(pos.x())), y = float(s->FromPixelY(pos.y()));
  // Only Shift, Ctrl and Alt are compared, so any other modifier held with Ctrl+Shift still counts
  // as Ctrl+Shift.
  const auto held = keys & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // In development mode Ctrl+Shift with a left click quick-adds a stone at the point instead of
  // selecting.
  if (DevMode() && held == (Qt::ShiftModifier | Qt::ControlModifier)) {
    pictures::QuickAddStone(Hit, x, y);
    Redraw();
    return;
  }
  // Selecting at the point replaces Hit; the redraw then places the drag box for the new
  // selection, or hides it.
  pictures::SelectMarkerAtPoint(Hit, x, y);
  // What waits runs once this handler has returned to the event loop.
  Redraw();
}

void frmAddMarker::Thumbnail_MouseUp(int index, Qt::MouseButton button, QPoint pos) {
  if (button != Qt::LeftButton || index < 0 || index > 2) return;
  platform::ImageSurface* s = surfaces_[index + 1].get();
  // thumbRecord_ 0 means the thumbnail was left empty, so a click on it does nothing.
  if (!s || thumbRecord_[index] <= 0) return;
  if (pictures::GoToLotAtPoint(Hit, thumbRecord_[index], float(s->FromPixelX(pos.x())), float(s->FromPixelY(pos.y()))))
    Redraw();
}

// source -1 is the drag box, that is the selected marker, moved; 0 and up is the index of a
// palette item added at the point.
void frmAddMarker::picLot_DragDrop(int source, QPoint pos) {
  platform::ImageSurface* s = surfaces_[0].get();
  if (!s) return;
  const float x = float(s->FromPixelX(pos.x())), y = float(s->FromPixelY(pos.y()));
  if (source == -1)
    pictures::DropSelectedMarker(Hit, x, y);
  else
    pictures::DropPaletteItem(Hit, source, x, y);
  Redraw();
}

void frmAddMarker::picStnDrag_DragDrop(QPoint pos) {
  platform::ImageSurface* s = surfaces_[0].get();
  if (!s) return;
  // The small move is the pixel distance from the grab point, turned into inches with the
  // surface's map width and height per pixel.
  const int32_t dx = pictures::PixelsToInches(pos.x() - GrabPoint.x(), s->ScaleWidth(), s->WidthPx());
  const int32_t dy = pictures::PixelsToInches(pos.y() - GrabPoint.y(), s->ScaleHeight(), s->HeightPx());
  pictures::SmallMoveSelectedMarker(Hit, dx, dy);
  Redraw();
}

void frmAddMarker::DropAt(QPoint bodyPos) {
  // -2 means no drag is under way; the state is reset before anything else, so a drop is handled
  // once.
  const int source = dragSource_;
  dragSource_ = -2;
  dragging_ = false;
  if (source == -2) return;
  QWidget* target = body->childAt(bodyPos);
  if (target == picStnDrag) {
    // The drag box dropped on itself is the small move; a palette item
    // dropped there adds nothing.
    if (source == -1)
      picStnDrag_DragDrop(picStnDrag->mapFrom(body, bodyPos));
    else
      Redraw();
    return;
  }
  // A drop anywhere else is ignored.
  if (target == picLot) picLot_DragDrop(source, picLot->mapFrom(body, bodyPos));
}

// Turns the mouse on the palette, drag box, maps and preview into actions; every other event goes
// to the base class. A left press on a drag source starts a drag, and its release becomes a drop
// if the mouse moved at least the start-drag distance, or a plain click otherwise; releases on the
// maps act as clicks.
bool frmAddMarker::eventFilter(QObject* o, QEvent* e) {
  const QEvent::Type type = e->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
    return platform::UnloadOnceDialog::eventFilter(o, e);
  auto* me = static_cast<QMouseEvent*>(e);
  const QPoint pos = me->position().toPoint();
  const QPoint global = me->globalPosition().toPoint();
  int palette = -1;
  for (int i = 0; i < pictures::kPaletteItems; ++i)
    if (o == PaletteBoxes[size_t(i)]) palette = i;
  const bool dragSource = palette >= 0 || o == picStnDrag;
  if (type == QEvent::MouseButtonPress) {
    // A right press on the drag box opens the marker pop-up, with Delete Picture enabled only when
    // the selection has a picture.
    if (o == picStnDrag && me->button() == Qt::RightButton) {
      mnuDeletePic->setEnabled(!Hit.SelMrkPicname.empty());
      ShowPopupMenu(*mnuMarkerPopUp);
      return true;
    }
    if (dragSource && me->button() == Qt::LeftButton) {
      // The press grabs the mouse: the moves and the release come back to
      // the source, wherever they happen.
      dragSource_ = palette >= 0 ? palette : -1;
      dragStart_ = global;
      dragging_ = false;
      // The grab point is kept in the drag box's own pixels, for picStnDrag_DragDrop.
      if (o == picStnDrag) GrabPoint = pos;
      return true;
    }
    // Presses on the maps are consumed too, so only their releases act.
    return dragSource || o == picLot || o == picCem || o == picSec || o == picBlk;
  }
  if (type == QEvent::MouseMove) {
    // A move marks the drag once the mouse has gone the start-drag distance from the press in
    // Manhattan length.
    if (dragSource && dragSource_ != -2 &&
        (global - dragStart_).manhattanLength() >= QApplication::startDragDistance())
      dragging_ = true;
    return dragSource;
  }
  // A release.
  if (dragSource) {
    if (dragSource_ == -2) return true;
    // A release far enough from the press counts as a drop even without a move event, e.g. after a
    // very fast drag.
    const bool moved = dragging_ || (global - dragStart_).manhattanLength() >= QApplication::startDragDistance();
    if (!moved) {
      dragSource_ = -2;  // a click: no drop
      return true;
    }
    // The drop target is found at the release point in body coordinates.
    DropAt(body->mapFromGlobal(global));
    return true;
  }
  if (o == picLot) {
    picLot_MouseUp(me->button(), me->modifiers(), pos);
    return true;
  }
  const QObject* maps[3] = {picCem, picSec, picBlk};
  for (int i = 0; i < 3; ++i)
    if (o == maps[i]) {
      Thumbnail_MouseUp(i, me->button(), pos);
      return true;
    }
  // A right release on the preview opens the big picture directly.
  if (o == imgMrk && me->button() == Qt::RightButton) {
    mnuShowBiggy_Click();
    return true;
  }
  return platform::UnloadOnceDialog::eventFilter(o, e);
}

bool frmAddMarker::event(QEvent* e) {
  // The first activation's steps ran before the window was shown
  // (PrepareShowing): coming back from a message box or the help window
  // draws nothing and keeps the selection.
  return platform::UnloadOnceDialog::event(e);
}

void frmAddMarker::resizeEvent(QResizeEvent* e) {
  platform::UnloadOnceDialog::resizeEvent(e);
  // The controls follow; the maps keep their drawing until the next redraw.
  Arrange();
}

// Report hands back "F6", Lot "F5" and Pan "F8"; ShowMarkerWindow returns this key after closing.
void frmAddMarker::mnuReport_Click() {
  MarkerWdwReturnKey = "F6";
  close();
}
void frmAddMarker::mnuLot_Click() {
  MarkerWdwReturnKey = "F5";
  close();
}
void frmAddMarker::mnuPan_Click() {
  MarkerWdwReturnKey = "F8";
  close();
}
void frmAddMarker::mnuExit_Click() { close(); }

void frmAddMarker::mnGoToLot_Click() {
  // A result above 0 means a lot was chosen, and only then is the window redrawn for it.
  if (core::AskLotId() > 0) Redraw();
}

void frmAddMarker::mnuAlignLeft_Click() {
  // true aligns to the grave's left side, false to its right.
  pictures::AlignSelectedMarker(Hit, true);
  Redraw();
}
void frmAddMarker::mnuAlignRught_Click() {
  pictures::AlignSelectedMarker(Hit, false);
  Redraw();
}
void frmAddMarker::mnuNudgeDown_Click() {
  // The four nudges pass steps of 3, their sign giving the direction in the menu captions.
  pictures::MoveSelectedMarkerBy(Hit, 0, 3);
  Redraw();
}
void frmAddMarker::mnuNudgeUp_Click() {
  pictures::MoveSelectedMarkerBy(Hit, 0, -3);
  Redraw();
}
void frmAddMarker::mnuNudgeLeft_Click() {
  pictures::MoveSelectedMarkerBy(Hit, -3, 0);
  Redraw();
}
void frmAddMarker::mnuNudgeRight_Click() {
  pictures::MoveSelectedMarkerBy(Hit, 3, 0);
  Redraw();
}

void frmAddMarker::mnuHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, kMarkerHelp); }

void frmAddMarker::mnuShowBiggy_Click() {
  // Without a selected marker picture the notice shows and no window opens.
  if (Hit.SelMrkPicname.empty()) {
    platform::MsgBox("     !!! NO PICTURE AVAILABLE !!!");
    return;
  }
  core::ShowBigPic(Hit.SelMrkPicname);
}

void frmAddMarker::mnuDelMark_Click() {
  if (pictures::DeleteSelectedMarker(Hit)) Redraw();
}

void frmAddMarker::mnusetretake_Click() {
  // The retake option is checked again before the toggle.
  if (core::StartUpValues().PicRetakeLogic == 0) return;
  if (pictures::ToggleRetake(Hit)) Redraw();
}

std::string frmAddMarker::GetMarkerPicFile(const std::string& mode) {
  // There is no scanner: "SCAN" chooses nothing.
  if (mode == "SCAN") return std::string();
  platform::FileRequest r;
  r.title = "Select picture file";
  r.filter = "Jpeg files (*.jpg)|*.jpg;*.JPG;*.jpeg;*.JPEG";
  r.initialDir = core::Options().PicSourceDir;
  const std::optional<std::string> chosen = platform::Prompts().OpenFile(r);
  if (!chosen || chosen->empty()) return std::string();
  // The chosen path is made absolute and resolved; a cancelled or empty choice gives "".
  return pf::Resolve(pf::AbsolutePath(*chosen));
}

void frmAddMarker::mnuAddPicture_Click() {
  const std::string chosen = GetMarkerPicFile("NOSCAN");
  if (chosen.empty()) return;
  // The file is attached to the selected marker; the window redraws only when that succeeds.
  if (pictures::AttachPictureToSelection(Hit, chosen)) Redraw();
}

void frmAddMarker::mnuAddMultiples_Click() {
  if (!DevMode()) return;
  // The mass load asks for each file through GetMarkerPicFile and is run only in development mode.
  pictures::MassLoadMarkers(Hit, [this] { return GetMarkerPicFile("NOSCAN"); });
  // One redraw is queued for when the event loop runs again.
  QueueRedraw();
}

void frmAddMarker::mnuDeletePic_Click() {
  if (pictures::DeleteSelectedPicture(Hit)) Redraw();
}

void frmAddMarker::ChangeMarkerType(const std::string& type) {
  if (pictures::ChangeSelectedMarkerType(Hit, type)) Redraw();
}

void frmAddMarker::mnuClearRef_Click() {
  // The redraw is queued only when the references were cleared.
  if (pictures::ClearCurrentBlockRefs()) QueueRedraw();
}

namespace pictures {

std::string ShowMarkerWindow(QWidget* parent) {
  // Without a current lot no window opens and "" comes back.
  if (!Rcd(core::StructureModel().CurLot)) {
    platform::MsgBox(platform::CrLines({"No lot is chosen.", "Choose a lot on the map or in the select table first."}));
    return "";
  }
  frmAddMarker w(parent);
  // Drawn before exec, so the window shows complete on opening.
  w.PrepareShowing();
  w.exec();
  return w.MarkerWdwReturnKey;
}

}  // namespace pictures
