#pragma once
// The one entry point through which every window draws a piece of the map.
// DrawMap takes the window's DrawRequest (render/request.h) for the length
// of the call and walks the structure tree from one record: culling what
// lies outside the surface's scale window, choosing lots by the current
// level, turning rotated blocks and handing each record to the renderer of
// its type. Nothing of the request stays behind when it returns.
//
// Detail levels: "grv" and "nam" draw lots in full with grave ids or names;
// "lot", "blk", "sec", "cem" and "wc2" draw each record of that kind as one
// labelled box; any other text draws lots in full without ids or names.
// Options: "PRT" print colours, "CUR" the current records marked, "SEL" the
// selection filled, "DIM" dimension mode (nothing culled, dimensions drawn).
#include <cstdint>
#include <string>

#include "render/request.h"

namespace render {

// Maps (x1, y1)-(x2, y2) of map units onto the whole of the request's
// surface and draws the record there with its top-left corner at (0, 0),
// whatever its own offset. The surface's visibility is put back as it was.
// What the drawing records goes into result (see DrawResult). Nothing is
// drawn without a surface, nor while another drawing is under way.
void DrawMap(const DrawRequest& request, float x1, float y1, float x2, float y2, int32_t record,
             DrawResult& result);
// The same with a result of its own, returned.
DrawResult DrawMap(const DrawRequest& request, float x1, float y1, float x2, float y2, int32_t record);

// Inside a drawing: one record and its members with its top-left corner at
// (x, y). mode "TOPLEVEL" (any case) starts a drawing unturned; members get "".
// A record already reached in the drawing under way (StrucVisitScope) is not
// drawn again, and a member chain ends at a row reached before.
void DrawRecord(int32_t record, float x, float y, const std::string& mode);

// The structure rows one drawing has reached: each row is drawn, or read as
// a member, at most once per drawing, so a table damaged into a loop of
// member and sibling links costs at most one pass over its rows. In a sound
// table each row is the member of one owner and each chain is walked once
// per drawing, so the marks take nothing away from it. DrawRecord holds a
// scope for the record and everything drawn inside it, and the member walks
// of the renderers open their own, so each also works alone. Scopes nest;
// the outermost starts with no row reached.
class StrucVisitScope {
 public:
  StrucVisitScope();
  ~StrucVisitScope();
  StrucVisitScope(const StrucVisitScope&) = delete;
  StrucVisitScope& operator=(const StrucVisitScope&) = delete;
};

// Inside a StrucVisitScope: marks the row reached and returns true when it
// had not been reached yet; false for a row reached before and for row 0 or
// a row outside the structure arrays.
bool FirstVisit(int32_t row);

// Whether a record at (x, y) of the given size, turned by the rotation in
// force, reaches into the drawing surface's scale window widened by one map
// unit. Outside a drawing: false.
bool RecordInView(float x, float y, float w, float h);

}  // namespace render
