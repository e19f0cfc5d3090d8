#pragma once
// The record form's picture areas: fitting a picture into its box and which
// picture of a set shows after a change.
#include <cstdint>
#include <string>
#include <vector>

namespace lots {

// A picture of w x h fitted into a box at its own proportions: the box's
// width, or its height when the picture is taller than the box allows. A
// picture without a width or height is not shown; a shown one is at least
// one pixel each way.
struct PictureFit {
  int width = 0, height = 0;
  bool shown = false;
};
PictureFit FitPicture(int boxWidth, int boxHeight, int width, int height);

// The position (from 1) of the tag in the set; 0 when it is not in it.
int32_t PositionInSet(const std::string& tag, const std::vector<std::string>& set);

// After the picture at position (from 1) of a set of count pictures is
// deleted: the position in the old set of the picture to show next (the
// next one, the first after the last), or 0 when none is left.
int32_t PositionAfterDelete(int32_t count, int32_t position);

}  // namespace lots
