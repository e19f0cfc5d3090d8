// The main window's whole-database commands on the large cemetery (30,000
// grave rows, 6,000 lots, 300 blocks):
//   BM_SaveThenOpen       SaveIfChanged of the grave table, then the open
//                         (LoadDataBase, FormInitialize): what a sorted save
//                         cannot do without
//   BM_SaveSorted         the sort by last and first name, the save, the open
//   BM_StatsWrite         the statistics of every grave row, written to the file
//   BM_CopyGridTable      the grave table copied into the select table
//   BM_DeleteAllSelected  every shown row of the select table deleted
//   BM_CopyPictures       20,000 small pictures copied with cp
//   BM_VerifyPictures     the picture check over the same 20,000 pictures
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/burials.h"
#include "core/database.h"
#include "core/options_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "generate_cemetery.h"
#include "mainwindow/logic/dbcommands.h"
#include "mainwindow/logic/devtools.h"
#include "mainwindow/logic/stats.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"

namespace {
namespace pf = platform::files;

bench::GeneratedFolder& Cemetery() {
  static bench::GeneratedFolder folder("dbcommands");
  return folder;
}

void BM_SaveThenOpen(benchmark::State& state) {
  platform::ScriptedPromptsScope prompts;
  Cemetery().Open();
  for (auto _ : state) {
    core::MarkTableChanged(*core::Tables().GrvGrid);
    core::SaveIfChanged();
    core::LoadDataBase(core::StartUpValues().DataBasePath);
    core::FormInitialize("");
  }
}
BENCHMARK(BM_SaveThenOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveSorted(benchmark::State& state) {
  platform::ScriptedPromptsScope prompts;
  Cemetery().Open();
  for (auto _ : state) mainwindow::SaveSorted();
  if (!prompts->AllAnswered()) state.SkipWithError("the sorted save asked a question");
}
BENCHMARK(BM_SaveSorted)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StatsWrite(benchmark::State& state) {
  platform::ScriptedPromptsScope prompts;
  Cemetery().Open();
  core::CopyGridTable(*core::Tables().GrvGrid, core::SelectTable().ReportGrid, "ALL", 0);
  for (auto _ : state)
    if (mainwindow::WriteStatsFile() != 0) state.SkipWithError("no statistics file");
}
BENCHMARK(BM_StatsWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyGridTable(benchmark::State& state) {
  platform::ScriptedPromptsScope prompts;
  Cemetery().Open();
  for (auto _ : state) core::CopyGridTable(*core::Tables().GrvGrid, core::SelectTable().ReportGrid, "ALL", 0);
}
BENCHMARK(BM_CopyGridTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeleteAllSelected(benchmark::State& state) {
  platform::ScriptedPromptsScope prompts;
  Cemetery().Open();
  const core::TableGrid kept = *core::Tables().GrvGrid;
  for (auto _ : state) {
    state.PauseTiming();
    *core::Tables().GrvGrid = kept;
    core::BuildBurialLists(kept);
    core::CopyGridTable(kept, core::SelectTable().ReportGrid, "ALL", 0);
    state.ResumeTiming();
    mainwindow::DeleteAllSelected();
  }
}
BENCHMARK(BM_DeleteAllSelected)->Unit(benchmark::kMillisecond)->UseRealTime();

// 20,000 lot pictures of 4 KB in the picture folder.
std::string PictureFolder() {
  static const std::string dir = [] {
    const std::string d = Cemetery().root + "/pics";
    pf::MakeDir(d);
    const std::string bytes(4096, 'p');
    for (int i = 0; i < 20000; ++i) std::ofstream(d + "/L" + std::to_string(i) + ".jpg", std::ios::binary) << bytes;
    return d;
  }();
  return dir;
}

void BM_CopyPictures(benchmark::State& state) {
  const std::string from = PictureFolder();
  const std::string to = Cemetery().root + "/cp-out";
  for (auto _ : state) {
    state.PauseTiming();
    std::system(("rm -rf '" + to + "' && mkdir '" + to + "'").c_str());
    state.ResumeTiming();
    if (std::system(("cp '" + from + "'/* '" + to + "'/").c_str()) != 0) state.SkipWithError("cp failed");
  }
}
BENCHMARK(BM_CopyPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_VerifyPictures(benchmark::State& state) {
  platform::ScriptedPromptsScope prompts;
  Cemetery().ResetCore();
  core::StartUpValues().ProgramTempDir = Cemetery().root + "/temp";
  core::Options().PicDir = PictureFolder();
  for (auto _ : state) {
    prompts->ExpectMessage("", platform::MsgResult::OK).ExpectMessage("20000 of 20000", platform::MsgResult::OK);
    mainwindow::VerifyPictureFile();
  }
  if (!prompts->AllAnswered()) state.SkipWithError("the check said something else");
}
BENCHMARK(BM_VerifyPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
