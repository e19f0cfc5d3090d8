#pragma once
// The map configuration as text, the way the map editor shows it, and back
// into table map. A line is the owner, one or more blanks and the member
// text; a line that begins with a blank continues the record above (empty
// owner); an empty line is stored as ".". The listing's error lines
// ("--ERROR...") and deleted lines (". ## DELETED") are left out, so that a
// listing compiled again drops them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace core { class TableGrid; }

namespace mapcompiler {

// Errors found in a map row while it was stored, by row; a compile lists
// them fatal under their row (CompileMapForUse).
using MapRowErrors = std::map<int32_t, std::vector<std::string>>;

struct MapTextResult {
  // The map row of each line of the text; 0 for a line left out.
  std::vector<int32_t> RowOfLine;
  MapRowErrors Errors;
};

// Lines of a text with CR, LF or CR LF ends; a last line without its end
// still counts, an empty text has none.
std::vector<std::string> SplitTextLines(const std::string& text);

// Rebuilds the grid (table map, columns owner and members) from the text in
// code page 1252: the grid keeps its header rows, every line becomes one
// live row after them (row 7 first) and the grid is marked changed. Tabs
// count as blanks and the right end of a line is trimmed; a line is stored
// whole, however long. The table file turns a stored "," into "_" and back,
// and drops double quotes, so a line holding "_" or a double quote could not
// be read back as typed: each such line gets an error.
MapTextResult MapTextToGrid(const std::string& text, core::TableGrid& grid, int32_t ownerCol, int32_t membersCol);

// The editor's text of table map: per record row (free rows skipped) the
// owner, blanks up to 6 characters when it is shorter, one blank and the
// members; lines joined by CR LF.
std::string MapGridToText(const core::TableGrid& grid, int32_t ownerCol, int32_t membersCol);

// The starter configurations of New: a small basic cemetery ("BSC": one
// section, two blocks of two rows of two lots) and an expanded one ("EXP":
// 9 sections of 9 blocks of 30 lots). Lines joined by CR LF, no line end
// after the last line of the basic one.
std::string BasicStarter();
std::string ExpandedStarter();

}  // namespace mapcompiler
