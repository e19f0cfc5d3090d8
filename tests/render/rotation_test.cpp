#include "render/rotation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/scripted_prompts.h"
#include "platform/surface.h"
#include "render/drawing_state.h"
#include "render/colors_fixture.h"

using platform::ImageSurface;
using platform::RecordingSurface;
using render::MapPoint;
using render::Drawing;

namespace {

using render_test::kWhite;
using render_test::kRed;

class RotationTest : public ::testing::Test {
 protected:
  void SetUp() override { Drawing().reset(); }
  void TearDown() override { Drawing().reset(); }
  void Turn(double angle, float cx, float cy) {
    Drawing().RotationAngle = angle;
    Drawing().RotationCenter = {cx, cy};
  }
  // A request that draws on the surface.
  static render::DrawRequest On(platform::Surface& s) {
    render::DrawRequest request;
    request.Surface = &s;
    return request;
  }
};

TEST_F(RotationTest, RotatePointTable) {
  struct Case {
    float cx, cy, x, y;
    double angle;
    float ex, ey;
  };
  const Case cases[] = {
      {0, 0, 10.5f, 3.25f, 0, 10.5f, 3.25f},  // no turn: not rounded either
      {0, 0, 10, 0, 90, 0, -10},               // a quarter turn counter-clockwise points up
      {0, 0, 10, 0, -90, 0, 10},
      {0, 0, 10, 0, 30, 8, -5},                // 8.66 and -5.0 rounded down
      {0, 0, -10, 0, 30, -9, 5},               // -8.66 rounds down to -9
      {0, 0, 0, 10, 180, 0, -10},              // straight below the centre, half a turn
      {10, 10, 10, 0, 90, 0, 10},              // above the centre turns to its left
      {5, 5, 5, 5, 45, 5, 5},                  // the centre stays put
      {0, 0, 10, 0, 450, 0, -10},              // a turn and a quarter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << "," << c.y << ") by " << c.angle << " about (" << c.cx
                                    << "," << c.cy << ")");
    Drawing().RotationCenter = {c.cx, c.cy};
    MapPoint out;
    render::RotatePoint(c.x, c.y, c.angle, out);
    EXPECT_EQ(out.x, c.ex);
    EXPECT_EQ(out.y, c.ey);
  }
  // An absurd angle from a map's text still ends, and still turns about the centre.
  Drawing().RotationCenter = {0, 0};
  const MapPoint far = render::RotatePoint(100, 0, 1e30);
  EXPECT_NEAR(std::hypot(far.x, far.y), 100, 1.5);
}

// Pushes nest: a member that turns itself and turns back restores the
// block's turn for the siblings after it.
TEST_F(RotationTest, PushAndPopNest) {
  Turn(0, 1, 2);
  render::PushRotation(30, 10, 20);  // the block
  render::PushRotation(45, 5, 6);    // a member inside it
  EXPECT_EQ(Drawing().RotationAngle, 45);
  render::PopRotation();
  EXPECT_EQ(Drawing().RotationAngle, 30);
  EXPECT_EQ(Drawing().RotationCenter.x, 10);
  EXPECT_EQ(Drawing().RotationCenter.y, 20);
  render::PopRotation();
  EXPECT_EQ(Drawing().RotationAngle, 0);
  EXPECT_EQ(Drawing().RotationCenter.x, 1);
  EXPECT_EQ(Drawing().RotationCenter.y, 2);
  EXPECT_TRUE(Drawing().RotationSave.empty());
  Turn(60, 3, 3);
  render::PopRotation();  // more pops than pushes end unturned
  EXPECT_EQ(Drawing().RotationAngle, 0);
}

// Boxes on a 100 x 100 surface at one pixel per unit.
TEST_F(RotationTest, BoxesTurnAboutTheCentre) {
  ImageSurface s(100, 100);
  s.Scale(0, 0, 100, 100);
  render::RequestScope drawing(On(s));

  // Unturned: a box with its wide outline inside, whatever the draw style.
  s.SetDrawWidth(3);
  s.SetDrawStyle(0);
  render::DrawRotatedBox(20, 20, 40, 30);
  EXPECT_EQ(s.Pixel(20, 25), 0u);
  EXPECT_EQ(s.Pixel(19, 25), kWhite);
  EXPECT_EQ(s.Pixel(22, 25), 0u);
  EXPECT_EQ(s.Pixel(23, 25), kWhite);
  EXPECT_EQ(s.DrawStyle(), 0);  // put back

  // A quarter turn: the box between the turned corners (40,50) and (50,30).
  s.Cls();
  s.SetDrawWidth(1);
  Turn(90, 50, 50);
  render::DrawRotatedBox(50, 40, 70, 50);
  EXPECT_EQ(s.Pixel(40, 30), 0u);
  EXPECT_EQ(s.Pixel(50, 50), 0u);
  EXPECT_EQ(s.Pixel(40, 50), 0u);
  EXPECT_EQ(s.Pixel(45, 29), kWhite);
  EXPECT_EQ(s.Pixel(51, 40), kWhite);
  EXPECT_EQ(s.Pixel(60, 45), kWhite);  // nothing where the unturned box was

  // Any other angle: four turned edges; a solid fill is laid in strokes of the
  // fill colour, a hatched fill is not imitated.
  for (int fillStyle : {0, 2}) {
    SCOPED_TRACE(fillStyle);
    s.Cls();
    Turn(30, 50, 50);
    s.SetFillStyle(fillStyle);
    s.SetFillColor(kRed);
    render::DrawRotatedBox(40, 40, 80, 60);
    for (auto [x, y] : {std::pair{40.f, 40.f}, {80.f, 40.f}, {40.f, 60.f}, {80.f, 60.f}}) {
      const MapPoint p = render::RotatePoint(x, y, 30);
      EXPECT_EQ(s.Pixel(int(p.x), int(p.y)), 0u) << "corner " << x << "," << y;
    }
    const MapPoint mid = render::RotatePoint(60, 50, 30);
    EXPECT_EQ(s.Pixel(int(mid.x), int(mid.y)), fillStyle == 0 ? kRed : kWhite);
    EXPECT_EQ(s.Pixel(79, 59), kWhite);  // the unturned corner
    EXPECT_EQ(s.DrawWidth(), 1);
    EXPECT_EQ(s.ForeColor(), 0u);
  }
}

TEST_F(RotationTest, StrokesOfATurnedSolidFill) {
  RecordingSurface s(200, 200);
  s.Scale(0, 0, 100, 100);  // 2 px per unit
  render::RequestScope drawing(On(s));
  Turn(45, 0, 0);
  s.SetFillStyle(0);
  s.SetFillColor(kRed);
  render::DrawRotatedBox(0, 0, 40, 20);  // h = 1: 19 strokes, 2 px apart, drawn 3 px wide
  const auto lines = s.Calls("Line");
  ASSERT_EQ(lines.size(), 19u + 4u);
  for (size_t i = 0; i < 19; ++i) {
    EXPECT_EQ(lines[i].color, kRed);
    EXPECT_EQ(lines[i].drawWidth, 3);
    const MapPoint a = render::RotatePoint(1, float(i + 1), 45), b = render::RotatePoint(39, float(i + 1), 45);
    EXPECT_EQ(lines[i].args, (std::vector<double>{a.x, a.y, b.x, b.y}));
  }
  EXPECT_EQ(lines[19].color, 0u);
  EXPECT_EQ(lines[19].drawWidth, 1);
  // A box without height draws its edges only, and ends.
  s.ClearCalls();
  render::DrawRotatedBox(0, 5, 40, 5);
  EXPECT_EQ(s.Calls("Line").size(), 4u);
}

TEST_F(RotationTest, ArcsAndCircles) {
  RecordingSurface s(100, 100);
  s.Scale(0, 0, 100, 100);
  render::RequestScope drawing(On(s));
  struct Case {
    const char* name;
    double angle;
    int start, end;
    const char* op;
    double rx, ry;       // pixels
    double first, last;  // Arc: radians
  };
  const Case cases[] = {
      {"full by 0 and 720", 0, 0, 720, "Circle", 20, 10, 0, 0},
      {"arc, start -90 kept", 0, -90, 180, "Arc", 20, 10, -M_PI / 2, M_PI},
      {"a whole turn", 0, 360, 360, "Arc", 20, 10, 2 * M_PI, 2 * M_PI},
      {"quarter turn swaps the axes", 90, 0, 90, "Circle", 10, 20, 0, 0},
      {"other turns: circle of the smaller radius", 30, 0, 90, "Circle", 10, 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.ClearCalls();
    Turn(c.angle, 50, 50);
    render::DrawRotatedArc(60, 50, 20, 10, 0.5, c.start, c.end);
    ASSERT_EQ(s.Calls().size(), 1u);
    const auto& call = s.Calls()[0];
    EXPECT_EQ(call.op, c.op);
    const MapPoint centre = render::RotatePoint(60, 50, c.angle);
    EXPECT_DOUBLE_EQ(call.args[0], centre.x);
    EXPECT_DOUBLE_EQ(call.args[1], centre.y);
    EXPECT_NEAR(call.args[2], c.rx, 1e-9);
    EXPECT_NEAR(call.args[3], c.ry, 1e-9);
    if (call.op == "Arc") {
      EXPECT_NEAR(call.args[4], c.first, 1e-9);
      EXPECT_NEAR(call.args[5], c.last, 1e-9);
    }
  }
  // Radii below zero are drawn as none.
  s.ClearCalls();
  Turn(0, 0, 0);
  render::DrawRotatedArc(50, 50, -4, -2, 0.5, 0, 360);
  EXPECT_EQ(s.Calls()[0].args[2], 0);
  render::DrawRotatedCircle(60, 50, 5);
  Turn(90, 50, 50);
  render::DrawRotatedCircle(60, 50, 5);
  EXPECT_EQ(s.Calls()[1].args, (std::vector<double>{60, 50, 5, 5}));
  EXPECT_EQ(s.Calls()[2].args, (std::vector<double>{50, 40, 5, 5}));
}

// A text height in map units becomes a font of that many points' worth of
// twips, 1.7 x the size in 96 dpi pixels high and turned with the map; it is
// used for one text and let go.
TEST_F(RotationTest, TurnedTextsAreCentredOnTheTurnedPoint) {
  RecordingSurface s(400, 400);
  s.Scale(0, 0, 200, 200);  // 2 px, 30 twips per unit
  render::RequestScope drawing(On(s));
  for (double angle : {0.0, 90.0, 30.0}) {
    SCOPED_TRACE(angle);
    s.ClearCalls();
    Turn(angle, 100, 100);
    render::SetTextHeight(10);  // 300 twips: 15 points
    EXPECT_EQ(Drawing().RotatedFont.Height, 26);  // 25.5 rounds to even
    EXPECT_EQ(Drawing().RotatedFont.Escapement, int(angle * 10));
    render::DrawRotatedText(120, 100, "Row 12", "CTR");
    const auto prints = s.Calls("Print");
    ASSERT_EQ(prints.size(), 1u);
    const auto& p = prints[0];
    EXPECT_EQ(p.text, "Row 12");
    EXPECT_EQ(p.fontSize, 15);
    EXPECT_EQ(p.cellHeight, 26 * 15);
    EXPECT_EQ(p.textAngle, angle);
    EXPECT_NEAR(p.textHeight, 26 / 2.0, 0.5);  // the cell height, in units
    const MapPoint corner = render::RotatePoint(float(120 - p.textWidth / 2), float(100 - p.textHeight / 2), angle);
    EXPECT_NEAR(p.args[0], corner.x, 1e-4);
    EXPECT_NEAR(p.args[1], corner.y, 1e-4);
    // the font is let go: the surface prints unturned at its own size again
    EXPECT_FALSE(Drawing().RotatedFontMade);
    EXPECT_EQ(s.TextAngle(), 0);
    EXPECT_EQ(s.FontCellHeight(), 0);
  }
  // At 90 degrees the text reads upward, its middle on the turned point.
  Turn(90, 100, 100);
  render::SetTextHeight(10);
  s.ClearCalls();
  render::DrawRotatedText(100, 80, "Row 12", "");  // top-left corner mode
  const auto p = s.Calls("Print")[0];
  EXPECT_EQ(p.args, (std::vector<double>{80, 100}));
}

TEST_F(RotationTest, SmallAndZeroFontSizes) {
  RecordingSurface s(100, 100);
  s.Scale(0, 0, 100, 100);
  {
    render::RequestScope drawing(On(s));
    render::CreateRotatedFont(1.5f);
    render::DrawRotatedText(10, 10, "tiny", "");
    EXPECT_TRUE(s.Calls("Print").empty());
    EXPECT_FALSE(Drawing().RotatedFontMade);

    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage("Font size 0 not allowed.", platform::MsgResult::OK);
    EXPECT_EQ(render::CreateRotatedFont(0), 0);
    EXPECT_FALSE(Drawing().RotatedFontMade);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  // Without a target nothing is drawn and nothing fails.
  EXPECT_EQ(render::DrawTarget(), nullptr);
  render::DrawRotatedBox(0, 0, 1, 1);
  render::DrawRotatedText(0, 0, "x", "CTR");
}

}  // namespace
