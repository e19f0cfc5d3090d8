#include "core/findmatch.h"

#include <algorithm>

#include "core/graveranges.h"
#include "core/numbers.h"
#include "core/tables_state.h"
#include "platform/text.h"

namespace core {
namespace {

using platform::Trim;
using platform::UpperCase;

int32_t Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

int32_t CompareText(const std::string& a, const std::string& b) { return Sign(a.compare(b)); }

char TypeLetter(const std::string& type) {
  return type.empty() ? ' ' : UpperCase(type.substr(0, 1))[0];
}

// A cell a user would read as a date: month/day/year or month/year. A year
// alone is not taken for one, so "199*" still finds the cell "1990".
bool CellIsDate(const std::string& cell) {
  return cell.find('/') != std::string::npos && cell.find('?') == std::string::npos &&
         IsValidDate(DateForCompare(cell));
}

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool EndsWith(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

}  // namespace

int32_t CompareTyped(const std::string& a, const std::string& b, const std::string& type) {
  switch (TypeLetter(type)) {
    case 'I':
    case 'N':
      return Sign(Val(a) - Val(b));
    case 'D': {
      int32_t da = DateOrdinal(a), db = DateOrdinal(b);
      if (da && db) return Sign(double(da) - double(db));
      return CompareText(a, b);
    }
    default:
      return CompareText(a, b);
  }
}

PreparedFind PrepareFind(const std::string& findValue, const std::string& type) {
  PreparedFind p;
  p.find = UpperCase(Trim(findValue));
  p.anything = p.find == "*@@*";
  p.core = p.find;
  p.core.erase(std::remove(p.core.begin(), p.core.end(), '*'), p.core.end());
  const bool wildcard = p.core.size() != p.find.size();
  p.compare = wildcard ? 'T' : TypeLetter(type);
  p.empty = !p.core.empty() && p.core[0] == '@';
  p.dateColumn = TypeLetter(type) == 'D';
  if (p.compare == 'D') {
    p.dateFind = DateForCompare(p.find);
    p.dateFindValid = IsValidDate(p.dateFind);
  }
  p.lead = !p.find.empty() && p.find.front() == '*';
  p.trail = !p.find.empty() && p.find.back() == '*';
  // The padded form of a date differs from the cell only by "0", "1" and
  // "/" put in at its start or after a "/": a text found anywhere in the
  // cell that holds none of those is found in both or in neither.
  p.padDates = p.dateColumn &&
               !(p.lead && p.trail && p.core.find_first_of("0123456789/") == std::string::npos);
  p.asciiAnywhere = p.lead && p.trail && p.compare == 'T' && !p.anything && !p.empty && !p.padDates &&
                    !p.core.empty() && std::all_of(p.core.begin(), p.core.end(), [](char c) {
                      return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x80;
                    });
  return p;
}

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// MatchPrepared of an asciiAnywhere find, in the cell where it lies. Any
// cell: no blank can be part of a hit, ASCII letters upper-case one for one,
// and the code page's other letters upper-case to bytes past ASCII, which
// no byte of the find equals before or after.
int32_t MatchAsciiAnywhere(std::string_view cellValue, const PreparedFind& p) {
  const size_t n = cellValue.size(), m = p.core.size();
  const char* c = cellValue.data();
  size_t first = 0;
  while (first < n && c[first] == ' ') ++first;
  // The cell "*@@*" (blanks around it aside) matches every find.
  if (first < n && c[first] == '*' && cellValue.find_last_not_of(' ') - first + 1 == 4 &&
      cellValue.compare(first, 4, "*@@*") == 0)
    return 0;
  const char* k = p.core.data();
  // The find is in upper case: its first byte, and that letter in lower case.
  const char k0 = k[0], k0Lower = k0 >= 'A' && k0 <= 'Z' ? char(k0 + 32) : k0;
  for (size_t i = first; i + m <= n; ++i) {
    if (c[i] != k0 && c[i] != k0Lower) continue;
    size_t j = 1;
    while (j < m && UpperAscii(c[i + j]) == k[j]) ++j;
    if (j == m) return 0;
  }
  return -1;
}

}  // namespace

int32_t MatchPrepared(std::string_view cellValue, const PreparedFind& p) {
  // The cell trimmed and upper-cased in a buffer kept between calls: a
  // search runs this for every searched cell of every row, and two new
  // strings per cell cost more than the comparison.
  if (p.asciiAnywhere) return MatchAsciiAnywhere(cellValue, p);
  thread_local std::string cell;
  const size_t first = cellValue.find_first_not_of(' ');
  if (first == std::string_view::npos)
    cell.clear();
  else
    cell.assign(cellValue, first, cellValue.find_last_not_of(' ') - first + 1);
  bool ascii = true;
  for (char& ch : cell) {
    if (ch >= 'a' && ch <= 'z')
      ch = char(ch - 32);
    else if (static_cast<unsigned char>(ch) >= 0x80)
      ascii = false;
  }
  // Past ASCII the code page's own letters: UpperCase knows them.
  if (!ascii) cell = UpperCase(cell);
  if (cell == "*@@*" || p.anything) return 0;
  const std::string& find = p.find;
  const std::string& core = p.core;
  const char t = p.compare;

  if (p.empty) return CompareTyped(cell, "", "T");

  if (t == 'N' || t == 'I') {
    if (cell.empty() || find.empty()) return CompareText(cell, find);
    return CompareTyped(cell, find, "N");
  }
  if (t == 'D') {
    std::string a = DateForCompare(cell);
    if (IsValidDate(a) && p.dateFindValid) return CompareTyped(a, p.dateFind, "D");
    return CompareText(a, p.dateFind);
  }

  // A wildcard search in a date column looks at the date with two-digit
  // month and day, so that 01/* finds January.
  if (p.padDates && CellIsDate(cell)) cell = PadDate(DateForCompare(cell));
  if (!p.lead && !p.trail) return CompareText(cell, find);
  bool hit;
  if (p.lead && p.trail)
    hit = cell.find(core) != std::string::npos;
  else if (p.lead)
    hit = EndsWith(cell, core);
  else hit = StartsWith(cell, core);
  return hit ? 0 : -1;
}

int32_t MatchFindValue(const std::string& cellValue, const std::string& findValue,
                       const std::string& type) {
  return MatchPrepared(cellValue, PrepareFind(findValue, type));
}

bool IsIdColumn(const TableGrid& grid, int32_t col) {
  if (col <= 0) return false;
  const auto& g = Tables();
  const std::string table = Trim(GetTableName(grid));
  if (platform::EqualsNoCase(table, "grv")) return col == g.GrvCols.Grave || col == g.GrvCols.Lot;
  if (platform::EqualsNoCase(table, "owners")) return col == g.OwnersCols.Grave || col == g.OwnersCols.Lot;
  return false;
}

int32_t IdBand(const std::string& id) {
  if (Val(id) > 0) return 1;
  return id.compare("1") < 0 ? 0 : 2;
}

int32_t CompareIds(const std::string& a, const std::string& b) {
  const int32_t ba = IdBand(a), bb = IdBand(b);
  if (ba != bb) return ba < bb ? -1 : 1;
  return CompareTyped(a, b, ba == 1 ? "N" : "T");
}

int32_t MatchCell(const std::string& a, const std::string& b, const std::string& type,
                  const TableGrid& grid, int32_t col) {
  if (!IsIdColumn(grid, col)) return MatchFindValue(a, b, type);
  const std::string cell = UpperCase(Trim(a));
  const std::string find = UpperCase(Trim(b));
  // Patterns ("*", "@", "*@@*") are matched on the text.
  const bool pattern = find.find('*') != std::string::npos || (!find.empty() && find[0] == '@') ||
                       cell == "*@@*";
  if (pattern) return MatchFindValue(cell, find, "T");
  return CompareIds(cell, find);
}

}  // namespace core
