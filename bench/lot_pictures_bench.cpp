// Pictures and comments of the lot window and the record form on the large
// generated cemetery, each with the floor it is held to, measured in the
// same run:
//
//   BM_PlainListing     the picture folder (20,000 files) listed by name
//   BM_CollectPicSet    one picture set collected from that folder just
//                       changed, so that its names are read again
//                       (<= 1.5 x the listing and <= 20 ms)
//   BM_BareScaledDecode a 12-MP JPEG read by QImageReader at the size the
//                       record form's picture area fits it to
//   BM_ShowPicture      the record form showing that picture in an area
//                       (<= 1.2 x the bare decode and <= 150 ms)
//   BM_BothAreas        both picture areas of the form for a burial row
//                       (two sets collected, two 2-MP pictures shown; <= 50 ms)
//   BM_CommentKeystroke one keystroke stored into a 10 KB comment with
//                       10,000 comment rows (<= 2 ms)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/markerpics.h"
#include "core/recordedits.h"
#include "core/recordedits_state.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "lots/frmUpdate.h"
#include "lots/logic/lot_comments.h"
#include "lots/logic/record_pictures.h"
#include "platform/scripted_prompts.h"

namespace {

// The cemetery with 20,000 files in its picture folder, made once.
const std::string& PicDir() {
  static std::string dir;
  if (!dir.empty()) return dir;
  bench::OpenedCemetery("lotpics", bench::SmallPictures());
  dir = core::Options().PicDir;
  std::filesystem::create_directories(dir);
  for (int i = 0; i < 20000; ++i) std::ofstream(dir + "/OBTX" + std::to_string(i) + "(1).jpg");
  std::ofstream(dir + "/OBT5-2.jpg");
  std::ofstream(dir + "/OBT5-2(1).jpg");
  return dir;
}

void BM_PlainListing(benchmark::State& state) {
  const std::string dir = PicDir();
  bench::CpuTimer timer;
  size_t count = 0;
  for (auto _ : state)
    timer.Time(state, [&] {
      std::vector<std::string> names;
      for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
      count = names.size();
      benchmark::DoNotOptimize(names.data());
    });
  state.counters["files"] = static_cast<double>(count);
  bench::Keep(state, "listing", timer.Mean(state));
}
BENCHMARK(BM_PlainListing)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CollectPicSet(benchmark::State& state) {
  const std::string dir = PicDir();
  bench::CpuTimer timer;
  int count = 0;
  for (auto _ : state) {
    // A folder changed since its names were read last is read again: every
    // iteration times a listing. Without this, whether the names were read
    // again would depend on whether the folder's listing had been kept.
    ::utimensat(AT_FDCWD, dir.c_str(), nullptr, 0);
    timer.Time(state, [&] {
      std::vector<std::string> set;
      count = core::CollectPicSet("OBT5-2", set);
    });
  }
  if (count != 2) state.SkipWithError("the set was not found whole");
  bench::Keep(state, "collect", timer.Mean(state));
}
BENCHMARK(BM_CollectPicSet)->UseManualTime()->Unit(benchmark::kMillisecond);

// A JPEG of w x h with some detail to decode, written once.
std::string Picture(const std::string& name, int w, int h) {
  const std::string path = PicDir() + "/" + name;
  if (std::filesystem::exists(path)) return path;
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, Qt::darkGreen);
  g.setColorAt(1, Qt::lightGray);
  p.fillRect(image.rect(), g);
  for (int i = 0; i < 400; ++i) p.drawEllipse(QPoint((i * 7919) % w, (i * 104729) % h), 40 + i % 90, 30 + i % 60);
  p.end();
  image.save(QString::fromStdString(path), "JPG", 85);
  return path;
}

// The record form as it shows a picture area: a 1920 x 1080 window.
frmUpdate& Form() {
  frmUpdate& f = lots::RecordForm();
  f.resize(1920, 1080);
  return f;
}

void BM_BareScaledDecode(benchmark::State& state) {
  const std::string path = Picture("BIG12MP.jpg", 4000, 3000);
  frmUpdate& f = Form();
  const lots::PictureFit fit = lots::FitPicture(std::max(1, f.width() / 3), std::max(1, f.height() / 4), 4000, 3000);
  bench::CpuTimer timer;
  for (auto _ : state)
    timer.Time(state, [&] {
      QImageReader reader(QString::fromStdString(path));
      reader.setScaledSize(QSize(fit.width, fit.height));
      benchmark::DoNotOptimize(reader.read());
    });
  bench::Keep(state, "decode", timer.Mean(state));
}
BENCHMARK(BM_BareScaledDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ShowPicture(benchmark::State& state) {
  Picture("BIG12MP.jpg", 4000, 3000);
  frmUpdate& f = Form();
  core::RecordEdits().BurialPicSet = {"BIG12MP.jpg"};
  bench::CpuTimer timer;
  for (auto _ : state) {
    f.ObitTag = "BIG12MP.jpg";
    timer.Time(state, [&] { f.ShowPicture(f.imgObit, 1); });
  }
  if (f.imgObit->pixmap().width() < 100) state.SkipWithError("the picture was not shown");
  bench::Keep(state, "show", timer.Mean(state));
}
BENCHMARK(BM_ShowPicture)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BothAreas(benchmark::State& state) {
  PicDir();
  platform::ScriptedPromptsScope prompts;
  core::TablesState& t = core::Tables();
  core::EditInfo& e = core::RecordEdits().EditState;
  e.Grid = t.GrvGrid;
  e.Row = t.GrvGrid->Rows() / 2;
  while (e.Row + 1 < t.GrvGrid->Rows() &&
         (t.GrvGrid->Text(e.Row, t.GrvCols.Typ) != "B" || t.GrvGrid->Text(e.Row, t.GrvCols.BurialId).empty()))
    ++e.Row;
  const std::string lot = t.GrvGrid->Text(e.Row, t.GrvCols.Lot);
  const std::string id = t.GrvGrid->Text(e.Row, t.GrvCols.BurialId);
  Picture("L" + lot + ".jpg", 1600, 1200);
  Picture("OBT" + id + ".jpg", 1200, 1600);
  frmUpdate& f = Form();
  bench::CpuTimer timer;
  // As a showing does it: the row's load collects the burial's set, the
  // areas the lot's, and both are shown.
  for (auto _ : state)
    timer.Time(state, [&] {
      core::LoadEditRow();
      f.ShowPictureAreas();
    });
  if (f.LotTag.empty() || f.ObitTag.empty()) state.SkipWithError("a picture area stayed empty");
  bench::Keep(state, "areas", timer.Mean(state));
}
BENCHMARK(BM_BothAreas)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CommentKeystroke(benchmark::State& state) {
  PicDir();
  platform::ScriptedPromptsScope prompts;
  core::StartUpValues().AutoSaveLimit = 1 << 30;
  core::TableGrid& g = *core::Tables().LotcomGrid;
  const int32_t lotCol = core::Tables().LotcomCols.Lot;
  for (int i = 0; g.Rows() - core::kFirstRecordRow < 10000; ++i) {
    core::InsertRow(g, g.Rows() - 1, "D");
    g.SetText(g.Rows() - 1, lotCol, "XC" + std::to_string(i));
  }
  std::string text;
  while (text.size() < 10240) text += "Granite curbing on the north side.\nPerpetual care paid 1961.\n";
  const std::string lot = "XC17";
  lots::StoreLotComment(lot, text);
  bench::CpuTimer timer;
  for (auto _ : state) {
    text += 'x';
    timer.Time(state, [&] { lots::StoreLotComment(lot, text); });
  }
  if (lots::LotCommentText(lot) != text) state.SkipWithError("the comment was not stored");
  state.counters["comment_rows"] = g.Rows() - core::kFirstRecordRow;
  bench::Keep(state, "keystroke", timer.Mean(state));
}
BENCHMARK(BM_CommentKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond);

bool CheckFloors() {
  auto& m = bench::Figures();
  bench::Aims aims;
  auto check = [&aims](const char* what, double value, double limit) { aims.Check(what, value, limit); };
  if (m.count("collect") && m.count("listing"))
    check("CollectPicSet <= 1.5 x plain listing", m["collect"], 1.5 * m["listing"]);
  if (m.count("collect")) check("CollectPicSet <= 20 ms", m["collect"], 0.020);
  if (m.count("show") && m.count("decode"))
    check("ShowPicture <= 1.2 x bare scaled decode", m["show"], 1.2 * m["decode"]);
  if (m.count("show")) check("ShowPicture of 12 MP <= 150 ms", m["show"], 0.150);
  if (m.count("areas")) check("both picture areas <= 50 ms", m["areas"], 0.050);
  if (m.count("keystroke")) check("comment keystroke <= 2 ms", m["keystroke"], 0.002);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::Widgets, CheckFloors); }
