#include "render/hittest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/strucmodel.h"
#include "render/rotation.h"
#include "render/drawing_state.h"
#include "platform/scripted_prompts.h"
#include "support/damaged_struc_fixture.h"
#include "support/struc_fixture.h"
#include "core/strucmodel_state.h"
#include "core/state_reset.h"

using render::Drawing;

namespace {

class HitTest : public ::testing::Test {
 protected:
  ~HitTest() override {
    core::ResetAllState();
  }

  // A lot of the lot type at (x, y) in its owner, w by h map units.
  int32_t Lot(const std::string& id, int32_t owner, int32_t lotType, float x, float y, float w, float h) {
    const int32_t r = b.Add("LOT", id, owner, "", x, y, w, h);
    b.Set(r, core::StructureModel().StrucCols.FirstMbr, std::to_string(lotType));
    return r;
  }

  static bool Fresh() {
    core::ResetAllState();
    return true;
  }
  bool fresh_ = Fresh();  // before the builder makes its grid
  struc_test::StrucBuilder b;
  render::HitResult hit;  // what the tests found, kept as a window keeps it
};

// A lot of 2 columns and 4 rows of 20 by 20 cells, 40 by 80 units: the
// cell, quarter and name line of points inside, on the half-way lines and
// outside the lot.
TEST_F(HitTest, LocateGraveInLotTable) {
  const int32_t lty = b.AddLotType("Q", 2, 4, "/1/2/3/4/5/6/7/8/", 20, 20);
  const int32_t cem = b.Add("CEM", "1", b.map, "", 0, 0, 1000, 1000);
  const int32_t sec = b.Add("SEC", "A", cem);
  const int32_t blk = b.Add("BLK", "B", sec);
  const int32_t lot = Lot("1", blk, lty, 0, 0, 40, 80);
  b.Build();
  struct Case {
    float dx, dy;
    int row, col, grave, quadrant;
    const char *cellX, *cellY;
    int line;  // cells 20 high: name lines 5 high, 0 at the bottom
  };
  const Case cases[] = {
      {5, 75, 3, 0, 1, 3, "5", "15", 1},          // bottom left: grave 1
      {35, 5, 0, 1, 8, 2, "15", "5", 3},          // top right: the last grave
      {20, 40, 2, 1, 6, 1, "0", "0", 3},          // on both half-way lines: the upper left quarter
      {-5, 90, 3, 0, 1, 3, "-5", "30", 0},        // outside: the nearest cell
      {12.5f, 19.75f, 0, 0, 4, 1, "12.5", "19.75", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.dx << "," << c.dy << ")");
    render::LocateGraveInLot(lot, c.dx, c.dy, hit);
    EXPECT_EQ(hit.HitGraveRow, c.row);
    EXPECT_EQ(hit.HitGraveCol, c.col);
    EXPECT_EQ(hit.HitGrave, c.grave);
    EXPECT_EQ(hit.HitGraveId, std::to_string(c.grave));
    EXPECT_EQ(hit.HitQuadrant, c.quadrant);
    EXPECT_EQ(hit.HitCellX, c.cellX);
    EXPECT_EQ(hit.HitCellY, c.cellY);
    EXPECT_EQ(hit.HitGraveLine, c.line);
  }
  // Lot 0 resets the cell results and keeps the grave id and the name line.
  render::LocateGraveInLot(0, 35, 5, hit);
  EXPECT_EQ(hit.HitGrave, 1);
  EXPECT_EQ(hit.HitQuadrant, 1);
  EXPECT_EQ(hit.HitCellX, "0");
  EXPECT_EQ(hit.HitGraveId, "4");
  EXPECT_EQ(hit.HitGraveLine, 0);
}

TEST_F(HitTest, FindLotAtPointEdgeCases) {
  const int32_t lty = b.AddLotType("P", 2, 3, "/1/2/3/4/5/6/");  // 40 x 40 cells: 80 x 120 lots
  const int32_t one = b.AddLotType("S", 1, 1, "/1/");
  const int32_t cem = b.Add("CEM", "1", b.map, "", 0, 0, 9000, 9000);
  const int32_t secA = b.Add("SEC", "A", cem, "", 50, 60, 4000, 4000);
  const int32_t blk1 = b.Add("BLK", "B1", secA, "", 100, 200, 400, 400);
  // The right one of two lots that share an edge comes first in the table.
  const int32_t right = Lot("R", blk1, one, 40, 0, 40, 40);
  const int32_t left = Lot("L", blk1, one, 0, 0, 40, 40);
  const int32_t blk2 = b.Add("BLK", "B2", secA, "", 1000, 200, 400, 400);
  const int32_t only = Lot("O", blk2, lty, 10, 10, 80, 120);
  const int32_t secB = b.Add("SEC", "B", cem, "", 5000, 0, 2000, 2000);
  const int32_t blk3 = b.Add("BLK", "C", secB, "", 300, 300, 400, 400);
  const int32_t far = Lot("F", blk3, lty, 0, 0, 80, 120);
  b.Build();
  core::SetCurrentRcd(left);

  // On the common edge: the lot first in the table.
  EXPECT_EQ(render::FindLotAtPoint(blk1, 0, 40, 20, hit), right);
  EXPECT_EQ(render::FindLotAtPoint(blk1, 0, 20, 20, hit), left);
  // The same points through the section and cemetery panes.
  EXPECT_EQ(render::FindLotAtPoint(secA, 0, 100 + 20, 200 + 20, hit), left);
  EXPECT_EQ(render::FindLotAtPoint(cem, 0, 150 + 20, 260 + 20, hit), left);

  // 3 units right of the only lot of its block: that lot, the point 3 units
  // beyond its right edge, the rightmost column in the row under the point.
  EXPECT_EQ(render::FindLotAtPoint(blk2, 0, 93, 70, hit), only);
  EXPECT_EQ(hit.HitLot, only);
  EXPECT_EQ(hit.HitX, 93);
  EXPECT_EQ(hit.HitY, 70);
  EXPECT_FLOAT_EQ(hit.HitDistance, 43);
  EXPECT_EQ(hit.HitGraveCol, 1);
  EXPECT_EQ(hit.HitGraveRow, 1);
  EXPECT_EQ(hit.HitGrave, 5);
  EXPECT_EQ(hit.HitCellX, "43");
  EXPECT_EQ(hit.HitQuadrant, 2);

  // A block of another section: only its lots, no offset removed, although
  // (20, 20) lies in lot L of block B1, which comes first in the table.
  EXPECT_EQ(render::FindLotAtPoint(blk3, 0, 20, 20, hit), far);
  EXPECT_EQ(hit.HitX, 20);
  EXPECT_EQ(hit.HitGrave, 3);  // top left cell of a 3-row lot
  // The other section's lots are not in the current section's pane.
  EXPECT_NE(render::FindLotAtPoint(secA, 0, 300 + 20, 300 + 20, hit), far);
  // A pane record holding no lot.
  hit.HitGraveId = "kept";
  EXPECT_EQ(render::FindLotAtPoint(b.map, 0, 20, 20, hit), 0);
  EXPECT_EQ(hit.HitGraveId, "kept");
}

// In the cemetery pane a click finds only the current cemetery's lots, even
// where another cemetery's lot would hold the point.
TEST_F(HitTest, CemeteryPaneSkipsOtherCemeteries) {
  const int32_t one = b.AddLotType("S", 1, 1, "/1/");
  const int32_t cem1 = b.Add("CEM", "1", b.map, "", 0, 0, 1000, 1000);
  const int32_t lot1 = Lot("1", b.Add("BLK", "B1", b.Add("SEC", "A", cem1), "", 0, 0), one, 500, 500, 40, 40);
  const int32_t cem2 = b.Add("CEM", "2", b.map, "", 2000, 0, 1000, 1000);
  const int32_t lot2 = Lot("2", b.Add("BLK", "B2", b.Add("SEC", "Z", cem2), "", 0, 0), one, 0, 0, 40, 40);
  b.Build();
  core::SetCurrentRcd(lot1);
  ASSERT_EQ(core::StructureModel().CurCem, cem1);
  EXPECT_EQ(render::FindLotAtPoint(cem1, 0, 20, 20, hit), lot1);  // the nearest of its own
  core::SetCurrentRcd(lot2);
  EXPECT_EQ(render::FindLotAtPoint(cem2, 0, 20, 20, hit), lot2);
  EXPECT_EQ(render::FindLotAtPoint(cem2, 0, 520, 520, hit), lot2);
}

TEST_F(HitTest, NoLotsGiveZeroAndKeepTheGraveId) {
  const int32_t cem = b.Add("CEM", "1", b.map);
  b.Build();
  hit.HitGraveId = "7";
  hit.HitGrave = 5;
  EXPECT_EQ(render::FindLotAtPoint(cem, 0, 10, 10, hit), 0);
  EXPECT_EQ(hit.HitLot, 0);
  EXPECT_EQ(hit.HitGraveId, "7");
  EXPECT_EQ(hit.HitGrave, 1);
  EXPECT_FLOAT_EQ(hit.HitDistance, 99999);
}

// A block turned by a quarter: the click on where lot A is drawn finds A,
// not the lot C whose unturned place is there.
TEST_F(HitTest, QuarterTurnedBlockFindsTheLotDrawnThere) {
  const int32_t one = b.AddLotType("S", 1, 1, "/1/");
  const int32_t cem = b.Add("CEM", "1", b.map, "", 0, 0, 1000, 1000);
  const int32_t blk = b.Add("BLK", "B", b.Add("SEC", "A", cem), "ROT.90.60.60", 0, 0, 120, 120);
  const int32_t a = Lot("A", blk, one, 0, 0, 40, 40);
  const int32_t c = Lot("C", blk, one, 0, 80, 40, 40);
  b.Build();
  core::SetCurrentRcd(a);
  // A's centre (20, 20) turned a quarter counter-clockwise about (60, 60) is
  // drawn at (20, 100), in C's unturned place.
  EXPECT_EQ(render::FindLotAtPoint(blk, 0, 20, 100, hit), a);
  EXPECT_NEAR(hit.HitX, 20, 1);
  EXPECT_NEAR(hit.HitY, 20, 1);
  EXPECT_EQ(render::FindLotAtPoint(blk, 0, 100, 100, hit), c);  // C is drawn at (100, 100)
  EXPECT_EQ(Drawing().RotationAngle, 90);  // left at the last turned block tested
}

// Each grave cell's centre, placed as the drawing places it (block origin
// added, the block's turn about its centre), comes back as the same lot and
// grave through each pane.
TEST_F(HitTest, RoundTripThroughTurnedBlocks) {
  std::optional<struc_test::StrucBuilder> builder;
  for (double angle : {0.0, 30.0, 90.0, -45.0}) {
    SCOPED_TRACE(testing::Message() << "turned by " << angle);
    builder.reset();
    Fresh();
    struc_test::StrucBuilder& sb = builder.emplace();
    const int32_t lty = sb.AddLotType("P", 2, 3, "/1/2/3/4/5/6/");
    const int32_t cem = sb.Add("CEM", "1", sb.map, "", 0, 0, 2000, 2000);
    const int32_t sec = sb.Add("SEC", "A", cem, "", 50, 60, 1000, 1000);
    const std::string rot = angle != 0 ? "ROT." + std::to_string(int(angle)) + ".120.80" : "";
    const int32_t blk = sb.Add("BLK", "B", sec, rot, 100, 200, 300, 300);
    std::vector<int32_t> lots;
    for (auto [x, y] : {std::pair{0.f, 0.f}, {100.f, 0.f}, {0.f, 140.f}}) {
      const int32_t r = sb.Add("LOT", std::to_string(lots.size() + 1), blk, "", x, y, 80, 120);
      sb.Set(r, core::StructureModel().StrucCols.FirstMbr, std::to_string(lty));
      lots.push_back(r);
    }
    sb.Build();
    core::SetCurrentRcd(lots[0]);
    const auto& rc = core::StructureModel().StrucRcds;
    struct Pane {
      int32_t rcd;
      float ox, oy;  // the block's origin in that pane's drawing
    };
    const Pane panes[] = {{blk, 0, 0}, {sec, 100, 200}, {cem, 150, 260}};
    for (const Pane& p : panes)
      for (int32_t lot : lots)
        for (int col = 0; col < 2; ++col)
          for (int row = 0; row < 3; ++row) {
            const float cx = p.ox + rc[lot].Xcoord + 40 * col + 20, cy = p.oy + rc[lot].Ycoord + 40 * row + 20;
            Drawing().RotationCenter = {120 + p.ox, 80 + p.oy};
            const render::MapPoint drawn = render::RotatePoint(cx, cy, angle);
            ASSERT_EQ(render::FindLotAtPoint(p.rcd, 0, drawn.x, drawn.y, hit), lot)
                << "pane " << p.rcd << " cell " << col << "," << row;
            EXPECT_EQ(hit.HitGrave, 3 + 3 * col - row);
            EXPECT_EQ(hit.HitGraveId, std::to_string(3 + 3 * col - row));
          }
  }
}

// A click on the damaged tables finds the lot under it from every pane, as
// on their mended forms.
TEST(DamagedStrucHit, TheLotUnderTheClickIsFound) {
  damaged_struc::OpenEach([](const damaged_struc::Reproducer&, bool) {
    core::SetCurrentRcd(damaged_struc::kLot);
    for (int32_t pane : {damaged_struc::kBlk, damaged_struc::kSec, damaged_struc::kCem}) {
      render::HitResult found;
      EXPECT_EQ(render::FindLotAtPoint(pane, 0, 70, 30, found), damaged_struc::kLot) << pane;
      EXPECT_EQ(found.HitGraveCol, 1);
      EXPECT_EQ(found.HitGraveId, "2");
      EXPECT_EQ(render::FindLotAtPoint(pane, 0, 400, 400, found), damaged_struc::kLot) << "the nearest";
    }
  });
}

}  // namespace
