// The older layout converters on large layouts:
//   BM_ConvertCcf         200 survey lines of 25 lots (5,000 lots, about 10^6
//                         lot-segment pairs for the heights), 300 blocks, 10 sections
//   BM_CompileCcfOutput   the compile of that conversion's text, for comparison
//   BM_ConvertGgg         1,000 records, 300 block definitions
//   BM_ConvertGggArea     one area of 120 x 90 rack cells
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "mapcompiler/compiler.h"
#include "mapcompiler/compiler_state.h"
#include "mapcompiler/converters/ccf.h"
#include "mapcompiler/converters/ggg.h"
#include "support/map_fixture.h"

namespace {

// Lines of 25 lots 10 feet wide, 10 feet apart; every two lines make three
// blocks side by side, every 30 blocks a section. A last line bounds the
// lots of the line above it.
std::vector<std::string> LargeCcf() {
  std::vector<std::string> lines{"MAP.1 CEM.1"};
  int lot = 1;
  for (int i = 0; i <= 200; ++i) {
    std::string lin = "LIN,L" + std::to_string(i + 1) + ",0," + std::to_string(10 * i) + "," + std::to_string(10 * i);
    if (i == 200) lin += " /E,250";
    for (int k = 0; k < 25 && i < 200; ++k) lin += " A" + std::to_string(lot++) + ",10";
    lines.push_back(lin);
  }
  const int starts[] = {0, 9, 17, 25};
  for (int g = 0; g < 100; ++g)
    for (int b = 0; b < 3; ++b) {
      std::string blk = "BLK " + std::to_string(3 * g + b + 1);
      for (int row = 0; row < 2; ++row)
        for (int k = starts[b]; k < starts[b + 1]; ++k) blk += " A" + std::to_string((2 * g + row) * 25 + k + 1);
      lines.push_back(blk);
    }
  for (int s = 0; s < 10; ++s) {
    std::string sec = "SEC " + std::to_string(s + 1);
    for (int b = 1; b <= 30; ++b) sec += " " + std::to_string(30 * s + b);
    lines.push_back(sec);
  }
  lines.push_back("END");
  return lines;
}

// 30 sections of 10 blocks, each block defined by three records of a row of
// eight lots, and comments up to 1,000 records.
std::vector<std::string> LargeGgg() {
  std::vector<std::string> lines{"MAP.1 CEM.1", "LTY.1;GC=2;GR=4;GW=120;GH=40;A=/1/2/3/4/5/6/7/8/"};
  std::string cem = "CEM.1 SEC.1";
  for (int s = 2; s <= 30; ++s) cem += ",SEC." + std::to_string(s);
  lines.push_back(cem);
  for (int s = 1; s <= 30; ++s) {
    std::string sec = "SEC." + std::to_string(s) + " BLK." + std::to_string(10 * s - 9);
    for (int b = 10 * s - 8; b <= 10 * s; ++b) sec += ",BLK." + std::to_string(b);
    lines.push_back(sec);
  }
  for (int b = 1; b <= 300; ++b)
    for (int row = 0; row < 3; ++row) lines.push_back("BLK." + std::to_string(b) + " 8L," + (row < 2 ? "/" : ""));
  while (lines.size() < 1000) lines.push_back("CMT generated for the benchmark");
  lines.push_back("END");
  return lines;
}

std::vector<std::string> LargeArea() {
  return {"MAP.1 CEM.1", "LTY.1;GC=2;GR=4;GW=120;GH=40;A=/1/2/3/4/5/6/7/8/", "VBL.SECBW 48", "CEM.1 ARA.N",
          "ARA.N Pa/90/120/1/24/48/3,10800L", "END"};
}

void BM_ConvertCcf(benchmark::State& state) {
  const std::vector<std::string> lines = LargeCcf();
  for (auto _ : state) benchmark::DoNotOptimize(mapcompiler::ConvertCcfText(lines));
}

void BM_CompileCcfOutput(benchmark::State& state) {
  const mapcompiler::CcfConversion c = mapcompiler::ConvertCcfText(LargeCcf());
  map_test::MapConfig config(c.Text);
  mapcompiler::CompileListener quiet;
  for (auto _ : state) benchmark::DoNotOptimize(mapcompiler::CompileMap(quiet));
  if (mapcompiler::Compiler().CompileSeverity > 0) state.SkipWithError(mapcompiler::Compiler().CompileListing.c_str());
}

void BM_ConvertGgg(benchmark::State& state) {
  const std::vector<std::string> lines = LargeGgg();
  for (auto _ : state) benchmark::DoNotOptimize(mapcompiler::ConvertGggText(lines));
}

void BM_ConvertGggArea(benchmark::State& state) {
  const std::vector<std::string> lines = LargeArea();
  for (auto _ : state) benchmark::DoNotOptimize(mapcompiler::ConvertGggText(lines));
}

BENCHMARK(BM_ConvertCcf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileCcfOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertGgg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertGggArea)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
