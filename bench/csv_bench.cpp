// The CSV import, the merge and the sample records on the large generated
// cemetery (bench/generate_cemetery.h: 30,000 grave rows, 6,000 lots), each
// timed in turn with the floor it is held to, so both see the same machine
// state; the medians of the repetitions are compared.
//
//   BM_ReadCsv         the grave rows as a CSV file (every tenth row with a
//                      quoted value) read and converted (settings::ReadCsv),
//                      against a plain split of the same bytes at "," and
//                      line ends into the same kind of rows
//   BM_ImportGrid      "Import Grid" with the default mask, against the read
//                      plus a load and a save of a table of that size and
//                      two copies of the grave table into the select table
//   BM_MergeDatabases  "Merge Databases" of the 30,000 rows into the 30,000
//                      (every burial id found taken), against the import
//   BM_GenerateSample  sample records in the 6,000 lots, against a load of
//                      the import table
//
// Aims: the read at most 2 x the split; the import at most 1.5 x its floor
// and 300 ms; the merge at most 2 x the import; the generation at most
// 2 x the load and 200 ms.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/export.h"
#include "core/recordtables.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/tablefiles.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "settings/logic/csvimport.h"
#include "settings/logic/csvimport_commands.h"
#include "settings/logic/samplerecords.h"

namespace {

constexpr int kRepetitions = 9;

bench::GeneratedFolder& Db() { return bench::OpenedCemetery("csvbench", bench::SmallPictures()); }

// Answers the open dialog with the file and the mask box with its default.
class ImportPrompts : public bench::OkPrompts {
 public:
  std::string file;
  // The merge asks whether a leading row is a record: it is.
  platform::MsgResult Message(const platform::MessageRequest& r) override {
    const platform::MsgResult ok = bench::OkPrompts::Message(r);
    return r.buttons == platform::MsgButtons::YesNo ? platform::MsgResult::Yes : ok;
  }
  std::optional<std::string> OpenFile(const platform::FileRequest&) override { return file; }
  std::optional<std::string> Input(const std::string&, const std::string&, const std::string& d) override { return d; }
};

struct CsvFile {
  std::string path;
  std::string bytes;
};

// The grave rows as the export writes them, every tenth with a value that
// must be quoted.
const CsvFile& File() {
  static CsvFile f;
  if (!f.path.empty()) return f;
  const core::TableGrid& g = *core::Tables().GrvGrid;
  const int32_t memo = core::Tables().GrvCols.Memo;
  for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r) {
    std::string line;
    for (int32_t c = 2; c < g.Cols(); ++c) {
      if (core::GetColWidth(g, c) <= 0) continue;
      std::string v = g.Text(r, c);
      if (c == memo && r % 10 == 0) v = "Moved, with \"care\", 1921";
      line += (c > 2 ? "," : "") + core::CsvCell(v);
    }
    f.bytes += line + "\r\n";
  }
  f.path = Db().root + "/graves.csv";
  bench::Must(platform::files::AtomicReplace(f.path, f.bytes), "AtomicReplace");
  return f;
}

// The floor of the read: the same bytes cut at "," and line ends into rows
// of values, nothing else looked at.
std::vector<std::vector<std::string>> PlainSplit(const std::string& bytes) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  const char* p = bytes.data();
  const char* e = p + bytes.size();
  const char* start = p;
  for (; p < e; ++p) {
    const char c = *p;
    if (c != ',' && c != '\r' && c != '\n') continue;
    row.emplace_back(start, p);
    start = p + 1;
    if (c == ',') continue;
    if (c == '\r' && p + 1 < e && p[1] == '\n') start = ++p + 1;
    rows.push_back(std::move(row));
    row.clear();
  }
  return rows;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

template <class Work>
double Timed(Work&& work) {
  const double before = bench::CpuSeconds();
  work();
  return bench::CpuSeconds() - before;
}

// Runs the subject and its floor in turn, each first in every other
// iteration (what runs second finds the memory the first one just freed);
// keeps both medians.
template <class Subject, class Floor>
void Interleaved(benchmark::State& state, const char* subject, const char* floor, Subject&& s, Floor&& f) {
  std::vector<double> a, b;
  for (auto _ : state) {
    const bool floorFirst = a.size() % 2 == 1;
    if (floorFirst) b.push_back(Timed(f));
    const double t = Timed(s);
    state.SetIterationTime(t);
    a.push_back(t);
    if (!floorFirst) b.push_back(Timed(f));
  }
  bench::Keep(state, subject, Median(a));
  bench::Keep(state, floor, Median(b));
  state.counters["floor_ms"] = Median(b) * 1e3;
}

void BM_ReadCsv(benchmark::State& state) {
  Db();
  const CsvFile& f = File();
  size_t rows = 0;
  Interleaved(
      state, "read", "split",
      [&] {
        settings::CsvTable t = settings::ReadCsv(f.bytes);
        rows = t.rows.size();
        benchmark::DoNotOptimize(t);
      },
      [&] { benchmark::DoNotOptimize(PlainSplit(f.bytes)); });
  state.counters["rows"] = double(rows);
  state.counters["MB"] = double(f.bytes.size()) / 1e6;
}
BENCHMARK(BM_ReadCsv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRepetitions);

void BM_ImportGrid(benchmark::State& state) {
  Db();
  const CsvFile& f = File();
  auto prompts = std::make_unique<ImportPrompts>();
  prompts->file = f.path;
  auto before = platform::SetPromptHandler(std::move(prompts));
  Interleaved(
      state, "import", "import floor", [] { settings::ImportCsvFile(""); },
      [&] {
        benchmark::DoNotOptimize(settings::ReadCsv(f.bytes));
        core::TableGrid& import = core::LoadTable("import");
        bench::Must(core::SaveTable(import, "floor"), "SaveTable");
        core::CopyGridTable(*core::Tables().GrvGrid, core::SelectTable().ReportGrid, "ALL", 0);
        core::CopyGridTable(*core::Tables().GrvGrid, core::SelectTable().ReportGrid, "ALL", 0);
      });
  state.counters["rows"] = core::Tables().GrvGrid->Rows() - core::kFirstRecordRow;
  platform::SetPromptHandler(std::move(before));
}
BENCHMARK(BM_ImportGrid)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRepetitions);

void BM_MergeDatabases(benchmark::State& state) {
  Db();
  const CsvFile& f = File();
  auto prompts = std::make_unique<ImportPrompts>();
  prompts->file = f.path;
  auto before = platform::SetPromptHandler(std::move(prompts));
  settings::ImportCsvFile("");
  const core::TableGrid kept = *core::Tables().GrvGrid;
  std::vector<double> merged, imported;
  int32_t rows = 0;
  for (auto _ : state) {
    const double t = Timed([] { settings::ImportCsvFile(settings::kMergeMode); });
    state.SetIterationTime(t);
    merged.push_back(t);
    rows = core::Tables().GrvGrid->Rows() - core::kFirstRecordRow;
    *core::Tables().GrvGrid = kept;
    imported.push_back(Timed([] { settings::ImportCsvFile(""); }));
  }
  bench::Keep(state, "merge", Median(merged));
  bench::Keep(state, "merge floor", Median(imported));
  state.counters["rows"] = rows;
  platform::SetPromptHandler(std::move(before));
}
BENCHMARK(BM_MergeDatabases)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRepetitions);

void BM_GenerateSample(benchmark::State& state) {
  Db();
  const CsvFile& f = File();
  {
    core::TableGrid made = settings::CsvTableGrid(settings::ReadCsv(f.bytes), "import");
    bench::Must(core::SaveTable(made, "import"), "SaveTable");
  }
  std::mt19937 random(5);
  const int32_t lots = int32_t(settings::StructureLotRows().size());
  int32_t rows = 0;
  std::vector<double> generated, loaded;
  for (auto _ : state) {
    core::ClearRecordTables();
    const double t = Timed([&] { rows = settings::GenerateSampleRecords(lots, random).graveRows; });
    state.SetIterationTime(t);
    generated.push_back(t);
    loaded.push_back(Timed([] { benchmark::DoNotOptimize(core::LoadTable("import").Rows()); }));
  }
  bench::Keep(state, "generate", Median(generated));
  bench::Keep(state, "load", Median(loaded));
  state.counters["lots"] = lots;
  state.counters["rows"] = rows;
}
BENCHMARK(BM_GenerateSample)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRepetitions);

bool CheckFloors() {
  auto& m = bench::Figures();
  bench::Aims aims;
  auto have = [&m](const char* a, const char* b) { return m.count(a) && m.count(b); };
  if (have("read", "split")) aims.Check("CSV read <= 2 x a plain split", m["read"], 2 * m["split"]);
  if (have("import", "import floor")) {
    aims.Check("Import Grid <= 1.5 x read, load, save, 2 copies", m["import"], 1.5 * m["import floor"]);
    aims.Check("Import Grid <= 300 ms", m["import"], 0.300);
  }
  if (have("merge", "merge floor")) aims.Check("Merge of 30,000 into 30,000 <= 2 x the import", m["merge"], 2 * m["merge floor"]);
  if (have("generate", "load")) {
    aims.Check("Sample records in every lot <= 2 x LoadTable", m["generate"], 2 * m["load"]);
    aims.Check("Sample records in every lot <= 200 ms", m["generate"], 0.200);
  }
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  // Every run here makes and frees tens of megabytes of small values; freed
  // memory stays with the process, so what is timed is the work and not the
  // fresh pages the system hands out again each time (on a loaded virtual
  // machine a page costs more than the values written into it).
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, CheckFloors);
}
