// Compile of a map configuration: the front end (records, tokens, ids, struc
// rows and formulas) and the structure builder (passes, placement, finish)
// timed apart, on the expanded starter "EXP" (2,430 lots) and on generated
// configurations of 2,500 to 10,000 lots, to show how the compile scales.
//
//   BM_FrontEnd/EXP, BM_Builder/EXP, BM_Compile/EXP
//   BM_FrontEnd/<lots>, BM_Builder/<lots>, BM_Compile/<lots>
// Aim: the whole compile of 10,000 lots within 20 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "mapcompiler/builder.h"
#include "mapcompiler/compiler.h"
#include "mapcompiler/compiler_state.h"
#include "mapcompiler/maptext.h"
#include "platform/text.h"

namespace {

// A larger cemetery in the same style: sections of ten blocks of fifty lots
// (a turned block above three rows of three), two lot types, a variable for
// the gaps and a text; under a mile wide, as the loop guard expects.
std::string GeneratedMap(int lots) {
  const int sections = lots / 500;
  std::string t =
      "MAP.1 CEM.1\r\n"
      "      LTY.F;GC=2;GR=4;GW=120;GH=40;A=/1/2/3/4/5/6/7/8/\r\n"
      "      LTY.D;GC=2;GR=2;GW=120;GH=40;A=/1/2/3/4/\r\n"
      "VBL.GAP 24\r\n"
      "CEM.1 NAM.1;W=WCEM1;H=100 / TXT.1;W=WCEM1;H=60;A=T.Main\\sRoad.36.C.C /\r\n"
      "      SEC.1-" + std::to_string(sections) + ";COLS=4;HG=240;VG=240\r\n";
  int lot = 1;
  for (int s = 1; s <= sections; ++s) {
    const int b = 10 * (s - 1) + 1;
    t += "SEC." + std::to_string(s) + " BLK." + std::to_string(b) + ";A=ROT.15 / BLK." + std::to_string(b + 1) +
         "-" + std::to_string(b + 9) + ";COLS=3;HG=[GAP];VG=[GAP]\r\n";
    for (int k = b; k <= b + 9; ++k, lot += 50)
      t += "BLK." + std::to_string(k) + " LOT." + std::to_string(lot) + "-" + std::to_string(lot + 49) +
           (k % 2 ? "" : "/D") + ";COLS=10;HG=[GAP];VG=12\r\n";
  }
  return t;
}

// Fresh state with an empty struc table and the map table holding the text,
// stored as the editor stores it.
void LoadConfiguration(const std::string& text) {
  core::ResetAllState();
  core::TableGrid& s = core::NewTableGrid("struc");
  static const char* const kCols[] = {"Rcdno", "Membertype", "mbrid", "attr",     "OwnerTyp", "OwnId", "Xcoord",
                                      "Ycoord", "XSize",     "YSize", "FirstMbr", "NextSib",  "OwnNo"};
  s.SetText(5, 2, kCols[0]);
  for (size_t i = 1; i < std::size(kCols); ++i) core::InsertColumn(s, s.Cols(), kCols[i], "T", 8);
  core::StructureModel().StrucCols = core::StrucColumns{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  core::Tables().StrucGrid = &s;

  core::TableGrid& m = core::NewTableGrid("map");
  m.SetText(5, 2, "Owner");
  core::InsertColumn(m, m.Cols(), "Members", "T", 90);
  core::Tables().MapGrid = &m;
  core::Tables().MapCols = core::MapColumns{2, 3};
  mapcompiler::MapTextToGrid(text, m, 2, 3);
}

void Check(benchmark::State& state) {
  if (mapcompiler::Compiler().CompileSeverity > 0) state.SkipWithError(mapcompiler::Compiler().CompileListing.c_str());
}

std::string Config(const benchmark::State& state) {
  return state.range(0) == 0 ? mapcompiler::ExpandedStarter() : GeneratedMap(static_cast<int>(state.range(0)));
}

void BM_FrontEnd(benchmark::State& state) {
  LoadConfiguration(Config(state));
  for (auto _ : state) benchmark::DoNotOptimize(mapcompiler::CompileMapRecords());
  Check(state);
  state.counters["rows"] = core::Tables().StrucGrid->Rows();
}

void BM_Builder(benchmark::State& state) {
  LoadConfiguration(Config(state));
  mapcompiler::CompileListener quiet;
  for (auto _ : state) {
    state.PauseTiming();
    mapcompiler::CompileMapRecords();
    state.ResumeTiming();
    mapcompiler::BuildStrucTable(quiet);
  }
  Check(state);
}

void BM_Compile(benchmark::State& state) {
  LoadConfiguration(Config(state));
  mapcompiler::CompileListener quiet;
  for (auto _ : state) benchmark::DoNotOptimize(mapcompiler::CompileMap(quiet));
  Check(state);
}

// 0 stands for "EXP".
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FrontEnd)->Apply(Sizes);
BENCHMARK(BM_Builder)->Apply(Sizes);
BENCHMARK(BM_Compile)->Apply(Sizes);

bool CheckAims() {
  bench::Aims aims;
  aims.Within("compile of 10,000 lots <= 20 ms", "BM_Compile/10000", 0.020);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, CheckAims);
}
