// The cemetery map of the web build over the generated cemetery (6,000 lots):
//
//   BM_MapPictures   the large map ("grv") and the small one ("blk") drawn
//                    and made JPEG, each step reported apart ("grv draw",
//                    "blk draw", "jpeg")
//   BM_MapAreas      the page's area lines of every lot made and staged:
//                    <= 3 x putting the same lines together plainly from
//                    their values and writing them (alternately timed)
//   BM_CemeteryBox   the CEMETERY box of every lot page of one build (its
//                    cells worked out once, at the first page): <= 1 ms a
//                    page; the first page's cells reported apart
//   BM_MapPage       the whole map page (both pictures, the page): <= 2 s
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/options_state.h"
#include "core/strucmodel_state.h"
#include "platform/files.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "render/drawmap.h"
#include "render/request.h"
#include "web/logic/cemetery_map.h"
#include "web/logic/lot_page_layout.h"
#include "web/logic/page_frame.h"
#include "web/logic/site_build.h"

namespace {
namespace pf = platform::files;

const std::string& Scratch() { return bench::ScratchFolder("mapbench"); }

// A build of the opened cemetery with its site folder made.
web::SiteBuild NewBuild() {
  bench::OpenedCemetery("webmap", bench::SmallPictures());
  web::BuildSettings s;
  s.total = true;
  web::SiteBuild b = web::PrepareBuild(s, Scratch());
  std::filesystem::create_directories(pf::SystemPath(b.paths.rootDir));
  b.lots = web::BuildLotList();
  return b;
}

void BM_MapPictures(benchmark::State& state) {
  web::SiteBuild b = NewBuild();
  const web::CemeteryMapCache& c = web::CemeteryMap(b);
  std::vector<double> grv, blk, jpeg;
  int64_t bytes = 0;
  for (auto _ : state) {
    const double t0 = bench::CpuSeconds();
    const web::CanvasSize big = web::MapCanvasSize(960, c.xSize, c.ySize);
    platform::ImageSurface large(big.width, big.height);
    render::DrawRequest r1(large, "grv", "sel");
    r1.WebMapMode = true;
    render::DrawMap(r1, 0, 0, c.xSize, c.ySize, c.cemetery);
    const double t1 = bench::CpuSeconds();
    const web::CanvasSize small = web::MapCanvasSize(200, c.xSize, c.ySize);
    platform::ImageSurface little(small.width, small.height);
    render::DrawRequest r2(little, "blk", "xxx");
    r2.WebMapMode = true;
    render::DrawMap(r2, 0, 0, c.xSize, c.ySize, c.cemetery);
    const double t2 = bench::CpuSeconds();
    std::string a, s, error;
    if (!web::EncodeJpeg(large.Image(), web::kMapJpegQuality, a, error) ||
        !web::EncodeJpeg(little.Image(), web::kMapJpegQuality, s, error))
      state.SkipWithError("no JPEG");
    const double t3 = bench::CpuSeconds();
    grv.push_back(t1 - t0);
    blk.push_back(t2 - t1);
    jpeg.push_back(t3 - t2);
    bytes = int64_t(a.size() + s.size());
    state.SetIterationTime(t3 - t0);
  }
  bench::Keep(state, "grv draw", bench::Median(grv));
  bench::Keep(state, "blk draw", bench::Median(blk));
  bench::Keep(state, "jpeg", bench::Median(jpeg));
  state.counters["jpeg_bytes"] = double(bytes);
}
BENCHMARK(BM_MapPictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The page's lines as the map page makes them.
web::WebPage AreaPage(web::SiteBuild& b) {
  web::WebPage page;
  web::WritePageHeader(page, 2, b.frame);
  web::WriteMapAreas(b, page, 960.0 / web::CemeteryMap(b).xSize);
  page.Line("</html>");
  return page;
}

// An area line's three values, as the page holds them.
struct AreaParts {
  std::string shape, coords, href;
};
std::vector<AreaParts> SplitAreas(const std::vector<std::string>& lines) {
  std::vector<AreaParts> parts;
  for (const std::string& l : lines) {
    if (l.rfind("<area", 0) != 0) continue;
    auto value = [&l](const char* name) {
      const size_t at = l.find(std::string(name) + "=\"") + std::string(name).size() + 2;
      return l.substr(at, l.find('"', at) - at);
    };
    parts.push_back({value("shape"), value("coords"), value("href")});
  }
  return parts;
}

void BM_MapAreas(benchmark::State& state) {
  web::SiteBuild b = NewBuild();
  const web::WebPage made = AreaPage(b);
  const std::vector<AreaParts> parts = SplitAreas(made.Lines());
  const std::string plain = Scratch() + "/plain.htm";
  size_t bytes = 0;
  bench::Interleaved timer;
  for (auto _ : state)
    timer.Time(
        state,
        [&] {
          // The same lines put together plainly from their values, into a
          // page and its file.
          web::WebPage page;
          web::WritePageHeader(page, 2, b.frame);
          for (const AreaParts& a : parts)
            page.Line("<area shape=\"" + a.shape + "\" coords=\"" + a.coords + "\" href=\"" + a.href + "\">");
          page.Line("</html>");
          const std::string out = page.Bytes();
          const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
          if (fd < 0 || ::write(fd, out.data(), out.size()) != ssize_t(out.size())) std::abort();
          ::close(fd);
          bytes = out.size();
        },
        [&] { web::StagePage(b, pf::JoinPath(b.paths.rootDir, "cemmap.htm"), AreaPage(b)); });
  if (b.report.errors) state.SkipWithError("the page was not written");
  if (bytes != made.Bytes().size()) state.SkipWithError("the floor wrote other bytes");
  state.counters["bytes"] = double(bytes);
  state.counters["area lines"] = double(parts.size());
  bench::Keep(state, "areas floor", timer.FloorMedian());
  bench::Keep(state, "areas", timer.WorkMedian());
}
BENCHMARK(BM_MapAreas)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The AREA LOTS window of a lot page of the generated cemetery: one that
// cuts the small map into 52 x 9 cells, as the lot pages' windows do.
web::LotPageLayout PageLayout(const web::CemeteryMapCache& c) {
  web::LotPageLayout l;
  l.windowWidth = c.xSize * 1.5f / 52;
  l.windowHeight = c.ySize * 1.5f / 9;
  return l;
}

void BM_CemeteryBox(benchmark::State& state) {
  web::SiteBuild opened = NewBuild();
  const web::LotPageLayout layout = PageLayout(web::CemeteryMap(opened));
  std::vector<double> first, perPage;
  size_t lines = 0, bytes = 0;
  for (auto _ : state) {
    web::SiteBuild b = NewBuild();
    const double t0 = bench::CpuSeconds();
    double t1 = t0;
    for (size_t k = 0; k < b.lots.size(); ++k) {
      web::WebPage page;
      web::WriteCemeteryBox(b, page, layout, b.lots[k].row);
      if (k == 0) {
        t1 = bench::CpuSeconds();
        lines = page.Lines().size();
        bytes = page.Bytes().size();
      }
    }
    const double t2 = bench::CpuSeconds();
    first.push_back(t1 - t0);
    perPage.push_back((t2 - t0) / double(b.lots.size()));
    state.SetIterationTime(t2 - t0);
  }
  bench::Keep(state, "box first page", bench::Median(first));
  bench::Keep(state, "box per page", bench::Median(perPage));
  state.counters["columns"] = double(web::CemeteryBoxGrid(web::CemeteryMap(opened).xSize, web::CemeteryMap(opened).ySize,
                                                        layout.windowWidth, layout.windowHeight, opened.smallMapWidth,
                                                        opened.smallMapHeight)
                                       .columns);
  state.counters["lines"] = double(lines);
  state.counters["bytes_a_page"] = double(bytes);
}
BENCHMARK(BM_CemeteryBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MapPage(benchmark::State& state) {
  NewBuild();
  for (auto _ : state) {
    web::SiteBuild b = NewBuild();
    const double t0 = bench::CpuSeconds();
    web::WriteCemMapPage(b);
    state.SetIterationTime(bench::CpuSeconds() - t0);
    if (b.report.errors) state.SkipWithError("the map page was not written");
  }
}
BENCHMARK(BM_MapPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

bool CheckFloors() {
  bench::Aims aims;
  aims.AtMost("area lines of 6,000 lots <= 3 x the same lines put together and written plainly", "areas", 3.0, "areas floor");
  aims.Within("CEMETERY box of a lot page <= 1 ms", "box per page", 0.001);
  aims.Within("whole map page <= 2 s", "BM_MapPage", 2.0);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, bench::RunOptions{3, CheckFloors});
}
