#include "core/geometry.h"

#include <cmath>

namespace core {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void RotatePointAbout(float x, float y, double angle, float cx, float cy, float& outX, float& outY) {
  if (angle == 0) {
    outX = x;
    outY = y;
    return;
  }
  const double dx = double(x) - cx, dy = double(cy) - y;  // y turned to point up
  const double dist = std::sqrt(dx * dx + dy * dy);
  double b;
  if (dx != 0) {
    b = std::atan(dy / dx) * 180.0 / kPi;
    if (dx < 0) b += 180;
  } else {
    b = dy > 0 ? 90 : -90;
  }
  float a = float(b + angle);
  if (!std::isfinite(a)) a = 0;
  // Whole turns off a huge angle first: stepping by 360 would never get there.
  if (std::fabs(a) > 3600) a = std::fmod(a, 360.0f);
  while (a > 270) a -= 360;
  while (a < -90) a += 360;
  double px, py;
  if (a == 0) {
    px = cx + dist, py = cy;
  } else if (a == 90) {
    px = cx, py = cy - dist;
  } else if (a == 180 || a == -180) {
    px = cx - dist, py = cy;
  } else if (a == 270 || a == -90) {
    px = cx, py = cy + dist;
  } else {
    const double rad = a * kPi / 180.0;
    px = cx + dist * std::cos(rad);
    py = cy - dist * std::sin(rad);
  }
  // Rounded down as singles, so that 4.9999999 arrived at through the sine of
  // 30 degrees still counts as 5.
  outX = std::floor(float(px));
  outY = std::floor(float(py));
}

}  // namespace core
