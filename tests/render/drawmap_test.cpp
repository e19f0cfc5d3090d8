#include "render/drawmap.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "core/distance.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "platform/scripted_prompts.h"
#include "platform/surface.h"
#include "render/dimensions.h"
#include "render/drawing_state.h"
#include "render/labels.h"
#include "render/rotation.h"
#include "support/damaged_struc_fixture.h"
#include "support/recorded_calls.h"
#include "support/struc_fixture.h"
#include "render/colors_fixture.h"

using platform::ImageSurface;
using platform::RecordingSurface;
using render::Drawing;

namespace {

using render_test::kWhite;
using render_test::kBlack;

// A recording surface that also notes what the renderers read as the
// drawing's request and top record at each line and text drawn.
class WatchedSurface : public RecordingSurface {
 public:
  using RecordingSurface::RecordingSurface;
  std::vector<render::DrawRequest> requests;
  std::vector<int32_t> tops;

 protected:
  void DrawLine(double x1, double y1, double x2, double y2, platform::LineForm form, unsigned color) override {
    Note();
    RecordingSurface::DrawLine(x1, y1, x2, y2, form, color);
  }
  void DrawText(double x, double y, const std::string& text, bool newline) override {
    Note();
    RecordingSurface::DrawText(x, y, text, newline);
  }

 private:
  void Note() {
    requests.push_back(Drawing().Request);
    tops.push_back(Drawing().DrawTopRecord);
  }
};

// A surface whose drawing fails, as a picture that cannot be made does.
class FailingSurface : public RecordingSurface {
 public:
  using RecordingSurface::RecordingSurface;

 protected:
  void DrawLine(double, double, double, double, platform::LineForm, unsigned) override {
    throw std::runtime_error("no picture");
  }
};

class DrawMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    s_ = std::make_unique<struc_test::StrucBuilder>();
  }
  void TearDown() override { Drawing().reset(); }
  int32_t Add(const std::string& type, const std::string& id, int32_t owner, const std::string& attr, float x,
              float y, float w, float h) {
    return s_->Add(type, id, owner, attr, x, y, w, h);
  }
  int32_t Lot(const std::string& id, int32_t owner, const std::string& attr, float x, float y, float w, float h) {
    const int32_t r = s_->AddLot(id, owner, 0, attr);
    auto& c = core::StructureModel().StrucCols;
    s_->Set(r, c.Xcoord, Num(x));
    s_->Set(r, c.Ycoord, Num(y));
    s_->Set(r, c.XSize, Num(w));
    s_->Set(r, c.YSize, Num(h));
    return r;
  }
  static std::string Num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  void Draw(platform::Surface& t, const std::string& level, const std::string& options, float x1 = 0,
            float y1 = 0, float x2 = 100, float y2 = 100) {
    s_->Build();
    render::DrawMap(render::DrawRequest(t, level, options), x1, y1, x2, y2, s_->map);
  }
  static std::vector<std::string> Texts(const RecordingSurface& r) {
    std::vector<std::string> out;
    for (const auto& c : r.Calls("Print")) out.push_back(c.text);
    return out;
  }
  std::unique_ptr<struc_test::StrucBuilder> s_;
};

TEST_F(DrawMapTest, OptionsLevelAndVisibility) {
  using render::DetailLevel;
  const struct {
    const char* text;
    DetailLevel level;
  } levels[] = {{"grv", DetailLevel::GraveIds}, {" NAM\t", DetailLevel::Names}, {"Lot", DetailLevel::Lots},
                {"blk", DetailLevel::Blocks},   {"sec", DetailLevel::Sections},   {"cem", DetailLevel::Cemeteries},
                {"WC2", DetailLevel::Maps},     {"xxx", DetailLevel::Plain},      {"", DetailLevel::Plain},
                {"g rv", DetailLevel::Plain}};
  for (const auto& l : levels) EXPECT_EQ(render::ParseDetailLevel(l.text), l.level) << '"' << l.text << '"';

  Add("BOX", "1", s_->map, "", 10, 10, 20, 20);
  WatchedSurface rec(100, 100);
  rec.SetVisible(false);
  render::DrawRequest request(rec, "  GRV ", " prt , Sel ,xyz,prt");
  EXPECT_TRUE(request.PrintColors);
  EXPECT_TRUE(request.ShowSelection);
  EXPECT_FALSE(request.ShowCurrent);
  EXPECT_FALSE(request.DimensionMode);
  EXPECT_EQ(request.Level, DetailLevel::GraveIds);
  s_->Build();
  render::DrawMap(request, 0, 0, 100, 100, s_->map);
  // While it draws, the renderers read the request and the record drawn.
  ASSERT_FALSE(rec.requests.empty());
  for (const render::DrawRequest& seen : rec.requests) {
    EXPECT_EQ(seen.Surface, &rec);
    EXPECT_TRUE(seen.PrintColors && seen.ShowSelection && !seen.ShowCurrent && !seen.DimensionMode);
    EXPECT_EQ(seen.Level, DetailLevel::GraveIds);
  }
  EXPECT_EQ(rec.tops.front(), s_->map);
  EXPECT_FALSE(rec.Visible());
  request.SetOptions("cur,dim");
  EXPECT_FALSE(request.PrintColors);
  EXPECT_TRUE(request.ShowCurrent && request.DimensionMode);
}

// When DrawMap returns, nothing in the drawing state points at its surface,
// also when the drawing failed: what reads the surface afterwards finds none.
TEST_F(DrawMapTest, NothingPointsAtTheSurfaceAfterwards) {
  Add("BOX", "1", s_->map, "", 10, 10, 20, 20);
  {
    RecordingSurface rec(100, 100);
    Draw(rec, "grv", "cur,sel");
    EXPECT_EQ(rec.Calls("Box").size(), 1u);
  }
  EXPECT_EQ(Drawing().Request.Surface, nullptr);
  EXPECT_EQ(Drawing().Result, nullptr);
  EXPECT_EQ(render::DrawTarget(), nullptr);
  EXPECT_FALSE(render::RecordInView(0, 0, 10, 10));
  render::DrawRotatedBox(0, 0, 10, 10);  // draws on nothing

  FailingSurface bad(100, 100);
  EXPECT_THROW(Draw(bad, "grv", ""), std::runtime_error);
  EXPECT_EQ(render::DrawTarget(), nullptr);
  EXPECT_EQ(Drawing().Result, nullptr);
  RecordingSurface next(100, 100);
  Draw(next, "grv", "");
  EXPECT_EQ(next.Calls("Box").size(), 1u) << "the next drawing draws";
}

// A window drawing on a surface of its own (a scope) can draw the map in the
// middle of it: the map is drawn as it is drawn alone, and the window's
// request and turn are back afterwards.
TEST_F(DrawMapTest, DrawingInsideAWindowsOwnDrawing) {
  const int32_t blk = Add("BLK", "A", s_->map, "ROT.30.50.50", 0, 0, 100, 100);
  Lot("1", blk, "", 10, 20, 30, 20);
  Add("TXT", "1", s_->map, "T.Title", 0, 80, 100, 10);
  RecordingSurface alone(100, 100);
  Draw(alone, "grv", "cur");

  RecordingSurface own(100, 100), inside(100, 100);
  render::DrawRequest window;
  window.Surface = &own;
  window.PrintColors = true;
  render::RequestScope drawing(window);
  render::PushRotation(45, 1, 2);
  Draw(inside, "grv", "cur");
  EXPECT_EQ(test_support::CallLines(inside), test_support::CallLines(alone));
  EXPECT_EQ(render::DrawTarget(), &own);
  EXPECT_TRUE(Drawing().Request.PrintColors);
  EXPECT_EQ(Drawing().RotationAngle, 45);
  EXPECT_EQ(Drawing().RotationCenter.x, 1);
  EXPECT_TRUE(own.Calls().empty());
}

// The record given is drawn at (0, 0), whatever its own offset; culling
// widens the window by one unit; dimension mode culls nothing.
TEST_F(DrawMapTest, TopRecordAtOriginAndCulling) {
  const int32_t blk = Add("BLK", "A", s_->map, "", 0, 0, 300, 300);
  Lot("1", blk, "", -20.5f, 10, 20, 10);  // right edge at -0.5
  Lot("2", blk, "", -21.5f, 30, 20, 10);  // right edge at -1.5
  const int32_t far = Lot("3", blk, "", 150, 150, 20, 10);
  for (const char* opts : {"", "dim"}) {
    RecordingSurface rec(100, 100);
    Draw(rec, "grv", opts);
    std::vector<double> tops;
    for (const auto& b : rec.Calls("Box")) tops.push_back(b.args[1]);
    if (std::string(opts).empty()) EXPECT_EQ(tops, (std::vector<double>{10})) << "culled";
    else EXPECT_EQ(tops, (std::vector<double>{10, 30, 150})) << "dimension mode";
  }
  // A lot drawn alone stands at the origin.
  s_->Build();
  RecordingSurface rec(100, 100);
  render::DrawMap(render::DrawRequest(rec, "grv", ""), 0, 0, 100, 100, far);
  const auto boxes = rec.Calls("Box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].args, (std::vector<double>{0, 0, 20, 10}));
}

// A lot of a turned block whose unturned box lies left of the window but
// whose turned box reaches into it is drawn.
TEST_F(DrawMapTest, TurnedLotHalfInsideTheWindowIsDrawn) {
  const int32_t blk = Add("BLK", "A", s_->map, "ROT.90.0.0", 0, 0, 100, 100);
  Lot("1", blk, "", -50, -10, 10, 20);  // turned: x -10..10, y 40..50
  ImageSurface img(100, 100);
  Draw(img, "grv", "");
  EXPECT_EQ(img.Pixel(5, 40), kBlack);
  EXPECT_EQ(img.Pixel(5, 45), kWhite);
  EXPECT_EQ(Drawing().RotationAngle, 0);  // the turn ends with the block
}

// A member whose text happens to hold "ROT." does not unturn the lots
// drawn after it; the block after a turned block is unturned.
TEST_F(DrawMapTest, RotationEndsWithItsBlockOnly) {
  const int32_t a = Add("BLK", "A", s_->map, "ROT.30.0.0", 0, 0, 100, 100);
  Add("TXT", "1", a, "T.CAROT.5", 0, 0, 50, 10);
  Lot("1", a, "", 10, 20, 30, 20);
  const int32_t b = Add("BLK", "B", s_->map, "", 0, 0, 100, 100);
  Lot("2", b, "", 10, 20, 30, 20);
  RecordingSurface rec(100, 100);
  platform::ScriptedPromptsScope prompts;
  Draw(rec, "grv", "");
  // The turned lot is drawn as four edges, the unturned one as a box.
  EXPECT_EQ(rec.Calls("Line").size(), 4u);
  EXPECT_EQ(rec.Calls("Box").size(), 1u);
  EXPECT_TRUE(Drawing().RotationSave.empty());
}

TEST_F(DrawMapTest, LotLevelsAndHiddenMembers) {
  const int32_t blk = Add("BLK", "A", s_->map, "", 0, 0, 100, 100);
  Lot("L13", blk, "LVLS.1.3", 0, 0, 10, 10);
  Lot("L23", blk, "LVLS.2.3", 0, 20, 10, 10);
  Lot("L11", blk, "LVLS.1.1", 0, 40, 10, 10);
  Lot("none", blk, "", 0, 60, 10, 10);
  const int32_t spc = Add("SPC", "1", blk, "", 0, 0, 100, 100);
  Lot("hidden", spc, "", 50, 50, 10, 10);
  const struct {
    int level;
    std::vector<double> tops;
  } cases[] = {{0, {0, 40, 60}}, {1, {0, 40, 60}}, {2, {20, 40, 60}}};
  for (const auto& c : cases) {
    RecordingSurface rec(100, 100);
    core::StructureModel().CurLevel = c.level;
    s_->Build();
    core::StructureModel().CurLevel = c.level;
    render::DrawMap(render::DrawRequest(rec, "grv", ""), 0, 0, 100, 100, s_->map);
    std::vector<double> tops;
    for (const auto& b : rec.Calls("Box")) tops.push_back(b.args[1]);
    EXPECT_EQ(tops, c.tops) << "CurLevel " << c.level;
  }
}

TEST_F(DrawMapTest, CollapsedLevels) {
  const int32_t sec = Add("SEC", "7", s_->map, "", 0, 0, 400, 300);
  const int32_t blk = Add("BLK", "A", sec, "", 0, 0, 400, 300);
  const int32_t lot = Lot("A0012", blk, "", 10, 10, 40, 120);
  struct Case {
    const char* level;
    const char* options;
    std::vector<std::string> texts;
    unsigned colour;
  };
  const Case cases[] = {
      {"sec", "", {"7"}, kBlack},
      {"sec", "cur", {"7"}, 0x0000FF},      // the current section in red
      {"sec", "cur,prt", {"7"}, kBlack},    // grey only at "nam" and "grv"
      {"lot", "", {"12"}, kBlack},          // the lot number part of the id
      {"blk", "", {"A"}, kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " " + c.options);
    s_->Build();
    core::StructureModel().CurSec = sec;
    core::StructureModel().CurLot = lot;
    core::StructureModel().LotNumberLength = 4;
    RecordingSurface rec(400, 300);
    render::DrawMap(render::DrawRequest(rec, c.level, c.options), 0, 0, 400, 300, s_->map);
    EXPECT_EQ(Texts(rec), c.texts);
    EXPECT_EQ(rec.Calls("Print")[0].color, c.colour);
    EXPECT_EQ(rec.Calls("Circle").size(), std::string(c.options).find("cur") == 0 ? 1u : 0u);
  }
}

// A section of 400 x 300: label height 0.75 x 300, then shrunk until "6666"
// fits the width; a smaller limit starts lower.
TEST_F(DrawMapTest, LabelFitsItsBox) {
  RecordingSurface rec(400, 300);
  rec.Scale(0, 0, 400, 300);
  render::DrawRequest request;
  request.Surface = &rec;
  render::RequestScope drawing(request);
  render::FitTextHeight(225, 400, "6666");
  const double fitted = rec.FontSize();
  EXPECT_LE(rec.TextWidth("6666"), 400);
  render::FitTextHeight(225 / 0.8f, 400, "6666");  // one step higher: shrinks to the same
  EXPECT_NEAR(rec.FontSize(), fitted, 1e-6 + fitted * 1e-6);
  render::FitTextHeight(100, 4000, "6666");
  EXPECT_NEAR(rec.FontSize(), 100 * rec.Height() / rec.ScaleHeight() / 20, 1e-3);
}

TEST_F(DrawMapTest, BlockOutlineFollowsItsLots) {
  const int32_t blk = Add("BLK", "B", s_->map, "", 0, 0, 500, 500);
  Lot("1", blk, "", 10, 20, 100, 50);
  Lot("2", blk, "", 150, 100, 50, 50);
  RecordingSurface rec(500, 500);
  Draw(rec, "blk", "", 0, 0, 500, 500);
  std::vector<std::vector<double>> lines;
  for (const auto& l : rec.Calls("Line")) lines.push_back(l.args);
  const std::vector<std::vector<double>> box = {
      {10, 20, 200, 20}, {200, 20, 200, 150}, {200, 150, 10, 150}, {10, 150, 10, 20}};
  EXPECT_EQ(lines, box);
  // The lots are blanked in white.
  for (const auto& b : rec.Calls("Box")) EXPECT_EQ(b.color, kWhite);
  // The id at the area-weighted centre of the lots.
  const auto prints = rec.Calls("Print");
  ASSERT_EQ(prints.size(), 1u);
  const double cx = (60.0 * 5000 + 175.0 * 2500) / 7500, cy = (45.0 * 5000 + 125.0 * 2500) / 7500;
  EXPECT_NEAR(prints[0].args[0] + prints[0].textWidth / 2, cx, 0.01);
  EXPECT_NEAR(prints[0].args[1] + prints[0].textHeight / 2, cy, 0.01);

  // Outline items: vertices 1, 2 and 4 give the line 1-2 and the closing
  // line back to 1; vertex 4 is not reached.
  SetUp();
  const int32_t b2 = Add("BLK", "C", s_->map, "", 0, 0, 500, 500);
  Lot("1", b2, "OTL.1.0.0/otl.2.100.0", 10, 10, 50, 50);
  Lot("2", b2, "BDY.4.0.100/CTR.5.5", 100, 100, 50, 50);
  RecordingSurface r2(500, 500);
  Draw(r2, "blk", "", 0, 0, 500, 500);
  lines.clear();
  for (const auto& l : r2.Calls("Line")) lines.push_back(l.args);
  EXPECT_EQ(lines, (std::vector<std::vector<double>>{{10, 10, 110, 10}, {110, 10, 10, 10}}));
  const auto p2 = r2.Calls("Print");
  ASSERT_EQ(p2.size(), 1u);
  EXPECT_NEAR(p2[0].args[0] + p2[0].textWidth / 2, 105, 0.01);
}

TEST_F(DrawMapTest, BlockWithoutLotsDrawsItsOwnBoxAndId) {
  Add("BLK", "E", s_->map, "", 20, 20, 60, 40);
  RecordingSurface rec(100, 100);
  platform::ScriptedPromptsScope prompts;
  Draw(rec, "blk", "");
  std::vector<std::vector<double>> lines;
  for (const auto& l : rec.Calls("Line")) lines.push_back(l.args);
  EXPECT_EQ(lines, (std::vector<std::vector<double>>{{20, 20, 80, 20}, {80, 20, 80, 60}, {80, 60, 20, 60},
                                                      {20, 60, 20, 20}}));
  EXPECT_EQ(Texts(rec), std::vector<std::string>{"E"});
}

// Records without width or height never divide by their size.
TEST_F(DrawMapTest, ZeroSizesNeverDivide) {
  const int32_t sec = Add("SEC", "1", s_->map, "", 0, 0, 0, 0);
  const int32_t blk = Add("BLK", "Z", sec, "", 10, 10, 0, 0);
  Lot("1", blk, "", 0, 0, 0, 0);
  Add("BLK", "Y", sec, "ROT.30.0.0", 10, 10, 50, 50);
  for (const char* type : {"BOX", "CIR", "LIN", "TXT"}) Add(type, "1", s_->map, "T.x", 5, 5, 0, 0);
  Add("CIR", "2", s_->map, "", 5, 5, 0, 10);
  for (const char* level : {"grv", "blk", "sec", "lot"})
    for (const char* opts : {"", "dim,cur,sel"}) {
      SCOPED_TRACE(std::string(level) + " " + opts);
      platform::ScriptedPromptsScope prompts;  // no message expected
      RecordingSurface rec(100, 100);
      Draw(rec, level, opts);
      for (const auto& c : rec.Calls())
        for (double a : c.args) ASSERT_TRUE(std::isfinite(a)) << c.op;
    }
}

TEST_F(DrawMapTest, DimensionLines) {
  const int32_t sec = Add("SEC", "1", s_->map, "", 0, 0, 1000, 1000);
  Add("DIM", "1", sec, "48", 100, 100, 0, 0);
  Add("DIM", "2", sec, "-36v", 300, 300, 0, 0);
  {
    RecordingSurface rec(1000, 1000);
    Draw(rec, "grv", "dim", 0, 0, 1000, 1000);
    const auto lines = rec.Calls("Line");
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[4].args, (std::vector<double>{100, 100, 148, 100}));
    EXPECT_EQ(lines[9].args, (std::vector<double>{300, 264, 300, 300}));
    const auto prints = rec.Calls("Print");
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[0].text, "4'0\"");
    EXPECT_EQ(prints[0].textAngle, 0);
    EXPECT_NEAR(prints[0].args[0] + prints[0].textWidth / 2, 124, 0.01);
    EXPECT_EQ(prints[1].text, "3'0\"");
    EXPECT_EQ(prints[1].textAngle, 90);
    EXPECT_NEAR(prints[1].args[1] - prints[1].textWidth / 2, 282, 1.0);
  }
  // Outside dimension mode DIM records draw nothing: the image is unchanged.
  ImageSurface img(200, 200);
  Draw(img, "grv", "cur,sel", 0, 0, 1000, 1000);
  for (int py = 0; py < 200; ++py)
    for (int px = 0; px < 200; ++px) ASSERT_EQ(img.Pixel(px, py), kWhite) << px << "," << py;
}

// A drawing runs no events: a timer or click waiting when it starts (one
// that would run a hit test or start another drawing) is handled after it.
TEST_F(DrawMapTest, NoEventRunsDuringADrawing) {
  Add("BOX", "1", s_->map, "", 10, 10, 20, 20);
  RecordingSurface outer(100, 100);
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  Draw(outer, "grv", "");
  EXPECT_FALSE(ran);
  EXPECT_EQ(outer.Calls("Box").size(), 1u);
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
}

TEST_F(DrawMapTest, ZeroDistanceReportedAndNothingDrawn) {
  Add("DIM", "X9", s_->map, "0", 10, 10, 0, 0);
  Add("DIM", "X10", s_->map, "abc", 10, 10, 0, 0);
  platform::ScriptedPromptsScope prompts;
  for (const char* id : {"X9", "X10"})
    prompts->ExpectMessage("Bad distance value in DIM." + std::string(id) +
                               " attribute\nShould be less than or greater than zero - will be ignored.",
                           platform::MsgResult::OK);
  RecordingSurface rec(100, 100);
  Draw(rec, "grv", "dim");
  EXPECT_EQ(prompts->Remaining(), 0u);
  EXPECT_TRUE(rec.Calls("Line").empty());
  EXPECT_TRUE(rec.Calls("Print").empty());
}

// Boxes get their width along the top and height along the left; a turned
// block its unturned bounding box and four corner offsets, but not at a
// quarter turn.
TEST_F(DrawMapTest, SizeDimensionsAndTurnedBlockSizes) {
  const int32_t sec = Add("SEC", "1", s_->map, "", 0, 0, 1000, 1000);
  const int32_t blk = Add("BLK", "C", sec, "ROT.20.0.100", 0, 0, 300, 200);
  Lot("1", blk, "", 0, 100, 120, 40);
  RecordingSurface rec(1000, 1000);
  Draw(rec, "sec", "dim", 0, 0, 1000, 1000);
  EXPECT_EQ(Texts(rec), (std::vector<std::string>{"1", "83'4\"", "83'4\""}));

  RecordingSurface r2(1000, 1000);
  Draw(r2, "blk", "dim", 0, 0, 1000, 1000);
  const auto texts = Texts(r2);
  ASSERT_EQ(texts.size(), 7u);  // id, outline width and height, four offsets
  const auto boxes = r2.Calls("Box");
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().args, (std::vector<double>{0, 0, 300, 200}));
  EXPECT_EQ(boxes.back().color, kBlack);
  // v = 100 (the centre's y), u = v / tan(20 x 3.14 / 180).
  const double u = 100 / std::tan(20 * 3.14 / 180);
  EXPECT_EQ(texts[3], core::FormatDistance(u));
  EXPECT_EQ(texts[4], core::FormatDistance(300 - u));
  EXPECT_EQ(texts[5], core::FormatDistance(100));
  EXPECT_EQ(texts[6], core::FormatDistance(100));
  EXPECT_EQ(Drawing().RotationAngle, 0);

  core::StructureModel().StrucAttrs[blk] = "ROT.90.0.100";
  RecordingSurface r3(1000, 1000);
  render::DrawMap(render::DrawRequest(r3, "blk", "dim"), 0, 0, 1000, 1000, s_->map);
  EXPECT_EQ(Texts(r3).size(), 3u);
}

// --- damaged tables as a database holds them -----------------------------------

// Every call a drawing made, as text.
std::vector<std::string> Trace(const RecordingSurface& rec) {
  std::vector<std::string> out;
  for (const auto& c : rec.Calls()) {
    std::string t = c.op + " " + c.text;
    for (double a : c.args) t += " " + std::to_string(a);
    t += " c" + std::to_string(c.color) + " f" + std::to_string(c.fillColor) + "/" + std::to_string(c.fillStyle) +
         " w" + std::to_string(c.drawWidth) + " s" + std::to_string(c.fontSize) + " a" + std::to_string(c.textAngle);
    out.push_back(t);
  }
  return out;
}

// A damaged table draws, at every level, what its mended form draws: each
// record once, in no more time than one pass over the table takes (the
// member cycle took over ten seconds a drawing before).
TEST(DamagedStrucDraw, EveryLevelDrawsTheMendedTable) {
  const char* const levels[] = {"grv", "nam", "lot", "blk", "sec", "cem", "wc2", "all"};
  const char* const options[] = {"", "cur,sel,dim"};
  // The drawings of each reproducer, damaged and mended.
  std::map<std::string, std::vector<std::vector<std::string>>> traces[2];
  damaged_struc::OpenEach([&](const damaged_struc::Reproducer& r, bool damaged) {
    core::SetCurrentRcd(damaged_struc::kLot);
    for (int32_t top : {int32_t(7), damaged_struc::kBlk, damaged_struc::kLot})
      for (const char* level : levels)
        for (const char* opts : options) {
          RecordingSurface rec(200, 200);
          render::DrawMap(render::DrawRequest(rec, level, opts), 0, 0, 1000, 1000, top);
          traces[damaged][r.name].push_back(Trace(rec));
        }
  });
  ASSERT_EQ(traces[0].size(), damaged_struc::Reproducers().size());
  for (const auto& [name, mended] : traces[0]) {
    SCOPED_TRACE(name);
    const std::vector<std::vector<std::string>>& damaged = traces[1][name];
    ASSERT_EQ(damaged.size(), mended.size());
    EXPECT_GE(std::count_if(mended[0].begin(), mended[0].end(),
                            [](const std::string& t) { return t.rfind("Box", 0) == 0; }),
              3)
        << "the lot's two cells and its outline";
    for (size_t i = 0; i < mended.size(); ++i) EXPECT_EQ(damaged[i], mended[i]) << "drawing " << i;
  }
}

}  // namespace
