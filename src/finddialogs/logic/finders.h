#pragma once
// What the find dialogs (the find window, the quick name find, the comment
// search) do with the find engine, apart from their widgets: the request
// they prepare when they open, the patterns they build, the find window's
// selection and what they store when they close. The matching itself is the
// engine's (core/findengine.h).
#include <cstdint>
#include <string>
#include <vector>

#include "core/tablegrid.h"

namespace finddialogs {

// What the dialogs keep for the whole run; each dialog is made anew at
// every use.
struct FinderMemory {
  // The find window: its selections narrow the rows now shown, and its
  // finds search them without refilling the select table.
  bool SelectFromCurrent = false;
  // The quick name find: the patterns its last "Find" built.
  std::string LastNamePattern, FirstNamePattern;

  void reset() { *this = FinderMemory(); }
};
FinderMemory& Finders();

// The nine operators of the find window, in MatchOp order.
inline constexpr const char* kMatchOpTexts[] = {
    "Anyplace In Field", "Exactly Equal", "Not Equal To", "Left side", "Right side",
    "Less Than", "Less than or Equal", "More Than", "More Than Or Equal"};

// What the find window's text box holds: a typed text, or one of its two
// list items picked from the list.
enum class FindItem { Typed, Empty, NotEmpty };

// The find window's pattern: "@" for "Empty", "***" for "Not empty"; a typed
// text gets "*" before and after it ("Anyplace In Field", 0), after it
// ("Left side", 3) or before it ("Right side", 4); "*" or "**" alone (an
// empty text) becomes "@", the empty cells.
std::string FinderPattern(const std::string& text, FindItem item, int32_t matchOp);

// The grid whose columns a find of the current FindContext names: GrvGrid
// for "Lot" (nullptr without a grave table), the select table otherwise.
core::TableGrid* SearchedGrid();

// What every find dialog does as it opens: WorkFind initialised for the
// FindContext, FindResult "Cancel" (closing it any other way than by its
// find button counts as cancelled).
void OpenFindRequest();
// What the find window and the quick name find do next: no column searched
// (FindPatterns with room for the select table and for the grid searched),
// and the last comment search text forgotten.
void ForgetPatterns();

// The sort levels (header row 6) cleared in the select table's data columns
// and in the table grid behind it, when there is one.
void ClearSortLevels();

// One item of the find window's column list.
struct ColumnItem {
  std::string Title;  // header rows 3-5, each trimmed, joined by a blank, trimmed, then a blank
  int32_t Col = 0;
};
// The shown data columns of the grid, in order.
std::vector<ColumnItem> FinderColumns(const core::TableGrid& grid);

// The find window's buttons: FindResult "Find"; outside the lot context
// and unless SelectFromCurrent, the select table refilled with every row of
// its table grid and WorkFind's RowsFound its data rows; the pattern put
// into the column (0: every data column of the searched grid).
void BuildFindPatterns(const std::string& pattern, int32_t column);

// The find window's selection, after BuildFindPatterns: every select-table
// row that is no hit of WorkFind hidden, the hits counted into RowsFound
// (SelectionMade 1), "--- NO RECORDS FOUND ---" when there are none, and the
// search set and its caption rebuilt. Returns RowsFound.
int32_t SelectMatchingRows();

// What a dialog closing leaves: unless FindResult is "Cancel", StoredFind =
// WorkFind, ready.
void StoreWorkFind();

// A quick name find box's pattern: trimmed, and "*" after a name that is not
// to be matched exactly; "" for an empty box.
std::string NamePattern(const std::string& text, bool exact);
// The quick name find's "Find": FindResult "Find", the patterns remembered,
// outside the lot context RowsFound the select table's data rows, and the
// patterns put into the last-name and first-name columns when the searched
// grid is the grave table (any other table's columns mean something else, so
// nothing is searched there).
void BuildNameFind(const std::string& lastPattern, const std::string& firstPattern);
// The quick name find closing: StoreWorkFind, and then a stored request
// matches both names ("Left side"), or the one given.
void StoreNameFind();

}  // namespace finddialogs
