#pragma once
// Coarse detail levels and the placing of the map's labels: a section,
// block, lot, cemetery or map drawn as one labelled box; a block drawn as
// the outline of its lots with its id at a chosen point or at the
// area-weighted centre of its lots; the fitting of a label into a width;
// horizontal and vertical texts at a height in map units; the marks of a
// lot drawn alone.
//
// Block outline items, in the attribute of any LOT of the block:
//   OTL.n.x.y or BDY.n.x.y   vertex n (1 to 9) of the outline, from the lot's corner
//   CTR.x.y                  where the block id is written, from the lot's corner
#include <cstdint>
#include <string>

namespace render {

// The one cemetery whose collapsed boxes are filled white; empty: none.
extern const char* const kWhiteBoxCemetery;

// Draws the record as one labelled box at (x, y); current is the record of
// the same kind in the current location, ringed when ShowCurrent is on.
void DrawCollapsedBox(int32_t record, int32_t current, float x, float y);
// A block at level "blk": its lots blanked (or filled when selected), its
// outline and its id. A block without lots draws its own box and id.
void DrawBlockOutline(int32_t block, int32_t current, float x, float y);

// The largest text height from height down (by 0.8, at most 17 times) at
// which sample fits width; leaves that rotated font made and returns the
// target's font size in points. Heights and widths of 0 are taken as 10.
double FitTextHeight(float height, float width, const std::string& sample);

// "HORZ": the text centred on x with its top at y. Anything else: the text
// reads upward (a quarter turn from the rotation in force), centred on y with
// its left side at x. height in map units.
void DrawTextAt(float x, float y, const std::string& text, const std::string& direction, float height);

// The MRK members of a LOT drawn alone (the DrawTopRecord) that lie within 5
// map units of it.
void DrawLotMarks(int32_t record, float x, float y);

}  // namespace render
