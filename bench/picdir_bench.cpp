// Picture names looked up in a picture folder of 20,000 files, each timed
// against its floor in the same run, alternately:
//
//   BM_NameAfterCopy    NextMarkerPicName right after a picture was copied
//                       into the folder (as the mass load and the mover
//                       do between lookups): <= 1 ms
//   BM_NameSettled      NextMarkerPicName in a folder left alone for a
//                       while: <= 1.2 x one files::IsFile
//   BM_CollectPicSet    one picture set collected: <= 1.5 x a plain
//                       listing of the folder
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/markerpics.h"
#include "core/options_state.h"
#include "platform/files.h"

namespace {
namespace pf = platform::files;

// The opened cemetery's picture folder with 20,000 files, made once.
const std::string& PicDir() {
  static std::string dir;
  if (!dir.empty()) return dir;
  bench::OpenedCemetery("picdir", bench::SmallPictures());
  dir = core::Options().PicDir;
  std::filesystem::create_directories(dir);
  for (int i = 0; i < 20000; ++i)
    std::ofstream(dir + "/MRK" + std::to_string(i / 8) + "-" + std::to_string(i % 8) + "-1.jpg") << "j";
  std::ofstream(dir + "/OBT5-2.jpg") << "j";
  std::ofstream(dir + "/OBT5-2(1).jpg") << "j";
  return dir;
}

// The folder as if nobody had changed it for an hour.
void Settle(const std::string& dir) {
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[1]);
  times[1].tv_sec -= 3600;
  times[0] = times[1];
  ::utimensat(AT_FDCWD, pf::SystemPath(dir).c_str(), times, 0);
}

void BM_NameAfterCopy(benchmark::State& state) {
  const std::string& dir = PicDir();
  const std::string source = dir + "/OBT5-2.jpg";
  std::vector<double> times;
  std::string name;
  int copied = 0;
  for (auto _ : state) {
    bench::Must(core::CopyFileStamped(source, dir + "/MRKNEW" + std::to_string(copied++) + "-1-1.jpg"), "CopyFileStamped");
    const double before = bench::CpuSeconds();
    name = core::NextMarkerPicName("MRKNEW" + std::to_string(copied - 1) + "-1");
    times.push_back(bench::CpuSeconds() - before);
    state.SetIterationTime(times.back());
  }
  if (name != "MRKNEW" + std::to_string(copied - 1) + "-1-2.jpg") state.SkipWithError("the copy was not seen");
  bench::Keep(state, "after copy", bench::Median(times));
}
BENCHMARK(BM_NameAfterCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_NameSettled(benchmark::State& state) {
  const std::string& dir = PicDir();
  Settle(dir);
  const std::string free = dir + "/MRK9999-1-1.jpg";
  pf::IsFile(free);  // the folder read once
  bench::Interleaved timer;
  std::string name;
  for (auto _ : state)
    timer.Time(
        state, [&] { benchmark::DoNotOptimize(pf::IsFile(free)); },
        [&] { name = core::NextMarkerPicName("MRK9999-1"); });
  if (name != "MRK9999-1-1.jpg") state.SkipWithError("a free name was not found");
  bench::Keep(state, "settled floor", timer.FloorMedian());
  bench::Keep(state, "settled", timer.WorkMedian());
}
BENCHMARK(BM_NameSettled)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_CollectPicSet(benchmark::State& state) {
  const std::string& dir = PicDir();
  bench::Interleaved timer;
  int count = 0;
  for (auto _ : state)
    timer.Time(
        state,
        [&] {
          std::vector<std::string> names;
          for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
          benchmark::DoNotOptimize(names.data());
        },
        [&] {
          std::vector<std::string> set;
          count = core::CollectPicSet("OBT5-2", set);
        });
  if (count != 2) state.SkipWithError("the set was not found whole");
  bench::Keep(state, "collect floor", timer.FloorMedian());
  bench::Keep(state, "collect", timer.WorkMedian());
}
BENCHMARK(BM_CollectPicSet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

bool CheckFloors() {
  auto& m = bench::Figures();
  bench::Aims aims;
  if (m.count("after copy")) aims.Check("NextMarkerPicName right after a copy <= 1 ms", m["after copy"], 0.001);
  if (m.count("settled"))
    aims.Check("NextMarkerPicName settled <= 1.2 x IsFile", m["settled"], 1.2 * m["settled floor"]);
  if (m.count("collect"))
    aims.Check("CollectPicSet <= 1.5 x plain listing", m["collect"], 1.5 * m["collect floor"]);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, CheckFloors); }
