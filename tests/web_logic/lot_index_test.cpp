// The lot index and the notice page of lots outside the build's range.
#include <gtest/gtest.h>

#include "web/logic/lot_index.h"
#include "web_logic/site_fixture.h"

namespace lot_index_test {
namespace {

using web_test::SiteTest;

// Index builds the site with the given first and last lot, writing the notice page before the lot
// index in the lotIndex writer, and returns lotidx.htm. First "ALL" means every lot.
class LotIndexTest : public SiteTest {
 protected:
  std::string Index(const std::string& first = "ALL", const std::string& last = "") {
    web::BuildSettings s;
    s.firstLot = first;
    s.lastLot = last;
    b = web::PrepareBuild(s, root + "/site");
    b.writers = web::PageWriters();
    b.writers.lotIndex = [](web::SiteBuild& sb) {
      web::WriteWarnPage(sb);
      web::WriteLotIndexPage(sb);
    };
    EXPECT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
    return Read(Site() + "/lotidx.htm");
  }
  // The search resumes one character past each hit, so overlapping occurrences are counted too.
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  web::SiteBuild b;
};

// Eighteen cells make a row. Nineteen lots give two rows, and the second one's single lot is
// padded with 17 filler cells. Zero lots give no row at all. The four structure vectors are cut
// back together to their starting length so that each case adds its lots from the same start.
TEST_F(LotIndexTest, EighteenLotsARowAndShortRowsFilledUp) {
  struct Case {
    int lots;
    size_t rows, fillers;
  };
  core::StructureModelState& m = core::StructureModel();
  const size_t base = m.StrucTypes.size();
  for (const Case& c : {Case{18, 1, 0}, Case{19, 2, 17}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.lots);
    m.StrucTypes.resize(base);
    m.StrucIds.resize(base);
    m.StrucAttrs.resize(base);
    m.StrucRcds.resize(base);
    for (int i = 1; i <= c.lots; ++i) AddLot(std::to_string(i));
    const std::string page = Index();
    EXPECT_EQ(Count(page, "    <tr>\r\n"), c.rows);
    EXPECT_EQ(Count(page, "    </tr>\r\n"), c.rows);
    EXPECT_EQ(Count(page, "<td  width=\"45\">"), size_t(c.lots));
    EXPECT_EQ(Count(page, "<td  width=\"80\"><p>&nbsp</p></td>"), c.fillers);
    EXPECT_NE(page.find(" <p><big><big><big><big><b>OAK HILL CEMETERY</br>"), std::string::npos);
    EXPECT_NE(page.find("</table>\r\n</div>\r\n</body>\r\n</html>\r\n"), std::string::npos);
  }
}

// The typed range "a01".."a20" is taken as A01 thru A20, so only A05 links its lot page and every
// other id links warn.htm. Cells sort by id length first (7, A5, A05, B01, 123456), and the
// duplicate A05 gives one cell, so five in all.
TEST_F(LotIndexTest, LotsOutsideTheRangeLinkTheNoticePage) {
  for (const char* id : {"B01", "A5", "A05", "123456", "7"}) AddLot(id);
  AddLot("A05");  // a second record of one id: one cell
  const std::string page = Index("a01", "a20");
  // Shorter ids first; every id whole.
  EXPECT_NE(page.find("<p><a href=\"warn.htm\">7</a></p></td>\r\n"
                      "       <td  width=\"45\"><p><a href=\"warn.htm\">A5</a></p></td>\r\n"
                      "       <td  width=\"45\"><p><a href=\"lots/lot-A05.htm\">A05</a></p></td>\r\n"
                      "       <td  width=\"45\"><p><a href=\"warn.htm\">B01</a></p></td>\r\n"
                      "       <td  width=\"45\"><p><a href=\"warn.htm\">123456</a></p></td>\r\n"),
            std::string::npos)
      << page;
  EXPECT_EQ(Count(page, "<td  width=\"45\">"), 5u);

  const std::string warn = Read(Site() + "/warn.htm");
  EXPECT_NE(warn.find("<br /><big>Lot detail will only be shown for lots: <br /><br />\r\nA01 thru A20</big>"),
            std::string::npos);
  EXPECT_NE(warn.find("  <br /><table  id=warntbl  border=\"6\" width=\"360\" cellspacing=\"6\" cellpadding=\"6\" >"),
            std::string::npos);
}

// A&B is percent-encoded in the link and escaped as text. x(1) gets no link, only text. The
// cemetery name is escaped and upper-cased before CEMETERY is added.
TEST_F(LotIndexTest, TypedTextAndOddIdsStayText) {
  AddLot("A&B");
  AddLot("x(1)");  // no file may be named after it
  core::Options().CemeteryName = "Smith & <Sons>";
  // With first lot ALL, the last value is not shown anywhere: the notice page says every lot is
  // shown and names no range.
  Index("ALL", "<b>");
  const std::string page = Read(Site() + "/lotidx.htm");
  EXPECT_NE(page.find("<a href=\"lots/lot-A%26B.htm\">A&amp;B</a>"), std::string::npos);
  EXPECT_NE(page.find("<p>x(1)</p>"), std::string::npos);
  EXPECT_NE(page.find("SMITH &amp; &lt;SONS&gt; CEMETERY"), std::string::npos);
  // Every lot is shown: the notice page says so, and names no range.
  std::string warn = Read(Site() + "/warn.htm");
  EXPECT_NE(warn.find("<big>Lot detail is shown for every lot.</big>"), std::string::npos) << warn;
  EXPECT_EQ(warn.find("thru"), std::string::npos) << warn;
  // A typed range is text, trimmed.
  Index(" <a> ", "<b>");
  warn = Read(Site() + "/warn.htm");
  EXPECT_NE(warn.find("\r\n&lt;A&gt; thru &lt;B&gt;</big>"), std::string::npos) << warn;
  EXPECT_EQ(warn.find("<b>"), std::string::npos);
}

}  // namespace
}  // namespace lot_index_test
