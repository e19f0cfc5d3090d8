// Loading an unpacked database into memory: copies of the sample cemetery
// are opened in a temporary work folder, some with update files waiting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/corewindows.h"
#include "core/database.h"
#include "core/database_state.h"
#include "core/dbinit.h"
#include "core/filehelpers.h"
#include "core/find_state.h"
#include "core/options_state.h"
#include "core/packfile.h"
#include "core/recordedits_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "mapcompiler/compileonly.h"
#include "mapcompiler/compiler_state.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "core/sample_fixture.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
namespace pf = platform::files;
using platform::MsgResult;

namespace {

using core_test::kSampleGraves;

// One log of what the windows were told and what the user was asked, in order.
struct LoggingUi : core::CoreWindows {
  // Borrowed from the fixture; each call appends one entry, so a test can compare the whole
  // sequence or the order of two entries through Index.
  std::vector<std::string>* log;
  std::string fontGiven;  // "" : every font is given
  explicit LoggingUi(std::vector<std::string>* l) : log(l) {}
  void ShowSavedNotice(const std::string&, const std::string&) override { log->push_back("saved notice"); }
  void ShowProgress(const std::string& caption) override { log->push_back("progress " + caption); }
  void EndProgress() override { log->push_back("end progress"); }
  void Beep() override { log->push_back("save"); }  // the sound of a save without its notice
  void HideMainMaps() override { log->push_back("hide maps"); }
  void EnableMainWindow(bool on) override { log->push_back(on ? "enable" : "disable"); }
  void ShowDatabaseCaptions(const std::string& cem, const std::string& kind) override {
    log->push_back("captions " + cem + " " + kind);
  }
  // Only the file name is logged, so the expected entry does not depend on the temporary root.
  // Returning false reports that no background was shown.
  bool ShowBackground(const std::string& path) override {
    log->push_back("background " + pf::FileName(path));
    return false;
  }
  void ShowSectionOption(const std::string& caption, bool visible) override {
    log->push_back(caption + (visible ? " shown" : " hidden"));
  }
  void OpenStartingWindow(const std::string& form) override { log->push_back("start " + form); }
  // With fontGiven empty, the requested face comes back unchanged. Once it is set, every request
  // gets that one face, whatever name was asked for.
  std::string FontGiven(const std::string& name) override { return fontGiven.empty() ? name : fontGiven; }
  std::string MainFontName() override { return "Main Face"; }
  // The entry is logged before the compile runs, so its position marks where the compile began,
  // ahead of any message the compile shows. The compile's result is passed back unchanged.
  bool CompileMapOnly() override {
    log->push_back("compile");
    return mapcompiler::RunCompileOnly();
  }
};

// Logs the first line of each message, then lets the scripted base class give the answer, so the
// log and the script's checks both see every message.
struct LoggingPrompts : platform::ScriptedPrompts {
  std::vector<std::string>* log;
  explicit LoggingPrompts(std::vector<std::string>* l) : log(l) {}
  MsgResult Message(const platform::MessageRequest& r) override {
    // With no '\r' in the text, find gives npos and the whole text is logged.
    log->push_back("message " + r.text.substr(0, r.text.find('\r')));
    return ScriptedPrompts::Message(r);
  }
};

class DbInitTest : public ::testing::Test {
 protected:
  // Every file the test touches stays under one temporary root. The load's work folder, pictures
  // folder and update folder are pointed under it after the state reset. The logging windows and
  // prompts are then installed, and the fixture keeps only plain pointers to them.
  void SetUp() override {
    root = test_support::MakeTempFolder("init");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root + "/work");
    fs::create_directories(root + "/db");
    core::ResetAllState();
    core::StartUpValues().WorkDir = root + "/work";
    core::StartUpValues().PicsRoot = root + "/data/PICS";
    core::StartUpValues().UpdateRoot = root + "/data/UPDATE";
    auto ui = std::make_unique<LoggingUi>(&log);
    // The pointer is taken before the move, because ui is empty after std::move.
    loggingUi = ui.get();
    core::SetWindows(std::move(ui));
    auto p = std::make_unique<LoggingPrompts>(&log);
    prompts = p.get();
    // The handler that was in place before is kept so that TearDown can put it back.
    previousPrompts = platform::SetPromptHandler(std::move(p));
  }
  void TearDown() override {
    platform::SetPromptHandler(std::move(previousPrompts));
    // Files the load opened are closed before their folder is removed. The error_code overload of
    // remove_all reports failures without throwing, so cleanup never fails the test.
    core::CloseAllFiles();
    core::SetWindows(nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
    core::ResetAllState();
  }

  // The copy's name is the database name the load uses, for example the update folder "hill" that
  // PutUpdate fills. EXPECT rather than ASSERT lets the helper still return the path.
  std::string CopySample(const std::string& name) {
    const std::string path = root + "/db/" + name + ".cmf";
    EXPECT_EQ(pf::CopyFile(PLOTWARD_SHARE_DIR + "/sample.cmf", path), 0);
    return path;
  }
  // A table file of the sample, unpacked aside, changed and put in the
  // database's update folder.
  void PutUpdate(const std::string& db, const std::string& table, std::string (*change)(std::string)) {
    // Each call unpacks the whole sample into root/aside and writes one changed table into
    // data/UPDATE/<db>, the update root set in SetUp. It must run before Open, or the load finds
    // nothing to apply.
    const std::string aside = root + "/aside";
    fs::create_directories(aside);
    ASSERT_TRUE(core::UnpackFile(PLOTWARD_SHARE_DIR + "/sample.cmf", aside, "sample").ok());
    std::string text;
    ASSERT_EQ(pf::ReadAll(pf::Resolve(aside + "/" + table), text), 0);
    fs::create_directories(root + "/data/UPDATE/" + db);
    ASSERT_EQ(pf::AtomicReplace(root + "/data/UPDATE/" + db + "/" + table, change(text)), 0);
  }
  // Opens a copy of the sample with a changed map waiting in its update
  // folder: "Updates were made", the notice of the new map, then what its
  // compile says (compileSays; nullptr when it says nothing). The copy's path.
  std::string OpenWithMapUpdate(std::string (*change)(std::string), const char* compileSays = nullptr) {
    PutUpdate("hill", "MAP.TXT", change);
    // The expectations are queued in the order the messages must arrive, and each is answered OK.
    prompts->ExpectMessage("Updates were made", MsgResult::OK).ExpectMessage("NOTICE", MsgResult::OK);
    if (compileSays) prompts->ExpectMessage(compileSays, MsgResult::OK);
    const std::string db = CopySample("hill");
    Open(db);
    EXPECT_TRUE(prompts->AllAnswered());
    return db;
  }
  // An empty caption means the load shows no progress box, as the first test's log shows.
  static void Open(const std::string& path, const std::string& caption = "") {
    core::StartUpValues().DataBasePath = path;
    core::LoadDataBase(path);
    core::FormInitialize(caption);
  }
  // Gives the position of the first matching entry, or log.size() when the entry is absent. An
  // absent entry therefore sorts after every present one, which is why some tests first assert
  // Index < log.size().
  size_t Index(const std::string& entry) const {
    return size_t(std::find(log.begin(), log.end(), entry) - log.begin());
  }
  // Only the first occurrence is replaced. A missing pattern is a non-fatal failure that names the
  // pattern, and the text is then returned unchanged.
  static std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t p = text.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    if (p != std::string::npos) text.replace(p, from.size(), to);
    return text;
  }

  std::string root;
  std::vector<std::string> log;
  // Non-owning pointers into the objects handed to core and platform; they are valid only between
  // SetUp and TearDown.
  LoggingUi* loggingUi = nullptr;
  LoggingPrompts* prompts = nullptr;
  std::unique_ptr<platform::PromptHandler> previousPrompts;
};

TEST_F(DbInitTest, TheSampleOpensWithEveryGraveSelectedAndItsFirstLotCurrent) {
  // Leftovers from a database opened earlier, to show that loading clears the undo slot and
  // finishes the stored find.
  core::RecordEdits().UndoSlot.Action = "OK";  // an edit of a database open before
  core::Finds().StoredFind.State = core::kFindReady;  // and a find in it
  const fs::path workingFolder = fs::current_path();
  Open(CopySample("hill"));
  EXPECT_EQ(core::Finds().StoredFind.State, core::kFindFinished);
  // The find counts every record row, that is, every grid row from kFirstRecordRow on.
  EXPECT_EQ(core::Finds().StoredFind.RowsFound, core::SelectTable().ReportGrid.Rows() - core::kFirstRecordRow);
  const core::TablesState& tables = core::Tables();
  const core::StructureModelState& model = core::StructureModel();
  const core::SelectTableState& selectTable = core::SelectTable();
  const core::RecordEditState& edits = core::RecordEdits();
  EXPECT_TRUE(prompts->AllAnswered());

  EXPECT_EQ(core::CountShownRows(selectTable.ReportGrid), kSampleGraves);
  EXPECT_EQ(core::GetTableName(selectTable.ReportGrid), "grv");
  // The cemetery record found here is the one the current lot must come from.
  const int32_t cem = core::FindStrucRcd("1", "CEM");
  EXPECT_EQ(model.CurLot, core::FindFirstLot(cem));
  EXPECT_EQ(model.StrucIds.at(model.CurLot), "101");
  EXPECT_EQ(model.CurCem, cem);
  EXPECT_NE(model.StrucRcds.at(model.CurLot).FirstBurial, 0) << "burial lists built";
  EXPECT_NE(model.StrucRcds.at(model.CurLot).SearchBits, 0) << "search set built";
  // Holds the current lot's first grave id, "1" in the sample's lot 101.
  EXPECT_EQ(model.LotGraves[1], "1");
  EXPECT_TRUE(edits.UndoSlot.Action.empty());

  // Numeric lot and grave ids type both columns "N" in all three tables.
  EXPECT_EQ(core::GetColType(*tables.GrvGrid, tables.GrvCols.Lot), "N");
  EXPECT_EQ(core::GetColType(selectTable.ReportGrid, tables.GrvCols.Lot), "N");
  EXPECT_EQ(core::GetColType(*tables.OwnersGrid, tables.OwnersCols.Lot), "N");
  EXPECT_EQ(core::GetColType(*tables.GrvGrid, tables.GrvCols.Grave), "N");
  EXPECT_EQ(core::GetColType(*tables.OwnersGrid, tables.OwnersCols.Grave), "N");

  // No progress box without a caption; the window is given back before the
  // starting window ("R" in the sample) opens. The copy's background is the
  // sample's, carried under the copy's name.
  const std::vector<std::string> expected = {
      "hide maps", "disable", "captions Sample Hill CEMETERY", "background HILL.JPG",
      "Show Whole Cemetery shown", "enable", "start R"};
  // The whole log is compared, so any extra entry fails the test: a progress box, a message or a
  // second enable.
  EXPECT_EQ(log, expected);
  EXPECT_EQ(fs::current_path(), workingFolder);  // the program never moves its working folder
}

TEST_F(DbInitTest, ACaptionShowsTheProgressBoxOverTheTableLoads) {
  Open(CopySample("hill"), "Initializing.");
  // Asserted first, because an absent entry's index equals log.size() and would make the later
  // order checks meaningless.
  ASSERT_LT(Index("progress Initializing."), log.size());
  EXPECT_LT(Index("progress Initializing."), Index("end progress"));
  EXPECT_LT(Index("end progress"), Index("enable"));
  // The progress box is closed once, even though several tables are loaded under it.
  EXPECT_EQ(std::count(log.begin(), log.end(), "end progress"), 1);
}

TEST_F(DbInitTest, LetterIdsTypeTheLotAndGraveColumnsAsText) {
  // The first lot of cemetery 1 becomes X101, and lot type F's graves A to H.
  PutUpdate("hill", "STRUC.TXT", [](std::string t) {
    // The commas on both sides make sure only the whole id 101 in the LOT row changes, not some id
    // that merely contains 101.
    t = Replace(t, ",LOT,101,", ",LOT,X101,");
    return Replace(t, "/1--/2--/3--/4--/5--/6--/7--/8--/", "/A--/B--/C--/D--/E--/F--/G--/H--/");
  });
  prompts->ExpectMessage("Updates were made", MsgResult::OK);
  Open(CopySample("hill"));
  const core::TablesState& tables = core::Tables();
  const core::StructureModelState& model = core::StructureModel();
  const core::SelectTableState& selectTable = core::SelectTable();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(model.StrucIds.at(model.CurLot), "X101");
  // selectTable is a const reference, so its grid is cast to fit in the same list of pointers as
  // GrvGrid.
  for (core::TableGrid* grid : {tables.GrvGrid, const_cast<core::TableGrid*>(&selectTable.ReportGrid)}) {
    EXPECT_EQ(core::GetColType(*grid, tables.GrvCols.Lot), "T");
    EXPECT_EQ(core::GetColType(*grid, tables.GrvCols.Grave), "T");
  }
  EXPECT_EQ(core::GetColType(*tables.OwnersGrid, tables.OwnersCols.Lot), "T");
  // Text-typed lot ids are aligned left and top.
  EXPECT_EQ(selectTable.ReportGrid.ColAlignment(tables.GrvCols.Lot), core::ColAlign::LeftTop);
}

// The type follows the id's leading number after leading spaces. "007" reads as 7 and "1A" as 1,
// so both give N. "0", "000", "A5" and the empty id have no nonzero leading number, so they give
// T.
TEST(IdColumnType, ReadsTheIdsLeadingNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"101", "N"}, {"007", "N"}, {"1A", "N"}, {"A5", "T"}, {"0", "T"}, {"000", "T"}, {"", "T"}, {" 12", "N"}};
  for (const auto& [id, type] : cases) EXPECT_EQ(core::IdColumnType(id), type) << id;
}

TEST_F(DbInitTest, AnUpdatedMapIsSavedAnnouncedCompiledAndSavedWithItsStructure) {
  // Block D gets lots 213 and 214.
  const std::string db =
      OpenWithMapUpdate([](std::string t) { return Replace(t, "LOT.207-212/S", "LOT.207-214/S"); });

  // Saved with the update, then the notice, then the compile.
  const size_t updates = Index("message Updates were made from the update file.");
  // The notice's first line is a row of dashes, and only that first line is logged.
  const size_t notice = Index("message ---------------------------------------------");
  const size_t compile = Index("compile");
  // Asserted, so the order checks below compare real positions.
  ASSERT_LT(compile, log.size());
  // "save" is the Beep entry, the sound of a save made without a notice.
  EXPECT_LT(updates, Index("save"));
  EXPECT_LT(Index("save"), notice);
  EXPECT_LT(notice, compile);
  EXPECT_EQ(log.back(), "start R");

  const core::DatabaseFileState& dbFile = core::DatabaseFile();
  const core::SelectTableState& selectTable = core::SelectTable();
  EXPECT_NE(core::FindStrucRcd("214", "LOT"), 0);
  // The flag is clear once the changed map has been compiled and saved.
  EXPECT_EQ(dbFile.MapChangedByUpdate, 0);
  // The compiled structure reached the database file.
  const std::string again = root + "/again";
  fs::create_directories(again);
  ASSERT_TRUE(core::UnpackFile(db, again, "hill").ok());
  std::string struc;
  ASSERT_EQ(pf::ReadAll(pf::Resolve(again + "/struc.txt"), struc), 0);
  EXPECT_NE(struc.find(",LOT,214,"), std::string::npos);
  EXPECT_EQ(core::CountShownRows(selectTable.ReportGrid), kSampleGraves);
}

TEST_F(DbInitTest, AFatallyBrokenMapUpdateKeepsTheStructureAndTheLoadGoesOn) {
  // Without its lot types nothing can be built.
  OpenWithMapUpdate(
      [](std::string t) {
        // Renaming the three lot type keys leaves the map with no lot types at all.
        t = Replace(t, ",LTY.F;", ",XTY.F;");
        t = Replace(t, ",LTY.D;", ",XTY.D;");
        return Replace(t, ",LTY.S;", ",XTY.S;");
      },
      "MAP CONFIGURATION NOT COMPILED");
  const core::StructureModelState& model = core::StructureModel();
  const core::SelectTableState& selectTable = core::SelectTable();
  // The structure from before the update is kept, so the current lot is still 101.
  EXPECT_EQ(model.StrucIds.at(model.CurLot), "101");
  EXPECT_EQ(core::CountShownRows(selectTable.ReportGrid), kSampleGraves);
  EXPECT_EQ(log.back(), "start R");
}

TEST_F(DbInitTest, AMapUpdateWithoutALotUnderCemeteryOneIsNotCompiledAndTheProgramGoesOn) {
  // The sections move to a second cemetery: cemetery 1 keeps its texts only.
  OpenWithMapUpdate(
      [](std::string t) {
        // Cemetery 2 takes over the sections, so cemetery 1 has no lot under it, which the
        // compiler treats as fatal.
        t = Replace(t, "MAP.1,CEM.1", "MAP.1,CEM.1 CEM.2");
        t = Replace(t, " / SEC.1 /HS240 SEC.2", "");
        return Replace(t, "\nSEC.1,", "\nCEM.2,SEC.1 /HS240 SEC.2\r\nSEC.1,");
      },
      "MAP CONFIGURATION NOT COMPILED");
  EXPECT_NE(mapcompiler::Compiler().CompileListing.find("NO FIRST LOT FOUND UNDER CEM.1 - CHECK CONFIG"),
            std::string::npos)
      << mapcompiler::Compiler().CompileListing;
  const core::StructureModelState& model = core::StructureModel();
  EXPECT_EQ(model.StrucIds.at(model.CurLot), "101");
  // The failed compile added no records, so cemetery 2 is never found.
  EXPECT_EQ(core::FindStrucRcd("2", "CEM"), 0);
  EXPECT_EQ(log.back(), "start R");
}

TEST_F(DbInitTest, AMapUpdateWithNonFatalErrorsIsCompiledAfterItsWarning) {
  // An unknown QQQ element in block D is one non-fatal error. Its warning is shown, and the map is
  // compiled anyway.
  OpenWithMapUpdate([](std::string t) { return Replace(t, "BLK.D,LOT.207-212/S", "BLK.D,QQQ.1 LOT.207-212/S"); },
                    "--- NON FATAL ERRORS ----");
  EXPECT_EQ(mapcompiler::Compiler().CompileErrorCount, 1);
  EXPECT_EQ(log.back(), "start R");
}

TEST_F(DbInitTest, AMapFontTheSystemLacksIsReportedAndReplaced) {
  core::Options().MapFont = "Arial";
  core::CheckMapFont();  // every font given: nothing to say
  EXPECT_EQ(core::Options().MapFont, "Arial");

  // From here every face asked for comes back as DejaVu Sans, so Arial is seen as missing.
  loggingUi->fontGiven = "DejaVu Sans";
  prompts->ExpectMessage("!!! MAP FONT INVALID !!!", MsgResult::OK);
  core::CheckMapFont();
  ASSERT_TRUE(prompts->AllAnswered());
  // The message names the main face, "Main Face". But the face stored below is what FontGiven
  // returns, and with fontGiven set that is DejaVu Sans for any name asked.
  EXPECT_EQ(prompts->Transcript()[0].text,
            " !!! MAP FONT INVALID !!!\r\rMap Font: Arial Invalid.\rFont: Main Face will be used instead\r"
            "Go to advanced options form to change if not what you want.");
  // The detail carries the buttons and the help id of the message box.
  EXPECT_EQ(prompts->Transcript()[0].detail, "OKHelp help=7950");
  EXPECT_EQ(core::Options().MapFont, "DejaVu Sans");
}

}  // namespace
