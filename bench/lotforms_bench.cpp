// The multiple-lot dialog's list over a cemetery of 6,000 lots.
//
//   BM_FillMultiLotList   the dialog's activation: the lot ids read from the
//                         structure, shown with their dots, sorted by code
//                         page bytes and put into the left list (the whole
//                         id as each item's data), the right list emptied
//   BM_FillListFloor      the same 6,000 shown texts put into a list by
//                         QListWidget::addItems: the floor
// Aim: the activation within 50 ms.
#include <benchmark/benchmark.h>

#include <QListWidget>
#include <QStringList>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/strucmodel_state.h"
#include "printing/frmmultilotprt.h"
#include "printing/logic/lotforms.h"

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
  for (auto _ : state) dialog.Form_Activate();
  state.counters["lots"] = dialog.lstLots->count();
}
BENCHMARK(BM_FillMultiLotList)->Unit(benchmark::kMillisecond);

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

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem); }
