/*
 * The map preview window. It keeps a single window, takes the chosen cemetery, section, block, lot
 * or name-index record and splits its printed size into a grid of printer pages. It draws each
 * page as a thumbnail by drawing the map in tiles, and prints the selected pages through a print
 * job. Form_Load shows the window and picks the map. SelectMapType finds the record (wrapping
 * sections, blocks and lots in the header record), sizes it and calls BuildPreview. The first
 * activation saves the header and index records; Form_Unload puts them back, shows the caller
 * again and deletes the window. While busy_ is set, a build or print runs, and a close only sets
 * PrintCancelled. frmPrevuHdr edits the header text and band height.
 */
#include "printing/frmprevue.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPalette>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/find_state.h"
#include "core/findengine.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/printer.h"
#include "core/printer_state.h"
#include "core/searchset.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "platform/events.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/print_progress.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/system.h"
#include "platform/text.h"
#include "printing/dlgprintinfo.h"
#include "printing/frmmakebmp.h"
#include "printing/logic/mapbitmap.h"
#include "printing/logic/pagegrid.h"
#include "printing/logic/preview_state.h"
#include "printing/logic/printrun_state.h"
#include "printing/lotprint.h"
#include "render/drawmap.h"
#include "render/markers.h"
#include "render/nameindex_state.h"
#include "render/request.h"
#include "windowkit/navigation.h"
#include "windowkit/notices.h"
#include "windowkit/textboxes.h"

using platform::FromCp1252;
using platform::PlaceTwips;
using platform::ToCp1252;

namespace printing {

// The surface has the given pixel size and the screen's twips per pixel. The label may be null;
// BuildPreview passes null for thumbnails and puts a bordered copy of the image into the label
// itself.
LabelSurface::LabelSurface(QLabel* label, int widthPx, int heightPx)
    : ImageSurface(widthPx, heightPx, platform::TwipsPerPixelX(), platform::TwipsPerPixelY()), label_(label) {}

void LabelSurface::Refresh() {
  // With no label, Refresh does nothing; otherwise the whole current image replaces the label's
  // pixmap.
  if (label_) label_->setPixmap(QPixmap::fromImage(Image()));
}

namespace {

// The one preview window, or null. Form_Unload and the destructor clear it, so the next
// ShowMapPreview builds a new window.
frmPrevue*& Instance() {
  static frmPrevue* w = nullptr;
  return w;
}

// Keyed by the PreviewCaller name. Each function returns the window that is hidden while the
// preview is open and shown again at the unload.
std::map<std::string, std::function<QWidget*()>>& Callers() {
  static std::map<std::string, std::function<QWidget*()>> callers;
  return callers;
}

}  // namespace

// An existing window comes forward with its current map; no new map is chosen from
// MapPreviewRequest until it has been unloaded.
void ShowMapPreview() {
  frmPrevue*& w = Instance();
  if (w) {  // the one window: brought forward as it is
    w->show();
    w->activateWindow();
    w->raise();
    return;
  }
  w = new frmPrevue();
  w->Form_Load();
}

frmPrevue* MapPreviewWindow() { return Instance(); }

void UnloadMapPreview() {
  // Runs the full unload: records restored, caller shown, window deleted later.
  if (frmPrevue* w = Instance()) w->Form_Unload();
}

void SetPreviewCaller(const std::string& key, std::function<QWidget*()> window) {
  // An empty function removes the key, so Caller then falls back to the main widget for "SEL" or
  // to no window at all.
  if (window) Callers()[key] = std::move(window);
  else Callers().erase(key);
}

}  // namespace printing

namespace {

using printing::Preview;

// Subtracted from the image size so the border's right and bottom edges fall inside the image.
constexpr int kThumbBorder = 1;
// Help context of Form Overview (F1); Program Overview passes 0.
constexpr int32_t kHelpContext = 5600;
// Colours in BGR order, as SetBoxColor and SetBackColor take them, so red is the low byte.
constexpr unsigned kWhite = 0xFFFFFF, kRed = 0x0000FF;

// Row 0 and rows past the end give null. Since FindStrucRcd answers 0 when nothing is found, a
// failed search never yields a record here.
core::StrucRcd* Record(int32_t row) {
  auto& rcds = core::StructureModel().StrucRcds;
  return row > 0 && size_t(row) < rcds.size() ? &rcds[size_t(row)] : nullptr;
}

// Empty string for row 0 or a row past the end, as with Record.
std::string TypeOf(int32_t row) {
  const auto& t = core::StructureModel().StrucTypes;
  return row > 0 && size_t(row) < t.size() ? t[size_t(row)] : std::string();
}

std::string IdOf(int32_t row) {
  const auto& t = core::StructureModel().StrucIds;
  return row > 0 && size_t(row) < t.size() ? t[size_t(row)] : std::string();
}

// The upper-cased cemetery name, a space, then the site kind as stored.
std::string CemeteryTitle() {
  const core::OptionsState& o = core::Options();
  return platform::UpperCase(o.CemeteryName) + " " + o.SiteKind;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = {}) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  // Plain text, so names that look like markup are shown literally.
  l->setTextFormat(Qt::PlainText);
  return l;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  return b;
}

// Brings a window to the front where the window system can (not offscreen).
void BringToFront(QWidget* w) {
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
}

// Widget sizes converted from pixels to twips, the unit PlaceTwips uses; RightTwips is the right
// edge in the parent's twips.
double WidthTwips(QWidget* w) { return platform::PxToTwipsX(w->width()); }
double HeightTwips(QWidget* w) { return platform::PxToTwipsY(w->height()); }
double RightTwips(QWidget* w) { return platform::PxToTwipsX(w->x()) + WidthTwips(w); }

// A text box's colour: its text area (a red mark names a refused box) and
// what is around it.
void SetBoxColor(QLineEdit* box, unsigned bgr) {
  // Both the back colour and the palette's Base role are set, because Base is what a QLineEdit
  // paints its text area with.
  platform::SetBackColor(box, bgr);
  QPalette p = box->palette();
  p.setColor(QPalette::Base, platform::ToQColor(bgr));
  box->setPalette(p);
}

// Wraps a section, block or lot in the header record: its first member the
// row, its size the row's with a band above for the header text. The
// header's row, or the row itself without a header record.
int32_t WrapInHeader(int32_t row, const std::string& type) {
  // The header is the record with id "1" and type "HDR", changed in place; Form_Unload restores
  // it. With a MaxNameHeight of 2, a lot 20 high gets a header 20 + 3 × 2 = 26 high. A block 100
  // high gets max(110, 118) = 118, and a block 200 high gets max(220, 218) = 220.
  const int32_t hdr = core::FindStrucRcd("1", "HDR");
  core::StrucRcd* h = Record(hdr);
  const core::StrucRcd* m = Record(row);
  if (!h || !m || hdr == row) return row;
  const float H = m->YSize, name = core::Options().MaxNameHeight;
  h->FirstMbr = row;
  h->XSize = m->XSize;
  h->YSize = type == "LOT" ? H + 3 * name : std::max(1.1f * H, 9 * name + H);
  return hdr;
}

}  // namespace

// ---------------------------------------------------------------------------
// frmPrevue

frmPrevue::frmPrevue(QWidget* parent) : QMainWindow(parent), picPrtCpy(1, 1, platform::TwipsPerPixelX(), platform::TwipsPerPixelY()) {
  // The window is not deleted by Qt on close: Form_Unload hides it and calls deleteLater itself,
  // and closeEvent can refuse a close while busy.
  setObjectName("frmPrevue");
  setAttribute(Qt::WA_DeleteOnClose, false);

  // mnuNamIdxType and mnuBigMap both lead to the name index; Form_Activate shows only one of them,
  // depending on the developer mode.
  mnuMapType = menuBar()->addMenu("Map &Type");
  mmuCemMap = mnuMapType->addAction("&Cemetery");
  mnuSectionMap = mnuMapType->addAction("&Section");
  mnuBlockMap = mnuMapType->addAction("&Block");
  mnuLotMap = mnuMapType->addAction("L&ot");
  mnuBigMap = mnuMapType->addAction(" &Name Index");
  mnuNamIdxType = mnuMapType->addMenu("Name Index");
  mnuIdxTypeCeM = mnuNamIdxType->addAction("Cemetery");
  mnuIdxTypeSec = mnuNamIdxType->addAction("Section");
  mnuIdxTypeBlk = mnuNamIdxType->addAction("Block");
  mnuOptions = menuBar()->addMenu("&Options");
  mnuAdvOptions = mnuOptions->addAction("&Advanced Map Options");
  mnuHelp = menuBar()->addMenu("&Help");
  mnuFormHelp = mnuHelp->addAction("&Form Overview");
  mnuFormHelp->setShortcut(Qt::Key_F1);
  mnuProgHelp = mnuHelp->addAction("&Program Overview");
  mnuProgHelp->setShortcut(Qt::Key_F2);
  mnuExit = menuBar()->addAction("E&xit");

  canvas = new QWidget(this);
  canvas->setObjectName("canvas");
  setCentralWidget(canvas);

  fraCemOpt = new QGroupBox("Cemetery options", canvas);
  fraCemOpt->setObjectName("fraCemOpt");
  // PlaceTwips positions are in twips inside the parent widget.
  PlaceTwips(fraCemOpt, 120, 0, 2520, 8400);
  chkShowHiLite = new QCheckBox("H&Ilite Slctd", fraCemOpt);
  chkShowHiLite->setObjectName("chkShowHiLite");
  PlaceTwips(chkShowHiLite, 120, 300, 2200, 300);
  chkDimen = new QCheckBox("Show Dimensions", fraCemOpt);
  chkDimen->setObjectName("chkDimen");
  PlaceTwips(chkDimen, 120, 640, 2200, 300);
  frmLowlEVEL = new QGroupBox("Detail Level", fraCemOpt);
  frmLowlEVEL->setObjectName("frmLowlEVEL");
  PlaceTwips(frmLowlEVEL, 120, 1000, 2280, 1900);
  optSections = new QRadioButton("&Sections", frmLowlEVEL);
  optBlocks = new QRadioButton("&Blocks", frmLowlEVEL);
  optLots = new QRadioButton("&Lots", frmLowlEVEL);
  optGraves = new QRadioButton("&Graves", frmLowlEVEL);
  optNames = new QRadioButton("&Names", frmLowlEVEL);
  // The five detail levels are stacked 320 twips apart, so optLots, the third, sits at 280 + 640 =
  // 920.
  const char* optNamesList[] = {"optSections", "optBlocks", "optLots", "optGraves", "optNames"};
  QRadioButton* opts[] = {optSections, optBlocks, optLots, optGraves, optNames};
  for (int i = 0; i < 5; ++i) {
    opts[i]->setObjectName(optNamesList[i]);
    PlaceTwips(opts[i], 120, 280 + 320 * i, 2000, 300);
  }
  // Lots is the starting detail level; BuildPreview reads the checked button each time.
  optLots->setChecked(true);
  cmdHeader = NewButton(fraCemOpt, "cmdHeader", "Hea&der...");
  PlaceTwips(cmdHeader, 120, 3000, 2280, 360);
  lblPicWidth = NewLabel(fraCemOpt, "lblPicWidth", "Cem width");
  PlaceTwips(lblPicWidth, 120, 3480, 1200, 300);
  // The starting sizes are replaced once a map is chosen: SelectMapType writes the width and the
  // height follows it.
  txtCemWidth = new QLineEdit("10", fraCemOpt);
  txtCemWidth->setObjectName("txtCemWidth");
  PlaceTwips(txtCemWidth, 1400, 3440, 1000, 340);
  lblPicHeight = NewLabel(fraCemOpt, "lblPicHeight", "Cem height");
  PlaceTwips(lblPicHeight, 120, 3880, 1200, 300);
  txtCemHeight = new QLineEdit("5", fraCemOpt);
  txtCemHeight->setObjectName("txtCemHeight");
  PlaceTwips(txtCemHeight, 1400, 3840, 1000, 340);
  cmdBestFit = NewButton(fraCemOpt, "cmdBestFit", "Best Fit");
  PlaceTwips(cmdBestFit, 120, 4300, 2280, 360);
  cmdOnePagePrevu = NewButton(fraCemOpt, "cmdOnePagePrevu", "One page preview");
  PlaceTwips(cmdOnePagePrevu, 120, 4740, 2280, 360);
  cmdFullSizePrevu = NewButton(fraCemOpt, "cmdFullSizePrevu", "Full size preview");
  PlaceTwips(cmdFullSizePrevu, 120, 5180, 2280, 360);
  cmdPSetup = NewButton(fraCemOpt, "cmdPSetup", "Printer Set&up...");
  PlaceTwips(cmdPSetup, 120, 5740, 2280, 360);
  cmdPrint = NewButton(fraCemOpt, "cmdPrint", "&Print");
  PlaceTwips(cmdPrint, 120, 6180, 2280, 360);
  cmdPrint->setDefault(true);
  Command1 = NewButton(fraCemOpt, "Command1", "Make Bit Map File");
  PlaceTwips(Command1, 120, 6740, 2280, 360);

  // The index options stand beside the map options, which the index uses too.
  fraNameIdx = new QGroupBox("Name Index options", canvas);
  fraNameIdx->setObjectName("fraNameIdx");
  PlaceTwips(fraNameIdx, 2720, 0, 2640, 8400);
  fraNameIdx->hide();
  optFmt0 = new QRadioButton("Name   lot/typ/grv", fraNameIdx);
  optFmt0->setObjectName("optFmt0");
  PlaceTwips(optFmt0, 120, 300, 2400, 300);
  optFmt1 = new QRadioButton("Name(typ)   lot/grv", fraNameIdx);
  optFmt1->setObjectName("optFmt1");
  PlaceTwips(optFmt1, 120, 620, 2400, 300);
  optFmt0->setChecked(true);
  lblIdxBlanks = NewLabel(fraNameIdx, "lblIdxBlanks", "Extra name slots");
  PlaceTwips(lblIdxBlanks, 120, 1020, 1500, 300);
  txtIdxBlanks = new QLineEdit("20", fraNameIdx);
  txtIdxBlanks->setObjectName("txtIdxBlanks");
  PlaceTwips(txtIdxBlanks, 1640, 980, 840, 340);
  fraIdxPos = new QGroupBox("Cenetery nsert pos", fraNameIdx);
  fraIdxPos->setObjectName("fraIdxPos");
  PlaceTwips(fraIdxPos, 120, 1420, 2400, 1700);
  // The first nine positions form a 3 × 3 grid, at column i % 3 and row i / 3. "MR" (i = 5) lands
  // at x 120 + 1520 = 1640 and y 300 + 320 = 620. "No cemetery" takes a row of its own below.
  const char* positions[] = {"UL", "UM", "UR", "ML", "MM", "MR", "LL", "LM", "LR", "No cemetery"};
  for (int i = 0; i < 10; ++i) {
    optPosition[size_t(i)] = new QRadioButton(positions[i], fraIdxPos);
    // All ten share one object name; their meaning comes from their index in optPosition, which
    // optPosition_Click turns into IdxCemPos.
    optPosition[size_t(i)]->setObjectName("optPosition");
    if (i < 9) PlaceTwips(optPosition[size_t(i)], 120 + 760 * (i % 3), 300 + 320 * (i / 3), 720, 300);
    else PlaceTwips(optPosition[size_t(i)], 120, 1260, 2160, 300);
  }
  optPosition[0]->setChecked(true);
  lblIdxWid = NewLabel(fraNameIdx, "lblIdxWid", "Index width");
  PlaceTwips(lblIdxWid, 120, 3240, 1500, 300);
  txtIdxWid = new QLineEdit(fraNameIdx);
  txtIdxWid->setObjectName("txtIdxWid");
  PlaceTwips(txtIdxWid, 1640, 3200, 840, 340);
  lblIdxHgt = NewLabel(fraNameIdx, "lblIdxHgt", "Index Height");
  PlaceTwips(lblIdxHgt, 120, 3640, 1500, 300);
  txtIdxHgt = new QLineEdit(fraNameIdx);
  txtIdxHgt->setObjectName("txtIdxHgt");
  PlaceTwips(txtIdxHgt, 1640, 3600, 840, 340);
  fraNamTyp = new QGroupBox("Name Types", fraNameIdx);
  fraNamTyp->setObjectName("fraNamTyp");
  PlaceTwips(fraNamTyp, 120, 4060, 2400, 1560);
  const char* types[] = {"Burials", "Owners", "Reserved", "Contacts"};
  for (int i = 0; i < 4; ++i) {
    chkNamTyp[size_t(i)] = new QCheckBox(types[i], fraNamTyp);
    chkNamTyp[size_t(i)]->setObjectName("chkNamTyp");
    PlaceTwips(chkNamTyp[size_t(i)], 120, 300 + 300 * i, 2160, 300);
  }

  fraPrevue = new QGroupBox("Preview", canvas);
  fraPrevue->setObjectName("fraPrevue");
  picOuterInfo = NewLabel(fraPrevue, "picOuterInfo");
  picSidePic = NewLabel(fraPrevue, "picSidePic");
  picOuterInfo->hide();
  picSidePic->hide();
  // Entry 0 of picPvw and lblPageNo is never a page, since pages are numbered from 1. lblPageNo[0]
  // only gives the height that every page label and LabelGap use.
  picPvw.push_back(NewLabel(fraPrevue, "picPvw"));
  lblPageNo.push_back(NewLabel(fraPrevue, "lblPageNo"));
  picPvw[0]->hide();
  lblPageNo[0]->hide();

  fraDistance = new QGroupBox("Distances", canvas);
  fraDistance->setObjectName("fraDistance");
  lblOrigin = NewLabel(fraDistance, "lblOrigin", "Origin:");
  lblMousePos = NewLabel(fraDistance, "lblMousePos", "Mouse:");
  PlaceTwips(lblOrigin, 120, 240, 2400, 1200);
  PlaceTwips(lblMousePos, 2640, 240, 2400, 1200);

  // The actual-size view. picBig takes focus so that losing it (eventFilter's FocusOut) hides the
  // view, and mouse tracking sends moves without a button held.
  fraBig = new QGroupBox(canvas);
  fraBig->setObjectName("fraBig");
  fraBig->hide();
  picBig = NewLabel(fraBig, "picBig");
  picBig->setFocusPolicy(Qt::StrongFocus);
  picBig->setMouseTracking(true);
  picBig->installEventFilter(this);

  // The cemetery map uses the current cemetery's id. The other map types pass "", which makes
  // SelectMapType ask for an id, offering the current record's.
  connect(mmuCemMap, &QAction::triggered, this, [this] { SelectMapType("CEM", IdOf(core::StructureModel().CurCem)); });
  connect(mnuSectionMap, &QAction::triggered, this, [this] { SelectMapType("SEC", ""); });
  connect(mnuBlockMap, &QAction::triggered, this, [this] { SelectMapType("BLK", ""); });
  connect(mnuLotMap, &QAction::triggered, this, [this] { SelectMapType("LOT", ""); });
  // The plain Name Index entry and the Cemetery entry of the scoped submenu choose the same
  // target.
  for (QAction* a : {mnuBigMap, mnuIdxTypeCeM})
    connect(a, &QAction::triggered, this, [this] { ChooseIndexTarget("CEM", IdOf(core::StructureModel().CurCem)); });
  connect(mnuIdxTypeSec, &QAction::triggered, this,
          [this] { ChooseIndexTarget("SEC", IdOf(core::StructureModel().CurSec)); });
  connect(mnuIdxTypeBlk, &QAction::triggered, this,
          [this] { ChooseIndexTarget("BLK", IdOf(core::StructureModel().CurBlk)); });
  connect(mnuAdvOptions, &QAction::triggered, this, [this] { mnuAdvOptions_Click(); });
  connect(mnuFormHelp, &QAction::triggered, this, [] { platform::ShowHelp(kHelpContext); });
  connect(mnuProgHelp, &QAction::triggered, this, [] { platform::ShowHelp(0); });
  connect(mnuExit, &QAction::triggered, this, [this] { close(); });
  // toggled fires for the button switched off as well, so only the one switched on rebuilds the
  // preview.
  for (QRadioButton* o : opts)
    connect(o, &QRadioButton::toggled, this, [this](bool on) {
      if (on) opt_Click();
    });
  connect(chkDimen, &QCheckBox::toggled, this, [this] { opt_Click(); });
  connect(chkShowHiLite, &QCheckBox::toggled, this, [this] { opt_Click(); });
  connect(cmdBestFit, &QPushButton::clicked, this, [this] { cmdBestFit_Click(); });
  connect(cmdOnePagePrevu, &QPushButton::clicked, this, [this] { cmdOnePagePrevu_Click(); });
  connect(cmdFullSizePrevu, &QPushButton::clicked, this, [this] { cmdFullSizePrevu_Click(); });
  connect(cmdPSetup, &QPushButton::clicked, this, [this] { cmdPSetup_Click(); });
  connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
  connect(cmdHeader, &QPushButton::clicked, this, [this] { cmdHeader_Click(); });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  for (size_t i = 0; i < optPosition.size(); ++i)
    connect(optPosition[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) optPosition_Click(int(i));
    });
  for (QCheckBox* c : chkNamTyp) connect(c, &QCheckBox::toggled, this, [this] { chkNamTyp_Click(); });
  // Typing in an index size box removes the red mark a refused preview left on it.
  connect(txtIdxWid, &QLineEdit::textChanged, this, [this] { SetBoxColor(txtIdxWid, kWhite); });
  connect(txtIdxHgt, &QLineEdit::textChanged, this, [this] { SetBoxColor(txtIdxHgt, kWhite); });
  for (QLineEdit* box : {txtCemWidth, txtCemHeight, txtIdxWid, txtIdxHgt, txtIdxBlanks}) windowkit::SelectAllOnFocus(box);
  // Each size box rewrites the other in the sized record's proportions.
  connect(txtCemWidth, &QLineEdit::textChanged, this, [this] { txtCemWidth_Change(); });
  connect(txtCemHeight, &QLineEdit::textChanged, this, [this] { txtCemHeight_Change(); });
}

frmPrevue::~frmPrevue() {
  // Clears the instance only if it still names this window, so a newer window is never forgotten.
  if (printing::Instance() == this) printing::Instance() = nullptr;
}

QWidget* frmPrevue::Caller() const {
  // A registered caller function comes first; otherwise "SEL" means the navigator's main widget,
  // and any other key means no window to hide or show.
  auto it = printing::Callers().find(caller_);
  if (it != printing::Callers().end()) return it->second();
  if (caller_ == "SEL") return windowkit::Navigator().MainWidget();
  return nullptr;
}

void frmPrevue::Form_Load() {
  SetFormColors(this);
  platform::SetBackColor(fraBig, 0x0000FFFF);  // RGB(255, 255, 0)
  platform::FillWorkArea(this);
  const QFontMetricsF fm(font());
  // The page-label height: one line of the window font in twips, plus 10.
  PlaceTwips(lblPageNo[0], 0, 0, 600, platform::PxToTwipsY(int(std::ceil(fm.height()))) + 10);
  setWindowTitle(FromCp1252(core::Options().CemeteryName + " " + core::Options().SiteKind + " Map Preview"));
  // StripSize is the width of "99.99" in the window font, in twips rounded half-even: the
  // thickness of the strips that show the printed width and height. Text 30 pixels wide at 15
  // twips per pixel gives 450.
  StripSize = int(core::RoundHalfEven(platform::PxToTwipsX(1) * fm.horizontalAdvance("99.99")));
  show();
  Form_Activate();  // showing activates it: the first activation runs before the map is chosen
  caller_ = core::MapPreviewRequest().PreviewCaller;
  // The caller is hidden while the preview is open; Form_Unload shows it again.
  if (QWidget* c = Caller()) c->hide();
  PrintOrientation = int(core::GetPrinterOrientation());
  const core::MapPreviewState& request = core::MapPreviewRequest();
  // A map type named in the request wins; otherwise the current cemetery is shown.
  if (!request.PreviewMapType.empty()) SelectMapType(request.PreviewMapType, request.PreviewMapId);
  else SelectMapType("CEM", IdOf(core::StructureModel().CurCem));
}

void frmPrevue::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  // Every activation refreshes the menus through Form_Activate; its resets run only the first
  // time, and never after the unload.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && !unloaded_) Form_Activate();
}

void frmPrevue::Form_Activate() {
  const bool dev = core::StartUpValues().DevMode != 0;
  // Developer mode offers the index by scope, already at the first activation.
  mnuNamIdxType->menuAction()->setVisible(dev);
  // Only one of the two ways to the name index is visible.
  mnuBigMap->setVisible(!dev);
  // Later activations, such as returning from a message box or the header dialog, keep the chosen
  // map, pages and sizes.
  if (activated_) return;
  activated_ = true;
  fraBig->hide();
  // -1 while the window is open; Form_Unload sets it back to 0.
  Preview().MapPreviewActive = -1;
  // Set to 0 here; if it is -1 at the unload, the select table and the stored find are rebuilt.
  render::NameIndexPage().NameIndexGridLoaded = 0;
  DistOriginX = DistOriginY = 0;
  ShowDistances(0, 0);
  // -1 lets the size boxes follow each other; SyncSizeBox holds it at 0 while it writes.
  SizeSyncOn = -1;
  // The index inset starts as the current cemetery until ChooseIndexTarget picks a section or
  // block.
  render::NameIndexPage().Layout.IdxInsetRcd = core::StructureModel().CurCem;
  // The preview rewrites the header and index records in the structure; the
  // index record is the first member of its map, so both come back at the unload.
  saved_.clear();
  for (int32_t row : {core::FindStrucRcd("1", "HDR"), core::StructureModel().IdxRcd})
    if (const core::StrucRcd* r = Record(row)) saved_.push_back({row, *r});
}

void frmPrevue::Form_Unload() {
  // Guarded, so the Exit menu, the close box and UnloadMapPreview between them run it once.
  if (unloaded_) return;
  unloaded_ = true;
  EndProgress();
  Preview().MapPreviewActive = 0;
  // The name types go back to all four letters, whatever the index options chose.
  core::Options().MapNameTypes = "BORC";
  // The name index sorted the whole grave table into the select table: the
  // selection follows what it now shows, and the stored find's rows moved.
  if (render::NameIndexPage().NameIndexGridLoaded == -1) {
    core::BuildSearchSet(core::SelectTable().ReportGrid);
    core::EndFind(core::Finds().StoredFind);
  }
  for (const SavedRecord& s : saved_)
    if (core::StrucRcd* r = Record(s.row)) *r = s.rcd;
  saved_.clear();
  if (QWidget* c = Caller()) c->show();
  platform::CloseHelp();
  if (printing::Instance() == this) printing::Instance() = nullptr;
  hide();
  // deleteLater rather than delete, because closeEvent calls this from inside the window's own
  // event handling.
  deleteLater();
}

void frmPrevue::closeEvent(QCloseEvent* e) {
  // BuildPreview and PrintSelectedPages check PrintCancelled after each page and stop there,
  // leaving the window open.
  if (busy_) {  // the running build or print stops at its next page instead
    printing::PrintRun().PrintCancelled = -1;
    e->ignore();
    return;
  }
  Form_Unload();
  e->accept();
}

// ---------------------------------------------------------------------------
// The map choice

void frmPrevue::SelectMapType(std::string type, std::string id) {
  // The map type is cleared first and set again only once a record is settled. For LOT, BLK and
  // SEC, the id is replaced by the current record's id; when none was passed, that id is only the
  // default of an input box. For example, ("BLK", "") asks for a block id, offering the current
  // block's. CEM, WCH and IDX keep the id passed, or "1" when it is empty. An id that is not found
  // falls back to the current cemetery.
  core::MapPreviewState& request = core::MapPreviewRequest();
  core::StructureModelState& s = core::StructureModel();
  printing::MapPreviewState& p = Preview();
  request.PreviewMapType.clear();
  const bool asked = id.empty();
  if (id.empty()) id = "1";
  const int32_t current = type == "LOT" ? s.CurLot : type == "BLK" ? s.CurBlk : type == "SEC" ? s.CurSec : -1;
  if (current >= 0) {
    id = IdOf(current);
    if (asked) id = platform::InputBox("Enter " + type + " id", "", id);
  }
  int32_t row = core::FindStrucRcd(id, type);
  if (row == 0) {
    platform::MsgBox("!!! COULD NOT FIND " + type + "." + id + " !!!\r\rCemetery will be shown instead.");
    row = s.CurCem;
    type = "CEM";
  }
  p.PreviewRcd = row;
  request.PreviewMapType = type;
  std::string word = "Cem";
  if (type == "LOT") {
    word = "Lot";
    p.MapHeaderText = "LOT " + IdOf(row);
  } else if (type == "BLK") {
    word = "Blk";
    p.MapHeaderText = "BLOCK " + IdOf(row);
  } else if (type == "SEC") {
    word = "Sec";
    // A cemetery with fewer than two sections shows its own title over the section map.
    p.MapHeaderText = s.SectionCount < 2 ? CemeteryTitle() : "SECTION " + IdOf(row);
  } else if (type == "CEM" || type == "WCH") {
    p.MapHeaderText = CemeteryTitle();
  } else if (type == "IDX") {
    const std::string scope = TypeOf(render::NameIndexPage().Layout.IdxScopeRcd);
    word = scope == "SEC" ? "Sec" : scope == "BLK" ? "Blk" : "Cem";
  }
  // Sections, blocks and lots are previewed inside the header record, which the header dialog can
  // then edit.
  if (type == "LOT" || type == "BLK" || type == "SEC") p.PreviewRcd = WrapInHeader(row, type);
  lblPicWidth->setText(FromCp1252(word + " width"));
  lblPicHeight->setText(FromCp1252(word + " height"));
  if (type == "IDX") {
    fraNameIdx->show();
    cmdBestFit->hide();
    printing::ShowIndexOptions(indexOptions_);
    WriteIndexControls();
    // The index fills its controls from indexOptions_ first, then PreviewIndex reads them back and
    // builds.
    if (!core::CalcPrintScale(p.PreviewRcd)) return;
    PreviewIndex("");
    return;
  }
  fraNameIdx->hide();
  cmdBestFit->show();
  if (!core::CalcPrintScale(p.PreviewRcd)) return;
  // Writing the width runs txtCemWidth_Change, which brings the height box into proportion before
  // the build.
  txtCemWidth->setText(FromCp1252(printing::TwoDecimals(request.MapPrintWidth)));
  BuildPreview();
}

void frmPrevue::ChooseIndexTarget(const std::string& type, const std::string& defaultId) {
  // For campgrounds, a reminder is shown first; the choice still goes on.
  if (core::Options().SiteKind == "CAMPGROUND")
    platform::MsgBox("Do not forget to select only burials and set the nam display level for campgrounds.");
  std::string id = platform::UpperCase(defaultId);
  // Section and block ids are asked for and upper-cased; the cemetery uses the current one without
  // asking.
  if (type == "SEC" || type == "BLK") id = platform::UpperCase(platform::InputBox("Enter " + type + " id", "", id));
  int32_t row = core::FindStrucRcd(id, type);
  // A missing id changes nothing: the previous map and index scope stay.
  if (row == 0) {
    platform::MsgBox("!!! COULD NOT FIND " + type + "." + id + " !!!\r\rTry again:");
    return;
  }
  printing::MapPreviewState& p = Preview();
  if (type == "CEM") p.MapHeaderText = CemeteryTitle();
  else if (type == "SEC") p.MapHeaderText = "SECTION " + IdOf(row);
  else if (type == "BLK") p.MapHeaderText = "BLOCK " + IdOf(row);
  render::NameIndexLayout& layout = render::NameIndexPage().Layout;
  // The scope record decides which names the index takes and which detail levels BuildPreview
  // allows; the inset is what is drawn beside the index.
  layout.IdxScopeRcd = row;
  // The inset of a section or block shows it under its header.
  if (type == "SEC" || type == "BLK") row = WrapInHeader(row, type);
  layout.IdxInsetRcd = row;
  // With type IDX, SelectMapType looks up id "1" as given, with no question.
  SelectMapType("IDX", "1");
}

bool frmPrevue::IndexPreviewed() const {
  // True only when an index record exists and PreviewIndex has made it the preview record.
  const int32_t idx = core::StructureModel().IdxRcd;
  return idx > 0 && Preview().PreviewRcd == idx;
}

void frmPrevue::ReadIndexControls() {
  printing::IndexOptionControls& c = indexOptions_;
  // Copies every control into indexOptions_. If no position button is checked, optPosition keeps
  // its earlier value.
  c.txtIdxBlanks = ToCp1252(txtIdxBlanks->text());
  c.txtIdxWid = ToCp1252(txtIdxWid->text());
  c.txtIdxHgt = ToCp1252(txtIdxHgt->text());
  c.txtCemWidth = ToCp1252(txtCemWidth->text());
  c.optFmt1 = optFmt1->isChecked();
  for (size_t i = 0; i < chkNamTyp.size(); ++i) c.chkNamTyp[i] = chkNamTyp[i]->isChecked();
  for (size_t i = 0; i < optPosition.size(); ++i)
    if (optPosition[i]->isChecked()) c.optPosition = int(i);
}

void frmPrevue::WriteIndexControls() {
  printing::IndexOptionControls& c = indexOptions_;
  // The controls' own events do nothing while they are filled.
  c.OptionsLoading = -1;
  txtIdxBlanks->setText(FromCp1252(c.txtIdxBlanks));
  txtIdxWid->setText(FromCp1252(c.txtIdxWid));
  txtIdxHgt->setText(FromCp1252(c.txtIdxHgt));
  // Writing the width runs the size sync, so the height comes from the inset's proportions, not
  // from the stored options.
  txtCemWidth->setText(FromCp1252(c.txtCemWidth));  // the height box follows the inset's aspect
  (c.optFmt1 ? optFmt1 : optFmt0)->setChecked(true);
  for (size_t i = 0; i < chkNamTyp.size(); ++i) chkNamTyp[i]->setChecked(c.chkNamTyp[i]);
  // An out-of-range position is clamped: 12 checks the tenth button ("No cemetery"), and -3 the
  // first.
  optPosition[size_t(std::clamp(c.optPosition, 0, int(optPosition.size()) - 1))]->setChecked(true);
  c.OptionsLoading = 0;
}

void frmPrevue::PreviewIndex(const std::string& mode) {
  // PreviewRcd is set to the index record before reading the controls, so IndexPreviewed holds
  // during PrepareIndexPreview. Mode "BIG" comes from the full-size button and "" from the others.
  // PrepareIndexPreview can refuse; it then sets the red flags and the name of the box to focus,
  // and nothing is built.
  if (busy_) return;
  Preview().PreviewRcd = core::StructureModel().IdxRcd;
  ReadIndexControls();
  const bool ready = printing::PrepareIndexPreview(indexOptions_, mode);
  // The boxes a refusal marked, and the one it points at.
  const printing::IndexOptionControls& c = indexOptions_;
  // Every call repaints the three boxes, so a box that was refused before and is now accepted
  // turns white again.
  SetBoxColor(txtCemWidth, c.txtCemWidthRed ? kRed : kWhite);
  SetBoxColor(txtIdxWid, c.txtIdxWidRed ? kRed : kWhite);
  SetBoxColor(txtIdxHgt, c.txtIdxHgtRed ? kRed : kWhite);
  if (c.Focus == "txtCemWidth") txtCemWidth->setFocus();
  else if (c.Focus == "txtIdxWid") txtIdxWid->setFocus();
  else if (c.Focus == "txtIdxHgt") txtIdxHgt->setFocus();
  if (ready) BuildPreview();
}

void frmPrevue::optPosition_Click(int index) {
  if (indexOptions_.OptionsLoading == -1 || !IndexPreviewed()) return;
  // Positions are stored from 1: "MM", index 4, stores 5.
  core::Options().IdxCemPos = index + 1;
  PreviewIndex("");
}

void frmPrevue::chkNamTyp_Click() {
  if (indexOptions_.OptionsLoading == -1 || !IndexPreviewed()) return;
  PreviewIndex("");
}

void frmPrevue::mnuAdvOptions_Click() {
  // The preview is rebuilt as soon as Open returns.
  windowkit::Navigator().Open(windowkit::Destination::AdvancedOptions, this);
  BuildPreview();
}

// The bitmap of the map as the preview shows it, at its printed width.
void frmPrevue::Command1_Click() {
  // The job takes its record, level, options, header and print width from the state the last
  // BuildPreview stored. Control changes not yet built are therefore not in the bitmap.
  if (busy_) return;
  const printing::MapPreviewState& p = Preview();
  printing::MapBitmapJob job;
  job.Record = p.PreviewRcd;
  job.Request.Level = render::ParseDetailLevel(p.PreviewDetailLevel);
  job.Request.SetOptions(p.PreviewDrawOptions);
  job.Request.MapPreviewActive = true;
  job.Request.MapHeaderText = p.MapHeaderText;
  job.PrintWidth = core::MapPreviewRequest().MapPrintWidth;
  frmMakeBmp::ShowMakeBmp(job, this);
}

// ---------------------------------------------------------------------------
// Sizes

namespace {
// The record whose aspect the size boxes keep: the inset with the name index.
const core::StrucRcd* SizedRecord(bool index) {
  // Null when the row is out of range, and then neither box follows the other.
  return Record(index ? render::NameIndexPage().Layout.IdxInsetRcd : Preview().PreviewRcd);
}
}  // namespace

namespace {
// The other size box in the record's proportions (other = typed x num / den),
// unless a box is being filled by this already.
void SyncSizeBox(int& syncOn, QLineEdit* typed, QLineEdit* other, double num, double den) {
  // SyncSizeBox only runs while syncOn is -1, and it holds syncOn at 0 during its write. The
  // QSignalBlocker also stops the other box's handler from writing back. For a record 200 wide and
  // 100 high, typing 10 in the width gives a height of 10 × 100 / 200 = 5.00. A record with a zero
  // denominator is never synced.
  if (syncOn != -1 || den == 0) return;
  syncOn = 0;
  {
    const QSignalBlocker block(other);
    other->setText(FromCp1252(printing::TwoDecimals(core::Val(ToCp1252(typed->text())) * num / den)));
  }
  syncOn = -1;
}
}  // namespace

void frmPrevue::txtCemHeight_Change() {
  // Height to width uses XSize / YSize, the inverse of the width handler's ratio.
  if (const core::StrucRcd* r = SizedRecord(IndexPreviewed()))
    SyncSizeBox(SizeSyncOn, txtCemHeight, txtCemWidth, r->XSize, r->YSize);
}

void frmPrevue::txtCemWidth_Change() {
  SetBoxColor(txtCemWidth, kWhite);
  if (const core::StrucRcd* r = SizedRecord(IndexPreviewed()))
    SyncSizeBox(SizeSyncOn, txtCemWidth, txtCemHeight, r->YSize, r->XSize);
}

void frmPrevue::opt_Click() {
  // Toggles before the first activation, or during a build or print, draw nothing.
  if (!activated_ || busy_) return;
  BuildPreview();
}

void frmPrevue::cmdBestFit_Click() {
  // Only refits the size boxes (the height follows the width); the pages are not rebuilt until a
  // preview button is used.
  if (!core::CalcPrintScale(Preview().PreviewRcd)) return;
  txtCemWidth->setText(FromCp1252(printing::TwoDecimals(core::MapPreviewRequest().MapPrintWidth)));
}

void frmPrevue::cmdOnePagePrevu_Click() {
  if (IndexPreviewed()) {
    PreviewIndex("");
    return;
  }
  // The scale is refitted before the build, so the one-page fit does not depend on the size boxes.
  if (!core::CalcPrintScale(Preview().PreviewRcd)) return;
  BuildPreview();
}

void frmPrevue::cmdFullSizePrevu_Click() {
  if (IndexPreviewed()) {
    PreviewIndex("BIG");
    return;
  }
  // Refused before anything changes: a size that is no number above 0 has
  // no page grid (0 in the height box still means the one-page fit).
  const double w = core::Val(ToCp1252(txtCemWidth->text())), h = core::Val(ToCp1252(txtCemHeight->text()));
  const core::StrucRcd* r = Record(Preview().PreviewRcd);
  const double follows = r && r->YSize != 0 ? h / (double(r->YSize) / r->XSize) : 0;
  if (!std::isfinite(h) || h < 0 || (h > 0 && !(std::isfinite(follows) && follows > 0))) {
    platform::MsgBox("Printed size must be a number above 0.");
    return;
  }
  core::MapPreviewRequest().MapPrintWidth = w;
  core::MapPreviewRequest().MapPrintHeight = h;
  BuildPreview();
}

void frmPrevue::cmdPSetup_Click() {
  // Nothing is shown without a printer. After the setup dialog, the orientation chosen there
  // becomes the window's and the core's, and the map is refitted to the new page.
  if (!core::CheckPrinter()) return;
  platform::Prompts().PrinterSetup();
  platform::DoEvents();
  PrintOrientation = platform::PrinterSetupState().orientation;
  core::SetPrinterOrientation(PrintOrientation);
  if (!core::CalcPrintScale(Preview().PreviewRcd)) return;
  BuildPreview();
}

void frmPrevue::cmdPrint_Click() {
  if (busy_) return;
  if (core::CheckPrinter()) PrintSelectedPages();
}

void frmPrevue::cmdHeader_Click() {
  // Only maps wrapped by WrapInHeader (sections, blocks, lots) have a header record as their
  // preview record; the cemetery and the index are refused.
  if (TypeOf(Preview().PreviewRcd) != "HDR") {
    platform::MsgBox("Header change not allowed for this map type.");
    return;
  }
  {
    // The dialog is destroyed before the refit. The preview is rebuilt whether it ended with OK or
    // Cancel.
    frmPrevuHdr dialog(this);
    dialog.exec();
  }
  if (!core::CalcPrintScale(Preview().PreviewRcd)) return;
  BuildPreview();
}

// ---------------------------------------------------------------------------
// Progress and the busy state

void frmPrevue::SetBusy(bool busy) {
  // Set around every build and print; the guards in the click handlers and closeEvent read it.
  busy_ = busy;
  // The window's controls and menus; the close box stays, and cancels.
  canvas->setEnabled(!busy);
  menuBar()->setEnabled(!busy);
}

void frmPrevue::Progress(const std::string& text) {
  // The box is made on the first call only. DoEvents lets it paint before the drawing blocks;
  // later calls only redraw the text.
  if (!progress_) {
    progress_ = new dlgPrintInfo(this);
    progressLabel_ = NewLabel(progress_, "picInfo");
    PlaceTwips(progressLabel_, 120, 120, 3090, 720);
    progressArea_ = std::make_unique<printing::LabelSurface>(progressLabel_, std::max(1, progressLabel_->width()),
                                                             std::max(1, progressLabel_->height()));
    progressArea_->SetBackColor(core::StartUpValues().FormBackColor);
    progress_->show();
    BringToFront(progress_);
    platform::DoEvents();
  }
  core::ShowCenteredText(*progressArea_, text);
}

namespace {
// A build longer than this shows its box. A shorter one (a page of most
// maps) shows its pages without it: the box, and the events it lets through
// (the whole window painted disabled once more), would cost it as much as
// a sixth of its drawing.
constexpr double kLongBuildSeconds = 0.5;
}  // namespace

bool frmPrevue::LongBuild(const QElapsedTimer& build) {
  // True once the previous page took half a second or more, or once this build has run that long.
  // After the box appears, BuildPreview keeps updating it, because progress_ is then set.
  return Preview().LastPageSeconds >= kLongBuildSeconds || build.elapsed() >= qint64(kLongBuildSeconds * 1000);
}

void frmPrevue::EndProgress() {
  // The surface goes first, since it points at a label that the dialog owns.
  progressArea_.reset();
  delete progress_;
  progress_ = nullptr;
  progressLabel_ = nullptr;
}

// ---------------------------------------------------------------------------
// The page grid

void frmPrevue::EnsurePage(size_t n) {
  // picPvw and lblPageNo grow together, so index n is page n in both. Each thumbnail's "page"
  // property equals its index, which eventFilter reads. views_ grows to the same size for
  // eventFilter's bounds check. Pages never shrink; unused ones stay hidden.
  while (picPvw.size() <= n) {
    QLabel* pic = NewLabel(fraPrevue, "picPvw");
    pic->setMouseTracking(true);
    pic->installEventFilter(this);
    pic->setProperty("page", int(picPvw.size()));
    pic->hide();
    picPvw.push_back(pic);
    QLabel* label = NewLabel(fraPrevue, "lblPageNo");
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    label->hide();
    lblPageNo.push_back(label);
  }
  if (views_.size() < picPvw.size()) views_.resize(picPvw.size());
}

bool frmPrevue::PageSelected(int32_t page) const {
  // Selection lives in the page label's "tag" property, "P" when selected; page 0 and unknown
  // pages read as not selected.
  return page > 0 && size_t(page) < lblPageNo.size() && lblPageNo[size_t(page)]->property("tag").toString() == "P";
}

void frmPrevue::SetPageSelected(int32_t page, bool on) {
  if (page <= 0 || size_t(page) >= lblPageNo.size()) return;
  QLabel* l = lblPageNo[size_t(page)];
  l->setProperty("tag", on ? "P" : "");
  // Selected labels show red, the others white.
  platform::SetBackColor(l, on ? 0x0000FF : 0xFFFFFF);
}

void frmPrevue::BuildPreview() {
  if (busy_) return;  // a queued click never starts a second build
  printing::MapPreviewState& p = Preview();
  core::MapPreviewState& request = core::MapPreviewRequest();
  const core::StrucRcd* rec = Record(p.PreviewRcd);
  // A preview record outside the structure draws nothing.
  if (!rec) return;
  SetBoxColor(txtCemWidth, kWhite);
  SetBoxColor(txtIdxWid, kWhite);
  const bool index = IndexPreviewed();
  fraNameIdx->setVisible(index);
  cmdBestFit->setVisible(!index);

  // Options start with "prt" and gain ",sel" and ",dim". Only one level button is checked at a
  // time, so one assignment at most applies, and "nam" stays for Names.
  std::string options = "prt";
  std::string level = "nam";
  if (optGraves->isChecked()) level = "grv";
  if (optLots->isChecked()) level = "lot";
  if (optBlocks->isChecked()) level = "blk";
  if (optSections->isChecked()) level = "sec";
  std::string type = request.PreviewMapType;
  // The index of a section or block offers that map's levels.
  if (type == "IDX") type = TypeOf(render::NameIndexPage().Layout.IdxScopeRcd);
  auto limit = [&](const std::string& allowed, const std::string& replacement) {
    // The commas keep partial names from matching. For a lot map with "blk" chosen,
    // ",lot,grv,nam," lacks ",blk,", so the level becomes "lot". Cemetery maps accept every level.
    if (("," + allowed + ",").find("," + level + ",") == std::string::npos) level = replacement;
  };
  if (type == "SEC") limit("sec,blk,lot,grv,nam", "sec");
  else if (type == "BLK") limit("blk,lot,grv,nam", "blk");
  else if (type == "LOT") limit("lot,grv,nam", "lot");
  if (chkShowHiLite->isChecked()) options += ",sel";
  if (chkDimen->isChecked()) {
    // Dimensions are not drawn at the names level, so the level drops to graves.
    if (level.find("nam") != std::string::npos) {
      platform::MsgBox(platform::CrLines({"You checked the show dimension option and also checked",
                                          "the detail level of  names.   The picture will",
                                          "displayed at the grave detail level."}));
      level = "grv";
    }
    options += ",dim";
  }
  // Stored for RenderPreviewPage, the bitmap job and the print.
  p.PreviewDrawOptions = options;
  p.PreviewDetailLevel = level;
  PrintPageWidth = core::GetPrinterWidth();
  PrintPageHeight = core::GetPrinterHeight();

  // A non-zero height fixes the width by the record's proportions: height 5 on a record 200 wide
  // and 100 high gives width 10. A zero height asks CalcPrintScale for the one-page fit.
  if (request.MapPrintHeight != 0) {
    request.MapPrintWidth = request.MapPrintHeight / (double(rec->YSize) / rec->XSize);
  } else if (!core::CalcPrintScale(p.PreviewRcd)) {
    return;
  }
  // The grid is computed in a copy, so a refused size keeps the last good grid for printing and
  // clicks.
  printing::PreviewPageGrid grid = p.PageGrid;
  const printing::GridCheck check = printing::ComputePageGrid(grid, rec->XSize, rec->YSize, request.MapPrintWidth,
                                                              request.MapPrintHeight, PrintPageWidth, PrintPageHeight);
  if (check == printing::GridCheck::BadSize) {
    platform::MsgBox("Printed size must be a number above 0.");
    return;
  }
  if (check == printing::GridCheck::TooManyPages) {
    platform::MsgBox(platform::CrLines({"!!! TOO MANY PAGES !!!", "",
                                        std::to_string(grid.PagesAcross) + " across x " +
                                            std::to_string(grid.PagesDown) + " down",
                                        "Choose a smaller size."}));
    return;
  }
  if (check == printing::GridCheck::TooManyTiles) {
    platform::MsgBox(platform::CrLines({"!!! TOO MANY PAGES !!!", "",
                                        "Each page would be drawn in " + std::to_string(grid.TilesAcross) +
                                            " x " + std::to_string(grid.TilesDown) + " parts",
                                        "Choose a larger size."}));
    return;
  }
  p.PageGrid = grid;
  printing::PreviewPageGrid& g = p.PageGrid;

  // Places in twips.
  const double winW = WidthTwips(canvas), winH = HeightTwips(canvas);
  // Beside the options frame shown: the index's, else the map's.
  const double frameLeft = RightTwips(index ? fraNameIdx : fraCemOpt) + 100;
  // The frame is at least 1000 twips each way; its height is 80% of the window less one strip.
  const double frameW = std::max(1000.0, winW - frameLeft), frameH = std::max(1000.0, 0.8 * winH - StripSize);
  PlaceTwips(fraPrevue, frameLeft, 0, frameW, frameH);
  PlaceTwips(fraDistance, frameLeft, frameH + 200, 5400, 1600);
  // Room under each thumbnail for its number label.
  LabelGap = int(core::RoundHalfEven(1.5 * HeightTwips(lblPageNo[0])));
  // The margin around the grid leaves space for labels and the two size strips.
  const double edge = LabelGap + StripSize;
  // Thumbnails fit the frame height first, at the printer page's proportions, and fit the width
  // instead if they would be too wide. With a frame 6000 high, an edge of 800 and two pages down,
  // thumbH is 2200; a page 12240 wide and 15840 high then gives thumbW 12240 × 2200 / 15840 =
  // 1700.
  double thumbH = (frameH - 2 * edge) / g.PagesDown;
  double thumbW = PrintPageWidth * thumbH / PrintPageHeight;
  if ((frameW - 2 * edge) / g.PagesAcross < thumbW) {
    thumbW = (frameW - 2 * edge) / g.PagesAcross;
    thumbH = PrintPageHeight * thumbW / PrintPageWidth;
  }
  // The frame shrinks to the grid it holds.
  PlaceTwips(fraPrevue, frameLeft, 0, g.PagesAcross * thumbW + 2 * edge, g.PagesDown * thumbH + 2 * edge);
  g.PageCount = g.PagesDown * g.PagesAcross;

  // Every page is hidden, including those left over from a larger earlier grid.
  for (size_t i = 0; i < picPvw.size(); ++i) {
    picPvw[i]->hide();
    lblPageNo[i]->hide();
  }
  picOuterInfo->hide();
  picSidePic->hide();
  fraBig->hide();
  SetBusy(true);
  // One rectangle per page number; entry 0 stays empty.
  thumbs_.assign(size_t(g.PageCount) + 1, QRectF());
  QElapsedTimer building;
  building.start();

  for (int32_t r = 0; r < g.PagesDown; ++r) {
    for (int32_t c = 0; c < g.PagesAcross; ++c) {
      const int32_t n = printing::PageNumber(g, r, c);
      // Reaching page 1 clears PrintCancelled, so a cancel from an earlier run does not stop this
      // build.
      if (n == 1) printing::PrintRun().PrintCancelled = 0;
      if (progress_ || LongBuild(building)) Progress("Building page: " + std::to_string(n));
      EnsurePage(size_t(n));
      // The picture leaves LabelGap below it for the number; its width keeps the printer page's
      // proportions.
      const double h = thumbH - LabelGap, w = PrintPageWidth * h / PrintPageHeight;
      const QRectF place(thumbW * c + edge, thumbH * r + edge, w, h);
      thumbs_[size_t(n)] = place;
      QLabel* pic = picPvw[size_t(n)];
      PlaceTwips(pic, place.left(), place.top(), place.width(), place.height());
      QLabel* label = lblPageNo[size_t(n)];
      label->setText(QString::number(n));
      const double lw = std::max(400.0, 0.3 * w);
      // The number label is centred under the thumbnail, at least 400 twips wide or 30% of its
      // width.
      PlaceTwips(label, place.left() + (w - lw) / 2, place.bottom(), lw, HeightTwips(lblPageNo[0]));
      // Page 1 starts selected and the others not; each rebuild drops the earlier choice.
      SetPageSelected(n, n == 1);
      label->show();
      label->raise();

      float ox = 0, oy = 0;
      // The map coordinates of this page's corner. The grid keeps the last page's corner after the
      // loop.
      printing::PageOrigin(g, r, c, ox, oy);
      g.PageOriginX = ox;
      g.PageOriginY = oy;
      printing::LabelSurface surface(nullptr, std::max(1, pic->width()), std::max(1, pic->height()));
      // The whole picture is scaled to the page's area in map units, so map coordinates can be
      // drawn directly.
      surface.Scale(ox, oy, ox + g.PageW, oy + g.PageH);
      surface.Cls();
      QElapsedTimer page;
      page.start();
      RenderPreviewPage(surface, ox, oy, g.PageW, g.PageH);
      // The time of this page feeds LongBuild for the next page and the next build.
      p.LastPageSeconds = double(page.nsecsElapsed()) / 1e9;
      // The pixel-to-map mapping eventFilter uses for mouse positions over this thumbnail.
      views_[size_t(n)] = {ox, oy, g.PageW, g.PageH, surface.WidthPx(), surface.HeightPx()};
      if (n == 1) {
        // The page margins in map units scaled to thumbnail twips: w 1700, MarginX 0.5 and PageW
        // 8.5 give 100. DrawStrips uses them to line the strips up with the printed area.
        g.ThumbMarginX = int32_t(core::RoundHalfEven(w * g.MarginX / g.PageW));
        g.ThumbMarginY = int32_t(core::RoundHalfEven(h * g.MarginY / g.PageH));
      }
      QImage image = surface.Image().copy();
      {
        QPainter border(&image);
        border.setPen(Qt::black);
        border.drawRect(0, 0, image.width() - kThumbBorder, image.height() - kThumbBorder);
      }
      pic->setPixmap(QPixmap::fromImage(image));
      if (PageDrawn) PageDrawn(n);
      // A close during the build stops after the current page. Later pages stay hidden, no strips
      // are drawn, and PrintCancelled stays -1 so that printing asks for a new preview.
      if (printing::PrintRun().PrintCancelled == -1) {
        EndProgress();
        platform::MsgBox("!!! PRINT PREVIEW CANCELED !!!");
        SetBusy(false);
        BringToFront(this);
        return;
      }
      pic->show();
    }
  }
  DrawStrips();
  EndProgress();
  SetBusy(false);
  printing::PrintRun().PrintCancelled = 0;
  BringToFront(this);
}

void frmPrevue::DrawStrips() {
  const printing::PreviewPageGrid& g = Preview().PageGrid;
  // Nothing to draw until a build has filled a rectangle for every page.
  if (g.PageCount < 1 || thumbs_.size() <= size_t(g.PageCount)) return;
  // The width strip spans the top row from page 1 to the last page of that row; the height strip
  // runs from the top of page 1 to the bottom of the last page.
  const QRectF first = thumbs_[1], lastOfRow = thumbs_[size_t(g.PagesAcross)], last = thumbs_[size_t(g.PageCount)];
  const core::MapPreviewState& request = core::MapPreviewRequest();
  const double stripW = lastOfRow.right() - first.left() - 2 * g.ThumbMarginX;
  const double stripH = last.bottom() - first.top() - 2 * g.ThumbMarginY;
  PlaceTwips(picOuterInfo, first.left() + g.ThumbMarginX, first.top() - StripSize, stripW, StripSize);
  PlaceTwips(picSidePic, lastOfRow.right(), first.top() + g.ThumbMarginY, StripSize, stripH);
  const unsigned back = core::StartUpValues().FormBackColor;
  {
    printing::LabelSurface s(picOuterInfo, std::max(1, picOuterInfo->width()), std::max(1, picOuterInfo->height()));
    s.SetBackColor(back);
    const std::string text = printing::TwoDecimals(request.MapPrintWidth);
    const double W = s.ScaleWidth(), H = s.ScaleHeight(), tw = s.TextWidth(text), th = s.TextHeight(text);
    // Arrowheads are a third of the strip's thickness, rounded half-even.
    const double mid = H / 2, u = double(core::RoundHalfEven(H / 3));
    s.SetCurrentX((W - tw) / 2);
    s.SetCurrentY((H - th) / 2);
    s.Print(text);
    s.Line(0, mid, (W - tw) / 2, mid);
    s.Line((W + tw) / 2, mid, W, mid);
    s.Line(0, mid, u, mid + u);
    s.Line(0, mid, u, mid - u);
    // The arrow tips stop one pixel inside the right edge, so they land on the image.
    s.Line(W - s.PixelsToScaleX(1), mid, W - u, mid - u);
    s.Line(W - s.PixelsToScaleX(1), mid, W - u, mid + u);
    s.Refresh();
  }
  {
    printing::LabelSurface s(picSidePic, std::max(1, picSidePic->width()), std::max(1, picSidePic->height()));
    s.SetBackColor(back);
    const std::string text = printing::TwoDecimals(request.MapPrintHeight);
    const double W = s.ScaleWidth(), H = s.ScaleHeight(), tw = s.TextWidth(text), th = s.TextHeight(text);
    const double mid = W / 2, u = double(core::RoundHalfEven(W / 3));
    s.SetCurrentX((W - tw) / 2);
    s.SetCurrentY((H - th) / 2);
    s.Print(text);
    s.Line(mid, 0, mid, (H - th) / 2);
    s.Line(mid, (H + th) / 2, mid, H);
    s.Line(mid, 0, mid + u, u);
    s.Line(mid, 0, mid - u, u);
    // The same one-pixel step keeps the bottom tip inside the image.
    s.Line(mid, H - s.PixelsToScaleY(1), mid - u, H - u);
    s.Line(mid, H - s.PixelsToScaleY(1), mid + u, H - u);
    s.Refresh();
  }
  picOuterInfo->show();
  picSidePic->show();
}

// ---------------------------------------------------------------------------
// Page drawing and printing

void frmPrevue::RenderPreviewPage(platform::Surface& target, double originX, double originY, double pageW,
                                  double pageH) {
  // Draws one page's map area onto any surface: a thumbnail, the actual-size view or a printer
  // page. The page is split into TileCount tiles each way, and each tile is drawn into picPrtCpy,
  // resized to the tile's pixels, then pasted at its place. With pageW 100 map units over 300
  // pixels, a tile starting at pixel 150 starts at originX + 50.
  const printing::MapPreviewState& p = Preview();
  const int32_t nx = printing::TileCount(pageW), ny = printing::TileCount(pageH);
  const int wPx = target.WidthPx(), hPx = target.HeightPx();
  render::DrawRequest request(picPrtCpy, p.PreviewDetailLevel, p.PreviewDrawOptions);
  request.MapPreviewActive = true;
  request.MapHeaderText = p.MapHeaderText;
  // The page is one drawing made in tiles: each marker file and picture is
  // looked at once for all of them.
  render::DrawingFileScope files;
  for (int32_t i = 0; i < ny; ++i) {
    for (int32_t j = 0; j < nx; ++j) {
      // Each tile covers whole pixels of the target, so neighbours meet without a seam.
      const double px0 = printing::TileEdge(j, nx, wPx), px1 = printing::TileEdge(j + 1, nx, wPx);
      const double py0 = printing::TileEdge(i, ny, hPx), py1 = printing::TileEdge(i + 1, ny, hPx);
      // Empty tiles are skipped.
      if (px1 <= px0 || py1 <= py0) continue;
      const double x1 = originX + pageW * px0 / wPx, x2 = originX + pageW * px1 / wPx;
      const double y1 = originY + pageH * py0 / hPx, y2 = originY + pageH * py1 / hPx;
      picPrtCpy.Resize(int(px1 - px0), int(py1 - py0));
      render::DrawMap(request, float(x1), float(y1), float(x2), float(y2), p.PreviewRcd);
      target.PaintPicture(picPrtCpy.Image(), target.FromPixelX(px0), target.FromPixelY(py0),
                          target.PixelsToScaleX(px1 - px0), target.PixelsToScaleY(py1 - py0));
    }
  }
}

void frmPrevue::PrintSelectedPages() {
  if (busy_) return;
  int& cancelled = printing::PrintRun().PrintCancelled;
  // After a cancelled preview nothing is printed: any answer other than No rebuilds the preview,
  // and the user prints again afterwards.
  if (cancelled == -1) {
    const platform::MsgResult answer = platform::MsgBox(
        platform::CrLines({"-------- YOU CANCELLED THE PREVIEW --------", "",
                           "The preview must complete successfully before printing.",
                           "To restart the preview hit the yes button.",
                           "Hitting the No button will a  llow you to change parameters before"}),
        platform::MsgButtons::YesNo);
    if (answer != platform::MsgResult::No) BuildPreview();
    return;
  }
  printing::PreviewPageGrid& g = Preview().PageGrid;
  SetBusy(true);
  PagesPrinted = 0;
  // The window's orientation is applied before the job starts and again at the end.
  core::SetPrinterOrientation(PrintOrientation);
  std::unique_ptr<platform::PrintJob>& job = printing::PrintRun().Job;
  int32_t total = 0;
  // The number of selected pages, for the progress box's count.
  for (int32_t r = 0; r < g.PagesDown; ++r)
    for (int32_t c = 0; c < g.PagesAcross; ++c)
      if (PageSelected(printing::PageNumber(g, r, c))) ++total;
  // The file question is answered before the first page is drawn; between
  // pages the box counts them and hears its Cancel.
  auto progress = std::make_unique<platform::PrintProgress>(this);
  for (int32_t r = 0; r < g.PagesDown; ++r) {
    for (int32_t c = 0; c < g.PagesAcross; ++c) {
      const int32_t n = printing::PageNumber(g, r, c);
      float ox = 0, oy = 0;
      // The corner is computed for every page, selected or not, so the grid's origin follows the
      // loop.
      printing::PageOrigin(g, r, c, ox, oy);
      g.PageOriginX = ox;
      g.PageOriginY = oy;
      if (!PageSelected(n)) continue;
      // The job starts at the first selected page, so with none selected no job is made and
      // nothing is printed.
      if (!job) {
        cancelled = 0;
        job = core::StartPrintJob("Map");
        if (!progress->Begin(*job)) cancelled = -1;
      }
      ++PagesPrinted;
      // PagesPrinted counts from 1, and Page can answer false for the box's Cancel.
      if (cancelled != -1 && !progress->Page(PagesPrinted, total)) cancelled = -1;
      if (cancelled != -1) {
        RenderPreviewPage(job->Page(), ox, oy, g.PageW, g.PageH);
        if (PageDrawn) PageDrawn(n);
      }
      // Cancelling the question for the file cancels the job as the box's Cancel does.
      if (job->Cancelled()) cancelled = -1;
      if (cancelled == -1) {
        job->Abort();
        job.reset();
        progress.reset();
        platform::MsgBox("!!! PRINT JOB CANCELED !!!");
        SetBusy(false);
        BringToFront(this);
        return;
      }
      // Each page drawn is followed by NewPage.
      job->NewPage();
    }
  }
  progress.reset();
  if (job) {
    core::FinishPrintJob(*job);
    job.reset();
  }
  core::SetPrinterOrientation(PrintOrientation);
  SetBusy(false);
  BringToFront(this);
}

// ---------------------------------------------------------------------------
// Clicks, distances and the full-size view

void frmPrevue::ShowDistances(double x, double y) {
  using printing::FormatFeetInches;
  // Distances are in map units from the origin set by Ctrl+left click. Origin (3, 4) shows Diag 5.
  // A mouse at (10.7, 4.2) shows Horz floor(10.7) - 3 = 7, Vert 0 and Diag 7.
  const double ox = DistOriginX, oy = DistOriginY;
  lblOrigin->setText(FromCp1252("Origin:\n    Horz=" + FormatFeetInches(ox) + "\n    Vert=" + FormatFeetInches(oy) +
                                "\n    Diag=" + FormatFeetInches(std::floor(std::sqrt(ox * ox + oy * oy)))));
  const double dx = std::floor(x) - std::floor(ox), dy = std::floor(y) - std::floor(oy);
  lblMousePos->setText(FromCp1252("Mouse:\n    Horz=" + FormatFeetInches(dx) + "\n    Vert=" + FormatFeetInches(dy) +
                                  "\n    Diag=" + FormatFeetInches(std::floor(std::sqrt(dx * dx + dy * dy)))));
}

void frmPrevue::PageMouseUp(int32_t page, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, double x,
                            double y) {
  // Only Ctrl exactly sets the origin; a left click with other modifiers toggles the page instead.
  if (button == Qt::LeftButton && modifiers == Qt::ControlModifier) {
    DistOriginX = x;
    DistOriginY = y;
    ShowDistances(x, y);
  } else if (button == Qt::LeftButton) {
    SetPageSelected(page, !PageSelected(page));
  } else if (button == Qt::RightButton) {
    ShowActualSizeView(page, x, y);
  }
}

void frmPrevue::BigMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, double x, double y) {
  // Right clicks do nothing in the view. A plain left click closes it; Ctrl+left sets the distance
  // origin.
  if (button != Qt::LeftButton) return;
  if (modifiers == Qt::ControlModifier) {
    DistOriginX = x;
    DistOriginY = y;
    ShowDistances(x, y);
  } else {
    fraBig->hide();
  }
}

void frmPrevue::ShowActualSizeView(int32_t, double x, double y) {
  // The page number is not used; the view centres on the clicked map point. Its width is the
  // smaller of 60% of the window width and the width that 60% of the window height gives at the
  // page's proportions.
  if (busy_) return;
  printing::PreviewPageGrid& g = Preview().PageGrid;
  PrintPageWidth = core::GetPrinterWidth();
  PrintPageHeight = core::GetPrinterHeight();
  const double winW = WidthTwips(canvas), winH = HeightTwips(canvas);
  const double bigW = std::min(0.6 * winW, 0.6 * winH * PrintPageWidth / PrintPageHeight);
  const double bigH = PrintPageHeight * bigW / PrintPageWidth;
  PlaceTwips(picBig, 240, 240, bigW, bigH);
  // The frame is placed at the preview frame's position, turned from pixels into twips, with a
  // 240-twip margin around the picture.
  PlaceTwips(fraBig, fraPrevue->x() * platform::PxToTwipsX(1), fraPrevue->y() * platform::PxToTwipsY(1),
             2 * 240 + bigW, 2 * 240 + bigH);
  // The map the view holds at the printed scale: its own size in inches.
  const double spanX = WidthTwips(picBig) / core::StartUpValues().TwipsPerInchX * g.UnitsPerInchX;
  const double spanY = HeightTwips(picBig) / core::StartUpValues().TwipsPerInchY * g.UnitsPerInchY;
  g.PageOriginX = float(x - spanX / 2);
  g.PageOriginY = float(y - spanY / 2);
  printing::LabelSurface surface(picBig, std::max(1, picBig->width()), std::max(1, picBig->height()));
  surface.Scale(g.PageOriginX, g.PageOriginY, g.PageOriginX + spanX, g.PageOriginY + spanY);
  surface.Cls();
  RenderPreviewPage(surface, g.PageOriginX, g.PageOriginY, spanX, spanY);
  // The mapping eventFilter uses for the mouse over the view.
  bigView_ = {g.PageOriginX, g.PageOriginY, spanX, spanY, surface.WidthPx(), surface.HeightPx()};
  surface.Refresh();
  fraBig->setTitle("Actual print size");
  fraBig->show();
  fraBig->raise();
  picBig->show();
  picBig->setFocus();
}

bool frmPrevue::eventFilter(QObject* watched, QEvent* e) {
  auto* label = qobject_cast<QLabel*>(watched);
  // Only labels are handled here: picBig and the thumbnails, which have the filter installed.
  if (!label) return QMainWindow::eventFilter(watched, e);
  const bool big = label == picBig;
  const int page = big ? 0 : label->property("page").toInt();
  // A thumbnail must carry a page number that has a recorded view.
  if (!big && (page <= 0 || size_t(page) >= views_.size())) return QMainWindow::eventFilter(watched, e);
  const printing::ViewScale& v = big ? bigView_ : views_[size_t(page)];
  switch (e->type()) {
    case QEvent::MouseMove: {
      // Mouse moves and releases are turned into map coordinates and consumed here.
      const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
      ShowDistances(v.X(at.x()), v.Y(at.y()));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint at = m->position().toPoint();
      if (big) BigMouseUp(m->button(), m->modifiers(), v.X(at.x()), v.Y(at.y()));
      else PageMouseUp(page, m->button(), m->modifiers(), v.X(at.x()), v.Y(at.y()));
      return true;
    }
    case QEvent::FocusOut:
      // Focus leaving the view, as when another widget is clicked, closes it.
      if (big) fraBig->hide();
      break;
    default: break;
  }
  return QMainWindow::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------
// frmPrevuHdr

frmPrevuHdr::frmPrevuHdr(QWidget* parent) : QDialog(parent) {
  // Form_Load runs at the end of construction, after every control it fills exists.
  setObjectName("frmPrevuHdr");
  setWindowTitle("Prevue Header");
  setModal(true);
  resize(platform::TwipsToPxX(5400), platform::TwipsToPxY(2900));
  PlaceTwips(NewLabel(this, "Label1", "Change the header text and height and hit OK."), 120, 120, 5100, 300);
  PlaceTwips(NewLabel(this, "Label2", "Height can only be changed for lot, block and section views"), 120, 420, 5100, 300);
  lblHdr = NewLabel(this, "lblHdr", "Header Text");
  PlaceTwips(lblHdr, 120, 840, 1400, 300);
  txtHeader = new QLineEdit(this);
  txtHeader->setObjectName("txtHeader");
  PlaceTwips(txtHeader, 1560, 800, 3600, 340);
  lblSize = NewLabel(this, "lblSize", "Header Height");
  PlaceTwips(lblSize, 120, 1280, 1400, 300);
  txtSize = new QLineEdit(this);
  txtSize->setObjectName("txtSize");
  PlaceTwips(txtSize, 1560, 1240, 1000, 340);
  lblCrrtHt = NewLabel(this, "lblCrrtHt", "Current height");
  PlaceTwips(lblCrrtHt, 2700, 1280, 2500, 300);
  CMDok = NewButton(this, "CMDok", "OK");
  PlaceTwips(CMDok, 1200, 2000, 1200, 400);
  CMDok->setDefault(true);
  cmdCancel = NewButton(this, "cmdCancel", "Cancel");
  PlaceTwips(cmdCancel, 2760, 2000, 1200, 400);
  windowkit::SelectAllOnFocus(txtHeader);
  windowkit::SelectAllOnFocus(txtSize);
  connect(CMDok, &QPushButton::clicked, this, [this] { CMDok_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
  Form_Load();
}

void frmPrevuHdr::Form_Load() {
  SetFormColors(this);
  const printing::MapPreviewState& p = Preview();
  // The preview record is the header, and its first member is the map it wraps.
  const core::StrucRcd* hdr = Record(p.PreviewRcd);
  const int32_t member = hdr ? hdr->FirstMbr : 0;
  const core::StrucRcd* m = Record(member);
  // The caption names the map under the header.
  setWindowTitle(FromCp1252(core::Options().CemeteryName + " Header Modify for " + TypeOf(member) + " " + IdOf(member)));
  // The member's height is rounded to whole units; the band is the header's extra height above it.
  // A header 26 high on a lot 20 high shows 6.
  memberHeight_ = m ? int32_t(core::RoundHalfEven(m->YSize)) : 0;
  std::string kind = TypeOf(member);
  std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  lblCrrtHt->setText(FromCp1252("Current " + kind + " height is " + std::to_string(memberHeight_)));
  const long long band = hdr ? core::RoundHalfEven(hdr->YSize - memberHeight_) : 0;
  txtHeader->setText(FromCp1252(p.MapHeaderText));
  txtSize->setText(QString::number(band));
  txtHeader->setFocus();
  txtHeader->selectAll();
}

void frmPrevuHdr::CMDok_Click() {
  printing::MapPreviewState& p = Preview();
  // The header text is kept even when the size is then refused.
  p.MapHeaderText = ToCp1252(txtHeader->text());
  const double size = core::Val(ToCp1252(txtSize->text()));
  // A band below 5 is refused and the dialog stays open. "5" on a member 20 high makes the header
  // 25 high.
  if (size < 5) {
    platform::MsgBox("Header size must be greater than 4. Try again.");
    txtSize->setFocus();
    txtSize->selectAll();
    return;
  }
  if (core::StrucRcd* hdr = Record(p.PreviewRcd)) hdr->YSize = float(memberHeight_ + size);
  accept();
}

// ---------------------------------------------------------------------------

namespace {
// Gives the core a way to open the map preview without depending on this module.
class PrintingHooks : public core::CoreWindows {
 public:
  void ShowMapPreview() override { printing::ShowMapPreview(); }
};
}  // namespace

// A new hooks object, owned by the caller.
std::unique_ptr<core::CoreWindows> NewPrintingHooks() { return std::make_unique<PrintingHooks>(); }
