/*
 * Empties the grave, owner and lot comment grids in memory; ClearRecordTables then rebuilds the
 * burial lists, select table and search set from the empty grave grid.
 */
#include "core/recordtables.h"

#include <string>

#include "core/burials.h"
#include "core/find_state.h"
#include "core/searchset.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"

namespace core {

namespace {

// A null grid is skipped; otherwise the grid keeps one record row, which then goes through
// DeleteRow.
void EmptyTable(TableGrid* g) {
  if (!g) return;
  g->SetRows(kFirstRecordRow + 1);
  g->Row = kFirstRecordRow;  // the current row may have been cut off
  // An empty column 1 gets the row's own number before DeleteRow runs.
  if (g->Text(kFirstRecordRow, 1).empty()) g->SetText(kFirstRecordRow, 1, std::to_string(kFirstRecordRow));
  DeleteRow(*g, kFirstRecordRow);
  MarkTableChanged(*g);
}

}  // namespace

void EmptyRecordTables() {
  TablesState& t = Tables();
  EmptyTable(t.GrvGrid);
  EmptyTable(t.OwnersGrid);
  EmptyTable(t.LotcomGrid);
}

void ClearRecordTables() {
  TablesState& t = Tables();
  EmptyRecordTables();
  // Without a grave grid there is nothing to rebuild from.
  if (!t.GrvGrid) return;
  BuildBurialLists(*t.GrvGrid);
  CopyGridTable(*t.GrvGrid, SelectTable().ReportGrid, "ALL", 0);
  // The count is reset before BuildSearchSet reads the freshly copied report grid.
  Finds().StoredFind.RowsFound = 0;
  BuildSearchSet(SelectTable().ReportGrid);
}

}  // namespace core
