/*
 * Checks a web build folder, keeps the user's preview-browser choice in a one-line file in the
 * user's data folder, and loads the select table from the grave table for a build.
 * TakeGraveTableForBuild copies the grave rows into the select table's report grid, rebuilds that
 * grid's search set and show mode, and sorts it through SortSelectTableByName before refreshing
 * the main window.
 */
#include "web/logic/web_settings.h"

#include <vector>

#include "core/corewindows.h"
#include "core/searchset.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/sortrows.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/text.h"

namespace web {

namespace pf = platform::files;

std::string CheckBuildFolder(const std::string& folder) {
  if (folder.empty() || !pf::IsDirectory(folder))
    return "The folder " + folder + " does not exist - select a different one.";
  // Writability is tested by trying to replace a probe file inside the folder; a nonzero result is
  // an error number and is reported with its text.
  if (const int err = pf::CanReplace(pf::JoinPath(folder, ".plotward-web-check")))
    return "Can not write in the folder " + folder + " (error " + std::to_string(err) + " - " + pf::ErrorText(err) +
           ") - select a different one.";
  return "";
}

namespace {
std::string BrowserFile() { return pf::JoinPath(platform::UserDataDir(), "webbrowser.txt"); }
}  // namespace

std::string UserBrowser() {
  std::vector<std::string> lines;
  // A missing file, a read error or an empty file all give "", the desktop's default browser.
  if (!pf::IsFile(BrowserFile()) || pf::ReadLines(BrowserFile(), lines) != 0 || lines.empty()) return "";
  return platform::Trim(lines.front());
}

int SetUserBrowser(const std::string& program) {
  const std::string dir = platform::UserDataDir();
  // The data folder is created first, so the first write for a new user can succeed; a failure
  // here shows up in WriteLines' result.
  if (!pf::IsDirectory(dir)) pf::MakeDir(dir);
  return pf::WriteLines(BrowserFile(), {program});
}

std::string PreviewCaption(const std::string& program) {
  if (program.empty()) return "Preview in Browser";
  return "Preview in Browser(" + pf::FileName(program) + ")";
}

void SortSelectTableByName() {
  core::TableGrid& report = core::SelectTable().ReportGrid;
  const core::GrvColumns& c = core::Tables().GrvCols;
  // Nothing is sorted when the grid holds no record rows or shows a table other than "grv".
  if (report.Rows() <= core::kFirstRecordRow || core::GetTableName(report) != "grv") return;
  std::vector<core::SortLevel> levels;
  // Last name is the first sort level and first name the second; a column of 0 or one beyond the
  // grid is skipped.
  for (int32_t col : {c.Last, c.First})
    if (col > 0 && col < report.Cols()) levels.push_back({col, false});
  if (levels.empty()) return;
  // The highlight is cleared before sorting, since its row would otherwise name another row
  // afterwards.
  core::ClearHilite();
  core::SortGridRows(report, levels);
  core::ShowGridChanges(report);
}

void TakeGraveTableForBuild() {
  core::TableGrid& report = core::SelectTable().ReportGrid;
  const core::TableGrid* graves = core::FindTableGrid("grv");
  // Nothing is copied when no grave table exists, it has no rows, or it is the report grid itself.
  if (!graves || graves == &report || graves->Rows() == 0) return;
  core::CopyGridTable(*graves, report, "ALL", 0);
  core::BuildSearchSetOfWholeCopy(report);
  core::SelectTable().ReportShowMode = "B";
  core::ApplyColumnShowMode();
  SortSelectTableByName();
  core::Windows().RefreshMainWindow();
}

}  // namespace web
