#pragma once
// The map preview's program-wide state: the record it shows and how, the
// header text, the name index's records and the page grid of the last build.
#include <cstdint>
#include <string>

#include "printing/logic/pagegrid.h"

namespace printing {

struct MapPreviewState {
  int32_t PreviewRcd = 0;               // the structure row previewed and printed
  std::string PreviewDetailLevel = "lot";
  std::string PreviewDrawOptions = "prt";
  std::string MapHeaderText;            // printed in the band of the HDR record
  int32_t IdxScopeRcd = 0, IdxInsetRcd = 0;  // the name index's scope and its map inset
  int NameIndexGridLoaded = 0;          // -1 once the name index filled the select table
  int MapPreviewActive = 0;             // -1 while the preview is open
  PreviewPageGrid PageGrid;

  void reset() { *this = MapPreviewState(); }
};

MapPreviewState& Preview();

}  // namespace printing
