#include "printing/lotprint_forms.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/database_state.h"
#include "core/printer.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "printing/frmblanklot.h"
#include "printing/frmmultilotprt.h"
#include "printing/logic/lotforms.h"
#include "printing/logic/printrun_state.h"
#include "printing/lotprint.h"
#include "render/drawing_state.h"

namespace printing {

namespace {

LotRun& InstalledRun() {
  static LotRun run;
  return run;
}

void RunLots(const std::string& mode) {
  if (InstalledRun())
    InstalledRun()(mode);
  else
    PrintLots(mode);
}

// Blank sheets are asked of the lot run through the drawing's switch, which
// is put back, with the copy's file, however the copies end.
struct BlankRunScope {
  BlankRunScope() { render::Drawing().Request.PrintingBlankLot = true; }
  ~BlankRunScope() {
    render::Drawing().Request.PrintingBlankLot = false;
    PrintRun().LotRunPdfPath.clear();
  }
  BlankRunScope(const BlankRunScope&) = delete;
  BlankRunScope& operator=(const BlankRunScope&) = delete;
};

}  // namespace

LotRun SetLotRun(LotRun run) { return std::exchange(InstalledRun(), std::move(run)); }

void PrintBlankFormCommand(QWidget* lotWindow) {
  if (!core::CheckPrinter()) return;
  ShowBlankLotForm(lotWindow);
  PrintRunState& run = PrintRun();
  // Blank forms always print the sheet and never the locator page.
  run.PrtLotInfo = true;
  run.PrtLocatorPage = false;
  if (run.BlankLotLines.Cancelled) return;
  // Every copy is a job of its own; to PDF they share one question, the
  // further copies numbered beside the first file.
  const bool toPdf = platform::Printer().DeviceName() == platform::kPdfDeviceName;
  std::string first;
  if (toPdf) {
    const std::string& db = core::DatabaseFile().DataBaseName;
    const std::optional<std::string> answer =
        platform::AskPdfPath(db.empty() ? "Blank lot form" : db + "-Blank lot form");
    if (!answer) return;
    first = *answer;
  }
  std::vector<std::string> files;
  {
    BlankRunScope scope;
    int32_t numbered = 0;
    for (; run.BlankLotLines.Copies > 0; --run.BlankLotLines.Copies) {
      if (toPdf) {
        run.LotRunPdfPath = NextCopyPdfPath(first, numbered);
        files.push_back(run.LotRunPdfPath);
      }
      RunLots("Single");
    }
  }
  if (files.empty()) return;
  std::vector<std::string> lines = {"The blank forms were printed to:"};
  for (const std::string& f : files)
    if (platform::files::DirExists(f)) lines.push_back(f);
  if (lines.size() > 1) platform::MsgBox(platform::CrLines(lines));
}

void PrintMultipleLotsCommand(QWidget* lotWindow) {
  ShowMultiLotSelection(lotWindow);
  if (PrintRun().MultiLotList.empty()) return;
  if (!ShowLotPrintOptions(lotWindow)) return;
  RunLots("Multi");
}

}  // namespace printing
