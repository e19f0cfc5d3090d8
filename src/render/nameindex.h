#pragma once
// The name index record (IDX) of a map: a page of ruled columns listing,
// alphabetically, every grave-table row of the cemetery (or of one section
// or block) whose type letter is chosen, with its lot and grave, a title, a
// legend with the contacts of the cemetery and, optionally, an inset map.
//
// The map preview lays the page out (NameIndexPage().Layout, computed by
// LayoutNameIndex in printing/logic) and draws the IDX record through
// DrawMap; the index is drawn only when it is the record DrawMap draws at
// the origin, anywhere else it is one labelled box. The lines are flowed
// once per layout and kept, so each tile of a page printed over many pages
// draws only the lines it shows.
#include <cstdint>
#include <string>
#include <vector>

#include "core/tablegrid.h"
#include "render/nameindex_state.h"

namespace render {

// Draws the index for an IDX record with its top-left corner at (x, y).
void DrawNameIndex(int32_t record, float x, float y);

// Ends the stored find (its rows move), copies every row of the grave
// table into the select table (hidden rows stay hidden), sorts the data
// rows by Last, then First, then the lot (wherever the table keeps those
// columns) and sets NameIndexGridLoaded. Both the layout and the first drawing call it when
// NameIndexGridLoaded is 0.
void LoadNameIndexGrid();

// Whether a row of the grid belongs in the index: live and shown, its type among
// NameIndexOpts (nothing is listed when no type is chosen; an empty type
// passes when any is), and in the scope: any row for a CEM scope; for a
// SEC or BLK scope only rows whose lot exists and lies in that block, or
// in that section directly or through one of its blocks.
bool NameInIndexScope(const core::TableGrid& grid, int32_t row);

// Layout steps the preview runs in each pass (IdxCemPos from the options):
// IdxStart is "BOT" when the inset spans the whole top of the page.
void ChooseIndexStart(NameIndexLayout& layout);
// IdxHeaderLines: the lines that column headers take, for the sizing.
void CountIndexHeaderLines(NameIndexLayout& layout);
// The legend's place (IdxLegendCol, IdxLegendLine, LegendForced).
void PlaceIndexLegend(NameIndexLayout& layout);

// The lines of the page in the order they are placed: the names of the
// rows that NameInIndexScope admits, then IdxExtraLines blank lines, then
// blank lines to fill the columns. Names and lines beyond the last column
// are dropped.
std::vector<IndexLine> FlowIndexLines(const NameIndexLayout& layout, const core::TableGrid& grid);
// How many of that many names the flow of FlowIndexLines places on the
// layout (the layout checks that all of them find a line).
int32_t CountPlacedNames(const NameIndexLayout& layout, int32_t names);

// The texts of a name line.
// The grave as the index shows it: the text before the first "-" without
// any "?", then "?" when the grave holds one (a guess), else a blank.
std::string IndexGraveText(const std::string& grave);
// "(O)" for C, O and R; else the year of death (or of burial when
// ShowBurialDateCol is on), "(????)" without one. Format 1 only.
std::string IndexTypePart(const core::TableGrid& grid, int32_t row);
// The page title.
std::string IndexTitle(const NameIndexLayout& layout);

// The legend box with its top-left corner at (x, y), and one entry of its
// marker key. Inside a drawing.
void DrawIndexLegend(const NameIndexLayout& layout, float x, float y);
void DrawMarkerKey(float x, float y, const std::string& type, const std::string& caption);

}  // namespace render
