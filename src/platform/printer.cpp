/*
 * Holds one process-wide PrinterAccess, made on the first Printer() call by a replaceable factory
 * whose first product, NoPrinters, reports no page. SetPrinterAccess swaps the installed object;
 * SetDefaultPrinterAccess changes only what later creations produce. The base StartJob writes a
 * PDF.
 */
#include "platform/printer.h"

#include "platform/printjob.h"
#include "platform/prompts.h"

namespace platform {
namespace {

// No printer answers; the orientation is kept for the next printer set-up.
class NoPrinters : public PrinterAccess {
 public:
  std::optional<PrinterPage> Page() override { return std::nullopt; }
  bool SetOrientation(int orientation) override { return SetChosenOrientation(orientation); }
};

std::function<std::unique_ptr<PrinterAccess>()>& MakeDefault() {
  static std::function<std::unique_ptr<PrinterAccess>()> make = [] {
    return std::unique_ptr<PrinterAccess>(std::make_unique<NoPrinters>());
  };
  return make;
}

std::unique_ptr<PrinterAccess>& Installed() {
  static std::unique_ptr<PrinterAccess> access;
  return access;
}

}  // namespace

std::unique_ptr<PrintJob> PrinterAccess::StartJob(const std::string& title, const std::string& pdfPath) {
  const auto page = Page();
  // Without a printer page, the orientation comes from the printer set-up choice.
  return StartPdfJob(title, pdfPath, page ? page->orientation : PrinterSetupState().orientation);
}

std::string PrinterAccess::DeviceName() { return kPdfDeviceName; }

bool SetChosenOrientation(int orientation) {
  // Values other than 1 and 2 leave the stored orientation unchanged.
  if (orientation != 1 && orientation != 2) return false;
  PrinterSetupState().orientation = orientation;
  return true;
}

PrinterAccess& Printer() {
  std::unique_ptr<PrinterAccess>& access = Installed();
  // A factory replaced after this first creation takes effect only through
  // SetPrinterAccess(nullptr).
  if (!access) access = MakeDefault()();
  return *access;
}

std::unique_ptr<PrinterAccess> SetPrinterAccess(std::unique_ptr<PrinterAccess> access) {
  std::unique_ptr<PrinterAccess> old = std::move(Installed());
  Installed() = access ? std::move(access) : MakeDefault()();
  return old;
}

void SetDefaultPrinterAccess(std::function<std::unique_ptr<PrinterAccess>()> make) {
  // An empty function is ignored, so the factory can always be called.
  if (make) MakeDefault() = std::move(make);
}

}  // namespace platform
