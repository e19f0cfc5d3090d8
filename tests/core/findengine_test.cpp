// The find engine: row-by-row finds in one grid, the lot-by-lot walk of the
// grave table, the error search and the lot id repair.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/burials.h"
#include "core/database_state.h"
#include "core/find_state.h"
#include "core/findengine.h"
#include "core/recordchecks.h"
#include "core/recordchecks_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "core/undolog.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "support/grave_rows_fixture.h"
#include "support/temp_folder.h"

namespace {

using core::Finds;
using core::FindRequest;
using core::Tables;
using grave_rows_test::GraveRow;
using grave_rows_test::Row;
using platform::MsgResult;

// Builds on a record world holding the grave grid, giving every column from 2 on width 8 so none
// counts as hidden, and clearing the find patterns so no column matches before a test sets one.
class FindEngineTest : public grave_rows_test::RecordWorld {
 protected:
  void SetUp() override {
    RecordWorld::SetUp();
    for (int32_t col = 2; col < grid->Cols(); ++col) core::SetColWidth(*grid, col, 8);
    core::ClearFindPatterns(*grid);
  }
  // A find of the grave table in the main window's way: row by row.
  FindRequest RowFind(int32_t col, const std::string& pattern, int32_t op = 0) {
    // The context is set before InitFindRequest reads it: "Frm1" prepares a row-by-row find of the
    // grid. Clearing the patterns again leaves only the given column with a pattern.
    FindRequest r;
    Finds().FindContext = "Frm1";
    core::InitFindRequest(r);
    r.Grid = grid;
    core::ClearFindPatterns(*grid);
    Tables().FindPatterns[col] = pattern;
    r.MatchOp = op;
    return r;
  }
  FindRequest LotFind() {
    // With the "Lot" context the prepared request starts at the first lot, as the lot walk tests
    // check through LotIndex.
    FindRequest r;
    Finds().FindContext = "Lot";
    core::InitFindRequest(r);
    return r;
  }
  // Adds a pattern without clearing the others, so a find can look in several columns at once.
  void Pattern(int32_t col, const std::string& p) { Tables().FindPatterns[col] = p; }
  const core::GrvColumns& C() { return Tables().GrvCols; }
};

// MatchOpHolds takes the sign of the cell compared with the find value, -1, 0 or 1, and says
// whether the operator accepts it. Reading the table: 2 is not equal, 5 less, 6 at most, 7 greater
// and 8 at least, while 1, 3 and 4 behave like 0, equal.
TEST_F(FindEngineTest, OperatorsByColumnType) {
  // r: the cell against the find value; an operator outside 0-8 acts as 0.
  struct {
    int32_t op;
    bool less, equal, greater;
  } ops[] = {{0, 0, 1, 0}, {1, 0, 1, 0}, {2, 1, 0, 1}, {3, 0, 1, 0}, {4, 0, 1, 0},
             {5, 1, 0, 0}, {6, 1, 1, 0}, {7, 0, 0, 1}, {8, 0, 1, 1}, {9, 0, 1, 0}};
  for (const auto& o : ops) {
    EXPECT_EQ(core::MatchOpHolds(o.op, -1), o.less) << o.op;
    EXPECT_EQ(core::MatchOpHolds(o.op, 0), o.equal) << o.op;
    EXPECT_EQ(core::MatchOpHolds(o.op, 1), o.greater) << o.op;
  }
  // The column's type decides what less means: "9" < "10" as numbers only.
  const int32_t r = Add(Row().First("9").Grave("9").Birth("12/31/1999"));
  core::SetColType(*grid, C().BirthDate, "D");
  // Each row names a column, the type it is given, the find value, the operator and whether record
  // r matches.
  struct {
    int32_t col;
    const char* type;
    const char* find;
    int32_t op;
    bool hit;
  } rows[] = {
      {C().First, "N", "10", 5, true},  {C().First, "T", "10", 5, false}, {C().First, "N", "9", 8, true},
      {C().First, "N", "9", 2, false},  {C().BirthDate, "D", "1/1/2000", 5, true},
      {C().BirthDate, "T", "1/1/2000", 5, false}, {C().BirthDate, "D", "1999", 7, true},
      // the grave column holds ids: numbers by value whatever its type, texts as texts
      {C().Grave, "T", "10", 5, true},  {C().Grave, "N", "A", 5, true},   {C().Grave, "N", "VANCE", 0, false},
  };
  // The type is set before the find so MatchFindRow reads the column that way; f.Row aims the
  // match at record r alone.
  for (const auto& k : rows) {
    core::SetColType(*grid, k.col, k.type);
    FindRequest f = RowFind(k.col, k.find, k.op);
    f.Row = r;
    EXPECT_EQ(core::MatchFindRow(f), k.hit) << k.find << " " << k.type << " op " << k.op;
  }
}

// FindNextRow reports each matching cell of a row, column by column, before going to the next row.
// At the end it shows "No more records found.", marks the request finished and returns false.
TEST_F(FindEngineTest, EachMatchingCellIsAHitThenTheNextRow) {
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  const int32_t a = Add(Row().First("SMITHY").Last("SMITH"));
  Add(Row().First("JO").Last("JONES"));
  const int32_t c = Add(Row().First("AL").Last("SMITHERS"));
  FindRequest f = RowFind(C().First, "*SMITH*");
  Pattern(C().Last, "*SMITH*");
  std::vector<std::pair<int32_t, int32_t>> hits;
  while (core::FindNextRow(f)) hits.push_back({f.Row, f.Col});
  EXPECT_EQ(hits, (std::vector<std::pair<int32_t, int32_t>>{{a, C().First}, {a, C().Last}, {c, C().Last}}));
  EXPECT_EQ(f.State, core::kFindFinished);
  // Once finished, a find-next says so again without searching.
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  // Moving Row back does not restart a finished request: the message shows again and Row stays
  // where it was set.
  f.Row = a;
  EXPECT_FALSE(core::FindNextRow(f));
  EXPECT_EQ(f.Row, a);
  ASSERT_EQ(prompts->Transcript().size(), 2u);
  EXPECT_EQ(prompts->Transcript()[0].text, "No more records found.");
}

// A name typed for every column, as "All Columns" does: the grave and lot
// columns of the numbers-typed table hold ids such as "ALL" and "A-C", which
// are texts and never equal to a name.
TEST_F(FindEngineTest, ANameInEveryColumnHitsOnlyItsOwnRowsNotTextIds) {
  // The pattern is lower case and still hits VANCE, so matching ignores case. Grave ids such as
  // ALL and A-C sit in number-typed columns but are compared as text, so they never equal the
  // name.
  platform::ScriptedPromptsScope prompts;
  core::SetColType(*grid, C().Lot, "N");
  core::SetColType(*grid, C().Grave, "N");
  Add(Row().First("MARGARET").Last("OSGOOD").Lot("102").Grave("ALL"));
  Add(Row().First("ROSE").Last("HALE").Lot("A01").Grave("A"));
  Add(Row().First("TOM").Last("HALE").Lot("A01").Grave("A-C"));
  const int32_t vance = Add(Row().First("EDNA").Last("VANCE").Lot("A01").Grave("2"));
  FindRequest f = RowFind(C().First, "vance");
  for (int32_t col = C().First; col <= C().BurialDate; ++col) Pattern(col, "vance");
  ASSERT_TRUE(core::FindNextRow(f));
  EXPECT_EQ(f.Row, vance);
  EXPECT_EQ(f.Col, C().Last);
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  EXPECT_FALSE(core::FindNextRow(f));

  // "ALL" typed for the grave column finds the owner of all graves.
  FindRequest all = RowFind(C().Grave, "ALL");
  ASSERT_TRUE(core::FindNextRow(all));
  EXPECT_EQ(grid->Text(all.Row, C().Last), "OSGOOD");
}

// With NeedMatches 2, a row is a hit only when two pattern columns match, and the hit is reported
// at the later column. Rows of height 0 and rows freed by DeleteRow are passed over.
TEST_F(FindEngineTest, TwoNeededMatchesHitAtTheLaterColumnAndSkipHiddenRowsAndColumns) {
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  const int32_t hidden = Add(Row().First("ANN").Last("SMITH"));
  const int32_t freed = Add(Row().First("ANN").Last("SMITH"));
  const int32_t live = Add(Row().First("ANN").Last("SMITH"));
  Add(Row().First("ANN").Last("JONES"));
  grid->RowHeight(hidden) = 0;
  core::DeleteRow(*grid, freed);
  // The freed row gets both names written back, so only its freed state can keep it from matching.
  grid->SetText(freed, C().First, "ANN");
  grid->SetText(freed, C().Last, "SMITH");
  FindRequest f = RowFind(C().First, "ANN");
  Pattern(C().Last, "SMITH");
  f.NeedMatches = 2;
  ASSERT_TRUE(core::FindNextRow(f));
  EXPECT_EQ(f.Row, live);
  EXPECT_EQ(f.Col, std::max(C().First, C().Last));
  EXPECT_FALSE(core::FindNextRow(f));  // fewer than two further matches in any row
  EXPECT_TRUE(prompts->AllAnswered());

  // A hidden column is not searched.
  FindRequest g = RowFind(C().Last, "SMITH");
  // Width 0 hides the column; it is set after RowFind, which does not touch widths.
  grid->ColWidth(C().Last) = 0;
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  EXPECT_FALSE(core::FindNextRow(g));
}

// Patterns are read only as far as the pattern list reaches, so a 43-column grid with a 3-entry
// list finds nothing even with text in column 30.
TEST_F(FindEngineTest, PatternsShorterThanTheGridAndOtherTablesReadNoFurther) {
  platform::ScriptedPromptsScope prompts;
  core::TableGrid& config = core::NewTableGrid("config");
  config.SetCols(43);  // wider than any table file keeps
  for (int32_t col = 2; col < config.Cols(); ++col) core::SetColWidth(config, col, 6);
  core::InsertRow(config, 7, "D");
  config.SetText(7, 30, "/H/10");
  Tables().FindPatterns.assign(3, "");  // sized for a narrower table
  FindRequest f;
  core::InitFindRequest(f);
  f.Grid = &config;
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  EXPECT_FALSE(core::FindNextRow(f));
  // Sized for this table, "/H/" outside the grave table is plain text.
  core::ClearFindPatterns(config);
  ASSERT_GE(Tables().FindPatterns.size(), size_t(config.Cols()));
  Tables().FindPatterns[30] = "/H/10";
  // The failed find left the request finished; State, Row and MatchOp are set by hand to run it
  // again from the top with operator 1.
  f.State = core::kFindReady;
  f.Row = 0;
  f.MatchOp = 1;
  ASSERT_TRUE(core::FindNextRow(f));
  EXPECT_EQ(f.Col, 30);
}

// For a row in a known lot, "/h/10" on the grave column is judged through the lot's type, so the
// B01 row of the type added here hits and the A01 row does not. For the row in unknown lot ZZ9,
// the cell text itself is compared with the whole pattern, ignoring case.
TEST_F(FindEngineTest, GraveHeightPatternReadsTheLotTypeUnlessTheLotIsUnknown) {
  platform::ScriptedPromptsScope prompts;
  const int32_t blk = core::StructureModel().StrucRcds[lot].OwnNo;
  const int32_t shortType = struc->AddLotType("S2", 2, 1, "/1/2/", 40, 10);
  struc->AddLot("B01", blk, shortType);
  struc->Build();
  Add(Row().Lot("A01").Grave("1"));
  const int32_t ten = Add(Row().Lot("B01").Grave("2"));
  const int32_t unknown = Add(Row().Lot("ZZ9").Grave("/H/10"));
  FindRequest f = RowFind(C().Grave, "/h/10", 1);
  ASSERT_TRUE(core::FindNextRow(f));
  EXPECT_EQ(f.Row, ten);
  ASSERT_TRUE(core::FindNextRow(f));  // the cell itself against the whole pattern
  EXPECT_EQ(f.Row, unknown);
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  EXPECT_FALSE(core::FindNextRow(f));
}

// A scan of every row inside a FindScanScope, which prepares the columns
// once, hits the same rows at the same columns as row-by-row matching: id
// columns by the id rule and as text patterns, empty cells, grave heights,
// two needed matches, another operator, a hidden column and hidden rows.
TEST_F(FindEngineTest, AScanPreparedOnceHitsAsEachRowAlone) {
  const int32_t blk = core::StructureModel().StrucRcds[lot].OwnNo;
  struc->AddLot("B01", blk, struc->AddLotType("S2", 2, 1, "/1/2/", 40, 10));
  struc->Build();
  core::SetColType(*grid, C().Grave, "N");
  Add(Row().First("ANN").Last("SMITH").Lot("A01").Grave("10"));
  Add(Row().First("BOB").Last("SMITHERS").Lot("A01").Grave("10A"));
  Add(Row().First("").Last("ALL").Lot("B01").Grave("ALL"));
  Add(Row().First("*@@*").Last("hale").Lot("B01").Grave("2"));
  const int32_t hidden = Add(Row().First("ANN").Last("SMITH").Lot("A01").Grave("10"));
  grid->RowHeight(hidden) = 0;
  // Each case gives patterns by column, how many matches a hit needs, the operator, and whether
  // the Last column is hidden while it runs.
  struct Case {
    std::vector<std::pair<int32_t, std::string>> patterns;
    int32_t needMatches = 1, op = 0;
    bool hideLast = false;
  };
  const Case cases[] = {
      {{{C().First, "*A*"}, {C().Last, "*A*"}, {C().Lot, "*A*"}, {C().Grave, "*A*"}}},
      {{{C().Grave, "10"}}},
      {{{C().Grave, "10"}}, 1, 5},
      {{{C().Grave, "@"}, {C().First, "@"}}},
      {{{C().Lot, "a01"}, {C().Grave, "ALL"}}},
      {{{C().First, "ANN"}, {C().Last, "SMITH*"}}, 2},
      {{{C().Grave, "/H/10"}}, 1, 1},
      {{{C().First, "*N*"}, {C().Last, "*SMITH*"}}, 1, 0, true},
  };
  // Every hit of a row, column after column, as the select loop and a
  // find-next walk meet them.
  auto hits = [&](const Case& k, bool scanned) {
    // The width is saved and restored so one case's hidden column does not carry into the next
    // run.
    const int32_t lastWidth = grid->ColWidth(C().Last);
    if (k.hideLast) grid->ColWidth(C().Last) = 0;
    std::optional<core::FindScanScope> scope;
    // The optional scope lives until the lambda returns, so every row of the scanned run is
    // matched inside it while the unscanned run has none.
    if (scanned) scope.emplace();
    std::vector<std::pair<int32_t, int32_t>> found;
    FindRequest f = RowFind(C().First, "");
    core::ClearFindPatterns(*grid);
    for (const auto& [col, p] : k.patterns) Pattern(col, p);
    f.NeedMatches = k.needMatches;
    f.MatchOp = k.op;
    // Each row is walked from column 0. MatchFindRow moves f.Col past each hit, so the inner loop
    // collects every hit of the row in column order.
    for (f.Row = core::kFirstRecordRow; f.Row < grid->Rows(); ++f.Row) {
      f.Col = 0;
      while (core::MatchFindRow(f)) found.push_back({f.Row, f.Col});
      // The negated column records where the final failed call left f.Col, so both runs must also
      // stop at the same place.
      found.push_back({f.Row, -f.Col});  // where the walk of the row ended
    }
    grid->ColWidth(C().Last) = lastWidth;
    return found;
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto alone = hits(cases[i], false);
    EXPECT_EQ(hits(cases[i], true), alone) << "case " << i;
    EXPECT_TRUE(std::any_of(alone.begin(), alone.end(), [](const auto& h) { return h.second > 0; }))
        << "case " << i << " hits nothing: it tests nothing";
  }
}

// Rows are added out of lot order, A01, A02, A01, so the order of hits shows whether a walk goes
// lot by lot rather than row by row.
class LotWalkTest : public FindEngineTest {
 protected:
  void SetUp() override {
    FindEngineTest::SetUp();
    a1 = Add(Row().First("ANN").Last("SMITH").Lot("A01").Grave("1"));
    b1 = Add(Row().First("BO").Last("SMITH").Lot("A02").Grave("1"));
    a2 = Add(Row().First("CY").Last("SMITH").Lot("A01").Grave("2"));
    Link();
  }
  int32_t a1 = 0, b1 = 0, a2 = 0;
};

// FindNextInLots visits all of one lot's rows before the next lot's: a1 and a2 of A01 come before
// b1 of A02, though b1 was added between them.
TEST_F(LotWalkTest, HitsComeLotByLotAndNextLotPassesOverTheRestOfOne) {
  platform::ScriptedPromptsScope prompts;
  // Two ends are expected, one for the full walk and one for request n below.
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  FindRequest f = LotFind();
  Pattern(C().Last, "SMITH");
  EXPECT_EQ(f.LotIndex, lot);
  std::vector<int32_t> rows;
  while (core::FindNextInLots(f)) rows.push_back(f.Row);
  EXPECT_EQ(rows, (std::vector<int32_t>{a1, a2, b1}));

  FindRequest n = LotFind();
  n.NextLot = 1;  // from a request just prepared: the whole first lot is passed over
  ASSERT_TRUE(core::FindNextInLots(n));
  EXPECT_EQ(n.Row, b1);
  EXPECT_EQ(n.LotIndex, lot2);
  // With NextLot back at 0, the walk goes on after b1 within A02, finds nothing more and shows the
  // second message.
  n.NextLot = 0;
  EXPECT_FALSE(core::FindNextInLots(n));
  EXPECT_TRUE(prompts->AllAnswered());
}

// Only a pattern or error search of the grave table walks the lots. With the report grid or
// another table as the grid, or with a comment search, the walk finds nothing, shows the message
// and finishes.
TEST_F(LotWalkTest, OnlyAPatternOrErrorSearchOfTheGraveTableWalksTheLots) {
  platform::ScriptedPromptsScope prompts;
  Pattern(C().Last, "SMITH");
  core::TableGrid& lotcom = core::NewTableGrid("lotcom");
  for (core::TableGrid* g : {&core::SelectTable().ReportGrid, &lotcom}) {
    FindRequest f = LotFind();
    f.Grid = g;
    prompts->ExpectMessage("No more records found.", MsgResult::OK);
    EXPECT_FALSE(core::FindNextInLots(f));
    EXPECT_EQ(f.State, core::kFindFinished);
  }
  FindRequest c = LotFind();
  c.CommentSearch = 1;
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  EXPECT_FALSE(core::FindNextInLots(c));
  EXPECT_TRUE(prompts->AllAnswered());
}

// NextLot passes over a whole lot even when it holds 31,100 rows, so the next hit is the single
// A02 row added last.
TEST_F(FindEngineTest, NextLotPassesOverRowsAboveThirtyOneThousand) {
  platform::ScriptedPromptsScope prompts;
  // Lot A01 holds every row up to 31,100; lot A02 the last one.
  constexpr int32_t kRows = 31100;
  grid->ReserveRows(kRows + 10);
  for (int32_t i = 0; i < kRows; ++i) Add(Row().Lot("A01").Grave("1"));
  const int32_t last = Add(Row().Lot("A02").Grave("1"));
  Link();
  FindRequest f = LotFind();
  Pattern(C().Grave, "1");
  f.NextLot = 1;
  ASSERT_TRUE(core::FindNextInLots(f));
  EXPECT_EQ(f.Row, last);
  EXPECT_EQ(f.LotIndex, lot2);
}

// An error search starts not-started and switches to kFindErrors on its first hit, recording the
// problem in RcdErrText. With SetRecordChecks(0) and only the bad-date check set to -1, the ZZ9
// row is neither reported nor repaired. After the last report every check flag reads -1.
TEST_F(LotWalkTest, ErrorSearchReportsEachBadRowOnceAndTurnsTheChecksOnAtTheEnd) {
  platform::ScriptedPromptsScope prompts;
  const int32_t badDate = Add(Row().First("X").Last("Y").Lot("A02").Grave("2").Birth("13/45/1990"));
  Add(Row().First("X").Last("Z").Lot("ZZ9").Grave("1"));  // "*Bad Lot No": in no lot's list
  Link();
  core::SetRecordChecks(0);
  core::RecordChecks().ErrChkBadDate = -1;
  FindRequest f = LotFind();
  f.Mode = core::kFindErrorsNotStarted;
  ASSERT_TRUE(core::FindNextInLots(f));  // no repair: the bad-lot-id check is off
  EXPECT_EQ(f.Row, badDate);
  EXPECT_EQ(f.Mode, core::kFindErrors);
  EXPECT_EQ(core::RecordChecks().RcdErrText, "Bad date");
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  EXPECT_FALSE(core::FindNextInLots(f));
  const auto& k = core::RecordChecks();
  for (int v : {k.ErrChkBadGraveId, k.ErrChkBadLotId, k.ErrChkBadDate, k.ErrChkGraveOverfull, k.ErrChkDupRecord,
                k.ErrChkMultiOwner})
    EXPECT_EQ(v, -1);
  EXPECT_TRUE(prompts->AllAnswered());
}

// RepairBadLotIds shows each row whose lot id is in no lot, in row order, with an input box.
// Spaces or Cancel skip the row, a refused answer asks again, and an accepted "lot,grave" rewrites
// both cells.
TEST_F(FindEngineTest, RepairAsksForEachBadLotIdUntilGetout) {
  platform::ScriptedPromptsScope prompts;
  Add(Row().First("ANN").Last("OK").Lot("A01").Grave("1"));
  const int32_t skip = Add(Row().First("BO").Last("SKIP").Lot("X1").Grave("1"));
  const int32_t fix = Add(Row().First("CY").Last("FIX").Lot("X2").Grave("2"));
  const int32_t under = Add(Row().First("DI").Last("UNDER").Lot("X3").Grave("3"));
  const int32_t never = Add(Row().First("ED").Last("NEVER").Lot("X4").Grave("4"));
  Link();
  core::RecordChecks().ErrChkBadLotId = -1;
  // A fresh work folder keeps the change log read at the end to this test's two repairs.
  const std::string folder = test_support::MakeTempFolder("repair");
  ASSERT_FALSE(folder.empty());
  core::StartUpValues().WorkDir = folder;
  core::DatabaseFile().DataBaseName = "hill";
  // Spaces skip X1, leaving its row unchanged.
  prompts->ExpectInput("Lot id: X1 is invalid", std::string("   "));
  // An answer without a comma is refused with both messages before the row is asked again.
  prompts->ExpectInput("Lot id: X2 is invalid", std::string("ZZ9"));
  prompts->ExpectMessage("keyin must be of format lootid,grave - try again.", MsgResult::OK);
  prompts->ExpectMessage("Invalid lot id - try again.", MsgResult::OK);
  // The lot is matched without case and still refused, since ZZ9 is in no lot; the next prompt
  // shows it upper-cased.
  prompts->ExpectInput("Lot id: -+? is invalid", std::string("zz9,1"));
  prompts->ExpectMessage("Invalid lot id - try again.", MsgResult::OK);
  // Spaces around the whole answer are dropped, and a2 is accepted as lot A02, while the space
  // after the comma stays in the grave id.
  prompts->ExpectInput("Lot id: ZZ9 is invalid", std::string(" a2, 4 "));
  prompts->ExpectMessage("Lot and grave ids has been changed.", MsgResult::OK);
  // The underscore is refused with a message, yet the row is still changed, with the underscore
  // turned into a space.
  prompts->ExpectInput("Lot id: X3 is invalid", std::string("A2,3_4"));
  prompts->ExpectMessage("Underscore character not allowed", MsgResult::OK);
  prompts->ExpectMessage("Lot and grave ids has been changed.", MsgResult::OK);
  // "getout" with spaces around it ends the repair before X4 is changed.
  prompts->ExpectInput("Lot id: X4 is invalid", std::string(" getout "));
  core::RepairBadLotIds();
  EXPECT_TRUE(prompts->AllAnswered()) << ::testing::PrintToString(prompts->Failures());

  const auto& t = prompts->Transcript();
  EXPECT_EQ(t[0].text,
            "   !!! INVALID LOT ID !!!\r\rLot id: X1 is invalid\r Last name: SKIP\rFirst name: BO\r  Grave id: 1\r\r"
            "Enter a valid lotid,grave below or Cancel to skip to next error.\rEnter a comma between the lot id and "
            "grave id.\r\rNote:  The lot shown in the background is not germaine to this \rproblem, just ignore it."
            "\r\rEntering spaces will also skip to next error");
  EXPECT_EQ(grid->Text(skip, C().Lot), "X1");
  EXPECT_EQ(grid->Text(fix, C().Lot), "A02");  // as the structure spells it
  EXPECT_EQ(grid->Text(fix, C().Grave), " 4");  // not trimmed
  EXPECT_EQ(grid->Text(under, C().Grave), "3 4");
  EXPECT_EQ(grid->Text(never, C().Lot), "X4");
  // Both repaired rows now belong to the second lot, in row order.
  EXPECT_EQ(struc_test::BurialRows(lot2), (std::vector<int32_t>{fix, under}));
  EXPECT_TRUE(core::IsTableChanged(*grid));
  // Each repair is in the change log as an update of the row, newest first.
  std::vector<std::string> log;
  ASSERT_EQ(platform::files::ReadLines(core::ChangeLogPath(), log), platform::files::kOk);
  ASSERT_EQ(log.size(), 2u);
  // Each entry holds the row before and after the change, as "|"-separated fields: row number,
  // first and last name, lot and grave.
  EXPECT_NE(log[0].find(",Update,grv,|" + std::to_string(under) + "|DI|UNDER|X3|3|"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find(",|" + std::to_string(under) + "|DI|UNDER|A02|3 4|"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("|CY|FIX|A02| 4|"), std::string::npos) << log[1];
  test_support::RemoveFolder(folder);
}

// The F3 and F4 instructions are added only while the stored find is in error-search mode. State
// is reset before and after so the mode set here does not reach other tests.
TEST(RowErrorMessage, TellsHowToGoOnOnlyDuringAnErrorSearch) {
  core::ResetAllState();
  EXPECT_EQ(core::RowErrorMessage("Bad date"),
            "!!! INVALID ENTRY IN ROW !!!\r\rThe row hilited in pink :\rhas the following problem:\r<<<  Bad date  >>>");
  Finds().StoredFind.Mode = core::kFindErrors;
  EXPECT_EQ(core::RowErrorMessage("Bad date"),
            "!!! INVALID ENTRY IN ROW !!!\r\rThe row hilited in pink :\rhas the following problem:\r<<<  Bad date  >>>"
            "\r\rAfter hitting the OK button, you may fix the problem.\rWhether you fix the problem or not, you may "
            "then\rHit F3 to find the next error.\r\rIf you dont fix the problem, it may keep reshowing when you hit "
            "F3.\rIf so, hit the F4 key and it will advance to the next lot with errors.");
  core::ResetAllState();
}

}  // namespace
