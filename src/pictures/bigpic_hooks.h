#pragma once
// The pictures' part of the core's windows: the big picture window that
// core::ShowBigPic opens on BigPicFile.
#include <memory>

#include "core/corewindows.h"

std::unique_ptr<core::CoreWindows> NewBigPictureHooks();
