// The lot window and the record form on the large generated cemetery
// (bench/generate_cemetery.h: 30,000 grave rows), opened as the program
// opens it.
//
//   BM_LoadLot/n/0      LoadLot of a lot holding n rows (its burial list
//                       walked, every row checked, both grids sorted and
//                       filled, the window laid out); /n/1 the same load
//                       after a find, which checks no row
//   BM_UpdateThroughForm one update from the click to the lot loaded again
//                       and the window settled, timed alternately with its
//                       floor, the same edit of the same row with no form
//                       and no drawing, in the same loop on the CPU clock
//                       (aim: the update's median within twice the floor's
//                       median)
//   BM_EditRecordBare   that floor timed alone
//   BM_ComputeLotLayout the layout arithmetic alone
//   BM_PrepareForm      the record form's rebuild for one showing, 32
//                       columns, with 20,000 files in the picture folder
//   BM_CheckFields      the field checks of an Add with a new burial id
//                       (the id is looked up over every grave row)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/burials.h"
#include "core/corewindows.h"
#include "core/options_state.h"
#include "core/recordchecks_state.h"
#include "core/recordedits.h"
#include "core/recordedits_state.h"
#include "core/selecttable.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "lots/frmOwner.h"
#include "lots/frmUpdate.h"
#include "lots/logic/field_checks.h"
#include "lots/logic/lot_layout.h"
#include "lots/lot_hooks.h"
#include "platform/prompts.h"
#include "platform/scripted_prompts.h"
#include "platform/window_system.h"

namespace {

struct BenchDatabase {
  bench::GeneratedFolder db{"lotbench", [] {
                              bench::CemeterySize s;
                              s.pictures = 0;
                              return s;
                            }()};
  BenchDatabase() { db.Open(); }

  // A lot grown to n rows: burials in graves 1-8 (the lot's layout), the
  // rest of the rows added to the generated ones.
  int32_t LotWithRows(int n) {
    const int32_t lot = core::FindStrucRcd(std::to_string(n), "LOT") > 0
                            ? core::FindStrucRcd(std::to_string(n), "LOT")
                            : core::FindStrucRcd("", "LOT");
    bench::GrowLot(lot, n);
    return lot;
  }
};

BenchDatabase& Db() {
  static BenchDatabase db;
  return db;
}

void BM_LoadLot(benchmark::State& state) {
  BenchDatabase& db = Db();
  // The lot's rows overfill its graves, so every load ends in the error
  // message; it is answered at once.
  auto before = platform::SetPromptHandler(std::make_unique<bench::OkPrompts>());
  const int32_t lot = db.LotWithRows(static_cast<int>(state.range(0)));
  frmOwner* w = lots::OpenLotWindow(lot);
  if (!w) {
    state.SkipWithError("no lot window");
    return;
  }
  // Arg 1 of 1: the load after a find, which checks nothing.
  const int32_t fromFind = static_cast<int32_t>(state.range(1));
  for (auto _ : state) w->LoadLot(0, fromFind);
  const int32_t rows =
      w->GridOf(lots::LotGrid::Owner).Rows() + w->GridOf(lots::LotGrid::Burial).Rows() - 16;
  if (rows != state.range(0)) state.SkipWithError("the lot did not load whole");
  state.counters["rows"] = rows;
  lots::CloseLotWindow();
  QApplication::processEvents();
  platform::SetPromptHandler(std::move(before));
}
BENCHMARK(BM_LoadLot)
    ->Args({100, 0})
    ->Args({120, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

// Types the date into the record form once it is shown and presses "&Update".
class TypeOnShow : public QObject {
 public:
  std::string date;
  int32_t col = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show)
      QTimer::singleShot(0, this, [this] {
        frmUpdate& f = lots::RecordForm();
        for (size_t j = 1; j < f.txtItem.size(); ++j)
          if (f.BoxColumns[j] == col) f.txtItem[j]->setText(QString::fromStdString(date));
        f.cmdOK_Click();
      });
    return false;
  }
};

// The floor of an update through the form, as recordedits_bench's
// BM_EditRecord makes it: the core's record form replaced by the row load
// the form makes (LoadEditRow), the date set and UpdateRecord, so that
// EditRecord of the lot window's burial row does the same edit with no
// window shown and nothing drawn again: the update, the count toward the
// automatic save and the undo record with its log line.
class BareForm : public core::CoreWindows {
 public:
  BareForm(int32_t col, const std::string& date) : col_(col), date_(date) {}
  void ShowRecordForm() override {
    core::LoadEditRow();
    core::EditInfo& e = core::RecordEdits().EditState;
    e.NewValues[col_] = date_;
    e.Result = "OK";
    core::UpdateRecord();
  }

 private:
  int32_t col_;
  const std::string& date_;
};

// One update as the user makes it: a click on a burial row, the record
// form built and shown modally, the death date typed, "&Update" (the
// field checks, UpdateRecord), the edit counted and logged, the lot loaded
// again and the window settled. Each iteration first makes the floor's edit
// of the same row (another date, so both change the row), then, untimed,
// lets the grid show it as a settled window would before the click, then
// makes the update: both are timed on the same machine at the same moment,
// whatever else loads it.
void BM_UpdateThroughForm(benchmark::State& state) {
  BenchDatabase& db = Db();
  platform::ScriptedPromptsScope prompts;
  core::StartUpValues().AutoSaveLimit = 1 << 30;
  // The record form as the program shows it.
  auto windowsBefore = core::SetWindows(NewLotWindowHooks());
  const int32_t lot = db.LotWithRows(5);
  frmOwner* w = lots::OpenLotWindow(lot);
  if (!w) {
    state.SkipWithError("no lot window");
    return;
  }
  core::TableGrid& graves = w->GridOf(lots::LotGrid::Burial);
  const int32_t col = core::Tables().GrvCols.DeathDate;
  TypeOnShow typist;
  typist.col = col;
  lots::RecordForm().installEventFilter(&typist);
  std::string bareDate;
  std::unique_ptr<core::CoreWindows> bare = std::make_unique<BareForm>(col, bareDate);
  // The grids take their rows as a shown window does.
  QApplication::processEvents();
  bench::Interleaved timing;
  bool bareOk = true;
  int n = 0;
  for (auto _ : state) {
    const std::string day = std::to_string(1 + n++ % 28);
    bareDate = "1/" + day + "/1961";
    typist.date = "1/" + day + "/1960";
    timing.Time(
        state,
        [&] {
          std::unique_ptr<core::CoreWindows> form = core::SetWindows(std::move(bare));
          core::EditRecord(graves, core::kFirstRecordRow);
          bare = core::SetWindows(std::move(form));
          bareOk = bareOk && core::RecordEdits().EditState.Result == "OK";
        },
        [&] {
          // The grid shows the floor's edit and the window settles, as it
          // has before the user clicks; the click puts the cell on the row.
          graves.Row = core::kFirstRecordRow;
          graves.Col = col;
          core::ShowGridChanges(graves);
          QApplication::processEvents();
        },
        [&] {
          // From the click to the lot window settled again.
          w->EditLotRow(lots::LotGrid::Burial, "");
          QApplication::processEvents();
        });
  }
  if (!bareOk) state.SkipWithError("the bare edit did not go through");
  if (core::RecordEdits().EditState.Result != "OK" || !prompts->AllAnswered())
    state.SkipWithError(
        ("the update did not go through: " + core::RecordEdits().EditState.Result).c_str());
  bench::Keep(state, "update", timing.WorkMedian());
  bench::Keep(state, "update_floor", timing.FloorMedian());
  lots::RecordForm().removeEventFilter(&typist);
  lots::CloseLotWindow();
  QApplication::processEvents();
  core::SetWindows(std::move(windowsBefore));
}
BENCHMARK(BM_UpdateThroughForm)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor alone, for its own figure.
void BM_EditRecordBare(benchmark::State& state) {
  BenchDatabase& db = Db();
  platform::ScriptedPromptsScope prompts;
  core::StartUpValues().AutoSaveLimit = 1 << 30;
  const int32_t lot = db.LotWithRows(5);
  frmOwner* w = lots::OpenLotWindow(lot);
  if (!w) {
    state.SkipWithError("no lot window");
    return;
  }
  core::TableGrid& graves = w->GridOf(lots::LotGrid::Burial);
  const int32_t col = core::Tables().GrvCols.DeathDate;
  std::string date;
  auto windowsBefore = core::SetWindows(std::make_unique<BareForm>(col, date));
  QApplication::processEvents();
  int n = 0;
  for (auto _ : state) {
    date = "1/" + std::to_string(1 + n++ % 28) + "/1960";
    core::EditRecord(graves, core::kFirstRecordRow);
  }
  if (core::RecordEdits().EditState.Result != "OK" || !prompts->AllAnswered())
    state.SkipWithError("the bare edit did not go through");
  core::SetWindows(std::move(windowsBefore));
  lots::CloseLotWindow();
  QApplication::processEvents();
}
BENCHMARK(BM_EditRecordBare)->Unit(benchmark::kMillisecond);

void BM_ComputeLotLayout(benchmark::State& state) {
  lots::LotLayoutInput in;
  in.areaWidth = 19200;
  in.areaHeight = 14400;
  in.owner = {720, 240, 720 + 61 * 240, 240, 9000, 500};
  in.burial = {720, 240, 720 + 41 * 240, 240, 9000, 500};
  in.lotXSize = 2;
  in.lotYSize = 1;
  in.sectionCount = 3;
  for (auto _ : state) benchmark::DoNotOptimize(lots::ComputeLotLayout(in));
}
BENCHMARK(BM_ComputeLotLayout)->Unit(benchmark::kMicrosecond);

// The record form on a burial row of the grave table itself.
core::EditInfo& EditBurial() {
  core::TablesState& t = core::Tables();
  core::EditInfo& e = core::RecordEdits().EditState;
  e = core::EditInfo{};
  e.Grid = t.GrvGrid;
  e.Row = t.GrvGrid->Rows() / 2;
  while (t.GrvGrid->Text(e.Row, t.GrvCols.Typ) != "B") ++e.Row;
  return e;
}

void BM_PrepareForm(benchmark::State& state) {
  Db();
  platform::ScriptedPromptsScope prompts;
  // The 20,000 files go into a picture folder of its own: the generated
  // cemetery's folder stays as it was made for the other benchmarks, run
  // before or after this one in any order. A folder changed in the last two
  // seconds is listed again at every look, and one that held 20,000 files
  // lists slowly even when emptied again: the update and its floor, timed
  // after this benchmark, both listed it again and again, which moved their
  // ratio anywhere from 1.5 to 2.8.
  const std::string picDirBefore = core::Options().PicDir;
  const std::string dir = bench::ScratchFolder("prepareform-pics");
  core::Options().PicDir = dir;
  for (int i = 0; i < 20000; ++i) std::ofstream(dir + "/OBTX" + std::to_string(i) + "(1).jpg");
  // The folder's listing is kept between looks once the folder is two
  // seconds old; a younger one is listed again at every look (a file added
  // in the same second could be missed). Dated back, it is the folder a
  // user opens the form on: listed once.
  std::error_code dated;
  std::filesystem::last_write_time(dir, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10),
                                   dated);
  EditBurial();
  frmUpdate& form = lots::RecordForm();
  for (auto _ : state) {
    form.FormShowing = 0;
    form.PrepareShowing();
  }
  // The form is not left marked as showing: the next showing (an update
  // through the form, run after this one in any order) would skip its set-up
  // and keep this grave-table row's boxes, whose lot and grave then differ
  // from the row being updated.
  form.FormShowing = 0;
  state.counters["boxes"] = static_cast<double>(form.txtItem.size() - 1);
  core::Options().PicDir = picDirBefore;
}
BENCHMARK(BM_PrepareForm)->Unit(benchmark::kMillisecond);

void BM_CheckFields(benchmark::State& state) {
  Db();
  core::EditInfo& e = EditBurial();
  core::LoadEditRow();
  lots::FieldCheckRequest request;
  request.action = "ADD";
  for (int32_t col = 2; col < core::kEditColumns; ++col)
    request.boxed[col] = e.Grid->Cols() > col && e.Grid->ColWidth(col) > 0;
  const int32_t idCol = core::Tables().GrvCols.BurialId;
  request.boxed[idCol] = true;
  for (auto _ : state) {
    e.NewValues = e.OldValues;
    e.NewValues[idCol] = "NEW-ID-1";
    benchmark::DoNotOptimize(lots::CheckFields(request));
  }
  state.counters["grave_rows"] = Db().db.made.graveRows;
}
BENCHMARK(BM_CheckFields)->Unit(benchmark::kMillisecond);

bool CheckAims() {
  bench::Aims aims;
  aims.AtMost("update through the form <= 2x the bare edit", "update", 2, "update_floor");
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunOptions options;
  options.repetitions = 5;
  options.aimsHeld = CheckAims;
  return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem, options);
}
