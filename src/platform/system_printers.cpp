// The system's printers through Qt's print support.
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/printer.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/window_system.h"

namespace platform {
namespace {

class SystemPrinters : public PrinterAccess {
 public:
  std::optional<PrinterPage> Page() override {
    const PrinterSetupChoice& choice = PrinterSetupState();
    QString name = FromCp1252(choice.printerName);
    if (name.isEmpty()) name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty()) return std::nullopt;
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull()) return std::nullopt;
    QPrinter printer(info, QPrinter::HighResolution);
    if (!printer.isValid()) return std::nullopt;
    printer.setPageOrientation(choice.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Point);
    if (!(printable.width() > 0 && printable.height() > 0)) return std::nullopt;
    PrinterPage page;
    page.widthTwips = printable.width() * 20;  // 20 twips to the point
    page.heightTwips = printable.height() * 20;
    page.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    return page;
  }

  bool SetOrientation(int orientation) override { return SetChosenOrientation(orientation); }
};

}  // namespace

std::unique_ptr<PrinterAccess> MakeSystemPrinters() { return std::make_unique<SystemPrinters>(); }

}  // namespace platform
