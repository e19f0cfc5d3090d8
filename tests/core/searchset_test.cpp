// The search set and the lot layout, on a two-cemetery structure made in code.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/burials.h"
#include "core/corewindows.h"
#include "core/options_state.h"
#include "core/searchset.h"
#include "core/selecttable.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "support/struc_fixture.h"

namespace {

using core::Options;
using core::StructureModel;

// Keeps the caption BuildSearchSet shows on the main window's line count label.
struct CaptionUi : core::CoreWindows {
  explicit CaptionUi(std::string* shown) : shown(shown) {}
  void ShowReportLines(const std::string& caption) override { *shown = caption; }
  std::string* shown;
};

class SearchSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    s.emplace();
    auto& b = *s;
    lty = b.AddLotType("T8", 4, 2, "/1/2/3/4/5/6/7/8/", 40, 40);
    std::string ids32;
    for (int i = 1; i <= 32; ++i) ids32 += "/" + std::to_string(i);
    lty32 = b.AddLotType("T32", 8, 4, ids32 + "/");
    cem = b.Add("CEM", "1", b.map);
    sec = b.Add("SEC", "1", cem);
    blk = b.Add("BLK", "1", sec);
    lot = b.AddLot("1", blk, lty);
    lotBig = b.AddLot("3", blk, lty32);
    cem2 = b.Add("CEM", "2", b.map);
    sec2 = b.Add("SEC", "2", cem2);
    blk2 = b.Add("BLK", "2", sec2);
    lot2 = b.AddLot("2", blk2, lty);
    b.Build();
    core::SetCurrentRcd(lot);
    grv.emplace();
    core::SetWindows(std::make_unique<CaptionUi>(&shown));
  }
  void TearDown() override {
    core::SetWindows(nullptr);
    grv.reset();
    s.reset();
    core::ResetAllState();
  }
  // Shows only the given grave-table rows in the select table (here the
  // grave table grid itself, which is what a copy of it looks like).
  void ShowOnly(std::initializer_list<int32_t> rows) {
    core::TableGrid& g = grv->g;
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r) g.RowHeight(r) = 0;
    for (int32_t r : rows) g.RowHeight(r) = 240;
  }
  int32_t Bits(int32_t row) const { return StructureModel().StrucRcds[row].SearchBits; }

  std::optional<struc_test::StrucBuilder> s;
  std::optional<struc_test::GraveTableBuilder> grv;
  int32_t lty = 0, lty32 = 0, cem = 0, sec = 0, blk = 0, lot = 0, lotBig = 0, cem2 = 0, sec2 = 0,
          blk2 = 0, lot2 = 0;
  std::string shown;
};

TEST_F(SearchSetTest, ARangeMarksTheLotAndItsOwnersBelowTheCemetery) {
  const int32_t r = grv->Add("1", "1-3");
  grv->Add("1", "4");  // hidden: neither counted nor marked
  ShowOnly({r});
  core::BuildSearchSet(grv->g);
  for (int32_t row : {lot, blk, sec}) EXPECT_EQ(Bits(row), 0b1110) << row;
  EXPECT_EQ(Bits(cem), 0);
  EXPECT_EQ(Bits(s->map), 0);
  EXPECT_EQ(StructureModel().ReportLinesCaption, "SELECT REPORT       LINES= 1");
  EXPECT_EQ(shown, StructureModel().ReportLinesCaption);
}

TEST_F(SearchSetTest, GravesOffTheLayoutSetBitZeroAndAnEmptyGraveNothing) {
  struct Case {
    const char* grave;
    int32_t lotBits;
  } cases[] = {
      {"*", 1},         // a grave id starting with "*"
      {"9", 1},         // an id the layout lacks
      {"1-A", 1},       // a range that does not expand
      {"", 0},          // no grave: nothing
      {"all", 0x1FE},   // the whole lot: graves 1 to 8
      {"2.8", 0x104},
  };
  for (const Case& c : cases) {
    const int32_t r = grv->Add("1", c.grave);
    ShowOnly({r});
    core::BuildSearchSet(grv->g);
    EXPECT_EQ(Bits(lot), c.lotBits) << c.grave;
    EXPECT_EQ(Bits(blk), c.lotBits) << c.grave;
    EXPECT_EQ(Bits(cem), 0) << c.grave;
  }
}

TEST_F(SearchSetTest, GravePositionsAbove30SetNoBit) {
  const int32_t r = grv->Add("3", "29-32");
  ShowOnly({r});
  core::BuildSearchSet(grv->g);
  EXPECT_EQ(Bits(lotBig), (1 << 29) | (1 << 30));
}

TEST_F(SearchSetTest, ALotOfAnotherCemeteryStopsBelowItsOwnCemetery) {
  const int32_t r1 = grv->Add("2", "2");
  const int32_t r2 = grv->Add("1", "1");
  ShowOnly({r1, r2});
  core::BuildSearchSet(grv->g);
  for (int32_t row : {lot2, blk2, sec2}) EXPECT_EQ(Bits(row), 0b100) << row;
  EXPECT_EQ(Bits(cem2), 0);
  EXPECT_EQ(Bits(s->map), 0);
  EXPECT_EQ(Bits(lot), 0b10);
  EXPECT_EQ(StructureModel().ReportLinesCaption, "SELECT REPORT       LINES= 2");
}

// The set is built from each range once per lot type pair; it must mark
// what marking every shown row on its own marks, also where the select
// table's copy names another lot than the grave table's row (a copy made
// before the row was moved).
TEST_F(SearchSetTest, TheWholeSetMarksWhatEachRowMarksOnItsOwn) {
  const char* const lots[] = {"1", "3", "2", "1", "3"};
  const char* const ranges[] = {"all", "1-3", "2.8", "29-32", "*", "9", "", " ALL ", "A-C", "1-3"};
  for (int i = 0; i < 60; ++i) grv->Add(lots[i % 5], ranges[i % 10]);
  // Many distinct short ranges: the set's memo of them must grow.
  for (int i = 1; i <= 80; ++i) grv->Add(lots[i % 5], std::to_string(i % 33) + "-" + std::to_string(i % 9 + 1));
  core::TableGrid report = grv->g;
  report.SetText(core::kFirstRecordRow, 2, "3");      // "all" of a T8 lot placed in the T32 layout
  report.SetText(core::kFirstRecordRow + 1, 2, "2");  // "1-3" marked in the other cemetery
  report.RowHeight(core::kFirstRecordRow + 5) = 0;        // hidden

  const size_t n = StructureModel().StrucRcds.size();
  std::vector<int32_t> expected(n);
  core::ClearSearchBits();
  for (int32_t r = core::kFirstRecordRow; r < report.Rows(); ++r)
    if (report.RowHeight(r) > 0) core::MarkGraveRange(r, core::BurialLot(report, r));
  for (size_t r = 0; r < n; ++r) expected[r] = Bits(int32_t(r));
  ASSERT_NE(expected[size_t(lotBig)], 0);
  ASSERT_NE(expected[size_t(lot2)], 0);

  core::ClearSearchBits();
  core::BuildSearchSet(report);
  for (size_t r = 0; r < n; ++r) EXPECT_EQ(Bits(int32_t(r)), expected[r]) << r;
  EXPECT_EQ(StructureModel().ReportLinesCaption, "SELECT REPORT       LINES= 139");
}

// Select All's whole copy of the grave table gets the set of the copy,
// read from the grave table's rows: rows the grave table hides, graves off
// the layout, lots of the other cemetery and blank ranges among them. A
// select table that is no such copy gets the set of its own rows.
TEST_F(SearchSetTest, AWholeCopyOfTheGraveTableGetsTheSetOfTheCopy) {
  const char* const lots[] = {"1", "3", "2", "1", "3", "", "9"};
  const char* const ranges[] = {"all", "1-3", "2.8", "29-32", "*", "9", "", " ALL ", "A-C", "1-3", "4"};
  for (int i = 0; i < 77; ++i) grv->Add(lots[i % 7], ranges[i % 11]);
  grv->g.RowHeight(core::kFirstRecordRow + 5) = 0;
  grv->g.RowHeight(core::kFirstRecordRow + 40) = 0;
  const size_t n = StructureModel().StrucRcds.size();
  const auto set = [&](void (*build)(const core::TableGrid&), const core::TableGrid& report) {
    core::ClearSearchBits();
    shown.clear();
    build(report);
    std::vector<int32_t> bits(n);
    for (size_t r = 0; r < n; ++r) bits[r] = Bits(int32_t(r));
    return std::make_pair(bits, shown);
  };

  core::TableGrid report;
  core::CopyGridTable(grv->g, report, "ALL", 0);
  const auto expected = set(core::BuildSearchSet, report);
  ASSERT_NE(expected.first[size_t(lotBig)], 0);
  ASSERT_NE(expected.first[size_t(lot2)], 0);
  EXPECT_EQ(expected.second, "SELECT REPORT       LINES= 75");
  EXPECT_EQ(set(core::BuildSearchSetOfWholeCopy, report), expected);

  report.SetRows(report.Rows() - 1);
  report.RowHeight(core::kFirstRecordRow + 6) = 0;
  const auto own = set(core::BuildSearchSet, report);
  EXPECT_EQ(own.second, "SELECT REPORT       LINES= 73");
  EXPECT_EQ(set(core::BuildSearchSetOfWholeCopy, report), own);
}

// After an import the burial lists hand the lots they looked up to the set
// of the whole copy: the same set as looking them up again, for live rows,
// freed rows whose lot cell still names a lot, blank and unknown lots, and
// record numbers that name another row.
TEST_F(SearchSetTest, TheBurialListsLotsGiveTheSetOfLookingThemUp) {
  const char* const lots[] = {"1", "3", "2", "1", " 3 ", "", "9", "1"};
  const char* const ranges[] = {"1-3", "2.8", "29-32", "*", "9", "", "4", "A-C", "7"};
  for (int i = 0; i < 72; ++i) grv->Add(lots[i % 8], ranges[i % 9]);
  // The only grave 5 of lot 2 is on a freed row: the set has it only when
  // that row's lot is looked up.
  const int32_t freed = grv->Add("2", "5");
  core::TableGrid& g = grv->g;
  g.SetText(freed, 0, "xxxxxx");
  const int32_t first = core::kFirstRecordRow;  // the first row added takes the free row a new table has
  g.SetText(first + 3, 0, "xxxxxx");                 // freed, its lot cell left
  g.SetText(first + 12, 0, "xxxxxx");
  g.SetText(first + 20, 1, std::to_string(first + 1));  // its record number names another row
  g.RowHeight(first + 30) = 0;

  std::vector<int32_t> rowLots;
  core::BuildBurialLists(g, rowLots);
  ASSERT_EQ(rowLots.size(), size_t(g.Rows()));
  EXPECT_EQ(rowLots[size_t(first)], lot);
  EXPECT_EQ(rowLots[size_t(first + 1)], lotBig);
  EXPECT_EQ(rowLots[size_t(first + 4)], lotBig);  // " 3 "
  EXPECT_EQ(rowLots[size_t(first + 5)], 0);       // blank
  EXPECT_EQ(rowLots[size_t(first + 6)], 0);       // no such lot
  EXPECT_EQ(rowLots[size_t(first + 3)], -1);      // not live: not looked up
  EXPECT_EQ(rowLots[size_t(first + 12)], -1);
  EXPECT_EQ(rowLots[0], -1);                      // a header row

  core::TableGrid report;
  core::CopyGridTable(g, report, "ALL", 0);
  const size_t n = StructureModel().StrucRcds.size();
  const auto bits = [&] {
    std::vector<int32_t> b(n);
    for (size_t r = 0; r < n; ++r) b[r] = Bits(int32_t(r));
    return std::make_pair(b, shown);
  };
  core::ClearSearchBits();
  core::BuildSearchSetOfWholeCopy(report);
  const auto looked = bits();
  ASSERT_NE(looked.first[size_t(lotBig)], 0);
  ASSERT_NE(looked.first[size_t(lot2)] & (1 << 5), 0);
  core::ClearSearchBits();
  shown.clear();
  core::BuildSearchSetOfWholeCopy(report, rowLots);
  EXPECT_EQ(bits(), looked);
}

TEST_F(SearchSetTest, AnOwnerCycleEnds) {
  // The block's owner is its own lot: lot -> block -> lot -> ...
  s->Set(blk, StructureModel().StrucCols.OwnNo, std::to_string(lot));
  s->Build();
  StructureModel().CurCem = cem;
  core::SetSearchBit(2, lot);
  EXPECT_EQ(Bits(lot), 0b100);
  EXPECT_EQ(Bits(blk), 0b100);
}

TEST_F(SearchSetTest, ASelectTableOfAnotherTableChangesNothing) {
  const int32_t r = grv->Add("1", "1");
  ShowOnly({r});
  core::BuildSearchSet(grv->g);
  core::TableGrid& owners = core::NewTableGrid("owners");
  core::BuildSearchSet(owners);
  EXPECT_EQ(Bits(lot), 0b10);
  EXPECT_EQ(StructureModel().ReportLinesCaption, "SELECT REPORT       LINES= 1");
  core::ClearSearchBits();
  EXPECT_EQ(Bits(lot), 0);
}

TEST_F(SearchSetTest, LoadLotGravesRunsUpEachColumnAndClampsToTheSlots) {
  Options().MaxNameHeight = 12;
  core::LoadLotGraves(lot);
  const auto& L = StructureModel().LotGraveGrid;
  EXPECT_EQ((std::array<int32_t, 4>{L.Cols, L.Rows, L.CellWidth, L.CellHeight}),
            (std::array<int32_t, 4>{4, 2, 40, 40}));
  EXPECT_EQ(StructureModel().GraveNameLineHeight, 10);
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(StructureModel().LotGraves[k], std::to_string(k));
  EXPECT_EQ(StructureModel().LotGraves[9], "");

  // A lot type of 10 x 10 cells keeps its 10 rows and the 3 columns that fit.
  std::string ids;
  for (int i = 1; i <= 100; ++i) ids += "/" + std::to_string(i % 100);
  const int32_t big = s->AddLotType("T100", 10, 10, ids + "/", 20, 20);
  const int32_t lotHuge = s->AddLot("H", blk, big);
  s->Build();
  core::LoadLotGraves(lotHuge);
  EXPECT_EQ(L.Rows, 10);
  EXPECT_EQ(L.Cols, 3);
  EXPECT_EQ(StructureModel().GraveNameLineHeight, 5);
  EXPECT_EQ(StructureModel().LotGraves[30], "30");
  EXPECT_EQ(StructureModel().LotGraves[31], "");

  core::LoadLotGraves(0);  // keeps the last layout
  EXPECT_EQ(L.Cols, 3);
}

TEST_F(SearchSetTest, LoadingATypeAgainFollowsEveryChangeSinceTheLastLoad) {
  Options().MaxNameHeight = 12;
  auto& m = StructureModel();
  const auto& L = m.LotGraveGrid;
  core::LoadLotGraves(lot);
  // What the last load left, written over by other code: loaded anew.
  m.LotGraves[3] = "X";
  m.LotGraveGrid.Cols = 1;
  m.GraveNameLineHeight = 99;
  core::LoadLotGraves(lot);
  EXPECT_EQ(m.LotGraves[3], "3");
  EXPECT_EQ(L.Cols, 4);
  EXPECT_EQ(m.GraveNameLineHeight, 10);
  // What the layout is made from, changed in place: the type's ids, its
  // size, its cell's size and the name height.
  std::string& ids = m.StrucAttrs[size_t(lty)];
  ASSERT_EQ(ids.find('1'), 1u);
  ids[1] = 'a';
  core::LoadLotGraves(lot);
  EXPECT_EQ(m.LotGraves[1], "A");
  m.StrucRcds[size_t(lty)].XSize = 2;
  core::LoadLotGraves(lot);
  EXPECT_EQ(L.Cols, 2);
  m.StrucRcds[size_t(m.StrucRcds[size_t(lty)].FirstMbr)].XSize = 30;
  core::LoadLotGraves(lot);
  EXPECT_EQ(L.CellWidth, 30);
  Options().MaxNameHeight = 4;
  core::LoadLotGraves(lot);
  EXPECT_EQ(m.GraveNameLineHeight, 4);
  // Another type between two loads of the same one.
  core::LoadLotGraves(lotBig);
  EXPECT_EQ(L.Cols * L.Rows, 32);
  core::LoadLotGraves(lot);
  EXPECT_EQ((std::array<int32_t, 2>{L.Cols, L.Rows}), (std::array<int32_t, 2>{2, 2}));
  EXPECT_EQ(m.LotGraves[5], "");
}

}  // namespace
