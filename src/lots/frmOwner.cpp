/*
 * Runs the lot window. It shows the current lot's owner rows and burial rows in two FlexGrids, the
 * lot comment, and the lot, block, section and cemetery maps, with menus for saving, printing,
 * finds, undo and help. Instance() keeps the one open window: the constructor sets it, the
 * destructor clears it, and OpenLotWindow reuses it. Almost every command ends in LoadLot. LoadLot
 * refills ownerRows_ and graveRows_ from the grave table for StructureModel's CurLot, reloads the
 * comment, lays the regions out, draws the maps, then shows a highlight or a row error. While it
 * lays out and draws, holding_ collects geometry and stacking changes and ReleaseHeld applies them
 * together.
 */
#include "lots/frmOwner.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/corewindows.h"
#include "core/database.h"
#include "core/distance.h"
#include "core/export.h"
#include "core/find_state.h"
#include "core/findengine.h"
#include "core/markerpics.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/printer.h"
#include "core/recordchecks.h"
#include "core/recordchecks_state.h"
#include "core/recordedits.h"
#include "core/recordedits_state.h"
#include "core/searchset.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/struccells.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tables_state.h"
#include "lots/logic/lot_commands.h"
#include "lots/logic/lot_comments.h"
#include "lots/logic/lot_finds.h"
#include "lots/logic/lot_maps.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/flexgrid.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/text_fit.h"
#include "platform/text_guard.h"
#include "printing/logic/printrun_state.h"
#include "render/drawmap.h"
#include "render/hittest.h"
#include "render/markers.h"
#include "render/rotation.h"
#include "windowkit/logic/handback.h"
#include "windowkit/navigation.h"
#include "windowkit/notices.h"

namespace {

// Points to the open lot window, or is null when none is open.
frmOwner*& Instance() {
  static frmOwner* w = nullptr;
  return w;
}

QFrame* Line(QWidget* parent, const char* name) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setFrameShape(QFrame::NoFrame);
  // A line is a borderless black frame. Form_Load paints it black again after the colour scheme.
  platform::SetBackColor(f, 0x000000);
  return f;
}

QLabel* Caption(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  // Captions show data (lot ids); never read as markup.
  l->setTextFormat(Qt::PlainText);
  return l;
}

QFrame* MapFrame(QWidget* parent, const char* name) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setFrameShape(QFrame::Box);
  return f;
}

void Place(QWidget* w, const lots::TwipRect& r) {
  platform::PlaceTwips(w, r.left, r.top, r.width, r.height);
}

// The pixel rectangle Place gives a control.
QRect PxRect(const lots::TwipRect& r) {
  // Negative twip sizes become zero-sized rectangles, never negative ones.
  return QRect(platform::TwipsToPxX(r.left), platform::TwipsToPxY(r.top),
               std::max(0, platform::TwipsToPxX(r.width)), std::max(0, platform::TwipsToPxY(r.height)));
}

// Column 1 of a lot row holds its grave-table record. A grid with fewer than two columns, or a
// value below 1 or above kMaxRecordRow, gives 0, which no highlight or error record matches.
int32_t RecordOf(const core::TableGrid& g, int32_t row) {
  if (g.Cols() < 2) return 0;
  const double v = core::Val(platform::Trim(g.Text(row, 1)));
  return v >= 1 && v <= core::kMaxRecordRow ? static_cast<int32_t>(v) : 0;
}

}  // namespace

frmOwner::frmOwner(QWidget* parent) : QWidget(parent, Qt::Window) {
  // The instance is set at construction, so LotWindow finds the window even before Form_Load has
  // run.
  Instance() = this;
  setObjectName("frmOwner");
  // The window deletes itself when closed, and the destructor then clears Instance.
  setAttribute(Qt::WA_DeleteOnClose);

  menuBar = new QMenuBar(this);
  menuBar->setObjectName("menuBar");
  canvas = new QWidget(this);
  canvas->setObjectName("canvas");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->setMenuBar(menuBar);
  lay->addWidget(canvas, 1);

  lblLotOwnerInfo = Caption(canvas, "lblLotOwnerInfo", "OWNERS, CONTACTS AND RESERVATIONS");
  lblLot = Caption(canvas, "lblLot", "LOT: ");
  lblLot->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblBurialPlots = Caption(canvas, "lblBurialPlots", "BURIALS");
  msfLotOwner = new platform::FlexGrid(canvas);
  msfLotOwner->setObjectName("msfLotOwner");
  msfGraves = new platform::FlexGrid(canvas);
  msfGraves->setObjectName("msfGraves");
  // Mouse releases arrive at the grids' viewports, so eventFilter watches the viewports and not
  // the grids.
  for (platform::FlexGrid* g : {msfLotOwner, msfGraves}) g->viewport()->installEventFilter(this);

  fraComFrame = new QFrame(canvas);
  fraComFrame->setObjectName("fraComFrame");
  lblComments = Caption(fraComFrame, "lblComments", "--- COMMENTS ---");
  txtComments = new QPlainTextEdit(fraComFrame);
  txtComments->setObjectName("txtComments");
  connect(txtComments, &QPlainTextEdit::textChanged, this, &frmOwner::txtComments_Change);

  fraLotPic = MapFrame(canvas, "fraLotPic");
  picLot = new QLabel(fraLotPic);
  picLot->setObjectName("picLot");
  platform::SetBackColor(picLot, 0xFFFFFF);
  lblDir0 = Caption(fraLotPic, "lblDir(0)", "N");
  lblDir0->setAlignment(Qt::AlignCenter);
  fraCemetery = MapFrame(canvas, "fraCemetery");
  fraSection = MapFrame(canvas, "fraSection");
  fraBlock = MapFrame(canvas, "fraBlock");
  lblCempic = Caption(fraCemetery, "lblCempic", "CEMETERY");
  lblSecPic = Caption(fraSection, "lblSecPic", "SECTION");
  lblBlkPic = Caption(fraBlock, "lblBlkPic", "BLOCK");
  picCemetery = new QLabel(fraCemetery);
  picCemetery->setObjectName("picCemetery");
  picSection = new QLabel(fraSection);
  picSection->setObjectName("picSection");
  picBlock = new QLabel(fraBlock);
  picBlock->setObjectName("picBlock");
  // Presses and releases on the four map pictures are handled in eventFilter.
  for (QLabel* pic : {picLot, picCemetery, picSection, picBlock}) pic->installEventFilter(this);

  mnuLotPopUp = new QMenu(this);
  mnuLotPopUp->setObjectName("mnuLotPopUp");
  mnuGoToLot = mnuLotPopUp->addAction("Go To Lot                        CTRL+L");
  mnuGoToPan = mnuLotPopUp->addAction("Go to Pan Form");
  mnuGoToReport = mnuLotPopUp->addAction("Go to Report Form");
  mnuNeverMind = mnuLotPopUp->addAction("Never Mind");
  mnuShowLotDim = mnuLotPopUp->addAction("Display Lot Dimensions");
  mnuShowLotPic = mnuLotPopUp->addAction("Show Lot Picture(s)");
  mnuShowMarkPic = mnuLotPopUp->addAction("Show Marker Picture");
  mnuShowObitPic = mnuLotPopUp->addAction("Show Buial Id Picture(s)");

  picR1R2Sep = new QWidget(canvas);
  picR1R2Sep->setObjectName("picR1R2Sep");
  picR2R3Sep = new QWidget(canvas);
  picR2R3Sep->setObjectName("picR2R3Sep");
  picR3R5Sep = new QWidget(canvas);
  picR3R5Sep->setObjectName("picR3R5Sep");
  for (QWidget* bar : {picR1R2Sep, picR2R3Sep, picR3R5Sep}) {
    platform::SetBackColor(bar, 0x808080);
    // The R3R5 bar divides sideways and the other two divide up and down. All three stay hidden
    // until LayoutLotWindow places and shows them.
    bar->setCursor(bar == picR3R5Sep ? Qt::SplitHCursor : Qt::SplitVCursor);
    bar->installEventFilter(this);
    bar->hide();
  }
  linTop = Line(canvas, "linTop");
  linBottom = Line(canvas, "linBottom");
  linLeft = Line(canvas, "linLeft");
  linRight = Line(canvas, "linRight");

  // Each TableGrid is tied to its FlexGrid; GridControlOf finds the control again for colouring,
  // as EmptyGrid and PaintErrorRow do.
  core::AttachGridControl(ownerRows_, msfLotOwner);
  core::AttachGridControl(graveRows_, msfGraves);

  // Ctrl+Z and Ctrl+A are the window's Undo and Show Selected Graves, also
  // while the comment box has the focus (which would take them otherwise).
  txtComments->installEventFilter(this);
  tmrPancall = new QTimer(this);
  tmrPancall->setObjectName("tmrPancall");
  tmrPancall->setSingleShot(true);
  // GoToPanForm only starts this single-shot timer, so the pan window opens after the current
  // click or pop-up menu has returned.
  tmrPancall->setInterval(200);
  connect(tmrPancall, &QTimer::timeout, this, [this] { tmrPancall_Timer(); });
  CreateMenus();
}

frmOwner::~frmOwner() {
  // The highlight and the controls must not outlive the grids they point at
  // (detaching forgets a highlight on the grid too).
  core::DetachGridControl(ownerRows_);
  core::DetachGridControl(graveRows_);
  // Another window may have become the instance meanwhile; only this window's own pointer is
  // cleared.
  if (Instance() == this) Instance() = nullptr;
}

double frmOwner::ScaleWidth() const { return platform::PxToTwipsX(canvas->width()); }
double frmOwner::ScaleHeight() const { return platform::PxToTwipsY(canvas->height()); }

void frmOwner::Form_Load() {
  SetFormColors(this);
  // The scheme colours every frame and label; the lines, the bars and the
  // lot picture keep their own.
  for (QFrame* f : {linTop, linBottom, linLeft, linRight}) platform::SetBackColor(f, 0x000000);
  for (QWidget* bar : {picR1R2Sep, picR2R3Sep, picR3R5Sep}) platform::SetBackColor(bar, 0x808080);
  platform::SetBackColor(picLot, 0xFFFFFF);
  // The window fills the work area, and the layout below is computed from that size.
  platform::FillWorkArea(this);
  setWindowTitle(platform::FromCp1252(core::Options().CemeteryName + " Lot Form"));
  const bool dev = core::StartUpValues().DevMode != 0;
  mnuPictures->setVisible(dev);
  mnuMoveAll->setVisible(dev);
  show();
  layout()->activate();  // the drawing area below the menu bar has its size now
  // The main window is hidden while the lot window is open; Form_Unload shows it again.
  windowkit::Navigator().HideMain();
  // A find of the main window names rows of the select table, not of this window.
  core::EndFind(core::Finds().StoredFind);
  // A fresh window has no lot edit to undo.
  UndoLot = 0;
  SetUndoEnabled(false);
  // Any value except "N", "" included, checks the item.
  mnuShowSelGraves->setChecked(core::StartUpValues().ShowSelGraves != "N");
  SetupLotWindow(ScaleWidth(), ScaleHeight(), core::Options().LotFontSize);
  loading_ = true;  // the events let through here must not start a load of their own
  platform::DoEvents();
  loading_ = false;
  core::SetRecordChecks(-1);
  // The first load has no highlight record and does not come from a find.
  LoadLot(0, 0);
  // The start-up request is changed to "N" before the find runs, so it runs at most once per
  // start.
  std::string& quick = core::StartUpValues().QuickFindStart;
  const bool asked = quick == "Q";
  quick = "N";
  if (asked) mnuFind_Click();
}

void frmOwner::SetupLotWindow(double width, double height, double fontSize) {
  areaWidth_ = width;
  areaHeight_ = height;
  move(0, 0);
  QFont f = font();
  // A size of 0 or less falls back to 9 points.
  f.setPointSizeF(fontSize > 0 ? fontSize : 9);
  setFont(f);
  QFont bold = f;
  bold.setBold(true);
  // Every label in the window, on the canvas or inside a frame, gets the bold form of the same
  // size.
  for (QLabel* l : findChildren<QLabel*>()) l->setFont(bold);

  const core::TablesState& tables = core::Tables();
  // Without a grave table the two grids are not prepared, but setUp_ is still set, so LoadLot runs
  // and finds nothing to fill.
  if (tables.GrvGrid) {
    lots::PrepareLotGrid(*tables.GrvGrid, tables.GrvCols.Lot, lots::LotGrid::Owner, f.pointSizeF(), ownerRows_);
    lots::PrepareLotGrid(*tables.GrvGrid, tables.GrvCols.Lot, lots::LotGrid::Burial, f.pointSizeF(), graveRows_);
    for (core::TableGrid* g : {&ownerRows_, &graveRows_}) core::ShowGridChanges(*g);
  }
  // LoadLot does nothing until this flag is set.
  setUp_ = true;
}

void frmOwner::EmptyGrid(core::TableGrid& g) {
  // Every colour goes, a grid with no rows to empty included (the load's
  // highlight went with them).
  if (auto* c = core::GridControlOf(g)) c->ClearCellColors();
  // A grid with fewer than kFirstRecordRow rows keeps the rows it has.
  if (g.Rows() < core::kFirstRecordRow) return;
  // Exactly one blank record row is left, at kFirstRecordRow. It takes row 5's height, or the
  // default height when row 5 is hidden.
  g.SetRows(core::kFirstRecordRow + 1);
  g.ClearRow(core::kFirstRecordRow);
  g.RowHeight(core::kFirstRecordRow) =
      g.RowHeight(5) > 0 ? g.RowHeight(5) : core::TableGrid::kDefaultRowHeight;
  // Row and TopRow are clamped into the shrunken grid, so a Row of 12 moves to the one remaining
  // record row.
  g.Row = std::min(g.Row, g.Rows() - 1);
  g.TopRow = std::min(g.TopRow, g.Rows() - 1);
}

void frmOwner::LoadLot(int32_t hiliteno, int32_t LoadFromFind) {
  // A load lets window events run (layout, drawing); one of them must not
  // start another load of the same grids.
  if (loading_ || !setUp_) return;
  loading_ = true;
  core::StructureModelState& s = core::StructureModel();
  const core::TablesState& tables = core::Tables();
  // The undo belongs to UndoLot. Loading another lot disables it, and coming back to UndoLot does
  // not enable it again.
  if (UndoLot != s.CurLot) SetUndoEnabled(false);
  // The highlight record is kept, so later reloads from options, font, splitter or undo can pass
  // it back.
  LotHiliteRecord = hiliteno;
  // EmptyGrid clears every colour of both grids.
  core::ClearHiliteBeforeReload({&ownerRows_, &graveRows_});
  EmptyGrid(ownerRows_);
  EmptyGrid(graveRows_);

  LastError = ErrorRow{};
  if (tables.GrvGrid) {
    const lots::LotRowError failed =
        lots::FillLotGrids(*tables.GrvGrid, s.CurLot, ownerRows_, graveRows_, LoadFromFind == 0);
    // A row that failed to load becomes LastError; it is painted and reported once the load has
    // ended.
    if (failed.record > 0) LastError = ErrorRow{failed.grid, failed.record, failed.text};
  }
  LoadLotComments();

  // The map frames are laid out, then fitted to their maps: they move once.
  holding_ = true;
  LayoutLotWindow();
  // A CurLot outside the ids gives an empty id, so the caption reads "LOT: ".
  const std::string id =
      s.CurLot > 0 && static_cast<size_t>(s.CurLot) < s.StrucIds.size() ? s.StrucIds[s.CurLot] : "";
  lblLot->setText(platform::FromCp1252("LOT: " + id));
  // After a record hit (LoadFromFind 1), error text from the record checks turns the hit row into
  // the error row, but only when the highlight grid is known.
  if (LoadFromFind == 1 && !core::RecordChecks().RcdErrText.empty() && LotHiliteGridSet)
    LastError = ErrorRow{LotHiliteGrid, LotHiliteRecord, core::RecordChecks().RcdErrText};
  for (core::TableGrid* g : {&ownerRows_, &graveRows_}) core::ShowGridChanges(*g);
  // The highlight is skipped when there is an error row, so the error row stays current and
  // coloured.
  if (LastError.record < 1) {
    HighlightLotRow(lots::LotGrid::Owner);
    HighlightLotRow(lots::LotGrid::Burial);
  }
  DrawLotMaps();
  ReleaseHeld();
  // A comment hit (LoadFromFind 2) selects the matched text in the refilled comment box.
  if (LoadFromFind == 2) SelectCommentMatch();
  loading_ = false;
  if (LastError.record >= 1) {
    PaintErrorRow(LastError.grid, LastError.record);
    platform::MsgBox(core::RowErrorMessage(LastError.text));
  }
}

void frmOwner::LoadLotComments() {
  const core::StructureModelState& s = core::StructureModel();
  // commentLot_ is the lot the box belongs to; txtComments_Change stores edits under this id.
  commentLot_ =
      s.CurLot > 0 && static_cast<size_t>(s.CurLot) < s.StrucIds.size() ? s.StrucIds[s.CurLot] : "";
  // The window's own filling of the box is no change of the comment.
  const QSignalBlocker quiet(txtComments);
  const std::string text = lots::LotCommentText(commentLot_);
  // The placeholder is flagged, so the first change typed over it strips it again.
  commentPlaceholder_ = text == lots::kNoComments;
  const QString shown = platform::FromCp1252(text);
  // Only a different text is set; setting the text also resets the cursor, the scroll position and
  // the undo history.
  if (txtComments->toPlainText() != shown) {
    txtComments->setPlainText(shown);
    return;
  }
  // The same comment again (a load after an edit of a row): the box is left
  // as filling it anew would leave it, the cursor at the start, scrolled to
  // the top and nothing to undo, without laying it out and painting it again.
  QTextCursor start = txtComments->textCursor();
  if (start.position() != 0 || start.hasSelection()) {
    start.movePosition(QTextCursor::Start);
    txtComments->setTextCursor(start);
  }
  txtComments->horizontalScrollBar()->setValue(0);
  txtComments->verticalScrollBar()->setValue(0);
  txtComments->document()->clearUndoRedoStacks();
  txtComments->document()->setModified(false);
}

void frmOwner::txtComments_Change() {
  const QString shown = txtComments->toPlainText();
  // Characters that cannot be stored never stay in the box: the text guard
  // (platform/text_guard.h) gives them their nearest letters once this
  // change has ended; the text stored and shown has them already.
  std::vector<platform::Cp1252Change> fitted;
  // FitCp1252 replaces characters the code page lacks and lists them in fitted for the note beside
  // the box.
  std::string text = platform::ToCp1252(platform::FitCp1252(shown, &fitted));
  bool rewrite = false;
  // This is the first change over the placeholder. TextTypedOverPlaceholder keeps only what was
  // typed, and the box must be rewritten because it still shows the placeholder.
  if (commentPlaceholder_) {
    text = lots::TextTypedOverPlaceholder(text);
    rewrite = true;
    commentPlaceholder_ = false;
    if (text.empty()) {
      // The placeholder cut away, nothing typed yet: no comment to store.
      const QSignalBlocker quiet(txtComments);
      txtComments->clear();
      return;
    }
  }
  // What cannot be stored is replaced in place and said beside the box; the
  // keys typed after it go on into the box.
  std::string note;
  if (text.find('"') != std::string::npos) {
    // Double quotes are removed from the comment, and the box is rewritten to match.
    text = lots::CommentWithoutQuotes(text);
    rewrite = true;
    note = lots::kCommentQuoteMessage;
  }
  std::string clean = text;
  // Underscores become blanks only in clean, which is what is shown and stored. Text keeps them,
  // so clean differs from text and the box is rewritten; for example "a_b" is stored as "a b",
  // with the warning.
  if (clean.find('_') != std::string::npos) {
    std::replace(clean.begin(), clean.end(), '_', ' ');
    const std::string warning = core::UnderscoreWarning();
    note += (note.empty() ? "" : "\r\n") + warning;
  }
  // The box is rewritten after a placeholder, a quote or an underscore, never for replaced letters
  // alone, which the text guard handles.
  const bool rewritten = rewrite || clean != text;
  // One note for the change; the letters given their nearest are in it when
  // the box is written here (the guard then finds nothing left to say).
  const QString letters = rewritten ? platform::Cp1252ChangeNote(fitted) : QString();
  if (!note.empty() || !letters.isEmpty()) {
    const QString said = platform::DisplayLines(note);
    // The letters note comes first, with a line break before the other notes only when both are
    // present.
    platform::NoteBeside(txtComments, letters + (letters.isEmpty() || said.isEmpty() ? "" : "\n") + said);
  }
  if (rewritten) {
    // The box shows what is stored; the cursor stays where it was.
    const int at = txtComments->textCursor().position();
    const QSignalBlocker quiet(txtComments);
    txtComments->setPlainText(platform::FromCp1252(clean));
    QTextCursor c = txtComments->textCursor();
    c.setPosition(std::min(at, static_cast<int>(txtComments->toPlainText().size())));
    txtComments->setTextCursor(c);
  }
  // The comment goes to the lot the box shows, whatever happened meanwhile.
  if (commentLot_.empty()) return;
  // The cleaned text is stored for the lot loaded into the box, whatever lot is current by now.
  lots::StoreLotComment(commentLot_, clean);
}

// --- maps --------------------------------------------------------------------

QLabel* frmOwner::MapPicture(MapIndex which) const {
  switch (which) {
    case LotMap: return picLot;
    case BlockMap: return picBlock;
    case SectionMap: return picSection;
    case CemeteryMap: return picCemetery;
  }
  // Reached only for a value outside the four maps.
  return picLot;
}
QLabel* frmOwner::MapCaption(MapIndex which) const {
  // The lot map has no caption of its own; any index except block or section gets the cemetery
  // caption.
  return which == BlockMap ? lblBlkPic : which == SectionMap ? lblSecPic : lblCempic;
}
QFrame* frmOwner::MapFrameOf(MapIndex which) const {
  switch (which) {
    case LotMap: return fraLotPic;
    case BlockMap: return fraBlock;
    case SectionMap: return fraSection;
    case CemeteryMap: return fraCemetery;
  }
  return fraLotPic;
}

void frmOwner::PaintMap(MapIndex which, int32_t record, const std::string& detail,
                        const std::string& options) {
  const core::StructureModelState& s = core::StructureModel();
  QLabel* pic = MapPicture(which);
  // A tiny frame still gets a picture of one pixel.
  const QRect at = GeometryOf(pic);
  const int w = std::max(1, at.width()), h = std::max(1, at.height());
  // One surface per map. It is made on first paint at the picture's size and resized only when
  // that size changes.
  auto& surface = mapSurfaces_[which];
  if (!surface)
    surface = std::make_unique<platform::ImageSurface>(w, h, platform::TwipsPerPixelX(),
                                                       platform::TwipsPerPixelY());
  else if (surface->WidthPx() != w || surface->HeightPx() != h)
    surface->Resize(w, h);  // the same size would only copy pixels Cls clears
  // The maps are drawn again at every load, mostly just as they were: a
  // drawing the same as the one the surface holds is not painted again.
  surface->BeginKeeping();
  // Clearing first means each paint starts from a blank picture.
  surface->Cls();
  // mapRecords_ stays 0 unless a record is drawn, and clicks on a map with 0 are ignored.
  mapRecords_[which] = 0;
  // For the lot map, lotDraw_ starts empty before DrawMap fills it; picLot_MouseUp reads its grave
  // and line rows.
  if (which == LotMap) lotDraw_ = render::DrawResult{};
  if (record > 0 && static_cast<size_t>(record) < s.StrucRcds.size()) {
    const core::StrucRcd& rc = s.StrucRcds[record];
    // A record without a size is not drawn (it would scale by zero).
    if (rc.XSize > 0 && rc.YSize > 0) {
      render::DrawRequest request(*surface, detail, options);
      request.PicRetakeLogic = core::StartUpValues().PicRetakeLogic != 0;
      render::DrawMap(request, 0, 0, rc.XSize, rc.YSize, record, lotDraw_);
      mapRecords_[which] = record;
    }
  }
  const bool painted = surface->EndKeeping();
  // A picture drawn as it is shown already is not shown again (which would
  // repaint it). The picture shown is always the one the surface held after
  // the last drawing shown, so a drawing not painted again is shown already.
  QImage& shown = shownImages_[which];
  const QPixmap showing = pic->pixmap();
  // The picture is left alone when the label still shows the pixmap made last time (the same cache
  // key) and the surface either painted nothing or holds the same image.
  if (!showing.isNull() && showing.cacheKey() == shownKeys_[which] && (!painted || shown == surface->Image()))
    return;
  shown = surface->Image();
  pic->setPixmap(QPixmap::fromImage(shown));
  // The key of the label's own pixmap is kept for the comparison on the next paint.
  shownKeys_[which] = pic->pixmap().cacheKey();
}

// Opening the pan window waits for the timer; see the constructor.
void frmOwner::GoToPanForm() { tmrPancall->start(); }

void frmOwner::tmrPancall_Timer() {
  tmrPancall->stop();
  const std::string key = windowkit::Navigator().Open(windowkit::Destination::PanWindow, this);
  // Only an "F6" handed back is passed on, with no highlight; every other key is read as an empty
  // one.
  ReadHandBackKey(key == "F6" ? key : std::string(), 0);
}

void frmOwner::DrawLotMaps() {
  const core::StructureModelState& s = core::StructureModel();
  // These regions come back after an enlarged map had hidden them.
  for (QWidget* c : std::initializer_list<QWidget*>{fraLotPic, fraComFrame, msfLotOwner, msfGraves,
                                                    lblLotOwnerInfo})
    c->setVisible(true);
  const lots::LotMapTexts t = lots::ChooseLotMapTexts(false, false, core::StartUpValues().ShowSelGraves);
  PaintMap(LotMap, s.CurLot, t.lotDetail, t.lotOptions);
  auto id = [&](int32_t r) {
    return r > 0 && static_cast<size_t>(r) < s.StrucIds.size() ? s.StrucIds[r] : std::string();
  };
  // More than one section: the cemetery map is shown, and the section map gets its own caption.
  const bool cemetery = s.SectionCount > 1;
  const std::string section = "SEC." + id(s.CurSec) + " Blks";
  DrawLocationMap(BlockMap, s.CurBlk, "BLK." + id(s.CurBlk) + " Lots", "lot", t.otherOptions);
  // One section: its map stands for the whole cemetery (its caption keeps
  // the width of the section's own).
  DrawLocationMap(SectionMap, s.CurSec, section, "blk", t.otherOptions, true,
                  cemetery ? section : "CEM Blks");
  DrawLocationMap(CemeteryMap, s.CurCem, "CEM  Secs", "sec", t.otherOptions, cemetery);

  // The frames are read as they now stand, including held geometry, in twips, and are arranged
  // around the lot layout.
  lots::TwipRect cem = lots::TwipRect{}, sec = cem, blk = cem;
  auto rectOf = [this](QWidget* w) {
    const QRect r = GeometryOf(w);
    return lots::TwipRect{platform::PxToTwipsX(r.x()), platform::PxToTwipsY(r.y()),
                          platform::PxToTwipsX(r.width()), platform::PxToTwipsY(r.height())};
  };
  cem = rectOf(fraCemetery);
  sec = rectOf(fraSection);
  blk = rectOf(fraBlock);
  // The block picture's width goes in with the layout margin.
  lots::ArrangeLocationFrames(LotLayout, core::StartUpValues().LayoutMargin,
                              platform::PxToTwipsX(GeometryOf(picBlock).width()), cem, sec, blk);
  PlaceMapPart(fraCemetery, cem);
  PlaceMapPart(fraSection, sec);
  PlaceMapPart(fraBlock, blk);
  // With one section the cemetery frame and caption stay hidden after the arrangement.
  fraCemetery->setVisible(cemetery);
  lblCempic->setVisible(cemetery);
}

void frmOwner::DrawLocationMap(MapIndex which, int32_t record, const std::string& caption,
                               const std::string& detail, const std::string& options, bool shown,
                               const std::optional<std::string>& shownCaption) {
  const core::StructureModelState& s = core::StructureModel();
  QFrame* frame = MapFrameOf(which);
  QLabel* label = MapCaption(which);
  QLabel* pic = MapPicture(which);
  const QString text = platform::FromCp1252(caption);
  // The caption shown can differ from the one measured for the label's width; see the section
  // map's "CEM Blks".
  label->setText(shownCaption ? platform::FromCp1252(*shownCaption) : text);
  Raise(frame);
  frame->setVisible(shown);
  // The caption is at least 200 twips high, even for a small font.
  const double labelH = std::max(200.0, platform::PxToTwipsY(QFontMetrics(label->font()).height()));
  double xs = 0, ys = 0;
  // Without a valid record the size is 0 by 0 when the picture is fitted.
  if (record > 0 && static_cast<size_t>(record) < s.StrucRcds.size()) {
    xs = s.StrucRcds[record].XSize;
    ys = s.StrucRcds[record].YSize;
  }
  const QRect frameAt = GeometryOf(frame);
  const lots::LocationPicture p =
      lots::FitLocationPicture(platform::PxToTwipsX(frameAt.width()),
                               platform::PxToTwipsY(frameAt.height()), labelH, xs, ys);
  PlaceMapPart(pic, lots::TwipRect{p.left, p.top, p.width, p.height});
  // Whatever the fit gives, the picture keeps at least one pixel each way.
  QRect picAt = GeometryOf(pic);
  picAt.setSize(QSize(std::max(1, picAt.width()), std::max(1, picAt.height())));
  PlaceMapPart(pic, picAt);
  pic->setVisible(p.drawn);
  // The label is as wide as the caption plus a "W", or as the picture when that is wider.
  const double textW =
      platform::PxToTwipsX(TextAdvance(label->font(), text + "W"));
  PlaceMapPart(label, lots::TwipRect{0, 0, std::max(p.width, textW), labelH});
  // A picture that is not drawn is painted with record 0: blank, and clicks on it are ignored.
  PaintMap(which, p.drawn ? record : 0, detail, options);
}

void frmOwner::EnlargeLocationMap(MapIndex which, const std::string& prefix,
                                  const std::string& detail) {
  // The normal layout is restored first. Then one frame is enlarged over the window and the other
  // regions are hidden; a right click brings the layout back.
  LoadLot(LotHiliteRecord, 0);
  const core::StructureModelState& s = core::StructureModel();
  const int32_t record = which == BlockMap ? s.CurBlk : which == SectionMap ? s.CurSec : s.CurCem;
  QFrame* frame = MapFrameOf(which);
  Place(frame, lots::EnlargedMapFrame(ScaleWidth(), ScaleHeight(), core::StartUpValues().LayoutMargin,
                                      platform::PxToTwipsY(lblLotOwnerInfo->height()),
                                      platform::PxToTwipsX(lblLot->width())));
  frame->raise();
  for (QWidget* c : std::initializer_list<QWidget*>{fraComFrame, fraLotPic, fraBlock, msfLotOwner,
                                                    msfGraves, lblLotOwnerInfo, picR1R2Sep,
                                                    picR2R3Sep, picR3R5Sep})
    c->hide();
  std::string caption = prefix;
  // Example caption: "BLOCK" followed by the block's id and its formatted width and height in
  // brackets.
  if (record > 0 && static_cast<size_t>(record) < s.StrucRcds.size())
    caption += s.StrucIds[record] + " (W=" + core::FormatDistance(s.StrucRcds[record].XSize) +
               " H=" + core::FormatDistance(s.StrucRcds[record].YSize) + ")";
  // Only "Y" adds the selected graves here; every other value draws the current one only.
  const std::string options = core::StartUpValues().ShowSelGraves == "Y" ? "cur,sel" : "cur";
  DrawLocationMap(which, record, caption, detail, options);
}

void frmOwner::SelectLotAtPoint(int32_t record, float x, float y) {
  const int32_t lot = render::FindLotAtPoint(record, 0, x, y, mapHit_);
  // A miss keeps the current lot, but the window is reloaded anyway.
  if (lot > 0) core::SetCurrentRcd(lot);
  LoadLot(0, 0);
}

void frmOwner::LocationMap_MouseUp(MapIndex which, Qt::MouseButton button, QPoint pos) {
  if (button == Qt::RightButton) {
    // A map enlarged already: back to the normal layout.
    if (fraComFrame->isHidden()) {
      LoadLot(LotHiliteRecord, 0);
      return;
    }
    // The enlarged cemetery map shows blocks; the enlarged section and block maps show graves.
    if (which == CemeteryMap) EnlargeLocationMap(which, "CEMETERY", "blk");
    if (which == SectionMap) EnlargeLocationMap(which, "SECTION", "grv");
    if (which == BlockMap) EnlargeLocationMap(which, "BLOCK", "grv");
    return;
  }
  if (button != Qt::LeftButton) return;
  platform::ImageSurface* surface = mapSurfaces_[which].get();
  // No surface yet, or nothing drawn: the click has no map to hit.
  if (!surface || mapRecords_[which] <= 0) return;
  // The click is converted from pixels to map units of the drawn record.
  SelectLotAtPoint(mapRecords_[which], float(surface->FromPixelX(pos.x())),
                   float(surface->FromPixelY(pos.y())));
}

render::MapPoint frmOwner::LotPointToCemetery(float x, float y) const {
  const core::StructureModelState& s = core::StructureModel();
  auto rc = [&](int32_t r) -> const core::StrucRcd* {
    return r > 0 && static_cast<size_t>(r) < s.StrucRcds.size() ? &s.StrucRcds[r] : nullptr;
  };
  // The lot-relative point moves by the lot's position in its block, turns by the block's rotation
  // when there is one, and then moves by the block's and the section's positions. Example: a lot
  // at (10, 5) turns a point (2, 3) into (12, 8) before the rotation.
  render::MapPoint p{x, y};
  if (const core::StrucRcd* lot = rc(s.CurLot)) {
    p.x += lot->Xcoord;
    p.y += lot->Ycoord;
  }
  render::DrawingState& d = render::Drawing();
  if (s.CurBlk > 0 &&
      core::GetRotation(s.CurBlk, d.RotationAngle, d.RotationCenter.x, d.RotationCenter.y) != 0)
    p = render::RotatePoint(p.x, p.y, d.RotationAngle);
  for (int32_t r : {s.CurBlk, s.CurSec})
    if (const core::StrucRcd* up = rc(r)) {
      p.x += up->Xcoord;
      p.y += up->Ycoord;
    }
  return p;
}

void frmOwner::picLot_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint pos) {
  // Only a left press with Shift alone opens a picture peek.
  if (button != Qt::LeftButton || keys != Qt::ShiftModifier) return;
  platform::ImageSurface* surface = mapSurfaces_[LotMap].get();
  if (!surface || mapRecords_[LotMap] <= 0) return;
  const render::MapPoint p = LotPointToCemetery(float(surface->FromPixelX(pos.x())),
                                                float(surface->FromPixelY(pos.y())));
  std::string file;
  // A marker right under the point is taken too.
  if (render::FindNearestMarker(p.x, p.y, mapHit_) != -99) {
    render::KeepSelectedMarker(mapHit_);
    file = mapHit_.SelMrkPicname;
  }
  namespace pf = platform::files;
  // The marker's picture name must pass IsSafeName, and the file must exist in PicDir.
  if (file.empty() || !pf::IsSafeName(file) || !pf::IsFile(core::Options().PicDir + "/" + file))
    return;
  // One peek at a time: any older peek is closed first.
  ClosePeek();
  // The peek closes on the next release over the lot picture, when the window is deactivated, or
  // when it is closed.
  peek_ = windowkit::Navigator().ShowPicturePeek(this, file);
}

void frmOwner::ClosePeek() {
  if (peek_) peek_->close();
  peek_ = nullptr;
}

void frmOwner::changeEvent(QEvent* e) {
  // Losing activation closes the peek, so it never stays over another window.
  if (e->type() == QEvent::ActivationChange && !isActiveWindow()) ClosePeek();
  QWidget::changeEvent(e);
}

void frmOwner::picLot_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint pos) {
  // The release that ends a peek only closes it.
  if (peek_) {
    ClosePeek();
    return;
  }
  const core::StructureModelState& s = core::StructureModel();
  platform::ImageSurface* surface = mapSurfaces_[LotMap].get();
  if (!surface || mapRecords_[LotMap] <= 0) return;
  const float x = float(surface->FromPixelX(pos.x())), y = float(surface->FromPixelY(pos.y()));
  const render::MapPoint p = LotPointToCemetery(x, y);
  const int32_t distance = render::FindNearestMarker(p.x, p.y, mapHit_);
  if (distance != -99) render::KeepSelectedMarker(mapHit_);
  // The marker-picture item stays hidden unless this click found a marker whose picture file
  // exists.
  mnuShowMarkPic->setVisible(false);
  // The grave is located with lot coordinates, not the cemetery ones used for markers.
  render::LocateGraveInLot(s.CurLot, x, y, mapHit_);
  namespace pf = platform::files;
  const std::string& dir = core::Options().PicDir;
  // The marker's picture name is kept for the pop-up menu.
  if (distance != -99 && !mapHit_.SelMrkPicname.empty()) {
    PopupMarkerPic = mapHit_.SelMrkPicname;
    mnuShowMarkPic->setVisible(pf::IsSafeName(PopupMarkerPic) &&
                               pf::IsFile(dir + "/" + PopupMarkerPic));
  }
  // The name table has room for graves 0 to 30 and lines 0 to 6: a cell past
  // it has no named record.
  const int32_t grave = mapHit_.HitGrave, line = mapHit_.HitGraveLine;
  const int32_t named = grave >= 0 && grave <= 30 && line >= 0 && line <= 6
                            ? lotDraw_.MapGraveLineRows[grave][line]
                            : 0;
  if (button == Qt::RightButton) {
    mnuShowObitPic->setVisible(false);
    mnuShowLotPic->setVisible(false);
    const core::TablesState& tables = core::Tables();
    const core::TableGrid* grv = tables.GrvGrid;
    const int32_t idCol = tables.GrvCols.BurialId;
    // Only a grave line above 0, whose named row lies in the grave table and has a burial id,
    // offers burial pictures.
    if (line > 0 && named > 0 && grv && named < grv->Rows() && idCol > 0 && idCol < grv->Cols() &&
        !grv->Text(named, idCol).empty()) {
      std::vector<std::string>& set = core::RecordEdits().BurialPicSet;
      // The burial pictures are collected under "OBT" plus the burial id, and the first one is
      // shown from the menu.
      if (core::CollectPicSet("OBT" + grv->Text(named, idCol), set) > 0) {
        PopupBurialPic = set.front();
        mnuShowObitPic->setVisible(true);
      }
    }
    const std::string lotId = s.CurLot > 0 && static_cast<size_t>(s.CurLot) < s.StrucIds.size()
                                  ? s.StrucIds[s.CurLot]
                                  : "";
    std::vector<std::string>& lotSet = core::RecordEdits().LotPicSet;
    // Lot pictures are collected under "L" plus the lot id; without a current lot the key is "L"
    // alone.
    if (core::CollectPicSet("L" + lotId, lotSet) > 0) {
      PopupLotPic = lotSet.front();
      mnuShowLotPic->setVisible(true);
    }
    QAction* chosen = mnuLotPopUp->exec(QCursor::pos());
    // A menu closed without a choice returns null and does nothing.
    if (!chosen || chosen == mnuNeverMind) return;
    if (chosen == mnuGoToReport) {
      // Closing the window runs Form_Unload, which shows the main window again.
      close();
    } else if (chosen == mnuShowLotDim) {
      core::ShowDimensions();
    } else if (chosen == mnuGoToPan) {
      GoToPanForm();
    } else if (chosen == mnuGoToLot) {
      mnuFindLot_Click();
    } else {
      // The items left are the three picture items, each showing the name collected for it.
      core::ShowBigPic(chosen == mnuShowLotPic    ? PopupLotPic
                       : chosen == mnuShowMarkPic ? PopupMarkerPic
                                                  : PopupBurialPic);
    }
    return;
  }
  // In developer mode, a left click with Ctrl and Shift edits the row of the clicked grave.
  if (button == Qt::LeftButton && keys == (Qt::ShiftModifier | Qt::ControlModifier) &&
      core::StartUpValues().DevMode != 0) {
    // The left tenth of a grave cell is no click on it.
    if (core::Val(mapHit_.HitCellX) < s.LotGraveGrid.CellWidth / 10.0) return;
    const lots::LotGrid which = line != 0 ? lots::LotGrid::Burial : lots::LotGrid::Owner;
    core::TableGrid& g = GridOf(which);
    // The grid's last row is left out of the search. With no match, the edit opens on it with the
    // clicked grave's id preset.
    if (named != 0)
      for (int32_t row = core::kFirstRecordRow; row < g.Rows() - 1; ++row)
        if (RecordOf(g, row) == named) {
          g.Row = row;
          core::ShowGridChanges(g);
          EditLotRow(which, "");
          return;
        }
    g.Row = g.Rows() - 1;
    core::ShowGridChanges(g);
    EditLotRow(which, mapHit_.HitGraveId);
  }
}

int frmOwner::TextAdvance(const QFont& font, const QString& text) const {
  // The widths are cached by text and font, because LayoutInput and DrawLocationMap measure the
  // same captions on every load.
  for (const Advance& a : advances_)
    if (a.text == text && a.font == font) return a.px;
  // A handful of captions per cemetery; the bound only stops a long session
  // over many blocks from growing the list without end.
  if (advances_.size() >= 64) advances_.clear();
  // A new width is measured once and returned from the cache afterwards.
  advances_.push_back(Advance{font, text, QFontMetrics(font).horizontalAdvance(text)});
  return advances_.back().px;
}

lots::LotLayoutInput frmOwner::LayoutInput() const {
  const core::TablesState& tables = core::Tables();
  const core::StructureModelState& s = core::StructureModel();
  lots::LotLayoutInput in;
  in.areaWidth = areaWidth_;
  in.areaHeight = areaHeight_;
  in.margin = core::StartUpValues().LayoutMargin;
  in.lineWidth = core::StartUpValues().LayoutLineWidth;
  const QFontMetrics fm(lblLot->font());
  // The caption height is at least 200 twips.
  in.captionHeight = std::max(200.0, platform::PxToTwipsY(fm.height()));
  // The lot label's width is measured on a sample text, not on the real id.
  in.lotLabelWidth = platform::PxToTwipsX(TextAdvance(lblLot->font(), "Lot: WWWWW"));
  in.scrollBar = platform::ScrollBarSizeTwips();
  in.owner = lots::MeasureLotGrid(ownerRows_, tables.GrvCols.Grave);
  in.burial = lots::MeasureLotGrid(graveRows_, tables.GrvCols.Last);
  const int* p = core::Options().LotSplitPercents;
  // The three split percentages come from Options; DropLotSplitter writes them back there.
  in.percents = {p[0], p[1], p[2]};
  if (s.CurLot > 0 && static_cast<size_t>(s.CurLot) < s.StrucRcds.size()) {
    in.lotXSize = s.StrucRcds[s.CurLot].XSize;
    in.lotYSize = s.StrucRcds[s.CurLot].YSize;
  }
  // The compass label is as high as a caption and as wide as its text plus "..".
  in.compassHeight = in.captionHeight;
  const std::string compass = lots::CompassText(s.CurBlk, s.CurSec);
  in.compassWidth =
      platform::PxToTwipsX(TextAdvance(lblLot->font(), QString::fromStdString(compass + "..")));
  in.sectionCount = s.SectionCount;
  return in;
}

void frmOwner::LayoutLotWindow() {
  // The frame lines follow the canvas size, not the computed layout, so they are placed first.
  PlaceFrameLines();
  const lots::LotLayoutInput in = LayoutInput();
  // The layout is kept in LotLayout for ArrangeLocationFrames and DropLotSplitter.
  LotLayout = lots::ComputeLotLayout(in);
  const lots::LotLayout& l = LotLayout;
  Place(lblLotOwnerInfo, l.lblLotOwnerInfo);
  Place(lblLot, l.lblLot);
  Place(msfLotOwner, l.msfLotOwner);
  Place(lblBurialPlots, l.lblBurialPlots);
  Place(msfGraves, l.msfGraves);
  Place(fraComFrame, l.fraComFrame);
  Place(lblComments, l.lblComments);
  Place(txtComments, l.txtComments);
  Place(fraLotPic, l.fraLotPic);
  Place(picLot, l.picLot);
  picLot->setVisible(l.lotPictureShown);
  Place(lblDir0, l.lblDir);
  lblDir0->setText(QString::fromStdString(
      lots::CompassText(core::StructureModel().CurBlk, core::StructureModel().CurSec)));
  lblDir0->setVisible(l.lotPictureShown);
  // Map frames go through PlaceMapPart, so during a load they move only once, when ReleaseHeld
  // runs.
  PlaceMapPart(fraCemetery, l.fraCemetery);
  PlaceMapPart(fraSection, l.fraSection);
  PlaceMapPart(fraBlock, l.fraBlock);
  // One section: the section map stands where the cemetery map would.
  fraCemetery->setVisible(core::StructureModel().SectionCount >= 2);
  // Each caption is inset 60 twips on the left and right and 30 from the top of its frame. A frame
  // 3000 twips wide gives a caption 2880 wide, and the held width of the frame is used during a
  // load.
  for (QLabel* cap : {lblCempic, lblSecPic, lblBlkPic})
    PlaceMapPart(cap, lots::TwipRect{60, 30,
                                     std::max(0.0, platform::PxToTwipsX(GeometryOf(cap->parentWidget()).width()) - 120),
                                     in.captionHeight});
  Place(picR1R2Sep, l.picR1R2Sep);
  Place(picR2R3Sep, l.picR2R3Sep);
  Place(picR3R5Sep, l.picR3R5Sep);
  // The bars appear after the first layout and are raised above the regions they divide.
  for (QWidget* bar : {picR1R2Sep, picR2R3Sep, picR3R5Sep}) {
    bar->show();
    Raise(bar);
  }
}

void frmOwner::PlaceFrameLines() {
  const double w = core::StartUpValues().LayoutLineWidth;
  // The line width in pixels is at least 1: 30 twips at 15 twips per pixel gives 2.
  const int bw = std::max(1, int(std::lround(w / platform::TwipsPerPixelY())));
  const int W = canvas->width(), H = canvas->height();
  // Each line is centred half the line width in from its edge.
  const int half = platform::TwipsToPxY(w / 2);
  linTop->setGeometry(0, half - bw / 2, W, bw);
  linBottom->setGeometry(0, H - half - bw / 2, W, bw);
  linLeft->setGeometry(half - bw / 2, 0, bw, H - half);
  linRight->setGeometry(W - half - bw / 2, 0, bw, H - half);
  for (QFrame* f : {linTop, linBottom, linLeft, linRight}) Raise(f);
}

void frmOwner::PlaceMapPart(QWidget* w, const QRect& r) {
  // Outside a hold the geometry is applied at once.
  if (!holding_) {
    w->setGeometry(r);
    return;
  }
  // One held rectangle per widget; a later placement replaces the earlier one.
  for (auto& [held, at] : heldGeometry_)
    if (held == w) {
      at = r;
      return;
    }
  heldGeometry_.emplace_back(w, r);
}

void frmOwner::PlaceMapPart(QWidget* w, const lots::TwipRect& r) {
  PlaceMapPart(w, PxRect(r));
}

QRect frmOwner::GeometryOf(const QWidget* w) const {
  // During a hold the pending rectangle is reported, so measurements see where the widget will
  // stand.
  for (const auto& [held, at] : heldGeometry_)
    if (held == w) return at;
  return w->geometry();
}

void frmOwner::Raise(QWidget* w) {
  if (!holding_) {
    w->raise();
    return;
  }
  // A widget raised again moves to the end of the list, so the last raise ends on top.
  heldRaises_.erase(std::remove(heldRaises_.begin(), heldRaises_.end(), w), heldRaises_.end());
  heldRaises_.push_back(w);
}

void frmOwner::ReleaseHeld() {
  holding_ = false;
  for (const auto& [w, r] : heldGeometry_) w->setGeometry(r);
  heldGeometry_.clear();
  // Raising moves a control to the top and repaints it: the controls are
  // raised only when they do not stand on top in this order already.
  const QObjectList& kids = canvas->children();
  const auto n = static_cast<qsizetype>(heldRaises_.size());
  // Nothing is raised when the last children of the canvas are already the held widgets in the
  // same order. Example: held [A, B] with the canvas children ending ..., A, B.
  const bool onTop =
      kids.size() >= n &&
      std::all_of(heldRaises_.begin(), heldRaises_.end(), [&](QWidget* w) { return w->parentWidget() == canvas; }) &&
      std::equal(heldRaises_.begin(), heldRaises_.end(), kids.end() - n);
  if (!onTop)
    for (QWidget* w : heldRaises_) w->raise();
  heldRaises_.clear();
}

void frmOwner::HighlightLotRow(lots::LotGrid which) {
  // Only a positive record in the grid the highlight names is looked for.
  if (LotHiliteRecord <= 0 || !LotHiliteGridSet || LotHiliteGrid != which) return;
  core::TableGrid& g = GridOf(which);
  // Each row of that record is scrolled to in turn, so the last one stays in view. A highlight
  // column below 2 or outside the grid is passed as -1.
  for (int32_t row = core::kFirstRecordRow; row < g.Rows(); ++row)
    if (RecordOf(g, row) == LotHiliteRecord)
      core::ScrollToCell(g, row, LotHiliteCol >= 2 && LotHiliteCol < g.Cols() ? LotHiliteCol : -1);
}

void frmOwner::PaintErrorRow(lots::LotGrid which, int32_t record) {
  core::TableGrid& g = GridOf(which);
  for (int32_t row = core::kFirstRecordRow; row < g.Rows(); ++row) {
    if (RecordOf(g, row) != record) continue;
    g.Row = row;
    if (auto* c = core::GridControlOf(g)) {
      // The current cell keeps the grid's column, clamped between FixedCols and the last column.
      c->SetCurrentCell(row, std::max(g.FixedCols, std::min(g.Col, g.Cols() - 1)));
      // The row is coloured from the first data column to the last in the error colour.
      c->SetCellColors(row, std::min(std::max(g.FixedCols, 0), g.Cols() - 1), g.Cols() - 1,
                       core::Options().ErrorRowColor, 0);
      // A row out of view is scrolled to the top.
      if (!c->RowIsVisible(row)) c->SetTopRow(row);
    }
    // Only the first row of that record is painted.
    return;
  }
}

void frmOwner::DropLotSplitter(lots::LotBar bar, double x, double y) {
  std::array<int, 3> pct;
  int* p = core::Options().LotSplitPercents;
  pct = {p[0], p[1], p[2]};
  // The percentages are written back only when the drop is accepted; the reload lays the window
  // out either way.
  if (lots::DropLotSplitter(LotLayout, LayoutInput(), bar, x, y, pct))
    std::copy(pct.begin(), pct.end(), p);
  // The reload draws the window with the new or the old percentages.
  LoadLot(LotHiliteRecord, 0);
}

void frmOwner::msfLotOwner_MouseUp(Qt::MouseButton button) {
  if (button == Qt::LeftButton) EditLotRow(lots::LotGrid::Owner, "");
}
void frmOwner::msfGraves_MouseUp(Qt::MouseButton button) {
  if (button == Qt::LeftButton) EditLotRow(lots::LotGrid::Burial, "");
}

void frmOwner::EditLotRow(lots::LotGrid which, const std::string& presetGrave) {
  core::TableGrid& g = GridOf(which);
  core::PullGridView(g);
  // A click on a header row opens the first record row instead.
  if (g.Row < core::kFirstRecordRow) g.Row = core::kFirstRecordRow;
  core::EditInfo& e = core::RecordEdits().EditState;
  // The preset grave applies to this edit only and is cleared again afterwards.
  e.PresetGrave = presetGrave;
  core::EditRecord(g, g.Row);
  e.PresetGrave.clear();
  if (e.Result != "Cancel") {
    UndoLot = core::StructureModel().CurLot;
    SetUndoEnabled(true);
    // Only one window holds the undo at a time: the main window's Undo is disabled.
    core::Windows().SetUndoEnabled(false);
    if (e.Result == "Add" || e.Result == "OK") {
      LotHiliteCol = g.Col;
      // The record is shown where its written typ puts it (a row retyped
      // from B to O has moved to the owner grid).
      const int32_t typ = core::Tables().GrvCols.Typ;
      LotHiliteGrid = lots::GridForTyp(typ > 0 && typ < core::kEditColumns ? e.NewValues[typ] : "");
      LotHiliteGridSet = true;
    }
    // Any result but "Cancel" highlights the edited record on the reload.
    LotHiliteRecord = e.SourceRow;
  }
  LoadLot(LotHiliteRecord, 0);
}

// --- menus --------------------------------------------------------------------

namespace {

// A command set straight on the menu bar, with no menu under it.
QAction* BarItem(frmOwner* w, QMenuBar* bar, const char* name, const char* caption, std::function<void()> run) {
  QAction* a = bar->addAction(platform::FromCp1252(caption));
  a->setObjectName(name);
  QObject::connect(a, &QAction::triggered, w, std::move(run));
  return a;
}

void HelpTopic(int context) {
  const std::string& file = core::StartUpValues().HelpFile;
  // Without a help file name, the default help is opened at the topic.
  if (file.empty())
    platform::ShowHelp(context);
  else
    platform::ShowHelp(file, context);
}

}  // namespace

void frmOwner::CreateMenus() {
  mnuDataBase = menuBar->addMenu("&DataBase");
  mnuDataBase->setObjectName("mnuDataBase");
  mnuSave = platform::AddMenuItem(this, mnuDataBase, "mnuSave", "&Save", &frmOwner::mnuSave_Click, Qt::CTRL | Qt::Key_S);
  mnuAutoSave = platform::AddMenuItem(this, mnuDataBase, "mnuAutoSave", "Auto Save &Limit", &frmOwner::mnuAutoSave_Click);
  mnuDataBase->addSeparator();
  mnuPrintLot = platform::AddMenuItem(mnuDataBase, "mnuPrintLot", "&Print Lot", Qt::CTRL | Qt::Key_P);
  connect(mnuPrintLot, &QAction::triggered, this, [this] { windowkit::Navigator().Open(windowkit::Destination::LotPrint, this); });
  mnuPrintBlank = platform::AddMenuItem(mnuDataBase, "mnuPrintBlank", "Print &Blank Form...");
  connect(mnuPrintBlank, &QAction::triggered, this, [this] { windowkit::Navigator().Open(windowkit::Destination::BlankLotForm, this); });
  mnuPrintMulti = platform::AddMenuItem(mnuDataBase, "mnuPrintMulti", "Print &Multiple Lots");
  connect(mnuPrintMulti, &QAction::triggered, this, [this] { windowkit::Navigator().Open(windowkit::Destination::MultipleLotPrint, this); });
  mnuMapPrint = platform::AddMenuItem(this, mnuDataBase, "mnuMapPrint", "&Map Print", &frmOwner::mnuMapPrint_Click);
  mnuDataBase->addSeparator();
  mnuOptions = platform::AddMenuItem(this, mnuDataBase, "mnuOptions", "&Options", &frmOwner::mnuOptions_Click);
  mnuMarkers = platform::AddMenuItem(this, mnuDataBase, "mnuMarkers", "Mar&kers", &frmOwner::mnuMarkers_Click, Qt::CTRL | Qt::Key_K);
  mnuPictures =
      platform::AddMenuItem(this, mnuDataBase, "mnuPictures", "&Import Pictures", &frmOwner::mnuPictures_Click, Qt::CTRL | Qt::Key_I);

  mnuEdit = menuBar->addMenu("&Edit");
  mnuEdit->setObjectName("mnuEdit");
  mnuUndo = platform::AddMenuItem(this, mnuEdit, "mnuUndo", "&Undo", &frmOwner::mnuUndo_Click, Qt::CTRL | Qt::Key_Z);
  // Undo stays disabled until an edit or a load enables it.
  mnuUndo->setEnabled(false);
  mnuEdit->addSeparator();
  mnuFind = platform::AddMenuItem(this, mnuEdit, "mnuFind", "&Find.", &frmOwner::mnuFind_Click, Qt::CTRL | Qt::Key_F);
  mnuQuickFind = platform::AddMenuItem(this, mnuEdit, "mnuQuickFind", "&Quick Name Find", &frmOwner::mnuQuickFind_Click, Qt::Key_F8);
  mnuFindComments =
      platform::AddMenuItem(this, mnuEdit, "mnuFindComments", "Find in lot &Comments", &frmOwner::mnuFindComments_Click);
  mnuFindNext = platform::AddMenuItem(this, mnuEdit, "mnuFindNext", "Find &Next", &frmOwner::mnuFindNext_Click, Qt::Key_F3);
  mnuFindNextLot =
      platform::AddMenuItem(this, mnuEdit, "mnuFindNextLot", "Find in Next L&ot", &frmOwner::mnuFindNextLot_Click, Qt::Key_F4);
  mnuFindErrors = platform::AddMenuItem(this, mnuEdit, "mnuFindErrors", "Find &Errors", &frmOwner::mnuFindErrors_Click);
  mnuEdit->addSeparator();
  mnuFindLot = platform::AddMenuItem(this, mnuEdit, "mnuFindLot", "&Find Lot", &frmOwner::mnuFindLot_Click, Qt::CTRL | Qt::Key_L);

  mnuView = menuBar->addMenu("&View");
  mnuView->setObjectName("mnuView");
  mnuReportWdw = platform::AddMenuItem(this, mnuView, "mnuReportWdw", "&Report Wdw", &frmOwner::mnuReportWdw_Click, Qt::Key_F5);
  mnuPanWdw = platform::AddMenuItem(this, mnuView, "mnuPanWdw", "&Pan Wdw", &frmOwner::GoToPanForm, Qt::Key_F7);
  mnuShowSelGraves = platform::AddMenuItem(this, mnuView, "mnuShowSelGraves", "Show Selected &Graves",
                          &frmOwner::mnuShowSelGraves_Click, Qt::CTRL | Qt::Key_A);
  mnuShowSelGraves->setCheckable(true);
  mnuFontSize = mnuView->addMenu("&Table Font Size");
  mnuFontSize->setObjectName("mnuFontSize");
  mnuFontLower = platform::AddMenuItem(mnuFontSize, "mnuFontLower", "Font Size &Lower");
  // Example: 9 goes to 7, 10 goes to 8, and 8 stays.
  connect(mnuFontLower, &QAction::triggered, this, [this] {
    if (core::Options().LotFontSize > 8) SetLotFontSize(core::Options().LotFontSize - 2);
  });
  mnuFontHigher = platform::AddMenuItem(mnuFontSize, "mnuFontHigher", "Font Size &Higher");
  // Example: 9 goes to 11 and then 13, where it stops.
  connect(mnuFontHigher, &QAction::triggered, this, [this] {
    if (core::Options().LotFontSize < 13) SetLotFontSize(core::Options().LotFontSize + 2);
  });
  mnuFontDefault = platform::AddMenuItem(mnuFontSize, "mnuFontDefault", "Font Size &Default");
  connect(mnuFontDefault, &QAction::triggered, this, [this] { SetLotFontSize(9); });

  mnuMoveAll = BarItem(this, menuBar, "mnuMoveAll", "Move all to new lot", [this] { mnuMoveAll_Click(); });

  mnuHelp = menuBar->addMenu("&Help");
  mnuHelp->setObjectName("mnuHelp");
  mnuFormOverview =
      platform::AddMenuItem(this, mnuHelp, "mnuFormOverview", "&Form Overview", &frmOwner::mnuFormOverview_Click, Qt::Key_F1);
  mnuProgramOverview = platform::AddMenuItem(this, mnuHelp, "mnuProgramOverview", "&Program Overfiew",
                            &frmOwner::mnuProgramOverview_Click, Qt::Key_F2);

  // Exit only closes the lot window; closing runs Form_Unload.
  mnuExit = BarItem(this, menuBar, "mnuExit", "E&xit", [this] { close(); });
}

void frmOwner::SetUndoEnabled(bool on) {
  UndoEnabled = on;
  mnuUndo->setEnabled(on);
}

// --- finds ----------------------------------------------------------------------

void frmOwner::RunLotFind(int32_t nextLot) {
  core::FindRequest& request = core::Finds().StoredFind;
  // nextLot 1 asks the find to go on from the next lot rather than from the current position.
  const lots::LotFindHit hit = lots::LotFindStep(request, nextLot);
  // A comment hit keeps the highlight record and reloads with LoadFromFind 2, so the matched text
  // is selected.
  if (hit.kind == lots::LotFindHit::Comment) {
    LoadLot(LotHiliteRecord, 2);
  } else if (hit.kind == lots::LotFindHit::Record) {
    LotHiliteCol = hit.col;
    LotHiliteGrid = hit.grid;
    LotHiliteGridSet = true;
    LoadLot(hit.record, 1);
  }
}

void frmOwner::SelectCommentMatch() {
  // No comment text is selected while a print run is in progress.
  if (printing::PrintRun().PrintInProgress) return;
  const lots::BoxSelection sel = lots::CommentMatchSelection(core::Finds().StoredFind);
  const int size = static_cast<int>(txtComments->toPlainText().size());
  // The selection is clamped into the comment box: a start past the end goes to the end, and the
  // length is cut to fit.
  const int start = std::clamp(static_cast<int>(sel.start), 0, size);
  const int end = std::clamp(start + static_cast<int>(sel.length), start, size);
  QTextCursor c = txtComments->textCursor();
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  txtComments->setTextCursor(c);
}

void frmOwner::mnuFind_Click() {
  // The context is set before the dialog opens, so the find searches the grave table.
  core::Finds().FindContext = "Lot";
  windowkit::Navigator().Open(windowkit::Destination::Finder, this);
  // The search runs whatever the dialog's result; a cancel has left StoredFind unchanged.
  RunLotFind(0);
}

void frmOwner::mnuQuickFind_Click() {
  core::Finds().FindContext = "Lot";
  windowkit::Navigator().Open(windowkit::Destination::NameFind, this);
  RunLotFind(0);
}

void frmOwner::mnuFindComments_Click() {
  core::Finds().FindContext = "Lot";
  // Cancelled, or no dialog to ask: the stored request stays as it was.
  core::Finds().FindResult = "Cancel";
  windowkit::Navigator().Open(windowkit::Destination::CommentSearch, this);
  if (core::Finds().FindResult != "Find") return;
  // PrepareCommentSearch can refuse, and the search is not run then.
  if (!lots::PrepareCommentSearch(core::Finds().StoredFind, core::StructureModel().CurLot)) return;
  RunLotFind(0);
}

void frmOwner::mnuFindNext_Click() { RunLotFind(0); }
void frmOwner::mnuFindNextLot_Click() { RunLotFind(1); }

void frmOwner::mnuFindErrors_Click() {
  // The error check dialog comes first. Then the stored request is reset to an error search that
  // has not started.
  windowkit::Navigator().Open(windowkit::Destination::ErrorCheck, this);
  core::FindState& f = core::Finds();
  f.FindContext = "Lot";
  f.FindResult = "Find";
  core::InitFindRequest(f.StoredFind);
  f.StoredFind.Mode = core::kFindErrorsNotStarted;
  RunLotFind(0);
}

void frmOwner::mnuFindLot_Click() {
  // The lot asked for is made current, then loaded with no highlight.
  core::AskLotId();
  LoadLot(0, 0);
}

// --- the other commands ------------------------------------------------------------

void frmOwner::mnuSave_Click() {
  // The same explicit save as the main window's: the grave table written,
  // the file packed, the notice shown.
  windowkit::Navigator().Save();
}

void frmOwner::mnuAutoSave_Click() { core::SetAutoSaveLimit(); }

void frmOwner::mnuMapPrint_Click() { core::ShowPrintPreview("CEM", "1", "OWN"); }

void frmOwner::mnuOptions_Click() {
  windowkit::Navigator().Open(windowkit::Destination::AdvancedOptions);
  // The options can change the font size or the layout, so the window is set up again before the
  // reload.
  SetupLotWindow(ScaleWidth(), ScaleHeight(), core::Options().LotFontSize);
  LoadLot(LotHiliteRecord, 0);
}

void frmOwner::mnuMarkers_Click() {
  // After the markers window, the highlight record is kept unless the key hands control elsewhere.
  ReadHandBackKey(windowkit::Navigator().Open(windowkit::Destination::Markers), LotHiliteRecord);
}

void frmOwner::mnuPictures_Click() {
  ReadHandBackKey(windowkit::Navigator().Open(windowkit::Destination::PictureMover), 0);
}

void frmOwner::ReadHandBackKey(const std::string& key, int32_t hiliteno) {
  switch (windowkit::HandBackTargetOf(key)) {
    case windowkit::HandBackTarget::SelectTable:
      // The main window first: the program goes on when this one closes.
      windowkit::Navigator().ShowMain();
      close();
      return;
    case windowkit::HandBackTarget::PanWindow:
      GoToPanForm();
      return;
    default:
      // Any other key reloads the lot with the highlight passed in.
      LoadLot(hiliteno, 0);
  }
}

void frmOwner::mnuUndo_Click() {
  // The action can be triggered while Undo is disabled; the flag is checked again here.
  if (!UndoEnabled) return;
  const lots::UndoOutcome undone = lots::UndoLotEdit();
  // UndoLot moves to the current lot only when the undo restored an update.
  if (undone.updateUndone) UndoLot = core::StructureModel().CurLot;
  LotHiliteCol = core::Tables().GrvCols.Grave;
  // The undo may change the grids' rows, so the window is set up again before the restored record
  // is loaded.
  SetupLotWindow(ScaleWidth(), ScaleHeight(), core::Options().LotFontSize);
  LoadLot(undone.record, 0);
}

void frmOwner::mnuReportWdw_Click() { close(); }

void frmOwner::mnuShowSelGraves_Click() {
  // The action has toggled its check mark already.
  core::StartUpValues().ShowSelGraves = mnuShowSelGraves->isChecked() ? "Y" : "N";
  LoadLot(0, 0);
}

void frmOwner::SetLotFontSize(double size) {
  // The size is kept in Options and used by later setups, including the one after the options
  // dialog.
  core::Options().LotFontSize = size;
  SetupLotWindow(ScaleWidth(), ScaleHeight(), size);
  LoadLot(LotHiliteRecord, 0);
}

void frmOwner::mnuMoveAll_Click() {
  if (lots::MoveAllToNewLot() <= 0) return;
  // An undo would write an edit made before the move back over it.
  UndoLot = 0;
  SetUndoEnabled(false);
  LoadLot(LotHiliteRecord, 0);
}

void frmOwner::mnuFormOverview_Click() { HelpTopic(5200); }
void frmOwner::mnuProgramOverview_Click() { HelpTopic(0); }  // the contents page

void frmOwner::Form_Unload() {
  // Unloading runs at most once for this window.
  if (unloaded_) return;
  unloaded_ = true;
  tmrPancall->stop();  // no pan window over a closed lot window
  platform::CloseHelp();
  // A find of this window names lots and rows the main window does not show.
  core::EndFind(core::Finds().StoredFind);
  core::ClearHilite();
  // Pending events are handled before the select table and the main window are refreshed.
  platform::DoEvents();
  // The select table drops the rows deleted here and shows those an undo
  // brought back; the map's selection and the line count follow, before
  // the main window is drawn with them.
  core::RefreshReportRows();
  // The search set follows the refreshed select table.
  core::BuildSearchSet(core::SelectTable().ReportGrid);
  // Without a main window there is nothing to show or refresh.
  if (windowkit::Navigator().MainWidget()) {
    windowkit::Navigator().ShowMain();
    platform::DoEvents();
    windowkit::Navigator().RefreshMain();
  }
}

void frmOwner::closeEvent(QCloseEvent* e) {
  // The peek closes with the window, before unloading.
  ClosePeek();
  Form_Unload();
  e->accept();
}

void frmOwner::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  PlaceFrameLines();
  // A window moved to another size lays its regions out for it.
  if (setUp_ && !loading_) {
    areaWidth_ = ScaleWidth();
    areaHeight_ = ScaleHeight();
    LayoutLotWindow();
  }
}

bool frmOwner::eventFilter(QObject* watched, QEvent* e) {
  if (watched == txtComments && e->type() == QEvent::ShortcutOverride) {
    // The box would take Ctrl+Z and Ctrl+A for itself: refused, they reach the menu.
    auto* ke = static_cast<QKeyEvent*>(e);
    // The keypad flag is ignored, so Ctrl held with a keypad key counts the same.
    if ((ke->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
        (ke->key() == Qt::Key_Z || ke->key() == Qt::Key_A)) {
      e->ignore();
      return true;
    }
  }
  // A press on the lot picture is consumed here; presses on the other widgets go on as usual.
  if (watched == picLot && e->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    picLot_MouseDown(me->button(), me->modifiers(), me->position().toPoint());
    return true;
  }
  if (e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    const Qt::MouseButton button = me->button();
    if (watched == picLot) {
      picLot_MouseUp(button, me->modifiers(), me->position().toPoint());
      return true;
    }
    // The three location maps react only to releases.
    for (MapIndex which : {BlockMap, SectionMap, CemeteryMap}) {
      if (watched != MapPicture(which)) continue;
      LocationMap_MouseUp(which, button, me->position().toPoint());
      return true;
    }
    if (watched == msfLotOwner->viewport() || watched == msfGraves->viewport()) {
      const bool owner = watched == msfLotOwner->viewport();
      // The grid handles the release first (it has taken the click's cell
      // before the record form opens over it), then the form opens, still
      // within the click: the keys typed right behind it go into the form,
      // as behind a key that opens it, not into the grid (whose search
      // would move its row under the form about to open).
      auto* viewport = static_cast<QWidget*>(watched);
      // The filter is removed while the release is sent again; otherwise sendEvent would enter
      // this filter once more and loop.
      viewport->removeEventFilter(this);
      QCoreApplication::sendEvent(viewport, e);
      viewport->installEventFilter(this);
      if (owner)
        msfLotOwner_MouseUp(button);
      else
        msfGraves_MouseUp(button);
      return true;
    }
    for (auto [bar, which] :
         {std::pair{picR1R2Sep, lots::LotBar::R1R2}, std::pair{picR2R3Sep, lots::LotBar::R2R3},
          std::pair{picR3R5Sep, lots::LotBar::R3R5}}) {
      // Only left releases on a bar move a splitter.
      if (watched != bar || button != Qt::LeftButton) continue;
      // The point is mapped into canvas coordinates and converted to twips, the units the layout
      // uses.
      const QPoint at = bar->mapTo(canvas, me->position().toPoint());
      DropLotSplitter(which, platform::PxToTwipsX(at.x()), platform::PxToTwipsY(at.y()));
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

namespace lots {

frmOwner* LotWindow() { return Instance(); }

frmOwner* OpenLotWindow(int32_t lotRow) {
  // A lot row above 0 becomes current first; 0 keeps the current lot.
  if (lotRow > 0) core::SetCurrentRcd(lotRow);
  const core::StructureModelState& s = core::StructureModel();
  // Without a valid current lot or a grave table, no window opens.
  if (s.CurLot <= 0 || static_cast<size_t>(s.CurLot) >= s.StrucRcds.size() ||
      !core::Tables().GrvGrid) {
    platform::MsgBox(platform::CrLines(
        {"No lot is chosen.", "Choose a lot on the map or in the select table first."}));
    return nullptr;
  }
  // An open window is reloaded with its highlight and brought to the front instead of opening a
  // second one.
  if (frmOwner* w = Instance()) {
    w->LoadLot(w->LotHiliteRecord, 0);
    w->raise();
    w->activateWindow();
    return w;
  }
  auto* w = new frmOwner();
  // Form_Load shows the new window and loads the current lot.
  w->Form_Load();
  return w;
}

void CloseLotWindow() {
  if (frmOwner* w = Instance()) w->close();
}

}  // namespace lots
