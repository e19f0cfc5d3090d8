// The column move mask: its checks before anything moves, the copy, the
// FARDALE variant and the checks of the rows that came in.
#include "settings/logic/csvimport_mask.h"

#include <gtest/gtest.h>

#include "core/options_state.h"
#include "record_tables_fixture.h"

namespace {

using settings_test::RecordTablesTest;

class ImportMask : public RecordTablesTest {};

TEST_F(ImportMask, RefusedMasksNameTheirPart) {
  const core::TableGrid& import = ImportOf("a,b,c\n");  // import columns 2 to 4
  struct Case {
    const char* mask;
    bool farDale;
    const char* refusal;
  } cases[] = {
      {"GRV-2-3", false, "invalid csv file: GRV"},
      {" grv-2", false, "invalid csv file:  grv"},
      {"grv-1", false, "detination column of 1 not allowed\r(part 1 of the mask: \"1\")"},
      {"grv-2-1", true, "destination column of 1 not allowed\r(part 2 of the mask: \"1\")"},
      {"grv-99", false, "destination column of99 is too big\r(part 1 of the mask: \"99\")"},
      {"grv-2-3-4-5", false, "import column 5 is not in the file (it has 3 columns)\r(part 4 of the mask: \"5\")"},
      {"grv", false, "The mask moves no column: grv"},
      {"grv-0--x", false, "The mask moves no column: grv-0--x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(settings::CheckImportMask(c.mask, Graves(), import, c.farDale).refusal, c.refusal) << c.mask;
  // A deleted column is no destination.
  core::DeleteColumn(Graves(), 10);
  EXPECT_NE(settings::CheckImportMask("grv-10", Graves(), import, false).refusal.find("not saved"), std::string::npos);
  // Skipped parts past the file's columns, and blanks after the last number, do no harm.
  EXPECT_EQ(settings::CheckImportMask("grv-2-0-0-0-0 ", Graves(), import, false).refusal, "");
}

// The grave row of import row 7 after a mask, columns 2 to 6.
std::vector<std::string> Moved(RecordTablesTest& t, const std::string& csv, const std::string& mask, bool farDale = false) {
  const core::TableGrid& import = t.ImportOf(csv);
  const settings::CheckedMask m = settings::CheckImportMask(mask, *core::Tables().GrvGrid, import, farDale);
  EXPECT_EQ(m.refusal, "") << mask;
  settings::ApplyImportMask(m, import, *core::Tables().GrvGrid, core::Tables().GrvCols, farDale);
  const core::TableGrid& g = *core::Tables().GrvGrid;
  const std::vector<std::string> row = g.RowTexts(7);
  return std::vector<std::string>(row.begin() + 2, row.begin() + 7);
}

TEST_F(ImportMask, EachPartMovesItsImportColumn) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Moved(*this, "a,b,c", "grv-0-3"), (V{"", "b", "", "", ""}));
  EXPECT_EQ(Moved(*this, "a,b,c", "grv-2--4"), (V{"a", "", "c", "", ""}));
  EXPECT_EQ(Moved(*this, "a,b,c", "grv-3-3"), (V{"", "b", "", "", ""}));  // the later part wins
  // Parts 17 to 19 all 15: import column 20 ends in grave column 15.
  std::string wide;
  for (int i = 2; i <= 22; ++i) wide += (i > 2 ? "," : "") + std::string("v") + std::to_string(i);
  Moved(*this, wide, "grv-3-2-4-17-5-20-21-22-12-11-7-23-24-8-10-13-15-15-15-9-16");
  EXPECT_EQ(Graves().Text(7, 15), "v20");
  EXPECT_EQ(Graves().Text(7, 3), "v2");
}

TEST_F(ImportMask, EveryImportRowBecomesAGraveRowAtItsNumber) {
  AddGrave({"Old"});
  const core::TableGrid& import = ImportOf("a,1\nb,2\nc,3\n");
  const settings::CheckedMask m = settings::CheckImportMask("grv-2-4", Graves(), import, false);
  settings::ApplyImportMask(m, import, Graves(), core::Tables().GrvCols, false);
  ASSERT_EQ(Graves().Rows(), 10);
  for (int32_t r = 7; r < 10; ++r) {
    EXPECT_EQ(core::GetRowKind(Graves(), r), "D");
    EXPECT_EQ(Graves().Text(r, 1), std::to_string(r));
  }
  EXPECT_EQ(Graves().Text(9, 2), "c");
  EXPECT_EQ(Graves().Text(9, 4), "3");
  EXPECT_EQ(Graves().Text(7, 3), "");  // nothing of the old row stays
  EXPECT_TRUE(core::IsTableChanged(Graves()));
}

TEST_F(ImportMask, FarDaleTrimsMarksJoinsLotAndVetAndNumbersCompassGraves) {
  // Import columns: first, lot, vet, grave. Grave table: First 2, Lot 4, Grave 5, Vet 12.
  const char* mask = "grv-2-4-12-5";
  struct Case {
    const char* csv;
    std::vector<std::string> row;  // First, Last, Lot, Grave, Typ
  } cases[] = {
      {"12.,A,7,north", {"12", "", "A7", "north", "B"}},
      {"Jos\xE9,B,,NORTH", {"Jos\xE9", "", "B", "1", "B"}},
      {"Ann ,C~,,SOUTH", {"Ann", "", "C", "4", "B"}},
      {"x9,D,,WEST", {"x9", "", "D", "3", "B"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Moved(*this, c.csv, mask, true), c.row) << c.csv;
  using V = std::vector<std::string>;
  EXPECT_EQ(Moved(*this, "12.,A,7,north", mask, false), (V{"12.", "", "A", "north", ""}));
}

TEST(ImportMaskValues, TrimTrailingMarkDropsOnlyPunctuationAndControls) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"12.", "12"}, {"Jos\xE9", "Jos\xE9"}, {"ab", "ab"}, {"a ", "a"}, {"a~", "a"}, {"a\x7F", "a"},
               {"a:", "a:"},  {"a_", "a_"},           {"", ""},     {".", ""},  {"a..", "a."}};
  for (const Case& c : cases) EXPECT_EQ(settings::TrimTrailingMark(c.in), c.out) << c.in;
}

TEST(ImportMaskValues, EachCemeteryGetsItsMask) {
  core::ResetAllState();
  struct Case {
    const char* cemetery;
    const char* mask;
    bool ask;
  } cases[] = {
      {"FARDALE", "grv-2-3-4-12-5-13-15", true},
      {"Fardale", "grv-2-3-4-12-5-13-15", true},
      {"Maple Ridge Cemetery", "grv-3-2-4-17-5-20-21-22-12-11-7-23-24-8-10-13-15-15-15-9-16", true},
      {"MAPLE RIDGE CEMETERY", "grv-2-3-7-8-11-4-5-13-16-12", true},
      {"Cedar Grove Burial Ground", "grv-2-3-7-8-11-4-5-13-16-12", false},
      {"", "grv-2-3-7-8-11-4-5-13-16-12", true},
  };
  for (const Case& c : cases) {
    const settings::ImportMaskChoice m = settings::ImportMaskFor(c.cemetery);
    EXPECT_EQ(m.mask, c.mask) << c.cemetery;
    EXPECT_EQ(m.ask, c.ask) << c.cemetery;
  }
}

TEST_F(ImportMask, ThePromptListsTheGraveColumns) {
  const std::string p = settings::ImportMaskPrompt(Graves());
  EXPECT_EQ(p.find("First field is table to move to\rposition = from column\r"), 0u);
  EXPECT_NE(p.find("\rClear to spaces to stop here\r\rMOVE TO COLS:\r2.    First\r"), std::string::npos);
  EXPECT_NE(p.find("\r7.  Birth  Date\r"), std::string::npos);
  EXPECT_EQ(p.substr(p.size() - 13), "\r24.    Ownid");
}

TEST_F(ImportMask, NewRowsLoseTakenRepeatedAndUnsafeIdsAndOwnerLinks) {
  const int32_t old = AddGrave({"Old"});
  Graves().SetText(old, 16, "ab12");
  const int32_t first = Graves().Rows();
  struct Row {
    const char* id;
    const char* grvOid;
    const char* kept;
  } rows[] = {{"AB12", "O7", ""},  {"../x", "", ""}, {" n1 ", "", "n1"}, {"N1", "", ""},
              {"ok(1)", "", ""}, {"", "", ""},     {"z", "", "z"}};
  for (const Row& r : rows) {
    const int32_t row = AddGrave({"New"});
    Graves().SetText(row, 16, r.id);
    Graves().SetText(row, 14, r.grvOid);
    Graves().SetText(row, 24, "O9");
  }
  const settings::NewRowsCheck check = settings::CheckNewGraveRows(Graves(), first, core::Tables().GrvCols);
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(Graves().Text(first + int32_t(i), 16), rows[i].kept) << rows[i].id;
    EXPECT_EQ(Graves().Text(first + int32_t(i), 14), "");
    EXPECT_EQ(Graves().Text(first + int32_t(i), 24), "");
  }
  EXPECT_EQ(Graves().Text(old, 16), "ab12");
  EXPECT_EQ(check.emptiedIds, (std::vector<std::string>{"AB12", "../x", "N1", "ok(1)"}));
  EXPECT_EQ(check.ownerLinksEmptied, 8);
  const std::vector<std::string> notes = settings::NewRowsNotes(check);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0].find("4 burial ids"), std::string::npos);
  EXPECT_NE(notes[0].find("AB12, ../x, N1, ok(1)"), std::string::npos);
}

// The import's own order of work: the rows written into cells taken from
// rows cut out of the grave table, each checked as soon as it is written.
// It must leave the grave table and the check as the plain copy followed by
// CheckNewGraveRows over the new rows does, whatever the spare rows held.
TEST_F(ImportMask, RowsCheckedAsTheyAreWrittenEndAsRowsCheckedAfter) {
  // first, burial id, GrvOid, Ownid, lot, vet, grave
  const core::TableGrid& import = ImportOf(
      "Ann.,ab12,O7,O1,A,7,NORTH\n"
      "Bob,../x,,,B,,EAST\n"
      "Cy~, n1 ,O8,,C,3,4\n"
      "Dee,N1,,O2,D,,SOUTH\n"
      "Eve,AB12,,,E,1,WEST\n"
      "Fay,ok(1),,,F,,2\n"
      "Gus,,,O3,G,,\n"
      "Hal,z,,,H,9,north\n");
  struct Case {
    const char* mask;
    bool farDale;
    size_t spareRows;  // rows of stale cells handed over; the others are made anew
  } cases[] = {
      {"grv-2-16-14-24-4-12-5", false, 3},
      {"grv-2-16-14-24-4-12-5", true, 20},
      {"grv-2-16-0-0-4", false, 0},
      {"grv-3-0-0-24-6", true, 5},
      {"grv-16-16-16", false, 8},  // the later part wins
  };
  const core::TableGrid before = Graves();
  const core::GrvColumns& cols = core::Tables().GrvCols;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    const settings::CheckedMask m = settings::CheckImportMask(c.mask, before, import, c.farDale);
    ASSERT_EQ(m.refusal, "");

    core::TableGrid after = before;
    settings::ApplyImportMask(m, import, after, cols, c.farDale);
    const settings::NewRowsCheck want = settings::CheckNewGraveRows(after, core::kFirstRecordRow, cols);

    core::TableGrid during = before;
    std::vector<std::vector<std::string>> spare;
    for (size_t i = 0; i < c.spareRows; ++i)  // longer and shorter than the grave rows, every cell used
      spare.push_back(std::vector<std::string>(i % 2 ? 40 : 3, std::string(30 + i, 'q')));
    settings::NewRowsChecker checker(during, core::kFirstRecordRow, cols);
    settings::ApplyImportMask(m, import, during, cols, c.farDale, &spare, &checker);
    const settings::NewRowsCheck got = checker.TakeResult();

    ASSERT_EQ(during.Rows(), after.Rows());
    for (int32_t r = 0; r < after.Rows(); ++r) {
      EXPECT_EQ(during.RowTexts(r), after.RowTexts(r)) << "row " << r;
      EXPECT_EQ(during.RowHeight(r), after.RowHeight(r)) << "row " << r;
    }
    EXPECT_EQ(got.emptiedIds, want.emptiedIds);
    EXPECT_EQ(got.ownerLinksEmptied, want.ownerLinksEmptied);
    EXPECT_EQ(spare.size(), c.spareRows - std::min<size_t>(c.spareRows, 7));  // one a new row
  }
  // The cases are not empty: the first one empties ids and links.
  core::TableGrid g = before;
  settings::ApplyImportMask(settings::CheckImportMask(cases[0].mask, before, import, false), import, g, cols, false);
  const settings::NewRowsCheck check = settings::CheckNewGraveRows(g, core::kFirstRecordRow, cols);
  EXPECT_EQ(check.emptiedIds, (std::vector<std::string>{"../x", "N1", "AB12", "ok(1)"}));
  EXPECT_EQ(check.ownerLinksEmptied, 5);
  EXPECT_EQ(g.Text(9, 16), "n1");
}

}  // namespace
