#include "render/hittest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/geometry.h"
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

// The hit-test index of one pane record: the lots a click there may find,
// in table order, grouped by block. A block's lots share one change of frame
// (the block's offsets taken off, its turn undone), so a click is turned into
// each block's frame at most once, and blocks far from it are not visited:
// each block keeps the boxes, in the pane's frame, of its lots' rectangles and
// of their centres, widened by a margin that covers the rounding of the
// change of frame (a turn gives whole units). The exact tests and distances are those of a walk
// over every row in table order, so the answers are the same.
struct IndexedLot {
  int32_t lot = 0;
  int32_t block = 0;  // index into PaneIndex::blocks
  float x = 0, y = 0, w = 0, h = 0;
};

struct IndexedBlock {
  int32_t row = 0;
  bool shifted = false;  // the offsets below are taken off the point
  float offX = 0, offY = 0;
  BlockTurn turn;
  double boxX0 = 0, boxY0 = 0, boxX1 = 0, boxY1 = 0;  // the lots' rectangles
  double cenX0 = 0, cenY0 = 0, cenX1 = 0, cenY1 = 0;  // the lots' centres
  std::vector<int32_t> lots;                          // into PaneIndex::lots, table order
};

struct PaneIndex {
  uint64_t generation = 0;
  int32_t cemetery = 0;
  size_t rows = 0;
  // Damaged numbers (not finite, or too large to bound) leave the index
  // unbounded: every block is visited, in table order.
  bool bounded = true;
  double margin = 0;
  std::vector<IndexedLot> lots;
  std::vector<IndexedBlock> blocks;
  // Per lot: the turned block whose turn the walk up to that lot leaves in
  // Drawing(), -1 for none yet.
  std::vector<int32_t> turnLeft;
};

std::unordered_map<int32_t, PaneIndex>& PaneIndexes() {
  static std::unordered_map<int32_t, PaneIndex> indexes;
  return indexes;
}

// The point (x, y) of the pane in the block's frame, as the walk works it out.
MapPoint InBlock(const IndexedBlock& b, float x, float y) {
  float px = x, py = y;
  if (b.shifted) {
    px -= b.offX;
    py -= b.offY;
  }
  if (b.turn.angle != 0)
    core::RotatePointAbout(px, py, -b.turn.angle, b.turn.center.x, b.turn.center.y, px, py);
  return {px, py};
}

// A point of the block's frame in the pane's frame (the turn done), for the
// boxes only: the margin covers its rounding.
std::pair<double, double> InPane(const IndexedBlock& b, float x, float y) {
  float px = x, py = y;
  if (b.turn.angle != 0)
    core::RotatePointAbout(px, py, b.turn.angle, b.turn.center.x, b.turn.center.y, px, py);
  return {double(px) + (b.shifted ? double(b.offX) : 0.0),
          double(py) + (b.shifted ? double(b.offY) : 0.0)};
}

void Widen(double& x0, double& y0, double& x1, double& y1, double x, double y) {
  x0 = std::min(x0, x);
  y0 = std::min(y0, y);
  x1 = std::max(x1, x);
  y1 = std::max(y1, y);
}

bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e12; }

PaneIndex MakePaneIndex(int32_t paneRecord) {
  const core::StructureModelState& g = core::StructureModel();
  PaneIndex ix;
  ix.generation = g.Generation;
  ix.cemetery = g.CurCem;
  ix.rows = std::min(g.StrucRcds.size(), g.StrucTypes.size());
  std::unordered_map<int32_t, int32_t> blockIndex;
  int32_t turned = -1;
  for (int32_t lot = core::kFirstRecordRow; paneRecord > 0 && lot < int32_t(ix.rows); ++lot) {
    if (g.StrucTypes[lot] != "LOT") continue;
    const int32_t blk = Owner(lot);
    auto [it, isNew] = blockIndex.emplace(blk, int32_t(ix.blocks.size()));
    if (isNew) {
      const int32_t sec = Owner(blk);
      IndexedBlock b;
      b.row = blk;
      bool inScope = true;
      if (paneRecord == blk) {
      } else if (paneRecord == sec) {
        b.shifted = true;
        b.offX = g.StrucRcds[blk].Xcoord;
        b.offY = g.StrucRcds[blk].Ycoord;
      } else if (paneRecord == g.CurCem && Owner(sec) == g.CurCem) {
        b.shifted = true;
        b.offX = g.StrucRcds[sec].Xcoord + g.StrucRcds[blk].Xcoord;
        b.offY = g.StrucRcds[sec].Ycoord + g.StrucRcds[blk].Ycoord;
      } else {
        inScope = false;
      }
      if (!inScope) {
        it->second = -1;
      } else {
        b.turn = ReadTurn(blk);
        ix.blocks.push_back(b);
      }
    }
    const int32_t bi = it->second;
    if (bi < 0) continue;
    const core::StrucRcd& L = g.StrucRcds[lot];
    ix.blocks[bi].lots.push_back(int32_t(ix.lots.size()));
    ix.lots.push_back({lot, bi, L.Xcoord, L.Ycoord, L.XSize, L.YSize});
    if (ix.blocks[bi].turn.found) turned = bi;
    ix.turnLeft.push_back(turned);
  }
  // The boxes, and the margin from the largest number met.
  double scale = 0;
  for (IndexedBlock& b : ix.blocks) {
    b.boxX0 = b.boxY0 = b.cenX0 = b.cenY0 = std::numeric_limits<double>::max();
    b.boxX1 = b.boxY1 = b.cenX1 = b.cenY1 = std::numeric_limits<double>::lowest();
    const double values[] = {b.offX, b.offY, b.turn.angle, b.turn.center.x, b.turn.center.y};
    for (double v : values) {
      ix.bounded = ix.bounded && Finite(v);
      scale = std::max(scale, std::fabs(v));
    }
    for (int32_t i : b.lots) {
      const IndexedLot& L = ix.lots[size_t(i)];
      const float right = L.x + L.w, bottom = L.y + L.h;
      const float cx = L.x + L.w / 2, cy = L.y + L.h / 2;
      const std::pair<float, float> corners[] = {
          {L.x, L.y}, {right, L.y}, {L.x, bottom}, {right, bottom}, {cx, cy}};
      for (size_t k = 0; k < std::size(corners) && ix.bounded; ++k) {
        const auto [px, py] = corners[k];
        const auto [qx, qy] = InPane(b, px, py);
        ix.bounded = ix.bounded && Finite(px) && Finite(py) && Finite(qx) && Finite(qy);
        scale = std::max({scale, std::fabs(qx), std::fabs(qy)});
        if (k < 4)
          Widen(b.boxX0, b.boxY0, b.boxX1, b.boxY1, qx, qy);
        else
          Widen(b.cenX0, b.cenY0, b.cenX1, b.cenY1, qx, qy);
      }
    }
  }
  // A turn rounds its result down to whole units, both the one that made
  // the boxes and the one a click goes through: up to a unit each.
  ix.margin = 3 + 1e-4 * scale;
  return ix;
}

const PaneIndex& IndexOf(int32_t paneRecord) {
  const core::StructureModelState& g = core::StructureModel();
  auto& all = PaneIndexes();
  const size_t rows = std::min(g.StrucRcds.size(), g.StrucTypes.size());
  if (!all.empty()) {
    const PaneIndex& any = all.begin()->second;
    if (any.generation != g.Generation || any.cemetery != g.CurCem || any.rows != rows) all.clear();
  }
  auto it = all.find(paneRecord);
  if (it == all.end()) it = all.emplace(paneRecord, MakePaneIndex(paneRecord)).first;
  return it->second;
}

// The nearest search's bounds of the blocks, kept between clicks.
std::vector<double>& BoundsScratch() {
  static std::vector<double> bounds;
  return bounds;
}

// The distance from (x, y) to a box, 0 inside it.
double BoxDistance(double x, double y, double x0, double y0, double x1, double y1) {
  const double dx = x < x0 ? x0 - x : (x > x1 ? x - x1 : 0);
  const double dy = y < y0 ? y0 - y : (y > y1 ? y - y1 : 0);
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

int32_t FindLotAtPoint(int32_t paneRecord, int32_t /*spare*/, float x, float y, HitResult& hit) {
  const core::StructureModelState& g = core::StructureModel();
  hit.HitDistance = 99999;
  hit.HitLot = 0;
  const PaneIndex& ix = IndexOf(paneRecord);
  const int32_t count = int32_t(ix.lots.size());
  const bool bounded = ix.bounded && Finite(x) && Finite(y);
  // The rounding of the change of frame grows with the point's distance.
  const double margin = ix.margin + 1e-5 * (std::fabs(double(x)) + std::fabs(double(y)));

  // The first lot in table order whose rectangle holds the point.
  int32_t inside = count;
  MapPoint insidePoint;
  for (const IndexedBlock& b : ix.blocks) {
    if (b.lots.empty() || b.lots.front() >= inside) continue;
    if (bounded && (x < b.boxX0 - margin || x > b.boxX1 + margin || y < b.boxY0 - margin ||
                    y > b.boxY1 + margin))
      continue;
    const MapPoint p = InBlock(b, x, y);
    for (int32_t i : b.lots) {
      if (i >= inside) break;
      const IndexedLot& L = ix.lots[size_t(i)];
      if (L.x <= p.x && p.x <= L.x + L.w && L.y <= p.y && p.y <= L.y + L.h) {
        inside = i;
        insidePoint = p;
        break;
      }
    }
  }

  // The nearest centre among the lots before it, the first of equals: the
  // block most likely to hold it first, then the others their boxes allow.
  float best = 99999;
  int32_t nearest = -1;
  MapPoint nearestPoint;
  auto visit = [&](const IndexedBlock& b) {
    const MapPoint p = InBlock(b, x, y);
    for (int32_t i : b.lots) {
      if (i >= inside) break;
      const IndexedLot& L = ix.lots[size_t(i)];
      const double ddx = double(p.x) - (L.x + L.w / 2), ddy = double(p.y) - (L.y + L.h / 2);
      const float d = static_cast<float>(std::sqrt(ddx * ddx + ddy * ddy));
      if (d < best || (d == best && nearest >= 0 && i < nearest)) {
        best = d;
        nearest = i;
        nearestPoint = p;
      }
    }
  };
  if (!bounded) {
    for (const IndexedBlock& b : ix.blocks) visit(b);
  } else {
    size_t first = ix.blocks.size();
    double firstBound = std::numeric_limits<double>::max();
    std::vector<double>& bounds = BoundsScratch();
    bounds.resize(ix.blocks.size());
    for (size_t k = 0; k < ix.blocks.size(); ++k) {
      const IndexedBlock& b = ix.blocks[k];
      bounds[k] = b.lots.empty() || b.lots.front() >= inside
                      ? std::numeric_limits<double>::max()
                      : BoxDistance(x, y, b.cenX0, b.cenY0, b.cenX1, b.cenY1) - margin;
      if (bounds[k] < firstBound) {
        firstBound = bounds[k];
        first = k;
      }
    }
    if (first < ix.blocks.size()) visit(ix.blocks[first]);
    for (size_t k = 0; k < ix.blocks.size(); ++k)
      if (k != first && bounds[k] != std::numeric_limits<double>::max() &&
          bounds[k] <= double(best))
        visit(ix.blocks[k]);
  }
  if (nearest >= 0) {
    hit.HitDistance = best;
    hit.HitLot = ix.lots[size_t(nearest)].lot;
    hit.HitX = RoundedUnits(nearestPoint.x);
    hit.HitY = RoundedUnits(nearestPoint.y);
  }

  // The turn of the last turned block the walk would have tested.
  const int32_t walked = inside < count ? inside : count - 1;
  if (walked >= 0 && ix.turnLeft[size_t(walked)] >= 0) {
    DrawingState& r = Drawing();
    const BlockTurn& t = ix.blocks[size_t(ix.turnLeft[size_t(walked)])].turn;
    r.RotationAngle = t.angle;
    r.RotationCenter = t.center;
  }

  if (inside < count) {
    const int32_t lot = ix.lots[size_t(inside)].lot;
    const core::StrucRcd& L = g.StrucRcds[lot];
    hit.HitX = RoundedUnits(insidePoint.x);
    hit.HitY = RoundedUnits(insidePoint.y);
    LocateGraveInLot(lot, insidePoint.x - L.Xcoord, insidePoint.y - L.Ycoord, hit);
    return lot;
  }
  if (hit.HitLot > 0) {
    const core::StrucRcd& L = g.StrucRcds[hit.HitLot];
    LocateGraveInLot(hit.HitLot, nearestPoint.x - L.Xcoord, nearestPoint.y - L.Ycoord, hit);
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
