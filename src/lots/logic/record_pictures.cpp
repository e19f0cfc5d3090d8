#include "lots/logic/record_pictures.h"

#include <algorithm>

namespace lots {

PictureFit FitPicture(int boxWidth, int boxHeight, int width, int height) {
  PictureFit f;
  if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return f;
  double w = boxWidth, h = double(height) * boxWidth / width;
  if (h > boxHeight) {
    h = boxHeight;
    w = double(width) * boxHeight / height;
  }
  f.width = std::max(1, int(w + 0.5));
  f.height = std::max(1, int(h + 0.5));
  f.shown = true;
  return f;
}

int32_t PositionInSet(const std::string& tag, const std::vector<std::string>& set) {
  for (size_t i = 0; i < set.size(); ++i)
    if (set[i] == tag) return static_cast<int32_t>(i) + 1;
  return 0;
}

int32_t PositionAfterDelete(int32_t count, int32_t position) {
  if (count <= 1) return 0;
  return position >= 1 && position < count ? position + 1 : 1;
}

}  // namespace lots
