/*
 * Wraps the platform printer for the rest of core. Page size and orientation come from the
 * printer's page, with fixed fall-backs when it returns none. Print jobs are started under a title
 * that carries the database name, and finished with a message to the user. CalcPrintScale writes
 * the one-page print size of a map record into the shared MapPreviewState. ShowPrintPreview fills
 * in the request there, then opens the preview that reads it.
 */
#include "core/printer.h"

#include <algorithm>
#include <cmath>

#include "core/corewindows.h"
#include "core/database_state.h"
#include "core/numbers.h"
#include "core/printer_state.h"
#include "core/strucmodel_state.h"
#include "platform/events.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/surface.h"

namespace core {

bool CheckPrinter() {
  if (platform::Printer().Page()) return true;
  platform::MsgBox(platform::CrLines({"         !!! NO PRINTER ACCESSIBLE !!!", "",
                                      "Open the control Panel and double click the",
                                      "printers icon to try to determine why"}));
  return false;
}

double GetPrinterWidth() {
  const auto page = platform::Printer().Page();
  // Twips: 1440 make an inch, so the fall-back of 11520 is 8 inches.
  return page ? page->widthTwips : kFallbackPrinterWidth;
}

double GetPrinterHeight() {
  const auto page = platform::Printer().Page();
  return page ? page->heightTwips : kFallbackPrinterHeight;
}

double GetPrinterOrientation() {
  const auto page = platform::Printer().Page();
  // With no page, the answer is 1, portrait.
  return page ? page->orientation : 1;
}

void SetPrinterOrientation(int orientation) {
  if (!platform::Printer().SetOrientation(orientation))
    platform::MsgBox("Set printer orientation err - value used: " + std::to_string(orientation));
}

std::unique_ptr<platform::PrintJob> StartPrintJob(const std::string& title, const std::string& pdfPath) {
  const std::string& db = DatabaseFile().DataBaseName;
  // Database "Graves" and title "Report" give "Graves-Report"; with no database name, the title
  // stands alone.
  return platform::Printer().StartJob(db.empty() ? title : db + "-" + title, pdfPath);
}

bool FinishPrintJob(platform::PrintJob& job, bool announceFile) {
  const platform::PrintEnd end = job.End();
  // Only output to the PDF device counts as going to a file, and only then is "Printed to" shown.
  const bool toFile = platform::Printer().DeviceName() == platform::kPdfDeviceName;
  if (end.outcome == platform::PrintOutcome::Ok) {
    if (toFile && announceFile) platform::MsgBox("Printed to " + job.Target());
    return true;
  }
  // A job that drew nothing is not a failure, and gets no message.
  if (end.outcome == platform::PrintOutcome::Empty) return true;
  // A job without a target is reported under the printer's device name.
  const std::string target = job.Target().empty() ? platform::Printer().DeviceName() : job.Target();
  platform::MsgBox(platform::CrLines({"!!! PRINT JOB FAILED !!!", "", target, end.reason}));
  return false;
}

void ShowCenteredText(platform::Surface& form, const std::string& text) {
  form.Cls();
  form.SetCurrentY(form.ScaleTop() + form.ScaleHeight() / 3);
  // X is left + (width - text width) / 2, which centres the text on the surface.
  form.SetCurrentX(form.ScaleLeft() + (form.ScaleWidth() - form.TextWidth(text)) / 2);
  form.Print(text);
  form.SetVisible(true);
  form.Refresh();
  // Lets the surface repaint before the caller goes on to slower work.
  platform::DoEvents();
}

bool CalcPrintScale(int32_t row) {
  StructureModelState& model = StructureModel();
  MapPreviewState& preview = MapPreviewRequest();
  // Row 0 is never a record, and a row past StrucRcds has no size, so both count as unknown.
  const bool known = row > 0 && size_t(row) < model.StrucRcds.size();
  const double xs = known ? model.StrucRcds[size_t(row)].XSize : 0;
  const double ys = known ? model.StrucRcds[size_t(row)].YSize : 0;
  // A record without a width or a height has no proportions to keep; the
  // division would give infinities the preview cannot lay out.
  if (!(xs > 0 && ys > 0 && std::isfinite(xs) && std::isfinite(ys))) {
    // The type and id lists are bounds-checked on their own, apart from StrucRcds.
    const std::string name = known && size_t(row) < model.StrucTypes.size() && size_t(row) < model.StrucIds.size()
                                 ? model.StrucTypes[size_t(row)] + "." + model.StrucIds[size_t(row)]
                                 : "row " + std::to_string(row);
    platform::MsgBox(platform::CrLines({"   !!! MAP CANNOT BE SCALED FOR PRINTING !!!", "",
                                        "Map record: " + name,
                                        "Width: " + NumberText(xs) + "  Height: " + NumberText(ys), "",
                                        "A map record needs a width and a height above 0.",
                                        "Check the map configuration."}));
    return false;
  }
  // Twips to inches.
  const double w = GetPrinterWidth() / 1440;
  const double h = GetPrinterHeight() / 1440;
  const double ratio = xs / ys;
  // On an 8 x 10.5 inch page, a 200 x 100 record has ratio 2: width min(8, 21) = 8, height 4. A
  // 100 x 300 record gives min(8, 3.5) = 3.5 wide and 10.5 high.
  preview.MapPrintWidth = std::min(w, h * ratio);
  preview.MapPrintHeight = preview.MapPrintWidth / ratio;
  return true;
}

void ShowPrintPreview(const std::string& mapType, const std::string& mapId, const std::string& caller) {
  MapPreviewState& g = MapPreviewRequest();
  g.PreviewMapType = mapType;
  g.PreviewMapId = mapId;
  g.PreviewCaller = caller;
  // The fields are set first because the preview reads them when it opens.
  Windows().ShowMapPreview();
}

}  // namespace core
