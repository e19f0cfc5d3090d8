// The marker window on the large generated cemetery, 1920 x 1080, on the
// first lot of the largest section, each figure with the floor it is held
// to, measured in the same run (repetitions interleaved):
//
//   BM_FourMapsBare       the window's four DrawMaps bare, at its sizes
//   BM_MarkerRedraw       DrawMarkerWdw (<= 1.2 x the four maps, <= 80 ms)
//   BM_NudgeBare          a MoveMarker rewrite of a block of 5,000 markers
//                         and the four maps bare
//   BM_Nudge              "Nudge Right" on a marker of that block
//                         (<= 1.2 x the bare rewrite and maps, <= 100 ms)
//   BM_PreviewDecode      a 12-MP JPEG decoded at the preview's size
//   BM_Preview            the preview of that picture
//                         (<= 1.2 x the decode, <= 50 ms)
//   BM_PeekDecode         the same picture decoded at the peek's size
//   BM_Peek               the peek window's activation on it
//                         (<= 1.3 x its decode, <= 60 ms)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "panwindow/logic/pan_logic.h"
#include "pictures/frmAddMarker.h"
#include "pictures/frmPicShow.h"
#include "pictures/logic/marker_commands.h"
#include "pictures/logic/pictures_state.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "platform/surface.h"
#include "render/drawmap.h"

namespace {
namespace pf = platform::files;

constexpr char kPicture[] = "MRKBENCH-1-1.jpg";

std::string BlockId() { return core::StructureModel().StrucIds[size_t(core::StructureModel().CurBlk)]; }

// The window open at 1920 x 1080; the current block holds 5,000 markers,
// one of them selected; a 12-MP JPEG in the picture folder.
frmAddMarker& Window() {
  static frmAddMarker* w = nullptr;
  if (w) return *w;
  bench::OpenedCemetery("markerwindow", bench::SmallPictures());
  const bench::LargestSection largest = bench::MakeLargestSectionCurrent();
  std::fprintf(stderr, "largest section with %d lots\n", largest.lots);
  const core::StrucRcd& lot = core::StructureModel().StrucRcds[size_t(core::StructureModel().CurLot)];
  std::vector<std::string> lines;
  for (int i = 0; i < 5000; ++i)
    lines.push_back("STONE,," + std::to_string(i % 400) + "," + std::to_string(1000 + i / 400) + ",,");
  const int32_t x = int32_t(lot.Xcoord + lot.XSize / 2), y = int32_t(lot.Ycoord + lot.YSize / 2);
  lines[2500] = "STONE,," + std::to_string(x) + "," + std::to_string(y) + ",,";
  bench::Must(core::WriteMarkerFile(BlockId(), lines), "WriteMarkerFile");
  QImage picture(4000, 3000, QImage::Format_RGB32);
  {
    QPainter p(&picture);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, Qt::darkGreen);
    g.setColorAt(1, Qt::lightGray);
    p.fillRect(picture.rect(), g);
    for (int i = 0; i < 200; ++i) p.drawEllipse(i * 20, (i * 37) % 3000, 300, 200);
  }
  picture.save(QString::fromStdString(pf::JoinPath(core::Options().PicDir, kPicture)), "JPG", 90);
  w = new frmAddMarker();
  w->setGeometry(0, 0, 1920, 1080);
  w->show();
  QApplication::processEvents();
  w->PrepareShowing();
  int32_t mx = 0, my = 0;
  pictures::BlockPlaceOnMap(BlockId(), x, y, mx, my);
  pictures::SelectMarkerAtPoint(w->Hit, float(mx), float(my));
  if (!pictures::HasSelection(w->Hit)) std::fprintf(stderr, "no marker selected\n");
  w->DrawMarkerWdw();
  return *w;
}

// The four maps of the window, drawn bare on surfaces of its sizes.
void FourMapsBare(frmAddMarker& w) {
  const core::StructureModelState& m = core::StructureModel();
  const int32_t records[3] = {m.CurCem, m.CurSec, m.CurBlk};
  const char* levels[3] = {"sec", "blk", "lot"};
  for (int i = 0; i < 3; ++i) {
    const platform::ImageSurface* shown = w.Surface(i + 1);
    const core::StrucRcd& rc = m.StrucRcds[size_t(records[i])];
    platform::ImageSurface s(shown ? shown->WidthPx() : 1, shown ? shown->HeightPx() : 1);
    render::DrawRequest r(s, levels[i], "cur");
    r.LotCloseUpMode = true;
    render::DrawMap(r, 0, 0, rc.XSize, rc.YSize, records[i]);
    benchmark::DoNotOptimize(s.Image());
  }
  const platform::ImageSurface* lot = w.Surface(0);
  platform::ImageSurface s(lot ? lot->WidthPx() : 1, lot ? lot->HeightPx() : 1);
  render::DrawRequest r(s, "nam", "cur");
  r.LotCloseUpMode = true;
  render::DrawMap(r, float(w.ViewLeft), float(w.ViewTop), float(w.ViewRight), float(w.ViewBottom), m.CurCem);
  benchmark::DoNotOptimize(s.Image());
}

void BM_FourMapsBare(benchmark::State& state) {
  frmAddMarker& w = Window();
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { FourMapsBare(w); });
  bench::Keep(state, "bare", timer.Mean(state));
}
BENCHMARK(BM_FourMapsBare)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MarkerRedraw(benchmark::State& state) {
  frmAddMarker& w = Window();
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { w.DrawMarkerWdw(); });
  bench::Keep(state, "redraw", timer.Mean(state));
}
BENCHMARK(BM_MarkerRedraw)->UseManualTime()->Unit(benchmark::kMillisecond);

// The marker moved 3 right and back in turn, so every round is one rewrite.
void BM_NudgeBare(benchmark::State& state) {
  frmAddMarker& w = Window();
  bench::CpuTimer timer;
  int sign = 1;
  for (auto _ : state)
    timer.Time(state, [&] {
      const int32_t x = w.Hit.SelMrkXcd, y = w.Hit.SelMrkYcd;
      core::MoveMarker(w.Hit.SelMrkBlkid, x + 3 * sign, y, x, y);
      w.Hit.SelMrkXcd = x + 3 * sign;
      sign = -sign;
      FourMapsBare(w);
    });
  bench::Keep(state, "nudgebare", timer.Mean(state));
}
BENCHMARK(BM_NudgeBare)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Nudge(benchmark::State& state) {
  frmAddMarker& w = Window();
  bench::CpuTimer timer;
  bool right = true;
  for (auto _ : state) {
    timer.Time(state, [&] { right ? w.mnuNudgeRight_Click() : w.mnuNudgeLeft_Click(); });
    right = !right;
  }
  if (!pictures::HasSelection(w.Hit)) state.SkipWithError("the nudge lost the selection");
  bench::Keep(state, "nudge", timer.Mean(state));
}
BENCHMARK(BM_Nudge)->UseManualTime()->Unit(benchmark::kMillisecond);

QSize PreviewSize(frmAddMarker& w) {
  const QSize size = platform::pictures::ReadPictureSize(pf::JoinPath(core::Options().PicDir, kPicture));
  const pictures::PreviewSize p = pictures::ComputePreviewSize(w.frmMarkers->width(), size.width(), size.height());
  return QSize(p.Width, p.Height);
}

void BM_PreviewDecode(benchmark::State& state) {
  frmAddMarker& w = Window();
  const QSize size = PreviewSize(w);
  const std::string path = pf::JoinPath(core::Options().PicDir, kPicture);
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { benchmark::DoNotOptimize(platform::pictures::ReadPicture(path, size)); });
  bench::Keep(state, "decode", timer.Mean(state));
}
BENCHMARK(BM_PreviewDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Preview(benchmark::State& state) {
  frmAddMarker& w = Window();
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { w.ShowMarkerPic(kPicture); });
  if (!w.imgMrk->isVisible()) state.SkipWithError("no preview shown");
  bench::Keep(state, "preview", timer.Mean(state));
}
BENCHMARK(BM_Preview)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PeekDecode(benchmark::State& state) {
  Window();
  frmPicShow peek;
  pictures::Pictures().PicShowFile = kPicture;
  pictures::Pictures().PicShowSide = "LEFT";
  peek.Form_Activate();
  const QSize size(peek.Geometry.Width, peek.Geometry.Height);
  const std::string path = pf::JoinPath(core::Options().PicDir, kPicture);
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { benchmark::DoNotOptimize(platform::pictures::ReadPicture(path, size)); });
  bench::Keep(state, "peekdecode", timer.Mean(state));
}
BENCHMARK(BM_PeekDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Peek(benchmark::State& state) {
  Window();
  pictures::Pictures().PicShowFile = kPicture;
  pictures::Pictures().PicShowSide = "LEFT";
  frmPicShow peek;
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { peek.Form_Activate(); });
  if (peek.Geometry.NotAvailable) state.SkipWithError("the peek did not read the picture");
  bench::Keep(state, "peek", timer.Mean(state));
}
BENCHMARK(BM_Peek)->UseManualTime()->Unit(benchmark::kMillisecond);

bool CheckAims() {
  bench::Aims aims;
  aims.AtMost("redraw <= 1.2 x its four maps bare", "redraw", 1.2, "bare");
  aims.Within("redraw <= 80 ms", "redraw", 0.080);
  aims.AtMost("nudge <= 1.2 x rewrite and maps bare", "nudge", 1.2, "nudgebare");
  aims.Within("nudge <= 100 ms", "nudge", 0.100);
  aims.AtMost("preview <= 1.2 x its scaled decode", "preview", 1.2, "decode");
  aims.Within("preview <= 50 ms", "preview", 0.050);
  aims.AtMost("peek <= 1.3 x its scaled decode", "peek", 1.3, "peekdecode");
  aims.Within("peek <= 60 ms", "peek", 0.060);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunOptions options;
  options.repetitions = 5;
  options.aimsHeld = CheckAims;
  return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem, options);
}
