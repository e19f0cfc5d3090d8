// Lot sheet printing, each figure with the floor it is held to, measured in
// the same run:
//
//   BM_WrapComments       20,000 characters of lot comments wrapped and
//                         printed into a 6-inch box of a page canvas at 10
//                         points (<= 30 ms)
//   BM_WrapFloor          the same characters' widths, each measured once
//   BM_PanPage            the pan window's page composed off screen onto a
//                         landscape job page, on a lot of the largest section
//                         of the large generated cemetery
//                         (<= 2 x BM_PanWindowAtPageSize)
//   BM_PanWindowAtPageSize  DrawPanWindow with the window laid out at the
//                         page's size
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "bench_support.h"
#include "core/strucmodel_state.h"
#include "mainwindow/frmpan.h"
#include "platform/printjob.h"
#include "platform/surface.h"
#include "printing/logic/comment_wrap.h"
#include "printing/logic/printrun_state.h"

namespace {

std::map<std::string, double>& Means() {
  static std::map<std::string, double> m;
  return m;
}

constexpr int32_t kSixInches = 8640;
// The landscape letter page of a printer, in twips.
constexpr platform::PrinterPage kLandscape{15120, 11520, 2};

// Lot comments of 20,000 characters: words of 1 to 11 letters, a paragraph
// every 400 words or so.
const std::string& Comments() {
  static const std::string text = [] {
    std::mt19937 random(22);
    std::string t;
    int words = 0;
    while (t.size() < 20000) {
      if (!t.empty()) t += ++words % 400 == 0 ? "\r\n" : " ";
      for (unsigned n = 1 + random() % 11; n > 0; --n) t += char("etaoinshrdlucmfwypvbgkqjxzETAON.,"[random() % 33]);
    }
    t.resize(20000);
    return t;
  }();
  return text;
}

// A page canvas in twips with the sheet's font.
struct Canvas : platform::RecordingSurface {
  Canvas() : platform::RecordingSurface(1008, 768) { SetFontSize(10); }
};

void BM_WrapComments(benchmark::State& state) {
  Canvas canvas;
  bench::CpuTimer timer;
  size_t lines = 0;
  for (auto _ : state) {
    canvas.ClearCalls();
    timer.Time(state, [&] { lines = printing::WrapLotComments(Comments(), canvas, 0, 0, kSixInches, 1e9).Lines.size(); });
  }
  state.counters["lines"] = double(lines);
  Means()["wrap"] = timer.Mean(state);
}
BENCHMARK(BM_WrapComments)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WrapFloor(benchmark::State& state) {
  Canvas canvas;
  bench::CpuTimer timer;
  for (auto _ : state)
    timer.Time(state, [&] {
      double sum = 0;
      for (char c : Comments()) sum += canvas.TextWidth(std::string(1, c));
      benchmark::DoNotOptimize(sum);
    });
  Means()["wrapfloor"] = timer.Mean(state);
}
BENCHMARK(BM_WrapFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

// The pan window on the first lot of the largest section of the generated cemetery.
frmPan& Pan() {
  static frmPan* w = nullptr;
  if (w) return *w;
  bench::OpenedCemetery("lotsheet", bench::SmallPictures());
  const bench::LargestSection largest = bench::MakeLargestSectionCurrent();
  std::fprintf(stderr, "largest section with %d lots\n", largest.lots);
  w = new frmPan;
  return *w;
}

void BM_PanPage(benchmark::State& state) {
  frmPan& w = Pan();
  platform::RecordingPrinter printer(kLandscape);
  printing::PrintRunState& run = printing::PrintRun();
  run.PrintInProgress = true;
  bench::CpuTimer timer;
  for (auto _ : state) {
    run.Job = printer.StartJob("pan page");
    timer.Time(state, [&] { w.PrintPanWindow(); });
    run.Job->Abort();
  }
  run.Job.reset();
  run.PrintInProgress = false;
  if (w.PrintCount == 0) state.SkipWithError("no page was composed");
  Means()["panpage"] = timer.Mean(state);
}
BENCHMARK(BM_PanPage)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PanWindowAtPageSize(benchmark::State& state) {
  frmPan& w = Pan();
  printing::PrintRun().PrintInProgress = true;
  w.ArrangePanWindow(int32_t(kLandscape.widthTwips), int32_t(kLandscape.heightTwips - 720));
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { w.DrawPanWindow(); });
  printing::PrintRun().PrintInProgress = false;
  Means()["panwindow"] = timer.Mean(state);
}
BENCHMARK(BM_PanWindowAtPageSize)->UseManualTime()->Unit(benchmark::kMillisecond);

bool CheckFloors() {
  auto& m = Means();
  bool ok = true;
  auto check = [&](const char* what, double value, double limit) {
    const bool held = value <= limit;
    ok = ok && held;
    std::printf("%-52s %9.2f ms  limit %9.2f ms  %s\n", what, value * 1e3, limit * 1e3, held ? "held" : "MISSED");
  };
  if (m.count("wrap")) check("wrap of 20,000 characters <= 30 ms", m["wrap"], 0.030);
  if (m.count("wrap") && m.count("wrapfloor"))
    std::printf("%-52s %9.2f ms  (wrap %.2f x floor)\n", "floor: each character's width once", m["wrapfloor"] * 1e3,
                m["wrap"] / m["wrapfloor"]);
  if (m.count("panpage") && m.count("panwindow"))
    check("pan page <= 2 x DrawPanWindow at page size", m["panpage"], 2 * m["panwindow"]);
  return ok;
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem, CheckFloors); }
