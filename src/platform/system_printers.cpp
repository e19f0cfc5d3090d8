// The system's printers through Qt's print support, and PDF files where the
// system has no printer or PLOTWARD_PRINT_TO asks for them.
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/window_system.h"

namespace platform {
namespace {

// The printer the set-up dialog chose, else the default one; "" when the
// system has none.
QString ChosenPrinterName() {
  QString name = FromCp1252(PrinterSetupState().printerName);
  if (name.isEmpty()) name = QPrinterInfo::defaultPrinterName();
  return name;
}

// Pages go to PDF files when asked to, or when no printer was chosen and the
// system has none (a chosen printer that stopped answering is no reason to
// write a file instead: the user is told it is not there).
bool ToPdf() {
  return PrintToPdfRequested() ||
         (PrinterSetupState().printerName.empty() && QPrinterInfo::defaultPrinterName().isEmpty());
}

std::unique_ptr<QPrinter> OpenPrinter(int orientation) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(ChosenPrinterName());
  if (info.isNull()) return nullptr;
  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  if (!printer->isValid()) return nullptr;
  printer->setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  return printer;
}

class PrinterDevice : public PaintedPrintDevice {
 public:
  PrinterDevice(std::string title, int orientation) : title_(std::move(title)), orientation_(orientation) {}
  std::string Target() const override { return name_; }

 protected:
  QPagedPaintDevice* Open(std::string& reason) override {
    printer_ = OpenPrinter(orientation_);
    if (!printer_) {
      reason = "The printer does not answer.";
      return nullptr;
    }
    name_ = ToCp1252(printer_->printerName());
    printer_->setDocName(FromCp1252(title_));
    return printer_.get();
  }
  bool Close(std::string& reason) override {
    if (printer_ && printer_->printerState() != QPrinter::Error && printer_->printerState() != QPrinter::Aborted)
      return true;
    reason = "The printer refused the job.";
    return false;
  }
  void Discard() override {
    if (printer_) printer_->abort();
  }

 private:
  std::string title_, name_;
  int orientation_;
  std::unique_ptr<QPrinter> printer_;
};

class SystemPrinters : public PrinterAccess {
 public:
  std::optional<PrinterPage> Page() override {
    const int orientation = PrinterSetupState().orientation;
    if (ToPdf()) return PdfPage(orientation);
    const std::unique_ptr<QPrinter> printer = OpenPrinter(orientation);
    if (!printer) return std::nullopt;
    const QRectF printable = printer->pageLayout().paintRect(QPageLayout::Point);
    if (!(printable.width() > 0 && printable.height() > 0)) return std::nullopt;
    PrinterPage page;
    page.widthTwips = printable.width() * 20;  // 20 twips to the point
    page.heightTwips = printable.height() * 20;
    page.orientation = printer->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    return page;
  }

  bool SetOrientation(int orientation) override { return SetChosenOrientation(orientation); }

  std::unique_ptr<PrintJob> StartJob(const std::string& title, const std::string& pdfPath) override {
    const int orientation = PrinterSetupState().orientation;
    if (ToPdf()) return StartPdfJob(title, pdfPath, orientation);
    const std::optional<PrinterPage> page = Page();
    return std::make_unique<PrintJob>(std::make_unique<PrinterDevice>(title, orientation),
                                      page ? *page : PdfPage(orientation));
  }

  std::string DeviceName() override { return ToPdf() ? kPdfDeviceName : ToCp1252(ChosenPrinterName()); }
};

}  // namespace

std::unique_ptr<PrinterAccess> MakeSystemPrinters() { return std::make_unique<SystemPrinters>(); }

}  // namespace platform
