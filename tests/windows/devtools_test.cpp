// The developer menu's tools: table names the table tools refuse, the save
// of the shown table, deleting the selected graves, column changes, the
// change log file, clearing the record tables and the picture check.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "core/burials.h"
#include "core/corewindows.h"
#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/find_state.h"
#include "core/options_state.h"
#include "core/recordtables.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "core/undolog.h"
#include "mainwindow/logic/devtools.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "support/struc_fixture.h"
#include "support/listing.h"

namespace {
namespace pf = platform::files;
using platform::MsgResult;

// A grave table of four burials in lots 11 and 12 of block B1, shown whole
// in the select table, with a work folder and a picture folder.
class DeveloperTools : public ::testing::Test {
 protected:
  // Every test starts from fully reset state. The folders live under the temporary directory, and
  // the picture folder's parent is made before the folder itself.
  void SetUp() override {
    core::ResetAllState();
    root = dir.path().toStdString();
    auto& s = core::StartUpValues();
    s.WorkDir = root + "/work";
    s.ProgramTempDir = root + "/temp";
    core::Options().PicDir = root + "/pics/hill";
    ASSERT_EQ(pf::MakeDir(s.WorkDir), 0);
    ASSERT_EQ(pf::MakeDir(root + "/pics"), 0);
    ASSERT_EQ(pf::MakeDir(core::Options().PicDir), 0);
    core::DatabaseFile().DataBaseName = "hill";
    strucs = std::make_unique<struc_test::StrucBuilder>();
    // Both lots share this lot type. AddLot takes the id it returns, as does the blk field kept
    // for tests that need the block.
    const int32_t lty = strucs->AddLotType("2x2", 2, 2, "/1/2/3/4/");
    // The chain is built top down, each Add taking its parent's id: cemetery under the map,
    // section under the cemetery, block under the section.
    const int32_t cem = strucs->Add("CEM", "1", strucs->map);
    const int32_t sec = strucs->Add("SEC", "A", cem);
    blk = strucs->Add("BLK", "B1", sec);
    strucs->AddLot("11", blk, lty);
    strucs->AddLot("12", blk, lty);
    // Build runs once, after every record and lot is added, so FindStrucRcd can find lots "11" and
    // "12" in the tests.
    strucs->Build();
    graves = std::make_unique<struc_test::GraveTableBuilder>();
    // Four graves are added in order, two in lot 11 followed by two in lot 12. The tests later see
    // lot 11 as grave rows 7 and 8, and lot 12 as rows 9 and 10.
    for (const char* lot : {"11", "11", "12", "12"}) graves->Add(lot, "1");
    // This links each grave row to its lot's burial list, which BurialRows reads back in the
    // delete and clear tests.
    core::BuildBurialLists(graves->g);
    // The "ALL" copy shows every grave row in the select table, so the tools start from a full
    // report named "grv".
    core::CopyGridTable(graves->g, Report(), "ALL", 0);
  }
  // Files and windows are released before the reset, so the next test's SetUp finds no open table
  // files.
  void TearDown() override {
    core::CloseAllFiles();
    core::SetWindows(nullptr);
    core::ResetAllState();
  }
  static core::TableGrid& Report() { return core::SelectTable().ReportGrid; }
  // Put writes the file whole through AtomicReplace and fails the test at once if the write does
  // not return 0.
  void Put(const std::string& path, const std::string& bytes = "x") { ASSERT_EQ(pf::AtomicReplace(path, bytes), 0); }

  QTemporaryDir dir;
  std::string root;
  int32_t blk = 0;
  std::unique_ptr<struc_test::StrucBuilder> strucs;
  std::unique_ptr<struc_test::GraveTableBuilder> graves;
  // The scripted prompts answer every message and input box. A test queues each expected prompt
  // and checks AllAnswered to prove none was left unshown.
  platform::ScriptedPromptsScope prompts;
};

// Each of the eight names must draw the refusal. They include an existing table name in either
// case, a path step, marker table names in any case, a wildcard, "old" while OLD.ATT sits in the
// work folder, and parentheses.
TEST_F(DeveloperTools, SaveTableAsRefusesNamesThatWouldOverwriteTables) {
  Put(root + "/work/OLD.ATT");
  for (const char* name : {"grv", "GRV", "../x", "mrk-A", "MRK-b1", "a*", "old", "(x)"}) {
    prompts->ExpectInput("Enter new file name", name).ExpectMessage("Table name not allowed: ", MsgResult::OK);
    mainwindow::SaveTableAs();
  }
  // A plain name passes, and the message names the shown table "grv" as the source.
  prompts->ExpectInput("Enter new file name", "copy1").ExpectMessage("--- FILE: grv SAVED AS copy1 ---", MsgResult::OK);
  mainwindow::SaveTableAs();
  EXPECT_TRUE(prompts->AllAnswered());
  // The copy lands in the work folder as copy1.txt. Neither the source name nor the "../x" path
  // produced a file.
  EXPECT_TRUE(pf::IsFile(root + "/work/copy1.txt"));
  EXPECT_FALSE(pf::IsFile(root + "/work/grv.txt"));
  EXPECT_FALSE(pf::IsFile(root + "/x.txt"));

  // A new table takes the same checks, after its own message for a table in use.
  prompts->ExpectInput("Enter name for the new table", "Grv").ExpectMessage("!!! TABLE ALREADY EXISTS !!!", MsgResult::OK);
  // "Grv" matches the open table "grv" despite its case, so the in-use message comes before any
  // name check.
  mainwindow::OpenNewTable();
  prompts->ExpectInput("Enter name for the new table", "mrk-B1").ExpectMessage("Table name not allowed", MsgResult::OK);
  mainwindow::OpenNewTable();
  prompts->ExpectInput("Enter name for the new table", "scratch");
  mainwindow::OpenNewTable();
  EXPECT_TRUE(prompts->AllAnswered());
  // An accepted name becomes the select table's current table.
  EXPECT_EQ(core::GetTableName(Report()), "scratch");
}

// An "owners" table is added and shown so the open has to switch tables. The prompt is matched by
// its start, "Enter table(".
TEST_F(DeveloperTools, OpenExistingTableFindsNamesInAnyCase) {
  core::TableGrid& owners = core::NewTableGrid("owners");
  core::CopyGridTable(owners, Report(), "ALL", 0);
  prompts->ExpectInput("Enter table(", "GRV");
  mainwindow::OpenExistingTable();
  EXPECT_EQ(core::GetTableName(Report()), "grv");
  prompts->ExpectInput("Enter table(", "nothere").ExpectMessage("!!! TABLE DOES NOT EXIST !!!", MsgResult::OK);
  mainwindow::OpenExistingTable();
  EXPECT_TRUE(prompts->AllAnswered());
}

// While the select table shows owners, the tool refuses with a message that names the grave table,
// and grave row 8 keeps its leading "D".
TEST_F(DeveloperTools, DeleteAllSelectedOnlyOnTheGraveTableAndStampsTheLots) {
  core::TableGrid& owners = core::NewTableGrid("owners");
  core::InsertRow(owners, 7, "D");
  owners.SetText(7, 1, "8");  // would name grave row 8
  core::CopyGridTable(owners, Report(), "ALL", 0);
  prompts->ExpectMessage("grave table", MsgResult::OK);
  mainwindow::DeleteAllSelected();
  EXPECT_EQ(graves->g.Text(8, 0).substr(0, 1), "D");

  core::CopyGridTable(graves->g, Report(), "ALL", 0);
  // Lot 12's rows hidden: only lot 11's two rows go; one record number is bad.
  for (int32_t r = 7; r < Report().Rows(); ++r)
    if (Report().Text(r, 2) == "12") Report().RowHeight(r) = 0;
  // Report row 7 held grave row 8's number. With 70000 in its place, grave row 8 survives, while
  // row 8's number 7 sends grave row 7 to deletion.
  Report().SetText(7, 1, "70000");
  Report().SetText(8, 1, "7");
  // The lot comment table has its Lot column at 2 and an Update column at 3. Registering both in
  // Tables() lets the delete stamp the lots whose graves it removed.
  core::TableGrid& lotcom = core::NewTableGrid("lotcom");
  lotcom.SetText(5, 2, "Lot");
  core::InsertColumn(lotcom, lotcom.Cols(), "Update", "T", 20);
  core::Tables().LotcomGrid = &lotcom;
  core::Tables().LotcomCols.Lot = 2;
  core::Tables().LotcomCols.Update = 3;
  mainwindow::DeleteAllSelected();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(graves->g.Text(7, 0), "xxxxxx");
  EXPECT_EQ(graves->g.Text(8, 0).substr(0, 1), "D");  // its report row held a bad number
  EXPECT_EQ(graves->g.Text(9, 0).substr(0, 1), "D");
  // Only grave row 8 is left in lot 11's burial list, since row 7 was deleted and freed as
  // "xxxxxx".
  EXPECT_EQ(struc_test::BurialRows(core::FindStrucRcd("11", "LOT")), std::vector<int32_t>{8});
  // Lot 11 got its update stamp, lot 12 none.
  std::vector<std::string> stamped;
  // Every row from 7 on with a non-empty Update cell is collected by its lot. Only lot 11 had a
  // grave deleted.
  for (int32_t r = 7; r < lotcom.Rows(); ++r)
    if (!lotcom.Text(r, 3).empty()) stamped.push_back(lotcom.Text(r, 2));
  EXPECT_EQ(stamped, std::vector<std::string>{"11"});
}

// From the last column the cursor steps left one column. The deleted column's width becomes 0 in
// both the select table and the grave table it was copied from.
TEST_F(DeveloperTools, DeleteColMovesTheCurrentColumnWithinTheDataColumns) {
  const int32_t lastCol = Report().Cols() - 1;
  Report().Row = 7;
  Report().Col = lastCol;
  mainwindow::DeleteCol();
  EXPECT_EQ(Report().Col, lastCol - 1);
  EXPECT_EQ(core::GetColWidth(Report(), lastCol), 0);
  EXPECT_EQ(core::GetColWidth(graves->g, lastCol), 0);  // the source table too

  // With only one data column there is nowhere to move, so the cursor stays on column 2.
  core::TableGrid& one = core::NewTableGrid("one");  // a single data column
  core::InsertRow(one, 7, "D");
  core::CopyGridTable(one, Report(), "ALL", 0);
  Report().Row = 7;
  Report().Col = 2;
  mainwindow::DeleteCol();
  EXPECT_EQ(Report().Col, 2);
}

// With the database named "a*", only the file literally named "a*.log" goes. The name is not used
// as a pattern, so "ab.log" stays.
TEST_F(DeveloperTools, ClearLogFileDeletesOnlyTheOneFile) {
  core::DatabaseFile().DataBaseName = "a*";
  Put(root + "/work/a*.log");
  Put(root + "/work/ab.log");
  mainwindow::ClearLogFile();
  EXPECT_FALSE(pf::IsFile(root + "/work/a*.log"));
  EXPECT_TRUE(pf::IsFile(root + "/work/ab.log"));
  // The second call finds no log and must raise no prompt.
  mainwindow::ClearLogFile();  // no file: nothing happens
}

// Before the clear, the grave table is marked saved and a stored find count is set, so the test
// can see the clear flag the table changed and reset the count.
TEST_F(DeveloperTools, ClearRecordTablesLeavesOneFreeRowInEachTable) {
  core::Tables().OwnersGrid = &core::NewTableGrid("owners");
  core::Tables().LotcomGrid = &core::NewTableGrid("lotcom");
  core::MarkTableSaved(graves->g);
  core::Finds().StoredFind.RowsFound = 4;
  core::ClearRecordTables();
  for (core::TableGrid* g : {core::Tables().GrvGrid, core::Tables().OwnersGrid, core::Tables().LotcomGrid}) {
    // Each table ends with 8 rows: rows 0 to 6, plus row 7 as the single free record marked
    // "xxxxxx".
    EXPECT_EQ(g->Rows(), 8);
    EXPECT_EQ(g->Text(7, 0), "xxxxxx");
    EXPECT_TRUE(core::IsTableChanged(*g));
  }
  // Only records go; column 3 keeps its type "T".
  EXPECT_EQ(core::GetColType(graves->g, 3), "T");  // the layout stays
  EXPECT_TRUE(struc_test::BurialRows(core::FindStrucRcd("11", "LOT")).empty());
  EXPECT_EQ(core::Finds().StoredFind.RowsFound, 0);
  // The select table still shows "grv", and any of its rows still shown holds only the free
  // marker.
  EXPECT_EQ(core::GetTableName(Report()), "grv");
  for (int32_t r = 7; r < Report().Rows(); ++r) {
    if (Report().RowHeight(r) > 0) {
      EXPECT_EQ(Report().Text(r, 0), "xxxxxx");
    }
  }
}

// Five pictures sit in the picture folder. The block's marker file has one good picture, a blank
// line, a marker with no picture and one naming the absent gone.jpg. A stale file waits in TMPPIC.
TEST_F(DeveloperTools, VerifyCopiesMarkerLotAndBurialPictures) {
  const std::string pics = core::Options().PicDir;
  for (const char* name : {"l1.jpg", "L2.jpg", "OBT5.jpg", "G1-1.jpg", "MRK11-1-1.jpg"}) Put(pics + "/" + name, name);
  Put(root + "/work/mrk-B1.TXT", "STONE,MRK11-1-1.jpg,10,10\r\n\r\nTREE,,5,5\r\nPLAQ,gone.jpg,1,1\r\n");
  ASSERT_EQ(pf::MakeDir(root + "/temp"), 0);
  ASSERT_EQ(pf::MakeDir(root + "/temp/TMPPIC"), 0);
  Put(root + "/temp/TMPPIC/stale.jpg");
  // The prompts come in order: the opening notice, one complaint for the missing marker picture,
  // then the total of "3 of 5".
  prompts->ExpectMessage("creates a.", MsgResult::OK)
      .ExpectMessage("Bad pic for marker PLAQ,gone.jpg,1,1", MsgResult::OK)
      .ExpectMessage("3 of 5 copied.", MsgResult::OK);
  EXPECT_EQ(mainwindow::VerifyPictureFile(), 3);
  EXPECT_TRUE(prompts->AllAnswered());
  // Only the three named pictures are left in TMPPIC; stale.jpg is gone and the others were not
  // copied.
  EXPECT_EQ(test_support::Listed(root + "/temp/TMPPIC"), (std::vector<std::string>{"L2.jpg", "MRK11-1-1.jpg", "OBT5.jpg"}));
}

// Here the picture folder is the temp folder "tmppic" itself. The tool refuses with -1 and leaves
// L1.jpg in place rather than emptying it.
TEST_F(DeveloperTools, VerifyRefusesToEmptyThePictureFolder) {
  core::Options().PicDir = root + "/temp/tmppic";
  ASSERT_EQ(pf::MakeDir(root + "/temp"), 0);
  ASSERT_EQ(pf::MakeDir(root + "/temp/tmppic"), 0);
  Put(root + "/temp/tmppic/L1.jpg");
  prompts->ExpectMessage("creates a.", MsgResult::OK).ExpectMessage("is the picture folder", MsgResult::OK);
  EXPECT_EQ(mainwindow::VerifyPictureFile(), -1);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(pf::IsFile(root + "/temp/tmppic/L1.jpg"));
}

}  // namespace
