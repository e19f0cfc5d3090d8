#include "panwindow/logic/pan_logic.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/options_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/files.h"

namespace {

TEST(PanLayout, WideScreensFitAndNothingIsNegative) {
  struct Case {
    int32_t w, h, locW, locH, panW, panH;
  };
  // A 2,560 x 1,440 pixel screen at 15 twips a pixel is past 16-bit twips.
  for (const Case& c : {Case{38400, 21600, 7680, 5400, 30420, 20088}, Case{15360, 11520, 3072, 2880, 11988, 10714},
                        Case{0, 0, 0, 0, 0, 0}}) {
    const panwindow::PanLayout l = panwindow::ArrangePanWindow(c.w, c.h, 300, 0, 0);
    EXPECT_EQ(l.LocatorMaxWidth, c.locW) << c.w;
    EXPECT_EQ(l.LocatorMaxHeight, c.locH) << c.w;
    EXPECT_EQ(l.picPanWidth, c.panW) << c.w;
    EXPECT_EQ(l.picPanHeight, c.panH) << c.w;
    EXPECT_EQ(l.frmLocLeft + l.frmLocWidth, std::max(c.w, l.frmLocWidth)) << c.w;  // right-aligned
    EXPECT_EQ(l.lblMaplocLeft, l.frmLocLeft);
    EXPECT_GE(l.frmLocHeight, 0);
    EXPECT_LE(l.lblCemTop, l.lblSecTop);
    EXPECT_LE(l.lblSecTop, l.lblBlkTop);
  }
}

TEST(PanLayout, DefaultZoomBySiteAndCellWidth) {
  struct Case {
    const char* site;
    int32_t cellWidth, zoom;
  } cases[] = {{"CEMETERY", 30, 200}, {"CEMETERY", 39, 200}, {"CEMETERY", 40, 600}, {"CEMETERY", 60, 600},
               {"CAMPGROUND", 30, 5000}, {"CAMPGROUND", 60, 5000}};
  for (const Case& c : cases) EXPECT_EQ(panwindow::DefaultPanZoom(c.site, c.cellWidth), c.zoom) << c.site << c.cellWidth;
}

TEST(PanLayout, LocatorsKeepTheRecordsShapeAndHideWithoutASize) {
  struct Case {
    double x, y;
    bool shown;
    int32_t w, h;
  } cases[] = {
      {400, 100, true, 2000, 500},   // wide: the width bounds it
      {100, 400, true, 375, 1500},   // tall: the height bounds it
      {0, 100, false, 0, 0}, {100, 0, false, 0, 0}, {-5, 10, false, 0, 0},
  };
  for (const Case& c : cases) {
    const panwindow::LocatorSize s = panwindow::LocatorSizeOf(2000, 1500, c.x, c.y);
    EXPECT_EQ(s.Shown, c.shown) << c.x << "x" << c.y;
    EXPECT_EQ(s.Width, c.w) << c.x << "x" << c.y;
    EXPECT_EQ(s.Height, c.h) << c.x << "x" << c.y;
  }
}

// The picture pop-up's items from a right click: a picture folder holding
// a lot, a burial and a marker picture; a grave table with a safe and an
// unsafe burial id.
class PanPopup : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    core::Options().PicDir = dir.path().toStdString();
    for (const char* f : {"L103.jpg", "OBT7.jpg", "M1.jpg"})
      ASSERT_EQ(platform::files::AtomicReplace(core::Options().PicDir + "/" + f, "x"), 0);
    grid.SetRows(4);
    grid.SetCols(5);
    core::Tables().GrvGrid = &grid;
    core::Tables().GrvCols.BurialId = 4;
    grid.SetText(2, 4, "7");
    grid.SetText(3, 4, "../x");
    core::StructureModelState& m = core::StructureModel();
    m.StrucRcds.resize(3);
    m.StrucIds = {"", "", "103"};
    m.CurLot = 2;
    rows[1][1] = 2;   // grave 1, first burial line: id "7"
    rows[2][1] = 3;   // grave 2: id "../x"
    rows[3][0] = 2;   // an owner line
    rows[30][6] = 2;  // the last cell of the table
  }
  void TearDown() override { core::ResetAllState(); }
  panwindow::PanPopupItems Popup(int32_t distance, const char* marker, int32_t grave, int32_t line) {
    render::HitResult hit;
    hit.SelMrkPicname = marker;
    hit.HitGrave = grave;
    hit.HitGraveLine = line;
    return panwindow::ComputePanPopup(distance, hit, rows);
  }
  QTemporaryDir dir;
  core::TableGrid grid;
  render::GraveLineRows rows{};
};

TEST_F(PanPopup, ItemsOfferedOnlyForSafeExistingPictures) {
  struct Case {
    int32_t distance;
    const char* marker;
    int32_t grave, line;
    bool markerItem, burialItem;
  } cases[] = {
      {0, "M1.jpg", 1, 1, true, true},      // a marker right under the click counts
      {5, "M1.jpg", 3, 0, true, false},     // the owner line: no burial
      {-99, "M1.jpg", 1, 1, false, true},   // no marker in reach
      {3, "M2.jpg", 1, 1, false, true},     // its picture is missing
      {3, "../M1.jpg", 2, 1, false, false}, // unsafe names: no item
      {3, "", 34, 1, false, false},         // grave 34 of a 36-grave lot: past the table
      {3, "", 1, 7, false, false},          // name line past the table
      {3, "", 30, 6, false, true},          // the table's last cell
  };
  for (const Case& c : cases) {
    const panwindow::PanPopupItems p = Popup(c.distance, c.marker, c.grave, c.line);
    EXPECT_EQ(p.Marker, c.markerItem) << c.marker << " " << c.grave << "/" << c.line;
    EXPECT_EQ(p.Burial, c.burialItem) << c.marker << " " << c.grave << "/" << c.line;
    EXPECT_EQ(p.BurialPic, c.burialItem ? "OBT7.jpg" : "");
    EXPECT_TRUE(p.Lot);
    EXPECT_EQ(p.LotPic, "L103.jpg");
  }
  core::StructureModel().StrucIds[2] = "../103";
  EXPECT_FALSE(Popup(3, "", 1, 1).Lot);
}

}  // namespace
