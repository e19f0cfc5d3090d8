// The select-table report on the large generated cemetery
// (bench/generate_cemetery.h: 30,000 grave rows in the select table).
//
//   BM_ReportToPdf       every row printed: each page composed on a recording
//                        canvas of the page, replayed onto the page of a PDF
//                        print job and cleared
//   BM_ReportToPdfFloor  the same strings, lines and boxes drawn straight by
//                        QPainter on a QPdfWriter: the floor
//   BM_ReportCompose     the pages composed and thrown away, no PDF
//   BM_OpenReportWindow  the report window opened over the select table
//                        (order check, estimate, preview) and closed
// Aims: the print within 1.5 x its floor; its peak resident size (counted
// from the size before the run) no more than the floor's plus two page
// canvases (canvas_mb: a page at screen resolution, 32 bits a pixel); the
// window open within 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/options_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "printing/frmprtreport.h"
#include "printing/logic/report.h"
#include "printing/logic/page_canvas.h"

namespace {

constexpr double kPW = 11520, kPH = 15120;  // the PDF job's Letter page, portrait

struct BenchReport {
  bench::GeneratedFolder db{"reportbench", bench::SmallPictures()};
  BenchReport() {
    db.Open();
    core::Options().ShowMemoCol = true;
  }
  std::string Pdf(const char* name) const { return db.root + "/" + name + ".pdf"; }
};

BenchReport& Report() {
  static BenchReport b;
  return b;
}

printing::ReportOptions Options() {
  printing::ReportOptions o;
  o.Header = "GENERATED SELECT TABLE";
  o.FontName = "Arial";
  o.MemoCol = core::Tables().GrvCols.Memo;
  return o;
}

// A line of /proc/self/status in MB ("VmRSS", "VmHWM"); -1 when unknown.
double StatusMb(const char* key) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(QByteArray(key) + ":"))
      return line.mid(int(std::strlen(key)) + 1).trimmed().split(' ')[0].toDouble() / 1024;
  return -1;
}

// The kernel's high-water mark goes back to the resident size now.
double StartPeak() {
  QFile f("/proc/self/clear_refs");
  if (f.open(QIODevice::WriteOnly)) f.write("5");
  return StatusMb("VmRSS");
}

// What the window's print does.
int32_t PrintToPdf(const std::string& pdf) {
  auto job = platform::StartPdfJob("Select Table", pdf, 1);
  auto canvas = printing::PageCanvas<platform::RecordingSurface>(kPW, kPH);
  bool first = true;
  const auto result = printing::RunReport(printing::ReportMode::Print, Options(), core::SelectTable().ReportGrid, kPW,
                                          kPH, *canvas, [&](platform::Surface& page) {
                                            auto& recorded = static_cast<platform::RecordingSurface&>(page);
                                            if (!first) job->NewPage();
                                            first = false;
                                            platform::Replay(recorded, job->Page());
                                            recorded.ClearCalls();
                                          });
  job->End();
  return result.Pages;
}

using Page = std::vector<platform::RecordingSurface::Call>;

std::vector<Page> Recorded() {
  std::vector<Page> pages;
  auto canvas = printing::PageCanvas<platform::RecordingSurface>(kPW, kPH);
  printing::RunReport(printing::ReportMode::Print, Options(), core::SelectTable().ReportGrid, kPW, kPH, *canvas,
                      [&](platform::Surface& page) {
                        auto& recorded = static_cast<platform::RecordingSurface&>(page);
                        pages.push_back(recorded.Calls());
                        recorded.ClearCalls();
                      });
  return pages;
}

// The floor: QPainter on a QPdfWriter of 1440 dots to the inch, Letter with
// quarter-inch margins; one-pixel pens (15 twips), the memo box dotted.
void FloorPdf(const std::vector<Page>& pages, const std::string& pdf) {
  QPdfWriter writer(platform::files::QtPath(pdf));
  bench::SetLetterPdfPage(writer);
  QPainter p(&writer);
  bool first = true;
  for (const Page& page : pages) {
    if (!first) writer.newPage();
    first = false;
    for (const auto& c : page) {
      if (c.op == "PrintNoNewline") {
        QFont f(platform::FromCp1252(c.fontName));
        f.setPointSizeF(c.fontSize);
        f.setBold(c.fontBold);
        p.setFont(f);
        const QFontMetricsF m(f, &writer);
        p.setPen(Qt::black);
        p.drawText(QPointF(c.args[0], c.args[1] + m.ascent()), platform::FromCp1252(c.text));
      } else if (c.op == "Line" || c.op == "Box" || c.op == "BoxFill") {
        const QRectF r(QPointF(c.args[0], c.args[1]), QPointF(c.args[2], c.args[3]));
        if (c.op == "BoxFill") {
          p.fillRect(r.normalized(), Qt::white);
          continue;
        }
        p.setPen(QPen(Qt::black, 15, c.drawStyle == 2 ? Qt::DotLine : Qt::SolidLine));
        if (c.op == "Line") {
          p.drawLine(QLineF(c.args[0], c.args[1], c.args[2], c.args[3]));
        } else {
          p.setBrush(Qt::NoBrush);
          p.drawRect(r.normalized());
        }
      }
    }
  }
}

void Finish(benchmark::State& state, const std::string& pdf, double rssBefore, const char* key) {
  const double growth = StatusMb("VmHWM") - rssBefore;
  state.counters["rss_growth_mb"] = growth;
  state.counters["pdf_mb"] = double(QFile(platform::files::QtPath(pdf)).size()) / (1024 * 1024);
  bench::Keep(state, std::string(key) + "_rss", growth);
}

void BM_ReportToPdf(benchmark::State& state) {
  BenchReport& b = Report();
  const std::string pdf = b.Pdf("report");
  int32_t pages = 0;
  // The fonts are loaded and measured once before, as the floor's recording
  // has done before its measure: the preview the window draws first.
  {
    auto preview = printing::PageCanvas<platform::RecordingSurface>(kPW, kPH);
    printing::RunReport(printing::ReportMode::Preview, Options(), core::SelectTable().ReportGrid, kPW, kPH, *preview,
                        nullptr);
  }
  const double before = StartPeak();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pages = PrintToPdf(pdf);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["pages"] = pages;
  state.counters["rows"] = core::CountShownRows(core::SelectTable().ReportGrid);
  bench::Keep(state, "print", seconds);
  Finish(state, pdf, before, "print");
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ReportToPdfFloor(benchmark::State& state) {
  BenchReport& b = Report();
  const auto pages = Recorded();
  const std::string pdf = b.Pdf("report-floor");
  const double before = StartPeak();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    FloorPdf(pages, pdf);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["pages"] = double(pages.size());
  bench::Keep(state, "floor", seconds);
  Finish(state, pdf, before, "floor");
}
BENCHMARK(BM_ReportToPdfFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The composition alone: every page recorded and thrown away.
void BM_ReportCompose(benchmark::State& state) {
  Report();
  const double before = StartPeak();
  auto canvas = printing::PageCanvas<platform::RecordingSurface>(kPW, kPH);
  for (auto _ : state) {
    const auto result = printing::RunReport(printing::ReportMode::Print, Options(), core::SelectTable().ReportGrid,
                                            kPW, kPH, *canvas, [](platform::Surface& page) {
                                              static_cast<platform::RecordingSurface&>(page).ClearCalls();
                                            });
    state.counters["pages"] = result.Pages;
  }
  state.counters["rss_growth_mb"] = StatusMb("VmHWM") - before;
}
BENCHMARK(BM_ReportCompose)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_OpenReportWindow(benchmark::State& state) {
  Report();
  // The generated rows are in no name order: the alert is answered OK.
  auto old = platform::SetPromptHandler(std::make_unique<bench::OkPrompts>());
  double total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QPointer<frmPrtReport> w = printing::OpenReportPrintWindow();
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(spent);
    total += spent;
    ++n;
    if (w) {
      state.counters["estimate"] = w->LastRun.EstimatedPages;
      w->close();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  platform::SetPromptHandler(std::move(old));
  bench::Keep(state, "open", total / double(std::max<int64_t>(1, n)));
}
BENCHMARK(BM_OpenReportWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

bool CheckFloors() {
  auto& m = bench::Figures();
  bench::Aims aims;
  // A page canvas at screen resolution: 768 x 1008 pixels of 4 bytes.
  const double canvasMb = std::lround(kPW / 15) * std::lround(kPH / 15) * 4.0 / (1024 * 1024);
  aims.AtMost("30,000 rows to PDF <= 1.5 x floor", "print", 1.5, "floor");
  if (m.count("print_rss") && m.count("floor_rss"))
    aims.CheckIn("peak RSS growth <= floor's + 2 canvases", m["print_rss"],
                 m["floor_rss"] + 2 * canvasMb, "MB");
  aims.Within("report window opened <= 100 ms", "open", 0.100);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem, CheckFloors); }
