#include "core/selecttable.h"

#include <algorithm>

#include "core/corewindows.h"
#include "core/find_state.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/selecttable_state.h"
#include "core/tables_state.h"
#include "platform/events.h"
#include "platform/text.h"

namespace core {

namespace {

constexpr int32_t kFirstDataCol = 2;
constexpr int32_t kWorkRow = 6;
constexpr int32_t kCopyFixedRows = 6;

// The table name of a grid that may be empty.
std::string NameOf(const TableGrid& g) {
  return g.Rows() > 0 && g.Cols() > 0 ? GetTableName(g) : std::string();
}

int32_t WholeNumber(const std::string& text) { return RoundHalfEven32(Val(text)); }

int32_t StandardHeight(const TableGrid& g) { return g.Rows() > 5 ? g.RowHeight(5) : TableGrid::kDefaultRowHeight; }

// Reloads the control after changes to heights or widths, keeping its view.
void Reload(TableGrid& g) {
  if (auto* c = GridControlOf(g)) c->Reload();
}

bool RowInView(const TableGrid& g, const platform::GridControl* c, int32_t row) {
  return c && c->RowIsVisible(row);
}
bool ColInView(const TableGrid& g, const platform::GridControl* c, int32_t col) {
  return c && c->ColIsVisible(col);
}

}  // namespace

// --- controls -------------------------------------------------------------------

platform::GridControl* GridControlOf(const TableGrid& grid) {
  for (const auto& v : SelectTable().GridViews)
    if (v.grid == &grid) return v.control;
  return nullptr;
}

void AttachGridControl(TableGrid& grid, platform::GridControl* control) {
  auto& views = SelectTable().GridViews;
  views.erase(std::remove_if(views.begin(), views.end(),
                             [&](const GridView& v) { return v.grid == &grid || (control && v.control == control); }),
              views.end());
  if (!control) return;
  auto source = std::make_shared<TableGridSource>(&grid);
  views.push_back({&grid, control, source});
  control->SetSource(source);
  ShowGridChanges(grid);
}

void DetachGridControl(const TableGrid& grid) {
  auto& s = SelectTable();
  s.GridViews.erase(std::remove_if(s.GridViews.begin(), s.GridViews.end(),
                                   [&](const GridView& v) { return v.grid == &grid; }),
                    s.GridViews.end());
  if (s.HiliteState.grid == &grid) s.HiliteState = HiliteInfo();
}

void ShowGridChanges(TableGrid& grid) {
  auto* c = GridControlOf(grid);
  if (!c) return;
  c->Reload();
  c->SetCurrentCell(grid.Row, grid.Col);
  c->SetTopRow(grid.TopRow);
  c->SetLeftCol(grid.LeftCol);
  // The control stops short of rows and columns it cannot scroll to.
  grid.TopRow = c->TopRow();
  grid.LeftCol = c->LeftCol();
}

void PullGridView(TableGrid& grid) {
  auto* c = GridControlOf(grid);
  if (!c) return;
  grid.Row = c->Row();
  grid.Col = c->Col();
  grid.TopRow = c->TopRow();
  grid.LeftCol = c->LeftCol();
}

// --- copies -------------------------------------------------------------------------

void CopyGridTable(const TableGrid& source, TableGrid& target, const std::string& filter, int32_t extra) {
  if (&source == &target) return;  // the copy would wipe what it copies
  auto& tables = Tables();
  auto& options = Options();
  auto& selectTable = SelectTable();
  const int32_t cols = source.Cols();
  const bool all = filter.find("ALL") != std::string::npos;
  // A copy of the whole table writes over the rows the target already has:
  // the select table mostly holds the same table again, so its rows and
  // most of their cells keep their storage, and nothing is freed and
  // allocated again row by row. Rows past the source's are cut.
  const int32_t kept = all ? std::max(kFirstRecordRow, std::min(target.Rows(), source.Rows())) : kFirstRecordRow;
  if (target.Rows() > kept) target.SetRows(kept);
  target.SetCols(cols);
  target.FixedCols = source.FixedCols;
  target.FixedRows = 0;

  // Header rows: cells copied, hidden where the source hides them (a shown
  // source row leaves the row's height as it was).
  for (int32_t r = 0; r < kFirstRecordRow; ++r) {
    if (r >= target.Rows()) target.InsertRowAt(r);
    if (r < source.Rows()) {
      target.CopyRow(r, source, r);
      if (source.RowHeight(r) == 0) target.RowHeight(r) = 0;
    } else {
      target.ClearRow(r);
    }
  }
  if (all && source.Rows() > kFirstRecordRow) {
    // The cells go over as one block (the header rows again among them, as
    // just copied); the heights are the target's own.
    target.ReserveRows(source.Rows() + std::max(extra, 0));
    target.CopyCells(source);
    for (int32_t r = kFirstRecordRow; r < source.Rows(); ++r)
      target.RowHeight(r) = source.RowHeight(r) == 0 ? 0 : TableGrid::kDefaultRowHeight;
  }
  if (!all && extra <= 0) extra = 1;
  for (int32_t i = 0; i < extra; ++i)
    target.AppendRow(std::vector<std::string>(cols), TableGrid::kDefaultRowHeight);

  target.FixedRows = source.FixedRows;
  const bool report = &target == &selectTable.ReportGrid;
  if (report) target.FontSize = options.ReportFontSize;
  FormatGrid(target);

  // The former rows are gone: the view starts again at the first scrolling
  // row, and no cell keeps a colour.
  target.Row = std::min(target.FixedRows, target.Rows() - 1);
  target.TopRow = target.Row;
  target.Col = std::clamp(target.Col, std::min(kFirstDataCol, cols - 1), cols - 1);
  if (target.LeftCol >= cols) target.LeftCol = 0;
  if (auto* c = GridControlOf(target)) c->ClearCellColors();

  if (report) {
    Windows().SetUndoEnabled(false);
    Finds().StoredFind.RowsFound = target.Rows() - kFirstRecordRow;
    if (&source == tables.GrvGrid) ApplyColumnShowMode();
  }
  ShowGridChanges(target);
}

void FormatGrid(TableGrid& grid) {
  if (grid.Rows() > 2) {
    for (int32_t c = std::max(grid.FixedCols, 0); c < grid.Cols(); ++c) {
      SetColWidth(grid, c, WholeNumber(grid.Text(2, c)));
      SetColType(grid, c, grid.Text(1, c));
    }
  }
  for (int32_t c = 0; c < std::min(grid.FixedCols, grid.Cols()); ++c) grid.ColWidth(c) = 0;
  for (int32_t r : {0, 1, 2, 3, 4, kWorkRow})
    if (r < grid.Rows()) grid.RowHeight(r) = 0;
  const int32_t standard = StandardHeight(grid);
  for (int32_t r : {3, 4}) {
    if (r >= grid.Rows()) continue;
    for (int32_t c = std::max(grid.FixedCols, 0); c < grid.Cols(); ++c) {
      if (!platform::Trim(grid.Text(r, c)).empty()) {
        grid.RowHeight(r) = standard;
        break;
      }
    }
  }
  grid.FixedRows = kCopyFixedRows;
}

void RefreshReportRows() {
  TableGrid& rg = SelectTable().ReportGrid;
  if (rg.Rows() <= kFirstRecordRow) return;
  const std::string name = NameOf(rg);
  TableGrid* src = name.empty() ? nullptr : FindTableGrid(name);
  if (!src) return;  // nothing to refresh from
  PullGridView(rg);  // freeing a row moves the current row from where the user left it
  for (int32_t r = kFirstRecordRow; r < rg.Rows(); ++r) {
    if (rg.RowHeight(r) <= 0) continue;
    if (GetRowKind(rg, r) != "D") rg.RowHeight(r) = 0;
    // A record number the source does not hold (a blank row, a damaged
    // cell) is no live record either.
    const int32_t n = WholeNumber(rg.Text(r, 1));
    const bool live = n >= kFirstRecordRow && n < src->Rows() && GetRowKind(*src, n) == "D";
    if (!live) {
      DeleteRow(rg, r);
      continue;
    }
    if (rg.RowHeight(r) > 0) CopyRecord(*src, n, rg, r);
  }
  ShowGridChanges(rg);
}

void ShowRestoredRecord(const TableGrid& table, int32_t oldRecord, int32_t newRecord) {
  TableGrid& rg = SelectTable().ReportGrid;
  if (&rg == &table || rg.Rows() <= kFirstRecordRow || rg.Cols() < 2) return;
  if (newRecord < kFirstRecordRow || newRecord >= table.Rows()) return;
  const std::string name = NameOf(rg);
  if (name.empty() || FindTableGrid(name) != &table) return;
  PullGridView(rg);
  // A delete freed the select table's row and kept its record number; a
  // delete in the lot window leaves the row showing the dead record until
  // that window closes, so an undo made there finds it still shown.
  const bool oldLive = oldRecord != newRecord && oldRecord >= kFirstRecordRow && oldRecord < table.Rows() &&
                       GetRowKind(table, oldRecord) == "D";
  int32_t at = 0;
  bool freed = false;
  for (int32_t r = kFirstRecordRow; r < rg.Rows() && at == 0; ++r) {
    if (WholeNumber(rg.Text(r, 1)) != oldRecord) continue;
    if (GetRowKind(rg, r) != "D")
      at = r, freed = true;
    else if (!oldLive)
      at = r;
  }
  if (freed) {
    SetRowKind(rg, at, "D");
    rg.RowHeight(at) = rg.RowHeight(5);
  } else if (at == 0) {
    InsertRow(rg, rg.Rows() - 1, "D");
    at = rg.Rows() - 1;
  }
  CopyRecord(table, newRecord, rg, at);
  ShowGridChanges(rg);
}

// --- view and highlight ------------------------------------------------------------

void ScrollToCell(TableGrid& grid, int32_t row, int32_t col) {
  auto* c = GridControlOf(grid);
  if (row >= 0 && row < grid.Rows() && !RowInView(grid, c, row)) {
    grid.TopRow = row;
    if (c) {
      c->SetTopRow(row);
      grid.TopRow = c->TopRow();
    }
  }
  if (col >= 0 && col < grid.Cols() && !ColInView(grid, c, col)) {
    grid.LeftCol = col;
    if (c) {
      c->SetLeftCol(col);
      grid.LeftCol = c->LeftCol();
    }
    platform::DoEvents();
  }
  HiliteRow(grid, col, row);
}

void HiliteRow(TableGrid& grid, int32_t col, int32_t row) {
  auto& options = Options();
  auto& selectTable = SelectTable();
  // The row highlighted again (the record form highlights the row the lot
  // window highlighted) keeps its colours: taken off and put back, every
  // cell of it would be painted again for nothing.
  const HiliteInfo& h = selectTable.HiliteState;
  const bool sameRow = h.col != 0 && h.grid == &grid && h.row == row;
  if (!sameRow) ClearHilite();
  if (row < 0 || row >= grid.Rows() || grid.Cols() == 0) return;  // no such row: nothing to paint
  // A highlight asked for with column 0 still paints the row; it is
  // remembered with column 1 so the next ClearHilite takes it off again.
  selectTable.HiliteState = HiliteInfo{&grid, row, std::max(col, 1)};
  const int32_t first = std::min(kFirstDataCol, grid.Cols() - 1);
  const int32_t last = grid.Cols() - 1;
  auto* c = GridControlOf(grid);
  grid.Row = row;
  grid.Col = first;
  const bool cell = col >= kFirstDataCol && col < grid.Cols();
  if (c) {
    // Each cell is given its last colours once (a cell given the row's
    // colours and then the cell's would change twice).
    auto rowColors = [&](int32_t from, int32_t to) {
      if (from <= to) c->SetCellColors(row, from, to, options.RowHiliteBackColor, options.RowHiliteForeColor);
    };
    if (cell) {
      rowColors(first, col - 1);
      rowColors(col + 1, last);
    } else {
      rowColors(first, last);
    }
  }
  if (cell) {
    grid.Col = col;
    if (c) c->SetCellColors(row, col, col, options.CellHiliteBackColor, options.CellHiliteForeColor);
  }
  if (c) c->SetCurrentCell(grid.Row, grid.Col);
}

void ClearHilite() {
  auto& h = SelectTable().HiliteState;
  if (h.col != 0 && h.grid && h.row >= 0 && h.row < h.grid->Rows() && h.grid->Cols() > 0) {
    if (auto* c = GridControlOf(*h.grid))
      c->SetCellColors(h.row, std::min(kFirstDataCol, h.grid->Cols() - 1), h.grid->Cols() - 1, 0, 0);
  }
  h.col = 0;
}

void ClearHiliteBeforeReload(std::initializer_list<const TableGrid*> reloaded) {
  auto& h = SelectTable().HiliteState;
  for (const TableGrid* g : reloaded)
    if (h.grid == g) {
      h.col = 0;
      return;
    }
  ClearHilite();
}

// --- counts ---------------------------------------------------------------------------

int32_t CountShownRows(const TableGrid& grid) {
  int32_t n = 0;
  for (int32_t r = kFirstRecordRow; r < grid.Rows(); ++r) n += grid.RowHeight(r) > 0;
  return n;
}

int32_t CountMemoRows(const TableGrid& grid) {
  if (NameOf(grid) != "grv") return 0;
  const int32_t memo = Tables().GrvCols.Memo;
  if (memo <= 0 || memo >= grid.Cols()) return 0;
  int32_t n = 0;
  for (int32_t r = kFirstRecordRow; r < grid.Rows(); ++r)
    n += grid.RowHeight(r) > 0 && !grid.Text(r, memo).empty();
  return n;
}

// --- column groups ----------------------------------------------------------------------

namespace {
template <typename F>
void ForGroupColumns(const TableGrid& grid, const ColumnGroup& group, F f) {
  for (int32_t c : group) {
    if (c < 1) break;
    if (c < grid.Cols()) f(c);
  }
}
}  // namespace

void HideColumnGroups(TableGrid& grid, const std::string& letters) {
  const auto& s = Tables();
  const std::string l = platform::UpperCase(letters);
  auto hide = [&](int32_t c) { grid.ColWidth(c) = 0; };
  if (l.find('A') != std::string::npos) ForGroupColumns(grid, s.HiddenCols, hide);
  if (l.find('B') != std::string::npos) ForGroupColumns(grid, s.BurialCols, hide);
  if (l.find('O') != std::string::npos) ForGroupColumns(grid, s.AddressCols, hide);
}

void ShowColumnGroups(TableGrid& grid, const std::string& letters) {
  const auto& s = Tables();
  const std::string l = platform::UpperCase(letters);
  auto show = [&](int32_t c) { ApplyColWidth(grid, c); };
  if (l.find('B') != std::string::npos) ForGroupColumns(grid, s.BurialCols, show);
  if (l.find('O') != std::string::npos) ForGroupColumns(grid, s.AddressCols, show);
  HideColumnGroups(grid, "A");
}

void ApplyColumnShowMode() {
  auto& s = SelectTable();
  if (s.ReportShowMode.empty()) s.ReportShowMode = "OB";
  if (!platform::EqualsNoCase(NameOf(s.ReportGrid), "grv")) return;
  HideColumnGroups(s.ReportGrid, "OB");
  ShowColumnGroups(s.ReportGrid, s.ReportShowMode);
  Reload(s.ReportGrid);
}

void ApplyReportFontSize() {
  auto& options = Options();
  auto& selectTable = SelectTable();
  TableGrid& rg = selectTable.ReportGrid;
  rg.FontSize = options.ReportFontSize;
  for (int32_t c = kFirstDataCol; c < rg.Cols(); ++c)
    if (rg.ColWidth(c) > 0) ApplyColWidth(rg, c);
  Reload(rg);
}

// --- developer views ---------------------------------------------------------------------

void RestoreColWidths(TableGrid& grid) {
  if (grid.Rows() <= 2) return;
  for (int32_t c = kFirstDataCol; c < grid.Cols(); ++c)
    grid.ColWidth(c) = DisplayWidth(grid, WholeNumber(grid.Text(2, c)));
  Reload(grid);
}

void ShowAllRows(TableGrid& grid) {
  const int32_t standard = StandardHeight(grid);
  for (int32_t r = kFirstRecordRow; r < grid.Rows(); ++r) grid.RowHeight(r) = standard;
  Reload(grid);
  ScrollToCell(grid, kFirstRecordRow, kFirstDataCol);
}

void ShowFixedColumns(TableGrid& grid) {
  for (int32_t c = 0; c < std::min(kFirstDataCol, grid.Cols()); ++c) grid.ColWidth(c) = DisplayWidth(grid, 8);
  Reload(grid);
}

void ShowHeaderRows(TableGrid& grid) {
  const int32_t standard = StandardHeight(grid);
  for (int32_t r = 0; r < std::min(kFirstRecordRow, grid.Rows()); ++r) grid.RowHeight(r) = standard;
  Reload(grid);
  ScrollToCell(grid, kFirstRecordRow, kFirstDataCol);
}

}  // namespace core
