#pragma once
// The select table: the grid above the map panes (ReportGrid), a copy of one
// table grid, by default the grave table. The finders hide and show its
// rows, the view commands switch its column groups. The lot window, the name
// index and the finder and sort windows make their own copies the same way.
//
// A copy differs from a table grid in that rows 0-5 stay in place (FixedRows
// 6) while row 6, the hidden work row, scrolls with the data; header rows 0,
// 1, 2 and 6 are hidden, row 5 (the title) is shown, rows 3 and 4 only when
// some data column has text there; column 1 of each data row holds the
// record number of its source row; a data row of height 0 is not selected;
// display widths follow the copy's own FontSize.
//
// A copy is a plain TableGrid; a grid control (platform::GridControl, the
// main window's msfReport) may be attached to show it. The functions here
// change the TableGrid and then tell its control; the control holds what
// only a screen has: cell colours and which rows and columns are in view.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/tablegrid.h"
#include "platform/gridcontrol.h"

namespace core {

// A table grid as a grid control reads it.
class TableGridSource final : public platform::GridSource {
 public:
  explicit TableGridSource(const TableGrid* g) : g_(g) {}
  int32_t Rows() const override { return g_->Rows(); }
  int32_t Cols() const override { return g_->Cols(); }
  std::string_view Text(int32_t row, int32_t col) const override { return g_->Text(row, col); }
  int32_t RowHeight(int32_t row) const override { return g_->RowHeight(row); }
  int32_t ColWidth(int32_t col) const override { return g_->ColWidth(col); }
  platform::GridAlign ColAlignment(int32_t col) const override {
    return g_->ColAlignment(col) == ColAlign::RightTop ? platform::GridAlign::RightTop
                                                       : platform::GridAlign::LeftTop;
  }
  int32_t FixedRows() const override { return g_->FixedRows; }
  int32_t FixedCols() const override { return g_->FixedCols; }
  double FontSize() const override { return g_->FontSize; }
  uint64_t Stamp() const override { return g_->Stamp(); }

 private:
  const TableGrid* g_;
};

// The highlighted row: grid, row and column; a column of 0 means none.
struct HiliteInfo {
  TableGrid* grid = nullptr;
  int32_t row = 0;
  int32_t col = 0;
};

// A control showing a grid.
struct GridView {
  const TableGrid* grid = nullptr;
  platform::GridControl* control = nullptr;
  std::shared_ptr<TableGridSource> source;
};

// --- controls ----------------------------------------------------------------
// Shows the grid in the control (one control per grid and one grid per
// control; nullptr only detaches). The control must be detached before it
// is destroyed.
void AttachGridControl(TableGrid& grid, platform::GridControl* control);
// Forgets the grid's control and any highlight on the grid; a window calls
// it before it destroys a copy or the control showing it.
void DetachGridControl(const TableGrid& grid);
platform::GridControl* GridControlOf(const TableGrid& grid);
// Tells the grid's control that rows, heights, widths or the shape changed
// (nothing when no control shows the grid), and hands it the current cell
// and the top row and left column the grid holds.
void ShowGridChanges(TableGrid& grid);
// Reads the current cell, top row and left column back from the control
// (the user moves them) into the grid.
void PullGridView(TableGrid& grid);

// --- copies ------------------------------------------------------------------
// Makes the target a copy of the source. With "ALL" in the filter (upper
// case) every data row comes along, hidden ones hidden; then `extra` blank
// shown rows (at least 1 without "ALL"). Into ReportGrid it also takes
// ReportFontSize, disables the Undo command and, for GrvGrid, applies the
// column groups. A grid is never copied onto itself.
void CopyGridTable(const TableGrid& source, TableGrid& target, const std::string& filter, int32_t extra);
// Widths and types of the data columns again from rows 2 and 1, fixed
// columns hidden, header rows 0-4 and 6 hidden but rows 3 and 4 shown when
// they hold a title; FixedRows 6.
void FormatGrid(TableGrid& grid);
// Brings the shown rows of ReportGrid up to date from the table grid of the
// same name: rows whose record is no longer live are freed, the others get
// the record's current cells. Hidden rows are left alone.
void RefreshReportRows();
// A record taken back by an undo of its delete has a new record number in
// table: the select table, when it shows that table, shows it again at the
// place of its freed row (found by the old record number), or at its end
// when it holds no such row.
void ShowRestoredRecord(const TableGrid& table, int32_t oldRecord, int32_t newRecord);

// --- view and highlight -----------------------------------------------------
// Scrolls the row to the top and the column to the left, each only when it
// is out of view, then HiliteRow.
void ScrollToCell(TableGrid& grid, int32_t row, int32_t col);
// Paints the row (first data column to the last) in the row highlight
// colours and, for a column of 2 or more, that cell in the cell highlight
// colours; leaves the current cell there and remembers it in HiliteState.
void HiliteRow(TableGrid& grid, int32_t col, int32_t row);
// Paints the remembered row in the grid's own colours when it still exists,
// and forgets it.
void ClearHilite();
// ClearHilite before the grids named are reloaded with every colour cleared
// (FlexGrid::ClearCellColors compares each cell with what it showed once the
// event loop runs): a highlight on one of them is forgotten and goes with the
// rest, so that a row highlighted again after the reload is not painted again.
// A highlight on another grid is taken off.
void ClearHiliteBeforeReload(std::initializer_list<const TableGrid*> reloaded);

// --- counts ------------------------------------------------------------------
int32_t CountShownRows(const TableGrid& grid);  // shown rows from 7 up
// Shown rows from 7 up with a memo; 0 unless the grid holds table "grv".
int32_t CountMemoRows(const TableGrid& grid);

// --- column groups of the grave table ---------------------------------------
// Letters "A" (HiddenCols), "B" (BurialCols), "O" (AddressCols), any case.
void HideColumnGroups(TableGrid& grid, const std::string& letters);
// Widths of "B" and "O" columns again from row 2, then hides group "A".
void ShowColumnGroups(TableGrid& grid, const std::string& letters);
// Shows the groups ReportShowMode names in ReportGrid ("" counts as "OB").
// Only while ReportGrid holds the grave table: the groups are grave-table
// column numbers and mean nothing in another table.
void ApplyColumnShowMode();
// ReportGrid takes ReportFontSize; its shown data columns get their widths again.
void ApplyReportFontSize();

// --- developer views -----------------------------------------------------------
void RestoreColWidths(TableGrid& grid);  // every column from 2: its row-2 width
void ShowAllRows(TableGrid& grid);       // every data row shown, free ones too
void ShowFixedColumns(TableGrid& grid);  // columns 0 and 1 eight characters wide
void ShowHeaderRows(TableGrid& grid);    // rows 0-6 shown

}  // namespace core
