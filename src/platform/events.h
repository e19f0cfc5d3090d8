#pragma once
// Yielding to the window system from long work.

namespace platform {

// Runs pending window events once. Inside a drawing it runs none: they
// wait until the drawing has ended.
void DoEvents();

// Marks a drawing in progress for as long as it lives.
class DrawingScope {
 public:
  DrawingScope();
  ~DrawingScope();
  DrawingScope(const DrawingScope&) = delete;
  DrawingScope& operator=(const DrawingScope&) = delete;
};
bool DrawingInProgress();

}  // namespace platform
