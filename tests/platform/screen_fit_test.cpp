#include <gtest/gtest.h>

#include "platform/screen_fit.h"

namespace {

using platform::CenterFrameInside;
using platform::FillFrameInside;
using platform::FitFrameInside;

QRect Outer(const QRect& inner, const QMargins& frame) { return inner.marginsAdded(frame); }

// A frame of a common window manager: a 30-pixel title bar, 4-pixel sides.
const QMargins kFrame(4, 30, 4, 4);
// Work areas of a 1024 x 768 and a 1600 x 1000 screen with a 40-pixel
// panel, one at the bottom, one at the top.
const QRect kSmall(0, 0, 1024, 728);
const QRect kLarge(0, 40, 1600, 960);

struct FitCase {
  const char* what;
  QRect wanted;
  QRect area;
  QRect expected;
};

TEST(ScreenFitTest, TheFrameEndsInsideTheWorkArea) {
  const FitCase cases[] = {
      {"fits: stays", QRect(100, 100, 400, 300), kSmall, QRect(100, 100, 400, 300)},
      {"title bar above the top", QRect(0, 0, 400, 300), kSmall, QRect(4, 30, 400, 300)},
      {"inner area the whole work area", kSmall, kSmall, QRect(4, 30, 1016, 694)},
      {"past the bottom right", QRect(900, 600, 400, 300), kSmall, QRect(620, 424, 400, 300)},
      {"below a top panel", QRect(10, 0, 800, 600), kLarge, QRect(10, 70, 800, 600)},
      {"taller than the large area", QRect(100, 100, 800, 2000), kLarge, QRect(100, 70, 800, 926)},
      {"left of the screen", QRect(-300, 200, 400, 300), kLarge, QRect(4, 200, 400, 300)},
  };
  for (const FitCase& c : cases) {
    const QRect got = FitFrameInside(c.wanted, kFrame, c.area);
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_TRUE(c.area.contains(Outer(got, kFrame))) << c.what;
  }
}

TEST(ScreenFitTest, FillAndCenterCountTheFrame) {
  for (const QRect& area : {kSmall, kLarge}) {
    const QRect filled = FillFrameInside(kFrame, area);
    EXPECT_EQ(Outer(filled, kFrame), area);
    // A window bigger than the screen is shrunk; a small one lies in the middle.
    const QRect big = CenterFrameInside(QSize(3000, 3000), kFrame, area);
    EXPECT_EQ(Outer(big, kFrame), area);
    const QRect small = CenterFrameInside(QSize(200, 100), kFrame, area);
    const QRect outer = Outer(small, kFrame);
    EXPECT_EQ(small.size(), QSize(200, 100));
    EXPECT_LE(std::abs(outer.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(outer.center().y() - area.center().y()), 1);
  }
  // Without a frame the inner area is the work area.
  EXPECT_EQ(FillFrameInside(QMargins(), kLarge), kLarge);
  // An area smaller than the frame keeps the title bar on it.
  const QRect tiny = FitFrameInside(QRect(50, 50, 100, 100), kFrame, QRect(0, 0, 6, 20));
  EXPECT_EQ(tiny.topLeft(), QPoint(4, 30));
  EXPECT_EQ(tiny.size(), QSize(1, 1));
}

}  // namespace
