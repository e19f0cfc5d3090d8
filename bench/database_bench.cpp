// Open and save of a large generated cemetery (bench/generate_cemetery.h:
// 30,000 grave rows, 6,000 lots, 300 blocks with marker files, about 50 MB)
// next to a plain copy of the same database file.
//
//   BM_CopyDatabaseFile  a plain copy, as cp makes it: read and written in
//                        1 MB pieces, nothing flushed to disk
//   BM_CopyDatabaseFileSynced  the same copy made as every replacing write
//                        of the program is: written aside, flushed to disk,
//                        renamed over the target
//   BM_OpenDatabase      LoadDataBase (clear the work folder, check, unpack)
//                        and the table loads of FormInitialize
//   BM_SaveDatabase      one grave edit, then SaveIfChanged: the grave table
//                        written, the pack built into the work copy and the
//                        database file replaced (both flushed to disk)
//   BM_OpenLargeDatabase the open of the same cemetery five times larger
//                        (50 sections, about 150,000 grave rows), and the
//                        memory the open holds afterwards against the size
//                        of its database file
// The generated pack is mostly pictures, which the open and the save copy
// without reading them; the same cemetery without its picture records (its
// tables, marker files and one background picture, about 5 MB) is mostly
// tables, which both parse or write. Its cases time the work and its floor
// alternately on the CPU clock (bench::Interleaved), so both see the same
// machine:
//   BM_OpenTables        the open against a plain copy of its file
//   BM_SaveTables        one grave edit and its save against the synced copy
//   BM_OpenLargeTables   five times larger (about 150,000 grave rows) against
//                        a plain copy, and the memory the open holds against
//                        the size of its file
// They run five times by default, their repetitions interleaved at random,
// and the medians are judged after the run: the open at most 2 x the plain
// copy, the save at most 1.3 x the synced copy, the larger open within
// 1.5 s holding at most twice its file's size; the same for the packs of
// tables.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/database.h"
#include "core/database_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "generate_cemetery.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"

namespace {
namespace pf = platform::files;

struct BenchDatabase {
  std::string root, path, copy;
  bench::GeneratedCemetery made;

  // tag names the folder; it goes, with everything in it, when the program
  // ends.
  explicit BenchDatabase(const char* tag, const bench::CemeterySize& size = {}) : root(bench::ScratchFolder(tag)) {
    made = bench::GenerateCemetery(PLOTWARD_SHARE_DIR "/sample.cmf", root, "bench", size);
    path = made.path;
    copy = root + "/copy.cmf";
    std::fprintf(stderr, "generated %s: %d grave rows, %d lots, %d blocks, %.1f MB\n", path.c_str(),
                 made.graveRows, made.lots, made.blocks, double(made.bytes) / 1e6);
  }
  static bool PlainCopy(const std::string& from, const std::string& to, bool sync = false) {
    const int in = ::open(pf::SystemPath(from).c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(pf::SystemPath(to).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    std::vector<char> buf(1 << 20);
    while (ok) {
      const ssize_t n = ::read(in, buf.data(), buf.size());
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      ok = ::write(out, buf.data(), size_t(n)) == n;
    }
    if (ok && sync) ok = ::fsync(out) == 0;
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return ok;
  }
  static bool SyncedCopy(const std::string& from, const std::string& to) {
    const std::string aside = to + ".aside";
    return PlainCopy(from, aside, true) && ::rename(pf::SystemPath(aside).c_str(), pf::SystemPath(to).c_str()) == 0;
  }
  // A fresh program state with its folders under root.
  void ResetCore() const {
    core::ResetAllState();
    core::StartUpValues().WorkDir = root + "/work";
    core::StartUpValues().PicsRoot = root + "/data/PICS";
    core::StartUpValues().UpdateRoot = root + "/data/UPDATE";
    std::filesystem::create_directories(core::StartUpValues().WorkDir);
  }
  void Open(const std::string& file) const {
    core::StartUpValues().DataBasePath = file;
    core::LoadDataBase(file);
    core::FormInitialize("");
  }
};

BenchDatabase& Db() {
  static BenchDatabase db("dbbench");
  return db;
}

BenchDatabase& LargeDb() {
  static BenchDatabase db("dbbench-large", bench::CemeterySize{50});
  return db;
}

// The cemetery without picture records: a pack of tables.
bench::CemeterySize TablesOnly(int sections) {
  bench::CemeterySize size;
  size.sections = sections;
  size.pictures = 0;
  return size;
}

BenchDatabase& TablesDb() {
  static BenchDatabase db("dbbench-tables", TablesOnly(10));
  return db;
}

BenchDatabase& LargeTablesDb() {
  static BenchDatabase db("dbbench-large-tables", TablesOnly(50));
  return db;
}

// The wall clock beside the CPU clock of bench::Interleaved: what a user
// waits for is real time, set against cp, so both are kept (the CPU times
// are judged; they leave out the waits a loaded machine adds).
double WallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
struct WallPair {
  std::vector<double> floor, work;
  template <class F>
  auto Floor(F&& f) {
    return [this, f] {
      const double t = WallSeconds();
      f();
      floor.push_back(WallSeconds() - t);
    };
  }
  template <class F>
  auto Work(F&& f) {
    return [this, f] {
      const double t = WallSeconds();
      f();
      work.push_back(WallSeconds() - t);
    };
  }
  void Keep(benchmark::State& state, const std::string& name) const {
    bench::Keep(state, name + " real", bench::Median(work));
    bench::Keep(state, name + " floor real", bench::Median(floor));
  }
};

// The bytes the program has allocated and not freed (the process keeps
// freed memory for later, so its resident size would not show it).
double AllocatedBytes() {
  const struct mallinfo2 m = ::mallinfo2();
  return double(m.uordblks) + double(m.hblkhd);
}

void BM_CopyDatabaseFile(benchmark::State& state) {
  const BenchDatabase& db = Db();
  for (auto _ : state) {
    if (!BenchDatabase::PlainCopy(db.path, db.copy)) state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(state.iterations() * db.made.bytes);
}
BENCHMARK(BM_CopyDatabaseFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyDatabaseFileSynced(benchmark::State& state) {
  const BenchDatabase& db = Db();
  for (auto _ : state) {
    if (!BenchDatabase::SyncedCopy(db.path, db.copy)) state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(state.iterations() * db.made.bytes);
}
BENCHMARK(BM_CopyDatabaseFileSynced)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenDatabase(benchmark::State& state) {
  BenchDatabase& db = Db();
  platform::ScriptedPromptsScope prompts;
  db.ResetCore();
  for (auto _ : state) db.Open(db.path);
  if (!prompts->AllAnswered()) state.SkipWithError("the open asked a question");
  state.counters["MB"] = double(db.made.bytes) / 1e6;
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenLargeDatabase(benchmark::State& state) {
  BenchDatabase& db = LargeDb();
  platform::ScriptedPromptsScope prompts;
  db.ResetCore();
  const double before = AllocatedBytes();
  for (auto _ : state) db.Open(db.path);
  const double held = AllocatedBytes() - before;
  if (!prompts->AllAnswered()) state.SkipWithError("the open asked a question");
  state.counters["MB"] = double(db.made.bytes) / 1e6;
  state.counters["rows"] = db.made.graveRows;
  bench::Keep(state, "large open memory / file", held / double(db.made.bytes));
  db.ResetCore();
}
BENCHMARK(BM_OpenLargeDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveDatabase(benchmark::State& state) {
  BenchDatabase& db = Db();
  platform::ScriptedPromptsScope prompts;
  db.ResetCore();
  db.Open(db.path);
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const int32_t first = core::FindColumn(grv, "First");
  int n = 0;
  for (auto _ : state) {
    // The edit is a cell's text: nothing beside the save itself.
    grv.SetText(core::kFirstRecordRow, first, "Edit" + std::to_string(++n));
    core::MarkTableChanged(grv);
    core::SaveIfChanged();
  }
  if (core::DatabaseFile().SavePending || !prompts->AllAnswered()) state.SkipWithError("the save failed");
  state.counters["MB"] = double(db.made.bytes) / 1e6;
}
BENCHMARK(BM_SaveDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opens the pack against a plain copy of its file, alternately, and keeps
// both medians (CPU and real time) under the given name.
void TimeTablesOpen(benchmark::State& state, BenchDatabase& db, const std::string& name) {
  bench::Interleaved timer;
  WallPair wall;
  for (auto _ : state) {
    timer.Time(
        state, wall.Floor([&] { BenchDatabase::PlainCopy(db.path, db.copy); }), wall.Work([&] { db.Open(db.path); }));
  }
  wall.Keep(state, name);
  bench::Keep(state, name + " floor", timer.FloorMedian());
  bench::Keep(state, name, timer.WorkMedian());
}

void BM_OpenTables(benchmark::State& state) {
  BenchDatabase& db = TablesDb();
  platform::ScriptedPromptsScope prompts;
  db.ResetCore();
  TimeTablesOpen(state, db, "tables open");
  if (!prompts->AllAnswered()) state.SkipWithError("the open asked a question");
  state.counters["MB"] = double(db.made.bytes) / 1e6;
}
BENCHMARK(BM_OpenTables)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveTables(benchmark::State& state) {
  BenchDatabase& db = TablesDb();
  platform::ScriptedPromptsScope prompts;
  db.ResetCore();
  db.Open(db.path);
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const int32_t first = core::FindColumn(grv, "First");
  int n = 0;
  bench::Interleaved timer;
  WallPair wall;
  for (auto _ : state) {
    timer.Time(state, wall.Floor([&] { BenchDatabase::SyncedCopy(db.path, db.copy); }), wall.Work([&] {
      grv.SetText(core::kFirstRecordRow, first, "Edit" + std::to_string(++n));
      core::MarkTableChanged(grv);
      core::SaveIfChanged();
    }));
  }
  wall.Keep(state, "tables save");
  if (core::DatabaseFile().SavePending || !prompts->AllAnswered()) state.SkipWithError("the save failed");
  state.counters["MB"] = double(db.made.bytes) / 1e6;
  bench::Keep(state, "tables save floor", timer.FloorMedian());
  bench::Keep(state, "tables save", timer.WorkMedian());
}
BENCHMARK(BM_SaveTables)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenLargeTables(benchmark::State& state) {
  BenchDatabase& db = LargeTablesDb();
  platform::ScriptedPromptsScope prompts;
  db.ResetCore();
  const double before = AllocatedBytes();
  TimeTablesOpen(state, db, "large tables open");
  const double held = AllocatedBytes() - before;
  if (!prompts->AllAnswered()) state.SkipWithError("the open asked a question");
  state.counters["MB"] = double(db.made.bytes) / 1e6;
  state.counters["rows"] = db.made.graveRows;
  bench::Keep(state, "large tables open memory / file", held / double(db.made.bytes));
  db.ResetCore();
}
BENCHMARK(BM_OpenLargeTables)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

bool CheckAims() {
  bench::Aims aims;
  aims.AtMost("open <= 2 x a plain copy", "BM_OpenDatabase", 2.0, "BM_CopyDatabaseFile");
  aims.AtMost("save <= 1.3 x a synced copy", "BM_SaveDatabase", 1.3, "BM_CopyDatabaseFileSynced");
  aims.Within("five times larger: open <= 1.5 s", "BM_OpenLargeDatabase", 1.5);
  const auto held = bench::Figures().find("large open memory / file");
  if (held != bench::Figures().end())
    aims.CheckIn("five times larger: memory the open holds <= 2 x its file", held->second, 2.0, "x");
  aims.AtMost("pack of tables: open <= 2 x a plain copy (CPU)", "tables open", 2.0, "tables open floor");
  aims.AtMost("pack of tables: save <= 1.3 x a synced copy (CPU)", "tables save", 1.3, "tables save floor");
  const auto largeTables = bench::Figures().find("large tables open");
  if (largeTables != bench::Figures().end())
    aims.Check("pack of tables five times larger: open <= 1.5 s (CPU)", largeTables->second, 1.5);
  const auto heldTables = bench::Figures().find("large tables open memory / file");
  if (heldTables != bench::Figures().end())
    aims.CheckIn("pack of tables five times larger: memory the open holds <= 2 x its file", heldTables->second, 2.0,
                 "x");
  // The same cases in real time, shown beside the aims and not judged.
  for (const char* name : {"tables open", "tables save", "large tables open"}) {
    const auto& f = bench::Figures();
    const auto work = f.find(std::string(name) + " real"), floor = f.find(std::string(name) + " floor real");
    if (work != f.end() && floor != f.end() && floor->second > 0)
      std::printf("%-52s %9.3f ms  floor %9.3f ms  %5.2fx  (real time, not judged)\n", name, work->second * 1e3,
                  floor->second * 1e3, work->second / floor->second);
  }
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunOptions options;
  options.repetitions = 5;
  options.aimsHeld = CheckAims;
  return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, options);
}
