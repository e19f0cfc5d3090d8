// SetStrucRcd: records written into struc and the structure arrays at once,
// linked so that every member chain stays whole.
#include <gtest/gtest.h>

#include <optional>

#include "core/searchset.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "platform/scripted_prompts.h"
#include "support/struc_fixture.h"

namespace {

using core::StructureModel;
using struc_test::StrucBuilder;

class SetStrucRcdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    b.emplace();
    cem = S().Add("CEM", "1", S().map);
    idx = S().Add("IDX", "1", S().map);
    lty = S().AddLotType("F", 2, 2, "/1/2/3/4/");
    S().Build();
    core::MarkTableSaved(S().g);
  }
  void TearDown() override {
    b.reset();
    core::ResetAllState();
  }
  StrucBuilder& S() { return *b; }
  std::string Cell(int32_t row, int32_t col) { return S().g.Text(row, col); }
  const core::StrucColumns& C() { return StructureModel().StrucCols; }
  // The members of a record in chain order, at most 50.
  std::vector<int32_t> Members(int32_t owner) {
    std::vector<int32_t> out;
    for (int32_t m = StructureModel().StrucRcds[owner].FirstMbr; m > 0 && out.size() < 50;
         m = StructureModel().StrucRcds[m].NextSib)
      out.push_back(m);
    return out;
  }
  std::optional<StrucBuilder> b;
  platform::ScriptedPromptsScope prompts;  // no prompt expected: a damage message fails the test
  int32_t cem = 0, idx = 0, lty = 0;
};

TEST_F(SetStrucRcdTest, ANewLotTypeGoesFirstUnderTheMapAndReadsBackAsABuildReadsIt) {
  const int32_t rowsBefore = S().g.Rows();
  const int32_t t = core::SetStrucRcd(S().map, 0, "lty", "b2", "/1--/2--/3--/4--/5--/6--/", "", "", "2", "3");
  ASSERT_EQ(t, rowsBefore);
  const int32_t g = core::SetStrucRcd(t, 0, "GRV", "B2", "", "", "", "40", "100");
  ASSERT_EQ(g, rowsBefore + 1);
  auto& s = StructureModel();
  EXPECT_EQ(s.StrucRcds.size(), size_t(S().g.Rows()));
  EXPECT_EQ(s.StrucAttrs.size(), size_t(S().g.Rows()));
  // The cells a compile writes for a record.
  EXPECT_EQ(Cell(t, C().Rcdno), std::to_string(t));
  EXPECT_EQ(Cell(t, C().Membertype), "LTY");
  EXPECT_EQ(Cell(t, C().mbrid), "B2");
  EXPECT_EQ(Cell(t, C().OwnerTyp), "MAP");
  EXPECT_EQ(Cell(t, C().OwnId), "1");
  EXPECT_EQ(Cell(t, C().OwnNo), std::to_string(S().map));
  EXPECT_EQ(Cell(g, C().OwnerTyp), "LTY");
  EXPECT_EQ(Cell(g, C().OwnId), "B2");
  EXPECT_EQ(core::GetRowKind(S().g, t), "D");
  EXPECT_TRUE(core::IsTableChanged(S().g));
  // Linked first; the map's walk still reaches the IDX and the CEM after it.
  EXPECT_EQ(Members(S().map), (std::vector<int32_t>{t, cem, idx}));
  EXPECT_EQ(Members(t), (std::vector<int32_t>{g}));
  EXPECT_EQ(s.StrucRcds[t].XSize, 2);
  EXPECT_EQ(s.StrucRcds[t].YSize, 3);
  EXPECT_EQ(s.StrucRcds[t].Xcoord, 0);  // "" reads 0
  EXPECT_EQ(s.StrucRcds[g].YSize, 100);
  EXPECT_EQ(core::FindStrucRcd("B2", "LTY"), t);
  EXPECT_EQ(core::FindStrucRcd("b2", "GRV"), g);
  // The arrays equal what a build of the grid gives (the grid as saved and
  // opened again), and the build finds no damaged chain.
  const auto rcds = s.StrucRcds;
  const auto ids = s.StrucIds;
  const auto types = s.StrucTypes;
  const auto attrs = s.StrucAttrs;
  core::BuildStrucArrays();
  ASSERT_EQ(s.StrucRcds.size(), rcds.size());
  for (size_t r = core::kFirstRecordRow; r < rcds.size(); ++r) {
    EXPECT_EQ(s.StrucRcds[r].FirstMbr, rcds[r].FirstMbr) << r;
    EXPECT_EQ(s.StrucRcds[r].NextSib, rcds[r].NextSib) << r;
    EXPECT_EQ(s.StrucRcds[r].OwnNo, rcds[r].OwnNo) << r;
    EXPECT_EQ(s.StrucRcds[r].XSize, rcds[r].XSize) << r;
    EXPECT_EQ(s.StrucRcds[r].YSize, rcds[r].YSize) << r;
    EXPECT_EQ(s.StrucIds[r], ids[r]) << r;
    EXPECT_EQ(s.StrucTypes[r], types[r]) << r;
    EXPECT_EQ(s.StrucAttrs[r], attrs[r]) << r;
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(SetStrucRcdTest, AnUpdateInPlaceKeepsLinksTypeAndIdAndRewritesTheGraveList) {
  const auto before = StructureModel().StrucRcds[lty];
  ASSERT_EQ(core::SetStrucRcd(S().map, lty, "XXX", "NEW", "/a/b-/c/", "", "", "3", "1"), lty);
  const auto& s = StructureModel();
  EXPECT_EQ(s.StrucRcds[lty].FirstMbr, before.FirstMbr);
  EXPECT_EQ(s.StrucRcds[lty].NextSib, before.NextSib);
  EXPECT_EQ(s.StrucTypes[lty], "LTY");
  EXPECT_EQ(s.StrucIds[lty], "F");
  EXPECT_EQ(Cell(lty, C().attr), "/a/b-/c/");  // the cell as given
  EXPECT_EQ(s.StrucAttrs[lty], "/A--/B--/C--/");
  EXPECT_EQ(s.StrucRcds[lty].XSize, 3);
  const int32_t lot = S().AddLot("1", cem, lty);
  S().Build();
  core::LoadLotGraves(lot);
  EXPECT_EQ(s.LotGraveGrid.Cols, 3);
  EXPECT_EQ(s.LotGraves[3], "C");
}

TEST_F(SetStrucRcdTest, MarkersGoLastEvenBehindAChainDamagedIntoALoop) {
  const int32_t blk = S().Add("BLK", "A", cem);
  const int32_t l1 = S().AddLot("1", blk, lty);
  const int32_t l2 = S().AddLot("2", blk, lty);
  S().Build();
  const int32_t m = core::SetStrucRcd(blk, 0, "MRK", "1", "S", "10", "20", "", "");
  EXPECT_EQ(Members(blk), (std::vector<int32_t>{l1, l2, m}));
  EXPECT_EQ(StructureModel().StrucRcds[m].Ycoord, 20);
  // An MRK under an owner without members becomes its first.
  const int32_t sec = S().Add("SEC", "9", cem);
  S().Build();
  const int32_t m2 = core::SetStrucRcd(sec, 0, "MRK", "2", "", "", "", "", "");
  EXPECT_EQ(Members(sec), (std::vector<int32_t>{m2}));
  // l2 leads back to l1: the walk to the last member stops where it meets
  // a row again and appends there, making no new join.
  StructureModel().StrucRcds[l2].NextSib = l1;
  const int32_t m3 = core::SetStrucRcd(blk, 0, "MRK", "3", "", "", "", "", "");
  EXPECT_GT(m3, 0);
  EXPECT_EQ(StructureModel().StrucRcds[m3].NextSib, 0);
}

TEST_F(SetStrucRcdTest, RowsThatAreNoRecordsChangeNothing) {
  const int32_t rows = S().g.Rows();
  core::MarkTableSaved(S().g);
  EXPECT_EQ(core::SetStrucRcd(0, 0, "LTY", "X", "", "", "", "", ""), 0);
  EXPECT_EQ(core::SetStrucRcd(rows, 0, "LTY", "X", "", "", "", "", ""), 0);
  EXPECT_EQ(core::SetStrucRcd(S().map, rows + 3, "LTY", "X", "", "", "", "", ""), 0);
  EXPECT_EQ(core::SetStrucRcd(S().map, 3, "LTY", "X", "", "", "", "", ""), 0);  // a header row
  EXPECT_EQ(S().g.Rows(), rows);
  EXPECT_FALSE(core::IsTableChanged(S().g));
  EXPECT_EQ(core::FindStrucRcd("X", "LTY"), 0);
}

}  // namespace
