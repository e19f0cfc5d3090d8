// The select table: copies of a table grid, their refresh from the source,
// the highlight, the scrolling, the counters and the column groups, driven
// through a grid control without a screen (the real one is tested with the
// windows).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/corewindows.h"
#include "core/options_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "support/memory_gridcontrol.h"
#include "support/select_table_fixture.h"

namespace {

using core::Options;
using core::SelectTable;
using core::Tables;
using core::TableGrid;
using select_table_test::SelectTableTest;

// --- copies ----------------------------------------------------------------

TEST_F(SelectTableTest, CopyAllGivesTheSourceRowsWithFreedOnesHidden) {
  struct UndoUi : core::CoreWindows {
    explicit UndoUi(bool* on) : on(on) {}
    void SetUndoEnabled(bool enabled) override { *on = enabled; }
    bool* on;
  };
  bool undoOn = true;
  core::SetWindows(std::make_unique<UndoUi>(&undoOn));
  core::CopyGridTable(*grv, Report(), "ALL", 0);
  TableGrid& rg = Report();

  ASSERT_EQ(rg.Rows(), grv->Rows());
  ASSERT_EQ(rg.Cols(), grv->Cols());
  for (int32_t r = 0; r < rg.Rows(); ++r)
    for (int32_t c = 0; c < rg.Cols(); ++c) ASSERT_EQ(rg.Text(r, c), grv->Text(r, c)) << r << "," << c;
  EXPECT_FALSE(Shown(rg, 9));
  EXPECT_EQ(core::CountShownRows(rg), 7);
  EXPECT_EQ(rg.Text(12, 1), "12");  // record numbers travel in column 1

  // The copy's layout: title row only, the work row hidden, fixed columns hidden.
  for (int32_t r : {0, 1, 2, 3, 4, 6}) EXPECT_FALSE(Shown(rg, r)) << r;
  EXPECT_TRUE(Shown(rg, 5));
  EXPECT_EQ(rg.FixedRows, 6);
  EXPECT_EQ(rg.ColWidth(0), 0);
  EXPECT_EQ(rg.ColWidth(1), 0);
  EXPECT_EQ(rg.FontSize, 10);                    // the select table follows ReportFontSize
  EXPECT_EQ(rg.ColWidth(2), 10 * 10 * 15);       // 10 characters at 10 points
  EXPECT_EQ(rg.ColAlignment(4), core::ColAlign::RightTop);
  EXPECT_EQ(rg.ColAlignment(2), core::ColAlign::LeftTop);
  EXPECT_FALSE(undoOn);
  // The source is left as it was.
  EXPECT_EQ(grv->FixedRows, 7);
}

TEST_F(SelectTableTest, FilterAndExtraRowsDecideTheRowCount) {
  struct Case {
    const char* filter;
    int32_t extra;
    int32_t rows;  // relative to the source's rows when `all`
    bool all;
  } cases[] = {
      {"", 0, 8, false},  {"", -2, 8, false}, {"", 3, 10, false},
      {"all", 0, 8, false},  // only the upper-case word counts
      {"ALL", 2, 2, true},   {"SHOWALL", -1, 0, true},
  };
  for (const auto& k : cases) {
    TableGrid target;
    core::CopyGridTable(*grv, target, k.filter, k.extra);
    EXPECT_EQ(target.Rows(), k.all ? grv->Rows() + k.rows : k.rows) << k.filter << " " << k.extra;
    // Extra rows are blank and shown.
    const int32_t last = target.Rows() - 1;
    if (!k.all || k.extra > 0) {
      EXPECT_TRUE(Shown(target, last)) << k.filter;
      EXPECT_EQ(target.Text(last, 1), "") << k.filter;
      EXPECT_EQ(target.Text(last, 2), "") << k.filter;
    }
  }
}

TEST_F(SelectTableTest, ACopyReplacesTheFormerCopyAndNeverItself) {
  core::CopyGridTable(*grv, Report(), "ALL", 5);
  TableGrid owners = core::NewTableGrid("owners");
  owners.SetText(5, 2, "Owner");
  core::CopyGridTable(owners, Report(), "ALL", 0);
  EXPECT_EQ(Report().Rows(), 8);
  EXPECT_EQ(Report().Cols(), 3);
  EXPECT_EQ(core::GetTableName(Report()), "owners");

  const int32_t rows = Report().Rows();
  core::CopyGridTable(Report(), Report(), "", 0);
  EXPECT_EQ(Report().Rows(), rows);
  EXPECT_EQ(core::GetTableName(Report()), "owners");
}

// A copy writes over the rows the select table already holds: whatever it
// held before, the copy equals one made into an empty select table.
TEST_F(SelectTableTest, ACopyOverAFormerCopyEqualsACopyIntoAnEmptyTable) {
  struct Snapshot {
    std::vector<std::vector<std::string>> cells;
    std::vector<int32_t> heights, widths;
    std::vector<core::ColAlign> aligns;
    int32_t fixedRows, fixedCols;
    explicit Snapshot(const TableGrid& g) : fixedRows(g.FixedRows), fixedCols(g.FixedCols) {
      for (int32_t r = 0; r < g.Rows(); ++r) cells.push_back(g.RowTexts(r)), heights.push_back(g.RowHeight(r));
      for (int32_t c = 0; c < g.Cols(); ++c) widths.push_back(g.ColWidth(c)), aligns.push_back(g.ColAlignment(c));
    }
    bool operator==(const Snapshot&) const = default;
  };
  Report().SetRows(0);
  core::CopyGridTable(*grv, Report(), "ALL", 1);
  const Snapshot expected(Report());

  TableGrid owners = core::NewTableGrid("owners");
  owners.SetText(5, 2, "Owner");
  TableGrid wide = core::NewTableGrid("wide");
  wide.SetCols(grv->Cols() + 4);
  wide.SetRows(grv->Rows() + 9);
  for (int32_t r = 7; r < wide.Rows(); ++r) wide.SetText(r, wide.Cols() - 1, "left behind?");
  const std::function<void()> formers[] = {
      [&] {  // the same table, narrowed by a selection and a cell changed
        core::CopyGridTable(*grv, Report(), "ALL", 5);
        Report().RowHeight(8) = 0;
        Report().SetText(10, 2, "changed");
      },
      [&] { core::CopyGridTable(owners, Report(), "ALL", 0); },  // fewer rows and columns
      [&] { core::CopyGridTable(wide, Report(), "ALL", 3); },    // more rows and columns
      [&] { Report().SetRows(3); },
  };
  int n = 0;
  for (const auto& former : formers) {
    former();
    core::CopyGridTable(*grv, Report(), "ALL", 1);
    EXPECT_TRUE(Snapshot(Report()) == expected) << "former table " << n;
    ++n;
  }
}

TEST_F(SelectTableTest, HeaderRowsWithTitlesAreShown) {
  grv->SetText(4, 6, "Birth");
  grv->SetText(3, 3, "   ");  // blanks are no title
  core::CopyGridTable(*grv, Report(), "ALL", 0);
  EXPECT_TRUE(Shown(Report(), 4));
  EXPECT_EQ(Report().RowHeight(4), Report().RowHeight(5));
  EXPECT_FALSE(Shown(Report(), 3));
}

// --- refresh -----------------------------------------------------------------

TEST_F(SelectTableTest, RefreshFreesDeletedRecordsAndTakesCurrentValues) {
  core::CopyGridTable(*grv, Report(), "ALL", 0);
  TableGrid& rg = Report();
  const int32_t first = Tables().GrvCols.First;
  rg.RowHeight(13) = 0;  // not selected
  grv->SetText(8, first, "CHANGED");
  grv->SetText(13, first, "CHANGED TOO");
  grv->Row = 7;
  core::DeleteRow(*grv, 10);

  core::RefreshReportRows();
  EXPECT_EQ(rg.Text(8, first), "CHANGED");
  EXPECT_FALSE(Shown(rg, 10));
  EXPECT_EQ(core::GetRowKind(rg, 10), "x");
  EXPECT_EQ(rg.Text(10, first), "");
  EXPECT_EQ(rg.Text(13, first), "NAME6");  // hidden rows are left alone
  EXPECT_EQ(core::CountShownRows(rg), 5);
}

TEST_F(SelectTableTest, RefreshFindsRecordsByNumberAndDropsBlankRows) {
  // A copy without "ALL" filled by hand, rows in another order than the
  // source, one record number the source does not have.
  core::CopyGridTable(*grv, Report(), "", 4);
  TableGrid& rg = Report();
  const int32_t first = Tables().GrvCols.First;
  const std::pair<const char*, const char*> rows[] = {{"12", "old"}, {"8", "old"}, {"9999", "old"}};
  for (int i = 0; i < 3; ++i) {
    core::SetRowKind(rg, 7 + i, "D");
    rg.SetText(7 + i, 1, rows[i].first);
    rg.SetText(7 + i, first, rows[i].second);
  }
  core::RefreshReportRows();
  EXPECT_EQ(rg.Text(7, first), "NAME5");
  EXPECT_EQ(rg.Text(8, first), "NAME1");
  EXPECT_EQ(core::GetRowKind(rg, 9), "x");  // no such record
  EXPECT_FALSE(Shown(rg, 9));
  EXPECT_FALSE(Shown(rg, 10));  // the blank row is no record
  EXPECT_EQ(core::CountShownRows(rg), 2);
}

TEST_F(SelectTableTest, RefreshWithoutItsTableChangesNothing) {
  TableGrid orphan;
  core::ResetTableGrid(orphan, "nosuchtable");
  core::CopyGridTable(orphan, Report(), "ALL", 2);
  const int32_t shown = core::CountShownRows(Report());
  core::RefreshReportRows();
  EXPECT_EQ(core::CountShownRows(Report()), shown);
}

// --- counters ------------------------------------------------------------------

TEST_F(SelectTableTest, MemoRowsCountOnlyShownGraveRows) {
  core::CopyGridTable(*grv, Report(), "ALL", 0);
  EXPECT_EQ(core::CountMemoRows(Report()), 2);
  Report().RowHeight(11) = 0;
  EXPECT_EQ(core::CountMemoRows(Report()), 1);
  EXPECT_EQ(core::CountShownRows(Report()), 6);

  TableGrid owners = *grv;  // the same cells under another table name
  owners.SetText(0, 0, "Fxxxxxowners");
  TableGrid copy;
  core::CopyGridTable(owners, copy, "ALL", 0);
  EXPECT_EQ(core::CountMemoRows(copy), 0);
  EXPECT_EQ(core::CountShownRows(TableGrid()), 0);
}

// --- column groups -------------------------------------------------------------

TEST_F(SelectTableTest, ShowModeShowsTheNamedGroupsOnly) {
  const auto& c = Tables().GrvCols;
  struct Case {
    const char* mode;
    bool burial, address;
  } cases[] = {{"OB", true, true}, {"B", true, false}, {"O", false, true}, {"", true, true}, {"b", true, false}};
  for (const auto& k : cases) {
    SelectTable().ReportShowMode = k.mode;
    core::CopyGridTable(*grv, Report(), "ALL", 0);  // applies the mode: the source is GrvGrid
    const TableGrid& rg = Report();
    for (int32_t col : {c.BirthDate, c.Memo, c.BurialId}) EXPECT_EQ(rg.ColWidth(col) > 0, k.burial) << k.mode << col;
    for (int32_t col : {c.PchDate, c.Street}) EXPECT_EQ(rg.ColWidth(col) > 0, k.address) << k.mode << col;
    for (int32_t col : {c.GrvOid, c.Ownid}) EXPECT_EQ(rg.ColWidth(col), 0) << k.mode << col;
    for (int32_t col : {c.First, c.Lot}) EXPECT_GT(rg.ColWidth(col), 0) << k.mode << col;
  }
  EXPECT_EQ(SelectTable().ReportShowMode, "b");
  SelectTable().ReportShowMode = "";
  core::ApplyColumnShowMode();
  EXPECT_EQ(SelectTable().ReportShowMode, "OB");
  EXPECT_GT(Report().ColWidth(c.PchDate), 0);
}

TEST_F(SelectTableTest, ShowModeLeavesOtherTablesAlone) {
  TableGrid owners = *grv;
  owners.SetText(0, 0, "Fxxxxxowners");
  core::CopyGridTable(owners, Report(), "ALL", 0);
  SelectTable().ReportShowMode = "O";
  core::ApplyColumnShowMode();
  for (int32_t col = 2; col < Report().Cols(); ++col) EXPECT_GT(Report().ColWidth(col), 0) << col;
}

TEST_F(SelectTableTest, HideAndShowGroupsByLetter) {
  TableGrid copy;
  core::CopyGridTable(*grv, copy, "ALL", 0);
  const auto& c = Tables().GrvCols;
  core::HideColumnGroups(copy, "AB");
  EXPECT_EQ(copy.ColWidth(c.Memo), 0);
  EXPECT_EQ(copy.ColWidth(c.Ownid), 0);
  EXPECT_GT(copy.ColWidth(c.Street), 0);
  EXPECT_EQ(copy.Text(2, c.Memo), "10");  // row 2 keeps the width to come back to
  core::ShowColumnGroups(copy, "B");
  EXPECT_EQ(copy.ColWidth(c.Memo), core::DisplayWidth(copy, 10));
  EXPECT_EQ(copy.ColWidth(c.Ownid), 0);  // group A stays hidden
}

TEST_F(SelectTableTest, GroupListsEndAtTheirFirstZero) {
  Tables().BurialCols = {Tables().GrvCols.BirthDate, 0, Tables().GrvCols.Memo};
  TableGrid copy;
  core::CopyGridTable(*grv, copy, "ALL", 0);
  core::HideColumnGroups(copy, "B");
  EXPECT_EQ(copy.ColWidth(Tables().GrvCols.BirthDate), 0);
  EXPECT_GT(copy.ColWidth(Tables().GrvCols.Memo), 0);
}

// --- highlight and scrolling -----------------------------------------------------

class SelectTableViewTest : public SelectTableTest {
 protected:
  void SetUp() override {
    SelectTableTest::SetUp();
    // Enough records to scroll: rows 7 .. 46.
    for (int i = 0; i < 32; ++i) core::InsertRow(*grv, grv->Rows() - 1, "D");
    core::AttachGridControl(Report(), &ctl);
    core::CopyGridTable(*grv, Report(), "ALL", 0);
    ctl.ViewRows = 5;
    ctl.ViewCols = 3;
    ctl.LeftColMoves = 0;
  }
  void TearDown() override {
    core::DetachGridControl(Report());
    SelectTableTest::TearDown();
  }
  grid_test::MemoryGridControl ctl;
};

TEST_F(SelectTableViewTest, HiliteRowPaintsTheRowAndTheCell) {
  const auto& options = Options();
  const auto& selectTable = SelectTable();
  const int32_t last = Report().Cols() - 1;
  core::HiliteRow(Report(), 5, 12);
  EXPECT_EQ(ctl.CellBackColor(12, 2), options.RowHiliteBackColor);
  EXPECT_EQ(ctl.CellBackColor(12, last), options.RowHiliteBackColor);
  EXPECT_EQ(ctl.CellBackColor(12, 5), options.CellHiliteBackColor);
  EXPECT_EQ(ctl.CellBackColor(12, 1), 0u);  // fixed columns are not painted
  EXPECT_EQ(ctl.CellBackColor(13, 5), 0u);
  EXPECT_EQ(ctl.Row(), 12);
  EXPECT_EQ(ctl.Col(), 5);
  EXPECT_EQ(selectTable.HiliteState.row, 12);
  EXPECT_EQ(selectTable.HiliteState.col, 5);

  // The next highlight takes the first one off.
  core::HiliteRow(Report(), 1, 14);
  EXPECT_EQ(ctl.CellBackColor(12, 5), 0u);
  EXPECT_EQ(ctl.CellBackColor(12, 2), 0u);
  EXPECT_EQ(ctl.CellBackColor(14, 5), options.RowHiliteBackColor);  // column 1: row colours only
  EXPECT_EQ(ctl.Col(), 2);
  EXPECT_EQ(ctl.PaintedCells(), static_cast<size_t>(last - 1));

  core::ClearHilite();
  EXPECT_EQ(ctl.PaintedCells(), 0u);
  EXPECT_EQ(selectTable.HiliteState.col, 0);
}

// A row highlighted again (the record form highlights the row its lot window
// highlighted) changes only the cells whose colours differ; a grid about to
// lose every colour in a reload forgets its highlight without painting it off.
TEST_F(SelectTableViewTest, AHighlightAgainChangesOnlyTheCellsThatDiffer) {
  const auto& options = Options();
  core::HiliteRow(Report(), 5, 12);
  struct Case {
    const char* what;
    int32_t col, row;
    int changes;
  } const cases[] = {
      {"the same row and cell", 5, 12, 0},
      {"the cell moved along the row", 7, 12, 2},
      {"no cell", 0, 12, 1},
      {"a cell again", 7, 12, 1},
      {"another row", 7, 13, 2 * (Report().Cols() - 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctl.ColorChanges = 0;
    core::HiliteRow(Report(), c.col, c.row);
    EXPECT_EQ(ctl.ColorChanges, c.changes);
    EXPECT_EQ(ctl.CellBackColor(c.row, 2), options.RowHiliteBackColor);
    if (c.col >= 2) {
      EXPECT_EQ(ctl.CellBackColor(c.row, c.col), options.CellHiliteBackColor);
    }
    EXPECT_EQ(ctl.Col(), std::max(c.col, 2));
  }
  EXPECT_EQ(ctl.CellBackColor(12, 7), 0u);

  // Before a reload of its own grid the highlight is only forgotten; before
  // a reload of another grid it is taken off.
  TableGrid other;
  ctl.ColorChanges = 0;
  core::ClearHiliteBeforeReload({&Report()});
  EXPECT_EQ(SelectTable().HiliteState.col, 0);
  EXPECT_EQ(ctl.ColorChanges, 0);
  core::HiliteRow(Report(), 7, 13);
  EXPECT_EQ(ctl.ColorChanges, 0);  // the colours were still there
  core::ClearHiliteBeforeReload({&other});
  EXPECT_EQ(SelectTable().HiliteState.col, 0);
  EXPECT_EQ(ctl.PaintedCells(), 0u);
}

TEST_F(SelectTableViewTest, ClearHiliteAfterTheGridWasCutForgetsOnly) {
  core::HiliteRow(Report(), 3, 40);
  Report().SetRows(20);
  ctl.SetCellColors(15, 2, 3, 0x123456, 0);  // paint elsewhere that must stay
  core::ClearHilite();
  EXPECT_EQ(SelectTable().HiliteState.col, 0);
  EXPECT_EQ(ctl.CellBackColor(15, 2), 0x123456u);
}

TEST_F(SelectTableViewTest, AHighlightWithoutAColumnIsTakenOffToo) {
  core::HiliteRow(Report(), 0, 20);
  EXPECT_EQ(ctl.CellBackColor(20, 3), Options().RowHiliteBackColor);
  core::HiliteRow(Report(), 4, 21);
  EXPECT_EQ(ctl.CellBackColor(20, 3), 0u);
}

TEST_F(SelectTableViewTest, ARefillDropsTheColours) {
  core::HiliteRow(Report(), 4, 21);
  core::CopyGridTable(*grv, Report(), "ALL", 0);
  EXPECT_EQ(ctl.PaintedCells(), 0u);
}

TEST_F(SelectTableViewTest, ScrollToCellScrollsOnlyWhatIsOutOfView) {
  TableGrid& rg = Report();
  EXPECT_EQ(ctl.TopRow(), 7);  // a refill starts at the first data row
  core::ScrollToCell(rg, 8, 2);
  EXPECT_EQ(ctl.TopRow(), 7);  // in view already
  EXPECT_EQ(ctl.LeftColMoves, 0);

  core::ScrollToCell(rg, 30, 2);
  EXPECT_EQ(ctl.TopRow(), 30);
  EXPECT_EQ(rg.TopRow, 30);
  EXPECT_EQ(ctl.CellBackColor(30, 3), Options().RowHiliteBackColor);
  core::ScrollToCell(rg, 33, 2);  // the fourth row of the view
  EXPECT_EQ(ctl.TopRow(), 30);
  core::ScrollToCell(rg, 35, 2);  // the sixth: out of view
  EXPECT_EQ(ctl.TopRow(), 35);

  core::ScrollToCell(rg, 35, 9);
  EXPECT_EQ(ctl.LeftCol(), 9);
  EXPECT_EQ(rg.LeftCol, 9);
  EXPECT_EQ(ctl.Col(), 9);
  core::ScrollToCell(rg, 35, 10);
  EXPECT_EQ(ctl.LeftCol(), 9);

  // Hidden rows do not count against the view, and a hidden row is never in it.
  for (int32_t r = 36; r < 45; ++r) rg.RowHeight(r) = 0;
  core::ShowGridChanges(rg);
  EXPECT_TRUE(ctl.RowIsVisible(45));
  EXPECT_FALSE(ctl.RowIsVisible(40));
  core::ScrollToCell(rg, 45, 10);
  EXPECT_EQ(ctl.TopRow(), 35);
  // A row beyond the grid moves nothing (and highlights nothing).
  core::ScrollToCell(rg, 500, 10);
  EXPECT_EQ(ctl.TopRow(), 35);
  EXPECT_EQ(SelectTable().HiliteState.col, 0);
}

TEST_F(SelectTableViewTest, DeveloperViewsShowEverything) {
  TableGrid& rg = Report();
  core::ScrollToCell(rg, 30, 2);
  core::ShowAllRows(rg);
  EXPECT_TRUE(Shown(rg, 9));  // the freed row too
  EXPECT_EQ(core::CountShownRows(rg), rg.Rows() - 7);
  EXPECT_EQ(ctl.TopRow(), 7);

  core::ShowHeaderRows(rg);
  for (int32_t r = 0; r < 7; ++r) EXPECT_EQ(rg.RowHeight(r), rg.RowHeight(5)) << r;

  core::ShowFixedColumns(rg);
  EXPECT_EQ(rg.ColWidth(0), core::DisplayWidth(rg, 8));
  EXPECT_EQ(rg.ColWidth(1), core::DisplayWidth(rg, 8));
  EXPECT_EQ(rg.Text(2, 1), grv->Text(2, 1));  // row 2 is not written

  core::RestoreColWidths(rg);
  EXPECT_EQ(rg.ColWidth(Tables().GrvCols.Ownid), core::DisplayWidth(rg, 10));
  EXPECT_GE(ctl.Reloads, 4);
}

TEST_F(SelectTableViewTest, FontSizeChangesTheShownWidthsOnly) {
  SelectTable().ReportShowMode = "B";
  core::ApplyColumnShowMode();
  Options().ReportFontSize = 14;
  core::ApplyReportFontSize();
  EXPECT_EQ(Report().ColWidth(Tables().GrvCols.Memo), 14 * 10 * 15);
  EXPECT_EQ(Report().ColWidth(Tables().GrvCols.Street), 0);
}

}  // namespace
