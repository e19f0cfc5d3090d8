// Map drawing on the large generated cemetery (bench/generate_cemetery.h:
// 300 blocks in 10 sections, 6,000 lots, block marker files), each drawing
// into a 1200 x 800 image surface as the main window's panes do.
//
//   BM_DrawLargestSectionGrv   the section with the most lots at "grv" with
//                              "cur,sel" (its lots, blocks and markers)
//   BM_DrawLargestSectionGrvNoMarkers  the same without block markers
//   BM_DrawCemeterySec         the whole cemetery at "sec" (each section
//                              one labelled box)
//   BM_DrawCemeteryGrv         the whole cemetery at "grv", for scale
//   BM_DrawCemeteryNam         the whole cemetery at "nam" with "cur,sel":
//                              every lot with its cells, owner and burial
//                              lines (the pan window's worst case)
//   BM_DrawLargestSectionNam   the section with the most lots at "nam"
//   BM_DrawLotCloseUp          the current lot alone at "nam" in close-up
//                              mode with its block's markers around it
// Aims: the largest section at "grv" within 16 ms, the whole cemetery at
// "nam" within 50 ms, so a click stays instant.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "core/database.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "platform/surface.h"
#include "render/drawmap.h"

namespace {

struct BenchMap {
  bench::GeneratedFolder db{"renderbench", bench::SmallPictures()};
  int32_t cemetery = 0, largestSection = 0;
  int lotsInLargest = 0;

  BenchMap() {
    db.Open();
    const core::StructureModelState& g = core::StructureModel();
    cemetery = core::FindStrucRcd("", "CEM");
    const bench::LargestSection largest = bench::MakeLargestSectionCurrent();
    largestSection = largest.record;
    lotsInLargest = largest.lots;
    std::fprintf(stderr, "largest section %s with %d lots\n", g.StrucIds[largestSection].c_str(), lotsInLargest);
  }
};

BenchMap& Map() {
  static BenchMap m;
  return m;
}

// switches: the window switches of the drawing.
void Draw(benchmark::State& state, int32_t record, const char* level, const char* options,
          const render::DrawRequest& switches = {}) {
  const core::StrucRcd& rc = core::StructureModel().StrucRcds[record];
  platform::ImageSurface surface(1200, 800);
  render::DrawRequest request = switches;
  request.Surface = &surface;
  request.Level = render::ParseDetailLevel(level);
  request.SetOptions(options);
  for (auto _ : state) {
    surface.Cls();
    render::DrawMap(request, 0, 0, rc.XSize, rc.YSize, record);
    benchmark::DoNotOptimize(surface.Image());
  }
}

void BM_DrawLargestSectionGrv(benchmark::State& state) {
  Draw(state, Map().largestSection, "grv", "cur,sel");
  state.counters["lots"] = Map().lotsInLargest;
}
BENCHMARK(BM_DrawLargestSectionGrv)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same without the block markers (their files are read at every
// drawing), to tell the markers' share from the lots'.
void BM_DrawLargestSectionGrvNoMarkers(benchmark::State& state) {
  render::DrawRequest web;
  web.WebMapMode = true;
  Draw(state, Map().largestSection, "grv", "cur,sel", web);
}
BENCHMARK(BM_DrawLargestSectionGrvNoMarkers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawCemeterySec(benchmark::State& state) { Draw(state, Map().cemetery, "sec", "cur,sel"); }
BENCHMARK(BM_DrawCemeterySec)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawCemeteryGrv(benchmark::State& state) { Draw(state, Map().cemetery, "grv", "cur,sel"); }
BENCHMARK(BM_DrawCemeteryGrv)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawCemeteryNam(benchmark::State& state) { Draw(state, Map().cemetery, "nam", "cur,sel"); }
// The first drawing also loads fonts and glyph caches: time enough rounds.
BENCHMARK(BM_DrawCemeteryNam)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_DrawLargestSectionNam(benchmark::State& state) { Draw(state, Map().largestSection, "nam", "cur,sel"); }
BENCHMARK(BM_DrawLargestSectionNam)->Unit(benchmark::kMillisecond)->UseRealTime();

// The current lot is the first lot of the largest section.
void BM_DrawLotCloseUp(benchmark::State& state) {
  Map();
  render::DrawRequest closeUp;
  closeUp.LotCloseUpMode = true;
  Draw(state, core::StructureModel().CurLot, "nam", "cur", closeUp);
}
BENCHMARK(BM_DrawLotCloseUp)->Unit(benchmark::kMillisecond)->UseRealTime();

bool CheckAims() {
  bench::Aims aims;
  aims.Within("largest section at grv <= 16 ms", "BM_DrawLargestSectionGrv", 0.016);
  aims.Within("whole cemetery at nam <= 50 ms", "BM_DrawCemeteryNam", 0.050);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, CheckAims);
}
