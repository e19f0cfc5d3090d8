/*
 * Fills the lot window's owner and burial grids from the grave table. PrepareLotGrid must first
 * build each grid with its headers and one empty row. FillLotGrids then walks the lot's burial
 * list in core::StructureModel and routes each row by its typ cell. It sorts each grid's rows by
 * grave key and inserts them before the empty row. CompassText reads the same structure model's
 * rotation items.
 */
#include "lots/logic/lot_rows.h"

#include <algorithm>

#include "core/findmatch.h"
#include "core/numbers.h"
#include "core/recordchecks.h"
#include "core/recordchecks_state.h"
#include "core/selecttable.h"
#include "core/struccells.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/text.h"

namespace lots {

LotGrid GridForTyp(const std::string& typ) {
  // Only "B" after trimming counts as a burial, so "b" goes to the owner grid.
  return platform::Trim(typ) == "B" ? LotGrid::Burial : LotGrid::Owner;
}

namespace {
// A grave as it is compared: trimmed and upper-cased.
std::string GraveKey(const std::string& grave) {
  return platform::UpperCase(platform::Trim(grave));
}
}  // namespace

int32_t CompareLotGraves(const std::string& a, const std::string& b) {
  return core::CompareIds(GraveKey(a), GraveKey(b));
}

void SortLotRows(std::vector<int32_t>& rows, const core::TableGrid& grid, int32_t graveCol) {
  // A grave column of 0 or out of range leaves the rows in their given order.
  if (graveCol <= 0 || graveCol >= grid.Cols()) return;
  struct Keyed {
    std::string key;
    int32_t row;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  for (int32_t r : rows)
    keyed.push_back(
        {r >= 0 && r < grid.Rows() ? GraveKey(grid.Text(r, graveCol)) : std::string(), r});
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
    const int32_t c = core::CompareIds(x.key, y.key);
    // Ties fall back to the record number, so equal grave keys never depend on input order.
    return c != 0 ? c < 0 : x.row < y.row;
  });
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].row;
}

std::string CompassText(int32_t blockRow, int32_t sectionRow) {
  const auto& attrs = core::StructureModel().StrucAttrs;
  for (int32_t row : {blockRow, sectionRow}) {
    // Row 0 and rows past the attribute table are skipped, and the second row is tried.
    if (row <= 0 || static_cast<size_t>(row) >= attrs.size()) continue;
    if (core::FindRotationItem(attrs[row]) == std::string::npos) continue;
    double angle = 0;
    float cx = 0, cy = 0;
    core::GetRotation(row, angle, cx, cy);
    // The first row with a rotation item decides; the angle is compared exactly with 90 and 0.
    if (angle == 90) return "E";
    return angle == 0 ? "N" : "NE";
  }
  return "N";
}

void PrepareLotGrid(const core::TableGrid& grv, int32_t lotCol, LotGrid which, double fontSize,
                    core::TableGrid& grid) {
  grid.FontSize = fontSize;
  core::CopyGridTable(grv, grid, "", 0);
  const bool burial = which == LotGrid::Burial;
  core::HideColumnGroups(grid, burial ? "O" : "B");
  core::ShowColumnGroups(grid, burial ? "B" : "O");
  // A zero width hides the lot column.
  if (lotCol > 0 && lotCol < grid.Cols()) grid.ColWidth(lotCol) = 0;
}

LotRowError FillLotGrids(const core::TableGrid& grv, int32_t lot, core::TableGrid& owner,
                         core::TableGrid& burial, bool checkRows) {
  const core::StructureModelState& s = core::StructureModel();
  LotRowError lastError;
  std::vector<int32_t> rows[2];
  // Out-of-range lots leave both lists empty, so the grids keep only their empty row.
  if (lot > 0 && static_cast<size_t>(lot) < s.StrucRcds.size()) {
    const int32_t typ = core::Tables().GrvCols.Typ;
    // Every row of the lot is checked against the others: the lot's graves
    // are expanded once for all of them.
    const core::LotCheckScope lotChecks;
    int32_t node = s.StrucRcds[lot].FirstBurial;
    // A damaged list ends after as many steps as there are nodes.
    for (size_t steps = 0; node > 0 && static_cast<size_t>(node) < s.BurialNodes.size() &&
                           steps < s.BurialNodes.size();
         ++steps) {
      const int32_t r = s.BurialNodes[node].GraveRow;
      node = s.BurialNodes[node].NextNode;
      if (r < core::kFirstRecordRow || r >= grv.Rows()) continue;
      // A missing typ column gives an empty cell, which routes the row to the owner grid.
      const LotGrid which = GridForTyp(typ > 0 && typ < grv.Cols() ? grv.Text(r, typ) : core::CellText());
      rows[which == LotGrid::Burial].push_back(r);
      if (checkRows) {
        core::CheckBurialRcd(grv, r);
        const std::string& err = core::RecordChecks().RcdErrText;
        // Later failures overwrite earlier ones, and with none the record stays 0.
        if (!err.empty()) lastError = LotRowError{which, r, err};
      }
    }
  }
  // Sorted by grave before they are written: the empty row stays last.
  for (LotGrid which : {LotGrid::Burial, LotGrid::Owner}) {
    std::vector<int32_t>& list = rows[which == LotGrid::Burial];
    core::TableGrid& g = which == LotGrid::Burial ? burial : owner;
    SortLotRows(list, grv, core::Tables().GrvCols.Grave);
    for (int32_t r : list) {
      // Inserting each row at the position of the empty row keeps that row last and the rows in
      // sorted order.
      const int32_t at = g.Rows() - 1;
      g.InsertRowAt(at);
      g.CopyRow(at, grv, r);
    }
  }
  return lastError;
}

}  // namespace lots
