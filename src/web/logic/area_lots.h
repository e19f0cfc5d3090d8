#pragma once
// The AREA LOTS map of a lot page: the lots around the current lot as boxes
// at scale, each linked to its own page and labelled with its id, the
// current lot framed more heavily and drawn last. The window it shows is
// centred on the current lot and kept inside the cemetery; the lot page
// frames the same window on its CEMETERY map.
//
// Every lot's edges are worked out once per build (each block's turn read
// once) and kept in a bucket grid per cemetery, so a page looks only at
// the lots near its window.
#include <cstdint>

#include "web/logic/lot_page_layout.h"
#include "web/logic/page_frame.h"

namespace web {

struct SiteBuild;
struct LotPartsCache;

// A lot's edges in its block's frame after the block's turn, whole inches.
struct LotBounds {
  int32_t top = 0, bottom = 0, left = 0, right = 0;
};
LotBounds RotatedLotBounds(LotPartsCache& cache, int32_t lotRow);

// Sets the layout's window edges for the lot (windowWidth and windowHeight
// already set by the lot page); false, leaving them, for a row that is no
// lot.
bool SetAreaWindow(SiteBuild& b, LotPageLayout& layout, int32_t lotRow);

// The boxes and labels of the lots wholly inside the window, in structure
// row order, the current lot last; sets the window's edges first.
void WriteAreaLots(SiteBuild& b, WebPage& page, LotPageLayout& layout, int32_t lotRow);
// One lot of the map: nothing when it is not wholly inside the window.
void WriteAreaLot(SiteBuild& b, WebPage& page, const LotPageLayout& layout, int32_t row, int32_t currentRow);
// One lot's box (in unturned and quarter-turned blocks) and label.
void WriteAreaLotBox(SiteBuild& b, WebPage& page, const LotPageLayout& layout, int32_t row, int32_t currentRow);

}  // namespace web
