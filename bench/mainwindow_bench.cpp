// The main window's pane clicks, splitter drop and font step on a large
// generated cemetery (bench/generate_cemetery.h: 10 sections, 300 blocks,
// 6,000 lots, 30,000 grave rows in the select table), in the real main
// window, offscreen, 1200 x 900 pixels. The current lot lies in the section
// with the most lots.
//
//   BM_PaneClickHit          a left click on the section pane without its
//                            redraw: FindLotAtPoint, SetCurrentRcd and the
//                            walk over the select table's rows to the lot's
//                            first row (aim: under 5 ms)
//   BM_PaneClickRedraw       the whole left click, both panes drawn again
//   BM_SplitterDrop          a splitter drop: a new split and the re-layout
//   BM_FontBigger            "+" (and "-" every other time): font, column
//                            widths and the re-layout
//   BM_DrawSectionPane       the drawings a re-layout makes, timed alone for
//   BM_DrawCemeteryPane      scale: the current section at "grv" and the
//                            cemetery at "sec" ("cur,sel"), at the panes'
//                            sizes, as the layout draws them
//
// Each of the three commands is timed to the window settled (the paints it
// left to the event loop done), on the CPU clock, alternately with its
// floor, the two pane drawings at the sizes the panes have then
// (bench::Interleaved). Aim: each command's median at most 1.2 x its floor's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/database.h"
#include "core/filehelpers.h"
#include "core/options_state.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "mainwindow/frm1.h"
#include "mainwindow/layout.h"
#include "platform/fonts.h"
#include "platform/scripted_prompts.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "render/drawmap.h"

namespace {

struct BenchWindow {
  bench::GeneratedFolder db{"mainwindowbench", bench::SmallPictures()};
  platform::ScriptedPromptsScope prompts;
  std::unique_ptr<frm1> w;

  BenchWindow() {
    w = bench::OpenMainWindow(db, *prompts);
    std::fprintf(stderr, "select table rows %d, section pane %dx%d, cemetery pane %dx%d\n",
                 core::SelectTable().ReportGrid.Rows() - 7, w->picCmtry[1]->width(), w->picCmtry[1]->height(),
                 w->picCmtry[2]->width(), w->picCmtry[2]->height());
  }
  ~BenchWindow() { core::CloseAllFiles(); }

  // Random points on the section pane.
  std::vector<QPoint> Points(int n) const {
    std::mt19937 rnd(11);
    std::uniform_int_distribution<int> x(0, w->picCmtry[1]->width() - 1), y(0, w->picCmtry[1]->height() - 1);
    std::vector<QPoint> out;
    for (int i = 0; i < n; ++i) out.emplace_back(x(rnd), y(rnd));
    return out;
  }
};

// The window must go while the application still exists: a function-local
// static would outlive it and crash at exit.
BenchWindow* benchWindow = nullptr;

BenchWindow& Window() {
  if (!benchWindow) {
    benchWindow = new BenchWindow;
    qAddPostRoutine([] {
      delete benchWindow;
      benchWindow = nullptr;
    });
  }
  return *benchWindow;
}

void BM_PaneClickHit(benchmark::State& state) {
  BenchWindow& b = Window();
  const std::vector<QPoint> points = b.Points(1000);
  size_t i = 0;
  int64_t found = 0, rows = 0;
  for (auto _ : state) {
    const QPoint p = points[i++ % points.size()];
    found += b.w->MakeLotAtPointCurrent(1, p) > 0;
    rows += b.w->ShowCurrentLotRow() > 0;
  }
  if (found != int64_t(state.iterations())) state.SkipWithError("a click found no lot");
  state.counters["rows_found"] = benchmark::Counter(double(rows) / double(state.iterations()));
}
BENCHMARK(BM_PaneClickHit)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Everything a command left to the event loop: posted events, timers and
// the paints of the window, so that a command is timed to the window shown.
void Settle() {
  for (int i = 0; i < 2; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

// The two pane drawings a re-layout makes, as the layout makes them (the
// same records, detail levels, options and twips per pixel), at the sizes
// the panes have now, on surfaces of their own.
class PaneDrawings {
 public:
  void Draw(int pane) {
    const frm1& w = *Window().w;
    const core::StructureModelState& g = core::StructureModel();
    const QLabel* label = w.picCmtry[size_t(pane)];
    if (pane == 2 && label->isHidden()) return;
    const int32_t record = pane == 1 ? (g.WholeCemeteryView ? g.PaneRcds[2] : g.PaneRcds[1]) : g.PaneRcds[2];
    const int width = std::max(1, label->width()), height = std::max(1, label->height());
    auto& surface = surfaces_[size_t(pane)];
    if (!surface || surface->WidthPx() != width || surface->HeightPx() != height)
      surface = std::make_unique<platform::ImageSurface>(width, height, platform::TwipsPerPixelX(),
                                                         platform::TwipsPerPixelY());
    surface->Cls();
    if (record <= 0 || size_t(record) >= g.StrucRcds.size()) return;
    const core::StrucRcd& rc = g.StrucRcds[size_t(record)];
    render::DrawRequest request(*surface, pane == 1 ? "grv" : "sec", "cur,sel");
    request.PicRetakeLogic = core::StartUpValues().PicRetakeLogic != 0;
    render::DrawMap(request, 0, 0, rc.XSize, rc.YSize, record);
    benchmark::DoNotOptimize(surface->Image());
  }
  void DrawBoth() {
    Draw(1);
    Draw(2);
  }

 private:
  std::array<std::unique_ptr<platform::ImageSurface>, 3> surfaces_;
};

// Times a command to the window settled, alternately with the two pane
// drawings, and keeps both medians under the name given.
template <class Command>
void TimeAgainstDrawings(benchmark::State& state, const std::string& name, Command&& command) {
  Window();
  Settle();
  PaneDrawings drawings;
  bench::Interleaved timer;
  for (auto _ : state)
    timer.Time(state, [&] { drawings.DrawBoth(); }, [&] {
      command();
      Settle();
    });
  bench::Keep(state, name + " floor", timer.FloorMedian());
  bench::Keep(state, name, timer.WorkMedian());
}

void BM_PaneClickRedraw(benchmark::State& state) {
  BenchWindow& b = Window();
  const std::vector<QPoint> points = b.Points(50);
  size_t i = 0;
  TimeAgainstDrawings(state, "pane click", [&] {
    b.w->picCmtry_MouseUp(1, mainwindow::MouseButton::Left, mainwindow::HeldKeys{}, points[i++ % points.size()]);
  });
}
BENCHMARK(BM_PaneClickRedraw)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SplitterDrop(benchmark::State& state) {
  BenchWindow& b = Window();
  const double h = b.w->ScaleHeight();
  int i = 0;
  TimeAgainstDrawings(state, "splitter drop",
                      [&] { b.w->DropSplitter(b.w->picHorizSep, 0, h * (i++ % 2 ? 0.3 : 0.5)); });
  core::Options().SplitRatio = 0.45;
}
BENCHMARK(BM_SplitterDrop)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FontBigger(benchmark::State& state) {
  BenchWindow& b = Window();
  int i = 0;
  TimeAgainstDrawings(state, "font step", [&] {
    if (i++ % 2)
      b.w->cmdMinusFont->click();
    else
      b.w->cmdPlusFont->click();
  });
}
BENCHMARK(BM_FontBigger)->UseManualTime()->Unit(benchmark::kMillisecond);

void DrawPane(benchmark::State& state, int pane) {
  Window();
  PaneDrawings drawings;
  for (auto _ : state) drawings.Draw(pane);
}

void BM_DrawSectionPane(benchmark::State& state) { DrawPane(state, 1); }
BENCHMARK(BM_DrawSectionPane)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_DrawCemeteryPane(benchmark::State& state) { DrawPane(state, 2); }
BENCHMARK(BM_DrawCemeteryPane)->Unit(benchmark::kMillisecond)->UseRealTime();

bool CheckAims() {
  bench::Aims aims;
  aims.Within("pane click without its redraw <= 5 ms", "BM_PaneClickHit", 0.005);
  aims.AtMost("pane click with redraw <= 1.2 x the two drawings", "pane click", 1.2, "pane click floor");
  aims.AtMost("splitter drop <= 1.2 x the two drawings", "splitter drop", 1.2, "splitter drop floor");
  aims.AtMost("font step <= 1.2 x the two drawings", "font step", 1.2, "font step floor");
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::Widgets, CheckAims); }
