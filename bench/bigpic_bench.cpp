// The big picture window and its printing on the generated cemetery, each
// held to a floor timed in the same run, alternately with it:
//
//   BM_OpenBigPicture   the window opened on a 12-MP JPEG (<= 1.3 x a
//                       scaled decode at the shown size, <= 120 ms)
//   BM_PrintMultiples   100 such pictures printed to a PDF, one a page, at
//                       300 dots to the inch (<= 1.3 x 100 x (a decode at
//                       that size + QPdfWriter drawImage))
//   BM_PictureSelection the selection window filled from 20,000 files
//                       (<= 2 x files::ListDir of the folder, <= 150 ms)
//   BM_Compress         Compress at 15 answered Yes (<= 1.1 x ConvertImage,
//                       the scaled decode of the result that the window
//                       shows before it asks, and one copy)
#include <benchmark/benchmark.h>

#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/recordedits_state.h"
#include "core/startup_state.h"
#include "pictures/frmbigpic.h"
#include "pictures/frmpicselect.h"
#include "pictures/logic/convert.h"
#include "pictures/logic/picprint.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "platform/printer.h"
#include "platform/printjob.h"

namespace {

namespace pf = platform::files;

// The folder is cached after the first call, which also opens the cemetery with the small
// pictures.
const std::string& PicDir() {
  static std::string dir;
  if (!dir.empty()) return dir;
  bench::OpenedCemetery("bigpic", bench::SmallPictures());
  dir = core::Options().PicDir;
  std::filesystem::create_directories(dir);
  return dir;
}

// A 12-MP JPEG with some detail to decode, written once.
std::string Picture(const std::string& name) {
  const std::string path = PicDir() + "/" + name;
  // An existing file is reused, so each picture is drawn and encoded only once per cemetery
  // folder.
  if (std::filesystem::exists(path)) return path;
  const int w = 4000, h = 3000;
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, Qt::darkGreen);
  g.setColorAt(1, Qt::lightGray);
  p.fillRect(image.rect(), g);
  // Ellipse centres are spread deterministically by the modulus: i = 1 gives centre (3919, 2729)
  // with radii 41 and 31.
  for (int i = 0; i < 400; ++i) p.drawEllipse(QPoint((i * 7919) % w, (i * 104729) % h), 40 + i % 90, 30 + i % 60);
  p.end();
  // Saved as JPEG at quality 85.
  image.save(QString::fromStdString(path), "JPG", 85);
  return path;
}

// Every message answered Yes or OK, every input box "15".
class YesPrompts : public platform::CancellingPrompts {
 public:
  // YesNo questions get Yes and all other messages OK; the input box answer of "15" is the
  // compression level the Compress benchmark expects.
  platform::MsgResult Message(const platform::MessageRequest& r) override {
    return r.buttons == platform::MsgButtons::YesNo ? platform::MsgResult::Yes : platform::MsgResult::OK;
  }
  std::optional<std::string> Input(const std::string&, const std::string&, const std::string&) override {
    return std::string("15");
  }
};

void BM_OpenBigPicture(benchmark::State& state) {
  const std::string path = Picture("L9001.jpg");
  core::RecordEdits().BigPicFile = path;
  QSize shown;
  {
    // A probe window learns the label size the picture is shown at, so that the floor decodes to
    // the same size.
    frmBigPic probe;
    if (!probe.PrepareShowing()) {
      state.SkipWithError("the picture was not shown");
      return;
    }
    shown = probe.imgBig->size();
  }
  bench::Interleaved timing;
  for (auto _ : state) {
    // The window is built outside the two timed lambdas, so its construction counts in neither the
    // floor nor the work.
    frmBigPic w;
    timing.Time(
        state,
        [&] {
          QImageReader reader(QString::fromStdString(path));
          reader.setScaledSize(shown);
          benchmark::DoNotOptimize(reader.read());
        },
        [&] { benchmark::DoNotOptimize(w.PrepareShowing()); });
  }
  state.counters["shown_w"] = shown.width();
  bench::Keep(state, "open", timing.WorkMedian());
  bench::Keep(state, "open_floor", timing.FloorMedian());
}
BENCHMARK(BM_OpenBigPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

// Jobs that write PDF files to the given path.
class PdfFilePrinter : public platform::PrinterAccess {
 public:
  explicit PdfFilePrinter(std::string path) : path_(std::move(path)) {}
  std::optional<platform::PrinterPage> Page() override { return platform::PdfPage(orientation_); }
  // Any orientation is accepted and kept; StartJob writes every job to the one path with that
  // orientation.
  bool SetOrientation(int o) override {
    orientation_ = o;
    return true;
  }
  std::unique_ptr<platform::PrintJob> StartJob(const std::string& title, const std::string&) override {
    return platform::StartPdfJob(title, path_, orientation_);
  }

 private:
  std::string path_;
  int orientation_ = 1;
};

void BM_PrintMultiples(benchmark::State& state) {
  const int count = int(state.range(0));
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    names.push_back("L" + std::to_string(9100 + i) + ".jpg");
    const std::string path = PicDir() + "/" + names.back();
    // Copies of the one 12-MP picture are made only when missing; each page decodes a separate
    // file.
    if (!std::filesystem::exists(path)) std::filesystem::copy_file(Picture("L9001.jpg"), path);
  }
  const std::string work = core::StartUpValues().WorkDir;
  const std::string pdf = work + "/bigpic-multiples.pdf", floorPdf = work + "/bigpic-floor.pdf";
  platform::SetPrinterAccess(std::make_unique<PdfFilePrinter>(pdf));
  // The prompt handler takes ownership of the object; the raw pointer is not used afterwards.
  bench::OkPrompts* prompts = new bench::OkPrompts;
  platform::SetPromptHandler(std::unique_ptr<platform::PromptHandler>(prompts));
  // The picture's place on a landscape page, as the print fits it.
  const platform::PrinterPage page = platform::PdfPage(2);
  const pictures::PageFit fit = pictures::FitPictureToPage(page.widthTwips, page.heightTwips, 4000, 3000);
  // Decoded at the printed size (smaller than the picture's own here).
  const QSize printed = pictures::PrintedPixels(fit.width, fit.height);
  bench::Interleaved timing;
  for (auto _ : state)
    timing.Time(
        state,
        [&] {
          // The floor writes its own PDF with the same Letter page, landscape orientation and
          // fitted rectangle as the printing.
          QPdfWriter writer(QString::fromStdString(floorPdf));
          bench::SetLetterPdfPage(writer);
          writer.setPageOrientation(QPageLayout::Landscape);
          QPainter painter(&writer);
          for (int i = 0; i < count; ++i) {
            // A new page goes between pictures only, so a count of 100 gives 100 pages.
            if (i > 0) writer.newPage();
            QImageReader reader(QString::fromStdString(PicDir() + "/" + names[size_t(i)]));
            reader.setAutoTransform(true);
            reader.setScaledSize(printed);
            painter.drawImage(QRectF(0, 0, fit.width, fit.height), reader.read());
          }
        },
        [&] { pictures::PrintPictureList(names, nullptr); });
  // Checked after the loop: printing switches to landscape and must leave the printer back at
  // orientation 1.
  if (platform::Printer().Page()->orientation != 1) state.SkipWithError("the printer was left in landscape");
  // The size of the last PDF written by the work, not by the floor.
  state.counters["pdf_MB"] = double(std::filesystem::file_size(pdf)) / 1e6;
  bench::Keep(state, "multiples", timing.WorkMedian());
  bench::Keep(state, "multiples_floor", timing.FloorMedian());
  platform::SetPrinterAccess(nullptr);
  platform::SetPromptHandler(nullptr);
}
BENCHMARK(BM_PrintMultiples)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PictureSelection(benchmark::State& state) {
  PicDir();
  const std::string dir = core::StartUpValues().WorkDir + "/selection20000";
  if (!std::filesystem::exists(dir)) {
    // 20,000 empty files are made only when the folder is missing; listing and filling never read
    // their contents.
    std::filesystem::create_directories(dir);
    for (int i = 0; i < 20000; ++i) std::ofstream(dir + "/MRK" + std::to_string(i) + "-1-1.jpg");
  }
  const std::string picDir = core::Options().PicDir;
  // The picture folder is pointed at the big folder for the selection window, and restored after
  // the loop.
  core::Options().PicDir = dir;
  frmPicSelect select;
  bench::Interleaved timing;
  size_t listed = 0;
  for (auto _ : state)
    timing.Time(
        state, [&] { benchmark::DoNotOptimize(bench::Listed(dir, "*").size()); },
        [&] {
          select.PrepareShowing();
          listed = size_t(select.lstPics->count());
        });
  core::Options().PicDir = picDir;
  // listed holds the count from the last iteration only.
  if (listed != 20000) state.SkipWithError("not every file was listed");
  bench::Keep(state, "selection", timing.WorkMedian());
  bench::Keep(state, "selection_floor", timing.FloorMedian());
}
BENCHMARK(BM_PictureSelection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_Compress(benchmark::State& state) {
  const std::string original = Picture("L9002.jpg");
  const std::string shown = PicDir() + "/L9003.jpg";
  const std::string floorCopy = core::StartUpValues().WorkDir + "/floor-copy.jpg";
  const std::string floorTemp = core::StartUpValues().WorkDir + "/floor-temp.jpg";
  bench::Must(pf::CopyFile(original, shown), "CopyFile");
  platform::SetPromptHandler(std::make_unique<YesPrompts>());
  core::RecordEdits().BigPicFile = shown;
  frmBigPic w;
  if (!w.PrepareShowing()) {
    state.SkipWithError("the picture was not shown");
    return;
  }
  bench::Interleaved timing;
  for (auto _ : state) {
    // Each run re-encodes the same 12-MP file.
    bench::Must(pf::CopyFile(original, shown), "CopyFile");
    // The floor's output is removed beforehand, so each conversion writes a new file.
    pf::DeleteFile(floorTemp);
    timing.Time(
        state,
        [&] {
          pictures::ConvertImage(original, floorTemp, platform::pictures::kJpegFormatId, 15, "LZW");
          // Decodes the result at the window's label size, as the window shows it before it asks.
          benchmark::DoNotOptimize(platform::pictures::ReadPicture(floorTemp, w.imgBig->size()));
          bench::Must(pf::CopyFile(floorTemp, floorCopy), "CopyFile");
        },
        [&] { w.mnuCompress_Click(); });
  }
  // Checked after the loop: the last compression must have made the shown file smaller than the
  // original.
  if (pf::StampOf(shown)->size >= pf::StampOf(original)->size) state.SkipWithError("the file was not compressed");
  platform::SetPromptHandler(nullptr);
  bench::Keep(state, "compress", timing.WorkMedian());
  bench::Keep(state, "compress_floor", timing.FloorMedian());
}
BENCHMARK(BM_Compress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

bool CheckAims() {
  bench::Aims aims;
  // Every aim reads medians kept under short names; one whose benchmark did not run is skipped.
  aims.AtMost("open a 12-MP picture <= 1.3 x a scaled decode", "open", 1.3, "open_floor");
  aims.Within("open a 12-MP picture <= 120 ms", "open", 0.120);
  aims.AtMost("Print Multiples of 100 <= 1.3 x decode + drawImage", "multiples", 1.3, "multiples_floor");
  aims.AtMost("selection of 20,000 files <= 2 x ListDir", "selection", 2.0, "selection_floor");
  aims.Within("selection of 20,000 files <= 150 ms", "selection", 0.150);
  aims.AtMost("Compress <= 1.1 x ConvertImage + shown decode + one copy", "compress", 1.1, "compress_floor");
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  // WindowSystem gives a QApplication with the program's window system in use, which the picture
  // windows need.
  return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem, CheckAims);
}
