#include "notices.h"

#include "core/numbers.h"
#include "core/state.h"
#include "platform/system.h"

namespace core {

int ScrollBarAllowance(int systemScrollBarTwips) {
  return int(RoundHalfEven(systemScrollBarTwips * 1.4));
}

void SetScrollBarSize() {
  const int size = ScrollBarAllowance(platform::ScrollBarSizeTwips());
  G().ScrollBarWidth = size;
  G().ScrollBarHeight = size;
}

}  // namespace core
