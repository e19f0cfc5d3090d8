#include "core/tablegrid.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/tables_state.h"
#include "platform/program.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {

// --- TableGrid ----------------------------------------------------------------

TableGrid::TableGrid() = default;

void TableGrid::SetRows(int32_t n) {
  Touch();
  if (n < 0) n = 0;
  if (n < Rows()) {
    cells_.resize(n);
    rowHeight_.resize(n);
    return;
  }
  while (Rows() < n) InsertRowAt(Rows());
}

void TableGrid::SetCols(int32_t n) {
  Touch();
  if (n < 0) n = 0;
  int32_t grow = n - cols_;
  for (auto& r : cells_) r.resize(n);
  colWidth_.resize(n, grow > 0 ? DisplayWidth(*this, 8) : 0);
  colAlign_.resize(n, ColAlign::LeftTop);
  cols_ = n;
}

void TableGrid::AppendRow(std::vector<std::string> cells, int32_t height) {
  Touch();
  cells.resize(cols_);
  cells_.push_back(std::move(cells));
  rowHeight_.push_back(height);
}

void TableGrid::AppendRowFrom(const TableGrid& src, int32_t srcRow, int32_t height) {
  std::vector<std::string> cells(static_cast<size_t>(cols_));
  const int32_t n = std::min(cols_, src.cols_);
  for (int32_t c = 0; c < n; ++c) cells[c] = src.cells_[srcRow][c];
  AppendRow(std::move(cells), height);
}

void TableGrid::InsertRowAt(int32_t at) {
  Touch();
  cells_.insert(cells_.begin() + at, std::vector<std::string>(cols_));
  rowHeight_.insert(rowHeight_.begin() + at, kDefaultRowHeight);
}

// Out of line: inlined into its callers, GCC 12 takes a string made for the
// call and the cell for one that may overlap and warns (-Wrestrict).
void TableGrid::SetText(int32_t row, int32_t col, std::string_view text) {
  Touch();
  cells_[row][col].assign(text);
}

void TableGrid::SetRow(int32_t row, std::vector<std::string> cells) {
  Touch();
  cells.resize(cols_);
  cells_[row] = std::move(cells);
}

void TableGrid::TakeRows(int32_t first, std::vector<std::vector<std::string>>& into) {
  Touch();
  first = std::clamp(first, 0, Rows());
  into.reserve(into.size() + static_cast<size_t>(Rows() - first));
  for (int32_t r = Rows() - 1; r >= first; --r) into.push_back(std::move(cells_[r]));
  cells_.resize(static_cast<size_t>(first));
  rowHeight_.resize(static_cast<size_t>(first));
}

void TableGrid::ClearRow(int32_t row) {
  Touch();
  for (std::string& cell : cells_[row]) cell.clear();
}

void TableGrid::CopyRow(int32_t row, const TableGrid& src, int32_t srcRow) {
  Touch();
  if (&src == this && row == srcRow) return;
  std::vector<std::string>& dst = cells_[row];
  const std::vector<std::string>& from = src.cells_[srcRow];
  const int32_t n = std::min(cols_, src.cols_);
  for (int32_t c = 0; c < n; ++c) dst[c] = from[c];
  for (int32_t c = n; c < cols_; ++c) dst[c].clear();
}

void TableGrid::SwapRowCells(int32_t a, int32_t b) {
  Touch();
  std::swap(cells_[a], cells_[b]);
}

void TableGrid::ReorderRows(int32_t first, const std::vector<int32_t>& order) {
  Touch();
  const size_t n = order.size();
  std::vector<std::vector<std::string>> cells(n);
  std::vector<int32_t> heights(n);
  for (size_t i = 0; i < n; ++i) {
    cells[i] = std::move(cells_[order[i]]);
    heights[i] = rowHeight_[order[i]];
  }
  for (size_t i = 0; i < n; ++i) {
    cells_[first + i] = std::move(cells[i]);
    rowHeight_[first + i] = heights[i];
  }
}

void TableGrid::MoveColumn(int32_t from, int32_t to) {
  if (from == to) return;
  Touch();
  auto move = [&](auto& v) {
    if (from > to)
      std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
    else
      std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
  };
  for (auto& r : cells_) move(r);
  move(colWidth_);
  move(colAlign_);
}

// --- pool --------------------------------------------------------------------

TableGrid* FindTableGrid(const std::string& tableName) {
  auto& s = Tables();
  for (size_t i = 1; i < s.flxGrid.size(); ++i) {
    TableGrid& g = s.flxGrid[i];
    std::string name = GetTableName(g);
    if (name.empty()) s.FreeTableGrid = &g;
    if (platform::EqualsNoCase(name, tableName)) return &g;
  }
  return nullptr;
}

TableGrid& TableGridMember(const std::string& tableName) {
  auto& s = Tables();
  TableGrid* g = FindTableGrid(tableName);
  if (!g && s.FreeTableGrid) {
    g = s.FreeTableGrid;
    s.FreeTableGrid = nullptr;
  }
  if (!g) {
    s.flxGrid.emplace_back();
    g = &s.flxGrid.back();
  }
  return *g;
}

void ResetTableGrid(TableGrid& t, const std::string& tableName) {
  t = TableGrid();  // drops the old cells at once
  t.SetRows(0);     // a fresh stamp: indexes over the old table are stale
  static const char* const kPrefix[] = {"T", "S", "H", "H", "H", "A"};
  t.SetCols(1);
  t.SetRows(8);
  t.SetText(0, 0, "Fxxxxx" + tableName);
  for (int i = 0; i < 6; ++i) t.SetText(i + 1, 0, std::string(kPrefix[i]) + "xxxxx");
  t.SetText(7, 0, "xxxxxx");
  InsertColumn(t, 0, "", "N", 6);
  InsertColumn(t, 1, "", "T", 8);
  t.FixedCols = 2;
  t.ColWidth(0) = 0;
  t.ColWidth(1) = 0;
  for (int32_t r = 0; r <= 7; ++r) t.SetText(r, 1, std::to_string(r));
  t.FixedRows = kFirstRecordRow;
  for (int32_t r : {0, 1, 2, 3, 4, 6}) t.RowHeight(r) = 0;
  t.Row = 7;
  t.Col = 2;
  MarkTableChanged(t);
}

TableGrid& NewTableGrid(const std::string& tableName) {
  TableGrid& t = TableGridMember(tableName);
  ResetTableGrid(t, tableName);
  return t;
}

// --- header rows ---------------------------------------------------------------

namespace {
// Mid$-style substring: from a 1-based position, at most `len` characters.
std::string Mid(std::string_view s, size_t pos1, size_t len = std::string::npos) {
  if (pos1 < 1 || pos1 > s.size()) return std::string();
  return std::string(s.substr(pos1 - 1, len));
}
}  // namespace

std::string GetTableName(const TableGrid& g) {
  // The select table has no cells before the first database is open.
  if (g.Rows() == 0 || g.Cols() == 0) return {};
  return Mid(g.Text(0, 0), 7, 50);
}

std::string GetRowKind(const TableGrid& g, int32_t row) {
  const std::string_view c = g.Text(row, 0);
  return c.empty() ? std::string() : std::string(c.substr(0, 1));
}

void SetRowKind(TableGrid& g, int32_t row, const std::string& kind) {
  g.SetText(row, 0, kind.substr(0, 1) + Mid(g.Text(row, 0), 2, 30));
}

bool IsTableChanged(const TableGrid& g) {
  const std::string_view c = g.Text(0, 0);
  return !(c.size() >= 2 && c[1] == 'x');
}

namespace {
void SetChangedMark(TableGrid& g, char mark) {
  const std::string_view c = g.Text(0, 0);
  g.SetText(0, 0, std::string(c.substr(0, 1)) + mark + Mid(c, 3, 30));
}
}  // namespace

void MarkTableChanged(TableGrid& g) {
  SetChangedMark(g, 'U');
  g.NoteChangeMark();
}
void MarkTableSaved(TableGrid& g) { SetChangedMark(g, 'x'); }

std::string GetColType(const TableGrid& g, int32_t col) {
  if (col < g.FixedCols) return "T";
  return platform::UpperCase(g.Text(1, col).substr(0, 1));
}

void SetColType(TableGrid& g, int32_t col, const std::string& type) {
  if (col < g.FixedCols) return;
  std::string t = platform::UpperCase(platform::Trim(type)).substr(0, 1);
  g.SetText(1, col, t);
  g.ColAlignment(col) = t == "T" ? ColAlign::LeftTop : ColAlign::RightTop;
}

int32_t DisplayWidth(const TableGrid& g, int32_t chars) {
  return RoundHalfEven32(g.FontSize * chars * 15);
}

int32_t GetColWidth(const TableGrid& g, int32_t col) {
  if (col < g.FixedCols || g.ColWidth(col) == 0) return 0;
  return RoundHalfEven32(Val(g.Text(2, col)));
}

void SetColWidth(TableGrid& g, int32_t col, int32_t chars) {
  if (col >= g.FixedCols) g.SetText(2, col, std::to_string(chars));
  g.ColWidth(col) = DisplayWidth(g, chars);
}

void ApplyColWidth(TableGrid& g, int32_t col) {
  if (col < g.FixedCols) return;
  g.ColWidth(col) = DisplayWidth(g, RoundHalfEven32(Val(g.Text(2, col))));
}

// --- columns by name -------------------------------------------------------------

namespace {
std::string Squeeze(std::string s, bool dropSlash) {
  s = platform::UpperCase(platform::Trim(s));
  s.erase(std::remove_if(s.begin(), s.end(),
                         [&](char c) { return c == ' ' || (dropSlash && c == '/'); }),
          s.end());
  return s;
}
}  // namespace

int32_t FindColumnIfAny(const TableGrid& g, const std::string& name) {
  const std::string want = Squeeze(name, false);
  for (int32_t c = 2; c < g.Cols(); ++c) {
    std::string head = Squeeze(g.Text(3, c) + g.Text(4, c) + g.Text(5, c), true);
    if (head.compare(0, want.size(), want) == 0) return c;
  }
  return 0;
}

int32_t FindColumn(const TableGrid& g, const std::string& name) {
  int32_t c = FindColumnIfAny(g, name);
  if (c > 0) return c;
  platform::MsgBox(platform::CrLines({"   !!! BAD COLUMN NAME !!!", "",
                                      "Could not find column named: " + name +
                                          " in file: " + GetTableName(g)}));
  platform::EndProgram(1, "bad column name");
}

// --- rows -------------------------------------------------------------------------

int32_t NextShownRow(const TableGrid& g, int32_t row) {
  for (int32_t r = row + 1; r < g.Rows(); ++r)
    if (g.RowHeight(r) > 0) return r;
  return 0;
}

int32_t PrevShownRow(const TableGrid& g, int32_t row) {
  for (int32_t r = std::min(row - 1, g.Rows() - 1); r >= 6; --r)
    if (g.RowHeight(r) > 0) return r;
  return 0;
}

void DeleteRow(TableGrid& g, int32_t row) {
  MarkTableChanged(g);
  for (int32_t c = 2; c < g.Cols(); ++c) g.SetText(row, c, "");
  g.SetText(row, 0, "xxxxxx");
  int32_t found = NextShownRow(g, g.Row);
  if (found == 0) found = PrevShownRow(g, g.Row);
  if (found != 0) {
    g.RowHeight(row) = 0;
    g.Row = found;
  }
}

void InsertRow(TableGrid& g, int32_t row, const std::string& kind) {
  MarkTableChanged(g);
  const int32_t standard = g.RowHeight(5);
  if (GetRowKind(g, row) != "x") {
    g.InsertRowAt(row + 1);
    if (g.Cols() > 0) g.SetText(row + 1, 0, kind + "xxxxx");
    if (g.Cols() > 1) g.SetText(row + 1, 1, std::to_string(row + 1));
    g.RowHeight(row + 1) = standard;
  } else {
    SetRowKind(g, row, kind);
  }
  g.RowHeight(row) = standard;
}

void AppendRows(TableGrid& g, const std::string& count) {
  MarkTableChanged(g);
  // The row count is 32-bit: a count past what it can still take adds no
  // more than that.
  const long long n = std::min<long long>(RoundHalfEven(Val(count)), INT32_MAX - g.Rows());
  const int32_t standard = g.RowHeight(5);
  for (long long i = 0; i < n; ++i) {
    const int32_t r = g.Rows();
    g.InsertRowAt(r);
    if (g.Cols() > 0) g.SetText(r, 0, "Dxxxxx");
    if (g.Cols() > 1) g.SetText(r, 1, std::to_string(r));
    g.RowHeight(r) = standard;
  }
}

void CopyRecord(const TableGrid& src, int32_t srcRow, TableGrid& dst, int32_t dstRow) {
  MarkTableChanged(dst);
  for (int32_t c = 1; c < dst.Cols(); ++c)
    dst.SetText(dstRow, c, c < src.Cols() ? src.Text(srcRow, c) : std::string());
}

// --- columns ------------------------------------------------------------------------

void DeleteColumn(TableGrid& g, int32_t col) {
  g.SetText(0, col, "xxxxxx");
  SetColWidth(g, col, 0);
  SetColType(g, col, "x");
  MarkTableChanged(g);
}

int32_t InsertColumn(TableGrid& g, int32_t position, const std::string& name,
                     const std::string& type, int32_t width) {
  // The table files keep at most 30 fields a line; a 31st saved column would
  // run into the 30th on the next load and shift its values.
  int32_t saved = 0;
  for (int32_t c = 2; c < g.Cols(); ++c)
    if (GetColWidth(g, c) > 0) ++saved;
  if (saved >= kMaxTableColumns) {
    platform::MsgBox(platform::CrLines(
        {"Table " + GetTableName(g) + " already has " + std::to_string(kMaxTableColumns) +
             " columns.",
         "No column can be added."}));
    return 0;
  }
  const int32_t before = g.Cols();
  g.SetCols(before + 1);
  const int32_t idx = before;
  if (width == 0) width = 8;
  g.SetText(5, idx, name.empty() ? "C" + std::to_string(idx) : name);
  SetColType(g, idx, type);
  SetColWidth(g, idx, width);
  int32_t result = idx;
  if (position < before) {
    g.MoveColumn(idx, position + 1);
    result = position + 1;
  }
  MarkTableChanged(g);
  return result;
}

int32_t InsertColumnBefore(TableGrid& g, int32_t position, const std::string& name,
                           const std::string& type, int32_t width) {
  return InsertColumn(g, position - 1 < 0 ? 0 : position - 1, name, type, width);
}

}  // namespace core
