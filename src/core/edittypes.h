#pragma once
// The record edit in progress and the one-level undo record, kept in
// RecordEdits() (EditState, UndoSlot). The operations are in core/recordedits.h
// and core/undolog.h.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace core {

class TableGrid;

// A table edited through the record form has at most this many columns
// (0 to 33): column 0 the row kind, column 1 the record number.
constexpr int32_t kEditColumns = 34;

// The record edit in progress (EditState).
struct EditInfo {
  TableGrid* Grid = nullptr;        // the grid whose row is edited: a table grid or a copy of one
  int32_t Row = 0;                  // the row of Grid under edit; records start at row 7
  std::string Result;               // "Add", "OK" (updated), "Delete" or "Cancel"
  TableGrid* SourceGrid = nullptr;  // the table grid behind Grid when Grid is a copy, else none
  int32_t SourceRow = 0;            // the record number of the row (its row in the table grid); 0: empty row
  std::string TableName;            // the table name of Grid
  int32_t Linked = 0;               // -1 when SourceGrid is set, else 0
  // Used by the record form alone: the grave preset by a click on the lot
  // map, the value under test and the check's message.
  std::string PresetGrave, CheckValue, CheckMessage;
  std::array<std::string, kEditColumns> OldValues;  // the row before the edit, by column
  std::array<std::string, kEditColumns> NewValues;  // the row to be written, by column
};

// The last completed edit or undo (UndoSlot). The values are kept one per
// column (index = column, index 0 unused) rather than joined, so a value
// holding the log's "|" separator comes back whole.
struct UndoRecord {
  std::vector<std::string> OldValues;  // the row before the edit
  std::vector<std::string> NewValues;  // the row after it
  std::string TableName;
  std::string Action;                  // "Add", "OK", "Delete"; "" while empty
};

}  // namespace core
