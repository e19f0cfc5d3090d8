#include "pictures/logic/marker_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

pictures::MarkerLayoutInput Window(int32_t w, int32_t h, int32_t cellWidth, bool dev = false) {
  pictures::MarkerLayoutInput in;
  in.WindowWidth = w;
  in.WindowHeight = h;
  in.PaletteWidth = 1800;
  in.LabelHeight = 300;
  in.DevMode = dev;
  in.CellWidth = cellWidth;
  in.CemWidth = 1000, in.CemHeight = 500;  // wide
  in.SecWidth = 500, in.SecHeight = 1000;  // tall
  in.BlkWidth = 400, in.BlkHeight = 400;
  return in;
}

TEST(MarkerLayout, ViewAndDragBoxFollowTheLotViewAndTheCellWidth) {
  const pictures::MarkerLayout l = pictures::ComputeMarkerLayout(Window(19200, 14400, 120));
  EXPECT_EQ(l.t, 4320);
  EXPECT_EQ(l.ThumbSide, 2160);
  EXPECT_EQ(l.lblLotLeft, 2000);  // gap + palette
  EXPECT_EQ(l.picLotTop, 300);
  EXPECT_EQ(l.picLotHeight, 13300);
  EXPECT_EQ(l.picLotWidth, 12480);
  EXPECT_EQ(l.H, 600);
  EXPECT_EQ(l.W, 563);  // 600 x 12480 / 13300
  EXPECT_EQ(l.DragWidth, 319);   // 12480 x 12 / 563 x 1.2
  EXPECT_EQ(l.DragHeight, 638);  // 13300 x 24 / 600 x 1.2
  EXPECT_EQ(l.ThumbLeft, 2000 + 12480 + 200);
  EXPECT_EQ(l.lblSecTop, 3990);
  EXPECT_EQ(l.lblBlkTop, 7980);
  // The thumbnails keep their records' shapes inside t/2.
  EXPECT_TRUE(l.Cem.Shown);
  EXPECT_EQ(l.Cem.Width, 2160);
  EXPECT_EQ(l.Cem.Height, 1080);
  EXPECT_EQ(l.Sec.Width, 1080);
  EXPECT_EQ(l.Sec.Height, 2160);
  EXPECT_EQ(l.Blk.Width, 2160);
  // Developer mode moves the lot view right by two palette widths.
  EXPECT_EQ(pictures::ComputeMarkerLayout(Window(19200, 14400, 120, true)).lblLotLeft, 5600);
}

TEST(MarkerLayout, NarrowCellsGiveTheCloserView) {
  struct Case {
    int32_t cell, h;
  } cases[] = {{36, 200}, {39, 200}, {40, 600}, {48, 600}, {0, 200}};
  for (const Case& c : cases) {
    const pictures::MarkerLayout l = pictures::ComputeMarkerLayout(Window(19200, 14400, c.cell));
    EXPECT_EQ(l.H, c.h) << c.cell;
    EXPECT_EQ(l.DragHeight, int32_t(std::lround(13300.0 * 24 / c.h * 1.2))) << c.cell;
  }
}

TEST(MarkerLayout, TinyWindowsAndSizelessRecordsGiveNoNegativeOrZeroSize) {
  pictures::MarkerLayoutInput in = Window(600, 400, 120);
  in.BlkHeight = 0;  // a block without a height: its thumbnail stays empty
  in.SecWidth = -5;
  const pictures::MarkerLayout l = pictures::ComputeMarkerLayout(in);
  for (int32_t v : {l.W, l.H, l.DragWidth, l.DragHeight, l.picLotWidth, l.picLotHeight, l.ThumbSide})
    EXPECT_GE(v, 1);
  EXPECT_GE(l.t, 0);
  EXPECT_FALSE(l.Blk.Shown);
  EXPECT_FALSE(l.Sec.Shown);
  EXPECT_TRUE(l.Cem.Shown);
  const pictures::MarkerLayout zero = pictures::ComputeMarkerLayout(pictures::MarkerLayoutInput{});
  EXPECT_GE(zero.W, 1);
  EXPECT_GE(zero.DragWidth, 1);
  EXPECT_FALSE(zero.Cem.Shown);
}

TEST(MarkerPreview, FitsTheSquareAtThePicturesShape) {
  struct Case {
    int32_t m, w0, h0;
    bool shown;
    int32_t w, h;
  } cases[] = {
      {360, 300, 400, true, 270, 360},  // portrait: three palette widths high, three quarters wide
      {120, 400, 300, true, 120, 90},   // landscape: the width
      {120, 50, 50, true, 120, 120},    // smaller pictures are enlarged
      {120, 0, 300, false, 0, 0},       // a picture side 0 hides the preview
      {120, 300, 0, false, 0, 0},
      {0, 300, 400, false, 0, 0},
      {120, 1, 100000, true, 1, 120},  // never below a pixel
  };
  for (const Case& c : cases) {
    const pictures::PreviewSize p = pictures::ComputePreviewSize(c.m, c.w0, c.h0);
    EXPECT_EQ(p.Shown, c.shown) << c.w0 << "x" << c.h0;
    EXPECT_EQ(p.Width, c.w) << c.w0 << "x" << c.h0;
    EXPECT_EQ(p.Height, c.h) << c.w0 << "x" << c.h0;
  }
}

TEST(PeekGeometry, WidthOrHeightLimitSideAndUnreadablePictures) {
  pictures::PeekInput in;
  in.WorkWidth = 2000;  // twice as wide as high
  in.WorkHeight = 1000;
  in.MainWidth = 1200;
  in.MainHeight = 800;
  in.WindowWidth = 218;
  in.WindowHeight = 232;
  struct Case {
    const char* side;
    int32_t pw, ph;
    pictures::PeekGeometry expected;
  } cases[] = {
      {"LEFT", 400, 300, {0, 0, 1000, 750, false}},   // 4:3: the width limit, half the work area
      {"left", 300, 400, {0, 0, 675, 900, false}},    // 3:4: the height limit, 0.9 of it
      {"RIGHT", 400, 300, {1000, 0, 1000, 750, false}},  // any other side: from the middle
      {"", 300, 400, {1000, 0, 675, 900, false}},
      {"LEFT", 0, 0, {491, 284, 218, 232, true}},  // damaged: designed size, over the main window
  };
  for (const Case& c : cases) {
    in.Side = c.side;
    in.PictureWidth = c.pw;
    in.PictureHeight = c.ph;
    const pictures::PeekGeometry g = pictures::ComputePeekGeometry(in);
    EXPECT_EQ(g.Left, c.expected.Left) << c.side << c.pw;
    EXPECT_EQ(g.Top, c.expected.Top) << c.side << c.pw;
    EXPECT_EQ(g.Width, c.expected.Width) << c.side << c.pw;
    EXPECT_EQ(g.Height, c.expected.Height) << c.side << c.pw;
    EXPECT_EQ(g.NotAvailable, c.expected.NotAvailable) << c.side << c.pw;
  }
  // A main window smaller than the peek keeps it on the screen.
  in.MainWidth = 100;
  in.MainHeight = 100;
  const pictures::PeekGeometry g = pictures::ComputePeekGeometry(in);
  EXPECT_EQ(g.Left, 0);
  EXPECT_EQ(g.Top, 0);
}

}  // namespace
