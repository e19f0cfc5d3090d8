/*
 * Installs the window-system defaults: the text guard, Qt dialog prompts, system printers, and
 * scroll bar widths from the widget style.
 */
#include "window_system.h"

#include <QApplication>
#include <QStyle>

#include "system.h"
#include "text_guard.h"

namespace platform {

void UseWindowSystem() {
  GuardTextInput();
  SetDefaultPromptHandler(MakeDialogPrompts);
  SetDefaultPrinterAccess(MakeSystemPrinters);
  SetScrollBarExtentSource([]() -> int {
    // With no QApplication there is no widget style to ask, so 0 is returned.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  });
}

}  // namespace platform
