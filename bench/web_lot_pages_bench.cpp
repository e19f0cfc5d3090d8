// The lot-page share of a total web build over the generated cemetery
// (6,000 lots, 24,000 burials) with 2,000 pictures in the picture folder
// (a lot picture on every sixth lot, a burial picture on every 24th
// burial), timed on the CPU clock against its floor in the same run,
// alternately:
//
//   BM_LotPages   every lot page written through the staging writer with
//                 the pictures it copies (no markers, no maps): <= 3 x
//                 writing the same names and bytes plainly (open, write,
//                 rename; each picture read and written), and <= 10 s
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "platform/files.h"
#include "platform/system.h"
#include "web/logic/lot_pages.h"
#include "web/logic/site_build.h"

namespace {
namespace pf = platform::files;

const std::string& Scratch() { return bench::ScratchFolder("weblotsbench"); }

void Fresh(const std::string& dir) {
  std::filesystem::remove_all(pf::SystemPath(dir));
  std::filesystem::create_directories(pf::SystemPath(dir));
}

void PlainWrite(const std::string& path, const std::string& bytes) {
  const std::string aside = path + ".tmp";
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
  ::close(fd);
  if (::rename(aside.c_str(), path.c_str()) != 0) std::abort();
}

std::vector<int32_t>& LotRows() {
  static std::vector<int32_t> rows;
  return rows;
}

void Prepare() {
  if (!LotRows().empty()) return;
  bench::OpenedCemetery("weblots", bench::SmallPictures());
  platform::SetProgramDir(PLOTWARD_SHARE_DIR);
  const core::StructureModelState& m = core::StructureModel();
  const std::string picDir = core::Options().PicDir;
  std::filesystem::create_directories(pf::SystemPath(picDir));
  const std::string jpeg(8 * 1024, 'j');
  int lots = 0, burials = 0;
  for (size_t r = core::kFirstRecordRow; r < m.StrucTypes.size(); ++r) {
    if (m.StrucTypes[r] != "LOT") continue;
    LotRows().push_back(int32_t(r));
    const std::string& id = m.StrucIds[r];
    if (lots++ % 6 == 0) bench::Must(pf::AtomicReplace(picDir + "/L" + id + ".jpg", jpeg), "AtomicReplace");
    for (int k = 1; k <= 4; ++k)
      if (burials++ % 24 == 0) bench::Must(pf::AtomicReplace(picDir + "/OBT" + id + "-" + std::to_string(k) + ".jpg", jpeg), "AtomicReplace");
  }
}

// The lot pages of a whole build into a fresh site folder.
void WriteLotPages(web::SiteBuild& b) {
  Fresh(b.paths.lotsDir);
  Fresh(b.paths.picsDir);
  b.lotPagesState.reset();
  b.picListing = core::ListPicDir(b.picDir);
  for (const int32_t row : LotRows()) {
    core::SetCurrentRcd(row);
    web::WriteLotPage(b, row);
  }
}

void BM_LotPages(benchmark::State& state) {
  Prepare();
  web::BuildSettings s;
  s.total = true;
  s.doLotPics = true;
  web::SiteBuild b = web::PrepareBuild(s, Scratch());
  // The lot pages alone, without the parts other writers add.
  b.writers = web::PageWriters();

  // What a run writes: the pages' names and bytes, the pictures' names.
  WriteLotPages(b);
  std::vector<std::pair<std::string, std::string>> pages;
  std::int64_t bytes = 0;
  for (const std::string& name : bench::Listed(b.paths.lotsDir)) {
    std::string text;
    bench::Must(pf::ReadAll(pf::JoinPath(b.paths.lotsDir, name), text), "ReadAll");
    bytes += std::int64_t(text.size());
    pages.emplace_back(name, std::move(text));
  }
  const std::vector<std::string> pictures = bench::Listed(b.paths.picsDir);
  for (const std::string& name : pictures)
    if (const std::optional<pf::FileStamp> st = pf::StampOf(pf::JoinPath(b.paths.picsDir, name))) bytes += st->size;
  const std::string plain = Scratch() + "/plain";

  bench::Interleaved timer;
  for (auto _ : state)
    timer.Time(
        state,
        [&] {
          Fresh(plain + "/lots");
          Fresh(plain + "/pics");
          for (const auto& [name, text] : pages) PlainWrite(pf::SystemPath(plain + "/lots/" + name), text);
          for (const std::string& name : pictures) {
            std::string data;
            if (pf::ReadAll(pf::JoinPath(b.picDir, name), data) != 0) std::abort();
            PlainWrite(pf::SystemPath(plain + "/pics/" + name), data);
          }
        },
        [&] { WriteLotPages(b); });
  if (b.lotPageCount == 0 || b.report.errors) state.SkipWithError("the lot pages were not written");
  state.counters["pages"] = double(pages.size());
  state.counters["pictures"] = double(pictures.size());
  state.counters["MB"] = double(bytes) / 1e6;
  bench::Keep(state, "lot pages floor", timer.FloorMedian());
  bench::Keep(state, "lot pages", timer.WorkMedian());
}
BENCHMARK(BM_LotPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

bool CheckFloors() {
  bench::Aims aims;
  aims.AtMost("6,000 lot pages with their pictures <= 3 x writing the same bytes plainly", "lot pages", 3.0,
              "lot pages floor");
  aims.Within("6,000 lot pages with their pictures <= 10 s", "lot pages", 10.0);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, bench::RunOptions{5, CheckFloors});
}
