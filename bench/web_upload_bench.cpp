// The site upload of 5,000 staged pages (2-60 KB) to an FTP server on
// 127.0.0.1 (pyftpdlib, tests/support/ftp_server.py) over one connection,
// beside its floor measured in the same run and interleaved: every round
// times the floor just before the work.
//
//   BM_Round, per round (wall clock: both wait on the same server):
//     curlfloor  curl -T "{a,b,...}" of the same files into a folder of its
//                own, one connection (a child process; its CPU is kept too)
//     upload     web::SiteUpload of the staged tree: each file to
//                ".name.part", renamed, and deleted from the stage
//     abort      from Abort, pressed mid-send of a 64 MB file, until the
//                upload has returned
//
// After the run the medians are held to: upload <= 2 x curl floor (the
// rename adds two commands a file), abort <= 100 ms. The floor runs curl
// with --disable-epsv: curl 7.88's command line waits up to a second on its
// resolver after each EPSV reply, which would make the floor, not the
// upload, the slow side.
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
    // The floor: the same files in one curl run, one connection.
    const std::string floorFolder = "floor" + std::to_string(round);
    fs::create_directories(server.Root() + "/" + floorFolder);
    std::string list;
    for (int i = 0; i < kFiles; ++i) list += (i ? "," : "") + std::string("lot-") + std::to_string(i) + ".htm";
    const std::string command = "cd '" + site + "/lots' && curl -s -S --disable-epsv -T '{" + list + "}' --user '" + server.User() +
                                ":" + server.Password() + "' 'ftp://" + server.Host() + "/" + floorFolder + "/' > /dev/null";
    double childBefore = bench::ChildCpuSeconds();
    auto t = Clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    r["curlfloor"].push_back(Since(t));
    r["curlfloor_cpu"].push_back(bench::ChildCpuSeconds() - childBefore);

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

    // Abort mid-send of a big file.
    fs::remove_all(site);
    WriteFile(site + "/.plotward-site", "kind=total\r\nstart=x\r\nerrors=0\r\nstate=complete\r\n");
    WriteFile(site + "/big.jpg", std::string(64 << 20, 'b'));
    web::UploadState abortState;
    web::SiteUpload aborting(abortState, Settings(server, folder, local));
    // Abort is pressed at the first yield once the send has started.
    Clock::time_point pressed{};
    bool sending = false;
    aborting.onLog = [&](const std::string& screen) {
      if (screen.find("(Command: send") != std::string::npos) sending = true;
    };
    aborting.yield = [&] {
      if (sending && !abortState.UploadAbort) {
        pressed = Clock::now();
        aborting.Abort(true);
      }
    };
    web::UploadOutcome stopped = aborting.Run();
    if (pressed == Clock::time_point{} || stopped.complete) state.SkipWithError("the send ended before the abort");
    r["abort"].push_back(Since(pressed));
  }
  for (auto& [what, times] : r) {
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    state.counters[what + "_ms"] = sorted[sorted.size() / 2] * 1000;
  }
  test_support::RemoveFolder(local);
}
BENCHMARK(BM_Round)->Unit(benchmark::kSecond)->Iterations(3);

bool CheckFloors() {
  if (Rounds().empty()) return true;
  bench::Aims aims;
  aims.Check("upload of the staged pages <= 2 x curl -T of the same", Median("upload"), 2 * Median("curlfloor"));
  aims.Check("abort answered mid-send <= 100 ms", Median("abort"), 0.100);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, CheckFloors); }
