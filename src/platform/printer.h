#pragma once
// What the program asks of the printer it prints to: whether it answers, its
// printable page in twips (1440 to the inch) and its orientation. That
// printer is the one last chosen in the printer set-up dialog, else the
// system's default printer. Tests install their own PrinterAccess.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class PrintJob;

struct PrinterPage {
  double widthTwips = 0;   // printable width in the current orientation
  double heightTwips = 0;  // printable height
  int orientation = 1;     // 1 portrait, 2 landscape
};

class PrinterAccess {
 public:
  virtual ~PrinterAccess() = default;
  // The printable page; nullopt when there is no printer or it does not answer.
  virtual std::optional<PrinterPage> Page() = 0;
  // Sets the orientation the next pages print in; false when refused (only
  // 1 and 2 are orientations).
  virtual bool SetOrientation(int orientation) = 0;
  // A job on this printer (platform/printjob.h), its page and orientation
  // those of the printer now. The default writes a PDF file: to pdfPath, or
  // to the file asked for at the job's first drawing when it is empty.
  virtual std::unique_ptr<PrintJob> StartJob(const std::string& title, const std::string& pdfPath = "");
  // The printer's name as a message names it; kPdfDeviceName for PDF files.
  virtual std::string DeviceName();
};

PrinterAccess& Printer();
// Installs an implementation; nullptr puts back the default one. Returns
// the previous one.
std::unique_ptr<PrinterAccess> SetPrinterAccess(std::unique_ptr<PrinterAccess> access);
// What makes the default: the system's printers once the window system is
// in use (platform::UseWindowSystem); until then no printer answers.
void SetDefaultPrinterAccess(std::function<std::unique_ptr<PrinterAccess>()> make);

// Keeps 1 (portrait) or 2 (landscape) as the orientation of the printer
// set-up choice; false for any other value.
bool SetChosenOrientation(int orientation);

}  // namespace platform
