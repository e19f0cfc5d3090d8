#include "core/recordedits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/burials.h"
#include "core/corewindows.h"
#include "core/database.h"
#include "core/loaders.h"
#include "core/markerpics.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/recordedits_state.h"
#include "core/selecttable.h"
#include "core/tables_state.h"
#include "core/undolog.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {
namespace {
namespace pf = platform::files;

// The record number a column-1 cell holds; 0 for an empty or unusable cell.
int32_t RecordNumberOf(const std::string& cell) {
  const double v = Val(cell);
  if (!(v >= 1 && v <= kMaxRecordRow)) return 0;
  return static_cast<int32_t>(Truncate(v));
}

bool IsGraveTable(const EditInfo& e) { return platform::EqualsNoCase(e.TableName, "grv") && Tables().GrvGrid; }

// The grid the record lives in: the table grid behind a copy, or the grid itself.
TableGrid& TableOf(EditInfo& e) { return e.Linked && e.SourceGrid ? *e.SourceGrid : *e.Grid; }

// The last column an edit writes: the grid's last, at most column 33.
int32_t LastEditColumn(const TableGrid& g) { return std::min(g.Cols(), kEditColumns) - 1; }

// A grave-table column of the edited values, or "" when the table lacks it.
std::string ValueAt(const std::array<std::string, kEditColumns>& values, int32_t col) {
  return col > 0 && col < kEditColumns ? values[col] : std::string();
}

// Whether the record under edit is a live record where its number says:
// the record may have been deleted through another window since its row was
// shown, or its number cell may be damaged. Writing into a freed row would
// lose the edit without a word; says so and refuses instead.
bool RecordStillThere(EditInfo& e) {
  TableGrid& t = TableOf(e);
  const bool there = e.SourceRow >= kFirstRecordRow && e.SourceRow < t.Rows() &&
                     GetRowKind(t, e.SourceRow) == "D" && (e.Linked || e.SourceRow == e.Row);
  if (!there)
    platform::MsgBox(platform::CrLines({"!!! RECORD NOT IN THE TABLE !!!", "",
                                        "Record " + std::to_string(e.SourceRow) + " of table " + e.TableName +
                                            " is no longer in the table:",
                                        "it was deleted since it was shown.", "Nothing was changed."}));
  return there;
}

// The row an add would take in a grid: its last row when that is free, else a new one.
int32_t RowForAdd(const TableGrid& g) {
  const int32_t last = g.Rows() - 1;
  return GetRowKind(g, last) == "x" ? last : last + 1;
}

// Deletes one picture by its exact name (never as a pattern: the name holds a
// typed burial id), reporting a failure as the delete helpers do.
void DeletePicture(const std::string& path) {
  const int err = pf::DeleteFile(path);
  if (err == pf::kOk) return;
  platform::MsgBox(platform::CrLines(
      {"      !!! FILE DELETE ERROR !!!", "", "File error: " + std::to_string(err) + " - " + pf::ErrorText(err)}));
}

// The pictures of a burial whose id changed: renamed to the numbered names
// of the new id, never over a picture that is already there, or deleted
// when the id was blanked.
void MovePictureSet(const std::string& oldId, const std::string& newId) {
  OptionsState& options = Options();
  RecordEditState& edits = RecordEdits();
  std::vector<std::string> names;
  names.swap(edits.BurialPicSet);
  const std::string& dir = options.PicDir;
  if (!newId.empty() && !pf::IsSafeId(newId)) {
    platform::MsgBox(platform::CrLines({"The pictures of burial id " + oldId + " keep their names:",
                                        "burial id " + newId + " cannot be part of a file name."}));
    return;
  }
  int found = 0;
  int number = 0;
  for (const std::string& name : names) {
    const std::string path = pf::Resolve(pf::JoinPath(dir, name));
    if (!pf::IsFile(path)) continue;
    ++found;
    if (oldId.empty()) continue;
    if (newId.empty()) {
      DeletePicture(path);
      continue;
    }
    std::string target;
    do target = pf::JoinPath(dir, "OBT" + newId + "(" + std::to_string(++number) + ").jpg");
    while (pf::IsFile(target) || pf::IsDirectory(pf::Resolve(target)));
    // A picture that cannot be copied keeps its old file.
    if (pf::CopyFile(path, target) == pf::kOk) DeletePicture(path);
  }
  if (newId.empty()) platform::MsgBox(std::to_string(found) + " burial id pictures were deleted.");
}

void DeletePictureSet() {
  OptionsState& options = Options();
  RecordEditState& edits = RecordEdits();
  std::vector<std::string> names;
  names.swap(edits.BurialPicSet);
  if (names.empty()) return;
  for (const std::string& name : names) {
    const std::string path = pf::Resolve(pf::JoinPath(options.PicDir, name));
    if (pf::IsFile(path)) DeletePicture(path);
  }
  platform::MsgBox(std::to_string(names.size()) + " burial id pictures were removed.");
}

bool IsEditResult(const std::string& r) { return r == "Add" || r == "OK" || r == "Delete"; }

}  // namespace

void EditRecord(TableGrid& grid, int32_t row) {
  RecordEditState& s = RecordEdits();
  EditInfo& e = s.EditState;
  e.Grid = &grid;
  e.Row = row;
  // A form that closes without choosing (or no form at all) cancels.
  e.Result = "Cancel";
  Windows().ShowRecordForm();
  if (!IsEditResult(e.Result)) return;
  // The save at AutoSaveLimit comes first, then the undo record and the log
  // line of this edit.
  CountRecordUpdate();
  RecordUndo();
}

void LoadEditRow() {
  TablesState& tables = Tables();
  RecordEditState& edits = RecordEdits();
  EditInfo& e = edits.EditState;
  edits.BurialPicSet.clear();
  if (!e.Grid) return;
  SetEditTable(*e.Grid);
  const TableGrid& g = *e.Grid;
  const bool inGrid = e.Row >= 0 && e.Row < g.Rows();
  e.SourceRow = inGrid && g.Cols() > 1 ? RecordNumberOf(g.Text(e.Row, 1)) : 0;
  for (int32_t c = 0; c < kEditColumns; ++c)
    e.OldValues[c] = inGrid && c < g.Cols() ? g.Text(e.Row, c) : std::string();
  e.NewValues = e.OldValues;
  const int32_t idCol = tables.GrvCols.BurialId;
  if (inGrid && IsGraveTable(e) && idCol > 0 && idCol < g.Cols()) {
    const std::string& id = g.Text(e.Row, idCol);
    // "OBT" alone would name every picture set of unnumbered burials.
    if (!platform::Trim(id).empty()) CollectPicSet("OBT" + id, edits.BurialPicSet);
  }
}

TableGrid* SetEditTable(TableGrid& grid) {
  EditInfo& e = RecordEdits().EditState;
  e.TableName = GetTableName(grid);
  TableGrid* source = e.TableName.empty() ? nullptr : FindTableGrid(e.TableName);
  if (source == &grid) source = nullptr;
  e.SourceGrid = source;
  e.Linked = source ? -1 : 0;
  return source;
}

void AddRecord() {
  TablesState& tables = Tables();
  RecordEditState& edits = RecordEdits();
  EditInfo& e = edits.EditState;
  if (!e.Grid || e.Row < kFirstRecordRow) {
    e.Result = "Cancel";
    return;
  }
  TableGrid& table = TableOf(e);
  if (RowForAdd(table) > kMaxRecordRow) {
    platform::MsgBox(platform::CrLines({"!!! TABLE IS FULL !!!", "",
                                        "Table " + e.TableName + " holds " + std::to_string(kMaxRecordRow) +
                                            " rows, the most a table can hold.",
                                        "The record was not added."}));
    e.Result = "Cancel";
    edits.BurialPicSet.clear();
    return;
  }
  const bool grave = IsGraveTable(e);
  if (grave) StampLotUpdate(ValueAt(e.NewValues, tables.GrvCols.Lot));

  TableGrid& g = *e.Grid;
  InsertRow(g, g.Rows() - 1, "D");
  e.Row = g.Rows() - 1;
  e.SourceRow = e.Row;
  const int32_t last = LastEditColumn(g);
  for (int32_t c = 1; c <= last; ++c) g.SetText(e.Row, c, e.NewValues[c]);
  if (e.Linked) {
    InsertRow(table, table.Rows() - 1, "D");
    e.SourceRow = table.Rows() - 1;
  }
  e.NewValues[1] = std::to_string(e.SourceRow);
  if (g.Cols() > 1) g.SetText(e.Row, 1, e.NewValues[1]);
  if (e.Linked) {
    CopyRecord(g, e.Row, table, e.SourceRow);
    ShowGridChanges(g);
  }
  if (grave) LinkBurial(*tables.GrvGrid, e.SourceRow);
  // An add never works on pictures; a set left from the form goes.
  edits.BurialPicSet.clear();
  e.Result = "Add";
}

// Finds the table row behind the edited row of an update or a delete. A row
// out of range, or a record no longer where the shown row says, cancels the
// edit (and the picture set collected for it).
static bool TakeEditedRecord(EditInfo& e) {
  if (!e.Grid || e.Row < kFirstRecordRow || e.Row >= e.Grid->Rows()) {
    e.Result = "Cancel";
    return false;
  }
  const TableGrid& g = *e.Grid;
  e.SourceRow = g.Cols() > 1 ? RecordNumberOf(g.Text(e.Row, 1)) : 0;
  if (!RecordStillThere(e)) {
    e.Result = "Cancel";
    RecordEdits().BurialPicSet.clear();
    return false;
  }
  return true;
}

void UpdateRecord() {
  TablesState& tables = Tables();
  RecordEditState& edits = RecordEdits();
  EditInfo& e = edits.EditState;
  if (!TakeEditedRecord(e)) return;
  TableGrid& g = *e.Grid;
  TableGrid& table = TableOf(e);
  // The record keeps its number whatever the values say.
  e.NewValues[1] = std::to_string(e.SourceRow);

  const bool grave = IsGraveTable(e);
  const GrvColumns& cols = tables.GrvCols;
  if (grave) {
    StampLotUpdate(ValueAt(e.NewValues, cols.Lot));
    StampLotUpdate(ValueAt(e.OldValues, cols.Lot));
    // The list is found through the lot the table row still holds.
    UnlinkBurial(*tables.GrvGrid, e.SourceRow);
    if (cols.GrvOid > 0 && cols.GrvOid < g.Cols() && cols.GrvOid < kEditColumns)
      e.NewValues[cols.GrvOid] = g.Text(e.Row, cols.GrvOid);
  }

  const int32_t last = LastEditColumn(g);
  for (int32_t c = 1; c <= last; ++c) g.SetText(e.Row, c, e.NewValues[c]);
  if (e.Linked) {
    CopyRecord(g, e.Row, table, e.SourceRow);
    ShowGridChanges(g);
  } else {
    MarkTableChanged(g);
  }

  if (grave) {
    LinkBurial(*tables.GrvGrid, e.SourceRow);
    const std::string oldId = ValueAt(e.OldValues, cols.BurialId);
    const std::string newId = ValueAt(e.NewValues, cols.BurialId);
    if (cols.BurialId > 0 && oldId != newId && !edits.BurialPicSet.empty()) MovePictureSet(oldId, newId);
  }
  edits.BurialPicSet.clear();
  e.Result = "OK";
}

void DeleteRecord() {
  TablesState& tables = Tables();
  RecordEditState& edits = RecordEdits();
  EditInfo& e = edits.EditState;
  if (!TakeEditedRecord(e)) return;
  TableGrid& g = *e.Grid;
  ClearHilite();
  TableGrid& table = TableOf(e);
  const bool grave = IsGraveTable(e);
  if (grave) {
    StampLotUpdate(ValueAt(e.OldValues, tables.GrvCols.Lot));
    UnlinkBurial(*tables.GrvGrid, e.SourceRow);
  }
  if (e.Linked) DeleteRow(table, e.SourceRow);
  DeleteRow(g, e.Row);
  if (e.Linked) ShowGridChanges(g);
  // Only a grave row has a burial picture set.
  if (grave)
    DeletePictureSet();
  else
    edits.BurialPicSet.clear();
  e.Result = "Delete";
}

void StampLotUpdate(const std::string& lotId) { StampLotUpdates({lotId}); }

void StampLotUpdates(const std::vector<std::string>& lotIds) {
  TablesState& s = Tables();
  if (lotIds.empty() || !s.LotcomGrid || s.LotcomCols.Lot <= 0 || s.LotcomCols.Update <= 0) return;
  TableGrid& g = *s.LotcomGrid;
  if (s.LotcomCols.Lot >= g.Cols() || s.LotcomCols.Update >= g.Cols()) return;
  const platform::LocalTime t = platform::GetClock().Now();
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d", t.month, t.day, t.year, t.hour, t.minute,
                t.second);
  // Each stamp changes the grid, which FindLotComment's index would have to
  // be made again for: many lots are looked up in one index made here, by
  // the same key (the lot cell trimmed and upper-cased, the first shown row).
  std::unordered_map<std::string, int32_t> rows;
  const bool many = lotIds.size() > 1;
  uint64_t indexed = 0;
  if (many)
    for (int32_t r = kFirstRecordRow; r < g.Rows(); ++r)
      if (g.RowHeight(r) > 0)
        rows.emplace(platform::UpperCase(platform::Trim(g.Text(r, s.LotcomCols.Lot))), r);
  for (const std::string& lotId : lotIds) {
    const std::string key = platform::UpperCase(platform::Trim(lotId));
    int32_t row = 0;
    if (many) {
      const auto it = rows.find(key);
      if (it != rows.end()) row = it->second;
    } else {
      row = FindLotComment(lotId);
      // A stamp in a lot's own row leaves the lot ids where the index has them.
      if (row != 0) indexed = g.Stamp();
    }
    if (row == 0) {
      InsertRow(g, g.Rows() - 1, "D");
      row = g.Rows() - 1;
      g.SetText(row, s.LotcomCols.Lot, lotId);
      if (many) rows.emplace(key, row);
    }
    g.SetText(row, s.LotcomCols.Update, stamp);
  }
  MarkTableChanged(g);
  if (indexed != 0) KeepLotCommentIndex(indexed);
}

}  // namespace core
