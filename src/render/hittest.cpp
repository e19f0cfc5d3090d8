#include "render/hittest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/numbers.h"
#include "core/searchset.h"
#include "core/struccells.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "render/drawing_state.h"
#include "render/rotation.h"

namespace render {
namespace {

bool IsRow(int32_t row) { return row > 0 && static_cast<size_t>(row) < core::StructureModel().StrucRcds.size(); }
int32_t Owner(int32_t row) { return IsRow(row) ? core::StructureModel().StrucRcds[row].OwnNo : 0; }

// Whole map units of a coordinate that may come from a damaged table or a
// wild mouse point: never out of the 32-bit range, never undefined.
int32_t ToInt32(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                                         double(std::numeric_limits<int32_t>::max())));
}
int32_t RoundedUnits(double v) {
  return std::isnan(v) ? 0 : ToInt32(double(core::RoundHalfEven(std::clamp(v, -4e9, 4e9))));
}
int32_t FloorUnits(double v) { return ToInt32(std::floor(v)); }

// The text of a single-precision number as the program has always shown
// one: at most 7 significant digits, "." as the decimal point.
std::string SingleText(float v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.7g", double(v));
  return core::NumberText(std::strtod(buf, nullptr));
}

// The rotation item of a block: found (its angle may be 0), angle, centre.
struct BlockTurn {
  bool found = false;
  double angle = 0;
  MapPoint center;
};

BlockTurn ReadTurn(int32_t blk) {
  BlockTurn t;
  double angle = std::numeric_limits<double>::quiet_NaN();
  float cx = 0, cy = 0;
  core::GetRotation(blk, angle, cx, cy);
  t.found = !std::isnan(angle);
  t.angle = t.found ? angle : 0;
  t.center = {cx, cy};
  return t;
}

}  // namespace

int32_t FindLotAtPoint(int32_t paneRecord, int32_t /*spare*/, float x, float y, HitResult& hit) {
  DrawingState& r = Drawing();
  const core::StructureModelState& g = core::StructureModel();
  hit.HitDistance = 99999;
  hit.HitLot = 0;
  float keptX = 0, keptY = 0;
  // The point in block coordinates depends only on the block: worked out
  // once for each run of lots of one block (a block's lots follow one
  // another in the table), not once per lot.
  int32_t blockOfPoint = -1;
  bool inScope = false;
  float px = 0, py = 0;
  const int32_t rows = static_cast<int32_t>(std::min(g.StrucRcds.size(), g.StrucTypes.size()));
  for (int32_t lot = core::kFirstRecordRow; paneRecord > 0 && lot < rows; ++lot) {
    if (g.StrucTypes[lot] != "LOT") continue;
    const int32_t blk = Owner(lot);
    if (blk != blockOfPoint) {
      blockOfPoint = blk;
      const int32_t sec = Owner(blk);
      px = x;
      py = y;
      inScope = true;
      if (paneRecord == blk) {
        // the block's own map: block coordinates already
      } else if (paneRecord == sec) {
        px -= g.StrucRcds[blk].Xcoord;
        py -= g.StrucRcds[blk].Ycoord;
      } else if (paneRecord == g.CurCem && Owner(sec) == g.CurCem) {
        // Only the current cemetery's lots: a lot of another cemetery drawn
        // nowhere in this pane must not answer a click on it.
        px -= g.StrucRcds[sec].Xcoord + g.StrucRcds[blk].Xcoord;
        py -= g.StrucRcds[sec].Ycoord + g.StrucRcds[blk].Ycoord;
      } else {
        inScope = false;
      }
      if (inScope) {
        const BlockTurn turn = ReadTurn(blk);
        if (turn.found) {
          // As GetRotation leaves them: the last turned block tested.
          r.RotationAngle = turn.angle;
          r.RotationCenter = turn.center;
        }
        if (turn.angle != 0) {
          const MapPoint p = RotatePoint(px, py, -turn.angle);
          px = p.x;
          py = p.y;
        }
      }
    }
    if (!inScope) continue;
    const core::StrucRcd& L = g.StrucRcds[lot];
    if (L.Xcoord <= px && px <= L.Xcoord + L.XSize && L.Ycoord <= py && py <= L.Ycoord + L.YSize) {
      hit.HitX = RoundedUnits(px);
      hit.HitY = RoundedUnits(py);
      LocateGraveInLot(lot, px - L.Xcoord, py - L.Ycoord, hit);
      return lot;
    }
    const double ddx = double(px) - (L.Xcoord + L.XSize / 2), ddy = double(py) - (L.Ycoord + L.YSize / 2);
    const float d = static_cast<float>(std::sqrt(ddx * ddx + ddy * ddy));
    if (d < hit.HitDistance) {
      hit.HitDistance = d;
      hit.HitLot = lot;
      hit.HitX = RoundedUnits(px);
      hit.HitY = RoundedUnits(py);
      keptX = px;
      keptY = py;
    }
  }
  if (hit.HitLot > 0) {
    const core::StrucRcd& L = g.StrucRcds[hit.HitLot];
    LocateGraveInLot(hit.HitLot, keptX - L.Xcoord, keptY - L.Ycoord, hit);
  } else {
    LocateGraveInLot(0, 0, 0, hit);
  }
  return hit.HitLot;
}

void LocateGraveInLot(int32_t lot, float dx, float dy, HitResult& hit) {
  hit.HitQuadrant = 1;
  hit.HitGraveRow = 0;
  hit.HitGraveCol = 0;
  hit.HitGrave = 1;
  hit.HitCellX = "0";
  hit.HitCellY = "0";
  if (lot == 0 || !IsRow(lot)) return;
  core::StructureModelState& g = core::StructureModel();
  const float W = g.StrucRcds[lot].XSize, H = g.StrucRcds[lot].YSize;
  if (dy > H / 2) hit.HitQuadrant = 3;
  if (dx > W / 2) hit.HitQuadrant += 1;
  core::LoadLotGraves(lot);
  const core::LotGraveLayout& grid = g.LotGraveGrid;
  // A lot of no height or width, or a lot type without cells, has only the
  // first cell to offer.
  const int32_t row = H > 0 ? FloorUnits(double(grid.Rows) * dy / H) : 0;
  const int32_t col = W > 0 ? FloorUnits(double(grid.Cols) * dx / W) : 0;
  hit.HitGraveRow = std::clamp(row, 0, std::max(0, grid.Rows - 1));
  hit.HitGraveCol = std::clamp(col, 0, std::max(0, grid.Cols - 1));
  // Rows times columns never passes the 32 slots LoadLotGraves fills; a lot
  // type without cells gives 0, the empty slot.
  hit.HitGrave =
      std::clamp(grid.Rows + grid.Rows * hit.HitGraveCol - hit.HitGraveRow, 0, core::kLotGraveSlots);
  hit.HitGraveId = g.LotGraves[static_cast<size_t>(hit.HitGrave)];
  const float cellX = dx - float(grid.CellWidth) * float(hit.HitGraveCol);
  const float cellY = dy - float(grid.CellHeight) * float(hit.HitGraveRow);
  hit.HitCellX = SingleText(cellX);
  hit.HitCellY = SingleText(cellY);
  // Cells under 2 map units have no name lines (a line height of 0): the
  // point is then on the owner line.
  const double lines = g.GraveNameLineHeight > 0
                           ? std::trunc((grid.CellHeight - core::Val(hit.HitCellY)) / g.GraveNameLineHeight)
                           : 0;
  hit.HitGraveLine = static_cast<int32_t>(std::clamp(std::isfinite(lines) ? lines : 0.0, 0.0, 3.0));
}

}  // namespace render
