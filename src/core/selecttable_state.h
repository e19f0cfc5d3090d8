#pragma once
// The main window's select table (msfReport) and the grid controls that show
// copies of table grids (core/selecttable).
#include <string>
#include <vector>

#include "core/selecttable.h"
#include "core/tablegrid.h"

namespace core {

struct SelectTableState {
  // A copy of one table grid, the grave table after every load. Not in the
  // pool, never saved.
  TableGrid ReportGrid;
  // Column groups of the grave table it shows: "OB" both, "B" the burial
  // columns, "O" the purchase and address columns; "" counts as "OB".
  std::string ReportShowMode = "OB";
  HiliteInfo HiliteState;               // the highlighted row; col 0: none
  std::vector<GridView> GridViews;      // controls showing copies (AttachGridControl)
  // The sort levels of the next sort (core/sortrows): element L holds the
  // column of level L as text ("" for none) and "D" in SortDesc when it sorts
  // descending; element 0 is not used. The sort window empties SortCols to
  // element 0 so that the sort builds them again from header row 6.
  std::vector<std::string> SortCols{""};
  std::vector<std::string> SortDesc{""};
  // "NO" while the sort window is open, "YES" after its Sort button.
  std::string SortRequested = "NO";

  void reset() { *this = SelectTableState(); }
};

SelectTableState& SelectTable();

}  // namespace core
