#include "render/hittest.h"

#include <algorithm>
#include <array>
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

// A grid over the blocks' boxes, so that a click looks at the blocks near it
// only, however many the pane holds. Each cell lists, in block order, the
// blocks whose lot rectangles widened by the largest margin of a point of
// the grid reach into it (inside), and those whose centres' box does
// (centres). A coordinate's cell is worked out by one formula for the boxes
// and for the clicks, which keeps the order of the numbers: a point within a
// box lies in one of the cells the box was listed in.
struct BlockGrid {
  bool made = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the extent: every box, widened
  double cell = 1;
  int32_t cols = 0, rows = 0;
  double reach = 0;  // the margin of a point of the extent, at most
  std::vector<int32_t> insideStart, inside, centreStart, centres;

  int32_t Col(double x) const { return int32_t(std::clamp(std::floor((x - x0) / cell), 0.0, double(cols - 1))); }
  int32_t Row(double y) const { return int32_t(std::clamp(std::floor((y - y0) / cell), 0.0, double(rows - 1))); }
  bool Holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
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
  BlockGrid grid;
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

// The blocks listed in the cells a box reaches, as start offsets and items.
void ListInCells(const BlockGrid& g, const std::vector<std::array<double, 4>>& boxes, std::vector<int32_t>& start,
                 std::vector<int32_t>& items) {
  const size_t cells = size_t(g.cols) * size_t(g.rows);
  std::vector<int32_t> count(cells + 1, 0);
  auto each = [&](auto&& f) {
    for (size_t k = 0; k < boxes.size(); ++k) {
      const auto& b = boxes[k];
      if (!(b[0] <= b[2] && b[1] <= b[3])) continue;  // a block without lots
      for (int32_t r = g.Row(b[1]); r <= g.Row(b[3]); ++r)
        for (int32_t c = g.Col(b[0]); c <= g.Col(b[2]); ++c) f(size_t(r) * size_t(g.cols) + size_t(c), int32_t(k));
    }
  };
  each([&](size_t cell, int32_t) { ++count[cell + 1]; });
  for (size_t i = 0; i < cells; ++i) count[i + 1] += count[i];
  start = count;
  items.assign(size_t(count[cells]), 0);
  each([&](size_t cell, int32_t k) { items[size_t(count[cell]++)] = k; });
}

void MakeBlockGrid(PaneIndex& ix) {
  BlockGrid& g = ix.grid;
  // A few blocks are quicker looked at one by one.
  constexpr size_t kFewBlocks = 16;
  if (!ix.bounded || ix.blocks.size() < kFewBlocks) return;
  double x0 = std::numeric_limits<double>::max(), y0 = x0;
  double x1 = std::numeric_limits<double>::lowest(), y1 = x1;
  for (const IndexedBlock& b : ix.blocks) {
    if (b.lots.empty()) continue;
    Widen(x0, y0, x1, y1, b.boxX0, b.boxY0);
    Widen(x0, y0, x1, y1, b.boxX1, b.boxY1);
    Widen(x0, y0, x1, y1, b.cenX0, b.cenY0);
    Widen(x0, y0, x1, y1, b.cenX1, b.cenY1);
  }
  if (!(x0 <= x1 && y0 <= y1)) return;
  // A click's margin grows with its distance from the origin: the largest
  // one of a point of the extent, widened by that margin itself, and a unit
  // to spare.
  const double far = std::max(std::fabs(x0), std::fabs(x1)) + std::max(std::fabs(y0), std::fabs(y1));
  g.reach = ix.margin + 1e-5 * (far + 4 * (ix.margin + 1e-5 * far + 2)) + 1;
  g.x0 = x0 - g.reach;
  g.y0 = y0 - g.reach;
  g.x1 = x1 + g.reach;
  g.y1 = y1 + g.reach;
  // About one cell to a block.
  const double w = g.x1 - g.x0, h = g.y1 - g.y0, n = double(ix.blocks.size());
  g.cell = std::max({std::sqrt(w * h / n), std::max(w, h) / (4 * n), 1e-3});
  g.cols = int32_t(std::clamp(std::ceil(w / g.cell), 1.0, 4 * n));
  g.rows = int32_t(std::clamp(std::ceil(h / g.cell), 1.0, 4 * n));
  std::vector<std::array<double, 4>> boxes, centres;
  for (const IndexedBlock& b : ix.blocks) {
    if (b.lots.empty()) {
      boxes.push_back({1, 1, 0, 0});
      centres.push_back({1, 1, 0, 0});
      continue;
    }
    boxes.push_back({b.boxX0 - g.reach, b.boxY0 - g.reach, b.boxX1 + g.reach, b.boxY1 + g.reach});
    centres.push_back({b.cenX0, b.cenY0, b.cenX1, b.cenY1});
  }
  ListInCells(g, boxes, g.insideStart, g.inside);
  ListInCells(g, centres, g.centreStart, g.centres);
  g.made = true;
}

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
  MakeBlockGrid(ix);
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

// The blocks a click on the grid has looked at: those marked with its stamp.
struct SeenBlocks {
  std::vector<uint32_t> stamp;
  uint32_t now = 0;
  void Next(size_t blocks) {
    if (stamp.size() != blocks || ++now == 0) {
      stamp.assign(blocks, 0);
      now = 1;
    }
  }
  bool See(size_t k) {
    if (stamp[k] == now) return false;
    stamp[k] = now;
    return true;
  }
};
SeenBlocks& SeenScratch() {
  static SeenBlocks seen;
  return seen;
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
  auto tryInside = [&](const IndexedBlock& b) {
    if (b.lots.empty() || b.lots.front() >= inside) return;
    if (bounded && (x < b.boxX0 - margin || x > b.boxX1 + margin || y < b.boxY0 - margin ||
                    y > b.boxY1 + margin))
      return;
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
  };
  const BlockGrid& grid = ix.grid;
  const bool gridded = bounded && grid.made;
  if (!gridded) {
    for (const IndexedBlock& b : ix.blocks) tryInside(b);
  } else if (grid.Holds(x, y)) {
    // Beyond the extent no widened box reaches the point.
    const size_t cell = size_t(grid.Row(y)) * size_t(grid.cols) + size_t(grid.Col(x));
    for (int32_t k = grid.insideStart[cell]; k < grid.insideStart[cell + 1]; ++k)
      tryInside(ix.blocks[size_t(grid.inside[size_t(k)])]);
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
  } else if (gridded) {
    // Only the blocks whose first lot comes before the one holding the point
    // count: blocks are in the order of their first lots, so they come first.
    const size_t eligible = size_t(
        std::partition_point(ix.blocks.begin(), ix.blocks.end(),
                             [&](const IndexedBlock& b) { return !b.lots.empty() && b.lots.front() < inside; }) -
        ix.blocks.begin());
    constexpr size_t kFewEligible = 32;
    auto tryNearest = [&](const IndexedBlock& b) {
      if (b.lots.empty() || b.lots.front() >= inside) return;
      if (BoxDistance(x, y, b.cenX0, b.cenY0, b.cenX1, b.cenY1) - margin <= double(best)) visit(b);
    };
    // A few are looked at one by one, wherever they lie.
    if (eligible <= kFewEligible) {
      for (size_t k = 0; k < eligible; ++k) tryNearest(ix.blocks[k]);
    } else {
      // Ring after ring of cells round the point's, each block once, until
      // every block left lies farther off than the nearest centre found, or
      // none is left.
      SeenBlocks& seen = SeenScratch();
      seen.Next(ix.blocks.size());
      size_t met = 0;
      const int32_t col = grid.Col(x), row = grid.Row(y);
      const double px = x, py = y;
      constexpr double kSpare = 1;  // for the rounding of the cells' edges
      for (int32_t ring = 0;; ++ring) {
        const int32_t c0 = col - ring, c1 = col + ring, r0 = row - ring, r1 = row + ring;
        auto lookAt = [&](int32_t r, int32_t c) {
          const size_t cell = size_t(r) * size_t(grid.cols) + size_t(c);
          for (int32_t k = grid.centreStart[cell]; k < grid.centreStart[cell + 1]; ++k) {
            const size_t bk = size_t(grid.centres[size_t(k)]);
            if (bk >= eligible || !seen.See(bk)) continue;
            ++met;
            tryNearest(ix.blocks[bk]);
          }
        };
        for (int32_t r = std::max(r0, 0); r <= std::min(r1, grid.rows - 1); ++r) {
          if (r == r0 || r == r1) {
            for (int32_t c = std::max(c0, 0); c <= std::min(c1, grid.cols - 1); ++c) lookAt(r, c);
          } else {
            if (c0 >= 0) lookAt(r, c0);
            if (c1 < grid.cols) lookAt(r, c1);
          }
        }
        // The blocks not met yet lie beyond the sides of the square of rings
        // that are inside the grid.
        double beyond = std::numeric_limits<double>::max();
        if (c0 > 0) beyond = std::min(beyond, px - (grid.x0 + c0 * grid.cell));
        if (c1 < grid.cols - 1) beyond = std::min(beyond, grid.x0 + (c1 + 1) * grid.cell - px);
        if (r0 > 0) beyond = std::min(beyond, py - (grid.y0 + r0 * grid.cell));
        if (r1 < grid.rows - 1) beyond = std::min(beyond, grid.y0 + (r1 + 1) * grid.cell - py);
        if (beyond == std::numeric_limits<double>::max()) break;  // every cell looked at
        if (met == eligible || beyond - kSpare - margin > double(best)) break;
      }
    }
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
