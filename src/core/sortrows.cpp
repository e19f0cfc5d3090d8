#include "core/sortrows.h"

#include <algorithm>
#include <numeric>

#include "core/findmatch.h"
#include "core/graveranges.h"
#include "core/numbers.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/tables_state.h"
#include "platform/collation.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {
namespace {

using platform::Trim;
using platform::UpperCase;

constexpr int32_t kMaxSortLevel = 5;

enum class ColumnKind { Text, Number, Date, Id };

// A cell reduced to what its column orders it by: first the class, then the
// number (class 1), else the text. Classes make the mixed cases a fixed
// order, so the compare stays a strict weak ordering whatever the cells hold.
struct SortKey {
  int8_t cls = 0;
  double num = 0;
  std::string text;
  // A text column's cell as it files (platform/collation.h) where that
  // differs from text: "" for the many names without an accent.
  std::string form;
};

ColumnKind KindOf(const std::string& type, const TableGrid& grid, int32_t col) {
  if (IsIdColumn(grid, col)) return ColumnKind::Id;
  const char letter = type.empty() ? ' ' : UpperCase(type.substr(0, 1))[0];
  if (letter == 'N' || letter == 'I') return ColumnKind::Number;
  if (letter == 'D') return ColumnKind::Date;
  return ColumnKind::Text;
}

SortKey MakeKey(const std::string& cell, ColumnKind kind) {
  SortKey k;
  k.text = UpperCase(Trim(cell));
  switch (kind) {
    case ColumnKind::Text:
      // Names file as a clerk reads them: Ångström among the A's, not after Z.
      if (platform::HasCollationLetters(k.text)) k.form = platform::NameSortForm(k.text);
      break;
    case ColumnKind::Number:
      // An empty cell is no number: it goes first, as a text would.
      if (!k.text.empty()) k.cls = 1, k.num = Val(k.text);
      break;
    case ColumnKind::Date: {
      if (k.text.empty()) break;
      std::string full = DateForCompare(k.text);
      if (const int32_t ordinal = DateOrdinal(full)) {
        k.cls = 1, k.num = ordinal;
      } else {
        k.cls = 2;
        k.text = std::move(full);
      }
      break;
    }
    case ColumnKind::Id:
      // The bands and order of CompareIds, which the finds use as well.
      k.cls = static_cast<int8_t>(IdBand(k.text));
      if (k.cls == 1) k.num = Val(k.text);
      break;
  }
  return k;
}

int32_t CompareKeys(const SortKey& a, const SortKey& b) {
  if (a.cls != b.cls) return a.cls < b.cls ? -1 : 1;
  if (a.cls == 1) return a.num < b.num ? -1 : (b.num < a.num ? 1 : 0);
  // Without a form (every cell that is no text column's) the text is its
  // own form, and this is the text's byte order.
  return platform::CompareNames(a.form.empty() ? a.text : a.form, a.text, b.form.empty() ? b.text : b.form, b.text);
}

}  // namespace

int32_t CompareSortCells(const std::string& a, const std::string& b, const std::string& type,
                         const TableGrid& grid, int32_t col) {
  const ColumnKind kind = KindOf(type, grid, col);
  return CompareKeys(MakeKey(a, kind), MakeKey(b, kind));
}

void BuildSortLevels(const TableGrid& grid) {
  auto& st = SelectTable();
  st.SortCols.assign(1, "");
  st.SortDesc.assign(1, "");
  const int32_t headerRow = kFirstRecordRow - 1;
  const int32_t firstCol = std::max(grid.FixedCols, 0);
  bool any = false;
  if (grid.Rows() > headerRow) {
    for (int32_t col = firstCol; col < grid.Cols(); ++col) {
      const std::string& cell = grid.Text(headerRow, col);
      const double v = Val(cell);
      if (!(v > 0)) continue;
      // "0.4" reads above 0 but rounds to no level at all.
      long long level = RoundHalfEven(v);
      if (level <= 0) continue;
      if (level > kMaxSortLevel) {
        platform::MsgBox(platform::CrLines({"--- BAD SORT LEVEL ---", "", "You entered a sort level > 5",
                                            "We will change it to level 1"}));
        level = 1;
      }
      const auto at = static_cast<size_t>(level);
      if (st.SortCols.size() <= at) {
        st.SortCols.resize(at + 1);
        st.SortDesc.resize(at + 1);
      }
      if (!st.SortCols[at].empty())
        platform::MsgBox(platform::CrLines({"          --- DUPLICATE SORT LEVELS ---", "",
                                            "You entered the same sort level in more than 1 column",
                                            "column with 2nd entry will be used"}));
      st.SortCols[at] = std::to_string(col);
      if (UpperCase(cell).find('D') != std::string::npos) st.SortDesc[at].assign(1, 'D');
      any = true;
    }
  }
  if (!any) {
    for (int32_t col = firstCol; col < grid.Cols() && col < firstCol + 2; ++col) {
      st.SortCols.push_back(std::to_string(col));
      st.SortDesc.push_back("");
    }
  }
}

std::vector<SortLevel> CurrentSortLevels(const TableGrid& grid) {
  const auto& st = SelectTable();
  std::vector<SortLevel> levels;
  for (size_t at = 1; at < st.SortCols.size(); ++at) {
    if (Trim(st.SortCols[at]).empty()) continue;
    const double v = Val(st.SortCols[at]);
    if (!(v >= 0 && v < grid.Cols())) continue;
    const bool desc = at < st.SortDesc.size() && st.SortDesc[at] == "D";
    levels.push_back(SortLevel{static_cast<int32_t>(v), desc});
  }
  return levels;
}

int32_t CompareRows(const TableGrid& grid, int32_t rowA, int32_t rowB, const std::vector<SortLevel>& levels) {
  for (const SortLevel& l : levels) {
    if (l.Col < 0 || l.Col >= grid.Cols()) continue;
    const int32_t r = CompareSortCells(grid.Text(rowA, l.Col), grid.Text(rowB, l.Col),
                                       GetColType(grid, l.Col), grid, l.Col);
    if (r != 0) return l.Desc ? -r : r;
  }
  return 0;
}

std::vector<int32_t> SortGridRows(TableGrid& grid, const std::vector<SortLevel>& levels, int32_t first) {
  first = std::max(first, 0);
  const int32_t n = std::max(grid.Rows() - first, 0);
  std::vector<int32_t> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), first);
  if (n < 2) return order;

  // One key per row and level, made once: the compare then only reads them.
  std::vector<SortLevel> used;
  for (const SortLevel& l : levels)
    if (l.Col >= 0 && l.Col < grid.Cols()) used.push_back(l);
  const size_t width = used.size();
  std::vector<SortKey> keys(static_cast<size_t>(n) * width);
  for (size_t li = 0; li < width; ++li) {
    const ColumnKind kind = KindOf(GetColType(grid, used[li].Col), grid, used[li].Col);
    for (int32_t i = 0; i < n; ++i)
      keys[static_cast<size_t>(i) * width + li] = MakeKey(grid.Text(first + i, used[li].Col), kind);
  }
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const SortKey* ka = &keys[static_cast<size_t>(a - first) * width];
    const SortKey* kb = &keys[static_cast<size_t>(b - first) * width];
    for (size_t li = 0; li < width; ++li) {
      const int32_t r = CompareKeys(ka[li], kb[li]);
      if (r != 0) return (used[li].Desc ? -r : r) < 0;
    }
    return false;
  });

  grid.ReorderRows(first, order);
  return order;
}

void SortSelectTable() {
  auto& st = SelectTable();
  TableGrid& grid = st.ReportGrid;
  ClearHilite();
  if (st.SortCols.size() <= 1) BuildSortLevels(grid);
  SortGridRows(grid, CurrentSortLevels(grid));
  ShowGridChanges(grid);
}

}  // namespace core
