// Map drawing on the large generated cemetery (bench/generate_cemetery.h:
// 300 blocks in 10 sections, 6,000 lots, block marker files), each drawing
// into a 1200 x 800 image surface as the main window's panes do.
//
//   BM_DrawLargestSectionGrv   the section with the most lots at "grv" with
//                              "cur,sel" (its lots, blocks and markers)
//   BM_DrawLargestSectionGrvNoMarkers  the same without block markers
//   BM_DrawCemeterySec         the whole cemetery at "sec" (each section
//                              one labelled box)
//   BM_DrawCemeteryGrv         the whole cemetery at "grv", for scale
//   BM_DrawCemeteryNam         the whole cemetery at "nam" with "cur,sel":
//                              every lot with its cells, owner and burial
//                              lines (the pan window's worst case)
//   BM_DrawLargestSectionNam   the section with the most lots at "nam"
//   BM_DrawLotCloseUp          the current lot alone at "nam" in close-up
//                              mode with its block's markers around it
//   BM_QtLargestSectionGrv     the floor: Qt drawing the lines, boxes and
//                              texts the "grv" drawing of the largest section
//                              makes, straight from a list, with no logic
//   BM_QtCemeteryNam           the same floor for the whole cemetery at "nam"
// Aims: the largest section at "grv" within 16 ms and within twice its
// floor, the whole cemetery at "nam" within 50 ms, so a click stays instant.
// The drawings and their floors run interleaved, 5 repetitions by default,
// timed on the CPU clock (the machine may be busy with other work).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench_support.h"
#include "core/database.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "platform/colors.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "render/drawmap.h"

namespace {

struct BenchMap {
  bench::GeneratedFolder db{"renderbench", bench::SmallPictures()};
  int32_t cemetery = 0, largestSection = 0;
  int lotsInLargest = 0;

  BenchMap() {
    db.Open();
    const core::StructureModelState& g = core::StructureModel();
    cemetery = core::FindStrucRcd("", "CEM");
    const bench::LargestSection largest = bench::MakeLargestSectionCurrent();
    largestSection = largest.record;
    lotsInLargest = largest.lots;
    std::fprintf(stderr, "largest section %s with %d lots\n", g.StrucIds[largestSection].c_str(), lotsInLargest);
  }
};

BenchMap& Map() {
  static BenchMap m;
  return m;
}

// switches: the window switches of the drawing.
void Draw(benchmark::State& state, int32_t record, const char* level, const char* options,
          const render::DrawRequest& switches = {}) {
  const core::StrucRcd& rc = core::StructureModel().StrucRcds[record];
  platform::ImageSurface surface(1200, 800);
  render::DrawRequest request = switches;
  request.Surface = &surface;
  request.Level = render::ParseDetailLevel(level);
  request.SetOptions(options);
  for (auto _ : state) {
    surface.Cls();
    render::DrawMap(request, 0, 0, rc.XSize, rc.YSize, record);
    benchmark::DoNotOptimize(surface.Image());
  }
}

void BM_DrawLargestSectionGrv(benchmark::State& state) {
  Draw(state, Map().largestSection, "grv", "cur,sel");
  state.counters["lots"] = Map().lotsInLargest;
}
BENCHMARK(BM_DrawLargestSectionGrv)->Unit(benchmark::kMillisecond);

// The same without the block markers (their files are read at every
// drawing), to tell the markers' share from the lots'.
void BM_DrawLargestSectionGrvNoMarkers(benchmark::State& state) {
  render::DrawRequest web;
  web.WebMapMode = true;
  Draw(state, Map().largestSection, "grv", "cur,sel", web);
}
BENCHMARK(BM_DrawLargestSectionGrvNoMarkers)->Unit(benchmark::kMillisecond);

void BM_DrawCemeterySec(benchmark::State& state) { Draw(state, Map().cemetery, "sec", "cur,sel"); }
BENCHMARK(BM_DrawCemeterySec)->Unit(benchmark::kMillisecond);

void BM_DrawCemeteryGrv(benchmark::State& state) { Draw(state, Map().cemetery, "grv", "cur,sel"); }
BENCHMARK(BM_DrawCemeteryGrv)->Unit(benchmark::kMillisecond);

void BM_DrawCemeteryNam(benchmark::State& state) { Draw(state, Map().cemetery, "nam", "cur,sel"); }
// The first drawing also loads fonts and glyph caches: time enough rounds.
BENCHMARK(BM_DrawCemeteryNam)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_DrawLargestSectionNam(benchmark::State& state) { Draw(state, Map().largestSection, "nam", "cur,sel"); }
BENCHMARK(BM_DrawLargestSectionNam)->Unit(benchmark::kMillisecond);

// The current lot is the first lot of the largest section.
void BM_DrawLotCloseUp(benchmark::State& state) {
  Map();
  render::DrawRequest closeUp;
  closeUp.LotCloseUpMode = true;
  Draw(state, core::StructureModel().CurLot, "nam", "cur", closeUp);
}
BENCHMARK(BM_DrawLotCloseUp)->Unit(benchmark::kMillisecond);

// What a drawing put on its surface, in pixels, ready for QPainter: the
// floor a drawing is held to. Fonts are made once, as the surface makes them.
struct PlainDrawing {
  struct Item {
    enum Kind { Line, Box, Fill, Text } kind;
    QLineF line;
    QRect box;
    QColor color;
    int width = 1;
    int font = -1;
    double angle = 0;
    QString text;
  };
  std::vector<Item> items;
  std::vector<QFont> fonts;
};

PlainDrawing Record(int32_t record, const char* level, const char* options) {
  const core::StrucRcd& rc = core::StructureModel().StrucRcds[record];
  platform::RecordingSurface rec(1200, 800);
  render::DrawRequest request;
  request.Surface = &rec;
  request.Level = render::ParseDetailLevel(level);
  request.SetOptions(options);
  render::DrawMap(request, 0, 0, rc.XSize, rc.YSize, record);
  PlainDrawing out;
  platform::ImageSurface fonts(1200, 800);
  std::map<std::tuple<std::string, double, bool, bool, double>, int> made;
  for (const platform::RecordingSurface::Call& c : rec.Calls()) {
    auto px = [&](double x) { return (x - c.scaleLeft) * c.widthPx / c.scaleWidth; };
    auto py = [&](double y) { return (y - c.scaleTop) * c.heightPx / c.scaleHeight; };
    PlainDrawing::Item it{};
    it.color = platform::ToQColor(c.color);
    it.width = c.drawWidth;
    if (c.op == "Line") {
      it.kind = PlainDrawing::Item::Line;
      it.line = QLineF(px(c.args[0]), py(c.args[1]), px(c.args[2]), py(c.args[3]));
    } else if (c.op == "Box" || c.op == "BoxFill") {
      it.kind = c.op == "Box" ? PlainDrawing::Item::Box : PlainDrawing::Item::Fill;
      it.box = QRectF(QPointF(px(c.args[0]), py(c.args[1])), QPointF(px(c.args[2]), py(c.args[3])))
                   .normalized()
                   .toAlignedRect();
    } else if (c.op == "Print") {
      it.kind = PlainDrawing::Item::Text;
      it.line = QLineF(px(c.args[0]), py(c.args[1]), 0, 0);
      it.angle = c.textAngle;
      it.text = platform::FromCp1252(c.text);
      const auto key = std::make_tuple(c.fontName, c.fontSize, c.fontBold, c.fontItalic, c.cellHeight);
      auto f = made.find(key);
      if (f == made.end()) {
        fonts.SetFontName(c.fontName);
        fonts.SetFontSize(c.fontSize);
        fonts.SetFontBold(c.fontBold);
        fonts.SetFontItalic(c.fontItalic);
        fonts.SetFontCellHeight(c.cellHeight);
        out.fonts.push_back(fonts.CurrentFont());
        f = made.emplace(key, int(out.fonts.size()) - 1).first;
      }
      it.font = f->second;
    } else {
      continue;
    }
    out.items.push_back(std::move(it));
  }
  return out;
}

void Replay(QImage& image, const PlainDrawing& d) {
  image.fill(Qt::white);
  QPainter p(&image);
  int font = -1;
  for (const PlainDrawing::Item& it : d.items) {
    switch (it.kind) {
      case PlainDrawing::Item::Line:
        p.setPen(QPen(it.color, it.width));
        p.drawLine(it.line);
        break;
      case PlainDrawing::Item::Box:
        p.setPen(QPen(it.color, it.width));
        p.setBrush(Qt::NoBrush);
        p.drawRect(it.box);
        break;
      case PlainDrawing::Item::Fill:
        p.fillRect(it.box, it.color);
        break;
      case PlainDrawing::Item::Text: {
        if (it.font != font) p.setFont(d.fonts[size_t(it.font)]);
        font = it.font;
        p.setPen(it.color);
        if (it.angle == 0) {
          p.drawText(it.line.p1() + QPointF(0, p.fontMetrics().ascent()), it.text);
        } else {
          p.save();
          p.translate(it.line.p1());
          p.rotate(-it.angle);
          p.drawText(QPointF(0, p.fontMetrics().ascent()), it.text);
          p.restore();
        }
        break;
      }
    }
  }
}

void Floor(benchmark::State& state, int32_t record, const char* level, const char* options) {
  const PlainDrawing d = Record(record, level, options);
  QImage image(1200, 800, QImage::Format_RGB32);
  for (auto _ : state) {
    Replay(image, d);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["items"] = double(d.items.size());
}

void BM_QtLargestSectionGrv(benchmark::State& state) { Floor(state, Map().largestSection, "grv", "cur,sel"); }
BENCHMARK(BM_QtLargestSectionGrv)->Unit(benchmark::kMillisecond);

void BM_QtCemeteryNam(benchmark::State& state) { Floor(state, Map().cemetery, "nam", "cur,sel"); }
BENCHMARK(BM_QtCemeteryNam)->Unit(benchmark::kMillisecond);

bool CheckAims() {
  bench::Aims aims;
  aims.Within("largest section at grv <= 16 ms", "BM_DrawLargestSectionGrv", 0.016);
  aims.AtMost("largest section at grv <= 2x Qt drawing the same", "BM_DrawLargestSectionGrv", 2,
              "BM_QtLargestSectionGrv");
  aims.Within("whole cemetery at nam <= 50 ms", "BM_DrawCemeteryNam", 0.050);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunOptions options;
  options.repetitions = 5;
  options.aimsHeld = CheckAims;
  return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, options);
}
