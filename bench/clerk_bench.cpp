// What a clerk does in the main window on the generated cemetery
// (bench/generate_cemetery.h: 10 sections, 6,000 lots, 30,000 grave rows, a
// 51 MB pack), in the real window, offscreen, 1200 x 900 pixels, through the
// window's own menu actions, buttons and mouse events; the prompts go
// through the program's prompt seam (platform::ScriptedPrompts). Each is
// timed on the CPU clock from the click or key to the window settled (the
// events it posted, the layouts and the paints done); the wall time is kept
// beside it ("wall").
//
//   BM_SelectFromWholeDatabase  Edit > Find..., "Hartwell" anyplace in all
//                               columns, "Select from whole database":
//                               from the button's click
//   BM_SelectAll                Edit > Select All after such a selection
//   BM_MapPreview               Ctrl+M (Database > Print Map): the map
//                               preview window shown and drawn
//   BM_ExitWithoutChanges       Exit with nothing changed: the unload to the
//                               orderly end, and the window gone
//   BM_ShiftClickToLotWindow    a shift-click on a lot of the section pane:
//                               the lot window shown and filled
//   BM_RefreshFloor             the floor, for scale: F5 (View > Report
//                               Wdw), the window laid out and drawn again
//
// Aims: each <= 0.3 s, the exit <= 0.5 s. With --large the cemetery is the
// generator's 50-section one (about 150,000 grave rows) and every aim is
// 0.1 s.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QComboBox>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/database.h"
#include "core/filehelpers.h"
#include "core/find_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "lots/frmOwner.h"
#include "mainwindow/frm1.h"
#include "finddialogs/frmfinder.h"
#include "finddialogs/logic/finders.h"
#include "platform/fonts.h"
#include "platform/program.h"
#include "platform/scripted_prompts.h"
#include "printing/frmprevue.h"
#include "windowkit/typeahead.h"

namespace {

bool large = false;

bench::CemeterySize Size() {
  bench::CemeterySize size;
  if (large) size.sections = 50;
  return size;
}

// Everything the action left to the event loop: posted events, deferred
// deletes, layouts and paints, until nothing is left.
void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A click or key and the settling after it, on both clocks.
class Timed {
 public:
  void Start() {
    cpu_ = bench::CpuSeconds();
    wall_ = WallSeconds();
  }
  void Stop(benchmark::State& state) {
    Settle();
    const double cpu = bench::CpuSeconds() - cpu_;
    wallTotal_ += WallSeconds() - wall_;
    state.SetIterationTime(cpu);
  }
  void KeepWall(benchmark::State& state, const char* name) const {
    bench::Keep(state, std::string(name) + "_wall", wallTotal_ / double(state.iterations()));
  }

 private:
  double cpu_ = 0, wall_ = 0, wallTotal_ = 0;
};

struct Clerk {
  bench::GeneratedFolder db{large ? "clerkbench-large" : "clerkbench", Size()};
  platform::ScriptedPromptsScope prompts;
  std::unique_ptr<frm1> w;
  int graveRows = 0;

  Clerk() {
    graveRows = db.made.graveRows;
    Open();
  }
  ~Clerk() {
    w.reset();
    core::CloseAllFiles();
  }

  // The program's start on the cemetery: the window, the open, the
  // largest section current.
  void Open() {
    w = bench::OpenMainWindow(db, *prompts);
    Settle();
  }

  // A point of the section pane on a lot.
  QPoint LotPoint() const {
    const QWidget* pane = w->picCmtry[1];
    for (int y = pane->height() / 3; y < pane->height(); y += 7)
      for (int x = pane->width() / 3; x < pane->width(); x += 7)
        if (w->MakeLotAtPointCurrent(1, QPoint(x, y)) > 0) return QPoint(x, y);
    return QPoint(pane->width() / 2, pane->height() / 2);
  }

  bool Answered(benchmark::State& state) {
    if (prompts->AllAnswered()) return true;
    state.SkipWithError("a prompt was not answered as expected");
    return false;
  }
};

// The window must go while the application still exists.
Clerk* clerk = nullptr;

Clerk& TheClerk() {
  if (!clerk) {
    clerk = new Clerk;
    std::fprintf(stderr, "grave rows %d, select table rows %d\n", clerk->graveRows,
                 core::SelectTable().ReportGrid.Rows());
    qAddPostRoutine([] {
      delete clerk;
      clerk = nullptr;
    });
  }
  return *clerk;
}

// Edit > Find... with the text typed and "Select from whole database"
// clicked once the dialog shows; the timer starts at the click.
void SelectFromWholeDatabase(Clerk& c, const char* text, Timed* timed) {
  QTimer::singleShot(0, [text, timed] {
    auto* f = qobject_cast<frmFinder*>(windowkit::ActiveModalWindow());
    if (!f) return;
    f->cboFind->setEditText(text);
    f->cboMatchOpts->setCurrentIndex(0);  // "Anyplace In Field"
    f->cboColumns->setCurrentIndex(0);    // "All Columns"
    if (timed) timed->Start();
    f->cmdSelAll->click();
  });
  c.w->mnuFindIt->trigger();
}

void BM_SelectFromWholeDatabase(benchmark::State& state) {
  Clerk& c = TheClerk();
  Timed timed;
  for (auto _ : state) {
    SelectFromWholeDatabase(c, "Hartwell", &timed);
    timed.Stop(state);
  }
  timed.KeepWall(state, "SelectFromWholeDatabase");
  bench::Keep(state, "rows_found", core::Finds().StoredFind.RowsFound);
  if (core::Finds().StoredFind.RowsFound <= 0) state.SkipWithError("the selection found nothing");
  c.Answered(state);
}
BENCHMARK(BM_SelectFromWholeDatabase)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_SelectAll(benchmark::State& state) {
  Clerk& c = TheClerk();
  Timed timed;
  for (auto _ : state) {
    SelectFromWholeDatabase(c, "Hartwell", nullptr);
    Settle();
    timed.Start();
    c.w->mnuSelectAll->trigger();
    timed.Stop(state);
  }
  timed.KeepWall(state, "SelectAll");
  if (core::CountShownRows(core::SelectTable().ReportGrid) != c.graveRows)
    state.SkipWithError("Select All did not show every grave row");
  c.Answered(state);
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_MapPreview(benchmark::State& state) {
  Clerk& c = TheClerk();
  Timed timed;
  bool shown = true;
  for (auto _ : state) {
    timed.Start();
    c.w->mnuWallChart->trigger();
    timed.Stop(state);
    shown = shown && printing::MapPreviewWindow() && printing::MapPreviewWindow()->isVisible();
    printing::UnloadMapPreview();
    Settle();
  }
  timed.KeepWall(state, "MapPreview");
  if (!shown) state.SkipWithError("no map preview window");
  c.Answered(state);
}
BENCHMARK(BM_MapPreview)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ShiftClickToLotWindow(benchmark::State& state) {
  Clerk& c = TheClerk();
  Timed timed;
  bool shown = true;
  for (auto _ : state) {
    const QPoint at = c.LotPoint();
    const QPointF global = c.w->picCmtry[1]->mapToGlobal(QPointF(at));
    timed.Start();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                        Qt::ShiftModifier);
    QApplication::sendEvent(c.w->picCmtry[1], &release);
    timed.Stop(state);
    shown = shown && lots::LotWindow() && lots::LotWindow()->isVisible();
    lots::CloseLotWindow();
    Settle();
  }
  timed.KeepWall(state, "ShiftClickToLotWindow");
  if (!shown) state.SkipWithError("no lot window");
  c.Answered(state);
}
BENCHMARK(BM_ShiftClickToLotWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ExitWithoutChanges(benchmark::State& state) {
  Clerk& c = TheClerk();
  Timed timed;
  bool ended = true;
  for (auto _ : state) {
    timed.Start();
    // The menu item's command; the program's application ends its event
    // loop on the ProgramEnd it throws, and main lets the window go.
    try {
      c.w->mnuExit_Click();
      ended = false;
    } catch (const platform::ProgramEnd&) {
    }
    c.w.reset();
    timed.Stop(state);
    c.Open();
  }
  timed.KeepWall(state, "ExitWithoutChanges");
  if (!ended) state.SkipWithError("Exit did not end the program");
  c.Answered(state);
}
BENCHMARK(BM_ExitWithoutChanges)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_RefreshFloor(benchmark::State& state) {
  Clerk& c = TheClerk();
  Timed timed;
  for (auto _ : state) {
    timed.Start();
    c.w->mnuReportForm->trigger();
    timed.Stop(state);
  }
  timed.KeepWall(state, "RefreshFloor");
}
BENCHMARK(BM_RefreshFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

bool CheckAims() {
  bench::Aims aims;
  const double click = large ? 0.1 : 0.3, exit = large ? 0.1 : 0.5;
  std::printf("%s cemetery; the floor (F5, the window laid out and drawn): %.1f ms\n",
              large ? "the 50-section" : "the generated", bench::Figures()["BM_RefreshFloor"] * 1e3);
  aims.Within("\"Select from whole database\"", "BM_SelectFromWholeDatabase", click);
  aims.Within("Edit > Select All", "BM_SelectAll", click);
  aims.Within("Ctrl+M map preview", "BM_MapPreview", click);
  aims.Within("Shift-click to the lot window", "BM_ShiftClickToLotWindow", click);
  aims.Within("Exit without changes", "BM_ExitWithoutChanges", exit);
  // The wall clock, for the record: on a loaded machine it counts other
  // programs' turns, so the aims are judged on the CPU clock.
  for (const char* name : {"SelectFromWholeDatabase", "SelectAll", "MapPreview", "ShiftClickToLotWindow",
                           "ExitWithoutChanges", "RefreshFloor"})
    if (bench::Figures().count(std::string(name) + "_wall"))
      std::printf("  wall %-28s %9.3f ms\n", name, bench::Figures()[std::string(name) + "_wall"] * 1e3);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  // --large is this program's own word; the rest go to the benchmark library.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--large") == 0)
      large = true;
    else
      args.push_back(argv[i]);
  }
  int n = int(args.size());
  args.push_back(nullptr);
  bench::RunOptions options;
  options.repetitions = 5;
  options.aimsHeld = CheckAims;
  return bench::RunBenchmarks(n, args.data(), bench::QtUse::WindowSystem, options);
}
