/*
 * Two lot-window commands that change grave-table records: moving every burial of the current lot
 * to another lot, and undoing the last edit. Both work on the shared structure model and table
 * state. The move keeps the structure's per-lot burial lists in step by unlinking and relinking
 * each row it rewrites.
 */
#include "lots/logic/lot_commands.h"

#include <string>
#include <vector>

#include "core/burials.h"
#include "core/edittypes.h"
#include "core/recordedits.h"
#include "core/recordedits_state.h"
#include "core/selecttable.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "core/undolog.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace lots {

namespace {

// The grave-table rows of a lot's burial list, walked at most as many steps
// as there are nodes.
std::vector<int32_t> LotListRows(int32_t lot, const core::TableGrid& grv) {
  const core::StructureModelState& s = core::StructureModel();
  std::vector<int32_t> rows;
  // A lot index outside the structure gives an empty list.
  if (lot <= 0 || static_cast<size_t>(lot) >= s.StrucRcds.size()) return rows;
  int32_t node = s.StrucRcds[lot].FirstBurial;
  // The step limit bounds the walk even if NextNode links form a loop; rows outside the grid's
  // record rows are dropped.
  for (size_t steps = 0;
       node > 0 && static_cast<size_t>(node) < s.BurialNodes.size() && steps < s.BurialNodes.size(); ++steps) {
    const int32_t r = s.BurialNodes[node].GraveRow;
    node = s.BurialNodes[node].NextNode;
    if (r >= core::kFirstRecordRow && r < grv.Rows()) rows.push_back(r);
  }
  return rows;
}

}  // namespace

int32_t MoveAllToNewLot() {
  core::TablesState& tables = core::Tables();
  core::StructureModelState& s = core::StructureModel();
  const std::string answer = platform::UpperCase(platform::Trim(platform::InputBox("enter To lot or nothing to exit")));
  if (answer.empty()) return -1;
  const int32_t target = core::FindStrucRcd(answer, "lot");
  if (target <= 0 || static_cast<size_t>(target) >= s.StrucIds.size()) {
    platform::MsgBox("Bad to lot - try again");
    return -1;
  }
  const int32_t current = s.CurLot;
  if (target == current) {
    platform::MsgBox("That is the current lot - try again");
    return -1;
  }
  core::TableGrid* grv = tables.GrvGrid;
  const int32_t lotCol = tables.GrvCols.Lot;
  std::vector<int32_t> rows;
  // The rows are collected before any change because relinking alters the current lot's list while
  // it would be walked; without a usable grid or Lot column nothing moves.
  if (grv && lotCol > 0 && lotCol < grv->Cols()) rows = LotListRows(current, *grv);
  const std::string targetId = s.StrucIds[target];
  for (int32_t r : rows) {
    core::UnlinkBurial(*grv, r);  // while the cell still names the old lot
    grv->SetText(r, lotCol, targetId);
    core::LinkBurial(*grv, r);
  }
  const int32_t moved = static_cast<int32_t>(rows.size());
  platform::MsgBox(std::to_string(moved) + " items moved");
  // Nothing moved returns 0, not -1, and leaves the change mark, undo record and stamps untouched.
  if (moved == 0) return 0;
  core::MarkTableChanged(*grv);
  core::ResetUndo();
  const std::string currentId =
      current > 0 && static_cast<size_t>(current) < s.StrucIds.size() ? s.StrucIds[current] : std::string();
  core::StampLotUpdates({currentId, targetId});
  return moved;
}

UndoOutcome UndoLotEdit() {
  UndoOutcome out;
  out.record = core::UndoLastAction();
  core::ClearHilite();
  // Nothing undone: the highlight is still cleared, but the current lot stays.
  if (out.record <= 0) return out;
  const core::EditInfo& e = core::RecordEdits().EditState;
  // Only an edit whose Result is "OK" counts as an undone update and can move the current lot.
  if (e.Result != "OK") return out;
  out.updateUndone = true;
  const int32_t lotCol = core::Tables().GrvCols.Lot;
  // The lot is read from NewValues after the undo; a lot column outside the edit arrays leaves the
  // current lot as it is.
  if (lotCol > 0 && lotCol < core::kEditColumns) {
    // An empty id would find the first lot.
    const std::string id = platform::Trim(e.NewValues[lotCol]);
    const int32_t lot = id.empty() ? 0 : core::FindStrucRcd(id, "lot");
    if (lot > 0) core::SetCurrentRcd(lot);
  }
  return out;
}

}  // namespace lots
