/*
 * Computes the scroll bar allowance from the system's size and stores it as both start-up scroll
 * bar dimensions.
 */
#include "notices.h"

#include "core/numbers.h"
#include "core/startup_state.h"
#include "platform/system.h"

namespace core {

int ScrollBarAllowance(int systemScrollBarTwips) {
  // A system size of 250 twips gives 350.
  return int(RoundHalfEven(systemScrollBarTwips * 1.4));
}

void SetScrollBarSize() {
  const int size = ScrollBarAllowance(platform::ScrollBarSizeTwips());
  StartUpValues().ScrollBarWidth = size;
  StartUpValues().ScrollBarHeight = size;
}

}  // namespace core
