/*
 * Lays out the lot window or its printed sheet from the area size, margins, grid measures and the
 * three split percentages. ComputeLotLayout first sets the lot caption, the left column's width
 * and each grid's minimum and full heights. Then LayoutScreenGrids or LayoutSheetGrids fills in
 * OwnerHeight and BurialHeight. PlaceRegions derives the comment frame, lot map, location maps and
 * bars from those heights, so the steps must run in this order. MeasureLotGrid supplies the grid
 * measures for the input, and DropLotSplitter turns a dragged bar into the percentages for the
 * next layout.
 */
#include "lots/logic/lot_layout.h"

#include <algorithm>

#include "core/numbers.h"

namespace lots {
namespace {

double Nearest(double v) { return static_cast<double>(core::RoundHalfEven32(v)); }
// Keeps every size at zero or above when the area is too small for its regions.
double NotNegative(double v) { return std::max(v, 0.0); }

// The picture keeps the lot's proportion r = x/y, and its width is limited by the frame width and
// by the frame height less the compass strip. Example: frame 3000 x 2200, compass 200, lot 20 x 10
// gives r = 2 and min(3000, 2000*2) = 3000, so h = 1500, top = (2200-1500+200)/2 = 450 and the
// compass top = 250.
void PlaceLotMap(const LotLayoutInput& in, LotLayout& l) {
  l.fraLotPic = {l.LotMapLeft, l.LotMapTop, l.LotMapWidth, l.LotMapHeight};
  l.picLot = {};
  l.lblDir = {};
  // Both sizes must be positive, which also keeps the divisions by r and by lotYSize off zero.
  l.lotPictureShown = in.lotXSize > 0 && in.lotYSize > 0;
  if (!l.lotPictureShown) return;
  const double r = in.lotXSize / in.lotYSize;
  const double d = in.compassHeight;
  // A frame shorter than the compass strip makes the product negative, so the picture gets width 0
  // and height 0.
  const double w = NotNegative(std::min(l.LotMapWidth, (l.LotMapHeight - d) * r));
  const double h = w / r;
  // Centred across, and centred down in the space below the compass strip: (H-h+d)/2 = d +
  // (H-d-h)/2.
  l.picLot = {(l.LotMapWidth - w) / 2, (l.LotMapHeight - h + d) / 2, w, h};
  // The compass is centred over the picture and ends at the picture's top.
  l.lblDir = {l.picLot.left + (w - in.compassWidth) / 2, l.picLot.top - d, in.compassWidth, d};
}

void PlaceLocationMaps(const LotLayoutInput& in, LotLayout& l) {
  const double m = in.margin;
  // Example: MapWidth 3000, m 120 gives w = 0.33*2880 = 950.4, and MapsHeight 1000 gives h = 440
  // per stacked map.
  const double w = NotNegative(0.33 * (l.MapWidth - m));
  const double h = NotNegative((l.MapsHeight - m) / 2);
  l.fraCemetery = {l.MapLeft, l.MapTop, w, h};
  l.fraSection = {l.MapLeft, l.fraCemetery.bottom() + m, w, h};
  // One section: the section map takes the cemetery map's place.
  if (in.sectionCount < 2) l.fraSection = l.fraCemetery;
  // The section frame's right edge equals the cemetery frame's right edge in both cases, so the
  // block frame always starts one margin right of that column and takes the full map height.
  l.fraBlock = {l.fraSection.right() + m, l.MapTop, NotNegative(l.MapWidth - w), l.MapsHeight};
}

void PlaceSeparators(const LotLayoutInput& in, LotLayout& l) {
  const double m = in.margin, L = in.lineWidth, W = in.areaWidth, H = in.areaHeight;
  // The bar is centred in the margin below the owner region. With m 120 and L 60 it starts 30
  // below the region, which leaves 30 on each side.
  l.picR1R2Sep = {0, l.OwnerTop + l.OwnerHeight + (m - L) / 2, W, L};
  // The left column ends at m+GW and the lot map starts at 2m+GW, so GW+1.5m is the middle of the
  // gap between them.
  l.picR2R3Sep = {0, l.BurialTop + l.BurialHeight + (m - L) / 2, l.GridWidth + 1.5 * m, L};
  // A vertical bar from the top of the owner/burial bar down to the area's bottom. It needs
  // BurialTop, which PlaceRegions sets before this call.
  l.picR3R5Sep = {l.picR2R3Sep.width, l.picR1R2Sep.top, L, NotNegative(H - l.picR1R2Sep.top)};
}

void LayoutScreenGrids(const LotLayoutInput& in, LotLayout& l);
void LayoutSheetGrids(const LotLayoutInput& in, LotLayout& l);
void PlaceRegions(const LotLayoutInput& in, LotLayout& l);

}  // namespace

LotLayout ComputeLotLayout(const LotLayoutInput& in) {
  LotLayout l;
  const double m = in.margin, W = in.areaWidth, H = in.areaHeight, c = in.captionHeight;
  const double sb = in.scrollBar;
  l.AreaWidth = W;
  l.AreaHeight = H;

  l.OwnerTop = m;
  const double t = in.lotLabelWidth;
  // The lot caption sits at the top right, its right edge three margins in from the area's right
  // edge.
  l.lblLot = {W - 3 * m - t, m, t, c};
  l.lblLotOwnerInfo = {m, m, NotNegative(W - 2 * m - t), c};

  const LotSheetInput& sheet = in.sheet;
  if (sheet.printing) {
    // The burial caption and the comment box end where the printed burial
    // table ends; the maps keep their share.
    l.GridWidth = NotNegative(std::min(sheet.columnsWidth, SheetGridLimit(W, m)));
  } else {
    const int gridPct = in.percents[2];
    // The screen width is GridWidthPct of the area less one margin, capped at the area less three
    // margins. Example: W 9000, m 120, 60 % gives 5280. A percentage of 0 gives SheetGridLimit
    // instead: min(6300, 8640) = 6300.
    l.GridWidth = gridPct != 0 ? NotNegative(std::min(Nearest(gridPct / 100.0 * W - m), W - 3 * m))
                               : SheetGridLimit(W, m);
  }
  const double GW = l.GridWidth;
  // The lot map column starts one margin after the left column, which itself starts at m.
  l.LotMapLeft = m + GW + m;
  l.LotMapWidth = NotNegative(W - GW - 3 * m);

  const LotGridMeasures& o = in.owner;
  const LotGridMeasures& b = in.burial;
  // The caption, the header rows and row 7 stay visible, plus a scroll bar when the columns with
  // one bar are wider than the grid or the key column is scrolled left of the view.
  l.OwnerMinHeight =
      c + o.row7Top + o.row7Height + (o.columnsRight + sb > W - 2 * m || o.keyColLeft < 0 ? sb : 0);
  l.BurialMinHeight =
      c + b.row7Top + b.row7Height + (b.columnsRight + sb > GW || b.keyColLeft < 0 ? sb : 0);
  // Caption plus three of the owner grid's row-7 heights.
  l.CommentMinHeight = c + 3 * o.row7Height;
  // Every row plus a scroll bar: the height at which the region needs no shrinking.
  l.OwnerFullHeight = c + o.lastRowBottom + sb;
  l.BurialFullHeight = c + b.lastRowBottom + sb;

  if (sheet.printing) {
    LayoutSheetGrids(in, l);
  } else {
    LayoutScreenGrids(in, l);
  }
  PlaceRegions(in, l);
  return l;
}

namespace {

// The owner region shows every row when both grids fit, else shrinks by
// whole rows towards its share; never more than half the window, and the
// burial region keeps its minimum.
void LayoutScreenGrids(const LotLayoutInput& in, LotLayout& l) {
  const double m = in.margin, H = in.areaHeight;
  const LotGridMeasures& b = in.burial;
  // G is the height shared by the owner region, the gap and the burial region. Example: H 8000,
  // CommentPct 20, m 120 gives 0.8*8000-120 = 6280, raised to both minimums plus a margin if those
  // need more.
  const double G = std::max(Nearest((100 - in.percents[0]) / 100.0 * H - m),
                            l.BurialMinHeight + l.OwnerMinHeight + m);
  double owner = l.OwnerFullHeight;
  const double s = b.lastRowHeight;
  // A row height of 0 would never shrink anything: the region stays whole.
  for (int step = 0; s > 0 && step < 100000; ++step) {
    // Stops once OwnerGridPct of G-m reaches the owner height less one step, or both full regions
    // fit. Example: G 6280, 60 %, owner 5000, step 240: 5000→4760→4520→4280→4040→3800, then 3560
    // <= 3696 ends the loop at 3800.
    if (in.percents[1] / 100.0 * (G - m) >= owner - s || owner + l.BurialFullHeight + m <= G) break;
    owner -= s;
  }
  owner = std::min(owner, H / 2);
  double burial = G - m - owner;
  // The burial region keeps its minimum by taking the shortfall from the owner region, which is
  // clamped at zero below.
  if (burial < l.BurialMinHeight) {
    owner -= l.BurialMinHeight - burial;
    burial = l.BurialMinHeight;
  }
  l.OwnerHeight = NotNegative(owner);
  l.BurialHeight = NotNegative(burial);
}

void LayoutSheetGrids(const LotLayoutInput& in, LotLayout& l) {
  const double m = in.margin, c = in.captionHeight;
  const LotGridMeasures& o = in.owner;
  const LotGridMeasures& b = in.burial;
  const LotSheetInput& sheet = in.sheet;
  // The page height less four margins: top, the two gaps and the bottom.
  const double A = in.areaHeight - 4 * m;
  const double r = o.row7Height;
  if (sheet.blank) {
    // Both grids are padded to kBlankFormRows rows. A grid already holding that many gets none.
    l.OwnerRowsAdded = std::max(kBlankFormRows - o.rows, 0);
    l.BurialRowsAdded = std::max(kBlankFormRows - b.rows, 0);
    l.CommentNeedHeight = std::min(c + (sheet.commentLines + 1.0) * r, A / 2);
    l.CommentsReserved = true;
    // Example: c 200, row 240, 10 owner lines and 7 comment lines give 3080 and 2120, and the
    // burial region takes the rest of A.
    const double owner = std::min(c + (sheet.ownerLines + 2.0) * r, A / 2);
    l.OwnerHeight = NotNegative(owner);
    l.BurialHeight = NotNegative(A - owner - l.CommentNeedHeight);
    return;
  }
  // Zero when no measuring function is set.
  l.CommentNeedHeight = c + (sheet.measureComments ? sheet.measureComments(l.GridWidth) : 0);
  // The owner rows may not push the burial caption with 2 rows and the
  // comment minimum off the page; the burial region ends on the page.
  const double ownerCap = NotNegative(A - (c + b.row7Top + 2 * b.row7Height) - l.CommentMinHeight);
  auto ownerHeight = [&](int32_t added) {
    return std::min(c + o.lastRowBottom + added * r, ownerCap);
  };
  auto burialHeight = [&](double owner, int32_t added) {
    // All burial rows plus the added ones, ended where the comment minimum still fits below.
    return NotNegative(std::min(c + b.lastRowBottom + added * r, A - owner - l.CommentMinHeight));
  };
  double owner = ownerHeight(0), burial = burialHeight(owner, 0);
  double needed = owner + burial + l.CommentNeedHeight;
  // When the comment height does not fit, only the comment minimum is held free, and the loop
  // below gives comments nothing.
  l.CommentsReserved = needed <= A;
  if (!l.CommentsReserved) needed = owner + burial + l.CommentMinHeight;
  // Each pass over the free space: one owner line (up to 12 below the
  // headers), two burial lines, one comment line when the comments fit.
  // A row without height would add lines for ever.
  double spare = A - needed;
  int32_t ownerRows = o.rows;
  // The condition means each pass spends at least one row, through the owner line or the first
  // burial line, so the loop ends. Example: spare 1000, r 240: owner 760, burial 520 and 280,
  // comments 40, then it stops.
  while (r > 0 && spare - r > 0) {
    // ownerRows counts header rows and the empty row, so the owner grid stops at
    // kFirstRecordRow+12 rows.
    if (ownerRows < core::kFirstRecordRow + 12) {
      ++ownerRows;
      ++l.OwnerRowsAdded;
      spare -= r;
    }
    for (int k = 0; k < 2; ++k)
      if (spare - r > 0) {
        ++l.BurialRowsAdded;
        spare -= r;
      }
    if (l.CommentsReserved) spare -= r;
  }
  // The final heights pass through the same caps, so added rows never push a region past the page.
  owner = ownerHeight(l.OwnerRowsAdded);
  l.OwnerHeight = NotNegative(owner);
  l.BurialHeight = burialHeight(owner, l.BurialRowsAdded);
}

void PlaceRegions(const LotLayoutInput& in, LotLayout& l) {
  const double m = in.margin, W = in.areaWidth, H = in.areaHeight, c = in.captionHeight;
  const double GW = l.GridWidth;
  l.msfLotOwner = {m, m + c, NotNegative(W - 2 * m), NotNegative(l.OwnerHeight - c)};
  // The burial region starts one margin below the owner region.
  l.BurialTop = m + l.OwnerHeight + m;
  l.lblBurialPlots = {m, l.BurialTop, GW, c};
  l.msfGraves = {m, l.BurialTop + c, GW, NotNegative(l.BurialHeight - c)};

  l.CommentTop = l.BurialTop + l.BurialHeight + m;
  l.CommentHeight = NotNegative(H - l.CommentTop - m);
  l.fraComFrame = {m, l.CommentTop, GW, l.CommentHeight};
  l.lblComments = {0, 0, GW, c};
  // Both labels are placed relative to the comment frame.
  l.txtComments = {0, c, GW, NotNegative(l.CommentHeight - c - 240)};

  // X is the height below the owner region less three margins, split 30/70. Example: H 8000, owner
  // 120 + 3800, m 120 gives X = 3720, so maps 1116 and lot map 2604.
  const double X = H - l.OwnerTop - l.OwnerHeight - 3 * m;
  l.MapsHeight = NotNegative(Nearest(0.3 * X));
  l.LotMapHeight = NotNegative(Nearest(0.7 * X));
  // On paper the location maps sit lower: the lot map takes at most half the page.
  if (in.sheet.printing) l.LotMapHeight = std::min(l.LotMapHeight, H / 2);
  // The lot map sits on the bottom margin; the location maps stand one margin above it and are
  // inset one margin on each side.
  l.LotMapTop = H - l.LotMapHeight - m;
  PlaceLotMap(in, l);

  l.MapTop = l.LotMapTop - l.MapsHeight - m;
  l.MapWidth = NotNegative(l.LotMapWidth - 2 * m);
  l.MapLeft = l.LotMapLeft + m;
  PlaceLocationMaps(in, l);
  PlaceSeparators(in, l);
}

}  // namespace

namespace {

// The sum of the heights of rows [0, end).
double RowsHeight(const core::TableGrid& g, int32_t end) {
  double h = 0;
  // end is clamped to the row count, so any end past the last row gives the whole grid's height.
  for (int32_t r = 0; r < std::min(end, g.Rows()); ++r) h += g.RowHeight(r);
  return h;
}

// The left edge of a column as the grid shows it, scrolled columns left of the view.
double ColumnLeft(const core::TableGrid& g, int32_t col) {
  double left = 0;
  for (int32_t c = 0; c < std::min(col, g.Cols()); ++c) left += g.ColWidth(c);
  // Columns from FixedCols up to LeftCol are scrolled out of view. Example: widths 100, FixedCols
  // 1, LeftCol 3: column 2 gives 200-200 = 0 and column 1 gives -100, and a negative value makes
  // the minimum height count a scroll bar.
  for (int32_t c = std::max(g.FixedCols, 0); c < std::min(g.LeftCol, g.Cols()); ++c)
    left -= g.ColWidth(c);
  return left;
}

}  // namespace

LotGridMeasures MeasureLotGrid(const core::TableGrid& g, int32_t keyCol) {
  LotGridMeasures m;
  m.row7Top = RowsHeight(g, core::kFirstRecordRow);
  // 0 when the grid has no row kFirstRecordRow.
  m.row7Height = g.Rows() > core::kFirstRecordRow ? g.RowHeight(core::kFirstRecordRow) : 0;
  m.lastRowBottom = RowsHeight(g, g.Rows());
  m.lastRowHeight = g.Rows() > 0 ? g.RowHeight(g.Rows() - 1) : 0;
  m.columnsRight = ColumnLeft(g, g.Cols());
  // keyCol 0 gives 0, which never triggers the scroll-bar case.
  m.keyColLeft = keyCol > 0 ? ColumnLeft(g, keyCol) : 0;
  m.rows = g.Rows();
  return m;
}

double SheetGridLimit(double areaWidth, double margin) {
  // Example: W 9000, m 120 gives min(6300, 8640) = 6300.
  return NotNegative(std::min(Nearest(0.7 * areaWidth), areaWidth - 3 * margin));
}

bool DropLotSplitter(const LotLayout& l, const LotLayoutInput& in, LotBar bar, double x, double y,
                     std::array<int, 3>& percents) {
  const double m = in.margin, W = l.AreaWidth, H = l.AreaHeight;
  switch (bar) {
    case LotBar::R2R3: {
      const double hi = H - l.CommentMinHeight - 2 * m,
                   lo = l.BurialMinHeight + l.OwnerMinHeight + 2 * m;
      if (H <= 0 || hi < lo) return false;
      // y is held between both grid minimums and the comment minimum. Example: H 8000, y 6400
      // gives CommentPct (1-0.8)*100 = 20.
      y = std::max(std::min(y, hi), lo);
      percents[0] = core::RoundHalfEven32((1 - y / H) * 100);
      return true;
    }
    case LotBar::R3R5: {
      const double hi = 0.8 * W - 2 * m, lo = 0.2 * W + m;
      if (W <= 0 || hi < lo) return false;
      x = std::max(std::min(x, hi), lo);
      // The same percentage feeds ComputeLotLayout. Example: W 9000, x 5400 gives 60, and
      // GridWidth = 5400-120 = 5280.
      percents[2] = core::RoundHalfEven32(x / W * 100);
      return true;
    }
    case LotBar::R1R2: {
      const double hi = l.CommentTop - l.BurialMinHeight - 2 * m,
                   lo = l.OwnerMinHeight + l.OwnerTop;
      const double span = l.CommentTop - m - l.OwnerTop;
      if (span <= 0 || hi < lo) return false;
      y = std::max(std::min(y, hi), lo);
      // The percentage is the share of the span from OwnerTop down to one margin above the comment
      // frame.
      percents[1] = core::RoundHalfEven32((y - l.OwnerTop) / span * 100);
      return true;
    }
  }
  // Reached only for a bar value outside the three named ones.
  return false;
}

}  // namespace lots
