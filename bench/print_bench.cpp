// The map preview and its printing on the large generated cemetery
// (bench/generate_cemetery.h), each beside the floor it is held to, run in
// the same program:
//
//   BM_OpenPreview        the preview opened on the cemetery and closed:
//                         one page built at "lot"
//   BM_FloorThumbnailLot  one DrawMap at "lot" into a surface of that
//                         thumbnail's size            (aim: open <= 1.3 x + 100 ms)
//   BM_BuildNames/1, /16  BuildPreview at "nam" over 1 page and about 16
//   BM_FloorThumbnailsNam DrawMap at "nam" into the thumbnails' total pixels
//                                                     (aim: <= 1.5 x + 10 ms a page)
//   BM_PrintPdf16         16 pages at "nam" printed to a PDF file; counter
//                         peak_rss_mb
//   BM_FloorPdf16         the same tiles drawn, and the page images painted
//                         by QPdfWriter                (aim: <= 1.3 x)
//   BM_ShowDistances      one distance read-out        (aim: < 0.1 ms)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "core/corewindows.h"
#include "core/printer.h"
#include "core/printer_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/scripted_prompts.h"
#include "platform/surface.h"
#include "platform/window_system.h"
#include "printing/frmprevue.h"
#include "printing/logic/pagegrid.h"
#include "printing/logic/preview_state.h"
#include "render/drawmap.h"
#include "render/request.h"

namespace {

// PDF files to a fixed path, as the program's PDF back end writes them.
class PdfTo : public platform::PrinterAccess {
 public:
  explicit PdfTo(std::string path) : path_(std::move(path)) {}
  std::optional<platform::PrinterPage> Page() override { return platform::PdfPage(1); }
  bool SetOrientation(int) override { return true; }
  std::unique_ptr<platform::PrintJob> StartJob(const std::string& title, const std::string&) override {
    return platform::StartPdfJob(title, path_, 1);
  }

 private:
  std::string path_;
};

struct Bench {
  bench::GeneratedFolder db{"printbench", bench::SmallPictures()};
  platform::ScriptedPromptsScope prompts;
  Bench() {
    db.Open();
    core::SetWindows(NewPrintingHooks());  // the map preview, without the main window
    platform::SetPrinterAccess(std::make_unique<PdfTo>(db.root + "/map.pdf"));
  }
  frmPrevue* Open() {
    core::ShowPrintPreview("CEM", "1", "");
    return printing::MapPreviewWindow();
  }
  static void Close() {
    printing::UnloadMapPreview();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A height that gives about 16 pages.
  static double SixteenPages(frmPrevue* w) {
    const core::StrucRcd& r = core::StructureModel().StrucRcds[size_t(printing::Preview().PreviewRcd)];
    for (double h = 1; h < 1000; h *= 1.05) {
      printing::PreviewPageGrid g;
      if (printing::ComputePageGrid(g, r.XSize, r.YSize, h * r.XSize / r.YSize, h, w->PrintPageWidth,
                                    w->PrintPageHeight) == printing::GridCheck::Ok &&
          g.PageCount >= 16)
        return h;
    }
    return 1;
  }
};

Bench& B() {
  static Bench b;
  return b;
}

void BM_OpenPreview(benchmark::State& state) {
  B();
  for (auto _ : state) {
    B().Open();
    Bench::Close();
  }
}
BENCHMARK(BM_OpenPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloorThumbnailLot(benchmark::State& state) {
  frmPrevue* w = B().Open();
  const printing::ViewScale v = w->PageView(1);
  const int32_t record = printing::Preview().PreviewRcd;
  Bench::Close();
  platform::ImageSurface surface(v.widthPx, v.heightPx);
  render::DrawRequest request(surface, "lot", "prt");
  request.MapPreviewActive = true;
  for (auto _ : state) {
    render::DrawMap(request, float(v.left), float(v.top), float(v.left + v.width), float(v.top + v.height), record);
    benchmark::DoNotOptimize(surface.Image());
  }
}
BENCHMARK(BM_FloorThumbnailLot)->Unit(benchmark::kMillisecond)->UseRealTime();

void SetPages(frmPrevue* w, bool sixteen) {
  w->optNames->setChecked(true);
  core::MapPreviewRequest().MapPrintHeight = sixteen ? Bench::SixteenPages(w) : 0;
}

void BM_BuildNames(benchmark::State& state) {
  frmPrevue* w = B().Open();
  SetPages(w, state.range(0) > 1);
  for (auto _ : state) w->BuildPreview();
  state.counters["pages"] = printing::Preview().PageGrid.PageCount;
  Bench::Close();
}
BENCHMARK(BM_BuildNames)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloorThumbnailsNam(benchmark::State& state) {
  frmPrevue* w = B().Open();
  SetPages(w, state.range(0) > 1);
  w->BuildPreview();
  const printing::PreviewPageGrid g = printing::Preview().PageGrid;
  const printing::ViewScale v = w->PageView(1);
  const int32_t record = printing::Preview().PreviewRcd;
  Bench::Close();
  // One surface holding every thumbnail's pixels, the whole record drawn on it.
  const core::StrucRcd& r = core::StructureModel().StrucRcds[size_t(record)];
  platform::ImageSurface surface(v.widthPx * g.PagesAcross, v.heightPx * g.PagesDown);
  render::DrawRequest request(surface, "nam", "prt");
  request.MapPreviewActive = true;
  for (auto _ : state) {
    render::DrawMap(request, 0, 0, r.XSize, r.YSize, record);
    benchmark::DoNotOptimize(surface.Image());
  }
  state.counters["pages"] = g.PageCount;
}
BENCHMARK(BM_FloorThumbnailsNam)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrintPdf16(benchmark::State& state) {
  frmPrevue* w = B().Open();
  SetPages(w, true);
  w->BuildPreview();
  const int32_t pages = std::min(16, printing::Preview().PageGrid.PageCount);
  for (int32_t n = 2; n <= pages; ++n) w->PageMouseUp(n, Qt::LeftButton, {}, 0, 0);
  for (auto _ : state) {
    B().prompts->ExpectMessage("Printed to", platform::MsgResult::OK);
    w->PrintSelectedPages();
  }
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  state.counters["pages"] = w->PagesPrinted;
  state.counters["peak_rss_mb"] = double(use.ru_maxrss) / 1024;
  Bench::Close();
}
BENCHMARK(BM_PrintPdf16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloorPdf16(benchmark::State& state) {
  frmPrevue* w = B().Open();
  SetPages(w, true);
  w->BuildPreview();
  const printing::PreviewPageGrid g = printing::Preview().PageGrid;
  const int32_t pages = std::min(16, g.PageCount);
  const std::string path = B().db.root + "/floor.pdf";
  for (auto _ : state) {
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(1440);
    QPainter painter(&writer);
    for (int32_t n = 0; n < pages; ++n) {
      float ox = 0, oy = 0;
      printing::PageOrigin(g, n / g.PagesAcross, n % g.PagesAcross, ox, oy);
      platform::ImageSurface page(768, 1008);
      w->RenderPreviewPage(page, ox, oy, g.PageW, g.PageH);
      if (n > 0) writer.newPage();
      painter.drawImage(QRectF(0, 0, 11520, 15120), page.Image());
    }
  }
  Bench::Close();
}
BENCHMARK(BM_FloorPdf16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShowDistances(benchmark::State& state) {
  frmPrevue* w = B().Open();
  double x = 0;
  for (auto _ : state) w->ShowDistances(x += 1.5, 40.25);
  Bench::Close();
}
BENCHMARK(BM_ShowDistances)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem); }
