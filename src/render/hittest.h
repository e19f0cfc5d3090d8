#pragma once
// Hit tests: a point on a map back to a lot, and inside the lot to a grave
// cell, a quarter of the lot and a name line. Every window that shows a map
// turns its clicks into lots this way. The results go into the window's
// HitResult (render/request.h): HitLot, HitDistance, HitX, HitY and the
// grave results HitQuadrant, HitGraveRow, HitGraveCol, HitGrave, HitGraveId,
// HitCellX, HitCellY, HitGraveLine.
#include <cstdint>

#include "render/request.h"

namespace render {

// The lot under (x, y), a point in the map units of the pane record (a block,
// the current section or the current cemetery; the point as that record is
// drawn, at its own top-left corner). Of the lots under the pane record the
// first in table order whose rectangle holds the point (edges included) wins;
// when none does, the lot with the nearest centre (the first of equals).
// Block offsets are taken off and a block's turn undone before the test. In
// the cemetery pane only the lots of the current cemetery count. The grave
// results are set for the lot returned; 0 when no lot is under the pane
// record (the grave results are then only reset). spare is not read. The
// turn of the last turned block tested is left in Drawing() as GetRotation
// leaves it.
int32_t FindLotAtPoint(int32_t paneRecord, int32_t spare, float x, float y, HitResult& hit);

// The grave cell under (dx, dy), the point's offset from the lot's top-left
// corner. A point outside the lot is given the nearest cell. Lot 0 only
// resets the results (HitGraveId and HitGraveLine keep theirs).
void LocateGraveInLot(int32_t lot, float dx, float dy, HitResult& hit);

}  // namespace render
