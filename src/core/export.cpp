/*
 * Builds the dimensions box text from the structure model's current lot, block, section and
 * cemetery rows, and writes a grid's shown cells to a CSV or fixed-width file. IdOf and RcdOf
 * bound every row lookup, so a current row that is 0 or past the end gives an empty id or an empty
 * record instead of reading outside the arrays. ExportReport builds all lines in memory before it
 * opens file number 1, so a failed open writes nothing. ExportDatabase picks the folder and file
 * name, then hands off to the ReportGrid overload.
 */
#include "core/export.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/database_state.h"
#include "core/distance.h"
#include "core/filehelpers.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel_state.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {

namespace {

// The file number the export writes through.
constexpr int kExportFile = 1;

// Row 0 and rows past the end give the empty string; being static, it stays valid after the
// reference is returned.
const std::string& IdOf(int32_t row) {
  static const std::string none;
  const auto& ids = StructureModel().StrucIds;
  return row > 0 && static_cast<size_t>(row) < ids.size() ? ids[row] : none;
}

// Same bounds as IdOf; outside them a value-initialized record comes back, so its sizes are never
// read from a bad index.
StrucRcd RcdOf(int32_t row) {
  const auto& r = StructureModel().StrucRcds;
  return row > 0 && static_cast<size_t>(row) < r.size() ? r[row] : StrucRcd{};
}

// A cell cut or blank-filled to the width, then one blank.
std::string FixedCell(const std::string& cell, int32_t width) {
  // A negative width counts as 0 and leaves only the trailing blank; "Smith" at width 3 gives "Smi
  // ", at width 7 "Smith   ".
  std::string out = cell.substr(0, static_cast<size_t>(std::max(width, 0)));
  out.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return out + " ";
}

}  // namespace

std::string CsvCell(const std::string& cell) {
  // A cell with none of these characters passes unchanged; a"b becomes "a""b".
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string DimensionsText() {
  const auto& s = StructureModel();
  auto size = [](int32_t row, const char* label, bool width) {
    const StrucRcd r = RcdOf(row);
    return std::string("     ") + label + FormatDistance(width ? r.XSize : r.YSize);
  };
  std::vector<std::string> lines = {
      "Lot Id is " + IdOf(s.CurLot),
      size(s.CurLot, "Lot wid: ", true),
      size(s.CurLot, "Lot hgt: ", false),
      "     Grv wid: " + FormatDistance(s.LotGraveGrid.CellWidth),
      "     Grv hgt: " + FormatDistance(s.LotGraveGrid.CellHeight),
      "",
      "Owning Block Id is " + IdOf(s.CurBlk),
      size(s.CurBlk, "Blk wid: ", true),
      size(s.CurBlk, "Blk hgt: ", false),
      ""};
  // With one section the block's owner is the cemetery itself, so the section lines are left out.
  if (s.SectionCount > 1) {
    lines.push_back("Owning Section Id is " + IdOf(s.CurSec));
    lines.push_back(size(s.CurSec, "Sec wid: ", true));
    lines.push_back(size(s.CurSec, "Sec hgt: ", false));
    lines.push_back("");
  }
  lines.push_back("Cemetery Dimensions");
  lines.push_back(size(s.CurCem, "Cem wid: ", true));
  lines.push_back(size(s.CurCem, "Cem hgt: ", false));
  return platform::CrLines(lines);
}

void ShowDimensions() {
  const auto& s = StructureModel();
  // Same bounds as RcdOf, so the box never shows sizes for a missing lot.
  if (s.CurLot <= 0 || static_cast<size_t>(s.CurLot) >= s.StrucRcds.size()) return;
  platform::MsgBox(DimensionsText(), platform::MsgButtons::OK);
}

int32_t ExportReport(const TableGrid& grid, const std::string& kind, const std::string& path) {
  // Any kind other than XCL, in any case, writes the fixed-width text form.
  const bool csv = platform::EqualsNoCase(kind, "XCL");
  std::vector<int32_t> cols;
  // Columns of width 0 are hidden and left out; a negative FixedCols starts at column 0.
  for (int32_t c = std::max(grid.FixedCols, 0); c < grid.Cols(); ++c)
    if (grid.ColWidth(c) > 0) cols.push_back(c);

  std::vector<std::string> lines;
  bool titles = true;
  // Row heights of 0 mark hidden rows; the first shown row is taken as the titles even when row 5
  // itself is hidden.
  for (int32_t row = 5; row < grid.Rows(); ++row) {
    if (grid.RowHeight(row) <= 0) continue;
    std::string line;
    for (size_t i = 0; i < cols.size(); ++i) {
      const int32_t c = cols[i];
      const std::string& cell = grid.Text(row, c);
      if (csv) {
        if (i) line += ",";
        line += CsvCell(GetColType(grid, c) == "D" ? " " + cell : cell);
      } else {
        line += FixedCell(cell, GetColWidth(grid, c));
      }
    }
    lines.push_back(line);
    // The rule follows only the first line written, and only in the text form.
    if (titles && !csv) {
      std::string rule;
      for (int32_t c : cols) rule += std::string(static_cast<size_t>(std::max(GetColWidth(grid, c), 0)), '-') + " ";
      lines.push_back(rule);
    }
    titles = false;
  }

  // The file is written whole and replaces the old one on close, so a
  // failed export leaves no half-written file behind.
  if (OpenTextFile(path, "O", kExportFile) != 0) {
    ShowFileError("Function aborted.");
    return 0;
  }
  for (const std::string& l : lines) WriteFileLine(kExportFile, l);
  if (CloseFileNumber(kExportFile) != 0) {
    ShowFileError("Function aborted.");
    return 0;
  }
  // The rule line is not counted: titles plus 3 rows in text form give 5 lines written and a
  // result of 4.
  const size_t written = lines.size() - (!csv && !lines.empty() ? 1 : 0);
  return static_cast<int32_t>(written);
}

int32_t ExportReport(const std::string& kind, const std::string& path) {
  return ExportReport(SelectTable().ReportGrid, kind, path);
}

int32_t ExportDatabase(const std::string& kind) {
  const bool csv = platform::EqualsNoCase(kind, "XCL");
  const std::string ask = platform::CrLines(
      {std::string(" Enter the drive that you want the ") + (csv ? "Xcel" : "Text") + " file to", "",
       "be written to."});
  const std::optional<std::string> folder =
      platform::Prompts().Folder(ask, platform::files::ParentDir(StartUpValues().DataBasePath));
  // A cancelled prompt and an all-blank answer both end here without writing.
  if (!folder || platform::Trim(*folder).empty()) {
    platform::MsgBox("No drive letter entered - Try again");
    return 0;
  }
  const std::string dir = platform::files::AbsolutePath(*folder);
  const std::string name = csv ? DatabaseFile().DataBaseName + ".csv" : "PLOTWARDTBL.TXT";
  // At the root folder no second "/" is added, so the path is "/name" rather than "//name".
  const std::string path = (dir == "/" ? dir : dir + "/") + name;
  const int32_t n = ExportReport(kind, path);
  platform::MsgBox(platform::CrLines({std::to_string(n) + " lines written to the file:", path}));
  return n;
}

}  // namespace core
