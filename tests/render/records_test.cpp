#include "render/records.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "platform/scripted_prompts.h"
#include "platform/surface.h"
#include "render/drawing_state.h"
#include "render/drawmap.h"
#include "render/mappictures.h"
#include "render/markers.h"
#include "support/struc_fixture.h"

using platform::ImageSurface;
using platform::RecordingSurface;
using render::Drawing;

namespace {

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    s_ = std::make_unique<struc_test::StrucBuilder>();
    core::StartUpValues().WorkDir = work_.path().toStdString();
  }
  void TearDown() override { Drawing().reset(); }
  int32_t Add(const std::string& type, const std::string& id, int32_t owner, const std::string& attr, float x,
              float y, float w, float h) {
    return s_->Add(type, id, owner, attr, x, y, w, h);
  }
  template <class S>
  void Draw(S& t, int32_t record, float w = 400, float h = 400) {
    s_->Build();
    render::DrawRequest request = switches_;
    request.Surface = &t;
    request.Level = render::DetailLevel::GraveIds;
    render::DrawMap(request, 0, 0, w, h, record);
  }
  static std::vector<std::string> Texts(const RecordingSurface& r) {
    std::vector<std::string> out;
    for (const auto& c : r.Calls("Print")) out.push_back(c.text);
    return out;
  }
  QTemporaryDir work_;
  std::unique_ptr<struc_test::StrucBuilder> s_;
  render::DrawRequest switches_;  // the window switches and title of the drawings
};

bool Near(unsigned bgr, QColor want) {
  const int r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
  return std::abs(r - want.red()) < 30 && std::abs(g - want.green()) < 30 && std::abs(b - want.blue()) < 30;
}

// A square picture of four colours stretched over a box twice as wide as high.
TEST_F(RecordsTest, PictureStretchedIntoItsBox) {
  QImage pic(40, 40, QImage::Format_RGB32);
  const QColor tl(Qt::red), tr(Qt::green), bl(Qt::blue), br(Qt::yellow);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) pic.setPixelColor(x, y, y < 20 ? (x < 20 ? tl : tr) : (x < 20 ? bl : br));
  ASSERT_TRUE(pic.save(work_.path() + "/WCHPIKP1.JPG", "JPG", 100));  // found without regard to case
  const int32_t blk = Add("BLK", "A", s_->map, "", 0, 0, 400, 400);
  const int32_t pik = Add("PIK", "p1", blk, "", 10, 10, 200, 100);
  ImageSurface img(400, 400);
  Draw(img, s_->map);
  EXPECT_TRUE(Near(img.Pixel(60, 35), tl));
  EXPECT_TRUE(Near(img.Pixel(160, 35), tr));
  EXPECT_TRUE(Near(img.Pixel(60, 85), bl));
  EXPECT_TRUE(Near(img.Pixel(160, 85), br));
  EXPECT_EQ(img.Pixel(215, 60), 0xFFFFFFu) << "nothing beyond the box";
  (void)pik;

  // With B and M.20 the border is drawn in mode 16, inside the box.
  s_->Set(pik, core::StructureModel().StrucCols.attr, "B/M.20");
  RecordingSurface rec(400, 400);
  Draw(rec, s_->map);
  const auto pics = rec.Calls("PaintPicture");
  ASSERT_EQ(pics.size(), 1u);
  EXPECT_EQ(pics[0].args, (std::vector<double>{10, 10, 200, 100}));
  const auto boxes = rec.Calls("Box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].drawMode, 16);
  EXPECT_EQ(boxes[0].drawWidth, 2);
  EXPECT_EQ(boxes[0].drawStyle, 6);
}

// The pictures of picture records are decoded once for many drawings and
// again when their file changes: replaced whole, rewritten in place with a
// new time, or gone.
TEST_F(RecordsTest, KeptPicturesFollowTheirFile) {
  namespace fs = std::filesystem;
  // The record names "wchpikP1.jpg": found in any case, read by its content.
  const fs::path file = work_.path().toStdString() + "/WCHPIKP1.JPG";
  const int32_t blk = Add("BLK", "A", s_->map, "", 0, 0, 400, 400);
  Add("PIK", "p1", blk, "", 10, 10, 200, 100);
  auto save = [&](QColor colour, bool inPlace) {
    QImage pic(40, 40, QImage::Format_RGB32);
    pic.fill(colour);
    if (!inPlace) {
      const fs::path aside = file.string() + ".new";
      ASSERT_TRUE(pic.save(QString::fromStdString(aside.string()), "PNG"));
      fs::rename(aside, file);
      return;
    }
    // Rewritten where it is, and stamped as a clock that moved on would,
    // even within one tick of the file system's.
    const fs::file_time_type before = fs::last_write_time(file);
    ASSERT_TRUE(pic.save(QString::fromStdString(file.string()), "PNG"));
    fs::last_write_time(file, before + std::chrono::seconds(10));
  };
  auto drawn = [&] {
    ImageSurface img(400, 400);
    Draw(img, s_->map);
    return img.Pixel(110, 60);
  };
  save(Qt::red, false);
  const size_t decodes = render::MapPictureDecodes();
  EXPECT_TRUE(Near(drawn(), Qt::red));
  EXPECT_TRUE(Near(drawn(), Qt::red));
  EXPECT_EQ(render::MapPictureDecodes(), decodes + 1) << "the second drawing decoded nothing";
  save(Qt::green, false);
  EXPECT_TRUE(Near(drawn(), Qt::green)) << "replaced whole";
  save(Qt::blue, true);
  EXPECT_TRUE(Near(drawn(), Qt::blue)) << "rewritten in place";
  EXPECT_EQ(render::MapPictureDecodes(), decodes + 3);
  fs::remove(file);
  RecordingSurface rec(400, 400);
  Draw(rec, s_->map);
  EXPECT_EQ(Texts(rec), (std::vector<std::string>{"NO PICTURE"}));
}

// A page drawn in tiles is one drawing: inside one file scope each picture
// file is looked at once, however many tiles show its record; a picture
// added, replaced whole or removed meanwhile shows at the next drawing.
TEST_F(RecordsTest, APictureFileIsLookedAtOncePerDrawing) {
  namespace fs = std::filesystem;
  const fs::path file = work_.path().toStdString() + "/wchpikP2.jpg";
  const int32_t blk = Add("BLK", "A", s_->map, "", 0, 0, 400, 400);
  Add("PIK", "P2", blk, "", 10, 10, 200, 100);
  auto save = [&](QColor colour) {
    QImage pic(40, 40, QImage::Format_RGB32);
    pic.fill(colour);
    const fs::path aside = file.string() + ".new";
    ASSERT_TRUE(pic.save(QString::fromStdString(aside.string()), "PNG"));
    fs::rename(aside, file);
  };
  // What the record shows in a drawing: its picture's colour, or its notice.
  auto shown = [&]() -> std::string {
    ImageSurface img(400, 400);
    Draw(img, s_->map);
    RecordingSurface rec(400, 400);
    Draw(rec, s_->map);
    if (!Texts(rec).empty()) return Texts(rec).front();
    for (QColor c : {QColor(Qt::red), QColor(Qt::green)})
      if (Near(img.Pixel(110, 60), c)) return c.name().toStdString();
    return "another picture";
  };
  const std::string red = QColor(Qt::red).name().toStdString(), green = QColor(Qt::green).name().toStdString();
  struct Step {
    const char* change;
    std::function<void()> make;
    std::string before, after;  // shown in the drawing under way, and in the next
  };
  const Step steps[] = {
      {"added", [&] { save(Qt::red); }, "NO PICTURE", red},
      {"replaced whole", [&] { save(Qt::green); }, red, green},
      {"removed", [&] { fs::remove(file); }, green, "NO PICTURE"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    {
      render::DrawingFileScope page;
      EXPECT_EQ(shown(), step.before);
      step.make();
      EXPECT_EQ(shown(), step.before) << "another tile of the same drawing";
    }
    EXPECT_EQ(shown(), step.after) << "the next drawing";
  }
}

// The kept pictures stay within their budget, the one used longest ago
// going first; a picture shown at another size is decoded again.
TEST_F(RecordsTest, KeptPicturesStayWithinTheirBudget) {
  render::ForgetMapPictures();
  EXPECT_EQ(render::MapPictureBudget(), render::kMapPictureBudget);
  render::SetMapPictureBudget(size_t(1) << 20);
  // Each a quarter of the budget and a little more: three fit, not four.
  const int side = int(std::sqrt(double(render::MapPictureBudget()) / 4 / 4)) + 8;
  const QSize shown(side, side);
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    // With an alpha channel: decoded at four bytes a pixel.
    QImage pic(side, side, QImage::Format_ARGB32);
    pic.fill(QColor::fromHsv(i * 80, 255, 255, 128));
    paths.push_back(work_.path().toStdString() + "/big" + std::to_string(i) + ".png");
    ASSERT_TRUE(pic.save(QString::fromStdString(paths.back()), "PNG"));
  }
  const size_t start = render::MapPictureDecodes();
  for (const std::string& p : paths) {
    EXPECT_EQ(render::DecodedMapPicture(p, shown).size(), shown);
    EXPECT_LE(render::KeptMapPictureBytes(), render::MapPictureBudget());
  }
  EXPECT_EQ(render::MapPictureDecodes(), start + 4);
  render::DecodedMapPicture(paths[3], shown);
  render::DecodedMapPicture(paths[1], shown);
  EXPECT_EQ(render::MapPictureDecodes(), start + 4) << "the last three are kept";
  render::DecodedMapPicture(paths[0], shown);
  EXPECT_EQ(render::MapPictureDecodes(), start + 5) << "the first went for the fourth";
  // paths[2] was used longest ago and went for paths[0].
  render::DecodedMapPicture(paths[3], shown);
  EXPECT_EQ(render::MapPictureDecodes(), start + 5);
  EXPECT_EQ(render::DecodedMapPicture(paths[3], QSize(side / 2, side / 2)).size(), QSize(side / 2, side / 2));
  EXPECT_EQ(render::MapPictureDecodes(), start + 6) << "another size is another decode";
  // A smaller budget drops at once what no longer fits.
  render::SetMapPictureBudget(render::KeptMapPictureBytes() / 2);
  EXPECT_LE(render::KeptMapPictureBytes(), render::MapPictureBudget());
  render::ForgetMapPictures();
  EXPECT_EQ(render::KeptMapPictureBytes(), 0u);
}

TEST_F(RecordsTest, PictureNotices) {
  const int32_t blk = Add("BLK", "A", s_->map, "", 0, 0, 400, 400);
  Add("PIK", "GONE", blk, "B", 10, 10, 200, 100);
  const int32_t turned = Add("BLK", "T", s_->map, "ROT.-15.0.0", 0, 200, 100, 100);
  Add("PIK", "GONE", turned, "B", 10, 10, 50, 50);
  RecordingSurface rec(400, 400);
  Draw(rec, s_->map);
  EXPECT_EQ(Texts(rec), (std::vector<std::string>{"NO PICTURE", "NO PICTURE ROTATION"}));
  EXPECT_TRUE(rec.Calls("PaintPicture").empty());

  // A bad item is reported each time the record is drawn; the drawing goes on.
  s_->Set(blk + 1, core::StructureModel().StrucCols.attr, "X.1");
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("bad  attribute onPIK record\r\nPIK attrib: X.1", platform::MsgResult::OK);
  RecordingSurface again(400, 400);
  Draw(again, blk);
  EXPECT_TRUE(prompts->AllAnswered()) << prompts->Failures().size();
  EXPECT_EQ(Texts(again), (std::vector<std::string>{"NO PICTURE"}));
}

TEST_F(RecordsTest, MarkCircleOrSquare) {
  const int32_t blk = Add("BLK", "A", s_->map, "", 0, 0, 400, 400);
  Add("MRK", "1", blk, "", 50, 50, 0, 0);
  Add("MRK", "2", blk, "S.1", 100, 100, 0, 0);
  RecordingSurface rec(400, 400);
  Draw(rec, s_->map);
  const auto circles = rec.Calls("Circle");
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0].args[0], 50);
  EXPECT_EQ(circles[0].args[2], 10);  // radius 10 pixels at one pixel per unit
  EXPECT_EQ(circles[0].fillStyle, 0);
  const auto boxes = rec.Calls("Box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].args, (std::vector<double>{94, 88, 106, 112}));
  EXPECT_EQ(boxes[0].drawWidth, 3);
  EXPECT_EQ(rec.DrawWidth(), 1) << "the pen is put back";
}

// The title sits on the bottom of the band; the member is drawn below it.
TEST_F(RecordsTest, HeaderBandAndMember) {
  const int32_t hdr = Add("HDR", "2", s_->map, "", 0, 0, 400, 700);
  const int32_t box = Add("BOX", "1", 0, "B.1", 30, 30, 400, 640);
  s_->Set(hdr, core::StructureModel().StrucCols.FirstMbr, std::to_string(box));
  switches_.MapHeaderText = "LOT A01";
  RecordingSurface rec(400, 700);
  Draw(rec, hdr, 400, 700);
  const auto prints = rec.Calls("Print");
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].text, "LOT A01");
  EXPECT_NEAR(prints[0].args[1] + prints[0].textHeight, 60, 0.5);
  EXPECT_NEAR(prints[0].args[0] + prints[0].textWidth / 2, 200, 0.5);
  const auto boxes = rec.Calls("Box");
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].args[1], 60) << "member drawn from the band's foot, not its own offset";
}

TEST_F(RecordsTest, NameRecordOnlyWhereTheMapIsPrintedOrPublished) {
  core::Options().CemeteryName = "Elm Hill";
  Add("NAM", "1", s_->map, "", 0, 0, 400, 100);
  switches_.MapHeaderText = "SECTION 1";
  RecordingSurface plain(400, 400);
  Draw(plain, s_->map);
  EXPECT_TRUE(Texts(plain).empty());
  switches_.MapPreviewActive = true;
  RecordingSurface preview(400, 400);
  Draw(preview, s_->map);
  EXPECT_EQ(Texts(preview), (std::vector<std::string>{"SECTION 1"}));
  switches_.MapPreviewActive = false;
  switches_.WebMapMode = true;
  RecordingSurface web(400, 400);
  Draw(web, s_->map);
  EXPECT_EQ(Texts(web), (std::vector<std::string>{"ELM HILL CEMETERY"}));
  // The web map's title was that drawing's only.
  switches_.WebMapMode = false;
  switches_.MapPreviewActive = true;
  RecordingSurface after(400, 400);
  Draw(after, s_->map);
  EXPECT_EQ(Texts(after), (std::vector<std::string>{"SECTION 1"}));
}

}  // namespace
