// The select table on a large grave table: 32,000 grave rows of 30 data
// columns, one record in 20 deleted (its row freed and hidden).
//
//   BM_CopyGridTable        CopyGridTable(GrvGrid, ReportGrid, "ALL", 0): copy,
//                           format and column groups, no control attached
//   BM_CopyGridTableOnScreen  the same with the main window's grid control
//                           attached and shown (offscreen), until painted
//   BM_RefreshReportRows    every shown row refreshed from its record
//   BM_HideHalfAndReload    a finder's pass: every other row hidden, then the
//                           control maps its rows again and paints
//   BM_RepaintGrid          the grid control's view painted again, nothing
//                           changed (the cells' texts as the last paint drew)
//   BM_ScrollGrid           the view moved a page down and painted, through
//                           the whole table: texts not painted before
#include <benchmark/benchmark.h>

#include <QApplication>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/flexgrid.h"

namespace {

constexpr int kRows = 32000;

const char* const kTitles[] = {"First", "Last", "Lot", "Grave", "Typ", "Birth Date", "Death Date",
                               "Burial Date", "Age", "Crm", "Vet", "Fun", "GrvOid", "Memo",
                               "Burial Id", "Pch Date", "Pch Price", "Street", "City", "State",
                               "Zip", "Phone", "Ownid", "Deed", "Section", "Marker", "Inscription",
                               "Contact", "Relation", "Source"};

// The grave table and its column groups, made once with the program's own code.
void MakeGraveTable() {
  static bool made = false;
  if (made) return;
  made = true;
  std::mt19937 rnd(31);
  auto pick = [&](std::initializer_list<const char*> v) { return std::string(v.begin()[rnd() % v.size()]); };
  auto num = [&](int lo, int hi) { return std::to_string(lo + static_cast<int>(rnd() % (hi - lo + 1))); };
  auto date = [&] { return num(1, 12) + "/" + num(1, 28) + "/" + num(1850, 2023); };
  core::TableGrid& g = core::NewTableGrid("grv");
  g.SetText(5, 2, kTitles[0]);
  for (size_t i = 1; i < std::size(kTitles); ++i) core::InsertColumn(g, g.Cols(), kTitles[i], "T", 8);
  g.ReserveRows(kRows + 8);
  for (int i = 0; i < kRows; ++i) {
    core::InsertRow(g, g.Rows() - 1, "D");
    const int r = g.Rows() - 1;
    const std::vector<std::string> v = {
        pick({"Mary", "John", "Elizabeth", "William", "Anna"}), pick({"Smith", "Johnson", "Van der Berg", "Lee"}),
        pick({"A", "B", "C", "D"}) + num(1, 400), num(1, 12), pick({"B", "O", "R", "C"}), date(), date(), date(),
        num(0, 99), pick({"", "Y"}), pick({"", "", "Y"}), pick({"Hope Funeral Home", ""}), "",
        pick({"", "Moved from the old ground, 1921"}), "B" + num(1, 40000), date(), num(50, 900) + ".00",
        num(1, 9999) + " Elm Street", pick({"Springfield", "Riverton"}), "OH", num(10000, 99999),
        "555-" + num(1000, 9999), "O" + num(1, 12000), "", num(1, 30), pick({"", "Granite"}),
        pick({"", "At rest"}), "", pick({"", "Son"}), "import"};
    for (size_t c = 0; c < v.size(); ++c) g.SetText(r, static_cast<int>(c) + 2, v[c]);
  }
  g.Row = 7;
  for (int r = 7 + 19; r < g.Rows(); r += 20) core::DeleteRow(g, r);
  auto& s = core::Tables();
  s.GrvGrid = &g;
  auto col = [&](const char* name) { return core::FindColumnIfAny(g, name); };
  s.GrvCols.Memo = col("memo");
  s.BurialCols = {col("birth date"), col("death date"), col("crm"), col("vet"), col("burial date"),
                  col("age"),        col("fun"),        s.GrvCols.Memo, col("burial id")};
  s.AddressCols = {col("pch date"), col("pch price"), col("street"), col("city"), col("state"), col("zip"), col("phone")};
  s.HiddenCols = {col("grvoid"), col("ownid")};
}

void BM_CopyGridTable(benchmark::State& state) {
  MakeGraveTable();
  auto& tables = core::Tables();
  auto& selectTable = core::SelectTable();
  for (auto _ : state) {
    core::CopyGridTable(*tables.GrvGrid, selectTable.ReportGrid, "ALL", 0);
    benchmark::DoNotOptimize(selectTable.ReportGrid.Rows());
  }
  state.counters["shown"] = core::CountShownRows(selectTable.ReportGrid);
}

void BM_CopyGridTableOnScreen(benchmark::State& state) {
  MakeGraveTable();
  auto& tables = core::Tables();
  auto& selectTable = core::SelectTable();
  platform::FlexGrid view;
  view.resize(1200, 700);
  core::AttachGridControl(selectTable.ReportGrid, &view);
  view.show();
  for (auto _ : state) {
    core::CopyGridTable(*tables.GrvGrid, selectTable.ReportGrid, "ALL", 0);
    view.viewport()->repaint();
    QApplication::processEvents();
  }
  state.counters["viewRows"] = view.model()->rowCount();
  core::DetachGridControl(selectTable.ReportGrid);
}

void BM_RefreshReportRows(benchmark::State& state) {
  MakeGraveTable();
  auto& tables = core::Tables();
  auto& selectTable = core::SelectTable();
  core::CopyGridTable(*tables.GrvGrid, selectTable.ReportGrid, "ALL", 0);
  for (auto _ : state) core::RefreshReportRows();
}

void BM_HideHalfAndReload(benchmark::State& state) {
  MakeGraveTable();
  auto& tables = core::Tables();
  auto& selectTable = core::SelectTable();
  platform::FlexGrid view;
  view.resize(1200, 700);
  core::AttachGridControl(selectTable.ReportGrid, &view);
  core::CopyGridTable(*tables.GrvGrid, selectTable.ReportGrid, "ALL", 0);
  view.show();
  QApplication::processEvents();
  bool odd = false;
  for (auto _ : state) {
    odd = !odd;
    core::TableGrid& rg = selectTable.ReportGrid;
    for (int32_t r = 7; r < rg.Rows(); ++r) rg.RowHeight(r) = (r % 2 == odd) ? 0 : 240;
    core::ShowGridChanges(rg);
    view.viewport()->repaint();
  }
  state.counters["viewRows"] = view.model()->rowCount();
  core::DetachGridControl(selectTable.ReportGrid);
}

// The select table shown in a grid control, painted once.
struct ShownTable {
  platform::FlexGrid view;
  ShownTable() {
    MakeGraveTable();
    core::CopyGridTable(*core::Tables().GrvGrid, core::SelectTable().ReportGrid, "ALL", 0);
    view.resize(1200, 700);
    core::AttachGridControl(core::SelectTable().ReportGrid, &view);
    view.show();
    QApplication::processEvents();
  }
  ~ShownTable() { core::DetachGridControl(core::SelectTable().ReportGrid); }
};

void BM_RepaintGrid(benchmark::State& state) {
  ShownTable t;
  for (auto _ : state) t.view.viewport()->repaint();
  state.counters["viewRows"] = t.view.model()->rowCount();
}

void BM_ScrollGrid(benchmark::State& state) {
  ShownTable t;
  const core::TableGrid& rg = core::SelectTable().ReportGrid;
  int32_t top = t.view.TopRow();
  for (auto _ : state) {
    top = top + 40 < rg.Rows() - 40 ? top + 40 : 7;
    t.view.SetTopRow(top);
    t.view.viewport()->repaint();
  }
}

BENCHMARK(BM_CopyGridTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyGridTableOnScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshReportRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HideHalfAndReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollGrid)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::Widgets); }
