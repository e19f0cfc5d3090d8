// A database opened under the main window: the select table fills the
// window with every grave row, and an updated map is compiled by the map
// compiler before the database is used.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "core/corewindows.h"
#include "core/database.h"
#include "core/filehelpers.h"
#include "core/packfile.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "mainwindow/frm1.h"
#include "platform/files.h"
#include "platform/flexgrid.h"
#include "platform/fonts.h"
#include "platform/scripted_prompts.h"
#include "windows/sample_window_fixture.h"

namespace {
namespace pf = platform::files;
using platform::MsgResult;

using MainWindowOpen = window_test::SampleWindowTest;

TEST_F(MainWindowOpen, TheSampleShowsEveryGraveInTheSelectTable) {
  EXPECT_FALSE(window->msfReport->isVisible());
  OpenSample();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(window->windowTitle(), "Sample Hill Select Table Form");
  EXPECT_TRUE(window->isEnabled());
  ASSERT_TRUE(window->msfReport->isVisible());
  EXPECT_TRUE(window->lblreport->isVisible());
  EXPECT_EQ(window->msfReport->model()->rowCount(), core::CountShownRows(core::SelectTable().ReportGrid));
  EXPECT_EQ(window->msfReport->model()->rowCount(), 63);
  EXPECT_EQ(window->lblreport->text(), "SELECT REPORT       LINES= 63");
  // The table spans the window inside its margins and takes its share of
  // the height; the section pane lies below it.
  const QRect table = window->msfReport->geometry();
  EXPECT_TRUE(window->canvas->rect().contains(table));
  EXPECT_GT(table.width(), window->canvas->width() * 9 / 10);
  EXPECT_GT(table.height(), window->canvas->height() * 2 / 5);
  EXPECT_TRUE(window->picCmtry[1]->isVisible());
  EXPECT_GT(window->picCmtry[1]->geometry().top(), table.bottom());

  // Opening it again starts from the hidden table and shows it again.
  OpenSample();
  EXPECT_TRUE(window->msfReport->isVisible());
  EXPECT_EQ(window->msfReport->model()->rowCount(), 63);
}

TEST_F(MainWindowOpen, AnUpdatedMapIsCompiledBeforeTheDatabaseIsUsed) {
  const std::string aside = root + "/aside";
  ASSERT_EQ(pf::MakeDir(aside), 0);
  ASSERT_TRUE(core::UnpackFile(core::StartUpValues().DataBasePath, aside, "hill").ok());
  std::string map;
  ASSERT_EQ(pf::ReadAll(aside + "/MAP.TXT", map), 0);
  map.replace(map.find("LOT.207-212/S"), 13, "LOT.207-214/S");
  for (const char* d : {"/data", "/data/UPDATE", "/data/UPDATE/hill"}) ASSERT_EQ(pf::MakeDir(root + d), 0);
  ASSERT_EQ(pf::AtomicReplace(root + "/data/UPDATE/hill/map.txt", map), 0);
  prompts->ExpectMessage("Updates were made", MsgResult::OK).ExpectMessage("NOTICE", MsgResult::OK);

  OpenSample();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_NE(core::FindStrucRcd("214", "LOT"), 0);
  EXPECT_EQ(core::StructureModel().StrucIds.at(core::StructureModel().CurLot), "101");
  EXPECT_TRUE(window->msfReport->isVisible());
}

}  // namespace
