// scripts/check_includes.py judges the layer rule on what a build's compiles
// read. Its test builds tests/data/include_rule, a small tree with src/'s
// folders and library links, configured as scripts/build.sh configures the
// program (clang 19, RelWithDebInfo, Ninja, the target graph asked of CMake),
// so the check meets the same definitions, compiler and include path.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

ToolRun RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit) return {};
  return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

ToolRun CheckIncludes(const fs::path& buildDir) {
  const fs::path script = (fs::path(PLOTWARD_TEST_DATA) / ".." / ".." / "scripts" / "check_includes.py").lexically_normal();
  return RunTool("python3", {QString::fromStdString(script.string()), QString::fromStdString(buildDir.string())});
}

// The tree at root configured into root/build.
void Configure(const fs::path& root) {
  const fs::path query = root / "build" / ".cmake" / "api" / "v1" / "query" / "client-plotward";
  fs::create_directories(query);
  std::ofstream(query / "codemodel-v2").flush();
  const ToolRun cmake = RunTool("cmake", {"-S", QString::fromStdString(root.string()), "-B",
                                          QString::fromStdString((root / "build").string()), "-G", "Ninja",
                                          "-DCMAKE_CXX_COMPILER=clang++-19", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"});
  ASSERT_EQ(cmake.exitCode, 0) << cmake.out << cmake.err;
}

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The 1-based line of the directive in the planted text: its first line that
// starts with "#include" or "%:include" (blanks allowed after the "#") or
// "Q_MOC_INCLUDE"; its first line when it holds none (a declaration).
long DirectiveLine(const std::string& written) {
  long line = 1;
  for (size_t at = 0; at < written.size(); ++line) {
    size_t end = written.find('\n', at);
    if (end == std::string::npos) end = written.size();
    std::string text = written.substr(at, end - at);
    const size_t hash = text.rfind("#", 0) == 0 ? 1 : text.rfind("%:", 0) == 0 ? 2 : 0;
    if (hash && text.find_first_not_of(" \t", hash) == text.find("include", hash)) return line;
    if (text.rfind("Q_MOC_INCLUDE", 0) == 0) return line;
    at = end + 1;
  }
  return 1;
}

// Includes planted into the fixture, each way up the layers in each
// spelling, through a condition the build's definitions or its compiler
// decide, a header of any ending and a link, a file moc writes, a file two
// libraries compile, and a call by a declaration alone, which no include
// shows; and the ways that stay allowed: the check names every forbidden one
// by the file that holds it, its line and the header as the compiler read it
// (or the symbol the link would take), once, and nothing else (that a tree
// keeping the rule passes, CI shows on src/ itself). A tree that does not
// build cannot be checked, nor a folder that is not a build.
TEST(IncludeRuleTest, TheCheckRefusesEveryWayUpTheBuildRead) {
  struct Case {
    const char* file;     // under src/; made when the fixture lacks it
    const char* include;  // as the compiler reads it
    bool allowed;
    // The lines planted when they are not "#include <include>".
    const char* written = nullptr;
    const char* why = nullptr;  // a part of the reason given
    // How the refusal names it when not "#include <include>".
    const char* shown = nullptr;
  };
  const Case cases[] = {
      // Only the build's own compile sees these: its definitions, its
      // compiler, its include path, a header of any ending, a link.
      {"lots/frmOwner.cpp", "\"../mainwindow/frm1.h\"", false, "#ifdef NDEBUG\n#include \"../mainwindow/frm1.h\"\n#endif\n"},
      {"lots/logic/lot_rows.cpp", "\"printing/logic/printrun_state.h\"", false,
       "#ifdef __clang__\n#include \"printing/logic/printrun_state.h\"\n#endif\n",
       "lots_logic does not link printing_logic; printing_logic links lots_logic, so this closes a circle"},
      {"core/database.cpp", "\"render/drawmap.h\"", false,
       "#if __has_include(<QtCore/qconfig.h>)\n#include \"render/drawmap.h\"\n#endif\n", "a layer above it"},
      {"core/database.cpp", "\"core/database_tables.inc\"", true},
      {"core/database_tables.inc", "\"render/drawmap.h\"", false},
      {"lots/frmOwner.cpp", "\"frm1_view.h\"", false, nullptr, "(lots/frm1_view.h is a link to mainwindow/frm1.h)"},
      // An .ipp is judged as its folder's header: one its own library reads,
      // and one only a library above reads.
      {"lots/logic/lot_rows.h", "\"lot_rows.ipp\"", true},
      {"lots/logic/lot_rows.ipp", "\"mainwindow/logic/stats.h\"", false},
      {"lots/frmOwner.cpp", "\"render/drawmap.ipp\"", true},
      {"render/drawmap.ipp", "\"lots/logic/lot_rows.h\"", false},
      // Spellings only a preprocessor reads whole: a macro, a line
      // continuation, a comment inside, a digraph; and a link the build's
      // target graph lacks.
      {"core/database.cpp", "\"render/drawmap.h\"", false, "#define H \"render/drawmap.h\"\n#include H\n"},
      {"lots/frmOwner.cpp", "\"../mainwindow/frm1.h\"", false, "#include \\\n\"../mainwindow/frm1.h\"\n"},
      {"platform/files.cpp", "\"core/tables_state.h\"", false, "#include /* the tables */ \"core/tables_state.h\"\n"},
      {"web/upload_window.cpp", "\"settings/frmoptadv.h\"", false, "%:include \"settings/frmoptadv.h\"\n"},
      {"lots/logic/lot_rows.cpp", "\"printing/logic/printrun_state.h\"", false},
      // Between libraries only along the links: web_logic reaches lots_logic
      // through pictures_logic; the lot window links printing_logic, not
      // pictures_logic.
      {"web/logic/site_build.cpp", "\"lots/logic/lot_rows.h\"", true},
      {"lots/frmOwner.cpp", "\"pictures/logic/convert.h\"", false, nullptr, "lots does not link pictures_logic"},
      // What the build generates for a library is the library's: moc writes
      // a Q_MOC_INCLUDE into the lot window's generated compile.
      {"lots/lot_view.h", "\"mainwindow/frm1.h\"", false, "Q_MOC_INCLUDE(\"mainwindow/frm1.h\")\n",
       "a layer above it", "Q_MOC_INCLUDE(\"mainwindow/frm1.h\")"},
      {"lots/lot_view.h", "\"lots/logic/lot_rows.h\"", true, "Q_MOC_INCLUDE(\"lots/logic/lot_rows.h\")\n"},
      // A lot logic file the printing logic compiles too, under its own
      // definition: the file and its header are still the lot logic's.
      {"lots/logic/sheet_rows.cpp", "\"printing/logic/printrun_state.h\"", false,
       "#ifdef PRINTING_SHEET\n#include \"printing/logic/printrun_state.h\"\n#endif\n",
       "lots_logic does not link printing_logic"},
      {"lots/logic/sheet_rows.h", "\"printing/logic/page_canvas.h\"", false,
       "#ifdef PRINTING_SHEET\n#include \"printing/logic/page_canvas.h\"\n#endif\n",
       "lots_logic does not link printing_logic"},
      // A call up by a declaration of its own: no include, but the link
      // would take the printing logic's definition.
      {"lots/logic/lot_rows.cpp", "", false,
       "namespace printing { int PrintRunCount(); }\nint LotRowsPrinted() { return printing::PrintRunCount(); }\n",
       "defined in src/printing/logic/labels.cpp of printing_logic, but lots_logic does not link printing_logic; "
       "printing_logic links lots_logic, so this closes a circle",
       "uses printing::PrintRunCount()"},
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
      {"lots/frmOwner.cpp", "\"printing/lotprint.h\"", false, nullptr, "opens through the navigator"},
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
      {"windowkit/notices.cpp", "\"printing/logic/printrun_state.h\"", false, nullptr, "include no window folder"},
      {"windowkit/notices.cpp", "\"lots/frmOwner.h\"", false},
      // Out of the tree.
      {"render/drawmap.cpp", "\"../../tests/support/test_paths.h\"", false, nullptr, "reaches outside the source tree"},
      // A system header, named by a macro or not.
      {"core/database.cpp", "<cstddef>", true, "#define SYSTEM_HEADER <cstddef>\n#include SYSTEM_HEADER\n"},
      {"render/drawmap.cpp", "<string>", true},
      // Down the layers, within a folder, and a sibling's logic.
      {"mainwindow/frm1.cpp", "\"lots/frmOwner.h\"", true},
      {"app/main.cpp", "<mainwindow/frm1.h>", true},
      {"printing/frmprevue.cpp", "\"dlgprintinfo.h\"", true},
      {"printing/frmprevue.cpp", "\"logic/page_canvas.h\"", true},
      {"pictures/frmPicMover.cpp", "\"panwindow/logic/pan_logic.h\"", true},
      {"web/logic/site_build.cpp", "<pictures/logic/convert.h>", true},
      {"lots/frmOwner.cpp", "\"windowkit/logic/handback.h\"", true},
      {"core/database.cpp", "\"../platform/files.h\"", true},
  };
  test_support::TempFolder tmp("include-rule");
  ASSERT_FALSE(tmp.path.empty());
  const fs::path root = fs::path(tmp.path) / "tree";
  const fs::path src = root / "src";
  const fs::path build = root / "build";
  fs::copy(fs::path(PLOTWARD_TEST_DATA) / "include_rule", root, fs::copy_options::recursive);

  struct Refused {
    std::string line;  // "src/file:line: #include X:"
    std::string why;
  };
  std::vector<Refused> refused;
  for (const Case& c : cases) {
    const fs::path file = src / c.file;
    const std::string text = fs::exists(file) ? FileText(file) : std::string();
    ASSERT_TRUE(text.empty() || text.back() == '\n') << c.file;
    const std::string written = c.written ? c.written : std::string("#include ") + c.include + "\n";
    const long line = std::count(text.begin(), text.end(), '\n') + DirectiveLine(written);
    std::ofstream(file, std::ios::binary | std::ios::app) << written;
    if (!c.allowed)
      refused.push_back({"src/" + std::string(c.file) + ":" + std::to_string(line) + ": " +
                             (c.shown ? std::string(c.shown) : "#include " + std::string(c.include)) +
                             (c.shown ? "" : ":"),
                         c.why ? c.why : ""});
  }
  fs::create_symlink("../mainwindow/frm1.h", src / "lots" / "frm1_view.h");
  // A folder without a layer is refused until it has one.
  fs::create_directories(src / "tools");
  std::ofstream(src / "tools" / "tool.cpp") << "#include \"core/tables_state.h\"\n";
  refused.push_back({"src/tools/tool.cpp: the folder tools has no layer", ""});
  ASSERT_NO_FATAL_FAILURE(Configure(root));
  {
    SCOPED_TRACE("the planted includes");
    const ToolRun run = CheckIncludes(build);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The tree was never built: the check says what it builds before it
    // builds it, and then shows the build going.
    const size_t says = run.err.find("is not up to date: building ");
    const size_t building = run.err.find("Building CXX object");
    EXPECT_NE(says, std::string::npos) << run.err;
    EXPECT_NE(run.err.find("compiles of src/'s libraries first", says), std::string::npos) << run.err;
    EXPECT_NE(building, std::string::npos) << run.err;
    EXPECT_LT(says, building) << run.err;
    // Each line of the output is one refused include's, in any order; each
    // refused one has its line, and an allowed one has none.
    std::vector<bool> named(refused.size(), false);
    for (size_t at = 0, end; at < run.out.size(); at = end + 1) {
      end = run.out.find('\n', at);
      if (end == std::string::npos) end = run.out.size();
      const std::string l = run.out.substr(at, end - at);
      const auto it = std::find_if(refused.begin(), refused.end(),
                                   [&](const Refused& r) { return l.compare(0, r.line.size(), r.line) == 0; });
      if (it == refused.end()) {
        ADD_FAILURE() << "refused what it should not: " << l << "\n" << run.out;
        continue;
      }
      const size_t i = static_cast<size_t>(it - refused.begin());
      EXPECT_FALSE(named[i]) << "named twice: " << l << "\n" << run.out;
      EXPECT_NE(l.find(it->why), std::string::npos) << l;
      named[i] = true;
    }
    for (size_t i = 0; i < refused.size(); ++i)
      EXPECT_TRUE(named[i]) << "not refused: " << refused[i].line << "\n" << run.out << run.err;
  }
  {
    SCOPED_TRACE("a tree that does not build");
    std::ofstream(src / "core" / "database.cpp", std::ios::app) << "#include \"render/generated.h\"\n";
    const ToolRun run = CheckIncludes(build);
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("the build failed"), std::string::npos) << run.err;
  }
  EXPECT_EQ(CheckIncludes(root / "no such folder").exitCode, 2);
  EXPECT_EQ(CheckIncludes(src).exitCode, 2);
}

}  // namespace
