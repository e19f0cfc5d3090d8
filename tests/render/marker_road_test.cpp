// A marker added to a copy of the sample cemetery: the next drawing of the
// section shows it, the save writes the database although no table
// changed, and the reopened database still holds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/database_state.h"
#include "core/markerpics.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "platform/files.h"
#include "platform/surface.h"
#include "render/drawmap.h"
#include "render/request.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace {
namespace pf = platform::files;

class MarkerRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = test_support::MakeTempFolder("marker-road");
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/work");
    database = root + "/road.cmf";
    ASSERT_EQ(pf::CopyFile(PLOTWARD_SHARE_DIR + "/sample.cmf", database), 0);
    Open();
  }
  void TearDown() override {
    core::ResetAllState();
    test_support::RemoveFolder(root);
  }
  void Open() {
    core::ResetAllState();
    core::StartUpValues().WorkDir = root + "/work";
    core::StartUpValues().PicsRoot = root + "/PICS";
    core::StartUpValues().UpdateRoot = root + "/UPDATE";
    core::StartUpValues().DataBasePath = database;
    core::LoadDataBase(database);
    core::FormInitialize("");
    core::SaveIfChanged();  // the loaders mark tables changed: settle them first
  }
  // The circles of a drawing of the current section, as its pane draws it.
  static size_t CirclesOfSection() {
    const core::StructureModelState& m = core::StructureModel();
    const core::StrucRcd& sec = m.StrucRcds[size_t(m.CurSec)];
    platform::RecordingSurface surface(12000, 9000);
    render::DrawMap(render::DrawRequest(surface, "grv", ""), 0, 0, sec.XSize, sec.YSize, m.CurSec);
    return surface.Calls("Circle").size() + surface.Calls("Arc").size();
  }

  std::string root, database;
};

TEST_F(MarkerRoadTest, AnAddedMarkerIsDrawnSavedAndReopened) {
  const int32_t block = core::FindStrucRcd("A", "BLK");
  ASSERT_GT(block, 0);
  const int32_t lot = core::StructureModel().StrucRcds[size_t(block)].FirstMbr;
  ASSERT_EQ(core::StructureModel().StrucTypes[size_t(lot)], "LOT");
  core::SetCurrentRcd(lot);
  const size_t before = CirclesOfSection();

  ASSERT_TRUE(core::AddMarkerRcd("TREE", 300, 60, ""));
  EXPECT_EQ(CirclesOfSection(), before + 1) << "the next drawing reads the file again";
  EXPECT_GT(core::DatabaseFile().MarkerChgCount, 0);
  core::SaveIfChanged();
  EXPECT_EQ(core::DatabaseFile().MarkerChgCount, 0);

  Open();
  std::vector<std::string> lines;
  ASSERT_EQ(core::ReadMarkerFile("A", lines), 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "TREE,,300,60,");
}

}  // namespace
