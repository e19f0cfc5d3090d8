#include "render/shapes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "platform/scripted_prompts.h"
#include "platform/surface.h"
#include "render/drawing_state.h"
#include "render/drawmap.h"
#include "render/labels.h"
#include "support/struc_fixture.h"
#include "render/colors_fixture.h"

using platform::ImageSurface;
using platform::RecordingSurface;
using render::Drawing;

namespace {

using render_test::kWhite;
using render_test::kBlack;
using render_test::kRed;

class ShapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    s_ = std::make_unique<struc_test::StrucBuilder>();
  }
  void TearDown() override { Drawing().reset(); }
  // A record of the map at (x, y) in map units.
  int32_t Add(const std::string& type, const std::string& attr, float x, float y, float w, float h) {
    return s_->Add(type, "1", s_->map, attr, x, y, w, h);
  }
  // The map drawn at 2 pixels per unit with its origin 10 units inside the
  // surface's top-left corner: map point (0, 0) is pixel (20, 20).
  void Draw(platform::Surface& target) {
    s_->Build();
    render::DrawMap(render::DrawRequest(target, "grv", ""), -10, -10, 90, 90, s_->map);
  }
  std::unique_ptr<struc_test::StrucBuilder> s_;
};

TEST(ParseMapColor, HexAndGreyLevels) {
  const struct {
    const char* text;
    unsigned colour;
  } cases[] = {
      {"", 0xFFFFFF},       {"0", 0xFFFFFF},        {"1", 0xDFDFDF},         {"3", 0x9F9F9F},
      {"7", 0x1F1F1F},      {"8", 0},               {"9", 0},                {"12", 0},
      {"-3", 0xFFFFFF},     {"abc", 0xFFFFFF},      {"2.5", 0xBFBFBF},       {"&HFF", 0xFF},
      {"&hE0C080", 0xE0C080}, {"&H1000000", 0xFFFFFF}, {"&H", 0},           {"&HZZ", 0},
      // numbers past every range
      {"&H7FFFFFFF", 0xFFFFFF}, {"&H8000000000000000", 0xFFFFFF}, {"&O77777777777777777777", 0},
      {"1e19", 0},          {"-1e19", 0xFFFFFF},    {"1e308", 0},            {"1e400", 0},
      {"inf", 0xFFFFFF},    {"nan", 0xFFFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(render::ParseMapColor(c.text), c.colour) << '"' << c.text << '"';
}

// A solid box lands on exactly its pixels with a negative scale origin, and
// pixels map back to the same map units.
TEST_F(ShapeTest, SolidBoxOnItsPixelsWithANegativeOrigin) {
  Add("BOX", "F.8", 0, 0, 10, 5);
  ImageSurface img(200, 200);
  Draw(img);
  EXPECT_DOUBLE_EQ(img.ScaleLeft(), -10);
  EXPECT_DOUBLE_EQ(img.ToPixelX(0), 20);
  EXPECT_DOUBLE_EQ(img.FromPixelX(20), 0);
  EXPECT_DOUBLE_EQ(img.FromPixelY(img.ToPixelY(37.5)), 37.5);
  for (int px = 18; px <= 42; ++px)
    for (int py = 18; py <= 32; ++py) {
      const bool inside = px >= 20 && px <= 40 && py >= 20 && py <= 30;
      ASSERT_EQ(img.Pixel(px, py), inside ? kBlack : kWhite) << px << "," << py;
    }
}

TEST_F(ShapeTest, OutlinesAndFillStyles) {
  // Empty attribute: a black one-pixel outline, nothing inside.
  Add("BOX", "", 0, 0, 10, 10);
  // Grey horizontal hatching with the outline in the same grey.
  Add("BOX", "F.3.2", 20, 0, 10, 10);
  // A red outline 2 map units (4 pixels) wide, inside the box.
  Add("BOX", "B.2.&HFF", 40, 0, 10, 10);
  // An outline style below 0 is taken as solid.
  Add("BOX", "B.1.8.-4", 0, 20, 10, 10);
  ImageSurface img(200, 200);
  Draw(img);
  EXPECT_EQ(img.Pixel(20, 25), kBlack);
  EXPECT_EQ(img.Pixel(21, 25), kWhite);
  EXPECT_EQ(img.Pixel(30, 30), kWhite);

  const unsigned grey = 0x9F9F9F;
  EXPECT_EQ(img.Pixel(60, 25), grey);  // outline
  int greyRows = 0, whiteRows = 0;
  for (int py = 22; py <= 38; ++py) (img.Pixel(70, py) == grey ? greyRows : whiteRows)++;
  EXPECT_GT(greyRows, 0);
  EXPECT_GT(whiteRows, 0);

  for (int px = 100; px <= 103; ++px) EXPECT_EQ(img.Pixel(px, 30), kRed) << px;
  EXPECT_EQ(img.Pixel(104, 30), kWhite);
  EXPECT_EQ(img.Pixel(99, 30), kWhite);

  for (int py = 60; py <= 80; ++py) EXPECT_EQ(img.Pixel(20, py), kBlack) << py;
  // The pen is put back after each shape.
  EXPECT_EQ(img.DrawWidth(), 1);
  EXPECT_EQ(img.FillStyle(), 1);
}

TEST_F(ShapeTest, LinesRunCornerToCornerAndWideOnesMoveInward) {
  Add("LIN", "", 0, 0, 20, 10);     // down: (0,0) to (20,9)
  Add("LIN", "U", 30, 0, 20, 10);   // up: (30,10) to (49,0)
  ImageSurface img(200, 200);
  Draw(img);
  EXPECT_EQ(img.Pixel(20, 20), kBlack);
  EXPECT_EQ(img.Pixel(60, 38), kBlack);
  EXPECT_EQ(img.Pixel(80, 40), kBlack);
  EXPECT_EQ(img.Pixel(118, 20), kBlack);
  EXPECT_EQ(img.Pixel(20, 38), kWhite);

  const struct {
    const char* attr;
    std::vector<double> line;
    int widthPx;
  } cases[] = {
      {"B.4", {2, 2, 18, 7}, 8},
      {"B.3", {2, 2, 18, 7}, 6},
      {"B.5", {2, 2, 18, 7}, 10},
      {"B.4/U", {2, 8, 17, 2}, 8},
  };
  for (const auto& c : cases) {
    SetUp();
    Add("LIN", c.attr, 0, 0, 20, 10);
    RecordingSurface rec(200, 200);
    Draw(rec);
    const auto lines = rec.Calls("Line");
    ASSERT_EQ(lines.size(), 1u) << c.attr;
    EXPECT_EQ(lines[0].args, c.line) << c.attr;
    EXPECT_EQ(lines[0].drawWidth, c.widthPx) << c.attr;
  }
}

TEST_F(ShapeTest, TextsPlacedAndEscaped) {
  const int32_t hello = Add("TXT", "Hello\\sWorld", 0, 0, 40, 10);
  RecordingSurface rec(200, 200);
  Draw(rec);
  auto prints = rec.Calls("Print");
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].text, "Hello World");
  EXPECT_EQ(prints[0].textAngle, 0);
  // Centred across the record, its top at the record's top, 0.7 of its height high.
  EXPECT_NEAR(prints[0].args[0] + prints[0].textWidth / 2, 20, 1.0);
  EXPECT_EQ(prints[0].args[1], 0);
  EXPECT_NEAR(prints[0].fontSize, 7 * rec.Height() / rec.ScaleHeight() / 20, 1e-3);
  EXPECT_EQ(core::StructureModel().StrucAttrs[hello], "T.Hello\\sWorld");

  const struct {
    const char* attr;
    std::vector<std::string> texts;
  } escapes[] = {
      {"T.Mr\\.Smith", {"Mr.Smith"}},
      {"T.a\\/b", {"a/b"}},
      {"T.a\\\\s", {"a\\ "}},
      {"T.x\\cy\\uz", {"x,y_z"}},
      {"T.Line1.10.L.5/T.Line2", {"Line1", "Line2"}},
  };
  for (const auto& e : escapes) {
    SetUp();
    Add("TXT", e.attr, 0, 0, 40, 30);
    RecordingSurface r2(200, 200);
    Draw(r2);
    prints = r2.Calls("Print");
    ASSERT_EQ(prints.size(), e.texts.size()) << e.attr;
    for (size_t i = 0; i < prints.size(); ++i) EXPECT_EQ(prints[i].text, e.texts[i]) << e.attr;
  }
  // Two lines a text height apart, both at the left edge.
  EXPECT_EQ(prints[0].args[1], 5);
  EXPECT_EQ(prints[1].args[1], 15);
  EXPECT_NEAR(prints[0].args[0], 0, 0.01);
  EXPECT_NEAR(prints[1].args[0], 0, 0.01);
  EXPECT_EQ(prints[0].fontSize, prints[1].fontSize);
}

TEST_F(ShapeTest, VerticalTextReadsUpwardCentredWithItsOwnWidth) {
  Add("TXT", "T.Hello/V", 0, 0, 20, 60);
  RecordingSurface rec(200, 200);
  rec.SetFontSize(40);  // a large font left on the surface must not shift the text
  Draw(rec);
  const auto prints = rec.Calls("Print");
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].textAngle, 90);
  // Left side on the record's left edge, centred on its middle height.
  EXPECT_EQ(prints[0].args[0], 0);
  EXPECT_NEAR(prints[0].args[1] - prints[0].textWidth / 2, 30, 1.0);
}

TEST_F(ShapeTest, ArrowAfterTextAndPenBack) {
  Add("TXT", "T.Here/P", 0, 0, 40, 10);
  RecordingSurface rec(200, 200);
  Draw(rec);
  const auto lines = rec.Calls("Line");
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& l : lines) EXPECT_EQ(l.drawWidth, 4);
  EXPECT_EQ(rec.DrawWidth(), 1);
  EXPECT_TRUE(Drawing().ShapeText.Arrow.empty());
}

TEST_F(ShapeTest, BadItemReportedAndTheRestDrawn) {
  Add("BOX", "Q.1/F.8", 0, 0, 10, 10);
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("bad attribute onBOX record\r\nBOX attrib: Q.1/F.8", platform::MsgResult::OK);
  ImageSurface img(200, 200);
  Draw(img);
  EXPECT_EQ(prompts->Remaining(), 0u);
  EXPECT_EQ(img.Pixel(30, 30), kBlack);
}

}  // namespace
