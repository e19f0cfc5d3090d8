// A find value prepared once for a column answers every cell as the value
// compared afresh at each cell does; these tests hold the prepared form to
// the plain reading of the comparison over many cells, patterns and types.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/findmatch.h"
#include "core/graveranges.h"
#include "core/tablegrid.h"
#include "platform/text.h"

namespace {

using platform::Trim;
using platform::UpperCase;

// Reduces a std::string::compare result to -1, 0 or 1, the only answers the find functions give.
int32_t Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Every step at every cell: the pattern read, the date form taken for any
// date cell of a date column.
int32_t MatchAfresh(const std::string& cellValue, const std::string& findValue,
                    const std::string& type) {
  // Both sides are trimmed and upper-cased first, so "  Hartwell " and "*hartwell*" meet as
  // "HARTWELL" and "*HARTWELL*"; the type is its first letter upper-cased, or a blank when empty.
  std::string cell = UpperCase(Trim(cellValue));
  const std::string find = UpperCase(Trim(findValue));
  const char letter = type.empty() ? ' ' : UpperCase(type.substr(0, 1))[0];
  // "*@@*" on either side answers 0 before any other rule, so a cell holding just "*@@*" matches
  // every pattern.
  if (cell == "*@@*" || find == "*@@*") return 0;
  std::string core = find;
  core.erase(std::remove(core.begin(), core.end(), '*'), core.end());
  // Any star anywhere in the find turns the comparison to text: "*5*" gives core "5" and type 'T'
  // even in a number column.
  const char t = core.size() != find.size() ? 'T' : letter;
  // A core starting with '@' compares the cell with empty text, so an empty cell answers 0.
  if (!core.empty() && core[0] == '@') return core::CompareTyped(cell, "", "T");
  if (t == 'N' || t == 'I') {
    // An empty side is ordered as text, not as a number: "" against "10" is -1.
    if (cell.empty() || find.empty()) return Sign(cell.compare(find));
    return core::CompareTyped(cell, find, "N");
  }
  if (t == 'D') {
    // Both sides are completed first; only when both completed forms are real dates are they
    // compared as dates, otherwise by character codes.
    const std::string a = core::DateForCompare(cell), b = core::DateForCompare(find);
    if (core::IsValidDate(a) && core::IsValidDate(b)) return core::CompareTyped(a, b, "D");
    return Sign(a.compare(b));
  }
  if (letter == 'D' && cell.find('/') != std::string::npos && cell.find('?') == std::string::npos &&
      core::IsValidDate(core::DateForCompare(cell)))
    cell = core::PadDate(core::DateForCompare(cell));
  const bool lead = !find.empty() && find.front() == '*',
             trail = !find.empty() && find.back() == '*';
  // Without a leading or trailing star the whole find, middle stars included, is ordered as plain
  // text.
  if (!lead && !trail) return Sign(cell.compare(find));
  bool hit;
  if (lead && trail)
    hit = cell.find(core) != std::string::npos;
  else if (lead)
    hit = cell.size() >= core.size() &&
          cell.compare(cell.size() - core.size(), core.size(), core) == 0;
  else
    hit = cell.compare(0, core.size(), core) == 0;
  // A pattern answers only 0 or -1, never 1; "**" has an empty core and hits every cell.
  return hit ? 0 : -1;
}

// Each pattern is prepared once per type and reused across every cell, which is the use the
// prepared form must survive; MatchFindValue is held to the same reading.
TEST(PreparedFind, AnswersAsTheComparisonAfreshForEveryCellPatternAndType) {
  // Cells mix outer blanks, lower case, bytes above 127, invalid or partial dates and "*@@*"
  // inside longer text.
  const char* const cells[] = {"1/5/1950",
                               "01/05/1950",
                               "12/1950",
                               "0012/5/1950",
                               "1 /5/1950",
                               "1950",
                               " 5/3/1950 ",
                               "5/3/50",
                               "2/30/1950",
                               "Smith",
                               "smith jr",
                               "",
                               "10A",
                               "9",
                               "*@@*",
                               ("Stra\xdf"
                                "e"),
                               "1/?/1950",
                               "5-3-1950",
                               "A/5/1950",
                               "13/5/1950",
                               "1/5/1950 Jan",
                               "  Hartwell ",
                               "hartwell\xe9",
                               " *@@* ",
                               "x*@@*",
                               "Hart well",
                               "\xe9Hartwell",
                               "hart\xffwell",
                               "\x9a\x9c\x9e",
                               "*@@* \xe9",
                               "  *@@*",
                               "t"};
  // Patterns include middle stars, doubled stars, blank padding and bytes above 127.
  const char* const patterns[] = {"*5*",   "5*",    "*50",   "01/*",     "*/05/*",  "*AN*",  "* /*",
                                  "*",     "*@@*",  "@",     "1/5/1950", "Smith",   "*mi*",  "*1 *",
                                  "* *",   "*JAN*", "1*",    "*0*",      "12/1950", "10",    "9",
                                  "*/*",   "*A/*",  "*ITH",  "*SS*",     "*e",      " *5* ", "0*",
                                  "*1/5*", "**",    "*H J*", "",
                                  "*Hartwell*", "*ELL*", "*t*", "*\xc9*", "*@@*x*", "*L\xc9*", "*\x8a*", "*t\xe9*", "*HART*WELL*"};
  // A lower-case "d" and an empty type are read through their upper-cased first letter.
  const char* const types[] = {"T", "D", "N", "I", "d", ""};
  for (const char* type : types)
    for (const char* pattern : patterns) {
      const core::PreparedFind prepared = core::PrepareFind(pattern, type);
      for (const char* cell : cells) {
        EXPECT_EQ(core::MatchPrepared(cell, prepared), MatchAfresh(cell, pattern, type))
            << "cell \"" << cell << "\" pattern \"" << pattern << "\" type " << type;
        EXPECT_EQ(core::MatchFindValue(cell, pattern, type), MatchAfresh(cell, pattern, type));
      }
    }
}

}  // namespace
