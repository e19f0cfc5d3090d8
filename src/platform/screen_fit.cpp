#include "platform/screen_fit.h"

#include <algorithm>

namespace platform {

QRect FitFrameInside(const QRect& inner, const QMargins& frame, const QRect& area) {
  const int roomW = area.width() - frame.left() - frame.right();
  const int roomH = area.height() - frame.top() - frame.bottom();
  const int w = std::max(1, std::min(inner.width(), roomW));
  const int h = std::max(1, std::min(inner.height(), roomH));
  // The lowest and highest inner corner that keep the frame on the area;
  // an area smaller than the frame itself keeps the title bar on it.
  const int loX = area.left() + frame.left();
  const int hiX = std::max(loX, area.left() + area.width() - frame.right() - w);
  const int loY = area.top() + frame.top();
  const int hiY = std::max(loY, area.top() + area.height() - frame.bottom() - h);
  return QRect(std::clamp(inner.x(), loX, hiX), std::clamp(inner.y(), loY, hiY), w, h);
}

QRect FillFrameInside(const QMargins& frame, const QRect& area) {
  return FitFrameInside(area.marginsRemoved(frame), frame, area);
}

QRect CenterFrameInside(const QSize& inner, const QMargins& frame, const QRect& area) {
  const int outerW = inner.width() + frame.left() + frame.right();
  const int outerH = inner.height() + frame.top() + frame.bottom();
  const QRect wanted(area.left() + (area.width() - outerW) / 2 + frame.left(),
                     area.top() + (area.height() - outerH) / 2 + frame.top(), inner.width(), inner.height());
  return FitFrameInside(wanted, frame, area);
}

}  // namespace platform
