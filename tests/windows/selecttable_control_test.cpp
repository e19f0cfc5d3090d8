// The select table through the real grid control on the screen.
#include <gtest/gtest.h>

#include <QApplication>

#include "core/options_state.h"
#include "core/selecttable.h"
#include "core/tables_state.h"
#include "platform/flexgrid.h"
#include "platform/forms.h"
#include "support/select_table_fixture.h"

namespace {

using core::Options;
using core::Tables;

class SelectTableControlTest : public select_table_test::SelectTableTest {};

TEST_F(SelectTableControlTest, TheScreenControlFollowsTheCopy) {
  platform::FlexGrid view;
  view.resize(500, 300);
  core::AttachGridControl(Report(), &view);
  core::CopyGridTable(*grv, Report(), "ALL", 0);
  view.show();
  QApplication::processEvents();

  ASSERT_EQ(view.model()->rowCount(), 7);  // rows 7-14 less the freed row 9
  EXPECT_EQ(view.GridRowAt(2), 10);
  EXPECT_EQ(view.model()->headerData(2, Qt::Horizontal).toString(), "First");
  EXPECT_EQ(view.model()->index(0, 2).data().toString(), "NAME0");
  EXPECT_TRUE(view.isColumnHidden(Tables().GrvCols.Ownid));

  core::HiliteRow(Report(), 4, 10);
  EXPECT_EQ(view.model()->index(2, 4).data(Qt::BackgroundRole).value<QBrush>().color(),
            platform::ToQColor(Options().CellHiliteBackColor));
  EXPECT_EQ(view.currentIndex().row(), 2);

  // A finder hides rows straight in the grid; the control catches up.
  Report().RowHeight(8) = 0;
  core::ShowGridChanges(Report());
  EXPECT_EQ(view.model()->rowCount(), 6);
  core::DetachGridControl(Report());
}

}  // namespace
