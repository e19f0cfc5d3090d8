/*
 * Holds the steps the find dialogs share, working on core::Finds, core::Tables and the select
 * table. As a dialog opens, OpenFindRequest sets FindResult to "Cancel". Its find button builds
 * patterns into Tables().FindPatterns through BuildFindPatterns or BuildNameFind and sets
 * FindResult to "Find". As it closes, StoreWorkFind or StoreNameFind copies WorkFind into
 * StoredFind, but only when the result is not "Cancel". FindContext picks the grid that is
 * searched: the grave table for "Lot", the select table otherwise. FinderMemory carries
 * SelectFromCurrent and the last name patterns across dialogs, and the state reset clears it.
 */
#include "finddialogs/logic/finders.h"

#include <algorithm>

#include "core/find_state.h"
#include "core/findengine.h"
#include "core/searchset.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/state_reset.h"
#include "core/tables_state.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace finddialogs {
namespace {

using platform::Trim;

// The row just above the first record row holds the sort levels that ClearSortLevels empties.
constexpr int32_t kSortLevelRow = core::kFirstRecordRow - 1;

bool LotContext() { return core::Finds().FindContext == "Lot"; }

// The pattern into one column, when the pattern list reaches it.
void SetPattern(int32_t col, const std::string& pattern) {
  auto& patterns = core::Tables().FindPatterns;
  // Column 0 and columns beyond the pattern list are skipped without notice, so a column index
  // taken from a wider grid cannot write out of range.
  if (col > 0 && static_cast<size_t>(col) < patterns.size()) patterns[col] = pattern;
}

std::string TableName(const core::TableGrid& g) { return Trim(core::GetTableName(g)); }

// The table grid behind the select table, when it has one.
core::TableGrid* SourceOfReport() {
  core::TableGrid& report = core::SelectTable().ReportGrid;
  const std::string name = TableName(report);
  core::TableGrid* source = name.empty() ? nullptr : core::FindTableGrid(name);
  // A select table that names itself as its own source gets nullptr, so callers never copy a grid
  // onto itself or clear it twice.
  return source == &report ? nullptr : source;
}

// The table name is trimmed and compared without regard to case, so " GRV" also counts as the
// grave table.
bool HoldsGraveTable(const core::TableGrid* g) { return g && platform::EqualsNoCase(TableName(*g), "grv"); }

}  // namespace

FinderMemory& Finders() {
  // A function-local static: one FinderMemory for the whole run, built on first use.
  static FinderMemory m;
  return m;
}

namespace {
// ResetAllState resets this area too.
const core::StateResetRegistration kReset([] { Finders().reset(); });
}  // namespace

std::string FinderPattern(const std::string& text, FindItem item, int32_t matchOp) {
  if (item == FindItem::NotEmpty) return "***";
  if (item == FindItem::Empty) return "@";
  std::string pattern = text;
  // Example with text "ab": operator 0 gives "*ab*", 3 gives "ab*", 4 gives "*ab", and every other
  // operator keeps "ab". An empty text gives "**" under 0 and "*" under 3 or 4, and both become
  // "@".
  if (matchOp == 0) pattern = "*" + text + "*";
  if (matchOp == 3) pattern = text + "*";
  if (matchOp == 4) pattern = "*" + text;
  if (pattern == "*" || pattern == "**") pattern = "@";
  return pattern;
}

core::TableGrid* SearchedGrid() {
  // GrvGrid may be null when there is no grave table; the select table's grid is a member and is
  // never null.
  return LotContext() ? core::Tables().GrvGrid : &core::SelectTable().ReportGrid;
}

void OpenFindRequest() {
  core::FindState& f = core::Finds();
  core::InitFindRequest(f.WorkFind);
  f.FindResult = "Cancel";
}

void ForgetPatterns() {
  // Room for the select table's columns and for those of the grid searched,
  // which differ when the lot context searches the grave table while the
  // select table shows another one.
  core::ClearFindPatterns(core::SelectTable().ReportGrid);
  // Clearing also gives each grid's columns room in FindPatterns, so SetPattern can reach them
  // later.
  if (core::TableGrid* searched = SearchedGrid()) core::ClearFindPatterns(*searched);
  core::Finds().CommentSearchText.clear();
}

void ClearSortLevels() {
  core::TableGrid& report = core::SelectTable().ReportGrid;
  // A select table too short to have the sort-level row has nothing to clear. A source that is too
  // short is dropped in the same way, and only the select table is then cleared.
  if (report.Rows() <= kSortLevelRow) return;
  core::TableGrid* source = SourceOfReport();
  if (source && source->Rows() <= kSortLevelRow) source = nullptr;
  // Fixed columns are skipped, and a negative FixedCols counts as 0. The source is cleared at the
  // same column index, and only where it has that column.
  for (int32_t col = std::max(report.FixedCols, 0); col < report.Cols(); ++col) {
    report.SetText(kSortLevelRow, col, "");
    if (source && col < source->Cols()) source->SetText(kSortLevelRow, col, "");
  }
}

std::vector<ColumnItem> FinderColumns(const core::TableGrid& grid) {
  std::vector<ColumnItem> items;
  // A grid with fewer than kFirstRecordRow rows yields an empty list.
  if (grid.Rows() < core::kFirstRecordRow) return items;
  for (int32_t col = std::max(grid.FixedCols, 0); col < grid.Cols(); ++col) {
    // Zero-width columns are left out, so the Col values of the items can skip numbers.
    if (grid.ColWidth(col) <= 0) continue;
    // Example: header rows "Last", "" and "Name" give "Last  Name " (two blanks inside); only the
    // ends are trimmed, before the final blank is added.
    const std::string title = Trim(grid.Text(3, col)) + " " + Trim(grid.Text(4, col)) + " " +
                              Trim(grid.Text(5, col));
    items.push_back({Trim(title) + " ", col});
  }
  return items;
}

void BuildFindPatterns(const std::string& pattern, int32_t column) {
  core::FindState& f = core::Finds();
  f.FindResult = "Find";
  // The select table is refilled only when the find window does not narrow the rows shown now and
  // the context is not "Lot".
  if (!LotContext() && !Finders().SelectFromCurrent) {
    core::TableGrid& report = core::SelectTable().ReportGrid;
    // Copying every row of the source brings back the rows an earlier selection hid.
    if (core::TableGrid* source = SourceOfReport()) core::CopyGridTable(*source, report, "ALL", 0);
    // RowsFound starts as the number of data rows and is clamped at 0 for a table without any.
    f.WorkFind.RowsFound = std::max(report.Rows() - core::kFirstRecordRow, 0);
  }
  // When one column is named, only that column gets the pattern; every other column keeps what
  // ForgetPatterns left.
  if (column > 0) {
    SetPattern(column, pattern);
    return;
  }
  // Hidden columns too: the engine passes over them.
  if (const core::TableGrid* searched = SearchedGrid())
    for (int32_t col = std::max(searched->FixedCols, 1); col < searched->Cols(); ++col) SetPattern(col, pattern);
}

int32_t SelectMatchingRows() {
  core::FindRequest& w = core::Finds().WorkFind;
  core::TableGrid& report = core::SelectTable().ReportGrid;
  // SelectionMade 1 tells FndNext that the selection has already reported its outcome.
  w.SelectionMade = 1;
  w.RowsFound = 0;
  w.Grid = &report;
  {
    // The loop hides rows and changes nothing else the search reads: the
    // columns are prepared once for all rows.
    const core::FindScanScope scan;
    // Rows already hidden and free rows are no hits: they stay hidden.
    for (w.Row = core::kFirstRecordRow; w.Row < report.Rows(); ++w.Row) {
      w.Col = 0;
      // A row that is no hit gets height 0; a hit keeps its height. A row hidden before therefore
      // stays hidden whichever way it matches.
      if (core::MatchFindRow(w))
        ++w.RowsFound;
      else
        report.RowHeight(w.Row) = 0;
    }
  }
  // The scan leaves Row at the grid's row count; Row and Col are both put back to 0 afterwards.
  w.Row = 0;
  w.Col = 0;
  core::ShowGridChanges(report);
  // With no hits the message appears and every data row stays hidden.
  if (w.RowsFound == 0) platform::MsgBox("--- NO RECORDS FOUND ---");
  // The search set is rebuilt from the rows still shown.
  core::BuildSearchSet(report);
  return w.RowsFound;
}

void StoreWorkFind() {
  core::FindState& f = core::Finds();
  // A cancelled dialog leaves the previous StoredFind exactly as it was.
  if (f.FindResult == "Cancel") return;
  f.StoredFind = f.WorkFind;
  f.StoredFind.State = core::kFindReady;
}

std::string NamePattern(const std::string& text, bool exact) {
  const std::string name = Trim(text);
  // Example: " Smi " gives "Smi*" when not exact and "Smi" when exact; a box of blanks gives ""
  // either way.
  return name.empty() || exact ? name : name + "*";
}

void BuildNameFind(const std::string& lastPattern, const std::string& firstPattern) {
  core::FindState& f = core::Finds();
  f.FindResult = "Find";
  Finders().LastNamePattern = lastPattern;
  Finders().FirstNamePattern = firstPattern;
  // Outside the lot context, RowsFound is the select table's data rows, clamped at 0.
  if (!LotContext())
    f.WorkFind.RowsFound = std::max(core::SelectTable().ReportGrid.Rows() - core::kFirstRecordRow, 0);
  // The patterns are remembered and FindResult is "Find" even when the searched grid is not the
  // grave table; in that case no column gets a pattern.
  if (!HoldsGraveTable(SearchedGrid())) return;
  const auto& c = core::Tables().GrvCols;
  SetPattern(c.Last, lastPattern);
  SetPattern(c.First, firstPattern);
}

void StoreNameFind() {
  core::FindState& f = core::Finds();
  if (f.FindResult == "Cancel") return;
  StoreWorkFind();
  const FinderMemory& m = Finders();
  // Example: "Smi*" with an empty first name needs one match, and two names given need both. Two
  // empty names also give 1.
  f.StoredFind.NeedMatches = m.LastNamePattern.empty() || m.FirstNamePattern.empty() ? 1 : 2;
  // 3 is "Left side" in kMatchOpTexts order.
  f.StoredFind.MatchOp = 3;
}

}  // namespace finddialogs
