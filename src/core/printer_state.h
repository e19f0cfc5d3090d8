#pragma once
// The map preview request: what the preview shows first, who asked, and the
// size at which it prints (core/printer).
#include <string>

namespace core {

struct MapPreviewState {
  // The structure record to show first and the window that asked ("SEL" the
  // main window, "OWN" the lot window).
  std::string PreviewMapType, PreviewMapId, PreviewCaller;
  // The size in inches at which the previewed record prints over all its pages.
  double MapPrintWidth = 0, MapPrintHeight = 0;

  void reset() { *this = MapPreviewState(); }
};

MapPreviewState& MapPreviewRequest();

}  // namespace core
