// The main window's select table: msfReport shows core's ReportGrid and
// lblreport takes the line count of the search set.
#include <gtest/gtest.h>

#include "core/searchset.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/state_reset.h"
#include "mainwindow/frm1.h"
#include "platform/flexgrid.h"

namespace {

TEST(MainWindowSelectTable, TheGridShowsTheCopyAndTheLabelItsLines) {
  core::ResetAllState();
  {
    core::TableGrid& grv = core::NewTableGrid("grv");
    grv.SetText(5, 2, "Lot");
    for (int i = 0; i < 3; ++i) {
      core::InsertRow(grv, grv.Rows() - 1, "D");
      grv.SetText(grv.Rows() - 1, 2, "Z" + std::to_string(i));  // no such lot: nothing to mark
    }
    frm1 w;
    EXPECT_FALSE(w.msfReport->isVisible());
    EXPECT_EQ(w.lblreport->text(), "SELECT TABLE");
    EXPECT_EQ(core::GridControlOf(core::SelectTable().ReportGrid), w.msfReport);

    core::CopyGridTable(grv, core::SelectTable().ReportGrid, "ALL", 0);
    EXPECT_EQ(w.msfReport->model()->rowCount(), 3);
    EXPECT_EQ(w.msfReport->model()->index(1, 2).data().toString(), "Z1");

    core::SelectTable().ReportGrid.RowHeight(8) = 0;
    core::BuildSearchSet(core::SelectTable().ReportGrid);
    EXPECT_EQ(w.lblreport->text(), "SELECT REPORT       LINES= 2");
  }
  // Closing the window lets go of the grid and the label: a line count
  // after it reaches no window.
  EXPECT_EQ(core::GridControlOf(core::SelectTable().ReportGrid), nullptr);
  EXPECT_EQ(MainWindow(), nullptr);
  core::BuildSearchSet(core::SelectTable().ReportGrid);
  core::ResetAllState();
}

}  // namespace
