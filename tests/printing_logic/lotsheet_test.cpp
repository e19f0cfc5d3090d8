// The lot sheet's pieces that need no database: the burial rows a sheet
// continues from, and its texts.
#include "printing/logic/lotsheet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A grid of 7 header rows, then records "1".."n" in column 1 and `empty`
// empty rows.
core::TableGrid Records(int32_t n, int32_t empty) {
  core::TableGrid g;
  g.SetCols(3);
  g.SetRows(core::kFirstRecordRow + n + empty);
  for (int32_t k = 0; k < n; ++k) {
    g.SetText(core::kFirstRecordRow + k, 1, std::to_string(k + 1));
    g.RowHeight(core::kFirstRecordRow + k) = 300;
  }
  return g;
}

TEST(LotSheet, PrintedBurialRowsMakeWayForTheNextAtTheEndOfTheGrid) {
  core::TableGrid g = Records(5, 1);
  g.SetText(core::kFirstRecordRow + 3, 1, "  ");  // a blank record number ends the records
  EXPECT_EQ(printing::CountRecordRows(g), 3);
  g.SetText(core::kFirstRecordRow + 3, 1, "4");
  EXPECT_EQ(printing::CountRecordRows(g), 5);

  printing::DropPrintedRows(g, 2);
  EXPECT_EQ(g.Rows(), core::kFirstRecordRow + 6) << "as many rows as before";
  EXPECT_EQ(g.Text(core::kFirstRecordRow, 1), "3");
  EXPECT_EQ(printing::CountRecordRows(g), 3);
  EXPECT_EQ(g.RowHeight(g.Rows() - 1), 300) << "the added rows are as tall as the first record row";
  EXPECT_TRUE(g.Text(g.Rows() - 1, 1).empty());

  // More than the records: every record goes; none: nothing changes.
  core::TableGrid all = Records(2, 1);
  printing::DropPrintedRows(all, 99);
  EXPECT_EQ(printing::CountRecordRows(all), 0);
  EXPECT_EQ(all.Rows(), core::kFirstRecordRow + 3);
  core::TableGrid none = Records(2, 1);
  printing::DropPrintedRows(none, 0);
  EXPECT_EQ(none.Text(core::kFirstRecordRow, 1), "1");
  EXPECT_EQ(printing::CountRecordRows(core::TableGrid()), 0);
}

TEST(LotSheet, HeadingsAndMessages) {
  EXPECT_EQ(printing::PageHeading(1, 0), "Page 1 of ");
  EXPECT_EQ(printing::PageHeading(2, 2), "Page 2 of 2");
  EXPECT_EQ(printing::LeftOutLine("102", 14, "owner"), "Lot 102: 14 owner rows did not fit on the sheet.");
  EXPECT_EQ(printing::LeftOutLine("7", 1, "burial"), "Lot 7: 1 burial row did not fit on the sheet.");
  EXPECT_EQ(printing::PageTooBigMessage("Plotter", 30240, 12240),
            "      !!! PRINTER PAGE TOO BIG !!!\r\rYour printer page height or width is too\r"
            " large for this function to handle. \r  Name: Plotter\rHeight: 21 inches\r"
            " Width: 8.5 inches");
}

}  // namespace
