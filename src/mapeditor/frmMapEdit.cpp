/*
 * The modal map editor window, built widget by widget in code: four diagram boxes, a progress
 * label, the configuration text and a pop-up enlarged view. On its first activation it compiles
 * the tables as loaded and offers to reload text kept in a recovery file by an earlier session.
 * Each edit marks the text changed and restarts a timer that writes that file. Compile stores the
 * text into the map grid, runs the compiler with a listener that reports progress, then puts the
 * listing in the editor and redraws the current lot, block, section and cemetery. Save and Exit
 * needs a compile with no fatal error and no edit since; every other exit reads the map and struc
 * tables back from their files. The Compiling flag holds off menu commands and closing while a
 * compile runs.
 */
#include "mapeditor/frmMapEdit.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImageReader>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "core/database.h"
#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/loaders.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/printer.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "mapcompiler/compiler.h"
#include "mapcompiler/compiler_state.h"
#include "mapcompiler/converters/ccf.h"
#include "mapcompiler/converters/ggg.h"
#include "mapcompiler/converters/layoutfile.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/text.h"
#include "render/drawmap.h"
#include "render/hittest.h"
#include "render/request.h"
#include "windowkit/notices.h"

namespace pf = platform::files;
using platform::CrLines;
using platform::FromCp1252;
using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgResult;
using platform::ToCp1252;

namespace {

constexpr unsigned kYellow = 0x0000FFFF;  // RGB 255, 255, 0 as 0x00BBGGRR
// Help context numbers passed to platform::ShowHelp and to the Pik prompts.
constexpr int kHelpMapEdit = 8000, kHelpQuickRef = 9517, kHelpPik = 8020;
// Each edit restarts this single-shot delay, so a burst of typing writes the recovery file once,
// half a second after the last key.
constexpr int kRecoveryDelayMs = 500;

// The layout is computed in twips; PlaceTwips turns a rectangle of them into a widget's geometry.
void Place(QWidget* w, const mapeditor::Rect& r) { platform::PlaceTwips(w, r.left, r.top, r.width, r.height); }

// The editor's text as stored: cp1252 with CR LF line ends.
std::string StoredText(const QString& text) {
  QString t = text;
  // The editor separates lines with LF only, so "a\nb" is stored as "a\r\nb".
  t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return ToCp1252(t);
}

// Row 0 is never a record, and the row must index all three parallel arrays, so a row past the end
// of the shortest of them counts as invalid.
bool ValidRecord(int32_t record) {
  const core::StructureModelState& s = core::StructureModel();
  return record > 0 && size_t(record) < s.StrucRcds.size() && size_t(record) < s.StrucTypes.size() &&
         size_t(record) < s.StrucIds.size();
}

// What a compile shows while it runs: the summary line, the builder's
// progress in the large label (at most every 50 ms, with a yield, since a
// large map reports thousands of rows) and the loop question.
class EditorListener : public mapcompiler::CompileListener {
 public:
  // The clock starts here, so Progress shows nothing until 50 ms after the listener was made.
  explicit EditorListener(frmMapEdit& w) : w_(w) { clock_.start(); }
  void Status(const std::string& text) override {
    w_.lblProgress->setText(FromCp1252(text));
    w_.lblProgress->setStyleSheet(QString());
    // The compile runs on this thread: without the yield the label would not repaint until it
    // ended.
    platform::DoEvents();
  }
  void Progress(const std::string& text) override {
    // A report within 50 ms of the last one shown is dropped, not queued; only the next report
    // after the gap appears.
    if (clock_.elapsed() < 50) return;
    clock_.restart();
    w_.lblFerr->setText(platform::DisplayLines(text));
    platform::DoEvents();
  }
  // Yes answers true, any other answer false.
  bool AskConfigLoop(const std::string& question) override {
    return MsgBox(question, MsgButtons::YesNo) == MsgResult::Yes;
  }
  void Finished(const std::string& summary, bool errors) override {
    w_.lblProgress->setText(FromCp1252(summary));
    // Red text and a beep mark a compile with errors; an empty style sheet returns the label to
    // its default colour.
    w_.lblProgress->setStyleSheet(errors ? QStringLiteral("color: red") : QString());
    if (errors) QApplication::beep();
  }

 private:
  frmMapEdit& w_;
  QElapsedTimer clock_;
};

// Sets a flag for as long as it lives.
class FlagScope {
 public:
  // The old value is restored rather than cleared, so nested scopes over the same flag leave it
  // set until the outermost one ends.
  explicit FlagScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = previous_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool previous_;
};

}  // namespace

frmMapEdit::frmMapEdit(QWidget* parent) : QDialog(parent) {
  setObjectName("frmMapEdit");
  setModal(true);

  menuBar = new QMenuBar(this);
  mnuFile = menuBar->addMenu("&File");
  mnuCompile = mnuFile->addAction("&Compile");
  mnuFile->addSeparator();
  mnuSave = mnuFile->addAction("&Save and Exit");
  mnuSave->setShortcut(QKeySequence("Ctrl+S"));
  mnuFile->addSeparator();
  mnuprint = mnuFile->addAction("&Print");
  mnuFile->addSeparator();
  mnuNew = mnuFile->addAction("&New");
  mnuNew->setShortcut(QKeySequence("Ctrl+N"));
  mnuFile->addSeparator();
  mnuPikUpdate = mnuFile->addAction("Pik &Update");
  mnuHelp = menuBar->addAction("&Help");
  mnuCancel = menuBar->addAction("&Cancel");
  mnuQuickRef = menuBar->addAction("&Quick Ref");
  mnuEdit = menuBar->addMenu("&Edit");
  mnuFind = mnuEdit->addAction("&Find");
  mnuFind->setShortcut(QKeySequence(Qt::Key_F4));
  mnuFindNext = mnuEdit->addAction("Find &Next");
  mnuFindNext->setShortcut(QKeySequence(Qt::Key_F3));
  mnuFinderror = mnuEdit->addAction("Find &Error");
  mnuFinderror->setShortcut(QKeySequence(Qt::Key_F8));
  // The shortcuts work wherever the focus is in the window.
  for (QAction* a : {mnuSave, mnuNew, mnuFind, mnuFindNext, mnuFinderror}) {
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }
  // Each handler is skipped while Compiling is set, so no menu command or shortcut can start
  // inside a running compile.
  const auto on = [this](QAction* a, void (frmMapEdit::*handler)()) {
    connect(a, &QAction::triggered, this, [this, handler] {
      if (!Compiling) (this->*handler)();
    });
  };
  on(mnuCompile, &frmMapEdit::mnuCompile_Click);
  on(mnuSave, &frmMapEdit::mnuSave_Click);
  on(mnuprint, &frmMapEdit::mnuprint_Click);
  on(mnuNew, &frmMapEdit::mnuNew_Click);
  on(mnuPikUpdate, &frmMapEdit::mnuPikUpdate_Click);
  on(mnuHelp, &frmMapEdit::mnuHelp_Click);
  on(mnuCancel, &frmMapEdit::mnuCancel_Click);
  on(mnuQuickRef, &frmMapEdit::mnuQuickRef_Click);
  on(mnuFind, &frmMapEdit::mnuFind_Click);
  on(mnuFindNext, &frmMapEdit::mnuFindNext_Click);
  on(mnuFinderror, &frmMapEdit::mnuFinderror_Click);

  canvas = new QWidget(this);
  canvas->setObjectName("canvas");

  // Index 0 is a hidden template box whose size bounds every diagram; indexes 1 to DiagramCount
  // are the shown diagrams, so these arrays are indexed 0 to DiagramCount.
  for (int i = 0; i <= DiagramCount; ++i) {
    picCem[i] = new QLabel(canvas);
    picCem[i]->setObjectName(QString("picCem%1").arg(i));
    picCem[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The filter hands mouse releases on a diagram to picCem_MouseUp.
    picCem[i]->installEventFilter(this);
    lblPic[i] = new QLabel(i == 0 ? QString("lbl.id") : QString(), canvas);
    lblPic[i]->setObjectName(QString("lblPic%1").arg(i));
    lblPic[i]->setAlignment(Qt::AlignCenter);
  }
  picCem[0]->hide();
  lblPic[0]->hide();

  lblProgress = new QLabel("Progress", canvas);
  lblProgress->setObjectName("lblProgress");
  lblProgress->setAlignment(Qt::AlignCenter);
  QFont progressFont("Sans Serif");
  progressFont.setPointSizeF(12);
  progressFont.setBold(true);
  lblProgress->setFont(progressFont);

  rtfMap = new QPlainTextEdit(canvas);
  rtfMap->setObjectName("rtfMap");
  rtfMap->setLineWrapMode(QPlainTextEdit::NoWrap);
  rtfMap->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // textChanged also fires when the program sets the text; TextEdited skips those while loading_
  // is set.
  connect(rtfMap, &QPlainTextEdit::textChanged, this, [this] { TextEdited(); });

  lblFerr = new QLabel("LOADING......", canvas);
  lblFerr->setObjectName("lblFerr");
  lblFerr->setAlignment(Qt::AlignCenter);
  lblFerr->setWordWrap(true);
  QFont ferrFont("Sans Serif");
  ferrFont.setPointSizeF(24);
  lblFerr->setFont(ferrFont);

  fraBig = new QFrame(canvas);
  fraBig->setObjectName("fraBig");
  fraBig->setFrameShape(QFrame::Box);
  platform::SetBackColor(fraBig, kYellow);
  lblBigCaption = new QLabel(fraBig);
  lblBigCaption->setObjectName("lblBigCaption");
  picBig = new QLabel(fraBig);
  picBig->setObjectName("picBig");
  // picBig must be able to take focus: ShowExpandedView gives it focus, and losing it closes the
  // view through eventFilter.
  picBig->setFocusPolicy(Qt::StrongFocus);
  picBig->installEventFilter(this);
  fraBig->hide();

  tmrRecovery = new QTimer(this);
  tmrRecovery->setObjectName("tmrRecovery");
  // Single-shot: it fires once after the last restart, not every 500 ms.
  tmrRecovery->setSingleShot(true);
  tmrRecovery->setInterval(kRecoveryDelayMs);
  connect(tmrRecovery, &QTimer::timeout, this, [this] { SaveRecoveryFile(); });

  // Runs before the window is shown; the work that needs a painted window waits for Form_Activate.
  Form_Load();
}

frmMapEdit::~frmMapEdit() = default;

// --- opening ----------------------------------------------------------------

void frmMapEdit::Form_Load() {
  SetFormColors(this);
  // The table files then hold what memory holds, so a later discard, which
  // reads map and struc back from their files, returns exactly to this state.
  core::SaveIfChanged();
  // Empty until Save and Exit sets "OK", which QueryUnload and Form_Unload test.
  ExitStatus.clear();
  platform::CenterOnWorkArea(this);
  // 0 means unchanged; any edit sets -1.
  TextChanged = 0;
}

void frmMapEdit::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The window system activates the window again after every message box:
  // the activation runs once, after the first show has painted.
  if (!activationStarted_) {
    activationStarted_ = true;
    // The zero delay lets the event loop finish the show before the compile starts.
    QTimer::singleShot(0, this, [this] { Form_Activate(); });
  }
}

void frmMapEdit::Form_Activate() {
  if (activated_) return;
  activated_ = true;
  // Set here too, so a later showEvent queues no second activation.
  activationStarted_ = true;
  // The Quick Ref menu is shown only in development mode.
  mnuQuickRef->setVisible(core::StartUpValues().DevMode != 0);
  LayoutMapEdit();
  platform::DoEvents();
  if (finished_) return;  // closed while it painted
  // Compiles the tables as loaded; the editor's text is not stored into the map grid first.
  RunCompile(false);

  // Text left unsaved by an earlier opening of this database.
  const std::string path = RecoveryPath();
  std::string bytes;
  // No path, no file or a failed read quietly skips the offer.
  if (path.empty() || !pf::IsFile(path) || pf::ReadAll(pf::Resolve(path), bytes) != 0) return;
  // RecoveredText gets the database path with the bytes; no value means there is nothing to offer
  // for this database.
  const std::optional<std::string> kept = mapeditor::RecoveredText(bytes, core::StartUpValues().DataBasePath);
  if (!kept) return;
  if (MsgBox(CrLines({"You made changes to your configuration previously", "and did not save them.",
                      "Do you want to reload your changes?"}),
             MsgButtons::YesNo) != MsgResult::Yes)
    return;
  // LoadEditorText suppresses TextEdited, so both change marks are set by hand: Save and Exit then
  // demands a compile, and an exit asks before discarding.
  LoadEditorText(platform::DisplayLines(*kept));
  TextChanged = -1;
  mapcompiler::Compiler().ChangedSinceCompile = -1;
}

// --- layout and diagrams ------------------------------------------------------

void frmMapEdit::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  const int bar = menuBar->sizeHint().height();
  menuBar->setGeometry(0, 0, width(), bar);
  // The canvas takes the height below the menu bar, never less than 0.
  canvas->setGeometry(0, bar, width(), std::max(0, height() - bar));
}

void frmMapEdit::LayoutMapEdit() {
  // The window, frame and title bar counted, fills the screen's work area.
  platform::FillWorkArea(this);
  const int bar = menuBar->sizeHint().height();
  menuBar->setGeometry(0, 0, width(), bar);
  canvas->setGeometry(0, bar, width(), std::max(0, height() - bar));
  setWindowTitle(FromCp1252(core::Options().CemeteryName + " Map Compile and Edit"));
  // Sizes go in as twips; the progress label's own height is passed for the layout to reserve.
  const mapeditor::MapEditLayout l =
      mapeditor::ComputeMapEditLayout(platform::PxToTwipsX(canvas->width()), platform::PxToTwipsY(canvas->height()),
                                      platform::PxToTwipsY(lblProgress->sizeHint().height()));
  Place(picCem[0], l.templateBox);
  for (int i = 1; i <= DiagramCount; ++i) {
    Place(picCem[i], l.picCem[i]);
    Place(lblPic[i], l.lblPic[i]);
  }
  Place(lblProgress, l.lblProgress);
  Place(rtfMap, l.rtfMap);
  Place(lblFerr, l.lblFerr);
}

void frmMapEdit::DrawDiagrams() {
  // Severity above 1 is fatal, the same line Save and Exit draws with >= 2; records are cleared so
  // a click on a hidden box finds nothing.
  if (mapcompiler::Compiler().CompileSeverity > 1) {
    for (int i = 1; i <= DiagramCount; ++i) {
      picCem[i]->hide();
      lblPic[i]->hide();
      DiagramRecord[i] = 0;
    }
    lblFerr->setText("---FATAL ERROR ENCOUNTERED ---\nFix and compile again to view diagrams");
    lblFerr->show();
    lblFerr->raise();
    return;
  }
  const core::StructureModelState& s = core::StructureModel();
  // Box 1 draws the current lot with level "grv", box 4 the current cemetery with "sec"; the
  // suffix only goes into the caption.
  DrawDiagram(1, s.CurLot, "grv", "");
  DrawDiagram(2, s.CurBlk, "lot", " Lots");
  DrawDiagram(3, s.CurSec, "blk", " Blks");
  DrawDiagram(4, s.CurCem, "sec", " Secs");
  lblFerr->hide();
}

void frmMapEdit::DrawDiagram(int index, int32_t record, const std::string& level, const std::string& suffix) {
  if (index < 1 || index > DiagramCount) return;
  const core::StructureModelState& s = core::StructureModel();
  // The template box's size in twips is the most any diagram may fill.
  const double templateWidth = platform::PxToTwipsX(picCem[0]->width());
  const double templateHeight = platform::PxToTwipsY(picCem[0]->height());
  QLabel* box = picCem[index];
  QLabel* label = lblPic[index];
  // Cleared first, so any early return below leaves the box unclickable.
  DiagramRecord[index] = 0;
  box->clear();
  label->show();
  if (!ValidRecord(record)) {
    label->setText("(no size)");
    box->hide();
    return;
  }
  const core::StrucRcd& rc = s.StrucRcds[size_t(record)];
  // No value means the record cannot be fitted; the caption is told so through bool(fit) and the
  // box stays hidden.
  const std::optional<mapeditor::Rect> fit = mapeditor::FitRecord(templateWidth, templateHeight, rc.XSize, rc.YSize);
  std::string lotType;
  // A lot's caption also shows the id of its first member when that row is valid.
  if (s.StrucTypes[size_t(record)] == "LOT" && ValidRecord(rc.FirstMbr)) lotType = s.StrucIds[size_t(rc.FirstMbr)];
  label->setText(FromCp1252(
      mapeditor::DiagramCaption(s.StrucTypes[size_t(record)], s.StrucIds[size_t(record)], suffix, lotType, bool(fit))));
  if (!fit) {
    box->hide();
    return;
  }
  const QRect at = box->geometry();
  // At least one pixel each way, so the surface is never zero-sized.
  const int w = std::max(1, platform::TwipsToPxX(fit->width)), h = std::max(1, platform::TwipsToPxY(fit->height));
  // The box keeps its top-left from the layout and takes the fitted size; its label follows the
  // new width.
  box->setGeometry(at.left(), at.top(), w, h);
  label->setGeometry(label->x(), label->y(), w, label->height());
  // A box's surface is made once and resized on later draws.
  auto& surface = surfaces_[size_t(index)];
  if (!surface)
    surface = std::make_unique<platform::ImageSurface>(w, h, platform::TwipsPerPixelX(), platform::TwipsPerPixelY());
  else
    surface->Resize(w, h);
  surface->Cls();
  render::DrawRequest request(*surface, level, "");
  request.MapEditActive = true;
  request.MapHeaderText = platform::UpperCase(core::Options().CemeteryName) + " " + core::Options().SiteKind;
  // Draws the record's whole extent, from 0,0 to XSize,YSize, into the box.
  render::DrawMap(request, 0, 0, rc.XSize, rc.YSize, record);
  box->setPixmap(QPixmap::fromImage(surface->Image()));
  box->show();
  // Set only after a drawing, so picCem_MouseUp maps clicks only on a drawn box.
  DiagramRecord[index] = record;
}

bool frmMapEdit::eventFilter(QObject* watched, QEvent* e) {
  // A release or a focus loss on picBig closes the enlarged view; false lets the event go on to
  // the widget.
  if (watched == picBig) {
    if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::FocusOut) picBig_Click();
    return false;
  }
  // A release on a diagram is consumed here and not passed on.
  if (e->type() == QEvent::MouseButtonRelease)
    for (int i = 1; i <= DiagramCount; ++i)
      if (watched == picCem[i]) {
        const auto* m = static_cast<QMouseEvent*>(e);
        const QPoint p = m->position().toPoint();
        picCem_MouseUp(i, m->button(), p.x(), p.y());
        return true;
      }
  return QDialog::eventFilter(watched, e);
}

void frmMapEdit::picCem_MouseUp(int index, Qt::MouseButton button, int x, int y) {
  // Clicks during a compile are ignored; the diagrams would be redrawn under it.
  if (Compiling || index < 1 || index > DiagramCount) return;
  if (button == Qt::RightButton) {
    ShowExpandedView(index);
    return;
  }
  // The lot diagram shows one lot: a left click there chooses nothing.
  if (button != Qt::LeftButton || index == 1) return;
  const int32_t record = DiagramRecord[size_t(index)];
  const platform::ImageSurface* surface = surfaces_[size_t(index)].get();
  if (!ValidRecord(record) || !surface) return;
  const core::StrucRcd& rc = core::StructureModel().StrucRcds[size_t(record)];
  const double w = std::max(1, picCem[index]->width()), h = std::max(1, picCem[index]->height());
  render::HitResult hit;
  // Pixels are scaled into the record's map units: a box 200 pixels wide showing an XSize of 400
  // turns x = 50 into 100; w is a double, so the division is not truncated.
  const int32_t lot = render::FindLotAtPoint(record, 0, float(x * rc.XSize / w), float(y * rc.YSize / h), hit);
  // A lot found becomes current; the redraw then shows the current records of every level, whether
  // or not one was found.
  if (lot > 0) core::SetCurrentRcd(lot);
  DrawDiagrams();
}

void frmMapEdit::ShowExpandedView(int index) {
  const core::StructureModelState& s = core::StructureModel();
  // Indexed like the diagram boxes, with the same levels DrawDiagrams uses.
  static const char* const kLevels[] = {"", "grv", "lot", "blk", "sec"};
  const int32_t records[] = {0, s.CurLot, s.CurBlk, s.CurSec, s.CurCem};
  const int32_t record = records[index];
  if (!ValidRecord(record)) return;
  const core::StrucRcd& rc = s.StrucRcds[size_t(record)];
  // Both sizes must be positive before they are divided by; the negated test also turns away NaN.
  if (!(rc.XSize > 0) || !(rc.YSize > 0)) return;
  const double W = platform::PxToTwipsX(canvas->width()), H = platform::PxToTwipsY(canvas->height());
  // The smaller of 80% of the canvas width and the width that keeps the record's shape at 80% of
  // its height: a 10000 by 6000 twip canvas and a 100 by 50 record give min(8000, 9600) = 8000
  // wide, 4000 high.
  const double width = std::min(0.8 * W, 0.8 * H * rc.XSize / rc.YSize);
  const double height = width * rc.YSize / rc.XSize;
  // The frame adds kBigLeft on each side and kBigTop above and below, and is centred on the
  // canvas.
  const double frameWidth = width + 2 * mapeditor::kBigLeft, frameHeight = height + 2 * mapeditor::kBigTop;
  platform::PlaceTwips(fraBig, (W - frameWidth) / 2, (H - frameHeight) / 2, frameWidth, frameHeight);
  platform::PlaceTwips(lblBigCaption, mapeditor::kBigLeft, 0, width, mapeditor::kBigTop);
  platform::PlaceTwips(picBig, mapeditor::kBigLeft, mapeditor::kBigTop, width, height);
  const int w = std::max(1, picBig->width()), h = std::max(1, picBig->height());
  if (!bigSurface_)
    bigSurface_ = std::make_unique<platform::ImageSurface>(w, h, platform::TwipsPerPixelX(), platform::TwipsPerPixelY());
  else
    bigSurface_->Resize(w, h);
  bigSurface_->Cls();
  // Unlike the small diagrams, this request is made with "dim".
  render::DrawRequest request(*bigSurface_, kLevels[index], "dim");
  request.MapEditActive = true;
  request.MapHeaderText = platform::UpperCase(core::Options().CemeteryName) + " " + core::Options().SiteKind;
  render::DrawMap(request, 0, 0, rc.XSize, rc.YSize, record);
  picBig->setPixmap(QPixmap::fromImage(bigSurface_->Image()));
  // The caption reuses the small diagram's label text, with the record's position and size.
  lblBigCaption->setText(FromCp1252(
      mapeditor::ExpandedViewCaption(ToCp1252(lblPic[index]->text()), rc.Xcoord, rc.Ycoord, rc.XSize, rc.YSize)));
  fraBig->show();
  fraBig->raise();
  // With focus here, clicking anywhere else closes the view through eventFilter.
  picBig->setFocus();
}

void frmMapEdit::picBig_Click() { fraBig->hide(); }

// --- the text ------------------------------------------------------------------

void frmMapEdit::LoadEditorText(const QString& text) {
  // While this lives, TextEdited ignores the change; the flag returns to its earlier value after.
  FlagScope loading(loading_);
  rtfMap->setEnabled(false);
  rtfMap->setPlainText(text);
  // Drops the red error marks of an earlier listing.
  rtfMap->setExtraSelections({});
  rtfMap->setEnabled(true);
}

void frmMapEdit::TextEdited() {
  if (loading_) return;
  // Every change counts, however it came: typed, pasted, dropped or undone.
  TextChanged = -1;
  mapcompiler::Compiler().ChangedSinceCompile = -1;
  // Restarts the delay, so the recovery file is written only after edits pause.
  tmrRecovery->start();
}

std::string frmMapEdit::RecoveryPath() const {
  return mapeditor::RecoveryFilePath(core::StartUpValues().WorkDir, core::DatabaseFile().DataBaseName);
}

void frmMapEdit::SaveRecoveryFile() {
  // Stopped first, so a call from Form_Unload is not followed by another write when the timer
  // fires.
  tmrRecovery->stop();
  const std::string path = RecoveryPath();
  // An empty path means no recovery file is kept.
  if (path.empty()) return;
  const int err = pf::AtomicReplace(
      path, mapeditor::RecoveryFileText(core::StartUpValues().DataBasePath, StoredText(rtfMap->toPlainText())));
  // A failure is reported once per window; later ones pass silently.
  if (err == 0 || recoveryFailureShown_) return;
  recoveryFailureShown_ = true;
  MsgBox(CrLines({"Your changes to the map could not be kept in", path, pf::ErrorText(err),
                  "They are lost if the program ends before Save and Exit."}));
}

mapcompiler::MapRowErrors frmMapEdit::SaveMapText() {
  core::TablesState& t = core::Tables();
  // Without a map grid nothing is stored and no errors are reported.
  if (!t.MapGrid) return {};
  const QString text = rtfMap->toPlainText();
  const std::string bytes = ToCp1252(text);
  // Stores the text into the map grid and returns the errors per row with the row each text line
  // became.
  mapcompiler::MapTextResult stored = mapcompiler::MapTextToGrid(bytes, *t.MapGrid, t.MapCols.Owner, t.MapCols.Members);
  // A character without a cp1252 code became "?": its line cannot be stored as typed.
  size_t line = 0;
  static const std::string kOutsideCodePage = "A character outside code page 1252 cannot be stored - replace it";
  size_t lastFlagged = SIZE_MAX;
  // A "?" in the bytes that was no "?" in the text marks a character cp1252 lacks; each such line
  // gets the message once, however many it holds, and only if it became a row.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A CR before LF is not a break itself; the LF counts, so CR LF, a lone LF and a lone CR each
    // end one line.
    if (c == '\n' || (c == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'))) {
      ++line;
      continue;
    }
    if (bytes[size_t(i)] != '?' || c == '?' || line == lastFlagged) continue;
    lastFlagged = line;
    if (line < stored.RowOfLine.size() && stored.RowOfLine[line] > 0)
      stored.Errors[stored.RowOfLine[line]].push_back(kOutsideCodePage);
  }
  return std::move(stored.Errors);
}

void frmMapEdit::ReplaceText(const QString& text) {
  // One edit, which Undo takes back whole.
  QTextCursor cursor(rtfMap->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
  TextChanged = -1;
  mapcompiler::Compiler().ChangedSinceCompile = -1;
}

// --- compile -------------------------------------------------------------------

void frmMapEdit::RunCompile(bool fromEditor) {
  if (Compiling) return;
  // Set for the whole compile and restored on every return path.
  FlagScope compiling(Compiling);
  menuBar->setEnabled(false);
  rtfMap->setReadOnly(true);
  mapcompiler::MapRowErrors errors;
  // Only a compile from the menu stores the editor's text; errors found while storing go to the
  // compiler with the rest.
  if (fromEditor) errors = SaveMapText();
  lblFerr->setText("LOADING......");
  lblFerr->show();
  lblFerr->raise();
  EditorListener listener(*this);
  mapcompiler::CompileMapForUse(listener, errors);
  // The listing replaces the editor's text; LoadEditorText does not count that as an edit.
  ShowListing();
  LayoutMapEdit();
  DrawDiagrams();
  rtfMap->setReadOnly(false);
  menuBar->setEnabled(true);
}

void frmMapEdit::ShowListing() {
  QString text = platform::DisplayLines(mapcompiler::Compiler().CompileListing);
  // Without the chop the editor would end with an empty line.
  if (text.endsWith('\n')) text.chop(1);
  LoadEditorText(text);
  // Error lines red.
  QList<QTextEdit::ExtraSelection> red;
  QTextCharFormat format;
  format.setForeground(Qt::red);
  for (QTextBlock b = rtfMap->document()->begin(); b.isValid(); b = b.next()) {
    // Only lines that begin "--ERROR" turn red; the marks go away at the next LoadEditorText.
    if (!b.text().startsWith(QStringLiteral("--ERROR"))) continue;
    QTextEdit::ExtraSelection sel;
    sel.cursor = QTextCursor(b);
    sel.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    sel.format = format;
    red.push_back(sel);
  }
  rtfMap->setExtraSelections(red);
}

void frmMapEdit::mnuCompile_Click() { RunCompile(true); }

// --- exits -----------------------------------------------------------------------

void frmMapEdit::mnuSave_Click() {
  const mapcompiler::CompilerState& m = mapcompiler::Compiler();
  // A fatal compile cannot be saved; the message points to Cancel instead.
  if (m.CompileSeverity >= 2) {
    MsgBox(CrLines({"The last map compilation had a fatal error", "You must fix that error and recompile before",
                    "you can apply the changes.  If you really ", "want to exit and not apply any changes you",
                    "made, use the Cancel and Exit button"}));
    return;
  }
  // Any edit since the last compile blocks the save, so the tables always hold what the editor
  // last compiled.
  if (m.ChangedSinceCompile) {
    MsgBox(CrLines({"You have made changes and not done a compile.", "Please compile before doing the save and exit"}));
    return;
  }
  // No recovery write may follow a save, and the emptied editor does not count as an edit.
  tmrRecovery->stop();
  LoadEditorText(QString());
  core::TablesState& t = core::Tables();
  // Both tables are marked changed so the SaveIfChanged after the dialog writes them.
  if (t.StrucGrid) core::MarkTableChanged(*t.StrucGrid);
  if (t.MapGrid) core::MarkTableChanged(*t.MapGrid);
  ExitStatus = "OK";
  const std::string recovery = RecoveryPath();
  // The recovery file is removed only here; every other exit keeps it for the next opening.
  if (!recovery.empty() && pf::IsFile(recovery)) pf::DeleteFile(pf::Resolve(recovery));
  Finish(QDialog::Accepted);
}

void frmMapEdit::mnuCancel_Click() {
  // Asks only when the text was changed; any answer but Yes keeps the window open.
  if (TextChanged && platform::AskBeforeDestroying(CrLines(
                         {"You have made changes to the map.", "If you still wish to exit, hit Yes "})) != MsgResult::Yes)
    return;
  Finish(QDialog::Rejected);
}

void frmMapEdit::reject() {
  // Escape and other rejects go through Cancel's question, and do nothing during a compile.
  if (!Compiling) mnuCancel_Click();
}

void frmMapEdit::closeEvent(QCloseEvent* e) {
  // The close that follows Finish's done() goes through.
  if (finished_) {
    e->accept();
    return;
  }
  // A close under a running compile would read the tables back under it.
  if (Compiling || !QueryUnload(false)) {
    e->ignore();
    return;
  }
  // Ignored even on the way out: Finish ends the dialog through done().
  e->ignore();  // Finish ends the dialog its own way
  Finish(QDialog::Rejected);
}

bool frmMapEdit::QueryUnload(bool fromCancel) {
  // No question when the work was saved, nothing changed or Cancel has already asked.
  if (ExitStatus == "OK" || !TextChanged || fromCancel) return true;
  return platform::AskBeforeDestroying(CrLines({"All changes you made and compiled will be discarded",
                                                "and you will be returned to the main form.",
                                                "If you wish to continue the exit, hit Yes "})) == MsgResult::Yes;
}

void frmMapEdit::Finish(int result) {
  // Runs once however many exits arrive.
  if (finished_) return;
  finished_ = true;
  // Unloads before done(), while the widgets still stand.
  Form_Unload();
  QDialog::done(result);
}

void frmMapEdit::Form_Unload() {
  platform::CloseHelp();
  fraBig->hide();
  // After Save and Exit the tables keep what the compile built.
  if (ExitStatus == "OK") return;
  // What was typed since the last keep survives every exit but Save and Exit.
  if (tmrRecovery->isActive()) SaveRecoveryFile();
  // Reads map and struc back from their files and rebuilds the arrays, dropping compiled but
  // unsaved changes.
  core::LoadMapTable();
  core::OpenStrucTable();
  core::BuildStrucArrays();
}

// --- find --------------------------------------------------------------------------

namespace {

void SelectMatch(QPlainTextEdit* editor, const mapeditor::FindState& f) {
  QTextCursor c = editor->textCursor();
  // Selects FindText's length from the match start that Find or FindNext left.
  c.setPosition(f.MatchStart);
  c.setPosition(f.MatchStart + int(f.FindText.size()), QTextCursor::KeepAnchor);
  editor->setTextCursor(c);
  editor->setFocus();
}

void ShowFound(QPlainTextEdit* editor, const mapeditor::FindState& f, bool found) {
  if (found)
    SelectMatch(editor, f);
  else
    MsgBox("String not found.");
}

}  // namespace

void frmMapEdit::mnuFind_Click() {
  // The last find text is offered as the default.
  const std::string what = platform::InputBox("Enter find string", "", ToCp1252(Finder.FindText));
  ShowFound(rtfMap, Finder, Finder.Find(rtfMap->toPlainText(), FromCp1252(what)));
}

void frmMapEdit::mnuFindNext_Click() { ShowFound(rtfMap, Finder, Finder.FindNext(rtfMap->toPlainText())); }

void frmMapEdit::mnuFinderror_Click() { ShowFound(rtfMap, Finder, Finder.Find(rtfMap->toPlainText(), "error")); }

// --- help ----------------------------------------------------------------------------

void frmMapEdit::mnuHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, kHelpMapEdit); }
void frmMapEdit::mnuQuickRef_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, kHelpQuickRef); }

// --- print -------------------------------------------------------------------------------

void frmMapEdit::mnuprint_Click() {
  // Nothing is printed unless a printer is available.
  if (!core::CheckPrinter()) return;
  // The text as it stands in the editor: nothing is read back from a file.
  const std::vector<std::string> lines = mapcompiler::SplitTextLines(ToCp1252(rtfMap->toPlainText()));
  const std::unique_ptr<platform::PrintJob> job = core::StartPrintJob("Map configuration");
  if (!job) return;
  platform::Surface& page = job->Page();
  page.SetFontSize(10);
  const double pageHeight = job->PageSize().heightTwips;
  double y = 0;
  for (const std::string& raw : lines) {
    if (job->Cancelled()) break;
    std::string line = raw;
    // Trailing spaces are cut; for an all-space line find_last_not_of gives npos, npos + 1 is 0,
    // and the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    // An empty line is measured as "X", so blank lines still take a line's height.
    const double height = page.TextHeight(line.empty() ? std::string("X") : line);
    // A line that would run past the page's end starts the next page.
    if (y > 0 && y + height > pageHeight) {
      job->NewPage();
      y = 0;
    }
    page.SetCurrentX(0);
    page.SetCurrentY(y);
    if (!line.empty()) page.Print(line);
    y += height;
  }
  core::FinishPrintJob(*job);
}

// --- New ---------------------------------------------------------------------------------

void frmMapEdit::mnuNew_Click() {
  const core::StartUpState& startUp = core::StartUpValues();
  // Outside development mode New always loads the basic starter.
  std::string type = "BSC";
  if (startUp.DevMode) type = mapeditor::NewConfigType(platform::InputBox(mapeditor::NewTypePrompt()));
  std::string text;
  if (type == "GGG" || type == "CCF") {
    const std::string path = mapcompiler::LayoutFilePath(type);
    if (!pf::IsFile(path)) {
      MsgBox(path + " DOES NOT EXIST");
      return;
    }
    // The converters read the path from their shared state.
    mapcompiler::Converters().ConvertFilePath = path;
    text = type == "CCF" ? mapcompiler::ConvertCcfFile() : mapcompiler::ConvertGggFile();
    // A file that could not be read has been named in a message; the text stays.
    if (text.empty()) return;
  } else if (type == "BSC") {
    text = mapcompiler::BasicStarter();
  } else if (type == "EXP") {
    text = mapcompiler::ExpandedStarter();
  } else {
    MsgBox("Invalid file type: " + type + " entered - try again");
    return;
  }
  // ReplaceText makes this one undoable edit and marks the text changed.
  ReplaceText(platform::DisplayLines(text));
}

// --- Pik Update ---------------------------------------------------------------------------

void frmMapEdit::mnuPikUpdate_Click() {
  const core::StructureModelState& s = core::StructureModel();
  std::string defaultId;
  // The first PIK row from kFirstRecordRow on gives the default id.
  for (size_t r = core::kFirstRecordRow; r < s.StrucTypes.size() && r < s.StrucIds.size(); ++r)
    if (s.StrucTypes[r] == "PIK") {
      defaultId = s.StrucIds[r];
      break;
    }
  if (defaultId.empty()) {
    MsgBox("No PIK members in the configuration", MsgButtons::OKHelp, "", kHelpPik);
    return;
  }
  // The id is trimmed and upper-cased; an empty answer cancels.
  const std::string id = platform::UpperCase(platform::Trim(platform::InputBox("Enter pik id ", "", defaultId, kHelpPik)));
  if (id.empty()) return;
  const int32_t record = core::FindStrucRcd(id, "PIK");
  // The id also becomes part of a file name, so it must pass IsSafeId as well as name a PIK
  // record.
  if (!ValidRecord(record) || !pf::IsSafeId(id)) {
    MsgBox("That id is not in the configuration.", MsgButtons::OKHelp, "", kHelpPik);
    return;
  }

  platform::FileRequest request;
  request.title = "Select new picture file";
  request.filter = "Jpeg files (*.jpg *.JPG *.jpeg *.JPEG)|*.jpg;*.JPG;*.jpeg;*.JPEG";
  request.initialDir = core::Options().PicSourceDir;
  const std::optional<std::string> chosen = platform::Prompts().OpenFile(request);
  if (!chosen || chosen->empty()) return;
  const std::string source = pf::AbsolutePath(*chosen);

  // The chosen bytes are read first: the file may be the backup or the
  // picture itself, both about to be written.
  std::string bytes;
  if (const int err = pf::ReadAll(pf::Resolve(source), bytes)) {
    MsgBox(CrLines({"The picture file could not be read:", source, pf::ErrorText(err)}));
    return;
  }
  // The reader works on the bytes in memory and reads the size without showing the picture; no
  // readable image or a non-positive size stops here.
  QByteArray data(bytes.data(), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!reader.canRead() || size.width() <= 0 || size.height() <= 0) {
    MsgBox(CrLines({"The file is not a picture that can be shown:", source}));
    return;
  }

  const std::string workDir = core::StartUpValues().WorkDir;
  // An existing picture is looked for under a lower-case name; a new one is written with "WCHPIK"
  // and the id as entered.
  const std::string existing = pf::Resolve(pf::JoinPath(workDir, "wchpik" + platform::LowerCase(id) + ".jpg"));
  const bool hadPicture = pf::IsFile(existing);
  const std::string target = hadPicture ? existing : pf::JoinPath(workDir, "WCHPIK" + id + ".jpg");
  const std::string backup = pf::JoinPath(workDir, "TEMPPIK.jpg");
  std::string previous;
  // The present picture is kept both in memory and in TEMPPIK.jpg before it is overwritten;
  // failing that, nothing changes.
  if (hadPicture) {
    int err = pf::ReadAll(target, previous);
    if (err == 0) err = pf::AtomicReplace(backup, previous);
    if (err) {
      MsgBox(CrLines({"The present picture could not be kept aside:", backup, pf::ErrorText(err),
                      "Nothing was changed."}));
      return;
    }
  }
  if (const int err = pf::AtomicReplace(target, bytes)) {
    MsgBox(CrLines({"The new picture could not be written:", target, pf::ErrorText(err), "Nothing was changed."}));
    return;
  }
  // The redraw shows the new picture before the question.
  DrawDiagrams();

  const core::StrucRcd& rc = s.StrucRcds[size_t(record)];
  // Height over width, 0 when the box has no width: a box 48 wide and 24 high gives 0.5.
  const double boxRatio = rc.XSize > 0 ? rc.YSize / rc.XSize : 0;
  const double pictureRatio = double(size.height()) / double(size.width());
  // Yes keeps the new picture for good, in place of the one the box had.
  const MsgResult answer = platform::AskBeforeDestroying(
      CrLines({"     PIK box height/width ratio is  " + core::FormatUpToTwoDecimals(boxRatio) + " to 1",
               "New picture height/width ratio is  " + core::FormatUpToTwoDecimals(pictureRatio) + " to 1",
               "The new picture was stretched/compressed to fit the PIK box", "",
               "Do you want to make the change permanent?"}),
      MsgButtons::YesNoHelp, "", kHelpPik);
  if (answer == MsgResult::Yes) {
    // The picture is a file of the work folder only: the next save must
    // carry it into the database file even when no table changed.
    core::DatabaseFile().SavePending = true;
  } else if (hadPicture) {
    if (const int err = pf::AtomicReplace(target, previous))
      MsgBox(CrLines({"The previous picture could not be put back:", target, pf::ErrorText(err),
                      "It is kept as " + backup}));
  } else if (const int err = pf::DeleteFile(target); err != 0 && err != pf::kFileNotFound) {
    MsgBox(CrLines({"The new picture could not be removed:", target, pf::ErrorText(err)}));
  }
  // Redrawn to show whichever picture was kept.
  DrawDiagrams();
}

// --- the command -------------------------------------------------------------------------

namespace mapeditor {

bool MapEditCommand(QWidget* parent) {
  bool saved = false;
  {
    // The editor lives only in this block and is gone before the tables are saved.
    frmMapEdit editor(parent);
    editor.exec();
    saved = editor.ExitStatus == "OK";
  }
  // Runs after every exit; after Save and Exit it writes the tables marked changed, after any
  // other they were read back from their files.
  core::SaveIfChanged();
  core::FormInitialize("");
  return saved;
}

}  // namespace mapeditor
