// The record form's field checks and the lot window's compass, on the
// record logic tests' small cemetery (lots A01 and A02, graves 1-4).
#include <gtest/gtest.h>

#include "core/options_state.h"
#include "core/recordchecks.h"
#include "core/recordedits_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "lots/logic/field_checks.h"
#include "lots/logic/lot_rows.h"
#include "support/grave_rows_fixture.h"

namespace {

class FieldChecks : public grave_rows_test::RecordWorld {
 protected:
  void SetUp() override {
    RecordWorld::SetUp();
    // The column indexes are written into the shared grave columns, so every later
    // `Tables().GrvCols` lookup in these tests sees them; inserting at `grid->Cols()` appends each
    // column after the existing ones.
    auto& c = core::Tables().GrvCols;
    c.BurialId = core::InsertColumn(*grid, grid->Cols(), "Burial Id", "T", 8);
    c.Memo = core::InsertColumn(*grid, grid->Cols(), "Memo", "T", 30);
    // This row gets no cells except its burial id, stored in lower case as "ab12", so the
    // duplicate checks below show that ids compare without regard to case.
    stored = Add({});
    grid->SetText(stored, c.BurialId, "ab12");
    // A type B burial in lot A01, grave 2: the row that most cases edit.
    row = Add({"B", "JOHN", "DOE", "A01", "2"});
    Link();
    // At this setting the grave entry "a1/x" is refused with the grave list; the first test's last
    // step shows it passing at 0 once the stored grave is blank.
    core::SetRecordChecks(-1);
  }
  // Starts an edit of the row with every column in a box.
  core::EditInfo& Edit(int32_t r) {
    // The edit state is shared and read by `CheckFields`; it is reset whole on every call so no
    // value typed in an earlier case carries over.
    core::EditInfo& e = core::RecordEdits().EditState;
    e = core::EditInfo{};
    e.Grid = grid;
    e.Row = r;
    e.TableName = "grv";
    // Old and new values start equal, so a case changes only the column it types into.
    for (int32_t col = 0; col < grid->Cols(); ++col)
      e.OldValues[col] = e.NewValues[col] = grid->Text(r, col);
    request = lots::FieldCheckRequest{};
    request.action = "UPD";
    // Columns 0 and 1 stay unboxed; only the columns from 2 on are put through the checks.
    for (int32_t col = 2; col < grid->Cols(); ++col) request.boxed[col] = true;
    return e;
  }

  // Rebuilt by every `Edit` call as an update with the boxed columns set.
  lots::FieldCheckRequest request;
  // The two grid rows made in `SetUp`.
  int32_t stored = 0, row = 0;
};

TEST_F(FieldChecks, ValuesAreStoredInTheirFormOrRefusedWithTheirMessage) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  // An empty message means the typed value passes. For example, "mary ann" becomes "Mary ann",
  // "a1" becomes "A01" and "1-2-34" becomes "1/2/1934".
  struct Case {
    int32_t col;
    const char* typed;
    const char* stored;   // when it passes
    const char* message;  // when it fails
  } cases[] = {
      {c.First, "mary ann", "Mary ann", ""},
      {c.Typ, "burial", "B", ""},
      {c.Typ, "x", "", "Type must be B, O, C or R"},
      {c.Typ, "", "", "Type must be entered"},
      {c.Lot, "a1", "A01", ""},
      {c.Lot, "zz9", "", "Lot id: ZZ9 is invalid"},
      {c.Lot, "", "", "Lot id:  is invalid"},
      {c.DeathDate, "1-2-34", "1/2/1934", ""},
      {c.DeathDate, "?", "?", ""},
      {c.DeathDate, "x1", "", "Bad date field - See Date Help button"},
      {c.Last, "north_side", "", "Underscore char not allowed in any field\""},
      {c.Memo, "Called \"Bud\", aged 79", "", "Double quote char not allowed in any field"},
      {c.Memo, "Called 'Bud', aged 79", "Called 'Bud', aged 79", ""},
      {c.Grave, "a1/x", "", "Grave field entry bad\r\nMust be one of the following:\r\n1,2,3,4"},
      {c.BurialId, "1?", "", "Burial id may not hold / \\ * ? [ ] ( ) : < > | , or quotes, nor end in \".\""},
      {c.BurialId, "12(1)", "", "Burial id may not hold / \\ * ? [ ] ( ) : < > | , or quotes, nor end in \".\""},
      {c.BurialId, "../x", "", "Burial id may not hold / \\ * ? [ ] ( ) : < > | , or quotes, nor end in \".\""},
      {c.BurialId, "12.", "", "Burial id may not hold / \\ * ? [ ] ( ) : < > | , or quotes, nor end in \".\""},
      {c.BurialId, "5,1", "", "Burial id may not hold / \\ * ? [ ] ( ) : < > | , or quotes, nor end in \".\""},
      {c.BurialId, "AB12", "", "Burial id is not unique in the data base."},
      {c.BurialId, "cd34", "CD34", ""},
  };
  for (const Case& k : cases) {
    // Each case starts from a fresh edit of the same row, so the cases do not depend on one
    // another.
    core::EditInfo& e = Edit(row);
    e.NewValues[k.col] = k.typed;
    const lots::FieldCheckResult r = lots::CheckFields(request);
    SCOPED_TRACE(k.typed);
    EXPECT_EQ(r.message, k.message);
    // A check passes exactly when it returns no message.
    EXPECT_EQ(r.ok, std::string(k.message).empty());
    // On a pass the value is rewritten in its stored form; on a failure the result names the
    // column that failed.
    if (r.ok) {
      EXPECT_EQ(e.NewValues[k.col], k.stored);
    } else {
      EXPECT_EQ(r.failingColumn, k.col);
    }
  }
  // A grave with a part after "/" keeps that part as typed.
  core::EditInfo& e = Edit(row);
  e.NewValues[c.Grave] = "a1/x";
  // With the row's stored grave blank and the checks set to 0, the grave list is not enforced. The
  // part before "/" is upper-cased and the part after it is kept as typed.
  grid->SetText(row, c.Grave, "");
  core::SetRecordChecks(0);
  EXPECT_TRUE(lots::CheckFields(request).ok);
  EXPECT_EQ(e.NewValues[c.Grave], "A1/x");
}

TEST_F(FieldChecks, BurialIdsCompareWithoutCaseAndKeepTheirStoredSpelling) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  core::EditInfo& e = Edit(stored);
  // The update types the row's own id in capitals and passes because the only match is the row
  // itself. The stored lower-case spelling is kept, not the typed one.
  e.NewValues[c.BurialId] = "AB12";
  ASSERT_TRUE(lots::CheckFields(request).ok);
  EXPECT_EQ(e.NewValues[c.BurialId], "ab12");  // its pictures keep their names
  Edit(stored).NewValues[c.BurialId] = "ab12";
  // As an add, the same id that passed as an update is refused as a duplicate.
  request.action = "ADD";
  EXPECT_EQ(lots::CheckFields(request).message, "Burial id is not unique in the data base.");
}

TEST_F(FieldChecks, OnlyBoxedColumnsAndTheLotBoxAreChecked) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  // A bad date that is already stored; unboxed, it must pass through untouched.
  grid->SetText(row, c.BirthDate, "13/45/1900");  // stored bad, hidden in the grid
  core::EditInfo& e = Edit(row);
  request.boxed[c.BirthDate] = false;
  request.boxed[c.Lot] = false;
  // The lot box stands in for the unboxed lot column: "a2" is checked and stored as "A02".
  request.lotBox = true;
  request.lotBoxText = "a2";
  ASSERT_TRUE(lots::CheckFields(request).ok);
  EXPECT_EQ(e.NewValues[c.BirthDate], "13/45/1900");
  EXPECT_EQ(e.NewValues[c.Lot], "A02");
  EXPECT_EQ(lots::CompareKeyFields(), "DIFFLG");

  // Each `Edit` resets the row, so only the type differs here (R for B), giving "DIFF".
  Edit(row).NewValues[c.Typ] = "R";
  EXPECT_EQ(lots::CompareKeyFields(), "DIFF");
  // Changing a field that is not a key gives "SAME".
  Edit(row).NewValues[c.First] = "Jack";
  EXPECT_EQ(lots::CompareKeyFields(), "SAME");
  Edit(row).TableName = "lotcom";
  // For a table other than "grv" there is nothing to compare and the result is empty.
  EXPECT_EQ(lots::CompareKeyFields(), "");
}

// The checks trim every typed value: an update of another field of a row
// whose stored lot, grave or type has a blank around it changes no key and
// must not ask whether an add was meant.
TEST_F(FieldChecks, BlanksAroundStoredKeysAreNoKeyChange) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  // The stored type, lot and grave carry leading or trailing blanks.
  const int32_t padded = Add({"B ", "ANN", "DOE", " A01", "3 "});
  core::EditInfo& e = Edit(padded);
  e.NewValues[c.First] = "Annie";
  ASSERT_TRUE(lots::CheckFields(request).ok) << e.CheckMessage;
  EXPECT_EQ(lots::CompareKeyFields(), "SAME");
  // A real grave change (3 to 4) still counts as a lot or grave change despite the padding.
  Edit(padded).NewValues[c.Grave] = "4";
  ASSERT_TRUE(lots::CheckFields(request).ok) << e.CheckMessage;
  EXPECT_EQ(lots::CompareKeyFields(), "DIFFLG");
}

TEST_F(FieldChecks, TheCompassFollowsTheRotationAsTheMapReadsIt) {
  // The rotation is read from a "ROT." attribute. The block's attribute is used when present, even
  // at 0 (the fifth case). The section's "$ROT." form is used when the block has none. A missing
  // or empty angle reads as north.
  struct Case {
    const char* block;
    const char* section;
    const char* compass;
  } cases[] = {{"T.Carrot.5", "", "N"},  {"ROT.90.1.1", "", "E"},          {"ROT.45.1.1", "", "NE"},
               {"", "$ROT.90.1.1", "E"}, {"ROT.0.1.1", "ROT.90.1.1", "N"}, {"ROT..1.1", "", "N"}};
  auto& s = core::StructureModel();
  const int32_t blk = core::FindStrucRcd("1", "BLK"), sec = core::FindStrucRcd("1", "SEC");
  // A result above 0 means the record was found; the loop writes into these entries.
  ASSERT_GT(blk, 0);
  ASSERT_GT(sec, 0);
  for (const Case& k : cases) {
    // Both attributes are overwritten in the shared structure model on each pass.
    s.StrucAttrs[blk] = k.block;
    s.StrucAttrs[sec] = k.section;
    EXPECT_EQ(lots::CompassText(blk, sec), k.compass) << k.block << " | " << k.section;
  }
}

}  // namespace
