#pragma once
// The lot window's part of the core's windows: the record form that
// core::EditRecord shows, and the lot window as the starting window "L".
#include <memory>

#include "core/corewindows.h"

std::unique_ptr<core::CoreWindows> NewLotWindowHooks();
