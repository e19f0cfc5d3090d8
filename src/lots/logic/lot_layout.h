#pragma once
// The lot window's geometry, apart from the widgets so that it is checked
// without a window (frmOwner applies it). Lengths are twips of the window's
// inner area; an area too small for the regions gives zero sizes, never
// negative ones.
//
//   owner region (caption, lot caption, owner grid) across the top;
//   a left column: burial region above the comment frame;
//   right of it: the three location maps above the lot map frame;
//   three bars between the regions that the user drags.
#include <array>
#include <cstdint>
#include <functional>

#include "core/tablegrid.h"

namespace lots {

struct TwipRect {
  double left = 0, top = 0, width = 0, height = 0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
};

// What the layout needs of one lot grid, measured from its rows and columns.
struct LotGridMeasures {
  double row7Top = 0;        // distance from the grid's top edge to row 7
  double row7Height = 0;     // height of row 7 (the first data row)
  double lastRowBottom = 0;  // top + height of the grid's last row
  double lastRowHeight = 0;
  double columnsRight = 0;  // right edge of the last column
  double keyColLeft = 0;    // left edge of the grave (owner) or last-name (burial) column
  int32_t rows = 0;         // rows of the grid, header rows and the empty last row included
};

// The sheet's print rules: set while a lot sheet (or a blank form) is laid
// out for the printer page.
struct LotSheetInput {
  bool printing = false;
  // A blank form: the grids hold no records, the regions come from the lines.
  bool blank = false;
  int32_t ownerLines = 10, commentLines = 7;
  // The printed burial table's width (its columns closed up, the memo
  // column left out: the memo prints under each row instead): the burial
  // caption and the comment box end where the table ends, never past
  // SheetGridLimit.
  double columnsWidth = 0;
  // The comments wrapped into a box of the given width: the y after the
  // last line plus two text heights. Not called for blank forms; none: 0.
  std::function<double(double width)> measureComments;
};

struct LotLayoutInput {
  double areaWidth = 0, areaHeight = 0;  // the drawing area
  double margin = 120;                   // LayoutMargin
  double lineWidth = 60;                 // LayoutLineWidth
  double captionHeight = 200;            // every label's height
  double lotLabelWidth = 0;              // width of "Lot: WWWWW" in the window's font
  double scrollBar = 0;                  // ScrollBarSize
  LotGridMeasures owner, burial;
  // LotSplitPercents: CommentPct, OwnerGridPct, GridWidthPct (0 means 70 %).
  std::array<int, 3> percents{20, 60, 0};
  double lotXSize = 0, lotYSize = 0;  // the current lot's size; 0: no lot picture
  double compassHeight = 200;         // lblDir(0)'s height
  double compassWidth = 0;            // width of the compass text + ".."
  int32_t sectionCount = 0;
  LotSheetInput sheet;
};

struct LotLayout {
  // LotLayout as the window keeps it.
  double AreaWidth = 0, AreaHeight = 0;
  double OwnerTop = 0, OwnerHeight = 0, BurialTop = 0, BurialHeight = 0;
  double CommentTop = 0, CommentHeight = 0, GridWidth = 0;
  double LotMapLeft = 0, LotMapTop = 0, LotMapWidth = 0, LotMapHeight = 0;
  double MapLeft = 0, MapTop = 0, MapWidth = 0, MapsHeight = 0;
  double OwnerMinHeight = 0, BurialMinHeight = 0, CommentMinHeight = 0;
  double OwnerFullHeight = 0, BurialFullHeight = 0;
  // The sheet only: the height the comments need, whether it was reserved
  // whole, and the empty writing lines to add to each grid (on a blank form:
  // up to 50 rows in all).
  double CommentNeedHeight = 0;
  bool CommentsReserved = false;
  int32_t OwnerRowsAdded = 0, BurialRowsAdded = 0;

  // The controls' places (inside frames relative to the frame).
  TwipRect lblLotOwnerInfo, lblLot, msfLotOwner, lblBurialPlots, msfGraves;
  TwipRect fraComFrame, lblComments, txtComments;
  TwipRect fraLotPic, picLot, lblDir;  // picLot and lblDir inside fraLotPic
  bool lotPictureShown = false;        // false for a lot without a size
  TwipRect fraCemetery, fraSection, fraBlock;
  TwipRect picR1R2Sep, picR2R3Sep, picR3R5Sep;
};

// Screen rules, or the sheet's when in.sheet.printing: the left column ends
// at the memo column, the comments are measured, the owner and burial
// regions take all their rows and the free space is filled with writing
// lines, the lot map takes at most half the page. On the sheet the owner
// region never pushes the burial caption, 2 burial rows and the comment
// minimum off the page, and the burial region ends on the page (its rows
// below it continue on the next sheet).
LotLayout ComputeLotLayout(const LotLayoutInput& in);

// The widest the sheet's left column may be: the screen's default share of
// the area (70 %), so that the maps keep at least 30 % of it; never more
// than the area less three margins.
double SheetGridLimit(double areaWidth, double margin);

// The measures of a lot grid as it stands (columns scrolled past LeftCol
// count left of the view); keyCol: the grave (owner) or last-name (burial)
// column, 0 for none.
LotGridMeasures MeasureLotGrid(const core::TableGrid& grid, int32_t keyCol);

// The rows a blank form's grids get in all.
inline constexpr int32_t kBlankFormRows = 50;

// The three bars: owner/burial, burial/comment, left column/maps.
enum class LotBar { R1R2, R2R3, R3R5 };

// A bar dropped at (x, y) of the window: the new percentage of the last
// layout's regions goes into percents (CommentPct, OwnerGridPct,
// GridWidthPct). False, and nothing changed, when the layout leaves no room
// to move the bar (a zero-sized area, or limits that cross).
bool DropLotSplitter(const LotLayout& layout, const LotLayoutInput& in, LotBar bar, double x,
                     double y, std::array<int, 3>& percents);

}  // namespace lots
