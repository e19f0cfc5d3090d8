// The map preview's page grid, tiles and distance text.
#include "printing/logic/pagegrid.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

#include <cmath>
#include <limits>

namespace {

using printing::GridCheck;
using printing::PreviewPageGrid;

// A record of 600 x 300 units on the fall-back page of 11520 x 15120 twips,
// printed at a height of h inches (the width follows the record's shape).
GridCheck Grid(PreviewPageGrid& g, double h) {
  return printing::ComputePageGrid(g, 600, 300, h * 2, h, 11520, 15120);
}

TEST(PageGrid, PagesAcrossAndDownCoverTheRecordCentred) {
  struct Case {
    double height;
    int32_t across, down, marginX, marginY;
    float pageW;
  } cases[] = {
      // 2 pages cover 1.97 x 480 = 945.6 units of 600: 346 over, 173 each side.
      {5, 2, 1, 173, 165, 480},
      // The page exactly as wide as the record: one page, no margin.
      {4, 1, 1, 0, 244, 600},
      // 1.5 pages wide: two pages, the surplus of 188 split.
      {6, 2, 1, 94, 112, 400},
      // 2 pages cover 591 of 600 units: three, 282 over.
      {8, 3, 1, 141, 47, 300},
  };
  for (const Case& c : cases) {
    PreviewPageGrid g;
    ASSERT_EQ(Grid(g, c.height), GridCheck::Ok) << c.height;
    EXPECT_EQ(g.PagesAcross, c.across) << c.height;
    EXPECT_EQ(g.PagesDown, c.down) << c.height;
    EXPECT_EQ(g.MarginX, c.marginX) << c.height;
    EXPECT_EQ(g.MarginY, c.marginY) << c.height;
    EXPECT_FLOAT_EQ(g.PageW, c.pageW) << c.height;
    EXPECT_EQ(g.PageCount, c.across * c.down);
  }
  // Page origins step by 97 % of a page from the margin.
  PreviewPageGrid g;
  ASSERT_EQ(Grid(g, 5), GridCheck::Ok);
  float x = 0, y = 0;
  printing::PageOrigin(g, 0, 1, x, y);
  EXPECT_FLOAT_EQ(x, 480 * 0.97f - 173);
  EXPECT_FLOAT_EQ(y, -165);
  EXPECT_EQ(printing::PageNumber(g, 0, 1), 2);
}

TEST(PageGrid, SizesThatCannotBeLaidOutAreRefusedAndHugeOnesCounted) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  for (double h : {-5.0, 0.0, inf, nan}) {
    PreviewPageGrid g;
    g.PagesAcross = 7;
    EXPECT_EQ(Grid(g, h), GridCheck::BadSize) << h;
    EXPECT_EQ(g.PagesAcross, 7) << "nothing changes";
  }
  // A record of 600 x 300 at a height of 500 inches: 129 x 49 pages.
  PreviewPageGrid g;
  EXPECT_EQ(printing::ComputePageGrid(g, 600, 300, 1000, 500, 11520, 15120), GridCheck::TooManyPages);
  EXPECT_EQ(g.PagesAcross, 129);
  EXPECT_EQ(g.PagesDown, 49);
  // Far beyond any 16- or 32-bit count, still found at once.
  EXPECT_EQ(printing::ComputePageGrid(g, 600, 300, 2e12, 1e12, 11520, 15120), GridCheck::TooManyPages);
  EXPECT_EQ(g.PagesAcross, INT32_MAX);
  // 20 x 20 pages is the most that is built.
  EXPECT_EQ(printing::ComputePageGrid(g, 100, 100, 8 * (1 + 19 * 0.97), 8 * (1 + 19 * 0.97), 11520, 11520),
            GridCheck::Ok);
  EXPECT_EQ(g.PageCount, 400);

  // A printed size so small that one page spans an immense stretch of map
  // units: refused before any tile is counted one by one.
  struct Tiny {
    double width, height;
    int32_t tilesAcross;
  } tiny[] = {{1e-30, 1e-30, INT32_MAX}, {0.0001, 0.0001, 2778}};
  for (const Tiny& t : tiny) {
    PreviewPageGrid small;
    EXPECT_EQ(printing::ComputePageGrid(small, 600, 300, t.width, t.height, 11520, 15120), GridCheck::TooManyTiles)
        << t.width;
    EXPECT_EQ(small.TilesAcross, t.tilesAcross) << t.width;
  }
  // 20 x 20 tiles a page is the most that is drawn.
  PreviewPageGrid tiles;
  EXPECT_EQ(printing::ComputePageGrid(tiles, 20 * 17280 / 8.0, 20 * 17280 / 8.0, 1, 1, 11520, 11520), GridCheck::Ok);
  EXPECT_EQ(std::make_pair(tiles.TilesAcross, tiles.TilesDown), std::make_pair(20, 20));
}

TEST(Tiles, APageIsCutIntoTilesOfAtMost17280UnitsThatMeetExactly) {
  EXPECT_EQ(printing::TileCount(17280), 1);
  EXPECT_EQ(printing::TileCount(17281), 2);
  EXPECT_EQ(printing::TileCount(34560), 2);
  EXPECT_EQ(printing::TileCount(34561), 3);
  EXPECT_EQ(printing::TileCount(-17281), 2);
  EXPECT_EQ(printing::TileCount(100), 1);
  // Counts past any page are found at once.
  EXPECT_EQ(printing::TileCount(17280.0 * 1500000), 1500000);
  EXPECT_EQ(printing::TileCount(17280.0 * 1500000 * 1.01), 1515000);
  EXPECT_EQ(printing::TileCount(1e33), INT32_MAX);
  // 3 tiles over 100 pixels: 0, 33, 67, 100 - rounded edges, no gaps.
  EXPECT_EQ(printing::TileEdge(0, 3, 100), 0);
  EXPECT_EQ(printing::TileEdge(1, 3, 100), 33);
  EXPECT_EQ(printing::TileEdge(2, 3, 100), 67);
  EXPECT_EQ(printing::TileEdge(3, 3, 100), 100);
}

TEST(FeetInches, NearestInchThenFeetAndInchesWithTheSign) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{126, "10'6\""}, {11.4, "0'11\""}, {11.6, "1'0\""}, {23.5, "2'0\""}, {22.5, "1'10\""},
               {0, "0'0\""},    {-5, "-0'5\""},    {-126, "-10'6\""}, {-0.4, "0'0\""}};
  for (const Case& c : cases) EXPECT_EQ(printing::FormatFeetInches(c.v), c.text) << c.v;
}

// The map preview's Origin and Mouse labels of a map that reaches far: the
// ends of the 64-bit range (the bottom one has no positive of its own), past
// them and no number at all.
TEST(FeetInches, TheEndsOfTheRangeAndBeyondAreFormattedWhole) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {-9.2233720368547758e18, "-768614336404564650'8\""},  // -2^63 inches
      {-1e300, "-768614336404564650'8\""},
      {-std::numeric_limits<double>::infinity(), "-768614336404564650'8\""},
      {9.2233720368547758e18, "768614336404564650'7\""},   // 2^63 - 1 inches
      {1e300, "768614336404564650'7\""},
      {std::numeric_limits<double>::infinity(), "768614336404564650'7\""},
      {std::numeric_limits<double>::quiet_NaN(), "?'?\""},
      {-9.0e18, "-750000000000000000'0\""},
  };
  for (const Case& c : cases) EXPECT_EQ(printing::FormatFeetInches(c.v), c.text) << c.v;
}

TEST(SizeText, TwoDecimalsWithAPointAlways) {
  EXPECT_EQ(printing::TwoDecimals(10.5), "10.50");
  EXPECT_EQ(printing::TwoDecimals(7.875), "7.88");
  EXPECT_EQ(printing::TwoDecimals(-0.001), "0.00");
  EXPECT_EQ(printing::TwoDecimals(3), "3.00");
}

}  // namespace
