// The comparison of the finds and sorts: typed values and find patterns.
#include <gtest/gtest.h>

#include "core/findmatch.h"
#include "core/tables_state.h"
#include "support/grave_rows_fixture.h"

namespace {

TEST(MatchFindValue, Table) {
  struct {
    const char* cell;
    const char* find;
    const char* type;
    int32_t answer;
  } cases[] = {
      // text: case and outer blanks do not count; character codes order
      {"SMITH ", "smith", "T", 0}, {"abc", "ABD", "T", -1}, {"9", "10", "T", 1},
      // wildcards answer 0 or -1
      {"SMITH", "SM*", "T", 0}, {"JONES", "SM*", "T", -1}, {"SMITH", "*TH", "T", 0},
      {"SMITH", "*SM", "T", -1}, {"SMITH", "*MI*", "T", 0}, {"SMITH", "*XX*", "T", -1},
      {"SMITH", "*", "T", 0}, {"", "*", "T", 0}, {"10", "1*", "N", 0},
      // a "*" in the middle is an ordinary character
      {"A*B", "A*B", "T", 0}, {"AXB", "A*B", "T", 1},
      // "@" is an empty cell; "*@@*" is anything
      {"", "@", "T", 0}, {"X", "@", "N", 1}, {"", "*@@*", "T", 0}, {"X", "*@@*", "D", 0},
      // numbers by value, an empty side as text
      {"9", "10", "N", -1}, {"10", "9", "I", 1}, {"10.0", "10", "n", 0}, {"", "10", "N", -1},
      {"10", "", "N", 1},
      // dates: completed, then compared as dates
      {"1/1/1990", "1990", "D", 0}, {"3/1/1990", "3/1990", "D", 0}, {"3/2/1990", "3/1990", "D", 1},
      {"12/25/2003", "1/1/2004", "D", -1}, {"?", "1/1/1000", "D", 0}, {"XYZ", "1990", "D", 1},
      // a wildcard in a date column looks at the two-digit form
      {"1/5/1990", "01/*", "D", 0}, {"2/5/1990", "01/*", "D", -1}, {"3/1990", "03/01/*", "D", 0},
      {"1990", "199*", "D", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(core::MatchFindValue(c.cell, c.find, c.type), c.answer)
        << "'" << c.cell << "' '" << c.find << "' " << c.type;
}

TEST(CompareTyped, Types) {
  EXPECT_EQ(core::CompareTyped("9", "10", "N"), -1);
  EXPECT_EQ(core::CompareTyped("9", "10", "T"), 1);
  EXPECT_EQ(core::CompareTyped("12/31/1999", "1/1/2000", "D"), -1);
  EXPECT_EQ(core::CompareTyped("5", "5", "X"), 0);
  // Numbers past any range still compare by size.
  EXPECT_EQ(core::CompareTyped("&H8000000000000000", "&H7FFFFFFF", "N"), 1);
  EXPECT_EQ(core::CompareTyped("&O77777777777777777777", "1e19", "N"), -1);
  EXPECT_EQ(core::CompareTyped("1e400", "1e308", "N"), 1);
  EXPECT_EQ(core::CompareTyped("-1e400", "1e400", "N"), -1);
  EXPECT_EQ(core::CompareTyped("1e400", "1e401", "N"), 0);
}

class MatchCellTest : public grave_rows_test::RecordWorld {};

TEST_F(MatchCellTest, LotAndGraveColumnsCompareAsNumbersOnlyWhenBothAre) {
  const auto& c = core::Tables().GrvCols;
  struct {
    const char *cell, *find, *type;
    int32_t col, answer;
  } cases[] = {
      {"10", "9", "T", c.Grave, 1},  {"10A", "9", "T", c.Grave, 1},  // 10 against 9
      {"10.0", "10", "T", c.Lot, 0},
      // a text is never a number: "ALL" and "VANCE" are not both 0
      {"ALL", "VANCE", "N", c.Grave, -1}, {"A", "vance", "N", c.Grave, -1}, {"A-C", "VANCE", "I", c.Lot, -1},
      {"all", "ALL", "N", c.Grave, 0}, {"A", "9", "N", c.Lot, 1}, {"", "0", "N", c.Grave, -1},
      // a text against a number by the sort's bands: "0A" before, "A" after
      {"0A", "5", "N", c.Grave, -1}, {"A", "50", "N", c.Grave, 1}, {"102", "ALL", "N", c.Lot, -1},
      // patterns work on the text
      {"10", "1*", "N", c.Grave, 0}, {"ALL", "A*", "N", c.Grave, 0}, {"", "@", "N", c.Grave, 0},
      {"5", "@", "N", c.Grave, 1}, {"A", "*@@*", "N", c.Lot, 0},
      // other columns keep their type
      {"10", "9", "T", c.First, -1}, {"ALL", "VANCE", "N", c.First, 0},
  };
  for (const auto& k : cases)
    EXPECT_EQ(core::MatchCell(k.cell, k.find, k.type, *grid, k.col), k.answer)
        << "'" << k.cell << "' '" << k.find << "' col " << k.col;

  core::TableGrid& owners = core::NewTableGrid("owners");
  core::Tables().OwnersCols.Lot = 2;
  EXPECT_EQ(core::MatchCell("10", "9", "T", owners, 2), 1);
  EXPECT_EQ(core::MatchCell("ALL", "VANCE", "N", owners, 2), -1);
  core::TableGrid& other = core::NewTableGrid("lotcom");
  EXPECT_EQ(core::MatchCell("10", "9", "T", other, c.Grave), -1);
}

}  // namespace
