#pragma once
// Merging the rows of another database's CSV file (the program's own export
// or the like) into the grave table.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/tablegrid.h"

namespace settings {

struct MergePlan {
  // Not empty: nothing may be added, and this says why.
  std::string refusal;
  // Leading import rows that are the grave table's title lines (at most
  // three), which also name the columns.
  int32_t titleLines = 0;
  // The import rows (grid rows, ascending) that are no records: the title
  // lines, a later row whose cells are the same titles, and leading rows
  // the user said are none.
  std::vector<int32_t> leftOut;
  // For import column c (index c), the grave column it fills; 0: none.
  std::vector<int32_t> targets;
};

// Asked about one of the file's first rows (an import grid row): true when
// it is a record to add.
using IsRecordQuestion = std::function<bool(int32_t row)>;

// Reads the import table's leading rows: a row whose values, trimmed and in
// any case, are the grave table's header row 5, 4 or 3 of its saved columns
// in order, some columns left out (as the export leaves out hidden ones), is
// a title line. With titles, each import column goes to the grave column its
// last title line names; without, the file must have one column per saved
// grave column, in order. A row whose cells are titles so is never a record,
// wherever it stands. The first three rows of the file may be titles in
// other words, or lines of no record at all: each of them that is no title
// line is put to isRecord (when given) until one is a record; those it
// answers false for are left out. Refused: a title-less file of another
// width, an import column with values but no grave column, a file with no
// record left.
MergePlan PlanMerge(const core::TableGrid& import, const core::TableGrid& graves,
                    const IsRecordQuestion& isRecord = nullptr);

// The question of the command about a leading row: the row's number in the
// file and its values.
std::string IsRecordPrompt(const core::TableGrid& import, int32_t row);

// Adds each import row that is not left out as a live row at the end of the
// grave table (a free last row is used first) and fills the planned
// columns. Returns the first row added (graves.Rows() when none was).
int32_t MergeImportRows(const MergePlan& plan, const core::TableGrid& import, core::TableGrid& graves);

}  // namespace settings
