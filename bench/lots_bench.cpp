// Lot drawing with names on the large generated cemetery
// (bench/generate_cemetery.h: 6,000 lots of 8 graves, 30,000 grave rows,
// 300 blocks with marker files), into a 1200 x 800 image surface.
//
//   BM_DrawCemeteryNam     the whole cemetery at "nam" with "cur,sel": every
//                          lot with its cells, owner and burial lines (the
//                          pan window's worst case)
//   BM_DrawLargestSectionNam  the section of the current lot at "nam"
//   BM_DrawLotCloseUp      the current lot alone at "nam" in close-up mode
//                          with its block's markers around it
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/database.h"
#include "core/state.h"
#include "core/strucmodel.h"
#include "generate_cemetery.h"
#include "platform/surface.h"
#include "render/drawmap.h"
#include "render/state.h"

namespace {

bench::CemeterySize SmallPictures() {
  bench::CemeterySize size;
  size.pictures = 10;
  size.pictureBytes = 8 * 1024;
  return size;
}

struct BenchMap {
  bench::GeneratedFolder db{"lotsbench", SmallPictures()};
  int32_t cemetery = 0, section = 0, lot = 0;

  BenchMap() {
    db.Open();
    const core::CoreState& g = core::G();
    cemetery = core::FindStrucRcd("", "CEM");
    lot = g.CurLot;
    section = g.CurSec;
  }
};

BenchMap& Map() {
  static BenchMap m;
  return m;
}

void Draw(benchmark::State& state, int32_t record, const char* level, const char* options) {
  const core::StrucRcd& rc = core::G().StrucRcds[record];
  platform::ImageSurface surface(1200, 800);
  for (auto _ : state) {
    surface.Cls();
    render::DrawMap(surface, 0, 0, rc.XSize, rc.YSize, record, level, options);
    benchmark::DoNotOptimize(surface.Image());
  }
}

void BM_DrawCemeteryNam(benchmark::State& state) { Draw(state, Map().cemetery, "nam", "cur,sel"); }
// The first drawing also loads fonts and glyph caches: time enough rounds.
BENCHMARK(BM_DrawCemeteryNam)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_DrawLargestSectionNam(benchmark::State& state) { Draw(state, Map().section, "nam", "cur,sel"); }
BENCHMARK(BM_DrawLargestSectionNam)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawLotCloseUp(benchmark::State& state) {
  render::R().LotCloseUpMode = true;
  Draw(state, Map().lot, "nam", "cur");
  render::R().LotCloseUpMode = false;
}
BENCHMARK(BM_DrawLotCloseUp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Texts need the font database of a GUI application; headless, offscreen.
int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
