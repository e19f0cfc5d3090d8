#pragma once
// The map preview's program-wide state: the record it shows and how, the
// header text and the page grid of the last build. The name index's scope,
// inset and loaded grid live with its layout (render::NameIndexPage()).
#include <cstdint>
#include <string>

#include "printing/logic/pagegrid.h"

namespace printing {

struct MapPreviewState {
  int32_t PreviewRcd = 0;               // the structure row previewed and printed
  std::string PreviewDetailLevel = "lot";
  std::string PreviewDrawOptions = "prt";
  std::string MapHeaderText;            // printed in the band of the HDR record
  int MapPreviewActive = 0;             // -1 while the preview is open
  PreviewPageGrid PageGrid;
  // How long the last page a build drew took, in seconds of the wall clock:
  // a build after a slow page shows its progress box from the first page.
  double LastPageSeconds = 0;

  void reset() { *this = MapPreviewState(); }
};

MapPreviewState& Preview();

}  // namespace printing
