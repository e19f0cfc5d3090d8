#pragma once
// Two small services the windows call: the dimensions box of the current
// lot, and the export of what the select table shows to a text file.
#include <cstdint>
#include <string>

#include "core/tablegrid.h"

namespace core {

// One message box (OK) with the sizes of the current lot, its grave cells
// (the lot layout loaded last), its block, its section (only when the map
// has two or more sections) and its cemetery, each in the distance format
// of the options. Nothing is shown while no lot is current.
void ShowDimensions();

// The text of the dimensions box, lines joined by a carriage return.
std::string DimensionsText();

// A CSV cell as a spreadsheet reads it back: quoted when it holds a comma,
// a quote or a line break, each quote doubled inside. The CSV import reads
// it back.
std::string CsvCell(const std::string& cell);

// Writes the shown rows and shown columns of a select-table copy to a file:
// the titles (row 5) first, then every data row of height above 0, the
// fixed columns left out. Kind "XCL": cells joined by ",", a date cell with
// one blank in front, and a cell holding a comma, a quote or a line break
// written in quotes with each quote doubled, so that no cell shifts the
// columns. Kind "TXT": each cell cut or blank-filled to its column's width
// in characters and one blank; a rule line of "-" under the titles. Lines
// end in CR LF; the file is replaced whole. Returns the lines written (the
// titles counted, the rule line not); 0 after the file error box ("Function
// aborted.") when the file cannot be written.
int32_t ExportReport(const TableGrid& grid, const std::string& kind, const std::string& path);
// The same for the main window's select table, ReportGrid.
int32_t ExportReport(const std::string& kind, const std::string& path);

// The main window's "Export Database" items: kind "XCL" ("Xcel file
// format(.csv)") or "TXT" ("Text file format(.txt)"). Asks for the folder
// to write to (where the user once typed a drive letter), writes the
// database's name + ".csv" or "PLOTWARDTBL.TXT" there and reports the line
// count and the path; no folder given: "No drive letter entered - Try
// again". Returns the lines written.
int32_t ExportDatabase(const std::string& kind);

}  // namespace core
