#pragma once
// The map's attribute language and the records that are nothing but
// attributes: BOX (a rectangle), CIR (an ellipse or arc), LIN (a line) and
// TXT (text only), each inside its record's rectangle. Also the small helpers
// every map renderer shares: the item and field splitters, the colour
// parser, the pen save and restore, the highlight ring and the text arrow.
//
// An attribute is a list of items separated by "/", an item a list of fields
// separated by ".". Items of the shape records:
//   B.width.colour.style   outline (width 1 is one pixel, more is map units)
//   F.colour.fillstyle     fill (F alone: solid white)
//   R.start.end            arc of a CIR in degrees
//   T.text.size.halign.valign   a text in the rectangle
//   U  line goes up    P  the next text gets an arrow    V  texts read upward
// In texts "\/" is "/", "\." is ".", "\s" a blank, "\u" "_", "\c" "," and
// "\\" "\".
#include <cstdint>
#include <string>

namespace platform { class Surface; }

namespace render {

// AttrItems = text split at every "/" (no items for an empty text).
void SplitAttrItems(const std::string& text);
// AttrFields = text split at every ".".
void SplitAttrFields(const std::string& text);

// "&H" and hex digits: that value, at most &HFFFFFF. Anything else a grey
// level 0 (white) to 8 (black) by its leading number.
unsigned ParseMapColor(const std::string& text);

// Fore colour, fill style and colour, font name and bold, draw width, style
// and mode of the surface. Saves nest; a restore takes back the last save.
void SavePen(platform::Surface& target);
void RestorePen(platform::Surface& target);

// BOX, CIR and LIN records with their texts, at the record's top-left corner.
void DrawShapeRecord(int32_t record, float x, float y);
// A TXT record. An attribute that does not begin with "T." is the text
// itself; it is written back as "T." + the attribute for later drawings.
void DrawTextRecord(int32_t record, float x, float y);
void DrawShape(int32_t record, float x, float y);
// One text of a shape, placed by ShapeText.
void DrawShapeText(int32_t record, float x, float y, const std::string& text);
// A downward arrow at the end of a text (a leftward one for a vertical text).
void DrawTextArrow(int32_t record, float x, float y, float size, const std::string& orientation);
// A ring 4 pixels wide just inside the ellipse: the mark of a current record.
void DrawHighlightEllipse(float cx, float cy, float rx, float ry);

// The escapes of a shape text resolved.
std::string ResolveTextEscapes(const std::string& text);

}  // namespace render
