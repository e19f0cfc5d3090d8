#pragma once
// Dimension mode ("DIM" in the drawing options): DIM records become
// dimension lines with arrow heads and their length beside them, records
// drawn as boxes get their width along the top and their height along the
// left edge, and a turned block gets the offsets of its corners along its
// unturned bounding box. Outside dimension mode nothing here draws.
// Lengths are map units (inches), written by core::FormatDistance.
#include <cstdint>
#include <string>

namespace render {

// A DIM record with its origin at (x, y). Its attribute begins with the
// signed length (to the right, or downward when it holds a "V"); a length of
// 0 is reported and nothing is drawn.
void DrawDimRecord(int32_t record, float x, float y);
// The record's width along its top edge and height along its left edge;
// mode "RECT" also draws its box.
void DrawSizeDimensions(int32_t record, float x, float y, const std::string& mode);
// The length written at (x, y): "HORZ" centred on x below y, "VERT" reading
// upward centred on y.
void DrawDimensionLabel(float x, float y, float length, const std::string& direction);
// For a block drawn turned (not by a quarter turn): its unturned bounding
// box in black and where the turned block's corners meet its edges.
void DrawRotatedBlockSizes(int32_t record, float x, float y);

}  // namespace render
