#pragma once
// Record edits: the one road by which a record of a table changes. A window
// opens the record form on a grid row with EditRecord; the form shows the
// row and, on the user's button, calls AddRecord, UpdateRecord or
// DeleteRecord. These write the table grid, and the table grid behind a
// copy when the row was shown in one (the select table, a grid of the lot
// window), keep the lots' burial lists right and stamp the lot comment row
// of each lot touched. EditRecord then counts the edit toward the automatic
// save and hands it to the undo record and the change log (core/undolog.h).
//
// The edit in progress is RecordEditState::EditState; the record form is shown
// through CoreWindows::ShowRecordForm.
#include <cstdint>
#include <string>
#include <vector>

#include "core/tablegrid.h"

namespace core {

// The last row a record can have: record numbers are 16-bit.
constexpr int32_t kMaxRecordRow = 32767;

// Opens the record form on a row of a grid (a table grid or a copy of one)
// and, when the form ended in an add, update or delete, counts the edit
// (saving the database at AutoSaveLimit edits) and records it for undo and
// in the change log.
void EditRecord(TableGrid& grid, int32_t row);

// What the record form does once per showing: SetEditTable for EditState's
// Grid, SourceRow from column 1 of the row (0 for an empty row), OldValues
// and NewValues from the row (columns the grid lacks stay empty) and, for a
// grave-table row with a burial id, BurialPicSet filled with that burial's
// pictures ("OBT" + burial id). The form then applies its presets to
// NewValues.
void LoadEditRow();

// Sets EditState's TableName, SourceGrid and Linked for a grid about to be
// edited and returns SourceGrid: the table grid of the grid's table name
// when that is another grid, else nullptr.
TableGrid* SetEditTable(TableGrid& grid);

// The three operations on EditState; each sets Result. A row under 7, a
// record that is no longer in the table, or an add past the last possible
// row gives "Cancel" and changes nothing.
void AddRecord();
void UpdateRecord();
void DeleteRecord();

// Finds or adds the lot comment row of a lot and sets its update time
// ("mm/dd/yyyy hh:mm:ss") from the clock.
void StampLotUpdate(const std::string& lotId);
// The same for many lots at once, each stamped with the same time.
void StampLotUpdates(const std::vector<std::string>& lotIds);

}  // namespace core
