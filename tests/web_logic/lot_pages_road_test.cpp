// The road of a web build over a copy of the sample cemetery: every lot
// gets its page, the pictures the pages show are copied, lot 102 shows its
// burials, reservations and picture star, and the lot index lists the 22
// lots. The pages pass tidy without errors when tidy is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "platform/system.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "web/logic/site_build.h"
#include "support/listing.h"

namespace lot_pages_road_test {
namespace {
namespace pf = platform::files;

// The status ReadAll returns is dropped, so an unreadable page shows up only as failed searches in
// the text it returns.
std::string Read(const std::string& path) {
  std::string bytes;
  (void)pf::ReadAll(path, bytes);
  return bytes;
}

// The lines of tidy's report that name an error; nullopt without tidy.
std::optional<std::string> TidyErrors(const std::string& path) {
  // `command -v` exits non-zero when no tidy is on the path. Returning nullopt then lets the
  // caller skip the check instead of failing.
  if (std::system("command -v tidy >/dev/null 2>&1") != 0) return std::nullopt;
  std::string out;
  // `-q` keeps tidy quiet and `-e` limits its report to errors and warnings. That report goes to
  // stderr, so `2>&1` sends it into the pipe this loop reads.
  if (FILE* p = ::popen(("tidy -q -e '" + pf::SystemPath(path) + "' 2>&1").c_str(), "r")) {
    char buf[512];
    // Only report lines that contain "Error" are kept, so warnings never fail a page.
    while (std::fgets(buf, sizeof buf, p))
      if (std::string(buf).find("Error") != std::string::npos) out += buf;
    ::pclose(p);
  }
  // An empty string means tidy ran and reported no error line.
  return out;
}

class LotPagesRoadTest : public ::testing::Test {
 protected:
  // State is reset before the start-up paths are set and the copied database is loaded, so nothing
  // from an earlier test remains when FormInitialize runs.
  void SetUp() override {
    root = test_support::MakeTempFolder("lot-pages-road");
    ASSERT_FALSE(root.empty());
    // The build writes under root/web, which is the folder given to PrepareBuild.
    for (const char* d : {"work", "user", "web"}) std::filesystem::create_directories(root + "/" + d);
    // Named sample, the copy brings its pictures.
    const std::string database = root + "/sample.cmf";
    // CopyFile returns 0 on success. The test works on this copy so the shared sample stays
    // untouched.
    ASSERT_EQ(pf::CopyFile(PLOTWARD_SHARE_DIR + "/sample.cmf", database), 0);
    core::ResetAllState();
    core::StartUpValues().WorkDir = root + "/work";
    core::StartUpValues().PicsRoot = root + "/PICS";
    core::StartUpValues().UpdateRoot = root + "/UPDATE";
    core::StartUpValues().DataBasePath = database;
    core::LoadDataBase(database);
    core::FormInitialize("");
    platform::SetProgramDir(PLOTWARD_SHARE_DIR);
    platform::SetUserDataDir(root + "/user");
  }
  void TearDown() override {
    core::ResetAllState();
    test_support::RemoveFolder(root);
  }
  std::string root;
  // Each build in this file gets the full set of writers, copied into the SiteBuild before
  // BuildWebSite runs.
  web::PageWriters writers = web::AllPageWriters();
  // The scope holds the scripted answers. The test checks AllAnswered once the build has finished.
  platform::ScriptedPromptsScope prompts;
};

TEST_F(LotPagesRoadTest, TotalBuildWritesEveryLotPageAndTheIndex) {
  web::BuildSettings s;
  // The settings ask for a total build with lot pictures and memo on.
  s.total = true;
  s.doLotPics = true;
  s.memo = true;
  web::SiteBuild b = web::PrepareBuild(s, root + "/web");
  b.writers = writers;
  ASSERT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
  EXPECT_TRUE(prompts->AllAnswered());
  // Any report line containing "Could not" fails the test and prints that line.
  for (const std::string& line : b.report.lines) EXPECT_EQ(line.find("Could not"), std::string::npos) << line;

  const std::string site = root + "/web/sample-cem";
  std::vector<std::string> lots;
  // All ids have three digits, so name order matches number order: 101-110, then 201-212, 22 pages
  // in all.
  for (int i : {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210,
                211, 212})
    lots.push_back("lot-" + std::to_string(i) + ".htm");
  EXPECT_EQ(test_support::Listed(site + "/lots"), lots);
  EXPECT_EQ(b.lotPageCount, 22);
  // These are the lot pictures of lots 101 and 102 and the three burial pictures of lot 102,
  // copied into the site's pics folder.
  for (const char* pic : {"L101.jpg", "L102.jpg", "OBT102-4.jpg", "OBT102-5.jpg", "OBT102-6.jpg"})
    EXPECT_TRUE(pf::IsFile(site + "/pics/" + pic)) << pic;

  const std::string lot = Read(site + "/lots/lot-102.htm");
  // Grave 4: Harold at the bottom with his picture star, June above him.
  const size_t grave4 = lot.find("<td  width=\"20\"><p>4</p></td>");
  ASSERT_NE(grave4, std::string::npos);
  const size_t cell = lot.rfind("     <table", grave4);
  const std::string four = lot.substr(cell, grave4 - cell + 300);
  EXPECT_NE(four.find("<p>Osgood, June</p>"), std::string::npos) << four;
  EXPECT_NE(four.find("<p> <a href=\"../dsppics/OBT102-4.htm\">Osgood, Harold<big><big>*</big></big></a></p>"),
            std::string::npos)
      << four;
  // Names are stacked bottom-up, so June, buried later, appears earlier in the text than Harold.
  EXPECT_LT(four.find("Osgood, June"), four.find("Osgood, Harold"));
  size_t reserved = 0;
  for (size_t at = lot.find("---Reserved---"); at != std::string::npos; at = lot.find("---Reserved---", at + 1))
    ++reserved;
  // Each reserved grave writes the marker once, so the count is 5.
  EXPECT_EQ(reserved, 5u) << "graves 1-3, 7 and 8";
  // A lot that has a picture gets a header that links to the lot's picture page.
  EXPECT_NE(lot.find("<a href=\"../dsppics/L102.htm\"> <b>LOT&nbsp&nbsp102"), std::string::npos);
  EXPECT_NE(lot.find("<a href=\"../lotidx.htm\">"), std::string::npos);

  const std::string index = Read(site + "/lotidx.htm");
  EXPECT_NE(index.find("<a href=\"lots/lot-212.htm\">212</a>"), std::string::npos);
  size_t cells = 0, fillers = 0;
  // Cells of width 45 hold lot numbers and cells of width 80 are fillers. The two counts are
  // checked separately.
  for (size_t at = index.find("width=\"45\""); at != std::string::npos; at = index.find("width=\"45\"", at + 1)) ++cells;
  for (size_t at = index.find("width=\"80\""); at != std::string::npos; at = index.find("width=\"80\"", at + 1))
    ++fillers;
  EXPECT_EQ(cells, 22u);
  EXPECT_EQ(fillers, 14u);
  EXPECT_TRUE(pf::IsFile(site + "/warn.htm"));

  // Each page is checked by tidy only when tidy is installed.
  for (const std::string& page : {site + "/lots/lot-102.htm", site + "/lotidx.htm", site + "/warn.htm"}) {
    if (const std::optional<std::string> errors = TidyErrors(page)) {
      EXPECT_EQ(*errors, "") << page;
    }
  }
}

}  // namespace
}  // namespace lot_pages_road_test
