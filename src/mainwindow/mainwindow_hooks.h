#pragma once
// The main window's part of the core's windows: the saved notice, the
// progress box and beep, the main window during a database load (maps,
// captions, background, starting window, fonts) and the select table's
// label and redraw.
#include <memory>

#include "core/corewindows.h"

std::unique_ptr<core::CoreWindows> NewMainWindowHooks();
