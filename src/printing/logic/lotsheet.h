#pragma once
// The lot sheet: the current lot as the lot window shows it (owner and
// burial rows, comments, the lot map and its three location maps, captions),
// laid out for a landscape page and composed off screen onto a page canvas
// in twips, then sent onto the pages of a print job 720 twips below the
// top, where the page number stands. The burial rows continue over as many
// sheets as they need; comments too long for the sheet's box follow whole on
// comment pages of their own. The lot window on screen is never touched.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/tablegrid.h"
#include "lots/logic/lot_layout.h"
#include "lots/logic/lot_rows.h"

namespace platform {
class PrintJob;
class RecordingSurface;
class Surface;
}  // namespace platform

namespace printing {

// The sheet's font size (points), the smallest it steps down to when the
// tables are too wide at it, and the page number's strip above the sheet.
inline constexpr double kSheetFontSize = 10;
inline constexpr double kSmallestSheetFontSize = 7;
inline constexpr double kSheetTop = 720;
// The comment pages' text starts this far below the page's top.
inline constexpr double kCommentPageTop = 960;

inline constexpr const char* kSeeLastPage = "-----(SEE LAST PAGE FOR ALL COMMENTS)------";
inline constexpr const char* kLotCommentsTitle = "----- LOT COMMENTS -----";

// The two painters a sheet is printed with: the rows of a lot grid
// (printing::PrintGridRows: the last printed record row, 6 for none) and
// the comment lines wrapped into a width (printing::WrapCommentLines).
struct SheetPainters {
  std::function<int32_t(const core::TableGrid& grid, platform::Surface& canvas, double left, double top,
                        int32_t memoCol, bool memoLines, double limit)>
      Rows;
  std::function<std::vector<std::string>(const std::string& text, platform::Surface& canvas, int32_t width)>
      CommentLines;
};
// The painters of the program.
SheetPainters DefaultSheetPainters();

// What a run asks of each lot's sheet.
struct LotSheetRequest {
  double PageWidth = 0, PageHeight = 0;  // the printable page (twips), as reported for the job
  bool PrintInfo = true;                 // PrtLotInfo: the sheets and comment pages go to the job
  bool Blank = false;                    // a blank form: no rows, no comments, lines from below
  int32_t OwnerLines = 10, CommentLines = 7;
  // The sheet's font size; 0: fitted for the lot (FitSheetFontSize). The
  // columns are the grave table's, the same for every lot, so a run of
  // several lots fits once.
  double FontSize = 0;
  SheetPainters Paint = DefaultSheetPainters();
  // Pages the run prints after the lot's sheets and comment pages (its
  // locator page), counted in every "Page n of N" so N is the lot's pages.
  int32_t PagesAfter = 0;
};

// What one lot's sheet printed.
struct LotSheetResult {
  int32_t Pages = 0;         // sheets and comment pages sent
  int32_t SheetPages = 0;    // sheets composed
  int32_t CommentPages = 0;  // comment pages sent
  bool CommentsOverflow = false;
  int32_t BurialRecords = 0, BurialPrinted = 0;
  int32_t OwnerRecords = 0, OwnerPrinted = 0;
  // What a run says at its end about this lot: the rows left off the sheet.
  std::vector<std::string> LeftOut;
};

// The lot window's grids as a sheet shows them: a copy of the grave table's
// columns and header rows with the owner (or burial) columns, the lot
// column hidden, and no record rows but the empty last one; its column
// widths for the font size.
void PrepareSheetGrid(core::TableGrid& grid, lots::LotGrid which, double fontSize = kSheetFontSize);
// Widens each printed column to its bold title (header rows 3 to 6 that are
// shown, each after the leading blank the rows print) and half a blank, in
// the canvas's font: narrow columns' titles ("Age", "Crm", "Vet") never run
// into the next column.
void WidenColumnsToTitles(core::TableGrid& grid, platform::Surface& canvas);


// Rows from 7 up to the first whose trimmed record number (column 1) is empty.
int32_t CountRecordRows(const core::TableGrid& grid);

// Takes the first `printed` record rows out of the grid and adds as many
// empty rows (of row 7's height) at its end.
void DropPrintedRows(core::TableGrid& grid, int32_t printed);

// "Page 3 of" on every page; the total only on the last.
std::string PageHeading(int32_t page, int32_t total);
// The heading in the strip above a page of a lot's run, where the sheets
// have theirs (the locator page's too).
void PrintPageHeading(platform::Surface& page, double pageWidth, const std::string& text);

// The lines of the page-too-big message (joined by CR).
std::string PageTooBigMessage(const std::string& deviceName, double heightTwips, double widthTwips);

// "Lot 102: 14 owner rows did not fit on the sheet." (owner or burial).
std::string LeftOutLine(const std::string& lotId, int32_t rows, const std::string& kind);
// "Lot 102: the columns Phone, Zip did not fit on the sheet."
std::string LeftOutColumnsLine(const std::string& lotId, const std::vector<std::string>& names);

// The current lot ready for its sheets: the lot window's two grids filled
// (none on a blank form) with the writing lines added, the comments wrapped
// into the comment box, and the regions of lots::ComputeLotLayout's print
// rules for a sheet of the canvas's size. Every sheet of a lot has this one
// plan; only the burial rows move on. The plan is made at kSheetFontSize,
// or one point smaller at a time down to kSmallestSheetFontSize while the
// printed burial table is wider than lots::SheetGridLimit or the owner
// table wider than the canvas less two margins (column widths from the
// font size, row heights those of kSheetFontSize scaled); at the smallest
// size the columns still past those bounds are left out of the rows.
// The largest font size, kSheetFontSize down to kSmallestSheetFontSize, at
// which the printed tables fit a sheet canvas this wide (see SheetPlan).
double FitSheetFontSize(double canvasWidth);

struct SheetPlan {
  core::TableGrid Owner, Burial;
  double FontSize = kSheetFontSize;
  std::vector<std::string> LeftOutColumns;  // owner columns first, then burial ones
  std::string LotId, Comments, Compass;
  double CaptionHeight = 0, LineHeight = 0, BurialRowHeight = 0;
  lots::LotLayout Layout;
  std::vector<std::string> CommentLines;
  int32_t BurialRecords = 0, OwnerRecords = 0;
};
SheetPlan PlanLotSheet(const LotSheetRequest& request, platform::Surface& canvas);

// One sheet composed on the canvas from the plan, the burial rows from
// record `printed` on: grid rows, captions bold, the comments in their box,
// the four maps in print colours, the frames.
struct SheetComposition {
  int32_t BurialPrintedNow = 0, OwnerPrinted = 0;
  bool CommentsOverflow = false;
};
SheetComposition ComposeLotSheet(const LotSheetRequest& request, const SheetPlan& plan, int32_t printed,
                                 platform::RecordingSurface& canvas);

// The current lot's pages into the job: sheets until every burial record
// is printed (a sheet that prints none while records remain ends the lot),
// then the comment pages when the comments overflowed their box. Nothing
// goes to the job when request.PrintInfo is false. The caller starts a new
// page between lots.
LotSheetResult PrintLotSheet(const LotSheetRequest& request, platform::PrintJob& job);

// Pastes one map picture (drawn in print colours at the rectangle's size in
// pixels of 15 twips) onto the canvas at the rectangle: record at its own
// size, from the record's origin. Nothing for a record without a size.
void PaintSheetMap(platform::Surface& canvas, const lots::TwipRect& at, int32_t record,
                   const std::string& detail, const std::string& options, bool blank);

}  // namespace printing
