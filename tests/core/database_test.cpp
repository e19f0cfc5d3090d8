// Opening and saving whole databases: copies of the sample cemetery built
// into the program folder are loaded, changed and saved in a temporary
// work folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/corewindows.h"
#include "core/database.h"
#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/markerpics.h"
#include "core/options.h"
#include "core/options_state.h"
#include "core/packfile.h"
#include "core/recordedits_state.h"
#include "core/restorejournal.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/stagefolder.h"
#include "platform/program.h"
#include "platform/scripted_prompts.h"
#include "platform/text.h"
#include "support/kill_points.h"
#include "support/power_cut.h"
#include "support/temp_folder.h"
#include "core/sample_fixture.h"
#include "support/test_paths.h"
#include "support/listing.h"

namespace fs = std::filesystem;
namespace pf = platform::files;
using platform::MsgResult;
using platform::PromptKind;

namespace {

using core_test::kSampleCmf;
using core_test::kSampleGraves;
// The lock a copy holds beside hill.cmf while it has it open.
constexpr const char* kHillLock = ".hill.cmf.plotward-open";

struct RecordingUi : core::CoreWindows {
  std::vector<std::string>* calls;
  explicit RecordingUi(std::vector<std::string>* c) : calls(c) {}
  void ShowSavedNotice(const std::string& cem, const std::string& db) override {
    calls->push_back("notice " + cem + " / " + db);
  }
  void ShowProgress(const std::string& caption) override { calls->push_back("progress " + caption); }
  void EndProgress() override { calls->push_back("end progress"); }
  void Beep() override { calls->push_back("beep"); }
};

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = test_support::MakeTempFolder("db");
    ASSERT_FALSE(root.empty());
    work = root + "/work";
    fs::create_directories(work);
    fs::create_directories(root + "/db");
    ResetCore();
    core::SetWindows(std::make_unique<RecordingUi>(&ui));
    // The work folder is the running program's own, as its lock makes it.
    pf::SetPrivateFolder(work);
  }
  void TearDown() override {
    pf::FakeNoBirthTimes(false);
    pf::SetPrivateFolder("");
    core::CloseAllFiles();
    core::SetWindows(nullptr);
    test_support::RemoveFolder(root);
    core::ResetAllState();
  }

  void ResetCore() {
    core::ResetAllState();
    core::StartUpValues().WorkDir = work;
    core::StartUpValues().PicsRoot = root + "/data/PICS";
    core::StartUpValues().UpdateRoot = root + "/data/UPDATE";
  }
  // A copy of the built sample under another name, in its own folder.
  std::string CopySample(const std::string& name) {
    const std::string path = root + "/db/" + name + ".cmf";
    EXPECT_EQ(pf::CopyFile(kSampleCmf, path), 0) << kSampleCmf;
    return path;
  }
  static void Open(const std::string& path) {
    core::StartUpValues().DataBasePath = path;
    core::LoadDataBase(path);
    core::FormInitialize("");
  }
  // The loaders bring every table up to date in memory and mark the grave
  // and owners tables changed, so the first save after an open always
  // writes; tests of what a later save does start after it.
  void OpenAndSettle(const std::string& path) {
    Open(path);
    core::SaveIfChanged();
    ui.clear();
  }
  static std::string Bytes(const std::string& path) {
    std::string s;
    EXPECT_EQ(pf::ReadAll(path, s), 0) << path;
    return s;
  }
  static void Put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Every name in a folder, hidden ones included.
  static std::set<std::string> AllNames(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
  // What a replacement of path killed after its first write leaves beside
  // it: its aside (the name returned), with the record of its making.
  static std::string LeaveAside(const std::string& path) {
    const std::string parent = pf::ParentDir(path);
    fs::create_directories(parent);
    const std::set<std::string> before = AllNames(parent);
    EXPECT_TRUE(test_support::KilledAt(1, [&](const std::function<void()>& tick) {
      pf::ReplacingFile f;
      if (f.Open(path) == 0 && f.Write("half", 4) == 0) tick();
    })) << path;
    for (const std::string& n : AllNames(parent))
      if (!before.count(n)) return n;
    ADD_FAILURE() << "no aside left for " << path;
    return "";
  }
  // A table of the database file as it is now.
  std::string SavedTable(const std::string& path, const std::string& name) {
    const std::string again = root + "/again";
    fs::remove_all(again);
    fs::create_directories(again);
    EXPECT_TRUE(core::UnpackFile(path, again, "x").ok());
    return Bytes(again + "/" + name);
  }
  static int LiveRows(const core::TableGrid& g) {
    int n = 0;
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r)
      if (core::GetRowKind(g, r) == "D") ++n;
    return n;
  }
  // Changes the first grave's first name, as a record edit would.
  static void EditFirstGrave(const std::string& value) {
    core::TableGrid& g = *core::Tables().GrvGrid;
    const int32_t col = core::FindColumn(g, "First");
    g.SetText(core::kFirstRecordRow, col, value);
    core::MarkTableChanged(g);
  }
  static std::string FirstGrave() {
    const core::TableGrid& g = *core::Tables().GrvGrid;
    return g.Text(core::kFirstRecordRow, core::FindColumnIfAny(g, "First"));
  }

  std::string root, work;
  std::vector<std::string> ui;
};

TEST_F(DatabaseTest, TheSampleCemeteryOpensWithAllItsTables) {
  platform::ScriptedPromptsScope prompts;  // no prompt expected
  const std::string path = CopySample("hill");
  Open(path);
  const core::StartUpState& startUp = core::StartUpValues();
  const core::DatabaseFileState& dbFile = core::DatabaseFile();
  const core::TablesState& tables = core::Tables();
  const core::OptionsState& options = core::Options();
  const core::StructureModelState& model = core::StructureModel();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(dbFile.DbRevision, core::kPackRevision);
  EXPECT_EQ(dbFile.DataBaseName, "hill");
  EXPECT_EQ(options.CemeteryName, "Sample Hill");
  ASSERT_NE(tables.GrvGrid, nullptr);
  EXPECT_EQ(LiveRows(*tables.GrvGrid), kSampleGraves);
  ASSERT_NE(tables.StrucGrid, nullptr);
  EXPECT_EQ(model.StrucTypes.at(7), "MAP");
  EXPECT_TRUE(pf::IsDirectory(startUp.PicsRoot + "/hill"));
  EXPECT_TRUE(ui.empty());
}

TEST_F(DatabaseTest, ASavedChangeReachesTheFileAndOpensAgain) {
  platform::ScriptedPromptsScope prompts;
  const std::string path = CopySample("hill");
  Open(path);
  EditFirstGrave("Ottilie");
  EXPECT_EQ(core::WriteMarkerFile("D", {"STONE,,10,10,"}), 0);
  core::SaveIfChanged();
  EXPECT_EQ(ui, std::vector<std::string>{"beep"});
  EXPECT_EQ(core::DatabaseFile().MarkerChgCount, 0);
  EXPECT_FALSE(core::IsTableChanged(*core::Tables().GrvGrid));

  ResetCore();
  Open(path);
  EXPECT_EQ(FirstGrave(), "Ottilie");
  EXPECT_EQ(Bytes(work + "/MRK-D.TXT"), "STONE,,10,10,\r\n");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(DatabaseTest, AMarkerWriteAloneMakesTheSave) {
  platform::ScriptedPromptsScope prompts;
  const std::string path = CopySample("hill");
  OpenAndSettle(path);
  const std::string before = Bytes(path);
  core::SaveIfChanged();
  EXPECT_TRUE(ui.empty()) << "nothing changed";
  ASSERT_EQ(core::WriteMarkerFile("A", {"TREE,,1,2,"}), 0);
  EXPECT_EQ(core::DatabaseFile().MarkerChgCount, 1);
  EXPECT_NE(core::WriteMarkerFile("../x", {"TREE,,1,2,"}), 0);
  EXPECT_EQ(core::DatabaseFile().MarkerChgCount, 1);
  core::SaveIfChanged();
  EXPECT_NE(Bytes(path), before);
  EXPECT_EQ(ui, std::vector<std::string>{"beep"});
}

// A save that carries nothing but the open's own marks (every open marks
// the grave and owners tables changed) writes only what differs: table
// files and a database file that already hold the bytes the save would
// write stay as they are, and it beeps as any save does. A work file that
// differs from its table or from what the database file holds is written
// and carried; an edit, even to the value a cell had, writes as ever.
TEST_F(DatabaseTest, ASaveOfTheOpensOwnMarksWritesOnlyWhatDiffers) {
  platform::ScriptedPromptsScope prompts;
  const std::string path = CopySample("hill");
  OpenAndSettle(path);
  const std::string settled = Bytes(path);
  const std::string grv = pf::Resolve(work + "/GRV.TXT"), map = pf::Resolve(work + "/MAP.TXT");
  const auto inode = [](const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  const auto reopen = [&] {
    ResetCore();
    core::SetWindows(std::make_unique<RecordingUi>(&ui));
    Open(path);
    ui.clear();
  };

  reopen();
  ino_t pack = inode(path), table = inode(grv);
  core::SaveIfChanged();
  EXPECT_EQ(ui, std::vector<std::string>{"beep"});
  EXPECT_EQ(inode(path), pack);
  EXPECT_EQ(inode(grv), table);
  EXPECT_EQ(Bytes(path), settled);
  EXPECT_FALSE(core::IsTableChanged(*core::Tables().GrvGrid));

  // A work file the database file does not hold as it is now: carried.
  reopen();
  const std::string changedMap = Bytes(map) + ".,a note added outside the program\r\n";
  Put(map, changedMap);
  core::SaveIfChanged();
  EXPECT_NE(inode(path), pack);
  EXPECT_EQ(SavedTable(path, "MAP.TXT"), changedMap);
  pack = inode(path);

  // A table file that differs from its table, in one byte: written again
  // from the table, and carried.
  reopen();
  const std::string grvBytes = Bytes(grv);
  std::string tampered = grvBytes;
  tampered[tampered.size() / 2] ^= 1;
  Put(grv, tampered);
  core::SaveIfChanged();
  EXPECT_EQ(Bytes(grv), grvBytes);
  EXPECT_EQ(SavedTable(path, "GRV.TXT"), grvBytes);
  EXPECT_NE(inode(path), pack);
  pack = inode(path);

  // An edit that gives a cell the value it had is an edit.
  reopen();
  EditFirstGrave(FirstGrave());
  core::SaveIfChanged();
  EXPECT_NE(inode(path), pack);
  EXPECT_EQ(SavedTable(path, "GRV.TXT"), grvBytes);
  EXPECT_EQ(ui, std::vector<std::string>{"beep"});
  EXPECT_TRUE(prompts->AllAnswered());
}

// A save that cannot be completed leaves the database file byte for byte as
// it was, says so, and is tried again by the next save.
TEST_F(DatabaseTest, AFailedSaveLeavesTheDatabaseFileAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"the grave table cannot be written", {"Table grv was not saved", "DATABASE NOT SAVED"}},
      {"the grave table is gone from the work folder", {"UNABLE TO BUILD DATABASE FILE"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    platform::ScriptedPromptsScope prompts;
    const std::string path = CopySample("hill" + std::to_string(i));
    OpenAndSettle(path);
    const std::string before = Bytes(path);
    const std::string grvTxt = work + "/GRV.TXT";
    const std::string grvBytes = Bytes(grvTxt);
    ASSERT_TRUE(fs::remove(grvTxt));
    if (i == 0) {
      fs::create_directory(grvTxt);  // in the way of the new table file
      EditFirstGrave("Ottilie");
    } else {
      ASSERT_EQ(core::WriteMarkerFile("A", {"TREE,,1,2,"}), 0);
    }
    for (const std::string& m : cases[i].messages) prompts->ExpectMessage(m, MsgResult::OK);
    core::SaveIfChanged();
    EXPECT_TRUE(prompts->AllAnswered());
    EXPECT_EQ(Bytes(path), before);
    EXPECT_TRUE(ui.empty());

    // Mended, the next save gets through, although nothing changed since.
    fs::remove(grvTxt);
    Put(grvTxt, grvBytes);
    core::SaveIfChanged();
    EXPECT_NE(Bytes(path), before);
    EXPECT_EQ(ui, std::vector<std::string>{"beep"});
    ui.clear();
  }
}

// Failures of the disk at each step of a save, the super-user included:
// the database file stays byte for byte as it was, no aside file is left
// beside it, and the next save gets through. The pack goes straight into
// the database file; only when that fails are the changes kept in a work
// copy, and when that fails too the message says the build failed.
TEST_F(DatabaseTest, ASaveFailingAtAnyStepLeavesTheDatabaseFileByteIdentical) {
  struct Case {
    pf::FaultStep step;
    int nth;
    int error;
    bool inWorkCopy;  // the work copy kept after the failure cannot be written either
    const char* message;
    const char* reason;
  };
  const Case cases[] = {
      {pf::FaultStep::Write, 1, ENOSPC, false, "UNABLE TO SAVE DATABASE", "Disk full"},
      {pf::FaultStep::Flush, 1, EIO, false, "UNABLE TO SAVE DATABASE", "Device I/O error"},
      {pf::FaultStep::Rename, 1, EIO, false, "UNABLE TO SAVE DATABASE", "Device I/O error"},
      {pf::FaultStep::Write, 3, ENOSPC, false, "UNABLE TO SAVE DATABASE", "Disk full"},
      {pf::FaultStep::Write, 1, ENOSPC, true, "UNABLE TO BUILD DATABASE FILE", "Device I/O error"},
  };
  const std::string path = CopySample("hill");
  OpenAndSettle(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " / " + c.reason);
    platform::ScriptedPromptsScope prompts;
    const std::string before = Bytes(path);
    EditFirstGrave(std::string("Ottilie ") + c.reason);
    pf::FailStep(c.step, c.nth, c.error, path);
    if (c.inWorkCopy) pf::FailStep(pf::FaultStep::Flush, 1, EIO, work + "/hill.cmf");
    prompts->ExpectMessage(c.message, c.inWorkCopy ? MsgResult::OK : MsgResult::Yes);
    core::SaveIfChanged();
    pf::ClearFailures();
    ASSERT_TRUE(prompts->AllAnswered());
    EXPECT_NE(prompts->Transcript().back().text.find(c.reason), std::string::npos)
        << prompts->Transcript().back().text;
    EXPECT_EQ(Bytes(path), before);
    // Beside it only the lock this copy holds while it has it open.
    EXPECT_EQ(AllNames(root + "/db"), (std::set<std::string>{"hill.cmf", kHillLock}));
    EXPECT_TRUE(core::DatabaseFile().SavePending);

    core::SaveIfChanged();
    EXPECT_NE(SavedTable(path, "GRV.TXT").find(std::string("Ottilie ") + c.reason), std::string::npos);
  }
}

// An update lives only in the work folder until a save carries it into the
// database file: a start that ends before (while the notice waits, or with
// a save that fails) leaves the update file aside, and the next start
// applies it again.
TEST_F(DatabaseTest, AnUpdateIsAppliedAgainUntilASaveCarriesIt) {
  platform::ScriptedPromptsScope prompts;
  const std::string path = CopySample("hill");
  const std::string src = root + "/src";
  fs::create_directories(src);
  ASSERT_TRUE(core::UnpackFile(path, src, "hill").ok());
  const std::string grv = Bytes(src + "/GRV.TXT");
  const std::string update = grv.substr(grv.find("\r\n") + 2);  // without the first grave
  const std::string updates = core::StartUpValues().UpdateRoot + "/hill";
  Put(updates + "/grv.txt", update);
  const std::string before = Bytes(path);
  const auto start = [&] {
    ResetCore();
    core::StartUpValues().DataBasePath = path;
    core::LoadDataBase(path);
  };

  // The program ends while "Updates were made" waits for OK.
  start();
  EXPECT_EQ(core::DatabaseFile().UpdatesApplied, 1);
  EXPECT_FALSE(pf::IsFile(updates + "/grv.txt"));  // no longer waiting to be applied

  // The next start applies it again; its save fails at the rename.
  start();
  EXPECT_EQ(core::DatabaseFile().UpdatesApplied, 1);
  EXPECT_EQ(Bytes(work + "/GRV.TXT"), update);
  pf::FailStep(pf::FaultStep::Rename, 1, EIO, path);
  prompts->ExpectMessage("Updates were made from the update file.", MsgResult::OK)
      .ExpectMessage("UNABLE TO SAVE DATABASE", MsgResult::No);
  core::FormInitialize("");
  pf::ClearFailures();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Bytes(path), before);

  // Meanwhile a newer update came: it takes the place of the one aside.
  // This start's save gets through and ends the update.
  const std::string newer = update.substr(update.find("\r\n") + 2);
  Put(updates + "/GRV.TXT", newer);
  start();
  prompts->ExpectMessage("Updates were made from the update file.", MsgResult::OK);
  core::FormInitialize("");
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(SavedTable(path, "GRV.TXT"), newer);
  EXPECT_TRUE(fs::is_empty(updates));

  start();
  EXPECT_EQ(core::DatabaseFile().UpdatesApplied, 0);
  EXPECT_EQ(Bytes(work + "/GRV.TXT"), newer);
}

// An update file that cannot be removed after the save that carried it is
// reported, never applied again in the same run (the reload of a sorted save),
// and applied at a later start only when the user says so.
TEST_F(DatabaseTest, AnUpdateFileThatCannotBeRemovedIsNotAppliedOverLaterSaves) {
  platform::ScriptedPromptsScope prompts;
  const std::string path = CopySample("hill");
  const std::string src = root + "/src";
  fs::create_directories(src);
  ASSERT_TRUE(core::UnpackFile(path, src, "hill").ok());
  const std::string grv = Bytes(src + "/GRV.TXT");
  const std::string updates = core::StartUpValues().UpdateRoot + "/hill";
  Put(updates + "/grv.txt", grv.substr(grv.find("\r\n") + 2));  // without the first grave
  const std::string aside = updates + "/.applied/grv.txt";
  const std::string reason = pf::ErrorText(pf::ErrorFromErrno(EIO));
  const auto start = [&] {
    ResetCore();
    core::StartUpValues().DataBasePath = path;
    core::LoadDataBase(path);
  };

  start();
  pf::FailStep(pf::FaultStep::Delete, 1, EIO, aside);
  prompts->ExpectMessage("Updates were made from the update file.", MsgResult::OK)
      .ExpectMessage("UPDATE FILE NOT REMOVED", MsgResult::OK);
  core::FormInitialize("");
  ASSERT_TRUE(prompts->AllAnswered());
  const std::string told = prompts->Transcript().back().text;
  EXPECT_NE(told.find("File: " + aside), std::string::npos) << told;
  EXPECT_NE(told.find("Error reason: " + reason), std::string::npos) << told;
  EditFirstGrave("Ottilie");
  core::SaveIfChanged();

  // The reload after a sorted save: nothing applied, nothing said.
  core::LoadDataBase(path);
  core::FormInitialize("");
  EXPECT_EQ(prompts->Transcript().size(), 2u);
  EXPECT_EQ(FirstGrave(), "Ottilie");

  // A later start asks; No keeps the database (the file still cannot go).
  // That start has a work folder of its own, as after a reboot emptied the
  // temporary folders: the record is kept beside the update folders.
  EXPECT_TRUE(pf::IsFile(aside));
  EXPECT_FALSE(pf::IsFile(work + "/" + core::kCarriedUpdatesFile));
  const std::string record = core::StartUpValues().UpdateRoot + "/" + core::kCarriedUpdatesFile;
  EXPECT_TRUE(pf::IsFile(record));
  const std::string rebooted = work + "-after-reboot";
  ASSERT_EQ(pf::MakeDir(rebooted), 0);
  const auto startIn = [&](const std::string& workFolder) {
    ResetCore();
    core::StartUpValues().WorkDir = workFolder;
    core::StartUpValues().DataBasePath = path;
    core::LoadDataBase(path);
  };
  pf::FailStep(pf::FaultStep::Delete, 1, EIO, aside);
  prompts->ExpectMessage("UPDATE FILE ALREADY CARRIED", MsgResult::No, MsgResult::No);
  startIn(rebooted);
  EXPECT_EQ(core::DatabaseFile().UpdatesApplied, 0);
  core::FormInitialize("");
  EXPECT_EQ(FirstGrave(), "Ottilie");
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_NE(prompts->Transcript().back().text.find("File: " + aside), std::string::npos);

  // Yes applies it again; this time it goes, and so does the record.
  ResetCore();
  prompts->ExpectMessage("UPDATE FILE ALREADY CARRIED", MsgResult::Yes, MsgResult::No)
      .ExpectMessage("Updates were made from the update file.", MsgResult::OK);
  Open(path);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_NE(FirstGrave(), "Ottilie");
  EXPECT_FALSE(pf::IsFile(aside));
  EXPECT_FALSE(pf::IsFile(record));
  pf::ClearFailures();
}

// An update that cannot be copied over its table says which and why, and
// waits for the next start.
TEST_F(DatabaseTest, AnUpdateThatCannotBeCopiedSaysSoAndWaits) {
  platform::ScriptedPromptsScope prompts;
  const std::string path = CopySample("hill");
  OpenAndSettle(path);
  const std::string updates = core::StartUpValues().UpdateRoot + "/hill";
  Put(updates + "/owners.txt", "changed\r\n");
  const std::string table = pf::Resolve(work + "/owners.txt");
  pf::FailStep(pf::FaultStep::Write, 1, ENOSPC, table);
  prompts->ExpectMessage("UPDATE FILE NOT APPLIED", MsgResult::OK);
  core::ApplyUpdateFiles(path);
  pf::ClearFailures();
  ASSERT_TRUE(prompts->AllAnswered());
  const std::string told = prompts->Transcript().back().text;
  EXPECT_NE(told.find("Update file: " + updates + "/.applied/owners.txt"), std::string::npos) << told;
  EXPECT_NE(told.find("Table file: " + table), std::string::npos) << told;
  EXPECT_NE(told.find(pf::ErrorText(pf::ErrorFromErrno(ENOSPC))), std::string::npos) << told;
  EXPECT_EQ(core::DatabaseFile().UpdatesApplied, 0);
  EXPECT_NE(Bytes(table), "changed\r\n");

  core::ApplyUpdateFiles(path);
  EXPECT_EQ(core::DatabaseFile().UpdatesApplied, 1);
  EXPECT_EQ(Bytes(table), "changed\r\n");
}

// The aside files of saves and writes cut short by a kill go with the next
// open (beside the database file and in the work folder) or save, proved
// the program's by the record it wrote when it made them, and that is said
// in one line. Files of the user's of the same shape stay, whatever their
// names.
TEST_F(DatabaseTest, OpenAndSaveRemoveOnlyTheAsidesTheProgramMadeAndSaySo) {
  const std::string path = CopySample("hill");
  const std::string db = root + "/db";
  const std::vector<std::string> killed = {db + "/" + LeaveAside(path), work + "/" + LeaveAside(work + "/GRV.TXT")};
  const std::set<std::string> users = {".hill.cmf.tmpK1ll3d", ".hill.cmf.keep", ".oak.cmf.tmpK1ll3d",
                                        ".hill.cmf.tmpABCDEF"};
  for (const std::string& n : users) Put(db + "/" + n, "the user's " + n);
  Put(work + "/.GRV.TXT.tmpQWERTY", "not made by a replacement");
  {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage(core::kUnfinishedWrite, MsgResult::OK);
    Open(path);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  for (const std::string& k : killed) EXPECT_FALSE(fs::exists(k)) << k;
  std::set<std::string> kept = users;
  kept.insert({"hill.cmf", kHillLock});
  EXPECT_EQ(AllNames(db), kept);
  for (const std::string& n : users) EXPECT_EQ(Bytes(db + "/" + n), "the user's " + n);
  EXPECT_TRUE(fs::exists(work + "/.GRV.TXT.tmpQWERTY"));
  {
    // Nothing left: nothing said.
    platform::ScriptedPromptsScope prompts;
    Open(path);
    core::SaveIfChanged();
    EXPECT_TRUE(prompts->AllAnswered());
  }

  const std::string again = db + "/" + LeaveAside(path);
  Put(db + "/.hill.cmf.tmpAgain1", "the user's too");
  EditFirstGrave("Ottilie");
  {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage(core::kUnfinishedWrite, MsgResult::OK);
    core::SaveIfChanged();
    EXPECT_TRUE(prompts->AllAnswered());
  }
  EXPECT_FALSE(fs::exists(again));
  EXPECT_EQ(Bytes(db + "/.hill.cmf.tmpAgain1"), "the user's too");
  EXPECT_FALSE(core::DatabaseFile().SavePending);
  // No record outlives its aside.
  EXPECT_TRUE(fs::is_empty(work + "/.plotward-asides"));
}

// A copy into the picture folder (a marker's picture, a picture renamed
// with its record) cut short by a kill leaves an aside proved by its
// record: the next open removes it and says so in one line; the user's
// hidden files of that shape stay.
TEST_F(DatabaseTest, OpeningRemovesWhatACopyIntoThePictureFolderLeftAndSaysSo) {
  const std::string path = CopySample("hill");
  const std::string pics = root + "/data/PICS/hill";
  Put(pics + "/L101.jpg", "filed");
  const std::string killed = LeaveAside(pics + "/L101.jpg");
  const std::string killedNew = LeaveAside(pics + "/G101-2.jpg");
  const std::set<std::string> users = {".L101.JPG.tmpABCDEF", ".NOTES.TXT.tmpQWERTY", ".L101.jpg.tmpK1ll3d"};
  for (const std::string& n : users) Put(pics + "/" + n, "the user's");
  {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage(core::kUnfinishedFiling, MsgResult::OK);
    Open(path);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  std::set<std::string> kept = users;
  kept.insert("L101.jpg");
  EXPECT_EQ(AllNames(pics), kept) << killed << " " << killedNew;
  EXPECT_EQ(Bytes(pics + "/L101.jpg"), "filed");
  {
    platform::ScriptedPromptsScope prompts;
    Open(path);
    EXPECT_TRUE(prompts->AllAnswered());
  }
}

// Folders and files of the clerk's named like what a restore makes: the
// open takes none of them for a stopped restore's, removes nothing of
// them and says nothing, nor of a hidden file in the picture folder.
TEST_F(DatabaseTest, OpeningLeavesWhatOnlyLooksLikeAStoppedRestoresAndSaysNothing) {
  const std::string path = CopySample("hill");
  const std::string pics = root + "/data/PICS";
  const std::set<std::string> lookAlikes = {".hill.Ab12Cd", ".hill.backup", ".hill.photos", ".HILL.Backup",
                                            ".hill.restore", ".hill..stage-abcd1234", ".hill..stage", "hill.bak",
                                            "hill..kept1", ".oak.Ab12Cd"};
  for (const std::string& d : lookAlikes) Put(pics + "/" + d + "/L101.jpg", "the clerk's");
  Put(pics + "/hill/L101.jpg", "filed");
  Put(pics + "/hill/.L101.JPG.tmpK1ll3d", "the user's");  // a name a replacement once gave its aside
  Put(root + "/db/hill.cmf.bak", "the clerk's own copy");
  {
    platform::ScriptedPromptsScope prompts;
    Open(path);
    EXPECT_TRUE(prompts->AllAnswered());
    EXPECT_TRUE(prompts->Transcript().empty());
  }
  std::set<std::string> expected = lookAlikes;
  expected.insert("hill");
  EXPECT_EQ(AllNames(pics), expected);
  for (const std::string& d : lookAlikes) EXPECT_TRUE(AllNames(pics + "/" + d).count("L101.jpg")) << d;
  EXPECT_TRUE(AllNames(pics + "/hill").count("L101.jpg"));
  EXPECT_TRUE(AllNames(pics + "/hill").count(".L101.JPG.tmpK1ll3d"));
  EXPECT_TRUE(AllNames(root + "/db").count("hill.cmf.bak"));
}

// A filing the mover cut short left its own stage in the picture folder,
// proved by the record inside: the open removes it and says so in one line;
// the user's hidden file beside it stays.
TEST_F(DatabaseTest, OpeningRemovesAFilingTheMoverLeftAndSaysSo) {
  const std::string path = CopySample("hill");
  const std::string pics = root + "/data/PICS";
  Put(pics + "/hill/L101.jpg", "filed");
  Put(pics + "/hill/.L101.JPG.tmpK1ll3d", "the user's");
  int err = 0;
  const std::string filing = pf::MakeOwnStage(pics + "/hill", "L102.jpg", err);
  ASSERT_FALSE(filing.empty()) << err;
  Put(filing + "/L102.jpg", "half");
  // Another the clerk then put a picture of theirs into: it stays, named.
  const std::string added = pf::MakeOwnStage(pics + "/hill", "L103.jpg", err);
  ASSERT_FALSE(added.empty()) << err;
  Put(added + "/L103.jpg", "half");
  ASSERT_EQ(pf::FlushFolder(added), 0);
  Put(added + "/mine.jpg", "the clerk's");
  {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage(core::kUnfinishedFiling, platform::MsgResult::OK)
        .ExpectMessage(std::string(core::kFilingLeftAsItIs) + added, platform::MsgResult::OK);
    Open(path);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  EXPECT_EQ(AllNames(pics + "/hill"),
            (std::set<std::string>{".L101.JPG.tmpK1ll3d", "L101.jpg", pf::FileName(added)}));
  EXPECT_EQ(Bytes(added + "/mine.jpg"), "the clerk's");
}

// A restore stopped while it copied the pictures: its journal names the
// stage it made (a token in its name, its identity), and the next open
// removes that stage and no other, and says so in one line. A journal
// copied with the database folder names a file it never replaced: the
// open clears it, and a stage of that name stays.
TEST_F(DatabaseTest, OpeningRemovesWhatAStoppedRestoreProvesItsOwnAndSaysSo) {
  const std::string path = CopySample("hill");
  const std::string pics = root + "/data/PICS";
  Put(pics + "/hill/L101.jpg", "in use");
  Put(pics + "/.hill.restore/L101.jpg", "the clerk's");
  LeaveAside(root + "/db/hill.cmf.restoring");  // half a journal
  Put(root + "/db/.hill.cmf.restoring.tmpK1ll3d", "the user's");
  std::string stage;
  {
    core::RestoreRun run(pf::Resolve(path), pics);
    core::RestoreStepFailure f;
    ASSERT_TRUE(run.Begin("1:" + std::string(32, '0'), true, f)) << f.reason;
    ASSERT_TRUE(run.MakeStage(f)) << f.reason;
    stage = run.Stage();
    Put(stage + "/L101.jpg", "staged");
  }
  {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage(
        "The last restore of this database did not finish; nothing was changed, and what it left behind was removed.",
        platform::MsgResult::OK);
    Open(path);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  EXPECT_EQ(AllNames(pics), (std::set<std::string>{".hill.restore", "hill"}));
  EXPECT_EQ(AllNames(root + "/db"), (std::set<std::string>{".hill.cmf.restoring.tmpK1ll3d", "hill.cmf", kHillLock}));
  EXPECT_TRUE(AllNames(pics + "/hill").count("L101.jpg"));

  Put(stage + "/L101.jpg", "another restore's");
  core::RestoreJournal j;
  j.hadDatabase = true;
  j.databaseId = "1:1:1";
  j.restoredPrint = "1:" + std::string(32, '0');
  j.kept = 1;
  j.swapping = true;
  Put(root + "/db/hill.cmf.restoring", core::FormatRestoreJournal(j));
  {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage("JOURNAL CLEARED", platform::MsgResult::OK);
    Open(path);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  EXPECT_EQ(AllNames(pics), (std::set<std::string>{".hill.restore", pf::FileName(stage), "hill"}));
}

// A restore killed once the database was replaced; the next open's
// recovery fails to rename the staged pictures onto the picture folder
// (one I/O error) and says NOT MENDED: the open goes on, but makes no
// empty picture folder there, which would be neither half for good. The
// open after it finishes the restore.
TEST_F(DatabaseTest, AnOpenAfterAnUnmendedRestoreMakesNoPictureFolder) {
  const std::string path = pf::Resolve(CopySample("hill"));
  const std::string pics = root + "/data/PICS";
  Put(pics + "/hill/L101.jpg", "before the restore");
  const std::string backup = root + "/hill.cbu";
  ASSERT_EQ(pf::CopyFile(kSampleCmf, backup), 0);
  {
    core::RestoreRun run(path, pics);
    core::RestoreStepFailure f;
    ASSERT_TRUE(run.Begin(core::DatabaseFingerprint(backup), true, f)) << f.reason;
    ASSERT_TRUE(run.MakeStage(f)) << f.reason;
    Put(run.Stage() + "/L102.jpg", "the backup's");
    ASSERT_TRUE(run.BeginSwap(f)) << f.reason;
    ASSERT_TRUE(run.KeepDatabase(f)) << f.reason;
    ASSERT_TRUE(run.ReplaceDatabase(backup, f, {})) << f.reason;
  }
  pf::FailStep(pf::FaultStep::Rename, 1, EIO, pics + "/hill");
  {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage("INTERRUPTED RESTORE NOT MENDED", platform::MsgResult::OK);
    Open(path);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  pf::ClearFailures();
  EXPECT_EQ(pf::KindAt(pics + "/hill"), pf::EntryKind::None);
  EXPECT_TRUE(AllNames(pics + "/hill..kept1").count("L101.jpg"));
  core::CloseAllFiles();
  ResetCore();
  {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage("INTERRUPTED RESTORE FINISHED", platform::MsgResult::OK);
    Open(path);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  EXPECT_EQ(AllNames(pics + "/hill"), std::set<std::string>{"L102.jpg"});
  EXPECT_EQ(AllNames(pics + "/hill..kept1"), std::set<std::string>{"L101.jpg"});
  EXPECT_FALSE(pf::Exists(core::RestoreJournalPath(path)));
}

TEST_F(DatabaseTest, AFileThatCannotBeReplacedGivesTheSaveErrorUntilTheUserSaysNo) {
  platform::ScriptedPromptsScope prompts;
  const std::string path = CopySample("hill");
  Open(path);
  const std::string target = root + "/db/blocked.cmf";
  fs::create_directory(target);  // a folder cannot be replaced by the pack
  prompts->ExpectMessage("UNABLE TO SAVE DATABASE", MsgResult::Yes);
  prompts->ExpectMessage("UNABLE TO SAVE DATABASE", MsgResult::No);
  core::DatabaseFile().AutoSaveCounters = {5, 7};
  core::SaveDataBase(target);
  EXPECT_EQ(core::DatabaseFile().AutoSaveCounters.RecordUpdates, 0);
  EXPECT_EQ(core::DatabaseFile().AutoSaveCounters.CommentUpdates, 0);
  const std::string& text = prompts->Transcript().back().text;
  EXPECT_NE(text.find("Destination file: " + target), std::string::npos) << text;
  EXPECT_NE(text.find(work + "/blocked.cmf"), std::string::npos) << text;
  core::SaveDataBase(target);
  core::SaveDataBase(target);  // silent now
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(pf::IsDirectory(target));
  EXPECT_TRUE(ui.empty());
  // The work copy holds the whole database.
  fs::create_directories(root + "/check");
  const core::UnpackResult r = core::UnpackFile(work + "/blocked.cmf", root + "/check", "blocked");
  EXPECT_TRUE(r.ok()) << r.reason;
}

// Saves that end at the work folder: the database named sample and the
// volume test. The work copy is built, the counters start again, the file
// stays as it was, and there is neither notice nor beep.
TEST_F(DatabaseTest, SomeSavesStopAtTheWorkFolder) {
  struct Case {
    const char* name;
    bool volumeTest;
    const char* message;  // "" for none
  } const cases[] = {
      // The sample says so at its first save of the run, and only then.
      {"sample", false, "The sample database is never saved: use Database / New"},
      {"SAMPLE", true, ""},  // the sample rule comes first
      {"hill", true, "Volume testing - file saved to work directory only."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScriptedPromptsScope prompts;
    fs::create_directories(root + "/db/" + c.name);
    const std::string path = root + "/db/" + c.name + "/" + c.name + ".cmf";
    ASSERT_EQ(pf::CopyFile(kSampleCmf, path), 0);
    Open(path);
    const std::string before = Bytes(path);
    core::DatabaseFile().VolumeTestFlag = c.volumeTest ? -1 : 0;
    core::DatabaseFile().ShowSaveNotice = -1;
    core::DatabaseFile().AutoSaveCounters = {3, 4};
    EditFirstGrave("Ottilie");
    if (*c.message) prompts->ExpectMessage(c.message, MsgResult::OK);
    core::SaveIfChanged();
    EXPECT_TRUE(prompts->AllAnswered());
    EXPECT_EQ(Bytes(path), before);
    EXPECT_EQ(core::DatabaseFile().AutoSaveCounters.RecordUpdates + core::DatabaseFile().AutoSaveCounters.CommentUpdates, 0);
    EXPECT_TRUE(ui.empty());
    // The work copy has the change. The work folder's names go without
    // regard to case: "SAMPLE" replaces the copy "sample" left.
    const std::string copy = pf::Resolve(work + "/" + c.name + ".cmf");
    EXPECT_EQ(copy, core::DatabaseFile().WorkCopyPath);
    const std::string unpacked = root + "/unpacked-" + c.name;
    fs::create_directories(unpacked);
    ASSERT_TRUE(core::UnpackFile(copy, unpacked, c.name).ok());
    EXPECT_NE(Bytes(unpacked + "/GRV.TXT").find("Ottilie"), std::string::npos);
    // Nothing more to save until the next change.
    core::SaveIfChanged();
    EXPECT_TRUE(prompts->AllAnswered());
  }
}

TEST_F(DatabaseTest, TheSampleKeepsItsPicturesInTheSamplePictureFolder) {
  platform::ScriptedPromptsScope prompts;
  const std::string path = CopySample("sample");
  Open(path);
  const std::string pics = core::StartUpValues().PicsRoot + "/sample";
  for (const std::string& p : core::SamplePictures()) EXPECT_TRUE(pf::IsFile(pics + "/" + p)) << p;
  // A picture changed in the picture folder travels with the next save.
  const std::string changed = Bytes(pics + "/L101.jpg") + "\xFF\xD9";
  Put(pics + "/L101.jpg", changed);
  EditFirstGrave("Ottilie");
  prompts->ExpectMessage(core::kSampleNotSaved, MsgResult::OK);
  core::SaveIfChanged();
  EXPECT_EQ(Bytes(work + "/L101.JPG"), changed);
  EXPECT_TRUE(prompts->AllAnswered());
  // A picture that cannot be copied into the sample picture folder says so.
  pf::FailStep(pf::FaultStep::Open, 1, EIO, pf::Resolve(work + "/L101.jpg"));
  prompts->ExpectMessage("FILE ERROR !!!\r\rFile error: 57 - Device I/O error\rFile: " + pics + "/L101.jpg",
                         MsgResult::OK);
  core::StoreSamplePic("L101.jpg");
  pf::ClearFailures();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Bytes(pics + "/L101.jpg"), changed);
}

// A database file copied or renamed holds its background under the old
// name and, for a copy of the sample, the sample's pictures, which the
// entry order of the new name does not name. No save drops them: the
// background is carried under the new name at the open, the rest are
// packed as the file held them, save after save.
TEST_F(DatabaseTest, ADatabaseOpenedUnderAnotherNameKeepsEveryPictureItsFileHeld) {
  platform::ScriptedPromptsScope prompts;  // nothing is asked: nothing is dropped
  const std::string held = root + "/held";
  fs::create_directories(held);
  const core::UnpackResult original = core::UnpackFile(kSampleCmf, held, "sample");
  ASSERT_TRUE(original.ok());
  ASSERT_TRUE(pf::IsFile(held + "/SAMPLE.JPG"));
  std::vector<std::string> pictures;
  for (const std::string& n : original.names)
    if (n.size() > 4 && n.substr(n.size() - 4) == ".JPG") pictures.push_back(n);
  ASSERT_GE(pictures.size(), 9u);  // the background and the eight sample pictures at least

  const std::string path = CopySample("Hill");
  Open(path);
  EXPECT_TRUE(Bytes(work + "/HILL.JPG") == Bytes(held + "/SAMPLE.JPG"));
  EXPECT_FALSE(pf::IsFile(work + "/SAMPLE.JPG"));
  for (int save = 1; save <= 2; ++save) {
    EditFirstGrave(save == 1 ? "Ottilie" : "Ruth");
    core::SaveIfChanged();
    const std::string again = root + "/again";
    fs::remove_all(again);
    fs::create_directories(again);
    const core::UnpackResult saved = core::UnpackFile(path, again, "Hill");
    ASSERT_TRUE(saved.ok()) << saved.reason;
    for (std::string pic : pictures) {
      const std::string from = held + "/" + pic;
      if (pic == "SAMPLE.JPG") pic = "HILL.JPG";
      EXPECT_EQ(std::count(saved.names.begin(), saved.names.end(), pic), 1) << pic << " save " << save;
      EXPECT_TRUE(Bytes(again + "/" + pic) == Bytes(from)) << pic;
    }
    // Opened again under its own name, it is the file it was.
    Open(path);
    EXPECT_TRUE(Bytes(work + "/HILL.JPG") == Bytes(held + "/SAMPLE.JPG"));
  }
  // A picture taken out of the work folder is no longer held.
  fs::remove(work + "/L101.JPG");
  EditFirstGrave("Vera");
  core::SaveIfChanged();
  const std::string last = root + "/last";
  fs::create_directories(last);
  const core::UnpackResult saved = core::UnpackFile(path, last, "Hill");
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(std::count(saved.names.begin(), saved.names.end(), "L101.JPG"), 0);
  EXPECT_EQ(std::count(saved.names.begin(), saved.names.end(), "L102.JPG"), 1);
  EXPECT_TRUE(prompts->AllAnswered());
}

// A clerk's database named with ".." inside (no path step): it opens with
// its background carried under its name, gets its picture folder, saves
// with the background and asks nothing, and opens again from the file
// whose background entry is named after it, as a save names it.
TEST_F(DatabaseTest, ADatabaseNamedWithTwoDotsOpensSavesWithItsBackgroundAndOpensAgain) {
  platform::ScriptedPromptsScope prompts;  // nothing is asked: nothing is left out
  const std::string held = root + "/held";
  fs::create_directories(held);
  ASSERT_TRUE(core::UnpackFile(kSampleCmf, held, "sample").ok());
  const std::string background = Bytes(held + "/SAMPLE.JPG");

  const std::string path = CopySample("Old..Hill");
  Open(path);
  EXPECT_EQ(core::DatabaseFile().DataBaseName, "Old..Hill");
  EXPECT_TRUE(Bytes(work + "/OLD..HILL.JPG") == background);
  EXPECT_TRUE(pf::IsDirectory(root + "/data/PICS/Old..Hill"));
  EditFirstGrave("Ottilie");
  core::SaveIfChanged();
  const std::string again = root + "/again";
  fs::create_directories(again);
  const core::UnpackResult saved = core::UnpackFile(path, again, "Old..Hill");
  ASSERT_TRUE(saved.ok()) << saved.reason;
  EXPECT_EQ(std::count(saved.names.begin(), saved.names.end(), "OLD..HILL.JPG"), 1);
  EXPECT_EQ(std::count(saved.names.begin(), saved.names.end(), "SAMPLE.JPG"), 0);

  ResetCore();
  Open(path);
  EXPECT_EQ(FirstGrave(), "Ottilie");
  EXPECT_TRUE(Bytes(work + "/OLD..HILL.JPG") == background);
  EXPECT_TRUE(prompts->AllAnswered());
}

// Planted failures on the roads of a copy's pictures and options: the
// background's move to the new name at the open, the read of a held picture
// and the flush of the database file at the save, the write of the option
// table. Each says what failed where it fails at all, and the database file
// loses no picture and no option: it is as it was, or holds them all.
TEST_F(DatabaseTest, PlantedFailuresOnACopysRoadsLoseNoPictureNorOption) {
  const std::string held = root + "/held";
  fs::create_directories(held);
  ASSERT_TRUE(core::UnpackFile(kSampleCmf, held, "sample").ok());
  struct Case {
    const char* what;
    pf::FaultStep step;
    std::string target;
    std::string message;  // "" when the save goes through
  };
  const std::vector<Case> cases = {
      {"the background cannot move to the new name", pf::FaultStep::Rename, work + "/HILL.JPG", ""},
      {"a held picture cannot be read", pf::FaultStep::Read, work + "/L101.JPG", "UNABLE TO BUILD DATABASE FILE"},
      {"a held picture reads short", pf::FaultStep::ShortRead, work + "/L101.JPG", ""},
      {"the database file's flush fails", pf::FaultStep::Flush, root + "/db/Hill.cmf", "UNABLE TO SAVE DATABASE"},
      {"the option table cannot be written", pf::FaultStep::Write, work + "/CONFIG.TXT", "DATABASE NOT SAVED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ScriptedPromptsScope prompts;
    core::ForgetLastPackBuild();
    const std::string path = CopySample("Hill");
    const bool atOpen = c.step == pf::FaultStep::Rename;
    if (atOpen) pf::FailStep(c.step, 1, EIO, c.target);
    Open(path);
    const std::string before = Bytes(path);
    EXPECT_TRUE(core::SetConfigValue("WebUserId", "clerk"));
    if (!atOpen) pf::FailStep(c.step, 1, EIO, c.target);
    if (c.step == pf::FaultStep::Write) prompts->ExpectMessage("Table config was not saved", MsgResult::OK);
    if (!c.message.empty())
      prompts->ExpectMessage(c.message, c.step == pf::FaultStep::Flush ? MsgResult::Yes : MsgResult::OK);
    core::SaveIfChanged();
    EXPECT_FALSE(pf::FailureLeft(c.step));
    pf::ClearFailures();
    EXPECT_TRUE(prompts->AllAnswered());
    if (!c.message.empty()) {
      EXPECT_EQ(Bytes(path), before);
      core::SaveIfChanged();  // with nothing planned, the next save gets through
    }
    // Opened again, the file holds every picture it held and the option.
    Open(path);
    EXPECT_EQ(core::GetConfigValue("WebUserId"), "clerk");
    EXPECT_TRUE(Bytes(work + "/HILL.JPG") == Bytes(held + "/SAMPLE.JPG"));
    for (const std::string& pic : core::SamplePictures())
      EXPECT_TRUE(Bytes(work + "/" + platform::UpperCase(pic)) == Bytes(held + "/" + platform::UpperCase(pic))) << pic;
    EXPECT_TRUE(prompts->AllAnswered());
  }

  // The open's first look at the database file: the file error, and the end.
  const std::string path = root + "/db/Hill.cmf";
  const std::string before = Bytes(path);
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("Program will terminate", MsgResult::OK);
  pf::FailStep(pf::FaultStep::Open, 1, EACCES, path);
  EXPECT_THROW(Open(path), platform::ProgramEnd);
  EXPECT_FALSE(pf::FailureLeft(pf::FaultStep::Open));
  pf::ClearFailures();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(Bytes(path) == before);
}

TEST_F(DatabaseTest, OpeningRemovesWhatThePreviousDatabaseLeftInTheWorkFolder) {
  platform::ScriptedPromptsScope prompts;
  // A database without an attribute file for lot comments, and the previous
  // database's files of every kind in the work folder.
  const std::string src = root + "/src";
  fs::create_directories(src);
  const std::string path = CopySample("hill");
  ASSERT_TRUE(core::UnpackFile(path, src, "hill").ok());
  fs::remove(src + "/LOTCOM.ATT");
  std::vector<core::PackEntry> entries;
  for (const std::string& n : test_support::Listed(src)) entries.push_back({n, false, {}});
  ASSERT_TRUE(core::BuildPack(src, entries, path, "hill").ok());
  for (const char* stale : {"lotcom.att", "MRK-OLD.TXT", "old.jpg", "Grv.Txt", "MAP.TXT"})
    Put(work + "/" + stale, "stale\r\n");

  core::StartUpValues().DataBasePath = path;
  core::LoadDataBase(path);
  const std::vector<std::string> names = test_support::Listed(work);
  for (const char* stale : {"lotcom.att", "MRK-OLD.TXT", "old.jpg", "Grv.Txt"})
    EXPECT_EQ(std::count(names.begin(), names.end(), stale), 0) << stale;
  EXPECT_NE(Bytes(work + "/GRV.TXT"), "stale\r\n");
  // A file the pack holds under the same name is written over.
  EXPECT_EQ(Bytes(work + "/MAP.TXT"), Bytes(src + "/MAP.TXT"));
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(DatabaseTest, AFileThatIsNoDatabaseEndsTheProgramWithItsMessage) {
  struct Case {
    const char* what;
    std::string bytes;  // "" with missing: the file is not there
    bool missing;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing", "", true, "FILE ERROR"},
      {"not a pack", "hello\r\n", false, "NOT CEMETERY FILE FORMAT"},
      {"truncated", std::string("\x70\x4B\x01\x00\x05\x00\x00\x00\x02\x00\x00\x00", 12), false,
       "ERROR LOADDATABASE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ScriptedPromptsScope prompts;
    const std::string path = root + "/db/bad.cmf";
    fs::remove(path);
    if (!c.missing) Put(path, c.bytes);
    prompts->ExpectMessage(c.message, MsgResult::OK);
    EXPECT_THROW(core::LoadDataBase(path), platform::ProgramEnd);
    EXPECT_TRUE(prompts->AllAnswered());
  }
}

TEST_F(DatabaseTest, UpdateFilesReplaceTheUnpackedTablesAndLeaveTheUpdateFolder) {
  struct Case {
    std::vector<std::string> files;
    int applied;
    int mapFlag;
  };
  const std::vector<Case> cases = {
      {{"grv.txt", "notes.txt"}, 1, 0},
      {{"MAP.TXT", "grv.txt"}, 2, -1},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.files[0]);
    platform::ScriptedPromptsScope prompts;
    const std::string name = "hill" + std::to_string(i);
    const std::string path = CopySample(name);
    // The update's grave table: the sample's without its first row.
    const std::string src = root + "/src" + std::to_string(i);
    fs::create_directories(src);
    ASSERT_TRUE(core::UnpackFile(path, src, name).ok());
    const std::string grv = Bytes(src + "/GRV.TXT");
    const std::string updates = core::StartUpValues().UpdateRoot + "/" + name;
    for (const std::string& f : c.files) {
      const std::string upper = platform::UpperCase(f);
      Put(updates + "/" + f, upper == "GRV.TXT" ? grv.substr(grv.find("\r\n") + 2)
                             : upper == "MAP.TXT" ? Bytes(src + "/MAP.TXT")
                                                  : "notes\r\n");
    }

    core::StartUpValues().DataBasePath = path;
    core::LoadDataBase(path);
    EXPECT_EQ(core::DatabaseFile().UpdatesApplied, c.applied);
    EXPECT_EQ(core::DatabaseFile().MapChangedByUpdate, c.mapFlag);
    std::vector<std::string> left = test_support::Listed(updates);
    EXPECT_EQ(left, c.files[1] == "notes.txt" ? std::vector<std::string>{"notes.txt"} : std::vector<std::string>{});
    EXPECT_EQ(Bytes(work + "/GRV.TXT"), grv.substr(grv.find("\r\n") + 2));

    // The load saves at once: the update must not live only in the work folder.
    prompts->ExpectMessage("Updates were made from the update file.", MsgResult::OK);
    // An updated map is announced before it is compiled.
    if (c.mapFlag == -1) prompts->ExpectMessage("Map file has been changed.", MsgResult::OK);
    core::FormInitialize("");
    EXPECT_TRUE(prompts->AllAnswered());
    EXPECT_EQ(core::DatabaseFile().UpdatesApplied, 0);
    const std::string again = root + "/again" + std::to_string(i);
    fs::create_directories(again);
    ASSERT_TRUE(core::UnpackFile(path, again, name).ok());
    EXPECT_EQ(Bytes(again + "/GRV.TXT"), Bytes(work + "/GRV.TXT"));
    EXPECT_EQ(LiveRows(*core::Tables().GrvGrid), kSampleGraves - 1);
    // An updated map whose compile was not saved (here the compile does not
    // run) waits aside, so the next start compiles it again.
    EXPECT_EQ(pf::IsFile(updates + "/.applied/MAP.TXT"), c.mapFlag == -1);
  }
}

TEST_F(DatabaseTest, LoadUpdateFileCopiesIntoTheUpdateFolderOrSaysWhyNot) {
  platform::ScriptedPromptsScope prompts;
  const std::string path = CopySample("hill");
  Open(path);
  const std::string chosen = root + "/incoming/grv.txt";
  Put(chosen, "x\r\n");
  prompts->Expect(PromptKind::OpenFile, "Select Update File", chosen);
  prompts->ExpectMessage("Update file loaded - you must reopen the database", MsgResult::OK);
  core::LoadUpdateFile();
  EXPECT_EQ(Bytes(core::StartUpValues().UpdateRoot + "/hill/grv.txt"), "x\r\n");

  prompts->Expect(PromptKind::OpenFile, "Select Update File", root + "/incoming/missing.txt");
  prompts->ExpectMessage("UPDATE FILE NOT LOADED", MsgResult::OK);
  core::LoadUpdateFile();
  EXPECT_FALSE(pf::Exists(core::StartUpValues().UpdateRoot + "/hill/missing.txt"));

  prompts->Expect(PromptKind::OpenFile, "Select Update File", std::nullopt);
  core::LoadUpdateFile();
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(DatabaseTest, OpenCemeteryFileSavesFirstAndKeepsTheDatabaseOnCancel) {
  platform::ScriptedPromptsScope prompts;
  const std::string first = CopySample("hill");
  const std::string second = CopySample("dale");
  Open(first);
  EditFirstGrave("Ottilie");
  const std::string before = Bytes(first);
  prompts->Expect(PromptKind::OpenFile, "Select cemetery file", std::nullopt);
  core::OpenCemeteryFile();
  EXPECT_NE(Bytes(first), before);  // saved before the question
  EXPECT_EQ(core::StartUpValues().DataBasePath, first);
  EXPECT_EQ(prompts->Transcript()[0].detail, pf::ParentDir(first));  // opened in the database's folder

  prompts->Expect(PromptKind::OpenFile, "Select cemetery file", second);
  core::OpenCemeteryFile();
  EXPECT_EQ(core::StartUpValues().DataBasePath, second);
  EXPECT_EQ(core::DatabaseFile().DataBaseName, "dale");
  EXPECT_NE(FirstGrave(), "Ottilie");
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(ui, (std::vector<std::string>{"beep", "progress Initializing.", "end progress"}));
}

TEST_F(DatabaseTest, TheExplicitSaveShowsTheNotice) {
  platform::ScriptedPromptsScope prompts;
  Open(CopySample("hill"));
  core::DatabaseFile().ShowSaveNotice = -1;
  EditFirstGrave("Ottilie");
  core::SaveIfChanged();
  EXPECT_EQ(ui, std::vector<std::string>{"notice Sample Hill / hill"});
}

TEST_F(DatabaseTest, AutoSaveCountsRecordEditsAndCommentUpdates) {
  platform::ScriptedPromptsScope prompts;
  const std::string path = CopySample("hill");
  Open(path);
  core::StartUpState& startUp = core::StartUpValues();
  core::DatabaseFileState& dbFile = core::DatabaseFile();
  startUp.AutoSaveLimit = 12;
  EditFirstGrave("Ottilie");
  for (int i = 0; i < 11; ++i) core::CountRecordUpdate();
  EXPECT_TRUE(ui.empty());
  core::CountRecordUpdate();
  EXPECT_EQ(ui, std::vector<std::string>{"beep"});
  EXPECT_EQ(dbFile.AutoSaveCounters.RecordUpdates, 0);

  ui.clear();
  EditFirstGrave("Ottokar");
  for (int i = 0; i < 240; ++i) core::CountCommentUpdate();
  EXPECT_TRUE(ui.empty());
  core::CountCommentUpdate();
  EXPECT_EQ(ui, std::vector<std::string>{"beep"});

  ui.clear();
  startUp.AutoSaveLimit = 1;
  EditFirstGrave("Otto");
  core::CountRecordUpdate();
  EXPECT_EQ(ui, std::vector<std::string>{"beep"});
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(DatabaseTest, SetAutoSaveLimitTakesWholeNumbersFromOneTo100000) {
  struct Case {
    std::optional<std::string> answer;
    int expected;
  };
  const Case cases[] = {
      {"200000", 100000}, {"100000", 100000}, {"7.6", 8}, {"1", 1}, {"0.3", 1}, {"25 updates", 25},
      {"0", 12},          {"-5", 12},         {"", 12},   {std::nullopt, 12},   {"many", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.value_or("(cancel)"));
    platform::ScriptedPromptsScope prompts;
    core::StartUpValues().AutoSaveLimit = 12;
    prompts->ExpectInput("AUTO SAVE LIMIT", c.answer);
    core::SetAutoSaveLimit();
    EXPECT_EQ(core::StartUpValues().AutoSaveLimit, c.expected);
    ASSERT_TRUE(prompts->AllAnswered());
    EXPECT_NE(prompts->Transcript()[0].detail.find("12"), std::string::npos) << "the current limit is the default";
  }
}

TEST_F(DatabaseTest, CollectPicSetFindsASetOfAtMostNine) {
  platform::ScriptedPromptsScope prompts;
  const std::string pics = root + "/pics";
  core::Options().PicDir = pics;
  for (const char* n : {"OBT7.jpg", "obt7(1).JPG", "OBT7(2).jpg", "OBT70.jpg", "OBT8(1).jpg"}) Put(pics + "/" + n, "j");
  std::vector<std::string> set = {"left over"};
  EXPECT_EQ(core::CollectPicSet("OBT7", set), 3);
  EXPECT_EQ(set, (std::vector<std::string>{"OBT7.jpg", "obt7(1).JPG", "OBT7(2).jpg"}));
  EXPECT_EQ(core::CollectPicSet("", set), 0);
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(core::CollectPicSet("../OBT7", set), 0);

  for (int n = 3; n <= 9; ++n) Put(pics + "/OBT7(" + std::to_string(n) + ").jpg", "j");
  prompts->ExpectMessage("Picture collection count > 9 for OBT7", MsgResult::OK);
  EXPECT_EQ(core::CollectPicSet("OBT7", set), 9);
  EXPECT_TRUE(prompts->AllAnswered());

  // A web build collects the set of every lot and burial: no box, a flag.
  const core::PicDirListing listing = core::ListPicDir(pics);
  bool tooMany = false;
  EXPECT_EQ(core::CollectPicSetQuiet("OBT7", set, listing, &tooMany), 9);
  EXPECT_TRUE(tooMany);
  EXPECT_EQ(core::CollectPicSetQuiet("OBT8", set, listing, &tooMany), 1);
  EXPECT_FALSE(tooMany);
  EXPECT_TRUE(prompts->AllAnswered()) << "no box from the quiet form";
}

// The picture folder's listing is kept between sets while the folder stays
// as it was: any change of its names between two sets shows in the second,
// even one whose folder time is set back to the time it had.
TEST_F(DatabaseTest, CollectPicSetSeesTheFolderChangedBetweenTwoSets) {
  platform::ScriptedPromptsScope prompts;
  const std::string pics = root + "/pics";
  core::Options().PicDir = pics;
  struct Case {
    const char* what;
    std::function<void()> change;
    bool timeSetBack;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"added", [&] { Put(pics + "/L5(2).jpg", "j"); }, false, {"L5.jpg", "L5(1).jpg", "L5(2).jpg"}},
      {"removed", [&] { fs::remove(pics + "/L5(1).jpg"); }, false, {"L5.jpg"}},
      {"renamed", [&] { fs::rename(pics + "/L5(1).jpg", pics + "/L5(3).jpg"); }, false, {"L5.jpg", "L5(3).jpg"}},
      {"added, folder time set back", [&] { Put(pics + "/L5(2).jpg", "j"); }, true,
       {"L5.jpg", "L5(1).jpg", "L5(2).jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(pics);
    for (const char* n : {"L5.jpg", "L5(1).jpg", "L6.jpg"}) Put(pics + "/" + n, "j");
    // A folder changed long ago: its listing is kept.
    const fs::file_time_type old = fs::last_write_time(pics) - std::chrono::seconds(60);
    fs::last_write_time(pics, old);
    std::vector<std::string> set;
    ASSERT_EQ(core::CollectPicSet("L5", set), 2);
    EXPECT_EQ(core::CollectPicSet("L6", set), 1) << "the kept listing answers another set";
    c.change();
    if (c.timeSetBack) fs::last_write_time(pics, old);
    core::CollectPicSet("L5", set);
    EXPECT_EQ(set, c.expected);
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

// A folder changed a moment ago has its listing kept as soon as the system's
// clock has moved past the change (no settling time): a change made right
// after the keep, within the same clock tick or not, still shows.
TEST_F(DatabaseTest, CollectPicSetKeepsAFreshListingAndSeesTheNextChange) {
  platform::ScriptedPromptsScope prompts;
  const std::string pics = root + "/pics";
  core::Options().PicDir = pics;
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"added", [&] { Put(pics + "/L5(2).jpg", "j"); }, {"L5.jpg", "L5(1).jpg", "L5(2).jpg"}},
      {"removed", [&] { fs::remove(pics + "/L5(1).jpg"); }, {"L5.jpg"}},
      {"added, folder time set back to the kept one",
       [&] {
         const fs::file_time_type kept = fs::last_write_time(pics);
         Put(pics + "/L5(2).jpg", "j");
         fs::last_write_time(pics, kept);
       },
       {"L5.jpg", "L5(1).jpg", "L5(2).jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(pics);
    for (const char* n : {"L5.jpg", "L5(1).jpg"}) Put(pics + "/" + n, "j");
    // Kept once the clock tick of the change has passed: the same listing
    // answers twice running. Bounded: a tick is a few milliseconds.
    bool kept = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!kept && std::chrono::steady_clock::now() < until)
      kept = core::SharedPicDirListing(pics) == core::SharedPicDirListing(pics);
    ASSERT_TRUE(kept) << "a listing of a folder changed a moment ago was never kept";
    c.change();
    std::vector<std::string> set;
    core::CollectPicSet("L5", set);
    EXPECT_EQ(set, c.expected);
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(DatabaseTest, NextBurialPicNameTakesTheFirstFreeNameTestedLiterally) {
  platform::ScriptedPromptsScope prompts;
  const std::string pics = root + "/pics";
  core::Options().PicDir = pics;
  fs::create_directories(pics);
  struct Case {
    std::vector<std::string> present;
    const char* key;
    const char* expected;
  } cases[] = {
      {{"LA05.jpg"}, "LA05", "LA05(1).jpg"},
      {{"L12.jpg", "L12(1).jpg", "L12(3).jpg"}, "L12", "L12(2).jpg"},
      {{"L4(2).jpg"}, "L4", "L4.jpg"},
  };
  for (const Case& c : cases) {
    fs::remove_all(pics);
    fs::create_directories(pics);
    for (const std::string& n : c.present) Put(pics + "/" + n, "j");
    EXPECT_EQ(core::NextBurialPicName(c.key), c.expected) << c.key;
  }
  // A key holding a wildcard names no picture at all.
  prompts->ExpectMessage("Lot id may not hold", MsgResult::OK);
  EXPECT_EQ(core::NextBurialPicName("L1?"), "");
  Put(pics + "/OBT9.jpg", "j");
  for (int n = 1; n <= 8; ++n) Put(pics + "/OBT9(" + std::to_string(n) + ").jpg", "j");
  prompts->ExpectMessage("There are more than 9 pictures for for this burial id.", MsgResult::OK);
  EXPECT_EQ(core::NextBurialPicName("OBT9"), "");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(DatabaseTest, CopyFileStampedReplacesTheTargetAndStampsItNow) {
  const std::string source = root + "/new.jpg", target = root + "/old.jpg";
  Put(source, "new picture");
  Put(target, "old");
  ASSERT_TRUE(core::SetFileWriteTime(target, "01/02/2001 03:04:05"));
  std::tm t{};
  t.tm_year = 101, t.tm_mon = 0, t.tm_mday = 2, t.tm_hour = 3, t.tm_min = 4, t.tm_sec = 5, t.tm_isdst = -1;
  EXPECT_EQ(fs::last_write_time(target), fs::file_time_type::clock::from_sys(
                                             std::chrono::system_clock::from_time_t(std::mktime(&t))));
  const auto before = std::chrono::system_clock::now() - std::chrono::seconds(2);
  ASSERT_EQ(core::CopyFileStamped(source, target), 0);
  std::string text;
  ASSERT_EQ(platform::files::ReadAll(target, text), 0);
  EXPECT_EQ(text, "new picture");
  EXPECT_GE(fs::last_write_time(target), fs::file_time_type::clock::from_sys(before));
  EXPECT_NE(core::CopyFileStamped(root + "/missing.jpg", target), 0);
  // No such file, no such time.
  for (const char* when : {"13/01/2001 00:00:00", "02/30/2001 00:00:00", "soon", "01/02/2001"})
    EXPECT_FALSE(core::SetFileWriteTime(target, when)) << when;
  EXPECT_FALSE(core::SetFileWriteTime(root + "/missing.jpg", "01/02/2001 03:04:05"));
}

TEST_F(DatabaseTest, ShowBigPicNamesAMissingFile) {
  platform::ScriptedPromptsScope prompts;
  core::Options().PicDir = root;
  Put(root + "/L1.jpg", "j");
  for (const char* name : {"", "L2.jpg", "../L1.jpg"}) {
    prompts->ExpectMessage("     !!! FILE IS NOT IN THE PICTURE  DIRECTORY !!!", MsgResult::OK);
    core::ShowBigPic(name);
  }
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::RecordEdits().BigPicFile, "");
  // A file of the folder opens the big picture window on it.
  struct Shown : core::CoreWindows {
    std::vector<std::string>* files;
    void ShowBigPicture() override { files->push_back(core::RecordEdits().BigPicFile); }
  };
  std::vector<std::string> shown;
  auto windows = std::make_unique<Shown>();
  windows->files = &shown;
  core::SetWindows(std::move(windows));
  core::ShowBigPic("L1.jpg");
  core::SetWindows(nullptr);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(shown, std::vector<std::string>{root + "/L1.jpg"});
}

}  // namespace

namespace {

// Two copies of the program on one database, the other copy standing as a
// lock of the test's own (an open lock file of its own, as another
// process's is).
TEST_F(DatabaseTest, ASecondCopyIsToldBeforeItOpensADatabaseAnotherHasOpen) {
  const std::string hill = CopySample("hill");
  const std::string dale = CopySample("dale");
  pf::OpenLock other;
  ASSERT_EQ(other.Take(hill), pf::kOk);
  {
    // At the open: told, again at Retry while the other holds it, opened
    // once it let go (as the user answers the second box).
    struct LettingGo : platform::ScriptedPrompts {
      pf::OpenLock* other = nullptr;
      int told = 0;
      MsgResult Message(const platform::MessageRequest& r) override {
        const MsgResult answer = ScriptedPrompts::Message(r);
        if (++told == 2) other->Release();
        return answer;
      }
    };
    auto handler = std::make_unique<LettingGo>();
    LettingGo& prompts = *handler;
    prompts.other = &other;
    prompts.ExpectMessage("Another copy of Plotward has this database open", MsgResult::Retry);
    prompts.ExpectMessage("Another copy of Plotward has this database open", MsgResult::Retry);
    std::unique_ptr<platform::PromptHandler> was = platform::SetPromptHandler(std::move(handler));
    Open(hill);
    EXPECT_TRUE(prompts.AllAnswered());
    EXPECT_NE(prompts.Transcript()[0].text.find(hill), std::string::npos) << prompts.Transcript()[0].text;
    platform::SetPromptHandler(std::move(was));
    EXPECT_EQ(core::DatabaseFile().DataBaseName, "hill");
  }
  EXPECT_EQ(other.Take(hill), pf::kFileAlreadyOpen) << "this copy holds it now";

  // The open command leaves this copy's database open.
  pf::OpenLock onDale;
  ASSERT_EQ(onDale.Take(dale), pf::kOk);
  {
    platform::ScriptedPromptsScope prompts;
    prompts->Expect(PromptKind::OpenFile, "Select cemetery file", dale);
    prompts->ExpectMessage("Another copy of Plotward has this database open", MsgResult::OK);
    core::OpenCemeteryFile();
    EXPECT_TRUE(prompts->AllAnswered());
    EXPECT_EQ(core::StartUpValues().DataBasePath, hill);
  }
  // Cancel ends the copy before it touched anything of the database.
  {
    const std::string before = Bytes(dale);
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage("Another copy of Plotward has this database open", MsgResult::Cancel);
    EXPECT_THROW(Open(dale), platform::ProgramEnd);
    EXPECT_EQ(Bytes(dale), before);
  }
  // Opening another database lets go of the one open before.
  onDale.Release();
  Open(dale);
  EXPECT_EQ(other.Take(hill), pf::kOk);
}

// A copy killed with the database open leaves no lock the next open waits for.
TEST_F(DatabaseTest, ACopyKilledWithTheDatabaseOpenLeavesNoLock) {
  const std::string path = CopySample("hill");
  ASSERT_TRUE(test_support::KilledAt(1, [&](const std::function<void()>& tick) {
    platform::ScriptedPromptsScope prompts;
    Open(path);
    tick();
  }));
  EXPECT_TRUE(fs::exists(root + "/db/" + kHillLock));
  platform::ScriptedPromptsScope prompts;  // nothing asked
  Open(path);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::DatabaseFile().DataBaseName, "hill");
}

// Copy A restores (or the clerk copies a file over the database) while
// copy B has it open: B's save never writes what it loaded over it, says
// so, and may put its changes into a file of another name.
TEST_F(DatabaseTest, ASaveNeverWritesOverADatabaseChangedOnDiskSinceItWasReadOrWritten) {
  struct Case {
    const char* what;
    bool inPlace;  // written over in place within one second, at the same size and time
  };
  for (const Case& c : {Case{"a restore renames another file over it", false},
                        Case{"a copy written over it in the same second", true}}) {
    SCOPED_TRACE(c.what);
    const std::string path = CopySample("hill");
    if (c.inPlace) {
      // A file system that keeps whole seconds only.
      const struct timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    platform::ScriptedPromptsScope prompts;
    if (c.inPlace) {
      Open(path);
    } else {
      OpenAndSettle(path);
      EditFirstGrave("Ottilie");
      core::SaveIfChanged();  // this copy's own save is no change on disk
      ASSERT_EQ(ui, std::vector<std::string>{"beep"});
      ui.clear();
    }

    // The other copy's restore: other records under its name.
    std::string restored = Bytes(path);
    const size_t at = restored.find("Hartwell");
    ASSERT_NE(at, std::string::npos);
    restored.replace(at, 8, "Hartwall");
    if (c.inPlace) {
      const std::string saved = Bytes(path);
      const struct timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
      std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).write(restored.data(), restored.size());
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
      ASSERT_EQ(Bytes(path).size(), saved.size());
    } else {
      Put(root + "/restored", restored);
      fs::rename(root + "/restored", path);
    }

    EditFirstGrave("Wilhelmine");
    prompts->ExpectMessage("DATABASE NOT SAVED", MsgResult::No);
    core::SaveIfChanged();
    EXPECT_TRUE(Bytes(path) == restored);
    EXPECT_TRUE(core::DatabaseFile().SavePending);
    const std::string& told = prompts->Transcript().back().text;
    EXPECT_NE(told.find("Database file: " + path), std::string::npos) << told;
    EXPECT_NE(told.find("changed on disk since this copy opened or last saved it"), std::string::npos) << told;
    EXPECT_NE(told.find("kept meanwhile in the work file:\r" + work + "/hill.cmf"), std::string::npos) << told;
    EXPECT_NE(SavedTable(work + "/hill.cmf", "GRV.TXT").find("Wilhelmine"), std::string::npos);

    // The next save asks again; Yes puts the changes into a new file.
    const std::string mine = root + "/db/hill-mine";
    prompts->ExpectMessage("DATABASE NOT SAVED", MsgResult::Yes);
    prompts->Expect(PromptKind::SaveFile, "Save the changes as", mine);
    prompts->ExpectMessage("Your changes were saved as:", MsgResult::OK);
    core::SaveIfChanged();
    EXPECT_TRUE(prompts->AllAnswered());
    EXPECT_TRUE(Bytes(path) == restored);
    EXPECT_NE(SavedTable(mine + ".cmf", "GRV.TXT").find("Wilhelmine"), std::string::npos);
    EXPECT_TRUE(ui.empty());
    core::ResetAllState();
    ResetCore();
    fs::remove_all(root + "/db");
    fs::create_directories(root + "/db");
  }
}

}  // namespace

namespace {

// A save cut off by a power cut at each of its flushes in turn, the work
// folder emptied at the restart: the next open finds the database whole,
// old or new, nothing hidden beside it, no record left, and says that a
// write did not finish exactly when it removed what the write left.
TEST_F(DatabaseTest, ASaveCutByAPowerCutAtEachFlushLeavesAWholeDatabase) {
  const std::string path = CopySample("hill");
  const std::string db = root + "/db";
  const std::string records = root + "/data/.plotward-records";
  test_support::PowerCutFolders folders(work, records);
  ASSERT_EQ(folders.RecordError(), 0);
  {
    platform::ScriptedPromptsScope prompts;
    OpenAndSettle(path);
  }
  const std::string old = Bytes(path);
  std::string saved;
  auto start = [&] {
    ASSERT_EQ(pf::AtomicReplace(path, old), 0);
    folders.Restart();
    ResetCore();
    platform::ScriptedPromptsScope prompts;
    OpenAndSettle(path);
    ASSERT_TRUE(prompts->AllAnswered());
    EditFirstGrave("Ottilie");
  };
  // Also where the file system keeps no birth time and whole-second times.
  for (const bool noBirth : {false, true}) {
    pf::FakeNoBirthTimes(noBirth);
    saved.clear();
    auto save = [] {
      platform::ScriptedPromptsScope prompts;
      core::SaveIfChanged();
    };
    const int cuts = test_support::CutAtEveryFlush({root + "/db", root + "/data"}, start, save, [&](int n) {
      SCOPED_TRACE("cut at flush " + std::to_string(n) + (noBirth ? ", no birth times" : ""));
      folders.Restart();
      ResetCore();
      std::set<std::string> left = AllNames(db);
      left.erase(kHillLock);  // the lock of the copy the cut ended, if its name reached the disk
      const bool asideLeft = left.size() > 1;
      platform::ScriptedPromptsScope prompts;
      if (asideLeft) prompts->ExpectMessage(core::kUnfinishedWrite, MsgResult::OK);
      Open(path);
      EXPECT_TRUE(prompts->AllAnswered());
      EXPECT_EQ(AllNames(db), (std::set<std::string>{"hill.cmf", kHillLock}));
      const std::string now = Bytes(path);
      if (now != old) {
        EXPECT_EQ(FirstGrave(), "Ottilie");
        if (saved.empty()) saved = now;
        EXPECT_TRUE(now == saved) << "one whole new database";
      }
      EXPECT_TRUE(!fs::exists(records + "/.plotward-asides") || fs::is_empty(records + "/.plotward-asides"));
    });
    EXPECT_GE(cuts, 3) << "the aside's record, the aside and the folder are each flushed";
    // The run that reached its end saved.
    ResetCore();
    Open(path);
    EXPECT_EQ(FirstGrave(), "Ottilie");
    EXPECT_EQ(AllNames(db), (std::set<std::string>{"hill.cmf", kHillLock}));
  }
  pf::FakeNoBirthTimes(false);
}

}  // namespace

namespace {

// On a file system that keeps no birth time, a save stopped once its new
// copy was whole but before its size and time were recorded leaves an
// aside its record cannot prove: the open leaves it, and its record, and
// names it; once the clerk removed it, the next open says nothing and no
// record is left.
TEST_F(DatabaseTest, AnAsideItsRecordCannotProveIsNamedAndStays) {
  const std::string path = CopySample("hill");
  const std::string db = root + "/db";
  test_support::PowerCutFolders folders(work, root + "/data/.plotward-records");
  ASSERT_EQ(folders.RecordError(), 0);
  {
    platform::ScriptedPromptsScope prompts;
    OpenAndSettle(path);
  }
  pf::FakeNoBirthTimes(true);
  EditFirstGrave("Ottilie");
  // Stopped at the database's own aside (the table files' in the work
  // folder come first).
  ASSERT_TRUE(test_support::KilledAt(1, [&](const std::function<void()>& tick) {
    pf::SetKillPointObserver([&](const char* where) {
      if (std::string(where) == "aside filled" && AllNames(db).size() > 2) tick();  // the file, its lock, the aside
    });
    platform::ScriptedPromptsScope prompts;
    core::SaveIfChanged();
  }));
  folders.Restart();
  std::string aside;
  for (const std::string& n : AllNames(db))
    if (n != "hill.cmf" && n != kHillLock) aside = db + "/" + n;
  ASSERT_FALSE(aside.empty());
  for (int open = 0; open < 2; ++open) {
    ResetCore();
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage(core::kUnprovedWrite, MsgResult::OK);
    Open(path);
    ASSERT_TRUE(prompts->AllAnswered());
    EXPECT_NE(prompts->Transcript().back().text.find(aside), std::string::npos) << prompts->Transcript().back().text;
    EXPECT_TRUE(fs::exists(aside));
    EXPECT_NE(FirstGrave(), "Ottilie");
  }
  fs::remove(aside);
  ResetCore();
  {
    platform::ScriptedPromptsScope prompts;  // nothing to say
    Open(path);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  EXPECT_TRUE(fs::is_empty(root + "/data/.plotward-records/.plotward-asides"));
  pf::FakeNoBirthTimes(false);
}

}  // namespace
