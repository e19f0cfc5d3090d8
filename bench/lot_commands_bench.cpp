// The lot window's finds and commands on the large generated cemetery
// (bench/generate_cemetery.h), opened as the program opens it, with the
// floors they are held to measured in the same run.
//
//   BM_CommentSearchNoMatch  the lot comment search over 10,000 comments of
//                            about 500 characters (line breaks and commas
//                            escaped as stored) that hold no match, from its
//                            start to "No more matches found."
//   BM_FloorGrepCount        LC_ALL=C grep -ci on the same comments as
//                            stored, one a line (child CPU time)
//   BM_UndoAndReload         the lot window's Undo of an update in a lot of
//                            30 rows: the record written back and logged,
//                            the window set up and the lot loaded again
//   BM_MoveAll150            "Move all to new lot" of a lot of 150 rows: the
//                            rows moved, both lots stamped, the lot loaded
//
// After the run the floors are checked: the comment search at most 3 x grep
// and 100 ms, Undo with its reload at most 150 ms, Move all at most 20 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bench_support.h"
#include "core/burials.h"
#include "core/find_state.h"
#include "core/findengine.h"
#include "core/recordedits_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tables_state.h"
#include "lots/frmOwner.h"
#include "lots/logic/lot_finds.h"
#include "platform/prompts.h"

namespace {

constexpr int kComments = 10000;
constexpr const char* kAbsent = "ZQXJWV";

bench::GeneratedFolder& Db() {
  bench::CemeterySize size = bench::SmallPictures();
  return bench::OpenedCemetery("lotcmds", size);
}

// Messages answered OK; an input box answered with `input`.
class AnsweringPrompts : public bench::OkPrompts {
 public:
  std::string input;
  std::optional<std::string> Input(const std::string&, const std::string&, const std::string&) override {
    return input;
  }
};

// The comment table grown to kComments rows of about 500 characters, and
// the same comments as stored, one a line, in a file for grep.
const std::string& CommentsFile() {
  static std::string path;
  if (!path.empty()) return path;
  core::TablesState& t = core::Tables();
  core::TableGrid& g = *t.LotcomGrid;
  const core::LotcomColumns& c = t.LotcomCols;
  while (g.Rows() - core::kFirstRecordRow < kComments) core::InsertRow(g, g.Rows() - 1, "D");
  path = Db().root + "/comments.txt";
  std::ofstream out(path, std::ios::binary);
  for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r) {
    std::string text;
    for (int i = 0; text.size() < 500; ++i)
      text += "Lot " + std::to_string(r) + ", grave " + std::to_string(i) +
              ": stone repaired, perpetual care paid.\r\n";
    g.SetText(r, c.Comment, core::EncodeTableText(text));
    out << g.Text(r, c.Comment) << '\n';
  }
  return path;
}

void BM_CommentSearchNoMatch(benchmark::State& state) {
  Db();
  CommentsFile();
  auto before = platform::SetPromptHandler(std::make_unique<bench::OkPrompts>());
  core::FindState& f = core::Finds();
  bench::CpuTimer timer;
  for (auto _ : state) {
    f.FindContext = "Lot";
    core::InitFindRequest(f.StoredFind);
    f.FindResult = "Find";
    f.CommentSearchText = kAbsent;
    f.CommentSearchAllLots = 1;
    lots::PrepareCommentSearch(f.StoredFind, core::StructureModel().CurLot);
    timer.Time(state, [&] {
      if (lots::LotFindStep(f.StoredFind, 0).kind != lots::LotFindHit::None) state.SkipWithError("a match");
    });
  }
  state.counters["comment rows"] = core::Tables().LotcomGrid->Rows() - core::kFirstRecordRow;
  bench::Keep(state, "comments", timer.Mean(state));
  platform::SetPromptHandler(std::move(before));
}
BENCHMARK(BM_CommentSearchNoMatch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_FloorGrepCount(benchmark::State& state) {
  Db();
  const std::string command = std::string("LC_ALL=C grep -ci ") + kAbsent + " " + CommentsFile() + " > /dev/null";
  bench::CpuTimer timer(bench::ChildCpuSeconds);
  for (auto _ : state)
    timer.Time(state, [&] {
      if (std::system(command.c_str()) == -1) state.SkipWithError("grep did not run");
    });
  bench::Keep(state, "grep", timer.Mean(state));
}
BENCHMARK(BM_FloorGrepCount)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// A lot of the generated cemetery grown to n rows; its struc row.
int32_t LotWithRows(int n, int which) {
  const core::StructureModelState& s = core::StructureModel();
  int32_t lot = 0;
  for (size_t r = core::kFirstRecordRow, seen = 0; r < s.StrucTypes.size(); ++r)
    if (s.StrucTypes[r] == "LOT" && seen++ == size_t(which)) {
      lot = int32_t(r);
      break;
    }
  if (lot <= 0) return 0;
  bench::GrowLot(lot, n);
  return lot;
}

void BM_UndoAndReload(benchmark::State& state) {
  Db();
  auto before = platform::SetPromptHandler(std::make_unique<bench::OkPrompts>());
  const int32_t lot = LotWithRows(30, 100);
  frmOwner* w = lots::OpenLotWindow(lot);
  if (!w) {
    state.SkipWithError("no lot window");
    return;
  }
  // An update of the lot's first row, as the record form leaves it.
  core::TablesState& t = core::Tables();
  const core::TableGrid& grv = *t.GrvGrid;
  const int32_t row = core::StructureModel().BurialNodes[size_t(core::StructureModel().StrucRcds[size_t(lot)].FirstBurial)].GraveRow;
  core::UndoRecord& u = core::RecordEdits().UndoSlot;
  u = core::UndoRecord{};
  u.Action = "OK";
  u.TableName = "grv";
  for (int32_t col = 0; col < grv.Cols(); ++col) u.NewValues.push_back(grv.Text(row, col));
  u.OldValues = u.NewValues;
  u.OldValues[size_t(t.GrvCols.First)] = "Before";
  w->UndoLot = core::StructureModel().CurLot;
  w->SetUndoEnabled(true);
  bench::CpuTimer timer;
  for (auto _ : state) timer.Time(state, [&] { w->mnuUndo_Click(); });
  if (!w->UndoEnabled || core::StructureModel().CurLot != lot) state.SkipWithError("the undo did not go through");
  bench::Keep(state, "undo", timer.Mean(state));
  lots::CloseLotWindow();
  QApplication::processEvents();
  platform::SetPromptHandler(std::move(before));
}
BENCHMARK(BM_UndoAndReload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_MoveAll150(benchmark::State& state) {
  Db();
  auto prompts = std::make_unique<AnsweringPrompts>();
  AnsweringPrompts* answers = prompts.get();
  auto before = platform::SetPromptHandler(std::move(prompts));
  const int32_t from = LotWithRows(150, 200), to = LotWithRows(0, 201);
  frmOwner* w = lots::OpenLotWindow(from);
  if (!w || to <= 0) {
    state.SkipWithError("no lot window");
    return;
  }
  const std::string ids[2] = {core::StructureModel().StrucIds[size_t(from)],
                              core::StructureModel().StrucIds[size_t(to)]};
  const int32_t lots[2] = {from, to};
  bench::CpuTimer timer;
  int i = 0;
  const int messagesBefore = answers->messages;
  for (auto _ : state) {
    // Each run moves the rows on to the other lot.
    core::SetCurrentRcd(lots[i % 2]);
    answers->input = ids[(i + 1) % 2];
    ++i;
    timer.Time(state, [&] { w->mnuMoveAll_Click(); });
  }
  if (answers->messages - messagesBefore != int(state.iterations())) state.SkipWithError("a move asked more");
  state.counters["rows"] = 150;
  bench::Keep(state, "moveall", timer.Mean(state));
  lots::CloseLotWindow();
  QApplication::processEvents();
  platform::SetPromptHandler(std::move(before));
}
BENCHMARK(BM_MoveAll150)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

bool CheckFloors() {
  auto& m = bench::Figures();
  bench::Aims aims;
  auto check = [&aims](const char* what, double value, double limit) { aims.Check(what, value, limit); };
  if (m.count("comments") && m.count("grep"))
    check("comment search, no match <= 3 x grep -ci", m["comments"], 3 * m["grep"]);
  if (m.count("comments")) check("comment search, no match <= 100 ms", m["comments"], 0.100);
  if (m.count("undo")) check("Undo and reload <= 150 ms", m["undo"], 0.150);
  if (m.count("moveall")) check("Move all of 150 rows <= 20 ms", m["moveall"], 0.020);
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem, CheckFloors); }
