#include "window_system.h"

#include <QApplication>
#include <QStyle>

#include "system.h"

namespace platform {

void UseWindowSystem() {
  SetDefaultPromptHandler(MakeDialogPrompts);
  SetDefaultPrinterAccess(MakeSystemPrinters);
  SetScrollBarExtentSource([]() -> int {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  });
}

}  // namespace platform
