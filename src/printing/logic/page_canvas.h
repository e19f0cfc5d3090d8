#pragma once
// A page-sized canvas for the windows that compose whole pages (labels, the
// select-table report): whole pixels at the screen's 15 twips, scaled so
// that its twips are exactly the page's.
#include <algorithm>
#include <cmath>
#include <memory>

namespace printing {

template <class S>
std::unique_ptr<S> PageCanvas(double widthTwips, double heightTwips) {
  const int w = std::max(1, static_cast<int>(std::lround(widthTwips / 15)));
  const int h = std::max(1, static_cast<int>(std::lround(heightTwips / 15)));
  return std::make_unique<S>(w, h, widthTwips / w, heightTwips / h);
}

}  // namespace printing
