#include "mainwindow/logic/main_layout.h"

#include <algorithm>
#include <cmath>

namespace mainwindow {
namespace {

double NonNegative(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

// A pane of the record's proportions, as high as allowed and no wider than
// its share of the window: height the smaller of the room and share x the
// usable width scaled by the record's aspect.
void PaneSize(double room, double usableWidth, double share, double xSize, double ySize, TwipRect& r) {
  if (!(xSize > 0) || !(ySize > 0)) {
    r.width = r.height = 0;
    return;
  }
  r.height = NonNegative(std::min(room, usableWidth * share * ySize / xSize));
  r.width = NonNegative(r.height * xSize / ySize);
}

}  // namespace

MainLayout ComputeMainLayout(const LayoutInput& in) {
  MainLayout o;
  const double W = NonNegative(in.scaleWidth), H = NonNegative(in.scaleHeight);
  const double M = in.margin, h = NonNegative(in.captionHeight);

  // The select table: as wide as its columns and a scroll bar, centred.
  const double tableWidth = NonNegative(std::min(in.columnsRight + 1.1 * in.scrollBarWidth, W - 2 * M));
  // Its caption spans the table, and more where a narrow table would cut
  // the line count off: the text centred, a button's width clear of the
  // three buttons at its left (four captions high), on either side.
  const double captionWidth =
      NonNegative(std::min(std::max(tableWidth, NonNegative(in.reportCaptionWidth) + 10 * h), W - 2 * M));
  o.lblreport = {(W - captionWidth) / 2, M, captionWidth, h};
  o.msfReport = {(W - tableWidth) / 2, o.lblreport.bottom(), tableWidth,
                 NonNegative((H - 2 * h - 3 * M) * in.splitRatio)};
  o.cmdViewCycle = {o.lblreport.left, o.lblreport.top, h, h};
  o.cmdPlusFont = {o.cmdViewCycle.left + 2 * h, o.lblreport.top, h, h};
  o.cmdMinusFont = {o.cmdPlusFont.left + h, o.lblreport.top, h, h};
  o.picHorizSep = {0, o.msfReport.bottom() + (M - in.lineWidth) / 2, W, NonNegative(in.lineWidth)};
  o.lblSection = {0, o.msfReport.bottom() + M, 0, h};

  const double room = H - o.lblSection.bottom() - M;
  const double usable = W - 3 * M;
  TwipRect& sec = o.picCmtry[1];
  PaneSize(room, usable, 0.8, in.paneXSize, in.paneYSize, sec);
  sec.top = o.lblSection.bottom();
  sec.left = in.paneAlone ? (W - sec.width - 3 * M) / 2 : 0.2 * W + 2 * M;
  sec.left = std::max(0.0, sec.left);

  o.cemeteryShown = !in.paneAlone;
  if (o.cemeteryShown) {
    TwipRect& cem = o.picCmtry[2];
    PaneSize(room, usable, 0.2, in.cemXSize, in.cemYSize, cem);
    o.lblCemetery = {M, o.lblSection.top, std::max(cem.width, in.cemeteryCaptionWidth), h};
    cem.left = M;
    cem.top = o.lblCemetery.bottom();
    // The section pane never reaches into the cemetery pane.
    sec.left = std::max(cem.right() + M, sec.left);
  }
  // The section pane keeps a margin from the window's right edge, where
  // the window's border lines lie: beside the cemetery pane it would
  // otherwise reach them, and its rightmost lots lose their edges.
  const double rightEdge = W - 2 * M;
  if (sec.width > 0 && sec.right() > rightEdge) {
    const double width = NonNegative(rightEdge - sec.left);
    sec.height = sec.height * width / sec.width;
    sec.width = width;
  }
  o.lblSection.left = sec.left;
  o.lblSection.width = std::max(sec.width, in.sectionCaptionWidth);
  return o;
}

}  // namespace mainwindow
