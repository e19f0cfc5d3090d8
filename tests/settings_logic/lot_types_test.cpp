// The lot type windows without their widgets: the field checks, the grave
// id boxes and drawings' layout, the lists, and the changes made to the
// structure, on small structures made in code.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "../support/struc_fixture.h"
#include "core/burials.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "platform/scripted_prompts.h"
#include "settings/logic/lot_types.h"
#include "settings/logic/lot_types_state.h"

namespace {

using platform::MsgResult;
using settings::LotTypeField;

// --- checks and layout -----------------------------------------------------------

TEST(LotTypeCounts, ColumnsAndRowsStayWithinTheirLimitsAnd32Graves) {
  // Each case gives the typed text, whether it is the column count, the count already set on the
  // other side, the count expected back (0 when refused) and a piece of the refusal. For example,
  // "5" columns against 14 rows makes 70 graves, over 32. Only 2 columns fit beside 14 rows, so
  // the text says "less than 3". Without the 32 limit, columns stay below 6 and rows below 15.
  // "2.6" rows comes back as 3.
  struct Case {
    const char* text;
    bool columns;
    int32_t other;
    int32_t count;         // 0: refused
    const char* fragment;  // of the refusal
  } cases[] = {
      {"5", true, 14, 0, "A lot type may hold at most 32 graves.\r\nColumns must be > 0 and less than 3"},
      {"14", false, 5, 0, "at most 32 graves.\r\nRows must be > 0 and less than 7"},
      {"4", true, 8, 4, ""},
      {"6", true, 1, 0, "--- BaD NO OF GRAVE COLUMNS ---\r\n\r\nColumns must be > 0 and less than 6"},
      {"15", false, 1, 0, "--- BaD NO OF GRAVE ROWS ---\r\n\r\nRows must be > 0 and less than 15"},
      {"14", false, 2, 14, ""},
      {"2.6", false, 2, 3, ""},
      {"0", true, 2, 0, "less than 6"},
      {"abc", false, 2, 0, "less than 15"},
  };
  // An empty fragment is found in any message, so the accepted cases pin the count but not the
  // message text.
  for (const Case& c : cases) {
    const settings::GraveCountCheck r = settings::CheckGraveCount(c.text, c.columns, c.other);
    EXPECT_EQ(r.ok, c.count > 0) << c.text;
    EXPECT_EQ(r.count, c.count) << c.text;
    EXPECT_NE(r.message.find(c.fragment), std::string::npos) << c.text << ": " << r.message;
  }
}

// A valid 3-row, 2-column type whose grid size matches the typed counts, so no rebuild is asked
// for. The name carries blanks and lower case and the width trailing letters, so the tests can see
// them trimmed, upper-cased and cut to the leading number.
settings::LotTypeFields B2() {
  settings::LotTypeFields f;
  f.name = " b2 ";
  f.graveWidth = "40abc";
  f.graveHeight = "100";
  f.rows = "3";
  f.cols = "2";
  f.gridRows = 3;
  f.gridCols = 2;
  f.ids = {"1", "2", "3", "4", "5", "6"};
  return f;
}

TEST(LotTypeFields, AWholeTypeIsStoredAsCheckedNumbersAndAGraveList) {
  bool unconfirmed = false;
  const settings::LotTypeCheck c = settings::CheckLotTypeFields(B2(), unconfirmed);
  EXPECT_EQ(c.message, "");
  // Each stored id is padded with dashes to three characters behind a slash: "1" becomes "1--" and
  // "99" becomes "99-".
  EXPECT_EQ(c.ids, "/1--/2--/3--/4--/5--/6--/");
  EXPECT_EQ(c.name, "B2");
  EXPECT_EQ(c.width, "40");
  EXPECT_EQ(c.height, "100");
  // The map text lists the counts, the grave size and the ids without their padding.
  EXPECT_EQ(settings::LotTypeMapText(c), "LTY.B2;GC=2;GR=3;GW=40;GH=100;A=/1/2/3/4/5/6/");
  // Alpha ids, "0" among them, and numbers with leading zeros.
  settings::LotTypeFields f = B2();
  // Alpha ids are upper-cased, and "0" and "*" are accepted among them.
  f.ids = {"a", "0", "*", "b", "c", "d"};
  EXPECT_EQ(settings::CheckLotTypeFields(f, unconfirmed).ids, "/A--/0--/*--/B--/C--/D--/");
  // The leading zero of "01" is dropped.
  f.ids = {"01", "2", "3", "4", "5", "99"};
  EXPECT_EQ(settings::CheckLotTypeFields(f, unconfirmed).ids, "/1--/2--/3--/4--/5--/99-/");
}

TEST(LotTypeFields, EachRefusalNamesItsFieldAndStoresNothing) {
  // Each case edits one field of B2 and expects the refusal text, the field to focus and the
  // 1-based id box, which is 0 when no id is at fault. Mixing alpha into numeric ids points at box
  // 1, not at the box edited. "+3" is refused as too long rather than as a barred sign. The 14 x 3
  // case (42 graves) focuses Columns.
  struct Case {
    std::function<void(settings::LotTypeFields&)> edit;
    const char* message;
    LotTypeField focus;
    int32_t box;
  } cases[] = {
      {[](auto& f) { f.ids[2] = "A"; }, "Grave ids must be either all alpha or all numeric", LotTypeField::GraveId, 1},
      {[](auto& f) { f.ids[3] = "100"; }, "Numeric grave id must be less than 100.", LotTypeField::GraveId, 4},
      {[](auto& f) { f.ids[1] = "AB"; }, "Alpha grave id must be only one character.", LotTypeField::GraveId, 2},
      {[](auto& f) { f.ids[0] = " "; }, "Grave id missing.", LotTypeField::GraveId, 1},
      {[](auto& f) { f.ids[4] = "/"; }, "may not hold / - , _ . ;", LotTypeField::GraveId, 5},
      {[](auto& f) { f.ids[4] = "-5"; }, "may not hold", LotTypeField::GraveId, 5},
      {[](auto& f) { f.ids[4] = "1.5"; }, "may not hold", LotTypeField::GraveId, 5},
      {[](auto& f) { f.ids[5] = "_"; }, "may not hold", LotTypeField::GraveId, 6},
      {[](auto& f) { f.ids[5] = "+3"; }, "only one character", LotTypeField::GraveId, 6},
      {[](auto& f) { f.name = "  "; }, "Lot type name/id is empty.", LotTypeField::Name, 0},
      {[](auto& f) { f.name = "A.1"; }, "may not hold . / ; , _ - =", LotTypeField::Name, 0},
      {[](auto& f) { f.name = "A 1"; }, "blanks or control characters", LotTypeField::Name, 0},
      {[](auto& f) { f.graveWidth = "9.9"; }, "Grave width must be between 10 and 800.", LotTypeField::GraveWidth, 0},
      {[](auto& f) { f.graveHeight = "801"; }, "Grave height must be between 10 and 800.", LotTypeField::GraveHeight, 0},
      {[](auto& f) { f.cols = "6"; }, "Columns must be > 0 and less than 6", LotTypeField::Columns, 0},
      {[](auto& f) { f.rows = "14"; f.cols = "3"; }, "at most 32 graves", LotTypeField::Columns, 0},
  };
  for (const Case& c : cases) {
    settings::LotTypeFields f = B2();
    c.edit(f);
    bool unconfirmed = false;
    const settings::LotTypeCheck r = settings::CheckLotTypeFields(f, unconfirmed);
    // An empty id list is the sign that nothing may be stored.
    EXPECT_EQ(r.ids, "") << c.message;
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    EXPECT_EQ(r.focus, c.focus) << c.message;
    EXPECT_EQ(r.idBox, c.box) << c.message;
  }
}

TEST(LotTypeFields, ACountChangedFirstOnlyRemindsAndAGridOfOtherCountsIsRebuilt) {
  settings::LotTypeFields f = B2();
  bool unconfirmed = true;
  // A pending reminder is shown once and clears the flag, so the next check of the same fields
  // goes through.
  settings::LotTypeCheck r = settings::CheckLotTypeFields(f, unconfirmed);
  EXPECT_EQ(r.message, "Make sure that the grave ids are correct");
  EXPECT_FALSE(unconfirmed);
  EXPECT_NE(settings::CheckLotTypeFields(f, unconfirmed).ids, "");
  // Rows typed as 2.6 (3) match the grid; 4 typed and confirmed by Enter do not.
  f.rows = "2.6";
  EXPECT_NE(settings::CheckLotTypeFields(f, unconfirmed).ids, "");
  // Typed rows 4 against a grid of 3 asks for the grid to be rebuilt. It stores nothing and shows
  // the reminder again, even though the flag is already clear.
  f.rows = "4";
  r = settings::CheckLotTypeFields(f, unconfirmed);
  EXPECT_TRUE(r.rebuildGrid);
  EXPECT_EQ(r.ids, "");
  EXPECT_EQ(r.message, "Make sure that the grave ids are correct");
}

TEST(LotTypeLayout, GraveBoxesRunUpEachColumnFromTheBottomLeft) {
  // From the expected numbers, boxes step 335 down and 500 across, 20 more than the template's 315
  // and 480. With 3 rows, box n sits in column (n-1)/3 and in row (n-1)%3 counted up from the
  // bottom. Box 3 is therefore at the top of column 0, and box 4 starts column 1 at the bottom.
  const settings::Rect t{1000, 500, 480, 315};
  const settings::Rect b1 = settings::GraveIdBox(1, 3, t), b3 = settings::GraveIdBox(3, 3, t),
                       b4 = settings::GraveIdBox(4, 3, t);
  EXPECT_EQ(b1.left, 1000);
  EXPECT_EQ(b1.top, 500 + 2 * 335);
  EXPECT_EQ(b3.left, 1000);
  EXPECT_EQ(b3.top, 500);
  EXPECT_EQ(b4.left, 1000 + 500);
  EXPECT_EQ(b4.top, 500 + 2 * 335);
  // The list is indexed by grave number from 1, with index 0 and every unused index empty. Ids
  // come back upper-cased and without their dashes.
  const std::vector<std::string> ids = settings::GraveIdsOfType("/a--/12-/c--/");
  ASSERT_EQ(ids.size(), 100u);
  EXPECT_EQ(ids[0], "");
  EXPECT_EQ(ids[1], "A");
  EXPECT_EQ(ids[2], "12");
  EXPECT_EQ(ids[3], "C");
  EXPECT_EQ(ids[4], "");
}

TEST(LotTypeLayout, LotIdsArePaddedNeverCut) {
  // Ids are dotted on the left to five characters; "12345A" is longer and stays whole.
  EXPECT_EQ(settings::PaddedLotId("7"), "....7");
  EXPECT_EQ(settings::PaddedLotId("12"), "...12");
  EXPECT_EQ(settings::PaddedLotId("A3"), "...A3");
  EXPECT_EQ(settings::PaddedLotId("12345A"), "12345A");
}

TEST(LotTypeLayout, TheLast16TypesAreDrawnOnceTheSelectionIsPastThe16th) {
  EXPECT_EQ(settings::FirstShownType(17, 20), 4);  // the 18th: types 5 to 20
  EXPECT_EQ(settings::FirstShownType(9, 20), 0);   // the 10th: types 1 to 16
  EXPECT_EQ(settings::FirstShownType(4, 20), 0);   // drawing 1 clicked there: the 5th
  // With no selection, the list starts at the first type.
  EXPECT_EQ(settings::FirstShownType(-1, 20), 0);
  settings::LotTypeLists lists;
  for (int i = 0; i < 20; ++i) lists.types.push_back({"T" + std::to_string(i), 7 + i, {240, 160}});
  lists.types[1].size = {240, 80};  // half as tall
  lists.types[2].size = {0, 0};     // no size
  lists.MaxTypeWidth = 480;
  lists.MaxTypeHeight = 160;
  // The template is read here as cell width 1400, cell height 1000, gap 100, first caption top 360
  // and caption height 240. Captions step 1500 across and 240 + 1000 + 100 = 1340 down.
  const settings::ThumbTemplate t{1400, 1000, 100, 360, 240};
  // The widest type (480) is scaled to the cell width, so the tallest (160) draws 160 x 1400 /
  // 480, about 466.7, high.
  EXPECT_EQ(settings::TemplateDrawingHeight(lists, t), 160.0 * 1400 / 480);
  // Starting at index 4 gives the 16 types 4 to 19. Thumb 5 then stands in column 1 of row 1 of
  // the 4-column grid.
  std::vector<settings::TypeThumb> th = settings::LayOutTypeThumbs(lists, t, 4);
  ASSERT_EQ(th.size(), 16u);
  EXPECT_EQ(th[0].type, 4);
  EXPECT_EQ(th[15].type, 19);
  EXPECT_EQ(th[5].caption.left, 100 + 1 * 1500);
  EXPECT_EQ(th[5].caption.top, 360 + 1 * (240 + 1000 + 100));
  th = settings::LayOutTypeThumbs(lists, t, 0);
  // Each type fills its cell whatever the widest type: 240 x 160 takes the
  // cell's width (1400), its height in proportion.
  EXPECT_DOUBLE_EQ(th[0].drawing.width, 1400);
  EXPECT_DOUBLE_EQ(th[0].drawing.height, 1400.0 * 160 / 240);
  EXPECT_DOUBLE_EQ(th[0].drawing.left, 100);
  EXPECT_DOUBLE_EQ(th[1].drawing.height, th[0].drawing.height / 2);
  EXPECT_DOUBLE_EQ(th[1].drawing.width, th[0].drawing.width);
  // A tall type takes the cell's height and is centred across it.
  lists.types[3].size = {100, 400};
  th = settings::LayOutTypeThumbs(lists, t, 0);
  // 100 x 400 is height-bound: 1000 high and 250 wide. It is centred in column 3: 100 + 4500 + 575
  // = 5175.
  EXPECT_DOUBLE_EQ(th[3].drawing.height, 1000);
  EXPECT_DOUBLE_EQ(th[3].drawing.width, 250);
  EXPECT_DOUBLE_EQ(th[3].drawing.left, 100 + 3 * 1500 + (1400 - 250) / 2.0);
  // Type 2 has a zero size and gets a caption only.
  EXPECT_FALSE(th[2].drawn);
  EXPECT_TRUE(th[3].drawn);
  // Types without sizes: captions, no drawings.
  lists.MaxTypeWidth = lists.MaxTypeHeight = 0;
  EXPECT_EQ(settings::TemplateDrawingHeight(lists, t), 0);
  for (const auto& x : settings::LayOutTypeThumbs(lists, t, 0)) EXPECT_FALSE(x.drawn);
}

// Few types share the frame in large cells, so their graves and ids are
// drawn large; a full grid keeps the 4 x 4 cells of the template.
TEST(LotTypeLayout, FewTypesShareTheFrameInLargerCells) {
  settings::LotTypeLists lists;
  for (int i = 0; i < 16; ++i) lists.types.push_back({"T" + std::to_string(i), 7 + i, {240, 160}});
  lists.MaxTypeWidth = 240;
  lists.MaxTypeHeight = 160;
  // Two-argument-initialised fields keep the template's 4 x 4 cells; setting the frame lets fewer
  // types spread over it.
  settings::ThumbTemplate t{1650, 1000, 100, 360, 240};
  t.frameWidth = 7140;
  t.frameHeight = 5700;
  struct Case {
    size_t types;
    int columns, rows;
  } cases[] = {{1, 1, 1}, {2, 2, 1}, {4, 2, 2}, {5, 3, 2}, {9, 3, 3}, {16, 4, 4}};
  for (const Case& c : cases) {
    settings::LotTypeLists some = lists;
    some.types.resize(c.types);
    const std::vector<settings::TypeThumb> th = settings::LayOutTypeThumbs(some, t, 0);
    ASSERT_EQ(th.size(), c.types);
    // With 2 columns the cell width is (7140 - 100 - 200) / 2 = 3420. The cell height for 1 row is
    // (5700 - 100 - 360) - 240 - 100 = 4900. The template's 1650 x 1000 is the floor, so 16 types
    // get 1660 wide and 1000 high.
    const double cellW = std::max(1650.0, (7140 - 100 - c.columns * 100.0) / c.columns);
    const double cellH = std::max(1000.0, (5700 - 100 - 360.0) / c.rows - 240 - 100);
    EXPECT_DOUBLE_EQ(th[0].caption.width, cellW) << c.types;
    // The 3:2 drawing takes the smaller of the cell width and 1.5 times the cell height. With 16
    // types that is min(1660, 1500) = 1500.
    EXPECT_DOUBLE_EQ(th[0].drawing.width, std::min(cellW, cellH * 240 / 160)) << c.types;
    if (c.columns > 1) {
      EXPECT_DOUBLE_EQ(th[1].caption.left, 100 + cellW + 100) << c.types;
    }
    const settings::TypeThumb& last = th.back();
    // Every drawing stays inside the frame's width; the rows inside its height but for the full grid.
    EXPECT_LE(last.drawing.left + last.drawing.width, 7140) << c.types;
    // The full grid keeps its 1000-high cells whatever the frame's height, so only the smaller
    // grids are held to it.
    if (c.types < 16) {
      EXPECT_LE(last.drawing.top + last.drawing.height, 5700) << c.types;
    }
  }
  // Two types: each drawing more than twice as wide as in the full grid.
  settings::LotTypeLists two = lists;
  two.types.resize(2);
  // Two types draw 3420 wide, more than twice the full grid's width.
  EXPECT_GT(settings::LayOutTypeThumbs(two, t, 0)[0].drawing.width, 2 * 1650);
}

// --- the structure --------------------------------------------------------------

class LotTypeStructure : public ::testing::Test {
 protected:
  // The global state and the hand-over are cleared before building, so no earlier test leaks in.
  // The tree holds CEM.1 and BLK.A, four lot types, three lots of F at 240 x 80, and lot 9 of S at
  // 360 x 40. Marking the table saved lets later IsTableChanged checks see only the test's own
  // writes.
  void SetUp() override {
    core::ResetAllState();
    settings::LotTypeHandOver().reset();
    b.emplace();
    S().Add("IDX", "1", S().map);
    cem = S().Add("CEM", "1", S().map);
    blk = S().Add("BLK", "A", cem);
    // Given the sizes noted here, the second number is the column count and the third the row
    // count.
    f = S().AddLotType("F", 2, 2, "/1/2/3/4/", 120, 40);  // 240 x 80
    d = S().AddLotType("D", 4, 1, "/1/2/3/4/", 60, 80);   // 240 x 80
    s3 = S().AddLotType("S", 3, 1, "/A/B/C/", 120, 40);   // 360 x 40
    a05 = S().AddLotType("A05", 1, 1, "/1/", 100, 100);
    lot7 = Lot("7", f);
    lot12 = Lot("12", f);
    lotA3 = Lot("A3", f);
    lotS = S().AddLot("9", blk, s3);
    sized(lotS, 360, 40);
    S().Build();
    core::MarkTableSaved(S().g);
  }
  void TearDown() override {
    graves.reset();
    b.reset();
    core::ResetAllState();
  }
  // Adds a lot under BLK.A and gives it 240 x 80, the outer size of both F and D.
  int32_t Lot(const char* id, int32_t type) {
    const int32_t r = S().AddLot(id, blk, type);
    sized(r, 240, 80);
    return r;
  }
  void sized(int32_t r, int w, int h) {
    S().Set(r, core::StructureModel().StrucCols.XSize, std::to_string(w));
    S().Set(r, core::StructureModel().StrucCols.YSize, std::to_string(h));
  }
  struc_test::StrucBuilder& S() { return *b; }
  // Runs the check with no reminder pending, so valid fields are accepted at once.
  settings::LotTypeCheck Checked(settings::LotTypeFields fields) {
    bool unconfirmed = false;
    return settings::CheckLotTypeFields(fields, unconfirmed);
  }
  std::optional<struc_test::StrucBuilder> b;
  std::optional<struc_test::GraveTableBuilder> graves;
  // Each expected message is queued with its scripted answers. AllAnswered and Transcript show
  // what was actually asked.
  platform::ScriptedPromptsScope prompts;
  int32_t cem = 0, blk = 0, f = 0, d = 0, s3 = 0, a05 = 0, lot7 = 0, lot12 = 0, lotA3 = 0, lotS = 0;
};

TEST_F(LotTypeStructure, ListsSortTypesAndPadTheLotsOfTheTypeAsked) {
  // The asked id is trimmed and upper-cased. Types sort by id as A05, D, F, S, so F is index 2.
  // The widest size comes from S (360) and the tallest from A05 (100).
  const settings::LotTypeLists l = settings::ListLotTypes(" f ");
  ASSERT_EQ(l.types.size(), 4u);
  EXPECT_EQ(l.types[0].id, "A05");
  EXPECT_EQ(l.types[1].id, "D");
  EXPECT_EQ(l.types[2].id, "F");
  EXPECT_EQ(l.selected, 2);
  EXPECT_EQ(l.lots, (std::vector<std::string>{"....7", "...12", "...A3"}));
  EXPECT_EQ(l.MaxTypeWidth, 360);
  EXPECT_EQ(l.MaxTypeHeight, 100);
  EXPECT_EQ(l.frameCaption, "Lot types:  4");
  EXPECT_EQ(l.usedOnCaption, "Lots that use type F:  3");
  // The lot count is also handed over for a later modify, and asking for no type resets it to 0.
  EXPECT_EQ(settings::LotTypeHandOver().LtypeLotCount, 3);
  EXPECT_EQ(settings::ListLotTypes("").selected, -1);
  EXPECT_EQ(settings::LotTypeHandOver().LtypeLotCount, 0);
}

TEST_F(LotTypeStructure, TheCurrentLotTakesOnlyATypeOfItsSize) {
  auto& s = core::StructureModel();
  const int32_t firstMbrCol = s.StrucCols.FirstMbr;
  // No current lot: refused.
  prompts->ExpectMessage("NO CURRENT LOT", MsgResult::OK);
  EXPECT_FALSE(settings::ChangeCurrentLotType("D"));
  core::SetCurrentRcd(lot12);
  prompts->ExpectMessage("Can not find Lot type Q (SelLtype) - contact technical support", MsgResult::OK);
  EXPECT_FALSE(settings::ChangeCurrentLotType("q"));
  prompts->ExpectMessage("Can not find Lot type  (SelLtype)", MsgResult::OK);
  // An empty selection is looked up as such and refused, not taken as the first type.
  EXPECT_FALSE(settings::ChangeCurrentLotType(""));  // nothing selected: not the first type
  // S is 360 x 40 against the lot's 240 x 80, so the lot keeps type F and the table stays
  // unchanged.
  prompts->ExpectMessage("SORRY!!! LOT SIZE IS DIFFERENT ----\r\nOld width/height: 240/80\r\nNew width/height: 360/40",
                         MsgResult::OK);
  EXPECT_FALSE(settings::ChangeCurrentLotType("S"));
  EXPECT_EQ(s.StrucRcds[lot12].FirstMbr, f);
  EXPECT_FALSE(core::IsTableChanged(S().g));
  ASSERT_TRUE(prompts->AllAnswered());
  // Entry 3 is the fourth prompt, the size refusal, whose detail carries its help id.
  EXPECT_NE(prompts->Transcript()[3].detail.find("help=" + std::to_string(settings::kLotSizeDifferentHelp)), std::string::npos);
  // D has the same 240 x 80, so the change is made. The record, its grid cell and the changed flag
  // are all updated.
  prompts->ExpectMessage("BLK.A in the map editor as:\r\nLOT.12/D", MsgResult::OK);
  EXPECT_TRUE(settings::ChangeCurrentLotType("D"));
  EXPECT_EQ(s.StrucRcds[lot12].FirstMbr, d);
  EXPECT_EQ(S().Cell(lot12, firstMbrCol), std::to_string(d));
  EXPECT_TRUE(core::IsTableChanged(S().g));
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(LotTypeStructure, AddingATypePutsItUnderMap1WithItsGraves) {
  auto& hand = settings::LotTypeHandOver();
  prompts->ExpectMessage("------------- NEW LOT TYPE -----------\r\nLot type: B2 added", MsgResult::OK);
  ASSERT_TRUE(settings::StoreLotType("add", Checked(B2())));
  EXPECT_EQ(hand.LtypeResult, "OK");
  const int32_t t = core::FindStrucRcd("B2", "LTY");
  ASSERT_GT(t, 0);
  const auto& s = core::StructureModel();
  // The new type becomes the first member of the map. Its own first member is a GRV record holding
  // the grave size, 40 x 100.
  EXPECT_EQ(s.StrucRcds[S().map].FirstMbr, t);
  const int32_t g = s.StrucRcds[t].FirstMbr;
  EXPECT_EQ(s.StrucTypes[g], "GRV");
  EXPECT_EQ(s.StrucRcds[g].XSize, 40);
  EXPECT_EQ(s.StrucRcds[g].YSize, 100);
  // 3 rows of 100 make the type 300 high.
  EXPECT_EQ(settings::LotTypeSize(t).height, 300);
  EXPECT_NE(prompts->Transcript()[0].text.find("LTY.B2;GC=2;GR=3;GW=40;GH=100;A=/1/2/3/4/5/6/"), std::string::npos);
  EXPECT_TRUE(core::IsTableChanged(S().g));
  // B2 again, and A5 beside A05: both already there.
  settings::LotTypeFields a5 = B2();
  a5.name = "a5";
  // "A5" is refused while only "A05" is stored, as is a second B2.
  for (const settings::LotTypeFields& again : {B2(), a5}) {
    prompts->ExpectMessage("   -----SORRY!!! LOT TYPE ALREADY CONFIGURED -----", MsgResult::OK);
    EXPECT_FALSE(settings::StoreLotType("Add", Checked(again)));
  }
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_NE(prompts->Transcript()[1].detail.find("help=" + std::to_string(settings::kTypeConfiguredHelp)), std::string::npos);
}

TEST_F(LotTypeStructure, WithoutMap1NothingIsWritten) {
  // Giving the map record member id 2 leaves no MAP.1, so the store writes no row and reports
  // Cancel.
  S().Set(S().map, core::StructureModel().StrucCols.mbrid, "2");
  S().Build();
  const int32_t rows = S().g.Rows();
  prompts->ExpectMessage("!!! NO MAP.1 RECORD - COMPILE THE MAP !!!", MsgResult::OK);
  EXPECT_FALSE(settings::StoreLotType("Add", Checked(B2())));
  EXPECT_EQ(S().g.Rows(), rows);
  EXPECT_EQ(settings::LotTypeHandOver().LtypeResult, "Cancel");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(LotTypeStructure, ModifyComparesTheTypesOwnSizeWhateverLotIsCurrent) {
  auto& hand = settings::LotTypeHandOver();
  // The current lot is of type S, and its size must not be what D's new size is checked against.
  core::SetCurrentRcd(lotS);  // a lot of another type and size
  hand.LtypeLotCount = 1;
  settings::LotTypeFields fields = B2();
  fields.name = "D";
  fields.rows = "1";
  fields.cols = "4";
  fields.gridRows = 1;
  fields.gridCols = 4;
  fields.ids = {"1", "2", "3", "4"};
  fields.graveWidth = "60";
  // 4 columns of 60 by 1 row of 80 keep D's 240 x 80, so the change is accepted.
  fields.graveHeight = "80";  // D's own 240 x 80
  prompts->ExpectMessage("--- LOT TYPE CHANGED ---", MsgResult::OK);
  EXPECT_TRUE(settings::StoreLotType("Modify", Checked(fields)));
  // At 240 x 90 the lots of D would no longer fit, so the change is refused and D's grave keeps
  // height 80.
  fields.graveHeight = "90";
  prompts->ExpectMessage("SORRY!!! UPDATED LOT SIZE IS DIFFERENT", MsgResult::OK);
  EXPECT_FALSE(settings::StoreLotType("Modify", Checked(fields)));
  EXPECT_EQ(core::StructureModel().StrucRcds[core::StructureModel().StrucRcds[d].FirstMbr].YSize, 80);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_NE(prompts->Transcript()[1].detail.find("help=" + std::to_string(settings::kUpdatedSizeHelp)), std::string::npos);
}

TEST_F(LotTypeStructure, IdsChangedUnderBurialsAskNamingTheRowsLeftOutEvenForOneLot) {
  graves.emplace();
  graves->Add("7", "1");
  graves->Add("7", "3-4");
  graves->Add("7", "4");
  graves->Add("7", "ALL");
  graves->Add("12", "4");  // lot 12 is of type F too
  // The burial rows cover lots 7 and 12 of type F, plus lot 9 of type S, which the count must
  // ignore.
  graves->Add("9", "A");   // another type
  core::BuildBurialLists(graves->g);
  auto& hand = settings::LotTypeHandOver();
  settings::LotTypeFields fields = B2();
  fields.name = "F";
  fields.rows = "2";
  fields.gridRows = 2;
  fields.ids = {"1", "2", "3", "5"};  // grave 4 goes
  fields.graveWidth = "120";
  fields.graveHeight = "40";
  const settings::LotTypeCheck c = Checked(fields);
  // Only rows naming the dropped grave 4 count. "1" and "ALL" stay, "3-4" keeps grave 3, and lot 9
  // belongs to S.
  EXPECT_EQ(settings::CountRowsLeftOut(f, c.ids), 2);  // "4" of lots 7 and 12; "3-4" keeps 3
  hand.LtypeLotCount = 1;
  // Enter (the default) keeps every lot as it is.
  prompts->ExpectMessage("Lot type F used on 1 lot types\r\n2 grave records would stand in no grave",
                         MsgResult::Cancel, MsgResult::Cancel);
  EXPECT_FALSE(settings::StoreLotType("Modify", c));
  EXPECT_EQ(core::StructureModel().StrucAttrs[f], "/1--/2--/3--/4--/");
  EXPECT_EQ(hand.LtypeResult, "Cancel");
  // Answering OK goes on to the change, and grave 5 replaces grave 4.
  prompts->ExpectMessage("2 grave records would stand in no grave", MsgResult::OK);
  prompts->ExpectMessage("--- LOT TYPE CHANGED ---", MsgResult::OK);
  EXPECT_TRUE(settings::StoreLotType("Modify", c));
  EXPECT_EQ(core::StructureModel().StrucAttrs[f], "/1--/2--/3--/5--/");
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_NE(prompts->Transcript()[0].detail.find("help=" + std::to_string(settings::kTypesModifiedHelp)), std::string::npos);
  // Ids kept: one lot is not asked, three are.
  fields.ids = {"1", "2", "3", "5"};
  prompts->ExpectMessage("--- LOT TYPE CHANGED ---", MsgResult::OK);
  EXPECT_TRUE(settings::StoreLotType("Modify", Checked(fields)));
  // With three lots using the type, the question comes even though no grave is left out, and
  // Cancel refuses the change.
  hand.LtypeLotCount = 3;
  prompts->ExpectMessage("Lot type F used on 3 lot types\r\nIf you answer OK", MsgResult::Cancel, MsgResult::Cancel);
  EXPECT_FALSE(settings::StoreLotType("Modify", Checked(fields)));
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
