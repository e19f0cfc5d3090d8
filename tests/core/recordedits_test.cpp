// Record edits through the record form's road, their undo and the change
// log: a small structure with two lots, a grave table, a lot comment table
// and a picture folder, all made in code. The record form is stood in for
// by a function that loads the row as the form does and then ends the edit
// with the button a test chooses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/burials.h"
#include "core/corewindows.h"
#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/loaders.h"
#include "core/options_state.h"
#include "core/recordedits.h"
#include "core/recordedits_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "core/undolog.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "support/struc_fixture.h"
#include "support/temp_folder.h"
#include "support/listing.h"

namespace fs = std::filesystem;
namespace pf = platform::files;
using platform::MsgResult;

namespace {

// Grave-table columns of the fixture.
constexpr int kLot = 2, kGrave = 3, kBurialId = 4, kFirst = 5, kGrvOid = 6;
// The moment the fixed clock from SetUp returns, in the form the lot comment's Update column holds
// it. The change log writes the same moment with dashes and a comma instead (see the expected log
// lines).
const char* const kStamp = "12/13/2026 21:45:03";

// The windows as the edits reach them: the record form, the beep of an
// automatic save and the main window's redraw.
struct EditsUi : core::CoreWindows {
  // An empty function makes its override do nothing, so a test that sets no onBeep or onRefresh
  // simply ignores automatic saves and redraws.
  std::function<void()> form, onBeep, onRefresh;
  void ShowRecordForm() override {
    // With form cleared, ShowRecordForm returns without loading the row or choosing a button,
    // which the "no record form yet" case expects to end as a Cancel.
    if (form) form();
  }
  void Beep() override {
    if (onBeep) onBeep();
  }
  void RefreshMainWindow() override {
    if (onRefresh) onRefresh();
  }
};

class RecordEditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the shared core state before building anything, so counters, the undo slot and tables
    // from an earlier test cannot leak in; TearDown resets it again.
    core::ResetAllState();
    root = test_support::MakeTempFolder("edits");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root + "/work");
    fs::create_directories(root + "/pics");
    // The previous clock is kept so TearDown can restore it; the fixed clock makes every stamp and
    // log line in these tests read kStamp.
    oldClock_ = platform::SetClock(std::make_unique<platform::FixedClock>(platform::LocalTime{2026, 12, 13, 21, 45, 3}));

    struc.emplace();
    const int32_t sec = struc->Add("SEC", "1", struc->map);
    const int32_t blk = struc->Add("BLK", "1", sec);
    const int32_t lty = struc->AddLotType("L4", 2, 2, "/1/2/3/4/");
    // lotA and lotB keep the ids that struc_test::BurialRows takes later to read each lot's burial
    // list.
    lotA = struc->AddLot("A01", blk, lty);
    lotB = struc->AddLot("A02", blk, lty);
    struc->Build();

    graves.emplace();
    grv = &graves->g;
    // Both columns are appended after the builder's own, which is why kFirst is 5 and kGrvOid is 6
    // right after the burial id column 4.
    core::InsertColumn(*grv, grv->Cols(), "First", "T", 8);
    core::InsertColumn(*grv, grv->Cols(), "GrvOid", "T", 8);
    core::StartUpState& startUp = core::StartUpValues();
    core::DatabaseFileState& dbFile = core::DatabaseFile();
    core::TablesState& tables = core::Tables();
    core::OptionsState& options = core::Options();
    // Tells the core where First and GrvOid sit; the GrvOid column is the one the record form is
    // later shown not to change.
    tables.GrvCols.First = kFirst;
    tables.GrvCols.GrvOid = kGrvOid;
    // The two graves land in rows 7 and 8 of lot A01. Row 7 carries burial id 123, whose pictures
    // the picture tests name OBT123; row 8 has no id.
    Grave("A01", "1", "123", "ANN");
    Grave("A01", "2", "", "BOB");
    // Fills the lots' burial lists from the grave rows, so lot A01 starts with rows 7 and 8 before
    // any edit.
    core::BuildBurialLists(*grv);

    // The lot comment grid starts with no records, so LotStamp answers "(no row)" until an edit
    // stamps a lot. Its columns are Lot 2, Comment 3 and Update 4.
    lotcom = &core::NewTableGrid("lotcom");
    lotcom->SetText(5, 2, "Lot");
    core::InsertColumn(*lotcom, lotcom->Cols(), "Comment", "T", 20);
    core::InsertColumn(*lotcom, lotcom->Cols(), "Update", "T", 18);
    tables.LotcomGrid = lotcom;
    tables.LotcomCols = {2, 3, 4};

    // The work folder and the database name "hill" place the change log; the log tests read and
    // write root/work/hill.log directly.
    startUp.WorkDir = root + "/work";
    options.PicDir = root + "/pics";
    dbFile.DataBaseName = "hill";
    auto windows = std::make_unique<EditsUi>();
    // Routes the core's request for the record form to Form; a test that clears it restores it
    // afterwards.
    windows->form = [this] { Form(); };
    ui = windows.get();
    core::SetWindows(std::move(windows));
  }
  void TearDown() override {
    // The windows go first so nothing reaches the fixture's EditsUi while files close and state
    // resets.
    core::SetWindows(nullptr);
    core::CloseAllFiles();
    graves.reset();
    struc.reset();
    core::ResetAllState();
    platform::SetClock(std::move(oldClock_));
    test_support::RemoveFolder(root);
  }

  // Adds a grave record and fills First and a GrvOid built from its row, for example "oid7" for
  // row 7.
  int32_t Grave(const std::string& lot, const std::string& grave, const std::string& burialId,
                const std::string& first) {
    const int32_t r = graves->Add(lot, grave, burialId);
    grv->SetText(r, kFirst, first);
    grv->SetText(r, kGrvOid, "oid" + std::to_string(r));
    return r;
  }

  // The record form: loads the row, takes the typed values and ends with
  // the chosen button ("Add", "Update", "Delete", anything else cancels).
  void Form() {
    // Loads the row into EditState first; the typed values then overwrite NewValues column by
    // column, so an untyped column keeps its loaded value.
    core::LoadEditRow();
    core::EditInfo& e = core::RecordEdits().EditState;
    for (const auto& [col, value] : typed) e.NewValues[col] = value;
    if (button == "Add") {
      core::AddRecord();
    } else if (button == "Update") {
      // Update expects Result to be "OK" already; an update's change log line carries that word as
      // its type, while an add's carries "Add".
      e.Result = "OK";
      core::UpdateRecord();
    } else if (button == "Delete") {
      core::DeleteRecord();
    } else {
      // A cancel calls nothing, so no counter, undo slot or log line may change.
      e.Result = "Cancel";
    }
  }
  // Stores the button and values Form will use, then starts the edit; EditRecord reaches Form
  // through ShowRecordForm.
  void Edit(core::TableGrid& grid, int32_t row, const std::string& b, std::map<int, std::string> values = {}) {
    button = b;
    typed = std::move(values);
    core::EditRecord(grid, row);
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    (void)pf::ReadLines(core::ChangeLogPath(), lines);
    return lines;
  }
  void Pic(const std::string& name, const std::string& bytes = "jpeg") const {
    // Tests pass the file's own name as its bytes so a renamed picture can be traced back to its
    // source.
    std::ofstream(root + "/pics/" + name, std::ios::binary) << bytes;
  }
  // Counts only shown data rows: a row with zero height or a kind other than "D" is skipped.
  static int LiveShownRows(const core::TableGrid& g) {
    int n = 0;
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r)
      if (g.RowHeight(r) > 0 && core::GetRowKind(g, r) == "D") ++n;
    return n;
  }
  std::vector<std::string> Pics() const { return test_support::Listed(root + "/pics"); }
  std::string LotStamp(const std::string& lot) const {
    // FindLotComment returns 0 when the lot has no comment row.
    const int32_t r = core::FindLotComment(lot);
    return r ? lotcom->Text(r, 4) : std::string("(no row)");
  }

  std::string root;
  std::optional<struc_test::StrucBuilder> struc;
  std::optional<struc_test::GraveTableBuilder> graves;
  core::TableGrid* grv = nullptr;
  core::TableGrid* lotcom = nullptr;
  EditsUi* ui = nullptr;  // installed by SetUp, removed by TearDown
  int32_t lotA = 0, lotB = 0;
  std::string button;
  std::map<int, std::string> typed;

 private:
  std::unique_ptr<platform::Clock> oldClock_;
};

TEST_F(RecordEditsTest, AnAddThroughTheSelectTableReachesBothGridsTheLotListAndTheLotComment) {
  platform::ScriptedPromptsScope prompts;
  core::TableGrid& report = core::SelectTable().ReportGrid;
  // Copies every grave record into the select table's report grid; its last row is the blank one
  // the add is typed into.
  core::CopyGridTable(*grv, report, "ALL", 1);
  const int32_t blank = report.Rows() - 1;
  // Marks grv as saved first, so IsTableChanged below can only be true because of the add.
  core::MarkTableSaved(*grv);

  Edit(report, blank, "Add", {{kLot, "A02"}, {kGrave, "3"}, {kFirst, "CARL"}});

  // Rows 7 and 8 are taken: the table grid's new row is 9, and both grids
  // carry that number.
  const core::EditInfo& e = core::RecordEdits().EditState;
  // Ten rows means the header rows through 6 plus records 7, 8 and the new 9.
  ASSERT_EQ(grv->Rows(), 10);
  EXPECT_EQ(core::GetRowKind(*grv, 9), "D");
  EXPECT_EQ(grv->Text(9, 1), "9");
  EXPECT_EQ(grv->Text(9, kFirst), "CARL");
  EXPECT_TRUE(core::IsTableChanged(*grv));
  ASSERT_EQ(e.Row, report.Rows() - 1);
  EXPECT_EQ(report.Text(e.Row, 1), "9");
  EXPECT_EQ(report.Text(e.Row, kFirst), "CARL");
  EXPECT_EQ(struc_test::BurialRows(lotB), std::vector<int32_t>{9});
  EXPECT_EQ(struc_test::BurialRows(lotA), (std::vector<int32_t>{7, 8}));
  // Only the lot of the added record, A02, gets a comment row and stamp.
  EXPECT_EQ(LotStamp("A02"), kStamp);
  EXPECT_EQ(LotStamp("A01"), "(no row)");
  EXPECT_EQ(core::DatabaseFile().AutoSaveCounters.RecordUpdates, 1);
  // Each value is written with a leading "|" for columns 1 to 6, so the empty before-record is six
  // bars and the after-record starts with row number 9; the new GrvOid is blank.
  EXPECT_EQ(LogLines(), std::vector<std::string>{"12-13-2026,21:45:03,Add,grv,||||||,|9|A02|3||CARL|"});
  EXPECT_TRUE(prompts->AllAnswered());
}

// Every case must leave the table, the counter, the undo slot and the log file as SetUp made them.
TEST_F(RecordEditsTest, ACancelledOrRefusedEditNeitherCountsNorLogs) {
  struct Case {
    const char* what;
    int32_t row;
    const char* button;
    bool form = true;
    const char* message = nullptr;
  };
  const Case cases[] = {
      {"the form's Cancel", 7, "Cancel"},
      {"no record form yet", 7, "Update", false},
      {"a header row", 5, "Update"},
      {"a header row, add", 3, "Add"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ScriptedPromptsScope prompts;
    if (!c.form) ui->form = nullptr;
    Edit(*grv, c.row, c.button, {{kFirst, "ZED"}});
    EXPECT_EQ(core::RecordEdits().EditState.Result, "Cancel");
    EXPECT_EQ(grv->Text(7, kFirst), "ANN");
    // Nine rows means no row was appended by the refused add.
    EXPECT_EQ(grv->Rows(), 9);
    EXPECT_EQ(core::DatabaseFile().AutoSaveCounters.RecordUpdates, 0);
    EXPECT_TRUE(core::RecordEdits().UndoSlot.Action.empty());
    EXPECT_FALSE(pf::Exists(core::ChangeLogPath()));
    EXPECT_TRUE(prompts->AllAnswered());
    ui->form = [this] { Form(); };
  }
}

TEST_F(RecordEditsTest, UpdateUndoAndUndoAgainMoveTheLotAndKeepEveryValueWhole) {
  platform::ScriptedPromptsScope prompts;
  // The log joins values with "|" and its fields with ",": neither may bend
  // the undo.
  const std::string name = "SMITH|JONES, JR.";
  // The typed GrvOid is ignored, while the lot and name are taken.
  Edit(*grv, 7, "Update", {{kLot, "A02"}, {kFirst, name}, {kGrvOid, "typed over"}});
  EXPECT_EQ(grv->Text(7, kLot), "A02");
  EXPECT_EQ(grv->Text(7, kGrvOid), "oid7") << "the form cannot change GrvOid";
  EXPECT_EQ(struc_test::BurialRows(lotA), std::vector<int32_t>{8});
  EXPECT_EQ(struc_test::BurialRows(lotB), std::vector<int32_t>{7});
  EXPECT_EQ(LotStamp("A01"), kStamp);
  EXPECT_EQ(LotStamp("A02"), kStamp);

  // The first undo returns the row it restored; the second undo reapplies the update, so undo acts
  // as a toggle on the same slot.
  EXPECT_EQ(core::UndoLastAction(), 7);
  EXPECT_EQ(grv->Text(7, kLot), "A01");
  EXPECT_EQ(grv->Text(7, kFirst), "ANN");
  EXPECT_EQ(struc_test::BurialRows(lotA), (std::vector<int32_t>{7, 8}));
  EXPECT_TRUE(struc_test::BurialRows(lotB).empty());

  EXPECT_EQ(core::UndoLastAction(), 7);
  EXPECT_EQ(grv->Text(7, kLot), "A02");
  // The name comes back whole although its log line turned the comma into "_", so the undo does
  // not read its values from the log.
  EXPECT_EQ(grv->Text(7, kFirst), name);
  EXPECT_EQ(struc_test::BurialRows(lotB), std::vector<int32_t>{7});
  EXPECT_EQ(core::DatabaseFile().AutoSaveCounters.RecordUpdates, 1) << "undo is not counted";

  const std::string before = "|7|A01|1|123|ANN|oid7";
  const std::string after = "|7|A02|1|123|SMITH|JONES_ JR.|oid7";
  const std::string at = "12-13-2026,21:45:03,OK,grv,";
  // Each undo writes its own OK line with before and after swapped, giving three lines for one
  // update and two undos.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{at + before + "," + after, at + after + "," + before,
                                                  at + before + "," + after}));
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(RecordEditsTest, ABurialIdChangeRenamesItsPicturesAndBlankingDeletesThem) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // picture files besides the other burials'
    std::string newId;
    std::vector<std::string> after;
    const char* message;  // nullptr: none
  };
  const Case cases[] = {
      {"renamed from 1 up", {"OBT123.jpg", "OBT123(1).jpg"}, "456",
       {"OBT456(1).jpg", "OBT456(2).jpg"}, nullptr},
      {"a taken name is passed over", {"OBT123.jpg", "OBT123(1).jpg", "OBT456(1).jpg"}, "456",
       {"OBT456(1).jpg", "OBT456(2).jpg", "OBT456(3).jpg"}, nullptr},
      {"blanked", {"OBT123.jpg", "OBT123(1).jpg"}, "", {}, "2 burial id pictures were deleted."},
      {"an id that cannot name a file", {"OBT123.jpg"}, "../x", {"OBT123.jpg"}, "keep their names"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh pictures folder for every case, since each case renames or deletes files.
    fs::remove_all(root + "/pics");
    fs::create_directories(root + "/pics");
    for (const std::string& n : c.before) Pic(n, n);
    // These ids only begin like 123 or 456 and must come through every case untouched.
    Pic("OBT12.jpg");      // burials whose ids begin the same
    Pic("OBT1234(1).jpg");
    // Restores burial id 123, because an earlier case changed row 7's id.
    grv->SetText(7, kBurialId, "123");
    platform::ScriptedPromptsScope prompts;
    // A message is expected only in cases that name one; AllAnswered then shows it was shown.
    if (c.message) prompts->ExpectMessage(c.message, MsgResult::OK);
    Edit(*grv, 7, "Update", {{kBurialId, c.newId}});
    std::vector<std::string> want = c.after;
    want.insert(want.end(), {"OBT12.jpg", "OBT1234(1).jpg"});
    std::sort(want.begin(), want.end());
    std::vector<std::string> got = Pics();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    EXPECT_TRUE(prompts->AllAnswered());
    // Each edit ends with the picture set emptied.
    EXPECT_TRUE(core::RecordEdits().BurialPicSet.empty());
  }
}

TEST_F(RecordEditsTest, RenamedPicturesKeepTheirContentsAndNeverOverwrite) {
  platform::ScriptedPromptsScope prompts;
  Pic("OBT123.jpg", "first");
  Pic("OBT123(1).jpg", "second");
  Pic("OBT456(1).jpg", "someone else");
  // OBT456(1) belongs to someone else, so OBT123.jpg takes (2) and OBT123(1).jpg takes (3), in
  // that order.
  Edit(*grv, 7, "Update", {{kBurialId, "456"}});
  auto bytes = [&](const std::string& n) {
    std::string s;
    (void)pf::ReadAll(root + "/pics/" + n, s);
    return s;
  };
  EXPECT_EQ(bytes("OBT456(1).jpg"), "someone else");
  EXPECT_EQ(bytes("OBT456(2).jpg"), "first");
  EXPECT_EQ(bytes("OBT456(3).jpg"), "second");

  // The undo takes the pictures named after the record's id as it is now.
  core::RecordEdits().BurialPicSet = {"OBT12.jpg"};
  EXPECT_EQ(core::UndoLastAction(), 7);
  EXPECT_EQ(grv->Text(7, kBurialId), "123");
  // Every picture named after the current id 456 is renamed back, the other burial's included:
  // 456(1) to 123(1), 456(2) to 123(2), 456(3) to 123(3). The stale set entry is not used.
  EXPECT_EQ(Pics(), (std::vector<std::string>{"OBT123(1).jpg", "OBT123(2).jpg", "OBT123(3).jpg"}));
  EXPECT_EQ(bytes("OBT123(2).jpg"), "first");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(RecordEditsTest, UndoOfAnAddDeletesThatRecordsPicturesOnlyAndASecondUndoAddsItAgain) {
  platform::ScriptedPromptsScope prompts;
  Pic("OBT77.jpg");
  Pic("OBT77(1).jpg");
  Pic("OBT123.jpg");  // the picture of burial 123, row 7
  Pic("OBT7.jpg");
  // An Add started from row 8 still appends the new record at row 9, with burial id 77.
  Edit(*grv, 8, "Add", {{kLot, "A02"}, {kBurialId, "77"}, {kFirst, "DORA"}});
  ASSERT_EQ(grv->Text(9, kBurialId), "77");
  // A set left over from another burial must not be what the undo deletes.
  core::RecordEdits().BurialPicSet = {"OBT123.jpg"};

  // Two pictures, OBT77.jpg and OBT77(1).jpg, are removed. OBT7.jpg only shares a prefix and
  // OBT123.jpg is in the stale set, so both stay.
  prompts->ExpectMessage("2 burial id pictures were removed.", MsgResult::OK);
  EXPECT_EQ(core::UndoLastAction(), 9);
  // The undone add leaves row 9 free, with kind "x".
  EXPECT_EQ(core::GetRowKind(*grv, 9), "x");
  EXPECT_TRUE(struc_test::BurialRows(lotB).empty());
  EXPECT_EQ(Pics(), (std::vector<std::string>{"OBT123.jpg", "OBT7.jpg"}));

  // The freed row 9 is the last row, so the add takes it again.
  EXPECT_EQ(core::UndoLastAction(), 9);
  EXPECT_EQ(core::GetRowKind(*grv, 9), "D");
  EXPECT_EQ(grv->Text(9, kFirst), "DORA");
  EXPECT_EQ(struc_test::BurialRows(lotB), std::vector<int32_t>{9});
  // The undo of the add is logged as a Delete after the Add.
  const std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[0].find(",Add,grv,"), std::string::npos);
  EXPECT_NE(log[1].find(",Delete,grv,"), std::string::npos);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(RecordEditsTest, ADeleteThroughACopyFreesBothRowsAndRemovesThePictures) {
  platform::ScriptedPromptsScope prompts;
  Pic("OBT123.jpg");
  core::TableGrid lotGrid;
  // The delete goes through a separate copy of the grave table, and must reach both it and grv.
  core::CopyGridTable(*grv, lotGrid, "ALL", 1);
  prompts->ExpectMessage("1 burial id pictures were removed.", MsgResult::OK);
  Edit(lotGrid, 7, "Delete");
  EXPECT_EQ(core::GetRowKind(*grv, 7), "x");
  EXPECT_EQ(grv->Text(7, kFirst), "");
  // A deleted row is emptied and hidden, which LiveShownRows relies on.
  EXPECT_EQ(grv->RowHeight(7), 0);
  EXPECT_EQ(core::GetRowKind(lotGrid, 7), "x");
  EXPECT_EQ(struc_test::BurialRows(lotA), std::vector<int32_t>{8});
  EXPECT_EQ(LotStamp("A01"), kStamp);
  EXPECT_TRUE(Pics().empty());

  // Undo adds the record again as a new row at the end.
  EXPECT_EQ(core::UndoLastAction(), 9);
  EXPECT_EQ(grv->Text(9, kFirst), "ANN");
  EXPECT_EQ(struc_test::BurialRows(lotA), (std::vector<int32_t>{8, 9}));
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(RecordEditsTest, AnEditOrUndoOfARecordNoLongerInTheTableIsRefused) {
  platform::ScriptedPromptsScope prompts;
  core::TableGrid lotGrid;
  core::CopyGridTable(*grv, lotGrid, "ALL", 1);
  // The copy is taken before the add, so it still shows row 7 after DeleteRow frees it in grv.
  Edit(*grv, 8, "Add", {{kLot, "A02"}, {kFirst, "DORA"}});
  // Both rows go by another road after they were shown.
  core::DeleteRow(*grv, 7);
  core::DeleteRow(*grv, 9);
  const std::vector<std::string> logBefore = LogLines();

  prompts->ExpectMessage("UNDO NOT POSSIBLE", MsgResult::OK);
  // The undo slot holds the add of row 9, which DeleteRow has freed, so nothing is undone and 0 is
  // returned.
  EXPECT_EQ(core::UndoLastAction(), 0);
  prompts->ExpectMessage("RECORD NOT IN THE TABLE", MsgResult::OK);
  Edit(lotGrid, 7, "Update", {{kFirst, "ZED"}});
  prompts->ExpectMessage("RECORD NOT IN THE TABLE", MsgResult::OK);
  Edit(lotGrid, 7, "Delete");

  EXPECT_EQ(grv->Text(7, kFirst), "");
  EXPECT_EQ(core::GetRowKind(lotGrid, 7), "D");
  // No refused action writes a log line, and the counter keeps only the earlier add.
  EXPECT_EQ(LogLines(), logBefore);
  EXPECT_EQ(core::DatabaseFile().AutoSaveCounters.RecordUpdates, 1);

  // An undo record of another action, or none (a database was loaded).
  core::RecordEdits().UndoSlot.Action = "Move";
  // The message names the slot's action; after ResetUndo empties it, only the first line remains.
  prompts->ExpectMessage("!!! BAD UNDO ACTION !!!\r\rAction= Move", MsgResult::OK);
  EXPECT_EQ(core::UndoLastAction(), 0);
  core::ResetUndo();
  prompts->ExpectMessage("!!! BAD UNDO ACTION !!!", MsgResult::OK);
  EXPECT_EQ(core::UndoLastAction(), 0);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(RecordEditsTest, AnAddPastTheLastPossibleRowIsRefused) {
  struct Case {
    const char* lastKind;
    bool added;
  };
  for (const Case c : {Case{"Dxxxxx", false}, Case{"xxxxxx", true}}) {
    SCOPED_TRACE(c.lastKind);
    platform::ScriptedPromptsScope prompts;
    // Grows grv to its last possible row. The text set in column 0 decides whether that row is in
    // use ("D...") or free ("x..."); column 1 carries its row number as records do.
    grv->SetRows(core::kMaxRecordRow + 1);
    grv->SetText(core::kMaxRecordRow, 0, c.lastKind);
    grv->SetText(core::kMaxRecordRow, 1, std::to_string(core::kMaxRecordRow));
    if (!c.added) prompts->ExpectMessage("TABLE IS FULL", MsgResult::OK);
    Edit(*grv, 8, "Add", {{kLot, "A02"}});
    // In neither case is a row appended beyond kMaxRecordRow. A free last row takes the added
    // record, while a used one gives TABLE IS FULL and a Cancel.
    EXPECT_EQ(grv->Rows(), core::kMaxRecordRow + 1);
    EXPECT_EQ(core::RecordEdits().EditState.Result, c.added ? "Add" : "Cancel");
    EXPECT_EQ(grv->Text(core::kMaxRecordRow, kLot), c.added ? "A02" : "");
    EXPECT_TRUE(prompts->AllAnswered());
  }
}

TEST_F(RecordEditsTest, TheLogKeepsTheNewest501Lines) {
  platform::ScriptedPromptsScope prompts;
  std::vector<std::string> old;
  for (int i = 501; i >= 1; --i) old.push_back("line " + std::to_string(i));
  ASSERT_EQ(pf::WriteLines(root + "/work/hill.log", old), 0);
  core::WriteLogEntry("OK", "grv", "|7|a,b", "|7|c");
  const std::vector<std::string> log = LogLines();
  // The new entry goes on top and the oldest line is dropped, keeping 501: the new line, then 501
  // down to 2.
  ASSERT_EQ(log.size(), 501u);
  EXPECT_EQ(log[0], "12-13-2026,21:45:03,OK,grv,|7|a_b,|7|c");
  EXPECT_EQ(log[1], "line 501");
  EXPECT_EQ(log[500], "line 2");
  std::string bytes;
  (void)pf::ReadAll(root + "/work/hill.log", bytes);
  // A comma inside a value is written as "_", and lines end with CR LF.
  EXPECT_EQ(bytes.substr(0, bytes.find('\n') + 1), "12-13-2026,21:45:03,OK,grv,|7|a_b,|7|c\r\n");
  // No file with the .lgt extension is left beside the log.
  EXPECT_FALSE(pf::Exists(root + "/work/hill.lgt"));
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(RecordEditsTest, TheTwelfthEditSavesBeforeItsLogLineIsWritten) {
  platform::ScriptedPromptsScope prompts;
  core::StartUpState& startUp = core::StartUpValues();
  core::DatabaseFileState& dbFile = core::DatabaseFile();
  startUp.AutoSaveLimit = 12;
  startUp.DataBasePath = root + "/hill.cmf";
  // The tables the database file must carry besides those the edits change.
  for (const char* t : {"map", "config", "owners", "log"}) std::ofstream(root + "/work/" + t + ".txt");
  std::vector<size_t> logLinesAtSave;
  // Records how many log lines exist when the automatic save beeps.
  ui->onBeep = [&] { logLinesAtSave.push_back(LogLines().size()); };

  for (int i = 1; i <= 12; ++i) Edit(*grv, 7, "Update", {{kFirst, "ANN" + std::to_string(i)}});
  // One save, made when 11 lines existed: the twelfth edit saves before writing its own log line.
  // Its value ANN12 is still in the saved grv text, and the counter restarts at 0.
  EXPECT_EQ(logLinesAtSave, std::vector<size_t>{11});
  EXPECT_EQ(LogLines().size(), 12u);
  EXPECT_EQ(dbFile.AutoSaveCounters.RecordUpdates, 0);
  EXPECT_TRUE(pf::IsFile(startUp.DataBasePath));
  std::string saved;
  (void)pf::ReadAll(core::TableTextFile("grv"), saved);
  EXPECT_NE(saved.find("ANN12"), std::string::npos) << "the 12th edit is in the save";
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(RecordEditsTest, TheLogTableShowsTheLogAndPurgingItLeavesTheFile) {
  platform::ScriptedPromptsScope prompts;
  std::ofstream(root + "/work/log.txt");
  // An empty log table with five columns, loaded before any edit so ShowLogTable reads the change
  // log into it.
  std::ofstream(root + "/work/log.att") << "1,//date,T, 10 \r\n2,//time,T, 8 \r\n3,//type,T, 6 \r\n"
                                           "4,//file,T, 6 \r\n5,//before,T, 30 \r\n";
  core::LoadLogTable();
  core::TablesState& tables = core::Tables();
  core::SelectTableState& selectTable = core::SelectTable();
  int redraws = 0;
  ui->onRefresh = [&] { ++redraws; };

  prompts->ExpectMessage("--- LOG FILE IS EMPTY ---", MsgResult::OK);
  // With no log lines yet, showing the table only gives the empty-log message.
  core::ShowLogTable();

  Edit(*grv, 7, "Update", {{kFirst, "EVE"}});
  Edit(*grv, 8, "Update", {{kFirst, "FAY"}});
  core::ShowLogTable();
  ASSERT_EQ(LiveShownRows(selectTable.ReportGrid), 2);
  // Report row 7 shows row 8's FAY edit, the newer one, so the log table lists the newest entries
  // first.
  EXPECT_EQ(selectTable.ReportGrid.Text(7, 2), "12-13-2026");
  EXPECT_EQ(selectTable.ReportGrid.Text(7, 6), "|8|A01|2||BOB|oid8");
  EXPECT_EQ(selectTable.ReportGrid.Text(7, 7), "|8|A01|2||FAY|oid8");
  EXPECT_TRUE(core::IsTableChanged(*tables.LogGrid));

  const std::vector<std::string> log = LogLines();
  // Clearing empties the shown table but leaves the change log file as it was, so the next
  // ShowLogTable shows both edits again.
  core::ClearLogTable();
  EXPECT_EQ(LiveShownRows(selectTable.ReportGrid), 0);
  EXPECT_EQ(LogLines(), log);
  core::ShowLogTable();
  EXPECT_EQ(LiveShownRows(selectTable.ReportGrid), 2);
  // Across the four log-table calls the main window is redrawn three times.
  EXPECT_EQ(redraws, 3);
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
