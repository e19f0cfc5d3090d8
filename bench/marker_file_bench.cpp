// A block's marker file of 5,000 lines on the generated cemetery, each
// change timed against its floor in the same run, alternately:
//
//   BM_Rewrite      one marker retyped (the whole file read, changed and
//                   replaced): <= 1.5 x a plain ReadLines + WriteLines of
//                   the file, and <= 15 ms
//   BM_Find         FindMarkerRcd of the last marker: <= 1.2 x ReadLines
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/markerpics.h"
#include "core/strucmodel_state.h"
#include "platform/files.h"

namespace {
namespace pf = platform::files;

constexpr int kLines = 5000;

// The id of the first block of the opened cemetery, whose marker file is
// made 5,000 lines long once.
const std::string& Block() {
  static std::string id;
  if (!id.empty()) return id;
  bench::OpenedCemetery("markerfile", bench::SmallPictures());
  const core::StructureModelState& m = core::StructureModel();
  for (size_t r = 1; r < m.StrucTypes.size() && id.empty(); ++r)
    if (m.StrucTypes[r] == "BLK") id = m.StrucIds[r];
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i)
    lines.push_back((i % 3 ? "STONE,MRK" + std::to_string(i) + "-1-1.jpg," : std::string("TREE,,")) +
                    std::to_string(10 + i % 900) + "," + std::to_string(20 + i / 900 * 40) + ",RETAKE,");
  bench::Must(core::WriteMarkerFile(id, lines), "WriteMarkerFile");
  return id;
}

void BM_Rewrite(benchmark::State& state) {
  const std::string& block = Block();
  const std::string path = pf::Resolve(core::MarkerIndexFile(block));
  bench::Interleaved timer;
  bool flip = false;
  for (auto _ : state)
    timer.Time(
        state,
        [&] {
          std::vector<std::string> lines;
          bench::Must(pf::ReadLines(path, lines), "ReadLines");
          bench::Must(pf::WriteLines(path, lines), "WriteLines");
        },
        [&] {
          flip = !flip;
          core::UpdateMarkerType(block, 10 + 2500 % 900, 20 + 2500 / 900 * 40, flip ? "MONU" : "STONE");
        });
  std::vector<std::string> lines;
  if (core::ReadMarkerFile(block, lines) != 0 || lines.size() != size_t(kLines))
    state.SkipWithError("the marker file lost lines");
  bench::Keep(state, "rewrite floor", timer.FloorMedian());
  bench::Keep(state, "rewrite", timer.WorkMedian());
}
BENCHMARK(BM_Rewrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_Find(benchmark::State& state) {
  const std::string& block = Block();
  const std::string path = pf::Resolve(core::MarkerIndexFile(block));
  bench::Interleaved timer;
  bool found = true;
  const int last = kLines - 1;
  for (auto _ : state)
    timer.Time(
        state,
        [&] {
          std::vector<std::string> lines;
          bench::Must(pf::ReadLines(path, lines), "ReadLines");
          benchmark::DoNotOptimize(lines.data());
        },
        [&] { found = found && core::FindMarkerRcd(block, 10 + last % 900, 20 + last / 900 * 40); });
  if (!found) state.SkipWithError("the last marker was not found");
  bench::Keep(state, "find floor", timer.FloorMedian());
  bench::Keep(state, "find", timer.WorkMedian());
}
BENCHMARK(BM_Find)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

bool CheckFloors() {
  auto& m = bench::Figures();
  bench::Aims aims;
  if (m.count("rewrite")) {
    aims.Check("rewrite <= 1.5 x ReadLines + WriteLines", m["rewrite"], 1.5 * m["rewrite floor"]);
    aims.Check("rewrite of 5,000 lines <= 15 ms", m["rewrite"], 0.015);
  }
  if (m.count("find")) aims.Check("FindMarkerRcd <= 1.2 x ReadLines", m["find"], 1.2 * m["find floor"]);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, CheckFloors); }
