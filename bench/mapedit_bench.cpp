// The map editor on the large generated cemetery (bench/generate_cemetery.h:
// 6,000 lots in 300 blocks).
//
//   BM_OpenEditor     the opening: the compile of the map table, its listing
//                     in the editor with the error lines marked, and the four
//                     diagrams
//   BM_OpenParts      what the opening cannot do without: one compile, four
//                     DrawMap into boxes of the diagrams' size and one
//                     setPlainText of the listing
//   BM_Keystroke      one typed character in an editor holding 1 MB of text
//                     (with the change flags and the recovery timer)
// Aim: the opening under 1.5 s and within 1.3 x BM_OpenParts; a keystroke
// under 10 ms (median).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <memory>
#include <string>

#include "bench_support.h"
#include "core/strucmodel.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "core/strucmodel_state.h"
#include "mapcompiler/compiler.h"
#include "mapcompiler/compiler_state.h"
#include "mapeditor/frmMapEdit.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "platform/window_system.h"
#include "render/drawmap.h"

namespace {

bench::GeneratedFolder& Db() { return bench::OpenedCemetery("mapeditbench", bench::SmallPictures()); }

void BM_OpenEditor(benchmark::State& state) {
  Db();
  for (auto _ : state) {
    // An opening on a database with nothing to save: the last compile
    // changed the tables in memory, which an opening after a load has not.
    state.PauseTiming();
    for (core::TableGrid* g : {core::Tables().StrucGrid, core::Tables().MapGrid})
      if (g) core::MarkTableSaved(*g);
    state.ResumeTiming();
    frmMapEdit editor;
    editor.Form_Activate();
    benchmark::DoNotOptimize(editor.DiagramRecord);
  }
  state.counters["lots"] = Db().made.lots;
  if (mapcompiler::Compiler().CompileSeverity > 1) state.SkipWithError("the generated map did not compile");
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);

void BM_OpenParts(benchmark::State& state) {
  Db();
  // Diagram boxes of the size the editor gives them on this screen.
  frmMapEdit sizes;
  sizes.Form_Activate();
  QPlainTextEdit text;
  for (auto _ : state) {
    mapcompiler::CompileListener quiet;
    mapcompiler::CompileMap(quiet);
    core::SetCurrentRcd(core::TryFindFirstLot(core::FindStrucRcd("1", "CEM")));
    const core::StructureModelState& s = core::StructureModel();
    const int32_t records[] = {0, s.CurLot, s.CurBlk, s.CurSec, s.CurCem};
    const char* levels[] = {"", "grv", "lot", "blk", "sec"};
    for (int i = 1; i <= 4; ++i) {
      platform::ImageSurface surface(std::max(1, sizes.picCem[i]->width()), std::max(1, sizes.picCem[i]->height()));
      const core::StrucRcd& rc = s.StrucRcds[size_t(records[i])];
      render::DrawMap(render::DrawRequest(surface, levels[i], ""), 0, 0, rc.XSize, rc.YSize, records[i]);
    }
    text.setPlainText(platform::DisplayLines(mapcompiler::Compiler().CompileListing));
  }
}
BENCHMARK(BM_OpenParts)->Unit(benchmark::kMillisecond);

void BM_Keystroke(benchmark::State& state) {
  Db();
  frmMapEdit editor;
  std::string line = "BLK.1      LOT.1-20;COLS=10;HG=[GAP];VG=12 . a comment to fill the line\n";
  QString big;
  while (big.size() < 1024 * 1024) big += QString::fromStdString(line);
  editor.LoadEditorText(big);
  QTextCursor c = editor.rtfMap->textCursor();
  c.setPosition(int(big.size() / 2));
  editor.rtfMap->setTextCursor(c);
  for (auto _ : state) editor.rtfMap->insertPlainText("x");
  state.counters["chars"] = double(editor.rtfMap->document()->characterCount());
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem); }
