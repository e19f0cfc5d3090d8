// The sort of table-grid rows: the cell compare, the levels of header row 6
// and the row order they give.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/findmatch.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/sortrows.h"
#include "core/tables_state.h"
#include "platform/scripted_prompts.h"
#include "support/grave_rows_fixture.h"

namespace {

using core::CompareSortCells;
using core::SelectTable;
using core::SortLevel;
using core::Tables;
using grave_rows_test::Row;

class SortRowsTest : public grave_rows_test::RecordWorld {
 protected:
  // Strict weak ordering over every pair and triple of the values.
  void ExpectStrictWeakOrder(const std::vector<std::string>& v, const std::string& type, int32_t col) {
    // Each call compares two cell texts as the given column type on the test grid's column; the
    // checks below read only its sign and its negation.
    auto cmp = [&](const std::string& a, const std::string& b) { return CompareSortCells(a, b, type, *grid, col); };
    for (const auto& a : v) {
      EXPECT_EQ(cmp(a, a), 0) << a;
      for (const auto& b : v) {
        // The compare must be exactly antisymmetric: if a before b gives 1, b before a must give
        // -1, not some other negative value.
        EXPECT_EQ(cmp(a, b), -cmp(b, a)) << a << " | " << b;
        for (const auto& c : v) {
          // Transitivity of "less" and, below, of "equal" is checked over every triple, so 26
          // cells cost 17576 rounds per call.
          if (cmp(a, b) < 0 && cmp(b, c) < 0) {
            EXPECT_LT(cmp(a, c), 0) << a << " < " << b << " < " << c;
          }
          if (cmp(a, b) == 0 && cmp(b, c) == 0) {
            EXPECT_EQ(cmp(a, c), 0) << a << " = " << b << " = " << c;
          }
        }
      }
    }
  }
  std::vector<std::string> Column(int32_t col) {
    std::vector<std::string> out;
    // Rows above kFirstRecordRow are header rows and are left out; only record rows are read.
    for (int32_t r = core::kFirstRecordRow; r < grid->Rows(); ++r) out.push_back(grid->Text(r, col));
    return out;
  }
};

TEST_F(SortRowsTest, EveryColumnKindIsAStrictWeakOrderOverAwkwardCells) {
  const auto& c = Tables().GrvCols;
  // The cells mix blanks, find wildcards, partial and bad dates, signed, padded and overflowing
  // numbers, and hex-looking text.
  const std::vector<std::string> cells = {"",       " ",    "*",     "@X",    "*@@*",  "SM*",   "SMITH", "smith ",
                                          "1/5/1990", "12/1/1980", "1/5/19X", "1990", "3/1990", "?",  "10",
                                          "9",      "10A",  "-5",    "0A",    "05",    "0",     "A",     "&H10",
                                          "1e400",  "10.0", "Z9"};
  // The same cells go through each type, and through more than one column for "N" and "T", so a
  // column-dependent rule cannot break the order either.
  ExpectStrictWeakOrder(cells, "D", c.BirthDate);
  ExpectStrictWeakOrder(cells, "N", c.First);
  ExpectStrictWeakOrder(cells, "T", c.First);
  ExpectStrictWeakOrder(cells, "T", c.Lot);
  ExpectStrictWeakOrder(cells, "N", c.Grave);
}

// Where comparing as a find did give a consistent order, the sort keeps it.
TEST_F(SortRowsTest, KeepsTheOrdersTheFindCompareGave) {
  const auto& c = Tables().GrvCols;
  struct {
    const char *a, *b, *type;
    int32_t col;
  } cases[] = {
      {"9", "10", "N", c.First},       {"", "-5", "N", c.First},          {"10.0", "10", "N", c.First},
      {"9", "10", "T", c.First},       {"smith", "SMITH ", "T", c.First}, {"12/25/2003", "1/1/2004", "D", c.BirthDate},
      {"1990", "3/1/1990", "D", c.BirthDate}, {"", "1/1/1990", "D", c.BirthDate},
      {"10A", "9", "T", c.Grave},      {"A", "9", "N", c.Lot},            {"-1", "5", "T", c.Lot},
      {"", "5", "T", c.Lot},           {"10", "9", "T", c.Lot},
  };
  for (const auto& k : cases) {
    // MatchCell is the reference; for these pairs the sort must give the same sign both ways
    // round.
    const int32_t want = core::MatchCell(k.a, k.b, k.type, *grid, k.col);
    EXPECT_EQ(CompareSortCells(k.a, k.b, k.type, *grid, k.col), want) << k.a << " | " << k.b;
    EXPECT_EQ(CompareSortCells(k.b, k.a, k.type, *grid, k.col), -want) << k.b << " | " << k.a;
  }
  // Find patterns are data: "SM*" is no prefix of "SMITH" but a text before it.
  EXPECT_EQ(CompareSortCells("SMITH", "SM*", "T", *grid, c.First), 1);
  // Wildcard characters are compared as plain characters, so "*@@*" sorts before "SMITH".
  EXPECT_EQ(CompareSortCells("SMITH", "*@@*", "T", *grid, c.First), 1);
  EXPECT_EQ(CompareSortCells("", "@", "T", *grid, c.First), -1);
}

TEST_F(SortRowsTest, OneOrderFromEveryInputOrderOfADateColumn) {
  const auto& c = Tables().GrvCols;
  core::SetColType(*grid, c.BirthDate, "D");
  // The 7 bases repeat through 1000 values, so each appears 142 or 143 times and ties are many.
  const char* base[] = {"1/5/1990", "12/1/1980", "1/5/19X", "*", "@X", "*@@*", ""};
  std::vector<std::string> values;
  for (int i = 0; i < 1000; ++i) values.push_back(base[i % std::size(base)]);
  std::vector<std::string> first;
  // A fixed seed keeps the three shuffles repeatable; all three must sort to the same column, so
  // the result cannot depend on input order.
  std::mt19937 rng(17);
  for (int round = 0; round < 3; ++round) {
    std::shuffle(values.begin(), values.end(), rng);
    while (grid->Rows() > core::kFirstRecordRow) grid->SetRows(core::kFirstRecordRow);
    for (const auto& v : values) Add(Row().Birth(v));
    core::SortGridRows(*grid, {SortLevel{c.BirthDate, false}});
    auto got = Column(c.BirthDate);
    if (round == 0) first = got;
    else EXPECT_EQ(got, first);
  }
  // Empty, then the dates in date order, then the texts in text order.
  std::vector<std::string> distinct;
  // The column is sorted, so equal values sit together and unique_copy leaves one of each group in
  // sorted order.
  std::unique_copy(first.begin(), first.end(), std::back_inserter(distinct));
  EXPECT_EQ(distinct, (std::vector<std::string>{"", "12/1/1980", "1/5/1990", "*", "*@@*", "1/5/19X", "@X"}));
}

TEST_F(SortRowsTest, LevelsOrderRowsKeepTiesAndCarryTheirHeights) {
  const auto& c = Tables().GrvCols;
  const int32_t a = Add(Row().First("ANN").Last("SMITH").Grave("1"));
  Add(Row().First("BOB").Last("JONES").Grave("2"));
  Add(Row().First("AL").Last("SMITH").Grave("3"));
  Add(Row().First("ANN").Last("SMITH").Grave("4"));
  Add(Row().First("CY").Last("ADAMS").Grave("5"));
  // A zero height hides the row; the sort must move the height with the row.
  grid->RowHeight(a) = 0;  // a hidden row stays hidden where it goes
  // The returned vector gives, for each new position, the row that was there before: ADAMS (a+4),
  // JONES (a+1), then SMITH rows AL (a+2), ANN (a), ANN (a+3).
  auto order = core::SortGridRows(*grid, {SortLevel{c.Last, false}, SortLevel{c.First, false}});
  EXPECT_EQ(Column(c.Grave), (std::vector<std::string>{"5", "2", "3", "1", "4"}));
  // The two ANN SMITH rows tie on both levels and keep their input order, graves 1 then 4.
  EXPECT_EQ(order, (std::vector<int32_t>{a + 4, a + 1, a + 2, a, a + 3}));
  // Row a now sits at a+3 with its zero height; the row moved into a is visible.
  EXPECT_EQ(grid->RowHeight(a + 3), 0);
  EXPECT_GT(grid->RowHeight(a), 0);

  // Both levels descending: SMITH rows first with graves 4, 3, 1, then JONES 2, then ADAMS 5.
  core::SortGridRows(*grid, {SortLevel{c.Last, true}, SortLevel{c.Grave, true}});
  EXPECT_EQ(Column(c.Grave), (std::vector<std::string>{"4", "3", "1", "2", "5"}));
}

TEST_F(SortRowsTest, LevelsFromHeaderRowSix) {
  const auto& c = Tables().GrvCols;
  // Row 6 is the header row that holds the sort levels; it is blanked before each setting so
  // earlier entries do not linger.
  auto row6 = [&](std::initializer_list<std::pair<int32_t, const char*>> cells) {
    for (int32_t col = 0; col < grid->Cols(); ++col) grid->SetText(6, col, "");
    for (const auto& [col, text] : cells) grid->SetText(6, col, text);
  };
  auto levels = [&] {
    std::vector<std::pair<int32_t, bool>> out;
    for (const SortLevel& l : core::CurrentSortLevels(*grid)) out.push_back({l.Col, l.Desc});
    return out;
  };
  using L = std::vector<std::pair<int32_t, bool>>;
  {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage("DUPLICATE SORT LEVELS", platform::MsgResult::OK);
    // "1" and "1d" both ask for level 1; the later column, Lot, wins and the "d" makes it
    // descending; " 2" still reads as level 2.
    row6({{c.First, "1"}, {c.Lot, "1d"}, {c.Grave, " 2"}});
    core::BuildSortLevels(*grid);
    EXPECT_EQ(levels(), (L{{c.Lot, true}, {c.Grave, false}}));
    EXPECT_EQ(prompts->Transcript()[0].text,
              "          --- DUPLICATE SORT LEVELS ---\r\rYou entered the same sort level in more than 1 "
              "column\rcolumn with 2nd entry will be used");
    EXPECT_TRUE(prompts->AllAnswered());
  }
  {
    platform::ScriptedPromptsScope prompts;
    // A level of 7 is over the limit of 5 and becomes 1, so Last sorts ahead of Grave at level 3.
    prompts->ExpectMessage("--- BAD SORT LEVEL ---\r\rYou entered a sort level > 5\rWe will change it to level 1",
                           platform::MsgResult::OK);
    row6({{c.Last, "7"}, {c.Grave, "3"}});
    core::BuildSortLevels(*grid);
    EXPECT_EQ(levels(), (L{{c.Last, false}, {c.Grave, false}}));
    EXPECT_TRUE(prompts->AllAnswered());
  }
  // No prompt is expected from here on: the scripted handler fails on one.
  platform::ScriptedPromptsScope prompts;
  // None of these texts yields a level from 1 to 5, so the build falls back to the first two data
  // columns, ascending.
  row6({{c.Last, "0.4"}, {c.Grave, "D2"}, {c.Typ, "-1"}});  // none is a level
  core::BuildSortLevels(*grid);
  EXPECT_EQ(levels(), (L{{2, false}, {3, false}}));  // the first two data columns
  row6({{c.Grave, "3"}});
  // A zero width hides the column but does not drop its level.
  grid->ColWidth(c.Grave) = 0;  // hidden columns keep their level
  core::BuildSortLevels(*grid);
  EXPECT_EQ(levels(), (L{{c.Grave, false}}));
  EXPECT_EQ(SelectTable().SortCols.size(), 4u);
  // Halves round to even: 2.5 gives 2, 0.5 gives 0 and so no level, 3.5D gives 4 descending, so
  // Typ comes before Grave.
  row6({{c.Typ, "2.5"}, {c.Lot, "0.5"}, {c.Grave, "3.5D"}});  // halves to the even level
  core::BuildSortLevels(*grid);
  EXPECT_EQ(levels(), (L{{c.Typ, false}, {c.Grave, true}}));
}

TEST_F(SortRowsTest, SelectTableSortClearsTheHighlightAndBuildsLevelsOnce) {
  const auto& c = Tables().GrvCols;
  Add(Row().First("BOB").Last("JONES"));
  Add(Row().First("ANN").Last("ADAMS"));
  Add(Row().First("CY").Last("BAKER"));
  auto& rg = SelectTable().ReportGrid;
  core::CopyGridTable(*grid, rg, "ALL", 0);
  // The highlight on the Last column must be cleared by the sort, leaving HiliteState.col at 0.
  core::HiliteRow(rg, c.Last, 8);
  rg.SetText(6, c.Last, "1");
  // A single empty entry in SortCols makes the sort build its levels from row 6 of the report
  // grid.
  SelectTable().SortCols.assign(1, "");
  core::SortSelectTable();
  EXPECT_EQ(SelectTable().HiliteState.col, 0);
  std::vector<std::string> last;
  for (int32_t r = core::kFirstRecordRow; r < rg.Rows(); ++r) last.push_back(rg.Text(r, c.Last));
  EXPECT_EQ(last, (std::vector<std::string>{"ADAMS", "BAKER", "JONES"}));
  // Levels built stay until the sort window empties them again.
  rg.SetText(6, c.Last, "1D");
  // The levels are not rebuilt, so the new "1D" in row 6 is ignored and ADAMS stays first.
  core::SortSelectTable();
  EXPECT_EQ(rg.Text(core::kFirstRecordRow, c.Last), "ADAMS");
}

}  // namespace
