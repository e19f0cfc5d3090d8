// The sample published as a user publishes it ("Publish to Web", Build),
// then served to headless Chromium: every link of the pages the program
// writes resolves.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include "core/options_state.h"
#include "platform/files.h"
#include "platform/system.h"
#include "sample_window_fixture.h"
#include "support/site_check.h"
#include "web/frmbldcemhtms.h"
#include "web/logic/site_build.h"
#include "web/web_commands.h"

namespace window_test {
namespace {

namespace pf = platform::files;

class SampleSiteCheck : public OpenedSampleTest {
 protected:
  void SetUp() override {
    OpenedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    platform::SetUserDataDir(root + "/user");
    site = root + "/site";
    ASSERT_EQ(pf::MakeDir(site), 0);
    core::Options().WebPubDir = site;
    web::Writers() = web::PageWriters();
    web::InstallPageWriters();
  }
  void TearDown() override {
    web::CloseWebBuilder();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    web::Writers() = web::PageWriters();
    OpenedSampleTest::TearDown();
  }
  std::string site;
};

TEST_F(SampleSiteCheck, EveryLinkOfTheBuiltSampleResolves) {
  SKIP_WITHOUT_SITE_CHECK();
  window->findChild<QAction*>("mnuBuildWebPages")->trigger();
  frmBldCemHtMs* w = web::WebBuilderWindow();
  ASSERT_NE(w, nullptr);
  w->chkMemo->setChecked(true);
  prompts->ExpectMessage("The build was successful. ", platform::MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  const std::string root = site + "/hill-cem";
  std::string index;
  ASSERT_EQ(pf::ReadAll(root + "/index.htm", index), 0);
  // The sample's 31 burials on one page, without a letter menu.
  size_t rows = 0;
  for (size_t at = index.find("    <tr>"); at != std::string::npos; at = index.find("    <tr>", at + 1)) ++rows;
  EXPECT_EQ(rows, 1u + 31u);
  EXPECT_EQ(index.find("idxmenu >"), std::string::npos);
  for (const char* page : {"names-all.htm", "misc/helppics.htm", "misc/helplotidx.htm", "misc/helpnames.htm",
                           "misc/helpcem.htm", "misc/helplot.htm", "misc/contactfile.htm"})
    EXPECT_TRUE(pf::IsFile(root + "/" + page)) << page;

  test_support::SiteCheckOptions o;
  // Every writer is in place: nothing may be missing.
  const test_support::SiteCheckResult r = test_support::CheckSite(site, o);
  ASSERT_TRUE(r.Ran()) << r.notRun;
  EXPECT_EQ(r.Faults(), "");
  EXPECT_GT(r.links, 31);  // the Lot cell of every burial and the menus
}

}  // namespace
}  // namespace window_test
