// The lot window's map texts, location pictures and frames.
#include "lots/logic/lot_maps.h"

#include <gtest/gtest.h>

namespace {

// Each case gives the expected lotDetail, lotOptions and otherOptions strings for a printing,
// blank and sel combination; the two screen cases differ only in sel, "Y" against "N", and the two
// print cases only in blank.
TEST(LotMaps, TextsOnScreenAndInPrint) {
  struct Case {
    bool printing, blank;
    const char* sel;
    const char *lotDetail, *lotOptions, *others;
  } cases[] = {{false, false, "Y", "nam", "sel,xxx", "cur,sel"},
               {false, false, "N", "nam", "xxx,xxx", "cur,xxx"},
               {true, false, "Y", "nam", "prt", "prt,cur"},
               {true, true, "Y", "grv", "prt", "prt,xxx"}};
  for (const Case& c : cases) {
    const lots::LotMapTexts t = lots::ChooseLotMapTexts(c.printing, c.blank, c.sel);
    EXPECT_EQ(t.lotDetail, c.lotDetail);
    EXPECT_EQ(t.lotOptions, c.lotOptions);
    EXPECT_EQ(t.otherOptions, c.others);
  }
}

// Each case pairs a frame size, caption height and record xs, ys with the expected picture size; a
// zero xs or ys gives drawn false with a zero size.
TEST(LotMaps, PicturesFitTheFrameAtTheRecordsProportionsAndASizelessRecordIsNotDrawn) {
  struct Case {
    double fw, fh, label, xs, ys;
    bool drawn;
    double w, h;
  } cases[] = {
      {1040, 2240, 200, 100, 50, true, 1000, 500},   // width-bound
      {5040, 640, 200, 100, 50, true, 800, 400},     // height-bound
      {100, 50, 200, 100, 50, true, 0, 0},           // a frame smaller than its caption
      {1040, 2240, 200, 0, 50, false, 0, 0},         // no width: no division by zero
      {1040, 2240, 200, 100, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    const lots::LocationPicture p = lots::FitLocationPicture(c.fw, c.fh, c.label, c.xs, c.ys);
    EXPECT_EQ(p.drawn, c.drawn) << c.fw << "x" << c.fh;
    EXPECT_DOUBLE_EQ(p.width, c.w) << c.fw << "x" << c.fh;
    EXPECT_DOUBLE_EQ(p.height, c.h) << c.fw << "x" << c.fh;
    // Drawn or not, the picture's top is the caption height passed in.
    EXPECT_DOUBLE_EQ(p.top, c.label);
    EXPECT_GE(p.width, 0);
  }
}

TEST(LotMaps, TheFramesStandSideBySideCentredInTheMapRegion) {
  lots::LotLayout l;
  l.MapLeft = 1000;
  l.MapWidth = 6000;
  lots::TwipRect cem{1000, 100, 2000, 1000}, sec{1000, 1200, 2000, 1000},
      blk{3120, 100, 3880, 2100};
  // The frames are moved in place; 120 is the margin and 1500 the block frame's new width.
  lots::ArrangeLocationFrames(l, 120, 1500, cem, sec, blk);
  // The pair was 3620 wide (block right 4620 - 1000): centred, the block
  // one margin right of the cemetery.
  EXPECT_DOUBLE_EQ(cem.left, (6000 - 3620) / 2.0 + 1000);
  EXPECT_DOUBLE_EQ(sec.left, cem.left);
  // The block frame starts one margin right of the cemetery frame, which sits at the same left as
  // the section frame.
  EXPECT_DOUBLE_EQ(blk.left, cem.right() + 120);
  EXPECT_DOUBLE_EQ(blk.width, 1500);
  // The expected left matches the 120 margin, the top 120 + 250 = 370, and the width 9000 less 800
  // = 8200.
  const lots::TwipRect big = lots::EnlargedMapFrame(9000, 6000, 120, 250, 800);
  EXPECT_DOUBLE_EQ(big.left, 120);
  EXPECT_DOUBLE_EQ(big.top, 370);
  EXPECT_DOUBLE_EQ(big.width, 8200);
  EXPECT_DOUBLE_EQ(big.height, 5520);
}

}  // namespace
