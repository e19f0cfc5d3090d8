/*
 * Places the lots around a lot on its area map. Each lot's rotated bounding box is computed once
 * per build, in its cemetery's map units, and each cemetery's lots are bucketed by top-left corner
 * in a coarse grid. For a lot page, SetAreaWindow centres a window of the map on the lot and keeps
 * it inside the cemetery. WriteAreaLots then finds the other lots wholly inside that window
 * through the grid, and WriteAreaLotBox writes each as an absolutely placed picture and label,
 * with the current lot last. The edges, buckets and links live in the build's LotPartsCache, which
 * is filled on first use.
 */
#include "web/logic/area_lots.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/numbers.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "render/rotation.h"
#include "web/logic/lot_parts_cache.h"
#include "web/logic/site_build.h"

namespace web {

namespace {

const core::StrucRcd* RcdAt(int32_t row) {
  const core::StructureModelState& m = core::StructureModel();
  // Row 0 and rows past the end give null, so an owner number of 0 ends a chain.
  return row > 0 && size_t(row) < m.StrucRcds.size() ? &m.StrucRcds[size_t(row)] : nullptr;
}

const std::string& TypeAt(int32_t row) {
  static const std::string none;
  const core::StructureModelState& m = core::StructureModel();
  // Gives an empty string for a row out of range, as IdAt does.
  return row > 0 && size_t(row) < m.StrucTypes.size() ? m.StrucTypes[size_t(row)] : none;
}

const std::string& IdAt(int32_t row) {
  static const std::string none;
  const core::StructureModelState& m = core::StructureModel();
  return row > 0 && size_t(row) < m.StrucIds.size() ? m.StrucIds[size_t(row)] : none;
}

// The owner of a record, when it is a record row.
int32_t OwnerOf(int32_t row) {
  const core::StrucRcd* r = RcdAt(row);
  // An owner number that names no record gives 0, never a row without a record.
  return r && RcdAt(r->OwnNo) ? r->OwnNo : 0;
}

// The cemetery above a lot: the owner chain walked up a bounded number of
// steps (a damaged chain may loop).
int32_t CemeteryOf(int32_t row) {
  // Looks at most 16 owners up; gives 0 when no CEM is met or the chain stops.
  for (int step = 0; step < 16 && row > 0; ++step) {
    row = OwnerOf(row);
    if (TypeAt(row) == "CEM") return row;
  }
  return 0;
}

// The offsets of a lot's block in the cemetery: block plus section, unrounded.
void BlockOffsets(int32_t lotRow, double& x, double& y) {
  // Only two levels are added, the lot's owner and that owner's owner; a missing record adds
  // nothing.
  x = y = 0;
  const int32_t block = OwnerOf(lotRow);
  if (const core::StrucRcd* b = RcdAt(block)) {
    x += b->Xcoord;
    y += b->Ycoord;
    if (const core::StrucRcd* s = RcdAt(OwnerOf(block))) {
      x += s->Xcoord;
      y += s->Ycoord;
    }
  }
}

// Rounds half to even: 2.5 gives 2 and 3.5 gives 4.
double Rounded(double v) { return double(core::RoundHalfEven(v)); }

// Page pixels, cut towards minus infinity and held to 32 bits, appended:
// a page holds thousands.
void AppendPx(std::string& out, double v) {
  // Clamping keeps the value within int32, and the 24 characters hold any such number with its
  // sign.
  const long long p = std::clamp<long long>(core::FloorInt(v), std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max());
  char digits[24];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, p);
  out.append(digits, r.ptr);
}

bool Finite(const AreaLotEdges& e) {
  // A lot with a NaN or infinite edge is left out of the buckets and is never drawn by
  // WriteAreaLot.
  return std::isfinite(e.top) && std::isfinite(e.bottom) && std::isfinite(e.left) && std::isfinite(e.right);
}

void BuildEdges(LotPartsCache& cache) {
  // Set first, so the work is done once per cache even when no lots are found.
  cache.edgesBuilt = true;
  const core::StructureModelState& m = core::StructureModel();
  // Rows are walked in order, so edge indices rise with row number; WriteAreaLots relies on this
  // when it sorts.
  for (int32_t r = core::kFirstRecordRow; size_t(r) < m.StrucTypes.size(); ++r) {
    if (m.StrucTypes[size_t(r)] != "LOT" || !RcdAt(r)) continue;
    AreaLotEdges e;
    e.row = r;
    e.cemetery = CemeteryOf(r);
    e.angle = TurnOf(cache, OwnerOf(r)).angle;
    double bx = 0, by = 0;
    BlockOffsets(r, bx, by);
    // The block offsets are rounded, then the lot's rounded bounds are added, giving whole-number
    // edges in cemetery units.
    bx = Rounded(bx);
    by = Rounded(by);
    const LotBounds lb = RotatedLotBounds(cache, r);
    e.top = by + lb.top;
    e.bottom = by + lb.bottom;
    e.left = bx + lb.left;
    e.right = bx + lb.right;
    cache.edgeOfRow[r] = cache.edges.size();
    cache.edges.push_back(e);
  }
  // One bucket grid per cemetery over the top-left corners of its lots,
  // about two lots to a cell.
  std::unordered_map<int32_t, std::vector<size_t>> members;
  for (size_t i = 0; i < cache.edges.size(); ++i)
    if (Finite(cache.edges[i])) members[cache.edges[i].cemetery].push_back(i);
  for (auto& [cem, list] : members) {
    LotBuckets g;
    // The first member seeds both the grid's origin (the smallest left and top) and its far corner
    // (the largest).
    double x1 = cache.edges[list[0]].left, y1 = cache.edges[list[0]].top;
    g.x0 = x1;
    g.y0 = y1;
    for (size_t i : list) {
      g.x0 = std::min(g.x0, cache.edges[i].left);
      g.y0 = std::min(g.y0, cache.edges[i].top);
      x1 = std::max(x1, cache.edges[i].left);
      y1 = std::max(y1, cache.edges[i].top);
    }
    // For 200 lots, sqrt(200 / 2) = 10 gives a 10 by 10 grid of 100 cells, about two lots to a
    // cell; a side is capped at 512.
    const int32_t side = std::clamp(int32_t(std::ceil(std::sqrt(double(list.size()) / 2))), 1, 512);
    g.cols = g.rows = side;
    // The 1e-6 floor stops lots that share one corner from giving a cell size of zero.
    g.cellWidth = std::max((x1 - g.x0) / side, 1e-6);
    g.cellHeight = std::max((y1 - g.y0) / side, 1e-6);
    g.cells.assign(size_t(side) * size_t(side), {});
    for (size_t i : list) {
      // A corner at the far edge divides to exactly side, and the clamp puts it in the last cell.
      const int32_t cx = std::clamp(int32_t(std::floor((cache.edges[i].left - g.x0) / g.cellWidth)), 0, side - 1);
      const int32_t cy = std::clamp(int32_t(std::floor((cache.edges[i].top - g.y0) / g.cellHeight)), 0, side - 1);
      g.cells[size_t(cy) * size_t(side) + size_t(cx)].push_back(int32_t(i));
    }
    cache.buckets.emplace(cem, std::move(g));
  }
}

const AreaLotEdges* EdgesOf(LotPartsCache& cache, int32_t row) {
  // Gives null for a row that is not a LOT with a record.
  if (!cache.edgesBuilt) BuildEdges(cache);
  auto it = cache.edgeOfRow.find(row);
  return it == cache.edgeOfRow.end() ? nullptr : &cache.edges[it->second];
}

bool Inside(const AreaLotEdges& e, const LotPageLayout& l) {
  // True only when the whole box lies within the window; a lot partly outside is not drawn. NaN
  // edges compare false, which is why the callers also require finite edges.
  return !(e.left < l.windowLeft || e.right > l.windowRight || e.bottom > l.windowBottom || e.top < l.windowTop);
}

// A bucket range of the grid for [a, b] along one axis.
void CellRange(double a, double b, double origin, double cell, int32_t n, int32_t& from, int32_t& to) {
  // With a = -5, b = 25, origin 0, cell 10 and n = 2, f = -1 and t = 2 clamp to cells 0 and 1. A
  // range wholly below the origin or past the last cell gets from 1 and to 0, an empty loop.
  const double f = std::floor((a - origin) / cell), t = std::floor((b - origin) / cell);
  from = int32_t(std::clamp(f, 0.0, double(n - 1)));
  to = int32_t(std::clamp(t, 0.0, double(n - 1)));
  if (!(t >= 0) || !(f <= double(n - 1))) from = 1, to = 0;  // wholly outside, or not a number
}

}  // namespace

LotBounds RotatedLotBounds(LotPartsCache& cache, int32_t lotRow) {
  LotBounds out;
  const core::StrucRcd* lot = RcdAt(lotRow);
  // A row with no record gives default bounds.
  if (!lot) return out;
  const float x = lot->Xcoord, y = lot->Ycoord, w = lot->XSize, h = lot->YSize;
  render::MapPoint corners[4] = {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
  const BlockTurn& turn = TurnOf(cache, OwnerOf(lotRow));
  // Each corner is turned by the block's angle, with the block's centre pushed as the rotation,
  // and the push is popped right after.
  if (turn.angle != 0) {
    render::PushRotation(turn.angle, turn.centerX, turn.centerY);
    for (render::MapPoint& p : corners) p = render::RotatePoint(p.x, p.y, turn.angle);
    render::PopRotation();
  }
  // The outermost corners, whatever the turn.
  double top = corners[0].y, bottom = top, left = corners[0].x, right = left;
  for (const render::MapPoint& p : corners) {
    top = std::min(top, double(p.y));
    bottom = std::max(bottom, double(p.y));
    left = std::min(left, double(p.x));
    right = std::max(right, double(p.x));
  }
  // Each edge is rounded half to even to whole map units.
  out.top = core::RoundHalfEven32(top);
  out.bottom = core::RoundHalfEven32(bottom);
  out.left = core::RoundHalfEven32(left);
  out.right = core::RoundHalfEven32(right);
  return out;
}

bool SetAreaWindow(SiteBuild& b, LotPageLayout& layout, int32_t lotRow) {
  const core::StrucRcd* lot = RcdAt(lotRow);
  // A row that is not a LOT gives false, and the layout keeps its old window.
  if (!lot || TypeAt(lotRow) != "LOT") return false;
  LotPartsCache& cache = LotParts(b);
  double cx = 0, cy = 0;
  BlockOffsets(lotRow, cx, cy);
  cy = Rounded(cy);
  const LotBounds lb = RotatedLotBounds(cache, lotRow);
  const double cTop = cy + lb.top, cBottom = cy + lb.bottom;
  const double cLeft = Rounded(lb.left + cx), cRight = Rounded(lb.right + cx);
  const double ww = layout.windowWidth, wh = layout.windowHeight;
  // The lot's box is widened by half the spare width and height on each side, using the lot's
  // unturned size. With a 400-wide window and a 20-wide lot at 100 to 120, this gives left = -90
  // and right = 310.
  double top = cTop - (wh - lot->YSize) / 2, left = cLeft - (ww - lot->XSize) / 2;
  double bottom = cBottom + (wh - lot->YSize) / 2, right = cRight + (ww - lot->XSize) / 2;
  // The window is then shifted, not shrunk, to stay inside the cemetery, so the example's -90 to
  // 310 becomes 0 to 400. Without a cemetery record, the window stays as computed.
  if (const core::StrucRcd* cem = RcdAt(CemeteryOf(lotRow))) {
    if (top < 0) bottom -= top, top = 0;
    if (left < 0) right -= left, left = 0;
    if (right > cem->XSize) left = cem->XSize - ww, right = cem->XSize;
    if (bottom > cem->YSize) top = cem->YSize - wh, bottom = cem->YSize;
  }
  layout.windowTop = float(top);
  layout.windowLeft = float(left);
  layout.windowBottom = float(bottom);
  layout.windowRight = float(right);
  return true;
}

void WriteAreaLots(SiteBuild& b, WebPage& page, LotPageLayout& layout, int32_t lotRow) {
  if (!SetAreaWindow(b, layout, lotRow)) return;
  LotPartsCache& cache = LotParts(b);
  const AreaLotEdges* current = EdgesOf(cache, lotRow);
  // A lot without edges writes nothing, though its window has already been set.
  if (!current) return;
  std::vector<int32_t> found;
  auto g = cache.buckets.find(current->cemetery);
  if (g != cache.buckets.end()) {
    const LotBuckets& grid = g->second;
    int32_t c0, c1, r0, r1;
    CellRange(layout.windowLeft, layout.windowRight, grid.x0, grid.cellWidth, grid.cols, c0, c1);
    CellRange(layout.windowTop, layout.windowBottom, grid.y0, grid.cellHeight, grid.rows, r0, r1);
    // Only the cells the window overlaps are searched, and each lot found must still lie wholly
    // inside. The current lot is skipped here and written last.
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c)
        for (int32_t i : grid.cells[size_t(r) * size_t(grid.cols) + size_t(c)])
          if (cache.edges[size_t(i)].row != lotRow && Inside(cache.edges[size_t(i)], layout)) found.push_back(i);
  }
  // Edges are kept in row order: the others in row order, the current lot on top.
  std::sort(found.begin(), found.end());
  for (int32_t i : found) WriteAreaLotBox(b, page, layout, cache.edges[size_t(i)].row, lotRow);
  WriteAreaLot(b, page, layout, lotRow, lotRow);
}

void WriteAreaLot(SiteBuild& b, WebPage& page, const LotPageLayout& layout, int32_t row, int32_t currentRow) {
  // Writes the lot only when its edges are finite and wholly inside the window.
  const AreaLotEdges* e = EdgesOf(LotParts(b), row);
  if (!e || !Finite(*e) || !Inside(*e, layout)) return;
  WriteAreaLotBox(b, page, layout, row, currentRow);
}

void WriteAreaLotBox(SiteBuild& b, WebPage& page, const LotPageLayout& layout, int32_t row, int32_t currentRow) {
  LotPartsCache& cache = LotParts(b);
  if (!cache.edgesBuilt) BuildEdges(cache);
  const auto at = cache.edgeOfRow.find(row);
  if (at == cache.edgeOfRow.end()) return;
  AreaLotEdges& e = cache.edges[at->second];
  const double scale = layout.areaScale;
  // Map units become page pixels: offset from the window's corner, scaled, then moved by the map's
  // place on the page, with floor cutting towards minus infinity. With left 130, windowLeft 100,
  // scale 2 and areaMapLeft 50, the result is 110.
  const long long left = core::FloorInt((e.left - layout.windowLeft) * scale + layout.areaMapLeft);
  const long long top = core::FloorInt((e.top - layout.windowTop) * scale + layout.areaMapTop);
  const long long width = core::FloorInt((e.right - e.left) * scale);
  const long long height = core::FloorInt((e.bottom - e.top) * scale);
  const bool current = row == currentRow;
  if (!e.linkMade) {
    // Every page around the lot draws it: its link is made once a build.
    const std::string& id = IdAt(row);
    std::string target;
    // A lot outside the build's range links to the warning page. A lot in range links to its own
    // page, or to nothing when no page name comes back, and then its label is plain text.
    if (IsLotInRange(b.settings, id)) {
      const std::string name = LotPageName(id);
      if (!name.empty()) target = UrlSegment(name);
    } else {
      target = "../warn.htm";
    }
    e.href = HtmlText(target);
    e.label = target.empty() ? HtmlText(id) : HtmlLink(target, id);
    e.linkMade = true;
  }
  // Only lots turned by 0 or ±90 degrees get a box picture; other turns get only a label, centred
  // on the bounding box.
  const bool square = e.angle == 0 || e.angle == 90 || e.angle == -90;
  std::string line;
  line.reserve(256);
  if (square) {
    line = "<img id=arealots style=\"position:absolute;top:";
    AppendPx(line, double(top));
    line += ";left:";
    AppendPx(line, double(left));
    // The current lot's box has a thicker border and a different picture.
    line += current ? ";\" border=\"3\" src=\"../misc/htmlxpic.png\" height=\""
                    : ";\" border=\"1\" src=\"../misc/htmlblankpic.png\" height=\"";
    AppendPx(line, double(height));
    line += "\" width=\"";
    AppendPx(line, double(width));
    line += "\"></img>";
    // An empty href leaves the picture without a link.
    if (e.href.empty()) {
      page.Line(line);
    } else {
      page.Line("<a href=\"" + e.href + "\">");
      page.Line(line);
      page.Line("</a>");
    }
  }
  // Labels sit 3 pixels inside the box's corner. On a turned lot they move to the box's centre,
  // and the current lot's label is bold instead of doubly small.
  double labelLeft = double(left + 3), labelTop = double(top + 3);
  const char *open = "<small><small>", *close = "</small></small>";
  if (!square) {
    labelLeft = std::floor(labelLeft + double(width) / 2);
    labelTop = std::floor(labelTop + double(height) / 2);
    if (current) open = "<small><b>", close = "</b></small>";
  }
  line = " <div id=arealotnbr  bgcolor=\"#FFFFFF\" style=\"position:absolute;top:";
  AppendPx(line, labelTop);
  line += ";left:";
  AppendPx(line, labelLeft);
  line += ";\">";
  line += open;
  line += e.label;
  line += close;
  line += "</div>";
  page.Line(line);
}

}  // namespace web
