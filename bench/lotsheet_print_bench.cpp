// Lot sheets on the large generated cemetery, a landscape Letter page
// (15,120 x 11,520 twips), each figure with the floor it is held to,
// measured in the same run:
//
//   BM_SheetFloor     what one sheet cannot do without: its four maps drawn
//                     by DrawMap at their sheet sizes, and one page-sized
//                     image written to a PDF
//   BM_HundredLots    100 lots printed "Multi" into one PDF job
//                     (<= 1.5 x 100 x the floor)
//   BM_PlanPerPage    the sheet's layout with the comments measured (grids
//                     filled, comments wrapped, regions computed), per page
//                     of a 10-page lot (<= 10 ms)
//   BM_TenPageLot     one lot of 10 sheets into a PDF job (<= 3 s)
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench_support.h"
#include "core/burials.h"
#include "core/printer.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "lots/logic/lot_comments.h"
#include "lots/logic/lot_maps.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "printing/logic/lotsheet.h"
#include "printing/logic/printrun_state.h"
#include "printing/lotprint.h"
#include "render/drawmap.h"

namespace {

constexpr double kPageWidth = 15120, kPageHeight = 11520;

std::map<std::string, double>& Means() {
  static std::map<std::string, double> m;
  return m;
}

const std::string& Folder() {
  static const std::string root = bench::OpenedCemetery("lotsheet", bench::SmallPictures()).root;
  return root;
}

printing::LotSheetRequest Landscape() {
  printing::LotSheetRequest r;
  r.PageWidth = kPageWidth;
  r.PageHeight = kPageHeight;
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
  platform::RecordingSurface canvas(int(kPageWidth / 15), int((kPageHeight - 720) / 15));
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
      QImage page(int(kPageWidth / 15), int(kPageHeight / 15), QImage::Format_RGB32);
      page.fill(Qt::white);
      auto job = platform::StartPdfJob("floor", pdf, 2);
      job->Page().PaintPicture(page, 0, 720, kPageWidth, kPageHeight - 720);
      job->End();
    });
  Means()["floor"] = timer.Mean(state);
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
  Means()["hundred"] = timer.Mean(state);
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
    if (grv.TextMatrix(row, lotCol) == id && grv.TextMatrix(row, typ) == "B") source = row;
  for (int k = 0; k < 250; ++k) {
    std::vector<std::string> cells = grv.RowCells(source);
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
  platform::RecordingSurface canvas(int(kPageWidth / 15), int((kPageHeight - 720) / 15));
  bench::CpuTimer timer;
  for (auto _ : state)
    timer.Time(state, [&] {
      const printing::SheetPlan plan = printing::PlanLotSheet(Landscape(), canvas);
      benchmark::DoNotOptimize(plan.Layout.BurialHeight);
    });
  Means()["plan"] = timer.Mean(state);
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
  Means()["tenpages"] = timer.Mean(state);
  Means()["tenpages_pages"] = pages;
}
BENCHMARK(BM_TenPageLot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

bool CheckFloors() {
  auto& m = Means();
  bool ok = true;
  auto check = [&](const char* what, double value, double limit) {
    const bool held = value <= limit;
    ok = ok && held;
    std::printf("%-52s %9.2f ms  limit %9.2f ms  %s\n", what, value * 1e3, limit * 1e3, held ? "held" : "MISSED");
  };
  if (m.count("hundred") && m.count("floor"))
    check("100 lots Multi <= 1.5 x 100 x sheet floor", m["hundred"], 1.5 * 100 * m["floor"]);
  if (m.count("plan"))
    check("layout + comment measure a page <= 10 ms", m["plan"], 0.010);
  if (m.count("tenpages")) {
    std::printf("10-page lot: %.0f pages\n", m["tenpages_pages"]);
    check("a 10-page lot <= 3 s", m["tenpages"], 3.0);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem, CheckFloors); }
