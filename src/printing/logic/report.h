#pragma once
// The select-table report without widgets: the page geometry, the page
// count, the order check of the grave rows, and the run that composes the
// shown rows of the select table page by page on a page-sized canvas.
//
// A page: the header text centred at 5 % of the height; from 10 % down one
// line per row (line 0 holds the column titles); the page number under the
// last line. Each shown column is as wide as its printed text (its widest
// shown cell and its title, plus a blank either side); a row wider than the
// page is printed in a smaller font, down to kReportFontFloor, and only a
// cell still too wide then is cut and ends with "…". The caller turns the
// page to landscape first when the row is wider than a portrait page
// (ReportWiderThanPage). Rows that carry a memo (grave table, memo shown,
// memo not empty) take a second line. A row and its memo line always stay
// on one page.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace core {
class TableGrid;
}
namespace platform {
class Surface;
}

namespace printing {

inline constexpr int32_t kReportFontDefault = 9;
inline constexpr int32_t kReportFontMin = 7;
inline constexpr int32_t kReportFontMax = 14;
// The smallest size the report font is scaled down to for a wide row.
inline constexpr double kReportFontFloor = 6;
// The preview draws no more lines than this, the column titles included.
inline constexpr int32_t kReportPreviewLines = 10;

// The answer of the font size question as a size: its leading number
// rounded half to even (no number reads 0), held to 7..14.
int32_t ReportFontSize(const std::string& answer);

// What a report looks like; set by the report window's boxes.
struct ReportOptions {
  std::string Header;
  std::string FontName;  // the window's own font; "" keeps the canvas's
  int32_t FontSize = kReportFontDefault;
  bool HdrBox = true;     // "Draw  Box around Header"
  bool PageBox = true;    // "Draw Box around page"
  bool UnderLine = true;  // "Underline rows"
  bool ColLines = true;   // "Lines between columns"
  // The grid column whose text is printed on a memo line under its row;
  // 0 for none (another table than the grave table, or the memo not shown).
  int32_t MemoCol = 0;
};

// How the shown columns fit a page: the font size they are printed at and
// each grid column's width in twips (0 for a column not printed).
struct ReportColumns {
  double FontSize = kReportFontDefault;
  std::vector<double> Width;
  // The row's width at the font size asked for, before any fitting.
  double Natural = 0;
  // Some column is narrower than its text even at the floor size.
  bool Cut = false;
};

// Sets the canvas's font to the report's (name, size 7 to 14, regular).
void SetReportFont(platform::Surface& canvas, const ReportOptions& options);

// Each grid column's printed width at the canvas's current font: its widest
// shown record cell and its bold title, each after the leading blank the
// run writes, plus a blank's width before the next column. Columns not
// printed (width 0 in the select table, or before FixedCols) are 0.
std::vector<double> MeasureReportColumns(const core::TableGrid& grid, platform::Surface& canvas);
// A column's printed title: its title lines (header rows 3 to 5) on one
// line, so that "Birth" over "Date" prints "Birth Date" and four date
// columns can be told apart on paper.
std::string ReportColumnTitle(const core::TableGrid& grid, int32_t col);

// True when the shown columns at the report's font are wider than the
// room between the margins of a page pageWidth wide. Sets the canvas's font.
bool ReportWiderThanPage(const ReportOptions& options, const core::TableGrid& grid, double pageWidth,
                         platform::Surface& canvas);

// The columns fitted to a page pageWidth wide: at their measured widths
// spread to fill the room when the row is narrower; else at a font scaled
// down evenly until the row fits, not below kReportFontFloor; a row still too
// wide then narrows only its widest columns to one common width. Leaves the
// canvas at the report font of the returned size.
ReportColumns FitReportColumns(const ReportOptions& options, const core::TableGrid& grid, double pageWidth,
                               platform::Surface& canvas);

// The page in twips; S is the report font's line height.
struct ReportGeometry {
  double PW = 0, PH = 0;
  double L = 0, R = 0, T = 0;
  double S = 0;
  // 0.85 x PH / S rounded; never below 3, so every page holds a data row.
  int32_t LinesPerPage = 3;
  // The x of every grid column (columns before FixedCols: L), and where its
  // room ends: the next shown column's x, R for the last one.
  std::vector<double> ColX;
  std::vector<double> ColEnd;
};

// The text as it fits the width on the canvas's font: whole when it fits,
// else its longest start that fits with "…" after it, else nothing.
std::string FitReportText(const platform::Surface& canvas, const std::string& text, double width);

// The geometry of a page of the given size: the columns side by side from
// L at the given widths (one a grid column; see ReportColumns).
ReportGeometry ComputeReportGeometry(const std::vector<double>& colWidths, double pageWidth, double pageHeight,
                                     double lineHeight);

// The pages a print of the grid gives: the pagination the run itself
// follows, at least 1.
int32_t EstimateReportPages(const core::TableGrid& grid, int32_t linesPerPage, int32_t memoCol);

// False when two neighbouring record rows (shown or not) are out of last
// name / first name order by the sort's own cell compare.
bool ReportRowsSorted(const core::TableGrid& grid, int32_t lastCol, int32_t firstCol);

enum class ReportMode { Preview, Print };

struct ReportRunResult {
  ReportGeometry Geometry;
  double FontSize = kReportFontDefault;  // the size the rows were written at
  bool Cut = false;                      // some cell may be cut (see ReportColumns)
  int32_t EstimatedPages = 1;
  int32_t Pages = 0;  // pages begun (Print: handed to the sink)
  int32_t Lines = 0;  // rows written, the column titles included
};

// Called in Print mode with the canvas when a page is complete; the run
// clears the canvas (Cls) afterwards, and the sink may empty its record.
using ReportPageSink = std::function<void(platform::Surface& page)>;

// Composes the report on the canvas, which is the page (pageWidth by
// pageHeight twips in its default scale). Preview stops after
// kReportPreviewLines lines; Print hands every page to the sink. A grid
// without record rows draws nothing. `stop`, asked after every page handed
// to the sink, ends the run there when it answers true (the user cancelled).
ReportRunResult RunReport(ReportMode mode, const ReportOptions& options, const core::TableGrid& grid,
                          double pageWidth, double pageHeight, platform::Surface& canvas,
                          const ReportPageSink& sink, const std::function<bool()>& stop = {});

}  // namespace printing
