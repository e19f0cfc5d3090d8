// The pan window's drawing on the large generated cemetery
// (bench/generate_cemetery.h): the main map at "nam" around a lot of the
// largest section at the default and the widest zoom, and the three
// locators, as one slider move draws them.
//
//   BM_DrawPanWindowDefault   DrawPanWindow at the default view
//   BM_DrawPanWindowWidest    DrawPanWindow at the slider's widest view
// Aim: under 50 ms and within 1.5 x (BM_DrawLargestSectionNam + 3 x
// BM_DrawCemeterySec of render_bench), so the slider stays interactive.
#include <benchmark/benchmark.h>
#include <QApplication>

#include <vector>

#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "generate_cemetery.h"
#include "panwindow/frmpan.h"
#include "platform/system.h"
#include "platform/window_system.h"

namespace {

struct BenchPan {
  bench::GeneratedFolder db{"panbench", [] {
                              bench::CemeterySize size;
                              size.pictures = 10;
                              size.pictureBytes = 8 * 1024;
                              return size;
                            }()};
  BenchPan() {
    db.Open();
    const core::StructureModelState& g = core::StructureModel();
    // A lot of the section with the most lots.
    std::vector<int> lots(g.StrucRcds.size(), 0);
    int32_t largest = 0;
    for (size_t r = 1; r < g.StrucRcds.size(); ++r) {
      if (g.StrucTypes[r] != "LOT") continue;
      for (int32_t o = g.StrucRcds[r].OwnNo, steps = 0; o > 0 && steps < 8; o = g.StrucRcds[o].OwnNo, ++steps)
        if (g.StrucTypes[o] == "SEC") {
          if (++lots[o] > (largest ? lots[largest] : 0)) largest = o;
          break;
        }
    }
    core::SetCurrentRcd(core::FindFirstLot(largest));
  }
};

BenchPan& Pan() {
  static BenchPan p;
  return p;
}

void DrawAt(benchmark::State& state, int32_t zoom) {
  Pan();
  frmPan w;
  w.resize(1600, 900);
  if (zoom > 0) w.PanViewHeight = zoom;
  for (auto _ : state) w.DrawPanWindow();
}

void BM_DrawPanWindowDefault(benchmark::State& state) { DrawAt(state, 0); }
BENCHMARK(BM_DrawPanWindowDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawPanWindowWidest(benchmark::State& state) { DrawAt(state, panwindow::kPanZoomMax); }
BENCHMARK(BM_DrawPanWindowWidest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  platform::ChooseEventDispatcher();
  QApplication app(argc, argv);
  platform::UseWindowSystem();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
