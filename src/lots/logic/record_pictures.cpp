/*
 * Fits a picture into a box through platform::pictures::FitSize and finds which picture of a
 * tagged set to show, by position counted from 1.
 */
#include "lots/logic/record_pictures.h"

#include <algorithm>

#include "platform/pictures.h"

namespace lots {

PictureFit FitPicture(int boxWidth, int boxHeight, int width, int height) {
  PictureFit f;
  const QSize fit = platform::pictures::FitSize(QSize(width, height), QSize(boxWidth, boxHeight));
  if (fit.isEmpty()) return f;
  f.width = fit.width();
  f.height = fit.height();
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
  // Example: of 3 pictures, deleting the 2nd gives 3, deleting the 3rd gives 1, and a position of
  // 0 gives 1.
  return position >= 1 && position < count ? position + 1 : 1;
}

}  // namespace lots
