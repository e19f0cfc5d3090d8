// Opening the large generated cemetery (bench/generate_cemetery.h: 30,000
// grave rows, 6,000 lots, 300 blocks, about 50 MB) the way the command line
// opens it, up to the select table holding every grave row and the first lot
// of cemetery "1" current.
//
//   BM_OpenToSelectTable  LoadDataBase (clear the work folder, check,
//                         unpack) and FormInitialize: every table, the
//                         structure model, the burial lists, the select
//                         table, the current lot, the column types and the
//                         search set. No windows: the select table is filled
//                         but not shown.
//   BM_InitializeOnly     FormInitialize alone, over a database already
//                         unpacked: the part of the open that is not file
//                         unpacking.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/database.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/strucmodel_state.h"
#include "generate_cemetery.h"
#include "platform/scripted_prompts.h"

namespace {

bench::GeneratedFolder& Db() {
  static bench::GeneratedFolder db("openbench");
  return db;
}

// The select table holds every grave row and a lot is current.
bool Filled(benchmark::State& state) {
  const core::StructureModelState& model = core::StructureModel();
  const core::SelectTableState& selectTable = core::SelectTable();
  state.counters["rows"] = core::CountShownRows(selectTable.ReportGrid);
  return core::CountShownRows(selectTable.ReportGrid) == Db().made.graveRows && model.CurLot > 0;
}

void BM_OpenToSelectTable(benchmark::State& state) {
  bench::GeneratedFolder& db = Db();
  platform::ScriptedPromptsScope prompts;
  db.ResetCore();
  for (auto _ : state) {
    core::LoadDataBase(db.made.path);
    core::FormInitialize("");
  }
  if (!Filled(state)) state.SkipWithError("the select table is not filled");
  if (!prompts->AllAnswered()) state.SkipWithError("the open asked a question");
}
BENCHMARK(BM_OpenToSelectTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InitializeOnly(benchmark::State& state) {
  bench::GeneratedFolder& db = Db();
  platform::ScriptedPromptsScope prompts;
  db.ResetCore();
  core::LoadDataBase(db.made.path);
  for (auto _ : state) core::FormInitialize("");
  if (!Filled(state)) state.SkipWithError("the select table is not filled");
  if (!prompts->AllAnswered()) state.SkipWithError("the initialization asked a question");
}
BENCHMARK(BM_InitializeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
