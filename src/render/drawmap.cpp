#include "render/drawmap.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/numbers.h"
#include "core/options_state.h"
#include "core/struccells.h"
#include "core/strucmodel_state.h"
#include "platform/events.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "render/cells.h"
#include "render/dimensions.h"
#include "render/drawing_state.h"
#include "render/labels.h"
#include "render/lot.h"
#include "render/markers.h"
#include "render/nameindex.h"
#include "render/records.h"
#include "render/rotation.h"
#include "render/shapes.h"

namespace render {
namespace {

// A structure damaged into a long chain of first members must not recurse
// past the stack (a loop already ends at the visit marks); real maps nest a
// handful of levels.
constexpr int kMaxDepth = 64;
int g_depth = 0;
bool g_drawing = false;  // a DrawMap is under way

void DrawReachedRecord(int32_t record, float x, float y, const std::string& mode);

struct DepthGuard {
  DepthGuard() { ++g_depth; }
  ~DepthGuard() { --g_depth; }
};

// The lot's level filter: a lot on level a of b shows on level a, and the
// top of a stack lower than the current level shows too.
bool LotOnCurrentLevel(int32_t levels) {
  if (levels == 0) return true;
  int32_t a = int32_t(core::FloorInt(levels / 10.0));
  const int32_t b = levels % 10;
  const int32_t cur = core::StructureModel().CurLevel;
  if (cur == 0) a -= 1;
  return a == cur || (a == b && cur > b);
}

}  // namespace

void DrawMap(const DrawRequest& request, float x1, float y1, float x2, float y2, int32_t record,
             DrawResult& result) {
  // A drawing asked for from an event handled during another drawing's
  // yield (a timer, a posted event) would draw in the middle of it.
  if (g_drawing || !request.Surface) return;
  struct Active {
    Active() { g_drawing = true; }
    ~Active() { g_drawing = false; }
  } active;
  platform::DrawingScope drawing;
  DrawingFileScope files;
  RequestScope scope(request, &result);
  Drawing().DrawTopRecord = record;

  platform::Surface& target = *request.Surface;
  const bool visible = target.Visible();
  target.SetVisible(false);
  target.ScaleDefault();
  target.Scale(x1, y1, x2, y2);
  target.ClearPicture();
  target.SetFontName(core::Options().MapFont);
  DrawRecord(record, 0, 0, "TOPLEVEL");
  target.SetVisible(visible);
}

DrawResult DrawMap(const DrawRequest& request, float x1, float y1, float x2, float y2, int32_t record) {
  DrawResult result;
  DrawMap(request, x1, y1, x2, y2, record, result);
  return result;
}

bool RecordInView(float x, float y, float w, float h) {
  const platform::Surface* t = DrawTarget();
  if (!t) return false;
  const double angle = Drawing().RotationAngle;
  // Unturned, the corners are the box's own (a map walk asks this of every
  // block and lot, in every tile of a page).
  float minX = std::min(x, x + w), maxX = std::max(x, x + w), minY = std::min(y, y + h), maxY = std::max(y, y + h);
  if (angle != 0) {
    const MapPoint c[4] = {RotatePoint(x, y, angle), RotatePoint(x + w, y, angle), RotatePoint(x, y + h, angle),
                           RotatePoint(x + w, y + h, angle)};
    minX = maxX = c[0].x;
    minY = maxY = c[0].y;
    for (const MapPoint& p : c) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  // A scale may run right to left or bottom to top.
  const double l = std::min(t->ScaleLeft(), t->ScaleLeft() + t->ScaleWidth());
  const double rr = std::max(t->ScaleLeft(), t->ScaleLeft() + t->ScaleWidth());
  const double tp = std::min(t->ScaleTop(), t->ScaleTop() + t->ScaleHeight());
  const double bt = std::max(t->ScaleTop(), t->ScaleTop() + t->ScaleHeight());
  return minX <= rr + 1 && minY <= bt + 1 && maxX >= l - 1 && maxY >= tp - 1;
}

StrucVisitScope::StrucVisitScope() {
  DrawingState& r = Drawing();
  if (r.StrucVisitDepth++ == 0) r.StrucVisited.assign(core::StructureModel().StrucRcds.size(), 0);
}

StrucVisitScope::~StrucVisitScope() { --Drawing().StrucVisitDepth; }

bool FirstVisit(int32_t row) {
  std::vector<uint8_t>& v = Drawing().StrucVisited;
  // The arrays may have been rebuilt during a yield of the drawing.
  if (row <= 0 || size_t(row) >= v.size() || size_t(row) >= core::StructureModel().StrucRcds.size() || v[size_t(row)])
    return false;
  v[size_t(row)] = 1;
  return true;
}

void DrawRecord(int32_t record, float x, float y, const std::string& mode) {
  StrucVisitScope visits;
  if (FirstVisit(record)) DrawReachedRecord(record, x, y, mode);
}

namespace {

void DrawReachedRecord(int32_t record, float x, float y, const std::string& mode) {
  const core::StructureModelState& g = core::StructureModel();
  DrawingState& r = Drawing();
  if (g_depth >= kMaxDepth) return;
  DepthGuard depth;
  const core::StrucRcd rc = g.StrucRcds[record];
  // Compared with a dozen names for every record reached: as a view, each
  // comparison is a length and a few bytes.
  const std::string_view type = Cell(g.StrucTypes, record);
  if (platform::EqualsNoCase(mode, "TOPLEVEL")) r.RotationAngle = 0;

  if (!r.Request.DimensionMode && (type == "CEM" || type == "BLK" || type == "LOT" || type == "DIM") &&
      !RecordInView(x, y, rc.XSize, rc.YSize))
    return;
  if (type == "LOT" && !LotOnCurrentLevel(rc.Levels)) return;

  // The record's own turn holds for everything inside it and ends with it;
  // the turn in force before comes back afterwards, so a member whose text
  // happens to hold "ROT." cannot unturn its siblings.
  PushRotation(r.RotationAngle, r.RotationCenter.x, r.RotationCenter.y);
  if (core::GetRotation(record, r.RotationAngle, r.RotationCenter.x, r.RotationCenter.y) != 0) {
    r.RotationCenter.x += x;
    r.RotationCenter.y += y;
  }

  const DetailLevel level = r.Request.Level;
  bool members = false;
  if (type == "SPC") {
  } else if (type == "HDR") {
    DrawHeaderRecord(record, x, y);
  } else if (type == "PIK") {
    DrawPictureRecord(record, x, y);
  } else if (type == "BOX" || type == "CIR" || type == "LIN") {
    DrawShapeRecord(record, x, y);
  } else if (type == "MRK") {
    DrawMarkRecord(record, x, y);
  } else if (type == "DIM") {
    DrawDimRecord(record, x, y);
  } else if (type == "NAM") {
    DrawNameRecord(record, x, y);
  } else if (type == "TXT") {
    DrawTextRecord(record, x, y);
  } else if (type == "LOT") {
    if (level == DetailLevel::Lots) DrawCollapsedBox(record, g.CurLot, x, y);
    else DrawLot(record, x, y);
  } else if (type == "LTY" && record == r.DrawTopRecord) {
    // A lot type drawn alone (the lot type windows) shows as its lots do;
    // under the map it is no place on the map and draws nothing.
    DrawLotType(record, x, y);
  } else if (type == "IDX") {
    DrawNameIndex(record, x, y);
  } else if (type == "SEC" && level == DetailLevel::Sections) {
    DrawCollapsedBox(record, g.CurSec, x, y);
  } else if (type == "BLK" && level == DetailLevel::Blocks) {
    DrawCollapsedBox(record, g.CurBlk, x, y);
  } else if (type == "CEM" && level == DetailLevel::Cemeteries) {
    DrawCollapsedBox(record, g.CurCem, x, y);
  } else if (type == "WC2" && level == DetailLevel::Maps) {
    DrawCollapsedBox(record, g.CurMap, x, y);
  } else {
    members = true;
  }

  if (members) {
    // Each step reaches a row not reached before, so the chain ends within
    // one pass over the table even when it loops.
    const auto& rcds = g.StrucRcds;
    for (int32_t m = rc.FirstMbr; FirstVisit(m);) {
      const core::StrucRcd member = rcds[size_t(m)];
      DrawReachedRecord(m, x + member.Xcoord, y + member.Ycoord, "");
      m = member.NextSib;
    }
    if (type == "BLK") DrawBlockMarkers(record, x, y);
  }
  PopRotation();
}

}  // namespace

}  // namespace render
