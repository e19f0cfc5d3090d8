// The lot window's four maps on the large generated cemetery, the window at
// 1920 x 1080 on a lot of the largest section, each with the floor it is
// held to, measured in the same run:
//
//   BM_LotCloseUp       the lot alone at "nam" in close-up mode, at the size
//                       of the window's lot map
//   BM_CemeterySec      the whole cemetery at "sec", at the size of the
//                       window's cemetery map
//   BM_DrawLotMaps      the window's four maps, captions and frames
//                       (<= 2 x (close-up + 3 x cemetery at "sec") and <= 60 ms)
//   BM_SectionGrv       the section at "grv" with "cur,sel", at the size of
//                       the enlarged section map
//   BM_EnlargedSection  the enlarged section map drawn again at "grv" (its
//                       frame, caption and picture)
//                       (<= 1.2 x the bare section drawing and <= 150 ms)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "bench_support.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "lots/frmOwner.h"
#include "platform/scripted_prompts.h"
#include "platform/surface.h"
#include "render/drawmap.h"

namespace {

// The lot window open at 1920 x 1080 on the first lot of the largest section.
frmOwner& Window() {
  static frmOwner* w = nullptr;
  if (w) return *w;
  bench::OpenedCemetery("lotmaps", bench::SmallPictures());
  const bench::LargestSection largest = bench::MakeLargestSectionCurrent();
  std::fprintf(stderr, "largest section with %d lots\n", largest.lots);
  w = lots::OpenLotWindow(core::StructureModel().CurLot);
  if (!w) return *w;
  w->resize(1920, 1080);
  QApplication::processEvents();
  w->LoadLot(0, 0);
  return *w;
}

// One bare drawing of a record at a size, as render_bench draws it.
void Draw(benchmark::State& state, const char* name, int32_t record, int w, int h, const char* level,
          const char* options, const render::DrawRequest& switches = {}) {
  const core::StrucRcd& rc = core::StructureModel().StrucRcds[record];
  platform::ImageSurface surface(std::max(1, w), std::max(1, h));
  render::DrawRequest request = switches;
  request.Surface = &surface;
  request.Level = render::ParseDetailLevel(level);
  request.SetOptions(options);
  bench::CpuTimer timer;
  for (auto _ : state)
    timer.Time(state, [&] {
      surface.Cls();
      render::DrawMap(request, 0, 0, rc.XSize, rc.YSize, record);
      benchmark::DoNotOptimize(surface.Image());
    });
  bench::Keep(state, name, timer.Mean(state));
}

void BM_LotCloseUp(benchmark::State& state) {
  frmOwner& w = Window();
  const platform::ImageSurface* s = w.MapSurface(frmOwner::LotMap);
  render::DrawRequest closeUp;
  closeUp.LotCloseUpMode = true;
  Draw(state, "closeup", core::StructureModel().CurLot, s ? s->WidthPx() : 1, s ? s->HeightPx() : 1, "nam",
       "cur", closeUp);
}
BENCHMARK(BM_LotCloseUp)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CemeterySec(benchmark::State& state) {
  frmOwner& w = Window();
  const platform::ImageSurface* s = w.MapSurface(frmOwner::CemeteryMap);
  Draw(state, "cemsec", core::FindStrucRcd("", "CEM"), s ? s->WidthPx() : 1, s ? s->HeightPx() : 1, "sec",
       "cur,sel");
}
BENCHMARK(BM_CemeterySec)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DrawLotMaps(benchmark::State& state) {
  frmOwner& w = Window();
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { w.DrawLotMaps(); });
  for (int m = 0; m < 4; ++m)
    if (!w.MapSurface(static_cast<frmOwner::MapIndex>(m))) state.SkipWithError("a map was not drawn");
  bench::Keep(state, "lotmaps", timer.Mean(state));
}
BENCHMARK(BM_DrawLotMaps)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SectionGrv(benchmark::State& state) {
  frmOwner& w = Window();
  w.EnlargeLocationMap(frmOwner::SectionMap, "SECTION", "grv");
  const platform::ImageSurface* s = w.MapSurface(frmOwner::SectionMap);
  Draw(state, "secgrv", core::StructureModel().CurSec, s ? s->WidthPx() : 1, s ? s->HeightPx() : 1, "grv",
       core::StartUpValues().ShowSelGraves == "Y" ? "cur,sel" : "cur");
  state.counters["width"] = s ? s->WidthPx() : 0;
}
BENCHMARK(BM_SectionGrv)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EnlargedSection(benchmark::State& state) {
  frmOwner& w = Window();
  w.EnlargeLocationMap(frmOwner::SectionMap, "SECTION", "grv");
  bench::CpuTimer timer;
  const std::string options = core::StartUpValues().ShowSelGraves == "Y" ? "cur,sel" : "cur";
  const int32_t section = core::StructureModel().CurSec;
  // The map itself; the enlarging's load of the lot is the lot window's.
  for (auto _ : state)
    timer.Time(state, [&] { w.DrawLocationMap(frmOwner::SectionMap, section, "SECTION", "grv", options); });
  bench::Keep(state, "enlarged", timer.Mean(state));
  w.LoadLot(0, 0);
}
BENCHMARK(BM_EnlargedSection)->UseManualTime()->Unit(benchmark::kMillisecond);

bool CheckFloors() {
  auto& m = bench::Figures();
  bench::Aims aims;
  auto check = [&aims](const char* what, double value, double limit) { aims.Check(what, value, limit); };
  if (m.count("lotmaps") && m.count("closeup") && m.count("cemsec"))
    check("DrawLotMaps <= 2 x (close-up + 3 x cemetery sec)", m["lotmaps"], 2 * (m["closeup"] + 3 * m["cemsec"]));
  if (m.count("lotmaps")) check("DrawLotMaps <= 60 ms", m["lotmaps"], 0.060);
  if (m.count("enlarged") && m.count("secgrv"))
    check("enlarged section at grv <= 1.2 x section grv", m["enlarged"], 1.2 * m["secgrv"]);
  if (m.count("enlarged")) check("enlarged section at grv <= 150 ms", m["enlarged"], 0.150);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem, CheckFloors); }
