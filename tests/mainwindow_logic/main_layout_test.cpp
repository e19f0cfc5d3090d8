#include "mainwindow/logic/main_layout.h"

#include <gtest/gtest.h>

#include <utility>

using mainwindow::ComputeMainLayout;
using mainwindow::LayoutInput;
using mainwindow::MainLayout;
using mainwindow::TwipRect;

namespace {

LayoutInput Window(double w, double h) {
  LayoutInput in;
  in.scaleWidth = w;
  in.scaleHeight = h;
  in.captionHeight = 360;
  in.columnsRight = 6000;
  in.scrollBarWidth = 255;
  in.paneXSize = 400, in.paneYSize = 200;
  in.cemXSize = 1000, in.cemYSize = 800;
  in.sectionCaptionWidth = 1500;
  in.cemeteryCaptionWidth = 1500;
  return in;
}

bool Overlap(const TwipRect& a, const TwipRect& b) {
  return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

TEST(MainLayoutTest, OneSectionShowsTheSectionPaneAloneCentred) {
  LayoutInput in = Window(18000, 12000);
  in.paneAlone = true;
  const MainLayout L = ComputeMainLayout(in);
  EXPECT_FALSE(L.cemeteryShown);
  const TwipRect& p = L.picCmtry[1];
  EXPECT_NEAR(p.left, (18000 - p.width - 3 * 120) / 2, 1e-6);
  EXPECT_NEAR(p.width / p.height, 2.0, 1e-9) << "the record's proportions";
  // The select table: its columns and a scroll bar, centred, caption above.
  EXPECT_NEAR(L.msfReport.width, 6000 + 1.1 * 255, 1e-9);
  EXPECT_NEAR(L.msfReport.left, (18000 - L.msfReport.width) / 2, 1e-9);
  EXPECT_EQ(L.lblreport.left, L.msfReport.left);
  EXPECT_EQ(L.msfReport.top, L.lblreport.bottom());
  EXPECT_NEAR(L.msfReport.height, (12000 - 2 * 360 - 3 * 120) * 0.45, 1e-9);
  // "V" at the caption's left, a gap of one button, then "+" and "-".
  EXPECT_EQ(L.cmdPlusFont.left - L.cmdViewCycle.left, 720);
  EXPECT_EQ(L.cmdMinusFont.left - L.cmdPlusFont.left, 360);
}

TEST(MainLayoutTest, PanesKeepTheirAspectAndNeverOverlap) {
  for (double w : {4000.0, 9000.0, 18000.0, 30000.0})
    for (double ratio : {0.1, 0.45, 0.9})
      for (double aspect : {0.2, 1.0, 3.0}) {
        LayoutInput in = Window(w, 12000);
        in.paneAlone = false;
        in.splitRatio = ratio;
        in.paneXSize = 300 * aspect, in.paneYSize = 300;
        in.cemXSize = 500 * aspect, in.cemYSize = 500;
        const MainLayout L = ComputeMainLayout(in);
        SCOPED_TRACE(testing::Message() << w << " wide, ratio " << ratio << ", aspect " << aspect);
        ASSERT_TRUE(L.cemeteryShown);
        const TwipRect &sec = L.picCmtry[1], &cem = L.picCmtry[2];
        EXPECT_NEAR(sec.width, sec.height * aspect, 1e-6);
        EXPECT_NEAR(cem.width, cem.height * aspect, 1e-6);
        EXPECT_FALSE(Overlap(sec, cem));
        EXPECT_FALSE(Overlap(sec, L.msfReport));
        EXPECT_LE(sec.bottom(), 12000 - 120 + 1e-6);
        EXPECT_LE(sec.right(), w - 2 * 120 + 1e-6) << "clear of the window's right border";
        EXPECT_GE(sec.left, cem.right() + 120 - 1e-6);
      }
}

// A record three times as wide as high, limited by the room below the caption.
TEST(MainLayoutTest, RoomLimitsAWidePane) {
  LayoutInput in = Window(18000, 6000);
  in.paneXSize = 900, in.paneYSize = 300;
  in.splitRatio = 0.9;
  const MainLayout L = ComputeMainLayout(in);
  const TwipRect& p = L.picCmtry[1];
  EXPECT_NEAR(p.width, 3 * p.height, 1e-6);
  EXPECT_LT(p.width, 0.8 * (18000 - 360));
  EXPECT_NEAR(p.bottom(), 6000 - 120, 1e-6);
}

TEST(MainLayoutTest, TooSmallAWindowGivesZeroSizes) {
  for (const auto& [w, h] : {std::pair{0.0, 0.0}, {300.0, 200.0}, {100.0, 5000.0}, {20000.0, 600.0}})
    for (bool alone : {true, false}) {
      LayoutInput in = Window(w, h);
      in.paneAlone = alone;
      const MainLayout L = ComputeMainLayout(in);
      SCOPED_TRACE(testing::Message() << w << " x " << h << (alone ? " alone" : ""));
      for (const TwipRect* r : {&L.lblreport, &L.msfReport, &L.picHorizSep, &L.lblSection, &L.lblCemetery,
                                &L.picCmtry[1], &L.picCmtry[2]}) {
        EXPECT_GE(r->width, 0);
        EXPECT_GE(r->height, 0);
      }
    }
  LayoutInput none = Window(18000, 12000);
  none.paneXSize = 0;  // a record without size: no pane rather than a division by zero
  EXPECT_EQ(ComputeMainLayout(none).picCmtry[1].width, 0);
}

}  // namespace

// A narrow table (a comma file of four columns opened into it) keeps its
// caption readable: the caption is as wide as its text and clear of the
// three buttons at its left on both sides, centred; the table stays as wide
// as its columns. A wide table leaves the caption its own width.
TEST(MainLayoutTest, ANarrowTableKeepsItsLineCountReadable) {
  LayoutInput in = Window(18000, 12000);
  in.columnsRight = 1500;
  in.reportCaptionWidth = 3600;
  const MainLayout L = ComputeMainLayout(in);
  EXPECT_NEAR(L.msfReport.width, 1500 + 1.1 * 255, 1e-9);
  EXPECT_NEAR(L.msfReport.left, (18000 - L.msfReport.width) / 2, 1e-9);
  EXPECT_NEAR(L.lblreport.width, 3600 + 10 * 360, 1e-9);
  EXPECT_NEAR(L.lblreport.left, (18000 - L.lblreport.width) / 2, 1e-9);
  const double textLeft = L.lblreport.left + (L.lblreport.width - 3600) / 2;
  EXPECT_GE(textLeft, L.cmdMinusFont.right() + 360) << "a button's width apart";

  in.columnsRight = 12000;
  const MainLayout wide = ComputeMainLayout(in);
  EXPECT_EQ(wide.lblreport.left, wide.msfReport.left);
  EXPECT_EQ(wide.lblreport.width, wide.msfReport.width);

  // A window too narrow for both: the caption never leaves the window.
  LayoutInput small = Window(4000, 12000);
  small.columnsRight = 500;
  small.reportCaptionWidth = 3600;
  const MainLayout s = ComputeMainLayout(small);
  EXPECT_GE(s.lblreport.left, 120);
  EXPECT_LE(s.lblreport.right(), 4000 - 120);
}
