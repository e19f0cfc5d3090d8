/*
 * Builds in-memory record tables for tests. MakeTable turns a column list into a grid.
 * RecordTablesTest's SetUp resets global state, points the work folder at a temporary one,
 * installs the grave, owners and lot-comment grids, and maps each grave column field to its
 * position. AddGrave, Graves and ImportOf then work on those installed grids, so they need SetUp
 * to have run. TearDown resets state again so no test sees another's tables.
 */
#pragma once
// Record tables of the sample's layout, in memory, over a work folder of
// their own: the grave table's 23 columns with their headers, owners and
// lot comments; no structure.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "settings/logic/csvimport.h"

namespace settings_test {

struct Column {
  const char* row4;
  const char* row5;
  const char* type;
};
// The order matters: SetUp assigns the GrvCols fields in this same order to columns 2 onward, so
// the 23rd entry, Ownid, lands at column 24.
inline const std::vector<Column>& GraveColumns() {
  static const std::vector<Column> c = {
      {"", "First", "T"},     {"", "Last", "T"},      {"", "Lot", "T"},        {"", "Grave", "T"},
      {"", "Typ", "T"},       {"Birth", "Date", "D"}, {"Death", "Date", "D"},  {"Burial", "Date", "D"},
      {"", "Age", "N"},       {"", "Crm", "T"},       {"", "Vet", "T"},        {"Fun", "Dir", "T"},
      {"", "GrvOid", "T"},    {"", "Memo", "T"},      {"Burial", "Id", "T"},   {"Pch", "Date", "D"},
      {"Pch", "Price", "N"},  {"", "Street", "T"},    {"", "City", "T"},       {"", "State", "T"},
      {"", "Zip", "T"},       {"", "Phone", "T"},     {"", "Ownid", "T"}};
  return c;
}

inline core::TableGrid& MakeTable(const std::string& name, const std::vector<Column>& columns) {
  core::TableGrid& g = core::NewTableGrid(name);
  for (size_t i = 0; i < columns.size(); ++i) {
    // The first entry takes column 2 as the new grid has it, with no insert; each later one is
    // inserted at g.Cols(), after the current last column.
    const int32_t c = i == 0 ? 2 : core::InsertColumn(g, g.Cols(), columns[i].row5, columns[i].type, 8);
    g.SetText(4, c, columns[i].row4);
    g.SetText(5, c, columns[i].row5);
    core::SetColType(g, c, columns[i].type);
  }
  core::MarkTableSaved(g);
  return g;
}

class RecordTablesTest : public ::testing::Test {
 public:
  void SetUp() override {
    core::ResetAllState();
    core::StartUpValues().WorkDir = dir.path().toStdString();
    core::TablesState& t = core::Tables();
    t.GrvGrid = &MakeTable("grv", GraveColumns());
    t.OwnersGrid = &MakeTable("owners", {{"", "First", "T"}, {"", "Ownid", "T"}});
    t.LotcomGrid = &MakeTable("lotcom", {{"", "Lot", "T"}, {"", "Comment", "T"}, {"", "Update", "T"}});
    core::GrvColumns& c = t.GrvCols;
    int32_t* cols[] = {&c.First, &c.Last,   &c.Lot,     &c.Grave,   &c.Typ,    &c.BirthDate, &c.DeathDate, &c.BurialDate,
                       &c.Age,   &c.Crm,    &c.Vet,     &c.Fun,     &c.GrvOid, &c.Memo,      &c.BurialId,  &c.PchDate,
                       &c.PchPrice, &c.Street, &c.City, &c.State,   &c.Zip,    &c.Phone,     &c.Ownid};
    // Index i maps to column i + 2, matching MakeTable's layout: First is 2, Last is 3, Ownid is
    // 24.
    for (int32_t i = 0; i < int32_t(std::size(cols)); ++i) *cols[i] = i + 2;
    // Lot, Comment and Update sit at 2, 3 and 4, as MakeTable placed them.
    t.LotcomCols = {2, 3, 4};
  }
  void TearDown() override { core::ResetAllState(); }

  // Adds a live grave row with the values from column 2 on.
  static int32_t AddGrave(const std::vector<std::string>& values) {
    core::TableGrid& g = *core::Tables().GrvGrid;
    core::InsertRow(g, g.Rows() - 1, "D");
    const int32_t r = g.Rows() - 1;
    // values[0] goes to column 2, so AddGrave({"Ann", "Lee"}) sets First and Last on the new row.
    for (size_t i = 0; i < values.size(); ++i) g.SetText(r, int32_t(i) + 2, values[i]);
    return r;
  }
  static core::TableGrid& Graves() { return *core::Tables().GrvGrid; }
  // The import table of a CSV text, through its table files as the import
  // makes it.
  static const core::TableGrid& ImportOf(const std::string& csv) {
    settings::CsvTable t = settings::ReadCsv(csv);
    EXPECT_EQ(t.error, "") << csv;
    core::TableGrid made = settings::CsvTableGrid(std::move(t), "import");
    // Saving and then reloading hands back the grid as LoadTable builds it. EXPECT is used rather
    // than ASSERT because ASSERT only works in functions that return void.
    EXPECT_EQ(core::SaveTable(made, "import"), 0);
    return core::LoadTable("import");
  }

  // QTemporaryDir is made with the fixture, before SetUp reads its path, and by default removes
  // the folder when the fixture is destroyed.
  QTemporaryDir dir;
};

}  // namespace settings_test
