#pragma once
// The room the window layouts keep free for a grid's scroll bar.

namespace core {

// The system's scroll bar size x 1.4, rounded to a whole number of twips.
int ScrollBarAllowance(int systemScrollBarTwips);
// Sets both ScrollBarSize values from the system's scroll bar size.
void SetScrollBarSize();

}  // namespace core
