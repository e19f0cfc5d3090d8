/*
 * Converts the map configuration between the editor's text and the map table grid, and builds the
 * two starter texts. SplitTextLines cuts a text into lines, and MapTextToGrid stores each kept
 * line as one row after the grid's header rows, recording every line's row and any per-row errors.
 * MapGridToText walks the live rows back into CR LF text, which MapTextToGrid can read again.
 */
#include "mapcompiler/maptext.h"

#include "core/tablegrid.h"
#include "platform/text.h"

namespace mapcompiler {

std::vector<std::string> SplitTextLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    out.push_back(text.substr(start, i - start));
    // A CR directly followed by LF is one line end, so "a\r\nb" gives two lines rather than three.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A text that ends in a line end adds no empty last line: "a\n" gives only "a".
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

MapTextResult MapTextToGrid(const std::string& text, core::TableGrid& grid, int32_t ownerCol, int32_t membersCol) {
  MapTextResult result;
  grid.SetRows(core::kFirstRecordRow + 1);
  // Row 7 stays as a free row, which the first line takes over.
  grid.ClearRow(core::kFirstRecordRow);
  if (grid.Cols() > 0) grid.SetText(core::kFirstRecordRow, 0, "xxxxxx");
  if (grid.Cols() > 1) grid.SetText(core::kFirstRecordRow, 1, std::to_string(core::kFirstRecordRow));
  const auto put = [&grid](int32_t row, int32_t col, const std::string& value) {
    if (col > 0 && col < grid.Cols()) grid.SetText(row, col, value);
  };
  for (std::string line : SplitTextLines(text)) {
    for (char& c : line)
      if (c == '\t') c = ' ';
    // For an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // line is erased; it is then stored as ".".
    line.erase(line.find_last_not_of(' ') + 1);
    // "--ERROR" counts only at the start of a line, ". ## DELETED" anywhere in it; such a line
    // gets row 0 and no grid row.
    if (line.rfind("--ERROR", 0) == 0 || line.find(". ## DELETED") != std::string::npos) {
      result.RowOfLine.push_back(0);
      continue;
    }
    if (line.empty()) line = ".";
    core::InsertRow(grid, grid.Rows() - 1, "D");
    const int32_t row = grid.Rows() - 1;
    result.RowOfLine.push_back(row);
    // The first blank splits owner from members: "BLK.1 LOT.1-2" stores "BLK.1" and "LOT.1-2". A
    // leading blank stores members only, which continues the record above.
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) {
      put(row, ownerCol, line);
    } else if (blank == 0) {
      put(row, membersCol, platform::Trim(line));
    } else {
      put(row, ownerCol, line.substr(0, blank));
      put(row, membersCol, platform::Trim(line.substr(blank)));
    }
    if (line.find('_') != std::string::npos)
      result.Errors[row].push_back("\"_\" cannot be stored in the map table - use \\u");
    if (line.find('"') != std::string::npos)
      result.Errors[row].push_back("A double quote cannot be stored in the map table - leave it out");
  }
  core::MarkTableChanged(grid);
  return result;
}

std::string MapGridToText(const core::TableGrid& grid, int32_t ownerCol, int32_t membersCol) {
  const auto cell = [&grid](int32_t row, int32_t col) {
    return col > 0 && col < grid.Cols() ? grid.Text(row, col) : std::string();
  };
  std::string out;
  bool first = true;
  for (int32_t r = core::kFirstRecordRow; r < grid.Rows(); ++r) {
    // Free rows (kind "x") are skipped, so they produce no line.
    if (core::GetRowKind(grid, r) == "x") continue;
    std::string owner = cell(r, ownerCol);
    // "SEC.1" is padded to "SEC.1 " and followed by one more blank, so the members start at the
    // eighth character.
    if (owner.size() < 6) owner.append(6 - owner.size(), ' ');
    if (!first) out += "\r\n";
    first = false;
    out += owner + " " + cell(r, membersCol);
  }
  return out;
}

namespace {

// Every starter begins with the map and its one lot type.
const char* const kStarterHeader =
    ". ------- STARTER CEMETERY CONFIGURATION --------\r\n"
    ".\r\n"
    "MAP.1 CEM.1\r\n"
    "      LTY.1;GC=2;GR=4;GW=120;GH=40;A=/1/2/3/4/5/6/7/8/\r\n";

}  // namespace

std::string BasicStarter() {
  return std::string(kStarterHeader) +
         "CEM.1 NAM.1;W=WCEM1;H=100 / SEC.1\r\n"
         "SEC.1 BLK.1  BLK.2\r\n"
         "BLK.1 LOT.1-2 / LOT.3-4\r\n"
         "BLK.2 LOT.5-6 / LOT.7-8";
}

std::string ExpandedStarter() {
  std::string t = std::string(kStarterHeader) + "CEM.1 NAM.1;W=WCEM1;H=100 / \r\n" + "      SEC.1-" +
                  std::to_string(9) + ";COLS=" + std::to_string(3) + ";HG=120;VG=120\r\n";
  for (int s = 1; s <= 9; ++s) {
    // Section s holds blocks b to b+8: s=2 gives BLK.10-18. Block k holds lots n to n+29: k=2
    // gives LOT.31-60.
    const int b = 9 * (s - 1) + 1;
    t += "SEC." + std::to_string(s) + "      BLK." + std::to_string(b) + "-" + std::to_string(b + 8) + ";COLS=" +
         std::to_string(3) + ";HG=40;VG=40\r\n";
    for (int k = b; k <= b + 8; ++k) {
      const int n = 30 * (k - 1) + 1;
      t += "BLK." + std::to_string(k) + "      LOT." + std::to_string(n) + "-" + std::to_string(n + 29) +
           ";COLS=" + std::to_string(6) + "\r\n";
    }
  }
  return t;
}

}  // namespace mapcompiler
