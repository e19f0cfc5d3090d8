// Hit tests on a large generated cemetery (bench/generate_cemetery.h with
// 300 blocks of 34 lots: 10,200 lots, 30,600 grave rows), opened as the
// program opens it, and on one five times its size (1,500 blocks, 51,000
// lots, 153,000 grave rows).
//
//   BM_FindLotAtPoint/cemetery   10,000 clicks at random points of the
//                                cemetery pane (every lot is tested)
//   BM_FindLotAtPoint/section    the same in the current section's pane
//   BM_FindLotAtPoint/turned     the cemetery pane with every block turned
//                                by 30 degrees (each tested lot's point is
//                                turned back)
//   BM_FindLotAtPoint/cemetery150k  the cemetery pane of the large one
// Each reports "per_hit", the time of one FindLotAtPoint (in seconds, "u" =
// microseconds). Aims: at most 10 us a click in each, and a click on the
// large cemetery's pane within 1.5 times one on the smaller one's: a click
// costs the same whatever the size.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/database.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "generate_cemetery.h"
#include "platform/scripted_prompts.h"
#include "render/drawing_state.h"
#include "render/hittest.h"

namespace {

constexpr int kClicks = 10000;

bench::CemeterySize ManyLots() {
  bench::CemeterySize size;
  size.lotsPerBlock = 34;
  size.burialsPerLot = 2;
  size.pictures = 10;
  size.pictureBytes = 4096;
  return size;
}

bench::CemeterySize FiveTimesAsMany() {
  bench::CemeterySize size = ManyLots();
  size.sections = 50;
  return size;
}

struct BenchCemetery {
  bench::GeneratedFolder db;
  const bench::GeneratedCemetery& made = db.made;

  BenchCemetery(const char* tag, const bench::CemeterySize& size) : db(tag, size) {}

  // Opened unless it is the open one already: the benchmarks may run in any order.
  void Use() {
    static const BenchCemetery* open = nullptr;
    if (open == this) return;
    platform::ScriptedPromptsScope prompts;
    db.Open();
    core::SetCurrentRcd(core::FindFirstLot(core::FindStrucRcd("1", "CEM")));
    open = this;
  }
};

BenchCemetery& Cemetery() {
  static BenchCemetery c("hitbench", ManyLots());
  c.Use();
  return c;
}

BenchCemetery& LargeCemetery() {
  static BenchCemetery c("hitbench150k", FiveTimesAsMany());
  c.Use();
  return c;
}

// Random points inside a record's drawing, (0, 0) to its size.
std::vector<std::pair<float, float>> Points(int32_t record) {
  const core::StrucRcd& r = core::StructureModel().StrucRcds[size_t(record)];
  std::mt19937 rnd(7);
  std::uniform_real_distribution<float> x(0, r.XSize), y(0, r.YSize);
  std::vector<std::pair<float, float>> out;
  for (int i = 0; i < kClicks; ++i) out.emplace_back(x(rnd), y(rnd));
  return out;
}

void Clicks(benchmark::State& state, int32_t pane) {
  const auto points = Points(pane);
  int64_t found = 0;
  render::HitResult hit;
  for (auto _ : state)
    for (const auto& [x, y] : points) found += render::FindLotAtPoint(pane, 0, x, y, hit) > 0;
  if (found != int64_t(state.iterations()) * kClicks) state.SkipWithError("a click found no lot");
  state.SetItemsProcessed(state.iterations() * kClicks);
  state.counters["per_hit"] =
      benchmark::Counter(double(state.iterations()) * kClicks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
}

void BM_FindLotAtPoint_Cemetery(benchmark::State& state) {
  Cemetery();
  Clicks(state, core::StructureModel().CurCem);
}
BENCHMARK(BM_FindLotAtPoint_Cemetery)->Name("BM_FindLotAtPoint/cemetery")->Unit(benchmark::kMillisecond);

void BM_FindLotAtPoint_Section(benchmark::State& state) {
  Cemetery();
  Clicks(state, core::StructureModel().CurSec);
}
BENCHMARK(BM_FindLotAtPoint_Section)->Name("BM_FindLotAtPoint/section")->Unit(benchmark::kMillisecond);

void BM_FindLotAtPoint_Turned(benchmark::State& state) {
  Cemetery();
  auto& g = core::StructureModel();
  std::vector<std::string> saved = g.StrucAttrs;
  for (size_t r = 0; r < g.StrucTypes.size(); ++r)
    if (g.StrucTypes[r] == "BLK")
      g.StrucAttrs[r] = "ROT.30." + std::to_string(int(g.StrucRcds[r].XSize / 2)) + "." +
                        std::to_string(int(g.StrucRcds[r].YSize / 2));
  core::StructureChanged();
  Clicks(state, g.CurCem);
  g.StrucAttrs = saved;
  core::StructureChanged();
  render::Drawing().reset();
}
BENCHMARK(BM_FindLotAtPoint_Turned)->Name("BM_FindLotAtPoint/turned")->Unit(benchmark::kMillisecond);

void BM_FindLotAtPoint_Cemetery150k(benchmark::State& state) {
  LargeCemetery();
  Clicks(state, core::StructureModel().CurCem);
  state.counters["grave_rows"] = LargeCemetery().made.graveRows;
}
BENCHMARK(BM_FindLotAtPoint_Cemetery150k)->Name("BM_FindLotAtPoint/cemetery150k")->Unit(benchmark::kMillisecond);

bool CheckAims() {
  bench::Aims aims;
  const auto& m = bench::Figures();
  for (const char* pane : {"cemetery", "section", "turned", "cemetery150k"}) {
    const std::string name = std::string("BM_FindLotAtPoint/") + pane;
    if (m.count(name))
      aims.Check((std::string("a click on the ") + pane + " pane <= 10 us").c_str(),
                 m.at(name) / kClicks, 10e-6);
  }
  aims.AtMost("a click at 153,000 grave rows <= 1.5x one at 30,600", "BM_FindLotAtPoint/cemetery150k", 1.5,
              "BM_FindLotAtPoint/cemetery");
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  // The size aim compares two benchmarks: their repetitions interleaved, judged on medians.
  bench::RunOptions options;
  options.repetitions = 5;
  options.aimsHeld = CheckAims;
  return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, options);
}
