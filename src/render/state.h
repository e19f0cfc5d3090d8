#pragma once
// Program-wide drawing state of the renderer.

// --- drawing target and rotation (render/rotation) ---
#include <string>
#include <vector>
namespace platform { class Surface; }
// --- end drawing target and rotation includes ---

namespace render {

// --- drawing target and rotation types (render/rotation) ---
struct MapPoint {  // a point in map units, single precision
  float x = 0, y = 0;
};
struct SavedRotation {
  double angle = 0;
  MapPoint center;
};
// The font a turned text is drawn with (what the surface is given).
struct RotatedFontSpec {
  int Height = 0;      // cell height in pixels of a 96 dpi surface: points x 1.7
  int Escapement = 0;  // tenths of a degree, counter-clockwise
  int Weight = 400;    // 600 when the target's font is bold
  std::string FaceName;
};
// --- end drawing target and rotation types ---

struct RenderState {
  // --- drawing target and rotation (render/rotation) ---
  platform::Surface* DrawTarget = nullptr;  // every rotated primitive draws here
  double RotationAngle = 0;                 // degrees, counter-clockwise; 0 = none
  MapPoint RotationCenter;
  // The rotations saved by PushRotation, innermost last: a stack, so a
  // member that turns and unturns itself cannot unturn its siblings.
  std::vector<SavedRotation> RotationSave;
  RotatedFontSpec RotatedFont;
  bool RotatedFontMade = false;             // a rotated font is on the target
  // --- end drawing target and rotation ---

  void reset() { *this = RenderState(); }
};

RenderState& R();

}  // namespace render
