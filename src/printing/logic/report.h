#pragma once
// The select-table report without widgets: the page geometry, the page
// count, the order check of the grave rows, and the run that composes the
// shown rows of the select table page by page on a page-sized canvas.
//
// A page: the header text centred at 5 % of the height; from 10 % down one
// line per row (line 0 holds the column titles); the page number under the
// last line. No text crosses into the next column or past the page box: a
// cell too long for its column is cut and ends with "…". Rows that carry a memo (grave table, memo shown, memo not
// empty) take a second line. A row and its memo line always stay on one page.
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

// The geometry of a page of the given size on the canvas's report font
// (the caller has set it). The columns spread over 90 % of the width by
// their widths in the select table; a table whose shown columns have no
// width at all starts every column at L.
ReportGeometry ComputeReportGeometry(const core::TableGrid& grid, double pageWidth, double pageHeight,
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
