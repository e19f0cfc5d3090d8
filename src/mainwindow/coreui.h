#pragma once
// The database core's screen output through the program's own windows: one
// installed CoreWindows object, assembled from each subsystem's part. Each
// hook goes to the subsystem whose windows it shows; a part not given (its
// windows are not built) shows nothing, as core::CoreWindows does.
#include <memory>

#include "core/corewindows.h"

struct CoreWindowsParts {
  // The saved notice, progress, beep, database load and captions, the
  // select table (mainwindow/mainwindow_hooks.h).
  std::unique_ptr<core::CoreWindows> mainwindow;
  // The record form (ShowRecordForm) and the lot window as the starting
  // window "L" (lots/lot_hooks.h).
  std::unique_ptr<core::CoreWindows> lots;
  // The map preview: ShowMapPreview.
  std::unique_ptr<core::CoreWindows> printing;
  // The map editor in compile-only mode: CompileMapOnly.
  std::unique_ptr<core::CoreWindows> mapeditor;
  // The big picture window: ShowBigPicture.
  std::unique_ptr<core::CoreWindows> pictures;
};

std::unique_ptr<core::CoreWindows> AssembleCoreWindows(CoreWindowsParts parts);

// The parts of the windows built so far, assembled.
std::unique_ptr<core::CoreWindows> NewQtCoreWindows();
