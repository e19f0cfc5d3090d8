#pragma once
// Merging the rows of another database's CSV file (the program's own export
// or the like) into the grave table.
#include <cstdint>
#include <string>
#include <vector>

#include "core/tablegrid.h"

namespace settings {

struct MergePlan {
  // Not empty: nothing may be added, and this says why.
  std::string refusal;
  // Leading import rows that are title lines, skipped (at most three).
  int32_t titleLines = 0;
  // For import column c (index c), the grave column it fills; 0: none.
  std::vector<int32_t> targets;
};

// Reads the import table's leading rows: a row whose values, trimmed and in
// any case, are the grave table's header row 5, 4 or 3 of its saved columns
// in order, some columns left out (as the export leaves out hidden ones), is
// a title line. With titles, each import column goes to the grave column its
// last title line names; without, the file must have one column per saved
// grave column, in order. Refused: a title-less file of another width, an
// import column with values but no grave column, a file of titles only.
MergePlan PlanMerge(const core::TableGrid& import, const core::TableGrid& graves);

// Adds each import row after the title lines as a live row at the end of the
// grave table (a free last row is used first) and fills the planned
// columns. Returns the first row added (graves.Rows() when none was).
int32_t MergeImportRows(const MergePlan& plan, const core::TableGrid& import, core::TableGrid& graves);

}  // namespace settings
