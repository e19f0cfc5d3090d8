#pragma once
// The cemetery map of the web site: "cemmap.htm" shows the large map
// "cemmap.jpg" with an image map linking every lot to its lot page, and each
// lot page shows the small map "cemmaplot.jpg" in its CEMETERY box, cut into
// a grid of cells each linked to the lot under its centre.
//
// One cemetery is drawn: CEM "1", the one the program opens on. Lots of
// other cemeteries get no place on either map (one report line). Both
// pictures are drawn into image surfaces and written as JPEG straight into
// the staged site; a picture that cannot be written is a build error.
//
// The CEMETERY box's cells depend only on the size of the lot page's AREA
// LOTS window, so their lines are worked out once per window size and build
// and kept in the build's CemeteryMapCache.
#include <QImage>
#include <cstdint>
#include <array>
#include <map>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

#include "render/request.h"
#include "web/logic/lot_page_layout.h"
#include "web/logic/page_frame.h"
#include "web/logic/site_build.h"

namespace web {

inline constexpr int32_t kMapCanvasLimit = 16384;  // pixels a side of a map picture
inline constexpr int kMapJpegQuality = 50;

// What the build keeps of the map between the map page and the lot pages.
struct CemeteryMapCache {
  int32_t cemetery = 0;          // the CEM row drawn; 0: no cemetery to draw
  float xSize = 0, ySize = 0;    // its size in inches
  int32_t otherLots = 0;         // LOT records outside it
  std::string firstOtherLot;
  std::string otherLotsLine;     // the report line about them ("" when none)
  render::HitResult hit;         // the hit tests' results, one for the build
  // The CEMETERY box's area lines by the AREA LOTS window's width and height.
  std::map<std::pair<float, float>, std::vector<std::string>> boxAreas;
};

// The build's map state, made at its first use: the cemetery drawn, its
// size, the other cemeteries' lots; the small map's height
// (SiteBuild::smallMapHeight) is set from the cemetery drawn.
CemeteryMapCache& CemeteryMap(SiteBuild& b);

// The cemetery whose lots a LOT record belongs to (its block's section's
// owner); 0 when the chain does not lead to a CEM record.
int32_t CemeteryOfLot(int32_t lotRow);

// The width the large map is shown at from the "Cemetery Width" text: its
// leading whole number; 0, negative or no number gives 960 and a report
// line; above 1500 gives the message "Cemetery width can not exceed 1500 -
// 1500 will be used." and 1500.
int32_t CemMapWidthOf(SiteBuild& b);

// The pixel size of a map picture shown width pixels wide: 1.2 times as
// wide, as high as the cemetery's proportions ask, each side at least 1 and
// at most kMapCanvasLimit (both scaled down together).
struct CanvasSize {
  int32_t width = 1, height = 1;
  bool capped = false;
};
CanvasSize MapCanvasSize(int32_t shownWidth, float xSize, float ySize);

// A pixel position of a map picture: cut towards minus infinity, held to
// the 32-bit range.
int32_t MapPixel(double v);

// The turns of the blocks read so far: angle, centre x and y by block row.
struct BlockTurns {
  std::unordered_map<int32_t, std::array<double, 3>> byBlock;
};

// The area of one lot on the large map, shown at scale pixels an inch:
// shape "rect" for a lot of an unturned block, "poly" with the four turned
// corners otherwise; "" for a row that is no lot. target is the href
// (unescaped). A block's turn is read once into turns when given.
std::string MapAreaLine(int32_t lotRow, double scale, const std::string& target, BlockTurns* turns = nullptr);

// The CEMETERY box's grid: columns and rows so that a cell is about two
// thirds of the AREA LOTS window (each at least 1, at most one a pixel of
// the small map), and the cells' pixel sizes.
struct CellGrid {
  int32_t columns = 1, rows = 1, cellWidth = 1, cellHeight = 1;
};
CellGrid CemeteryBoxGrid(float cemWidth, float cemHeight, float windowWidth, float windowHeight,
                         int32_t smallMapWidth, int32_t smallMapHeight);

// The picture as JPEG bytes of the given quality; false when Qt cannot write it.
bool EncodeJpeg(const QImage& image, int quality, std::string& bytes, std::string& error);

// The area lines of "cemmap.htm": one per lot of the build's lot list that
// lies in the cemetery drawn, the map shown at scale pixels an inch.
void WriteMapAreas(SiteBuild& b, WebPage& page, double scale);
// The map page: both pictures drawn and staged, then "cemmap.htm".
void WriteCemMapPage(SiteBuild& b);
// The CEMETERY box of the lot page being written.
void WriteCemeteryBox(SiteBuild& b, WebPage& page, const LotPageLayout& layout, int32_t lotRow);

}  // namespace web
