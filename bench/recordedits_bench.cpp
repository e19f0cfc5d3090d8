// One record edit on the large generated cemetery (bench/generate_cemetery.h:
// 30,000 grave rows, 6,000 lots), opened from its file, with the select
// table holding every grave row, as after a load.
//
//   BM_UpdateRecord   UpdateRecord through the select table: a burial moved
//                     to the next lot and back on alternate runs, so each
//                     run unlinks, links, stamps two lot comment rows and
//                     copies the row into the grave table
//   BM_EditRecord     the whole edit as a click in the lot window makes it:
//                     EditRecord with the form's row load, the same update,
//                     the count toward the automatic save (set out of reach)
//                     and the undo record with its line put first in a
//                     change log of 501 lines (read, written aside, flushed
//                     and renamed over the log)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/burials.h"
#include "core/corewindows.h"
#include "core/database.h"
#include "core/database_state.h"
#include "core/dbinit.h"
#include "core/loaders.h"
#include "core/options.h"
#include "core/recordedits.h"
#include "core/recordedits_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "core/undolog.h"
#include "bench_support.h"
#include "generate_cemetery.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"

namespace {
namespace pf = platform::files;

struct BenchDatabase {
  bench::GeneratedFolder db{"editbench"};
  int32_t row = 0;              // the burial moved back and forth
  std::string lots[2];          // its own lot and the next one

  BenchDatabase() {
    db.ResetCore();
    core::StartUpState& startUp = core::StartUpValues();
    core::DatabaseFileState& dbFile = core::DatabaseFile();
    core::TablesState& tables = core::Tables();
    core::SelectTableState& selectTable = core::SelectTable();
    core::LoadDataBase(db.made.path);
    // The tables in the order a load reads them, then what a load builds
    // from them.
    dbFile.DataBaseName = "bench";
    core::LoadConfiguration();
    core::LoadDatabaseTables();
    core::BuildStrucArrays();
    core::BuildBurialLists(*tables.GrvGrid);
    core::CopyGridTable(*tables.GrvGrid, selectTable.ReportGrid, "ALL", 1);
    startUp.AutoSaveLimit = 1 << 30;

    const core::TableGrid& grv = *tables.GrvGrid;
    row = grv.Rows() / 2;
    while (core::GetRowKind(grv, row) != "D" || grv.Text(row, tables.GrvCols.Typ) != "B") ++row;
    lots[0] = grv.Text(row, tables.GrvCols.Lot);
    lots[1] = std::to_string(std::stoi(lots[0]) + 1);
    // A full change log: each line from now on pushes the oldest out.
    std::vector<std::string> log(501, "12-13-2026,21:45:03,OK,grv,|1|old,|1|new");
    bench::Must(pf::WriteLines(core::ChangeLogPath(), log), "WriteLines");
  }
};

BenchDatabase& Db() {
  static BenchDatabase db;
  return db;
}

// The form's part of an update: the row loaded, the lot changed, Update.
void FormMovesTheLot(const std::string& lot) {
  core::LoadEditRow();
  core::EditInfo& e = core::RecordEdits().EditState;
  e.NewValues[core::Tables().GrvCols.Lot] = lot;
  e.Result = "OK";
  core::UpdateRecord();
}

bool InTheListOfItsLot(const BenchDatabase& db, int n) {
  const core::StructureModelState& g = core::StructureModel();
  const int32_t lot = core::FindStrucRcd(db.lots[n % 2], "lot");
  for (int32_t node = g.StrucRcds[lot].FirstBurial; node > 0; node = g.BurialNodes[node].NextNode)
    if (g.BurialNodes[node].GraveRow == db.row) return true;
  return false;
}

void BM_UpdateRecord(benchmark::State& state) {
  BenchDatabase& db = Db();
  platform::ScriptedPromptsScope prompts;
  core::SelectTableState& selectTable = core::SelectTable();
  core::RecordEditState& edits = core::RecordEdits();
  int n = 0;
  for (auto _ : state) {
    ++n;
    edits.EditState.Grid = &selectTable.ReportGrid;
    edits.EditState.Row = db.row;  // the select table holds the grave rows in order
    FormMovesTheLot(db.lots[n % 2]);
  }
  if (edits.EditState.Result != "OK" || !InTheListOfItsLot(db, n) || !prompts->AllAnswered())
    state.SkipWithError("the update did not go through");
  state.counters["grave_rows"] = db.db.made.graveRows;
}
BENCHMARK(BM_UpdateRecord)->Unit(benchmark::kMicrosecond);

void BM_EditRecord(benchmark::State& state) {
  BenchDatabase& db = Db();
  platform::ScriptedPromptsScope prompts;
  core::SelectTableState& selectTable = core::SelectTable();
  core::RecordEditState& edits = core::RecordEdits();
  int n = 0;
  struct FormUi : core::CoreWindows {
    explicit FormUi(std::function<void()> form) : form(std::move(form)) {}
    void ShowRecordForm() override { form(); }
    std::function<void()> form;
  };
  core::SetWindows(std::make_unique<FormUi>([&] { FormMovesTheLot(db.lots[n % 2]); }));
  for (auto _ : state) {
    ++n;
    core::EditRecord(selectTable.ReportGrid, db.row);
  }
  std::vector<std::string> log;
  bench::Must(pf::ReadLines(core::ChangeLogPath(), log), "ReadLines");
  if (edits.EditState.Result != "OK" || !InTheListOfItsLot(db, n) || log.size() != 501 || !prompts->AllAnswered())
    state.SkipWithError("the edit did not go through");
  core::SetWindows(nullptr);
}
BENCHMARK(BM_EditRecord)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
