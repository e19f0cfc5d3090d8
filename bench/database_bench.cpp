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
// The last two report "x_copy", their time over the plain copy's, and
// "x_synced", over the synced copy's (each the best of five, measured once
// before the benchmarks run).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
  double copySeconds = 0;    // best of a few plain copies
  double syncedSeconds = 0;  // best of a few synced copies

  BenchDatabase() {
    char tmpl[] = "/tmp/plotward-dbbench-XXXXXX";
    root = ::mkdtemp(tmpl);
    made = bench::GenerateCemetery(PLOTWARD_SHARE_DIR "/sample.cmf", root, "bench");
    path = made.path;
    copy = root + "/copy.cmf";
    std::fprintf(stderr, "generated %s: %d grave rows, %d lots, %d blocks, %.1f MB\n", path.c_str(), made.graveRows,
                 made.lots, made.blocks, double(made.bytes) / 1e6);
    copySeconds = syncedSeconds = 1e9;
    for (int i = 0; i < 5; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      PlainCopy(path, copy);
      copySeconds = std::min(copySeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      t0 = std::chrono::steady_clock::now();
      SyncedCopy(path, copy);
      syncedSeconds =
          std::min(syncedSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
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
  ~BenchDatabase() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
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
  static BenchDatabase db;
  return db;
}

void ReportRatio(benchmark::State& state, double seconds) {
  state.counters["x_copy"] = seconds / Db().copySeconds;
  state.counters["x_synced"] = seconds / Db().syncedSeconds;
  state.counters["MB"] = double(Db().made.bytes) / 1e6;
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
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    db.Open(db.path);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  if (!prompts->AllAnswered()) state.SkipWithError("the open asked a question");
  ReportRatio(state, total / double(state.iterations()));
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveDatabase(benchmark::State& state) {
  BenchDatabase& db = Db();
  platform::ScriptedPromptsScope prompts;
  db.ResetCore();
  db.Open(db.path);
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const int32_t first = core::FindColumn(grv, "First");
  double total = 0;
  int n = 0;
  for (auto _ : state) {
    grv.TextMatrix(core::kFirstRecordRow, first) = "Edit" + std::to_string(++n);
    core::MarkTableChanged(grv);
    const auto t0 = std::chrono::steady_clock::now();
    core::SaveIfChanged();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  if (core::DatabaseFile().SavePending || !prompts->AllAnswered()) state.SkipWithError("the save failed");
  ReportRatio(state, total / double(state.iterations()));
}
BENCHMARK(BM_SaveDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
