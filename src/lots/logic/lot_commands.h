#pragma once
// Commands of the lot window that change records, without its widgets.
#include <cstdint>

namespace lots {

// "Move all to new lot": asks for the lot to move to ("enter To lot or
// nothing to exit"; an empty answer ends the command) and moves every row
// of the current lot's burial list there (the list is copied first: it
// holds the rows whose Lot cell names the lot in any spelling the structure
// accepts, "A5" or "a05 " for A05). Each row is unlinked, given the target's
// id as the structure spells it and linked into the target's list; then
// "<n> items moved". After a move the grave table is marked changed, the
// undo record emptied (an undo would write an older edit back over the
// move) and both lots stamped for the next web build. Returns the rows
// moved; -1 when the answer named no lot ("Bad to lot - try again") or the
// current lot ("That is the current lot - try again"), or was empty.
int32_t MoveAllToNewLot();

// The lot window's Undo: takes back the last edit (core::UndoLastAction,
// which refuses a record no longer live). After an undone update the lot
// the restored record names becomes current. Returns the record number
// acted on (0: nothing was undone) and whether an update was undone.
struct UndoOutcome {
  int32_t record = 0;
  bool updateUndone = false;
};
UndoOutcome UndoLotEdit();

}  // namespace lots
