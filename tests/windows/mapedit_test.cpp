// The map editor on a copy of the sample cemetery: the compile at opening,
// the diagrams and their clicks, the exits and what they keep, the text
// kept for a later opening, find, New and Pik Update.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QKeyEvent>
#include <cerrno>
#include <string>

#include "core/database.h"
#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/options_state.h"
#include "core/packfile.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "mapcompiler/compiler_state.h"
#include "mapcompiler/maptext.h"
#include "mapeditor/frmMapEdit.h"
#include "platform/files.h"
#include "platform/printjob.h"
#include "platform/fonts.h"
#include "platform/scripted_prompts.h"
#include "platform/text_guard.h"
#include "platform/text.h"
#include "windows/sample_window_fixture.h"
#include "support/test_paths.h"

namespace {
namespace pf = platform::files;
using platform::MsgResult;
using platform::PromptKind;

// Reads the whole file at the resolved path and ignores a failed read, so a missing file comes
// back as an empty string; the tests rely on that when they compare.
std::string Bytes(const std::string& path) {
  std::string s;
  (void)pf::ReadAll(pf::Resolve(path), s);
  return s;
}

// A JPEG of the size, in one colour.
std::string Jpeg(int w, int h, Qt::GlobalColor color) {
  // The image is encoded into memory through a QBuffer, so no file is written. The width and
  // height callers pick set the ratio Pik Update reports: 30 wide by 60 high gives 2 to 1.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes.toStdString();
}

// Each test gets a fresh copy of the sample in its own temporary folder, with all shared core
// state reset before and after, so no test sees another's tables, options or scripted prompts.
class MapEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the copy and load, so state left by an earlier test cannot reach this
    // one.
    core::ResetAllState();
    root = dir.path().toStdString();
    window_test::CopySample(root);
    // A fatal assertion inside CopySample only ends that helper; this check stops SetUp as well.
    if (HasFatalFailure()) return;
    // Loading shows the font notice, so it is scripted before LoadDataBase; otherwise the scripted
    // prompts would meet a message nobody expected.
    window_test::ExpectFontNotice(prompts);
    core::LoadDataBase(core::StartUpValues().DataBasePath);
    core::FormInitialize("");
    // Proves the notice was really shown during the load, so each later AllAnswered check starts
    // from an empty script.
    ASSERT_TRUE(prompts->AllAnswered());
    // The database name is part of the kept-text file name (tmpmap2-hill.txt) and of the layout
    // file that New looks for beside the database.
    core::DatabaseFile().DataBaseName = "hill";
  }
  void TearDown() override {
    // The editor is destroyed first, while the files and shared tables it works on still exist.
    editor.reset();
    core::CloseAllFiles();
    core::ResetAllState();
  }
  // The editor opened and activated, as the first show does.
  frmMapEdit& Open() {
    // Each call replaces any earlier editor, destroying it.
    editor = std::make_unique<frmMapEdit>();
    // The window is not shown here, so activation is called directly; the opening compile runs
    // inside it.
    editor->Form_Activate();
    return *editor;
  }
  // Reads the editor text back in code page 1252, the form used by the compiler and by the
  // expected strings.
  static std::string Text(const frmMapEdit& w) { return platform::ToCp1252(w.rtfMap->toPlainText()); }
  // Raw bytes of map.txt in the work folder, compared before and after a cancel.
  static std::string MapFile() { return Bytes(core::StartUpValues().WorkDir + "/map.txt"); }
  static std::string MapGridText() {
    const core::TablesState& t = core::Tables();
    // Renders the stored map grid as text, so a test can search what a compile or save put into
    // the table.
    return mapcompiler::MapGridToText(*t.MapGrid, t.MapCols.Owner, t.MapCols.Members);
  }
  static std::string CurrentLotId() {
    const auto& s = core::StructureModel();
    // A CurLot of zero or below means no lot is chosen and gives an empty string; otherwise it
    // indexes StrucIds.
    return s.CurLot > 0 ? s.StrucIds[size_t(s.CurLot)] : std::string();
  }
  void Type(frmMapEdit& w, const QString& text) {
    // The cursor moves to the end first, so the text is always appended the way a user types. It
    // goes in as an edit, so it counts as a change, unlike LoadEditorText.
    w.rtfMap->moveCursor(QTextCursor::End);
    w.rtfMap->insertPlainText(text);
  }

  QTemporaryDir dir;
  std::string root;
  platform::ScriptedPromptsScope prompts;
  std::unique_ptr<frmMapEdit> editor;
};

TEST_F(MapEditTest, OpeningCompilesListsAndDrawsTheFourDiagrams) {
  frmMapEdit& w = Open();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(w.lblProgress->text(), "(Compile complete  ---  0 errors found  ---  No fatal errors found)");
  EXPECT_NE(Text(w).find("CEM.1      NAM.1;W=WCEM1;H=100"), std::string::npos);
  EXPECT_EQ(CurrentLotId(), "101");
  // Index 0 is left empty because diagram 0 is the template that the other four are fitted inside.
  const char* captions[] = {"", "LOT.101(TYPE=F)", "BLK.A Lots", "SEC.1 Blks", "CEM.1 Secs"};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(w.lblPic[i]->text(), captions[i]);
    ASSERT_FALSE(w.picCem[i]->pixmap().isNull()) << i;
    // The box keeps the record's proportions inside the template.
    EXPECT_LE(w.picCem[i]->width(), w.picCem[0]->width() + 1);
    EXPECT_LE(w.picCem[i]->height(), w.picCem[0]->height() + 1);
  }
  EXPECT_FALSE(w.lblFerr->isVisible());
  EXPECT_EQ(w.windowTitle(), QString::fromStdString(core::Options().CemeteryName + " Map Compile and Edit"));
  // Diagram 4 stands at the left.
  EXPECT_LT(w.picCem[4]->x(), w.picCem[1]->x());
  // A second activation (the window system activates again after every
  // message box) compiles nothing.
  core::Tables().MapGrid->SetText(7, 2, "CHANGED");
  w.Form_Activate();
  EXPECT_EQ(Text(w).find("CHANGED"), std::string::npos);
}

TEST_F(MapEditTest, TheCommandOpensTheEditorModallyThenSavesAndReloads) {
  // Inside the editor's own event loop: once the opening compile is shown,
  // a lot is added and compiled, and Save and Exit ends the editor.
  QTimer driver;
  // With a zero interval the timer fires whenever the event loop is idle, so the lambda keeps
  // polling until the modal editor exists and its compile has finished.
  driver.setInterval(0);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* w = qobject_cast<frmMapEdit*>(QApplication::activeModalWidget());
    // Waits until the active modal widget is the editor, no compile is running and the completion
    // text is shown. The timer is stopped before acting so the edit is made only once.
    if (!w || w->Compiling || !w->lblProgress->text().startsWith("(Compile complete")) return;
    driver.stop();
    EXPECT_TRUE(w->isModal());
    w->rtfMap->moveCursor(QTextCursor::End);
    w->rtfMap->insertPlainText("\n      LOT.903");
    // An exception must not escape a slot into Qt's event loop. On one, the dialog is ended
    // directly so MapEditCommand returns and the test fails cleanly.
    try {
      w->mnuCompile_Click();
      w->mnuSave_Click();
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      w->QDialog::done(0);
    }
  });
  driver.start();
  // The reload checks the map font again.
  window_test::ExpectFontNotice(prompts);
  // With no parent the command runs the editor modally and returns true here after Save and Exit.
  EXPECT_TRUE(mapeditor::MapEditCommand(nullptr));
  EXPECT_TRUE(prompts->AllAnswered());
  // Saved into the database file and loaded again.
  EXPECT_NE(core::FindStrucRcd("903", "LOT"), 0);
  EXPECT_EQ(CurrentLotId(), "101");
  const std::string again = root + "/again";
  ASSERT_EQ(pf::MakeDir(again), 0);
  // Unpacking into a separate folder shows the new lot is in the packed database file itself, not
  // only in memory.
  ASSERT_TRUE(core::UnpackFile(core::StartUpValues().DataBasePath, again, "hill").ok());
  EXPECT_NE(Bytes(again + "/struc.txt").find(",LOT,903,"), std::string::npos);
}

TEST_F(MapEditTest, ClicksChooseALotAndOpenTheDimensionView) {
  frmMapEdit& w = Open();
  // Block A's diagram: its lower right lot is 106.
  const int32_t blk = w.DiagramRecord[2];
  ASSERT_GT(blk, 0);
  // A point two pixels in from the lower right corner lands in block A's last lot.
  w.picCem_MouseUp(2, Qt::LeftButton, w.picCem[2]->width() - 2, w.picCem[2]->height() - 2);
  EXPECT_EQ(CurrentLotId(), "106");
  EXPECT_EQ(w.lblPic[1]->text(), "LOT.106(TYPE=F)");
  // The lot diagram takes no left click.
  w.picCem_MouseUp(1, Qt::LeftButton, 1, 1);
  EXPECT_EQ(CurrentLotId(), "106");

  // A right click opens the expanded view of the diagram clicked.
  w.picCem_MouseUp(2, Qt::RightButton, 5, 5);
  ASSERT_FALSE(w.fraBig->isHidden());
  const core::StrucRcd& rc = core::StructureModel().StrucRcds[size_t(blk)];
  EXPECT_EQ(w.lblBigCaption->text().toStdString(),
            mapeditor::ExpandedViewCaption("BLK.A Lots", rc.Xcoord, rc.Ycoord, rc.XSize, rc.YSize));
  EXPECT_TRUE(w.lblBigCaption->text().startsWith("Expanded view of BLK.A Lots Right coord: "));
  EXPECT_FALSE(w.picBig->pixmap().isNull());
  // A click on the large picture closes the expanded view.
  w.picBig_Click();
  EXPECT_TRUE(w.fraBig->isHidden());
}

TEST_F(MapEditTest, SaveNeedsACleanCompileOfEveryChange) {
  frmMapEdit& w = Open();
  // Typed, not compiled.
  Type(w, "\n      TXT.7;W=10;H=10;A=T.PLOT_A");
  prompts->ExpectMessage("You have made changes and not done a compile.", MsgResult::OK);
  // Save refuses while there is an uncompiled change; only the message is shown.
  w.mnuSave_Click();
  // Compiled: "_" cannot be stored, so the compile is fatal.
  w.mnuCompile_Click();
  EXPECT_EQ(mapcompiler::Compiler().CompileSeverity, 2);
  EXPECT_NE(Text(w).find("use \\u"), std::string::npos);
  // isVisible is false for a window never shown, so not being hidden is accepted as well.
  EXPECT_TRUE(w.lblFerr->isVisible() || !w.lblFerr->isHidden());
  EXPECT_TRUE(w.picCem[1]->isHidden());
  prompts->ExpectMessage("The last map compilation had a fatal error", MsgResult::OK);
  w.mnuSave_Click();
  // Mended and compiled, then pasted into: the paste counts as a change.
  QString text = w.rtfMap->toPlainText();
  text.replace("T.PLOT_A", "T.PLOT\\uA");
  w.rtfMap->setPlainText(text);
  w.mnuCompile_Click();
  EXPECT_LT(mapcompiler::Compiler().CompileSeverity, 2) << Text(w);
  // Even a single-space paste counts as a change.
  QApplication::clipboard()->setText(" ");
  w.rtfMap->paste();
  prompts->ExpectMessage("You have made changes and not done a compile.", MsgResult::OK);
  w.mnuSave_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  // Compiled again: saved, the text of this opening no longer kept.
  w.SaveRecoveryFile();
  ASSERT_TRUE(pf::IsFile(w.RecoveryPath()));
  w.mnuCompile_Click();
  w.mnuSave_Click();
  EXPECT_EQ(w.ExitStatus, "OK");
  EXPECT_FALSE(pf::IsFile(w.RecoveryPath()));
  // Both grids are marked changed, so a later database save stores them.
  EXPECT_TRUE(core::IsTableChanged(*core::Tables().MapGrid));
  EXPECT_TRUE(core::IsTableChanged(*core::Tables().StrucGrid));
  EXPECT_NE(MapGridText().find("T.PLOT\\uA"), std::string::npos);
  EXPECT_NE(core::FindStrucRcd("7", "TXT"), 0);
}

TEST_F(MapEditTest, CancelAsksOnceAndTheCloseBoxMayStay) {
  // map.txt at opening, compared after the cancel.
  const std::string atOpening = MapFile();
  {
    frmMapEdit& w = Open();
    Type(w, "\n      LOT.900");
    w.mnuCompile_Click();
    ASSERT_NE(core::FindStrucRcd("900", "LOT"), 0);
    // Cancel after a compile undoes it: the record added by that compile is gone, and map.txt and
    // the map grid are as they were at opening.
    prompts->ExpectMessage("You have made changes to the map.", MsgResult::Yes, MsgResult::No);
    w.mnuCancel_Click();
    EXPECT_TRUE(prompts->AllAnswered());  // one question only
    EXPECT_EQ(core::FindStrucRcd("900", "LOT"), 0);
    EXPECT_EQ(MapFile(), atOpening);
    EXPECT_EQ(MapGridText().find("LOT.900"), std::string::npos);
  }
  // What was typed is kept for the next opening, which offers it.
  prompts->ExpectMessage("You made changes to your configuration previously", MsgResult::No);
  frmMapEdit& w = Open();
  w.show();
  Type(w, "\n      LOT.901");
  prompts->ExpectMessage("All changes you made and compiled will be discarded", MsgResult::No, MsgResult::No);
  // After typing, the close box asks first; answering No leaves the window open.
  w.close();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(w.isVisible());
  // A compile running: the close box, the menus and Escape do nothing.
  w.Compiling = true;
  w.close();
  w.mnuCancel->trigger();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&w, &escape);
  EXPECT_TRUE(w.isVisible());
  w.Compiling = false;
}

TEST_F(MapEditTest, UnsavedTextIsOfferedAgainOnlyToItsOwnDatabase) {
  {
    frmMapEdit& w = Open();
    Type(w, "\nBLK.9 LOT.902");
    prompts->ExpectMessage("You have made changes to the map.", MsgResult::Yes);
    w.mnuCancel_Click();  // the pending keep is written on the way out
  }
  const std::string path = root + "/work/tmpmap2-hill.txt";
  ASSERT_TRUE(pf::IsFile(path));
  // rfind at position 0 tests for a prefix. The kept file starts with the database's full path and
  // CRLF, which ties the text to that database.
  EXPECT_EQ(Bytes(path).rfind(core::StartUpValues().DataBasePath + "\r\n", 0), 0u);
  {
    prompts->ExpectMessage("You made changes to your configuration previously", MsgResult::Yes);
    frmMapEdit& w = Open();
    EXPECT_NE(Text(w).find("BLK.9 LOT.902"), std::string::npos);
    // Restored text counts as changed and not compiled, so Save will ask for a compile first.
    EXPECT_EQ(w.TextChanged, -1);
    EXPECT_EQ(mapcompiler::Compiler().ChangedSinceCompile, -1);
    EXPECT_TRUE(prompts->AllAnswered());
    prompts->ExpectMessage("You have made changes to the map.", MsgResult::Yes);
    w.mnuCancel_Click();
  }
  // The same name in another folder is another database: no question.
  core::StartUpValues().DataBasePath = root + "/other/hill.cmf";
  frmMapEdit& w = Open();
  EXPECT_EQ(Text(w).find("LOT.902"), std::string::npos);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MapEditTest, FindFindNextAndFindError) {
  frmMapEdit& w = Open();
  // LoadEditorText replaces the text without counting it as a change, which the last check
  // confirms.
  w.LoadEditorText("LOT.1 lot");
  prompts->ExpectInput("Enter find string", std::string("lot"));
  w.mnuFind_Click();
  // The match at 0 to 3 is "LOT", so find ignores case.
  EXPECT_EQ(w.rtfMap->textCursor().selectionStart(), 0);
  EXPECT_EQ(w.rtfMap->textCursor().selectionEnd(), 3);
  w.mnuFindNext_Click();
  // Find Next searches on from the selection and reaches the lower-case "lot" at 6 to 9.
  EXPECT_EQ(w.rtfMap->textCursor().selectionStart(), 6);
  EXPECT_EQ(w.rtfMap->textCursor().selectionEnd(), 9);
  prompts->ExpectMessage("String not found.", MsgResult::OK);
  w.mnuFindNext_Click();
  prompts->ExpectMessage("String not found.", MsgResult::OK);
  // Find Error finds nothing in this text and answers with the same message.
  w.mnuFinderror_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(w.TextChanged, 0);  // the window's own loads are no change
}

TEST_F(MapEditTest, NewPutsAStarterInAsOneUndoableEdit) {
  frmMapEdit& w = Open();
  const QString compiled = w.rtfMap->toPlainText();
  w.mnuNew_Click();  // not in developer mode: no question
  // The starter is laid out as display lines and then converted to code page 1252, as the editor's
  // text is read back.
  EXPECT_EQ(Text(w), platform::ToCp1252(platform::DisplayLines(mapcompiler::BasicStarter())));
  EXPECT_EQ(w.TextChanged, -1);
  EXPECT_EQ(mapcompiler::Compiler().ChangedSinceCompile, -1);
  // A single undo restores the compiled text, so New went in as one edit.
  w.rtfMap->undo();
  EXPECT_EQ(w.rtfMap->toPlainText(), compiled);

  // In developer mode New asks which starter or layout file to use.
  core::StartUpValues().DevMode = -1;
  struct Case {
    std::optional<std::string> answer;
    const char* message;  // "" : none
    std::string text;     // the editor's text afterwards
  } cases[] = {
      {"exp", "", mapcompiler::ExpandedStarter()},
      {std::nullopt, "", mapcompiler::BasicStarter()},
      {"G", "Invalid file type: G entered - try again", mapcompiler::BasicStarter()},
      {"CCF", "/hill.CCF DOES NOT EXIST", mapcompiler::BasicStarter()},
  };
  for (const Case& c : cases) {
    prompts->ExpectInput("CCF if for CCF layout file", c.answer);
    // An empty message means none is expected.
    if (*c.message) prompts->ExpectMessage(c.message, MsgResult::OK);
    w.mnuNew_Click();
    EXPECT_TRUE(prompts->AllAnswered()) << c.message;
    EXPECT_EQ(Text(w), platform::ToCp1252(platform::DisplayLines(c.text))) << c.message;
  }
}

// A layout file beside the database is converted into the editor, not
// compiled; the user's compile then finds no error.
TEST_F(MapEditTest, NewConvertsTheDatabasesLayoutFileIntoTheEditor) {
  frmMapEdit& w = Open();
  core::StartUpValues().DevMode = -1;
  // With the name "old", New looks for old.ccf or old.ggg beside the database; the example file is
  // copied there.
  core::DatabaseFile().DataBaseName = "old";
  for (const char* type : {"ccf", "ggg"}) {
    // The record count is taken before New, to show the conversion compiles nothing.
    const int32_t compiledRows = int32_t(core::StructureModel().StrucRcds.size());
    const std::string layout = std::string(PLOTWARD_TEST_DATA) + "/converters/example." + type;
    ASSERT_EQ(pf::CopyFile(layout, root + "/old." + type), 0);
    prompts->ExpectInput("CCF if for CCF layout file", std::string(type));
    // Converting the ccf example reports the lots outside blocks and the blocks outside sections
    // as two messages.
    if (std::string(type) == "ccf")
      prompts->ExpectMessage("Lots not included in blocks", MsgResult::OK)
          .ExpectMessage("Blks not included in secs", MsgResult::OK);
    w.mnuNew_Click();
    EXPECT_TRUE(prompts->AllAnswered()) << type;
    // The converter writes its output beside the source layout as a .txt file; the editor must
    // show exactly that text.
    const std::string converted = Bytes(layout + ".txt");
    ASSERT_FALSE(converted.empty());
    EXPECT_EQ(Text(w), platform::ToCp1252(platform::DisplayLines(converted))) << type;
    EXPECT_EQ(w.TextChanged, -1);
    EXPECT_EQ(mapcompiler::Compiler().ChangedSinceCompile, -1);
    EXPECT_EQ(int32_t(core::StructureModel().StrucRcds.size()), compiledRows) << "nothing compiled yet";
    w.mnuCompile_Click();
    EXPECT_EQ(w.lblProgress->text(), "(Compile complete  ---  0 errors found  ---  No fatal errors found)") << type;
    EXPECT_TRUE(prompts->AllAnswered()) << type;
  }
}

TEST_F(MapEditTest, TheFirstSectionWithoutALotPassesOnAndNoLotUnderCemeteryOneIsFatal) {
  frmMapEdit& w = Open();
  QString text = w.rtfMap->toPlainText();
  // SEC.9 is put ahead of SEC.1 in the cemetery's list. It holds only a text item, so the search
  // for a first lot passes on to SEC.1 and lot 101 stays current.
  text.replace("/ SEC.1 /HS240 SEC.2", "/ SEC.9 / SEC.1 /HS240 SEC.2");
  text += "\nSEC.9 TXT.9;W=100;H=50;A=T.Nine";
  w.rtfMap->setPlainText(text);
  w.mnuCompile_Click();
  EXPECT_EQ(mapcompiler::Compiler().CompileSeverity, 0) << Text(w);
  EXPECT_EQ(CurrentLotId(), "101");

  // No lot under cemetery 1: fatal, listed, and the window stays.
  w.rtfMap->setPlainText(QString::fromStdString(mapcompiler::BasicStarter()).replace("\r\n", "\n").replace("MAP.1 CEM.1", "MAP.1 CEM.1 CEM.2").replace("CEM.1 NAM", "CEM.2 NAM") + "\nCEM.1 TXT.1;W=10;H=10;A=T.X");
  w.mnuCompile_Click();
  EXPECT_EQ(mapcompiler::Compiler().CompileSeverity, 2) << Text(w);
  EXPECT_NE(Text(w).find("NO FIRST LOT FOUND UNDER CEM.1 - CHECK CONFIG"), std::string::npos);
  EXPECT_FALSE(w.lblFerr->isHidden());
}

TEST_F(MapEditTest, PrintWritesTheEditorsLinesAtTenPointsOverAsManyPagesAsTheyNeed) {
  frmMapEdit& w = Open();
  // A page a little over three lines high.
  auto recording = std::make_unique<platform::RecordingPrinter>(platform::PrinterPage{11520, 800, 1});
  const std::shared_ptr<platform::PrintLog> log = recording->Log();
  auto previous = platform::SetPrinterAccess(std::move(recording));
  // The blank second line and the trailing spaces check that empty lines print nothing and right
  // ends are trimmed.
  w.LoadEditorText("MAP.1 CEM.1   \n\nline 3\nline 4\nline 5");
  w.mnuprint_Click();
  platform::SetPrinterAccess(std::move(previous));
  EXPECT_TRUE(prompts->AllAnswered());
  std::string printed;
  for (const auto& page : log->pages)
    for (const auto& call : page)
      if (call.op == "Print") {
        printed += (printed.empty() ? "" : "|") + call.text;
        EXPECT_EQ(call.fontSize, 10);
        // Every Print call must leave room for its line, so no line runs past the bottom of its
        // page.
        EXPECT_LE(call.args[1] + 200, 800);  // within its page
      }
  EXPECT_EQ(printed, "MAP.1 CEM.1|line 3|line 4|line 5");  // right ends trimmed
  // Four printed lines do not fit on one of these pages, so at least two are used.
  EXPECT_GE(log->pages.size(), 2u);
}

// In every test A, a 40 by 30 red image, is PIK.1's picture in the work folder. B, 30 by 60 and
// blue, waits in the root as the file to choose.
class PikUpdateTest : public MapEditTest {
 protected:
  void SetUp() override {
    MapEditTest::SetUp();
    work = core::StartUpValues().WorkDir;
    a = Jpeg(40, 30, Qt::red);
    b = Jpeg(30, 60, Qt::blue);
    ASSERT_EQ(pf::AtomicReplace(root + "/b.jpg", b), 0);
    // The sample's own picture of PIK.1 is A.
    const std::string pic = pf::Resolve(work + "/wchpik1.jpg");
    ASSERT_EQ(pf::AtomicReplace(pic, a), 0);
  }
  std::string Picture() { return Bytes(work + "/wchpik1.jpg"); }
  // Scripts the three prompts of one update: id 1, the chosen file, and the ratio question with
  // its answer.
  void Choose(const std::string& file, MsgResult answer) {
    prompts->ExpectInput("Enter pik id ", std::string("1"));
    prompts->Expect(PromptKind::OpenFile, "Select new picture file", file);
    prompts->ExpectMessage("PIK box height/width ratio is", answer, MsgResult::No);
  }
  std::string work, a, b;
};

TEST_F(PikUpdateTest, NoPutsBackThePreviousPictureOrNone) {
  frmMapEdit& w = Open();
  // No puts the previous picture back.
  Choose(root + "/b.jpg", MsgResult::No);
  w.mnuPikUpdate_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Picture(), a);
  // The question names both ratios.
  const std::string asked = prompts->Transcript().back().text;
  EXPECT_NE(asked.find("New picture height/width ratio is  2. to 1"), std::string::npos) << asked;

  // With no previous picture, No removes the new one and leaves no picture.
  ASSERT_EQ(pf::DeleteFile(pf::Resolve(work + "/wchpik1.jpg")), 0);
  Choose(root + "/b.jpg", MsgResult::No);
  w.mnuPikUpdate_Click();
  EXPECT_FALSE(pf::IsFile(work + "/wchpik1.jpg"));

  // A new picture that cannot be taken away again says so.
  Choose(root + "/b.jpg", MsgResult::No);
  // The first delete of that path fails with EACCES; the message quotes the path and the system's
  // text for that error, and B stays in place.
  pf::FailStep(pf::FaultStep::Delete, 1, EACCES, work + "/WCHPIK1.jpg");
  prompts->ExpectMessage("The new picture could not be removed:\r" + work + "/WCHPIK1.jpg\rPermission denied",
                         MsgResult::OK);
  w.mnuPikUpdate_Click();
  // Faults are cleared so later steps and tests are not affected.
  pf::ClearFailures();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Picture(), b);
}

TEST_F(PikUpdateTest, YesIsSavedWithTheDatabaseEvenAfterCancel) {
  frmMapEdit& w = Open();
  Choose(root + "/b.jpg", MsgResult::Yes);
  w.mnuPikUpdate_Click();
  EXPECT_EQ(Picture(), b);
  // Yes keeps the old picture as TEMPPIK.jpg.
  EXPECT_EQ(Bytes(work + "/TEMPPIK.jpg"), a);
  w.mnuCancel_Click();
  // The picture change is saved with the database even though the map edit was cancelled.
  core::SaveIfChanged();
  const std::string again = root + "/again";
  ASSERT_EQ(pf::MakeDir(again), 0);
  ASSERT_TRUE(core::UnpackFile(core::StartUpValues().DataBasePath, again, "hill").ok());
  EXPECT_EQ(Bytes(again + "/wchpik1.jpg"), b);
}

TEST_F(PikUpdateTest, TheBackupOrThePictureItselfOrAnEmptyFileCanBeChosen) {
  frmMapEdit& w = Open();
  // The backup file itself may be chosen; its picture is copied in.
  ASSERT_EQ(pf::AtomicReplace(work + "/TEMPPIK.jpg", b), 0);
  Choose(work + "/TEMPPIK.jpg", MsgResult::Yes);
  w.mnuPikUpdate_Click();
  EXPECT_EQ(Picture(), b);

  // Choosing the current picture file leaves it unchanged.
  Choose(pf::Resolve(work + "/wchpik1.jpg"), MsgResult::Yes);
  w.mnuPikUpdate_Click();
  EXPECT_EQ(Picture(), b);

  // An empty file is refused as not a picture, and B stays.
  ASSERT_EQ(pf::AtomicReplace(root + "/empty.jpg", ""), 0);
  prompts->ExpectInput("Enter pik id ", std::string("1"));
  prompts->Expect(PromptKind::OpenFile, "Select new picture file", root + "/empty.jpg");
  prompts->ExpectMessage("not a picture", MsgResult::OK);
  w.mnuPikUpdate_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Picture(), b);

  // An id not in the configuration is refused before any file is asked for.
  prompts->ExpectInput("Enter pik id ", std::string("../x"));
  prompts->ExpectMessage("That id is not in the configuration.", MsgResult::OK);
  w.mnuPikUpdate_Click();
  EXPECT_TRUE(prompts->AllAnswered());

  // A configuration without a picture record has nothing to update.
  w.mnuNew_Click();
  w.mnuCompile_Click();
  prompts->ExpectMessage("No PIK members in the configuration", MsgResult::OK);
  w.mnuPikUpdate_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(prompts->Transcript().back().detail.find("8020") != std::string::npos, true)
      << prompts->Transcript().back().detail;
}

TEST_F(MapEditTest, ACharacterOutsideCodePage1252IsNamedAndLeftOutOfTheText) {
  frmMapEdit& w = Open();
  // No letter is near an omega: it is left out and named beside the box,
  // and the keys after it go on into the text.
  Type(w, QString::fromUtf8("\n      TXT.8;W=10;H=10;A=T.\u03A9mega \u0141"));
  // Lets the queued character check run before the results are read.
  QCoreApplication::processEvents();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(w.rtfMap->toPlainText().endsWith("A=T.mega L"));
  EXPECT_TRUE(platform::NoteShown(&w).startsWith(QString::fromUtf8("\u0141 became L; \u03A9 was left out")))
      << platform::NoteShown(&w).toStdString();
  w.mnuCompile_Click();
  // The character was handled while typing, so the compile finds none outside code page 1252.
  EXPECT_EQ(Text(w).find("A character outside code page 1252"), std::string::npos);
}

}  // namespace
