/*
 * Tests the table loaders: each loader reads a table written into the work folder, fills the
 * shared Tables() state with its grid and column map, and renames or converts older layouts,
 * marking them changed so the next save writes them. Tables are put with PutTable from the
 * fixture, loaded, then read back through the grid, where row 5 holds the titles and data starts
 * at row 7. A missing required column shows a message through scripted prompts and ends the
 * program with ProgramEnd. Hidden column groups follow the options, and owner and lot comment
 * lookups are checked against blanks, case and edits.
 */
#include "core/loaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "core/options_state.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/program.h"
#include "platform/scripted_prompts.h"
#include "tables_fixture.h"

using namespace core;
using platform::MsgResult;

namespace {

// Titles of the current grave layout in column order; the loader numbers them from 2, so First is
// 2 and Ownid is 24.
const std::vector<std::string> kGrvTitles = {
    "First", "Last", "Lot", "Grave", "Typ", "Birth Date", "Death Date", "Burial Date",
    "Age", "Crm", "Vet", "Fun", "GrvOid", "Memo", "Burial Id", "Pch Date", "Pch Price",
    "Street", "City", "State", "Zip", "Phone", "Ownid"};
const std::vector<std::string> kOwnerTitles = {"First", "Last", "Lot", "Grave", "Typ", "Ownid", "Pch Date",
                                               "Pch Price", "Street", "City", "State", "Zip", "Phone"};

// The title to drop must be present.
std::vector<std::string> Without(std::vector<std::string> v, const std::string& drop) {
  v.erase(std::find(v.begin(), v.end(), drop));
  return v;
}
// Only the first match is renamed; from must be present.
std::vector<std::string> Renamed(std::vector<std::string> v, const std::string& from, const std::string& to) {
  *std::find(v.begin(), v.end(), from) = to;
  return v;
}

class LoadersTest : public tables_test::WorkFolderTest {
 protected:
  // A grave row with a value for each named column, empty elsewhere.
  static std::vector<std::string> Row(const std::vector<std::string>& titles,
                                      const std::map<std::string, std::string>& values) {
    std::vector<std::string> r;
    for (const auto& t : titles) {
      auto it = values.find(t);
      r.push_back(it == values.end() ? "" : it->second);
    }
    return r;
  }
  // Owners load first, since the grave load's conversion moves owner data into grave rows.
  void LoadOwnersAndGraves() {
    LoadOwnersTable();
    LoadGrvTable();
  }
};

TEST_F(LoadersTest, CurrentGraveTableFillsItsColumnMapAndGroups) {
  PutTable("owners", kOwnerTitles, {});
  PutTable("grv", kGrvTitles, {Row(kGrvTitles, {{"First", "Ann"}, {"Lot", "A5"}})});
  LoadOwnersAndGraves();
  const TablesState& s = Tables();
  const GrvColumns& c = s.GrvCols;
  const int32_t expected[] = {c.First, c.Last, c.Lot, c.Grave, c.Typ, c.BirthDate, c.DeathDate, c.BurialDate,
                              c.Age, c.Crm, c.Vet, c.Fun, c.GrvOid, c.Memo, c.BurialId, c.PchDate,
                              c.PchPrice, c.Street, c.City, c.State, c.Zip, c.Phone, c.Ownid};
  // Every grave column number is its title's index plus 2.
  for (size_t i = 0; i < kGrvTitles.size(); ++i) EXPECT_EQ(expected[i], static_cast<int32_t>(i + 2)) << kGrvTitles[i];
  EXPECT_EQ(c.ErrorDesc, 0);
  EXPECT_EQ(s.GrvGrid->Text(7, c.First), "Ann");
  // Column groups hold ten numbers, with 0 padding the unused slots.
  EXPECT_EQ((ColumnGroup{c.BirthDate, c.DeathDate, c.Crm, c.Vet, c.BurialDate, c.Age, c.Fun, c.Memo, c.BurialId, 0}),
            s.BurialCols);
  EXPECT_EQ((ColumnGroup{c.PchDate, c.PchPrice, c.Street, c.City, c.State, c.Zip, c.Phone, 0, 0, 0}), s.AddressCols);
  // Default options: only the memo column is hidden besides the two ids.
  EXPECT_EQ((ColumnGroup{c.GrvOid, c.Memo, c.Ownid, 0, 0, 0, 0, 0, 0, 0}), s.HiddenCols);
  // The same lot title gets width 5 in the grave table but 4 in the owners table.
  EXPECT_EQ(GetColWidth(*s.GrvGrid, c.Lot), 5);
  EXPECT_TRUE(IsTableChanged(*s.GrvGrid));  // always written at the next save
  // One find pattern per column plus two more.
  EXPECT_EQ(s.FindPatterns.size(), static_cast<size_t>(s.GrvGrid->Cols() + 2));
  EXPECT_EQ(GetColWidth(*s.OwnersGrid, s.OwnersCols.Lot), 4);
  EXPECT_EQ(GetColType(*s.OwnersGrid, s.OwnersCols.PchDate), "D");
}

TEST_F(LoadersTest, OlderGraveTablesAreConverted) {
  // "WW" for the veteran column, "Owner" for GrvOid, no "Burial Id": the
  // memo column held the burial ids.
  auto titles = Renamed(Renamed(Without(kGrvTitles, "Burial Id"), "Vet", "WW"), "GrvOid", "Owner");
  PutTable("owners", kOwnerTitles, {});
  PutTable("grv", titles, {Row(titles, {{"Memo", "B-17"}, {"WW", "Y"}})});
  LoadOwnersAndGraves();
  const TablesState& s = Tables();
  const TableGrid& g = *s.GrvGrid;
  const GrvColumns& c = s.GrvCols;
  // Row 5 takes the current title while the data under it stays.
  EXPECT_EQ(g.Text(5, c.Vet), "Vet");
  EXPECT_EQ(g.Text(7, c.Vet), "Y");
  EXPECT_EQ(g.Text(5, c.GrvOid), "GrvOid");
  EXPECT_EQ(g.Text(5, c.BurialId), "Burial Id");
  // The old memo data moves into the new burial id column (width 6), and the memo becomes a new
  // last column of width 24, left empty.
  EXPECT_EQ(GetColWidth(g, c.BurialId), 6);
  EXPECT_EQ(g.Text(7, c.BurialId), "B-17");
  EXPECT_EQ(c.Memo, g.Cols() - 1);
  EXPECT_EQ(g.Text(5, c.Memo), "Memo");
  EXPECT_EQ(GetColWidth(g, c.Memo), 24);
  EXPECT_EQ(g.Text(7, c.Memo), "");

  // Saved and loaded again, the table is of the current layout.
  ASSERT_EQ(SaveTable(*s.GrvGrid, "grv"), 0);
  LoadGrvTable();
  EXPECT_EQ(Tables().GrvGrid->Text(7, Tables().GrvCols.BurialId), "B-17");
  EXPECT_EQ(Tables().GrvCols.Memo, Tables().GrvGrid->Cols() - 1);
}

TEST_F(LoadersTest, ErrorDescColumnBecomesMemo) {
  auto titles = Renamed(kGrvTitles, "Memo", "ErrorDesc");
  PutTable("owners", kOwnerTitles, {});
  PutTable("grv", titles, {Row(titles, {{"ErrorDesc", "note"}})});
  LoadOwnersAndGraves();
  const GrvColumns& c = Tables().GrvCols;
  // ErrorDesc and Memo name the same column once the title is changed.
  EXPECT_EQ(c.Memo, c.ErrorDesc);
  EXPECT_EQ(Tables().GrvGrid->Text(5, c.Memo), "Memo");
  EXPECT_EQ(Tables().GrvGrid->Text(7, c.Memo), "note");
}

TEST_F(LoadersTest, Level31ConversionMovesOwnerDataToTheFirstGraveRowNamingIt) {
  // Level 31 titles: every column up to the purchase date, then Ownid, so no purchase or address
  // columns.
  std::vector<std::string> titles;
  for (const auto& t : kGrvTitles) {
    if (t == "Pch Date") break;
    titles.push_back(t);
  }
  titles.push_back("Ownid");
  auto owner = [&](const char* id, const char* date, const char* city) {
    return Row(kOwnerTitles, {{"Ownid", id}, {"Pch Date", date}, {"Pch Price", "100"}, {"City", city}, {"Zip", "12345"}});
  };
  // "o2" against "O2 " and "o1" against "O1" show owner ids matched without case or outer blanks;
  // O3 is named by no grave.
  PutTable("owners", kOwnerTitles, {owner("O1", "1/1/1950", "Hill"), owner("o2", "2/2/1960", "Dale"),
                                    owner("O3", "3/3/1970", "Vale")});
  PutTable("grv", titles,
           {Row(titles, {{"First", "a"}, {"GrvOid", "o1"}}), Row(titles, {{"First", "b"}, {"GrvOid", "O2 "}}),
            Row(titles, {{"First", "c"}, {"GrvOid", "O1"}}), Row(titles, {{"First", "d"}})});
  // The conversion must show exactly this one message, answered OK.
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage(
      "Your file has been converted to a new format for level 31.\rBe sure to install level 31 PLOTWARD on your "
      "other\rcomputers when and if you backup and restore to them.",
      MsgResult::OK);
  LoadOwnersAndGraves();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(prompts->Transcript().size(), 1u);

  const TablesState& s = Tables();
  const TableGrid& g = *s.GrvGrid;
  const GrvColumns& c = s.GrvCols;
  ASSERT_GT(c.PchDate, 0);
  EXPECT_EQ(g.Text(5, c.PchDate), "Pch Date");
  EXPECT_EQ(GetColType(g, c.PchDate), "D");
  EXPECT_EQ(g.Text(7, c.PchDate), "1/1/1950");
  EXPECT_EQ(g.Text(7, c.City), "Hill");
  EXPECT_EQ(g.Text(7, c.Zip), "12345");
  EXPECT_EQ(g.Text(8, c.City), "Dale");
  // Row 9 names O1 too, but the owner's data went only to row 7.
  EXPECT_EQ(g.Text(9, c.PchDate), "");  // O1 went to the first row naming it
  EXPECT_EQ(g.Text(9, c.City), "");
  EXPECT_EQ(g.Text(10, c.City), "");
  // Owner references are cleared from every grave row once moved.
  for (int r = 7; r < g.Rows(); ++r) EXPECT_EQ(g.Text(r, c.GrvOid), "") << r;
  EXPECT_EQ(s.OwnersGrid->Rows(), 8);
  // Both tables are marked changed so the next save writes the conversion.
  EXPECT_TRUE(IsTableChanged(*s.OwnersGrid));
  EXPECT_TRUE(IsTableChanged(g));
}

TEST_F(LoadersTest, OlderOwnersTableIsRetitled) {
  auto titles = Renamed(Renamed(Renamed(kOwnerTitles, "Pch Date", "Purch Date"), "Pch Price", "Purch Price"),
                        "Ownid", "Owner Id");
  PutTable("owners", titles, {});
  // Attribute lines give number, title lines split by '/', type and width; "/Owner/Id" puts
  // "Owner" above "Id".
  Put("owners.att", "1,//First,T, 8 \r\n2,//Last,T, 8 \r\n3,//Lot,T, 8 \r\n4,//Grave,T, 8 \r\n5,//Typ,T, 8 \r\n"
                    "6,/Owner/Id,T, 8 \r\n7,/Purch/Date,D, 8 \r\n8,//Purch Price,N, 8 \r\n9,//Street,T, 8 \r\n"
                    "10,//City,T, 8 \r\n11,//State,T, 8 \r\n12,//Zip,T, 8 \r\n13,//Phone,T, 8 \r\n");
  LoadOwnersTable();
  const TableGrid& g = *Tables().OwnersGrid;
  const OwnersColumns& c = Tables().OwnersCols;
  // Column 7: the sixth title, numbered from 2.
  EXPECT_EQ(c.Ownid, 7);
  EXPECT_EQ(g.Text(5, c.PchDate), "Pch Date");
  // Retitling also empties the title line above.
  EXPECT_EQ(g.Text(4, c.PchDate), "");
  EXPECT_EQ(g.Text(5, c.PchPrice), "Pch Price");
  EXPECT_EQ(g.Text(5, c.Ownid), "Ownid");
  EXPECT_EQ(g.Text(4, c.Ownid), "");
  EXPECT_TRUE(IsTableChanged(g));
}

TEST_F(LoadersTest, LotCommentsGainAnUpdateColumn) {
  PutTable("lotcom", {"Lot", "Comment"}, {{"A1", "x"}});
  LoadLotcomTable();
  const TableGrid& g = *Tables().LotcomGrid;
  // A missing Update column is appended last, as text of width 18.
  EXPECT_EQ(Tables().LotcomCols.Update, g.Cols() - 1);
  EXPECT_EQ(g.Text(5, Tables().LotcomCols.Update), "Update");
  EXPECT_EQ(GetColType(g, Tables().LotcomCols.Update), "T");
  EXPECT_EQ(GetColWidth(g, Tables().LotcomCols.Update), 18);
  EXPECT_TRUE(IsTableChanged(g));

  PutTable("lotcom", {"Lot", "Comment", "Update"}, {{"A1", "x", "2020"}});
  LoadLotcomTable();
  // A table that already has the column loads unchanged.
  EXPECT_FALSE(IsTableChanged(*Tables().LotcomGrid));
}

TEST_F(LoadersTest, MissingRequiredColumnEndsTheLoad) {
  // Each case: the table, its titles, the column name the message reports, and its loader.
  struct Case { const char* table; std::vector<std::string> titles; const char* reported; std::function<void()> load; };
  // The first case lacks both death date and street, yet only death date is reported.
  const std::vector<Case> cases = {
      {"grv", Without(Without(kGrvTitles, "Death Date"), "Street"), "death date", LoadGrvTable},
      {"grv", Without(kGrvTitles, "Memo"), "memo", LoadGrvTable},
      {"grv", Without(kGrvTitles, "Vet"), "Vet", LoadGrvTable},
      {"owners", Without(kOwnerTitles, "Ownid"), "ownid", LoadOwnersTable},
      {"map", {"Owner"}, "members", LoadMapTable},
      {"log", {"Date", "Time", "Type", "File"}, "before", LoadLogTable},
  };
  for (const auto& c : cases) {
    PutTable(c.table, c.titles, {});
    // A grave load needs the owners loaded first.
    if (std::string(c.table) == "grv") PutTable("owners", kOwnerTitles, {});
    if (std::string(c.table) == "grv") LoadOwnersTable();
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage(std::string("   !!! BAD COLUMN NAME !!!\r\rCould not find column named: ") + c.reported +
                               " in file: " + c.table,
                           MsgResult::OK);
    // The loader ends the program only after the message is answered.
    EXPECT_THROW(c.load(), platform::ProgramEnd) << c.reported;
    EXPECT_TRUE(prompts->AllAnswered()) << c.reported;
  }
}

TEST_F(LoadersTest, DeedValueCemeteryUsesTheDeedColumn) {
  // For the deed-value cemetery a V-Deed column serves as the purchase price, here column 18 at
  // width 7.
  Options().CemeteryName = Options().DeedValueCemetery;
  PutTable("owners", kOwnerTitles, {});
  auto titles = Renamed(kGrvTitles, "Pch Price", "V-Deed");
  PutTable("grv", titles, {});
  LoadOwnersAndGraves();
  EXPECT_EQ(Tables().GrvCols.PchPrice, 18);
  EXPECT_EQ(GetColWidth(*Tables().GrvGrid, 18), 7);

  PutTable("grv", kGrvTitles, {});  // without a deed column: the price column becomes it
  LoadGrvTable();
  EXPECT_EQ(Tables().GrvGrid->Text(5, Tables().GrvCols.PchPrice), "V-Deed");

  Options().CemeteryName = "Elm Street Cemetery";  // any other cemetery ignores a deed column
  auto withDeed = kGrvTitles;
  withDeed.push_back("V-Deed");
  PutTable("grv", withDeed, {});
  LoadGrvTable();
  EXPECT_EQ(Tables().GrvGrid->Text(5, Tables().GrvCols.PchPrice), "Pch Price");
}

TEST_F(LoadersTest, HiddenColumnsFollowTheOptions) {
  TablesState& tables = Tables();
  OptionsState& options = Options();
  // Column numbers are set by hand; SetHiddenCols reads only these and the options.
  tables.GrvCols.GrvOid = 14;
  tables.GrvCols.Memo = 15;
  tables.GrvCols.Age = 10;
  tables.GrvCols.Fun = 13;
  tables.GrvCols.BurialDate = 9;
  tables.GrvCols.BurialId = 16;
  tables.GrvCols.PchDate = 17;
  tables.GrvCols.PchPrice = 18;
  tables.GrvCols.Ownid = 24;
  SetHiddenCols();
  EXPECT_EQ((ColumnGroup{14, 15, 24, 0, 0, 0, 0, 0, 0, 0}), tables.HiddenCols);
  options.ShowMemoCol = true;
  options.ShowAgeCol = options.ShowFunDirCol = options.ShowBurialDateCol = options.ShowBurialIdCol = false;
  options.ShowPurchDateCol = options.ShowPurchPriceCol = false;
  SetHiddenCols();
  // GrvOid comes first, then the columns their options hide, with Ownid last.
  EXPECT_EQ((ColumnGroup{14, 10, 13, 9, 16, 17, 18, 24, 0, 0}), tables.HiddenCols);
}

TEST_F(LoadersTest, FindOwnerRowAndFindLotComment) {
  PutTable("owners", kOwnerTitles, {Row(kOwnerTitles, {{"Ownid", ""}}), Row(kOwnerTitles, {{"Ownid", " ab1 "}})});
  LoadOwnersTable();
  // A blank id finds no row, and ids match whole after trimming and without case: "AB" does not
  // find "ab1".
  EXPECT_EQ(FindOwnerRow("  "), 0);  // even though row 7 has a blank id
  EXPECT_EQ(FindOwnerRow("AB1"), 8);
  EXPECT_EQ(FindOwnerRow("AB"), 0);

  PutTable("lotcom", {"Lot", "Comment", "Update"}, {{"A1", "x", ""}, {"", "y", ""}, {"b2", "z", ""}, {"A1", "dup", ""}});
  LoadLotcomTable();
  TableGrid& g = *Tables().LotcomGrid;
  // Duplicate lots give the first row, and an empty lot is found like any other.
  EXPECT_EQ(FindLotComment("a1 "), 7);
  EXPECT_EQ(FindLotComment("B2"), 9);
  EXPECT_EQ(FindLotComment(""), 8);
  EXPECT_EQ(FindLotComment("C3"), 0);
  // Edits are seen at the next lookup.
  g.Row = 8;
  DeleteRow(g, 7);
  EXPECT_EQ(FindLotComment("A1"), 10);
  g.SetText(9, Tables().LotcomCols.Lot, "C3");
  EXPECT_EQ(FindLotComment("C3"), 9);
  EXPECT_EQ(FindLotComment("b2"), 0);
  // A row inserted at the end is found once its lot is set.
  InsertRow(g, g.Rows() - 1, "D");
  g.SetText(g.Rows() - 1, Tables().LotcomCols.Lot, "D4");
  EXPECT_EQ(FindLotComment("d4"), g.Rows() - 1);
}

}  // namespace
