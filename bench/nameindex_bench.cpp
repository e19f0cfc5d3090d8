// The name index on the large generated cemetery (bench/generate_cemetery.h:
// 30,000 grave rows, 6,000 lots).
//
//   BM_CopyGridTable        CopyGridTable(GrvGrid, ReportGrid, "ALL", 0)
//   BM_CopyAndSortKeys      the copy and a std::stable_sort of the rows' name
//                           keys, for scale
//   BM_LoadNameIndexGrid    the index's load: the copy and the sort of the rows
//   BM_TypAndFindStrucRcd   one pass over the rows: the type test and the
//                           lot's FindStrucRcd, for scale
//   BM_LayoutNameIndex      the layout of a section's index, grid loaded
//   BM_DrawOnePage          the whole index (100 x 100 in, no inset) drawn on
//                           one 2400 x 2400 surface; counter: TextWidth calls
//                           per name
//   BM_DrawBigTiles         the same index printed full size as 10 x 10
//                           tiles, each drawing only its own lines
//   BM_DrawMapAndSave       the cemetery drawn 10 in wide at 200 px/in into
//                           a QImage and saved as BMP, for scale
//   BM_RenderMapBitmap      the bitmap export's drawing and save of the same
// Aims: load <= 200 ms and <= 3x the copy and sort; layout <= 50 ms and
// <= 3x its pass; one page <= 1 s with <= 6 measurements per name; the big
// index <= 10x one page; the bitmap <= 1.2x its drawing and save.
#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/options_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "printing/logic/mapbitmap.h"
#include "printing/logic/nameindex_layout.h"
#include "render/drawmap.h"
#include "render/nameindex.h"

namespace {

struct BenchIndex {
  bench::GeneratedFolder db{"nameindexbench"};
  int32_t cemetery = 0, section = 0, idx = 0;

  BenchIndex() {
    db.Open();
    core::StartUpValues().ScreenDpiX = core::StartUpValues().ScreenDpiY = 96;
    cemetery = core::FindStrucRcd("", "CEM");
    section = core::FindStrucRcd("", "SEC");
    idx = core::StructureModel().IdxRcd;
    std::fprintf(stderr, "%d grave rows\n", db.made.graveRows);
  }
  // An index of the whole cemetery, width x height inches, without an inset.
  void LayOut(int32_t scope, float widthIn, float heightIn) {
    core::Options().IdxCemPos = 10;
    render::NameIndexLayout in = render::NameIndexPage().Layout;
    in.IdxScopeRcd = scope;
    in.IdxInsetRcd = cemetery;
    in.IdxAreaWidth = widthIn * 96, in.IdxAreaHeight = heightIn * 96;
    in.IdxInsetWidth = 0;
    const std::string refused = printing::LayoutNameIndex(in);
    if (!refused.empty()) std::fprintf(stderr, "layout refused: %s\n", refused.c_str());
    core::StrucRcd& rc = core::StructureModel().StrucRcds[idx];
    rc.XSize = in.IdxAreaWidth, rc.YSize = in.IdxAreaHeight;
  }
};

BenchIndex& Index() {
  static BenchIndex b;
  return b;
}

void BM_CopyGridTable(benchmark::State& state) {
  Index();
  for (auto _ : state) core::CopyGridTable(*core::Tables().GrvGrid, core::SelectTable().ReportGrid, "ALL", 0);
}
BENCHMARK(BM_CopyGridTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyAndSortKeys(benchmark::State& state) {
  Index();
  const core::GrvColumns& c = core::Tables().GrvCols;
  for (auto _ : state) {
    core::TableGrid& g = core::SelectTable().ReportGrid;
    core::CopyGridTable(*core::Tables().GrvGrid, g, "ALL", 0);
    std::vector<std::pair<std::string, int32_t>> keys;
    keys.reserve(size_t(g.Rows()));
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r) {
      std::string key;
      for (int32_t col : {c.Last, c.First, c.Lot}) key += platform::UpperCase(g.Text(r, col)) + '\1';
      keys.emplace_back(std::move(key), r);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(keys.data());
  }
}
BENCHMARK(BM_CopyAndSortKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadNameIndexGrid(benchmark::State& state) {
  Index();
  for (auto _ : state) render::LoadNameIndexGrid();
}
BENCHMARK(BM_LoadNameIndexGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TypAndFindStrucRcd(benchmark::State& state) {
  Index();
  render::LoadNameIndexGrid();
  const core::TableGrid& g = core::SelectTable().ReportGrid;
  const core::GrvColumns& c = core::Tables().GrvCols;
  const std::string& opts = core::Options().NameIndexOpts;
  for (auto _ : state) {
    int32_t found = 0;
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r)
      if (opts.find(g.Text(r, c.Typ)) != std::string::npos &&
          core::FindStrucRcd(platform::UpperCase(g.Text(r, c.Lot)), "LOT") > 0)
        ++found;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_TypAndFindStrucRcd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LayoutNameIndex(benchmark::State& state) {
  BenchIndex& b = Index();
  render::LoadNameIndexGrid();
  for (auto _ : state) b.LayOut(b.section, 8.25f, 10);
  state.counters["names"] = render::NameIndexPage().Layout.IdxNameCount;
}
BENCHMARK(BM_LayoutNameIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr float kBigIndex = 100;  // inches a side: names of about 9 points

void DrawIndexOn(platform::Surface& surface, float x1, float y1, float x2, float y2) {
  render::DrawRequest request;
  request.Surface = &surface;
  request.Level = render::DetailLevel::GraveIds;
  request.MapPreviewActive = true;
  render::DrawMap(request, x1, y1, x2, y2, Index().idx);
}

void BM_DrawOnePage(benchmark::State& state) {
  BenchIndex& b = Index();
  b.LayOut(b.cemetery, kBigIndex, kBigIndex);
  const float side = kBigIndex * 96;
  platform::ImageSurface surface(2400, 2400);
  DrawIndexOn(surface, 0, 0, side, side);  // the lines are flowed once
  render::NameIndexPage().TextWidthCalls = 0;
  int64_t pages = 0;
  for (auto _ : state) {
    DrawIndexOn(surface, 0, 0, side, side);
    ++pages;
  }
  const double names = render::NameIndexPage().Layout.IdxNameCount;
  state.counters["names"] = names;
  state.counters["widths/name"] = double(render::NameIndexPage().TextWidthCalls) / double(pages) / names;
  bench::Keep(state, "widths_per_name",
              double(render::NameIndexPage().TextWidthCalls) / double(pages) / names);
  state.counters["pt"] = surface.FontSize();
}
BENCHMARK(BM_DrawOnePage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawBigTiles(benchmark::State& state) {
  BenchIndex& b = Index();
  b.LayOut(b.cemetery, kBigIndex, kBigIndex);
  const float side = kBigIndex * 96, tile = side / 10;
  platform::ImageSurface surface(2400, 2400);
  for (auto _ : state)
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 10; ++j) DrawIndexOn(surface, j * tile, i * tile, (j + 1) * tile, (i + 1) * tile);
}
BENCHMARK(BM_DrawBigTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string BitmapPath() { return Index().db.root + "/bench.bmp"; }

void BM_DrawMapAndSave(benchmark::State& state) {
  BenchIndex& b = Index();
  const core::StrucRcd& rc = core::StructureModel().StrucRcds[b.cemetery];
  const int w = 2000, h = int(std::round(w * rc.YSize / rc.XSize));
  for (auto _ : state) {
    platform::ImageSurface surface(w, h);
    render::DrawRequest request;
    request.Surface = &surface;
    request.Level = render::DetailLevel::GraveIds;
    render::DrawMap(request, 0, 0, rc.XSize, rc.YSize, b.cemetery);
    surface.Image().save(QString::fromStdString(BitmapPath()), "BMP");
  }
}
BENCHMARK(BM_DrawMapAndSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderMapBitmap(benchmark::State& state) {
  BenchIndex& b = Index();
  printing::MapBitmapJob job;
  job.Record = b.cemetery;
  job.Request.Level = render::DetailLevel::GraveIds;
  for (auto _ : state) {
    QImage picture;
    printing::RenderMapBitmap(job, 10, picture);
    picture.save(QString::fromStdString(BitmapPath()), "BMP");
  }
}
BENCHMARK(BM_RenderMapBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

bool CheckAims() {
  bench::Aims aims;
  const auto& m = bench::Figures();
  aims.Within("index load <= 200 ms", "BM_LoadNameIndexGrid", 0.200);
  aims.AtMost("index load <= 3 x copy and sort", "BM_LoadNameIndexGrid", 3, "BM_CopyAndSortKeys");
  aims.Within("layout <= 50 ms", "BM_LayoutNameIndex", 0.050);
  aims.AtMost("layout <= 3 x its pass", "BM_LayoutNameIndex", 3, "BM_TypAndFindStrucRcd");
  aims.Within("one page <= 1 s", "BM_DrawOnePage", 1.0);
  if (m.count("widths_per_name"))
    aims.CheckIn("measurements per name <= 6", m.at("widths_per_name"), 6, "");
  aims.AtMost("big index <= 10 x one page", "BM_DrawBigTiles", 10, "BM_DrawOnePage");
  aims.AtMost("bitmap <= 1.2 x its drawing and save", "BM_RenderMapBitmap", 1.2,
              "BM_DrawMapAndSave");
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, CheckAims);
}
