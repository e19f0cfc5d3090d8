#include "platform/surface.h"

#include "platform/colors.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using platform::ImageSurface;
using platform::LineForm;
using platform::RecordingSurface;

namespace {

constexpr unsigned kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

// The pixels of one colour inside a rectangle, as (min x, min y, max x, max y).
struct Ink {
  int l = 1 << 30, t = 1 << 30, r = -1, b = -1, count = 0;
};
Ink InkOf(ImageSurface& s, unsigned background) {
  Ink k;
  for (int y = 0; y < s.HeightPx(); ++y)
    for (int x = 0; x < s.WidthPx(); ++x)
      if (s.Pixel(x, y) != background) {
        k.l = std::min(k.l, x), k.r = std::max(k.r, x), k.t = std::min(k.t, y), k.b = std::max(k.b, y);
        ++k.count;
      }
  return k;
}

// A solid unit square (0,0)-(1,1) at 2 px per unit lands on the pixels from
// its first to its opposite corner and on none beside them, however the
// scale is turned round.
TEST(SurfaceTest, SolidBoxLandsOnItsPixelsUnderEveryScale) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2;  // the scale on a 100 x 100 pixel surface
    int l, t;               // expected first pixel; the box covers 3 x 3 pixels
  };
  const Case cases[] = {
      {"origin at the corner", 0, 0, 50, 50, 0, 0},
      {"negative origin", -5, -5, 45, 45, 10, 10},
      {"y running up", -5, 45, 45, -5, 10, 88},
      {"x running left", 45, -5, -5, 45, 88, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageSurface s(100, 100);
    s.Scale(c.x1, c.y1, c.x2, c.y2);
    s.Line(0, 0, 1, 1, LineForm::BoxFill, kRed);
    const Ink k = InkOf(s, kWhite);
    EXPECT_EQ(k.l, c.l);
    EXPECT_EQ(k.t, c.t);
    EXPECT_EQ(k.r, c.l + 2);
    EXPECT_EQ(k.b, c.t + 2);
    EXPECT_EQ(k.count, 9);
    EXPECT_EQ(s.Pixel(c.l + 1, c.t + 1), kRed);
    EXPECT_EQ(s.CurrentX(), 1);
    EXPECT_EQ(s.CurrentY(), 1);
  }
}

TEST(SurfaceTest, PixelsAndScaleUnitsConvertBothWays) {
  RecordingSurface s(100, 50, 15, 15);
  EXPECT_EQ(s.Width(), 1500);  // twips
  EXPECT_EQ(s.ScaleWidth(), 1500);
  s.Scale(-5, 20, 45, -5);  // 2 px per unit across, y upward at 2 px per unit
  EXPECT_EQ(s.ScaleLeft(), -5);
  EXPECT_EQ(s.ScaleTop(), 20);
  EXPECT_EQ(s.ScaleWidth(), 50);
  EXPECT_EQ(s.ScaleHeight(), -25);
  EXPECT_DOUBLE_EQ(s.ToPixelX(3.5), 17);
  EXPECT_DOUBLE_EQ(s.ToPixelY(0), 40);
  EXPECT_DOUBLE_EQ(s.FromPixelX(17), 3.5);
  EXPECT_DOUBLE_EQ(s.FromPixelY(40), 0);
  for (double v : {-5.0, -1.25, 0.0, 7.75, 45.0}) {
    EXPECT_DOUBLE_EQ(s.FromPixelX(s.ToPixelX(v)), v);
    EXPECT_DOUBLE_EQ(s.FromPixelY(s.ToPixelY(v)), v);
  }
  EXPECT_DOUBLE_EQ(s.ScaleXToPixels(1), 2);
  EXPECT_DOUBLE_EQ(s.ScaleYToPixels(1), -2);
  EXPECT_DOUBLE_EQ(s.PixelsToScaleY(4), -2);
  // A scale without width or height would divide by zero: it is refused.
  s.Scale(3, 3, 3, 9);
  s.SetScaleHeight(0);
  EXPECT_EQ(s.ScaleLeft(), -5);
  EXPECT_EQ(s.ScaleHeight(), -25);
  // A user scale outlives a resize; the default scale follows the size.
  s.Resize(200, 100);
  EXPECT_EQ(s.ScaleWidth(), 50);
  EXPECT_DOUBLE_EQ(s.ScaleXToPixels(1), 4);
  s.ScaleDefault();
  EXPECT_EQ(s.ScaleWidth(), 3000);
  EXPECT_EQ(s.ScaleTop(), 0);
}

// Outlines and lines at one pixel per unit: inside solid keeps a wide pen
// within the box, solid centres it on the edge; lines include both ends.
TEST(SurfaceTest, OutlinesAndLinesFollowDrawWidthAndStyle) {
  struct Case {
    const char* name;
    int style, width;
    int firstInk, lastInk;  // the inked pixels of row 15 left of the middle
  };
  const Case cases[] = {
      {"thin", 0, 1, 10, 10},
      {"inside solid", 6, 3, 10, 12},
      {"solid centred", 0, 3, 9, 11},
      {"solid even width", 0, 4, 9, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageSurface s(40, 40);
    s.Scale(0, 0, 40, 40);
    s.SetDrawStyle(c.style);
    s.SetDrawWidth(c.width);
    s.Line(10, 10, 30, 30, LineForm::Box, kBlue);
    for (int x = 5; x <= 19; ++x)
      EXPECT_EQ(s.Pixel(x, 20) == kBlue, x >= c.firstInk && x <= c.lastInk) << "x " << x;
    // the right edge mirrors the left one
    EXPECT_EQ(s.Pixel(30 + (10 - c.firstInk), 20), kBlue);
    EXPECT_EQ(s.Pixel(30 + (10 - c.firstInk) + 1, 20), kWhite);
  }

  ImageSurface s(40, 40);
  s.Scale(0, 0, 40, 40);
  s.Line(5, 20, 25, 20);
  EXPECT_EQ(s.Pixel(5, 20), 0u);
  EXPECT_EQ(s.Pixel(25, 20), 0u);
  EXPECT_EQ(s.Pixel(26, 20), kWhite);
  EXPECT_EQ(s.Pixel(4, 20), kWhite);
  EXPECT_EQ(s.Pixel(15, 19), kWhite);
  EXPECT_EQ(s.Pixel(15, 21), kWhite);
  for (int w : {3, 5}) {
    s.Cls();
    s.SetDrawWidth(w);
    s.Line(5, 20, 35, 20);
    int rows = 0;
    for (int y = 0; y < 40; ++y) rows += s.Pixel(20, y) == 0;
    EXPECT_EQ(rows, w);
  }
  // A dashed line leaves gaps; the invisible style draws nothing.
  s.Cls();
  s.SetDrawWidth(1);
  s.SetDrawStyle(1);
  s.Line(0, 5, 39, 5);
  EXPECT_EQ(s.Pixel(0, 5), 0u);
  EXPECT_EQ(s.Pixel(20, 5), kWhite);
  s.SetDrawStyle(5);
  s.Line(0, 10, 39, 10, LineForm::Box);
  EXPECT_EQ(InkOf(s, kWhite).b, 5);
}

// Thin solid lines along an axis land on exactly the pixels QPainter sets for
// them (a map draws them by the ten thousand, and they are written straight
// into the image): short and long ones, points, lines reaching past every
// edge, at fractional places, in both directions, over other lines.
TEST(SurfaceTest, ThinLinesAlongAnAxisSetThePixelsQtWould) {
  constexpr int kW = 37, kH = 29;
  ImageSurface s(kW, kH);
  s.Scale(0, 0, kW, kH);
  QImage want(kW, kH, QImage::Format_RGB32);
  want.fill(Qt::white);
  QPainter p(&want);
  p.setRenderHint(QPainter::Antialiasing, false);
  auto centre = [](double v) { return std::floor(v + 1e-6) + 0.5; };
  const double starts[] = {-30, -5.5, -0.2, 0, 0.49, 3, 7.99, 12.5, 20.01, 28, 28.7, 36.5, 40, 70};
  const double lengths[] = {-45, -9.3, -1, -0.4, 0, 0.3, 1, 2.6, 5, 17.2, 60};
  const unsigned colours[] = {0x000000, kRed, 0x808080, kBlue};
  int n = 0;
  for (int style : {0, 6})
    for (double a : starts)
      for (double len : lengths)
        for (double across : {-0.5, 0.0, 4.3, 13.7, 26.99, 28.5, 36.2}) {
          const unsigned c = colours[size_t(n++) % std::size(colours)];
          const bool horizontal = n % 2 == 0;
          const double x1 = horizontal ? a : across, y1 = horizontal ? across : a;
          const double x2 = horizontal ? a + len : across, y2 = horizontal ? across : a + len;
          s.SetDrawStyle(style);
          s.Line(x1, y1, x2, y2, LineForm::Line, c);
          QPen pen(platform::ToQColor(c));
          pen.setWidth(1);
          pen.setCosmetic(true);
          pen.setCapStyle(Qt::SquareCap);
          p.setPen(pen);
          p.drawLine(QPointF(centre(x1), centre(y1)), QPointF(centre(x2), centre(y2)));
          const QImage& got = s.Image();
          for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
              ASSERT_EQ(got.pixel(x, y), want.pixel(x, y))
                  << "pixel " << x << ", " << y << " after " << x1 << ", " << y1 << " - " << x2 << ", " << y2;
        }
}

// Every fill style by probes over a green ground: a solid fill covers the
// inside, a transparent one leaves it, and each hatch is a family of lines
// eight pixels apart (one family per line direction) whose gaps keep the ground.
TEST(SurfaceTest, FillStylesPaintTheirPatterns) {
  using Key = std::function<int(int, int)>;
  const Key rows = [](int x, int y) { return y; }, cols = [](int x, int y) { return x; };
  const Key up = [](int x, int y) { return x + y; }, down = [](int x, int y) { return x - y + 800; };
  struct Case {
    int style;
    std::vector<Key> families;
  };
  const Case cases[] = {{2, {rows}}, {3, {cols}}, {4, {up}}, {5, {down}}, {6, {rows, cols}}, {7, {up, down}}};

  for (int style : {0, 1}) {
    ImageSurface s(40, 40);
    s.Scale(0, 0, 40, 40);
    s.SetBackColor(kGreen);
    s.SetFillStyle(style);
    s.SetFillColor(kRed);
    s.Line(4, 4, 30, 30, LineForm::Box);
    EXPECT_EQ(s.Pixel(4, 4), 0u);  // the outline in the fore colour
    EXPECT_EQ(s.Pixel(17, 17), style == 0 ? kRed : kGreen);
    EXPECT_EQ(s.Pixel(31, 31), kGreen);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    ImageSurface s(40, 40);
    s.Scale(0, 0, 40, 40);
    s.SetBackColor(kGreen);
    s.SetFillStyle(c.style);
    s.SetFillColor(kRed);
    s.SetDrawStyle(5);
    s.Line(0, 0, 39, 39, LineForm::Box);
    // The phase of each family: the key whose every pixel is inked.
    std::vector<int> phase;
    for (const Key& key : c.families) {
      int found = -1;
      for (int p = 0; p < 8 && found < 0; ++p) {
        bool all = true;
        for (int y = 0; y < 40 && all; ++y)
          for (int x = 0; x < 40 && all; ++x)
            if (key(x, y) % 8 == p) all = s.Pixel(x, y) == kRed;
        if (all) found = p;
      }
      ASSERT_GE(found, 0);
      phase.push_back(found);
    }
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        bool on = false;
        for (size_t i = 0; i < phase.size(); ++i) on = on || c.families[i](x, y) % 8 == phase[i];
        ASSERT_EQ(s.Pixel(x, y), on ? kRed : kGreen) << x << "," << y;
      }
  }
}

// With the pen 0xCCCCCC over 0xAAAAAA every byte holds the two bit pairs of
// each raster operation, and draw mode n gives (n - 1) x 0x111111.
TEST(SurfaceTest, DrawModesCombinePenAndPixels) {
  for (int mode = 1; mode <= 16; ++mode) {
    SCOPED_TRACE(mode);
    ImageSurface s(20, 20);
    s.Scale(0, 0, 20, 20);
    s.SetBackColor(0xAAAAAA);
    s.SetDrawMode(mode);
    s.Line(5, 5, 10, 10, LineForm::BoxFill, 0xCCCCCC);
    EXPECT_EQ(s.Pixel(7, 7), unsigned(mode - 1) * 0x111111u);
    EXPECT_EQ(s.Pixel(4, 7), 0xAAAAAAu);
    EXPECT_EQ(s.Pixel(11, 7), 0xAAAAAAu);
  }
}

TEST(SurfaceTest, XorTwiceRestoresTheDrawing) {
  ImageSurface s(60, 60);
  s.Scale(0, 0, 60, 60);
  s.SetBackColor(0x336699);
  s.SetFillStyle(0);
  s.SetFillColor(0x00AA00);
  s.Line(10, 10, 40, 40, LineForm::Box);
  s.Line(0, 59, 59, 0, LineForm::Line, kRed);
  const QImage before = s.Image().copy();

  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(QColor(200, 10, 90));
  s.SetDrawMode(7);
  s.SetDrawWidth(3);
  s.SetFillStyle(6);
  for (int pass = 0; pass < 2; ++pass) {
    s.Line(5, 5, 50, 30, LineForm::Box, 0x123456);
    s.Line(2, 50, 55, 3, LineForm::Line, 0xFEDCBA);
    s.Circle(30, 30, 15, 0.5);
    s.PaintPicture(picture, 20, 20, 25, 10, 7);
    if (pass == 0) {
      EXPECT_NE(s.Image(), before);
    }
  }
  EXPECT_EQ(s.Image(), before);
  // invert turns every bit of what is there
  s.SetDrawMode(6);
  s.Line(45, 50, 55, 55, LineForm::BoxFill);
  EXPECT_EQ(s.Pixel(50, 52), 0xFFFFFFu ^ 0x336699u);
}

TEST(SurfaceTest, CirclesArcsAndPies) {
  ImageSurface s(100, 100);
  s.Scale(0, 0, 100, 100);
  s.Circle(50, 50, 20);
  EXPECT_EQ(s.Pixel(70, 50), 0u);
  EXPECT_EQ(s.Pixel(30, 50), 0u);
  EXPECT_EQ(s.Pixel(50, 30), 0u);
  EXPECT_EQ(s.Pixel(50, 50), kWhite);
  EXPECT_EQ(s.CurrentX(), 50);

  s.Cls();  // aspect below 1: the radius is the horizontal one
  s.Circle(50, 50, 20, 0.5);
  EXPECT_EQ(s.Pixel(70, 50), 0u);
  EXPECT_EQ(s.Pixel(50, 40), 0u);
  EXPECT_EQ(s.Pixel(50, 30), kWhite);
  s.Cls();  // aspect above 1: the radius is the vertical one
  s.Circle(50, 50, 20, 2);
  EXPECT_EQ(s.Pixel(50, 30), 0u);
  EXPECT_EQ(s.Pixel(60, 50), 0u);
  EXPECT_EQ(s.Pixel(70, 50), kWhite);

  // A quarter arc from 3 o'clock to 12 o'clock draws in the upper right only.
  s.Cls();
  s.Circle(50, 50, 20, 0, M_PI / 2);
  const Ink k = InkOf(s, kWhite);
  EXPECT_GE(k.l, 49);
  EXPECT_LE(k.b, 51);
  EXPECT_EQ(s.Pixel(70, 50), 0u);

  // Negative ends draw the radii; both negative close and fill the piece.
  s.Cls();
  s.SetFillStyle(0);
  s.SetFillColor(kRed);
  s.Circle(50, 50, 20, -M_PI / 2, -M_PI);
  EXPECT_EQ(s.Pixel(40, 40), kRed);  // inside the upper left quarter
  EXPECT_EQ(s.Pixel(60, 40), kWhite);
  EXPECT_EQ(s.Pixel(40, 60), kWhite);
  EXPECT_EQ(s.Pixel(50, 40), 0u);  // the radius to 12 o'clock
  EXPECT_EQ(s.Pixel(40, 50), 0u);  // the radius to 9 o'clock

  // A full circle fills per FillStyle; a negative radius draws nothing wider than a point.
  s.Cls();
  s.Circle(50, 50, 10);
  EXPECT_EQ(s.Pixel(50, 50), kRed);
  s.Cls();
  s.Circle(50, 50, -10);
  EXPECT_LE(InkOf(s, kWhite).count, 1);
}

// A figure drawn in copy mode where its pixels already hold its colour may
// be left out, as nothing would change. Each small figure (the sizes a map
// seen whole gives its markers) at sub-pixel places is drawn once on white
// to learn the pixels it sets; then over a ground of its own colour with one
// of those pixels, or one beside them, in another colour: it must still set
// that pixel, and leave every other as before.
TEST(SurfaceTest, FiguresOverTheirOwnColourStillSetEveryPixelTheyWould) {
  constexpr int kSize = 24;
  constexpr double kAt = 11;  // the figure's place, before the sub-pixel offset
  struct Case {
    const char* name;
    int width, style, fillStyle;
    unsigned fill;  // the fill colour; the pen is black
    std::function<void(ImageSurface&, double, double)> draw;
  };
  auto circle = [](double r, double aspect = 1) {
    return [=](ImageSurface& s, double x, double y) { s.Circle(x, y, r, aspect); };
  };
  auto arc = [](double r, double start, double end) {
    return [=](ImageSurface& s, double x, double y) { s.Circle(x, y, r, start, end); };
  };
  auto line = [](double dx, double dy) {
    return [=](ImageSurface& s, double x, double y) { s.Line(x, y, x + dx, y + dy); };
  };
  const Case cases[] = {
      {"tiny circle, wide pen", 2, 0, 1, 0, circle(0.08)},
      {"tiny filled circle, wide pen", 2, 0, 0, 0, circle(0.08)},
      {"tiny filled circle, fill of another colour", 2, 0, 0, kRed, circle(0.08)},
      {"circle, thin pen", 1, 0, 1, 0, circle(0.4)},
      {"circle, dashed thin pen", 1, 2, 1, 0, circle(2.6)},
      {"circle, wider pen", 5, 0, 1, 0, circle(1.3)},
      {"circle, wide pen inside", 3, 6, 1, 0, circle(2.2)},
      {"ellipse, hatched fill", 2, 0, 6, 0, circle(3.1, 0.5)},
      {"circle, no pen, filled", 1, 5, 0, 0, circle(1.7)},
      {"marker ring", 5, 0, 1, 0, circle(0.12)},
      {"open arc", 2, 0, 0, 0, arc(1.6, 0.3, 2.0)},
      {"pie", 2, 0, 0, 0, arc(2.4, -0.5, -2.5)},
      {"short wide line", 2, 0, 1, 0, line(0.08, 0.16)},
      {"small circle, wide pen", 2, 0, 1, 0, circle(0.8)},
      {"small filled circle, wide pen", 2, 0, 0, 0, circle(0.8)},
      {"short wide slanting line", 2, 0, 1, 0, line(0.9, 0.7)},
      {"wide line along an axis", 2, 0, 1, 0, line(0, 2.3)},
      {"wide line", 3, 0, 1, 0, line(3.4, -1.2)},
      {"thin line", 1, 0, 1, 0, line(-2.5, 4.1)},
      {"dotted line", 1, 2, 1, 0, line(6.2, 0.7)},
  };
  const double offsets[] = {0, 0.1, 0.37, 0.5, 0.73, 0.96};
  ImageSurface s(kSize, kSize);
  s.Scale(0, 0, kSize, kSize);
  auto setUp = [&](const Case& c) {
    s.SetForeColor(0);
    s.SetDrawWidth(c.width);
    s.SetDrawStyle(c.style);
    s.SetFillStyle(c.fillStyle);
    s.SetFillColor(c.fill);
  };
  auto pixels = [&] {
    std::vector<unsigned> all;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) all.push_back(s.Pixel(x, y));
    return all;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int looked = 0;
    for (double ox : offsets) {
      for (double oy : offsets) {
        const double x = kAt + ox, y = kAt + oy;
        s.SetDrawWidth(1);
        s.SetDrawStyle(0);
        s.Line(0, 0, kSize - 1, kSize - 1, LineForm::BoxFill, kWhite);
        setUp(c);
        c.draw(s, x, y);
        const std::vector<unsigned> alone = pixels();
        // The pixels it sets and a ring of one pixel round them.
        std::vector<int> probes;
        for (int i = 0; i < kSize * kSize; ++i) {
          const int px = i % kSize, py = i / kSize;
          bool near = false;
          for (int dy = -1; dy <= 1 && !near; ++dy)
            for (int dx = -1; dx <= 1 && !near; ++dx) {
              const int nx = px + dx, ny = py + dy;
              near = nx >= 0 && ny >= 0 && nx < kSize && ny < kSize && alone[size_t(ny * kSize + nx)] != kWhite;
            }
          if (near) probes.push_back(i);
        }
        // (Qt leaves out some of the tiniest circles altogether.)
        for (int probe : probes) {
          const int px = probe % kSize, py = probe / kSize;
          s.SetDrawWidth(1);
          s.SetDrawStyle(0);
          s.Line(0, 0, kSize - 1, kSize - 1, LineForm::BoxFill, 0);
          s.Line(px, py, px, py, LineForm::BoxFill, kBlue);
          setUp(c);
          c.draw(s, x, y);
          const std::vector<unsigned> got = pixels();
          for (int i = 0; i < kSize * kSize; ++i) {
            const unsigned ground = i == probe ? kBlue : 0u;
            const unsigned want = alone[size_t(i)] != kWhite ? alone[size_t(i)] : ground;
            ASSERT_EQ(got[size_t(i)], want) << "at " << x << ", " << y << " with pixel " << px << ", " << py
                                            << " blue: pixel " << i % kSize << ", " << i / kSize;
          }
          ++looked;
        }
      }
    }
    EXPECT_GT(looked, 0);
  }
}

TEST(SurfaceTest, PaintPictureStretchesIntoTheScaleRectangle) {
  QImage picture(20, 20, QImage::Format_RGB32);
  {
    QPainter p(&picture);
    p.fillRect(0, 0, 10, 10, QColor(255, 0, 0));
    p.fillRect(10, 0, 10, 10, QColor(0, 255, 0));
    p.fillRect(0, 10, 10, 10, QColor(0, 0, 255));
    p.fillRect(10, 10, 10, 10, QColor(0, 0, 0));
  }
  ImageSurface s(100, 100);
  s.Scale(-5, -5, 45, 45);  // 2 px per unit; (0, 0) is pixel 10
  s.PaintPicture(picture, 0, 0, 20, 20);
  EXPECT_EQ(s.Pixel(9, 20), kWhite);
  EXPECT_EQ(s.Pixel(15, 15), kRed);
  EXPECT_EQ(s.Pixel(45, 15), kGreen);
  EXPECT_EQ(s.Pixel(15, 45), kBlue);
  EXPECT_EQ(s.Pixel(45, 45), 0u);
  EXPECT_EQ(s.Pixel(50, 30), kWhite);
  // A negative width turns it round.
  s.Cls();
  s.PaintPicture(picture, 20, 0, -20, 20);
  EXPECT_EQ(s.Pixel(15, 15), kGreen);
  EXPECT_EQ(s.Pixel(45, 15), kRed);
}

TEST(SurfaceTest, ClsAndBackgroundPicture) {
  ImageSurface s(30, 30);
  s.Scale(0, 0, 30, 30);
  s.SetCurrentX(7);
  s.SetCurrentY(8);
  s.Line(0, 0, 29, 29, LineForm::BoxFill);
  s.SetBackColor(kBlue);  // a new back colour clears, as a picture box does
  EXPECT_EQ(s.Pixel(15, 15), kBlue);
  QImage picture(5, 5, QImage::Format_RGB32);
  picture.fill(QColor(255, 0, 0));
  s.SetPicture(picture);
  s.Line(10, 10, 20, 20, LineForm::BoxFill);
  s.Cls();
  EXPECT_EQ(s.Pixel(2, 2), kRed);
  EXPECT_EQ(s.Pixel(15, 15), kBlue);
  EXPECT_EQ(s.CurrentX(), 0);
  EXPECT_EQ(s.CurrentY(), 0);
  s.ClearPicture();
  EXPECT_EQ(s.Pixel(2, 2), kBlue);
}

// Print puts the text's top-left corner on the current point and moves to the
// next line; the recording keeps text, anchor, angle and font.
TEST(SurfaceTest, RecordingSurfaceKeepsTextAnchorAngleAndFont) {
  RecordingSurface s(400, 300);
  s.Scale(-10, 0, 190, 150);
  s.SetFontName("Courier New");
  s.SetFontSize(12);
  s.SetFontBold(true);
  s.SetFontItalic(true);
  s.SetTextAngle(90);
  s.SetForeColor(kRed);
  s.SetCurrentX(20);
  s.SetCurrentY(30);
  const double th = s.TextHeight("Hello"), tw = s.TextWidth("Hello");
  s.Print("Hello");
  s.PrintNoNewline("ab");

  const auto prints = s.Calls("Print");
  ASSERT_EQ(prints.size(), 1u);
  const auto& c = prints[0];
  EXPECT_EQ(c.text, "Hello");
  EXPECT_EQ(c.args, (std::vector<double>{20, 30}));
  EXPECT_EQ(c.textAngle, 90);
  EXPECT_EQ(c.fontName, "Courier New");
  EXPECT_EQ(c.fontSize, 12);
  EXPECT_TRUE(c.fontBold);
  EXPECT_TRUE(c.fontItalic);
  EXPECT_EQ(c.color, kRed);
  EXPECT_DOUBLE_EQ(c.textWidth, tw);
  EXPECT_DOUBLE_EQ(c.textHeight, th);
  const auto rest = s.Calls("PrintNoNewline");
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_DOUBLE_EQ(rest[0].args[0], -10);  // Print went back to the left edge
  EXPECT_DOUBLE_EQ(rest[0].args[1], 30 + th);
  EXPECT_NEAR(s.CurrentX(), -10 + s.TextWidth("ab"), 1e-9);

  // 12 points are 16 pixels of 96 dpi, half a unit each here; twice the size
  // measures about twice as large, and a cell height sizes the font by it.
  EXPECT_GT(th, 16 / 2.0);
  EXPECT_LT(th, 16 * 1.5 / 2.0);
  s.SetFontSize(24);
  EXPECT_NEAR(s.TextHeight("Hello") / th, 2, 0.15);
  EXPECT_NEAR(s.TextWidth("Hello") / tw, 2, 0.15);
  s.SetFontCellHeight(40 * 15);  // 40 pixels
  EXPECT_NEAR(s.TextHeight("Hello"), 20, 0.5);
  s.SetFontSize(24);  // a size sizes it again
  EXPECT_EQ(s.FontCellHeight(), 0);

  // An image surface measures the same text the same way.
  ImageSurface img(400, 300);
  img.Scale(-10, 0, 190, 150);
  img.SetFontName("Courier New");
  img.SetFontSize(24);
  img.SetFontBold(true);
  img.SetFontItalic(true);
  EXPECT_DOUBLE_EQ(img.TextWidth("Hello"), s.TextWidth("Hello"));
}

// The point after PrintNoNewline is past the text as it was printed, in
// the font and scale of that moment, whatever changes before it is read;
// a point set or a figure drawn afterwards wins.
TEST(SurfaceTest, PointAfterTextIsTheTextsEndAsPrinted) {
  RecordingSurface s(400, 300);
  s.SetFontSize(12);
  const double one = s.TextWidth("Plot"), last = s.TextWidth("ward");
  struct Case {
    const char* what;
    std::function<void(RecordingSurface&)> after;
    double want;
  };
  const std::vector<Case> cases = {
      {"read at once", [](RecordingSurface&) {}, 100 + one},
      {"a larger font", [](RecordingSurface& r) { r.SetFontSize(30); }, 100 + one},
      {"a new scale",
       [](RecordingSurface& r) {
         r.Scale(0, 0, 40, 30);
         r.ScaleDefault();
       },
       100 + one},
      {"hundreds of fonts made and dropped",
       [](RecordingSurface& r) {
         for (int k = 1; k <= 300; ++k) {
           r.SetFontSize(5 + k / 10.0);
           (void)r.TextWidth("x");
         }
       },
       100 + one},
      {"a point set", [](RecordingSurface& r) { r.SetCurrentX(7); }, 7},
      {"a line drawn", [](RecordingSurface& r) { r.Line(1, 2, 30, 40); }, 30},
  };
  for (const Case& c : cases) {
    s.SetFontSize(12);
    s.ScaleDefault();
    s.SetCurrentX(100);
    s.SetCurrentY(50);
    s.PrintNoNewline("Plot");
    c.after(s);
    EXPECT_NEAR(s.CurrentX(), c.want, 1e-9) << c.what;
  }
  // Of lines, the point ends past the last; a scale of half the twips
  // counts the same width in half the units.
  s.SetFontSize(12);
  s.Scale(0, 0, s.Width() / 2, s.Height() / 2);
  s.SetCurrentX(10);
  s.PrintNoNewline("Plotward\r\nward");
  s.ScaleDefault();
  EXPECT_NEAR(s.CurrentX(), 10 + last / 2, 1e-9);
  // Texts that follow each other line up end to end.
  s.SetCurrentX(0);
  s.PrintNoNewline("Plot");
  s.PrintNoNewline("ward");
  EXPECT_NEAR(s.CurrentX(), one + last, 1e-9);
  EXPECT_NEAR(s.Calls("PrintNoNewline").back().args[0], one, 1e-9);
}

// Text ink lies in the measured box turned about the anchor: reading to the
// right at 0 degrees, upward at 90.
TEST(SurfaceTest, TextIsDrawnInItsTurnedBox) {
  for (double angle : {0.0, 90.0}) {
    SCOPED_TRACE(angle);
    ImageSurface s(200, 200);
    s.Scale(0, 0, 200, 200);
    s.SetFontSize(14);
    s.SetTextAngle(angle);
    s.SetCurrentX(100);
    s.SetCurrentY(100);
    const double tw = s.TextWidth("WWWW"), th = s.TextHeight("WWWW");
    s.Print("WWWW");
    const Ink k = InkOf(s, kWhite);
    ASSERT_GT(k.count, 0);
    const double l = 100, r = angle == 0 ? 100 + tw : 100 + th;
    const double t = angle == 0 ? 100 : 100 - tw, b = angle == 0 ? 100 + th : 100;
    EXPECT_GE(k.l, l - 1);
    EXPECT_LE(k.r, r + 1);
    EXPECT_GE(k.t, t - 1);
    EXPECT_LE(k.b, b + 1);
    // the ink spans most of the text's length along its reading direction
    const int length = angle == 0 ? k.r - k.l : k.b - k.t;
    EXPECT_GT(length, 0.8 * tw);
  }
}

// A map draws the same few texts thousands of times, each laid out once and
// kept per font: every text must still come out as Qt draws it afresh, in
// its own font and colour, after font changes, after the picture was taken
// (which ends the painter) and when it looks like markup.
TEST(SurfaceTest, TextsKeptLaidOutDrawAsQtDrawsThemAfresh) {
  struct Text {
    double x, y, size;
    bool bold;
    unsigned color;
    std::string text;
  };
  const std::vector<Text> texts = {
      {5, 5, 10, false, 0, "12"},          {60, 5, 14, true, kRed, "12"},      {5, 40, 10, false, kBlue, "12"},
      {60, 40, 14, true, 0, "<b>Own</b>"}, {5, 80, 10, false, 0, "A\r\nB"}, {60, 110, 14, true, kGreen, "12"},
      {120, 5, 10, false, 0, "12"},        {120, 60, 8, true, kRed, "\xC9t\xE9"},
  };
  ImageSurface s(200, 160);
  s.Scale(0, 0, 200, 160);
  QImage want(200, 160, QImage::Format_RGB32);
  want.setDotsPerMeterX(s.Image().dotsPerMeterX());
  want.setDotsPerMeterY(s.Image().dotsPerMeterY());
  want.fill(Qt::white);
  for (size_t i = 0; i < texts.size(); ++i) {
    const Text& t = texts[i];
    s.SetFontSize(t.size);
    s.SetFontBold(t.bold);
    s.SetForeColor(t.color);
    s.SetCurrentX(t.x);
    s.SetCurrentY(t.y);
    s.Print(t.text);
    if (i == 3) (void)s.Image();  // the painter ends and a new one starts
    QPainter p(&want);
    p.setFont(s.CurrentFont());
    p.setPen(QColor(t.color & 0xFF, (t.color >> 8) & 0xFF, (t.color >> 16) & 0xFF));
    const QFontMetricsF fm(s.CurrentFont(), &want);
    double baseline = t.y + fm.ascent();
    for (const QString& line : QString::fromLatin1(t.text.c_str()).split(QStringLiteral("\n"))) {
      QString l = line;
      if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
      p.drawText(QPointF(t.x, baseline), l);
      baseline += fm.height();
    }
  }
  const QImage got = s.Image().convertToFormat(QImage::Format_RGB32);
  int differ = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x) differ += got.pixel(x, y) != want.pixel(x, y);
  EXPECT_EQ(differ, 0);
}

// A drawing of every kind of figure, with one thing of it changed per
// variant, as a window's map drawn again after a change.
struct Variant {
  const char* name;
  bool cls = true;            // begins by clearing the whole surface
  unsigned lineColor = kRed;  // the pen of the line and outlines
  int fillStyle = 0;
  double textX = 5;
  bool bold = false;
  std::string text = "Lot 7";
  int drawMode = 13;
  bool picture = false;
  int drawWidth = 1;          // the outlines' and the ellipse's pen
  int drawStyle = 0;
  unsigned fillColor = kGreen;
  unsigned ellipseColor = kRed;  // the pen of the ellipses
  double fontSize = 9;
  bool italic = false;
  double textAngle = 0;
  unsigned textColor = kBlue;
  double radius = 6;
  double scaleRight = 60;
  unsigned backColor = kWhite;
  unsigned afterFill = kGreen;  // left in the fill colour after the box, before the text
};

void DrawVariant(platform::Surface& s, const Variant& v, const QImage& picture) {
  s.Scale(0, 0, v.scaleRight, 40);
  if (v.cls) {
    s.SetBackColor(v.backColor);  // clears the surface
    s.Cls();
  }
  s.SetForeColor(v.lineColor);
  s.SetDrawMode(v.drawMode);
  s.SetDrawWidth(1);
  s.SetDrawStyle(0);
  s.Line(1, 1, 58, 38);
  s.SetDrawMode(13);
  s.SetFillStyle(v.fillStyle);
  s.SetFillColor(v.fillColor);
  s.SetDrawWidth(v.drawWidth);
  s.SetDrawStyle(v.drawStyle);
  s.Line(10, 10, 30, 20, LineForm::Box);
  s.SetForeColor(v.ellipseColor);
  s.Circle(45, 12, v.radius);
  s.Circle(45, 30, 5, 0.5, 2.5);
  s.SetDrawWidth(1);
  s.SetDrawStyle(0);
  s.SetFillColor(v.afterFill);
  s.SetFontSize(v.fontSize);
  s.SetFontBold(v.bold);
  s.SetFontItalic(v.italic);
  s.SetTextAngle(v.textAngle);
  s.SetForeColor(v.textColor);
  s.SetCurrentX(v.textX);
  s.SetCurrentY(25);
  s.PrintNoNewline(v.text);
  if (v.picture) s.PaintPicture(picture, 2, 2, 6, 6);
}

QImage Pixels(ImageSurface& s) { return s.Image().convertToFormat(QImage::Format_RGB32); }

// A kept drawing is painted only when it differs from the one the image
// holds, and the image and the surface's state end as a drawing painted
// straight away leaves them.
TEST(SurfaceTest, KeptDrawingIsPaintedOnlyWhenItDiffersFromTheLastOne) {
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(QColor(0, 128, 255));
  struct Step {
    Variant v;
    bool painted;
  };
  const Variant base{"base"};
  Variant color = base, fill = base, moved = base, bold = base, text = base, xored = base, pic = base,
          noCls = base;
  color.name = "another line colour", color.lineColor = kGreen;
  fill.name = "another fill style", fill.fillStyle = 1;
  moved.name = "the text moved", moved.textX = 6;
  bold.name = "a bold font", bold.bold = true;
  text.name = "another text", text.text = "Lot 8";
  xored.name = "another draw mode", xored.drawMode = 7;
  pic.name = "a picture", pic.picture = true;
  noCls.name = "no clearing first";
  noCls.cls = false;
  // Each thing a figure is drawn with, changed alone, paints again; what no
  // figure is drawn with (the fill colour left behind after the last box)
  // does not.
  Variant width = base, style = base, fillColor = base, ellipse = base, size = base, italic = base,
          angle = base, textColor = base, radius = base, scale = base, back = base, after = base;
  width.name = "a wider pen", width.drawWidth = 3;
  style.name = "another draw style", style.drawStyle = 2;
  fillColor.name = "another fill colour", fillColor.fillColor = kBlue;
  ellipse.name = "another ellipse colour", ellipse.ellipseColor = kBlue;
  size.name = "another font size", size.fontSize = 11;
  italic.name = "an italic font", italic.italic = true;
  angle.name = "a turned text", angle.textAngle = 30;
  textColor.name = "another text colour", textColor.textColor = kGreen;
  radius.name = "a larger circle", radius.radius = 7;
  scale.name = "another scale", scale.scaleRight = 70;
  back.name = "another back colour", back.backColor = kGreen;
  after.name = "another fill colour left behind", after.afterFill = kBlue;
  const Step steps[] = {
      {base, true},      {base, false},      {color, true},     {color, false},   {base, true},
      {fill, true},      {moved, true},      {bold, true},      {bold, false},    {text, true},
      {xored, true},     {xored, false},     {pic, true},       {pic, false},     {noCls, true},
      {noCls, true},     {base, true},       {base, false},     {width, true},    {width, false},
      {style, true},     {fillColor, true},  {fillColor, false}, {ellipse, true}, {size, true},
      {italic, true},    {angle, true},      {angle, false},    {textColor, true}, {radius, true},
      {scale, true},     {scale, false},     {back, true},      {back, false},    {base, true},
      {after, false},    {base, false},
  };
  ImageSurface kept(120, 80);
  ImageSurface direct(120, 80);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.v.name);
    kept.BeginKeeping();
    DrawVariant(kept, step.v, picture);
    EXPECT_EQ(kept.EndKeeping(), step.painted);
    DrawVariant(direct, step.v, picture);
    EXPECT_EQ(Pixels(kept), Pixels(direct));
    EXPECT_DOUBLE_EQ(kept.CurrentX(), direct.CurrentX());
    EXPECT_EQ(kept.ForeColor(), direct.ForeColor());
    EXPECT_EQ(kept.FillStyle(), direct.FillStyle());
    EXPECT_EQ(kept.FontBold(), direct.FontBold());
  }
}

// Whatever else paints on the surface, or reads it in the middle of a kept
// drawing, the next kept drawing is painted and the image is the one a
// drawing painted straight away gives.
TEST(SurfaceTest, KeptDrawingGivesWayToOtherPaintingReadsAndResizes) {
  const QImage none;
  const Variant base{"base"};
  struct Case {
    const char* name;
    std::function<void(ImageSurface&)> between;  // after a kept drawing
    bool readDuring;                             // Image() read in the middle
  };
  const Case cases[] = {
      {"a line painted straight away", [](ImageSurface& s) { s.Line(0, 0, 50, 30, LineForm::Line, kGreen); },
       false},
      {"a new back colour", [](ImageSurface& s) { s.SetBackColor(kGreen); }, false},
      {"a resize", [](ImageSurface& s) { s.Resize(100, 90); }, false},
      {"the image read during the drawing", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageSurface kept(120, 80), direct(120, 80);
    kept.BeginKeeping();
    DrawVariant(kept, base, none);
    EXPECT_TRUE(kept.EndKeeping());
    DrawVariant(direct, base, none);
    if (c.between) {
      c.between(kept);
      c.between(direct);
    }
    kept.BeginKeeping();
    kept.Scale(0, 0, 60, 40);
    kept.Cls();
    kept.Line(1, 1, 30, 30);
    if (c.readDuring) {
      direct.Scale(0, 0, 60, 40);
      direct.Cls();
      direct.Line(1, 1, 30, 30);
      EXPECT_EQ(Pixels(kept), Pixels(direct));
    }
    kept.SetBackColor(kWhite);
    direct.SetBackColor(kWhite);
    DrawVariant(kept, base, none);
    DrawVariant(direct, base, none);
    EXPECT_TRUE(kept.EndKeeping());
    EXPECT_EQ(kept.WidthPx(), direct.WidthPx());
    EXPECT_EQ(Pixels(kept), Pixels(direct));
    // Nothing else in between: the same drawing made again is kept.
    for (int again = 0; again < 2; ++again) {
      kept.BeginKeeping();
      kept.SetBackColor(kWhite);
      DrawVariant(kept, base, none);
      const bool painted = kept.EndKeeping();
      if (again == 1) {
        EXPECT_FALSE(painted);
      }
    }
    EXPECT_EQ(Pixels(kept), Pixels(direct));
  }
}

}  // namespace
