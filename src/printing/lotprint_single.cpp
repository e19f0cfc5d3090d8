#include "printing/lotprint.h"

#include <QWidget>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/numbers.h"
#include "core/printer.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "platform/events.h"
#include "platform/print_progress.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "printing/frmlotprtopts.h"
#include "printing/logic/lotsheet.h"
#include "printing/logic/printrun_state.h"
#include "render/drawing_state.h"
#include "windowkit/navigation.h"

namespace printing {
namespace {

// The largest page side a sheet is laid out for: 20 inches.
constexpr double kLargestPage = 28800;

// The ids of a lot list, trimmed; empty pieces are no ids.
std::vector<std::string> SplitIds(const std::string& list) {
  std::vector<std::string> ids;
  for (const std::string& piece : platform::Split(list, ',')) {
    std::string id = platform::Trim(piece);
    if (!id.empty()) ids.push_back(std::move(id));
  }
  return ids;
}

LotWindowAccess& LotWindowNow() {
  static LotWindowAccess access;
  return access;
}

QWidget* OpenLotWindow() { return LotWindowNow().Window ? LotWindowNow().Window() : nullptr; }

// Clears PrintInProgress and PanAutoPrint on every way out of a lot.
struct LotInProgress {
  LotInProgress() { PrintRun().PrintInProgress = true; }
  ~LotInProgress() {
    PrintRun().PanAutoPrint = false;
    PrintRun().PrintInProgress = false;
  }
  LotInProgress(const LotInProgress&) = delete;
  LotInProgress& operator=(const LotInProgress&) = delete;
};

// One lot: its sheets and comment pages, then the locator page of the pan
// window (which prints itself onto the job's current page and closes).
// After sheets the locator page is the lot's last numbered page; alone it
// is the whole print and goes without a number.
void PrintOneLot(LotSheetRequest request, QWidget* parent, std::vector<std::string>& notes) {
  PrintRunState& run = PrintRun();
  const LotInProgress scope;
  const bool numberedLocator = run.PrtLocatorPage && run.PrtLotInfo;
  request.PagesAfter = numberedLocator ? 1 : 0;
  const LotSheetResult result = PrintLotSheet(request, *run.Job);
  run.CommentsOverflow = result.CommentsOverflow;
  notes.insert(notes.end(), result.LeftOut.begin(), result.LeftOut.end());
  if (!run.PrtLocatorPage) return;
  if (run.PrtLotInfo) run.Job->NewPage();
  run.PanAutoPrint = true;
  windowkit::Navigator().Open(windowkit::Destination::PanWindow, parent);
  if (numberedLocator && run.Job) {
    const int32_t total = result.Pages + 1;
    PrintPageHeading(run.Job->Page(), request.PageWidth, PageHeading(total, total));
  }
}

}  // namespace

void SetLotWindowAccess(LotWindowAccess access) { LotWindowNow() = std::move(access); }

bool ShowLotPrintOptions(QWidget* parent) {
  frmLotPrtOpts dialog(parent);
  dialog.exec();
  return !PrintRun().PrtOptsCancelled;
}

void PrintLotCommand(QWidget* lotWindow) {
  if (!ShowLotPrintOptions(lotWindow)) return;
  PrintLots("Single");
}

void PrintLots(const std::string& mode) {
  PrintRunState& run = PrintRun();
  core::StructureModelState& model = core::StructureModel();
  const int32_t currentLot = model.CurLot;
  if (!core::CheckPrinter()) {
    platform::MsgBox("No printer available");
    return;
  }
  const double height = core::GetPrinterHeight(), width = core::GetPrinterWidth();
  if (height > kLargestPage || width > kLargestPage) {
    platform::MsgBox(PageTooBigMessage(platform::Printer().DeviceName(), height, width));
    return;
  }
  QWidget* window = OpenLotWindow();
  if (window) window->setEnabled(false);
  const int orientation = static_cast<int>(core::GetPrinterOrientation());
  if (orientation != 2) core::SetPrinterOrientation(2);

  // The blank form's caller asks for blank sheets through the drawing's switch.
  bool& blankSwitch = render::Drawing().Request.PrintingBlankLot;
  const bool blank = blankSwitch;
  run.Job = core::StartPrintJob("Lot", run.LotRunPdfPath);
  LotSheetRequest request;
  // Laid out for the page the job really has (landscape may be refused).
  request.PageWidth = run.Job->PageSize().widthTwips;
  request.PageHeight = run.Job->PageSize().heightTwips;
  request.PrintInfo = run.PrtLotInfo;
  request.Blank = blank;
  request.OwnerLines = run.BlankLotLines.OwnerLines;
  request.CommentLines = run.BlankLotLines.CommentLines;
  // The columns are the grave table's, the same for every lot: fitted once.
  request.FontSize = FitSheetFontSize(static_cast<double>(core::RoundHalfEven32(request.PageWidth)));

  std::vector<std::string> notes, missing;
  bool cancelled = false;
  if (mode == "Single") {
    PrintOneLot(request, window, notes);
  } else {
    // Many lots take a while: the file question is answered before the
    // first sheet, and between lots the box counts them and hears Cancel.
    const std::vector<std::string> ids = SplitIds(run.MultiLotList);
    platform::PrintProgress progress(window);
    int32_t done = 0;
    for (const std::string& id : ids) {
      const int32_t row = core::FindStrucRcd(id, "LOT");
      if (row <= 0) {
        missing.push_back(id);
        continue;
      }
      if (done == 0 && !progress.Begin(*run.Job)) break;
      if (!progress.Step("Printing lot " + std::to_string(done + 1) + " of " + std::to_string(ids.size()))) {
        cancelled = true;
        break;
      }
      core::SetCurrentRcd(row);
      PrintOneLot(request, window, notes);
      run.Job->NewPage();
      ++done;
    }
  }
  if (cancelled) {
    // Nothing is delivered: no pages sent, no file under the chosen name.
    run.Job->Abort();
    platform::MsgBox("!!! PRINT JOB CANCELED !!!");
  } else {
    platform::DoEvents();
    // A caller that named the PDF file lists its files itself.
    core::FinishPrintJob(*run.Job, run.LotRunPdfPath.empty());
  }
  run.Job.reset();
  if (orientation != 2) core::SetPrinterOrientation(orientation);
  if (currentLot > 0) core::SetCurrentRcd(currentLot);

  // The window shows its lot again as on screen, whatever the caller's
  // switch says; the caller gets its switch back.
  if (QWidget* shown = OpenLotWindow()) {
    blankSwitch = false;
    if (LotWindowNow().ShowLotAgain) LotWindowNow().ShowLotAgain();
    blankSwitch = blank;
    shown->setEnabled(true);
  }
  if (!missing.empty()) notes.push_back("Lots not found: " + platform::Join(missing, ", "));
  if (!notes.empty()) platform::MsgBox(platform::CrLines(notes));
}

}  // namespace printing
