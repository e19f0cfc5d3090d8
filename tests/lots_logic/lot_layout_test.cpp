// The lot window's geometry and bars, apart from its widgets.
#include "lots/logic/lot_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using lots::ComputeLotLayout;
using lots::LotBar;
using lots::LotLayoutInput;

// A screen-sized window: grids of 240-twip rows under three 240-twip header
// rows; the owner grid holds 3 rows, the burial grid 5 (each + the empty row).
LotLayoutInput Screen(double w = 19200, double h = 14400) {
  LotLayoutInput in;
  in.areaWidth = w;
  in.areaHeight = h;
  in.lotLabelWidth = 1000;
  in.scrollBar = 240;
  in.owner = {720, 240, 720 + 4 * 240, 240, 9000, 500};
  in.burial = {720, 240, 720 + 6 * 240, 240, 9000, 500};
  in.lotXSize = 2;
  in.lotYSize = 1;
  in.compassWidth = 300;
  in.sectionCount = 3;
  return in;
}

void ExpectNoNegativeSizes(const lots::LotLayout& l) {
  for (const lots::TwipRect* r :
       {&l.lblLotOwnerInfo, &l.msfLotOwner, &l.lblBurialPlots, &l.msfGraves, &l.fraComFrame,
        &l.txtComments, &l.fraLotPic, &l.picLot, &l.fraCemetery, &l.fraSection, &l.fraBlock,
        &l.picR3R5Sep}) {
    EXPECT_GE(r->width, 0);
    EXPECT_GE(r->height, 0);
  }
  EXPECT_GE(l.OwnerHeight, 0);
  EXPECT_GE(l.BurialHeight, 0);
  EXPECT_GE(l.CommentHeight, 0);
}

TEST(LotLayout, LeftColumnWidthFromItsShareAndFromBarDrops) {
  LotLayoutInput in = Screen();
  lots::LotLayout l = ComputeLotLayout(in);
  EXPECT_EQ(l.GridWidth, 13440);  // 70 % when the share is 0
  EXPECT_EQ(l.LotMapLeft, 120 + 13440 + 120);
  EXPECT_EQ(l.LotMapWidth, 19200 - 13440 - 360);

  struct Case {
    double x;
    int pct;
    double width;
  } cases[] = {{0, 21, 3912}, {19200, 79, 15048}, {9600, 50, 9480}};
  for (const Case& c : cases) {
    std::array<int, 3> pct = in.percents;
    ASSERT_TRUE(lots::DropLotSplitter(l, in, LotBar::R3R5, c.x, 0, pct)) << c.x;
    EXPECT_EQ(pct[2], c.pct) << c.x;
    LotLayoutInput again = in;
    again.percents = pct;
    EXPECT_EQ(ComputeLotLayout(again).GridWidth, c.width) << c.x;
  }
}

TEST(LotLayout, OwnerGridShowsEveryRowWhenBothFitElseShrinksByWholeRows) {
  LotLayoutInput in = Screen();
  lots::LotLayout l = ComputeLotLayout(in);
  EXPECT_EQ(l.OwnerHeight, l.OwnerFullHeight);
  EXPECT_EQ(l.CommentTop, l.BurialTop + l.BurialHeight + 120);
  // The comment frame takes 20 % of the height less two margins.
  EXPECT_EQ(l.CommentHeight, 14400 - l.CommentTop - 120);
  // The grid area is 80 % of the height less a margin: 11400.
  EXPECT_EQ(l.BurialTop + l.BurialHeight, 11400 + 120);

  // 60 owner rows and 40 burials: the owner region gives up whole
  // burial-row heights down to its 60 % share of the grid area.
  in.owner.lastRowBottom = 720 + 61 * 240;
  in.burial.lastRowBottom = 720 + 41 * 240;
  l = ComputeLotLayout(in);
  EXPECT_EQ(l.OwnerHeight, 15800 - 37 * 240);  // the first height within 0.6 x 11280 + one row
  EXPECT_EQ(l.BurialHeight, 11400 - 120 - l.OwnerHeight);
  // When the burials fit whole the owners keep the rest, but never more
  // than half the window.
  in.burial.lastRowBottom = 720 + 6 * 240;
  l = ComputeLotLayout(in);
  EXPECT_EQ(l.OwnerHeight, 14400 / 2);
  EXPECT_GE(l.BurialHeight, l.BurialMinHeight);
}

TEST(LotLayout, SmallAreasAndZeroRowsGiveNoNegativeSizesAndEnd) {
  for (LotLayoutInput in : {Screen(600, 400), Screen(0, 0), Screen()}) {
    in.burial.lastRowHeight = 0;  // the shrinking would make no progress
    in.owner.lastRowBottom = 720 + 200 * 240;
    const lots::LotLayout l = ComputeLotLayout(in);
    ExpectNoNegativeSizes(l);
  }
  // A lot without a size has no picture; the frame is still placed.
  LotLayoutInput in = Screen();
  in.lotYSize = 0;
  const lots::LotLayout l = ComputeLotLayout(in);
  EXPECT_FALSE(l.lotPictureShown);
  EXPECT_EQ(l.picLot.width, 0);
  EXPECT_GT(l.fraLotPic.width, 0);
}

TEST(LotLayout, LotPictureKeepsItsProportionsUnderTheCompass) {
  const LotLayoutInput in = Screen();
  const lots::LotLayout l = ComputeLotLayout(in);
  EXPECT_NEAR(l.picLot.width / l.picLot.height, 2.0, 1e-9);
  EXPECT_LE(l.picLot.width, l.fraLotPic.width);
  EXPECT_LE(l.picLot.height + in.compassHeight, l.fraLotPic.height + 1e-9);
  EXPECT_DOUBLE_EQ(l.lblDir.top, l.picLot.top - in.compassHeight);
  EXPECT_DOUBLE_EQ(l.lblDir.left + l.lblDir.width / 2, l.picLot.left + l.picLot.width / 2);
}

TEST(LotLayout, OneSectionPutsTheSectionMapInTheCemeteryMapsPlace) {
  LotLayoutInput in = Screen();
  lots::LotLayout l = ComputeLotLayout(in);
  EXPECT_GT(l.fraSection.top, l.fraCemetery.bottom());
  in.sectionCount = 1;
  l = ComputeLotLayout(in);
  EXPECT_EQ(l.fraSection.top, l.fraCemetery.top);
  EXPECT_EQ(l.fraSection.height, l.fraCemetery.height);
  EXPECT_EQ(l.fraBlock.left, l.fraSection.right() + 120);
}

TEST(LotLayout, BarDropsAreLimitedAndIgnoredWhereNoRoomIsLeft) {
  LotLayoutInput in = Screen();
  const lots::LotLayout l = ComputeLotLayout(in);
  std::array<int, 3> pct = in.percents;
  // The burial/comment bar at the bottom leaves the comments their minimum.
  ASSERT_TRUE(lots::DropLotSplitter(l, in, LotBar::R2R3, 0, 14400, pct));
  LotLayoutInput again = in;
  again.percents = pct;
  const lots::LotLayout low = ComputeLotLayout(again);
  EXPECT_NEAR(low.CommentHeight, low.CommentMinHeight, 240);
  // The owner/burial bar: its share of the grid area.
  pct = in.percents;
  ASSERT_TRUE(lots::DropLotSplitter(l, in, LotBar::R1R2, 0, -5000, pct));
  EXPECT_EQ(pct[1],
            int(std::nearbyint(l.OwnerMinHeight / (l.CommentTop - 120 - l.OwnerTop) * 100)));

  // A window with no room: the drop changes nothing.
  LotLayoutInput tiny = Screen(300, 200);
  const lots::LotLayout t = ComputeLotLayout(tiny);
  pct = {20, 60, 0};
  for (LotBar bar : {LotBar::R2R3, LotBar::R3R5})
    EXPECT_FALSE(lots::DropLotSplitter(t, tiny, bar, 100, 100, pct));
  EXPECT_EQ(pct, (std::array<int, 3>{20, 60, 0}));
}

}  // namespace
