/*
 * Carries out the select table's commands for the main window through the ReportWindow interface
 * and never touches that window's widgets directly. A left click on a shown data row scrolls to it
 * and, for the grave table, makes its lot current. In developer mode the click also opens the
 * record form, or drops the row when its record is gone. The font and column-view commands change
 * Options or SelectTable state, apply it and call Arrange. FndNext moves the stored request to its
 * next hit in the select table and handles the lot the same way a click does.
 */
#include "finddialogs/reportclicks.h"

#include "core/corewindows.h"
#include "core/findengine.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/recordedits.h"
#include "core/recordedits_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/tables_state.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace finddialogs {
namespace {

bool ShowsGraveTable(const core::TableGrid& g) {
  return platform::EqualsNoCase(platform::Trim(core::GetTableName(g)), "grv");
}

// The lot a grave-table row of the select table names, made current; false
// when the id names no lot.
bool MakeRowLotCurrent(const core::TableGrid& g, int32_t row) {
  const int32_t col = core::Tables().GrvCols.Lot;
  // A lot column of 0, or one the grid does not have, means no lot can be read from the row.
  if (col <= 0 || col >= g.Cols()) return false;
  // The cell text is looked up as a "LOT" structure id; a result of 0 or less names no lot.
  const int32_t lot = core::FindStrucRcd(g.Text(row, col), "LOT");
  if (lot <= 0) return false;
  core::SetCurrentRcd(lot);
  return true;
}

}  // namespace

void msfReport_MouseUp(ReportWindow& w, ReportButton button, int32_t row, int32_t col, int x, int y) {
  if (button == ReportButton::Right) {
    w.ShowReportMenu(x, y);
    return;
  }
  if (button != ReportButton::Left) return;
  core::TableGrid& g = core::SelectTable().ReportGrid;
  // Header rows and clicks outside the rows are ignored.
  if (row < core::kFirstRecordRow || row >= g.Rows()) return;
  // Hidden rows and rows whose kind is not "D" are ignored as well.
  if (g.RowHeight(row) <= 0 || core::GetRowKind(g, row) != "D") return;
  core::ScrollToCell(g, row, col);
  // The window is laid out again only when a lot actually became current.
  if (ShowsGraveTable(g) && MakeRowLotCurrent(g, row)) w.Arrange();
  if (core::StartUpValues().DevMode == 0) return;

  // The record may have gone since the select table was filled.
  const core::TableGrid* table = core::FindTableGrid(core::GetTableName(g));
  // Column 1 holds the row of the record in its table. A select table without that column gives
  // -1, which never counts as live.
  const double record = g.Cols() > 1 ? core::Val(g.Text(row, 1)) : -1;
  const bool live = table && record >= core::kFirstRecordRow && record < table->Rows() &&
                    core::GetRowKind(*table, static_cast<int32_t>(record)) == "D";
  if (!live) {
    // A row whose record is gone is removed from the select table instead of opened.
    core::DeleteRow(g, row);
    core::ShowGridChanges(g);
    return;
  }
  core::EditRecord(g, row);
  // Any edit result but "Cancel" enables the main window's Undo.
  if (core::RecordEdits().EditState.Result != "Cancel") {
    core::Windows().SetUndoEnabled(true);
    w.Arrange();
  }
}

void RewidthReportColumns(ReportWindow& w) {
  core::ApplyReportFontSize();
  w.Arrange();
}

void mnuReportFontBigger_Click(ReportWindow& w) {
  auto& size = core::Options().ReportFontSize;
  // Example: 18 grows to 20 and 20 stays. From the default 9 the steps are 11, 13 and so on up to
  // 21, where growth stops.
  if (size < 20) size += 2;
  RewidthReportColumns(w);
}

void mnuReportFontSmaller_Click(ReportWindow& w) {
  auto& size = core::Options().ReportFontSize;
  // Example: 9 shrinks to 7 and 7 stays; 8 shrinks to 6.
  if (size > 7) size -= 2;
  RewidthReportColumns(w);
}

void mnuReportFontDefault_Click(ReportWindow& w) {
  core::Options().ReportFontSize = 9;
  RewidthReportColumns(w);
}

void ShowReportColumns(ReportWindow& w, const std::string& mode) {
  core::SelectTable().ReportShowMode = mode;
  core::ApplyColumnShowMode();
  w.Arrange();
}

void cmdViewCycle_Click(ReportWindow& w) {
  const std::string& mode = core::SelectTable().ReportShowMode;
  // Any mode other than "OB" or "B", "" and "O" included, moves on to "OB".
  ShowReportColumns(w, mode == "OB" ? "B" : mode == "B" ? "O" : "OB");
}

bool FndNext(ReportWindow& w, core::FindRequest& req) {
  if (core::Finds().FindResult == "Cancel") return false;
  if (req.SelectionMade > 0) {
    // The selection flag is used by one call only; the next Find Next searches in the normal way.
    req.SelectionMade = 0;
    if (req.RowsFound == 0) return false;  // the selection has said so already
  }
  core::TableGrid& g = core::SelectTable().ReportGrid;
  // A request over another grid (a lot window or pan window find) would
  // name rows of that grid here.
  if (req.Grid != &g) {
    // The request is ended as well as reported, so it is not run over the select table later.
    platform::MsgBox("No more records found.");
    core::EndFind(req);
    return false;
  }
  if (!core::FindNextRow(req)) return false;
  if (ShowsGraveTable(g)) {
    MakeRowLotCurrent(g, req.Row);
    w.Arrange();
  }
  // When the report is not on screen, the window is laid out first.
  if (!w.ReportShown()) w.Arrange();
  // The report is marked as hidden while it scrolls to the hit and marked as shown again
  // afterwards.
  w.SetReportShown(false);
  core::ScrollToCell(g, req.Row, req.Col);
  w.SetReportShown(true);
  return true;
}

}  // namespace finddialogs
