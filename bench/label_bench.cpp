// Labels and tickets on the large generated cemetery (bench/generate_cemetery.h:
// 30,000 grave rows in the select table).
//
//   BM_LabelsToPdf        every row as a label, 10 x 3 to a sheet (1,000
//                         sheets), recorded sheet by sheet and replayed onto
//                         the pages of a PDF print job
//   BM_LabelsToPdfFloor   the same texts at the same places drawn straight
//                         by QPainter on a QPdfWriter: the floor
//   BM_PreviewRedraw      the labels window's sample: three rows of labels
//                         drawn on the page-wide image
//   BM_TicketsToPdf       3,000 tickets (100 sheets) with their two pictures
//                         decoded once, to a PDF print job
//   BM_TicketsToPdfFloor  the same pictures and texts by QPainter on a
//                         QPdfWriter
// Aims: labels and tickets within 1.5 x their floor, the peak resident size
// during the labels' run (peak_rss_mb, counted from the resident size before
// it, rss_before_mb, which holds the open 30,000-row database) no more than
// 60 MB above that; the preview under 50 ms.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/selecttable_state.h"
#include "core/startup.h"
#include "core/tablegrid.h"
#include "platform/files.h"
#include "platform/printjob.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/text.h"
#include "printing/logic/labels.h"

namespace {

struct BenchLabels {
  bench::GeneratedFolder db{"labelbench", bench::SmallPictures()};
  core::TableGrid tickets;  // the select table with its first 3,000 shown rows
  printing::TicketPictures pictures;
  BenchLabels() {
    db.Open();
    tickets = core::SelectTable().ReportGrid;
    int shown = 0;
    for (int32_t r = core::kFirstRecordRow; r < tickets.Rows(); ++r)
      if (tickets.RowHeight(r) > 0 && ++shown > 3000) tickets.RowHeight(r) = 0;
    // The pictures the program ships, from the build's share folder (the
    // benchmark's own folder has none, and a ticket without them would
    // time texts alone).
    pictures.Background.load(platform::files::QtPath(std::string(PLOTWARD_SHARE_DIR) + "/mtns71.jpg"));
    pictures.Ticket.load(platform::files::QtPath(std::string(PLOTWARD_SHARE_DIR) + "/ticket.jpg"));
  }
  std::string Pdf(const char* name) const { return db.root + "/" + name + ".pdf"; }
};

BenchLabels& Labels() {
  static BenchLabels b;
  return b;
}

printing::LabelLayout Layout(bool tickets) {
  printing::LabelLayout l;
  l.FontName = "Arial";
  if (tickets) l.ColumnGap = printing::kTicketColumnGap;
  return l;
}

// A line of /proc/self/status in MB ("VmRSS", "VmHWM"); -1 when unknown.
double StatusMb(const char* key) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(QByteArray(key) + ":")) return line.mid(int(std::strlen(key)) + 1).trimmed().split(' ')[0].toDouble() / 1024;
  return -1;
}

// Starts a measure of the peak resident size: the kernel's high-water mark
// goes back to the resident size now, so the database's load is not counted.
double StartPeak() {
  QFile f("/proc/self/clear_refs");
  if (f.open(QIODevice::WriteOnly)) f.write("5");
  return StatusMb("VmRSS");
}

void Report(benchmark::State& state, const std::string& pdf, double rssBefore) {
  state.counters["rss_before_mb"] = rssBefore;
  state.counters["peak_rss_mb"] = StatusMb("VmHWM");
  state.counters["pdf_mb"] = double(QFile(platform::files::QtPath(pdf)).size()) / (1024 * 1024);
}

// What the windows' print does: each sheet recorded, replayed onto a page.
int32_t PrintToPdf(const core::TableGrid& grid, const printing::LabelLayout& layout, const std::string& tmpl,
                   const printing::TicketPictures* pictures, const std::string& pdf) {
  auto job = platform::StartPdfJob("Labels", pdf, 1);
  platform::RecordingSurface canvas(768, 1008 + (pictures ? 24 : 0));
  printing::LabelRunRequest request;
  request.Mode = printing::LabelMode::Print;
  request.Tickets = pictures;
  bool first = true;
  const auto result = printing::RunLabels(request, layout, tmpl, grid, canvas, [&](platform::Surface& sheet) {
    auto& recorded = static_cast<platform::RecordingSurface&>(sheet);
    if (!first) job->NewPage();
    first = false;
    platform::Replay(recorded, job->Page());
    recorded.ClearCalls();
  });
  job->End();
  return result.Sheets;
}

// The drawings of a run, sheet by sheet, for the floor to draw again.
std::vector<std::vector<platform::RecordingSurface::Call>> Recorded(const core::TableGrid& grid,
                                                                    const printing::LabelLayout& layout,
                                                                    const std::string& tmpl,
                                                                    const printing::TicketPictures* pictures) {
  std::vector<std::vector<platform::RecordingSurface::Call>> sheets;
  platform::RecordingSurface canvas(768, 1008 + (pictures ? 24 : 0));
  printing::LabelRunRequest request;
  request.Mode = printing::LabelMode::Print;
  request.Tickets = pictures;
  printing::RunLabels(request, layout, tmpl, grid, canvas, [&](platform::Surface& sheet) {
    auto& recorded = static_cast<platform::RecordingSurface&>(sheet);
    sheets.push_back(recorded.Calls());
    recorded.ClearCalls();
  });
  return sheets;
}

// The floor's pages: QPainter on a QPdfWriter, one page per sheet.
void FloorPages(QPdfWriter& writer, const std::vector<std::vector<platform::RecordingSurface::Call>>& sheets) {
  QPainter p(&writer);
  bool first = true;
  for (const auto& sheet : sheets) {
    if (!first) writer.newPage();
    first = false;
    for (const auto& c : sheet) {
      if (c.op == "PaintPicture") {
        p.drawImage(QRectF(c.args[0], c.args[1], c.args[2], c.args[3]), c.picture);
      } else if (c.op == "PrintNoNewline") {
        QFont f(platform::FromCp1252(c.fontName));
        f.setPointSizeF(c.fontSize);
        f.setBold(c.fontBold);
        f.setItalic(c.fontItalic);
        p.setFont(f);
        const QFontMetricsF m(f, &writer);
        p.drawText(QPointF(c.args[0], c.args[1] + m.ascent()), platform::FromCp1252(c.text));
      }
    }
  }
}

// The floor: those pages at 1440 dots to the inch, Letter with quarter-inch
// margins, into a file written aside and committed (flushed to disk, then
// renamed) as the program's PDF files are: the work waits for the disk, and
// so must its floor.
bool FloorPdf(const std::vector<std::vector<platform::RecordingSurface::Call>>& sheets, const std::string& pdf) {
  QSaveFile file(platform::files::QtPath(pdf));
  if (!file.open(QIODevice::WriteOnly)) return false;
  {
    QPdfWriter writer(&file);
    bench::SetLetterPdfPage(writer);
    FloorPages(writer, sheets);
  }
  return file.commit();
}

void BM_LabelsToPdf(benchmark::State& state) {
  BenchLabels& b = Labels();
  const std::string pdf = b.Pdf("labels");
  int32_t sheets = 0;
  const double before = StartPeak();
  for (auto _ : state) sheets = PrintToPdf(core::SelectTable().ReportGrid, Layout(false), core::kDefaultLabelTemplate,
                                           nullptr, pdf);
  state.counters["sheets"] = sheets;
  Report(state, pdf, before);
  bench::Keep(state, "labels_rss_growth_mb", StatusMb("VmHWM") - before);
}
BENCHMARK(BM_LabelsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_LabelsToPdfFloor(benchmark::State& state) {
  BenchLabels& b = Labels();
  const auto sheets = Recorded(core::SelectTable().ReportGrid, Layout(false), core::kDefaultLabelTemplate, nullptr);
  const std::string pdf = b.Pdf("labels-floor");
  const double before = StartPeak();
  for (auto _ : state)
    if (!FloorPdf(sheets, pdf)) state.SkipWithError("the floor's PDF was not written");
  state.counters["sheets"] = double(sheets.size());
  Report(state, pdf, before);
}
BENCHMARK(BM_LabelsToPdfFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PreviewRedraw(benchmark::State& state) {
  Labels();
  platform::ImageSurface sample(768, 1008);
  for (auto _ : state) {
    printing::RunLabels({}, Layout(false), core::kDefaultLabelTemplate, core::SelectTable().ReportGrid, sample,
                        nullptr);
    benchmark::DoNotOptimize(sample.Image().constBits());
  }
}
BENCHMARK(BM_PreviewRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TicketsToPdf(benchmark::State& state) {
  BenchLabels& b = Labels();
  if (b.pictures.Background.isNull() || b.pictures.Ticket.isNull()) {
    state.SkipWithError("the ticket pictures were not found");
    return;
  }
  const std::string pdf = b.Pdf("tickets");
  const double before = StartPeak();
  for (auto _ : state) PrintToPdf(b.tickets, Layout(true), printing::kTicketTemplate, &b.pictures, pdf);
  Report(state, pdf, before);
}
BENCHMARK(BM_TicketsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_TicketsToPdfFloor(benchmark::State& state) {
  BenchLabels& b = Labels();
  const auto sheets = Recorded(b.tickets, Layout(true), printing::kTicketTemplate, &b.pictures);
  const std::string pdf = b.Pdf("tickets-floor");
  const double before = StartPeak();
  for (auto _ : state)
    if (!FloorPdf(sheets, pdf)) state.SkipWithError("the floor's PDF was not written");
  Report(state, pdf, before);
}
BENCHMARK(BM_TicketsToPdfFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

bool CheckAims() {
  bench::Aims aims;
  const auto& m = bench::Figures();
  aims.AtMost("labels to PDF <= 1.5 x floor", "BM_LabelsToPdf", 1.5, "BM_LabelsToPdfFloor");
  aims.AtMost("tickets to PDF <= 1.5 x floor", "BM_TicketsToPdf", 1.5, "BM_TicketsToPdfFloor");
  if (m.count("labels_rss_growth_mb"))
    aims.CheckIn("labels' peak RSS growth <= 60 MB", m.at("labels_rss_growth_mb"), 60, "MB");
  aims.Within("labels preview <= 50 ms", "BM_PreviewRedraw", 0.050);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, CheckAims);
}
