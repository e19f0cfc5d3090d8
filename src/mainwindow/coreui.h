#pragma once
// The database core's screen output through the program's own windows.
#include <memory>

#include "core/corewindows.h"

std::unique_ptr<core::CoreWindows> NewQtCoreWindows();
