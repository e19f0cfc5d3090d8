// The main window's menus, pop-ups, hand-back keys and developer mode,
// without a database.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "core/corewindows.h"
#include "core/options_state.h"
#include "core/startup.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "mainwindow/frm1.h"
#include "platform/flexgrid.h"
#include "platform/help.h"
#include "platform/scripted_prompts.h"
#include "printing/frmprevue.h"

namespace {
using mainwindow::HeldKeys;
using mainwindow::MouseButton;
using platform::MsgResult;

// Each test starts from reset state, a temporary work directory, a scripted prompt scope and a
// shown 900 by 650 main window. Pop-up menus are recorded by object name through the window's hook
// instead of being opened, so tests compare names such as "mnuSpclPopup".
class MainWindowMenus : public ::testing::Test {
 protected:
  // The work directory is set after the reset, so the reset cannot clear it, and before the window
  // is built.
  void SetUp() override {
    core::ResetAllState();
    core::StartUpValues().WorkDir = tmp.path().toStdString();
    w = std::make_unique<frm1>();
    w->resize(900, 650);
    w->show();
    // The hook only records the name, so no menu blocks the test. Tests that expect no pop-up
    // check that this list stays empty.
    w->ShowPopupMenu = [this](QMenu& m) { popups.push_back(m.objectName().toStdString()); };
  }
  // The window goes first, then the windows hook, then the work-directory lock. The full reset
  // comes last, so the next test's SetUp finds nothing left over.
  void TearDown() override {
    w.reset();
    core::SetWindows(nullptr);
    core::ReleaseWorkDirLock();
    core::ResetAllState();
  }
  // Looks the action up by object name among the window's children. It returns null when no such
  // action exists, which the caption test asserts against.
  QAction* Action(const char* name) { return w->findChild<QAction*>(name); }

  QTemporaryDir tmp;
  // Tests queue the answers they expect on this scope and then check AllAnswered, so a prompt that
  // is missing or extra fails the test.
  platform::ScriptedPromptsScope prompts;
  // Held by pointer so TearDown can destroy the window before the lock is released and the state
  // is reset.
  std::unique_ptr<frm1> w;
  std::vector<std::string> popups;
};

// Captions are compared exactly, trailing spaces included ("&Open ", "Print &Map  ", "Repopulate
// "). An empty key means the action has no shortcut, since an empty key sequence prints as "".
TEST_F(MainWindowMenus, CaptionsAndKeysAreExact) {
  struct Item {
    const char* name;
    const char* caption;
    const char* key;
  };
  const Item items[] = {
      {"mnuDataBaseOpen", "&Open ", "Ctrl+O"},      {"mnuDataBaseSave", "&Save", "Ctrl+S"},
      {"mnuDataBaseOpenNew", "&New", "Ctrl+N"},     {"mnuTablePrint", "&Print Select Table...", "Ctrl+P"},
      {"mnuWallChart", "Print &Map  ", "Ctrl+M"},   {"mnuPrtLabels", "Print &Labels", ""},
      {"mnuAutoSave", "Auto &Save &Limit", ""},     {"mnuMarkers", "Mar&kers", "Ctrl+K"},
      {"mnuPictures", "&Import Pictures", "Ctrl+I"}, {"mnuMapEdit", "Map &Edit", ""},
      {"mnuFindIt", "&Find...", "Ctrl+F"},          {"mnuQuickFind", "&Quick Name Find", "F8"},
      {"mnuFindNext", "Find &Next", "F3"},          {"mnuLot", "&Find Lot", "Ctrl+L"},
      {"mnuReportForm", "&Report Wdw", "F5"},       {"mnuLotForm", "&Lot Wdw", "F6"},
      {"mnuShowPanNN", "Pan Widw", "F7"},           {"mnuShowNone", "Show background Picture Only", "Ctrl+F6"},
      {"mnuDoUndo", "&Undo", "Ctrl+Z"},             {"mnuExamineLog", "&Examine Log File", "Ctrl+E"},
      {"mnuUsingHelp", "&Using Help", "Ctrl+H"},    {"mnuFormOverview", "&Form Overview", "F1"},
      {"mnuProgramOverview", "&Program Overview", "F2"},
      {"mnuChgConfig", "&About Cemname Cemetery", ""},
      {"mnueXIT", "E&xit", ""},                     {"mnuSectionShowOpt", "&Show By Section", ""},
      {"mnuSetRetake", "Allow Pic Retake Logic", ""}, {"mnuVolumeTest", "Repopulate ", ""},
  };
  for (const Item& i : items) {
    QAction* a = Action(i.name);
    // ASSERT stops the test here, because the next lines would dereference a null action.
    ASSERT_NE(a, nullptr) << i.name;
    EXPECT_EQ(a->text().toStdString(), i.caption) << i.name;
    EXPECT_EQ(a->shortcut().toString().toStdString(), i.key) << i.name;
  }
  // The bar: the three pop-ups and the developer menu are there but hidden.
  std::vector<std::string> shown, hidden;
  // Sorts the menu bar's actions by visibility and keeps their order, so both comparisons below
  // also check the order of the menus.
  for (QAction* a : w->menuBar()->actions()) (a->isVisible() ? shown : hidden).push_back(a->text().toStdString());
  EXPECT_EQ(shown, (std::vector<std::string>{"&Database", "&Edit", "&View", "&Help", "E&xit"}));
  EXPECT_EQ(hidden, (std::vector<std::string>{"Develo&per", "Report Properties", "PicPopup", "SpclPopup"}));
  EXPECT_FALSE(w->mnuDoUndo->isEnabled());
}

// -1 turns developer mode on and 0 turns it off. Each switch sets the developer menu, Import
// Pictures, the special pop-up and the picture retake flag together, and neither switch asks
// anything.
TEST_F(MainWindowMenus, DeveloperModeShowsItsFourAndHidesThemAgain) {
  w->SetDevMode(-1);
  EXPECT_EQ(core::StartUpValues().DevMode, -1);
  EXPECT_TRUE(w->mnuDeveloper->menuAction()->isVisible());
  EXPECT_TRUE(w->mnuPictures->isVisible());
  EXPECT_TRUE(w->mnuSpclPopup->menuAction()->isVisible());
  EXPECT_EQ(core::StartUpValues().PicRetakeLogic, -1);
  w->SetDevMode(0);
  EXPECT_EQ(core::StartUpValues().DevMode, 0);
  EXPECT_FALSE(w->mnuDeveloper->menuAction()->isVisible());
  EXPECT_FALSE(w->mnuPictures->isVisible());
  EXPECT_FALSE(w->mnuSpclPopup->menuAction()->isVisible());
  EXPECT_EQ(core::StartUpValues().PicRetakeLogic, 0);
  EXPECT_TRUE(prompts->AllAnswered());
}

// "F5" and "F8" each do their own thing. The loop then mixes "F6" with keys that name nothing
// (empty, lower case, a leading space), and each of these only lays the main window out again.
TEST_F(MainWindowMenus, HandBackKeysAreComparedExactly) {
  // "F5" is the lot window, which has no lot to open without a database.
  prompts->ExpectMessage("No lot is chosen", MsgResult::OK);
  w->ReadHandBackKey("F5");
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_FALSE(w->tmrPanCall->isActive());

  w->ReadHandBackKey("F8");  // the pan window only through its timer
  EXPECT_TRUE(w->tmrPanCall->isActive());
  EXPECT_TRUE(prompts->AllAnswered());
  // Stopped so that each pass of the loop sees the timer inactive unless that key started it.
  w->tmrPanCall->stop();

  for (const char* key : {"F6", "", "f5", " F5"}) {
    // The table is hidden first, so seeing it shown afterwards proves that the key caused a fresh
    // layout.
    w->HideMainMaps();
    ASSERT_TRUE(w->msfReport->isHidden());
    w->ReadHandBackKey(key);
    EXPECT_FALSE(w->msfReport->isHidden()) << "[" << key << "]";  // laid out again
    EXPECT_FALSE(w->tmrPanCall->isActive()) << "[" << key << "]";
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MainWindowMenus, ThePanWindowOpensOnlyFromTheTimer) {
  // The menu command only starts a single-shot 200 ms timer. The pan window itself opens from the
  // timer's handler.
  w->mnuShowPan_Click();
  EXPECT_TRUE(w->tmrPanCall->isActive());
  EXPECT_TRUE(w->tmrPanCall->isSingleShot());
  EXPECT_EQ(w->tmrPanCall->interval(), 200);
  EXPECT_TRUE(prompts->AllAnswered());  // no pan window yet

  // Without a database there is no lot to pan about.
  prompts->ExpectMessage("No lot is chosen", MsgResult::OK);
  // The handler is called directly rather than waiting for the timer. The timer would still be
  // running unless the handler stopped it, so the check below shows that it does.
  w->tmrPancall_Timer();
  EXPECT_FALSE(w->tmrPanCall->isActive());
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_FALSE(w->msfReport->isHidden());  // no key: laid out again
}

// With the maps shown, only a right release with Shift and Ctrl opens the special pop-up. With
// only the background shown, any release explains the window. The pop-up count goes 1, stays 1
// after the two releases that follow the refresh, then reaches 2 after the real event.
TEST_F(MainWindowMenus, BackgroundReleases) {
  const HeldKeys shiftCtrl{true, true, false}, all{true, true, true}, none;
  w->imgBgrnd_MouseUp(MouseButton::Right, shiftCtrl);
  EXPECT_EQ(popups, std::vector<std::string>{"mnuSpclPopup"});

  // Only the background shows: any other release explains the window.
  w->HideMainMaps();
  prompts->ExpectMessage("--- GETTING AROUND IN PLOTWARD ---", MsgResult::OK);
  w->imgBgrnd_MouseUp(MouseButton::Right, all);
  EXPECT_TRUE(prompts->AllAnswered());
  prompts->ExpectMessage("--- GETTING AROUND IN PLOTWARD ---", MsgResult::OK);
  w->imgBgrnd_MouseUp(MouseButton::Left, none);
  EXPECT_TRUE(prompts->AllAnswered());
  ASSERT_FALSE(prompts->Transcript().empty());
  // The last transcript entry holds the exact text shown, not just the caption that was matched.
  EXPECT_EQ(prompts->Transcript().back().text, mainwindow::GettingAroundText());

  w->RefreshMainWindow();
  w->imgBgrnd_MouseUp(MouseButton::Left, none);
  w->imgBgrnd_MouseUp(MouseButton::Right, all);
  EXPECT_EQ(popups.size(), 1u);
  EXPECT_TRUE(prompts->AllAnswered());

  // A real release on the background reaches the same handler.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), w->imgBgrnd->mapToGlobal(QPointF(5, 5)),
                      Qt::RightButton, Qt::NoButton, Qt::ShiftModifier | Qt::ControlModifier);
  // Sent as a real Qt event, this checks that Shift and Ctrl modifiers reach the handler as the
  // same held keys as shiftCtrl above.
  QApplication::sendEvent(w->imgBgrnd, &release);
  EXPECT_EQ(popups.size(), 2u);
}

// Print Map opens the map preview on cemetery 1, here without a database
// to find it in, and hides the main window until the preview closes.
TEST_F(MainWindowMenus, PrintMapOpensTheMapPreview) {
  // The two messages must come in this order, the missing cemetery first and then the scaling
  // failure.
  prompts->ExpectMessage("!!! COULD NOT FIND CEM.1 !!!", MsgResult::OK)
      .ExpectMessage("!!! MAP CANNOT BE SCALED FOR PRINTING !!!", MsgResult::OK);
  w->mnuWallChart->trigger();
  EXPECT_TRUE(prompts->AllAnswered());
  // The preview still opens although cemetery 1 could not be found.
  ASSERT_TRUE(printing::MapPreviewWindow());
  EXPECT_FALSE(w->isVisible());
  // Unloading the preview is what makes the main window visible again.
  printing::UnloadMapPreview();
  EXPECT_TRUE(w->isVisible());
}

TEST_F(MainWindowMenus, SpecialMenuSwitches) {
  EXPECT_FALSE(w->mnuMapEdit->isVisible());
  w->mnuAllowMapEdit->trigger();
  EXPECT_TRUE(w->mnuMapEdit->isVisible());

  // A reference, so each check reads the flag as the menu command leaves it.
  int& retake = core::StartUpValues().PicRetakeLogic;
  ASSERT_EQ(retake, 0);
  prompts->ExpectMessage("This will allow you to flag markers in the markers window.", MsgResult::OK);
  w->mnuSetRetake->trigger();
  EXPECT_EQ(retake, -1);
  EXPECT_TRUE(prompts->AllAnswered());
  w->mnuSetRetake->trigger();  // off: no message
  EXPECT_EQ(retake, 0);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MainWindowMenus, HelpCommandsOpenTheirTopics) {
  // Program Overview opens context 0. Help is not closed between commands, so each check reads the
  // topic of the latest command.
  const std::pair<QAction*, int> topics[] = {{w->mnuUsingHelp, 102},
                                             {w->mnuFormOverview, 5100},
                                             {w->mnuTechnicalSupport, 140},
                                             {w->mnuProgramOverview, 0}};
  for (const auto& [action, context] : topics) {
    action->trigger();
    EXPECT_TRUE(platform::HelpIsOpen()) << context;
    EXPECT_EQ(platform::CurrentHelpContext(), context);
  }
  platform::CloseHelp();
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MainWindowMenus, HooksFillTheMenusFromTheData) {
  // The "&" in the data is doubled in the menu caption so it shows as text rather than marking a
  // mnemonic. The window title keeps it single.
  core::Windows().ShowDatabaseCaptions("A & B", "CEMETERY");
  EXPECT_EQ(w->mnuChgConfig->text(), "About A && B CEMETERY");
  EXPECT_EQ(w->windowTitle(), "A & B Select Table Form");

  core::Windows().ShowSectionOption("Show Whole Cemetery", false);
  EXPECT_EQ(w->mnuSectionShowOpt->text(), "Show Whole Cemetery");
  EXPECT_FALSE(w->mnuSectionShowOpt->isVisible());
  core::Windows().ShowSectionOption("Show Whole Cemetery", true);
  EXPECT_TRUE(w->mnuSectionShowOpt->isVisible());

  core::Windows().SetUndoEnabled(true);
  EXPECT_TRUE(w->mnuDoUndo->isEnabled());
  core::Windows().SetUndoEnabled(false);
  EXPECT_FALSE(w->mnuDoUndo->isEnabled());

  // Captions made from data show their text, not markup.
  EXPECT_EQ(w->lblSection->textFormat(), Qt::PlainText);
  EXPECT_EQ(w->lblCemetery->textFormat(), Qt::PlainText);
  EXPECT_EQ(w->lblreport->textFormat(), Qt::PlainText);
}

// The keys are the window's, whatever has the focus; the grid takes no
// key for editing (F2 would edit a cell).
TEST_F(MainWindowMenus, ShortcutsFireWhileTheGridHasFocus) {
  // With no edit triggers, F2 is not taken by the grid and reaches the window's Help shortcut.
  EXPECT_EQ(w->msfReport->editTriggers(), QAbstractItemView::NoEditTriggers);
  w->RefreshMainWindow();
  w->activateWindow();
  // The keys are window shortcuts and only fire in the active window, so the test waits for
  // activation before sending any.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->msfReport->setFocus();
  ASSERT_TRUE(w->msfReport->hasFocus());

  QTest::keyClick(w->msfReport, Qt::Key_F2);  // help, not an edit
  EXPECT_TRUE(platform::HelpIsOpen());
  EXPECT_EQ(platform::CurrentHelpContext(), 0);
  platform::CloseHelp();
  // Opening help can take the activation away, so the window is activated and the grid focused
  // again.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->msfReport->setFocus();

  QTest::keyClick(w->msfReport, Qt::Key_F7);
  EXPECT_TRUE(w->tmrPanCall->isActive());
  w->tmrPanCall->stop();

  // Ctrl+F6 hides the table, leaving only the background picture.
  QTest::keyClick(w->msfReport, Qt::Key_F6, Qt::ControlModifier);  // background only
  EXPECT_TRUE(w->msfReport->isHidden());
  // After a layout (the window is disabled while it runs) the keys still work.
  w->RefreshMainWindow();
  // The layout disables the window while it runs. Waiting up to 1000 ms for it to become active
  // again shows the shortcuts survive that.
  EXPECT_TRUE(QTest::qWaitForWindowActive(w.get(), 1000));
  QTest::keyClick(w->msfReport, Qt::Key_F7);
  EXPECT_TRUE(w->tmrPanCall->isActive());
  w->tmrPanCall->stop();
  EXPECT_TRUE(prompts->AllAnswered());
}

// A right release over the select table pops up "Report Properties" with
// the select table's own commands; no other button does.
TEST_F(MainWindowMenus, TheSelectTablesRightReleaseShowsItsPopUp) {
  w->RefreshMainWindow();
  QStringList items;
  // The six commands, in their order in the pop-up.
  for (QAction* a : w->mnuRptProps->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"Font Size &Lower", "Font Size &Higher", "Font Size &Default", "Show Burial columns",
                                "Show Address Columns", "Show Both"}));
  QWidget* cells = w->msfReport->viewport();
  auto release = [&](Qt::MouseButton b, Qt::KeyboardModifiers keys) {
    // Sent to the viewport, where the table's cells receive mouse events.
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(4, 4), cells->mapToGlobal(QPointF(4, 4)), b, Qt::NoButton, keys);
    QApplication::sendEvent(cells, &e);
  };
  release(Qt::MiddleButton, Qt::NoModifier);
  EXPECT_FALSE(w->mnuRptProps->isVisible());
  for (const Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(), Qt::ShiftModifier | Qt::ControlModifier}) {
    release(Qt::RightButton, keys);
    EXPECT_TRUE(w->mnuRptProps->isVisible());
    // Hidden again so the next modifier case starts from a closed menu.
    w->mnuRptProps->hide();
  }
  // This menu is shown directly, not through the ShowPopupMenu hook, so nothing is recorded.
  EXPECT_TRUE(popups.empty());  // not the panes' way of showing a pop-up
  EXPECT_TRUE(prompts->AllAnswered());
}

// Find Next with no find made says so once.
TEST_F(MainWindowMenus, FindNextWithoutAFindSaysThereIsNoMore) {
  prompts->ExpectMessage("No more records found.", MsgResult::OK);
  w->mnuFindNext->trigger();
  EXPECT_TRUE(prompts->AllAnswered());
  // One transcript entry shows the message was given once and nothing else was asked.
  EXPECT_EQ(prompts->Transcript().size(), 1u);
}

}  // namespace
