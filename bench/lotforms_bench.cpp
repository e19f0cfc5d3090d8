// The multiple-lot dialog's list over a cemetery of 6,000 lots.
//
//   BM_FillMultiLotList   the dialog's activation: the lot ids read from the
//                         structure, shown with their dots, sorted by code
//                         page bytes and put into the left list (the whole
//                         id as each item's data), the right list emptied
//   BM_FillListFloor      the same 6,000 shown texts put into a list by
//                         QListWidget::addItems: the floor
//   BM_FilledSheet        one lot of the generated cemetery printed "Single"
//                         to a PDF job, as "&Print Lot" prints it
//   BM_BlankSheet         the same lot printed as a blank form
// Aims: the activation within 50 ms; a blank sheet within 1.2 x a filled one.
#include <benchmark/benchmark.h>

#include <QListWidget>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/strucmodel_state.h"
#include "printing/frmmultilotprt.h"
#include "printing/logic/lotforms.h"
#include "printing/logic/printrun_state.h"
#include "printing/lotprint.h"
#include "render/drawing_state.h"

namespace {

constexpr int kLots = 6000;

// Struc rows 0 to 6 are header rows; then 6,000 LOT rows in structure
// order: numbered lots of 60 blocks, a tenth of them lettered. The rows
// the structure held come back at the end of the scope.
class LotsScope {
 public:
  LotsScope() {
    core::StructureModelState& m = core::StructureModel();
    types_.swap(m.StrucTypes);
    ids_.swap(m.StrucIds);
    m.StrucTypes.assign(7, "");
    m.StrucIds.assign(7, "");
    for (int n = 0; n < kLots; ++n) {
      const int block = n / 100, lot = n % 100 + 1;
      m.StrucTypes.push_back("LOT");
      m.StrucIds.push_back(n % 10 == 0 ? "B" + std::to_string(block) + "-" + std::to_string(lot)
                                       : std::to_string(block * 100 + lot));
    }
  }
  ~LotsScope() {
    core::StructureModelState& m = core::StructureModel();
    m.StrucTypes.swap(types_);
    m.StrucIds.swap(ids_);
  }
  LotsScope(const LotsScope&) = delete;
  LotsScope& operator=(const LotsScope&) = delete;

 private:
  std::vector<std::string> types_, ids_;
};

void BM_FillMultiLotList(benchmark::State& state) {
  LotsScope lots;
  frmMultiLotPrt dialog;
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { dialog.Form_Activate(); });
  state.counters["lots"] = dialog.lstLots->count();
  bench::Keep(state, "fill", timer.Mean(state));
}
BENCHMARK(BM_FillMultiLotList)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FillListFloor(benchmark::State& state) {
  LotsScope lots;
  const std::vector<std::string> ids = printing::StructureLotIds();
  const size_t width = printing::LotListWidth(ids);
  QStringList texts;
  for (const std::string& id : ids) texts << QString::fromStdString(printing::LotListText(id, width));
  QListWidget list;
  list.setFlow(QListView::TopToBottom);
  list.setWrapping(true);
  list.setUniformItemSizes(true);
  for (auto _ : state) {
    list.clear();
    list.addItems(texts);
  }
  state.counters["lots"] = list.count();
}
BENCHMARK(BM_FillListFloor)->Unit(benchmark::kMillisecond);

// One sheet of the largest section's first lot to PDF, blank or filled.
void PrintOneSheet(benchmark::State& state, bool blank, const char* name) {
  const std::string root = bench::OpenedCemetery("lotforms", bench::SmallPictures()).root;
  bench::MakeLargestSectionCurrent();
  auto before = platform::SetPromptHandler(std::make_unique<bench::OkPrompts>());
  ::setenv("PLOTWARD_PRINT_TO", "pdf", 1);
  printing::PrintRunState& run = printing::PrintRun();
  run.LotRunPdfPath = root + "/" + name + ".pdf";
  run.PrtLotInfo = true;
  run.PrtLocatorPage = false;
  run.BlankLotLines = printing::PrintRunState::BlankLines{};
  render::Drawing().Request.PrintingBlankLot = blank;
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [] { printing::PrintLots("Single"); });
  render::Drawing().Request.PrintingBlankLot = false;
  run.LotRunPdfPath.clear();
  ::unsetenv("PLOTWARD_PRINT_TO");
  platform::SetPromptHandler(std::move(before));
  bench::Keep(state, name, timer.Mean(state));
}

void BM_FilledSheet(benchmark::State& state) { PrintOneSheet(state, false, "filled"); }
BENCHMARK(BM_FilledSheet)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BlankSheet(benchmark::State& state) { PrintOneSheet(state, true, "blank"); }
BENCHMARK(BM_BlankSheet)->UseManualTime()->Unit(benchmark::kMillisecond);

bool CheckFloors() {
  auto& m = bench::Figures();
  bench::Aims aims;
  auto check = [&aims](const char* what, double value, double limit) { aims.Check(what, value, limit); };
  if (m.count("fill")) check("6,000 lots into the list <= 50 ms", m["fill"], 0.050);
  if (m.count("blank") && m.count("filled")) check("a blank sheet <= 1.2 x a filled one", m["blank"], 1.2 * m["filled"]);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem, CheckFloors); }
