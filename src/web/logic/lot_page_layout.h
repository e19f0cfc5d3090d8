#pragma once
// The layout of the lot page being written. The lot page writer sets the
// grid and map places; the AREA LOTS writer sets the window's edges, which
// the lot page then frames on the CEMETERY map. Pixels are page
// coordinates; inches are map units of the structure model.
#include <cstdint>
#include <string>

namespace web {

struct LotPageLayout {
  int topMargin = 40, labelHeight = 19, mapBorder = 3;
  int areaMapWidth = 200, areaMapHeight = 360;
  std::string iconBase = "15";  // marker icons are iconBase + 6 pixels wide
  int gridTop = 70, gridLeft = 40, gridCellWidth = 200, gridCellHeight = 46, gridWidth = 200;
  int32_t gridCols = 1, gridRows = 1;  // of the lot's grave grid
  float windowWidth = 0, windowHeight = 0, areaScale = 0;  // the AREA LOTS window, inches
  int areaMapLeft = 440, areaMapTop = 70, cemMapLeft = 680, cemMapTop = 70;
  float windowLeft = 0, windowTop = 0, windowRight = 0, windowBottom = 0;
};

}  // namespace web
