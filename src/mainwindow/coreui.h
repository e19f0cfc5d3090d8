#pragma once
// The database core's screen output through the program's own windows.
#include <memory>

#include "core/ui.h"

std::unique_ptr<core::CoreUi> NewQtCoreUi();
