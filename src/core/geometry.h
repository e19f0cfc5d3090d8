#pragma once
// Plane geometry shared by the map compiler and the drawing: turning a point
// of a rotated block. Map coordinates have y growing downward; angles are
// degrees, counter-clockwise as seen on the map.

namespace core {

// (x, y) turned by angle about (cx, cy). An angle of exactly 0 gives the point
// unchanged; any other gives both coordinates rounded down to whole map units,
// as every turned drawing and every rotated extent of the compiler is placed.
void RotatePointAbout(float x, float y, double angle, float cx, float cy, float& outX, float& outY);

}  // namespace core
