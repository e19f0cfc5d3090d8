#pragma once
// Sorting the rows of a table grid copy (the select table, the name index,
// a save in sorted order): cell against cell by the column's type, up to
// five levels, each ascending or descending.
//
// The compare is a strict weak ordering over any cells, so std::stable_sort
// may use it: values that cannot be compared the column's way (a "D" column
// cell that is no date, a lot id that is no number) take a fixed place
// against the others, and rows that compare equal keep their order. Find
// patterns mean nothing here: "*", "@X" and "*@@*" are plain data.
#include <cstdint>
#include <string>
#include <vector>

#include "core/tablegrid.h"

namespace core {

struct SortLevel {
  int32_t Col = 0;
  bool Desc = false;
};

// Two cells of one column: -1 when a sorts before b, 0 equal, 1 after.
// Both are trimmed and upper-cased first. By the column type's first letter:
//   "N"/"I": by leading number, an empty cell before every other;
//   "D":     empty cells first, then dates (partial ones completed: "1990"
//            is 1/1/1990) in date order, then the other texts in text order;
//   other:   in the filing order of names (platform::CompareNames): an
//            accented letter under its base letter, a ligature as its
//            letters, then by character codes.
// The lot and grave columns of the grave and owners tables compare as ids
// (core::CompareIds, shared with the finds): numbers above 0 by value and
// everything else as text; a text goes before the numbers when it is
// text-ordered before "1" ("", "-2", "0A"), else after.
int32_t CompareSortCells(const std::string& a, const std::string& b, const std::string& type,
                         const TableGrid& grid, int32_t col);

// The levels of header row 6 of the grid, into SelectTable().SortCols and
// SortDesc, as typed in the sort window: a cell reading a number (leading
// number, rounded half to even) from 1 to 5 gives its column that level; a
// "D" in any case makes the level descending. A level above 5 becomes 1
// after the "--- BAD SORT LEVEL ---" message; a second column of a level
// takes the level over after the "--- DUPLICATE SORT LEVELS ---" message (a
// "D" given to the level before stays). A cell reading below 0.5 ("0.4") is
// no level. Without any level: the first two data columns, ascending.
void BuildSortLevels(const TableGrid& grid);

// SortCols and SortDesc as levels, lowest first; levels without a column
// and columns outside the grid are left out.
std::vector<SortLevel> CurrentSortLevels(const TableGrid& grid);

// Two rows of the grid by the levels: the first level that tells them apart
// decides.
int32_t CompareRows(const TableGrid& grid, int32_t rowA, int32_t rowB, const std::vector<SortLevel>& levels);

// Puts the rows from `first` to the last row in the order of the levels
// (std::stable_sort: rows that compare equal keep their order). Heights go
// with their rows. Returns the new order: element i is the old index of the
// row now at first + i.
std::vector<int32_t> SortGridRows(TableGrid& grid, const std::vector<SortLevel>& levels,
                                  int32_t first = kFirstRecordRow);

// The select table's sort after the sort window: the highlight comes off
// (its row index would name another row), the levels are built from row 6
// when SortCols was emptied, the rows from 7 are sorted and the control is
// told.
void SortSelectTable();

}  // namespace core
