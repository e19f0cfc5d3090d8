#pragma once
// The map preview's arithmetic, apart from its window: the printer pages a
// printed map is cut into (overlapping by 3 % and centred on the map), the
// tiles a page is drawn in, and the distance read-out in feet and inches.
#include <cstdint>
#include <string>

namespace printing {

// The page grid of the last build, kept by the preview between builds.
struct PreviewPageGrid {
  float Overlap = 0.03f;  // fraction of a page neighbours share
  float UnitsPerInchX = 0, UnitsPerInchY = 0;  // map units per printed inch
  float PageW = 0, PageH = 0;                  // one printer page in map units
  int32_t PagesAcross = 0, PagesDown = 0;
  int32_t MarginX = 0, MarginY = 0;  // map units the first page starts left of and above the record
  int32_t PageCount = 0;
  float PageOriginX = 0, PageOriginY = 0;     // top-left map point of the page drawn now
  int32_t ThumbMarginX = 0, ThumbMarginY = 0;  // the margins in twips on thumbnail 1
  // The drawings (tiles) one page is cut into along each side; for
  // TooManyTiles the counts that were refused, held to INT32_MAX.
  int32_t TilesAcross = 1, TilesDown = 1;
};

// More pages than this are not built: each is a full drawing of its part of the map.
constexpr int32_t kMaxPreviewPages = 400;

// Why a printed size cannot be laid out. TooManyTiles: a page would be cut
// into more than kMaxPreviewPages drawings (a printed size so small that
// one page holds an immense stretch of map units).
enum class GridCheck { Ok, BadSize, TooManyPages, TooManyTiles };

// The grid for a record of xSize x ySize map units printed printWidth x
// printHeight inches on pages of pageWidth x pageHeight twips: units per
// inch, the page in map units, the least page counts whose covered length
// less the record's rounds to 0 or more, and those surpluses halved as
// margins. BadSize (nothing set) for a size or page that is not a finite
// number above 0; TooManyPages (the counts set, for the message) above
// kMaxPreviewPages; TooManyTiles (the page and tile counts set) when the
// page in map units needs more than kMaxPreviewPages tiles.
GridCheck ComputePageGrid(PreviewPageGrid& grid, double xSize, double ySize, double printWidth,
                          double printHeight, double pageWidth, double pageHeight);

// Top-left map point of the page in row r and column c (from 0).
void PageOrigin(const PreviewPageGrid& grid, int32_t r, int32_t c, float& x, float& y);

// Page number of row r, column c: across, then down, from 1.
inline int32_t PageNumber(const PreviewPageGrid& grid, int32_t r, int32_t c) {
  return grid.PagesAcross * r + c + 1;
}

// One drawing covers at most this many map units a side.
constexpr float kTileLimit = 17280;
// Tiles a page of this many map units needs along one side: the least count
// from 1 whose share (as a 32-bit float) is not above the limit; found from
// an estimate at once, INT32_MAX for any count past it.
int32_t TileCount(double pageUnits);
// Edge k (0 to n) of n tiles over total: round(k x total / n), so that the
// tiles meet without seams or overlaps and together make the total.
double TileEdge(int32_t k, int32_t n, double total);

// A distance in inches as feet and inches: the nearest whole inch n gives
// its sign, |n| div 12, "'", |n| mod 12 and '"' (126 gives 10'6", -5 gives -0'5").
// n is held to the 64-bit range (an infinity to its end on that side); a
// value that is no number gives ?'?".
std::string FormatFeetInches(double inches);
// A size for the size boxes: two decimals, always with ".".
std::string TwoDecimals(double v);

}  // namespace printing
