// The web build over the generated cemetery (6,000 lots), each figure timed
// against its floor in the same run, alternately:
//
//   BM_StagePages    6,000 frame pages of 20 KB into one folder through the
//                    staging writer and one syncfs: <= 1.5 x a plain
//                    write-and-rename of the same bytes (the flushed writer,
//                    a flush per file, is quoted on 300 of them)
//   BM_WhatChanged   the "what changed" pass of an incremental build over
//                    every lot: <= 2 x one core::ListPicDir and a stat per
//                    picture
//   BM_Yields        a whole build: the progress hook (where the window
//                    yields) is called at most 100 ms apart
//   BM_NamePages     the name pages of the 24,000 burials (the list taken,
//                    sorted and partitioned, every page and names-all.htm
//                    staged, the ~800 burial pictures they link copied):
//                    <= 2 x writing the same files plainly;
//                    the list and partition and the page texts alone are
//                    quoted once as counters ("partition ms", "pages ms")
//   BM_TotalBuild    a total build with every page writer (lot pages with
//                    markers, AREA LOTS and CEMETERY boxes, picture pages,
//                    the cemetery map), 2,000 pictures in the picture
//                    folder, no re-encoding: apart from the map page (its
//                    two DrawMap + JPEG, quoted as "map ms") <= 3 x writing
//                    the same files plainly and one syncfs; <= 15 s in all;
//                    the bytes are quoted
//   BM_IncrementalBuild  an incremental build of 50 changed lots after a
//                    sent total build: <= 2 s (its plain write quoted)
//   BM_OneChangeBuild  an incremental build after a sent build and one
//                    changed first name (its lot stamped): <= 3 x writing
//                    plainly, and flushing, the files a build without the
//                    record of pages sent stages for it (every name page,
//                    the map page and pictures, lot index, notice, contact
//                    and the lot's page), timed alternately
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/markerpics.h"
#include "core/loaders.h"
#include "core/colmaps.h"
#include "core/options_state.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/system.h"
#include "core/selecttable_state.h"
#include "core/tables_state.h"
#include "web/logic/name_pages.h"
#include "web/logic/page_frame.h"
#include "web/logic/site_build.h"
#include "web/logic/web_dates.h"

namespace {
namespace pf = platform::files;

constexpr int kPages = 6000;

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A frame page of about 20 KB.
const std::string& PageBytes() {
  static std::string bytes;
  if (!bytes.empty()) return bytes;
  web::FrameValues f;
  f.cemeteryName = "Generated Hill";
  f.siteKind = "CEMETERY";
  f.dataBaseName = "gen";
  f.hasBackground = true;
  web::WebPage page;
  web::WritePageHeader(page, 3, f);
  web::WriteTopMenu(page, 3, f);
  web::EndTopMenu(page);
  for (int i = 0; page.Bytes().size() < 20 * 1024; ++i)
    page.Line("<tr><td>" + web::HtmlText("Name & name " + std::to_string(i)) + "</td><td>01/02/1903</td></tr>");
  bytes = page.Bytes();
  return bytes;
}

std::string Fresh(const std::string& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

const std::string& Scratch() { return bench::ScratchFolder("webbench"); }

void PlainWrites(const std::string& dir, int n) {
  const std::string& bytes = PageBytes();
  for (int i = 0; i < n; ++i) {
    const std::string target = dir + "/lot-" + std::to_string(i) + ".htm";
    const std::string aside = dir + "/.lot-" + std::to_string(i) + ".htm.tmp";
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
    ::close(fd);
    if (::rename(aside.c_str(), target.c_str()) != 0) std::abort();
  }
  const int fd = ::open(dir.c_str(), O_RDONLY);
  ::syncfs(fd);
  ::close(fd);
}

void BM_StagePages(benchmark::State& state) {
  web::SiteBuild build;
  std::vector<double> floor, work;
  for (auto _ : state) {
    const std::string a = Fresh(Scratch() + "/plain"), b = Fresh(Scratch() + "/staged");
    const double t0 = WallSeconds();
    PlainWrites(a, kPages);
    const double t1 = WallSeconds();
    for (int i = 0; i < kPages; ++i)
      web::StageFile(build, b + "/lot-" + std::to_string(i) + ".htm", PageBytes());
    bench::Must(pf::SyncFileSystem(b), "SyncFileSystem");
    const double t2 = WallSeconds();
    floor.push_back(t1 - t0);
    work.push_back(t2 - t1);
    state.SetIterationTime(t2 - t1);
  }
  if (build.report.errors) state.SkipWithError("a page was not written");
  bench::Keep(state, "stage floor", bench::Median(floor));
  bench::Keep(state, "stage", bench::Median(work));
}
BENCHMARK(BM_StagePages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StagePagesFlushed(benchmark::State& state) {
  const int n = 300;
  for (auto _ : state) {
    const std::string dir = Fresh(Scratch() + "/flushed");
    const double t0 = WallSeconds();
    for (int i = 0; i < n; ++i) {
      pf::ReplacingFile f;
      if (f.Open(dir + "/lot-" + std::to_string(i) + ".htm", /*flush=*/true) ||
          f.Write(PageBytes().data(), PageBytes().size()) || f.Commit())
        state.SkipWithError("a flushed page was not written");
    }
    state.SetIterationTime(WallSeconds() - t0);
    bench::Keep(state, "flushed per 6000", (WallSeconds() - t0) * kPages / n);
  }
}
BENCHMARK(BM_StagePagesFlushed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The opened cemetery with a picture of every tenth lot, a comment stamp on
// every third; the mark in between.
web::SiteBuild& ChangeBuild() {
  static web::SiteBuild* build = nullptr;
  if (build) return *build;
  bench::OpenedCemetery("webbuild", bench::SmallPictures());
  platform::SetProgramDir(PLOTWARD_SHARE_DIR);  // the icons
  const core::StructureModelState& m = core::StructureModel();
  const std::string picDir = core::Options().PicDir;
  std::filesystem::create_directories(pf::SystemPath(picDir));
  int lots = 0;
  for (size_t r = core::kFirstRecordRow; r < m.StrucTypes.size(); ++r)
    if (m.StrucTypes[r] == "LOT" && lots++ % 10 == 0) {
      bench::Must(pf::AtomicReplace(picDir + "/L" + m.StrucIds[r] + ".jpg", "j"), "AtomicReplace");
      bench::Must(pf::AtomicReplace(picDir + "/MRK" + m.StrucIds[r] + "-1-1.jpg", "j"), "AtomicReplace");
    }
  core::Options().WebLastUpdate = "01/01/2000 00:00:00";
  web::BuildSettings s;
  s.total = false;
  build = new web::SiteBuild(web::PrepareBuild(s, Scratch()));
  return *build;
}

void BM_WhatChanged(benchmark::State& state) {
  web::SiteBuild& b = ChangeBuild();
  const core::StructureModelState& m = core::StructureModel();
  bench::Interleaved timer;
  int changed = 0, pictures = 0;
  for (auto _ : state)
    timer.Time(
        state,
        [&] {
          const core::PicDirListing listing = core::ListPicDir(b.picDir);
          pictures = 0;
          for (const std::string& n : listing.names)
            if (pf::StampOf(b.picDir + "/" + n)) ++pictures;
        },
        [&] {
          b.picListing = core::ListPicDir(b.picDir);
          changed = 0;
          for (size_t r = core::kFirstRecordRow; r < m.StrucTypes.size(); ++r)
            if (m.StrucTypes[r] == "LOT" && web::IsLotChanged(b, int32_t(r))) ++changed;
        });
  if (changed == 0) state.SkipWithError("no lot counted as changed");
  state.counters["lots changed"] = changed;
  state.counters["pictures"] = pictures;
  bench::Keep(state, "changed floor", timer.FloorMedian());
  bench::Keep(state, "changed", timer.WorkMedian());
}
BENCHMARK(BM_WhatChanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Yields(benchmark::State& state) {
  ChangeBuild();
  double longest = 0;
  for (auto _ : state) {
    web::BuildSettings s;
    s.total = true;
    web::SiteBuild b = web::PrepareBuild(s, Scratch());
    // Every lot page written, as the page items will.
    b.writers = web::PageWriters();
    b.writers.lotPage = [](web::SiteBuild& sb, int32_t row) {
      web::StageFile(sb, sb.paths.lotsDir + "/" + web::LotPageName(core::StructureModel().StrucIds[size_t(row)]),
                     PageBytes());
    };
    double last = WallSeconds();
    const double start = last;
    b.progress = [&](const std::string&) {
      const double now = WallSeconds();
      longest = std::max(longest, now - last);
      last = now;
      return false;
    };
    if (web::BuildWebSite(b) != web::BuildOutcome::Done) state.SkipWithError("the build did not end");
    longest = std::max(longest, WallSeconds() - last);
    state.SetIterationTime(WallSeconds() - start);
  }
  bench::Keep(state, "longest between yields", longest);
}
BENCHMARK(BM_Yields)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The changed-lots cemetery with burial pictures besides: 2,000 pictures in
// the picture folder in all.
void TwoThousandPictures() {
  static bool done = false;
  if (done) return;
  done = true;
  ChangeBuild();
  const std::string picDir = core::Options().PicDir;
  int have = int(bench::Listed(picDir).size());
  const core::TableGrid& report = core::SelectTable().ReportGrid;
  const int32_t idCol = core::FindColumnIfAny(report, "BurialId");
  for (int32_t row = core::kFirstRecordRow; row < report.Rows() && have < 2000 && idCol > 0; row += 7) {
    const std::string id = report.Text(row, idCol);
    if (!id.empty() && pf::AtomicReplace(picDir + "/OBT" + id + ".jpg", "j") == 0) ++have;
  }
}

// The files of a folder tree as written: relative name and bytes.
std::vector<std::pair<std::string, std::string>> TreeFiles(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::string bytes;
    bench::Must(pf::ReadAll(e.path().string(), bytes), "ReadAll");
    files.emplace_back(std::filesystem::relative(e.path(), dir).string(), std::move(bytes));
  }
  return files;
}

// Writes the files plainly under dir, each through an aside and a rename.
std::int64_t PlainTree(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files,
                       bool sync) {
  std::int64_t bytes = 0;
  for (const auto& [name, content] : files) {
    const std::string target = dir + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    const std::string aside = target + ".tmp";
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, content.data(), content.size()) != ssize_t(content.size())) std::abort();
    ::close(fd);
    if (::rename(aside.c_str(), target.c_str()) != 0) std::abort();
    bytes += std::int64_t(content.size());
  }
  if (sync) bench::Must(pf::SyncFileSystem(dir), "SyncFileSystem");
  return bytes;
}

void BM_NamePages(benchmark::State& state) {
  TwoThousandPictures();
  web::BuildSettings s;
  s.memo = true;
  web::SiteBuild b = web::PrepareBuild(s, Fresh(Scratch() + "/names"));
  // The name pages copy the burials' pictures into the picture folders.
  for (const std::string* dir : {&b.paths.rootDir, &b.paths.picsDir, &b.paths.dspPicsDir, &b.paths.lotsDir})
    std::filesystem::create_directories(*dir);
  b.picListing = core::ListPicDir(b.picDir);
  web::WriteNamePages(b);
  const auto files = TreeFiles(b.paths.rootDir);
  const std::string plain = Fresh(Scratch() + "/names-plain");
  bench::Interleaved timer;
  std::int64_t bytes = 0;
  for (auto _ : state)
    timer.Time(
        state, [&] { bytes = PlainTree(plain, files, false); },
        [&] {
          b.nameFileCount = 0;
          web::WriteNamePages(b);
        });
  if (b.report.errors) state.SkipWithError("a name page was not written");
  const double p0 = bench::CpuSeconds();
  web::NameList list = web::TakeNameList(core::SelectTable().ReportGrid, core::Tables().GrvCols,
                                         web::PublishedColumns(core::SelectTable().ReportGrid, core::Tables().GrvCols,
                                                               false, true));
  web::PartitionNamePages(list, b.namePageSize);
  const double p1 = bench::CpuSeconds();
  std::int64_t pageBytes = 0;
  for (size_t k = 0; k < list.pages.size(); ++k) pageBytes += std::int64_t(web::NamePageContent(b, list, k).Bytes().size());
  const double p2 = bench::CpuSeconds();
  state.counters["partition ms"] = (p1 - p0) * 1e3;
  state.counters["pages ms"] = (p2 - p1) * 1e3;
  state.counters["rows"] = double(list.entries.size());
  state.counters["files"] = double(files.size());
  state.counters["MB"] = double(bytes) / 1e6;
  state.counters["page MB"] = double(pageBytes) / 1e6;
  bench::Keep(state, "names floor", timer.FloorMedian());
  bench::Keep(state, "names", timer.WorkMedian());
}
BENCHMARK(BM_NamePages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TotalBuild(benchmark::State& state) {
  TwoThousandPictures();
  // The map page draws both map pictures (DrawMap and a JPEG each): timed
  // apart, as the rest is held to the plain write.
  const auto mapPage = web::AllPageWriters().mapPage;
  double mapSeconds = 0;
  const std::string pub = Fresh(Scratch() + "/total");
  const std::string plain = Scratch() + "/total-plain";
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<double> floor, work, maps, rest;
  std::int64_t bytes = 0;
  int errors = 0, lotPages = 0, picPages = 0;
  for (auto _ : state) {
    web::BuildSettings s;
    s.total = true;
    s.memo = true;
    web::SiteBuild b = web::PrepareBuild(s, pub);
    b.writers.mapPage = [&](web::SiteBuild& sb) {
      const double t = WallSeconds();
      mapPage(sb);
      mapSeconds = WallSeconds() - t;
    };
    mapSeconds = 0;
    const double t0 = WallSeconds();
    if (web::BuildWebSite(b) != web::BuildOutcome::Done) state.SkipWithError("the build did not end");
    const double t1 = WallSeconds();
    errors += b.report.errors;
    lotPages = b.lotPageCount;
    picPages = b.picPageCount;
    if (files.empty()) files = TreeFiles(b.paths.rootDir);
    Fresh(plain);
    const double t2 = WallSeconds();
    bytes = PlainTree(plain, files, true);
    const double t3 = WallSeconds();
    work.push_back(t1 - t0);
    maps.push_back(mapSeconds);
    rest.push_back(t1 - t0 - mapSeconds);
    floor.push_back(t3 - t2);
    state.SetIterationTime(t1 - t0);
  }
  if (errors) state.SkipWithError("the build reported errors");
  if (bench::Median(maps) <= 0) state.SkipWithError("the map page was not written");
  state.counters["files"] = double(files.size());
  state.counters["MB"] = double(bytes) / 1e6;
  state.counters["lot pages"] = lotPages;
  state.counters["picture pages"] = picPages;
  state.counters["map ms"] = bench::Median(maps) * 1e3;
  bench::Keep(state, "total floor", bench::Median(floor));
  bench::Keep(state, "total", bench::Median(work));
  bench::Keep(state, "total less maps", bench::Median(rest));
  bench::Keep(state, "maps", bench::Median(maps));
}
BENCHMARK(BM_TotalBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Deletes the staged files of a site as an upload would have sent them:
// every file of its folders but the marker.
void SendStaged(const web::WebPaths& p) {
  for (const std::string* dir : {&p.rootDir, &p.picsDir, &p.dspPicsDir, &p.lotsDir, &p.miscDir})
    for (const std::string& name : bench::Listed(*dir)) {
      const std::string path = pf::JoinPath(*dir, name);
      if (name != web::kSiteMarkerName && pf::IsFile(path)) std::filesystem::remove(pf::SystemPath(path));
    }
}

// An incremental build after a total one whose files were sent: 50 lots
// changed since the mark (a lot picture dated after it), every other lot
// older. The floor is writing the files it stages plainly.
void BM_IncrementalBuild(benchmark::State& state) {
  constexpr int kChanged = 50;
  TwoThousandPictures();
  const core::StructureModelState& m = core::StructureModel();
  const std::string picDir = core::Options().PicDir;
  const std::string pub = Fresh(Scratch() + "/incremental");
  const std::string plain = Scratch() + "/incremental-plain";
  {
    web::BuildSettings s;
    s.total = true;
    s.memo = true;
    web::SiteBuild b = web::PrepareBuild(s, pub);
    if (web::BuildWebSite(b) != web::BuildOutcome::Done || b.report.errors)
      state.SkipWithError("the total build before did not end");
  }
  // The mark in 2030; the lot pictures of 50 lots dated 2031.
  core::Options().WebLastUpdate = "01/01/2030 00:00:00";
  int dated = 0;
  for (size_t r = core::kFirstRecordRow; r < m.StrucTypes.size() && dated < kChanged; ++r) {
    const std::string path = pf::SystemPath(picDir + "/L" + m.StrucIds[r] + ".jpg");
    if (m.StrucTypes[r] != "LOT" || !pf::IsFile(path)) continue;
    const struct timespec when[2] = {{1925000000, 0}, {1925000000, 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), when, 0) == 0) ++dated;
  }
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<double> floor, work;
  std::int64_t bytes = 0;
  int errors = 0, lotPages = 0;
  for (auto _ : state) {
    web::BuildSettings s;
    s.total = false;
    s.memo = true;
    web::SiteBuild b = web::PrepareBuild(s, pub);
    SendStaged(b.paths);
    const double t0 = WallSeconds();
    if (web::BuildWebSite(b) != web::BuildOutcome::Done) state.SkipWithError("the build did not end");
    const double t1 = WallSeconds();
    errors += b.report.errors;
    lotPages = b.lotPageCount;
    if (b.settings.total) state.SkipWithError("the build was a total one");
    if (files.empty()) files = TreeFiles(b.paths.rootDir);
    Fresh(plain);
    const double t2 = WallSeconds();
    bytes = PlainTree(plain, files, true);
    const double t3 = WallSeconds();
    work.push_back(t1 - t0);
    floor.push_back(t3 - t2);
    state.SetIterationTime(t1 - t0);
  }
  if (errors) state.SkipWithError("the build reported errors");
  if (lotPages != kChanged) state.SkipWithError("not the 50 changed lots were built");
  state.counters["lot pages"] = lotPages;
  state.counters["files"] = double(files.size());
  state.counters["MB"] = double(bytes) / 1e6;
  bench::Keep(state, "incremental floor", bench::Median(floor));
  bench::Keep(state, "incremental", bench::Median(work));
}
BENCHMARK(BM_IncrementalBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A build after one change: a total build sent, then a burial's first name
// changed and its lot stamped after the mark, then an incremental build.
// The floor is writing plainly, and flushing, the files such a build stages
// when it has no record of the pages sent (every name page, the map page
// and its pictures, the lot index and notice pages, the changed lot's
// page): the same files each round, timed alternately with the build.
void BM_OneChangeBuild(benchmark::State& state) {
  TwoThousandPictures();
  core::TableGrid& report = core::SelectTable().ReportGrid;
  const core::GrvColumns& c = core::Tables().GrvCols;
  const std::string pub = Fresh(Scratch() + "/onechange");
  const std::string plain = Scratch() + "/onechange-plain";
  auto build = [&](bool total) {
    web::BuildSettings s;
    s.total = total;
    s.memo = true;
    web::SiteBuild b = web::PrepareBuild(s, pub);
    const web::BuildOutcome outcome = web::BuildWebSite(b);
    if (outcome != web::BuildOutcome::Done || b.report.errors) state.SkipWithError("a build did not end cleanly");
    if (!total && b.settings.total) state.SkipWithError("the build was a total one");
    return b;
  };
  // A clock after every picture's date, moved on a second at each step: a
  // build, its upload (which moves the mark to its end), a change.
  auto* clock = new platform::FixedClock(platform::LocalTime{2032, 2, 1, 9, 0, 0, 0});
  auto oldClock = platform::SetClock(std::unique_ptr<platform::Clock>(clock));
  auto send = [&](const web::WebPaths& p) {
    clock->AdvanceSeconds(1);
    SendStaged(p);
    core::Options().WebLastUpdate = web::StampText(clock->Now());
    clock->AdvanceSeconds(1);
  };
  const std::string oldMark = core::Options().WebLastUpdate;
  const web::WebPaths paths = build(true).paths;
  send(paths);
  // A burial in the middle of the name list whose lot has a comment row:
  // its stamp is set back afterwards, as are the name and the mark, for
  // the benchmarks that count changed lots.
  core::TableGrid& lotcom = *core::Tables().LotcomGrid;
  const int32_t update = core::Tables().LotcomCols.Update;
  int32_t row = 0, comment = 0;
  for (int32_t r = report.Rows() / 2; r < report.Rows() && !row; ++r)
    if (c.Typ > 0 && report.Text(r, c.Typ) == "B" && !report.Text(r, c.Lot).empty() && report.RowHeight(r) > 0) {
      comment = core::FindLotComment(std::string(report.Text(r, c.Lot)));
      if (comment > 0 && update > 0) row = r;
    }
  if (!row) state.SkipWithError("no burial to change");
  const std::string first(report.Text(row, c.First));
  const std::string stamp(lotcom.Text(comment, update));
  int round = 0;
  auto change = [&] {
    report.SetText(row, c.First, first + (round++ % 2 ? "" : "e"));
    lotcom.SetText(comment, update, web::StampText(clock->Now()));
    clock->AdvanceSeconds(1);
  };
  // Without its record of the pages sent, the build stages every page the
  // change may touch: the floor's files.
  change();
  std::filesystem::remove(pf::SystemPath(pf::JoinPath(paths.rootDir, web::kPageRecordName)));
  build(false);
  const auto files = TreeFiles(paths.rootDir);
  send(paths);
  std::vector<double> floor, work;
  std::int64_t bytes = 0;
  size_t staged = 0;
  for (auto _ : state) {
    change();
    Fresh(plain);
    const double t0 = WallSeconds();
    bytes = PlainTree(plain, files, true);
    const double t1 = WallSeconds();
    build(false);
    const double t2 = WallSeconds();
    staged = TreeFiles(paths.rootDir).size();
    send(paths);
    floor.push_back(t1 - t0);
    work.push_back(t2 - t1);
    state.SetIterationTime(t2 - t1);
  }
  platform::SetClock(std::move(oldClock));
  report.SetText(row, c.First, first);
  lotcom.SetText(comment, update, stamp);
  core::Options().WebLastUpdate = oldMark;
  state.counters["floor files"] = double(files.size());
  state.counters["staged files"] = double(staged);
  state.counters["MB"] = double(bytes) / 1e6;
  bench::Keep(state, "one change floor", bench::Median(floor));
  bench::Keep(state, "one change", bench::Median(work));
}
BENCHMARK(BM_OneChangeBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

bool CheckFloors() {
  bench::Aims aims;
  aims.AtMost("6,000 staged pages <= 1.5 x plain write and rename", "stage", 1.5, "stage floor");
  aims.AtMost("what changed over 6,000 lots <= 2 x ListPicDir + a stat per picture", "changed", 2.0, "changed floor");
  aims.Within("yields at most 100 ms apart", "longest between yields", 0.100);
  aims.AtMost("name pages of 24,000 burials <= 2 x their plain write", "names", 2.0, "names floor");
  aims.AtMost("total build, the two map pictures apart, <= 3 x writing its files plainly", "total less maps", 3.0,
              "total floor");
  aims.Within("total build with every page writer <= 15 s", "total", 15.0);
  aims.Within("incremental build of 50 changed lots <= 2 s", "incremental", 2.0);
  aims.AtMost("build after one change <= 3 x writing its files plainly", "one change", 3.0, "one change floor");
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, bench::RunOptions{5, CheckFloors});
}
