#pragma once
// A lot drawn in full: at every detail level but "lot", each LOT the map
// walk reaches comes here. One box per grave of the lot's type, filled for
// the search selection or the close-up of the current lot; the lot number in
// the middle; at "grv" the grave ids and at "nam" the owner and the three
// latest burials of each grave. A campground draws sites: the holder's name,
// city and state and the site id in brackets, no lot number.
//
// Grave numbering: grave 1 is the bottom cell of the left column, numbers
// run up each column and then on to the next column to the right. The cell
// of column i and row n (both from 0, rows from the top) is grave
// i x Rows + (Rows - n). Graves 1 to 30 can be selected and recorded in
// MapGraveLineRows; cells beyond are drawn without either.
//
// Drawing the current lot at "nam" records which grave-table row stands on
// which name line (MapGraveLineRows of the drawing's DrawResult) for the
// windows that turn a click on a name into a record.
#include <cstdint>

namespace render {

// Inside a drawing (render/drawmap.h), as every function here: the lot with
// its top-left corner at (x, y).
void DrawLot(int32_t lot, float x, float y);

// A lot type (an LTY row and its GRV member) drawn as a lot of that type is
// drawn, without a lot number: its grave cells, at "grv" their ids, and its
// outline, top-left corner at (x, y).
void DrawLotType(int32_t lotType, float x, float y);

// One grave cell with its top-left corner at (x, y); 0 for a place without a
// grave ("*", nothing drawn), 1 otherwise. Uses the layout LoadLotGraves left.
int DrawGraveCell(int32_t lot, float x, float y, int32_t grave);
// The lot number in the middle of the lot, ringed when it is current.
void DrawLotLabel(int32_t lot, float x, float y);
// The grave id ("grv") or the names ("nam") of one grave cell at (x, y).
void DrawGraveNames(int32_t lot, float x, float y, int32_t grave);
// One burial line with its top-left corner at (x, y).
void DrawBurialLine(float x, float y, int32_t row);
// A campground site holder's name, city and state from (x, y) down.
void DrawSiteHolder(float x, float y, int32_t row, float width);
// In the close-up: the name line of MapHiliteRecord in the current lot
// filled in the selection colour.
void HiliteGraveLine(int32_t lot, float x, float y, int32_t row, float width);

}  // namespace render
