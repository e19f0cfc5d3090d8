#pragma once
// The one-level undo of record edits and the change log.
//
// After every completed record edit the edit becomes UndoSlot (RecordEdits())
// and the first line of the change log, WorkDir + "/" + DataBaseName +
// ".log": newest first, at most 501 lines of six comma-separated fields
//   mm-dd-yyyy,hh:mm:ss,action,table,|old 1|old 2...,|new 1|new 2...
// (a "," inside a value written as "_"), CR LF line ends. An undo runs the
// opposite operation on the table grid, becomes the new undo record and
// gets its own line, so a second undo takes the first back.
#include <cstdint>
#include <string>

namespace core {

// Keeps EditState's edit in UndoSlot and writes its change log line.
void RecordUndo();

// Puts one line first in the change log, keeping at most 500 older lines.
// The joined values are written as given, with "," as "_".
void WriteLogEntry(const std::string& action, const std::string& tableName, const std::string& oldJoined,
                   const std::string& newJoined);

// Takes back the edit in UndoSlot: returns the table-grid row acted on, or 0
// when nothing was done (an empty or unknown undo record, a record that is
// no longer where the undo would act, an add that does not fit).
int32_t UndoLastAction();

// Empties UndoSlot: an undo record never reaches across a database load.
void ResetUndo();

// The change log shown in the select table; "--- LOG FILE IS EMPTY ---"
// when there is none yet.
void ShowLogTable();
// Empties the log table (not the change log file) and shows it.
void ClearLogTable();

// The change log's path for the open database.
std::string ChangeLogPath();

}  // namespace core
