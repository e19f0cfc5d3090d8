#pragma once
// The printer as every printing window asks about it, the one-page fit of a
// map record, the notice text the map preview prints on its own face, and
// the request that opens the map preview. A missing or silent printer never
// stops a window: the page falls back to a letter-size printable area
// (8 x 10.5 inches) and the orientation to portrait.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Surface;
class PrintJob;
}

namespace core {

// The fall-back page, in twips.
constexpr double kFallbackPrinterWidth = 11520;   // 8 inches
constexpr double kFallbackPrinterHeight = 15120;  // 10.5 inches

// True when the printer answers; otherwise says there is no printer and
// returns false, and the caller decides whether to go on.
bool CheckPrinter();
// The printable width and height in twips, and the orientation (1 portrait,
// 2 landscape); the fall-backs when the printer does not answer. No message.
double GetPrinterWidth();
double GetPrinterHeight();
double GetPrinterOrientation();
// Sets the orientation; a refused value is reported and the printer keeps
// its previous orientation.
void SetPrinterOrientation(int orientation);

// A print job on the printer (platform/printjob.h). A PDF file is named
// "<DataBaseName>-<title>.pdf" unless the caller gives pdfPath.
std::unique_ptr<platform::PrintJob> StartPrintJob(const std::string& title, const std::string& pdfPath = "");
// Ends the job and tells the user how it went: "Printed to " and the file
// for a PDF, "!!! PRINT JOB FAILED !!!" with the printer or file and the
// reason for a failure; nothing for a job that drew nothing. True unless it
// failed. announceFile false: a caller that chose the PDF file names it
// itself (several jobs listed in one message).
bool FinishPrintJob(platform::PrintJob& job, bool announceFile = true);

// Clears the surface and prints the text on it, centred across and one
// third of the way down, shows it and lets the windows repaint.
void ShowCenteredText(platform::Surface& form, const std::string& text);

// MapPrintWidth and MapPrintHeight for a one-page print of the structure
// record: its proportions kept, as large as the printable page allows.
// A record without a size (or no such record) is refused with a message and
// leaves both as they were; the answer is false then.
bool CalcPrintScale(int32_t row);

// Records the request (PreviewMapType, PreviewMapId, PreviewCaller) and
// opens the map preview, which reads it.
void ShowPrintPreview(const std::string& mapType, const std::string& mapId, const std::string& caller);

}  // namespace core
