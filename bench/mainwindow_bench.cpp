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
//   BM_DrawSectionPane       the drawings a re-layout makes, timed alone in
//   BM_DrawCemeteryPane      the same run for comparison: the current section
//                            at "grv" and the cemetery at "sec" ("cur,sel"),
//                            at the panes' sizes (aim: each command above
//                            under 1.2 x their sum)
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/database.h"
#include "core/filehelpers.h"
#include "core/options_state.h"
#include "core/selecttable_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "mainwindow/frm1.h"
#include "mainwindow/layout.h"
#include "platform/fonts.h"
#include "platform/scripted_prompts.h"
#include "platform/surface.h"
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

void BM_PaneClickRedraw(benchmark::State& state) {
  BenchWindow& b = Window();
  const std::vector<QPoint> points = b.Points(50);
  size_t i = 0;
  for (auto _ : state)
    b.w->picCmtry_MouseUp(1, mainwindow::MouseButton::Left, mainwindow::HeldKeys{}, points[i++ % points.size()]);
}
BENCHMARK(BM_PaneClickRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SplitterDrop(benchmark::State& state) {
  BenchWindow& b = Window();
  const double h = b.w->ScaleHeight();
  int i = 0;
  for (auto _ : state) b.w->DropSplitter(b.w->picHorizSep, 0, h * (i++ % 2 ? 0.3 : 0.5));
  core::Options().SplitRatio = 0.45;
}
BENCHMARK(BM_SplitterDrop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FontBigger(benchmark::State& state) {
  BenchWindow& b = Window();
  int i = 0;
  for (auto _ : state) {
    if (i++ % 2)
      b.w->cmdMinusFont->click();
    else
      b.w->cmdPlusFont->click();
  }
}
BENCHMARK(BM_FontBigger)->Unit(benchmark::kMillisecond)->UseRealTime();

void DrawPane(benchmark::State& state, int pane) {
  BenchWindow& b = Window();
  const core::StructureModelState& g = core::StructureModel();
  const int32_t record = g.PaneRcds[size_t(pane)];
  const core::StrucRcd& rc = g.StrucRcds[size_t(record)];
  platform::ImageSurface surface(std::max(1, b.w->picCmtry[pane]->width()), std::max(1, b.w->picCmtry[pane]->height()));
  render::DrawRequest request(surface, pane == 1 ? "grv" : "sec", "cur,sel");
  for (auto _ : state) {
    surface.Cls();
    render::DrawMap(request, 0, 0, rc.XSize, rc.YSize, record);
    benchmark::DoNotOptimize(surface.Image());
  }
}

void BM_DrawSectionPane(benchmark::State& state) { DrawPane(state, 1); }
BENCHMARK(BM_DrawSectionPane)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_DrawCemeteryPane(benchmark::State& state) { DrawPane(state, 2); }
BENCHMARK(BM_DrawCemeteryPane)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::Widgets); }
