#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// scripts/check_includes.sh keeps the layers: every folder of src/ has its
// layer, and a file includes its own folder and lower layers only, sibling
// window folders each other's logic/ at most, and one library another's
// headers only when src/CMakeLists.txt links it to that library. It reads
// the includes from the preprocessor, one run per file of src/, so each
// test runs it on a whole tree as few times as it can. One checker serves
// the tests, the build machines and whoever runs it by hand.
struct CheckRun {
  int exitCode = -1;
  std::string out;
};

CheckRun CheckIncludes(const std::filesystem::path& srcDir) {
  namespace fs = std::filesystem;
  const fs::path script = (fs::path(PLOTWARD_TEST_DATA) / ".." / ".." / "scripts" / "check_includes.sh").lexically_normal();
  QProcess p;
  p.start("bash", {QString::fromStdString(script.string()), QString::fromStdString(srcDir.string())});
  if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit) return {};
  return {p.exitCode(), p.readAllStandardOutput().toStdString()};
}

std::filesystem::path SourceTree() {
  return (std::filesystem::path(PLOTWARD_TEST_DATA) / ".." / ".." / "src").lexically_normal();
}

// Includes planted into a copy of src/, each way up the layers in each
// spelling, and the ways that stay allowed, all in one copy and one run: the
// checker names every forbidden one by its file, the line of its directive
// and the header as the preprocessor read it, once, and nothing else.
TEST(NavigationTest, TheIncludeRuleCatchesEveryWayUp) {
  namespace fs = std::filesystem;
  struct Case {
    const char* file;
    const char* include;  // as the preprocessor reads it
    bool allowed;
    // The lines planted when they are not "#include <include>"; the directive
    // is on the first of them that holds "include".
    const char* written = nullptr;
  };
  const Case cases[] = {
      // Spellings only a preprocessor reads whole: a macro, a line
      // continuation, a comment inside, a digraph. They come first, so the
      // preprocessor enters each header here, and the plain includes of the
      // same headers below are the ones #pragma once skips.
      {"core/database.cpp", "\"render/drawmap.h\"", false, "#define H \"render/drawmap.h\"\n#include H\n"},
      {"lots/frmOwner.cpp", "\"../mainwindow/frm1.h\"", false, "#include \\\n\"../mainwindow/frm1.h\"\n"},
      {"platform/files.cpp", "\"core/tables_state.h\"", false, "#include /* the tables */ \"core/tables_state.h\"\n"},
      {"web/upload_window.cpp", "\"settings/frmoptadv.h\"", false, "%:include \"settings/frmoptadv.h\"\n"},
      // Between logic libraries only along src/CMakeLists.txt's links:
      // printing_logic links lots_logic, so the way back is a circle;
      // web_logic reaches lots_logic through pictures_logic; the lot window
      // links printing_logic, not pictures_logic.
      {"lots/logic/lot_rows.cpp", "\"printing/logic/printrun_state.h\"", false},
      {"web/logic/site_build.cpp", "\"lots/logic/lot_rows.h\"", true},
      {"lots/frmOwner.cpp", "\"pictures/logic/convert.h\"", false},
      // What the compiler does not read is not an include.
      {"core/database.cpp", "\"app/build_share.h\"", true, "#if 0\n#include \"app/build_share.h\"\n#endif\n"},
      // Up to the main window, however it is spelled.
      {"lots/frmOwner.cpp", "\"../mainwindow/frm1.h\"", false},
      {"lots/frmOwner.cpp", "<mainwindow/frm1.h>", false},
      {"lots/frmOwner.cpp", "\"mainwindow/logic/stats.h\"", false},
      {"pictures/logic/bigpic.cpp", "\"mainwindow/logic/main_layout.h\"", false},
      // A sibling window folder's headers outside its logic/, forms or not.
      {"printing/frmprevue.cpp", "\"../settings/frmoptadv.h\"", false},
      {"printing/frmlabels.cpp", "\"lots/lot_hooks.h\"", false},
      {"lots/frmOwner.cpp", "\"printing/lotprint.h\"", false},
      {"pictures/frmPicMover.cpp", "\"web/upload_window.h\"", false},
      {"panwindow/frmpan.cpp", "\"finddialogs/frmfinder.h\"", false},
      // The order below the windows.
      {"core/database.cpp", "\"app/build_share.h\"", false},
      {"core/database.cpp", "\"render/drawmap.h\"", false},
      {"platform/files.cpp", "\"core/tables_state.h\"", false},
      {"mapcompiler/compiler.cpp", "<render/drawmap.h>", false},
      {"render/drawmap.cpp", "\"lots/logic/lot_rows.h\"", false},
      // A logic library and its own window folder; the shared window parts.
      {"printing/logic/labels.cpp", "\"printing/lotprint.h\"", false},
      {"printing/logic/lotsheet.cpp", "\"../frmlabels.h\"", false},
      {"windowkit/notices.cpp", "\"printing/logic/printrun_state.h\"", false},
      {"windowkit/notices.cpp", "\"lots/frmOwner.h\"", false},
      // Out of the tree.
      {"render/drawmap.cpp", "\"../../tests/support/test_paths.h\"", false},
      // Headers the tree lacks (a generated one, a typo) are judged by their
      // names: one the checker foresees from the tree's <...> names, one
      // quoted and one a macro names, which it meets only when the
      // preprocessor stops at them.
      {"core/numbers.cpp", "<render/made_by_build.h>", false},
      {"core/options.cpp", "\"render/generated.h\"", false},
      {"platform/text.cpp", "\"core/made_by_build.h\"", false, "#define MADE \"core/made_by_build.h\"\n#include MADE\n"},
      // A system header a macro names is no more the tree's than a plain one.
      {"core/numbers.cpp", "<QStringView>", true, "#define SYSTEM_HEADER <QStringView>\n#include SYSTEM_HEADER\n"},
      // Down the layers, within a folder, and a sibling's logic.
      {"mainwindow/frm1.cpp", "\"lots/frmOwner.h\"", true},
      {"app/main.cpp", "<mainwindow/frm1.h>", true},
      {"printing/frmprevue.cpp", "\"dlgprintinfo.h\"", true},
      {"printing/frmprevue.cpp", "\"logic/page_canvas.h\"", true},
      {"pictures/frmPicMover.cpp", "\"panwindow/logic/pan_logic.h\"", true},
      {"web/logic/site_build.cpp", "<pictures/logic/convert.h>", true},
      {"lots/frmOwner.cpp", "\"windowkit/logic/handback.h\"", true},
      {"core/database.cpp", "\"../platform/files.h\"", true},
      {"render/drawmap.cpp", "<QString>", true},
  };
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const fs::path copy = fs::path(tmp.path().toStdString()) / "src";
  fs::copy(SourceTree(), copy, fs::copy_options::recursive);

  std::vector<std::string> refused;  // "file:line: #include ...:", each once
  for (const Case& c : cases) {
    const fs::path file = copy / c.file;
    ASSERT_TRUE(fs::is_regular_file(file)) << c.file;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_TRUE(!text.empty() && text.back() == '\n') << c.file;
    const std::string written = c.written ? c.written : std::string("#include ") + c.include + "\n";
    const size_t directive = written.find("include");
    const long line = std::count(text.begin(), text.end(), '\n') + 1 +
                      std::count(written.begin(), written.begin() + static_cast<long>(directive), '\n');
    std::ofstream(file, std::ios::binary | std::ios::app) << written;
    if (!c.allowed) refused.push_back(std::string(c.file) + ":" + std::to_string(line) + ": #include " + c.include + ":");
  }
  // A folder without a layer is refused until it has one.
  fs::create_directories(copy / "tools");
  std::ofstream(copy / "tools" / "tool.cpp") << "#include \"core/numbers.h\"\n";
  refused.push_back("tools/tool.cpp: the folder tools has no layer");

  const CheckRun run = CheckIncludes(copy);
  EXPECT_EQ(run.exitCode, 1) << run.out;
  // Each line of the output is one refused include's, in any order; each
  // refused one has its line, and an allowed one has none.
  std::vector<std::string> lines;
  for (size_t at = 0, end; at < run.out.size(); at = end + 1) {
    end = run.out.find('\n', at);
    if (end == std::string::npos) end = run.out.size();
    lines.push_back(run.out.substr(at, end - at));
  }
  std::vector<bool> named(refused.size(), false);
  for (const std::string& l : lines) {
    const auto it = std::find_if(refused.begin(), refused.end(),
                                 [&](const std::string& r) { return l.compare(0, r.size(), r) == 0; });
    if (it == refused.end()) {
      ADD_FAILURE() << "refused what it should not: " << l << "\n" << run.out;
      continue;
    }
    const size_t i = static_cast<size_t>(it - refused.begin());
    EXPECT_FALSE(named[i]) << "named twice: " << l << "\n" << run.out;
    named[i] = true;
  }
  for (size_t i = 0; i < refused.size(); ++i) EXPECT_TRUE(named[i]) << "not refused: " << refused[i] << "\n" << run.out;
}

// The tree itself keeps the rule, each include in both spellings and with
// "../" resolved; and a folder that is not there is an error, not a pass.
TEST(NavigationTest, IncludesPointDownTheLayers) {
  ASSERT_TRUE(std::filesystem::is_directory(SourceTree())) << SourceTree();
  const CheckRun run = CheckIncludes(SourceTree());
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(CheckIncludes(SourceTree() / "no such folder").exitCode, 2);
}

}  // namespace
