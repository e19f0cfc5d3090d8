// The database commands: the new database's name checks and the road
// through the real main window, the save in name order, the ratio format
// and the background picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "core/colmaps.h"
#include "core/corewindows.h"
#include "core/database.h"
#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/options_state.h"
#include "core/packfile.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tables_state.h"
#include "mainwindow/frm1.h"
#include "mainwindow/logic/dbcommands.h"
#include "mainwindow/logic/devtools.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/fonts.h"
#include "platform/scripted_prompts.h"
#include "platform/text.h"
#include "settings/frmcemconfig.h"
#include "windows/sample_window_fixture.h"
#include "support/test_paths.h"

namespace {
namespace pf = platform::files;
using platform::MsgResult;
using platform::PromptKind;

// Counts rows from kFirstRecordRow on whose column 0 begins with "D"; rows with an empty or
// differently marked first cell are not counted.
int32_t LiveRows(const core::TableGrid& g) {
  int32_t n = 0;
  for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r) n += g.Text(r, 0).substr(0, 1) == "D";
  return n;
}

// A copy of the sample database, hill.cmf, in a folder of the test's own.
class DatabaseCommands : public ::testing::Test {
 protected:
  // Global state is reset before anything else so that the database, options and prompts of an
  // earlier test cannot leak in. After CopySample, DataBasePath names root/db/hill.cmf, which the
  // tests open and later compare against.
  void SetUp() override {
    core::ResetAllState();
    root = dir.path().toStdString();
    core::StartUpState& g = core::StartUpValues();
    g.ProgramTempDir = root + "/temp";
    g.SampleFile = PLOTWARD_SHARE_DIR + "/sample.cmf";
    window_test::CopySample(root, "db");
  }
  // Injected file failures are cleared before CloseAllFiles so that the close is not failed by
  // them; the window is destroyed before SetWindows(nullptr) and the full reset come last.
  void TearDown() override {
    pf::ClearFailures();
    core::CloseAllFiles();
    window.reset();
    core::SetWindows(nullptr);
    core::ResetAllState();
  }
  // Does what an open does in the program: records the path in DataBasePath, loads it, then runs
  // FormInitialize with an empty argument.
  void Open(const std::string& path) {
    core::StartUpValues().DataBasePath = path;
    core::LoadDataBase(path);
    core::FormInitialize("");
  }

  QTemporaryDir dir;
  std::string root;
  // Each expected prompt is answered in the order scripted; AllAnswered checks that none is left
  // over.
  platform::ScriptedPromptsScope prompts;
  // Stays null except in the tests that drive frm1.
  std::unique_ptr<frm1> window;
};

// abc.cmf is made first, so both "ABC" and "abc" are refused as existing. "hill..kept" passes
// while "hill..kept2" and "Hill..KEPT12" fail: only a ..kept ending followed by digits is refused,
// whatever its case.
TEST_F(DatabaseCommands, NewDatabaseNamesAreCheckedInTheOpenFilesFolder) {
  ASSERT_EQ(pf::AtomicReplace(root + "/db/abc.cmf", "x"), 0);
  const struct {
    const char* typed;
    const char* message;  // "" when the name may be made
  } cases[] = {{"", "File name can not be spaces - try again."},
               {"   ", "File name can not be spaces - try again."},
               {"../x", "File name ../x can not be used: it holds a folder separator (/ or \\) - try again."},
               {"a/b", "it holds a folder separator"},
               {"..", "it names a folder, not a file"},
               {"*", "it holds a wildcard (* ? [ ])"},
               {"a?", "it holds a wildcard"},
               {"a(1)", "it holds parentheses"},
               {".hill", "it starts with a dot"},
               {"hill..kept2", "it ends as the copies a restore keeps are named"},
               {"Hill..KEPT12", "it ends as the copies a restore keeps are named"},
               {"Old..Hill", ""},
               {"hill..kept", ""},
               {"ABC", "Already exists - try again."},
               {"abc", "Already exists - try again."},
               {"  newone  ", ""},
               {"a-much-longer-name", ""}};
  // An empty expected message means the name is accepted, and the path is then root/db/ plus the
  // trimmed name plus .cmf, e.g. "  newone  " gives root/db/newone.cmf.
  for (const auto& c : cases) {
    std::string path;
    const std::string message = mainwindow::CheckNewDatabaseName(c.typed, path);
    if (*c.message == 0) {
      EXPECT_EQ(message, "") << c.typed;
      EXPECT_EQ(path, root + "/db/" + platform::Trim(c.typed) + ".cmf");
    } else {
      EXPECT_NE(message.find(c.message), std::string::npos) << c.typed << ": " << message;
    }
  }
  std::string path;
  // The full message quotes the path with the name as typed, ABC.cmf, although the file on disk is
  // abc.cmf.
  EXPECT_EQ(mainwindow::CheckNewDatabaseName("ABC", path), "File: " + root + "/db/ABC.cmf Already exists - try again.");
}

TEST_F(DatabaseCommands, NewDatabaseThroughTheMainWindowOpensTheSampleMapWithoutRecords) {
  window = std::make_unique<frm1>();
  window->resize(1024, 700);
  window->show();
  // Without Arial, each database load raises "MAP FONT INVALID", so the script adds one answer per
  // load: one for this open, three during NewDatabase and one for the reopen.
  const bool fontMissing = platform::GivenFontName("Arial") != "Arial";
  if (fontMissing) prompts->ExpectMessage("MAP FONT INVALID", MsgResult::OK);
  Open(core::StartUpValues().DataBasePath);
  const size_t strucRows = core::StructureModel().StrucRcds.size();
  const std::string cemetery = core::Options().CemeteryName;
  ASSERT_GT(LiveRows(*core::Tables().GrvGrid), 0);

  // "  abc  " is trimmed for the file name, abc.cmf, while the name preset in the form comes out
  // as "ABC".
  prompts->ExpectInput("Enter name for new file - 8 digits max", "  abc  ");
  if (fontMissing) prompts->ExpectMessage("MAP FONT INVALID", MsgResult::OK);
  if (fontMissing) prompts->ExpectMessage("MAP FONT INVALID", MsgResult::OK);
  if (fontMissing) prompts->ExpectMessage("MAP FONT INVALID", MsgResult::OK);
  // The program's own cemetery form, on the new file with its name preset;
  // OK keeps the name.
  std::string formDatabase, formName;
  // With interval 0 the timer fires on each pass of the event loop that NewDatabase's modal form
  // runs; once the frmCemConfig is visible it records the database path at that moment and the
  // preset name, then clicks OK. A timer still active afterwards means the form never appeared.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* form = qobject_cast<frmCemConfig*>(QApplication::activeModalWidget());
    if (!form || !form->isVisible()) return;
    poll.stop();
    formDatabase = core::StartUpValues().DataBasePath;
    formName = form->txtConfig[1]->text().toStdString();
    form->cmdOK->click();
  });
  poll.start(0);
  // Called without an argument, NewDatabase shows the real cemetery form; the failing-copy test
  // passes a callback in its place.
  ASSERT_TRUE(mainwindow::NewDatabase());
  EXPECT_FALSE(poll.isActive()) << "the cemetery form was not shown";
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(formDatabase, root + "/db/abc.cmf");
  EXPECT_EQ(formName, "ABC");
  const std::string made = root + "/db/abc.cmf";
  EXPECT_EQ(core::StartUpValues().DataBasePath, made);
  EXPECT_TRUE(pf::IsFile(made));
  EXPECT_TRUE(pf::IsFile(root + "/db/hill.cmf"));
  EXPECT_EQ(core::DatabaseFile().DataBaseName, "abc");
  EXPECT_EQ(core::DatabaseFile().NewDataBaseName, "");
  // The picture folder follows the new name: root/data/PICS/abc.
  EXPECT_EQ(core::Options().PicDir, root + "/data/PICS/abc");
  EXPECT_EQ(LiveRows(*core::Tables().GrvGrid), 0);
  EXPECT_EQ(LiveRows(*core::Tables().OwnersGrid), 0);
  // The structure rows of the sample map are kept while graves and owners are emptied.
  EXPECT_EQ(core::StructureModel().StrucRcds.size(), strucRows);
  EXPECT_NE(cemetery, "ABC");
  EXPECT_EQ(core::Options().CemeteryName, "ABC");
  // No visible report row may carry text in column 2, i.e. no record of the old database is
  // listed.
  const core::TableGrid& report = core::SelectTable().ReportGrid;
  for (int32_t r = core::kFirstRecordRow; r < report.Rows(); ++r)
    EXPECT_FALSE(report.RowHeight(r) > 0 && !report.Text(r, 2).empty()) << "row " << r;

  // Opened again from its file: still the sample's map and no graves.
  if (fontMissing) prompts->ExpectMessage("MAP FONT INVALID", MsgResult::OK);
  Open(made);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(LiveRows(*core::Tables().GrvGrid), 0);
  EXPECT_EQ(core::StructureModel().StrucRcds.size(), strucRows);
  EXPECT_EQ(core::Options().CemeteryName, "ABC");
}

// The first rename onto root/db/abc.cmf fails with EROFS; NewDatabase then shows FILE ERROR and
// returns false, the callback must not run, and the open database, its path and its grave count
// stay as they were.
TEST_F(DatabaseCommands, AFailedCopyKeepsTheOpenDatabase) {
  Open(core::StartUpValues().DataBasePath);
  const int32_t graves = LiveRows(*core::Tables().GrvGrid);
  pf::FailStep(pf::FaultStep::Rename, 1, EROFS, root + "/db/abc.cmf");
  prompts->ExpectInput("Enter name for new file", "abc").ExpectMessage("FILE ERROR", MsgResult::OK);
  EXPECT_FALSE(mainwindow::NewDatabase([] { ADD_FAILURE() << "the cemetery form ran without a new file"; }));
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::StartUpValues().DataBasePath, root + "/db/hill.cmf");
  EXPECT_FALSE(pf::IsFile(root + "/db/abc.cmf"));
  EXPECT_EQ(LiveRows(*core::Tables().GrvGrid), graves);
}

// Builds a grave grid from scratch with First in column 2 and Last appended as column 3, then
// sorts the same four rows given in three orders; every order must come out alike.
TEST_F(DatabaseCommands, SortedByLastThenFirstNameTheSameWayEveryTime) {
  core::TableGrid& g = core::NewTableGrid("grv");
  g.SetText(5, 2, "First");
  core::InsertColumn(g, g.Cols(), "Last", "T", 10);
  core::Tables().GrvCols.First = 2;
  core::Tables().GrvCols.Last = 3;
  const std::vector<std::vector<std::string>> shuffles = {
      {"10", "9", "1A", "9"}, {"9", "1A", "9", "10"}, {"1A", "9", "10", "9"}};
  std::vector<std::string> first;
  for (const auto& lasts : shuffles) {
    // Shrinks the grid to one record row and deletes it, so each shuffle starts from an empty
    // record area.
    g.SetRows(core::kFirstRecordRow + 1);
    core::DeleteRow(g, 7);
    int i = 0;
    for (const auto& last : lasts) {
      // Each row is inserted as a "D" row at the end; of the two rows with last name "9", the
      // first inserted gets first name "B" and the second "A".
      core::InsertRow(g, g.Rows() - 1, "D");
      g.SetText(g.Rows() - 1, 3, last);
      g.SetText(g.Rows() - 1, 2, last == "9" ? (i++ == 0 ? "B" : "A") : "X");
    }
    mainwindow::SortGraveRows(g);
    std::vector<std::string> order;
    // Rows whose kind cell reads "xxxxxx" are left out of the order read back.
    for (int32_t r = 7; r < g.Rows(); ++r)
      if (g.Text(r, 0) != "xxxxxx") order.push_back(g.Text(r, 3) + "/" + g.Text(r, 2));
    if (first.empty()) first = order;
    EXPECT_EQ(order, first);
  }
  // Last names compare as text: "10" before "1A" since '0' precedes 'A', and both before "9". The
  // two "9" rows come out A then B, against their insertion order, so the first name breaks ties.
  EXPECT_EQ(first, (std::vector<std::string>{"10/X", "1A/X", "9/A", "9/B"}));
}

// After SaveSorted the grave count is unchanged, each live row's column 1 equals its row index,
// and last names, trimmed and uppercased, never decrease down the grid.
TEST_F(DatabaseCommands, SaveSortedReloadsWithRecordNumbersInRowOrder) {
  Open(core::StartUpValues().DataBasePath);
  const int32_t graves = LiveRows(*core::Tables().GrvGrid);
  mainwindow::SaveSorted();
  const core::TableGrid& g = *core::Tables().GrvGrid;
  EXPECT_EQ(LiveRows(g), graves);
  const int32_t last = core::Tables().GrvCols.Last;
  std::string previous;
  for (int32_t r = 7; r < g.Rows(); ++r) {
    if (g.Text(r, 0).substr(0, 1) != "D") continue;
    EXPECT_EQ(g.Text(r, 1), std::to_string(r));
    EXPECT_LE(platform::UpperCase(platform::Trim(previous)), platform::UpperCase(platform::Trim(g.Text(r, last))));
    previous = g.Text(r, last);
  }
}

// SaveMapCopy writes temp/map.txt byte for byte equal to the map table's text file and returns its
// path; with a folder standing at that path it returns "" and tells the user.
TEST_F(DatabaseCommands, SaveMapCopiesTheMapTableOrSaysWhyNot) {
  Open(core::StartUpValues().DataBasePath);
  const std::string target = root + "/temp/map.txt";
  prompts->ExpectMessage("Map file saved to: " + target, MsgResult::OK);
  EXPECT_EQ(mainwindow::SaveMapCopy(), target);
  std::string copy, table;
  ASSERT_EQ(pf::ReadAll(target, copy), pf::kOk);
  ASSERT_EQ(pf::ReadAll(core::TableTextFile("map"), table), pf::kOk);
  EXPECT_EQ(copy, table);
  EXPECT_FALSE(copy.empty());

  // A folder where the copy should go: refused, and the user is told.
  ASSERT_EQ(pf::DeleteFile(target), pf::kOk);
  ASSERT_EQ(pf::MakeDir(target), 0);
  prompts->ExpectMessage("The map file could not be saved to: " + target, MsgResult::OK);
  EXPECT_EQ(mainwindow::SaveMapCopy(), "");
  EXPECT_TRUE(prompts->AllAnswered());
}

// Two decimals, rounded, with trailing zeros dropped, no leading zero and the point always kept:
// 1/1.5 = 0.666... gives ".67", 1.0 gives "1." and 0.0 gives ".".
TEST(FormatRatio, WritesThePatternsDigits) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{1 / 1.5, ".67"}, {1.0, "1."}, {0.75, ".75"}, {1.5, "1.5"}, {2.0, "2."}, {0.1, ".1"}, {0.0, "."}};
  for (const auto& c : cases) EXPECT_EQ(mainwindow::FormatRatio(c.v), c.text) << c.v;
}

// current is WorkDir/<DataBaseName>.jpg, the picture in use; its read result is ignored since only
// the bytes before and after are compared. A text file named .jpg and a cancelled dialog give the
// same refusal.
TEST_F(DatabaseCommands, BackgroundPictureRatiosAndRefusals) {
  Open(core::StartUpValues().DataBasePath);
  const std::string text = root + "/notes.jpg";
  ASSERT_EQ(pf::AtomicReplace(text, "not a picture"), 0);
  const std::string square = root + "/square.JPG";
  QImage img(60, 60, QImage::Format_RGB32);
  img.fill(Qt::green);
  ASSERT_TRUE(img.save(pf::QtPath(square), "JPG"));
  const std::string current = core::StartUpValues().WorkDir + "/" + core::DatabaseFile().DataBaseName + ".jpg";
  std::string before;
  (void)pf::ReadAll(current, before);

  prompts->Expect(PromptKind::OpenFile, "Select new picture file", text)
      .ExpectMessage("Invalid picture selected.", MsgResult::OK);
  EXPECT_FALSE(mainwindow::ChangeBackgroundPicture(1000, 1500));
  prompts->Expect(PromptKind::OpenFile, "", std::nullopt).ExpectMessage("Invalid picture selected.", MsgResult::OK);
  EXPECT_FALSE(mainwindow::ChangeBackgroundPicture(1000, 1500));
  // The 60 by 60 square has ratio 1 against 1000/1500 = .67 for the screen; answering No leaves
  // the current picture unchanged, yet PicSourceDir already holds the chosen file's folder.
  prompts->Expect(PromptKind::OpenFile, "", square)
      .ExpectMessage("Screen height/width ratio is  .67 to 1\rNew picture height/width ratio is  1. to 1\r"
                     "The new picture was stretched/compressed to fit the screen\r\rDo you want",
                     MsgResult::No, MsgResult::No);
  EXPECT_FALSE(mainwindow::ChangeBackgroundPicture(1000, 1500));
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::Options().PicSourceDir, root);
  std::string after;
  (void)pf::ReadAll(current, after);
  EXPECT_EQ(after, before);

  // Answering Yes copies the chosen file's bytes over the current picture, and the call returns
  // true.
  prompts->Expect(PromptKind::OpenFile, "", square)
      .ExpectMessage("New picture height/width ratio is  1. to 1", MsgResult::Yes);
  EXPECT_TRUE(mainwindow::ChangeBackgroundPicture(1000, 1500));
  EXPECT_TRUE(prompts->AllAnswered());
  std::string chosen;
  (void)pf::ReadAll(square, chosen);
  (void)pf::ReadAll(current, after);
  EXPECT_EQ(after, chosen);
}


// The Exit command writes a record edit made after the open into the
// database file: the comparison that lets an exit with nothing changed
// leave the file alone must never hide it.
TEST_F(DatabaseCommands, ExitWritesAnEditMadeAfterTheOpen) {
  window = std::make_unique<frm1>();
  window_test::ExpectFontNotice(prompts);
  const std::string path = core::StartUpValues().DataBasePath;
  // Unpacks the database file into a new folder and returns its GRV.TXT, so the test reads what
  // the file itself holds rather than the grids in memory.
  const auto savedGraves = [&](const std::string& look) {
    EXPECT_EQ(pf::MakeDir(look), 0);
    EXPECT_TRUE(core::UnpackFile(path, look, "hill").ok());
    std::string grv;
    EXPECT_EQ(pf::ReadAll(look + "/GRV.TXT", grv), 0);
    return grv;
  };
  Open(path);
  core::SaveIfChanged();  // the open's own marks, so that the edit is all that changes
  ASSERT_EQ(savedGraves(root + "/before").find("Zebulon"), std::string::npos);
  core::TableGrid& g = *core::Tables().GrvGrid;
  g.SetText(core::kFirstRecordRow, core::FindColumn(g, "First"), "Zebulon");
  core::MarkTableChanged(g);

  // mnuExit_Click ends by throwing ProgramEnd; the saved file must then hold the edited first
  // name.
  EXPECT_THROW(window->mnuExit_Click(), platform::ProgramEnd);
  EXPECT_NE(savedGraves(root + "/after").find("Zebulon"), std::string::npos);
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
