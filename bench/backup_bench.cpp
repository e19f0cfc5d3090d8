// Backup, restore, zip and unzip of the generated cemetery's database file
// (about 50 MB, bench/generate_cemetery.h) with 300 pictures of 150 KB in its
// picture folder, each beside the floor it is held to, measured in the same
// run and interleaved: every round times each floor just before its work.
//
//   BM_Round, per round (wall clock, since the work waits for the disk):
//     copyfloor   the database file and the pictures copied into a new
//                 folder, each file flushed to disk
//     backup      settings::RunBackup, new style, into the same drive folder
//     restorefloor the copy floor + core::UnpackFile of the database file
//     restore     settings::RunRestore of that backup into a folder of its own
//     zipfloor    zip -q -r of the backup folder (a child process)
//     zip         ZipUnzip "ZIPFOLDER"
//     unzipfloor  unzip -q of that archive into a new folder
//     unzip       ZipUnzip "UNZIP" (entry checks, stage, swap)
//   and the longest gap between two progress calls of the backup, the
//   restore, the zip and the unzip (each call is where the window yields).
//
// After the run the medians are held to: backup <= 1.5 x copy floor,
// restore <= 1.5 x restore floor, zip <= 1 x zip floor, unzip <= 1 x unzip
// floor, the gap <= 50 ms. The pictures are filler bytes that do not
// compress, as JPEG pictures; deflating real pictures is not measured.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/database_state.h"
#include "core/options_state.h"
#include "core/packfile.h"
#include "core/startup_state.h"
#include "generate_cemetery.h"
#include "platform/files.h"
#include "platform/zip.h"
#include "settings/logic/backup.h"
#include "settings/logic/restore.h"

namespace {
namespace pf = platform::files;
namespace fs = std::filesystem;

constexpr int kPictures = 300;
constexpr int kPictureBytes = 150 * 1024;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

bench::GeneratedFolder& Db() {
  static bench::OkPrompts* prompts = [] {
    auto owned = std::make_unique<bench::OkPrompts>();
    auto* raw = owned.get();
    platform::SetPromptHandler(std::move(owned));
    return raw;
  }();
  (void)prompts;
  bench::GeneratedFolder& db = bench::OpenedCemetery("backupbench");
  static bool filled = false;
  if (!filled) {
    filled = true;
    const std::string picDir = core::Options().PicDir;
    fs::create_directories(picDir);
    std::mt19937 random(7);
    std::string bytes(kPictureBytes, '\0');
    for (int i = 0; i < kPictures; ++i) {
      for (char& c : bytes) c = char(random());
      bench::Must(pf::AtomicReplace(picDir + "/LOT" + std::to_string(i) + "(1).jpg", bytes), "AtomicReplace");
    }
  }
  return db;
}

void Fresh(const std::string& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
}

// Copies a file as cp does, then flushes it.
void CopyFlushed(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::vector<char> buffer(1 << 20);
  ssize_t n;
  while ((n = ::read(in, buffer.data(), buffer.size())) > 0)
    if (::write(out, buffer.data(), size_t(n)) != n) break;
  ::fsync(out);
  ::close(in);
  ::close(out);
}

void CopyFloor(const std::string& into) {
  Fresh(into);
  CopyFlushed(core::StartUpValues().DataBasePath, into + "/db.cbu");
  for (const std::string& n : bench::Listed(core::Options().PicDir))
    CopyFlushed(core::Options().PicDir + "/" + n, into + "/" + n);
}

// The longest time between two calls.
struct Gaps {
  Clock::time_point last = Clock::now();
  double longest = 0;
  void Tick() {
    longest = std::max(longest, Since(last));
    last = Clock::now();
  }
};

std::map<std::string, std::vector<double>>& Rounds() {
  static std::map<std::string, std::vector<double>> r;
  return r;
}

void BM_Round(benchmark::State& state) {
  bench::GeneratedFolder& db = Db();
  const std::string base = db.root + "/bb";
  const std::string drive = base + "/drive", floor = base + "/floor", scratch = base + "/scratch";
  const std::string restoreDb = base + "/restored", picsRoot = base + "/pics";
  const std::string name = core::DatabaseFile().DataBaseName;
  // A restore points the program at the database and picture folder it
  // restored, as it does for the user; every round backs up the cemetery
  // opened here, not the last round's restored copy (gone once the run ends).
  const std::string database = core::StartUpValues().DataBasePath, picDir = core::Options().PicDir,
                    picSourceDir = core::Options().PicSourceDir;
  auto backToTheOpenedCemetery = [&] {
    core::StartUpValues().DataBasePath = database;
    core::Options().PicDir = picDir;
    core::Options().PicSourceDir = picSourceDir;
  };
  Gaps gaps;
  // A round's figures count only when every step of it went through.
  std::map<std::string, double> round;
  auto timeIt = [&](const char* what, auto&& work) {
    const auto t = Clock::now();
    gaps.last = t;
    work();
    round[what] = Since(t);
    round[std::string(what) + "_gap"] = gaps.longest;
    gaps.longest = 0;
  };
  auto& r = Rounds();
  for (auto _ : state) {
    round.clear();
    backToTheOpenedCemetery();
    Fresh(drive);
    timeIt("copyfloor", [&] { CopyFloor(floor); });
    timeIt("backup", [&] {
      settings::BackupJob job{settings::BackupStyle::New, drive, name, core::StartUpValues().DataBasePath,
                              core::Options().PicDir};
      settings::BackupHooks hooks;
      hooks.progress = [&](int, int) { gaps.Tick(); };
      hooks.working = [&] { gaps.Tick(); };
      const settings::BackupResult done = settings::RunBackup(job, hooks);
      if (!done.complete) state.SkipWithError(("backup failed: " + done.reason).c_str());
      gaps.Tick();
    });
    Fresh(scratch);
    timeIt("restorefloor", [&] {
      CopyFloor(floor);
      bench::Must(core::UnpackFile(floor + "/db.cbu", scratch, name).ok(), "UnpackFile");
    });
    Fresh(restoreDb);
    Fresh(picsRoot);
    timeIt("restore", [&] {
      settings::RestoreJob job;
      job.plan = settings::PlanRestore(settings::RestoreMode::New, drive, name + "-bkup");
      job.databaseFolder = restoreDb;
      job.picsRoot = picsRoot;
      const settings::RestoreResult done =
          settings::RunRestore(job, [&](int, int) { gaps.Tick(); }, [&] { gaps.Tick(); });
      if (!done.complete) state.SkipWithError(("restore failed: " + done.reason).c_str());
      gaps.Tick();
    });
    const std::string folder = drive + "/" + name + "-bkup";
    timeIt("zipfloor", [&] {
      if (std::system(("cd '" + drive + "' && zip -q -r floor.zip '" + name + "-bkup'").c_str()) != 0)
        state.SkipWithError("zip did not run");
    });
    timeIt("zip", [&] {
      std::string src = folder, archive = folder + ".zip";
      platform::zip::ZipWatch watch;
      watch.progress = [&](double) { gaps.Tick(); };
      if (!platform::zip::ZipUnzip("ZIPFOLDER", src, archive, watch, true).ok()) state.SkipWithError("zip failed");
      gaps.Tick();
    });
    Fresh(base + "/unzipfloor");
    timeIt("unzipfloor", [&] {
      if (std::system(("unzip -q '" + folder + ".zip' -d '" + base + "/unzipfloor'").c_str()) != 0)
        state.SkipWithError("unzip did not run");
    });
    Fresh(base + "/unzip");
    timeIt("unzip", [&] {
      std::string archive = folder + ".zip", into = base + "/unzip/" + name + "-bkup";
      platform::zip::ZipWatch watch;
      watch.progress = [&](double) { gaps.Tick(); };
      if (!platform::zip::ZipUnzip("UNZIP", archive, into, watch, true).ok()) state.SkipWithError("unzip failed");
      gaps.Tick();
    });
    if (!state.error_occurred())
      for (const auto& [what, seconds] : round) r[what].push_back(seconds);
  }
  backToTheOpenedCemetery();
  for (auto& [what, times] : r) {
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    state.counters[what + "_ms"] = sorted[sorted.size() / 2] * 1000;
  }
  std::error_code ec;
  fs::remove_all(base, ec);
}
BENCHMARK(BM_Round)->Unit(benchmark::kSecond)->Iterations(5);

double Median(const char* what) {
  std::vector<double> v = Rounds()[what];
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool CheckFloors() {
  if (Rounds().empty()) return true;
  bench::Aims aims;
  aims.Check("backup <= 1.5 x copy with a flush each", Median("backup"), 1.5 * Median("copyfloor"));
  aims.Check("restore <= 1.5 x (copy + unpack)", Median("restore"), 1.5 * Median("restorefloor"));
  aims.Check("zip <= 1 x zip -q -r", Median("zip"), Median("zipfloor"));
  aims.Check("unzip <= 1 x unzip -q", Median("unzip"), Median("unzipfloor"));
  for (const char* what : {"backup_gap", "restore_gap", "zip_gap", "unzip_gap"})
    aims.Check((std::string("longest time between two yields, ") + what + " <= 50 ms").c_str(), Median(what), 0.050);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, CheckFloors); }
