// The pieces of a lot page that come from the neighbouring lots and the
// markers, over the generated cemetery (6,000 lots, 300 blocks with 12
// markers each), each timed against its floor in the same run, alternately:
//
//   BM_AreaLots     the AREA LOTS map of one lot page (window, boxes and
//                   labels of the lots inside it): <= 1 ms a page; the
//                   floor is writing the same lines into a page plainly
//                   (held under 20 x it: the pieces are built, escaped and
//                   URL-encoded there)
//   BM_AreaLotsOnce the lot edges and bucket grids a build makes once
//                   (quoted, with the page that pays for them)
//   BM_LotMarkers   the marker icons of one lot page, its block's file read
//                   once a build: quoted beside the same floor
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "core/options_state.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "web/logic/area_lots.h"
#include "web/logic/lot_markers.h"
#include "web/logic/lot_parts_cache.h"
#include "web/logic/page_frame.h"
#include "web/logic/site_build.h"

namespace {

// Every 25th lot of the cemetery: 240 pages of one timing.
std::vector<int32_t> SampleLots() {
  bench::OpenedCemetery("weblotparts", bench::SmallPictures());
  std::vector<int32_t> lots;
  const core::StructureModelState& m = core::StructureModel();
  int n = 0;
  for (int32_t r = core::kFirstRecordRow; size_t(r) < m.StrucTypes.size(); ++r)
    if (m.StrucTypes[size_t(r)] == "LOT" && n++ % 25 == 0) lots.push_back(r);
  return lots;
}

// The AREA LOTS window of a lot page as the lot page sizes it.
web::LotPageLayout LayoutOf(int32_t lot) {
  const core::StructureModelState& m = core::StructureModel();
  const core::StrucRcd& cem = m.StrucRcds[size_t(m.CurCem)];
  web::LotPageLayout l;
  float w = m.StrucRcds[size_t(lot)].XSize < 50 ? 400 : 1000;
  if (cem.XSize < w) w = cem.XSize;
  float h = w * float(l.areaMapHeight) / float(l.areaMapWidth);
  if (cem.YSize < h) h = cem.YSize, w = h * float(l.areaMapWidth) / float(l.areaMapHeight);
  l.windowWidth = w;
  l.windowHeight = h;
  l.areaScale = float(l.areaMapWidth) / w;
  l.gridRows = 2;
  l.gridCols = 4;
  l.gridWidth = 800;
  return l;
}

web::SiteBuild NewBuild() {
  web::BuildSettings s;
  web::SiteBuild b;
  b.settings = s;
  b.picDir = core::Options().PicDir;
  return b;
}

// The floor: the same lines into a page, copied.
void Plain(const std::vector<std::vector<std::string>>& pages) {
  for (const std::vector<std::string>& lines : pages) {
    web::WebPage page;
    for (const std::string& l : lines) page.Line(l);
    benchmark::DoNotOptimize(page);
  }
}

void BM_AreaLots(benchmark::State& state) {
  const std::vector<int32_t> lots = SampleLots();
  web::SiteBuild b = NewBuild();
  std::vector<std::vector<std::string>> written(lots.size());
  size_t bytes = 0, boxes = 0;
  for (size_t i = 0; i < lots.size(); ++i) {  // the build's one-time work, and the floor's lines
    web::WebPage page;
    web::LotPageLayout l = LayoutOf(lots[i]);
    web::WriteAreaLots(b, page, l, lots[i]);
    written[i] = page.Lines();
    for (const std::string& line : page.Lines()) bytes += line.size() + 2, boxes += line.rfind("<img", 0) == 0;
  }
  bench::Interleaved timer;
  for (auto _ : state)
    timer.Time(state, [&] { Plain(written); },
               [&] {
                 for (int32_t lot : lots) {
                   web::WebPage page;
                   web::LotPageLayout l = LayoutOf(lot);
                   web::WriteAreaLots(b, page, l, lot);
                   benchmark::DoNotOptimize(page);
                 }
               });
  const double pages = double(lots.size());
  bench::Keep(state, "area lots a page", timer.WorkMedian() / pages);
  bench::Keep(state, "area lots floor a page", timer.FloorMedian() / pages);
  state.counters["pages"] = pages;
  state.counters["bytes a page"] = double(bytes) / pages;
  state.counters["boxes a page"] = double(boxes) / pages;
}
BENCHMARK(BM_AreaLots)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AreaLotsOnce(benchmark::State& state) {
  const std::vector<int32_t> lots = SampleLots();
  bench::CpuTimer timer;
  for (auto _ : state) {
    web::SiteBuild b = NewBuild();
    timer.Time(state, [&] {
      web::WebPage page;
      web::LotPageLayout l = LayoutOf(lots.front());
      web::WriteAreaLots(b, page, l, lots.front());
      benchmark::DoNotOptimize(page);
    });
  }
  bench::Keep(state, "area lots first page", timer.Mean(state));
}
BENCHMARK(BM_AreaLotsOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LotMarkers(benchmark::State& state) {
  const std::vector<int32_t> lots = SampleLots();
  web::SiteBuild b = NewBuild();
  b.picListing = core::ListPicDir(b.picDir);
  std::vector<std::vector<std::string>> written(lots.size());
  size_t icons = 0;
  for (size_t i = 0; i < lots.size(); ++i) {
    web::WebPage page;
    web::WriteLotMarkers(b, page, LayoutOf(lots[i]), lots[i]);
    written[i] = page.Lines();
    icons += page.Lines().size();
  }
  bench::Interleaved timer;
  for (auto _ : state)
    timer.Time(state, [&] { Plain(written); },
               [&] {
                 for (int32_t lot : lots) {
                   web::WebPage page;
                   web::WriteLotMarkers(b, page, LayoutOf(lot), lot);
                   benchmark::DoNotOptimize(page);
                 }
               });
  const double pages = double(lots.size());
  bench::Keep(state, "markers a page", timer.WorkMedian() / pages);
  bench::Keep(state, "markers floor a page", timer.FloorMedian() / pages);
  state.counters["icons a page"] = double(icons) / pages;
}
BENCHMARK(BM_LotMarkers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

bool CheckAims() {
  bench::Aims aims;
  aims.Within("AREA LOTS of one lot page <= 1 ms", "area lots a page", 0.001);
  aims.AtMost("AREA LOTS of a page <= 20 x its lines written plainly", "area lots a page", 20,
              "area lots floor a page");
  aims.Within("the marker icons of one lot page <= 1 ms", "markers a page", 0.001);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, bench::RunOptions{5, CheckAims});
}
