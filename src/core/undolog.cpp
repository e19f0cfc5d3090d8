#include "core/undolog.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/corewindows.h"
#include "core/database_state.h"
#include "core/markerpics.h"
#include "core/numbers.h"
#include "core/recordedits.h"
#include "core/recordedits_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {
namespace {
namespace pf = platform::files;

// The newest line and at most this many older ones.
constexpr size_t kOlderLogLines = 500;

std::string Joined(const std::vector<std::string>& values) {
  std::string out;
  for (size_t c = 1; c < values.size(); ++c) {
    out += '|';
    out += values[c];
  }
  return out;
}

// A "," inside a value would split the line's fields.
std::string CommasAsUnderscores(std::string s) {
  std::replace(s.begin(), s.end(), ',', '_');
  return s;
}

int32_t RecordNumberOf(const std::string& cell) {
  const double v = Val(cell);
  if (!(v >= 1 && v <= kMaxRecordRow)) return 0;
  return static_cast<int32_t>(Truncate(v));
}

void ShowInMainWindow(TableGrid& table) {
  SelectTableState& s = SelectTable();
  CopyGridTable(table, s.ReportGrid, "ALL", 0);
  MarkTableChanged(table);
  Windows().RefreshMainWindow();
}

}  // namespace

std::string ChangeLogPath() {
  const StartUpState& startUp = StartUpValues();
  const DatabaseFileState& dbFile = DatabaseFile();
  return pf::Resolve(pf::JoinPath(startUp.WorkDir, dbFile.DataBaseName + ".log"));
}

void RecordUndo() {
  RecordEditState& s = RecordEdits();
  const EditInfo& e = s.EditState;
  UndoRecord& u = s.UndoSlot;
  const int32_t cols = e.Grid ? std::clamp(e.Grid->Cols(), 1, kEditColumns) : 1;
  u.OldValues.assign(e.OldValues.begin(), e.OldValues.begin() + cols);
  u.NewValues.assign(e.NewValues.begin(), e.NewValues.begin() + cols);
  u.OldValues[0].clear();
  u.NewValues[0].clear();
  u.TableName = e.TableName;
  u.Action = e.Result;
  WriteLogEntry(u.Action, u.TableName, Joined(u.OldValues), Joined(u.NewValues));
}

void WriteLogEntry(const std::string& action, const std::string& tableName, const std::string& oldJoined,
                   const std::string& newJoined) {
  const StartUpState& startUp = StartUpValues();
  const DatabaseFileState& dbFile = DatabaseFile();
  if (startUp.WorkDir.empty() || dbFile.DataBaseName.empty()) return;  // no database open
  const platform::LocalTime t = platform::GetClock().Now();
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d,%02d:%02d:%02d", t.month, t.day, t.year, t.hour, t.minute,
                t.second);
  std::vector<std::string> lines;
  lines.push_back(std::string(stamp) + "," + action + "," + tableName + "," + CommasAsUnderscores(oldJoined) + "," +
                  CommasAsUnderscores(newJoined));
  const std::string logPath = ChangeLogPath();
  std::vector<std::string> older;
  // No change log yet (the first edit of a database): the new line stands alone.
  if (pf::IsFile(logPath) && pf::ReadLines(logPath, older) == pf::kOk) {
    if (older.size() > kOlderLogLines) older.resize(kOlderLogLines);
    lines.insert(lines.end(), std::make_move_iterator(older.begin()), std::make_move_iterator(older.end()));
  }
  // Replaced whole: the log is never half written.
  const int err = pf::WriteLines(logPath, lines);
  if (err != pf::kOk)
    platform::MsgBox(platform::CrLines({"!!! CHANGE LOG NOT WRITTEN !!!", "", logPath,
                                        "File error: " + std::to_string(err) + " - " + pf::ErrorText(err), "",
                                        "The edit itself is kept."}));
}

int32_t UndoLastAction() {
  TablesState& tables = Tables();
  RecordEditState& edits = RecordEdits();
  EditInfo& e = edits.EditState;
  const UndoRecord u = edits.UndoSlot;
  if (u.Action != "Add" && u.Action != "Delete" && u.Action != "OK") {
    platform::MsgBox(std::string("!!! BAD UNDO ACTION !!!") + "\r\r" + "Action= " + u.Action);
    return 0;
  }
  TableGrid* grid = u.TableName.empty() ? nullptr : FindTableGrid(u.TableName);

  // The values change places: the undo writes the row as it was before.
  const auto valueOf = [](const std::vector<std::string>& v, int32_t c) {
    return static_cast<size_t>(c) < v.size() ? v[c] : std::string();
  };
  const int32_t row = RecordNumberOf(u.Action == "Add" ? valueOf(u.NewValues, 1) : valueOf(u.OldValues, 1));
  const bool inRange = grid && row >= kFirstRecordRow && row < grid->Rows();
  const bool live = inRange && GetRowKind(*grid, row) == "D";
  // A delete is undone by a new record, so its old row need not be live.
  if (!inRange || (u.Action != "Delete" && !live)) {
    platform::MsgBox(platform::CrLines(
        {"!!! UNDO NOT POSSIBLE !!!", "",
         "Record " + std::to_string(row) + " of table " + u.TableName + " is no longer in the table,",
         "so the last edit cannot be taken back. Nothing was changed."}));
    return 0;
  }

  e.Grid = grid;
  for (int32_t c = 0; c < kEditColumns; ++c) {
    const bool inGrid = c >= 1 && c < grid->Cols();
    e.NewValues[c] = inGrid ? valueOf(u.OldValues, c) : std::string();
    e.OldValues[c] = inGrid ? valueOf(u.NewValues, c) : std::string();
  }
  SetEditTable(*grid);
  e.Row = row;

  // Only the pictures of the record undone are touched: its set as the
  // pictures folder holds it now, never one left from an earlier edit.
  edits.BurialPicSet.clear();
  const int32_t idCol = tables.GrvCols.BurialId;
  if (u.Action != "Delete" && grid == tables.GrvGrid && idCol > 0 && idCol < grid->Cols()) {
    const std::string& id = grid->Text(row, idCol);
    if (!platform::Trim(id).empty()) CollectPicSet("OBT" + id, edits.BurialPicSet);
  }

  if (u.Action == "Add")
    DeleteRecord();
  else if (u.Action == "Delete")
    AddRecord();
  else
    UpdateRecord();
  if (e.Result == "Cancel") return 0;  // the operation said why
  // The record is back under a new number; the select table shows it where
  // the delete took it away.
  if (u.Action == "Delete") ShowRestoredRecord(*grid, row, e.SourceRow);
  // Not counted toward the automatic save: the grids it changed are marked
  // changed and go with the next save.
  RecordUndo();
  return e.Row;
}

void ResetUndo() { RecordEdits().UndoSlot = UndoRecord{}; }

void ShowLogTable() {
  TablesState& s = Tables();
  const std::string logPath = ChangeLogPath();
  if (!pf::IsFile(logPath) || pf::CopyFile(logPath, TableTextFile("log")) != pf::kOk) {
    platform::MsgBox("--- LOG FILE IS EMPTY ---");
    return;
  }
  TableGrid& table = LoadTable("log");
  s.LogGrid = &table;
  // Marked changed, so the next save writes the log table's files empty again.
  ShowInMainWindow(table);
}

void ClearLogTable() {
  TablesState& s = Tables();
  if (!s.LogGrid) return;
  // A failed save has shown its file error and leaves the grid changed, so
  // the next save of the database writes it.
  (void)SaveTable(*s.LogGrid, "log");
  ShowInMainWindow(*s.LogGrid);
}

}  // namespace core
