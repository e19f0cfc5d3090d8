// The compiler front end on configurations written in the tests: id lists
// and ranges, how lines become records, the listing, every message with the
// line it is listed under, and the formulas and links it writes into struc
// (the structure builder is not run here).
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "mapcompiler/compiler.h"
#include "mapcompiler/compiler_state.h"
#include "mapcompiler/number.h"
#include "support/map_fixture.h"

namespace {

using map_test::Errors;
using map_test::ListingLines;
using map_test::MapConfig;
using mapcompiler::Compiler;

// A small valid map: one lot type of 1 x 1 grave, cemetery, section, block,
// lots 1 and 2. Tests append records to it.
const char* const kBase =
    "MAP.1 CEM.1 LTY.A;GC=1;GR=1;GW=10;GH=10;A=/1/\n"
    "CEM.1 SEC.1\n"
    "SEC.1 BLK.1\n"
    "BLK.1 LOT.1-2\n";

// Rows of the compiled struc by type and id.
int32_t Row(const std::string& type, const std::string& id) { return mapcompiler::FindMemberRcd(id, type); }
// Takes a pointer to a StrucColumns member and resolves it against the current StructureModel at
// each call, so callers name a column such as &core::StrucColumns::XSize instead of passing a raw
// index.
std::string Cell(int32_t row, int32_t core::StrucColumns::*col) {
  return MapConfig::Cell(row, core::StructureModel().StrucCols.*col);
}
// The ids of an owner's members in chain order.
std::vector<std::string> Members(int32_t owner) {
  std::vector<std::string> out;
  const auto& c = core::StructureModel().StrucCols;
  // Starts at the owner's FirstMbr cell and follows NextSib; an empty or non-numeric cell reads as
  // 0 through atoi and ends the walk, and the 5000 cap stops a looping chain from hanging the test
  // while still allowing the 1003-lot chain checked below.
  for (int32_t r = std::atoi(MapConfig::Cell(owner, c.FirstMbr).c_str()); r > 0 && out.size() < 5000;
       r = std::atoi(MapConfig::Cell(r, c.NextSib).c_str()))
    out.push_back(MapConfig::Cell(r, c.Membertype) + "." + MapConfig::Cell(r, c.mbrid));
  return out;
}
// (top, left) formulas of a member.
std::pair<std::string, std::string> Position(const std::string& type, const std::string& id) {
  // Returns Ycoord first and Xcoord second, matching the P(top, left) pairs the placement tests
  // compare against.
  const int32_t r = Row(type, id);
  return {Cell(r, &core::StrucColumns::Ycoord), Cell(r, &core::StrucColumns::Xcoord)};
}

// --- id lists and ranges ---------------------------------------------------------------

struct RangeCase {
  // The raw id text handed to ExpandIdRange.
  const char* item;
  // Every id expected in Front.IdList, in order, including empty ids.
  std::vector<std::string> ids;
  // Every message the expansion should raise, in order; an empty list means none.
  std::vector<std::string> errors;
};

// One id item expanded as token LOT.X of owner BLK.1.
void Expand(const std::string& item) {
  // Resets the compiler first, so IdList and the error list of one case never carry into the next;
  // the token and owner set here appear in the "in: LOT.X of owner: BLK.1" part of the expected
  // messages.
  Compiler().reset();
  Compiler().Front.MemberToken = "LOT.X";
  Compiler().Front.OwnerText = "BLK.1";
  mapcompiler::ExpandIdRange(item);
}

TEST(IdRange, ExpandsRangesAsTheLanguageDefines) {
  // A leading-zero number range drops its zeros ("08-12" gives 8 to 12), while a letter prefix
  // keeps both prefix and width ("A08-A12" gives A08 to A12). A falling range counts down ("10-7"
  // gives 10, 9, 8, 7). When a range is rejected, the expected list falls back to the start id or
  // to "A".
  const std::vector<RangeCase> cases = {
      {"12", {"12"}, {}},
      {"08-12", {"8", "9", "10", "11", "12"}, {}},
      {"A01-A03", {"A01", "A02", "A03"}, {}},
      {"A08-A12", {"A08", "A09", "A10", "A11", "A12"}, {}},
      {"10-7", {"10", "9", "8", "7"}, {}},
      {"AB-AD", {"AB", "AC", "AD"}, {}},
      {"D-B", {"D", "C", "B"}, {}},
      {"100-105", {"100", "101", "102", "103", "104", "105"}, {}},
      // The zero of the first id goes with the leading zeros: an empty id,
      // which the member step rejects.
      {"0-3", {"", "1", "2", "3"}, {}},
      {"1-1200", {"1"}, {"Id range > 999 - 1 will be used"}},
      {"1-3/B", {"1/B", "2/B", "3/B"}, {}},
      // Not a range with a lot type: "1/B" reads as the number 1.
      {"1/B-3", {"1", "2", "3"}, {}},
      // "A" is padded to "0A", a number range from 0.
      {"A-12", {"", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, {}},
      {"A-1", {"A"}, {"Non numeric Lot id must be between A & Z  - A will be used"}},
      {"AA-BC", {"A"}, {"If Last charactar alpha, stt and end must be =  - A will be used"}},
      {"7-", {"7"}, {"No ending range in: LOT.X of owner: BLK.1"}},
      {"7-/B", {"7"}, {"No ending range in: LOT.X of owner: BLK.1"}},
      // The end taken from the start loses its lot type; the start keeps it.
      {"A1/B-",
       {"A"},
       {"No ending range in: LOT.X of owner: BLK.1",
        "If Last charactar alpha, stt and end must be =  - A will be used"}},
      // A configuration number is decimal: "&H2" is no number.
      {"&H2-5", {"A"}, {"If Last charactar alpha, stt and end must be =  - A will be used"}},
      {"1999999999-2000000001", {"1999999999", "2000000000", "2000000001"}, {}},
      {"99999999999999999999-1",
       {},
       {"Id range number too large in: LOT.X of owner: BLK.1 - the range is not used"}},
      {"/", {"/"}, {}},
      {"/HS5", {"/HS5"}, {}},
  };
  // SCOPED_TRACE tags any failure with the item. Errors() is compared with the whole ordered list,
  // so an extra or reordered message fails the case.
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.item);
    Expand(c.item);
    EXPECT_EQ(Compiler().Front.IdList, c.ids);
    EXPECT_EQ(Errors(), c.errors);
  }
}

// A rising range stops at 999 steps; a falling one is not limited, but the
// structure's row limit ends it.
TEST(IdRange, FallingRangesHaveNoStepLimit) {
  // "1-1000" is 999 steps, exactly the rising limit, and gives 1000 ids with no message; "1000-1"
  // gives the same count falling.
  for (const char* item : {"1-1000", "1000-1"}) {
    Expand(item);
    EXPECT_EQ(Compiler().Front.IdList.size(), 1000u) << item;
    EXPECT_EQ(Compiler().CompileErrorCount, 0);
  }
  // Falling by 1000 steps gives 1001 ids with no error, where a rising range of that length would
  // be cut to its first id.
  Expand("1001-1");
  ASSERT_EQ(Compiler().Front.IdList.size(), 1001u);
  EXPECT_EQ(Compiler().Front.IdList.front(), "1001");
  EXPECT_EQ(Compiler().Front.IdList.back(), "1");
  EXPECT_EQ(Compiler().CompileErrorCount, 0);

  // More ids than the structure has rows are never needed to reach its limit.
  Expand("#99999-#00000");  // every id invalid
  // The expansion stops at kMaxStrucRows ids and reports once, so an all-invalid range still costs
  // no more than the row limit.
  EXPECT_EQ(Compiler().Front.IdList.size(), static_cast<size_t>(mapcompiler::kMaxStrucRows));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Id range of more than 32767 ids in: LOT.X of owner: BLK.1 - the "
                                               "rest is not used"});

  // After kBase's LOT.1 and LOT.2, "1003-3" adds 1001 lots counting down, so BLK.1 has 1003
  // members: the third is LOT.1003 and the last is LOT.3.
  MapConfig cfg(std::string(kBase) + "BLK.1 LOT.1003-3\n");
  ASSERT_TRUE(mapcompiler::CompileMapRecords());
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  const std::vector<std::string> lots = Members(Row("BLK", "1"));
  ASSERT_EQ(lots.size(), 1003u);
  EXPECT_EQ(lots[2], "LOT.1003");
  EXPECT_EQ(lots.back(), "LOT.3");
}

TEST(IdRange, AFallingRangeEndsAtTheRowLimit) {
  // "40000-3" is 39998 ids, more than the structure has rows: the id list is cut first, then
  // adding rows hits the limit.
  MapConfig cfg(std::string(kBase) + "BLK.1 LOT.40000-3\n");
  // The row limit is fatal, yet CompileMapRecords still reports success here; severity 2 is what
  // tells the caller.
  EXPECT_TRUE(mapcompiler::CompileMapRecords());
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "Id range of more than 32767 ids in: LOT.40000-3 of owner: BLK.1 - the rest is not used",
                          "The structure would pass 32767 rows - Fatal error"}));
  EXPECT_EQ(Compiler().CompileSeverity, 2);
  // The struc grid holds exactly kMaxStrucRows rows and never grows past them.
  EXPECT_EQ(core::Tables().StrucGrid->Rows(), mapcompiler::kMaxStrucRows);
}

// An empty id finds any record of its type: a repeat once the type has one.
TEST(IdList, AnEmptyIdIsARepeatOnceItsTypeHasARecord) {
  // No LOT record here, so the first LOT token decides whether an empty id counts as a repeat.
  const char* const head =
      "MAP.1 CEM.1 LTY.1;GC=1;GR=1;GW=10;GH=10;A=/1/\n"
      "CEM.1 SEC.1\n"
      "SEC.1 BLK.1\n";
  {
    // "LOT.0-1" expands to "" and "1". The empty id matches the LOT.2 already added and is
    // reported as a duplicate "LOT.", then LOT.1 joins the chain after LOT.2.
    MapConfig cfg(std::string(head) + "BLK.1 LOT.2 LOT.0-1\n");
    ASSERT_TRUE(mapcompiler::CompileMapRecords());
    EXPECT_EQ(Errors(), std::vector<std::string>{"Member:LOT. defined more than once"});
    EXPECT_EQ(Members(Row("BLK", "1")), (std::vector<std::string>{"LOT.2", "LOT.1"}));
  }
  {
    // With no LOT record yet, the empty id from "0-3" is reported as an invalid id instead, and
    // lots 1 to 3 are still added.
    MapConfig cfg(std::string(head) + "BLK.1 LOT.0-3\n");
    ASSERT_TRUE(mapcompiler::CompileMapRecords());
    EXPECT_EQ(Errors(), std::vector<std::string>{"Id: in group: LOT.0-3 of owner: BLK.1 is invalid"});
    EXPECT_EQ(Members(Row("BLK", "1")), (std::vector<std::string>{"LOT.1", "LOT.2", "LOT.3"}));
  }
}

// The grave cells of a lot type token go to its last id, added or not.
TEST(IdList, ALotTypeTokensGraveCellsGoToItsLastId) {
  // LTY.A.B is one token with ids A and B; B repeats the LTY.B before it. The token's
  // GRV.B;H=20;W=20 is attached to B, which already has a GRV.B, so four messages follow.
  MapConfig cfg(
      "MAP.1 CEM.1 LTY.B;GC=1;GR=1;GW=10;GH=10;A=/1/ LTY.A.B;GC=1;GR=1;GW=20;GH=20;A=/1/\n"
      "CEM.1 SEC.1\n"
      "SEC.1 BLK.1\n"
      "BLK.1 LOT.1;LTY=A\n");
  ASSERT_TRUE(mapcompiler::CompileMapRecords());
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Member:LTY.B defined more than once",
                                                "Member:GRV.B defined more than once",
                                                "Group GRV.B;H=20;W=20 has no valid ids",
                                                "No valid groups for owner: LTY.B"}));
  // The third stored lot type record is the one for the token's last id, B, carrying the 20 x 20
  // grave.
  EXPECT_EQ(Compiler().Front.LotTypeRecords[2], "LTY.B GRV.B;H=20;W=20");
  EXPECT_EQ(Cell(Row("LTY", "A"), &core::StrucColumns::FirstMbr), "");
  // The repeated GRV.B keeps the first definition's width of 10, not 20.
  EXPECT_EQ(Cell(Row("GRV", "B"), &core::StrucColumns::XSize), "10");
  // Type A has no grave cell to size its lot from.
  EXPECT_EQ(Cell(Row("LOT", "1"), &core::StrucColumns::XSize), "0");
}

// Inside the id part, periods separate ids, so "BLK" in the middle becomes an id and not a new
// member type.
TEST(IdList, PeriodsSplitIdsAndTypesStayWhereTheyAre) {
  // BLK.1.BLK.2 is three blocks: 1, BLK and 2.
  MapConfig cfg(
      "MAP.1 CEM.1 LTY.A;GC=1;GR=1;GW=10;GH=10;A=/1/\n"
      "CEM.1 BLK.1.BLK.2\n"
      "BLK.1 LOT.1\n");
  mapcompiler::CompileMapRecords();
  EXPECT_EQ(Members(Row("CEM", "1")), (std::vector<std::string>{"BLK.1", "BLK.BLK", "BLK.2"}));
}

// --- numbers ---------------------------------------------------------------------------

TEST(Numbers, TheDecimalNumberAtTheStartOfTheText) {
  // ReadNumber reads the longest decimal prefix. Trailing text is ignored, "d" is accepted as an
  // exponent ("1d2" is 100), a dangling "E" or "E+" stops before it, and a leading blank, "&H",
  // "&O" or a letter gives 0. Values beyond double's range become infinities, and tiny ones become
  // 0.
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<const char*, double>> cases = {
      {"12", 12},   {"12H", 12},  {"-3.5x", -3.5}, {"+7", 7},      {".5", 0.5},   {"5.", 5},
      {"1E3", 1000}, {"1d2", 100}, {"2E", 2},       {"2E+", 2},     {"1 2", 1},    {" 5", 0},
      {"&H2", 0},   {"&O7", 0},   {"A1", 0},       {"", 0},        {".", 0},      {"-", 0},
      {"1e999", inf}, {"-1e999", -inf}, {"1e-999", 0}, {"0.5e400", inf},
      {"99999999999999999999", 1e20},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(mapcompiler::ReadNumber(text), value) << text;
}

TEST(Numbers, DescriptorsAndOptionsReadDecimalNumbersAsWritten) {
  // GC=&H2 reads as 0 and is replaced by 2. COLS=[C] substitutes "1 2", read as 1, so the lots
  // stand one per row. The T and /HS values pass the 32-bit range, and /VS1E20 is refused as an
  // option.
  MapConfig cfg(
      "MAP.1 CEM.1 LTY.1;GC=&H2;GR=1;GW=10;GH=10;A=/1/2/\n"
      "CEM.1 SEC.1\n"
      "SEC.1 BLK.1\n"
      "VBL.C 1 2\n"
      "BLK.1 LOT.1-3;COLS=[C] LOT.4;T=0099999999999 /HS5000000000 LOT.5 /VS1E20 LOT.6\n");
  ASSERT_TRUE(mapcompiler::CompileMapRecords());
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "LTYP: 1Invalid value for GC option - Value of 2 will be used",
                          "Invalid / option: /VS1E20  Must be  /HSnn or /VSnn - will be ignored."}));
  using P = std::pair<std::string, std::string>;  // top, left
  // With one column, LOT.2 is placed below LOT.1 (BLOT1) and aligned to its left (LLOT1).
  EXPECT_EQ(Position("LOT", "2"), P("BLOT1", "LLOT1"));  // one lot per row
  // The given top keeps its digits but loses its leading zeros: 0099999999999 becomes 99999999999.
  EXPECT_EQ(Position("LOT", "4"), P("99999999999", "RLOT1"));
  // The /HS value is appended to the left formula as written, with no int32 limit, giving
  // +5000000000.
  EXPECT_EQ(Position("LOT", "5"), P("TLOT4", "RLOT4+5000000000"));
  // The refused /VS1E20 leaves LOT.6 plainly beside LOT.5 with no shift.
  EXPECT_EQ(Position("LOT", "6"), P("TLOT5", "RLOT5"));
}

// --- lines and records ---------------------------------------------------------------

struct AssemblyCase {
  // Text appended after the fixed MAP, CEM and SEC lines; a "\n" followed by a blank continues the
  // record.
  const char* block1;  // the lines that make BLK.1's record
  // The member ids BLK.1 should end up with; an empty list selects the 20-lot count check instead.
  std::vector<std::string> lots;
};

TEST(LineAssembly, ContinuationsCommentsAndAmpersands) {
  // A " . " starts a comment to the end of its line, and a line that begins with "." is a comment.
  // An "&" at a line's end joins the next line's text directly ("LOT.1&" then "2" gives LOT.12),
  // while after a period the joined text is a new id. Runs of blanks separate tokens like one
  // blank.
  const std::vector<AssemblyCase> cases = {
      {"BLK.1 LOT.1-&\n 20", {}},  // lots 1 to 20, checked by count below
      {"BLK.1 LOT.1 . LOT.2", {"LOT.1"}},
      {"BLK.1 LOT.1\n. a comment line\n LOT.2", {"LOT.1", "LOT.2"}},
      {"BLK.1 LOT.1\n\n LOT.2", {"LOT.1", "LOT.2"}},  // an empty line is stored as "."
      {"BLK.1 LOT.1 .\n LOT.2 .", {"LOT.1", "LOT.2"}},
      {"BLK.1 . LOT.1\n LOT.2", {"LOT.2"}},
      {"BLK.1 LOT.1&\n 2", {"LOT.12"}},
      {"BLK.1 LOT.1.&\n 2", {"LOT.1", "LOT.2"}},
      {"BLK.1 LOT.1 &\n LOT.2", {"LOT.1", "LOT.2"}},
      {"BLK.1   LOT.1    LOT.2", {"LOT.1", "LOT.2"}},
  };
  for (const AssemblyCase& c : cases) {
    SCOPED_TRACE(c.block1);
    MapConfig cfg(std::string("MAP.1 CEM.1 LTY.A;GC=1;GR=1;GW=10;GH=10;A=/1/\nCEM.1 SEC.1\nSEC.1 BLK.1\n") + c.block1);
    ASSERT_TRUE(mapcompiler::CompileMapRecords());
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    const std::vector<std::string> lots = Members(Row("BLK", "1"));
    // Only the first case uses an empty list: "LOT.1-&" joined with "20" gives 1-20.
    if (c.lots.empty()) {
      ASSERT_EQ(lots.size(), 20u);
      EXPECT_EQ(lots.back(), "LOT.20");
    } else {
      EXPECT_EQ(lots, c.lots);
    }
  }
}

TEST(Listing, ListsEveryLineWithItsRecordsErrorsBelowIt) {
  // The stray "     BLK.2" is a continuation of SEC.1's record, and SECTION.100 is an unknown
  // owner type; the expected listing below shows where each message lands.
  MapConfig cfg(
      ". leading comment\n"
      "MAP.1 CEM.1 LTY.A;GC=1;GR=1;GW=10;GH=10;A=/1/\n"
      "CEM.1 SEC.1\n"
      "SEC.1 BLK.1 QQQ.1\n"
      ". between records\n"
      "     BLK.2\n"
      "SECTION.100 BLK.3\n"
      "BLK.1 LOT.1\n"
      "BLK.2 LOT.2\n"
      ". trailing\n");
  ASSERT_TRUE(mapcompiler::CompileMapRecords());
  // Owners are padded to a column of 10 and a blank; comment lines keep "." in the owner column
  // and continuations have blanks there. A record's messages follow its last line, so the QQQ
  // warning comes after the "BLK.2" continuation, not after "SEC.1".
  const std::vector<std::string> expected = {
      ".          leading comment",
      "MAP.1      CEM.1 LTY.A;GC=1;GR=1;GW=10;GH=10;A=/1/",
      "CEM.1      SEC.1",
      "SEC.1      BLK.1 QQQ.1",
      ".          between records",
      "           BLK.2",
      "--ERROR--- Warning - Invalid member type: QQQ --ERROR--",
      "SECTION.100 BLK.3",
      "--ERROR--- Invalid owner type: SECTION --ERROR--",
      "BLK.1      LOT.1",
      "BLK.2      LOT.2",
      ".          trailing",
  };
  EXPECT_EQ(ListingLines(), expected);
  // Both messages are counted but neither is fatal, so severity stays at 1.
  EXPECT_EQ(Compiler().CompileErrorCount, 2);
  EXPECT_EQ(Compiler().CompileSeverity, 1);
}

TEST(Listing, ConfigurationWithoutRecordsListsNothing) {
  // Comments and a continuation with no record before it produce no listed lines; only the fatal
  // no-lots message appears, and the compile reports failure.
  MapConfig cfg(". only\n. comments\n   and a stray continuation\n");
  EXPECT_FALSE(mapcompiler::CompileMapRecords());
  EXPECT_EQ(ListingLines(), std::vector<std::string>{"--ERROR--- No lots defined - Fatal error --ERROR--"});
  EXPECT_EQ(Compiler().CompileSeverity, 2);
}

TEST(Listing, LongOwnerGetsOneBlank) {
  // An empty owner still fills the padded column: eleven blanks before the members.
  EXPECT_EQ(mapcompiler::ListingLineText("", "LOT.1"), "           LOT.1");
  EXPECT_EQ(mapcompiler::ListingLineText("BLK.1", "LOT.1"), "BLK.1      LOT.1");
  // An owner of 11 characters passes the padded column and gets exactly one separating blank.
  EXPECT_EQ(mapcompiler::ListingLineText("BLK.1234567", "LOT.1"), "BLK.1234567 LOT.1");
}

// --- messages ----------------------------------------------------------------------

struct ErrorCase {
  // Text appended to kBase, so LOT.1, LOT.2 and the fixed owners already exist.
  const char* lines;                  // appended to kBase
  std::vector<std::string> errors;    // every message of the compile, in order
  // The listing line expected directly above the first message's "--ERROR---" line; unused when
  // errors is empty.
  const char* under;                  // the listing line the first message follows
  // The expected CompileSeverity: 0 with no message, 1 for warnings, 2 once a message is fatal.
  int severity;
};

TEST(Messages, TextsSeveritiesAndTheLineTheyFollow) {
  const std::vector<ErrorCase> cases = {
      {"MAP.2 CEM.2", {"Id for owner type MAP must = 1"}, "MAP.2      CEM.2", 1},
      {"NAM.2 TXT.9;W=1;H=1", {"Id for owner type NAM must = 1"}, "NAM.2      TXT.9;W=1;H=1", 1},
      {"LTY.A LOT.9", {"Invalid owner type: LTY"}, "LTY.A      LOT.9", 1},
      {"XYZ.1 LOT.9", {"Invalid owner type: XYZ"}, "XYZ.1      LOT.9", 1},
      {"BLK LOT.9", {"Owner BLK does not have an id"}, "BLK        LOT.9", 1},
      {"BLK.9 LOT.9", {"owner: BLK.9 has not been previously defined"}, "BLK.9      LOT.9", 1},
      {"BLK.1 QQQ.9", {"Warning - Invalid member type: QQQ", "No valid groups for owner: BLK.1"},
       "BLK.1      QQQ.9", 1},
      {"BLK.1 / LOT.9", {"Nebulous group home command(/)"}, "BLK.1      / LOT.9", 1},
      {"BLK.1 /HS0 LOT.9", {"Invalid / option: /HS0  Must be  /HSnn or /VSnn - will be ignored."},
       "BLK.1      /HS0 LOT.9", 1},
      {"BLK.1 /XS5 LOT.9", {"Invalid / option: /XS5  Must be  /HSnn or /VSnn - will be ignored."},
       "BLK.1      /XS5 LOT.9", 1},
      {"BLK.1 LOT.9./XS5.10", {"Invalid / option: /XS5  Must be  /HSnn or /VSnn - will be ignored."},
       "BLK.1      LOT.9./XS5.10", 1},
      {"BLK.1 VBL.Z;A=3", {"No valid groups for owner: BLK.1"}, "BLK.1      VBL.Z;A=3", 1},
      {"BLK.1 LOT.[N]",
       {"VBL id: [N] not defined", "Id:[N] in group: LOT.[N] of owner: BLK.1 is invalid",
        "Group LOT.[N] has no valid ids", "No valid groups for owner: BLK.1"},
       "BLK.1      LOT.[N]", 1},
      {"BLK.1 LOT.[]9", {"VBL id: [] is not defined", "Id:[]9 in group: LOT.[]9 of owner: BLK.1 is invalid",
                         "Group LOT.[]9 has no valid ids", "No valid groups for owner: BLK.1"},
       "BLK.1      LOT.[]9", 1},
      {"BLK.1 LOT.9;A=]x[AB", {"VBL id: [AB has no end char: ]"}, "BLK.1      LOT.9;A=]x[AB", 1},
      // A self-referencing variable is listed where it is used, once.
      {"VBL.X [X]y\nBLK.1 LOT.9;A=[X]", {"VBL id: [X] not defined", "VBL id: [X] refers to itself - not substituted"},
       "VBL.X      [X]y", 1},
      {"BLK.1 LOT.1", {"Member:LOT.1 defined more than once", "Group LOT.1 has no valid ids",
                       "No valid groups for owner: BLK.1"},
       "BLK.1      LOT.1", 1},
      {"BLK.1 LOT.9;XX=1", {"XX descriptor not allowed on member type LOT"}, "BLK.1      LOT.9;XX=1", 1},
      {"BLK.1 LOT.9;W=5", {"W descriptor not allowed on member type LOT"}, "BLK.1      LOT.9;W=5", 1},
      {"BLK.1 LOT.9;W", {"W descriptor has no equal sign"}, "BLK.1      LOT.9;W", 1},
      {"BLK.1 LOT.9;", {"  descriptor has no equal sign"}, "BLK.1      LOT.9;", 1},
      {"BLK.1 TXT.1;W=5;H=5;A=ROT.20", {"Rotate option only allowed ON blocKs."},
       "BLK.1      TXT.1;W=5;H=5;A=ROT.20", 1},
      {"BLK.1 BOX.1;W=5;H=5;A=B.2/LVLS", {"Levels option only allowed ON lots."},
       "BLK.1      BOX.1;W=5;H=5;A=B.2/LVLS", 1},
      // Whole items only: a text that merely contains the letters is kept.
      {"BLK.1 TXT.1;W=5;H=5;A=T.Carrot.36/T.LVLS\\sleft", {}, "", 0},
      {"BLK.1 TXT.1",
       {"No W option on TXT in group TXT.1 - Value of 120 will be used",
        "No H option on TXT in group TXT.1 - Value of 36 will be used"},
       "BLK.1      TXT.1", 1},
      {"BLK.1 LOT.9/Z", {"Could not find Lot Type: Z - Default will be used"}, "BLK.1      LOT.9/Z", 1},
      {"BLK.1 LOT.9;LTY=z", {"Could not find Lot Type: Z - Default will be used"}, "BLK.1      LOT.9;LTY=z", 1},
      {"BLK.1 LOT..9", {"period with no member id in group: LOT..9 of owner: BLK.1 is invalid"},
       "BLK.1      LOT..9", 1},
      {"BLK.1 LOT./.9", {"Nebulous member home command(/)"}, "BLK.1      LOT./.9", 1},
      {"BLK.1 LOT.#9",
       {"Id:#9 in group: LOT.#9 of owner: BLK.1 is invalid", "Group LOT.#9 has no valid ids",
        "No valid groups for owner: BLK.1"},
       "BLK.1      LOT.#9", 1},
      {"BLK.1 LOT.10-1200", {"Id range > 999 - 1 will be used"}, "BLK.1      LOT.10-1200", 1},
      {"BLK.1 LOT.11-20;A=LVLS",
       {"More than 9 levels in a row of group: LOT.11-20;A=LVLS - the lots after the 9th are not stacked"},
       "BLK.1      LOT.11-20;A=LVLS", 1},
      {"BLK.1", {"No member info - Fatal error"}, "BLK.1      ", 2},
      {"BLK.1 . all comment", {"No member info - Fatal error"}, "BLK.1      . all comment", 2},
  };
  // Each case compiles a fresh configuration. It checks the full message list, the severity, that
  // CompileErrorCount equals the number of messages, and, for cases with messages, which listing
  // line the first message follows.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.lines);
    MapConfig cfg(std::string(kBase) + c.lines);
    mapcompiler::CompileMapRecords();
    EXPECT_EQ(Errors(), c.errors);
    EXPECT_EQ(Compiler().CompileSeverity, c.severity);
    EXPECT_EQ(Compiler().CompileErrorCount, static_cast<int>(c.errors.size()));
    if (c.errors.empty()) continue;
    const std::vector<std::string> lines = ListingLines();
    // Error lines in the listing are the message text wrapped in "--ERROR--- " and " --ERROR--".
    const auto first = std::find(lines.begin(), lines.end(), "--ERROR--- " + c.errors.front() + " --ERROR--");
    ASSERT_NE(first, lines.end());
    // Guarding against begin keeps the *(first - 1) read below in range.
    ASSERT_NE(first, lines.begin());
    EXPECT_EQ(*(first - 1), c.under);
  }
}

TEST(Messages, LotTypeChecks) {
  // LTY.A gives only GC=3, so GR, GH, GW and A fall back to defaults. LTY.B's grave id list has a
  // blank id, a two-letter id and a "%".
  MapConfig cfg(
      "MAP.1 CEM.1 LTY.A;GC=3 LTY.B;GC=2;GR=2;A=/1//AB/%/\n"
      "CEM.1 LOT.1\n");
  ASSERT_TRUE(mapcompiler::CompileMapRecords());
  // A's default list has 12 ids against 3 x 2 = 6 graves, hence the mismatch message. B's three id
  // messages appear in the order its ids are written.
  const std::vector<std::string> expected = {
      "LTYP: AInvalid value for GR option - Value of 2 will be used",
      "LTYP: AInvalid value for GH option - Value of  40 will be used",
      "LTYP: AInvalid value for GW option - Value of  120 will be used",
      "LTYP: ANo value for A option - value of /1/2/3/4/5/6/7/8/9/10/11/12/ will be used",
      "LTYP: ANo of grave ids does not match no of graves configured.",
      "LTYP: BInvalid value for GH option - Value of  40 will be used",
      "LTYP: BInvalid value for GW option - Value of  120 will be used",
      "LTYP: BBlank grave id.",
      "LTYP: BNon numeric grave id must be single letter.",
      "LTYP: BNon numeric grave id must be in range A to Z.",
  };
  EXPECT_EQ(Errors(), expected);
  // A becomes 3 x 2 graves of 120 x 40 with the default id list.
  const int32_t a = Row("LTY", "A");
  EXPECT_EQ(Cell(a, &core::StrucColumns::XSize), "3");
  EXPECT_EQ(Cell(a, &core::StrucColumns::YSize), "2");
  EXPECT_EQ(Cell(a, &core::StrucColumns::attr), "/1/2/3/4/5/6/7/8/9/10/11/12/");
  const int32_t grave = Row("GRV", "A");
  EXPECT_EQ(Cell(grave, &core::StrucColumns::XSize), "120");
  EXPECT_EQ(Cell(grave, &core::StrucColumns::YSize), "40");
  // A lot of type A is 3 grave columns of 120, so 360 wide.
  EXPECT_EQ(Cell(Row("LOT", "1"), &core::StrucColumns::XSize), "360");
}

TEST(Messages, FatalConfigurations) {
  // text is the whole configuration, error is the fatal message, and under is the listing line
  // that message must follow.
  struct Case {
    const char* text;
    const char* error;
    const char* under;
  };
  const std::vector<Case> cases = {
      {"MAP.1 CEM.1\nCEM.1 SEC.1\nSEC.1 BLK.1", "No lot types defined yet - Fatal error", "CEM.1      SEC.1"},
      {"MAP.1 CEM.1 LTY.A;GC=1;GR=1;GW=10;GH=10;A=/1/\nCEM.1 SEC.1", "No lots defined - Fatal error", "CEM.1      SEC.1"},
      {"MAP.1 LOT.1", "No lot types defined - Fatal error", "MAP.1      LOT.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MapConfig cfg(c.text);
    // Each of these configurations makes CompileMapRecords return false, unlike the fatal row and
    // lot-type limits, which still return true.
    EXPECT_FALSE(mapcompiler::CompileMapRecords());
    EXPECT_EQ(Compiler().CompileSeverity, 2);
    const std::vector<std::string> lines = ListingLines();
    const auto at = std::find(lines.begin(), lines.end(), std::string("--ERROR--- ") + c.error + " --ERROR--");
    ASSERT_NE(at, lines.end());
    // The fatal message is listed after the last record line read; for MAP.1 LOT.1, that is the
    // MAP line itself.
    EXPECT_EQ(*(at - 1), c.under);
  }
}

TEST(Messages, AfterAFatalRecordLaterRecordsAreListedNotCompiled) {
  // The bare "BLK.1" is fatal; the two records after it are listed, but LOT.9 never gets a row.
  MapConfig cfg(std::string(kBase) + "BLK.1\nBLK.1 LOT.9\nBLK.1 LOT.1");
  mapcompiler::CompileMapRecords();
  EXPECT_EQ(Errors(), std::vector<std::string>{"No member info - Fatal error"});
  EXPECT_EQ(Row("LOT", "9"), 0);
  EXPECT_EQ(ListingLines().back(), "BLK.1      LOT.1");
}

TEST(Messages, TheThousandAndFirstLotTypeIsAFatalError) {
  std::string text = "MAP.1 CEM.1 LOT.1";
  // All 1001 lot types are continuation lines of the one MAP record.
  for (int i = 1; i <= 1001; ++i) text += "\n LTY." + std::to_string(i) + ";GC=1;GR=1;GW=1;GH=1;A=/1/";
  text += "\n";
  MapConfig cfg(text);
  EXPECT_TRUE(mapcompiler::CompileMapRecords());
  EXPECT_EQ(Errors(), std::vector<std::string>{"over 1000 lot types - Fatal error"});
  EXPECT_EQ(Compiler().CompileSeverity, 2);
  // The count stops at 1000: the 1001st type gets neither a lot type slot nor a GRV row.
  EXPECT_EQ(Compiler().Front.LotTypeCount, 1000);
  EXPECT_NE(Row("GRV", "1000"), 0);  // the thousand before it have their grave cells
  EXPECT_EQ(Row("GRV", "1001"), 0);
}

TEST(Messages, PassingTheRowLimitIsAFatalErrorNotAnEnd) {
  // 33 blocks of 999 lots: more rows than the structure can number.
  std::string text = "MAP.1 CEM.1 LTY.A;GC=1;GR=1;GW=10;GH=10;A=/1/\nCEM.1 BLK.1-33\n";
  // Each block spans b*1000 to b*1000+998, which is 999 lots, so 33 blocks need 32967 lot rows on
  // top of the fixed ones.
  for (int b = 1; b <= 33; ++b)
    text += "BLK." + std::to_string(b) + " LOT." + std::to_string(b * 1000) + "-" + std::to_string(b * 1000 + 998) + "\n";
  MapConfig cfg(text);
  // As with the falling range, the row limit sets severity 2 while the call still returns true,
  // and rows stop at kMaxStrucRows.
  EXPECT_TRUE(mapcompiler::CompileMapRecords());
  EXPECT_EQ(Errors(), std::vector<std::string>{"The structure would pass 32767 rows - Fatal error"});
  EXPECT_EQ(Compiler().CompileSeverity, 2);
  EXPECT_EQ(core::Tables().StrucGrid->Rows(), mapcompiler::kMaxStrucRows);
}

TEST(Variables, SubstitutionBindsNamesAnyCaseAndLaterDefinitionsWin) {
  // Names match in any case: [lots] finds VBL.Lots, and [GAP] and [Gap] find VBL.gap. The
  // VBL.gap;A=7 member in BLK.1's record redefines GAP after [lots] has already been expanded with
  // 24.
  MapConfig cfg(std::string(kBase) +
                "VBL.gap 24\n"
                "VBL.Lots LOT.5-6;HG=[GAP]\n"
                "BLK.1 [lots] VBL.gap;A=7 LOT.7;HG=[Gap];A=]x[gap]\n");
  ASSERT_TRUE(mapcompiler::CompileMapRecords());
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  // LOT.6 follows LOT.5 in the substituted LOT.5-6 token with the gap read as 24.
  EXPECT_EQ(Position("LOT", "6").second, "RLOT5+24");
  // LOT.7 starts a new token: its first member has no column gap.
  EXPECT_EQ(Compiler().Front.VarValues[mapcompiler::FindVariable("GAP") - 1], "7");
  // The "]" that closes a name is the one after its "[".
  EXPECT_EQ(Cell(Row("LOT", "7"), &core::StrucColumns::attr), "]x7");
}

TEST(Variables, ASelfReferenceEndsQuickly) {
  // A and B each refer twice to the other, so expanding without a self-reference check would
  // double the text at every level.
  MapConfig cfg(std::string(kBase) + "VBL.A [B][B]\nVBL.B [A][A]\nBLK.1 LOT.[A]\n");
  const auto start = std::chrono::steady_clock::now();
  mapcompiler::CompileMapRecords();
  // The one-second bound asserts the expansion stops early instead of growing the text.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  const std::vector<std::string> errors = Errors();
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                          [](const std::string& e) { return e.find("refers to itself") != std::string::npos; }));
}

// --- rows, sizes and placement -----------------------------------------------------------

TEST(Rows, FixedRecordsLotTypesAndLinks) {
  // The shared sample configuration from the test data folder, which compiles with no message.
  MapConfig cfg(map_test::DataFile("BSC.txt"));
  ASSERT_TRUE(mapcompiler::CompileMapRecords());
  EXPECT_TRUE(Errors().empty());
  const std::vector<std::string> rows = MapConfig::StrucRows();
  // MAP and HDR first, then the default name index and the MAP record's members.
  const std::vector<std::string> head = {
      ",MAP,1,,,,,,MMR,MMB,9,,",
      ",HDR,1,,,,,,,,,,",
      ",IDX,1,,MAP,1,0,0,240,HCEM1,,10,7",
      ",CEM,1,,MAP,1,RIDX1,TIDX1,MMR,MMB,13,,7",
      ",LTY,1,/1/2/3/4/5/6/7/8/,MAP,1,,,2,4,12,,",
      ",GRV,1,,LTY,1,,,120,40,,,11",
      ",NAM,1,,CEM,1,0,0,WCEM1,100,,14,10",
      ",SEC,1,,CEM,1,LNAM1,BNAM1,MMR,MMB,15,,10",
      ",BLK,1,,SEC,1,0,0,MMR,MMB,17,16,14",
      ",BLK,2,,SEC,1,RBLK1,TBLK1,MMR,MMB,21,,14",
      ",LOT,1,,BLK,1,0,0,240,160,11,18,15",
      ",LOT,2,,BLK,1,RLOT1,TLOT1,240,160,11,19,15",
      ",LOT,3,,BLK,1,LLOT1,BLOT1,240,160,11,20,15",
      ",LOT,4,,BLK,1,RLOT3,TLOT3,240,160,11,,15",
  };
  ASSERT_GE(rows.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + head.size()), head);
  // Only the head is compared cell by cell; the count shows the grid was trimmed to its 18 used
  // rows.
  EXPECT_EQ(rows.size(), 18u);  // the spare rows are cut off
}

TEST(Placement, GapsOffsetsAndReferences) {
  // BLK.2 uses one gap, BLK.3 a negative gap, and BLK.4 a gap list. BLK.5 combines /VS and /HS
  // shifts with a given top, and BLK.6 combines columns with a row gap and "/" breaks between and
  // inside tokens.
  MapConfig cfg(std::string(kBase) +
                "SEC.1 BLK.2 BLK.3 BLK.4 BLK.5 BLK.6\n"
                "BLK.2 LOT.21-23;HG=10\n"
                "BLK.3 LOT.31-32;HG=-5\n"
                "BLK.4 LOT.41-44;HG=10/20\n"
                "BLK.5 /VS5 LOT.51;T=100 /VS-8 LOT.52 /hs-12 LOT.53\n"
                "BLK.6 LOT.61-64;COLS=2;VG=7 / LOT.65.66./.67\n");
  ASSERT_TRUE(mapcompiler::CompileMapRecords());
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  using P = std::pair<std::string, std::string>;  // top, left
  EXPECT_EQ(Position("LOT", "21"), P("0", "0"));
  EXPECT_EQ(Position("LOT", "22"), P("TLOT21", "RLOT21+10"));
  EXPECT_EQ(Position("LOT", "23"), P("TLOT22", "RLOT22+10"));
  EXPECT_EQ(Position("LOT", "32"), P("TLOT31", "RLOT31-5"));
  EXPECT_EQ(Position("LOT", "42"), P("TLOT41", "RLOT41+10"));
  // The gap list "10/20" gives the second lot 10 and the third 20; the fourth gets none, as
  // GetListItem("10/20", 4) is empty.
  EXPECT_EQ(Position("LOT", "43"), P("TLOT42", "RLOT42+20"));
  EXPECT_EQ(Position("LOT", "44"), P("TLOT43", "RLOT43"));
  // The /VS5 shift is appended to the given top, making "100+5".
  EXPECT_EQ(Position("LOT", "51"), P("100+5", "0"));
  EXPECT_EQ(Position("LOT", "52"), P("TLOT51-8", "RLOT51"));
  // The lower-case "/hs-12" is accepted like /HS.
  EXPECT_EQ(Position("LOT", "53"), P("TLOT52", "RLOT52-12"));
  // Two rows of two with the row gap, then a new group below the first
  // token's last row, with its own "/" row.
  EXPECT_EQ(Position("LOT", "63"), P("BLOT61+7", "LLOT61"));
  EXPECT_EQ(Position("LOT", "64"), P("TLOT63", "RLOT63"));
  EXPECT_EQ(Position("LOT", "65"), P("BLOT63", "LLOT63"));
  EXPECT_EQ(Position("LOT", "66"), P("TLOT65", "RLOT65"));
  EXPECT_EQ(Position("LOT", "67"), P("BLOT65", "LLOT65"));
}

TEST(Placement, TokensGroupsAndGivenPositions) {
  MapConfig cfg(std::string(kBase) +
                "SEC.1 BLK.A-B;HG=120 / PIK.1;W=240;H=180 TXT.1;W=9;H=9;I=5 BOX.1;W=1;H=1;L=LBLKA\n"
                "SEC.1 BLK.C /HS96 BLK.D\n");
  ASSERT_TRUE(mapcompiler::CompileMapRecords());
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(Position("BLK", "A"), P("0", "0"));  // a record's first member has no reference
  EXPECT_EQ(Position("BLK", "B"), P("TBLKA", "RBLKA+120"));
  EXPECT_EQ(Position("PIK", "1"), P("BBLKA", "LBLKA"));
  EXPECT_EQ(Position("TXT", "1"), P("5", "5"));
  EXPECT_EQ(Position("BOX", "1"), P("TTXT1", "LBLKA"));
  // The second SEC.1 record starts fresh: its first member gets 0, 0 rather than a reference to
  // the previous record's last member.
  EXPECT_EQ(Position("BLK", "C"), P("0", "0"));
  EXPECT_EQ(Position("BLK", "D"), P("TBLKC", "RBLKC+96"));
  // Members stay in the order they were added, across records.
  EXPECT_EQ(Members(Row("SEC", "1")),
            (std::vector<std::string>{"BLK.1", "BLK.A", "BLK.B", "PIK.1", "TXT.1", "BOX.1", "BLK.C", "BLK.D"}));
}

TEST(Placement, LevelStacksAndTheDefaultIndex) {
  MapConfig cfg(
      "MAP.1 CEM.1 IDX.10;W=5;H=5 LTY.A;GC=1;GR=1;GW=10;GH=10;A=/1/\n"
      "CEM.1 LOT.1-3;A=LVLS LOT.4-5;A=lvls LOT.6;A=B.1\n");
  ASSERT_TRUE(mapcompiler::CompileMapRecords());
  EXPECT_EQ(Row("IDX", "1"), 0);  // IDX.10 holds "IDX.1": no default index
  // Each stacked lot gets LVLS.<level>.<stack size>: the three lots of LOT.1-3 get 1, 2 and 3 of
  // 3.
  EXPECT_EQ(Cell(Row("LOT", "1"), &core::StrucColumns::attr), "LVLS.1.3");
  EXPECT_EQ(Cell(Row("LOT", "2"), &core::StrucColumns::attr), "LVLS.2.3");
  EXPECT_EQ(Cell(Row("LOT", "3"), &core::StrucColumns::attr), "LVLS.3.3");
  EXPECT_EQ(Cell(Row("LOT", "4"), &core::StrucColumns::attr), "lvls");  // case as written
  EXPECT_EQ(Cell(Row("LOT", "6"), &core::StrucColumns::attr), "B.1");
}

TEST(Placement, NineStackedLotsAreTheLimit) {
  // Eleven stacked lots: the first nine get level codes out of 9, and the last two keep plain
  // "LVLS" and raise the one message counted below.
  MapConfig cfg(std::string(kBase) + "BLK.1 LOT.11-21;A=LVLS\n");
  mapcompiler::CompileMapRecords();
  EXPECT_EQ(Cell(Row("LOT", "11"), &core::StrucColumns::attr), "LVLS.1.9");
  EXPECT_EQ(Cell(Row("LOT", "19"), &core::StrucColumns::attr), "LVLS.9.9");
  EXPECT_EQ(Cell(Row("LOT", "20"), &core::StrucColumns::attr), "LVLS");  // no level code
  EXPECT_EQ(Cell(Row("LOT", "21"), &core::StrucColumns::attr), "LVLS");
  EXPECT_EQ(Compiler().CompileErrorCount, 1);
}

TEST(Placement, GapListItems) {
  // A single value serves every index. In a list, index 2 gives the first item and index 3 the
  // second, matching the second and third members' gaps; past the list, or with empty text, the
  // result is empty.
  EXPECT_EQ(mapcompiler::GetListItem("10", 5), "10");
  EXPECT_EQ(mapcompiler::GetListItem("10/20", 2), "10");
  EXPECT_EQ(mapcompiler::GetListItem("10/20", 3), "20");
  EXPECT_EQ(mapcompiler::GetListItem("10/20", 4), "");
  EXPECT_EQ(mapcompiler::GetListItem("", 2), "");
}

}  // namespace
