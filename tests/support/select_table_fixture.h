#pragma once
// The select table tests' grave table: eight records, the columns of the
// three column groups, one freed record and two memos.
#include <gtest/gtest.h>

#include <string>

#include "core/corewindows.h"
#include "core/options_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/state_reset.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"

namespace select_table_test {

using core::Options;
using core::SelectTable;
using core::Tables;
using core::TableGrid;

// A grave table of eight records (row 7 + i holds record i), the columns
// of the three groups, one freed record (row 9) and a memo on rows 7 and 11.
class SelectTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    grv = &core::NewTableGrid("grv");
    grv->SetText(5, 2, "First");
    core::SetColWidth(*grv, 2, 10);
    const char* titles[] = {"Last", "Lot", "Grave", "Birth Date", "Memo", "Burial Id", "Pch Date", "Street", "Ownid", "GrvOid"};
    for (const char* t : titles) core::InsertColumn(*grv, grv->Cols(), t, "T", 10);
    core::SetColType(*grv, 4, "N");  // Lot
    auto& c = Tables().GrvCols;
    c.First = 2, c.Last = 3, c.Lot = 4, c.Grave = 5, c.BirthDate = 6, c.Memo = 7, c.BurialId = 8,
    c.PchDate = 9, c.Street = 10, c.Ownid = 11, c.GrvOid = 12;
    Tables().BurialCols = {c.BirthDate, c.Memo, c.BurialId};
    Tables().AddressCols = {c.PchDate, c.Street};
    Tables().HiddenCols = {c.GrvOid, c.Ownid};
    for (int i = 0; i < 8; ++i) {
      core::InsertRow(*grv, grv->Rows() - 1, "D");
      const int32_t r = grv->Rows() - 1;
      grv->SetText(r, c.First, "NAME" + std::to_string(i));
      grv->SetText(r, c.Lot, std::to_string(100 + i));
    }
    grv->SetText(7, c.Memo, "moved 1921");
    grv->SetText(11, c.Memo, "see deed");
    grv->Row = 7;
    core::DeleteRow(*grv, 9);
    Tables().GrvGrid = grv;
    Options().ReportFontSize = 10;
  }
  void TearDown() override {
    core::SetWindows(nullptr);
    core::ResetAllState();
  }

  TableGrid& Report() { return SelectTable().ReportGrid; }
  bool Shown(const TableGrid& g, int32_t r) { return g.RowHeight(r) > 0; }

  TableGrid* grv = nullptr;
};

}  // namespace select_table_test
