// Burial lists over a small structure and grave table made in code.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "core/burials.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "support/struc_fixture.h"

namespace {

using core::StructureModel;
using core::Tables;
using struc_test::BurialRows;
using Rows = std::vector<int32_t>;

class BurialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    s.emplace();
    blk = s->Add("BLK", "1", s->map);
    lotA = s->AddLot("A01", blk, 0);
    lotB = s->AddLot("B1", blk, 0);
    s->Build();
    grv.emplace();
  }
  void TearDown() override {
    grv.reset();
    s.reset();
    core::ResetAllState();
  }
  core::TableGrid& Grv() { return grv->g; }
  std::optional<struc_test::StrucBuilder> s;
  std::optional<struc_test::GraveTableBuilder> grv;
  int32_t blk = 0, lotA = 0, lotB = 0;
};

TEST_F(BurialsTest, AnEmptyGraveTableGivesEmptyLists) {
  core::BuildBurialLists(Grv());
  EXPECT_EQ(StructureModel().NodesUsed, 0);
  EXPECT_EQ(StructureModel().StrucRcds[lotA].FirstBurial, 0);
}

TEST_F(BurialsTest, BuildListsLiveRowsInRowOrderByTheShortIdRule) {
  const int32_t r1 = grv->Add("a1", "1");   // finds A01
  const int32_t r2 = grv->Add("B1", "1");
  const int32_t r3 = grv->Add("A01", "2");
  const int32_t r4 = grv->Add("Z9", "1");   // no such lot
  const int32_t r5 = grv->Add("", "1");     // no lot at all
  const int32_t r6 = grv->Add("A01", "3");
  core::DeleteRow(Grv(), r3);               // freed rows are in no list
  StructureModel().StrucRcds[lotB].FirstBurial = 99;  // stale heads are cleared
  core::BuildBurialLists(Grv());
  EXPECT_EQ(BurialRows(lotA), (Rows{r1, r6}));
  EXPECT_EQ(BurialRows(lotB), (Rows{r2}));
  EXPECT_EQ(StructureModel().NodesUsed, 3);
  EXPECT_EQ(StructureModel().FreeHead, 0);
  EXPECT_EQ(core::LinkBurial(Grv(), r4), 0);
  // A row without a lot id does not land in the first lot of the map.
  EXPECT_EQ(core::LinkBurial(Grv(), r5), 0);
  EXPECT_EQ(BurialRows(lotA), (Rows{r1, r6}));
}

TEST_F(BurialsTest, LinkKeepsRowOrderAndUnlinkFreesTheNodeForReuse) {
  for (int i = 0; i < 30; ++i) grv->Add("B1", "1");  // rows 7 to 36
  core::BuildBurialLists(Grv());
  for (int32_t r : {12, 9, 30}) {
    core::UnlinkBurial(Grv(), r);
    Grv().SetText(r, Tables().GrvCols.Lot, "A01");
  }
  for (int32_t r : {12, 9, 30}) EXPECT_EQ(core::LinkBurial(Grv(), r), lotA);
  EXPECT_EQ(BurialRows(lotA), (Rows{9, 12, 30}));
  EXPECT_EQ(BurialRows(lotB).size(), 27u);
  const int32_t used = StructureModel().NodesUsed;  // the three freed nodes were taken again
  EXPECT_EQ(used, 30);
  EXPECT_EQ(StructureModel().FreeHead, 0);

  // Linking a row that is in the list already keeps it there once.
  EXPECT_EQ(core::LinkBurial(Grv(), 12), lotA);
  EXPECT_EQ(BurialRows(lotA), (Rows{9, 12, 30}));

  // Delete the head and add a record: the deleted record's node comes back.
  const int32_t headNode = StructureModel().StrucRcds[lotA].FirstBurial;
  core::UnlinkBurial(Grv(), 9);
  EXPECT_EQ(StructureModel().FreeHead, headNode);
  EXPECT_EQ(BurialRows(lotA), (Rows{12, 30}));
  const int32_t added = grv->Add("A01", "4");
  core::LinkBurial(Grv(), added);
  EXPECT_EQ(StructureModel().NodesUsed, used);
  EXPECT_EQ(StructureModel().FreeHead, 0);
  EXPECT_EQ(BurialRows(lotA), (Rows{12, 30, added}));

  // An unlink finds the list through the row's lot cell; a second unlink of
  // the same row finds nothing to take out.
  core::UnlinkBurial(Grv(), 30);
  core::UnlinkBurial(Grv(), 30);
  core::UnlinkBurial(Grv(), 8);  // in B1's list
  EXPECT_EQ(BurialRows(lotA), (Rows{12, added}));
  EXPECT_EQ(BurialRows(lotB).size(), 26u);
}

// A list damaged into a loop, or a link past the nodes, ends a walk: the
// unlink of a row it does not hold and the link of a new row return.
TEST_F(BurialsTest, WalksOverADamagedListEnd) {
  const int32_t a = grv->Add("A01", "1"), b = grv->Add("A01", "2");
  core::BuildBurialLists(Grv());
  const int32_t head = StructureModel().StrucRcds[lotA].FirstBurial;
  StructureModel().BurialNodes[size_t(StructureModel().BurialNodes[size_t(head)].NextNode)].NextNode = head;  // b leads back to a
  const int32_t late = grv->Add("A01", "3"), stray = grv->Add("B1", "1");
  Grv().SetText(stray, Tables().GrvCols.Lot, "A01");
  core::UnlinkBurial(Grv(), stray);
  EXPECT_EQ(core::LinkBurial(Grv(), late), lotA);
  EXPECT_EQ(BurialRows(lotA), (Rows{a, b, late}));  // the loop is cut where the new row goes

  StructureModel().StrucRcds[lotB].FirstBurial = 1000;  // past the nodes
  Grv().SetText(stray, Tables().GrvCols.Lot, "B1");
  core::UnlinkBurial(Grv(), stray);
  EXPECT_EQ(core::LinkBurial(Grv(), stray), lotB);
  EXPECT_EQ(BurialRows(lotB), (Rows{stray}));
}

TEST_F(BurialsTest, FindBurialIdIsExact) {
  grv->Add("A01", "1", "b-100");
  const int32_t r = grv->Add("A01", "2", "B-100");
  grv->Add("A01", "3", "B-100");
  EXPECT_EQ(core::FindBurialId(Grv(), "B-100"), r);
  EXPECT_EQ(core::FindBurialId(Grv(), "B-100 "), 0);
  EXPECT_EQ(core::FindBurialId(Grv(), "b-1000"), 0);
}

// Lookups between record edits: whatever the edit (an earlier row taking
// the id, the found row losing it, a row added or deleted), the answer is
// the scan's first match.
TEST_F(BurialsTest, FindBurialIdIsTheScansFirstMatchThroughEdits) {
  const char* ids[] = {"1-1", "1-2", "2-1", "", "3-3"};
  for (int i = 0; i < 40; ++i) grv->Add("A01", "1", ids[i % 5]);
  core::BuildBurialLists(Grv());
  auto scan = [&](const std::string& id) {
    for (int32_t r = core::kFirstRecordRow; r < Grv().Rows(); ++r)
      if (Grv().Text(r, Tables().GrvCols.BurialId) == id) return r;
    return 0;
  };
  std::mt19937 rnd(7);
  const int32_t idCol = Tables().GrvCols.BurialId;
  for (int step = 0; step < 600; ++step) {
    const std::string id = ids[rnd() % 5];
    const int32_t row = core::kFirstRecordRow + int32_t(rnd() % uint32_t(Grv().Rows() - core::kFirstRecordRow));
    switch (rnd() % 6) {
      case 0: Grv().SetText(row, idCol, id); break;
      case 1: grv->Add("B1", "2", id); break;
      case 2: core::DeleteRow(Grv(), row); break;
      default:
        // Two lookups in a row: the second one comes from the index.
        ASSERT_EQ(core::FindBurialId(Grv(), id), scan(id)) << "step " << step;
        ASSERT_EQ(core::FindBurialId(Grv(), id), scan(id)) << "step " << step;
        ASSERT_EQ(core::FindBurialId(Grv(), "9-9"), 0);
    }
  }
  EXPECT_TRUE(StructureModel().BurialIds.built);
}

}  // namespace
