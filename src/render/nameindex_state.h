#pragma once
// The name index page: the layout the map preview computes before it draws
// the IDX record (NameIndexLayout), whether the select table holds the
// sorted copy of the grave table the index lists (NameIndexGridLoaded), and
// the lines of the page once flowed, which every tile of the page reuses.
// Unlike the drawing scratch of render::Drawing() this outlives a drawing:
// the preview sets it, and each drawing of the index reads it.
#include <cstdint>
#include <string>
#include <vector>

namespace render {

// All values in index units (screen pixels at ScreenDpiX/Y). Cursor lines
// are screen lines minus 4: a line at cursor line c of column k is drawn in
// the box from (k x IdxColumnWidth, (c + 4) x IdxLineHeight).
struct NameIndexLayout {
  float IdxAreaWidth = 0, IdxAreaHeight = 0;
  int32_t IdxScopeRcd = 0;  // the CEM, SEC or BLK whose names are listed
  int32_t IdxInsetRcd = 0;  // the record drawn as the inset map
  float IdxInsetWidth = 0, IdxInsetHeight = 0;
  int32_t IdxInsetLeft = 0, IdxInsetTop = 0;
  int32_t IdxNameCount = 0;
  int32_t IdxColumnRatio = 20;
  float IdxLineHeight = 0, IdxColumnWidth = 0;
  int32_t IdxLinesPerColumn = 0, IdxColumns = 0;
  // With no inset the top line is -4 and the left column lies beyond the last.
  int32_t IdxInsetTopLine = -4, IdxInsetBottomLine = -4, IdxInsetLeftCol = 0, IdxInsetRightCol = 0;
  int32_t IdxHeaderLines = 0;
  // Where names resume below an inset that spans the top: "TOP" or "BOT".
  std::string IdxStart = "TOP";
  // The legend's column and screen line of its top edge; the legend is 19
  // lines tall. LegendForced: no free place was found and it stands at the
  // lower right over whatever is there (the layout has said so once).
  int32_t IdxLegendCol = 0, IdxLegendLine = 0;
  bool LegendForced = false;

  bool operator==(const NameIndexLayout&) const = default;
};

// One line of the page: a column header, a name (a row of ReportGrid) or a
// ruled blank line.
struct IndexLine {
  enum class Kind : uint8_t { Header, Name, Blank };
  int32_t Col = 0, Line = 0;  // column and cursor line
  Kind What = Kind::Blank;
  int32_t Row = 0;            // the ReportGrid row of a name
};

// What the lines of a page were flowed from; the same inputs give the same lines.
struct IndexFlowKey {
  NameIndexLayout Layout;
  uint64_t GridStamp = 0, StrucStamp = 0;  // ReportGrid's and StrucGrid's
  int32_t GridRows = 0;
  std::string Opts;
  int32_t ExtraLines = 0, CemPos = 0;
  bool operator==(const IndexFlowKey&) const = default;
};

struct NameIndexState {
  NameIndexLayout Layout;
  // -1 once ReportGrid holds every grave row sorted by name for the index;
  // the preview sets it to 0 when its window is activated.
  int NameIndexGridLoaded = 0;
  // The flowed lines and what they were flowed from.
  std::vector<IndexLine> Lines;
  IndexFlowKey LinesKey;
  bool LinesValid = false;
  // Text measurements made by the drawings of the page, for the benchmark.
  int64_t TextWidthCalls = 0;

  void reset() { *this = NameIndexState(); }
};

NameIndexState& NameIndexPage();

}  // namespace render
