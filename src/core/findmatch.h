#pragma once
// The one comparison behind the finds and sorts: a cell value against a find
// value (or another row's cell) by the column's type, with the find patterns
// a user types: "*" wildcards at either end, "@" for an empty cell, "*@@*"
// for anything. Answers 0 equal (a match), -1 less (or no match), 1 greater.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/tablegrid.h"

namespace core {

// The plain three-way comparison: "I"/"N" by leading number, "D" by date
// (text order when either is no valid date), anything else by character codes.
int32_t CompareTyped(const std::string& a, const std::string& b, const std::string& type);

// A cell against a find value; type is a column type ("T", "N", "I", "D"),
// only its first letter counts. Wildcard patterns answer 0 or -1 only.
int32_t MatchFindValue(const std::string& cell, const std::string& find, const std::string& type);

// A find value made ready once for the cells of a column: trimmed and upper
// cased, its wildcards and the comparison its column's type asks for worked
// out. MatchPrepared(cell, PrepareFind(find, type)) answers as
// MatchFindValue(cell, find, type).
struct PreparedFind {
  std::string find;      // trimmed, upper case
  std::string core;      // find without its "*"
  std::string dateFind;  // DateForCompare of find, for a date comparison
  bool dateFindValid = false;
  char compare = 'T';       // how the cell is compared: 'T' text, 'N'/'I' number, 'D' date
  bool dateColumn = false;  // the column holds dates
  bool anything = false;    // "*@@*"
  bool empty = false;       // "@": an empty cell
  bool lead = false, trail = false;
  // A wildcard search whose date cells must be read in their padded form
  // ("01/*" finds January); a search for letters anywhere in the cell finds
  // the same either way and skips it.
  bool padDates = false;
  // A text found anywhere in the cell ("*x*") whose core is ASCII without
  // blanks: the cell is searched where it lies, without a copy (no blank of
  // the cell can be part of a hit, its ASCII letters upper-case one for one,
  // and no other byte is one of the find's, upper-cased or not).
  bool asciiAnywhere = false;
};
PreparedFind PrepareFind(const std::string& find, const std::string& type);
// The cell is read where it lies: a search asks this of every searched cell
// of every row.
int32_t MatchPrepared(std::string_view cell, const PreparedFind& find);

// The lot and grave columns of the grave and owners tables hold ids, which
// are numbers ("10", "10A") or texts ("ALL", "A-C", "") whatever the column's
// type says: read as numbers, every text would be 0 and equal to every other.
bool IsIdColumn(const TableGrid& grid, int32_t col);

// The band of an id (trimmed and upper-cased): 0 a text ordered before "1"
// ("", "-2", "0A"), 1 a number above 0 by its leading number ("10A" is 10),
// 2 any other text ("A", "ALL"). Ids order band by band; within band 1 by
// value, else as text. The bands keep that an ordering where comparing pairs
// alone is not ("1" < "02" by value, "02" < "0A" < "1" as text).
int32_t IdBand(const std::string& id);

// Two ids (trimmed and upper-cased) in the bands' order: -1, 0 or 1.
int32_t CompareIds(const std::string& a, const std::string& b);

// MatchFindValue for a column of a grid. In an id column the cell and the
// find value compare as ids (CompareIds): as numbers only when both are
// numbers above 0, never "ALL" equal to "VANCE"; wildcards and "@" work on
// the text.
int32_t MatchCell(const std::string& a, const std::string& b, const std::string& type,
                  const TableGrid& grid, int32_t col);

}  // namespace core
