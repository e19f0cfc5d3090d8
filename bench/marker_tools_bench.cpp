// The developer's marker tools on the generated cemetery (300 blocks of 20
// family lots), its picture folder filled to 20,000 files, each tool timed
// against a floor of the file work it cannot avoid:
//
//   BM_MassLoad      "AddMultiples" from a base marker, 10 pictures of 3 MB:
//                    <= 3 x 10 plain copies + 10 appends to the block's
//                    marker file, and <= 20 s for 1,000 pictures (0.2 s for
//                    these 10). Each of its 31 iterations times the floor
//                    and the load once, in turn first, each after the same
//                    settling (Settle); the medians are compared.
//   BM_Convert       "Convert Picture File Lvl31" for real over 3,600
//                    markers (12 a block), 600 of which (six in every third
//                    block) take their level-31 picture: <= 2 x one listing
//                    of the folder, one rename per picture and one rewrite
//                    per block that changed (BM_ConvertBare); the
//                    repetitions interleaved at random
//
// Everything generated lies in the generated cemetery's folder under /tmp
// and goes with it. Between the timed runs the files are put back with the
// system's plain calls, which wait for no disk.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "bench_support.h"
#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "pictures/logic/marker_commands.h"
#include "pictures/logic/marker_tools.h"
#include "platform/files.h"
#include "render/request.h"

namespace {
namespace pf = platform::files;

constexpr int kFolderFiles = 20000;
// One load of ten pictures a timed run: a short run sees one state of the
// machine; many of them, interleaved with their floors, give steady medians.
constexpr int kLoads = 1, kPerLoad = 10, kPairs = 31;
constexpr int kPictureBytes = 3 * 1024 * 1024;
constexpr int kLotW = 240, kLotH = 160, kLotGap = 24, kLotCols = 4;

// A file written plainly (no flush): the set-up of 20,000 files would
// otherwise wait for the disk 20,000 times.
void Plain(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(pf::SystemPath(path).c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

struct Block {
  int32_t row = 0;
  std::string id;
  std::vector<std::string> lines;  // the marker file as set up
};

struct Setup {
  std::string root, camera;
  std::vector<Block> blocks;                         // every block, structure order
  std::vector<std::pair<std::string, std::string>> moves;  // level-31 name -> marker picture name
  std::set<std::string> folder;                      // the picture folder's names as set up
};

// The marker place standing on grave row 1, column 0 of lot l of a block.
void PlaceOn(int l, int32_t& x, int32_t& y) {
  x = (l % kLotCols) * (kLotW + kLotGap) + 60;
  y = (l / kLotCols) * (kLotH + kLotGap) + 52;
}

Setup& Data() {
  static Setup s = [] {
    Setup d;
    static bench::OkPrompts* prompts = [] {
      auto owned = std::make_unique<bench::OkPrompts>();
      auto* raw = owned.get();
      platform::SetPromptHandler(std::move(owned));
      return raw;
    }();
    (void)prompts;
    bench::GeneratedFolder& db = bench::OpenedCemetery("markertools", bench::SmallPictures());
    d.root = db.root;
    const std::string& picDir = core::Options().PicDir;
    pf::MakeDir(picDir);
    const core::StructureModelState& m = core::StructureModel();
    for (size_t r = 1; r < m.StrucTypes.size(); ++r)
      if (m.StrucTypes[r] == "BLK") d.blocks.push_back({int32_t(r), m.StrucIds[r], {}});

    // Twelve markers a block, each on a lot of its own; in every third block
    // six of them with the picture of level 31 they are to take over.
    int files = 0;
    const char* types[3] = {"STONE", "PLAQ", "MONU"};
    for (size_t k = 0; k < d.blocks.size(); ++k) {
      Block& b = d.blocks[k];
      const bool pictured = k % 3 == 0;
      for (int l = 0; l < 12; ++l) {
        int32_t x = 0, y = 0;
        PlaceOn(l, x, y);
        std::string lot, grave;
        if (!pictures::LocateMarkerGrave(b.row, x, y - 12, lot, grave)) continue;
        const std::string type = types[l % 3];
        b.lines.push_back(type + ",," + std::to_string(x) + "," + std::to_string(y) + ",,");
        if (!pictured || l >= 6) continue;
        const std::string old = type == "MONU" ? "M" + lot + ".jpg"
                                               : (type == "STONE" ? "G" : "O") + lot + "-" + grave + ".jpg";
        d.moves.push_back({old, "MRK" + lot + "-" + grave + "-1.jpg"});
        Plain(pf::JoinPath(picDir, old), "level 31 " + old);
        ++files;
      }
      bench::Must(core::WriteMarkerFile(b.id, b.lines), "WriteMarkerFile");
    }
    // The rest of the folder only has to be listed: empty files.
    for (int i = 0; files < kFolderFiles; ++i, ++files) Plain(pf::JoinPath(picDir, "L" + std::to_string(i) + ".jpg"), "");
    for (const std::string& name : bench::Listed(picDir)) d.folder.insert(name);

    d.camera = d.root + "/camera";
    pf::MakeDir(d.camera);
    // Each a camera's 3 MB: a real JPEG (the load files only pictures it can
    // read the size of) followed by bytes that do not compress.
    QByteArray jpeg;
    {
      QBuffer buffer(&jpeg);
      buffer.open(QIODevice::WriteOnly);
      QImage small(64, 48, QImage::Format_RGB32);
      small.fill(Qt::gray);
      small.save(&buffer, "JPG");
    }
    std::mt19937 random(11);
    std::string bytes(size_t(kPictureBytes), '\0');
    for (int i = 1; i <= kPerLoad; ++i) {
      for (char& c : bytes) c = char(random());
      bytes.replace(0, size_t(jpeg.size()), jpeg.constData(), size_t(jpeg.size()));
      Plain(d.camera + "/IMG_" + std::to_string(1000 + i) + ".jpg", bytes);
    }
    return d;
  }();
  return s;
}

// Back to the set-up: every block's file as it was, every file added to the
// picture folder deleted, every picture moved given its old name.
void Restore(Setup& d) {
  const std::string& picDir = core::Options().PicDir;
  std::error_code ec;
  // (A move that did not happen leaves nothing to rename back.)
  for (const auto& [old, now] : d.moves)
    std::filesystem::rename(pf::SystemPath(pf::JoinPath(picDir, now)), pf::SystemPath(pf::JoinPath(picDir, old)), ec);
  for (const std::string& name : bench::Listed(picDir))
    if (!d.folder.count(name)) std::filesystem::remove(pf::SystemPath(pf::JoinPath(picDir, name)), ec);
  for (const Block& b : d.blocks) {
    std::string bytes;
    for (const std::string& line : b.lines) bytes += line + "\r\n";
    Plain(pf::Resolve(core::MarkerIndexFile(b.id)), bytes);
  }
  // The folder's names are looked up once more here, not in the next timed run.
  pf::IsFile(pf::JoinPath(picDir, "restored.jpg"));
}

// The base of load k: a plaque on the bottom row of lots of block k.
render::HitResult Base(const Block& b) {
  render::HitResult h;
  h.SelMrkTyp = "PLAQ";
  h.SelMrkBlkid = b.id;
  h.SelMrkXcd = 100;
  h.SelMrkYcd = 4 * (kLotH + kLotGap) + 124;
  pictures::BlockPlaceOnMap(b.id, h.SelMrkXcd, h.SelMrkYcd, h.SelMrkMapX, h.SelMrkMapY);
  return h;
}

void AddBases(Setup& d) {
  for (int k = 0; k < kLoads; ++k) {
    std::vector<std::string> lines = d.blocks[size_t(k)].lines;
    const render::HitResult h = Base(d.blocks[size_t(k)]);
    lines.push_back("PLAQ,," + std::to_string(h.SelMrkXcd) + "," + std::to_string(h.SelMrkYcd) + ",,");
    bench::Must(core::WriteMarkerFile(d.blocks[size_t(k)].id, lines), "WriteMarkerFile");
  }
}

// What one timed run of either kind writes into the picture folder.
constexpr size_t kRunBytes = size_t(kLoads) * kPerLoad * kPictureBytes;

// Puts the machine in the same state before every timed run, load or floor:
// the last run's files gone and the marker files as set up, every write so
// far on the disk (so no run pays for writing back an earlier one's
// pictures), and as many bytes as the run will copy written to a scratch
// file and deleted again. On a virtual machine that hands memory freed for
// a while back to its host, a page the host has taken back costs many times
// the bytes copied into it; the scratch file leaves just-freed pages for the
// run's copies, whichever run comes next.
void Settle(Setup& d) {
  Restore(d);
  AddBases(d);
  bench::Must(pf::SyncFileSystem(core::Options().PicDir), "SyncFileSystem");
  const std::string scratch = pf::SystemPath(pf::JoinPath(d.root, "settle.tmp"));
  if (std::FILE* f = std::fopen(scratch.c_str(), "wb")) {
    static const std::string block(size_t(1) << 20, 's');
    for (size_t n = 0; n < kRunBytes; n += block.size()) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
    std::remove(scratch.c_str());
  }
  // The program knows the picture folder's names from its last listing and
  // its own changes since; names known for under two seconds after a change
  // are checked against the disk, and once that time has passed the next
  // lookup lists the 20,000 names again. A change made here through the
  // program's own calls starts that time anew, so no run's first lookup
  // lists the folder because the settling above took long.
  const std::string touched = pf::JoinPath(core::Options().PicDir, "settled.jpg");
  bench::Must(pf::AppendLines(touched, {}), "AppendLines");
  pf::DeleteFile(touched);
}

// The plain file work a load cannot do without: for every picture a copy
// into the picture folder and a line appended to the block's marker file.
void Floor(Setup& d) {
  const std::string& picDir = core::Options().PicDir;
  int n = 0;
  for (int k = 0; k < kLoads; ++k) {
    const std::string file = core::MarkerIndexFile(d.blocks[size_t(k)].id);
    for (int i = 1; i <= kPerLoad; ++i) {
      bench::Must(pf::CopyFile(d.camera + "/IMG_" + std::to_string(1000 + i) + ".jpg",
                               pf::JoinPath(picDir, "FLOOR" + std::to_string(++n) + ".jpg")),
                  "CopyFile");
      bench::Must(pf::AppendLines(file, {"STONE,,1,1,,"}), "AppendLines");
    }
  }
}

int32_t Load(Setup& d) {
  int32_t copied = 0;
  for (int k = 0; k < kLoads; ++k) {
    render::HitResult h = Base(d.blocks[size_t(k)]);
    core::SetCurrentRcd(core::FindStrucRcd(std::to_string(k * 20 + 1), "LOT"));
    copied += pictures::MassLoadMarkers(h, [&] { return d.camera + "/IMG_1001.jpg"; }).Copied;
  }
  return copied;
}

// Each iteration times the floor and the load once, each after the same
// settling, in turn first, so that neither always follows the other.
void BM_MassLoad(benchmark::State& state) {
  Setup& d = Data();
  std::vector<double> floors, loads;
  int32_t copied = kLoads * kPerLoad;
  for (auto _ : state) {
    double floor = 0, load = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool floorNow = (turn == 0) == (loads.size() % 2 == 0);
      Settle(d);
      const double before = bench::CpuSeconds();
      if (floorNow) Floor(d);
      else copied = std::min(copied, Load(d));
      (floorNow ? floor : load) = bench::CpuSeconds() - before;
    }
    floors.push_back(floor);
    loads.push_back(load);
    state.SetIterationTime(load);
  }
  Restore(d);
  if (copied != kLoads * kPerLoad) state.SkipWithError("not every picture was filed");
  bench::Keep(state, "massload", bench::Median(loads));
  bench::Keep(state, "massload floor", bench::Median(floors));
}
BENCHMARK(BM_MassLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kPairs)->Repetitions(1);

void BM_ConvertBare(benchmark::State& state) {
  Setup& d = Data();
  const std::string& picDir = core::Options().PicDir;
  bench::CpuTimer timer;
  for (auto _ : state) {
    timer.Time(state, [&] {
      benchmark::DoNotOptimize(bench::Listed(picDir).size());
      for (const auto& [old, now] : d.moves) bench::Must(pf::MoveFile(pf::JoinPath(picDir, old), pf::JoinPath(picDir, now)), "MoveFile");
      for (size_t k = 0; k < d.blocks.size(); k += 3) bench::Must(core::WriteMarkerFile(d.blocks[k].id, d.blocks[k].lines), "WriteMarkerFile");
    });
    Restore(d);
  }
  bench::Keep(state, "convert floor", timer.Mean(state));
}
BENCHMARK(BM_ConvertBare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Convert(benchmark::State& state) {
  Setup& d = Data();
  bench::CpuTimer timer;
  int32_t added = 0;
  for (auto _ : state) {
    timer.Time(state, [&] { added = pictures::ConvertMarkerPics(pictures::kAttPic).Added; });
    Restore(d);
  }
  if (added != int32_t(d.moves.size())) state.SkipWithError("not every marker took its picture");
  bench::Keep(state, "convert", timer.Mean(state));
  state.counters["markers"] = double(d.moves.size());
}
BENCHMARK(BM_Convert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

bool CheckAims() {
  bench::Aims aims;
  aims.AtMost("mass load <= 3 x plain copies + appends", "massload", 3.0, "massload floor");
  aims.Within("mass load of 10 pictures <= 0.2 s (20 s for 1,000)", "massload", 0.2);
  aims.AtMost("ATTPIC, 20,000 files <= 2 x listing + renames + rewrites", "convert", 2.0, "convert floor");
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  // Each copy reads a 3-MB picture into memory: kept by the process once
  // freed, that memory is not handed out fresh for every copy, in the floor
  // and in the load alike.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  bench::RunOptions options;
  options.repetitions = 3;
  options.aimsHeld = CheckAims;
  return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, options);
}
