/*
 * Previews and prints the select-table report in its own window. Form_Load fills the window, hides
 * the grave memo column, checks the row order and draws the first preview. Every button and
 * framing box then redraws through PreviewSelectTable, which is RenderSelectTable in preview mode;
 * Print instead goes through RenderSelectTable in print mode to PrintReport. Both modes wrap their
 * work in TurnForWideRow and TurnBack, so the printer is turned to landscape only for the length
 * of one render. Closing runs Form_Unload once, which gives the memo column its width back and
 * shows the main window again.
 */
#include "printing/frmprtreport.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "core/options_state.h"
#include "core/printer.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/print_progress.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/text.h"
#include "printing/logic/page_canvas.h"
#include "windowkit/navigation.h"
#include "windowkit/notices.h"

using platform::FromCp1252;
using platform::PlaceTwips;
using platform::ToCp1252;

namespace {

// The help topic number that the Help menu hands to ShowHelp.
constexpr int kReportHelp = 5900;
// Twips given to the menu bar; the preview picture starts right under it.
constexpr double kMenuHeight = 360;
// Ten lines at the largest font size below the top margin of a letter page.
constexpr double kPreviewAreaHeight = 4800;

// Makes a named push button 435 twips high, placed in twips; its width defaults to 1815 twips.
QPushButton* Button(QWidget* parent, const char* name, const char* text, double left, double top,
                    double width = 1815) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  PlaceTwips(b, left, top, width, 435);
  return b;
}

// Each framing box starts checked, so all four framing options are on when the window opens; the
// boxes share their left edge and size and differ only in top.
QCheckBox* Check(QWidget* parent, const char* name, const char* text, double top) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  c->setChecked(true);
  PlaceTwips(c, 120, top, 3960, 315);
  return c;
}

// Memo hiding, the sort check and the memo column option apply only while the report grid shows
// the table named "grv".
bool ShowsGraveTable(const core::TableGrid& grid) { return core::GetTableName(grid) == "grv"; }

std::string FontCaption(int32_t size) { return "Change Font size(" + std::to_string(size) + ")"; }

}  // namespace

// With WA_DeleteOnClose the window deletes itself after it closes, which is why
// OpenReportPrintWindow holds it in a QPointer.
frmPrtReport::frmPrtReport(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmPrtReport");
  setAttribute(Qt::WA_DeleteOnClose);
  Build();
}

frmPrtReport::~frmPrtReport() = default;

void frmPrtReport::Build() {
  menuBar = new QMenuBar(this);
  menuBar->setObjectName("menuBar");
  mnuHelp = menuBar->addAction("&Help");
  mnuHelp->setObjectName("mnuHelp");
  mnuExit = menuBar->addAction("E&xit");
  mnuExit->setObjectName("mnuExit");

  picReport = new QLabel(this);
  picReport->setObjectName("picReport");
  picReport->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picReport->setAutoFillBackground(true);
  picReport->setTextFormat(Qt::PlainText);

  // The controls below the preview are placed from the preview's height: 360 + 4800 + 120 puts the
  // labels at 5280 twips, the button row at 5760 and the print row 555 lower, at 6315.
  const double top = kMenuHeight + kPreviewAreaHeight + 120;
  lblSample = new QLabel("Sample Report", this);
  lblSample->setObjectName("lblSample");
  PlaceTwips(lblSample, 120, top, 1800, 285);
  lblHeader = new QLabel("Report Header", this);
  lblHeader->setObjectName("lblHeader");
  PlaceTwips(lblHeader, 2100, top, 1500, 285);
  txtHeader = new QLineEdit(this);
  txtHeader->setObjectName("txtHeader");
  PlaceTwips(txtHeader, 3660, top - 30, 5400, 345);

  const double buttons = top + 480;
  cmdPreview = Button(this, "cmdPreview", "Preview", 120, buttons);
  cmdChgFont = Button(this, "cmdChgFont", "Change Font Size", 2100, buttons, 2400);
  lblEstPages = new QLabel(this);
  lblEstPages->setObjectName("lblEstPages");
  PlaceTwips(lblEstPages, 4700, buttons + 75, 2700, 285);
  cmdPrint = Button(this, "cmdPrint", "&Print", 120, buttons + 555);
  cmdPrint->setDefault(true);
  cmdPSetup = Button(this, "cmdPSetup", "Printer Set&up", 2100, buttons + 555, 2400);

  frmFrameOpts = new QGroupBox("Framing Options", this);
  frmFrameOpts->setObjectName("frmFrameOpts");
  PlaceTwips(frmFrameOpts, 9300, top - 60, 4200, 1860);
  chkHdrBox = Check(frmFrameOpts, "chkHdrBox", "Draw  Box around Header", 300);
  chkPageBox = Check(frmFrameOpts, "chkPageBox", "Draw Box around page", 660);
  chkUnderLine = Check(frmFrameOpts, "chkUnderLine", "Underline rows", 1020);
  chkColLines = Check(frmFrameOpts, "chkColLines", "Lines between columns", 1380);

  // Each connection uses this window as its context, so it ends when the window is deleted.
  connect(mnuHelp, &QAction::triggered, this, [this] { mnuHelp_Click(); });
  connect(mnuExit, &QAction::triggered, this, [this] { mnuExit_Click(); });
  connect(cmdPreview, &QPushButton::clicked, this, [this] { cmdPreview_Click(); });
  connect(cmdChgFont, &QPushButton::clicked, this, [this] { cmdChgFont_Click(); });
  connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
  connect(cmdPSetup, &QPushButton::clicked, this, [this] { cmdPSetup_Click(); });
  // The boxes use clicked, not toggled: only a click redraws the preview, and a programmatic
  // setChecked does not.
  connect(chkHdrBox, &QCheckBox::clicked, this, [this] { chkHdrBox_Click(); });
  connect(chkPageBox, &QCheckBox::clicked, this, [this] { chkPageBox_Click(); });
  connect(chkUnderLine, &QCheckBox::clicked, this, [this] { chkUnderLine_Click(); });
  connect(chkColLines, &QCheckBox::clicked, this, [this] { chkColLines_Click(); });
}

void frmPrtReport::Form_Load() {
  SetFormColors(this);
  platform::FillWorkArea(this);
  // This is read after FillWorkArea has sized the window, so the menu bar spans the full work
  // area.
  const double formWidth = platform::PxToTwipsX(width());
  PlaceTwips(menuBar, 0, 0, formWidth, kMenuHeight);

  // Plain text: a database name is never read as markup.
  const std::string& name = core::Options().CemeteryName;
  setWindowTitle(FromCp1252(name + " Print Select Table Preview"));
  txtHeader->setText(FromCp1252(platform::UpperCase(name) + " SELECT TABLE"));
  show();
  // This is set before the first preview, which sizes the preview picture from it.
  PreviewAreaHeight = kPreviewAreaHeight;
  ReportPrintFontSize = printing::kReportFontDefault;
  cmdChgFont->setText(QString::fromStdString(FontCaption(ReportPrintFontSize)));

  core::TableGrid& grid = core::SelectTable().ReportGrid;
  const int32_t memo = core::Tables().GrvCols.Memo;
  // The memo index is checked against the grid's columns before it is used. The width is saved so
  // Form_Unload can put it back, and memoHidden_ tells Form_Unload to do so.
  if (ShowsGraveTable(grid) && memo > 0 && memo < grid.Cols()) {
    // The memo prints on a line of its own, never as a column.
    MemoColWidth = grid.ColWidth(memo);
    grid.ColWidth(memo) = 0;
    memoHidden_ = true;
  }
  windowkit::Navigator().HideMain();

  // -1 means no alert is due; only rows found out of order set 0, which makes Form_Activate ask.
  ReportSorted = -1;
  if (ShowsGraveTable(grid)) {
    const core::GrvColumns& cols = core::Tables().GrvCols;
    if (!printing::ReportRowsSorted(grid, cols.Last, cols.First)) ReportSorted = 0;
  }
  PreviewSelectTable();
  // The question is asked once, after the first showing: Qt activates the
  // window again after every message box.
  Form_Activate();
}

void frmPrtReport::Form_Activate() {
  // The flag goes back to -1 before the message box, so activating the window again after the box
  // asks nothing.
  if (ReportSorted != 0) return;
  ReportSorted = -1;
  const std::string text = platform::CrLines({"       !!!!!!!!!!! ALERT !!!!!!!!!!!",
                                              "The select report is not sorted in last name / first name order.",
                                              "If that is ok hit the OK button and the print process will proceed.",
                                              "Otherwise, hit the cancel button and do the sort before returning"}) +
                           "\r";
  // Cancel closes the window while it is still loading; it is then hidden, and
  // OpenReportPrintWindow returns null.
  if (platform::MsgBox(text, platform::MsgButtons::OKCancel) == platform::MsgResult::Cancel) close();
}

// Header and font name are converted to the code page the report uses. MemoCol is set only for the
// grave table, with the memo column option on and the index inside the grid; otherwise it keeps
// the ReportOptions default.
printing::ReportOptions frmPrtReport::Options() const {
  printing::ReportOptions o;
  o.Header = ToCp1252(txtHeader->text());
  o.FontName = ToCp1252(font().family());
  o.FontSize = ReportPrintFontSize;
  o.HdrBox = chkHdrBox->isChecked();
  o.PageBox = chkPageBox->isChecked();
  o.UnderLine = chkUnderLine->isChecked();
  o.ColLines = chkColLines->isChecked();
  const core::TableGrid& grid = core::SelectTable().ReportGrid;
  const int32_t memo = core::Tables().GrvCols.Memo;
  if (ShowsGraveTable(grid) && core::Options().ShowMemoCol && memo > 0 && memo < grid.Cols()) o.MemoCol = memo;
  return o;
}

void frmPrtReport::PreviewSelectTable() { RenderSelectTable("PVU"); }

void frmPrtReport::RenderSelectTable(const std::string& mode) {
  // Any mode other than "PRT" draws the preview.
  if (mode == "PRT") {
    // Without a usable printer nothing prints and the orientation is not touched.
    if (!core::CheckPrinter()) return;
    const bool turned = TurnForWideRow();
    PrintReport();
    TurnBack(turned);
    return;
  }
  // The preview turns the page too, so it is laid out as the print would be. The page size is read
  // after turning, which gives landscape measures when the page was turned.
  const bool turned = TurnForWideRow();
  LastLandscape = turned;
  const double pageWidth = core::GetPrinterWidth();
  const double pageHeight = core::GetPrinterHeight();
  // The whole page is composed on a recording canvas first; this run gives the page count, and no
  // sink takes its pages.
  auto canvas = printing::PageCanvas<platform::RecordingSurface>(pageWidth, pageHeight);
  LastRun = printing::RunReport(printing::ReportMode::Preview, Options(), core::SelectTable().ReportGrid, pageWidth,
                                pageHeight, *canvas, nullptr);
  lblEstPages->setText(QString::fromStdString("Estimated pages: " + std::to_string(LastRun.EstimatedPages)));

  // The preview shows the top of the page at actual size, cut at the
  // window's right edge.
  preview_ = printing::PageCanvas<platform::ImageSurface>(pageWidth, PreviewAreaHeight);
  preview_->SetBackColor(0xFFFFFF);
  // The replay lands on an image only PreviewAreaHeight high, so only the top of the page is kept.
  platform::Replay(*canvas, *preview_);
  const double formWidth = platform::PxToTwipsX(width());
  // The picture is as wide as the page or the window, whichever is less: a page of 12240 twips in
  // a window of 9000 twips gives 9000.
  PlaceTwips(picReport, 0, kMenuHeight, std::min(pageWidth, formWidth), PreviewAreaHeight);
  picReport->setPixmap(QPixmap::fromImage(preview_->Image()));
  TurnBack(turned);
}

// Only a page the user left in portrait is turned; one set to landscape in
// the printer set-up stays as it is. A printer that refuses landscape
// leaves the row to the smaller font.
bool frmPrtReport::TurnForWideRow() {
  // Only orientation 1, portrait, is turned; any other setting returns false and is left alone.
  if (core::GetPrinterOrientation() != 1) return false;
  const double pageWidth = core::GetPrinterWidth();
  auto canvas = printing::PageCanvas<platform::RecordingSurface>(pageWidth, core::GetPrinterHeight());
  if (!printing::ReportWiderThanPage(Options(), core::SelectTable().ReportGrid, pageWidth, *canvas)) return false;
  // A failed call returns false before the orientation is read back.
  if (!platform::Printer().SetOrientation(2)) return false;
  // The orientation is read back because the call can succeed without the setting taking effect;
  // in that case portrait is set again and false returned.
  if (core::GetPrinterOrientation() == 2) return true;
  platform::Printer().SetOrientation(1);
  return false;
}

void frmPrtReport::TurnBack(bool turned) {
  if (turned) platform::Printer().SetOrientation(1);
}

// Each page is composed on the canvas, replayed onto the job's page and
// cleared: one page in memory at a time. A select table without record
// rows starts no job, so nothing is asked and no file is written. The file
// question is answered before the first page; between pages the progress
// box counts them and hears its Cancel, which ends the job with nothing
// delivered.
void frmPrtReport::PrintReport() {
  const core::TableGrid& grid = core::SelectTable().ReportGrid;
  // Cleared first, so an early return leaves no figures from an earlier print.
  LastPrint = {};
  LastPrintCancelled = false;
  // Rows before kFirstRecordRow are not records; a grid with none returns before any job starts.
  if (grid.Rows() <= core::kFirstRecordRow) return;
  const double pageWidth = core::GetPrinterWidth();
  const double pageHeight = core::GetPrinterHeight();
  auto canvas = printing::PageCanvas<platform::RecordingSurface>(pageWidth, pageHeight);
  std::unique_ptr<platform::PrintJob> job = core::StartPrintJob("Select Table");
  platform::PrintProgress progress(this);
  if (!progress.Begin(*job)) return;  // the file question was cancelled
  // A preview run counts the pages for the progress box before printing begins; its recorded calls
  // are then cleared so the print starts on a blank canvas.
  const int32_t total = printing::RunReport(printing::ReportMode::Preview, Options(), grid, pageWidth, pageHeight,
                                            *canvas, nullptr).EstimatedPages;
  canvas->ClearCalls();
  int32_t pages = 0;
  // RunReport calls this with each finished page, which is the canvas itself, hence the cast.
  // Every page after the first starts a new job page; once the job is cancelled, pages are still
  // cleared and counted but no longer replayed.
  auto sink = [&](platform::Surface& page) {
    auto& recorded = static_cast<platform::RecordingSurface&>(page);
    if (!job->Cancelled()) {
      if (pages > 0) job->NewPage();
      platform::Replay(recorded, job->Page());
    }
    recorded.ClearCalls();
    ++pages;
  };
  // Between pages: the next page's number (never past the count).
  auto between = [&](int32_t next) {
    // The number shown never passes the estimate: with 3 estimated pages, a request for page 4
    // shows 3, and an estimate of 0 leaves the number as it is.
    if (total > 0) next = std::min(next, total);
    if (BetweenPages) BetweenPages(progress, next);
    return progress.Page(next, total);
  };
  // RunReport calls this between pages; true ends the run, either because the job is cancelled or
  // because the progress box returned false for the next page.
  auto stop = [&] { return job->Cancelled() || !between(pages + 1); };
  // The progress box is asked before the first page too, so a Cancel at that point prints nothing.
  if (between(1))
    LastPrint = printing::RunReport(printing::ReportMode::Print, Options(), grid, pageWidth, pageHeight, *canvas,
                                    sink, stop);
  // The progress box's Cancel counts whenever it came, before the first page or between pages.
  if (progress.Cancelled()) {
    // Nothing is delivered: no pages sent, no file under the chosen name.
    job->Abort();
    LastPrintCancelled = true;
    platform::MsgBox("!!! PRINT JOB CANCELED !!!");
    return;
  }
  // Only an uncancelled run reaches here and is handed on for delivery.
  core::FinishPrintJob(*job);
}

void frmPrtReport::cmdPreview_Click() { PreviewSelectTable(); }

void frmPrtReport::cmdChgFont_Click() {
  const std::string answer =
      platform::InputBox("Enter new font size between 7 and 14", "", std::to_string(ReportPrintFontSize));
  // ReportFontSize turns the answer into the size to use; the caption and the preview follow it.
  ReportPrintFontSize = printing::ReportFontSize(answer);
  cmdChgFont->setText(QString::fromStdString(FontCaption(ReportPrintFontSize)));
  PreviewSelectTable();
}

void frmPrtReport::cmdPrint_Click() {
  RenderSelectTable("PRT");
  // Printing leaves the printer as TurnBack set it, and the preview is drawn again under that
  // setting.
  PreviewSelectTable();
}

void frmPrtReport::cmdPSetup_Click() {
  // Without a usable printer, the set-up dialog is not shown and the preview is not redrawn.
  if (!core::CheckPrinter()) return;
  platform::Prompts().PrinterSetup();
  // The dialog's orientation counts also when the user cancelled.
  core::SetPrinterOrientation(platform::PrinterSetupState().orientation);
  PreviewSelectTable();
}

// Each framing box only redraws the preview; Options reads the boxes when the next report runs.
void frmPrtReport::chkHdrBox_Click() { PreviewSelectTable(); }
void frmPrtReport::chkPageBox_Click() { PreviewSelectTable(); }
void frmPrtReport::chkUnderLine_Click() { PreviewSelectTable(); }
void frmPrtReport::chkColLines_Click() { PreviewSelectTable(); }

void frmPrtReport::mnuHelp_Click() {
  platform::ShowHelp(kReportHelp);
  // Recorded so that Form_Unload closes the help window only when this window opened it.
  helpOpened_ = true;
}

void frmPrtReport::mnuExit_Click() { close(); }

void frmPrtReport::reject() { close(); }

void frmPrtReport::Form_Unload() {
  // The memo index is checked again against the grid's columns before the width goes back;
  // ShowGridChanges is then called on the grid.
  if (memoHidden_) {
    core::TableGrid& grid = core::SelectTable().ReportGrid;
    const int32_t memo = core::Tables().GrvCols.Memo;
    if (memo > 0 && memo < grid.Cols()) grid.ColWidth(memo) = MemoColWidth;
    memoHidden_ = false;
    core::ShowGridChanges(grid);
  }
  windowkit::Navigator().ShowMain();
  if (helpOpened_) platform::CloseHelp();
}

void frmPrtReport::closeEvent(QCloseEvent* e) {
  // unloaded_ makes Form_Unload run only once, however many close events arrive.
  if (!unloaded_) {
    unloaded_ = true;
    Form_Unload();
  }
  QWidget::closeEvent(e);
}

void frmPrtReport::keyPressEvent(QKeyEvent* e) {
  // Esc with any modifier held goes to the base handler.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    reject();
    return;
  }
  QWidget::keyPressEvent(e);
}

namespace printing {

frmPrtReport* OpenReportPrintWindow() {
  // The QPointer becomes null if the window is deleted during Form_Load. A window closed by the
  // order alert is still alive but hidden; both cases return null.
  QPointer<frmPrtReport> w = new frmPrtReport();
  w->Form_Load();
  if (w && w->isVisible()) return w.data();
  return nullptr;
}

}  // namespace printing
