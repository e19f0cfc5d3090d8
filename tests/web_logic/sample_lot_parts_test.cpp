// The sample cemetery built with the marker, neighbouring-lot and picture
// page writers under a stand-in lot page: lot 101 shows its plaque linked to
// the plaque's picture page, block C (turned 20 degrees) shows labels only,
// and every link those pages make into the site resolves.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/filehelpers.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "platform/system.h"
#include "support/test_paths.h"
#include "web/logic/area_lots.h"
#include "web/logic/lot_markers.h"
#include "web/logic/picture_copy.h"
#include "web/logic/picture_pages.h"
#include "web/logic/site_build.h"
#include "support/listing.h"

namespace {
namespace pf = platform::files;

class SampleLotParts : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    root = pf::FromSystemPath(dir.path().toStdString()).value();
    core::StartUpState& g = core::StartUpValues();
    g.WorkDir = root + "/work";
    g.PicsRoot = root + "/data/PICS";
    g.UpdateRoot = root + "/data/UPDATE";
    ASSERT_EQ(pf::MakeDir(g.WorkDir), 0);
    ASSERT_EQ(pf::MakeDir(root + "/db"), 0);
    ASSERT_EQ(pf::MakeDir(root + "/user"), 0);
    ASSERT_EQ(pf::MakeDir(root + "/web"), 0);
    g.DataBasePath = root + "/db/sample.cmf";
    ASSERT_EQ(pf::CopyFile(PLOTWARD_SHARE_DIR + "/sample.cmf", g.DataBasePath), 0);
    platform::SetProgramDir(PLOTWARD_SHARE_DIR);
    platform::SetUserDataDir(root + "/user");
    core::LoadDataBase(g.DataBasePath);
    core::FormInitialize("");
  }
  void TearDown() override {
    core::CloseAllFiles();
    core::ResetAllState();
  }
  std::string Read(const std::string& path) const {
    std::string bytes;
    (void)pf::ReadAll(path, bytes);
    return bytes;
  }

  QTemporaryDir dir;
  std::string root;
  web::PageWriters writers;
};

TEST_F(SampleLotParts, TheSampleSitesMarkersNeighboursAndPicturePages) {
  writers.lotMarkers = web::WriteLotMarkers;
  writers.areaLots = web::WriteAreaLots;
  writers.picturePages = web::WritePicPage;
  // Stands in for the lot page: a 2-row grid and the window of a lot under
  // 50 inches wide in this cemetery; copies the lot's own pictures.
  writers.lotPage = [](web::SiteBuild& b, int32_t row) {
    const std::string id = core::StructureModel().StrucIds[size_t(row)];
    web::WebPage page;
    web::LotPageLayout layout;
    layout.gridRows = 4;
    layout.gridWidth = 400;
    layout.windowWidth = 400;
    layout.windowHeight = 720;
    layout.areaScale = 0.5f;
    std::vector<std::string> set;
    core::CollectPicSetQuiet("L" + id, set, b.picListing, nullptr);
    for (const std::string& name : set)
      web::CopyPicIfChanged(b, b.picDir + "/" + name, b.paths.picsDir + "/" + name);
    b.writers.lotMarkers(b, page, layout, row);
    b.writers.areaLots(b, page, layout, row);
    web::StagePage(b, b.paths.lotsDir + "/" + web::LotPageName(id), page);
  };
  web::SiteBuild b = web::PrepareBuild(web::BuildSettings{}, root + "/web");
  b.writers = writers;
  platform::ScriptedPromptsScope prompts;
  ASSERT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
  EXPECT_EQ(b.report.errors, 0) << ::testing::PrintToString(b.report.lines);
  for (const std::string& line : b.report.lines) EXPECT_EQ(line.find("marker"), std::string::npos) << line;

  const std::string site = b.paths.rootDir;
  const std::string lot101 = Read(site + "/lots/" + web::LotPageName("101"));
  EXPECT_NE(lot101.find("<a href=\"../dsppics/MRK101-3-1.htm\"><img src=\"../misc/htmlplaque.png\""),
            std::string::npos)
      << lot101;
  EXPECT_NE(lot101.find("<a href=\"../dsppics/MRK101-4-1.htm\"><img src=\"../misc/htmlstone.png\""),
            std::string::npos);
  // Block C is turned: its lots' neighbours are labels, the lot's own in bold.
  const std::string lot201 = Read(site + "/lots/" + web::LotPageName("201"));
  EXPECT_EQ(lot201.find("<img id=arealots"), std::string::npos) << lot201;
  EXPECT_NE(lot201.find("<small><b><a href=\"" + web::LotPageName("201") + "\">201</a></b></small>"),
            std::string::npos);
  // Lot pictures and marker pictures copied, a page per set.
  EXPECT_EQ(test_support::Listed(site + "/dsppics"),
            (std::vector<std::string>{"L101.htm", "L102.htm", "MRK101-3-1.htm", "MRK101-4-1.htm", "MRK103-1-1.htm"}));
  EXPECT_EQ(b.picPageCount, 5);

  // Every link of the lot and picture pages into the lots, pics, dsppics
  // and misc folders names a file as a case-sensitive server finds it.
  int links = 0;
  for (const char* folder : {"lots", "dsppics"})
    for (const std::string& name : test_support::Listed(site + "/" + folder)) {
      const std::string page = Read(site + "/" + folder + "/" + name);
      for (const char* attr : {"href=\"", "src=\""})
        for (size_t at = page.find(attr); at != std::string::npos; at = page.find(attr, at + 1)) {
          const size_t from = at + std::string(attr).size();
          const std::string target = page.substr(from, page.find('"', from) - from);
          std::string path = target.rfind("../", 0) == 0 ? site + "/" + target.substr(3)
                                                          : site + "/" + folder + "/" + target;
          const std::string top = target.rfind("../", 0) == 0 ? target.substr(3, target.find('/', 3) - 3) : folder;
          if (top != "lots" && top != "pics" && top != "dsppics" && top != "misc") continue;
          if (target.find("help") != std::string::npos || target.find("contactfile") != std::string::npos) continue;
          EXPECT_TRUE(std::filesystem::is_regular_file(pf::SystemPath(path))) << folder << "/" << name << ": " << target;
          ++links;
        }
    }
  EXPECT_GT(links, 22 * 3);
}

}  // namespace
