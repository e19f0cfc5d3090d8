// The record checks of one grave-table row: which error wins, the grave id
// check against the lot's layout, and the conflicts with the lot's rows.
#include <gtest/gtest.h>

// Rows are written with designated initializers; the fields left out keep
// their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <random>

#include "core/graveranges.h"
#include "core/options_state.h"
#include "core/recordchecks.h"
#include "core/recordchecks_state.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "support/grave_rows_fixture.h"

namespace {

using core::Options;
using core::RecordChecks;
using core::StructureModel;
using core::Tables;
using grave_rows_test::GraveRow;

// SetRecordChecks(-1) turns the check switches on before each test; single switches are then
// turned off through RecordChecks().
class RecordCheckTest : public grave_rows_test::RecordWorld {
 protected:
  void SetUp() override {
    RecordWorld::SetUp();
    core::SetRecordChecks(-1);
  }
  // Runs the record check of one row and returns the error text it leaves; an empty string means
  // the row passed.
  std::string Check(int32_t row) {
    core::CheckBurialRcd(*grid, row);
    return RecordChecks().RcdErrText;
  }
};

// Each case adds one row, links it to its lot, checks it and deletes it again, so no case sees
// another's row. When several checks fail, the text left is the later check's: a missing first
// name beats a bad date, and a grave id error beats a bad date.
TEST_F(RecordCheckTest, OneRowPrecedenceTable) {
  struct Case {
    const char* what;
    GraveRow row;
    const char* error;
    void (*setup)() = nullptr;
  } cases[] = {
      {"a clean burial", {}, ""},
      {"partial and unknown dates are dates",
       {.birth = "?\?/?\?/1901", .death = "7/4/76", .burial = "3/1990"}, ""},
      {"year and ? dates", {.birth = "1990", .death = "?"}, ""},
      {"bad death date", {.death = "2/30/1990"}, "Bad date"},
      {"bad birth date", {.birth = "13/13/13"}, "Bad date"},
      {"bad burial date", {.burial = "x"}, "Bad date"},
      {"burial date not shown", {.burial = "x"}, "", [] { Options().ShowBurialDateCol = false; }},
      {"bad date without its switch", {.death = "x"}, "", [] { RecordChecks().ErrChkBadDate = 0; }},
      {"a later check wins", {.first = "", .death = "x"}, "Missing First Name"},
      {"last name after first name", {.first = "", .last = ""}, "Missing last Name"},
      {"a blank name is not empty", {.first = " ", .last = " "}, ""},
      {"no such lot", {.lot = "Z99", .death = "x"}, "*Bad Lot No"},
      {"no such lot without its switch", {.lot = "Z99", .death = "x"}, "Bad date",
       [] { RecordChecks().ErrChkBadLotId = 0; }},
      {"a blank lot names no lot", {.lot = " "}, "*Bad Lot No"},
      {"short lot id", {.lot = "a1"}, ""},
      {"range on a burial", {.grave = "1-2"}, "Grave range not allowed on burial or reserved records"},
      {"range on a reservation", {.typ = "R", .grave = "1-2"},
       "Grave range not allowed on burial or reserved records"},
      {"range on an owner", {.typ = "O", .grave = "1-2"}, ""},
      {"range past the layout", {.typ = "O", .grave = "1-9"}, "Bad Grave ID"},
      {"range inside the layout", {.typ = "O", .grave = "2-3"}, ""},
      {"grave not in the layout", {.grave = "7"}, "Bad Grave ID"},
      {"grave marked off the layout", {.grave = "*"}, "Bad Grave ID"},
      {"comma", {.typ = "O", .grave = "1,2"}, "Commas not allowed in grave id"},
      {"bad range", {.typ = "O", .grave = "1-A"}, "Bad Range (alpha-numeric)"},
      {"grave id error beats a bad date", {.grave = "9", .death = "x"}, "Bad Grave ID"},
      {"empty grave", {.grave = ""}, "Bad grave id."},
      {"empty grave of an owner without the switch is the whole lot", {.typ = "O", .grave = ""}, "",
       [] { RecordChecks().ErrChkBadGraveId = 0; }},
      {"all switches off", {.lot = "Z99", .death = "x"}, "", [] { core::SetRecordChecks(0); }},
      {"all switches off, names still checked", {.first = "", .grave = "9", .death = "x"},
       "Missing First Name", [] { core::SetRecordChecks(0); }},
  };
  for (const auto& c : cases) {
    // Switches and the burial date column are set back for every case, since a setup lambda
    // changes them for its own case only.
    core::SetRecordChecks(-1);
    Options().ShowBurialDateCol = true;
    if (c.setup) c.setup();
    const int32_t r = Add(c.row);
    Link();
    EXPECT_EQ(Check(r), c.error) << c.what;
    core::DeleteRow(*grid, r);
  }
}

// CheckGraveId returns a code and leaves its message in GraveIdErrText.
TEST_F(RecordCheckTest, GraveIdCodes) {
  EXPECT_EQ(core::CheckGraveId("3", lot, "B"), core::kGraveIdOk);
  EXPECT_EQ(core::CheckGraveId("9", lot, "B"), core::kGraveNotInLayout);
  EXPECT_EQ(RecordChecks().GraveIdErrText, "Bad Grave ID");
  // The type is trimmed, so " R " counts as a reservation and its range is refused; "." names no
  // grave and reads as not in the layout.
  EXPECT_EQ(core::CheckGraveId("1-2", lot, " R "), core::kGraveIdBad);
  EXPECT_EQ(core::CheckGraveId(".", lot, "O"), core::kGraveNotInLayout);  // names no grave
  // With its switch off, the grave id check passes a grave outside the layout and clears the error
  // text.
  RecordChecks().ErrChkBadGraveId = 0;
  EXPECT_EQ(core::CheckGraveId("9", lot, "B"), core::kGraveIdOk);
  EXPECT_EQ(RecordChecks().GraveIdErrText, "");
}

TEST_F(RecordCheckTest, ConflictsWithinALot) {
  // Grave 3 is named by own1 and by own2's range 2-4, so both owners are flagged; the burial there
  // is not an owner, own1b's grave 1 has one owner, and the A02 owner belongs to another lot.
  const int32_t own1 = Add({.typ = "O", .first = "AL", .grave = "3"});
  const int32_t own2 = Add({.typ = "O", .first = "BO", .grave = "2-4"});
  const int32_t bur3 = Add({.typ = "B", .first = "CY", .grave = "3"});
  const int32_t own1b = Add({.typ = "O", .first = "AL", .grave = "1"});
  const int32_t otherLot = Add({.typ = "O", .first = "DI", .lot = "A02", .grave = "3"});
  Link();
  EXPECT_EQ(Check(own1), "Multiple owners for grave");
  EXPECT_EQ(Check(own2), "Multiple owners for grave");
  EXPECT_EQ(Check(bur3), "");
  EXPECT_EQ(Check(own1b), "");
  EXPECT_EQ(Check(otherLot), "");
}

TEST_F(RecordCheckTest, OverThreeBurialsOrReservations) {
  // Three burials or reservations share grave 2 with a contact; the contact is not counted, so
  // three is still allowed.
  const int32_t rows[] = {Add({.typ = "B", .first = "A", .grave = "2"}),
                          Add({.typ = "R", .first = "B", .grave = "2"}),
                          Add({.typ = "B", .first = "C", .grave = "2"}),
                          Add({.typ = "C", .first = "D", .grave = "2"})};
  Link();
  for (int32_t r : rows) EXPECT_EQ(Check(r), "") << r;  // a contact does not count
  // A fourth reservation makes four, and each burial or reservation row on the grave is flagged;
  // the contact row is not.
  const int32_t fourth = Add({.typ = "R", .first = "E", .grave = "2"});
  Link();
  for (int32_t r : {rows[0], rows[1], rows[2], fourth}) EXPECT_EQ(Check(r), "Over 3 rsvd or buried in grave") << r;
  EXPECT_EQ(Check(rows[3]), "");
}

TEST_F(RecordCheckTest, Duplicates) {
  // a and b match in type, names, lot and grave, so both are duplicates; "?" first names are
  // exempt, and the owner differs by type.
  const int32_t a = Add({.first = "ANN", .grave = "1"});
  const int32_t b = Add({.first = "ANN", .grave = "1"});
  const int32_t q1 = Add({.first = "?", .grave = "2"});
  const int32_t q2 = Add({.first = "?", .grave = "2"});
  const int32_t o = Add({.typ = "O", .first = "ANN", .grave = "1"});  // another type
  Link();
  EXPECT_EQ(Check(a), "Duplicate record.");
  EXPECT_EQ(Check(b), "Duplicate record.");
  EXPECT_EQ(Check(q1), "");
  EXPECT_EQ(Check(q2), "");
  EXPECT_EQ(Check(o), "");
  RecordChecks().ErrChkDupRecord = 0;
  EXPECT_EQ(Check(a), "");
}

TEST_F(RecordCheckTest, TheLastGraveWithAConflictDecides) {
  // Grave 1 ends on the over-three error, grave 2 (checked later) on the duplicate.
  const int32_t a = Add({.first = "ANN", .grave = "1-2"});
  Add({.first = "ANN", .grave = "1-2"});
  Add({.first = "BO", .grave = "1"});
  Add({.typ = "R", .first = "CY", .grave = "1"});
  Link();
  // Cleared first, since the walk writes the text only when it finds a conflict and otherwise
  // leaves what was there.
  RecordChecks().RcdErrText.clear();
  core::CheckGraveConflicts(*grid, lot, a);
  EXPECT_EQ(RecordChecks().RcdErrText, "Duplicate record.");
}

// The conflict walk as written out plainly: for each grave of the row, every
// row of the lot expanded again. The quick walk must leave the same text.
std::string PlainConflicts(const core::TableGrid& grid, int32_t lot, int32_t row, std::string start) {
  auto& tables = Tables();
  auto& model = StructureModel();
  auto& checks = RecordChecks();
  const auto& c = tables.GrvCols;
  auto cell = [&](int32_t r, int32_t col) { return grid.Text(r, col); };
  auto trim = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
  };
  std::string text = start;
  // An empty grave with its switch on ends the walk at once with this text, whatever start was.
  if (cell(row, c.Grave).empty() && checks.ErrChkBadGraveId) return "Bad grave id.";
  // ExpandGraveRange leaves its result in GraveList: '/' then three characters per grave, the
  // first two naming it; a list of length 7 holds two graves, read at offsets 1 and 4.
  core::ExpandGraveRange(cell(row, c.Grave), lot);
  // Copied, because expanding the other rows below overwrites GraveList.
  const std::string mine = checks.GraveList;
  // A list not starting with '/' names no grave, so the text stays as given.
  if (mine[0] != '/') return text;
  for (size_t k = 0; k < (mine.size() - 1) / 3; ++k) {
    const std::string grave = mine.substr(1 + 3 * k, 2);
    int owners = 0, burials = 0;
    // The lot's rows form a list of burial nodes starting at FirstBurial; a node number of 0 or
    // less ends it.
    for (int32_t n = model.StrucRcds[lot].FirstBurial; n > 0; n = model.BurialNodes[n].NextNode) {
      const int32_t r = model.BurialNodes[n].GraveRow;
      core::ExpandGraveRange(cell(r, c.Grave), lot);
      // IsGraveInRange tests the grave against the list just expanded for row r.
      if (!core::IsGraveInRange(grave)) continue;
      // Duplicates compare raw cells, so " O" and "O" differ; the row itself and a "?" first name
      // never match.
      if (r != row && cell(r, c.Typ) == cell(row, c.Typ) && cell(r, c.Grave) == cell(row, c.Grave) &&
          cell(r, c.Lot) == cell(row, c.Lot) && cell(r, c.First) == cell(row, c.First) &&
          cell(row, c.First) != "?" && cell(r, c.Last) == cell(row, c.Last) && checks.ErrChkDupRecord)
        text = "Duplicate record.";
      // The counts use trimmed types, so " O" is an owner here; the checked row counts itself, and
      // a conflict is written only when the checked row is of the same kind. A later conflict in
      // the walk overwrites an earlier one.
      const std::string t = trim(cell(r, c.Typ)), mt = trim(cell(row, c.Typ));
      if (t == "O" && ++owners > 1 && mt == "O" && checks.ErrChkMultiOwner) text = "Multiple owners for grave";
      if ((t == "B" || t == "R") && ++burials > 3 && (mt == "B" || mt == "R") && checks.ErrChkGraveOverfull)
        text = "Over 3 rsvd or buried in grave";
    }
  }
  return text;
}

TEST_F(RecordCheckTest, QuickConflictWalkAgreesWithThePlainWalk) {
  // Fixed seed, so a failing round repeats. The grave ids mix single graves, ranges, a reversed
  // range, an empty id, dotted ids, the out-of-layout 9 and a bad range; one type has a leading
  // space.
  std::mt19937 rng(5);
  const char* graves[] = {"1", "2", "3", "4", "1-2", "2-4", "3-1", "", "ALL", "1.3", "4.2", "9", "1-A", "13"};
  const char* types[] = {"O", "B", "R", "C", " O"};
  const char* firsts[] = {"ANN", "BO", "?"};
  int differences = 0, conflicts = 0;
  for (int round = 0; round < 150; ++round) {
    core::SetRecordChecks(-1);
    // Some rounds switch the duplicate or multiple-owner check off, so the walks are compared with
    // those switches off too.
    if (round % 3 == 1) RecordChecks().ErrChkDupRecord = 0;
    if (round % 5 == 2) RecordChecks().ErrChkMultiOwner = 0;
    int n = 2 + int(rng() % 6);
    std::vector<int32_t> rows;
    for (int i = 0; i < n; ++i)
      rows.push_back(Add({.typ = types[rng() % 5], .first = firsts[rng() % 3], .grave = graves[rng() % 14]}));
    Link();
    for (int32_t r : rows) {
      // Seeded with "before", so a walk that leaves the text alone can be told from one that
      // writes a conflict.
      RecordChecks().RcdErrText = "before";
      core::CheckGraveConflicts(*grid, lot, r);
      const std::string quick = RecordChecks().RcdErrText;
      const std::string plain = PlainConflicts(*grid, lot, r, "before");
      differences += quick != plain;
      conflicts += quick != "before";
      EXPECT_EQ(quick, plain) << "round " << round << " row " << r;
    }
    {
      // The lot walked once for all its rows, as a window checks a lot.
      const core::LotCheckScope scope;
      // Inside a LotCheckScope the lot is walked once for all its rows; each row's result must
      // still match the plain walk.
      for (int32_t r : rows) {
        RecordChecks().RcdErrText = "before";
        core::CheckGraveConflicts(*grid, lot, r);
        const std::string held = RecordChecks().RcdErrText;
        differences += held != PlainConflicts(*grid, lot, r, "before");
        EXPECT_EQ(held, PlainConflicts(*grid, lot, r, "before")) << "in a scope, round " << round << " row " << r;
      }
    }
    // Rows deleted, so the next round sees only its own rows.
    for (int32_t r : rows) core::DeleteRow(*grid, r);
    // Stops after the first round with a difference, so only that round's failures are reported.
    if (differences) break;
  }
  // More than 100 checked rows must end on a conflict, so the walks cannot agree only by both
  // leaving "before".
  EXPECT_GT(conflicts, 100);  // the fixture does produce conflicts
}

TEST_F(RecordCheckTest, AWideRangeDoesNotStallTheLot) {
  // Six owners of "1-30000" each name the graves 1 to 4 many times over.
  std::vector<int32_t> rows;
  // Six owners share the same wide range: each is flagged as a multiple owner, while the lone
  // burial on grave 3 is not, since the owner conflict is written only for owner rows.
  for (int i = 0; i < 6; ++i) rows.push_back(Add({.typ = "O", .first = std::string(1, char('A' + i)), .grave = "1-30000"}));
  const int32_t burial = Add({.typ = "B", .grave = "3"});
  Link();
  for (int32_t r : rows) {
    RecordChecks().RcdErrText.clear();
    core::CheckGraveConflicts(*grid, lot, r);
    EXPECT_EQ(RecordChecks().RcdErrText, "Multiple owners for grave");
  }
  EXPECT_EQ(Check(burial), "");
}

}  // namespace
