// A 12-MP camera picture re-encoded as JPEG at quality 15, as the big
// picture window compresses a picture, timed alternately with its floor:
//
//   BM_Convert   ConvertImage (read upright, encode, written aside and put
//                in place): <= 1.1 x a bare QImageReader::read and
//                QImageWriter::write of the same picture
#include <benchmark/benchmark.h>

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "platform/files.h"
#include "platform/pictures.h"

namespace {
namespace pf = platform::files;

// A folder of its own with a 12-MP JPEG with some detail to decode.
const std::string& Folder() {
  static std::string dir;
  if (!dir.empty()) return dir;
  dir = (std::filesystem::temp_directory_path() / "plotward-convert-bench").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  QImage image(4000, 3000, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 4000, 3000);
  g.setColorAt(0, Qt::darkGreen);
  g.setColorAt(1, Qt::lightGray);
  p.fillRect(image.rect(), g);
  for (int i = 0; i < 400; ++i) p.drawEllipse(QPoint((i * 7919) % 4000, (i * 104729) % 3000), 40 + i % 90, 30 + i % 60);
  p.end();
  image.save(QString::fromStdString(dir + "/IMG_1.JPG"), "JPG", 90);
  return dir;
}

void BM_Convert(benchmark::State& state) {
  const std::string& dir = Folder();
  const std::string source = dir + "/IMG_1.JPG", bare = dir + "/bare.jpg", target = dir + "/wiatemp.jpg";
  platform::pictures::PreparePictureReading();
  bench::Interleaved timer;
  bool ok = true;
  for (auto _ : state) {
    pf::DeleteFile(bare);
    pf::DeleteFile(target);
    timer.Time(
        state,
        [&] {
          QImageReader reader(QString::fromStdString(source));
          QImageWriter writer(QString::fromStdString(bare), "jpeg");
          writer.setQuality(15);
          ok = writer.write(reader.read()) && ok;
        },
        [&] {
          std::string error;
          ok = platform::pictures::ConvertImage(source, target, platform::pictures::kJpegFormatId, 15, "LZW", error) &&
               ok;
        });
  }
  if (!ok) state.SkipWithError("a conversion failed");
  bench::Keep(state, "convert floor", timer.FloorMedian());
  bench::Keep(state, "convert", timer.WorkMedian());
}
BENCHMARK(BM_Convert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

bool CheckFloors() {
  auto& m = bench::Figures();
  bench::Aims aims;
  if (m.count("convert"))
    aims.Check("ConvertImage 12 MP q15 <= 1.1 x bare read + write", m["convert"], 1.1 * m["convert floor"]);
  std::filesystem::remove_all(Folder());
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, CheckFloors); }
