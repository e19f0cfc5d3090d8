// The dimensions box and the export of the select table, on small grids
// made in code; message boxes are scripted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "core/database_state.h"
#include "core/export.h"
#include "core/options_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/scripted_prompts.h"
#include "support/struc_fixture.h"
#include "support/temp_folder.h"

namespace {

using core::DatabaseFile;
using core::Options;
using core::SelectTable;
using core::StartUpValues;
using core::StructureModel;
using core::Tables;
using platform::MsgResult;
using platform::PromptKind;

// A grave table of three records copied into the select table: a text
// column cut by its width, a date column, a column with commas and quotes,
// and a column hidden in the select table. The third record is not selected.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    dir = test_support::MakeTempFolder("export");
    ASSERT_FALSE(dir.empty());
    // Column 2 has the title "First" and a width of 5, and each column added after it carries a
    // title, a type and a width. The TXT export cuts and pads cells to these widths.
    core::TableGrid& grv = core::NewTableGrid("grv");
    grv.SetText(5, 2, "First");
    core::SetColWidth(grv, 2, 5);
    core::InsertColumn(grv, grv.Cols(), "Last", "T", 6);
    core::InsertColumn(grv, grv.Cols(), "Born", "D", 8);
    core::InsertColumn(grv, grv.Cols(), "Secret", "T", 5);
    core::InsertColumn(grv, grv.Cols(), "Note", "T", 9);
    const char* rows[][5] = {{"ANN", "SMITHFIELD", "1/5/1990", "x", "a, b"},
                             {"BO", "LEE", "", "y", "say \"hi\""},
                             {"CY", "NOT", "", "z", ""}};
    for (const auto& r : rows) {
      // Each row is added as a record, and its five cells go into columns 2 to 6 of the grid's
      // last row.
      core::InsertRow(grv, grv.Rows() - 1, "D");
      for (int c = 0; c < 5; ++c) grv.SetText(grv.Rows() - 1, 2 + c, r[c]);
    }
    Tables().GrvGrid = &grv;
    core::CopyGridTable(grv, SelectTable().ReportGrid, "ALL", 0);
    // A record row of height 0 is not selected and is not exported. Row 9 holds the third record,
    // CY.
    Report().RowHeight(9) = 0;
    Report().ColWidth(5) = 0;  // as a hidden column group leaves it
  }
  void TearDown() override {
    test_support::RemoveFolder(dir);
    core::ResetAllState();
  }
  core::TableGrid& Report() { return SelectTable().ReportGrid; }
  std::string Written(const std::string& name) {
    std::string s;
    EXPECT_EQ(platform::files::ReadAll(dir + "/" + name, s), 0) << name;
    return s;
  }
  std::string dir;
};

TEST_F(ExportTest, XclQuotesCellsWithCommasAndQuotesAndMarksDates) {
  // The count is lines written: the titles and two records. A date cell is written with a leading
  // space, even when it is empty. Cells with commas or quotes are quoted, and their quotes are
  // doubled.
  EXPECT_EQ(core::ExportReport("XCL", dir + "/out.csv"), 3);
  EXPECT_EQ(Written("out.csv"),
            "First,Last, Born,Note\r\n"
            "ANN,SMITHFIELD, 1/5/1990,\"a, b\"\r\n"
            "BO,LEE, ,\"say \"\"hi\"\"\"\r\n");
}

TEST_F(ExportTest, TxtCutsAndFillsToTheColumnWidths) {
  EXPECT_EQ(core::ExportReport("TXT", dir + "/out.txt"), 3);
  // Each cell is padded or cut to its column width plus one space, so SMITHFIELD becomes SMITHF.
  // The dash line under the titles is written but not counted, so four lines give 3.
  EXPECT_EQ(Written("out.txt"),
            "First Last   Born     Note      \r\n"
            "----- ------ -------- --------- \r\n"
            "ANN   SMITHF 1/5/1990 a, b      \r\n"
            "BO    LEE             say \"hi\"  \r\n");
}

TEST_F(ExportTest, NoSelectedRowsWritesTheTitlesAlone) {
  Report().RowHeight(7) = 0;
  Report().RowHeight(8) = 0;
  // With rows 7 to 9 all unselected, only the title line is counted.
  EXPECT_EQ(core::ExportReport("XCL", dir + "/a.csv"), 1);
  EXPECT_EQ(Written("a.csv"), "First,Last, Born,Note\r\n");
  EXPECT_EQ(core::ExportReport("TXT", dir + "/a.txt"), 1);
  EXPECT_EQ(Written("a.txt"),
            "First Last   Born     Note      \r\n"
            "----- ------ -------- --------- \r\n");
}

TEST_F(ExportTest, AnUnwritablePathShowsTheFileErrorAndWritesNothing) {
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("Function aborted.", MsgResult::OK);
  EXPECT_EQ(core::ExportReport("XCL", dir + "/no such folder/out.csv"), 0);
  EXPECT_TRUE(prompts->AllAnswered());
  // A file error leaves the path alone: the missing folder is not created.
  EXPECT_FALSE(std::filesystem::exists(dir + "/no such folder"));
}

TEST_F(ExportTest, TheMenuAsksForTheFolderAndReportsTheCount) {
  DatabaseFile().DataBaseName = "hill";
  StartUpValues().DataBasePath = dir + "/db/hill.cmf";
  {
    platform::ScriptedPromptsScope prompts;
    // The folder answer ends in "/", yet the file below is dir + "/hill.csv", named after the
    // database.
    prompts->Expect(PromptKind::Folder, "Enter the drive that you want the Xcel file to", dir + "/");
    prompts->ExpectMessage("3 lines written to the file:\r" + dir + "/hill.csv", MsgResult::OK);
    EXPECT_EQ(core::ExportDatabase("XCL"), 3);
    EXPECT_TRUE(prompts->AllAnswered());
    // The dialog opens in the database's folder, not wherever the process is.
    EXPECT_EQ(prompts->Transcript()[0].detail, dir + "/db");
  }
  EXPECT_EQ(Written("hill.csv").substr(0, 6), "First,");
  {
    platform::ScriptedPromptsScope prompts;
    // The text export goes to a fixed file name in the chosen folder.
    prompts->Expect(PromptKind::Folder, "Text file to", dir);
    prompts->ExpectMessage("lines written to the file:\r" + dir + "/PLOTWARDTBL.TXT", MsgResult::OK);
    EXPECT_EQ(core::ExportDatabase("TXT"), 3);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  {
    platform::ScriptedPromptsScope prompts;
    // Cancelling the folder prompt (nullopt) brings the retry message, and nothing is exported.
    prompts->Expect(PromptKind::Folder, "Text file to", std::nullopt);
    prompts->ExpectMessage("No drive letter entered - Try again", MsgResult::OK);
    EXPECT_EQ(core::ExportDatabase("TXT"), 0);
    EXPECT_TRUE(prompts->AllAnswered());
  }
}

// A lot of 48 x 96 inches with grave cells of 24 x 48 in block A of
// section 1; the second section is there or not.
class DimensionsTest : public ::testing::Test {
 protected:
  // Sizes are in inches. The cemetery is 1200 x 600, each section 600 x 300, block A 126 x 240,
  // the lot 48 x 96 and its grave cells 24 x 48. For example, 1200 shows as 100'0" and 126 as
  // 10'6".
  void Make(bool twoSections) {
    core::ResetAllState();
    // The builder is made again after the reset, so each call to Make starts from an empty
    // structure.
    s.emplace();
    const int32_t cem = s->Add("CEM", "1", s->map, "", 0, 0, 1200, 600);
    const int32_t sec = s->Add("SEC", "1", cem, "", 0, 0, 600, 300);
    if (twoSections) s->Add("SEC", "2", cem, "", 600, 0, 600, 300);
    const int32_t blk = s->Add("BLK", "A", sec, "", 0, 0, 126, 240);
    const int32_t lty = s->AddLotType("D", 2, 2, "/1/2/3/4/", 24, 48);
    const int32_t lot = s->AddLot("A01", blk, lty);
    s->Set(lot, StructureModel().StrucCols.XSize, "48");
    s->Set(lot, StructureModel().StrucCols.YSize, "96");
    s->Build();
    core::SetCurrentRcd(lot);
    // The grave width and height in the text are read from these cell sizes: 24 shows as 2'0".
    StructureModel().LotGraveGrid.CellWidth = 24;
    StructureModel().LotGraveGrid.CellHeight = 48;
  }
  void TearDown() override {
    s.reset();
    core::ResetAllState();
  }
  std::optional<struc_test::StrucBuilder> s;
};

TEST_F(DimensionsTest, SectionLinesOnlyWithTwoOrMoreSections) {
  Make(false);
  const std::string one = platform::CrLines({"Lot Id is A01", "     Lot wid: 4'0\"", "     Lot hgt: 8'0\"",
                                             "     Grv wid: 2'0\"", "     Grv hgt: 4'0\"", "",
                                             "Owning Block Id is A", "     Blk wid: 10'6\"",
                                             "     Blk hgt: 20'0\"", "", "Cemetery Dimensions",
                                             "     Cem wid: 100'0\"", "     Cem hgt: 50'0\""});
  {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage(one, MsgResult::OK);
    core::ShowDimensions();
    EXPECT_TRUE(prompts->AllAnswered());
  }
  // The format option is set after Make, because Make resets all state and would undo it.
  Make(true);
  Options().DimensionFormat = 0;
  const std::string text = core::DimensionsText();
  EXPECT_NE(text.find("\r\rOwning Section Id is 1\r     Sec wid: 600\r     Sec hgt: 300\r\rCemetery"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Blk wid: 126\r"), std::string::npos) << text;
}

TEST_F(DimensionsTest, NoCurrentLotShowsNothing) {
  // After the reset there is no current lot, and the script expects no message at all.
  core::ResetAllState();
  platform::ScriptedPromptsScope prompts;  // no prompt expected
  core::ShowDimensions();
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
