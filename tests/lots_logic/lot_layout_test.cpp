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
  in.owner = {720, 240, 720 + 4 * 240, 240, 9000, 500, 11};
  in.burial = {720, 240, 720 + 6 * 240, 240, 9000, 500, 13};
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

// --- the printed sheet --------------------------------------------------------

// A landscape Letter page less the 720 twips of the page number, at font
// size 10: 240-twip rows under three shown header lines (row 7 at 720).
// rows: records of each grid (each grid also holds 7 header rows and its
// empty last row).
LotLayoutInput Sheet(int32_t owners, int32_t burials, double commentText = 480) {
  LotLayoutInput in = Screen(15120, 10800);
  in.scrollBar = 0;  // no scroll-bar room on paper
  in.owner = {720, 240, 720 + (owners + 1) * 240.0, 240, 9000, 500, 7 + owners + 1};
  in.burial = {720, 240, 720 + (burials + 1) * 240.0, 240, 9000, 500, 7 + burials + 1};
  in.sheet.printing = true;
  in.sheet.columnsWidth = 8000;
  in.sheet.measureComments = [commentText](double) { return commentText; };
  return in;
}

TEST(LotSheetLayout, FreeSpaceBecomesWritingLinesAndTheCommentFrameEndsThePage) {
  LotLayoutInput in = Sheet(2, 3);
  in.areaHeight = 15000;  // room for the owner grid's 12 lines
  double measuredWidth = 0;
  in.sheet.measureComments = [&](double w) {
    measuredWidth = w;
    return 480.0;
  };
  const lots::LotLayout l = ComputeLotLayout(in);
  const double c = 200, m = 120, r = 240, A = 15000 - 4 * m;
  EXPECT_EQ(l.GridWidth, 8000);  // up to the memo column, screen share ignored
  EXPECT_EQ(measuredWidth, l.GridWidth) << "the comments are wrapped into the comment box's width";
  EXPECT_EQ(l.CommentNeedHeight, c + 480);
  EXPECT_TRUE(l.CommentsReserved);
  // The owner grid is filled to 12 lines below its headers.
  EXPECT_EQ(in.owner.rows + l.OwnerRowsAdded, 7 + 12);
  EXPECT_EQ(l.OwnerHeight, c + 720 + 12 * r);
  EXPECT_EQ(l.BurialHeight, c + 720 + (4 + l.BurialRowsAdded) * r);
  // Free space 14,520 - 4,200: nine passes of an owner line, two burial
  // lines and a comment line; then two more of burial and comment lines,
  // until less than one row is left.
  EXPECT_EQ(l.OwnerRowsAdded, 9);
  EXPECT_EQ(l.BurialRowsAdded, 9 * 2 + 4);
  EXPECT_LE(l.OwnerHeight + l.BurialHeight + l.CommentNeedHeight + 11 * r, A);
  EXPECT_EQ(l.CommentTop + l.CommentHeight, 15000 - m);
  EXPECT_GE(l.CommentHeight, l.CommentNeedHeight);
  EXPECT_LE(l.LotMapHeight, 15000 / 2);
  ExpectNoNegativeSizes(l);
}

TEST(LotSheetLayout, CommentsTooLongForThePageAreNotReserved) {
  const lots::LotLayout l = ComputeLotLayout(Sheet(2, 3, 20000));
  EXPECT_FALSE(l.CommentsReserved);
  // The filling reserves no comment line: the comment frame takes the rest
  // of the page, at least its minimum.
  EXPECT_GE(l.CommentHeight, l.CommentMinHeight);
  EXPECT_EQ(l.CommentTop + l.CommentHeight, 10800 - 120);
  const lots::LotLayout fits = ComputeLotLayout(Sheet(2, 3, 480));
  EXPECT_GT(l.BurialRowsAdded, fits.BurialRowsAdded);
}

TEST(LotSheetLayout, BlankFormsTakeTheirRegionsFromTheLineCounts) {
  LotLayoutInput in = Sheet(0, 0);
  in.sheet.blank = true;
  in.sheet.ownerLines = 10;
  in.sheet.commentLines = 7;
  in.sheet.measureComments = [](double) -> double {
    ADD_FAILURE() << "a blank form measures no comments";
    return 0;
  };
  lots::LotLayout l = ComputeLotLayout(in);
  const double c = 200, r = 240, A = 10800 - 480;
  EXPECT_EQ(l.OwnerHeight, c + 12 * r);
  EXPECT_EQ(l.CommentNeedHeight, c + 8 * r);
  EXPECT_EQ(l.BurialHeight, A - l.OwnerHeight - l.CommentNeedHeight);
  EXPECT_EQ(l.CommentHeight, l.CommentNeedHeight);
  EXPECT_EQ(in.owner.rows + l.OwnerRowsAdded, lots::kBlankFormRows);
  EXPECT_EQ(in.burial.rows + l.BurialRowsAdded, lots::kBlankFormRows);
  // Lines beyond half the page are cut to half the page.
  in.sheet.ownerLines = 100;
  in.sheet.commentLines = 100;
  l = ComputeLotLayout(in);
  EXPECT_EQ(l.OwnerHeight, A / 2);
  EXPECT_EQ(l.CommentNeedHeight, A / 2);
  EXPECT_EQ(l.BurialHeight, 0);
}

TEST(LotSheetLayout, OwnerRowsTallerThanThePageLeaveRoomForBurialsAndComments) {
  const lots::LotLayout l = ComputeLotLayout(Sheet(200, 40));
  const double c = 200, m = 120, r = 240;
  // The burial caption, its header lines and 2 rows, and the comment minimum
  // stay on the page; the burial region ends on it.
  EXPECT_GE(l.BurialHeight, c + 720 + 2 * r);
  EXPECT_LE(l.BurialTop + l.BurialHeight, 10800 - m - l.CommentMinHeight - m);
  EXPECT_GE(l.CommentHeight, l.CommentMinHeight);
  EXPECT_EQ(l.CommentTop + l.CommentHeight, 10800 - m);
  EXPECT_EQ(l.OwnerRowsAdded + l.BurialRowsAdded, 0);
  ExpectNoNegativeSizes(l);

  // Rows without height: the filling ends and adds nothing.
  LotLayoutInput flat = Sheet(2, 3);
  flat.owner.row7Height = 0;
  const lots::LotLayout f = ComputeLotLayout(flat);
  EXPECT_EQ(f.OwnerRowsAdded + f.BurialRowsAdded, 0);
  ExpectNoNegativeSizes(f);
}

TEST(LotSheetLayout, TheLeftColumnNeverTakesTheMapsShare) {
  // A table wider than 70 % of the page stops there, as the screen's
  // default split: the maps keep 30 %.
  LotLayoutInput in = Sheet(2, 3);
  in.sheet.columnsWidth = 50000;
  const lots::LotLayout l = ComputeLotLayout(in);
  EXPECT_EQ(l.GridWidth, 10584);
  EXPECT_EQ(l.GridWidth, lots::SheetGridLimit(15120, 120));
  EXPECT_GE(l.LotMapWidth, 0.3 * 15120 - 3 * 120);
  EXPECT_EQ(lots::SheetGridLimit(1000, 120), 1000 - 360) << "a narrow area: three margins";
  EXPECT_EQ(lots::SheetGridLimit(300, 120), 0);
}
