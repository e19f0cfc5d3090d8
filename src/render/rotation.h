#pragma once
// Turned drawing. Blocks of a map may be turned by any angle; everything
// drawn inside one goes through these primitives, which turn points, lines,
// boxes, circles, arcs and texts about the one program-wide centre
// (DrawingState::RotationCenter) by RotationAngle before they reach the
// surface of the drawing in progress (DrawTarget(), render/drawing_state.h), with its
// current pen and scale; outside a drawing they draw nothing. Angles are
// degrees, counter-clockwise as seen on the map (whose y axis points down).
#include <string>

#include "render/drawing_state.h"

namespace render {

// (x, y) turned by angle about RotationCenter. An angle of exactly 0 gives the
// point unchanged; any other gives both coordinates rounded down to whole map
// units, as every turned drawing has always been placed.
void RotatePoint(float x, float y, double angle, MapPoint& out);
MapPoint RotatePoint(float x, float y, double angle);

// Saves the current angle and centre on RotationSave and makes the arguments
// current; PopRotation brings back the last one saved (none saved: unturned).
void PushRotation(double angle, float cx, float cy);
void PopRotation();

// Text. A turned text needs its font made first: SetTextHeight by a height in
// map units, or CreateRotatedFont by a size in points; DrawRotatedText uses it
// once and lets it go. The font's cell height is 1.7 x the size in pixels of a
// 96 dpi surface, its angle the rotation in tenths of a degree.
void SetTextHeight(float h);
int CreateRotatedFont(float size);  // 1 when a font was made, 0 when none
void ReleaseRotatedFont();
// mode "CTR" centres the text on (x, y); anything else puts its top-left
// corner there. Texts below 2 points are left out.
void DrawRotatedText(float x, float y, const std::string& text, const std::string& mode);

// Shapes.
void DrawRotatedCircle(float cx, float cy, float r);
// start and end in whole degrees (a negative one draws its radius); 0 to 360
// is the full ellipse. Turned by 90 or -90 the ellipse swaps its axes; turned
// by any other angle it is drawn as the full circle of the smaller radius.
void DrawRotatedArc(float cx, float cy, float rx, float ry, float aspect, int start, int end);
void DrawRotatedLine(float x1, float y1, float x2, float y2);
// Unturned: a box filled per FillStyle with its outline inside; turned by 90
// or -90: a box between the turned corners; otherwise four turned edges, a
// solid fill being imitated by strokes of the fill colour.
void DrawRotatedBox(float x1, float y1, float x2, float y2);

}  // namespace render
