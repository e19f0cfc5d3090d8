// The picture mover on the large generated cemetery, 1920 x 1080, on the
// first lot of the largest section, each figure with the floor it is held
// to, measured in the same run (repetitions interleaved):
//
//   BM_PageDecodeBare   the 12-MP JPEGs of the first directory page (of
//                       the folder's 39) decoded bare at the thumbnail size
//   BM_DirPage          that directory page
//                       (<= 1.3 x the bare decodes, <= 1 s)
//   BM_GraveSlots       the tab "Lot" refreshed with 20,000 files in the
//                       picture folder, also right after a file was
//                       written there (<= 50 ms)
//   BM_MarkerMap        the tab "Markers" refreshed, timed alternately with
//                       the block map and the marker map drawn bare
//                       (<= 1.2 x bare)
//   BM_DropBare         a 12-MP picture copied onto the lot slot's file
//                       and the tab "Lot" refreshed, bare
//   BM_Drop             the same picture dragged onto the lot slot
//                       (<= 1.2 x bare, <= 150 ms)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/strucmodel_state.h"
#include "panwindow/logic/pan_logic.h"
#include "windowkit/picturebox.h"
#include "pictures/frmPicMover.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/pictures.h"
#include "platform/surface.h"
#include "render/drawmap.h"

namespace {
namespace pf = platform::files;

constexpr int kPictures = 39;

std::string SourceDir() { return core::StartUpValues().WorkDir + "/camera"; }

frmPicMover& Window() {
  static frmPicMover* w = nullptr;
  if (w) return *w;
  bench::OpenedCemetery("mover", bench::SmallPictures());
  bench::MakeLargestSectionCurrent();
  core::StartUpValues().DevMode = -1;
  pf::MakeDir(SourceDir());
  QImage picture(4000, 3000, QImage::Format_RGB32);
  {
    QPainter p(&picture);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, Qt::darkGreen);
    g.setColorAt(1, Qt::lightGray);
    p.fillRect(picture.rect(), g);
    for (int i = 0; i < 200; ++i) p.drawEllipse(i * 20, (i * 37) % 3000, 300, 200);
  }
  const std::string first = SourceDir() + "/IMG_0001.JPG";
  picture.save(QString::fromStdString(first), "JPG", 90);
  for (int i = 2; i <= kPictures; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/IMG_%04d.JPG", i);
    bench::Must(pf::CopyFile(first, SourceDir() + name), "CopyFile");
  }
  // A crowded picture folder.
  const std::string& dir = core::Options().PicDir;
  for (int i = 0; i < 20000; ++i) bench::Must(pf::WriteLines(pf::JoinPath(dir, "X" + std::to_string(i) + ".jpg"), {"x"}), "WriteLines");
  core::Options().PicSourceDir = SourceDir();
  w = new frmPicMover();
  w->show();
  QApplication::processEvents();
  // The size of a 1920 x 1080 screen, also where the test screen is smaller
  // (a window placing itself keeps to the screen's work area when shown).
  w->setGeometry(0, 0, 1920, 1080);
  QApplication::processEvents();
  std::fprintf(stderr, "mover window %d x %d\n", w->width(), w->height());
  w->PrepareShowing();
  return *w;
}

// How many of the folder's pictures the window's first directory page
// shows: the thumbnails grow into the room a wide window leaves, so fewer
// rows of three fit than the 13 the folder fills.
int PagePictures(const frmPicMover& w) { return std::min(kPictures, 3 * w.Layout.DirRows); }

void BM_PageDecodeBare(benchmark::State& state) {
  const frmPicMover& w = Window();
  // The thumbnail's box as the window decodes into it.
  const QSize box(std::max(1, platform::TwipsToPxX(w.Layout.DirThumbW)),
                  std::max(1, platform::TwipsToPxY(w.Layout.DirThumbH)));
  const int pictures = PagePictures(w);
  state.counters["pictures"] = pictures;
  bench::CpuTimer timer;
  for (auto _ : state)
    timer.Time(state, [&] {
      for (int i = 1; i <= pictures; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%04d.JPG", i);
        benchmark::DoNotOptimize(platform::pictures::ReadPicture(SourceDir() + name, box));
      }
    });
  bench::Keep(state, "decodes", timer.Mean(state));
}
BENCHMARK(BM_PageDecodeBare)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_DirPage(benchmark::State& state) {
  frmPicMover& w = Window();
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { w.RefreshDirPanel(); });
  if (w.DirPictures.size() != size_t(kPictures)) state.SkipWithError("the folder was not listed");
  int shown = 0;
  for (QLabel* l : w.imgImg)
    if (l->isVisible() && l->pixmap().toImage().pixel(1, 1) != qRgb(255, 255, 255)) ++shown;
  if (shown != PagePictures(w)) {
    std::fprintf(stderr, "%d pictures shown\n", shown);
    state.SkipWithError("not every picture of the page was shown");
  }
  bench::Keep(state, "page", timer.Mean(state));
}
BENCHMARK(BM_DirPage)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_GraveSlots(benchmark::State& state) {
  frmPicMover& w = Window();
  w.PicTabKind = "GRV";
  const std::string& dir = core::Options().PicDir;
  bench::CpuTimer timer;
  int n = 0;
  for (auto _ : state) {
    // A drop wrote into the folder just before.
    bench::Must(pf::WriteLines(pf::JoinPath(dir, "Y" + std::to_string(n++ % 2) + ".jpg"), {"x"}), "WriteLines");
    timer.Time(state, [&] { w.RefreshPicMover(); });
  }
  bench::Keep(state, "graves", timer.Mean(state));
}
BENCHMARK(BM_GraveSlots)->UseManualTime()->Unit(benchmark::kMillisecond);

void MarkerMapBare(frmPicMover& w) {
  const core::StructureModelState& m = core::StructureModel();
  const core::StrucRcd& blk = m.StrucRcds[size_t(m.CurBlk)];
  platform::ImageSurface b(w.picBlk->width(), w.picBlk->height());
  render::DrawRequest rb(b, "lot", "cur");
  render::DrawMap(rb, 0, 0, blk.XSize, blk.YSize, m.CurBlk);
  benchmark::DoNotOptimize(b.Image());
  int32_t fx = 0, fy = 0;
  panwindow::PanViewCentre(fx, fy);
  platform::ImageSurface s(w.picPan->width(), w.picPan->height());
  const double mw = double(w.picPan->width()) * 600 / w.picPan->height();
  render::DrawRequest r(s, "nam", "cur");
  r.LotCloseUpMode = true;
  r.MarkerPicRings = true;
  render::DrawMap(r, float(fx - mw / 2), float(fy - 300), float(fx + mw / 2), float(fy + 300), m.CurCem);
  benchmark::DoNotOptimize(s.Image());
}

// The tab "Markers" refreshed, timed alternately with its two maps drawn
// bare, in the same loop on the CPU clock.
void BM_MarkerMap(benchmark::State& state) {
  frmPicMover& w = Window();
  w.PicTabKind = "MRK";
  w.RefreshPicMover();
  bench::Interleaved timing;
  for (auto _ : state) timing.Time(state, [&] { MarkerMapBare(w); }, [&] { w.RefreshPicMover(); });
  if (!w.MapSurface()) state.SkipWithError("no marker map drawn");
  bench::Keep(state, "map", timing.WorkMedian());
  bench::Keep(state, "mapbare", timing.FloorMedian());
}
BENCHMARK(BM_MarkerMap)->UseManualTime()->Unit(benchmark::kMillisecond);

std::string LotSlotFile(frmPicMover& w) { return w.SlotPath({frmPicMover::Slot::Lot, 0}); }

void BM_DropBare(benchmark::State& state) {
  frmPicMover& w = Window();
  w.PicTabKind = "GRV";
  const std::string source = SourceDir() + "/IMG_0001.JPG";
  bench::CpuTimer timer;
  for (auto _ : state) {
    pf::DeleteFile(LotSlotFile(w));
    timer.Time(state, [&] {
      bench::Must(pf::CopyFile(source, LotSlotFile(w)), "CopyFile");
      w.RefreshPicMover();
    });
  }
  bench::Keep(state, "dropbare", timer.Mean(state));
}
BENCHMARK(BM_DropBare)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Drop(benchmark::State& state) {
  frmPicMover& w = Window();
  w.PicTabKind = "GRV";
  w.RefreshDirPanel();
  bench::CpuTimer timer;
  for (auto _ : state) {
    // An empty slot: the drop asks nothing. The drag (and its preview)
    // starts before the drop that is timed.
    pf::DeleteFile(LotSlotFile(w));
    w.StartDrag({frmPicMover::Slot::Dir, 0});
    timer.Time(state, [&] { w.Drop({frmPicMover::Slot::Lot, 0}); });
  }
  if (!pf::IsFile(LotSlotFile(w))) state.SkipWithError("nothing filed");
  bench::Keep(state, "drop", timer.Mean(state));
}
BENCHMARK(BM_Drop)->UseManualTime()->Unit(benchmark::kMillisecond);

bool CheckAims() {
  bench::Aims aims;
  aims.AtMost("directory page <= 1.3 x its bare decodes", "page", 1.3, "decodes");
  aims.Within("directory page <= 1 s", "page", 1.0);
  aims.Within("grave slots, 20,000 files <= 50 ms", "graves", 0.050);
  aims.AtMost("marker map <= 1.2 x its maps bare", "map", 1.2, "mapbare");
  aims.AtMost("drop <= 1.2 x copy and refresh bare", "drop", 1.2, "dropbare");
  aims.Within("drop <= 150 ms", "drop", 0.150);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunOptions options;
  options.repetitions = 5;
  options.aimsHeld = CheckAims;
  return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem, options);
}
