#include "core/loaders.h"

#include <deque>
#include <unordered_map>

#include "core/options_state.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {
namespace {

std::string KeyOf(const std::string& cell) { return platform::UpperCase(platform::Trim(cell)); }

// Owners whose purchase and address data move into the grave table: the
// grave table of level 31 keeps them in its own columns.
void ConvertToLevel31(TableGrid& grv) {
  TablesState& s = Tables();
  TableGrid& own = *s.OwnersGrid;
  const OwnersColumns& oc = s.OwnersCols;
  const int32_t first = grv.Cols();
  for (int32_t c = oc.PchDate; c <= oc.Phone; ++c) {
    int32_t w = GetColWidth(own, c);
    if (w == 0) w = 8;
    InsertColumnBefore(grv, grv.Cols(), own.Text(5, c), GetColType(own, c), w);
  }

  // Each owner row goes to the first grave row (in row order) that names
  // it; a later grave row naming the same id takes the next owner row with
  // that id, if any. Indexed, because both tables may be large.
  std::unordered_map<std::string, std::deque<int32_t>> owners;
  for (int32_t r = kFirstRecordRow; r < own.Rows(); ++r) {
    if (own.RowHeight(r) <= 0) continue;
    std::string id = KeyOf(own.Text(r, oc.Ownid));
    if (!id.empty()) owners[id].push_back(r);
  }
  const int32_t oid = s.GrvCols.GrvOid;
  for (int32_t r = kFirstRecordRow; r < grv.Rows(); ++r) {
    // A copy: the row's cells are written while the id is still looked up.
    const std::string cell(grv.Text(r, oid));
    if (!cell.empty()) {
      auto it = owners.find(KeyOf(cell));
      if (it != owners.end() && !it->second.empty()) {
        const int32_t o = it->second.front();
        it->second.pop_front();
        own.SetText(o, oc.Ownid, "");
        for (int32_t c = oc.PchDate, k = first; c <= oc.Phone && k < grv.Cols(); ++c, ++k)
          grv.SetText(r, k, own.Text(o, c));
      }
    }
    grv.SetText(r, oid, "");
  }

  platform::MsgBox(platform::CrLines({"Your file has been converted to a new format for level 31.",
                                      "Be sure to install level 31 PLOTWARD on your other",
                                      "computers when and if you backup and restore to them."}));
  own.SetRows(kFirstRecordRow + 1);
  if (own.Row >= own.Rows()) own.Row = kFirstRecordRow;
  MarkTableChanged(own);
  MarkTableChanged(grv);
}

// Lot comment lookups come from every lot shown, stamped and published; the
// index is rebuilt only when the grid has changed since it was built.
struct LotIndex {
  const TableGrid* grid = nullptr;
  uint64_t stamp = 0;
  int32_t lotCol = 0;
  std::unordered_map<std::string, int32_t> firstRow;
};
LotIndex g_lotIndex;

}  // namespace

void LoadOwnersTable() {
  TablesState& s = Tables();
  TableGrid& g = LoadTable("owners");
  s.OwnersGrid = &g;
  OwnersColumns& c = s.OwnersCols;
  c = OwnersColumns();
  c.First = FindColumn(g, "first");
  c.Last = FindColumn(g, "last");
  c.Lot = FindColumn(g, "lot");
  c.Grave = FindColumn(g, "grave");
  c.Typ = FindColumn(g, "typ");
  c.PchDate = FindColumnIfAny(g, "pch date");
  c.PchPrice = FindColumnIfAny(g, "Pch Price");
  c.Ownid = FindColumnIfAny(g, "ownid");
  c.Street = FindColumn(g, "street");
  c.City = FindColumn(g, "city");
  c.State = FindColumn(g, "state");
  c.Zip = FindColumn(g, "zip");
  c.Phone = FindColumn(g, "phone");
  MarkTableSaved(g);

  if (c.PchDate == 0) {  // an older owners table
    c.PchDate = FindColumn(g, "purch date");
    c.PchPrice = FindColumn(g, "purch price");
    c.Ownid = FindColumn(g, "owner id");
    g.SetText(5, c.PchDate, "Pch Date");
    g.SetText(5, c.PchPrice, "Pch Price");
    g.SetText(5, c.Ownid, "Ownid");
    g.SetText(4, c.PchDate, "");
    g.SetText(4, c.PchPrice, "");
    g.SetText(4, c.Ownid, "");
    MarkTableChanged(g);
  }
  // Every owners column is required; a table with a purchase date but no
  // price or owner id would otherwise be read through column 0.
  if (c.PchPrice == 0) c.PchPrice = FindColumn(g, "Pch Price");
  if (c.Ownid == 0) c.Ownid = FindColumn(g, "ownid");

  SetColWidth(g, c.Lot, 4);
  MarkTableChanged(g);
  SetColType(g, c.PchDate, "D");
}

void LoadMapTable() {
  TablesState& s = Tables();
  TableGrid& g = LoadTable("map");
  s.MapGrid = &g;
  s.MapCols.Owner = FindColumn(g, "owner");
  s.MapCols.Members = FindColumn(g, "members");
  MarkTableSaved(g);
}

void LoadLotcomTable() {
  TablesState& s = Tables();
  TableGrid& g = LoadTable("lotcom");
  s.LotcomGrid = &g;
  LotcomColumns& c = s.LotcomCols;
  c.Lot = FindColumn(g, "lot");
  c.Comment = FindColumn(g, "comment");
  c.Update = FindColumnIfAny(g, "update");
  if (c.Update != 0) {
    MarkTableSaved(g);
    return;
  }
  InsertColumnBefore(g, g.Cols(), "Update", "T", 18);
  c.Update = FindColumn(g, "update");
  MarkTableChanged(g);
}

void LoadLogTable() {
  TablesState& s = Tables();
  TableGrid& g = LoadTable("log");
  s.LogGrid = &g;
  LogColumns& c = s.LogCols;
  c.Date = FindColumn(g, "date");
  c.Time = FindColumn(g, "time");
  c.Type = FindColumn(g, "type");
  c.File = FindColumn(g, "file");
  c.Before = FindColumn(g, "before");
  MarkTableSaved(g);
}

void LoadGrvTable() {
  TablesState& tables = Tables();
  OptionsState& options = Options();
  TableGrid& g = LoadTable("grv");
  tables.GrvGrid = &g;
  GrvColumns& c = tables.GrvCols;
  c = GrvColumns();
  c.First = FindColumn(g, "first");
  c.Last = FindColumn(g, "last");
  c.Lot = FindColumn(g, "lot");
  c.Grave = FindColumn(g, "grave");
  c.BirthDate = FindColumn(g, "birth date");
  c.DeathDate = FindColumn(g, "death date");
  c.BurialDate = FindColumn(g, "burial date");
  c.Typ = FindColumn(g, "typ");
  c.Age = FindColumn(g, "age");
  c.Crm = FindColumn(g, "crm");
  c.Vet = FindColumnIfAny(g, "WW");
  c.Fun = FindColumn(g, "fun");
  c.GrvOid = FindColumnIfAny(g, "owner");
  c.ErrorDesc = FindColumnIfAny(g, "ErrorDesc");
  c.Memo = FindColumnIfAny(g, "memo");
  c.BurialId = FindColumnIfAny(g, "burial id");

  if (c.Memo == 0) {  // the memo column was once titled ErrorDesc
    if (c.ErrorDesc != 0) {
      g.SetText(5, c.ErrorDesc, "Memo");
      MarkTableChanged(g);
    }
    c.Memo = FindColumn(g, "memo");
  }
  if (c.BurialId == 0) {  // older tables kept the burial id in the memo column
    g.SetText(5, c.Memo, "Burial Id");
    SetColWidth(g, c.Memo, 6);
    MarkTableChanged(g);
    c.Memo = InsertColumnBefore(g, g.Cols(), "Memo", "T", 24);
    c.BurialId = FindColumn(g, "burial id");
  }
  if (c.Vet == 0) c.Vet = FindColumn(g, "Vet");
  g.SetText(5, c.Vet, "Vet");
  if (c.GrvOid == 0) c.GrvOid = FindColumn(g, "GrvOid");
  g.SetText(5, c.GrvOid, "GrvOid");

  if (FindColumnIfAny(g, "pch date") == 0 && tables.OwnersGrid) ConvertToLevel31(g);

  const bool deedValue = !options.DeedValueCemetery.empty() && options.CemeteryName == options.DeedValueCemetery;
  c.PchDate = FindColumnIfAny(g, "pch date");
  c.PchPrice = deedValue ? FindColumnIfAny(g, "v-deed") : 0;
  if (c.PchPrice == 0) c.PchPrice = FindColumn(g, "pch price");
  c.Street = FindColumn(g, "street");
  c.City = FindColumn(g, "city");
  c.State = FindColumn(g, "state");
  c.Zip = FindColumn(g, "zip");
  c.Phone = FindColumn(g, "phone");
  c.Ownid = FindColumn(g, "ownid");

  tables.AddressCols = {c.PchDate, c.PchPrice, c.Street, c.City, c.State, c.Zip, c.Phone, 0, 0, 0};
  tables.BurialCols = {c.BirthDate, c.DeathDate, c.Crm, c.Vet, c.BurialDate, c.Age, c.Fun, c.Memo, c.BurialId, 0};
  SetHiddenCols();

  // The grave table is always written at the next save of changed tables.
  SetColWidth(g, c.Lot, 5);
  MarkTableChanged(g);
  if (deedValue) {
    SetColWidth(g, c.PchPrice, 7);
    g.SetText(5, c.PchPrice, "V-Deed");
  }
  tables.FindPatterns.assign(static_cast<size_t>(g.Cols()) + 2, std::string());
}

void SetHiddenCols() {
  TablesState& tables = Tables();
  OptionsState& options = Options();
  const GrvColumns& c = tables.GrvCols;
  tables.HiddenCols.fill(0);
  size_t n = 0;
  // A column that is absent (0) would end the list early; it is left out.
  auto add = [&](int32_t col) {
    if (col > 0 && n + 1 < tables.HiddenCols.size()) tables.HiddenCols[n++] = col;
  };
  add(c.GrvOid);
  if (!options.ShowMemoCol) add(c.Memo);
  if (!options.ShowAgeCol) add(c.Age);
  if (!options.ShowFunDirCol) add(c.Fun);
  if (!options.ShowBurialDateCol) add(c.BurialDate);
  if (!options.ShowBurialIdCol) add(c.BurialId);
  if (!options.ShowPurchDateCol) add(c.PchDate);
  if (!options.ShowPurchPriceCol) add(c.PchPrice);
  add(c.Ownid);
}

int32_t FindOwnerRow(const std::string& ownerId) {
  const TablesState& s = Tables();
  const std::string id = KeyOf(ownerId);
  if (id.empty() || !s.OwnersGrid || s.OwnersCols.Ownid == 0) return 0;
  const TableGrid& g = *s.OwnersGrid;
  for (int32_t r = kFirstRecordRow; r < g.Rows(); ++r)
    if (g.RowHeight(r) > 0 && KeyOf(g.Text(r, s.OwnersCols.Ownid)) == id) return r;
  return 0;
}

int32_t FindLotComment(const std::string& lotId) {
  const TablesState& s = Tables();
  if (!s.LotcomGrid || s.LotcomCols.Lot == 0) return 0;
  const TableGrid& g = *s.LotcomGrid;
  LotIndex& ix = g_lotIndex;
  if (ix.grid != &g || ix.stamp != g.Stamp() || ix.lotCol != s.LotcomCols.Lot) {
    ix.grid = &g;
    ix.stamp = g.Stamp();
    ix.lotCol = s.LotcomCols.Lot;
    ix.firstRow.clear();
    for (int32_t r = kFirstRecordRow; r < g.Rows(); ++r)
      if (g.RowHeight(r) > 0) ix.firstRow.emplace(KeyOf(g.Text(r, ix.lotCol)), r);
  }
  auto it = ix.firstRow.find(KeyOf(lotId));
  return it == ix.firstRow.end() ? 0 : it->second;
}

void KeepLotCommentIndex(uint64_t stampBefore) {
  const TablesState& s = Tables();
  LotIndex& ix = g_lotIndex;
  if (s.LotcomGrid && ix.grid == s.LotcomGrid && ix.stamp == stampBefore && ix.lotCol == s.LotcomCols.Lot)
    ix.stamp = s.LotcomGrid->Stamp();
}

}  // namespace core
