/*
 * Carries out the developer menu over the core's shared tables: the select table's grid
 * (ReportGrid), the grave table GrvGrid, the structure model's ids and types, and the option and
 * startup paths. Column edits on the select table are repeated in the table SetEditTable gives for
 * it. The table commands copy a grid into the select table with CopyGridTable and redraw through
 * core::Windows(). The picture check empties TMPPIC, then fills it from each BLK record's marker
 * lines and from the picture files whose names start with L or O.
 */
#include "mainwindow/logic/devtools.h"

#include <cerrno>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/burials.h"
#include "core/corewindows.h"
#include "core/database.h"
#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/recordedits.h"
#include "core/recordtables.h"
#include "core/searchset.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "core/undolog.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "render/markers.h"

namespace mainwindow {

namespace pf = platform::files;
using platform::MsgBox;

namespace {

core::TableGrid& Report() { return core::SelectTable().ReportGrid; }

// True only when a grave table is loaded and the select table holds a table named grv in any
// letter case.
bool ShowsGraveTable() {
  return core::Tables().GrvGrid && Report().Rows() > 0 && Report().Cols() > 0 &&
         platform::EqualsNoCase(core::GetTableName(Report()), "grv");
}

// The record number in column 1 of a select-table row as a grave-table row;
// 0 when it names none.
int32_t GraveRowOf(const core::TableGrid& report, int32_t r, const core::TableGrid& graves) {
  // Column 1 must hold 1 to 10 digits, which keeps stoll within range. For example, "12" gives 12
  // when 12 is at least kFirstRecordRow and below the grave table's row count; "12a", "" or an
  // out-of-range number gives 0.
  if (report.Cols() < 2) return 0;
  const std::string& no = report.Text(r, 1);
  if (no.empty() || no.size() > 10 || no.find_first_not_of("0123456789") != std::string::npos) return 0;
  const long long row = std::stoll(no);
  return row >= core::kFirstRecordRow && row < graves.Rows() ? static_cast<int32_t>(row) : 0;
}

void InsertReportColumn(bool before) {
  core::TableGrid& report = Report();
  const int32_t col = report.Col;
  // Needs a record row and a current column past column 1 inside the grid.
  if (report.Rows() <= core::kFirstRecordRow || col < 2 || col >= report.Cols()) return;
  core::TableGrid* source = core::SetEditTable(report);
  const int32_t at = before ? core::InsertColumnBefore(report, col, "", "T", 8)
                            : core::InsertColumn(report, col, "", "T", 8);
  // The source gets the same column at the same index only after the select table's insert
  // succeeded; when SetEditTable gave null, only the select table changes.
  if (at == 0) return;
  if (source) {
    if (before)
      core::InsertColumnBefore(*source, col, "", "T", 8);
    else
      core::InsertColumn(*source, col, "", "T", 8);
  }
  core::HiliteRow(report, report.Col, report.Row);
  core::ShowGridChanges(report);
}

std::string AskTableName(const std::string& prompt) {
  // Callers take an empty answer as no name: they then do nothing, or only redraw.
  return platform::Trim(platform::InputBox(prompt));
}

}  // namespace

void DoUndo() {
  // Undo comes first, so the rows and the search set are rebuilt from the restored tables.
  core::UndoLastAction();
  core::RefreshReportRows();
  // The map's selection and the line count follow the rows shown now.
  core::BuildSearchSet(core::SelectTable().ReportGrid);
  core::Windows().RefreshMainWindow();
}

bool IsFreeTableName(const std::string& name, std::string& why) {
  // The checks run in order and the first failure sets why. The prefix is compared in upper case,
  // so "Mrk-a" is refused as well as "mrk-a".
  why.clear();
  if (!pf::IsSafeId(name))
    why = "A table name may hold no folder, wildcard or parenthesis.";
  else if (core::FindTableGrid(name))
    why = "A table of that name is in use.";
  else if (platform::UpperCase(name).rfind("MRK-", 0) == 0)
    why = "Names beginning with mrk- are the blocks' marker files.";
  else if (pf::IsFile(core::TableTextFile(name)) || pf::IsFile(core::TableAttributeFile(name)))
    why = "The work folder already has files of that name.";
  return why.empty();
}

void OpenExistingTable() {
  const std::string name = AskTableName(
      "Enter table(grv,map,config,struc,owners,lotcom,logto open(grv,map,config,struc,owners,lotcom,log)");
  // An empty answer skips the copy and only redraws. An unknown name, or the select table's own
  // grid, shows a message and returns without a redraw.
  if (!name.empty()) {
    core::TableGrid* g = core::FindTableGrid(name);
    if (!g || g == &Report()) {
      MsgBox("!!! TABLE DOES NOT EXIST !!!");
      return;
    }
    core::CopyGridTable(*g, Report(), "ALL", 0);
  }
  core::Windows().RefreshMainWindow();
}

void OpenNewTable() {
  const std::string name = AskTableName("Enter name for the new table");
  if (!name.empty()) {
    // This check comes before IsFreeTableName, which would refuse the same name with its general
    // reason; the new grid is copied into the select table as OpenExistingTable does, and is
    // marked changed.
    if (core::FindTableGrid(name)) {
      MsgBox("!!! TABLE ALREADY EXISTS !!!");
      return;
    }
    std::string why;
    if (!IsFreeTableName(name, why)) {
      MsgBox("Table name not allowed: " + name + "\r" + why);
      return;
    }
    core::TableGrid& g = core::NewTableGrid(name);
    core::CopyGridTable(g, Report(), "ALL", 0);
    core::MarkTableChanged(g);
  }
  core::Windows().RefreshMainWindow();
}

void SaveTableAs() {
  const std::string name = AskTableName("Enter new file name");
  // The name is checked before the contents, so a refused name is reported even when nothing is
  // shown. An empty table returns silently.
  if (name.empty()) return;
  std::string why;
  if (!IsFreeTableName(name, why)) {
    MsgBox("Table name not allowed: " + name + "\r" + why);
    return;
  }
  if (Report().Rows() <= core::kFirstRecordRow || Report().Cols() < 2) return;  // nothing shown to save
  if (core::SaveTable(Report(), name) != 0) return;  // the file error was shown
  MsgBox("--- FILE: " + core::GetTableName(Report()) + " SAVED AS " + name + " ---");
}

void ShowFixedColsRows() {
  core::Windows().RefreshMainWindow();
  core::TableGrid& report = Report();
  core::RestoreColWidths(report);
  core::ShowAllRows(report);
  core::ShowFixedColumns(report);
  core::ShowHeaderRows(report);
  core::ShowGridChanges(report);
}

void DeleteCol() {
  core::TableGrid& report = Report();
  const int32_t col = report.Col;
  // Columns before max(FixedCols, 2) are never deleted; with FixedCols 3, column 2 is refused. The
  // source loses the same index only if it has one.
  const int32_t firstData = report.FixedCols > 2 ? report.FixedCols : 2;
  if (report.Rows() <= core::kFirstRecordRow || col < firstData || col >= report.Cols()) return;
  core::TableGrid* source = core::SetEditTable(report);
  core::DeleteColumn(report, col);
  if (source && col < source->Cols()) core::DeleteColumn(*source, col);
  // The current column becomes col + 1 when that index still exists after the delete, else col - 1
  // when that is still a data column; otherwise it stays.
  if (col + 1 < report.Cols())
    report.Col = col + 1;
  else if (col - 1 >= firstData)
    report.Col = col - 1;
  core::HiliteRow(report, report.Col, report.Row);
  core::ShowGridChanges(report);
}

void InsertColBefore() { InsertReportColumn(true); }
void InsertColAfter() { InsertReportColumn(false); }

void DeleteAllSelected() {
  if (!ShowsGraveTable()) {
    MsgBox("Delete all selected records works on the grave table: show it in the select table first.");
    return;
  }
  const core::TableGrid& report = Report();
  core::TableGrid& graves = *core::Tables().GrvGrid;
  const core::TableGrid& source = graves;
  const int32_t lotCol = core::Tables().GrvCols.Lot;
  auto live = [](const std::string& kind) { return !kind.empty() && kind[0] == 'D'; };
  std::unordered_set<std::string> seen;
  std::vector<std::string> lots;  // in the order of the rows, so new comment rows come in that order
  for (int32_t r = core::kFirstRecordRow; r < report.Rows(); ++r) {
    // A row is deleted only when it is shown (height above 0) and column 0 starts with D, both in
    // the select table and in the grave row it names.
    if (report.RowHeight(r) <= 0 || !live(report.Text(r, 0))) continue;
    const int32_t row = GraveRowOf(report, r, graves);
    if (row == 0 || !live(source.Text(row, 0))) continue;
    // Each lot is kept once, in first-seen order, and only while the lot column lies inside the
    // grave grid.
    if (lotCol > 0 && lotCol < graves.Cols() && seen.insert(source.Text(row, lotCol)).second)
      lots.push_back(source.Text(row, lotCol));
    core::DeleteRow(graves, row);
  }
  // After every deletion, the burial lists are rebuilt and the grave table is shown again. Lots
  // with no LOT structure record are left out of the stamp.
  core::BuildBurialLists(graves);
  core::CopyGridTable(graves, Report(), "ALL", 0);
  const auto& ids = core::StructureModel().StrucIds;
  std::vector<std::string> known;
  for (const std::string& lot : lots) {
    const int32_t lotRow = core::FindStrucRcd(lot, "LOT");
    if (lotRow > 0 && lotRow < static_cast<int32_t>(ids.size())) known.push_back(ids[lotRow]);
  }
  core::StampLotUpdates(known);
}

void ClearGrvTables() {
  core::ClearRecordTables();
  core::Windows().RefreshMainWindow();
}

void PurgeLogTable() { core::ClearLogTable(); }

// Only the file is deleted; the log table in memory is not touched.
void ClearLogFile() { pf::DeleteFile(core::ChangeLogPath()); }

void ExamineLogFile() { core::ShowLogTable(); }

std::string SaveMapCopy() {
  const core::StartUpState& s = core::StartUpValues();
  core::MakeDirectory(s.ProgramTempDir);
  core::ClearFileAttr(s.ProgramTempDir);
  // Saved first, so the map file that is copied holds the current map.
  core::SaveDataBase(s.DataBasePath);
  const std::string target = pf::JoinPath(s.ProgramTempDir, "map.txt");
  const int err = pf::CopyFile(core::TableTextFile("map"), target);
  if (err != pf::kOk) {
    MsgBox(platform::CrLines({"The map file could not be saved to: " + target,
                              "File error: " + std::to_string(err) + " - " + pf::ErrorText(err)}));
    return std::string();
  }
  MsgBox("Map file saved to: " + target);
  return target;
}

int32_t VerifyMarkerPics(int32_t blockRow, const std::string& folder) {
  const auto& ids = core::StructureModel().StrucIds;
  // Gives 0 for a row outside StrucIds, or when the block's marker lines cannot be read. Blank
  // lines and lines with a blank second field are skipped; each other line is either copied or
  // shown as bad.
  if (blockRow <= 0 || blockRow >= static_cast<int32_t>(ids.size())) return 0;
  std::vector<std::string> lines;
  if (!render::ReadMarkerLines(ids[blockRow], lines)) return 0;
  const std::string& picDir = core::Options().PicDir;
  int32_t copied = 0;
  for (const std::string& line : lines) {
    if (platform::Trim(line).empty()) continue;
    const std::string picname = core::SplitMarkerLine(line)[1];
    if (platform::Trim(picname).empty()) continue;
    const std::string from = pf::JoinPath(picDir, picname);
    // Into the check's scratch folder, emptied first: made new under the
    // exact name and not flushed (a replacing copy, which flushes each file,
    // would take minutes over 20,000 pictures).
    if (core::PictureNameOk(picname) && pf::IsFile(from) &&
        pf::CopyToNewFile(pf::Resolve(from), pf::JoinPath(folder, picname)) == 0)
      ++copied;
    else
      MsgBox("Bad pic for marker " + line);
  }
  return copied;
}

std::string VerifyOutputDir() { return pf::JoinPath(core::StartUpValues().ProgramTempDir, "TMPPIC"); }

int32_t VerifyPictureFile() {
  const std::string& crlf = core::StartUpValues().CrLf;
  MsgBox("This process goes thru the picture file and creates a." + crlf + "TMPPIC directory of all valid pics." +
         crlf + "  You may replace your current pic fi;e with that one thus" + crlf + "removing dead pictures.");
  const std::string out = VerifyOutputDir();
  const std::string picDir = core::Options().PicDir;
  // Stops before anything is touched when both folders resolve to one path in any letter case,
  // since emptying the output would delete the pictures.
  if (platform::EqualsNoCase(pf::Resolve(out), pf::Resolve(picDir))) {
    MsgBox("Verify stopped: its output folder " + out + " is the picture folder.");
    return -1;
  }
  core::MakeDirectory(core::StartUpValues().ProgramTempDir);
  core::MakeDirectory(out);
  std::vector<std::string> stale, pictures;
  // Both folders are listed before anything is deleted, so a listing error returns -1 with TMPPIC
  // unchanged.
  int err = pf::ListDir(out, stale);
  if (!err) err = pf::ListDirIfThere(picDir, pictures);
  if (err) {
    MsgBox("Verify stopped: a folder could not be listed: " + pf::ErrorText(err));
    return -1;
  }
  for (const std::string& name : stale) pf::DeleteFile(pf::JoinPath(out, name));
  int32_t copied = 0;
  const auto& types = core::StructureModel().StrucTypes;
  // Marker pictures are copied first, block by block from kFirstRecordRow. The copied count
  // includes them, while the total counts only the files listed in the picture folder.
  for (int32_t r = core::kFirstRecordRow; r < static_cast<int32_t>(types.size()); ++r)
    if (types[r] == "BLK") copied += VerifyMarkerPics(r, out);
  int32_t total = 0;
  for (const std::string& name : pictures) {
    ++total;
    if ((name[0] == 'L' || name[0] == 'O') &&
        pf::CopyToNewFile(pf::Resolve(pf::JoinPath(picDir, name)), pf::JoinPath(out, name)) == 0)
      ++copied;
  }
  MsgBox("Verify complete: Output directory is " + out + crlf + std::to_string(copied) + " of " +
         std::to_string(total) + " copied.");
  return copied;
}

}  // namespace mainwindow
