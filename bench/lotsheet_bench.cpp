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
//   BM_SheetFloor         what one lot sheet cannot do without: its four maps
//                         drawn by DrawMap at their sheet sizes, and one
//                         page-sized image written to a PDF
//   BM_HundredLots        100 lots printed "Multi" into one PDF job
//                         (<= 1.5 x 100 x BM_SheetFloor)
//   BM_PlanPerPage        a sheet's layout with its comments measured (grids
//                         filled, comments wrapped, regions computed) for a
//                         lot of 10 pages (<= 10 ms)
//   BM_TenPageLot         that lot of 10 pages into a PDF job (<= 3 s)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "bench_support.h"
#include "core/burials.h"
#include "core/printer.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "lots/logic/lot_comments.h"
#include "lots/logic/lot_maps.h"
#include "panwindow/frmpan.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "printing/logic/comment_wrap.h"
#include "printing/logic/lotsheet.h"
#include "printing/logic/printrun_state.h"
#include "printing/lotprint.h"
#include "render/drawmap.h"

namespace {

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
  bench::Keep(state, "wrap", timer.Mean(state));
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
  bench::Keep(state, "wrapfloor", timer.Mean(state));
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
  bench::Keep(state, "panpage", timer.Mean(state));
}
BENCHMARK(BM_PanPage)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PanWindowAtPageSize(benchmark::State& state) {
  frmPan& w = Pan();
  printing::PrintRun().PrintInProgress = true;
  w.ArrangePanWindow(int32_t(kLandscape.widthTwips), int32_t(kLandscape.heightTwips - 720));
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { w.DrawPanWindow(); });
  printing::PrintRun().PrintInProgress = false;
  bench::Keep(state, "panwindow", timer.Mean(state));
}
BENCHMARK(BM_PanWindowAtPageSize)->UseManualTime()->Unit(benchmark::kMillisecond);

const std::string& Folder() {
  static const std::string root = bench::OpenedCemetery("lotsheet", bench::SmallPictures()).root;
  return root;
}

printing::LotSheetRequest Landscape() {
  printing::LotSheetRequest r;
  r.PageWidth = kLandscape.widthTwips;
  r.PageHeight = kLandscape.heightTwips;
  return r;
}

// The first 100 lots of the largest section, as a lot list.
std::string HundredLots() {
  const core::StructureModelState& s = core::StructureModel();
  std::string list;
  int n = 0;
  for (size_t row = 1; row < s.StrucRcds.size() && n < 100; ++row)
    if (s.StrucTypes[row] == "LOT") {
      list += (list.empty() ? "" : ",") + s.StrucIds[row];
      ++n;
    }
  return list;
}

void BM_SheetFloor(benchmark::State& state) {
  Folder();
  bench::MakeLargestSectionCurrent();
  const core::StructureModelState& s = core::StructureModel();
  platform::RecordingSurface canvas(int(kLandscape.widthTwips / 15), int((kLandscape.heightTwips - 720) / 15));
  const printing::SheetPlan plan = printing::PlanLotSheet(Landscape(), canvas);
  const lots::LotLayout& l = plan.Layout;
  const std::string pdf = Folder() + "/floor.pdf";
  bench::CpuTimer timer;
  for (auto _ : state)
    timer.Time(state, [&] {
      const struct {
        int32_t record;
        lots::TwipRect at;
        const char* level;
      } maps[] = {{s.CurLot, l.picLot, "nam"},
                  {s.CurBlk, l.fraBlock, "lot"},
                  {s.CurSec, l.fraSection, "blk"},
                  {s.CurCem, l.fraCemetery, "sec"}};
      for (const auto& m : maps) {
        const core::StrucRcd& rc = s.StrucRcds[size_t(m.record)];
        platform::ImageSurface surface(std::max(1, int(m.at.width / 15)), std::max(1, int(m.at.height / 15)));
        render::DrawRequest request(surface, m.level, "prt");
        render::DrawMap(request, 0, 0, rc.XSize, rc.YSize, m.record);
        benchmark::DoNotOptimize(surface.Image());
      }
      QImage page(int(kLandscape.widthTwips / 15), int(kLandscape.heightTwips / 15), QImage::Format_RGB32);
      page.fill(Qt::white);
      auto job = platform::StartPdfJob("floor", pdf, 2);
      job->Page().PaintPicture(page, 0, 720, kLandscape.widthTwips, kLandscape.heightTwips - 720);
      job->End();
    });
  bench::Keep(state, "floor", timer.Mean(state));
}
BENCHMARK(BM_SheetFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HundredLots(benchmark::State& state) {
  Folder();
  auto before = platform::SetPromptHandler(std::make_unique<bench::OkPrompts>());
  ::setenv("PLOTWARD_PRINT_TO", "pdf", 1);
  printing::PrintRunState& run = printing::PrintRun();
  run.MultiLotList = HundredLots();
  run.LotRunPdfPath = Folder() + "/hundred.pdf";
  run.PrtLotInfo = true;
  run.PrtLocatorPage = false;
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { printing::PrintLots("Multi"); });
  ::unsetenv("PLOTWARD_PRINT_TO");
  platform::SetPromptHandler(std::move(before));
  bench::Keep(state, "hundred", timer.Mean(state));
}
BENCHMARK(BM_HundredLots)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// A lot of the largest section given enough burials for 10 sheets (copies
// of its first burial row appended to the grave table and linked) and a
// comment of 2,000 characters, which overflows onto a comment page.
int32_t TenPageLot() {
  static int32_t lot = 0;
  if (lot) return lot;
  Folder();
  bench::MakeLargestSectionCurrent();
  lot = core::StructureModel().CurLot;
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const int32_t typ = core::Tables().GrvCols.Typ, lotCol = core::Tables().GrvCols.Lot;
  const std::string id = core::StructureModel().StrucIds[size_t(lot)];
  int32_t source = 0;
  for (int32_t row = core::kFirstRecordRow; row < grv.Rows() && !source; ++row)
    if (grv.Text(row, lotCol) == id && grv.Text(row, typ) == "B") source = row;
  for (int k = 0; k < 250; ++k) {
    std::vector<std::string> cells = grv.RowTexts(source);
    const int32_t row = grv.Rows();
    cells[1] = std::to_string(row);
    grv.AppendRow(std::move(cells), grv.RowHeight(source));
  }
  core::BuildBurialLists(grv);
  std::string comment;
  while (comment.size() < 2000) comment += "The family stone stands at the head of the lot facing east. ";
  lots::StoreLotComment(id, comment);
  return lot;
}

void BM_PlanPerPage(benchmark::State& state) {
  core::SetCurrentRcd(TenPageLot());
  platform::RecordingSurface canvas(int(kLandscape.widthTwips / 15), int((kLandscape.heightTwips - 720) / 15));
  bench::CpuTimer timer;
  for (auto _ : state)
    timer.Time(state, [&] {
      const printing::SheetPlan plan = printing::PlanLotSheet(Landscape(), canvas);
      benchmark::DoNotOptimize(plan.Layout.BurialHeight);
    });
  bench::Keep(state, "plan", timer.Mean(state));
}
BENCHMARK(BM_PlanPerPage)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TenPageLot(benchmark::State& state) {
  core::SetCurrentRcd(TenPageLot());
  const std::string pdf = Folder() + "/tenpages.pdf";
  int pages = 0;
  bench::CpuTimer timer;
  for (auto _ : state)
    timer.Time(state, [&] {
      auto job = platform::StartPdfJob("lot", pdf, 2);
      pages = printing::PrintLotSheet(Landscape(), *job).Pages;
      job->End();
    });
  state.counters["pages"] = pages;
  bench::Keep(state, "tenpages", timer.Mean(state));
  bench::Keep(state, "tenpages_pages", pages);
}
BENCHMARK(BM_TenPageLot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

bool CheckFloors() {
  auto& m = bench::Figures();
  bench::Aims aims;
  auto check = [&aims](const char* what, double value, double limit) { aims.Check(what, value, limit); };
  if (m.count("wrap")) check("wrap of 20,000 characters <= 30 ms", m["wrap"], 0.030);
  if (m.count("wrap") && m.count("wrapfloor"))
    std::printf("%-52s %9.2f ms  (wrap %.2f x floor)\n", "floor: each character's width once", m["wrapfloor"] * 1e3,
                m["wrap"] / m["wrapfloor"]);
  if (m.count("panpage") && m.count("panwindow"))
    check("pan page <= 2 x DrawPanWindow at page size", m["panpage"], 2 * m["panwindow"]);
  if (m.count("floor")) std::printf("%-52s %9.2f ms\n", "sheet floor: four maps + one page image to PDF", m["floor"] * 1e3);
  if (m.count("hundred") && m.count("floor"))
    check("100 lots Multi <= 1.5 x 100 x sheet floor", m["hundred"], 1.5 * 100 * m["floor"]);
  if (m.count("plan")) check("layout + comment measure a page <= 10 ms", m["plan"], 0.010);
  if (m.count("tenpages")) {
    std::printf("10-page lot: %.0f pages\n", m["tenpages_pages"]);
    check("a 10-page lot <= 3 s", m["tenpages"], 3.0);
  }
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem, CheckFloors); }
