#pragma once
// The rows of a lot grid (owners or burials) drawn on a lot sheet as text
// and lines: one text line a row, the shown header lines bold, each cell
// with one leading blank in its column (a text wider than its column runs
// on), a vertical line at each column's left, and the frame of the whole
// table growing row by row. With memo lines (the burial grid while
// ShowMemoCol is on) a row whose memo cell holds text takes three lines:
// its cells, "  Memo: " and the memo in a dotted box at the table's right
// edge, and an empty line. Rows stop at a bottom limit; when records are
// left the line "-------- (CONTINUED ON NEXT PAGE) ----------" follows.
#include <cstdint>
#include <string>
#include <vector>

#include "core/tablegrid.h"

namespace platform {
class Surface;
}

namespace printing {

// Where the grid goes on the canvas (twips, the canvas's scale) and how its
// memo column is printed.
struct SheetGrid {
  double Left = 0, Top = 0;
  // The memo column (GrvCols.Memo); never printed as a cell. 0: none.
  int32_t MemoCol = 0;
  // The memo of each record row on a line of its own under the row.
  bool MemoLines = false;
};

// The columns printed: from the first non-fixed column, every column wider
// than 0 except the memo column, closed up from Left. Their total width is
// the printed table's width.
double PrintedColumnsWidth(const core::TableGrid& grid, int32_t memoCol);

// Leaves out (width 0) the printed columns from the first whose right edge
// passes `limit` (twips from the table's left) on, so that the table ends
// within it, and returns their names (the header rows 3-5 joined), in order.
std::vector<std::string> LeaveOutColumnsPast(core::TableGrid& grid, int32_t memoCol, double limit);

// Prints rows 3 to the last (rows of height 0 left out) while the expected
// bottom of the next row stays above limit; limit is held to the canvas's
// bottom less two rows (of row 7's height), so every row printed is on the
// canvas. The next row is expected as tall as the last one, or, when it
// has a memo to print, two lines and the memo's lines (a memo wraps within
// the table's width). Returns the last printed record row (7 on)
// whose record number (column 1) is not empty, 6 when none was printed.
// Draws in the canvas's font and pen; its bold and draw style are put back.
int32_t PrintGridRows(const core::TableGrid& grid, platform::Surface& canvas, const SheetGrid& place,
                      double limit);

}  // namespace printing
