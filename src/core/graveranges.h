#pragma once
// Grave ranges of the grave table ("1-4", "A.C", "ALL"), the place of a grave
// in its lot's layout, the date forms of the grave table, the small texts
// drawn with each grave on the lot map, and the two comparison helpers.
//
// Grave list text (GraveList, the result of the last ExpandGraveRange):
//   "/" then, per grave, its id cut or blank-filled to 2 characters and "/":
//   1-3.A gives "/1 /2 /3 /A /"; a failed expansion leaves the error text
//   kBadRangeText, which does not start with "/". Graves = (length - 1) / 3.
// Lot grave list (GetLotGraveList): per grave cell in layout order "/" and the
//   id blank-filled to 3 characters, then a closing "/": "/1  /2  /10 /".
// Grave ids compare by their first 2 characters, trimmed and upper-cased.
#include <cstdint>
#include <string>

#include "core/tablegrid.h"

namespace core {

inline constexpr const char* kBadRangeText = "Bad Range (alpha-numeric)";

// Expands a range for a lot into GraveList. An empty or blank range, or one
// whose first part is "ALL", is every grave of the lot.
void ExpandGraveRange(const std::string& range, int32_t lotRow);
// Splits one part of a range into RangeFirst and RangeLast, in ascending order.
void ParseRangePart(const std::string& part);
// True when the grave id is in GraveList.
bool IsGraveInRange(const std::string& graveId);
// The 1-based place of the grave in the lot's grave list; 0 when the id is
// not there or starts with "*".
int32_t GravePosition(const std::string& graveId, int32_t lotRow);
// The same within a lot grave list got once from GetLotGraveList, for a
// caller that places several graves of one lot.
int32_t GravePositionInList(const std::string& graveId, const std::string& lotGraveList);
// The grave ids of the lot's lot type, 4 characters each (see above); "" for
// a row that is no lot or has no lot type.
std::string GetLotGraveList(int32_t lotRow);
// The key an id is looked up by in a grave list: "/" and the first two
// characters of the trimmed, upper-cased id, blank-filled.
std::string GraveKey(const std::string& graveId);

// --- dates of the grave table (month/day/year) -------------------------------
// A two-digit year y is 19y when y is above the current year's last two
// digits, else 20y (the current year comes from platform::GetClock()).
int32_t CompleteYear(int32_t twoDigitYear);
// The stored form of a typed date: "12-25-2003" and "122503" give
// "12/25/2003", "45" gives "1945" (in 2026), "3/99" gives "3/1999".
std::string NormalizeDate(const std::string& text);
// A complete date for testing and comparing a partial one: "1990" gives
// "1/1/1990", "3/1990" gives "3/1/1990", "?" gives "01/01/1000".
std::string DateForCompare(const std::string& text);
// True for month/day/year with a real calendar day (years 100-9999; a year
// below 100 is completed as above). "/" or "-" separate the parts.
bool IsValidDate(const std::string& text);
// yyyymmdd of a valid date, for ordering; 0 when the text is no valid date.
int32_t DateOrdinal(const std::string& text);
// Two-digit month and day: "1/2/2003" gives "01/02/2003".
std::string PadDate(const std::string& text);

// --- texts drawn with a grave on the lot map ----------------------------------
// "last" (10 characters, 8 when IncludeYearInLot starts with "Y") + ", " + "first".
std::string GetBurialLabel(const TableGrid& grid, int32_t row);
// Burial: the last 4 characters of the death date (else of the burial date
// when that column is shown, else "????"); reserved: "Rsvd"; others: "".
std::string GetBurialYear(const TableGrid& grid, int32_t row);

// The smaller / larger of two values: numbers by value, texts by character codes.
template <class T>
T MinValue(const T& a, const T& b) {
  return a < b ? a : b;
}
template <class T>
T MaxValue(const T& a, const T& b) {
  return a > b ? a : b;
}
inline std::string MinValue(const std::string& a, const std::string& b) { return a < b ? a : b; }
inline std::string MaxValue(const std::string& a, const std::string& b) { return a > b ? a : b; }

}  // namespace core
