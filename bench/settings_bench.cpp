// The cemetery information and advanced options forms on the large generated
// cemetery (bench/generate_cemetery.h: 6,000 lots, 30,000 grave rows), each
// figure with the floor it is held to, measured in the same run:
//
//   BM_CemeteryStats     the form's figures (graves, lots, size, area) over
//                        the structure (<= 2 x BM_StatsFloor, <= 20 ms)
//   BM_StatsFloor        one pass over StrucRcds summing XSize
//   BM_OptAdvOk          the options window's OK with the select table
//                        holding the 30,000 grave rows: every option stored,
//                        the hidden columns rebuilt and the columns shown
//                        again (<= BM_CopyGridTable, <= 50 ms)
//   BM_CopyGridTable     CopyGridTable(GrvGrid, ReportGrid, "ALL", 0)
//   BM_CommentPages      100 KB of comments wrapped and laid out on the
//                        comment print's pages (<= 1.2 x BM_WrapFloor)
//   BM_WrapFloor         the same text through WrapLotComments as the lot
//                        sheet's benchmark times it (6-inch box, 10 points)
//   BM_CommentPdf        "Print Comments" of a text longer than 30 pages
//                        into a PDF file, to its stop (<= 1 s)
#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "bench_support.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "printing/logic/comment_wrap.h"
#include "settings/frmoptadv.h"
#include "settings/logic/cemetery_info.h"
#include "settings/logic/comment_print.h"

namespace {

constexpr int32_t kSixInches = 8640;

void Open() { bench::OpenedCemetery("settingsbench", bench::SmallPictures()); }

void BM_CemeteryStats(benchmark::State& state) {
  Open();
  long long graves = 0;
  for (auto _ : state) {
    const settings::CemeteryStats s = settings::ComputeCemeteryStats(core::StructureModel());
    graves = s.Graves;
    benchmark::DoNotOptimize(graves);
  }
  state.counters["graves"] = double(graves);
}
BENCHMARK(BM_CemeteryStats)->Unit(benchmark::kMicrosecond);

void BM_StatsFloor(benchmark::State& state) {
  Open();
  for (auto _ : state) {
    double sum = 0;
    for (const core::StrucRcd& r : core::StructureModel().StrucRcds) sum += r.XSize;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_StatsFloor)->Unit(benchmark::kMicrosecond);

void BM_OptAdvOk(benchmark::State& state) {
  Open();
  core::CopyGridTable(*core::Tables().GrvGrid, core::SelectTable().ReportGrid, "ALL", 0);
  bench::CpuTimer timer;
  bool hide = false;
  for (auto _ : state) {
    frmOptAdv form;
    form.Form_Activate();
    form.chkHideAge->setChecked(hide = !hide);  // a change every time
    timer.Time(state, [&] { form.cmdOK_Click(); });
  }
  state.counters["rows"] = double(core::SelectTable().ReportGrid.Rows());
}
BENCHMARK(BM_OptAdvOk)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CopyGridTable(benchmark::State& state) {
  Open();
  bench::CpuTimer timer;
  for (auto _ : state)
    timer.Time(state, [] { core::CopyGridTable(*core::Tables().GrvGrid, core::SelectTable().ReportGrid, "ALL", 0); });
}
BENCHMARK(BM_CopyGridTable)->UseManualTime()->Unit(benchmark::kMillisecond);

// 100 KB of comments: words of 1 to 11 letters, a paragraph every 400
// words or so.
const std::string& Comments() {
  static const std::string text = [] {
    std::mt19937 random(46);
    std::string t;
    int words = 0;
    while (t.size() < 100000) {
      if (!t.empty()) t += ++words % 400 == 0 ? "\r\n" : " ";
      for (unsigned n = 1 + random() % 11; n > 0; --n) t += char("etaoinshrdlucmfwypvbgkqjxzETAON.,"[random() % 33]);
    }
    t.resize(100000);
    return t;
  }();
  return text;
}

void BM_CommentPages(benchmark::State& state) {
  // A portrait letter page in twips at 10 points, as the print's job page.
  platform::RecordingSurface page(768, 1008);
  page.SetFontSize(10);
  const settings::CommentPagePlan plan = settings::PlanCommentPages(11520, 15120, page.TextHeight("MMM"));
  bench::CpuTimer timer;
  settings::CommentPagesResult r;
  for (auto _ : state) {
    page.ClearCalls();
    timer.Time(state, [&] { r = settings::PrintCommentPages(Comments(), page, plan, [&page] { page.ClearCalls(); }); });
  }
  state.counters["pages"] = r.Pages;
  state.counters["lines"] = double(r.LinesPrinted);
}
BENCHMARK(BM_CommentPages)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WrapFloor(benchmark::State& state) {
  platform::RecordingSurface canvas(1008, 768);
  canvas.SetFontSize(10);
  bench::CpuTimer timer;
  size_t lines = 0;
  for (auto _ : state) {
    canvas.ClearCalls();
    timer.Time(state, [&] { lines = printing::WrapLotComments(Comments(), canvas, 0, 0, kSixInches, 1e9).Lines.size(); });
  }
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_WrapFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

// A printer that writes PDF files; the size question answered 10, every
// message OK.
class PdfOnly : public platform::PrinterAccess {
 public:
  std::optional<platform::PrinterPage> Page() override { return platform::PdfPage(1); }
  bool SetOrientation(int) override { return true; }
};
class SizeTen : public bench::OkPrompts {
 public:
  std::optional<std::string> Input(const std::string&, const std::string&, const std::string&) override {
    return std::string("10");
  }
};

void BM_CommentPdf(benchmark::State& state) {
  QTemporaryDir dir;
  auto previous = platform::SetPrinterAccess(std::make_unique<PdfOnly>());
  auto prompts = std::make_unique<SizeTen>();
  SizeTen* answers = prompts.get();
  auto previousPrompts = platform::SetPromptHandler(std::move(prompts));
  // 40 pages of short paragraphs: the print stops after 30.
  std::string text;
  for (int i = 0; i < 40 * 60; ++i) text += "Paragraph " + std::to_string(i) + " of the cemetery's notes.\n";
  const std::string pdf = dir.path().toStdString() + "/comments.pdf";
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { settings::PrintComments(text, pdf); });
  state.counters["messages"] = double(answers->messages) / double(state.iterations());
  platform::SetPromptHandler(std::move(previousPrompts));
  platform::SetPrinterAccess(std::move(previous));
}
BENCHMARK(BM_CommentPdf)->UseManualTime()->Unit(benchmark::kMillisecond);

bool CheckAims() {
  auto& m = bench::Figures();
  bench::Aims aims;
  aims.AtMost("figures <= 2 x one pass over StrucRcds", "BM_CemeteryStats", 2, "BM_StatsFloor");
  aims.Within("figures <= 20 ms", "BM_CemeteryStats", 0.020);
  aims.AtMost("options OK <= CopyGridTable", "BM_OptAdvOk", 1, "BM_CopyGridTable");
  aims.Within("options OK <= 50 ms", "BM_OptAdvOk", 0.050);
  aims.AtMost("100 KB of comments laid out <= 1.2 x the lot sheet's wrap", "BM_CommentPages", 1.2, "BM_WrapFloor");
  aims.Within("30 pages of comments to PDF <= 1 s", "BM_CommentPdf", 1.0);
  if (m.count("BM_CemeteryStats") && m.count("BM_StatsFloor"))
    std::printf("figures %.1f us, floor %.1f us\n", m["BM_CemeteryStats"] * 1e6, m["BM_StatsFloor"] * 1e6);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunOptions options;
  options.repetitions = 5;
  options.aimsHeld = CheckAims;
  return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem, options);
}
