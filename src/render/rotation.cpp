#include "rotation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geometry.h"
#include "core/numbers.h"
#include "core/startup_state.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/text.h"

namespace render {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The rotated font's height rule counts pixels of a 96 dpi screen.
constexpr double kReferenceTwipsPerPixel = 15;

// Arc angles in whole degrees: the remainder by 360 with the sign of the
// value, a non-zero multiple of 360 being a whole turn.
int ArcDegrees(int v) {
  const int m = v % 360;
  return (m == 0 && v != 0) ? 360 : m;
}

}  // namespace

void RotatePoint(float x, float y, double angle, MapPoint& out) {
  const MapPoint c = Drawing().RotationCenter;
  core::RotatePointAbout(x, y, angle, c.x, c.y, out.x, out.y);
}

MapPoint RotatePoint(float x, float y, double angle) {
  MapPoint p;
  RotatePoint(x, y, angle, p);
  return p;
}

void PushRotation(double angle, float cx, float cy) {
  DrawingState& r = Drawing();
  r.RotationSave.push_back({r.RotationAngle, r.RotationCenter});
  r.RotationAngle = angle;
  r.RotationCenter = {cx, cy};
}

void PopRotation() {
  DrawingState& r = Drawing();
  if (r.RotationSave.empty()) {
    // More pops than pushes: back to the unturned state the program starts in.
    r.RotationAngle = 0;
    r.RotationCenter = {};
    return;
  }
  r.RotationAngle = r.RotationSave.back().angle;
  r.RotationCenter = r.RotationSave.back().center;
  r.RotationSave.pop_back();
}

void SetTextHeight(float h) {
  ReleaseRotatedFont();
  platform::Surface* t = DrawTarget();
  if (!t) return;
  const double twipsPerPoint = core::StartUpValues().TwipsPerPoint > 0 ? core::StartUpValues().TwipsPerPoint : 20;
  CreateRotatedFont(float(h * t->Height() / t->ScaleHeight() / twipsPerPoint));
}

int CreateRotatedFont(float size) {
  ReleaseRotatedFont();
  if (size == 0 || !std::isfinite(size)) {
    platform::MsgBox("Font size 0 not allowed.");
    return 0;
  }
  platform::Surface* t = DrawTarget();
  if (!t) return 0;
  DrawingState& r = Drawing();
  // A scale whose height runs upward gives a negative size: the same text.
  const double points = std::fabs(size);
  t->SetFontSize(points);
  r.RotatedFont.Height = int(core::RoundHalfEven(points * 1.7));
  r.RotatedFont.Escapement = int(core::RoundHalfEven(r.RotationAngle * 10));
  r.RotatedFont.Weight = t->FontBold() ? 600 : 400;
  r.RotatedFont.FaceName = t->FontName().substr(0, 31);
  t->SetFontCellHeight(r.RotatedFont.Height * kReferenceTwipsPerPixel);
  t->SetTextAngle(r.RotatedFont.Escapement / 10.0);
  r.RotatedFontMade = true;
  return 1;
}

void ReleaseRotatedFont() {
  DrawingState& r = Drawing();
  if (!r.RotatedFontMade) return;
  r.RotatedFontMade = false;
  if (platform::Surface* t = DrawTarget()) {
    t->SetFontCellHeight(0);
    t->SetTextAngle(0);
  }
}

void DrawRotatedText(float x, float y, const std::string& text, const std::string& mode) {
  platform::Surface* t = DrawTarget();
  if (!t) return;
  if (!Drawing().RotatedFontMade) CreateRotatedFont(float(t->FontSize()));
  // A text too small to print is not measured either: a map seen whole has
  // tens of thousands of such labels, each of another text.
  if (t->FontSize() >= 2) {
    if (platform::EqualsNoCase(mode, "CTR")) {
      x -= float(t->TextWidth(text) / 2);
      y -= float(t->TextHeight(text) / 2);
    }
    // The font's own angle turns the text about its corner, so a centred text
    // stays centred on the turned point.
    const MapPoint p = RotatePoint(x, y, Drawing().RotationAngle);
    t->SetCurrentX(p.x);
    t->SetCurrentY(p.y);
    t->Print(text);
  }
  ReleaseRotatedFont();
}

void DrawRotatedCircle(float cx, float cy, float r) {
  platform::Surface* t = DrawTarget();
  if (!t) return;
  const MapPoint c = RotatePoint(cx, cy, Drawing().RotationAngle);
  t->Circle(c.x, c.y, r);
}

void DrawRotatedArc(float cx, float cy, float rx, float ry, float aspect, int start, int end) {
  platform::Surface* t = DrawTarget();
  if (!t) return;
  const int s = ArcDegrees(start), e = ArcDegrees(end);
  const bool full = s == 0 && e == 360;
  rx = std::max(0.0f, rx);
  ry = std::max(0.0f, ry);
  const double angle = Drawing().RotationAngle;
  if (angle == 0) {
    const double radius = std::max(rx, ry);
    if (full) t->Circle(cx, cy, radius, aspect);
    else t->Circle(cx, cy, radius, s * kPi / 180.0, e * kPi / 180.0, aspect);
    return;
  }
  const MapPoint c = RotatePoint(cx, cy, angle);
  if (angle == 90 || angle == -90) {
    // A quarter turn swaps the axes; arcs are drawn whole.
    const double swapped = ry > 0 ? double(rx) / ry : rx > 0 ? std::numeric_limits<double>::infinity() : 1.0;
    t->Circle(c.x, c.y, std::max(rx, ry), swapped);
    return;
  }
  t->Circle(c.x, c.y, std::min(rx, ry), 1.0);
}

void DrawRotatedLine(float x1, float y1, float x2, float y2) {
  platform::Surface* t = DrawTarget();
  if (!t) return;
  const double angle = Drawing().RotationAngle;
  const MapPoint a = RotatePoint(x1, y1, angle), b = RotatePoint(x2, y2, angle);
  t->Line(a.x, a.y, b.x, b.y);
}

void DrawRotatedBox(float x1, float y1, float x2, float y2) {
  platform::Surface* t = DrawTarget();
  if (!t) return;
  const double angle = Drawing().RotationAngle;
  if (angle == 0) {
    const int style = t->DrawStyle();
    t->SetDrawStyle(6);  // a wide outline stays inside the box
    t->Line(x1, y1, x2, y2, platform::LineForm::Box);
    t->SetDrawStyle(style);
    return;
  }
  if (angle == 90 || angle == -90) {
    const MapPoint a = RotatePoint(x1, y1, angle), b = RotatePoint(x2, y2, angle);
    t->Line(a.x, a.y, b.x, b.y, platform::LineForm::Box);
    return;
  }
  if (t->FillStyle() == 0) {
    // A turned solid fill: strokes of the fill colour a twentieth of the
    // height apart and inset by that twentieth. Counting the strokes keeps a
    // box too thin to step through from looping.
    const int width = t->DrawWidth();
    const unsigned fore = t->ForeColor();
    t->SetForeColor(t->FillColor());
    const double h = (double(y2) - y1) / 20;
    const double w = std::max(1.0, std::fabs(t->ScaleXToPixels(h)));
    t->SetDrawWidth(std::max(1, int(core::RoundHalfEven(w * 1.4))));
    for (int k = 1; k < 20; ++k) {
      const double m = y1 + k * h;
      if (!(m < y2)) break;
      DrawRotatedLine(float(x1 + h), float(m), float(x2 - h), float(m));
    }
    t->SetDrawWidth(width);
    t->SetForeColor(fore);
  }
  DrawRotatedLine(x1, y1, x2, y1);
  DrawRotatedLine(x1, y1, x1, y2);
  DrawRotatedLine(x1, y2, x2, y2);
  DrawRotatedLine(x2, y1, x2, y2);
}

}  // namespace render
