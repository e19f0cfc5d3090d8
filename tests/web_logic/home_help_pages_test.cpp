/*
 * Checks the home page's placeholder filling, where the home page and its picture land beside the
 * site, what a build reports when a template or help text is missing, which help pages a total and
 * an incremental build write, and how the contact address and page are formed. HomeHelpTest builds
 * on SiteTest: CopyShare puts one shared template into the program's web folder, and Build runs a
 * whole build with every page writer and returns it so its report can be checked.
 */
#include <QDir>
#include <QFile>

#include "core/options.h"
#include "site_fixture.h"
#include "support/test_paths.h"
#include "web/logic/help_pages.h"
#include "web/logic/home_page.h"
#include "support/listing.h"

namespace web_test {
namespace {

// The name comes out upper-cased, HTML-escaped and followed by the site kind, so "O&k Hill"
// becomes "O&amp;K HILL CEMETERY". The picture placeholder becomes the lower-cased id "sample".
// The pair "XX-CEM1-XX/XX-CEM1-XX" becomes "../sample-cem/index.htm". Placeholders match only in
// their exact upper-case form, and every result ends with CRLF, even text that has no placeholder.
TEST(HomePageText, FillsEveryPlaceholderAndEndsWithALineBreak) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<h1>XX-NAME-XX</h1><title>XX-NAME-XX</title>", "<h1>O&amp;K HILL CEMETERY</h1><title>O&amp;K HILL CEMETERY</title>\r\n"},
      {"plain text", "plain text\r\n"},
      {"<img src=\"XX-HOMEPIC-XX.jpg\"><a href=\"XX-CEM1-XX/XX-CEM1-XX\">",
       "<img src=\"sample.jpg\"><a href=\"../sample-cem/index.htm\">\r\n"},
      {"xx-name-xx XX-CEM1-XX", "xx-name-xx XX-CEM1-XX\r\n"},  // exact matches only
  };
  for (const auto& c : cases) EXPECT_EQ(web::HomePageText(c.in, "SAMPLE", "O&k Hill", "sample-cem"), c.out) << c.in;
}

class HomeHelpTest : public SiteTest {
 protected:
  // The ASSERT ends only this helper on a failed copy, not the calling test.
  void CopyShare(const std::string& name) {
    ASSERT_TRUE(QFile::copy(QString::fromStdString(testsupport::ShareDir() + "/web/" + name),
                            QString::fromStdString(root + "/program/web/" + name)));
  }
  // EXPECT rather than ASSERT, so the build is still returned and a test can read its report after
  // a failed outcome.
  web::SiteBuild Build(bool total, bool homePage, const std::string& pubDir) {
    writers = web::AllPageWriters();
    web::BuildSettings s;
    s.total = total;
    s.homePage = homePage;
    web::SiteBuild b = web::PrepareBuild(s, pubDir);
    b.writers = writers;
    EXPECT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
    return b;
  }
};

// The home page goes into its own hill-hpg folder under the publish folder and links back to
// ../hill-cem/index.htm. With no Hill.jpg in the work folder, the report names the missing
// background picture.
TEST_F(HomeHelpTest, HomePageGoesBesideTheSiteFromTheUsersTemplateFirst) {
  CopyShare("htmhomepage.txt");
  const std::string pub = root + "/Web Root";
  ASSERT_EQ(pf::MakeDir(pub), 0);
  web::SiteBuild b = Build(true, true, pub);
  const std::string home = Read(pub + "/hill-hpg/index.htm");
  EXPECT_TRUE(Has(home, "<a href=\"../hill-cem/index.htm\">"));
  EXPECT_TRUE(Has(home, "OAK HILL CEMETERY"));
  EXPECT_TRUE(Reported(b, "The home page names the background picture, which this database does not have."));
  // The user's own template wins over the program's.
  ASSERT_EQ(pf::AtomicReplace(root + "/user/htmhomepage.txt", "mine: XX-NAME-XX"), 0);
  Build(true, true, pub);
  EXPECT_EQ(Read(pub + "/hill-hpg/index.htm"), "mine: OAK HILL CEMETERY\r\n");
}

// The home page's picture is the database's picture, beside the page: the
// page's own folder is the only one its plain name reaches.
TEST_F(HomeHelpTest, TheHomePagePictureStandsBesideThePage) {
  // The picture is copied from the work folder under a lower-cased name into hill-hpg, because a
  // plain src name reaches only the page's own folder.
  CopyShare("htmhomepage.txt");
  ASSERT_EQ(pf::AtomicReplace(root + "/work/Hill.jpg", "jpeg bytes"), 0);
  const std::string pub = root + "/site";
  web::SiteBuild b = Build(true, true, pub);
  const std::string home = Read(pub + "/hill-hpg/index.htm");
  EXPECT_TRUE(Has(home, "src=\"hill.jpg\"")) << home;
  EXPECT_EQ(Read(pub + "/hill-hpg/hill.jpg"), "jpeg bytes");
  EXPECT_FALSE(Reported(b, "The home page names the background picture"));
}

// No shared text is copied. That gives one error for the home template and five for the help
// texts, hence at least 6. The contact page is still written, since it needs no template.
TEST_F(HomeHelpTest, AMissingTemplateOrHelpTextIsReported) {
  web::SiteBuild b = Build(true, true, root + "/site");
  EXPECT_TRUE(Reported(b, "The home page template htmhomepage.txt is neither in"));
  EXPECT_TRUE(Reported(b, "Help text missing: " + root + "/program/web/helppics.txt"));
  EXPECT_FALSE(pf::IsFile(root + "/site/hill-hpg/index.htm"));
  EXPECT_FALSE(pf::IsFile(Site() + "/misc/helppics.htm"));
  EXPECT_TRUE(pf::IsFile(Site() + "/misc/contactfile.htm"));
  EXPECT_GE(b.report.errors, 6);
}

TEST_F(HomeHelpTest, TotalBuildWritesFiveHelpPagesAndAnIncrementalOneTheContactPageOnly) {
  for (const char* n : {"helppics.txt", "helplotidx.txt", "helpnames.txt", "helpcem.txt", "helplot.txt"}) CopyShare(n);
  // A fixed clock makes the build time on the help pages predictable, printed month/day/year. The
  // Restore guard's destructor puts the real clock back even when an ASSERT ends the test early.
  platform::SetClock(std::make_unique<platform::FixedClock>(platform::LocalTime{2026, 3, 4, 5, 6, 7, 0}));
  struct Restore {
    ~Restore() { platform::SetClock(nullptr); }
  } restore;
  web::SiteBuild total = Build(true, false, root + "/site");
  EXPECT_EQ(total.report.errors, 0);
  for (const std::string& name : web::HelpPageNames()) EXPECT_TRUE(pf::IsFile(Site() + "/misc/" + name)) << name;
  const std::string names = Read(Site() + "/misc/helpnames.htm");
  EXPECT_TRUE(Has(names, "\r\n<br /><br />Last Upload Build Time: 03/04/2026 05:06:07\r\n"));
  EXPECT_TRUE(Has(names, "  <td><a href=\"../index.htm\"><center>&nbsp&nbspName List&nbsp&nbsp</center></a></td>"));
  EXPECT_TRUE(Has(Read(Site() + "/misc/helplotidx.htm"), "<br />Tlot index page lists all lots in order.\r\n"));
  EXPECT_TRUE(Has(Read(Site() + "/misc/helplot.htm"), "<img  src=htmlstone.png width=26>&nbsp Stone marker.</img>"));

  // The upload sends and deletes every staged file; the marker stays.
  for (const std::string* d : {&total.paths.rootDir, &total.paths.miscDir})
    for (const std::string& n : test_support::Listed(*d)) ASSERT_EQ(pf::DeleteFile(*d + "/" + n), 0);
  // After the staged files are deleted, as an upload would, an incremental build writes only the
  // contact page into misc and no help page.
  web::SiteBuild incremental = Build(false, false, root + "/site");
  EXPECT_EQ(test_support::Listed(Site() + "/misc"), std::vector<std::string>{"contactfile.htm"});
}

TEST(ContactPage, AddressEscapedAndLinkedOnlyWhenPlain) {
  // An address is linked with mailto only when it is one plain word with a single @. Quotes and
  // angle brackets are escaped and never linked, and a space or a second @ leaves it unlinked
  // text.
  EXPECT_EQ(web::ContactAddress(""), "");
  EXPECT_EQ(web::ContactAddress("sexton@oak.org"), "<a href=\"mailto:sexton@oak.org\">sexton@oak.org</a>");
  EXPECT_EQ(web::ContactAddress("a@b.c\"><script>"), "a@b.c&quot;&gt;&lt;script&gt;");
  EXPECT_EQ(web::ContactAddress("two words@oak.org"), "two words@oak.org");
  EXPECT_EQ(web::ContactAddress("a@b@c"), "a@b@c");

  web::FrameValues f;
  f.cemeteryName = "Oak Hill";
  f.siteKind = "CEMETERY";
  // With an empty link argument, PLOTWARD appears as plain text. With a link, it is wrapped in an
  // anchor, as the next case shows.
  const std::string empty = web::ContactPageContent(f, "", "03/04/2026 05:06:07", "").Bytes();
  EXPECT_TRUE(Has(empty, "Contact email address: &nbsp <br /><br />If you want to do a web display of your cemetery "
                         "please visit PLOTWARD for details."));
  EXPECT_TRUE(Has(empty, "<br /><br />&nbsp Last upload time:  03/04/2026 05:06:07"
                         "<br /><br />&nbsp Generated by PLOTWARD level: 32.18</big></big></p></td>\r\n"));
  const std::string linked = web::ContactPageContent(f, "x@y.z", "t", "https://plotward.example/").Bytes();
  EXPECT_TRUE(Has(linked, "please visit<a href=\"https://plotward.example/\"> PLOTWARD</a> for details."));
  EXPECT_TRUE(Has(linked, "<a href=\"../misc/contactfile.htm\">"));
}

}  // namespace
}  // namespace web_test
