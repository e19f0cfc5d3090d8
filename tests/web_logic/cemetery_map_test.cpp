// The cemetery map page and the CEMETERY box of the lot pages over a small
// cemetery in memory.
#include <QImage>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

#include "core/geometry.h"
#include "core/strucmodel.h"
#include "platform/pictures.h"
#include "site_fixture.h"
#include "web/logic/cemetery_map.h"
#include "support/listing.h"

namespace web_test {
namespace {

using platform::MsgResult;

class CemeteryMapTest : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    if (HasFatalFailure()) return;
    core::StructureModelState& m = core::StructureModel();
    // The section is whatever record owns the block, read from the block's OwnNo; the sizes below
    // give a 2400 x 1200 inch cemetery with the section at (100, 0) and the block at (20, 40)
    // inside it, offsets the tests add up by hand.
    section = m.StrucRcds[size_t(block)].OwnNo;
    SetSize(m.CurCem, 2400, 1200);
    Place(section, 100, 0);
    Place(block, 20, 40);
    SetSize(block, 200, 200);
    SetSize(section, 400, 400);
  }
  // Writes straight into the structure arrays, not the struc grid, so only code reading StrucRcds
  // sees the change.
  static void Place(int32_t row, float x, float y) {
    core::StructureModel().StrucRcds[size_t(row)].Xcoord = x;
    core::StructureModel().StrucRcds[size_t(row)].Ycoord = y;
  }
  static void SetSize(int32_t row, float w, float h) {
    core::StructureModel().StrucRcds[size_t(row)].XSize = w;
    core::StructureModel().StrucRcds[size_t(row)].YSize = h;
  }
  // A lot in the block unless another owner is given; StructureChanged runs after Place and
  // SetSize so it sees the lot's final place and size.
  int32_t Lot(const std::string& id, float x, float y, float w, float h, int32_t owner = 0) const {
    const int32_t row = AddRecord("LOT", id, owner ? owner : block);
    Place(row, x, y);
    SetSize(row, w, h);
    core::StructureChanged();
    return row;
  }
  // A build of the site with its folder made and the lot list filled.
  web::SiteBuild Build(const std::string& width = "960") {
    web::SiteBuild b = Prepare();
    b.settings.cemeteryWidth = width;
    EXPECT_EQ(pf::MakeDir(Site()), 0);
    b.lots = web::BuildLotList();
    return b;
  }
  // Splits on CRLF and keeps the lines containing holding; a last piece without CRLF is kept too,
  // since end falls back to the size and at then passes it. "a\r\nb" gives "a" and "b".
  std::vector<std::string> Lines(const std::string& bytes, const std::string& holding) const {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < bytes.size()) {
      size_t end = bytes.find("\r\n", at);
      if (end == std::string::npos) end = bytes.size();
      const std::string line = bytes.substr(at, end - at);
      if (line.find(holding) != std::string::npos) out.push_back(line);
      at = end + 2;
    }
    return out;
  }
  // A layout with only the window size set; every other field keeps its default.
  static web::LotPageLayout Window(float w, float h) {
    web::LotPageLayout l;
    l.windowWidth = w;
    l.windowHeight = h;
    return l;
  }
  int32_t section = 0;
};

// The map is 2400 wide, so 960 shown gives a scale of 0.4 and a picture 1.2 times that, 1152 x
// 576, keeping the 2:1 shape.
TEST_F(CemeteryMapTest, MapPageDrawsBothPicturesAndLinksEachLot) {
  Lot("7", 5, 10, 30, 60);
  web::SiteBuild b = Build();
  web::WriteCemMapPage(b);
  EXPECT_EQ(b.report.errors, 0);

  // Shown 960 wide, drawn 1.2 times as large; the small map 240 wide.
  EXPECT_EQ(platform::pictures::ReadPictureSize(Site() + "/cemmap.jpg"), QSize(1152, 576));
  EXPECT_EQ(platform::pictures::ReadPictureSize(Site() + "/cemmaplot.jpg"), QSize(240, 120));
  EXPECT_EQ(b.smallMapHeight, 100);
  const std::string page = Read(Site() + "/cemmap.htm");
  EXPECT_EQ(Lines(page, "<img").size(), 1u);
  EXPECT_NE(page.find("<img border=\"0\" src=\"cemmap.jpg\" width=\"960\" usemap=\"#blkmap\"></img>"),
            std::string::npos);
  // Scale 0.4: (100 + 20 + 5, 0 + 40 + 10) to 30 x 60 inches further.
  EXPECT_EQ(Lines(page, "<area"),
            std::vector<std::string>{
                "<area shape=\"rect\" coords=\"50,20,62,44\" href=\"lots/lot-7.htm\">"});
  EXPECT_NE(page.find("misc/helpcem.htm"), std::string::npos);
  EXPECT_NE(page.find("index.htm\"><center>&nbsp&nbspName List"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 9), "</html>\r\n");
  // Nothing but the JPEGs and the page: no bitmap anywhere.
  for (const std::string& dir : {Site(), root + "/work"})
    for (const std::string& name : test_support::Listed(dir)) EXPECT_EQ(name.find(".bmp"), std::string::npos) << name;
}

// The block turned 30 degrees about (100, 100), so the lot's four corners no longer form a
// rectangle.
TEST_F(CemeteryMapTest, TurnedBlocksGivePolygonsOfTheTurnedCorners) {
  core::StructureModel().StrucAttrs[size_t(block)] = "ROT.30.100.100";
  const std::string line = web::MapAreaLine(Lot("7", 5, 10, 30, 60), 0.4, "x.htm");
  // Each corner turned (whole inches), moved by block and section, rounded, scaled.
  std::string coords;
  // The lot's corners in the block's inches, clockwise from its top left.
  const float corners[4][2] = {{5, 10}, {35, 10}, {35, 70}, {5, 70}};
  for (const auto& c : corners) {
    float x = 0, y = 0;
    core::RotatePointAbout(c[0], c[1], 30, 100, 100, x, y);
    // Adds section plus block (100 + 20, 0 + 40), rounds to whole inches, scales by 0.4 and
    // floors, the same order the area line is expected to use.
    coords += (coords.empty() ? "" : ",") + std::to_string(int(std::floor(0.4 * std::nearbyint(x + 120.0)))) + "," +
              std::to_string(int(std::floor(0.4 * std::nearbyint(y + 40.0))));
  }
  EXPECT_EQ(line, "<area shape=\"poly\" coords=\"" + coords + "\" href=\"x.htm\">");
}

TEST_F(CemeteryMapTest, CemeteryWidthIsReadOrReplaced) {
  struct Case {
    std::string typed;
    bool message, line;
    int32_t width;
  };
  // Over 1500 is held to 1500 with a message; " 800.4px" reads as 800 despite the space, fraction
  // and unit; 0, text and negatives fall back to 960 with one report line and no message.
  for (const Case& c : {Case{"2000", true, false, 1500}, Case{"1500", false, false, 1500},
                        Case{" 800.4px", false, false, 800}, Case{"0", false, true, 960},
                        Case{"abc", false, true, 960}, Case{"-7", false, true, 960}}) {
    SCOPED_TRACE(c.typed);
    web::SiteBuild b = Prepare();
    b.settings.cemeteryWidth = c.typed;
    if (c.message) prompts->ExpectMessage("Cemetery width can not exceed 1500 - 1500 will be used.", MsgResult::OK);
    EXPECT_EQ(web::CemMapWidthOf(b), c.width);
    // A message expected but never shown would fail here.
    EXPECT_TRUE(prompts->AllAnswered());
    EXPECT_EQ(b.report.lines.size(), c.line ? 1u : 0u);
  }
}

TEST_F(CemeteryMapTest, CanvasIsHeldTo16384PixelsASide) {
  // 2400 by 1200 at 960 wide: 960 * 1.2 = 1152.
  EXPECT_EQ(web::MapCanvasSize(960, 2400, 1200).width, 1152);
  // A 1:1000 shape makes the height hit the 16384 cap, which shrinks the width to a few pixels but
  // never below one.
  const web::CanvasSize tall = web::MapCanvasSize(960, 100, 100000);
  EXPECT_TRUE(tall.capped);
  EXPECT_EQ(tall.height, 16384);
  EXPECT_GE(tall.width, 1);
  EXPECT_LE(tall.width, 20);
  // A NaN height must still give a canvas of at least one pixel.
  const web::CanvasSize odd = web::MapCanvasSize(960, 100, std::numeric_limits<float>::quiet_NaN());
  EXPECT_GE(odd.height, 1);

  // A whole map page of such a cemetery: drawn scaled down, reported.
  SetSize(core::StructureModel().CurCem, 100, 100000);
  Lot("7", 0, 0, 10, 10);
  web::SiteBuild b = Build();
  web::WriteCemMapPage(b);
  EXPECT_EQ(b.report.errors, 0);
  EXPECT_EQ(platform::pictures::ReadPictureSize(Site() + "/cemmap.jpg").height(), 16384);
  // Both the large and the small map are capped, one report line each.
  EXPECT_EQ(b.report.lines.size(), 2u);  // both pictures scaled down
}

TEST_F(CemeteryMapTest, AFailedPictureWriteIsABuildErrorAndLeavesNothing) {
  Lot("7", 5, 10, 30, 60);
  web::SiteBuild b = Build();
  // The first write to cemmap.jpg fails with EIO; the other files must still be written and no
  // half-written map picture left.
  pf::FailStep(pf::FaultStep::Write, 1, EIO, Site() + "/cemmap.jpg");
  web::WriteCemMapPage(b);
  EXPECT_EQ(b.report.errors, 1);
  EXPECT_FALSE(pf::IsFile(Site() + "/cemmap.jpg"));
  EXPECT_TRUE(pf::IsFile(Site() + "/cemmaplot.jpg"));
  EXPECT_TRUE(pf::IsFile(Site() + "/cemmap.htm"));
  for (const std::string& name : test_support::Listed(Site())) EXPECT_EQ(name.find(".bmp"), std::string::npos) << name;
}

// Two lots of 1500 x 2000 split a 3000 x 2000 cemetery in half. The small map is 200 wide, so 200
// * 2000 / 3000 = 133.3 gives height 133.
TEST_F(CemeteryMapTest, CemeteryBoxCutsTheSmallMapIntoCellsOfTheLotUnderEach) {
  SetSize(core::StructureModel().CurCem, 3000, 2000);
  Place(section, 0, 0);
  Place(block, 0, 0);
  SetSize(block, 3000, 2000);
  const int32_t left = Lot("5", 0, 0, 1500, 2000);
  Lot("6", 1500, 0, 1500, 2000);
  web::SiteBuild b = Build();
  EXPECT_EQ(web::CemeteryMap(b).cemetery, core::StructureModel().CurCem);
  EXPECT_EQ(b.smallMapHeight, 133);
  // 11 columns of 200 / 11 = 18 pixels and 4 rows of 133 / 4 = 33 pixels.
  const web::CellGrid g = web::CemeteryBoxGrid(3000, 2000, 400, 720, 200, 133);
  EXPECT_EQ(g.columns, 11);
  EXPECT_EQ(g.rows, 4);
  EXPECT_EQ(g.cellWidth, 18);
  EXPECT_EQ(g.cellHeight, 33);

  web::LotPageLayout layout = Window(400, 720);
  layout.cemMapTop = 70;
  layout.cemMapLeft = 680;
  web::WebPage page;
  web::WriteCemeteryBox(b, page, layout, left);
  const std::vector<std::string>& lines = page.Lines();
  // The picture and map opening lines, 11 * 4 = 44 areas, and the closing line.
  ASSERT_EQ(lines.size(), 3u + 44u);
  EXPECT_EQ(lines[0],
            "<img id=arealots style=position:absolute;top:70;left:680; border=\"3\" src=\"../cemmaplot.jpg\" "
            "usemap=\"#cbxmap\" width=\"200\" height=\"133\"></img>");
  EXPECT_EQ(lines[1], "<map name=\"cbxmap\">");
  // Column by column, each cell to the lot under its centre.
  EXPECT_EQ(lines[2], "<area shape=\"rect\" coords=\"0,0,18,33\" href=\"lot-5.htm\">");
  // The last area is column 10, row 3: x 180 to 198, y 99 to 132, over lot 6.
  EXPECT_EQ(lines[46 - 1], "<area shape=\"rect\" coords=\"180,99,198,132\" href=\"lot-6.htm\">");
  EXPECT_EQ(lines.back(), "</map>");
  int fives = 0;
  for (const std::string& l : lines) fives += l.find("lot-5.htm") != std::string::npos;
  // At 15 inches a pixel, column index 5's centre is (5 * 18 + 9) * 15 = 1485, still under lot 5's
  // edge at 1500, so six columns of four cells link lot 5.
  EXPECT_EQ(fives, 6 * 4);  // the sixth column's centre lies at 1,485 inches

  // The cells are worked out once per window size.
  web::WebPage again;
  // Another lot on the same window size gets the same lines, and boxAreas still holds one entry.
  web::WriteCemeteryBox(b, again, layout, left + 1);
  EXPECT_EQ(again.Lines(), lines);
  EXPECT_EQ(web::CemeteryMap(b).boxAreas.size(), 1u);
  web::WebPage other;
  web::WriteCemeteryBox(b, other, Window(3000, 2000), left);
  // A 3000 x 2000 window gives 2 x 2 areas and a second cached entry.
  EXPECT_EQ(other.Lines().size(), 3u + 4u);  // 1.5 columns and rows round to 2 each
  EXPECT_EQ(web::CemeteryMap(b).boxAreas.size(), 2u);
  EXPECT_EQ(b.report.lines.size(), 0u);
}

TEST_F(CemeteryMapTest, LotsOutsideTheRangeLinkTheNoticePage) {
  Lot("5", 5, 10, 30, 60);
  web::SiteBuild b = Build();
  // Lot 5 lies outside the first..last range, so both links go to the notice page, the box's one
  // level up.
  b.settings.firstLot = "1";
  b.settings.lastLot = "3";
  web::WriteCemMapPage(b);
  EXPECT_NE(Read(Site() + "/cemmap.htm").find("href=\"warn.htm\""), std::string::npos);
  web::WebPage page;
  web::WriteCemeteryBox(b, page, Window(400, 720), b.lots[0].row);
  ASSERT_GE(page.Lines().size(), 3u);
  EXPECT_NE(page.Lines()[2].find("href=\"../warn.htm\""), std::string::npos);
}

TEST_F(CemeteryMapTest, OnlyCemeteryOneIsDrawnAndOtherCemeteriesLotsGetNoPlace) {
  core::StructureModelState& m = core::StructureModel();
  const int32_t one = m.CurCem;
  Lot("7", 5, 10, 30, 60);
  // A second cemetery with its own section, block and two lots, 900 and 901.
  const int32_t two = AddRecord("CEM", "2", m.StrucRcds[size_t(one)].OwnNo);
  SetSize(two, 50, 50);
  const int32_t far = Lot("900", 0, 0, 10, 10, AddRecord("BLK", "Z", AddRecord("SEC", "9", two)));
  Lot("901", 10, 0, 10, 10, m.StrucRcds[size_t(far)].OwnNo);
  // Even starting on cemetery two, the map drawn is cemetery one's: lot 7 linked, 1152 x 576
  // again.
  m.CurCem = two;  // the build started on the second cemetery
  web::SiteBuild b = Build();
  web::WriteCemMapPage(b);
  const std::string page = Read(Site() + "/cemmap.htm");
  EXPECT_NE(page.find("lot-7.htm"), std::string::npos);
  EXPECT_EQ(page.find("lot-90"), std::string::npos);
  EXPECT_EQ(platform::pictures::ReadPictureSize(Site() + "/cemmap.jpg"), QSize(1152, 576));
  web::WebPage box;
  web::WriteCemeteryBox(b, box, Window(400, 720), far);
  // A lot outside cemetery one gets no CEMETERY box at all.
  EXPECT_TRUE(box.Lines().empty());
  ASSERT_EQ(b.report.lines.size(), 1u);
  EXPECT_EQ(b.report.lines[0],
            "Lots outside cemetery 1 have no place on the cemetery map and no CEMETERY box: 2 (the first: 900).");
  // The build leaves CurCem as it found it.
  EXPECT_EQ(m.CurCem, two);
}

TEST_F(CemeteryMapTest, ACellWithoutALotHasNoArea) {
  // A damaged lot without a size: no lot is found under any cell.
  const int32_t lot = Lot("7", 0, 0, std::numeric_limits<float>::quiet_NaN(), 10);
  web::SiteBuild b = Build();
  web::WebPage page;
  web::WriteCemeteryBox(b, page, Window(400, 720), lot);
  ASSERT_EQ(page.Lines().size(), 3u);
  ASSERT_EQ(b.report.lines.size(), 1u);
  EXPECT_NE(b.report.lines[0].find("links nowhere"), std::string::npos);
}

// The map page and its pictures are staged again only when what they show
// changed since they were sent.
TEST_F(CemeteryMapTest, AnIncrementalBuildStagesOnlyTheMapFilesThatChanged) {
  // The clock goes to SetClock, which owns it; the raw pointer stays usable to advance it while it
  // is installed.
  auto* clock = new platform::FixedClock(platform::LocalTime{2031, 5, 6, 7, 8, 9, 0});
  std::unique_ptr<platform::Clock> old = platform::SetClock(std::unique_ptr<platform::Clock>(clock));
  Lot("7", 10, 10, 20, 20);
  writers.mapPage = web::WriteCemMapPage;
  const std::string server = root + "/server";
  ASSERT_EQ(pf::MakeDir(server), 0);
  // The clock moves a second before each build and before each send, so files written by one run
  // have other times than the send before it.
  auto staged = [&](bool total, const std::string& width) {
    clock->AdvanceSeconds(1);
    web::SiteBuild b = Prepare(total);
    b.settings.cemeteryWidth = width;
    EXPECT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
    EXPECT_EQ(b.report.errors, 0);
    std::vector<std::string> names;
    EXPECT_EQ(pf::ListDir(Site(), names), 0);
    clock->AdvanceSeconds(1);
    SendTo(server);
    return std::set<std::string>(names.begin(), names.end());
  };
  using Names = std::set<std::string>;
  // The first, total build stages all three map files.
  EXPECT_EQ(staged(true, "960"), (Names{"cemmap.htm", "cemmap.jpg", "cemmaplot.jpg"}));
  // Nothing changed since the send, so nothing is staged.
  EXPECT_EQ(staged(false, "960"), Names{});
  // The large map shown narrower: its picture and page, not the small map.
  EXPECT_EQ(staged(false, "800"), (Names{"cemmap.htm", "cemmap.jpg"}));
  EXPECT_EQ(staged(false, "800"), Names{});
  platform::SetClock(std::move(old));
}

}  // namespace
}  // namespace web_test
