// The marker icons and the AREA LOTS map of a lot page.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/markerpics.h"
#include "site_fixture.h"
#include "web/logic/area_lots.h"
#include "web/logic/lot_markers.h"
#include "web/logic/lot_parts_cache.h"
#include "web/logic/picture_copy.h"
#include "support/listing.h"

namespace web_test {
namespace {

// The fixture calls the lot-part writers one at a time on a prepared build, without running
// BuildWebSite.
class LotPartsTest : public SiteTest {
 protected:
  static bool Reported(const web::SiteBuild& b, const std::string& text) {
    return std::any_of(b.report.lines.begin(), b.report.lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }

  // Count includes overlapping matches within a line.
  static int Count(const web::WebPage& page, const std::string& text) {
    int n = 0;
    for (const std::string& l : page.Lines())
      for (size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + 1)) ++n;
    return n;
  }

  static std::string Joined(const web::WebPage& page) {
    std::string s;
    for (const std::string& l : page.Lines()) s += l + "\n";
    return s;
  }

  int32_t Lot(const std::string& id, float x, float y, float w, float h, int32_t owner = 0) {
    // Lots belong to the fixture's block unless another owner is given. Position and size are in
    // inches.
    const int32_t row = AddRecord("LOT", id, owner ? owner : block);
    core::StrucRcd& r = core::StructureModel().StrucRcds[size_t(row)];
    r.Xcoord = x;
    r.Ycoord = y;
    r.XSize = w;
    r.YSize = h;
    return row;
  }
  void Markers(const std::string& blockId, const std::vector<std::string>& lines) {
    // This writes the marker index file of the given block id. WriteLines returns 0 on success.
    ASSERT_EQ(pf::WriteLines(core::MarkerIndexFile(blockId), lines), 0);
  }
  // Staged creates the output folders and the picture listing that the writers need, because the
  // writers are called here without a full build.
  web::SiteBuild Staged(bool total = true) {
    web::SiteBuild b = Prepare(total);
    for (const std::string* d : {&b.paths.rootDir, &b.paths.picsDir, &b.paths.dspPicsDir, &b.paths.lotsDir})
      if (!pf::IsDirectory(*d)) {
        EXPECT_EQ(pf::MakeDir(*d), 0);
      }
    b.picListing = core::ListPicDir(b.picDir);
    return b;
  }
  void Cemetery(float w, float h) {
    core::StructureModelState& m = core::StructureModel();
    m.StrucRcds[size_t(m.CurCem)].XSize = w;
    m.StrucRcds[size_t(m.CurCem)].YSize = h;
  }
  // A lot type of 3 columns and 2 rows on the page: grid 600 by 92.
  static web::LotPageLayout Grid3x2() {
    web::LotPageLayout l;
    l.gridCols = 3;
    l.gridRows = 2;
    l.gridWidth = 600;
    return l;
  }
  static web::LotPageLayout Window(float w, float h) {
    web::LotPageLayout l;
    l.windowWidth = w;
    l.windowHeight = h;
    // A 400-inch window on the 200-pixel map gives 0.5 pixels an inch.
    l.areaScale = float(l.areaMapWidth) / w;
    return l;
  }
};

TEST_F(LotPartsTest, MarkersStandAtTheirPlaceOnTheGraveGrid) {
  const int32_t lot = Lot("12", 100, 200, 60, 90);
  // The lot runs from 100,200 to 160,290. The grid origin is 40,70. Type names match regardless of
  // case, so "stone" draws the stone icon, while XYZ and xyz are the same unknown type and draw
  // the generic marker.
  Markers("A", {"PLAQ,,130,245,,", "", "stone,,160,290", "TREE,,161,245", "SQMRK,,130,291", "XYZ,,100,200",
                "xyz,,101,201", "MONU,,99,200"});
  web::SiteBuild b = Staged();
  web::WebPage page;
  web::WriteLotMarkers(b, page, Grid3x2(), lot);
  const std::vector<std::string> want = {
      // 30 x 600 / 60 = 300 across; 45 x 92 / 90 = 46 down
      R"(<p style="position:absolute;top:116;left:340;margin:0;"><img src="../misc/htmlplaque.png" width="21"></img></p>)",
      // on the right and bottom edges: drawn
      R"(<p style="position:absolute;top:162;left:640;margin:0;"><img src="../misc/htmlstone.png" width="21"></img></p>)",
      R"(<p style="position:absolute;top:70;left:40;margin:0;"><img src="../misc/htmlmarker.png" width="21"></img></p>)",
      R"(<p style="position:absolute;top:71;left:50;margin:0;"><img src="../misc/htmlmarker.png" width="21"></img></p>)"};
  // On the edges, stone at 160,290 maps to 60 * 10 = 600 across and 90 * 92 / 90 = 92 down, giving
  // left 640 and top 162. TREE at 161 and SQMRK at 291 are one inch past the lot's edge, and MONU
  // at 99 is one inch before it.
  EXPECT_EQ(page.Lines(), want);  // an inch outside (TREE, SQMRK, MONU): not drawn
  // One line for the unknown type, with the first lot that has it.
  EXPECT_EQ(std::count_if(b.report.lines.begin(), b.report.lines.end(),
                          [](const std::string& l) { return l.find("Bad marker type") != std::string::npos; }),
            1);
  EXPECT_TRUE(Reported(b, "Bad marker type: XYZ Lot: 12"));
  // The file is read once a build: a change made meanwhile shows at the next build.
  Markers("A", {"TREE,,130,245"});
  web::WebPage again;
  // The same build still draws four markers, because the file was read once for that build.
  web::WriteLotMarkers(b, again, Grid3x2(), lot);
  EXPECT_EQ(again.Lines().size(), 4u);
  web::SiteBuild next = Staged();
  web::WebPage fresh;
  web::WriteLotMarkers(next, fresh, Grid3x2(), lot);
  // A new build reads the new file and draws TREE.
  EXPECT_EQ(Count(fresh, "htmltree.png"), 1);
}

TEST_F(LotPartsTest, MarkerPicturesAreLinkedOnlyWhenThePictureFolderHasThem) {
  const int32_t lot = Lot("12", 100, 200, 60, 90);
  Picture("MRK12-1-1.jpg", LocalEpoch(2021, 7, 1, 0, 0, 0), "marker");
  Picture("MRK12-1-2.jpg", LocalEpoch(2021, 1, 1, 0, 0, 0), "old marker");
  ASSERT_EQ(pf::AtomicReplace(root + "/x.jpg", "outside"), 0);
  // "mrk12-1-1.jpg" is matched to the folder's own spelling "MRK12-1-1.jpg". "../x.jpg" and "*"
  // are refused. MRK12-1-9 does not exist. MRK12-1-2 dates from January 2021, before the build's
  // upload mark.
  Markers("A", {"PLAQ,mrk12-1-1.jpg,110,210", "PLAQ,../x.jpg,120,210", "PLAQ,*,130,210", "PLAQ,MRK12-1-9.jpg,140,210",
                "PLAQ,MRK12-1-2.jpg,150,210"});
  web::SiteBuild b = Staged(/*total=*/false);
  web::WebPage page;
  web::WriteLotMarkers(b, page, Grid3x2(), lot);
  ASSERT_EQ(page.Lines().size(), 5u);
  // As the folder spells it: the copy, the page it links to.
  EXPECT_NE(page.Lines()[0].find(R"(<a href="../dsppics/MRK12-1-1.htm"><img )"), std::string::npos);
  EXPECT_NE(page.Lines()[0].find("</img><big><big>*</big></big></a></p>"), std::string::npos);
  EXPECT_EQ(Read(b.paths.picsDir + "/MRK12-1-1.jpg"), "marker");
  // Outside the folder, a pattern, missing: the icon alone, nothing copied.
  for (int i : {1, 2, 3}) EXPECT_EQ(page.Lines()[size_t(i)].find("<a "), std::string::npos) << i;
  EXPECT_TRUE(Reported(b, "Marker picture name refused (lot 12): ../x.jpg"));
  EXPECT_TRUE(Reported(b, "Marker picture name refused (lot 12): *"));
  // Older than the last upload on an incremental build: linked, not copied again.
  EXPECT_NE(page.Lines()[4].find("../dsppics/MRK12-1-2.htm"), std::string::npos);
  // Only the July picture was newer than the mark, so it is the only copy.
  EXPECT_EQ(test_support::Listed(b.paths.picsDir), std::vector<std::string>{"MRK12-1-1.jpg"});
  EXPECT_EQ(b.report.errors, 0);
}

TEST_F(LotPartsTest, ALotWithoutWidthOrHeightShowsNoMarkers) {
  const int32_t flat = Lot("5", 100, 200, 0, 90), line = Lot("6", 100, 200, 60, 0);
  Markers("A", {"PLAQ,,100,200", "PLAQ,,100,250"});
  web::SiteBuild b = Staged();
  for (int32_t lot : {flat, line}) {
    web::WebPage page;
    web::WriteLotMarkers(b, page, Grid3x2(), lot);
    EXPECT_TRUE(page.Lines().empty());
  }
  EXPECT_TRUE(Reported(b, "Lot 5 has no width or no height"));
  EXPECT_TRUE(Reported(b, "Lot 6 has no width or no height"));
  // A block without a marker file: nothing, and nothing to report.
  const int32_t other = Lot("7", 0, 0, 10, 10, AddRecord("BLK", "B", core::StructureModel().StrucRcds[size_t(block)].OwnNo));
  web::SiteBuild c = Staged();
  web::WebPage page;
  web::WriteLotMarkers(c, page, Grid3x2(), other);
  EXPECT_TRUE(page.Lines().empty());
  EXPECT_TRUE(c.report.lines.empty());
}

TEST_F(LotPartsTest, CopyPicIfChangedGoesByTheMarkOfTheBuildsStart) {
  Picture("L1.jpg", LocalEpoch(2021, 5, 31, 23, 59, 59), "older");
  Picture("L2.jpg", LocalEpoch(2021, 6, 1, 12, 0, 0), "at the mark");
  web::SiteBuild inc = Staged(/*total=*/false);
  // The stored mark changing during the build changes nothing.
  core::Options().WebLastUpdate = "01/01/1900 00:00:00";
  EXPECT_FALSE(web::CopyPicIfChanged(inc, root + "/pics/L1.jpg", inc.paths.picsDir + "/L1.jpg"));
  EXPECT_TRUE(web::CopyPicIfChanged(inc, root + "/pics/L2.jpg", inc.paths.picsDir + "/L2.jpg"));
  EXPECT_EQ(test_support::Listed(inc.paths.picsDir), std::vector<std::string>{"L2.jpg"});
  web::SiteBuild total = Staged(/*total=*/true);
  // A total build copies pictures whatever their dates.
  EXPECT_TRUE(web::CopyPicIfChanged(total, root + "/pics/L1.jpg", total.paths.picsDir + "/L1.jpg"));
  EXPECT_EQ(Read(total.paths.picsDir + "/L1.jpg"), "older");
}

TEST_F(LotPartsTest, RotatedLotBoundsTurnAboutTheBlocksCentre) {
  const int32_t plain = Lot("1", 10, 20, 30, 60);
  // "ROT.90.0.0" turns the block a quarter turn.
  core::StructureModel().StrucAttrs[size_t(block)] = "ROT.90.0.0";
  web::SiteBuild b = Staged();
  web::LotBounds lb = web::RotatedLotBounds(web::LotParts(b), plain);
  // A quarter turn swaps width and height (turned points are cut to whole inches).
  EXPECT_NEAR(lb.right - lb.left, 60, 1);
  EXPECT_NEAR(lb.bottom - lb.top, 30, 1);
  core::StructureModel().StrucAttrs[size_t(block)] = "";
  web::SiteBuild c = Staged();
  lb = web::RotatedLotBounds(web::LotParts(c), plain);
  // Without a turn, the bounds are x, y, x + w and y + h: 10, 20, 40 and 80.
  EXPECT_EQ(lb.left, 10);
  EXPECT_EQ(lb.top, 20);
  EXPECT_EQ(lb.right, 40);
  EXPECT_EQ(lb.bottom, 80);
}

TEST_F(LotPartsTest, AreaLotsNearTheCornerInRowOrderWithTheCurrentLotLast) {
  Cemetery(3000, 2000);
  const int32_t one = Lot("1", 100, 100, 20, 30);
  const int32_t current = Lot("2", 0, 0, 20, 30);
  // The window is 400 inches wide. Lot 3's right edge lands at 401, so it is left out. Lot 4's
  // right edge lands at 400, so it is kept.
  Lot("3", 381, 0, 20, 30);  // over the window's right edge by an inch
  Lot("4", 380, 0, 20, 30);  // on it
  web::SiteBuild b = Staged();
  b.settings.firstLot = "1";
  b.settings.lastLot = "2";
  // A 400 x 720 inch window on a 200 x 360 map gives 0.5 pixels an inch. The map is placed at left
  // 440, top 70.
  web::LotPageLayout layout = Window(400, 720);
  web::WebPage page;
  web::WriteAreaLots(b, page, layout, current);
  // Kept inside the cemetery: the window starts at 0, 0.
  EXPECT_EQ(layout.windowLeft, 0);
  EXPECT_EQ(layout.windowTop, 0);
  EXPECT_EQ(layout.windowRight, 400);
  EXPECT_EQ(layout.windowBottom, 720);
  // Lot 1 at 100,100 appears at 440 + 50 and 70 + 50, with a 20 x 30 inch lot shown as 10 x 15
  // pixels and its label 3 pixels in. Lot 4 is outside the range 1 to 2, so it links to the
  // warning page. The current lot comes last, with a thicker border and a different image.
  const std::vector<std::string> want = {
      R"(<a href="lot-1.htm">)",
      R"(<img id=arealots style="position:absolute;top:120;left:490;" border="1" src="../misc/htmlblankpic.png" height="15" width="10"></img>)",
      "</a>",
      R"( <div id=arealotnbr  bgcolor="#FFFFFF" style="position:absolute;top:123;left:493;"><small><small><a href="lot-1.htm">1</a></small></small></div>)",
      R"(<a href="../warn.htm">)",
      R"(<img id=arealots style="position:absolute;top:70;left:630;" border="1" src="../misc/htmlblankpic.png" height="15" width="10"></img>)",
      "</a>",
      R"( <div id=arealotnbr  bgcolor="#FFFFFF" style="position:absolute;top:73;left:633;"><small><small><a href="../warn.htm">4</a></small></small></div>)",
      R"(<a href="lot-2.htm">)",
      R"(<img id=arealots style="position:absolute;top:70;left:440;" border="3" src="../misc/htmlxpic.png" height="15" width="10"></img>)",
      "</a>",
      R"( <div id=arealotnbr  bgcolor="#FFFFFF" style="position:absolute;top:73;left:443;"><small><small><a href="lot-2.htm">2</a></small></small></div>)"};
  EXPECT_EQ(page.Lines(), want);
  (void)one;
}

TEST_F(LotPartsTest, AreaLotsOfATurnedBlockAreLabelsOnly) {
  Cemetery(3000, 2000);
  core::StructureModelState& m = core::StructureModel();
  m.StrucRcds[size_t(block)].Xcoord = 1000;
  m.StrucRcds[size_t(block)].Ycoord = 800;
  // The turned block is at 1000,800 and turned 30 degrees.
  m.StrucAttrs[size_t(block)] = "ROT.30.0.0";
  const int32_t current = Lot("10", 0, 0, 40, 40);
  Lot("11", 60, 0, 40, 40);
  web::SiteBuild b = Staged();
  web::LotPageLayout layout = Window(400, 720);
  web::WebPage page;
  web::WriteAreaLots(b, page, layout, current);
  // Lots of a turned block get labels but no boxes. The current lot's label is bold and comes
  // last.
  EXPECT_EQ(Count(page, "<img"), 0) << Joined(page);
  ASSERT_EQ(page.Lines().size(), 2u) << Joined(page);
  EXPECT_NE(page.Lines()[0].find("<small><small><a href=\"lot-11.htm\">11</a></small></small>"), std::string::npos);
  EXPECT_NE(page.Lines()[1].find("<small><b><a href=\"lot-10.htm\">10</a></b></small>"), std::string::npos);
  // The current lot's label stands in the middle of its box (about 55 x 55
  // inches turned, 27 pixels), which the window centres across: 180 inches
  // (90 pixels) from the map's left edge to the box, 340 (170) from its top.
  int top = 0, left = 0;
  ASSERT_EQ(std::sscanf(page.Lines()[1].c_str(), R"( <div id=arealotnbr  bgcolor="#FFFFFF" style="position:absolute;top:%d;left:%d;)",
                        &top, &left),
            2)
      << page.Lines()[1];
  // The expected position is the box's corner, plus the label's 3-pixel offset, plus half of the
  // 27-pixel box.
  EXPECT_NEAR(left, 440 + 90 + 3 + 13, 3);
  EXPECT_NEAR(top, 70 + 170 + 3 + 13, 3);
}

TEST_F(LotPartsTest, ALotWiderThanItsWindowHasNoBoxButTheWindowIsSet) {
  Cemetery(3000, 2000);
  const int32_t wide = Lot("1", 500, 500, 1200, 100);
  Lot("2", 700, 700, 20, 20);
  web::SiteBuild b = Staged();
  web::LotPageLayout layout = Window(1000, 1800);
  web::WebPage page;
  web::WriteAreaLots(b, page, layout, wide);
  // The lot's centre is 500 + 600 = 1100. The 1000-inch window centred on it runs from 600 to
  // 1600.
  EXPECT_EQ(layout.windowLeft, 600);
  EXPECT_EQ(layout.windowRight, 1600);
  EXPECT_EQ(Count(page, "lot-1.htm"), 0);
  // Each lot drawn has two links: one on its box and one on its label.
  EXPECT_EQ(Count(page, "lot-2.htm"), 2);
}

TEST_F(LotPartsTest, AreaLotsLeaveOutOtherCemeteries) {
  Cemetery(3000, 2000);
  const int32_t current = Lot("1", 100, 100, 20, 20);
  core::StructureModelState& m = core::StructureModel();
  const int32_t cem2 = AddRecord("CEM", "2", m.StrucRcds[size_t(m.CurCem)].OwnNo);
  const int32_t block2 = AddRecord("BLK", "Z", AddRecord("SEC", "9", cem2));
  // Lot 900 sits close to the others but belongs to another cemetery, so it is left out.
  Lot("900", 120, 120, 20, 20, block2);  // same place, another cemetery
  Lot("3", 140, 140, 20, 20);
  web::SiteBuild b = Staged();
  web::LotPageLayout layout = Window(400, 720);
  web::WebPage page;
  web::WriteAreaLots(b, page, layout, current);
  EXPECT_EQ(Count(page, "lot-900.htm"), 0);
  EXPECT_EQ(Count(page, "lot-3.htm"), 2);
  EXPECT_EQ(Count(page, "lot-1.htm"), 2);
}

// The road through a whole build: a lot page (a stand-in writer here) shows
// its marker linked to the marker's picture page, which the build writes
// after the lot pages; every link of those pages into the site resolves.
TEST_F(LotPartsTest, ABuildLinksMarkerIconsToTheirPicturePages) {
  Cemetery(3000, 2000);
  Lot("12", 0, 0, 60, 90);
  Lot("13", 60, 0, 60, 90);
  Picture("MRK12-1-1.jpg", LocalEpoch(2021, 7, 1, 0, 0, 0), "marker");
  Markers("A", {"PLAQ,MRK12-1-1.jpg,10,10", "TREE,,70,10"});
  // Only the marker, area-lot and picture-page writers are kept. A small lot writer stages a page
  // holding only the marker and area-lot parts.
  writers = web::AllPageWriters();
  EXPECT_TRUE(writers.lotMarkers && writers.areaLots && writers.picturePages);
  const web::PageWriters mine = writers;
  writers = web::PageWriters();
  writers.lotMarkers = mine.lotMarkers;
  writers.areaLots = mine.areaLots;
  writers.picturePages = mine.picturePages;
  writers.lotPage = [](web::SiteBuild& b, int32_t row) {
    web::WebPage page;
    web::LotPageLayout layout = Window(400, 720);
    b.writers.lotMarkers(b, page, layout, row);
    b.writers.areaLots(b, page, layout, row);
    web::StagePage(b, b.paths.lotsDir + "/" + web::LotPageName(core::StructureModel().StrucIds[size_t(row)]), page);
  };
  web::SiteBuild b = Prepare();
  ASSERT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
  EXPECT_EQ(b.report.errors, 0) << ::testing::PrintToString(b.report.lines);
  // The build writes the marker's picture page after the lot pages, so the lot page's link to it
  // can be checked.
  EXPECT_EQ(b.picPageCount, 1);
  EXPECT_EQ(test_support::Listed(Site() + "/dsppics"), std::vector<std::string>{"MRK12-1-1.htm"});
  const std::string lot12 = Read(Site() + "/lots/" + web::LotPageName("12"));
  EXPECT_NE(lot12.find(R"(<a href="../dsppics/MRK12-1-1.htm"><img src="../misc/htmlplaque.png")"), std::string::npos);
  int links = 0;
  for (const std::string& file : {"lots/" + web::LotPageName("12"), "lots/" + web::LotPageName("13"),
                                  std::string("dsppics/MRK12-1-1.htm")}) {
    const std::string page = Read(Site() + "/" + file);
    const std::string folder = pf::ParentDir(Site() + "/" + file);
    for (const char* attr : {"href=\"", "src=\""})
      for (size_t at = page.find(attr); at != std::string::npos; at = page.find(attr, at + 1)) {
        const size_t from = at + std::string(attr).size();
        const std::string target = page.substr(from, page.find('"', from) - from);
        // Pages other writers make (menus, name list, help) are not this build's.
        if (target.find("/") == std::string::npos && target.find("lot-") != 0) continue;
        if (target.rfind("../", 0) == 0 && target.find('/', 3) == std::string::npos) continue;
        if (target.find("misc/help") != std::string::npos || target.find("contactfile") != std::string::npos)
          continue;
        // As a case-sensitive server finds it.
        EXPECT_TRUE(std::filesystem::is_regular_file(pf::SystemPath(pf::AbsolutePath(folder + "/" + target))))
            << file << ": " << target;
        ++links;
      }
  }
  // Every link checked counts, and at least eight of them must resolve.
  EXPECT_GE(links, 8);
}

}  // namespace
}  // namespace web_test
