/*
 * Draws the figures of dimension mode onto the drawing target: DIM records as arrowed lines
 * labelled with their length, a record's width and height as labels, and the corner offsets of a
 * turned block. Each function returns at once outside dimension mode, and every length label goes
 * through DrawDimensionLabel.
 */
#include "render/dimensions.h"

#include <algorithm>
#include <cmath>

#include "core/distance.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/strucmodel_state.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "render/cells.h"
#include "render/drawing_state.h"
#include "render/labels.h"
#include "render/rotation.h"
#include "render/shapes.h"

namespace render {
namespace {

// Absolute value, because a scale running bottom to top has a negative height.
float ScaleHeightOf(const platform::Surface& t) { return float(std::fabs(t.ScaleHeight())); }

}  // namespace

void DrawDimRecord(int32_t record, float x, float y) {
  platform::Surface* t = DrawTarget();
  if (!t || !Drawing().Request.DimensionMode) return;
  const core::OptionsState& options = core::Options();
  const core::StructureModelState& model = core::StructureModel();
  const std::string attr = platform::UpperCase(Cell(model.StrucAttrs, record));
  // The uppercased attribute is read as a number by core::Val; a result of zero or a non-finite
  // one draws nothing.
  const float d = float(core::Val(attr));
  if (d == 0 || !std::isfinite(d)) {
    platform::MsgBox("Bad distance value in DIM." + Cell(model.StrucIds, record) +
                     " attribute\rShould be less than or greater than zero - will be ignored.");
    return;
  }
  // A "V" anywhere in the attribute, not only after the number, makes the line vertical.
  const bool vertical = attr.find('V') != std::string::npos;
  SavePen(*t);
  // Arrow-head legs are a third of the larger of the two sizes: a name height of 8 and a scale
  // height of 1000 give max(6, 15) / 3 = 5.
  const float leg = std::max(0.75f * options.MaxNameHeight, 0.015f * ScaleHeightOf(*t)) / 3;
  const float L = std::fabs(d);
  float x0 = x, y0 = y;
  if (!vertical) {
    // A negative length runs back from the origin: d = -36 at x = 100 gives a line from 64 to 100,
    // labelled at 82.
    if (d < 0) x0 = x + d;
    DrawDimensionLabel(x0 + L / 2, y0, L, "HORZ");
    DrawRotatedLine(x0, y0, x0 + leg, y0 + leg);
    DrawRotatedLine(x0, y0, x0 + leg, y0 - leg);
    DrawRotatedLine(x0 + L, y0, x0 + L - leg, y0 + leg);
    DrawRotatedLine(x0 + L, y0, x0 + L - leg, y0 - leg);
    DrawRotatedLine(x0, y0, x0 + L, y0);
  } else {
    // The same for vertical lines: the line ends at the origin instead of starting there.
    if (d < 0) y0 = y + d;
    DrawDimensionLabel(x0, y0 + L / 2, L, "VERT");
    DrawRotatedLine(x0, y0, x0 + leg, y0 + leg);
    DrawRotatedLine(x0, y0, x0 - leg, y0 + leg);
    DrawRotatedLine(x0, y0 + L, x0 - leg, y0 + L - leg);
    DrawRotatedLine(x0, y0 + L, x0 + leg, y0 + L - leg);
    DrawRotatedLine(x0, y0, x0, y0 + L);
  }
  RestorePen(*t);
}

void DrawSizeDimensions(int32_t record, float x, float y, const std::string& mode) {
  const core::StrucRcd* rc = Rcd(record);
  if (!Drawing().Request.DimensionMode || !rc) return;
  DrawDimensionLabel(x + rc->XSize / 2, y, rc->XSize, "HORZ");
  DrawDimensionLabel(x, y + rc->YSize / 2, rc->YSize, "VERT");
  if (mode == "RECT") DrawRotatedBox(x, y, x + rc->XSize - 1, y + rc->YSize - 1);
}

void DrawDimensionLabel(float x, float y, float length, const std::string& direction) {
  platform::Surface* t = DrawTarget();
  if (!t || !Drawing().Request.DimensionMode) return;
  // The larger of the two sizes: with the same figures, max(6, 20) = 20.
  const float h = std::max(0.75f * core::Options().MaxNameHeight, 0.02f * ScaleHeightOf(*t));
  DrawTextAt(x, y, core::FormatDistance(length), direction, h);
}

void DrawRotatedBlockSizes(int32_t record, float x, float y) {
  platform::Surface* t = DrawTarget();
  const core::StrucRcd* rc = Rcd(record);
  DrawingState& r = Drawing();
  const double a = r.RotationAngle;
  if (!t || !rc || a == 0 || std::fabs(a) == 90 || !r.Request.DimensionMode ||
      Cell(core::StructureModel().StrucTypes, record) != "BLK")
    return;
  const float W = rc->XSize, H = rc->YSize;
  // The unturned bounding box, drawn with colour 0.
  t->Line(x, y, x + W, y + H, platform::LineForm::Box, 0u);
  // The block's own figure for pi, so the offsets read as they always have.
  const double theta = std::fabs(a) * 3.14 / 180;
  const double tn = std::tan(theta);
  double u, v;
  // For a positive turn of 30 degrees, tan is about 0.577, so v = 50 from the centre gives u of
  // about 86.7 along the top.
  if (a > 0) {
    v = std::fabs(r.RotationCenter.y - y);
    u = tn != 0 ? std::fabs(v / tn) : 0;
  } else {
    u = std::fabs(r.RotationCenter.x - x);
    v = tn != 0 ? std::fabs(u / tn) : 0;
  }
  const float fu = float(u), fv = float(v);
  PushRotation(0, 0, 0);  // the labels stand unturned
  DrawDimensionLabel(x + fu / 2, y, fu, "HORZ");
  DrawDimensionLabel(x + fu + (W - fu) / 2, y, W - fu, "HORZ");
  DrawDimensionLabel(x, y + fv / 2, fv, "VERT");
  DrawDimensionLabel(x, y + fv + (H - fv) / 2, H - fv, "VERT");
  PopRotation();
}

}  // namespace render
