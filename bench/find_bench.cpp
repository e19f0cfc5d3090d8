// Finds and the sort on the generated cemetery (bench/generate_cemetery.h:
// 30,000 grave rows of 23 columns, 6,000 lots), opened as the program opens
// it, with the floors they are held to measured in the same run.
//
//   BM_SortFiveLevels     the select table sorted by five levels (last name,
//                         first name, death date, lot, grave); each run starts
//                         from the rows as loaded
//   BM_FloorGnuSort       LC_ALL=C sort --parallel=1 -s on the same five keys
//                         of the same rows, written once as CSV (child CPU time)
//   BM_SelectAnyplace     the select table refilled and every row not holding
//                         the text in some shown column hidden (the find
//                         window's "Anyplace In Field" selection over all columns)
//   BM_FloorGrepCount     LC_ALL=C grep -ci on the CSV (child CPU time)
//   BM_CopyGridTable      the refill alone
//   BM_FindNextToTheEnd   Find Next over the select table until "No more
//                         records found." (one column, about 1 row in 13 a hit)
//   BM_LotWalkNoHit       one lot-by-lot find through every lot, no hit
//   BM_ErrorSearch        the lot window's error search, every check on,
//                         from its start to its end
//   BM_BuildSearchSet     the search set and its caption from the select
//                         table showing every row
//   BM_SelectWholeDatabase the find window's "Select from whole database"
//                         without its widgets: the request opened, the
//                         refill, "Anyplace In Field" over all columns, the
//                         rows hidden, the search set and its caption
//   BM_QuickFindFirstHit  the quick name find's request (last and first
//                         name, prefixes) to its first hit
//   BM_QuickFindToTheEnd  the same request until "No more records found."
//   BM_OpenFinder         the find window made and opened over the 23
//                         columns (column list, sort levels cleared in the
//                         select table and the grave table)
//
// After the run the floors are checked: the sort at most the GNU sort, the
// selection at most 3 x (grep + copy) and 150 ms, Find Next to the end, the
// lot walk at most 50 ms each, the error search at most 1 s; the whole
// selection at most 1.5 x (copy + selection + search set) and 250 ms, the
// quick find at most 10 ms to its first hit and 50 ms to its end, the find
// window's opening at most 20 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/find_state.h"
#include "core/findengine.h"
#include "core/recordchecks.h"
#include "core/searchset.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/sortrows.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "generate_cemetery.h"
#include "finddialogs/frmfinder.h"
#include "finddialogs/logic/finders.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace {

// Every message answered OK, counted; an input box is a fault here.
class CountingPrompts : public bench::OkPrompts {
 public:
  std::optional<std::string> Input(const std::string& p, const std::string&, const std::string&) override {
    throw std::runtime_error("unexpected input box: " + p);
  }
};

CountingPrompts* Prompts() {
  static CountingPrompts* p = [] {
    auto owned = std::make_unique<CountingPrompts>();
    CountingPrompts* raw = owned.get();
    platform::SetPromptHandler(std::move(owned));
    return raw;
  }();
  return p;
}

bench::GeneratedFolder& Db() {
  Prompts();
  return bench::OpenedCemetery("findbench");
}

// Mean seconds per iteration of each benchmark, for the floors.
struct SortKeys {
  int32_t last, first, death, lot, grave;
};
SortKeys Keys() {
  const auto& c = core::Tables().GrvCols;
  return {c.Last, c.First, c.DeathDate, c.Lot, c.Grave};
}

std::vector<core::SortLevel> FiveLevels() {
  const SortKeys k = Keys();
  return {{k.last, false}, {k.first, false}, {k.death, false}, {k.lot, false}, {k.grave, false}};
}

// The select table's data rows as CSV, once: the columns from 2 on.
const std::string& CsvFile() {
  static std::string path;
  if (!path.empty()) return path;
  path = Db().root + "/rows.csv";
  std::ofstream out(path, std::ios::binary);
  const core::TableGrid& rg = core::SelectTable().ReportGrid;
  for (int32_t r = core::kFirstRecordRow; r < rg.Rows(); ++r) {
    for (int32_t c = 2; c < rg.Cols(); ++c) out << (c > 2 ? "," : "") << rg.Text(r, c);
    out << "\n";
  }
  return path;
}

void RunChild(benchmark::State& state, const std::string& command, const char* name) {
  bench::CpuTimer timer(bench::ChildCpuSeconds);
  for (auto _ : state)
    timer.Time(state, [&] {
      if (std::system(command.c_str()) == -1) state.SkipWithError("the command did not run");
    });
  bench::Keep(state, name, timer.Mean(state));
}

void BM_SortFiveLevels(benchmark::State& state) {
  Db();
  core::TableGrid& rg = core::SelectTable().ReportGrid;
  const core::TableGrid loaded = rg;
  const auto levels = FiveLevels();
  bench::CpuTimer timer;
  for (auto _ : state) {
    rg = loaded;
    timer.Time(state, [&] { core::SortGridRows(rg, levels); });
  }
  bench::Keep(state, "sort", timer.Mean(state));
  rg = loaded;
}
BENCHMARK(BM_SortFiveLevels)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_FloorGnuSort(benchmark::State& state) {
  Db();
  const SortKeys k = Keys();
  auto key = [](int32_t col) {
    const std::string f = std::to_string(col - 1);  // CSV field of the column
    return " -k" + f + "," + f;
  };
  const std::string command = "LC_ALL=C sort --parallel=1 -s -t," + key(k.last) + key(k.first) + key(k.death) +
                              key(k.lot) + key(k.grave) + " " + CsvFile() + " > /dev/null";
  RunChild(state, command, "gnusort");
}
BENCHMARK(BM_FloorGnuSort)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

constexpr const char* kAnyplaceText = "Pemberton";

void BM_CopyGridTable(benchmark::State& state) {
  Db();
  auto& tables = core::Tables();
  bench::CpuTimer timer;
  for (auto _ : state)
    timer.Time(state, [&] { core::CopyGridTable(*tables.GrvGrid, core::SelectTable().ReportGrid, "ALL", 0); });
  bench::Keep(state, "copy", timer.Mean(state));
}
BENCHMARK(BM_CopyGridTable)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_SelectAnyplace(benchmark::State& state) {
  Db();
  auto& tables = core::Tables();
  core::TableGrid& rg = core::SelectTable().ReportGrid;
  int32_t found = 0;
  bench::CpuTimer timer;
  for (auto _ : state)
    timer.Time(state, [&] {
      core::CopyGridTable(*tables.GrvGrid, rg, "ALL", 0);
      core::ClearFindPatterns(rg);
      for (int32_t c = rg.FixedCols; c < rg.Cols(); ++c)
        tables.FindPatterns[c] = std::string("*") + kAnyplaceText + "*";
      core::FindRequest f;
      core::Finds().FindContext = "Frm1";
      core::InitFindRequest(f);
      found = 0;
      {
        // As the program's selection (SelectMatchingRows) runs it: the
        // searched columns prepared once for all rows.
        const core::FindScanScope scan;
        for (f.Row = core::kFirstRecordRow; f.Row < rg.Rows(); ++f.Row) {
          f.Col = 0;
          if (core::MatchFindRow(f)) ++found;
          else rg.RowHeight(f.Row) = 0;
        }
      }
      core::ShowGridChanges(rg);
    });
  state.counters["found"] = found;
  bench::Keep(state, "select", timer.Mean(state));
  core::CopyGridTable(*tables.GrvGrid, rg, "ALL", 0);
}
BENCHMARK(BM_SelectAnyplace)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_FloorGrepCount(benchmark::State& state) {
  Db();
  RunChild(state, std::string("LC_ALL=C grep -ci ") + kAnyplaceText + " " + CsvFile() + " > /dev/null", "grep");
}
BENCHMARK(BM_FloorGrepCount)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Runs a search until it reports that nothing more was found; the number of hits.
template <class Search>
int32_t ToTheEnd(core::FindRequest& f, Search search) {
  int32_t hits = 0;
  const int before = Prompts()->messages;
  while (search(f) && hits < 1000000) ++hits;
  return Prompts()->messages > before ? hits : -1;
}

void BM_FindNextToTheEnd(benchmark::State& state) {
  Db();
  auto& tables = core::Tables();
  core::TableGrid& rg = core::SelectTable().ReportGrid;
  int32_t hits = 0;
  bench::CpuTimer timer;
  for (auto _ : state) {
    core::FindRequest f;
    core::Finds().FindContext = "Frm1";
    core::InitFindRequest(f);
    core::ClearFindPatterns(rg);
    tables.FindPatterns[tables.GrvCols.Last] = "Pemberton";
    timer.Time(state, [&] { hits = ToTheEnd(f, core::FindNextRow); });
  }
  state.counters["hits"] = hits;
  if (hits <= 0) state.SkipWithError("no hits");
  bench::Keep(state, "findnext", timer.Mean(state));
}
BENCHMARK(BM_FindNextToTheEnd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_LotWalkNoHit(benchmark::State& state) {
  Db();
  auto& tables = core::Tables();
  bench::CpuTimer timer;
  int32_t hits = 0;
  for (auto _ : state) {
    core::FindRequest f;
    core::Finds().FindContext = "Lot";
    core::InitFindRequest(f);
    core::ClearFindPatterns(*tables.GrvGrid);
    tables.FindPatterns[tables.GrvCols.Last] = "Nobody Here";
    timer.Time(state, [&] { hits = ToTheEnd(f, core::FindNextInLots); });
  }
  if (hits != 0) state.SkipWithError("a hit or no end");
  bench::Keep(state, "lotwalk", timer.Mean(state));
}
BENCHMARK(BM_LotWalkNoHit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_ErrorSearch(benchmark::State& state) {
  Db();
  bench::CpuTimer timer;
  int32_t hits = 0;
  for (auto _ : state) {
    core::FindRequest f;
    core::Finds().FindContext = "Lot";
    core::InitFindRequest(f);
    f.Mode = core::kFindErrorsNotStarted;
    core::SetRecordChecks(-1);
    timer.Time(state, [&] { hits = ToTheEnd(f, core::FindNextInLots); });
  }
  state.counters["error hits"] = hits;
  if (hits < 0) state.SkipWithError("no end");
  bench::Keep(state, "errors", timer.Mean(state));
}
BENCHMARK(BM_ErrorSearch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_BuildSearchSet(benchmark::State& state) {
  Db();
  core::TableGrid& rg = core::SelectTable().ReportGrid;
  core::CopyGridTable(*core::Tables().GrvGrid, rg, "ALL", 0);
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { core::BuildSearchSet(rg); });
  bench::Keep(state, "searchset", timer.Mean(state));
}
BENCHMARK(BM_BuildSearchSet)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_SelectWholeDatabase(benchmark::State& state) {
  Db();
  core::TableGrid& rg = core::SelectTable().ReportGrid;
  int32_t found = 0;
  bench::CpuTimer timer;
  for (auto _ : state) {
    timer.Time(state, [&] {
      core::Finds().FindContext = "Frm1";
      finddialogs::Finders().SelectFromCurrent = false;
      finddialogs::OpenFindRequest();
      finddialogs::ForgetPatterns();
      core::Finds().WorkFind.MatchOp = 0;
      finddialogs::BuildFindPatterns(finddialogs::FinderPattern(kAnyplaceText, finddialogs::FindItem::Typed, 0), 0);
      found = finddialogs::SelectMatchingRows();
    });
  }
  state.counters["found"] = found;
  if (found <= 0 || core::StructureModel().ReportLinesCaption != "SELECT REPORT       LINES= " + std::to_string(found))
    state.SkipWithError("no rows or no caption");
  bench::Keep(state, "wholeselect", timer.Mean(state));
  core::CopyGridTable(*core::Tables().GrvGrid, rg, "ALL", 0);
}
BENCHMARK(BM_SelectWholeDatabase)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The quick name find's "Find" and closing, as the dialog runs them.
void PrepareQuickFind() {
  core::Finds().FindContext = "Frm1";
  finddialogs::OpenFindRequest();
  finddialogs::ForgetPatterns();
  finddialogs::BuildNameFind(finddialogs::NamePattern("Pemberton", false), finddialogs::NamePattern("Amos", false));
  finddialogs::StoreNameFind();
}

void BM_QuickFindFirstHit(benchmark::State& state) {
  Db();
  bench::CpuTimer timer;
  bool hit = true;
  for (auto _ : state) {
    timer.Time(state, [&] {
      PrepareQuickFind();
      hit = hit && core::FindNextRow(core::Finds().StoredFind);
    });
  }
  if (!hit) state.SkipWithError("no hit");
  state.counters["row"] = core::Finds().StoredFind.Row;
  bench::Keep(state, "quickfirst", timer.Mean(state));
}
BENCHMARK(BM_QuickFindFirstHit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_QuickFindToTheEnd(benchmark::State& state) {
  Db();
  bench::CpuTimer timer;
  int32_t hits = 0;
  for (auto _ : state) {
    timer.Time(state, [&] {
      PrepareQuickFind();
      hits = ToTheEnd(core::Finds().StoredFind, core::FindNextRow);
    });
  }
  state.counters["hits"] = hits;
  if (hits <= 0) state.SkipWithError("no hits");
  bench::Keep(state, "quickend", timer.Mean(state));
}
BENCHMARK(BM_QuickFindToTheEnd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_OpenFinder(benchmark::State& state) {
  Db();
  core::Finds().FindContext = "Frm1";
  bench::CpuTimer timer;
  int columns = 0;
  for (auto _ : state) {
    std::unique_ptr<frmFinder> dialog;
    timer.Time(state, [&] {
      dialog = std::make_unique<frmFinder>();
      dialog->Form_Activate();
    });
    columns = int(dialog->ColumnMap.size()) - 1;
    dialog.reset();
  }
  state.counters["columns"] = columns;
  if (columns <= 0) state.SkipWithError("no column list");
  bench::Keep(state, "openfinder", timer.Mean(state));
}
BENCHMARK(BM_OpenFinder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Prints each floor with its figures; false when one is missed.
bool CheckFloors() {
  auto& m = bench::Figures();
  bench::Aims aims;
  auto check = [&aims](const char* what, double value, double limit) { aims.Check(what, value, limit); };
  if (m.count("sort") && m.count("gnusort")) check("5-level sort <= 1 x GNU sort", m["sort"], m["gnusort"]);
  if (m.count("select") && m.count("grep") && m.count("copy"))
    check("select anyplace <= 3 x (grep + copy)", m["select"], 3 * (m["grep"] + m["copy"]));
  if (m.count("select")) check("select anyplace <= 150 ms", m["select"], 0.150);
  if (m.count("findnext")) check("F3 to exhaustion <= 50 ms", m["findnext"], 0.050);
  if (m.count("lotwalk")) check("lot walk without a hit <= 50 ms", m["lotwalk"], 0.050);
  if (m.count("errors")) check("full error search <= 1 s", m["errors"], 1.0);
  if (m.count("wholeselect") && m.count("copy") && m.count("select") && m.count("searchset"))
    check("whole selection <= 1.5 x (copy + select + set)", m["wholeselect"],
          1.5 * (m["copy"] + m["select"] + m["searchset"]));
  if (m.count("wholeselect")) check("whole selection <= 250 ms", m["wholeselect"], 0.250);
  if (m.count("quickfirst")) check("quick find to its first hit <= 10 ms", m["quickfirst"], 0.010);
  if (m.count("quickend")) check("quick find to its end <= 50 ms", m["quickend"], 0.050);
  if (m.count("openfinder")) check("find window opened <= 20 ms", m["openfinder"], 0.020);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::Widgets, CheckFloors); }
