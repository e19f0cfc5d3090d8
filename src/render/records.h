#pragma once
// Records of the map that are neither lots nor plain shapes: HDR (a title
// band above one other record), NAM (the map's title, shown only where the
// map is printed, previewed, edited or published), PIK (a picture on the
// map) and MRK (a small mark). Each is drawn at its top-left corner (x, y),
// inside a drawing (render/drawmap.h); HDR and NAM print the request's
// MapHeaderText.
#include <cstdint>
#include <string>

namespace render {

// The title fitted into the band above the member, centred on the band's
// bottom; the member below the band at the header's left edge.
void DrawHeaderRecord(int32_t record, float x, float y);
// The map's title, only while web map mode, the map editor, the map preview
// or a lot close-up is on; in web map mode the cemetery name and site word.
void DrawNameRecord(int32_t record, float x, float y);
// The picture "wchpik" + id + ".jpg" of the work folder stretched over the
// record; attribute items B (border) and M.mode (draw mode 1 to 16). A
// picture that cannot be loaded shows "NO PICTURE", one in a turned block
// "NO PICTURE ROTATION".
void DrawPictureRecord(int32_t record, float x, float y);
// A small mark at (x, y): a filled circle of radius 10, or with S as first
// item a box 12 wide and 24 high drawn 3 pixels wide.
void DrawMarkRecord(int32_t record, float x, float y);

// The path of a PIK record's picture ("" for an id that cannot be part of a
// file name); the file need not exist.
std::string PictureRecordFile(int32_t record);

}  // namespace render
