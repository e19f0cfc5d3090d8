/*
 * A modal picture mover. On the left is a page of JPEG thumbnails from a source folder, paged by a
 * scroll bar. A tab bar switches the right side among lot and grave pictures, burial pictures and
 * a marker close-up map, and a small block map picks the current lot. Every slot widget sends its
 * mouse events to eventFilter: a left press and a move start a drag (StartDrag fills Drag and
 * shows an outline and a large preview), a release ends it in Drop, and a release without a drag
 * goes to Click for lot picking, marker selection and pop-up menus. PrepareShowing must run before
 * exec() to set the source folder, list it and draw the Lot tab. After that, RefreshPicMover
 * rebuilds the layout and the shown tab from core::StructureModel whenever the lot, tab, page or
 * files change, and the view items close the window with a hand-back key.
 */
#include "pictures/frmPicMover.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>
#include <cmath>

#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/searchset.h"
#include "core/startup_state.h"
#include "core/struccells.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "panwindow/logic/pan_logic.h"
#include "pictures/logic/marker_commands.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/pictures.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/text.h"
#include "render/cells.h"
#include "render/drawmap.h"
#include "render/hittest.h"
#include "windowkit/notices.h"
#include "windowkit/picturebox.h"

namespace {
namespace pf = platform::files;

constexpr int kMoverHelp = 5255;
// Spacings in twips used by the slot grids: G separates neighbouring slots, C further widens the
// grave columns and is the margin left of the block map.
constexpr int32_t G = 200, C = 400;
constexpr unsigned kYellow = 0x00FFFF;  // RGB(255, 255, 0) as 0x00BBGGRR
// Fixed twip sizes: the width of both scroll bars, the tab bar height, the top of the slot frames
// and the height of the block map's caption.
constexpr int32_t kScrollWidth = 372, kTabHeight = 480, kSlotTop = 600, kBlkLabelHeight = 255;

// Every caption and name passes through here, since the stored text is Windows-1252.
QString Q(const std::string& s) { return platform::FromCp1252(s); }

using render::Rcd;
// The structure id of a model row; row 0, negative rows and rows past StrucIds give "".
std::string Id(int32_t row) {
  const auto& ids = core::StructureModel().StrucIds;
  return row > 0 && size_t(row) < ids.size() ? ids[size_t(row)] : std::string();
}
bool DevMode() { return core::StartUpValues().DevMode != 0; }

// A grave table cell, or "" without a grid or outside rows and columns 1 to Rows-1 and Cols-1; row
// and column 0 are never read, so a zero row from the burial lists yields empty text.
std::string GrvCell(int32_t row, int32_t col) {
  const core::TableGrid* g = core::Tables().GrvGrid;
  if (!g || row <= 0 || row >= g->Rows() || col <= 0 || col >= g->Cols()) return std::string();
  return g->Text(row, col);
}

// Pixel sizes are at least 1, so a zero or tiny twip size still makes a visible widget; Tw and TwY
// round pixels back to whole twips.
int Px(int32_t twips) { return std::max(1, platform::TwipsToPxX(twips)); }
int PxY(int32_t twips) { return std::max(1, platform::TwipsToPxY(twips)); }
int32_t Tw(int px) { return int32_t(std::lround(platform::PxToTwipsX(px))); }
int32_t TwY(int px) { return int32_t(std::lround(platform::PxToTwipsY(px))); }

// A scaled picture label whose mouse events go to filter, which is what makes it a slot that
// TargetOf can recognise.
QLabel* NewImage(QWidget* parent, QObject* filter) {
  auto* l = new QLabel(parent);
  l->setScaledContents(true);
  l->installEventFilter(filter);
  return l;
}
QLabel* NewText(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace

// Builds every widget once. The slot pools are grown later by the page and panel drawers, and both
// scroll bars start at 1..1 until a page is computed.
frmPicMover::frmPicMover(QWidget* parent) : platform::UnloadOnceDialog(parent) {
  setObjectName("frmPicMover");
  setModal(true);
  QFont f = font();
  f.setBold(true);
  setFont(f);
  menuBar = new QMenuBar(this);
  menuBar->setObjectName("menuBar");
  body = new QWidget(this);
  body->setObjectName("body");

  // A captioned frame inside the body; the slot labels of each panel are its children.
  auto frame = [&](const char* name, const char* caption) {
    auto* g = new QGroupBox(Q(caption), body);
    g->setObjectName(name);
    return g;
  };
  frmImg = frame("frmImg", "Directory");
  frmLot = frame("frmLot", " Lot Picture");
  frmGrv = frame("frmGrv", "Graves");
  frmObit = frame("frmObit", "Obituaries");
  scrFrom = new QScrollBar(Qt::Vertical, body);
  scrFrom->setObjectName("scrFrom");
  scrFrom->setRange(1, 1);
  scrObit = new QScrollBar(Qt::Vertical, body);
  scrObit->setObjectName("scrObit");
  scrObit->setRange(1, 1);
  SSTab1 = new QTabBar(body);
  SSTab1->setObjectName("SSTab1");
  SSTab1->addTab("Lot");
  SSTab1->addTab("Obituaries");
  SSTab1->addTab("Markers");
  imgLot = NewImage(frmLot, this);
  imgLot->setObjectName("imgLot");
  lblLot = NewText(frmLot);
  lblLot->setText("Lot");
  lblLot->setAlignment(Qt::AlignCenter);
  picPan = new windowkit::PictureBox(body);
  picPan->setObjectName("picPan");
  picPan->installEventFilter(this);
  lblBlkPic = NewText(body);
  lblBlkPic->setObjectName("lblBlkPic");
  picBlk = new windowkit::PictureBox(body);
  picBlk->setObjectName("picBlk");
  picBlk->installEventFilter(this);
  // The preview and the drag outline lie over the slots without taking
  // their mouse: a drop lands on what is under them.
  imgMarker = new QLabel(body);
  imgMarker->setObjectName("imgMarker");
  imgMarker->setScaledContents(true);
  imgMarker->setAttribute(Qt::WA_TransparentForMouseEvents);
  imgMarker->hide();
  imgDragger = new QLabel(body);
  imgDragger->setObjectName("imgDragger");
  imgDragger->setAttribute(Qt::WA_TransparentForMouseEvents);
  imgDragger->setFrameStyle(QFrame::Box);
  imgDragger->setLineWidth(2);
  imgDragger->hide();

  using W = frmPicMover;
  QMenu* bar = menuBar->addMenu("&Menu");
  bar->menuAction()->setVisible(false);
  mnuGetNewDir = menuBar->addAction("&Change Directory");
  mnuGetNewDir->setObjectName("mnuGetNewDir");
  connect(mnuGetNewDir, &QAction::triggered, this, [this] { mnuGetNewDir_Click(); });
  mnuView = menuBar->addMenu("&Change View");
  mnuView->setObjectName("mnuView");
  // Each view item closes the window with its own hand-back key (see the _Click handlers); its
  // shortcut is set here.
  mnuReportWdw = platform::AddMenuItem(this, mnuView, "mnuReportWdw", "&Repoirt Wdw", &W::mnuReportWdw_Click, Qt::Key_F5);
  mnuLotwdw = platform::AddMenuItem(this, mnuView, "mnuLotwdw", "&Lot Wdw", &W::mnuLotwdw_Click, Qt::Key_F6);
  mnuPanSWdw = platform::AddMenuItem(this, mnuView, "mnuPanSWdw", "&Pan Wdw", &W::mnuPanSWdw_Click, Qt::Key_F7);
  addActions(mnuView->actions());  // the keys reach the window wherever its focus is
  mnuNewLot = menuBar->addAction("&Change Lot");
  mnuNewLot->setObjectName("mnuNewLot");
  connect(mnuNewLot, &QAction::triggered, this, [this] { mnuNewLot_Click(); });
  mnuHelp = menuBar->addAction("&Help");
  mnuHelp->setObjectName("mnuHelp");
  connect(mnuHelp, &QAction::triggered, this, [this] { mnuHelp_Click(); });
  mnuExit = menuBar->addAction("E&xit");
  mnuExit->setObjectName("mnuExit");
  connect(mnuExit, &QAction::triggered, this, [this] { mnuExit_Click(); });

  // Copy and Paste are never offered: no item of theirs is made visible.
  mnuPicPopUp = new QMenu("PicPopup", this);
  mnuPicPopUp->setObjectName("mnuPicPopUp");
  mnuShowBig = platform::AddMenuItem(this, mnuPicPopUp, "mnuShowBig", "Show Big Picture", &W::mnuShowBig_Click);
  // Items made without a handler do nothing when chosen.
  mnuCopyPic = platform::AddMenuItem(mnuPicPopUp, "mnuCopyPic", "Copy Picture");
  mnuCopyPic->setVisible(false);
  mnuPastePic = platform::AddMenuItem(mnuPicPopUp, "mnuPastePic", "Paste Picture");
  mnuPastePic->setVisible(false);
  mnuDeletePic = platform::AddMenuItem(this, mnuPicPopUp, "mnuDeletePic", "Delete Picture", &W::mnuDeletePic_Click);
  mnuImgPopUp = new QMenu("ImgPopUp", this);
  mnuImgPopUp->setObjectName("mnuImgPopUp");
  mnuImgShowBig = platform::AddMenuItem(this, mnuImgPopUp, "mnuImgShowBig", "Show Big Picture", &W::mnuShowBig_Click);
  mnuImgCopy = platform::AddMenuItem(mnuImgPopUp, "mnuImgCopy", "Copy Picture");
  mnuImgCopy->setVisible(false);
  // The pop-up opens at the mouse; tests replace this so that no menu blocks.
  ShowPopupMenu = [](QMenu& m) { m.exec(QCursor::pos()); };

  // A tab change goes through SetTab; scrolling the directory pages only that panel, while
  // scrolling the burials redraws the whole right side.
  connect(SSTab1, &QTabBar::currentChanged, this, [this](int i) { SetTab(i); });
  connect(scrFrom, &QScrollBar::valueChanged, this, [this] { RefreshDirPanel(); });
  connect(scrObit, &QScrollBar::valueChanged, this, [this] { RefreshPicMover(); });
  Form_Load();
}

frmPicMover::~frmPicMover() = default;

// Clears the hand-back key, colours the window, fills the work area and gives every frame but the
// directory one a larger bold font.
void frmPicMover::Form_Load() {
  PicMoverReturnKey.clear();
  SetFormColors(this);
  setWindowTitle(Q(core::Options().CemeteryName + " Picture Mover"));
  setGeometry(platform::WorkAreaRoom(this));
  platform::KeepOnWorkArea(this);
  QFont big = font();
  big.setPointSizeF(9.75);
  big.setBold(true);
  for (QGroupBox* g : {frmImg, frmGrv, frmLot, frmObit}) {
    platform::SetBackColor(g, kYellow);
    if (g != frmImg) g->setFont(big);
  }
  Arrange();
}

// The menu bar across the top and the body below it, kept at least one pixel tall.
void frmPicMover::Arrange() {
  const int menuHeight = menuBar->sizeHint().height();
  menuBar->setGeometry(0, 0, width(), menuHeight);
  body->setGeometry(0, menuHeight, width(), std::max(1, height() - menuHeight));
}

void frmPicMover::resizeEvent(QResizeEvent* e) {
  platform::UnloadOnceDialog::resizeEvent(e);
  Arrange();
}

// An empty source folder falls back to the picture folder. The tab is reset under a signal blocker
// so that SetTab does not run, and the right side is drawn once, by the last line.
void frmPicMover::PrepareShowing() {
  core::OptionsState& o = core::Options();
  if (o.PicSourceDir.empty()) o.PicSourceDir = o.PicDir;
  HidePicPanels();
  RefreshDirPanel();
  PicTabKind = "GRV";
  {
    const QSignalBlocker quiet(SSTab1);
    SSTab1->setCurrentIndex(0);
  }
  RefreshPicMover();
}

void frmPicMover::Form_Unload() { platform::CloseHelp(); }

// The id of the current lot, "" when it has none.
std::string frmPicMover::LotId() const { return Id(core::StructureModel().CurLot); }

// --- directory panel ---------------------------------------------------------

void frmPicMover::LayoutDirPanel() {
  // The directory frame sits 120 twips in from the top left at the size Layout gives it, with its
  // scroll bar just right of it.
  platform::PlaceTwips(frmImg, 120, 120, Layout.DirFrameWidth, Layout.DirFrameHeight);
  scrFrom->setGeometry(frmImg->geometry().right() + 1, frmImg->y(), Px(kScrollWidth), frmImg->height());
}

// The folder is listed again on every call; a listing error is shown in the frame title.
// LayoutPanels comes first because the directory frame and thumbnail sizes are read from Layout.
void frmPicMover::RefreshDirPanel() {
  const std::string& dir = core::Options().PicSourceDir;
  int listErr = 0;
  DirPictures = pictures::ListDirPictures(dir, &listErr);
  frmImg->setTitle(Q("Dir: " + dir + (listErr ? "  (could not be listed: " + pf::ErrorText(listErr) + ")" : "")));
  LayoutPanels();
  LayoutDirPanel();
  ShowDirPage();
}

// The scroll value is 1-based and picks the page. Label pools only grow: labels beyond the page
// are hidden, not deleted. With four per row, item k = 5 lands in row 1, column 1: left 120 + (200
// + tw), top 240 + (156 + th + 200).
void frmPicMover::ShowDirPage() {
  scrFrom->hide();
  const int32_t perPage = Layout.DirPerRow * Layout.DirRows;
  const pictures::PageSlice page = pictures::ComputePage(int32_t(DirPictures.size()), perPage, scrFrom->value());
  while (int32_t(imgImg.size()) < page.Count) {
    imgImg.push_back(NewImage(frmImg, this));
    imgImg.back()->setObjectName(QString("imgImg%1").arg(imgImg.size()));
    lblImg.push_back(NewText(frmImg));
    lblImg.back()->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  }
  const std::string& dir = core::Options().PicSourceDir;
  for (size_t k = 0; k < imgImg.size(); ++k) {
    const bool shown = int32_t(k) < page.Count;
    imgImg[k]->setVisible(shown);
    lblImg[k]->setVisible(shown);
    if (!shown) continue;
    const pictures::DirPicture& p = DirPictures[size_t(page.First) + k];
    const int32_t perRow = std::max(1, Layout.DirPerRow);
    const int32_t r = int32_t(k) / perRow, c = int32_t(k) % perRow;
    const int32_t tw = Layout.DirThumbW, th = Layout.DirThumbH;
    const int32_t left = 120 + (G + tw) * c, top = 240 + (156 + th + G) * r;
    platform::PlaceTwips(imgImg[k], left, top, tw, th);
    LoadThumbnail(imgImg[k], pf::JoinPath(dir, p.File), tw, th);
    platform::PlaceTwips(lblImg[k], left, top + th, tw + 172, 156);
    // The name stays readable in a font taller than the designed label.
    lblImg[k]->resize(lblImg[k]->width(), std::max(lblImg[k]->height(), lblImg[k]->fontMetrics().height()));
    lblImg[k]->setText(Q(p.Name));
  }
  {
    const QSignalBlocker quiet(scrFrom);
    scrFrom->setRange(1, page.ScrollMax);
    scrFrom->setValue(page.First + 1);
    scrFrom->setPageStep(page.LargeChange);
    scrFrom->setSingleStep(3);
  }
  scrFrom->setVisible(page.ScrollShown);
  frmImg->show();
}

// Keeps the label's position and resizes it to the fitted picture. A missing file, an unreadable
// size or an empty fit shows a box-sized "not available" image and returns false.
bool frmPicMover::LoadThumbnail(QLabel* image, const std::string& path, int32_t bw, int32_t bh) {
  const QSize box(Px(bw), PxY(bh));
  const QPoint at = image->pos();
  // One look at the picture's size and one decode at the size shown.
  const QSize natural = pf::IsFile(path) ? platform::pictures::ReadPictureSize(path) : QSize();
  const QSize fit = natural.isValid() ? platform::pictures::FitSize(natural, box) : QSize();
  const QImage picture = fit.isEmpty() ? QImage() : platform::pictures::ReadPicture(path, fit);
  if (picture.isNull()) {
    image->setGeometry(QRect(at, box));
    image->setPixmap(QPixmap::fromImage(windowkit::NotAvailablePicture(box, font())));
    return false;
  }
  image->setGeometry(QRect(at, fit));
  image->setPixmap(QPixmap::fromImage(picture));
  return true;
}

// --- slot panels -------------------------------------------------------------

void frmPicMover::LayoutPanels() {
  // Loads the current lot's graves when it has a record. Grid sizes are at least 1, and OnePixel
  // is one vertical pixel in twips, rounded up.
  const core::StructureModelState& m = core::StructureModel();
  if (Rcd(m.CurLot)) core::LoadLotGraves(m.CurLot);
  pictures::MoverLayoutInput in;
  in.WindowWidth = Tw(body->width());
  in.WindowHeight = TwY(body->height());
  in.Cols = std::max(1, m.LotGraveGrid.Cols);
  in.Rows = std::max(1, m.LotGraveGrid.Rows);
  in.OnePixel = int32_t(std::ceil(platform::PxToTwipsY(1)));
  Layout = pictures::ComputeMoverLayout(in);
}

// Hides every tab panel; the block map is left as it is.
void frmPicMover::HidePicPanels() {
  for (QWidget* w : std::initializer_list<QWidget*>{frmGrv, frmLot, frmObit, scrObit, picPan}) w->hide();
}

// The index is clamped to 0..2, so an out-of-range tab shows the marker map. The bar is moved back
// only when it differs, under a blocker so currentChanged does not re-enter.
void frmPicMover::SetTab(int index) {
  static const char* kinds[] = {"GRV", "OBIT", "MRK"};
  PicTabKind = kinds[std::clamp(index, 0, 2)];
  if (SSTab1->currentIndex() != index) {
    const QSignalBlocker quiet(SSTab1);
    SSTab1->setCurrentIndex(std::clamp(index, 0, 2));
  }
  HidePicPanels();
  RefreshPicMover();
}

// A change of lot sends the burial scroll back to the first page; shownLot_ remembers the lot last
// drawn.
void frmPicMover::RefreshPicMover() {
  const core::StructureModelState& m = core::StructureModel();
  if (m.CurLot != shownLot_) {
    const QSignalBlocker quiet(scrObit);
    scrObit->setValue(1);
    shownLot_ = m.CurLot;
  }
  // The tab bar stands 200 twips right of the directory scroll bar. All three panels start at
  // kSlotTop below it, with the grave frame under the lot frame.
  const int32_t left = Tw(scrFrom->geometry().right() + 1) + 200;
  SSTab1->move(Px(left), scrFrom->y());
  SSTab1->resize(SSTab1->sizeHint().width(), PxY(kTabHeight));
  LayoutPanels();
  ObitNodes = pictures::ListLotBurials(m.CurLot);
  platform::PlaceTwips(frmLot, left, kSlotTop, Layout.LotFrameWidth, Layout.LotFrameHeight);
  platform::PlaceTwips(frmGrv, left, kSlotTop + Layout.LotFrameHeight + 200, Layout.GrvFrameWidth,
                       Layout.GrvFrameHeight);
  platform::PlaceTwips(frmObit, left, kSlotTop, Layout.ObitFrameWidth, Layout.ObitFrameHeight);
  scrObit->setGeometry(frmObit->geometry().right() + 1, frmObit->y(), Px(kScrollWidth), frmObit->height());
  platform::PlaceTwips(picPan, left, kSlotTop, Layout.MapWidth, Layout.MapHeight);
  // Everything is hidden, the block map is redrawn, and then only the panel of PicTabKind is
  // shown. Any kind other than GRV or OBIT draws the marker map.
  HidePicPanels();
  DrawBlockMap();
  if (PicTabKind == "GRV")
    ShowLotAndGravePictures();
  else if (PicTabKind == "OBIT")
    ShowBurialPictures();
  else
    DrawMarkerMap();
  ++RefreshCount;
}

// A lot without a record gets no grave slots, and the count is capped at core::kLotGraveSlots.
// graveIds_ is rebuilt in slot order so that SlotPath can find a grave by its slot index.
void frmPicMover::ShowLotAndGravePictures() {
  const core::StructureModelState& m = core::StructureModel();
  graveIds_.clear();
  const int32_t w = Layout.GraveW, h = Layout.GraveH;
  const int32_t cols = Rcd(m.CurLot) ? std::max(0, m.LotGraveGrid.Cols) : 0;
  const int32_t rows = Rcd(m.CurLot) ? std::max(0, m.LotGraveGrid.Rows) : 0;
  const int32_t slotCount = std::min(cols * rows, core::kLotGraveSlots);
  while (int32_t(imgGrv.size()) < slotCount) {
    imgGrv.push_back(NewImage(frmGrv, this));
    imgGrv.back()->setObjectName(QString("imgGrv%1").arg(imgGrv.size()));
    lblGrv.push_back(NewText(frmGrv));
  }
  const std::string lotId = LotId();
  const std::string& dir = core::Options().PicDir;
  const core::GrvColumns& c = core::Tables().GrvCols;
  const QFontMetrics metrics(frmGrv->font());
  for (size_t k = 0; k < imgGrv.size(); ++k) {
    const bool shown = int32_t(k) < slotCount;
    imgGrv[k]->setVisible(shown);
    lblGrv[k]->setVisible(shown);
    if (!shown) continue;
    const int32_t n = int32_t(k) + 1;
    const std::string g = m.LotGraves[size_t(n)];
    graveIds_.push_back(g);
    // Graves fill columns from the bottom up. With 3 rows, grave 1 gets j = 0, i = 2 (bottom
    // left), grave 3 gets i = 0 (top), and grave 4 starts column 1 at the bottom again.
    const int32_t j = (n - 1) / rows, i = rows - 1 - ((n - 1) % rows);
    const int32_t left = 120 + (G + w + C) * j, top = 240 + (160 + h + G) * i;
    platform::PlaceTwips(imgGrv[k], left, top, w, h);
    LoadThumbnail(imgGrv[k], pf::JoinPath(dir, pictures::GravePicName(lotId, g)), w, h);
    platform::PlaceTwips(lblGrv[k], left, top + h, G + w, 160);
    std::string label = g + " ";
    // With a grave table row, the label gains the surname and first name and is cut from the end
    // until it fits, never below 2 characters; otherwise it is just the id and a space.
    if (const int32_t row = pictures::GraveLabelRow(m.CurLot, g)) {
      label = g + " " + GrvCell(row, c.Last) + ", " + GrvCell(row, c.First);
      while (label.size() > 2 && metrics.horizontalAdvance(Q(label)) > lblGrv[k]->width()) label.pop_back();
    }
    lblGrv[k]->setText(Q(label));
  }
  platform::PlaceTwips(imgLot, 120, 240, w, h);
  LoadThumbnail(imgLot, pf::JoinPath(dir, pictures::LotPicName(lotId)), w, h);
  platform::PlaceTwips(lblLot, 120, 240 + h, w, 160);
  frmLot->setTitle(Q("Lot " + lotId + " picture"));
  frmGrv->setTitle(Q("Lot " + lotId + " Grave pictures"));
  // Grave slots are laid out every time but shown only in developer mode.
  frmGrv->setVisible(DevMode());
  frmLot->show();
}

// Pages like the directory panel, one burial per slot and stacked 950 twips apart. obitRows_ maps
// each shown slot to its grave table row; a node outside BurialNodes gives row 0 and empty cells.
void frmPicMover::ShowBurialPictures() {
  scrObit->hide();
  obitRows_.clear();
  const pictures::PageSlice page = pictures::ComputePage(int32_t(ObitNodes.size()), Layout.BurialSlots, scrObit->value());
  while (int32_t(imgObit.size()) < page.Count) {
    imgObit.push_back(NewImage(frmObit, this));
    imgObit.back()->setObjectName(QString("imgObit%1").arg(imgObit.size()));
    lblObitName.push_back(NewText(frmObit));
    lblObitName.back()->setWordWrap(true);
    lblObitName.back()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  const core::GrvColumns& c = core::Tables().GrvCols;
  const auto& nodes = core::StructureModel().BurialNodes;
  const std::string& dir = core::Options().PicDir;
  for (size_t k = 0; k < imgObit.size(); ++k) {
    const bool shown = int32_t(k) < page.Count;
    imgObit[k]->setVisible(shown);
    lblObitName[k]->setVisible(shown);
    if (!shown) continue;
    const int32_t node = ObitNodes[size_t(page.First) + k];
    const int32_t row = node > 0 && size_t(node) < nodes.size() ? nodes[size_t(node)].GraveRow : 0;
    obitRows_.push_back(row);
    const int32_t top = 360 + (G + 750) * int32_t(k);
    platform::PlaceTwips(imgObit[k], 120, top, 1000, 750);
    const std::string id = GrvCell(row, c.BurialId);
    LoadThumbnail(imgObit[k], pf::JoinPath(dir, pictures::ObitPicName(id)), 1000, 750);
    // The name label takes the room to the frame's right edge, so that the
    // three lines need not wrap.
    platform::PlaceTwips(lblObitName[k], 1200, top, std::max(2532, Layout.ObitFrameWidth - 1200 - 120), 750);
    lblObitName[k]->setText(Q("Name    : " + GrvCell(row, c.First) + " " + GrvCell(row, c.Last) +
                              "\n Grave Id: " + GrvCell(row, c.Grave) + "\nBurial Id: " + id));
  }
  {
    const QSignalBlocker quiet(scrObit);
    scrObit->setRange(1, page.ScrollMax);
    scrObit->setValue(page.First + 1);
    scrObit->setPageStep(page.LargeChange);
    scrObit->setSingleStep(1);
  }
  scrObit->setVisible(page.ScrollShown);
  frmObit->show();
}

// The map width b is the room right of the grave frame, less C, capped at a quarter of the body.
// For a body 12000 twips wide with the frame ending at 6000, b is 5600, capped to 3000.
void frmPicMover::DrawBlockMap() {
  const core::StructureModelState& m = core::StructureModel();
  const int32_t W = Tw(body->width());
  int32_t b = int32_t(std::nearbyint(W - Tw(frmGrv->geometry().right() + 1) - C));
  if (b > 0.25 * W) b = int32_t(std::nearbyint(0.25 * W));
  const core::StrucRcd* blk = Rcd(m.CurBlk);
  int32_t bw = 0, bh = 0;
  if (blk) pictures::BlockMapSize(b, blk->XSize, blk->YSize, bw, bh);
  // The old surface is dropped first, so a later click can only hit a map that is on screen; no
  // block record or no room hides the map.
  blkSurface_.reset();
  if (b <= 0 || bw <= 0 || bh <= 0) {
    lblBlkPic->hide();
    picBlk->hide();
    return;
  }
  platform::PlaceTwips(lblBlkPic, W - b - 50, 0, b, kBlkLabelHeight);
  lblBlkPic->setText(Q("Block " + Id(m.CurBlk) + " Lots"));
  platform::PlaceTwips(picBlk, W - b - 50, kBlkLabelHeight, bw, bh);
  blkSurface_ = std::make_unique<platform::ImageSurface>(std::max(1, picBlk->width()), std::max(1, picBlk->height()),
                                                         platform::TwipsPerPixelX(), platform::TwipsPerPixelY());
  render::DrawRequest r(*blkSurface_, "lot", "cur");
  render::DrawMap(r, 0, 0, blk->XSize, blk->YSize, m.CurBlk);
  blkSurface_->Scale(0, 0, blk->XSize, blk->YSize);
  picBlk->setPixmap(QPixmap::fromImage(blkSurface_->Image()));
  lblBlkPic->show();
  picBlk->show();
}

// Nothing is drawn without a cemetery record or a pan centre. A click on the map then finds no
// surface and is ignored.
void frmPicMover::DrawMarkerMap() {
  const core::StructureModelState& m = core::StructureModel();
  panSurface_.reset();
  int32_t fx = 0, fy = 0;
  if (!Rcd(m.CurCem) || !panwindow::PanViewCentre(fx, fy)) return;
  // No events run while the map is drawn, so nothing can be clicked
  // meanwhile: the window is not disabled around it (which would send every
  // widget two state changes and repaint it, and enable a window something
  // else had disabled).
  panSurface_ = std::make_unique<platform::ImageSurface>(std::max(1, picPan->width()), std::max(1, picPan->height()),
                                                         platform::TwipsPerPixelX(), platform::TwipsPerPixelY());
  // The view is 600 map units tall around the centre, and as wide as the control's aspect ratio
  // makes it. A 400 x 200 pixel control gives mw = 1200, so x runs from fx - 600 to fx + 600.
  const int32_t mw = int32_t(std::nearbyint(double(picPan->width()) * 600 / std::max(1, picPan->height())));
  const double left = fx - mw / 2.0, top = fy - 300.0, right = fx + mw / 2.0, bottom = fy + 300.0;
  render::DrawRequest r(*panSurface_, "nam", "cur");
  r.LotCloseUpMode = true;
  r.MarkerPicRings = true;
  r.PicRetakeLogic = core::StartUpValues().PicRetakeLogic != 0;
  render::DrawMap(r, float(left), float(top), float(right), float(bottom), m.CurCem);
  panSurface_->Scale(left, top, right, bottom);
  // A 5-wide box edges the view, and the pen is set back to width 1 afterwards.
  panSurface_->SetDrawWidth(5);
  panSurface_->Line(left, top, right, bottom, platform::LineForm::Box, 0);
  panSurface_->SetDrawWidth(1);
  picPan->setPixmap(QPixmap::fromImage(panSurface_->Image()));
  picPan->show();
}

// --- drags and drops -------------------------------------------------------------

std::string frmPicMover::SlotPath(Target t) const {
  const core::OptionsState& o = core::Options();
  const int32_t k = t.Index;
  switch (t.Kind) {
    case Slot::Dir: {
      const int32_t i = scrFrom->value() - 1 + k;
      if (k < 0 || i < 0 || size_t(i) >= DirPictures.size()) return std::string();
      return pf::JoinPath(o.PicSourceDir, DirPictures[size_t(i)].File);
    }
    case Slot::Lot: return pf::JoinPath(o.PicDir, pictures::LotPicName(LotId()));
    case Slot::Grave:
      if (k < 0 || size_t(k) >= graveIds_.size()) return std::string();
      return pf::JoinPath(o.PicDir, pictures::GravePicName(LotId(), graveIds_[size_t(k)]));
    case Slot::Obit:
      if (k < 0 || size_t(k) >= obitRows_.size()) return std::string();
      return pf::JoinPath(o.PicDir,
                          pictures::ObitPicName(GrvCell(obitRows_[size_t(k)], core::Tables().GrvCols.BurialId)));
    default: return std::string();
  }
}

// On the map, the point becomes map coordinates and must select a marker whose picture name passes
// PictureNameOk; the drag then carries that marker's block and coordinates. Hit is updated even
// when the start fails.
bool frmPicMover::StartDrag(Target from, QPoint mapPixel) {
  pictures::MarkerDrag d;
  if (from.Kind == Slot::Map) {
    if (!panSurface_) return false;
    const float x = float(panSurface_->FromPixelX(mapPixel.x())), y = float(panSurface_->FromPixelY(mapPixel.y()));
    if (!pictures::SelectMarkerAtPoint(Hit, x, y) || Hit.SelMrkPicname.empty() ||
        !core::PictureNameOk(Hit.SelMrkPicname))
      return false;
    d.Kind = "MRK";
    d.Source = pf::JoinPath(core::Options().PicDir, Hit.SelMrkPicname);
    d.Blkid = Hit.SelMrkBlkid;
    d.Xcd = Hit.SelMrkXcd;
    d.Ycd = Hit.SelMrkYcd;
  } else {
    // A directory slot drags as IMG, a burial as OBT, and the lot or a grave as GRV; the source
    // file must exist, or no drag starts.
    d.Kind = from.Kind == Slot::Dir ? "IMG" : from.Kind == Slot::Obit ? "OBT" : "GRV";
    d.Source = SlotPath(from);
  }
  if (d.Source.empty() || !pf::IsFile(d.Source)) return false;
  Drag = d;
  // On the marker tab the outline is a quarter of a grave slot wide and half as tall. The preview
  // is four grave slots big, placed right of the map and below the block map when that is shown.
  const int32_t w = Layout.GraveW, h = Layout.GraveH;
  if (PicTabKind == "MRK")
    imgDragger->resize(Px(w / 4), PxY(h / 2));
  else
    imgDragger->resize(Px(w), PxY(h));
  imgMarker->move(picPan->x() + picPan->width(),
                  picBlk->isVisible() ? picBlk->y() + picBlk->height() + PxY(400) : PxY(kSlotTop));
  LoadThumbnail(imgMarker, d.Source, int32_t(std::nearbyint(4.0 * w)), int32_t(std::nearbyint(4.0 * h)));
  imgMarker->show();
  imgMarker->raise();
  Dragging = true;
  return true;
}

// Both overlays are hidden on every release; only a drag that StartDrag began goes further.
void frmPicMover::Drop(Target on, QPoint mapPixel) {
  imgMarker->hide();
  imgDragger->hide();
  if (!Dragging) return;
  Dragging = false;
  const core::OptionsState& o = core::Options();
  std::string target;
  switch (on.Kind) {
    case Slot::Lot:
    case Slot::Grave: target = SlotPath(on); break;
    case Slot::Obit: {
      if (on.Index < 0 || size_t(on.Index) >= obitRows_.size()) return;
      const int32_t row = obitRows_[size_t(on.Index)];
      // A burial without a burial id has one asked for; an empty answer cancels the drop.
      std::string id = platform::Trim(GrvCell(row, core::Tables().GrvCols.BurialId));
      if (id.empty()) id = pictures::AskBurialIdForRow(row);
      if (id.empty()) return;
      target = pf::JoinPath(o.PicDir, pictures::ObitPicName(id));
      break;
    }
    case Slot::Map: {
      if (!panSurface_) return;
      const float x = float(panSurface_->FromPixelX(mapPixel.x())), y = float(panSurface_->FromPixelY(mapPixel.y()));
      // A drop on the map goes to the marker at that point, with the same one-time filing as a
      // slot.
      pictures::DropOnMarker(Hit, Drag, x, y);
      Drag.Source = pf::JoinPath(o.PicDir, "Nosuchapic.jpg");
      RefreshPicMover();
      return;
    }
    default: return;
  }
  if (target.empty()) return;
  const std::string source = Drag.Source;
  // Each drag is filed at most once.
  Drag.Source = pf::JoinPath(o.PicDir, "Nosuchapic.jpg");
  pictures::CopyPictureToSlot(source, target);
  RefreshPicMover();
}

// A left click on the block map makes the lot under it current and starts its burials at the first
// page; clicks outside any lot do nothing.
void frmPicMover::Click(Target on, Qt::MouseButton button, QPoint pixel) {
  imgMarker->hide();
  if (on.Kind == Slot::Block) {
    if (button != Qt::LeftButton || !blkSurface_) return;
    render::HitResult hit;
    const int32_t lot = render::FindLotAtPoint(core::StructureModel().CurBlk, 0, float(blkSurface_->FromPixelX(pixel.x())),
                                               float(blkSurface_->FromPixelY(pixel.y())), hit);
    if (lot <= 0) return;
    core::SetCurrentRcd(lot);
    {
      const QSignalBlocker quiet(scrObit);
      scrObit->setValue(1);
    }
    RefreshPicMover();
    return;
  }
  // Any button on the map selects the marker under it and redraws. A right click on a marker also
  // opens the picture menu, with no path when the marker's picture name fails PictureNameOk.
  if (on.Kind == Slot::Map) {
    if (!panSurface_) return;
    const float x = float(panSurface_->FromPixelX(pixel.x())), y = float(panSurface_->FromPixelY(pixel.y()));
    const bool found = pictures::SelectMarkerAtPoint(Hit, x, y);
    RefreshPicMover();
    if (button == Qt::RightButton && found) {
      PopupOnMap = true;
      PopupPicPath = core::PictureNameOk(Hit.SelMrkPicname)
                         ? pf::JoinPath(core::Options().PicDir, Hit.SelMrkPicname)
                         : std::string();
      ShowPopupMenu(*mnuPicPopUp);
    }
    return;
  }
  // Other slots respond only to the right button: directory thumbnails get the menu without
  // Delete, and the rest get the picture menu. PopupOnMap tells mnuDeletePic_Click where the menu
  // was opened.
  if (button != Qt::RightButton || on.Kind == Slot::None) return;
  PopupOnMap = false;
  PopupPicPath = SlotPath(on);
  ShowPopupMenu(on.Kind == Slot::Dir ? *mnuImgPopUp : *mnuPicPopUp);
}

void frmPicMover::mnuShowBig_Click() {
  // A directory thumbnail's picture lies in the source folder, which may be
  // anywhere: it is shown where it lies.
  core::ShowBigPicFile(PopupPicPath);
}

// Nothing is deleted unless the answer is Yes. From the map on the marker tab, the marker's block
// and coordinates are passed along with the path.
void frmPicMover::mnuDeletePic_Click() {
  if (platform::AskBeforeDestroying("Are you sure you want to delete the file?\r") !=
      platform::MsgResult::Yes)
    return;
  if (PopupOnMap && PicTabKind == "MRK")
    pictures::DeleteSlotPicture(PopupPicPath, Hit.SelMrkBlkid, Hit.SelMrkXcd, Hit.SelMrkYcd);
  else
    pictures::DeleteSlotPicture(PopupPicPath);
  RefreshPicMover();
}

// Fixed widgets are matched first. A pool label counts only while visible, so hidden leftovers
// from a longer page never become targets.
frmPicMover::Target frmPicMover::TargetOf(const QObject* o) const {
  if (!o) return {};
  if (o == imgLot) return {Slot::Lot, 0};
  if (o == picPan) return {Slot::Map, 0};
  if (o == picBlk) return {Slot::Block, 0};
  auto find = [o](const std::vector<QLabel*>& pool) {
    for (size_t i = 0; i < pool.size(); ++i)
      if (pool[i] == o && pool[i]->isVisible()) return int(i);
    return -1;
  };
  if (int i = find(imgImg); i >= 0) return {Slot::Dir, i};
  if (int i = find(imgGrv); i >= 0) return {Slot::Grave, i};
  if (int i = find(imgObit); i >= 0) return {Slot::Obit, i};
  return {};
}

// Walks up from the deepest widget under the point to the body, so a point on a slot's child still
// finds the slot.
frmPicMover::Target frmPicMover::TargetAt(QPoint bodyPos) const {
  for (QWidget* w = body->childAt(bodyPos); w && w != body; w = w->parentWidget()) {
    const Target t = TargetOf(w);
    if (t.Kind != Slot::None) return t;
  }
  return {};
}

// Only the map needs the point in its own pixels.
void frmPicMover::EndDrag(QPoint bodyPos) {
  const Target t = TargetAt(bodyPos);
  QPoint pixel;
  if (t.Kind == Slot::Map) pixel = picPan->mapFrom(body, bodyPos);
  Drop(t, pixel);
}

// Only presses, moves and releases on slot widgets are taken; every other event and widget goes to
// the base dialog.
bool frmPicMover::eventFilter(QObject* o, QEvent* e) {
  const QEvent::Type type = e->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
    return platform::UnloadOnceDialog::eventFilter(o, e);
  const Target t = TargetOf(o);
  if (t.Kind == Slot::None) return platform::UnloadOnceDialog::eventFilter(o, e);
  auto* me = static_cast<QMouseEvent*>(e);
  const QPoint pos = me->position().toPoint();
  const QPoint global = me->globalPosition().toPoint();
  if (type == QEvent::MouseButtonPress) {
    // The press grabs the mouse: the moves and the release come back here.
    // Only the left button drags; the right one opens a pop-up on release.
    pressing_ = true;
    leftPress_ = me->button() == Qt::LeftButton;
    pressed_ = t;
    pressGlobal_ = global;
    Dragging = false;
    return true;
  }
  if (type == QEvent::MouseMove) {
    if (!pressing_) return true;
    // A drag starts once a left-button move goes past the platform's drag distance. The block map
    // never drags, and a failed start ends the press, so its release is not taken as a click
    // either.
    if (!Dragging && leftPress_ && (global - pressGlobal_).manhattanLength() >= QApplication::startDragDistance()) {
      const QWidget* pressedWidget = static_cast<QWidget*>(o);
      if (pressed_.Kind == Slot::Block || !StartDrag(pressed_, pressedWidget->mapFromGlobal(pressGlobal_))) {
        pressing_ = false;
        return true;
      }
      imgDragger->show();
      imgDragger->raise();
    }
    // While dragging, the outline follows the mouse, centred on it.
    if (Dragging) {
      const QPoint at = body->mapFromGlobal(global);
      imgDragger->move(at.x() - imgDragger->width() / 2, at.y() - imgDragger->height() / 2);
    }
    return true;
  }
  // A release: the end of a drag, or a click on what was pressed.
  const bool wasPressing = pressing_;
  pressing_ = false;
  // Because the pressed widget keeps the mouse, the release arrives for it wherever it happens;
  // the drop point is therefore taken from the global position.
  if (Dragging) {
    EndDrag(body->mapFromGlobal(global));
    return true;
  }
  // A click is delivered only for a release that this filter saw pressed.
  if (wasPressing) Click(t, me->button(), pos);
  return true;
}

// --- menus ------------------------------------------------------------------------

void frmPicMover::mnuGetNewDir_Click() {
  // A folder is chosen by picking any file in it. A cancelled dialog or a path with no folder part
  // leaves the source folder unchanged and says so.
  platform::FileRequest r;
  r.title = "Select any file in desired directory";
  r.filter = "Jpeg files (*.jpg)|*.jpg;*.JPG;*.Jpg;*.JPg;*.jPG;*.jPg;*.jpG;*.JpG";
  r.initialDir = core::Options().PicSourceDir;
  const std::optional<std::string> picked = platform::Prompts().OpenFile(r);
  const std::string folder = picked ? pictures::FolderOf(pf::AbsolutePath(*picked)) : std::string();
  if (folder.empty()) {
    platform::MsgBox("Invalid picture selected.");
    return;
  }
  // The new folder is kept in the options and its listing starts at the first page.
  core::Options().PicSourceDir = folder;
  {
    const QSignalBlocker quiet(scrFrom);
    scrFrom->setValue(1);
  }
  RefreshDirPanel();
}

// The report item hands back "F6" and closes.
void frmPicMover::mnuReportWdw_Click() {
  PicMoverReturnKey = "F6";
  close();
}
// The lot item hands back "F5".
void frmPicMover::mnuLotwdw_Click() {
  PicMoverReturnKey = "F5";
  close();
}
// The pan item hands back "F8"; Exit leaves the key empty.
void frmPicMover::mnuPanSWdw_Click() {
  PicMoverReturnKey = "F8";
  close();
}
void frmPicMover::mnuExit_Click() { close(); }

// The burial page goes back to the start and the right side is redrawn after the lot prompt,
// whatever it chose.
void frmPicMover::mnuNewLot_Click() {
  core::AskLotId();
  {
    const QSignalBlocker quiet(scrObit);
    scrObit->setValue(1);
  }
  RefreshPicMover();
}

void frmPicMover::mnuHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, kMoverHelp); }

namespace pictures {

// The window lives for one call. PrepareShowing runs before exec(), and the key set by the view
// items, or "", is returned.
std::string ShowPicMover(QWidget* parent) {
  frmPicMover w(parent);
  w.PrepareShowing();
  w.exec();
  return w.PicMoverReturnKey;
}

}  // namespace pictures
