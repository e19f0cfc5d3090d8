#pragma once
// The window system behind the widget-free platform. Without it, prompts
// fail at once (no one can be asked), no printer answers and scroll bars
// are taken as 16 pixels; UseWindowSystem makes the Qt dialogs, the
// system's printers and the widget style's scroll bars the defaults, and
// puts every text box behind the code page 1252 guard (text_guard.h).
// platform::Application calls it when it is made; a program or test that
// makes its own QApplication calls it after that.
#include <memory>

#include "platform/printer.h"
#include "platform/prompts.h"

namespace platform {

void UseWindowSystem();

// The Qt dialogs (prompt_dialogs.cpp).
std::unique_ptr<PromptHandler> MakeDialogPrompts();
// The printer last chosen in the printer set-up dialog, else the system's
// default printer (system_printers.cpp).
std::unique_ptr<PrinterAccess> MakeSystemPrinters();

}  // namespace platform
