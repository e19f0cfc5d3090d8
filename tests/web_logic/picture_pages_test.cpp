// The picture pages of the site: one page per picture set.
#include <algorithm>

#include "core/markerpics.h"
#include "site_fixture.h"
#include "web/logic/picture_pages.h"
#include "support/listing.h"

namespace web_test {
namespace {

// Adds picture helpers to SiteTest, and creates the site's hill-cem, pics and dsppics folders
// before each test.
class PicturePagesTest : public SiteTest {
 protected:
  // A picture in the picture folder and, when staged, in the site's pics folder.
  void Pic(const std::string& name, bool staged = true, std::int64_t when = LocalEpoch(2021, 7, 1, 0, 0, 0)) {
    // The source copy and the staged copy get the same bytes, "jpeg " plus the name, so both hold
    // identical contents.
    Picture(name, when, "jpeg " + name);
    if (staged) {
      // Only staged pictures reach the site's pics folder, and Build lists that folder into
      // b.pictures, so an unstaged picture gets no place in the page list.
      ASSERT_EQ(pf::AtomicReplace(Site() + "/pics/" + name, "jpeg " + name), 0);
    }
  }
  web::SiteBuild Build(bool total = true) {
    web::SiteBuild b = Prepare(total);
    // picListing lists every picture in the source folder, staged or not. An incremental build
    // fills a set's page from it, while a total build uses only the staged list on the next line.
    b.picListing = core::ListPicDir(b.picDir);
    b.pictures = test_support::Listed(b.paths.picsDir);
    return b;
  }
  // Every page as the build writes them; the positions it was called at.
  std::vector<size_t> WriteAll(web::SiteBuild& b) {
    std::vector<size_t> at;
    // WritePicPage returns the index just past the set it wrote, so the loop jumps one set at a
    // time. The EXPECT_GT reports a writer that fails to move forward.
    for (size_t i = 0; i < b.pictures.size();) {
      at.push_back(i);
      const size_t next = web::WritePicPage(b, i);
      EXPECT_GT(next, i);
      i = next;
    }
    return at;
  }
  std::string Page(const std::string& name) const { return Read(Site() + "/dsppics/" + name); }
  static std::vector<std::string> Between(const std::string& page, const std::string& a, const std::string& b) {
    std::vector<std::string> out;
    // For each a, takes the text up to the next b. If no b follows, find gives npos and substr
    // keeps the rest of the page.
    for (size_t at = page.find(a); at != std::string::npos; at = page.find(a, at + 1)) {
      const size_t from = at + a.size(), to = page.find(b, from);
      out.push_back(page.substr(from, to - from));
    }
    return out;
  }
  // The target of the page's "Lot" menu cell; "" when it has none.
  static std::string LotCell(const std::string& page) {
    const size_t cell = page.find("\"><center>&nbsp&nbspLot&nbsp&nbsp</center>");
    if (cell == std::string::npos) return "";
    // Searches back from the cell for the anchor that opens it; 9 is the length of the text `<a
    // href="`.
    const size_t href = page.rfind("<a href=\"", cell);
    return page.substr(href + 9, cell - href - 9);
  }
  void SetUp() override {
    SiteTest::SetUp();
    for (const char* d : {"/site/hill-cem", "/site/hill-cem/pics", "/site/hill-cem/dsppics"})
      ASSERT_EQ(pf::MakeDir(root + d), 0);
  }
};

TEST_F(PicturePagesTest, OnePagePerSetWithItsPicturesInListOrder) {
  AddLot("12");
  AddBurial(AddLot("30"), "45");
  // Column 3 of the last grave row names the burial's lot, "30", so OBT45's page links to lot-30.
  core::Tables().GrvGrid->SetText(core::Tables().GrvGrid->Rows() - 1, 3, "30");
  for (const char* n : {"L12.jpg", "L12(2).jpg", "L12(3).jpg", "OBT45.jpg"}) Pic(n);
  web::SiteBuild b = Build();
  // The list sorts to L12(2), L12(3), L12, OBT45. The three L12 pictures make one set at index 0,
  // and OBT45 starts the next at 3.
  EXPECT_EQ(WriteAll(b), (std::vector<size_t>{0, 3}));
  EXPECT_EQ(test_support::Listed(Site() + "/dsppics"), (std::vector<std::string>{"L12.htm", "OBT45.htm"}));
  // The count is of pictures shown on pages, 3 + 1 here, not of the 2 pages. The split-set test
  // below gives 2 + 1 = 3 the same way.
  EXPECT_EQ(b.picPageCount, 4);
  const std::string lot = Page("L12.htm");
  EXPECT_EQ(Between(lot, "<p><center>", "</center></p>"),
            (std::vector<std::string>{"LOT PICTURE 12(2)", "LOT PICTURE 12(3)", "LOT PICTURE 12"}));
  EXPECT_EQ(Between(lot, "src=\"../pics/", "\""),
            (std::vector<std::string>{"L12%282%29.jpg", "L12%283%29.jpg", "L12.jpg"}));
  EXPECT_NE(lot.find("<a href=\"../lots/lot-12.htm\"><center>&nbsp&nbspLot&nbsp&nbsp</center></a>"), std::string::npos);
  EXPECT_NE(lot.find("<a href=\"../misc/helppics.htm\">"), std::string::npos);
  EXPECT_NE(lot.find("<a href=\"../index.htm\"><center>&nbsp&nbspName List"), std::string::npos);
  EXPECT_NE(lot.find("</table>\r\n</div>\r\n</body>\r\n</html>\r\n"), std::string::npos);
  const std::string burial = Page("OBT45.htm");
  EXPECT_EQ(Between(burial, "<p><center>", "</center></p>"), std::vector<std::string>{"BURIAL ID PICTURE 45"});
  EXPECT_NE(burial.find("\"../lots/lot-30.htm\""), std::string::npos);
  EXPECT_EQ(b.report.errors, 0);
}

TEST_F(PicturePagesTest, KindsByTheirFirstLetterAndTheLotTheyName) {
  AddLot("12");
  AddLot("A-5");
  AddLot("A05");
  AddLot("99");
  AddBurial(AddLot("7"), "b9");
  core::Tables().GrvGrid->SetText(core::Tables().GrvGrid->Rows() - 1, 3, "a5");  // a short form of A05
  for (const char* n : {"MRK12-3-1.jpg", "l12.jpg", "MRKA-5-2-1.jpg", "OBTB9.jpg", "OBT46.jpg", "L99.jpg",
                        "L404.jpg", "Gate.jpg"})
    Pic(n);
  web::SiteBuild b = Build();
  // With the range 10–20, lot 12 links to its page. Lots 99 and A05 exist but fall outside, so
  // they link to warn.htm. L404 and OBT46 name no known lot and get no Lot cell.
  b.settings.firstLot = "10";
  b.settings.lastLot = "20";
  WriteAll(b);
  const struct {
    const char* page;
    const char* caption;
    const char* lot;  // the Lot cell's target, "" none
  } cases[] = {{"MRK12-3-1.htm", "MARKER PICTURE ", "../lots/lot-12.htm"},
               {"l12.htm", "LOT PICTURE 12", "../lots/lot-12.htm"},
               {"MRKA-5-2-1.htm", "MARKER PICTURE ", "../warn.htm"},
               {"OBTB9.htm", "BURIAL ID PICTURE B9", "../warn.htm"},  // A05 is outside 10-20
               {"OBT46.htm", "BURIAL ID PICTURE 46", ""},
               {"L99.htm", "LOT PICTURE 99", "../warn.htm"},
               {"L404.htm", "LOT PICTURE 404", ""},
               {"Gate.htm", "Gate", ""}};
  for (const auto& c : cases) {
    const std::string page = Page(c.page);
    ASSERT_FALSE(page.empty()) << c.page;
    EXPECT_EQ(Between(page, "<p><center>", "</center></p>"), std::vector<std::string>{c.caption}) << c.page;
    EXPECT_EQ(LotCell(page), c.lot) << c.page;
  }
  EXPECT_EQ(web::PicPageLotTarget(b, "OBTB9.jpg"), "warn.htm");
  // The range ALL takes in A05, so the burial picture now targets A05's lot page.
  b.settings.firstLot = "ALL";
  EXPECT_EQ(web::PicPageLotTarget(b, "OBTB9.jpg"), "lots/" + web::LotPageName("A05"));
}

TEST_F(PicturePagesTest, AnIncrementalSetPageListsEveryPictureOfTheSet) {
  AddLot("12");
  // Only L12(2) is staged. Under the incremental build the page still shows all three pictures,
  // and only L12(2) lies in pics.
  Pic("L12.jpg", /*staged=*/false);
  Pic("L12(2).jpg");
  Pic("L12(3).jpg", /*staged=*/false);
  web::SiteBuild b = Build(/*total=*/false);
  WriteAll(b);
  EXPECT_EQ(Between(Page("L12.htm"), "src=\"../pics/", "\""),
            (std::vector<std::string>{"L12%282%29.jpg", "L12%283%29.jpg", "L12.jpg"}));
  EXPECT_EQ(test_support::Listed(Site() + "/pics"), std::vector<std::string>{"L12(2).jpg"});
  // A total build shows what it staged, so every picture it names is there.
  web::SiteBuild t = Build(/*total=*/true);
  WriteAll(t);
  EXPECT_EQ(Between(Page("L12.htm"), "src=\"../pics/", "\""), std::vector<std::string>{"L12%282%29.jpg"});
}

TEST_F(PicturePagesTest, ASetSplitInTheListGetsOnePage) {
  // "-" sorts between "(" and ".": lot 12-3's picture stands inside lot 12's set.
  for (const char* n : {"L12.jpg", "L12(2).jpg", "L12-3.jpg"}) Pic(n);
  web::SiteBuild b = Build();
  // "-" sorts before ".", so L12-3.jpg falls between two pictures of lot 12's set. It still gets a
  // page of its own.
  ASSERT_EQ(b.pictures, (std::vector<std::string>{"L12(2).jpg", "L12-3.jpg", "L12.jpg"}));
  WriteAll(b);
  EXPECT_EQ(test_support::Listed(Site() + "/dsppics"), (std::vector<std::string>{"L12-3.htm", "L12.htm"}));
  EXPECT_EQ(Between(Page("L12.htm"), "<p><center>", "</center></p>"),
            (std::vector<std::string>{"LOT PICTURE 12(2)", "LOT PICTURE 12"}));
  EXPECT_EQ(b.picPageCount, 3);
}

TEST_F(PicturePagesTest, AnUnwritablePageIsReportedAndTheBuildGoesOn) {
  for (const char* n : {"L12.jpg", "L12(2).jpg", "OBT45.jpg"}) Pic(n);
  web::SiteBuild b = Build();
  // Only the first write to L12.htm fails. The other pages are written normally.
  pf::FailStep(pf::FaultStep::Write, 1, 5 /* EIO */, Site() + "/dsppics/L12.htm");
  // The failed set is still skipped as a whole, so the next call starts at OBT45 at index 2.
  EXPECT_EQ(WriteAll(b), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(b.report.errors, 1);
  EXPECT_FALSE(pf::IsFile(Site() + "/dsppics/L12.htm"));
  EXPECT_TRUE(pf::IsFile(Site() + "/dsppics/OBT45.htm"));
  EXPECT_TRUE(std::any_of(b.report.lines.begin(), b.report.lines.end(), [&](const std::string& l) {
    // rfind at position 0 equal to 0 is a starts-with test.
    return l.rfind("Could not write " + Site() + "/dsppics/L12.htm", 0) == 0;
  })) << ::testing::PrintToString(b.report.lines);
}

TEST_F(PicturePagesTest, PictureListOrder) {
  std::vector<std::string> names = {"L12.jpg", "l12(3).jpg", "L12(2).jpg", "OBT45.jpg", "L120.jpg", "l12.jpg"};
  // In this order, letters compare without case, and "(" comes before ".", so numbered copies lead
  // their set. Also "." comes before "0", so L12.jpg precedes L120.jpg. stable_sort keeps L12.jpg
  // ahead of l12.jpg because that was their input order.
  std::stable_sort(names.begin(), names.end(), web::PicListLess);
  EXPECT_EQ(names, (std::vector<std::string>{"L12(2).jpg", "l12(3).jpg", "L12.jpg", "l12.jpg", "L120.jpg",
                                             "OBT45.jpg"}));
}

}  // namespace
}  // namespace web_test
