/*
 * Works out the marker window's geometry from plain numbers. ComputeMarkerLayout derives the
 * thumbnail side, the lot view's box, its size in inches and the drag box, then sizes the three
 * thumbnails through ThumbnailBox. ComputePreviewSize and ComputePeekGeometry fit a picture into a
 * square or the work area, keeping its proportions. Rounding goes through round-half-even, and
 * sizes used as divisors are held at 1 or more.
 */
#include "pictures/logic/marker_layout.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "platform/text.h"

namespace pictures {
namespace {
int32_t Round(double v) { return core::RoundHalfEven32(v); }
// Keeps a size at least 1 after rounding: 0.4 rounds to 0 and becomes 1.
int32_t AtLeast1(double v) { return std::max<int32_t>(1, Round(v)); }
}  // namespace

int32_t MarkerViewHeight(int32_t cellWidth) { return cellWidth < 40 ? 200 : 600; }

ThumbBox ThumbnailBox(int32_t side, double recordWidth, double recordHeight) {
  ThumbBox b;
  // A width or height of zero, below zero or NaN, or a side of 0, leaves the box hidden at 0 by 0.
  if (!(recordWidth > 0) || !(recordHeight > 0) || side <= 0) return b;
  // Width first: a record 200 by 100 in side 50 gives 50 by 25; one 100 by 200 gives 25 by 50.
  const double w = std::min<double>(side, recordWidth * side / recordHeight);
  b.Shown = true;
  b.Width = AtLeast1(w);
  b.Height = AtLeast1(w * recordHeight / recordWidth);
  return b;
}

MarkerLayout ComputeMarkerLayout(const MarkerLayoutInput& in) {
  MarkerLayout l;
  const int32_t gap = l.Gap;
  // Negative window sizes count as 0.
  const int32_t height = std::max<int32_t>(0, in.WindowHeight), width = std::max<int32_t>(0, in.WindowWidth);
  const int32_t palette = std::max<int32_t>(0, in.PaletteWidth);
  l.t = Round(0.3 * height);
  l.ThumbSide = AtLeast1(l.t / 2.0);
  // Dev mode adds twice the palette width to the lot view's left edge.
  l.lblLotLeft = gap + palette + (in.DevMode ? 2 * palette : 0);
  l.picLotLeft = l.lblLotLeft;
  l.picLotTop = std::max<int32_t>(0, in.LabelHeight);
  // The height less the captions and a fixed 800, never below 1.
  l.picLotHeight = std::max<int32_t>(1, height - l.picLotTop - 800);
  l.picLotWidth = std::max<int32_t>(1, width - l.t - 2 * gap - l.picLotLeft);
  l.H = MarkerViewHeight(in.CellWidth);
  // W keeps the view's proportions: a 6000 by 3000 twip view with H 600 gives W 1200.
  l.W = AtLeast1(double(l.H) * l.picLotWidth / l.picLotHeight);
  // A 12 inch marker on screen, enlarged 1.2 times: 6000 twips over W 1200 gives 6000*12/1200*1.2
  // = 72.
  l.DragWidth = AtLeast1(double(l.picLotWidth) * 12 / l.W * 1.2);
  l.DragHeight = AtLeast1(double(l.picLotHeight) * 24 / l.H * 1.2);
  l.ThumbLeft = l.picLotLeft + l.picLotWidth + gap;
  l.lblCemTop = 0;
  l.lblSecTop = Round(0.3 * l.picLotHeight);
  l.lblBlkTop = Round(0.6 * l.picLotHeight);
  l.Cem = ThumbnailBox(l.ThumbSide, in.CemWidth, in.CemHeight);
  l.Sec = ThumbnailBox(l.ThumbSide, in.SecWidth, in.SecHeight);
  l.Blk = ThumbnailBox(l.ThumbSide, in.BlkWidth, in.BlkHeight);
  return l;
}

PreviewSize ComputePreviewSize(int32_t m, int32_t w0, int32_t h0) {
  PreviewSize p;
  if (m <= 0 || w0 <= 0 || h0 <= 0) return p;
  p.Shown = true;
  p.Width = m;
  p.Height = AtLeast1(double(m) * h0 / w0);
  // A picture 400 by 800 in m 200 first gets height 400, over m, so it becomes 100 by 200.
  if (p.Height > m) {
    p.Height = m;
    p.Width = AtLeast1(double(m) * w0 / h0);
  }
  return p;
}

PeekGeometry ComputePeekGeometry(const PeekInput& in) {
  PeekGeometry g;
  const int32_t workW = std::max<int32_t>(0, in.WorkWidth), workH = std::max<int32_t>(0, in.WorkHeight);
  // A side of zero or less counts as a picture that did not load.
  if (in.PictureWidth <= 0 || in.PictureHeight <= 0) {
    // The picture did not load: the window keeps its size, centred over the
    // main window.
    g.NotAvailable = true;
    g.Width = std::max<int32_t>(1, in.WindowWidth);
    g.Height = std::max<int32_t>(1, in.WindowHeight);
    g.Left = std::max<int32_t>(0, (in.MainWidth - g.Width) / 2);
    g.Top = std::max<int32_t>(0, (in.MainHeight - g.Height) / 2);
    return g;
  }
  // Any side but LEFT, in any case, starts at the middle of the work area.
  g.Left = platform::UpperCase(in.Side) == "LEFT" ? 0 : workW / 2;
  g.Top = 0;
  const double heightLimit = 0.9 * workH, widthLimit = 0.5 * workW;
  // Half the work width first, height following, capped at 90% of the work height: work 1600 by
  // 900 and a 1000 by 1000 picture give 800 by 800, under 810.
  double w = widthLimit, h = double(in.PictureHeight) * w / in.PictureWidth;
  if (h > heightLimit) {
    h = heightLimit;
    w = double(in.PictureWidth) * h / in.PictureHeight;
  }
  g.Width = AtLeast1(w);
  g.Height = AtLeast1(h);
  return g;
}

}  // namespace pictures
