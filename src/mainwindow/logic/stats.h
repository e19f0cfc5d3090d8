#pragma once
// The statistics of the statistics window: for the grave-table rows the
// select table shows, the lots, graves, used graves, owner, burial and
// reserved records and owned graves of every block, section and the current
// cemetery, as the fixed-width lines of the statistics file.
#include <cstdint>
#include <string>
#include <vector>

#include "core/tablegrid.h"

namespace mainwindow {

// Graves an owner record's grave id names ("ALL", the whole lot, is
// counted by the statistics from the lot's type): "1.2.3" (a list) 3; a range
// "1-4" 4, "A-C" 3 (letters by their codes); a range over 20 graves, a
// range with an empty part ("A-", "-5") and anything else 1. "A1-A3" counts
// 1: a range whose first part is not a number compares its first letters.
int32_t CountOwnedGraves(const std::string& graveId);

// A cell of the statistics file: the text right-aligned in 8 characters. A
// longer text (a count of more than 8 digits) is written whole, widening its
// cell, so that no digit is lost.
std::string PadStatsCell(const std::string& text);

// The title line: "STATISTICS FOR " + name + " CEMETERY SELECTED ITEMS",
// centred over 56 characters (halves rounded to the even number of blanks).
std::string StatsTitle(const std::string& cemeteryName);

// The line noting that nothing was counted because the select table shows
// another table.
extern const char* const kStatsOtherTableNote;

// Flags by grave-table row: 1 for each row the select table shows (its
// record number in column 1). Empty when the select table does not show the
// grave table; record numbers outside the grave table are passed over.
std::vector<uint8_t> SelectedGraveRows(const core::TableGrid& report, const core::TableGrid& graves);

// The statistics file's lines for the selection (flags by grave-table row)
// over the current cemetery's sections and blocks; with `otherTable` no
// record is counted and a closing line says why. The area labels are
// written whole: a label longer than 8 characters widens the first column
// of every line.
std::vector<std::string> ComputeStatsLines(const std::vector<uint8_t>& selected, bool otherTable);

// WorkDir + "/PLOTWARDSTATS.TXT".
std::string StatsFilePath();

// Computes the statistics of the main window's select table and writes the
// statistics file (replaced whole, CR LF). 0, or the error number after the
// file error "Cstats can not be done".
int WriteStatsFile();
// Reads the statistics file back, whole or as lines: 0, or the error number
// after the file error "Cstats can not be done" (nothing read).
int ReadStatsFile(std::string& text);
int ReadStatsFile(std::vector<std::string>& lines);

}  // namespace mainwindow

namespace mainwindow {

// Prints the lines on the printer (a PDF file where there is none) in
// Liberation Mono 9.75, every line, as many pages as they take. False when
// there is no printer or the job failed (each said so).
bool PrintStatsLines(const std::vector<std::string>& lines);

}  // namespace mainwindow
