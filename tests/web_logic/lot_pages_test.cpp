// Lot pages: the grave grid and its cells, the places of the maps, the lot
// header, the pictures a page copies, and the hooks of the other pieces.
#include <gtest/gtest.h>

#include <cerrno>

#include "core/strucmodel.h"
#include "web/logic/lot_pages.h"
#include "web_logic/site_fixture.h"
#include "support/listing.h"

namespace lot_pages_test {
namespace {

using web_test::SiteTest;
namespace pf = platform::files;

// The fixture's grave table names its nine columns from index 2 up. AddRow writes cell i at column
// i + 2, which matches the GrvCols numbers set here.
class LotPageTest : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    core::TablesState& t = core::Tables();
    t.GrvGrid = &web_test::MakeTable(
        "grv", {"First", "Last", "Lot", "Grave", "Typ", "DeathDate", "BurialDate", "BurialId", "Phone"});
    t.GrvCols = core::GrvColumns{};
    t.GrvCols.First = 2;
    t.GrvCols.Last = 3;
    t.GrvCols.Lot = 4;
    t.GrvCols.Grave = 5;
    t.GrvCols.Typ = 6;
    t.GrvCols.DeathDate = 7;
    t.GrvCols.BurialDate = 8;
    t.GrvCols.BurialId = 9;
    t.GrvCols.Phone = 10;
    // Lot type F has 2 columns and 4 rows, so its graves are 1 to 8.
    family = AddType("F", 2, 4);
  }

  // A lot type of cols x rows graves numbered 1 up the columns.
  static int32_t AddType(const std::string& id, int cols, int rows) {
    // XSize and YSize of a lot-type record carry its column and row counts as floats.
    const int32_t row = AddRecord("LTY", id, 0);
    core::StructureModelState& m = core::StructureModel();
    m.StrucRcds[size_t(row)].XSize = float(cols);
    m.StrucRcds[size_t(row)].YSize = float(rows);
    std::string list = "/";
    // The attribute list pads each id to three characters between slashes. Two graves give "/1  /2
    // /".
    for (int k = 1; k <= cols * rows; ++k) {
      std::string id = std::to_string(k);
      id.resize(3, ' ');
      list += id + "/";
    }
    m.StrucAttrs[size_t(row)] = list;
    return row;
  }
  int32_t AddTypedLot(const std::string& id, int32_t type, float xsize = 120) const {
    // FirstMbr links the lot to its lot-type row. XSize is the lot's width, 120 by default.
    const int32_t lot = AddLot(id);
    core::StructureModel().StrucRcds[size_t(lot)].FirstMbr = type;
    core::StructureModel().StrucRcds[size_t(lot)].XSize = xsize;
    return lot;
  }
  // A grave-table row of the lot, on its burial list.
  static int32_t AddRow(int32_t lot, const std::string& first, const std::string& last, const std::string& grave,
                        const std::string& typ, const std::string& death = "1/2/1990",
                        const std::string& burialId = "") {
    core::TableGrid& g = *core::Tables().GrvGrid;
    core::InsertRow(g, g.Rows() - 1, "D");
    // The row just inserted is the last row of the grid.
    const int32_t row = g.Rows() - 1;
    // The cells follow the column order above. The lot cell takes the lot's id, the burial date
    // stays empty, and a phone number is set so tests can check it never reaches a page.
    const std::vector<std::string> cells = {first, last, core::StructureModel().StrucIds[size_t(lot)], grave, typ,
                                            death, "",   burialId, "802-555-0199"};
    for (size_t i = 0; i < cells.size(); ++i) g.SetText(row, int32_t(i) + 2, cells[i]);
    core::StructureModelState& m = core::StructureModel();
    // Node 0 is a dummy, so real burial nodes start at 1.
    if (m.BurialNodes.empty()) m.BurialNodes.push_back({});
    // Each new node points to the lot's previous first burial and becomes the new head. The list
    // therefore runs from the newest row to the oldest.
    m.BurialNodes.push_back({row, m.StrucRcds[size_t(lot)].FirstBurial});
    m.StrucRcds[size_t(lot)].FirstBurial = int32_t(m.BurialNodes.size()) - 1;
    return row;
  }
  // Built puts the real WriteLotPage on top of the fixture's writers, builds into root/site and
  // expects Done.
  web::SiteBuild Built(bool total = true, bool lotPics = true) {
    web::BuildSettings s;
    s.total = total;
    s.doLotPics = lotPics;
    web::SiteBuild b = web::PrepareBuild(s, root + "/site");
    writers.lotPage = web::WriteLotPage;
    b.writers = writers;
    EXPECT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
    return b;
  }
  std::string Page(const std::string& id) const { return Read(Site() + "/lots/lot-" + id + ".htm"); }
  // The three name lines of a grave's cell, top to bottom.
  static std::vector<std::string> NameLines(const std::string& page, const std::string& grave) {
    const size_t id = page.find("<td  width=\"20\"><p>" + grave + "</p></td>");
    std::vector<std::string> lines;
    if (id == std::string::npos) return lines;
    size_t at = page.rfind("<table", id);
    for (int i = 0; i < 3; ++i) {
      // The 20 skipped characters are the length of `<td  width="120"><p>`.
      at = page.find("<td  width=\"120\"><p>", at);
      const size_t end = page.find("</p></td>", at);
      lines.push_back(page.substr(at + 20, end - at - 20));
      at = end;
    }
    return lines;
  }
  static bool Reported(const web::SiteBuild& b, const std::string& fragment) {
    for (const std::string& l : b.report.lines)
      if (l.find(fragment) != std::string::npos) return true;
    return false;
  }
  int32_t family = 0;
};

TEST_F(LotPageTest, GridShapeOrderAndMapPlacesFollowTheLotType) {
  struct Case {
    int cols, rows;
    int width, areaLeft, cemLeft;
  };
  // In every case the cemetery map starts 240 pixels right of the area map. Each side of the grid
  // is capped at 32, so a 40 x 1 type keeps 32 cells.
  const Case cases[] = {
      {3, 2, 600, 720, 960}, {1, 3, 200, 440, 680}, {6, 6, 1200, 1320, 1560}, {40, 1, 6400, 6520, 6760}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
    const int32_t type = AddType("T" + std::to_string(c.cols * 10 + c.rows), c.cols, c.rows);
    const int32_t lot = AddTypedLot("L" + std::to_string(c.cols * 10 + c.rows), type);
    const web::SiteBuild b = Prepare();
    const web::LotPageLayout l = web::ComputeLotPageLayout(b, lot);
    EXPECT_EQ(l.gridWidth, c.width);
    EXPECT_EQ(l.gridCols * l.gridRows, std::min(c.cols, 32) * std::min(c.rows, 32));
    EXPECT_EQ(l.areaMapLeft, c.areaLeft);
    EXPECT_EQ(l.cemMapLeft, c.cemLeft);
    EXPECT_EQ(l.gridTop, 70);
    EXPECT_EQ(l.areaMapTop, 70);
  }
  // One build writes pages for all four typed lots. Ids come from cols * 10 + rows, so 3 x 2 is
  // L32 and 6 x 6 is L66.
  web::SiteBuild b = Built();
  // The top row of the grid shows the graves of the layout's last row.
  const std::string page = Page("L32");
  // The first row in the text is the top of the grid. Graves count up each column, so in a 3 x 2
  // lot the top row holds 2, 4 and 6.
  const size_t row = page.find("  <tr><p>");
  const size_t rowEnd = page.find("  </p></tr>", row);
  std::vector<std::string> ids;
  // The 14 skipped characters are the length of `width="20"><p>`. Empty cells hold &nbsp and are
  // skipped.
  for (size_t at = page.find("width=\"20\"><p>", row); at < rowEnd; at = page.find("width=\"20\"><p>", at + 1)) {
    const size_t end = page.find("</p>", at);
    const std::string id = page.substr(at + 14, end - at - 14);
    if (id != "&nbsp") ids.push_back(id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"2", "4", "6"}));
  // 6 x 6: 36 cells, the four past the 32 slots empty, said once.
  const std::string big = Page("L66");
  size_t cells = 0;
  // Each grid cell opens with this exact line, so counting it counts cells.
  for (size_t at = big.find("    <td>\r\n"); at != std::string::npos; at = big.find("    <td>\r\n", at + 1)) ++cells;
  EXPECT_EQ(cells, 36u);
  EXPECT_NE(big.find("<p>32</p>"), std::string::npos) << "graves 31 and 32 keep their ids";
  EXPECT_EQ(big.find("<p>33</p>"), std::string::npos);
  EXPECT_TRUE(Reported(b, "Lot type T66 has 6 x 6 graves: lot pages show graves 1 to 32"));
  // A type wider than the slots is cut to 32 columns, and says so.
  EXPECT_TRUE(Reported(b, "Lot type T401 has 40 x 1 graves"));
  EXPECT_EQ(b.report.errors, 0);
}

TEST_F(LotPageTest, AreaWindowKeepsTheMapShapeWithinTheCemetery) {
  struct Case {
    float lotWidth, cemWidth, cemHeight;
    float width, height, scale;
  };
  // The window keeps the area map's 200:360 shape. A 300-inch cemetery cuts the width to 300 and
  // the height to 540. A 500-inch height gives a width of 500 * 200 / 360, about 277.8, and a
  // scale of 0.72, which is 200 pixels across.
  const Case cases[] = {
      {48, 3000, 2000, 400, 720, 0.5f},
      {48, 300, 2000, 300, 540, 200.0f / 300},
      {120, 2000, 500, 500 * 200.0f / 360, 500, 360.0f / 500},
  };
  const int32_t lot = AddTypedLot("7", family);
  core::StructureModelState& m = core::StructureModel();
  for (const Case& c : cases) {
    m.StrucRcds[size_t(lot)].XSize = c.lotWidth;
    // The current cemetery's record holds the cemetery's size in inches.
    m.StrucRcds[size_t(m.CurCem)].XSize = c.cemWidth;
    m.StrucRcds[size_t(m.CurCem)].YSize = c.cemHeight;
    const web::LotPageLayout l = web::ComputeLotPageLayout(Prepare(), lot);
    EXPECT_NEAR(l.windowWidth, c.width, 0.01) << c.cemWidth << " x " << c.cemHeight;
    EXPECT_NEAR(l.windowHeight, c.height, 0.01);
    EXPECT_NEAR(l.areaScale, c.scale, 0.0001);
  }
}

TEST_F(LotPageTest, CellsShowBurialsBottomUpAndReservationsInTheMiddle) {
  const int32_t lot = AddTypedLot("12", family);
  AddRow(lot, "Ada", "Owner", "ALL", "O");
  AddRow(lot, "Ben", "Stone", "2", "B", "3/4/1950");
  // A burial without a death date shows &nbsp in the year column.
  AddRow(lot, "Cy", "Stone", "2", "B", "");          // no death date: no year
  // Last names are cut to 10 characters before ", first" is added.
  AddRow(lot, "Dee", "Abercrombie-Fitch", "3", "B");  // 17 characters
  // Grave "5-6" puts one burial in two cells. Its burial id R5 names the picture OBTR5.jpg.
  AddRow(lot, "Ed", "Range", "5-6", "B", "1999", "R5");
  for (const char* first : {"P1", "P2", "P3", "P4"}) AddRow(lot, first, "Many", "7", "B");
  const int32_t lost = AddRow(lot, "Ivy", "Nowhere", "9", "B");  // the type has graves 1-8
  Picture("OBTR5.jpg", web_test::LocalEpoch(2000, 1, 1, 0, 0, 0));
  // The range burial's pictures are read once, though it shows in two cells.
  pf::FailStep(pf::FaultStep::Open, 2, EIO, root + "/pics/OBTR5.jpg");
  web::SiteBuild b = Built();
  const std::string page = Page("12");

  // Grave 1 has no row of its own and shows the reserved mark in the middle line.
  EXPECT_EQ(NameLines(page, "1"), (std::vector<std::string>{"&nbsp", "---Reserved---", "&nbsp"}));
  EXPECT_EQ(NameLines(page, "2"), (std::vector<std::string>{"&nbsp", "Stone, Cy", "Stone, Ben"}));
  EXPECT_NE(page.find("Stone, Ben</p></td>\r\n          <td  width=\"40\"><p>1950</p>"), std::string::npos);
  EXPECT_NE(page.find("Stone, Cy</p></td>\r\n          <td  width=\"40\"><p>&nbsp</p>"), std::string::npos);
  EXPECT_EQ(NameLines(page, "3")[2], "Abercrombi, Dee");
  const std::string star = " <a href=\"../dsppics/OBTR5.htm\">Range, Ed<big><big>*</big></big></a>";
  EXPECT_EQ(NameLines(page, "5")[2], star);
  EXPECT_EQ(NameLines(page, "6")[2], star);
  EXPECT_EQ(Read(Site() + "/pics/OBTR5.jpg"), "picture");
  // Grave 7 has four burials. The three shown are the first rows added, P1 at the bottom, and P4
  // is left out and reported.
  EXPECT_EQ(NameLines(page, "7"), (std::vector<std::string>{"Many, P3", "Many, P2", "Many, P1"}));
  EXPECT_TRUE(Reported(b, "Lot 12 grave 7 holds 4 burials: its page shows the first 3."));
  // Row 9 is beyond the type's eight graves, so it is reported by its grid row and left off the
  // page.
  EXPECT_TRUE(Reported(b, "Lot 12: the grave \"9\" of grave-table row " + std::to_string(lost) + " is no grave"));
  EXPECT_EQ(page.find("Nowhere"), std::string::npos);
  EXPECT_EQ(page.find("802-555"), std::string::npos) << "only names and years reach a lot page";
  EXPECT_EQ(b.report.errors, 0);
  EXPECT_EQ(b.lotPageCount, 1);
}

TEST_F(LotPageTest, PicturesAreLinkedAndCopiedOnlyForNamesAPictureMayHave) {
  const int32_t lot = AddTypedLot("A05", family);
  // Burial id "Ab12" names OBTAb12. "1*" contains a star and cannot name a picture. "77" has no
  // picture files.
  AddRow(lot, "Al", "Case", "1", "B", "1990", "Ab12");
  AddRow(lot, "Bo", "Star", "2", "B", "1990", "1*");
  AddRow(lot, "Cal", "Plain", "3", "B", "1990", "77");  // an id without pictures
  const std::int64_t old = web_test::LocalEpoch(2020, 1, 1, 0, 0, 0);
  Picture("OBTAb12.jpg", old);
  Picture("OBT1x.jpg", old);
  Picture("LA05.jpg", old);
  Picture("LA05(2).jpg", web_test::LocalEpoch(2022, 1, 1, 0, 0, 0));
  // The base picture plus (1) to (9) make ten. The build reports the count and copies only nine.
  for (int i = 1; i <= 9; ++i) Picture("OBTAb12(" + std::to_string(i) + ").jpg", old);  // ten in all

  web::SiteBuild b = Built();
  // A set of more than nine pictures asks no question during a build, so no scripted answer is
  // used.
  EXPECT_TRUE(prompts->AllAnswered()) << "a set of more than nine shows no box in a build";
  const std::string page = Page("A05");
  EXPECT_NE(page.find("<a href=\"../dsppics/OBTAb12.htm\">Case, Al"), std::string::npos);
  EXPECT_EQ(NameLines(page, "2")[2], "Star, Bo");
  EXPECT_EQ(NameLines(page, "3")[2], "Plain, Cal");
  EXPECT_FALSE(pf::IsFile(Site() + "/pics/OBT1x.jpg"));
  EXPECT_TRUE(Reported(b, "Burial id 1* can not name a picture"));
  EXPECT_TRUE(Reported(b, "Picture collection count > 9 for OBTAb12"));
  EXPECT_EQ(test_support::Listed(Site() + "/pics", "OBTAb12*").size(), 9u);
  EXPECT_NE(page.find("<a href=\"../dsppics/LA05.htm\"> <b>LOT&nbsp&nbspA05<big><big>*</big></big>&nbsp&nbsp</b></a>"),
            std::string::npos);
  EXPECT_TRUE(pf::IsFile(Site() + "/pics/LA05.jpg"));
  EXPECT_TRUE(pf::IsFile(Site() + "/pics/LA05(2).jpg"));

  // After an upload: an incremental build copies only the lot pictures
  // changed since, but still links the set; burial pictures always.
  Stamp("A05", "07/01/2021 08:00:00");
  for (const std::string* d : {&b.paths.rootDir, &b.paths.lotsDir, &b.paths.picsDir, &b.paths.miscDir})
    for (const std::string& n : test_support::Listed(*d)) ASSERT_EQ(pf::DeleteFile(*d + "/" + n), 0);
  // The incremental build skips LA05.jpg (2020) and copies LA05(2).jpg (2022). The burial picture
  // OBTAb12.jpg is copied even though it is older.
  web::SiteBuild next = Built(/*total=*/false);
  EXPECT_NE(Page("A05").find("../dsppics/LA05.htm"), std::string::npos);
  EXPECT_FALSE(pf::IsFile(Site() + "/pics/LA05.jpg"));
  EXPECT_TRUE(pf::IsFile(Site() + "/pics/LA05(2).jpg"));
  EXPECT_TRUE(pf::IsFile(Site() + "/pics/OBTAb12.jpg"));

  // "Build Lot Pictures" off: the plain header, no lot picture copied.
  for (const std::string* d : {&b.paths.rootDir, &b.paths.lotsDir, &b.paths.picsDir, &b.paths.miscDir})
    for (const std::string& n : test_support::Listed(*d)) ASSERT_EQ(pf::DeleteFile(*d + "/" + n), 0);
  // With lot pictures off, the header has no link and the lot pictures are not copied, even in a
  // total build. Burial pictures are still copied.
  web::SiteBuild plain = Built(/*total=*/true, /*lotPics=*/false);
  EXPECT_NE(Page("A05").find("<tr><td>\r\n<b>&nbsp&nbspLOT&nbsp&nbspA05&nbsp&nbsp</b>\r\n"), std::string::npos);
  EXPECT_FALSE(pf::IsFile(Site() + "/pics/LA05(2).jpg"));
  EXPECT_TRUE(pf::IsFile(Site() + "/pics/OBTAb12.jpg"));
}

TEST_F(LotPageTest, RecordTextIsEscaped) {
  const int32_t lot = AddTypedLot("9", family);
  AddRow(lot, "<script>x</script>", "O'Hara & <Sons>", "1", "B");
  AddRow(lot, "Ren\x80", "Euro", "2", "B");
  Built();
  const std::string page = Page("9");
  // The last name is cut to "O'Hara & <" before it is escaped. The apostrophe is kept, and the
  // first name is escaped but not cut.
  EXPECT_EQ(NameLines(page, "1")[2], "O'Hara &amp; &lt;, &lt;script&gt;x&lt;/script&gt;");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // A byte above 0x7F passes through unchanged.
  EXPECT_EQ(NameLines(page, "2")[2], "Euro, Ren\x80");
}

TEST_F(LotPageTest, OneFilePerLotIdNamedAsTheMapSpellsIt) {
  AddTypedLot("A05", family);
  AddTypedLot("B7", family);
  // A second record with id A05 still gives one file. The build reports the repeated id.
  AddTypedLot("A05", family);  // a second record with the same id
  core::IndexStrucIds();
  web::SiteBuild b = Built();
  EXPECT_EQ(test_support::Listed(Site() + "/lots"), (std::vector<std::string>{"lot-A05.htm", "lot-B7.htm"}));
  EXPECT_EQ(b.lotPageCount, 2);
  EXPECT_TRUE(Reported(b, "Lot A05 is in the map twice"));
  EXPECT_EQ(web::LotPageName("A05"), "lot-A05.htm");
  // A name that could step out of the lots folder gets an empty page name.
  EXPECT_EQ(web::LotPageName("../x"), "");
}

TEST_F(LotPageTest, ThePiecesOfOtherWritersGetTheLayoutInTurn) {
  AddTypedLot("7", family);
  // A build without them: no frame on the map.
  AddTypedLot("8", family);
  web::SiteBuild without = Built();
  EXPECT_EQ(Page("7").find("htmlxpic.png"), std::string::npos);
  EXPECT_EQ(without.report.errors, 0);

  std::vector<std::string> calls;
  // Each hook is called once per lot in the order markers, area, cemetery. Two lots give the list
  // twice. The grid width is 2 columns * 200 = 400.
  writers.lotMarkers = [&](web::SiteBuild&, web::WebPage& p, const web::LotPageLayout& l, int32_t) {
    calls.push_back("markers " + std::to_string(l.gridWidth));
    p.Line("<!-- markers -->");
  };
  writers.areaLots = [&](web::SiteBuild&, web::WebPage&, web::LotPageLayout& l, int32_t) {
    calls.push_back("area");
    l.windowLeft = 100;
    l.windowTop = 50;
  };
  writers.cemeteryBox = [&](web::SiteBuild&, web::WebPage&, const web::LotPageLayout& l, int32_t) {
    // The cemetery map sits at 400 + 120 + 240 = 760.
    calls.push_back("cemetery " + std::to_string(l.cemMapLeft));
  };
  // The cemetery of the fixture is 400 x 300: the small map has 0.5 pixels
  // an inch; the window is 300 inches high and 166.7 wide.
  web::SiteBuild with = Built();
  EXPECT_EQ(calls, (std::vector<std::string>{"markers 400", "area", "cemetery 760", "markers 400", "area",
                                             "cemetery 760"}));
  const std::string page = Page("7");
  EXPECT_NE(page.find("<!-- markers -->"), std::string::npos);
  // The frame's position uses the window the area hook set. At 0.5 pixels an inch: left 760 + 100
  // * 0.5 = 810, top 70 + 50 * 0.5 = 95, width 166.7 * 0.5 ≈ 83, height 300 * 0.5 = 150.
  EXPECT_NE(page.find("<img id=arealots style=position:absolute;top:95;left:810; border=\"3\" "
                      "src=\"../misc/htmlxpic.png\" width=\"83\" height=\"150\"></img>"),
            std::string::npos)
      << page;
}

}  // namespace
}  // namespace lot_pages_test
