/*
 * Turns grave range text into the GraveList kept in RecordChecks, finds a grave's place in its
 * lot's layout text from the structure model, puts month/day/year dates into one form and checks
 * them, and builds the texts drawn for a grave row. ExpandGraveRange calls ParseRangePart once per
 * dot-separated part and reads each result back from RangeFirst and RangeLast. IsGraveInRange
 * searches whatever GraveList the last expansion left. Two-digit years depend on the current
 * clock.
 */
#include "core/graveranges.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/numbers.h"
#include "core/options_state.h"
#include "core/recordchecks_state.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace core {
namespace {

using platform::Trim;
using platform::UpperCase;

// Grave numbers in a range are 16-bit; a bound beyond that is held at the
// limit so a typo such as 1-999999 stays a bounded list.
constexpr long long kMinGraveNumber = -32768;
constexpr long long kMaxGraveNumber = 32767;

// The bound's value is rounded half to even, then held to the 16-bit range: "70000" gives 32767. A
// bound whose value is 0 is handled below as a letter.
long long GraveNumber(const std::string& bound) {
  return std::clamp(RoundHalfEven(Val(bound)), kMinGraveNumber, kMaxGraveNumber);
}

// An id of a grave list entry: without blanks, cut or blank-filled to 2.
void AppendListId(std::string& list, const std::string& id) {
  std::string s;
  for (char c : id)
    if (c != ' ') s.push_back(c);
  // Each entry takes 3 characters with its "/", the form GraveKey looks up: "7" gives "7 /" and
  // "123" gives "12/".
  s.resize(2, ' ');
  list += s;
  list += '/';
}

std::string Cell(const TableGrid& grid, int32_t row, int32_t col) {
  // Column 0 means an absent column, so it reads as empty text, as does any cell outside the grid.
  if (col <= 0 || col >= grid.Cols() || row < 0 || row >= grid.Rows()) return {};
  return grid.Text(row, col);
}

std::string Right(const std::string& s, size_t n) { return s.size() <= n ? s : s.substr(s.size() - n); }

// "19" or "20" in front of a two-character year.
std::string YearText(const std::string& twoChars) {
  // Only the century comes from CompleteYear, and the two characters stay as typed: in 2026 "05"
  // gives 2005, so the result is "20" + "05".
  return std::to_string(CompleteYear(int32_t(RoundHalfEven(Val(twoChars))))).substr(0, 2) + twoChars;
}

bool AllDigits(const std::string& s) {
  // With at most 4 digits, std::stoi in DateOrdinal cannot overflow.
  return !s.empty() && s.size() <= 4 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// --- ranges -----------------------------------------------------------------

void ParseRangePart(const std::string& part) {
  std::string s = Trim(part);
  // Text after a "/" is dropped, and so is text from a "?" on. A part that is only "?" therefore
  // leaves both bounds empty.
  if (size_t slash = s.find('/'); slash != std::string::npos) s.resize(slash);
  s = UpperCase(s);
  if (size_t q = s.find('?'); q != std::string::npos) s.resize(q);
  std::string first = s, last = s;
  if (size_t dash = s.find('-'); dash != std::string::npos) {
    first = s.substr(0, dash);
    last = s.substr(dash + 1, 50);
  }
  // Blanks around the dash ("1 - 3", "a - c") are not part of the bounds.
  first = Trim(first);
  last = Trim(last);
  // Ordered first as text, then by value, so that both letters and numbers come out ascending.
  // "3-10" swaps to "10","3" as text and back by value. "10-9" keeps its text order and then swaps
  // by value to "9","10".
  if (first > last) std::swap(first, last);
  if (Val(last) < Val(first)) std::swap(first, last);
  RecordChecks().RangeFirst = first;
  RecordChecks().RangeLast = last;
}

void ExpandGraveRange(const std::string& range, int32_t lotRow) {
  auto& g = RecordChecks();
  std::string text = Trim(range);
  if (text.empty()) text = "ALL";

  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }

  if (UpperCase(Trim(parts[0])) == "ALL") {
    // Each grave of the lot as a list entry of 3 characters. Ids of three
    // characters are cut to two as any range cuts them, so "ALL" and an
    // explicit range name the graves of such a lot alike.
    const std::string lotList = GetLotGraveList(lotRow);
    std::string list = "/";
    // The lot list has 4 characters per grave and a closing "/", which p stops short of. "/1  /2
    // /10 /" is read at 0, 4 and 8 and gives "/1 /2 /10/".
    for (size_t p = 0; p + 4 < lotList.size(); p += 4) {
      list += lotList.substr(p + 1, 2);
      list += '/';
    }
    g.GraveList = list;
    return;
  }

  std::string list = "/";
  for (const std::string& part : parts) {
    ParseRangePart(part);
    // The bounds are copied here, because the next call to ParseRangePart overwrites them.
    const std::string first = g.RangeFirst, last = g.RangeLast;
    // An empty part ("1.", "1..2", "?") names no grave and is passed over.
    if (first.empty() && last.empty()) continue;
    long long from = GraveNumber(first), to = GraveNumber(last);
    if (from != 0) {
      // A numeric lower bound whose upper bound reads 0 puts the error text in GraveList, and the
      // entries built so far are dropped.
      if (to == 0) {
        g.GraveList = kBadRangeText;
        return;
      }
      // Because of the clamp, this loop adds at most 65536 entries.
      for (long long n = from; n <= to; ++n) AppendListId(list, std::to_string(n));
    } else {
      // A letter next to an empty bound ("A-", "-A") is as wrong as "3-".
      if (to > 0 || first.empty() || last.empty()) {
        g.GraveList = kBadRangeText;
        return;
      }
      unsigned char c1 = static_cast<unsigned char>(first[0]);
      unsigned char c2 = static_cast<unsigned char>(last[0]);
      // Only the first character of each bound counts, taken by character code: "A-C" gives A, B,
      // C, and "AB-AD" gives only A. The counter is unsigned, so the loop still ends when the
      // upper bound is character 255.
      for (unsigned c = c1; c <= c2; ++c) AppendListId(list, std::string(1, char(c)));
    }
  }
  g.GraveList = list;
}

std::string GraveKey(const std::string& graveId) {
  std::string id = UpperCase(Trim(graveId));
  id.resize(2, ' ');
  return "/" + id;
}

bool IsGraveInRange(const std::string& graveId) {
  return RecordChecks().GraveList.find(GraveKey(graveId)) != std::string::npos;
}

int32_t GravePosition(const std::string& graveId, int32_t lotRow) {
  if (!graveId.empty() && graveId[0] == '*') return 0;
  return GravePositionInList(graveId, GetLotGraveList(lotRow));
}

int32_t GravePositionInList(const std::string& graveId, const std::string& lotGraveList) {
  if (!graveId.empty() && graveId[0] == '*') return 0;
  size_t at = lotGraveList.find(GraveKey(graveId));
  if (at == std::string::npos) return 0;
  // A match starts the k-th 4-character cell at 4(k-1), and (4k-1)/4 rounds to k. "/10 " found at
  // 8 gives 11/4 = 2.75, which rounds to 3.
  return int32_t(RoundHalfEven((double(at + 1) + 2) / 4));
}

std::string GetLotGraveList(int32_t lotRow) {
  const auto& g = StructureModel();
  if (lotRow <= 0 || size_t(lotRow) >= g.StrucRcds.size()) return {};
  int32_t lotType = g.StrucRcds[size_t(lotRow)].FirstMbr;
  if (lotType <= 0 || size_t(lotType) >= g.StrucAttrs.size()) return {};
  std::string list = UpperCase(g.StrucAttrs[size_t(lotType)]);
  // Dashes in the layout are read as blanks, so a dash-filled cell matches a blank-filled key.
  std::replace(list.begin(), list.end(), '-', ' ');
  return list;
}

// --- dates --------------------------------------------------------------------

int32_t CompleteYear(int32_t twoDigitYear) {
  int32_t yy = platform::GetClock().Now().year % 100;
  // A year equal to the current one falls in the 2000s: in 2026, 26 gives 2026 and 27 gives 1927.
  return twoDigitYear > yy ? 1900 + twoDigitYear : 2000 + twoDigitYear;
}

std::string NormalizeDate(const std::string& text) {
  if (Trim(text).empty()) return {};
  std::string s = text;
  std::replace(s.begin(), s.end(), '-', '/');
  s = Trim(s);
  std::replace(s.begin(), s.end(), ':', '/');

  size_t slash = s.rfind('/');
  if (slash == std::string::npos) {
    if (s == "?" || s == "??") return s;
    switch (s.size()) {
      case 2: return YearText(s);
      case 8: return s.substr(0, 2) + "/" + s.substr(2, 2) + "/" + s.substr(4, 4);
      case 6: return s.substr(0, 2) + "/" + s.substr(2, 2) + "/" + YearText(s.substr(4, 2));
      default: return s;
    }
  }
  // Only a two-character year after the last slash is completed. "3/12/1999" comes back unchanged.
  if (s.size() - slash - 1 == 2) return s.substr(0, slash + 1) + YearText(s.substr(slash + 1));
  return s;
}

std::string DateForCompare(const std::string& text) {
  if (text.size() == 4) return "1/1/" + text;
  std::string s = text;
  if (std::count(s.begin(), s.end(), '/') == 1) s.insert(s.find('/') + 1, "1/");
  for (const char* q : {"??", "?"}) {
    for (size_t at = s.find(q); at != std::string::npos; at = s.find(q, at + 2))
      s.replace(at, std::string(q).size(), "01");
  }
  if (s == "01") return "01/01/1000";
  return s;
}

int32_t DateOrdinal(const std::string& text) {
  std::string s = Trim(text);
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t sep = s.find_first_of("/-", start);
    parts.push_back(Trim(s.substr(start, sep == std::string::npos ? std::string::npos : sep - start)));
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  // There must be exactly three parts of 1 to 4 digits each. "12/25" and "12/x/2003" both give 0.
  if (parts.size() != 3 || !AllDigits(parts[0]) || !AllDigits(parts[1]) || !AllDigits(parts[2]))
    return 0;
  int32_t month = std::stoi(parts[0]), day = std::stoi(parts[1]), year = std::stoi(parts[2]);
  // Since the year is read as a number, "0050" is completed like "50".
  if (year < 100) year = CompleteYear(year);
  if (year > 9999 || month < 1 || month > 12 || day < 1) return 0;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int maxDay = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > maxDay) return 0;
  return year * 10000 + month * 100 + day;
}

bool IsValidDate(const std::string& text) { return DateOrdinal(text) != 0; }

std::string PadDate(const std::string& text) {
  if (text.empty()) return text;
  std::string s = text;
  if (s.find('/') == 1) s.insert(0, "0");
  // Once the month is padded, a slash at index 4 means the day has one digit. "01/2/2003" becomes
  // "01/02/2003", and "12/5/2003" becomes "12/05/2003".
  if (s.size() > 3 && s.find('/', 3) == 4) s.insert(3, "0");
  return s;
}

// --- labels -----------------------------------------------------------------------

std::string GetBurialLabel(const TableGrid& grid, int32_t row) {
  const auto& tables = Tables();
  const auto& options = Options();
  size_t cut = (!options.IncludeYearInLot.empty() && options.IncludeYearInLot[0] == 'Y') ? 8 : 10;
  return Cell(grid, row, tables.GrvCols.Last).substr(0, cut) + ", " + Cell(grid, row, tables.GrvCols.First);
}

std::string GetBurialYear(const TableGrid& grid, int32_t row) {
  const auto& tables = Tables();
  const auto& options = Options();
  std::string typ = Trim(Cell(grid, row, tables.GrvCols.Typ));
  if (typ == "R") return "Rsvd";
  if (typ != "B") return {};
  std::string year = Right(Cell(grid, row, tables.GrvCols.DeathDate), 4);
  // The burial date is tried only when the death date cell is empty and the burial date column is
  // shown.
  if (year.empty() && options.ShowBurialDateCol) year = Right(Cell(grid, row, tables.GrvCols.BurialDate), 4);
  return year.empty() ? "????" : year;
}

}  // namespace core
