// The hit test answers through an index of each pane's lots; these tests hold
// it to a walk over every struc row in table order, the plain reading of the
// rule, at many random points of every kind of pane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/numbers.h"
#include "core/state_reset.h"
#include "core/struccells.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "platform/scripted_prompts.h"
#include "render/drawing_state.h"
#include "render/hittest.h"
#include "render/rotation.h"
#include "support/damaged_struc_fixture.h"
#include "support/struc_fixture.h"

namespace {

using render::Drawing;

int32_t Owner(int32_t row) {
  const auto& g = core::StructureModel();
  return row > 0 && size_t(row) < g.StrucRcds.size() ? g.StrucRcds[size_t(row)].OwnNo : 0;
}

int32_t Rounded(double v) {
  if (std::isnan(v)) return 0;
  const double r = double(core::RoundHalfEven(std::clamp(v, -4e9, 4e9)));
  return int32_t(std::clamp(r, double(std::numeric_limits<int32_t>::min()),
                            double(std::numeric_limits<int32_t>::max())));
}

// The walk: every LOT row in table order, the point taken into its block's
// frame, the first lot holding it returned at once, else the nearest centre.
int32_t WalkEveryRow(int32_t pane, float x, float y, render::HitResult& hit) {
  const auto& g = core::StructureModel();
  auto& r = Drawing();
  hit.HitDistance = 99999;
  hit.HitLot = 0;
  float keptX = 0, keptY = 0;
  const int32_t rows = int32_t(std::min(g.StrucRcds.size(), g.StrucTypes.size()));
  for (int32_t lot = core::kFirstRecordRow; pane > 0 && lot < rows; ++lot) {
    if (g.StrucTypes[lot] != "LOT") continue;
    const int32_t blk = Owner(lot), sec = Owner(blk);
    float px = x, py = y;
    if (pane == blk) {
    } else if (pane == sec) {
      px -= g.StrucRcds[blk].Xcoord;
      py -= g.StrucRcds[blk].Ycoord;
    } else if (pane == g.CurCem && Owner(sec) == g.CurCem) {
      px -= g.StrucRcds[sec].Xcoord + g.StrucRcds[blk].Xcoord;
      py -= g.StrucRcds[sec].Ycoord + g.StrucRcds[blk].Ycoord;
    } else {
      continue;
    }
    double angle = std::numeric_limits<double>::quiet_NaN();
    float cx = 0, cy = 0;
    core::GetRotation(blk, angle, cx, cy);
    if (!std::isnan(angle)) {
      r.RotationAngle = angle;
      r.RotationCenter = {cx, cy};
      if (angle != 0) core::RotatePointAbout(px, py, -angle, cx, cy, px, py);
    }
    const core::StrucRcd& L = g.StrucRcds[lot];
    if (L.Xcoord <= px && px <= L.Xcoord + L.XSize && L.Ycoord <= py && py <= L.Ycoord + L.YSize) {
      hit.HitX = Rounded(px);
      hit.HitY = Rounded(py);
      render::LocateGraveInLot(lot, px - L.Xcoord, py - L.Ycoord, hit);
      return lot;
    }
    const double ddx = double(px) - (L.Xcoord + L.XSize / 2),
                 ddy = double(py) - (L.Ycoord + L.YSize / 2);
    const float d = float(std::sqrt(ddx * ddx + ddy * ddy));
    if (d < hit.HitDistance) {
      hit.HitDistance = d;
      hit.HitLot = lot;
      hit.HitX = Rounded(px);
      hit.HitY = Rounded(py);
      keptX = px;
      keptY = py;
    }
  }
  if (hit.HitLot > 0) {
    const core::StrucRcd& L = g.StrucRcds[hit.HitLot];
    render::LocateGraveInLot(hit.HitLot, keptX - L.Xcoord, keptY - L.Ycoord, hit);
  } else {
    render::LocateGraveInLot(0, 0, 0, hit);
  }
  return hit.HitLot;
}

// count random points over the pane's drawing and a fifth around it: the
// index and the walk give the same lot, distance, point, grave results and
// turn left behind.
void CompareAtRandomPoints(int32_t pane, int count, unsigned seed) {
  const core::StrucRcd& rc = core::StructureModel().StrucRcds[size_t(pane)];
  const float w = std::max(rc.XSize, 10.f), h = std::max(rc.YSize, 10.f);
  std::mt19937 rnd(seed);
  std::uniform_real_distribution<float> px(-w / 5, w * 1.2f), py(-h / 5, h * 1.2f);
  int mismatches = 0;
  for (int i = 0; i < count && mismatches < 5; ++i) {
    const float x = px(rnd), y = py(rnd);
    render::HitResult a, b;
    Drawing().RotationAngle = 7;
    Drawing().RotationCenter = {1, 2};
    const int32_t fromIndex = render::FindLotAtPoint(pane, 0, x, y, a);
    const double angleA = Drawing().RotationAngle;
    const render::MapPoint centerA = Drawing().RotationCenter;
    Drawing().RotationAngle = 7;
    Drawing().RotationCenter = {1, 2};
    const int32_t fromWalk = WalkEveryRow(pane, x, y, b);
    const bool same =
        fromIndex == fromWalk && a.HitLot == b.HitLot && a.HitDistance == b.HitDistance &&
        a.HitX == b.HitX && a.HitY == b.HitY && a.HitGrave == b.HitGrave &&
        a.HitGraveId == b.HitGraveId && a.HitCellX == b.HitCellX && a.HitCellY == b.HitCellY &&
        a.HitQuadrant == b.HitQuadrant && a.HitGraveLine == b.HitGraveLine &&
        angleA == Drawing().RotationAngle && centerA.x == Drawing().RotationCenter.x &&
        centerA.y == Drawing().RotationCenter.y;
    if (!same) {
      ++mismatches;
      ADD_FAILURE() << "pane " << pane << " at (" << x << ", " << y << "): index " << fromIndex
                    << " lot " << a.HitLot << " distance " << a.HitDistance << " grave "
                    << a.HitGraveId << " turn " << angleA << "; walk " << fromWalk << " lot "
                    << b.HitLot << " distance " << b.HitDistance << " grave " << b.HitGraveId
                    << " turn " << Drawing().RotationAngle;
    }
  }
}

// Every pane a window shows: the cemetery, each section, each block.
void CompareEveryPane(int pointsPerPane) {
  const auto& g = core::StructureModel();
  std::vector<int32_t> panes;
  for (size_t r = 1; r < g.StrucTypes.size(); ++r)
    if (g.StrucTypes[r] == "CEM" || g.StrucTypes[r] == "SEC" || g.StrucTypes[r] == "BLK")
      panes.push_back(int32_t(r));
  ASSERT_GE(panes.size(), 3u);
  for (int32_t pane : panes) CompareAtRandomPoints(pane, pointsPerPane, unsigned(pane));
}

class HitIndex : public ::testing::Test {
 protected:
  HitIndex() { core::ResetAllState(); }
  ~HitIndex() override { core::ResetAllState(); }
};

// The sample cemetery: two sections, block C turned 20 degrees.
TEST_F(HitIndex, AnswersAsTheWalkOnTheSample) {
  damaged_struc::StrucFolder folder;
  std::filesystem::copy_file(std::string(PLOTWARD_SAMPLE_DIR) + "/tables/struc.txt",
                             folder.dir + "/struc.txt");
  core::OpenStrucTable();
  core::BuildStrucArrays();
  core::SetCurrentRcd(core::FindFirstLot(core::FindStrucRcd("", "CEM")));
  CompareEveryPane(10000);
}

// A cemetery laid out as the generated one of the benchmarks, smaller:
// two sections of blocks of lots in rows, blocks turned by several angles,
// lots of two types, a block whose lots are not together in the table, lots
// that touch and overlap. Its cemetery record.
int32_t BuildGeneratedCemetery(int blocksPerSection) {
  struc_test::StrucBuilder b;
  const int32_t family = b.AddLotType("F", 2, 4, "/1/2/3/4/5/6/7/8/", 120, 40);
  const int32_t double_ = b.AddLotType("D", 2, 2, "/1/2/3/4/", 120, 40);
  const float height = float(1000 * ((blocksPerSection + 1) / 2));
  const int32_t cem = b.Add("CEM", "1", b.map, "", 0, 0, 8000, height + 1000);
  const double angles[] = {0, 20, -35, 90, 180, 0, 12.5, -90};
  int lotNo = 0, turn = 0;
  std::vector<int32_t> blocks;
  for (int s = 0; s < 2; ++s) {
    const int32_t sec =
        b.Add("SEC", std::to_string(s + 1), cem, "", float(2600 * s), float(100 * s), 2500, height);
    for (int k = 0; k < blocksPerSection; ++k) {
      const double angle = angles[size_t(turn++) % std::size(angles)];
      const std::string rot = angle != 0 ? "ROT." + core::NumberText(angle) + ".300.100" : "";
      const int32_t blk = b.Add("BLK", std::to_string(s) + char('A' + k), sec, rot,
                                float(1250 * (k % 2)), float(1000 * (k / 2)), 1200, 900);
      blocks.push_back(blk);
      for (int l = 0; l < 12; ++l) {
        const int32_t lot = b.Add("LOT", std::to_string(++lotNo), blk, "", float(264 * (l % 4)),
                                  float(180 * (l / 4)), 240, l % 3 ? 160 : 80);
        b.Set(lot, core::StructureModel().StrucCols.FirstMbr, std::to_string(l % 2 ? family : double_));
      }
    }
  }
  // Lots added at the end of the table to early blocks: one touching its
  // neighbour's edge, one overlapping another lot.
  for (int32_t blk : {blocks[0], blocks[3], blocks[6]}) {
    int32_t lot = b.Add("LOT", std::to_string(++lotNo), blk, "", 264 * 4 - 24, 0, 24, 160);
    b.Set(lot, core::StructureModel().StrucCols.FirstMbr, std::to_string(family));
    lot = b.Add("LOT", std::to_string(++lotNo), blk, "", 100, 100, 240, 160);
    b.Set(lot, core::StructureModel().StrucCols.FirstMbr, std::to_string(double_));
  }
  b.Build();
  core::SetCurrentRcd(core::FindFirstLot(cem));
  return cem;
}

TEST_F(HitIndex, AnswersAsTheWalkOnAGeneratedCemetery) {
  BuildGeneratedCemetery(4);
  CompareEveryPane(10000);
}

// Panes of many blocks are looked up through a grid over the blocks: the
// cemetery's and each section's, clicks inside, between and far around them.
TEST_F(HitIndex, AnswersAsTheWalkThroughTheGridOfManyBlocks) {
  const int32_t cem = BuildGeneratedCemetery(20);
  const auto& g = core::StructureModel();
  CompareAtRandomPoints(cem, 3000, 21);
  for (size_t r = 1; r < g.StrucTypes.size(); ++r)
    if (g.StrucTypes[r] == "SEC") CompareAtRandomPoints(int32_t(r), 3000, unsigned(r));
  // Clicks far beyond the blocks, every way round.
  for (auto [x, y] : {std::pair{-50000.f, 300.f}, {90000.f, 90000.f}, {4000.f, -70000.f}, {-1e7f, -1e7f}}) {
    render::HitResult a, w;
    EXPECT_EQ(render::FindLotAtPoint(cem, 0, x, y, a), WalkEveryRow(cem, x, y, w)) << x << ", " << y;
    EXPECT_EQ(a.HitDistance, w.HitDistance);
    EXPECT_EQ(a.HitX, w.HitX);
    EXPECT_EQ(a.HitY, w.HitY);
  }
}

// A change to the arrays in place, announced, is seen by the next click.
TEST_F(HitIndex, SeesTheStructureChange) {
  struc_test::StrucBuilder b;
  const int32_t one = b.AddLotType("S", 1, 1, "/1/");
  const int32_t cem = b.Add("CEM", "1", b.map, "", 0, 0, 1000, 1000);
  const int32_t sec = b.Add("SEC", "A", cem, "", 0, 0, 1000, 1000);
  const int32_t blk = b.Add("BLK", "B", sec, "", 0, 0, 1000, 1000);
  const int32_t first = b.AddLot("1", blk, one);
  const int32_t second = b.AddLot("2", blk, one);
  b.Build();
  auto& g = core::StructureModel();
  g.StrucRcds[size_t(first)] = {blk, one, 0, 0, 0, 40, 40};
  g.StrucRcds[size_t(second)] = {blk, one, 0, 100, 0, 40, 40};
  core::StructureChanged();
  core::SetCurrentRcd(first);
  render::HitResult hit;
  EXPECT_EQ(render::FindLotAtPoint(blk, 0, 120, 20, hit), second);
  g.StrucRcds[size_t(second)].Xcoord = 500;
  core::StructureChanged();
  EXPECT_EQ(render::FindLotAtPoint(blk, 0, 120, 20, hit), first);
  g.StrucAttrs[size_t(blk)] = "ROT.90.0.0";
  core::StructureChanged();
  CompareAtRandomPoints(blk, 2000, 3);
  CompareAtRandomPoints(cem, 2000, 4);
}

// Damaged tables (links out of the table, chains that loop) and wild points.
TEST_F(HitIndex, AnswersAsTheWalkOnDamagedTablesAndWildPoints) {
  damaged_struc::OpenEach([](const damaged_struc::Reproducer&, bool) {
    core::SetCurrentRcd(damaged_struc::kLot);
    for (int32_t pane : {damaged_struc::kBlk, damaged_struc::kSec, damaged_struc::kCem})
      CompareAtRandomPoints(pane, 500, 11);
  });
  struc_test::StrucBuilder b;
  const int32_t one = b.AddLotType("S", 1, 1, "/1/");
  const int32_t cem = b.Add("CEM", "1", b.map, "", 0, 0, 1000, 1000);
  const int32_t sec = b.Add("SEC", "A", cem, "", 0, 0, 1000, 1000);
  const int32_t blk = b.Add("BLK", "B", sec, "ROT.30.10.10", 5, 5, 1000, 1000);
  const int32_t lot = b.AddLot("1", blk, one);
  b.AddLot("2", blk, one);
  b.Build();
  core::SetCurrentRcd(lot);
  const float inf = std::numeric_limits<float>::infinity(),
              nan = std::numeric_limits<float>::quiet_NaN();
  for (int32_t pane : {blk, sec, cem, 0, -4, 99999})
    for (auto [x, y] :
         {std::pair{nan, 5.f}, {inf, inf}, {-inf, 3.f}, {3e38f, -3e38f}, {1e9f, 1e9f}}) {
      render::HitResult a, w;
      EXPECT_EQ(render::FindLotAtPoint(pane, 0, x, y, a), WalkEveryRow(pane, x, y, w))
          << pane << " " << x;
      EXPECT_EQ(a.HitLot, w.HitLot);
      EXPECT_EQ(a.HitX, w.HitX);
      EXPECT_EQ(a.HitGraveId, w.HitGraveId);
    }
  // A lot of no finite size.
  core::StructureModel().StrucRcds[size_t(lot)].XSize = inf;
  core::StructureChanged();
  CompareAtRandomPoints(sec, 500, 12);
}

}  // namespace
