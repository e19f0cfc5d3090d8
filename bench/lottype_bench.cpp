// The lot type selection window on the generated cemetery (6,000 lots of
// type F), with 15 further types added through SetStrucRcd, so that 16 are
// drawn:
//   BM_DrawLotTypes   one click in the window: both lists filled and the 16
//                     drawings made (frmSelLType::DrawLotTypes), interleaved
//                     with its floor, the current lot drawn alone at "nam"
//                     in close-up mode (as render_bench's BM_DrawLotCloseUp)
//   BM_ListLotTypes   the lists of type F (6,000 lots), interleaved with its
//                     floor: one pass over StrucRcds collecting the lots of
//                     the type and a std::sort of their ids
//   BM_DrawLotTypesAfterChange  a click after the structure changed: the
//                     16 drawings made again (a click that only moves the
//                     selection reuses them)
// Aims: the click at most the close-up and within 50 ms; the lists at most
// twice their floor and within 20 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "platform/surface.h"
#include "render/drawmap.h"
#include "settings/frmselltype.h"
#include "settings/logic/lot_types.h"

namespace {

struct Cemetery {
  bench::GeneratedFolder db{"lottypebench", bench::SmallPictures()};
  Cemetery() {
    db.Open();
    bench::MakeLargestSectionCurrent();
    const int32_t map = core::FindStrucRcd("1", "MAP");
    for (int i = 1; i <= 15; ++i) {
      const std::string name = "T" + std::to_string(i);
      const int cols = 1 + i % 5, rows = 1 + i % 6;
      std::string ids = "/";
      for (int k = 1; k <= cols * rows; ++k) ids += (std::to_string(k) + "---").substr(0, 3) + "/";
      const int32_t lty =
          core::SetStrucRcd(map, 0, "LTY", name, ids, "", "", std::to_string(cols), std::to_string(rows));
      core::SetStrucRcd(lty, 0, "GRV", name, "", "", "", std::to_string(40 + 10 * i), "40");
    }
  }
};

Cemetery& Db() {
  static Cemetery c;
  return c;
}

void BM_DrawLotTypes(benchmark::State& state) {
  Db();
  const int32_t lot = core::StructureModel().CurLot;
  const core::StrucRcd& rc = core::StructureModel().StrucRcds[lot];
  platform::ImageSurface surface(1200, 800);
  render::DrawRequest closeUp;
  closeUp.LotCloseUpMode = true;
  closeUp.Surface = &surface;
  closeUp.Level = render::ParseDetailLevel("nam");
  closeUp.SetOptions("cur");
  frmSelLType window;
  bench::Interleaved timer;
  for (auto _ : state) {
    timer.Time(
        state,
        [&] {
          surface.Cls();
          render::DrawMap(closeUp, 0, 0, rc.XSize, rc.YSize, lot);
          benchmark::DoNotOptimize(surface.Image());
        },
        [&] {
          window.DrawLotTypes("F");
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
  }
  state.counters["types drawn"] = double(window.picLot.size());
  bench::Keep(state, "lot close-up", timer.FloorMedian());
  bench::Keep(state, "draw lot types", timer.WorkMedian());
}
BENCHMARK(BM_DrawLotTypes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// The same once the structure has changed before every click (a type
// added or modified): every drawing is made again.
void BM_DrawLotTypesAfterChange(benchmark::State& state) {
  Db();
  frmSelLType window;
  bench::CpuTimer timer;
  for (auto _ : state) {
    core::StructureChanged();
    timer.Time(state, [&] {
      window.DrawLotTypes("F");
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
  }
  bench::Keep(state, "draw lot types anew", timer.Mean(state));
}
BENCHMARK(BM_DrawLotTypesAfterChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_ListLotTypes(benchmark::State& state) {
  Db();
  const auto& s = core::StructureModel();
  bench::Interleaved timer;
  size_t listed = 0;
  for (auto _ : state) {
    timer.Time(
        state,
        [&] {
          std::vector<std::string> ids;
          for (size_t r = 7; r < s.StrucRcds.size(); ++r) {
            if (s.StrucTypes[r] != "LOT") continue;
            const int32_t t = s.StrucRcds[r].FirstMbr;
            if (t > 0 && size_t(t) < s.StrucIds.size() && s.StrucIds[size_t(t)] == "F") ids.push_back(s.StrucIds[r]);
          }
          std::sort(ids.begin(), ids.end());
          benchmark::DoNotOptimize(ids.data());
        },
        [&] {
          const settings::LotTypeLists lists = settings::ListLotTypes("F");
          listed = lists.lots.size();
          benchmark::DoNotOptimize(lists.lots.data());
        });
  }
  state.counters["lots"] = double(listed);
  bench::Keep(state, "list floor", timer.FloorMedian());
  bench::Keep(state, "list lot types", timer.WorkMedian());
}
BENCHMARK(BM_ListLotTypes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

bool CheckAims() {
  bench::Aims aims;
  aims.AtMost("DrawLotTypes with 16 types <= 1 x the lot close-up", "draw lot types", 1.0, "lot close-up");
  aims.Within("DrawLotTypes <= 50 ms per click", "draw lot types", 0.050);
  aims.Within("DrawLotTypes after a change <= 50 ms", "draw lot types anew", 0.050);
  aims.AtMost("ListLotTypes <= 2 x a pass and a sort", "list lot types", 2.0, "list floor");
  aims.Within("ListLotTypes <= 20 ms", "list lot types", 0.020);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem, CheckAims); }
