// The site upload to an FTP server on 127.0.0.1 (pyftpdlib,
// tests/support/ftp_server.py) over one connection, beside its floors
// measured in the same run and interleaved: every round times the floor
// just before the work (wall clock: both wait on the same server).
//
//   BM_Round      5,000 staged pages (2-60 KB)
//     floor       lftp mput of the same files into a folder of its own, one
//                 connection (a child process; its CPU is kept too)
//     upload      web::SiteUpload of the staged tree: each file to
//                 ".name.part", renamed, and deleted from the stage
//   BM_WholeSite  the whole site of the generated cemetery (6,000 lots, a
//                 total build with every page writer), built once
//     site_lftp   lftp mirror -R of the same tree into a folder of its own
//     site_upload web::SiteUpload of the staged tree, staged afresh each round
//   BM_Abort      Abort pressed once a 1 MB page is in flight to a server
//                 that reads it at 4 KB a second (it would need four
//                 minutes), until the log shows the send "(Aborted)"
//
// After the run the medians are held to: upload <= 2 x lftp mput (the
// rename adds two commands a file), whole site <= 1.2 x lftp mirror -R,
// abort <= 100 ms. curl's command line is no floor here: curl 7.88 sends
// about five files a second to this server with its -T list, so the floor,
// not the upload, would be the slow side (and a run would take hours).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "support/ftp_server.h"
#include "support/temp_folder.h"
#include "platform/system.h"
#include "web/logic/site_build.h"
#include "web/logic/upload_site.h"

namespace {
namespace fs = std::filesystem;

// PLOTWARD_UPLOAD_FILES sets another number (a quick look on a busy machine).
const int kFiles = [] {
  const char* n = std::getenv("PLOTWARD_UPLOAD_FILES");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 5000;
}();

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::map<std::string, std::vector<double>>& Rounds() {
  static std::map<std::string, std::vector<double>> r;
  return r;
}

double Median(const char* what) {
  std::vector<double> v = Rounds()[what];
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The staged tree: kFiles lot pages of 2-60 KB, and the build's marker.
void Stage(const std::string& site) {
  std::mt19937 random(11);
  std::string bytes(60 * 1024, 'x');
  for (char& c : bytes) c = char('a' + random() % 26);
  for (int i = 0; i < kFiles; ++i) {
    size_t size = 2048 + random() % (58 * 1024);
    WriteFile(site + "/lots/lot-" + std::to_string(i) + ".htm", bytes.substr(0, size));
  }
  WriteFile(site + "/.plotward-site", "kind=total\r\nstart=12/15/2026 10:00:00\r\nerrors=0\r\nstate=complete\r\n");
}

web::UploadSettings Settings(const test_support::FtpServer& server, const std::string& folder,
                             const std::string& local) {
  web::UploadSettings s;
  s.webHome = server.Host() + "/" + folder;
  s.user = server.User();
  s.password = server.Password();
  s.buildTotalBox = false;
  s.siteFolder = local + "/bench-cem";
  s.siteName = "bench-cem";
  s.logPath = local + "/WebUploadLog.txt";
  return s;
}

int CountFiles(const std::string& root);

void BM_Round(benchmark::State& state) {
  test_support::FtpServer server;
  if (!server.Running()) {
    state.SkipWithError(server.Error().c_str());
    return;
  }
  const std::string local = test_support::MakeTempFolder("uploadbench");
  auto& r = Rounds();
  int round = 0;
  for (auto _ : state) {
    ++round;
    const std::string site = local + "/bench-cem";
    fs::remove_all(site);
    Stage(site);
    // The floor: the same files in one lftp run, one connection.
    const std::string floorFolder = "floor" + std::to_string(round);
    fs::create_directories(server.Root() + "/" + floorFolder);
    const std::string command = "cd '" + site + "/lots' && lftp -c \"set cmd:interactive false; set ftp:ssl-allow no; "
                                "set net:max-retries 1; open -u '" + server.User() + "," + server.Password() +
                                "' ftp://" + server.Host() + "; cd '" + floorFolder + "'; mput lot-*.htm\" > /dev/null";
    double childBefore = bench::ChildCpuSeconds();
    auto t = Clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("lftp failed");
    if (CountFiles(server.Root() + "/" + floorFolder) != kFiles) state.SkipWithError("lftp sent other files");
    r["floor"].push_back(Since(t));
    r["floor_cpu"].push_back(bench::ChildCpuSeconds() - childBefore);

    const std::string folder = "work" + std::to_string(round);
    fs::create_directories(server.Root() + "/" + folder);
    web::UploadState upState;
    web::SiteUpload upload(upState, Settings(server, folder, local));
    double cpuBefore = bench::CpuSeconds();
    t = Clock::now();
    web::UploadOutcome out = upload.Run();
    r["upload"].push_back(Since(t));
    r["upload_cpu"].push_back(bench::CpuSeconds() - cpuBefore);
    if (!out.complete) state.SkipWithError(("upload incomplete: " + out.message).c_str());
  }
  for (const char* what : {"floor", "floor_cpu", "upload", "upload_cpu"})
    state.counters[std::string(what) + "_ms"] = Median(what) * 1000;
  test_support::RemoveFolder(local);
}
BENCHMARK(BM_Round)->Unit(benchmark::kSecond)->Iterations(3);

// The staged site of the generated cemetery, built once, and a copy of it
// kept aside to stage it afresh for every round.
struct BuiltSite {
  std::string stage, master, name;
};
const BuiltSite& WholeSite() {
  static BuiltSite site;
  if (!site.master.empty()) return site;
  bench::OpenedCemetery("webupload", bench::SmallPictures());
  platform::SetProgramDir(PLOTWARD_SHARE_DIR);  // the icons
  const std::string pub = bench::ScratchFolder("webupload") + "/pub";
  fs::create_directories(pub);
  web::BuildSettings s;
  s.total = true;
  s.memo = true;
  web::SiteBuild b = web::PrepareBuild(s, pub);
  if (web::BuildWebSite(b) != web::BuildOutcome::Done) return site;
  site.stage = b.paths.rootDir;
  site.name = b.paths.rootName;
  site.master = bench::ScratchFolder("webupload") + "/master";
  fs::copy(site.stage, site.master, fs::copy_options::recursive);
  return site;
}

int CountFiles(const std::string& root) {
  int n = 0;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().filename() != web::kSiteMarkerName &&
        e.path().filename() != web::kPageRecordName && e.path().filename() != web::kBuiltFilesName &&
        e.path().filename() != web::kPublishedName)
      ++n;
  return n;
}

void BM_WholeSite(benchmark::State& state) {
  const BuiltSite& site = WholeSite();
  if (site.master.empty()) {
    state.SkipWithError("the build of the generated cemetery did not end");
    return;
  }
  test_support::FtpServer server;
  if (!server.Running()) {
    state.SkipWithError(server.Error().c_str());
    return;
  }
  const int files = CountFiles(site.master);
  auto& r = Rounds();
  int round = 0;
  for (auto _ : state) {
    ++round;
    fs::remove_all(site.stage);
    fs::copy(site.master, site.stage, fs::copy_options::recursive);
    // The floor: lftp's mirror of the same tree, one connection, no
    // permissions (the upload sets none either).
    const std::string floorFolder = "mirror" + std::to_string(round) + "/" + site.name;
    const std::string command = "lftp -c \"set cmd:interactive false; set ftp:ssl-allow no; set net:max-retries 1; "
                                "open -u '" + server.User() + "," + server.Password() + "' ftp://" + server.Host() +
                                "; mirror -R --no-perms --exclude-glob " + web::kSiteMarkerName + " --exclude-glob " +
                                web::kPageRecordName + " --exclude-glob " + web::kBuiltFilesName + " '" + site.master +
                                "' '" + floorFolder + "'\" > /dev/null";
    auto t = Clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("lftp failed");
    r["site_lftp"].push_back(Since(t));
    if (CountFiles(server.Root() + "/" + floorFolder) != files) state.SkipWithError("lftp sent another tree");

    const std::string folder = "site" + std::to_string(round);
    fs::create_directories(server.Root() + "/" + folder);
    web::UploadSettings settings;
    settings.webHome = server.Host() + "/" + folder;
    settings.user = server.User();
    settings.password = server.Password();
    settings.siteFolder = site.stage;
    settings.siteName = site.name;
    settings.logPath = bench::ScratchFolder("webupload") + "/WebUploadLog.txt";
    web::UploadState upState;
    web::SiteUpload upload(upState, settings);
    t = Clock::now();
    web::UploadOutcome out = upload.Run();
    r["site_upload"].push_back(Since(t));
    if (!out.complete) state.SkipWithError(("upload incomplete: " + out.message).c_str());
    if (CountFiles(server.Root() + "/" + folder + "/" + site.name) != files) state.SkipWithError("the upload sent another tree");
  }
  state.counters["files"] = files;
  state.counters["lftp_ms"] = Median("site_lftp") * 1000;
  state.counters["upload_ms"] = Median("site_upload") * 1000;
}
BENCHMARK(BM_WholeSite)->Unit(benchmark::kSecond)->Iterations(3);

// Abort while a page goes to a server that reads it at 4 KB a second.
void BM_Abort(benchmark::State& state) {
  test_support::FtpServer server;
  if (!server.Running()) {
    state.SkipWithError(server.Error().c_str());
    return;
  }
  const std::string local = test_support::MakeTempFolder("abortbench");
  const std::string site = local + "/bench-cem";
  fs::create_directories(server.Root() + "/abort");
  const std::string part = server.Root() + "/abort/bench-cem/.slow-page.htm.part";
  std::vector<double> latencies;
  for (auto _ : state) {
    WriteFile(site + "/.plotward-site", "kind=total\r\nstart=x\r\nerrors=0\r\nstate=complete\r\n");
    WriteFile(site + "/slow-page.htm", std::string(1 << 20, 's'));
    fs::remove(part);  // a part left by a round before would look like this one in flight
    web::UploadState abortState;
    web::SiteUpload aborting(abortState, Settings(server, "abort", local));
    // Abort is pressed at the first yield once the page's bytes arrive.
    Clock::time_point pressed{}, ended{};
    aborting.yield = [&] {
      std::error_code ec;
      if (pressed != Clock::time_point{} || fs::file_size(part, ec) == 0 || ec) return;
      pressed = Clock::now();
      aborting.Abort(true);
    };
    aborting.onLog = [&](const std::string& screen) {
      if (pressed != Clock::time_point{} && ended == Clock::time_point{} &&
          screen.find("(Aborted)") != std::string::npos)
        ended = Clock::now();
    };
    web::UploadOutcome stopped = aborting.Run();
    if (pressed == Clock::time_point{} || ended == Clock::time_point{} || stopped.complete) {
      state.SkipWithError("the send ended before the abort");
      break;
    }
    const double seconds = std::chrono::duration<double>(ended - pressed).count();
    latencies.push_back(seconds);
    Rounds()["abort"].push_back(seconds);
  }
  state.counters["abort_ms"] = bench::Median(latencies) * 1000;
  test_support::RemoveFolder(local);
}
BENCHMARK(BM_Abort)->Unit(benchmark::kMillisecond)->Iterations(5);

bool CheckFloors() {
  if (Rounds().empty()) return true;
  bench::Aims aims;
  if (!Rounds()["upload"].empty())
    aims.Check("upload of the staged pages <= 2 x lftp mput of the same", Median("upload"), 2 * Median("floor"));
  if (!Rounds()["site_upload"].empty())
    aims.Check("whole site <= 1.2 x lftp mirror -R of the same", Median("site_upload"), 1.2 * Median("site_lftp"));
  if (!Rounds()["abort"].empty())
    aims.Check("abort of a send in flight to a 4 KB/s server <= 100 ms", Median("abort"), 0.100);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, CheckFloors); }
