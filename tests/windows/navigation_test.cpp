#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/find_state.h"
#include "core/startup.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "mainwindow/frm1.h"
#include "platform/scripted_prompts.h"
#include "support/test_paths.h"
#include "windowkit/navigation.h"

namespace {

using windowkit::Destination;
using windowkit::Navigator;

// Without a main window nothing happens and nobody is asked: the scripted
// prompts fail on any message.
TEST(NavigationTest, WithoutMainWindowDoesNothing) {
  core::ResetAllState();
  platform::ScriptedPromptsScope prompts;
  EXPECT_EQ(Navigator().MainWidget(), nullptr);
  Navigator().HideMain();
  Navigator().ShowMain();
  Navigator().Save();
  Navigator().HandBackKey("F5");
  EXPECT_EQ(Navigator().Open(Destination::Markers), "");
  EXPECT_EQ(Navigator().ShowPicturePeek(nullptr, "a.jpg"), nullptr);
  EXPECT_TRUE(prompts->AllAnswered());
}

// The main window is the navigator while it lives: it hides and shows
// itself, opens the windows it knows (a window not built yet says so) and
// takes a handed-back key; once it is gone, the do-nothing one answers.
TEST(NavigationTest, MainWindowIsTheNavigatorWhileItLives) {
  core::ResetAllState();
  QTemporaryDir tmp;
  core::StartUpValues().WorkDir = tmp.path().toStdString();
  platform::ScriptedPromptsScope prompts;
  {
    frm1 w;
    w.resize(800, 600);
    w.show();
    ASSERT_EQ(Navigator().MainWidget(), &w);
    Navigator().HideMain();
    EXPECT_FALSE(w.isVisible());
    Navigator().ShowMain();
    EXPECT_TRUE(w.isVisible());
    // The marker window without a database open: no lot to show.
    prompts->ExpectMessage("No lot is chosen.", platform::MsgResult::OK);
    EXPECT_EQ(Navigator().Open(Destination::Markers), "");
    EXPECT_TRUE(prompts->AllAnswered());
    Navigator().HandBackKey("F8");  // the pan window, through its timer
    EXPECT_TRUE(w.tmrPanCall->isActive());
  }
  EXPECT_EQ(Navigator().MainWidget(), nullptr);
  core::ReleaseWorkDirLock();
  core::ResetAllState();
}

// A window opened for another one opens over the window that asks, so it
// stays in front of that one; asked without a window, over the main window.
TEST(NavigationTest, AWindowOpensOverTheWindowThatAsks) {
  core::ResetAllState();
  QTemporaryDir tmp;
  core::StartUpValues().WorkDir = tmp.path().toStdString();
  platform::ScriptedPromptsScope prompts;
  {
    frm1 w;
    w.show();
    QWidget asker;
    asker.show();
    for (QWidget* parent : {&asker, static_cast<QWidget*>(nullptr)}) {
      QWidget* over = nullptr;
      QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        over = dialog->parentWidget();
        dialog->reject();
      });
      core::Finds().FindResult = "Find";
      EXPECT_EQ(Navigator().Open(Destination::CommentSearch, parent), "");
      EXPECT_EQ(over, parent ? parent : &w);
      EXPECT_EQ(core::Finds().FindResult, "Cancel");
    }
    EXPECT_TRUE(prompts->AllAnswered());
  }
  core::ReleaseWorkDirLock();
  core::ResetAllState();
}

// The window folders in layer order, lowest first. A folder opens the windows
// of another through the navigator; the main window's folder, the top, opens
// them all. (src/CMakeLists.txt builds one library per folder in this order.)
const std::set<std::string> kWindowFolders = {"windowkit", "finddialogs", "panwindow", "pictures", "settings",
                                              "printing",  "lots",        "web",       "mapeditor", "mainwindow"};
// The layers below every window.
const std::set<std::string> kBelowWindows = {"platform", "core", "mapcompiler", "render"};

// Why the file at `rel` (a path under src/) may not include `header` (a path
// under src/, as written between the quotes); "" when it may.
std::string IncludeFault(const std::string& rel, const std::string& header) {
  const auto first = [](const std::string& path) { return path.substr(0, path.find('/')); };
  const std::string from = first(rel), to = first(header);
  if (from == to || header.find('/') == std::string::npos) return "";
  const bool toWindows = kWindowFolders.count(to) != 0;
  if (kBelowWindows.count(from) && toWindows) return "a layer below the windows includes a window folder";
  if (to == "mainwindow" && from != "mainwindow" && from != "app") return "only the program includes the main window";
  if (from == "windowkit" && toWindows) return "the shared window parts include no window folder";
  if (kWindowFolders.count(from) && from != "mainwindow" && toWindows) {
    // Another folder's window: a header of its own folder (not logic/)
    // named for a form or a dialog.
    const std::string rest = header.substr(to.size() + 1);
    if (rest.find('/') == std::string::npos && (rest.rfind("frm", 0) == 0 || rest.rfind("dlg", 0) == 0))
      return "a window of another folder opens through the navigator";
  }
  return "";
}

TEST(NavigationTest, TheIncludeRuleCatchesEveryWayUp) {
  struct Case {
    const char* file;
    const char* header;
    bool allowed;
  };
  const Case cases[] = {
      {"mainwindow/frm1.cpp", "lots/frmOwner.h", true},
      {"app/main.cpp", "mainwindow/frm1.h", true},
      {"lots/frmOwner.cpp", "mainwindow/frm1.h", false},
      {"lots/frmOwner.cpp", "mainwindow/logic/stats.h", false},
      {"pictures/logic/bigpic.cpp", "mainwindow/logic/main_layout.h", false},
      {"lots/frmOwner.cpp", "pictures/frmPicShow.h", false},
      {"printing/frmprevue.cpp", "settings/frmoptadv.h", false},
      {"printing/frmprevue.cpp", "printing/dlgprintinfo.h", true},
      {"panwindow/frmpan.cpp", "finddialogs/frmfinder.h", false},
      {"lots/frmOwner.cpp", "finddialogs/dlgAnything.h", false},
      {"pictures/frmPicMover.cpp", "panwindow/logic/pan_logic.h", true},
      {"lots/frmOwner.cpp", "printing/lotprint.h", true},
      {"lots/frmOwner.cpp", "windowkit/navigation.h", true},
      {"windowkit/notices.cpp", "printing/logic/printrun_state.h", false},
      {"core/database.cpp", "windowkit/notices.h", false},
      {"render/drawmap.cpp", "lots/logic/lot_rows.h", false},
      {"web/logic/site_build.cpp", "pictures/logic/convert.h", true},
      {"core/database.cpp", "platform/files.h", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IncludeFault(c.file, c.header).empty(), c.allowed) << c.file << " -> " << c.header;
}

// Includes point down only: no folder below the windows includes a window
// folder, only the main window's folder and the program include the main
// window's headers, the shared window parts include no window folder, and a
// window folder includes no form or dialog of another (it opens them through
// the navigator). Each of these would tie the window folders into a circle
// again.
TEST(NavigationTest, IncludesPointDownTheLayers) {
  namespace fs = std::filesystem;
  const fs::path src = (fs::path(PLOTWARD_TEST_DATA) / ".." / ".." / "src").lexically_normal();
  ASSERT_TRUE(fs::is_directory(src)) << src;
  int scanned = 0;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(src)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), src).generic_string();
    std::ifstream in(e.path());
    std::string line;
    while (std::getline(in, line)) {
      const size_t hash = line.find_first_not_of(" \t");
      if (hash == std::string::npos || line.compare(hash, 1, "#") != 0) continue;
      const size_t word = line.find_first_not_of(" \t", hash + 1);
      if (word == std::string::npos || line.compare(word, 7, "include") != 0) continue;
      const size_t open = line.find('"', word);
      const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
      if (close == std::string::npos) continue;
      const std::string header = line.substr(open + 1, close - open - 1);
      EXPECT_EQ(IncludeFault(rel, header), "") << rel << ": " << line;
    }
    ++scanned;
  }
  EXPECT_GT(scanned, 100);
}

}  // namespace
