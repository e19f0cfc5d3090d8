// Help topics by context number, the help window, and the Help button of a
// message box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <fstream>
#include <functional>

#include "platform/help.h"
#include "platform/prompts.h"

using namespace platform;

namespace {

// Fixture that gives each test a fresh temporary folder with two pages, and closes help afterwards
// so no window from one test is counted by the next.
class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a valid temporary folder every path below would be meaningless, so the test stops
    // here.
    ASSERT_TRUE(dir.isValid());
    folder = dir.path().toStdString();
    // Each page is titled with its own file name; index.html is the page that unknown contexts
    // fall back to.
    for (const char* name : {"5124.html", "index.html"})
      std::ofstream(folder + "/" + name) << "<html><head><title>" << name << "</title></head><body>x</body></html>";
  }
  void TearDown() override { CloseHelp(); }

  // The page the one help window shows; "" when there is no window.
  static std::string ShownPage(int* windows = nullptr) {
    std::string page;
    int n = 0;
    // Counts every top-level widget that holds a QTextBrowser. If there are several, the last
    // one's page wins, so callers pass windows to prove there is only one.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = w->findChild<QTextBrowser*>()) {
        ++n;
        // source() is a file URL; toLocalFile turns it into the plain path that the tests compare
        // against folder + "/name".
        page = b->source().toLocalFile().toStdString();
      }
    if (windows) *windows = n;
    return page;
  }

  QTemporaryDir dir;
  std::string folder;
};

}  // namespace

TEST_F(HelpTest, ContextOpensItsPageElseTheContents) {
  EXPECT_EQ(HelpPagePath(folder, 5124), folder + "/5124.html");
  // A trailing slash on the folder is not doubled in the result.
  EXPECT_EQ(HelpPagePath(folder + "/", 5124), folder + "/5124.html");
  // 9999 has no page and 0 names no topic; both fall back to index.html.
  EXPECT_EQ(HelpPagePath(folder, 9999), folder + "/index.html");
  EXPECT_EQ(HelpPagePath(folder, 0), folder + "/index.html");
}

TEST_F(HelpTest, OneWindowShowsEachTopicAndCloses) {
  ShowHelp(folder, 5124);
  EXPECT_TRUE(HelpIsOpen());
  EXPECT_EQ(CurrentHelpContext(), 5124);
  EXPECT_EQ(ShownPage(), folder + "/5124.html");

  // Context 7 has no page, so index.html is shown in the same window (windows stays 1), while
  // CurrentHelpContext still reports 7, the context asked for.
  ShowHelp(folder, 7);
  int windows = 0;
  EXPECT_EQ(ShownPage(&windows), folder + "/index.html");
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(CurrentHelpContext(), 7);

  CloseHelp();
  EXPECT_FALSE(HelpIsOpen());
}

TEST_F(HelpTest, EscClosesTheWindowWhereverTheFocusIs) {
  ShowHelp(folder, 5124);
  QWidget* help = nullptr;
  // Only a visible window counts; if several match, the last one is kept.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->findChild<QTextBrowser*>()) help = w;
  ASSERT_NE(help, nullptr);
  help->activateWindow();
  QApplication::processEvents();
  auto* browser = help->findChild<QTextBrowser*>();
  // Focus is put on the browser itself, so Esc must close the window even when the browser has the
  // key focus.
  browser->setFocus();
  QTest::keyClick(browser, Qt::Key_Escape);
  EXPECT_FALSE(help->isVisible());
}

TEST_F(HelpTest, EveryTopicTheProgramOpensHasItsOwnPage) {
  const std::string shipped = DefaultHelpFolder();
  // Each listed context must have its own page in the shipped folder; a missing page would fall
  // back to index.html and fail the comparison.
  for (int ctx : {102,  140,  222,  5100, 5107, 5115, 5122, 5124, 5126, 5128, 5137, 5138, 5140, 5200, 5207,
                  5255, 5266, 5300, 5400, 5412, 5450, 5500, 5600, 5900, 6002, 6061, 6062, 6200, 6220, 6500,
                  6700, 7950, 8000, 8020, 8111, 8112, 9001, 9010, 9015, 9020, 9501, 9502, 9503, 9504, 9517})
    EXPECT_EQ(HelpPagePath(shipped, ctx), shipped + "/" + std::to_string(ctx) + ".html");
}

TEST_F(HelpTest, MessageBoxHelpButtonOpensTheTopicAndKeepsTheBoxOpen) {
  // SetPromptHandler returns the handler it replaces, which is put back at the end of the test.
  std::unique_ptr<PromptHandler> previous = SetPromptHandler(nullptr);  // the Qt dialogs
  int helpClicks = 0, waits = 0;
  bool helpOwnedByBox = false;
  // step runs from zero-delay timers inside MsgBox's modal loop. It re-queues itself, up to 200
  // times, until the box is active and, after Help, until the help window has opened.
  std::function<void()> step = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || (helpClicks == 1 && !HelpIsOpen())) {
      if (++waits < 200) QTimer::singleShot(0, step);
      return;
    }
    // The first pass clicks Help. The second pass runs only if the box is still active, records
    // who owns the help window, and then clicks Ok.
    if (helpClicks++ == 0) {
      box->button(QMessageBox::Help)->click();
      QTimer::singleShot(0, step);
      return;
    }
    // A modal box blocks every other window; the help window must not be.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->findChild<QTextBrowser*>() && w->windowHandle())
        helpOwnedByBox = w->windowHandle()->transientParent() == box->windowHandle();
    // Clicking Ok ends the modal loop, so MsgBox returns OK.
    box->button(QMessageBox::Ok)->click();
  };
  QTimer::singleShot(0, step);
  EXPECT_EQ(MsgBox("Map Font invalid", MsgButtons::OKHelp, "", 5124), MsgResult::OK);
  EXPECT_EQ(helpClicks, 2);  // the box was still there after Help
  EXPECT_TRUE(HelpIsOpen());
  EXPECT_EQ(CurrentHelpContext(), 5124);
  EXPECT_TRUE(helpOwnedByBox);
  SetPromptHandler(std::move(previous));
}
