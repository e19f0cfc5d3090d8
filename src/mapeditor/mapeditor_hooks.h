#pragma once
// The map editor's part of the core's windows: the compile-only run of a
// database load whose map came by update. It has no window: nobody is there
// to edit, so the map is compiled as it came (mapcompiler::RunCompileOnly).
#include <memory>

#include "core/corewindows.h"

std::unique_ptr<core::CoreWindows> NewMapEditorHooks();
